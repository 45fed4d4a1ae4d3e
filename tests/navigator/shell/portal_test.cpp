// The program's own portal in the real window, driven with the remote's commands only: a visit from
// Home to a played title, the library's pages, the slideshow; what plays is heard on the tests' sound
// server.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "ShellFixture.h"
#include "navigator/keyboard/Tclavier.h"
#include "navigator/library/TVlmmediabib.h"
#include "platform/audio/SystemMixer.h"
#include "platform/registry/TypedUrls.h"
#include "support/CdImage.h"
#include "support/EncodedMp3.h"
#include "support/Mp3Fixture.h"
#include "support/ScopedEnv.h"
#include "support/audio/Recorder.h"

namespace vlm::shell {
namespace {

using namespace testing;
using namespace navigatorwindow;
using nlohmann::json;

class Portal : public MainWindow {
protected:
    void SetUp() override { ASSERT_FALSE(test::toneMp3().empty()) << "gst-launch-1.0 could not make an MP3"; }

    // A title as a tagger writes it (ID3v2.4, UTF-8), in a folder of the album's name.
    // cover: the colour of the front cover the title carries (an APIC frame), 0 for none.
    fs::path addTitle(const std::string& album, const std::string& artist, const std::string& title,
                      int track, const std::string& genre = "Jazz", guint32 cover = 0) {
        const fs::path folder = dir / "music" / album;
        fs::create_directories(folder);
        const fs::path file = folder / ((track < 10 ? "0" : "") + std::to_string(track) + ".mp3");
        std::vector<test::Id3Frame> frames = {{"TIT2", test::utf8TextFrame(title)},
                                              {"TPE1", test::utf8TextFrame(artist)},
                                              {"TALB", test::utf8TextFrame(album)},
                                              {"TRCK", test::utf8TextFrame(std::to_string(track))},
                                              {"TCON", test::utf8TextFrame(genre)}};
        if (cover) frames.push_back({"APIC", std::string("\0image/png\0\x03\0", 13) + coverPng(cover)});
        const std::string tag = test::id3v2Tag(frames, 4);
        test::writeFile(file, tag + test::toneMp3());
        return file;
    }

    // A cover as rippers embed them: a 300 × 300 PNG, a band of a lighter shade across its middle.
    static std::string coverPng(guint32 colour) {
        GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 300, 300);
        gdk_pixbuf_fill(picture, colour);
        GdkPixbuf* band = gdk_pixbuf_new_subpixbuf(picture, 0, 120, 300, 60);
        gdk_pixbuf_fill(band, colour | 0x80808000u);
        g_object_unref(band);
        gchar* data = nullptr;
        gsize size = 0;
        gdk_pixbuf_save_to_buffer(picture, &data, &size, "png", nullptr, nullptr);
        g_object_unref(picture);
        std::string out(data, size);
        g_free(data);
        return out;
    }

    // The journey's album first, then 24 more albums of one title each: 25 albums. Most carry a cover;
    // "Disque 02" has its cover beside it as cover.jpg, "Disque 03" has none.
    void makeMusic() {
        addTitle("Album Un", "Artiste Un", "Premier", 1, "Jazz", 0x1e5aa0ffu);
        addTitle("Album Un", "Artiste Un", "L'été à l'ombre", 2, "Jazz", 0x1e5aa0ffu);
        addTitle("Album Un", "Artiste Un", "Troisième", 3, "Jazz", 0x1e5aa0ffu);
        constexpr guint32 kColours[] = {0xa0322dffu, 0x2d8c50ffu, 0x7846a0ffu,
                                        0xc8821effu, 0x1e8c8cffu, 0x8c2d64ffu};
        for (int n = 1; n <= 23; ++n) {
            const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
            addTitle("Disque " + number, "Groupe " + number, "Titre " + number, 1, "Rock",
                     n == 2 || n == 3 ? 0 : kColours[n % 6]);
        }
        makePicture(dir / "music" / "Disque 02" / "cover.jpg", 300, 300, 5);
        addTitle("L'été \\ d'Élodie", "Groupe 24", "Chanson", 1, "Rock");
    }

    // Pictures as a camera leaves them: JPEG files in a folder, each of one colour.
    void makePictures(const std::string& name, int count, int width, int height) {
        for (int n = 1; n <= count; ++n)
            makePicture(dir / "photos" / name / ("photo" + std::to_string(n) + ".jpg"), width, height, n);
    }
    void makePicture(const fs::path& file, int width, int height, int colour = 1) {
        fs::create_directories(file.parent_path());
        GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
        gdk_pixbuf_fill(picture, 0x20406000u + static_cast<guint32>(colour) * 0x30281000u);
        ASSERT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "jpeg", nullptr, nullptr));
        g_object_unref(picture);
    }

    // A video as a camera or an encoder leaves it: Motion-JPEG in AVI, of the test pattern given.
    fs::path makeVideo(const std::string& folderName, const std::string& name, const std::string& caps,
                       int frames, const std::string& pattern = "smpte") {
        const fs::path folder = dir / "videos" / folderName;
        fs::create_directories(folder);
        const fs::path file = folder / name;
        const std::string command = "gst-launch-1.0 -q videotestsrc pattern=" + pattern +
                                    " num-buffers=" + std::to_string(frames) + " ! video/x-raw," + caps +
                                    " ! jpegenc ! avimux ! filesink location='" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return file;
    }

    void startWithMusic() {
        makeMusic();
        start();
        form->library().delphi_MBAddAudio("C:\\music", "1", "0");
    }

    json value(const std::string& expression) {
        const std::string answer = form->mainView().evalSync("JSON.stringify(" + expression + ")");
        return json::parse(json::parse(answer).get<std::string>());
    }
    std::string text(const std::string& expression) { return value(expression).get<std::string>(); }
    // The name on the lit element.
    std::string lit() {
        return text("(e => e ? (e.querySelector('.name') || e).textContent : '')(ui.highlight.get())");
    }
    std::string screen() { return text("router.current().name"); }
    std::string playing() { return text("decodeURIComponent(player.audio.currentSrc)"); }
    double playedSeconds() { return value("player.audio.currentTime").get<double>(); }
    std::vector<std::string> cards() {
        return value("Array.from(document.querySelectorAll('.card .name')).map(e => e.textContent)")
            .get<std::vector<std::string>>();
    }
    // The element showing `caption` lit, then OK: what the arrows would reach, without the walk.
    void choose(const std::string& caption) {
        form->mainView().evalSync(
            "ui.highlight.set(Array.from(document.querySelectorAll('.focusable')).find(e => "
            "(e.querySelector('.name') || e).textContent === " +
            json(caption).dump() + ")); 0");
        EXPECT_EQ(lit(), caption);
        press(MSG_VLM_LM_ACTION);
    }
    std::string status() { return text("document.getElementById('status').textContent"); }
    std::string message() {
        return text("(e => e ? e.textContent : '')(document.querySelector('.empty .message'))");
    }
    // The remote's command, then what the page drew for it.
    void press(int command) {
        remoteCommand(command);
        form->mainView().evalSync("0");  // after the command's own script, in the same page
        waitUntil([] { return false; }, 30ms);
    }
};

TEST_F(Portal, FromHomeToAnAlbumsSecondTitleThenTheNextWithTheRemote) {
    startWithMusic();
    test::SinkRecorder recorder;
    EXPECT_EQ(screen(), "home");
    EXPECT_EQ(lit(), "Musique");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "music");
    EXPECT_EQ(lit(), "Artiste Un");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "artist");
    press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(lit(), "Album Un");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "album");
    EXPECT_EQ(text("document.querySelector('.row .name').textContent"), "Premier");
    press(MSG_VLM_LM_DOWN);
    press(MSG_VLM_LM_ACTION);

    // The right file plays, its time goes on, and the sound server hears it.
    EXPECT_TRUE(waitUntil([&] { return playing().ends_with("/Album Un/02.mp3"); }, 5s)) << playing();
    EXPECT_TRUE(waitUntil([&] { return playedSeconds() > 1.0; }, 10s)) << playedSeconds();
    EXPECT_TRUE(recorder.firstSound().has_value());
    // The play list holds the album, in track order.
    EXPECT_EQ(value("nav.library.playlist().map(e => e.TITLE)"),
              json({"Premier", "L'été à l'ombre", "Troisième"}));

    // Half of it heard, the title counts as played.
    EXPECT_TRUE(waitUntil([&] { return count("TTvlmBrowserToDelphi.delphi_MBPlayMedia.begin") == 1; }, 10s));

    press(MSG_VLM_LM_TOGGLEINFO);
    ASSERT_EQ(screen(), "nowPlaying");
    EXPECT_EQ(text("document.querySelector('.playing .title').textContent"), "L'été à l'ombre");
    EXPECT_EQ(text("document.querySelector('.playing .artist').textContent"), "Artiste Un");
    press(MSG_VLM_LM_NEXTTRACK);
    EXPECT_TRUE(waitUntil([&] { return playing().ends_with("/Album Un/03.mp3"); }, 5s)) << playing();
    EXPECT_TRUE(waitUntil(
        [&] { return text("document.querySelector('.playing .title').textContent") == "Troisième"; }, 5s));
    EXPECT_EQ(count("ReferenceError"), 0);
}

TEST_F(Portal, AlbumsAndArtistsShowTheirCoversAndNowPlayingToo) {
    test::ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").c_str());
    startWithMusic();
    form->mainView().evalSync("router.go('music', {view: 'ALBUM'}); 0");
    // Each card's cover, once the lookups after drawing are done: the thumbnail's width, or 0.
    const auto coverWidths = [&] {
        return value(
            "Object.fromEntries(Array.from(document.querySelectorAll('.card')).map(c => "
            "[c.querySelector('.name').textContent, "
            "(i => i ? (i.complete ? i.naturalWidth : -1) : 0)(c.querySelector('img.cover'))]))");
    };
    json widths;
    EXPECT_TRUE(waitUntil(
        [&] {
            widths = coverWidths();
            return widths.size() == 20 && widths["Disque 01"] == 128 && widths["Disque 02"] == 128 &&
                   widths["Disque 04"] == 128;
        },
        20s))
        << widths.dump();
    EXPECT_EQ(widths["Album Un"], 128);   // the picture its titles carry
    EXPECT_EQ(widths["Disque 02"], 128);  // the cover.jpg beside it
    EXPECT_EQ(widths["Disque 03"], 0);    // nothing: the card stays as it was
    // Artists show their first album's.
    form->mainView().evalSync("router.go('music', {view: 'ARTIST'}); 0");
    EXPECT_TRUE(waitUntil([&] { return coverWidths()["Artiste Un"] == 128; }, 20s)) << coverWidths().dump();
    // Now playing shows the playing title's.
    form->mainView().evalSync(
        "playSelection('ALBUM', nav.library.configure('ALBUM', 'AUDIOFILE') && "
        "nav.library.parents('ALBUM', 'AUDIOFILE', 20, '0', 0, '').rows[0].IDENT); router.go('nowPlaying', "
        "{}); 0");
    EXPECT_TRUE(waitUntil(
        [&] {
            return value(
                       "(i => !i.hidden && i.naturalWidth)(document.querySelector('.playing img.cover'))") ==
                   128;
        },
        20s));
}

TEST_F(Portal, AlbumsComeTwentyToAPageWithTheirNamesExactly) {
    startWithMusic();
    form->mainView().evalSync("delphi_LaunchJukeBox(); 0");
    ASSERT_EQ(screen(), "music");
    // From the first artist up to the view buttons, across to Albums.
    press(MSG_VLM_LM_UP);
    EXPECT_EQ(lit(), "\u2039 Retour");
    press(MSG_VLM_LM_RIGHT);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Albums");
    press(MSG_VLM_LM_ACTION);
    std::vector<std::string> names = cards();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "Album Un");
    press(MSG_VLM_LM_DOWN);
    const auto column = std::find(names.begin(), names.begin() + 5, lit()) - names.begin();
    ASSERT_LT(column, 5) << lit();
    EXPECT_EQ(text("document.querySelector('.pages').textContent"), "1–20 sur 25");

    // Down past the last line: the last page, full, lit in the same column on the line of the first
    // album not shown before.
    for (int i = 0; i < 4; ++i) press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(text("document.querySelector('.pages').textContent"), "6–25 sur 25");
    names = cards();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(lit(), names[15 + column]);
    EXPECT_NE(std::find(names.begin(), names.end(), "L'été \\ d'Élodie"), names.end());
    // Up past the first line: the first page again.
    for (int i = 0; i < 4; ++i) press(MSG_VLM_LM_UP);
    EXPECT_EQ(text("document.querySelector('.pages').textContent"), "1–20 sur 25");
    EXPECT_EQ(cards().front(), "Album Un");
}

TEST_F(Portal, AMissingFileIsSaidAndTheNextTitlePlays) {
    startWithMusic();
    fs::remove(dir / "music" / "Album Un" / "02.mp3");
    form->mainView().evalSync(
        "playSelection('ALBUM', nav.library.configure('ALBUM', 'AUDIOFILE') && "
        "nav.library.parents('ALBUM', 'AUDIOFILE', 20, '0', 0, '').rows[0].IDENT); 0");
    ASSERT_TRUE(waitUntil([&] { return playing().ends_with("/Album Un/01.mp3"); }, 5s)) << playing();
    press(MSG_VLM_LM_NEXTTRACK);
    EXPECT_TRUE(waitUntil([&] { return playing().ends_with("/Album Un/03.mp3"); }, 10s)) << playing();
    EXPECT_EQ(text("document.getElementById('status').textContent"),
              "Impossible de lire « L'été à l'ombre » : le fichier manque ou est illisible.");
    EXPECT_TRUE(waitUntil([&] { return playedSeconds() > 0.5; }, 10s));
}

// A library file found damaged at a start: the person is told once, on the first screen, what it held;
// the music is still there.
TEST_F(Portal, ADamagedLibraryFileIsToldOnceAndTheRestIsThere) {
    startWithMusic();
    form.reset();
    test::writeFile(dir / "prog" / "mediaartist.xml", "<DATAPACKET Version=\"2.0\"><METADATA>");
    test::writeFile(dir / "prog" / "mediaplaylist.xml", "");
    // Each start runs the page's launch function once more.
    const auto startAgain = [&](int launches) {
        start();
        ASSERT_TRUE(waitUntil([&] { return count("execute : delphi_Launch") >= launches; }));
    };
    startAgain(2);
    EXPECT_EQ(text("document.getElementById('status').textContent"),
              "Une partie de la biblioth\u00e8que \u00e9tait illisible (artistes, liste de lecture) : elle a "
              "\u00e9t\u00e9 mise de c\u00f4t\u00e9, tout le reste est gard\u00e9.");
    EXPECT_EQ(registry.readString(platform::RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator",
                                  "LibrarySetAside"),
              "");
    choose("Musique");
    ASSERT_TRUE(waitUntil([&] { return screen() == "music"; }, 10s));
    EXPECT_EQ(cards().size(), 20u);
    for (const char* kind : {"ALBUM", "ARTIST"})
        EXPECT_EQ(
            value("nav.library.parents('" + std::string(kind) + "', 'AUDIOFILE', 30, '0', 0, '').rows.length")
                .get<int>(),
            25)
            << kind;

    form.reset();
    startAgain(3);
    EXPECT_EQ(
        text("document.getElementById('status').textContent"),
        "Bienvenue ! Choisissez avec les fl\u00e8ches de la t\u00e9l\u00e9commande, puis validez avec OK.");
}

TEST_F(Portal, AnAlbumDeepInLongFolderNamesIsListedAndPlaysWhole) {
    // More than 300 characters before the file name, as a tagger's "Artist/Year - Album (Edition)/CD 1"
    // layout under a long music folder makes.
    const std::string longName(90, 'x');
    fs::path folder = dir / "music";
    for (const char* part : {"Collection é ", "Artiste ", "2001 - Édition "}) folder /= part + longName;
    fs::create_directories(folder);
    for (int track = 1; track <= 2; ++track)
        test::writeFile(folder / ("0" + std::to_string(track) + ".mp3"),
                        test::id3v2Tag({{"TIT2", test::utf8TextFrame("Profond " + std::to_string(track))},
                                        {"TALB", test::utf8TextFrame("Album Profond")},
                                        {"TRCK", test::utf8TextFrame(std::to_string(track))}},
                                       4) +
                            test::toneMp3());
    ASSERT_GT(folder.string().size(), 300u);
    start();
    form->library().delphi_MBAddAudio("C:\\music", "1", "0");
    form->mainView().evalSync(
        "playSelection('ALBUM', nav.library.configure('ALBUM', 'AUDIOFILE') && "
        "nav.library.parents('ALBUM', 'AUDIOFILE', 20, '0', 0, '').rows[0].IDENT); 0");
    ASSERT_TRUE(waitUntil([&] { return playing().ends_with(longName + "/01.mp3"); }, 5s)) << playing();
    press(MSG_VLM_LM_NEXTTRACK);
    EXPECT_TRUE(waitUntil([&] { return playing().ends_with(longName + "/02.mp3"); }, 5s)) << playing();
    EXPECT_TRUE(waitUntil([&] { return playedSeconds() > 0.5; }, 10s));
    EXPECT_EQ(status().find("Impossible"), std::string::npos) << status();
}

TEST_F(Portal, APictureFoldersSlideshowMovesOn) {
    makePictures("Vacances", 3, 64, 48);
    start();
    form->library().delphi_MBAddPicture("C:\\photos", "1", "0");
    press(MSG_VLM_LM_RIGHT);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Photos");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "pictures");
    EXPECT_EQ(lit(), "Vacances");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "pictureFolder");
    // The thumbnails come from the navigator, made for the grid.
    EXPECT_TRUE(waitUntil(
        [&] {
            return value("Array.from(document.querySelectorAll('.card img')).every(i => i.naturalWidth > 0)");
        },
        10s));
    press(MSG_VLM_LM_UP);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Diaporama");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "picture");
    const std::string first = text("decodeURIComponent(document.querySelector('#overlay img').src)");
    EXPECT_TRUE(first.ends_with("/Vacances/photo1.jpg")) << first;
    EXPECT_TRUE(waitUntil(
        [&] {
            return text("decodeURIComponent(document.querySelector('#overlay img').src)")
                .ends_with("/Vacances/photo2.jpg");
        },
        10s));
    EXPECT_TRUE(
        waitUntil([&] { return value("document.querySelector('#overlay img').naturalWidth === 64"); }, 5s));
    // The remote's Back leaves the slideshow for the folder, then each screen for the one before; at
    // home there is nothing behind.
    for (const char* before : {"pictureFolder", "pictures", "home", "home"}) {
        press(MSG_VLM_LM_BACK);
        EXPECT_TRUE(waitUntil([&] { return screen() == before; }, 5s)) << screen();
    }
    EXPECT_TRUE(value("document.getElementById('overlay').hidden"));
    EXPECT_NE(uri(0).find("main.html"), std::string::npos);
}

TEST_F(Portal, ThePlayListsEntriesMoveAndGoAndTheListIsSavedAndLoadedAgain) {
    startWithMusic();
    form->mainView().evalSync(
        "nav.library.sendToPlaylist('ALBUM', nav.library.parents('ALBUM', 'AUDIOFILE', 20, '0', 0, "
        "'').rows[0].IDENT);"
        "router.go('playlist', {}); 0");
    const auto titles = [&] {
        return value("Array.from(document.querySelectorAll('.row .name')).map(e => e.textContent)");
    };
    ASSERT_EQ(titles(), json({"Premier", "L'été à l'ombre", "Troisième"}));
    press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(lit(), "Premier");
    press(MSG_VLM_LM_RIGHT);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "\u25BC");
    press(MSG_VLM_LM_ACTION);  // Premier after the next one
    EXPECT_EQ(titles(), json({"L'été à l'ombre", "Premier", "Troisième"}));
    press(MSG_VLM_LM_DOWN);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "\u2715");
    press(MSG_VLM_LM_ACTION);  // Premier removed
    EXPECT_EQ(titles(), json({"L'été à l'ombre", "Troisième"}));
    press(MSG_VLM_LM_LEFT);
    press(MSG_VLM_LM_LEFT);
    EXPECT_EQ(lit(), "\u25B2");
    press(MSG_VLM_LM_ACTION);  // Troisième first
    EXPECT_EQ(titles(), json({"Troisième", "L'été à l'ombre"}));

    // Saved into a folder chosen with the remote, cleared, then loaded back from the file.
    form->mainView().evalSync("router.go('chooser', {purpose: 'save', path: 'C:/'}); 0");
    // From the first folder up to the buttons, then across.
    press(MSG_VLM_LM_UP);
    for (int i = 0; i < 3 && lit() != "Enregistrer ici"; ++i) press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Enregistrer ici");
    press(MSG_VLM_LM_ACTION);
    EXPECT_TRUE(waitUntil([&] { return screen() == "playlist"; }, 5s)) << screen();
    std::vector<fs::path> lists;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".m3u") lists.push_back(entry.path());
    ASSERT_EQ(lists.size(), 1u);
    form->mainView().evalSync(
        "nav.library.clearPlaylist(); router.go('chooser', {purpose: 'load', path: 'C:/'}); 0");
    form->mainView().evalSync(
        "ui.highlight.set(Array.from(document.querySelectorAll('.card')).find(c => "
        "c.textContent.endsWith('.m3u'))); 0");
    press(MSG_VLM_LM_ACTION);
    EXPECT_TRUE(waitUntil([&] { return screen() == "playlist"; }, 5s)) << screen();
    EXPECT_EQ(titles(), json({"Troisième", "L'été à l'ombre"}));
}

TEST_F(Portal, AVideoPlaysFullScreenAndTheStopKeyEndsIt) {
    makeVideo("Films", "mire.avi", "width=320,height=240,framerate=25/1", 150);
    start();
    form->library().delphi_MBAddVideo("C:\\videos", "1", "0");
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Vidéos");
    press(MSG_VLM_LM_ACTION);
    EXPECT_EQ(lit(), "Films");
    press(MSG_VLM_LM_ACTION);
    EXPECT_EQ(lit(), "mire.avi");
    // 150 frames at 25 a second, measured when the folder was searched.
    EXPECT_EQ(text("ui.highlight.get().querySelector('.sub').textContent"), "0:06");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "video");
    EXPECT_FALSE(value("document.getElementById('overlay').hidden"));
    EXPECT_TRUE(
        waitUntil([&] { return value("document.querySelector('#overlay video').currentTime > 0.5"); }, 10s));
    EXPECT_TRUE(value("document.querySelector('#overlay video').videoWidth === 320"));
    press(MSG_VLM_LM_PAUSE);
    EXPECT_TRUE(value("document.querySelector('#overlay video').paused"));
    press(MSG_VLM_LM_STOP);
    EXPECT_TRUE(waitUntil([&] { return screen() == "videoFolder"; }, 5s)) << screen();
    EXPECT_TRUE(value("document.getElementById('overlay').hidden"));
    // Durations as the library writes them (minutes only when there are any) shown as m:ss.
    EXPECT_EQ(value("['3:05', '45', '08', '00', '', '61:07'].map(ui.mediaTime)"),
              json::array({"3:05", "0:45", "0:08", "0:00", "", "1:01:07"}));
    // Back leaves a playing video too.
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "video");
    press(MSG_VLM_LM_BACK);
    EXPECT_TRUE(waitUntil([&] { return screen() == "videoFolder"; }, 5s)) << screen();
    EXPECT_TRUE(value("document.getElementById('overlay').hidden"));
}

TEST_F(Portal, AFirstStartOffersTheAccountsMusicFolderInTheNavigatorsLanguage) {
    makeMusic();
    test::writeFile(dir / "config" / "user-dirs.dirs",
                    "XDG_MUSIC_DIR=\"" + (dir / "music").string() + "\"\n");
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    registry.createKey(platform::RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator");
    registry.writeString(platform::RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator", "langue", "1");
    start();
    EXPECT_EQ(lit(), "Music");
    press(MSG_VLM_LM_DOWN);
    press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(lit(), "Search \u201CC:\\music\u201D");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return screen() == "music"; }, 20s));
    EXPECT_EQ(cards().front(), "Album Un");
    EXPECT_EQ(text("document.getElementById('status').textContent"), "Library up to date: 25 albums.");
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_MBAddAudio.begin"), 1);
    // The folder searched is one of the library's: Settings lists it.
    EXPECT_EQ(registry.readString(platform::RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator\\folder",
                                  "MusicPath"),
              "C:\\music\\");
}

// Settings with the remote: a music folder added through the folder chooser and searched, its artist
// then in Music; the language changed, and the screens speak it.
TEST_F(Portal, SettingsAddAFolderThatIsSearchedAndChangeTheLanguage) {
    addTitle("Album Neuf", "Artiste Neuf", "Neuf", 1);
    start();
    // The settings tile: second row, fourth place.
    press(MSG_VLM_LM_DOWN);
    press(MSG_VLM_LM_RIGHT);
    press(MSG_VLM_LM_RIGHT);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Réglages");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "settings");
    EXPECT_EQ(lit(), "Ajouter un dossier");  // the music folders' first choice
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "chooser");
    // Into the music folder, then "Ajouter ce dossier".
    form->mainView().evalSync(
        "router.replace('chooser', {purpose: 'settings', kind: 'Audio', path: 'C:\\\\music'}); 0");
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Ajouter ce dossier");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return screen() == "settings"; }));
    EXPECT_EQ(registry.readString(platform::RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator\\folder",
                                  "MusicPath"),
              "C:\\music\\");
    // Added, the folder was searched at once; "Rechercher maintenant" searches every listed folder again.
    EXPECT_EQ(count("delphi_MBAddAudio.end"), 1);
    choose("Rechercher maintenant");
    ASSERT_TRUE(
        waitUntil([&] { return screen() == "settings" && count("delphi_MBAddAudio.end") >= 2; }, 20s));
    // Emptying takes a second OK on the same button: the highlight leaving it disarms it.
    choose("Vider la musique");
    EXPECT_EQ(lit(), "Appuyez encore sur OK pour vider");
    press(MSG_VLM_LM_LEFT);
    choose("Vider la musique");  // armed anew, nothing emptied
    press(MSG_VLM_LM_LEFT);
    form->mainView().evalSync("router.go('music', {}); 0");
    EXPECT_EQ(cards(), (std::vector<std::string>{"Artiste Neuf"}));
    form->mainView().evalSync("router.back(); 0");
    ASSERT_TRUE(waitUntil([&] { return screen() == "settings"; }));
    choose("English");
    EXPECT_EQ(text("document.getElementById('crumbs').textContent"), "Settings");
    // The remote's volume key three times: the master volume five points higher each time, shown large.
    auto mixer = platform::makePulseMixer();
    ASSERT_TRUE(mixer->SetDestinationMute(false));
    ASSERT_TRUE(mixer->SetDestinationVolume({32768, 32768}));
    const auto percent = [&] { return mixer->DestinationVolume()->left * 100 / 65535; };
    for (int n = 0; n < 3; ++n) press(MSG_VLM_LM_VOLUMEUP);
    EXPECT_TRUE(waitUntil([&] { return percent() == 65; }, 5s)) << percent();
    EXPECT_FALSE(value("document.getElementById('volume').hidden"));
    EXPECT_EQ(text("document.getElementById('volumeLabel').textContent"), "Volume: 65 %");
    EXPECT_EQ(
        registry.readString(platform::RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator", "langue"),
        "1");
    form->mainView().evalSync("router.back(); 0");
    ASSERT_TRUE(waitUntil([&] { return screen() == "home"; }))
        << screen() << " " << text("location.hash") << " " << value("history.length");
    EXPECT_EQ(text("document.querySelector('.tile .label').textContent"), "Music");
}

// An audio CD with the remote: its tracks read from the disc, the second played, paused, moved in with
// the arrows on its bar, the next one; the disc taken out, the screen says so.
// The file types the library takes, chosen in Settings with the remote: one of the offered types
// switched off, another typed on the keypad; folder listings follow at once.
TEST_F(Portal, SettingsChooseTheFileTypesTheLibraryTakes) {
    test::writeFile(dir / "music" / "x" / "a.flac", "fLaC");
    test::writeFile(dir / "music" / "x" / "b.ape", "MAC ");
    start();
    const auto listed = [&] {
        return value("nav.library.directory('C:/music/x', 'MUSIC').map(r => r.FILENAME)")
            .get<std::vector<std::string>>();
    };
    EXPECT_EQ(listed(), std::vector<std::string>{"a.flac"});
    form->mainView().evalSync("router.go('settings', {}); 0");
    choose("flac");
    const auto types = [&] {
        return registry.readString(platform::RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator\\folder",
                                   "Extension_mp3");
    };
    EXPECT_EQ(types(), "mp3;ogg;oga;opus;m4a;aac;wav;wma");
    choose("Autre type…");
    ASSERT_EQ(screen(), "typeAddress");
    for (const char* key : {"a", "p", "e", "Ajouter"}) choose(key);
    ASSERT_EQ(screen(), "settings");
    EXPECT_EQ(types(), "mp3;ogg;oga;opus;m4a;aac;wav;wma;ape");
    EXPECT_EQ(listed(), std::vector<std::string>{"b.ape"});
    EXPECT_EQ(count("ReferenceError") + count("TypeError"), 0);
}

TEST_F(Portal, TheCdScreenPlaysTheDiscsTracksAndSaysWhenTheDiscIsGone) {
    const fs::path cue = test::writeAudioCdImage(dir / "discs", "disc", {4, 30, 5});
    drives.add({'D', platform::DriveType::CdRom, {}, cue});
    start();
    press(MSG_VLM_LM_DOWN);  // the CD tile: second row, first place
    EXPECT_EQ(lit(), "CD audio");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return value("cd.tracks().length").get<int>() == 3; }, 10s)) << message();
    EXPECT_EQ(text("document.querySelector('.cd-title').textContent"), "Audio CD \u2014 D: \u2014 3 pistes");
    EXPECT_EQ(lit(), "Piste 1");
    press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(lit(), "Piste 2");
    press(MSG_VLM_LM_ACTION);
    const auto elapsed = [&] { return value("(cd.position() || {elapsedMs: -1}).elapsedMs").get<int>(); };
    ASSERT_TRUE(waitUntil([&] { return text("cd.state()") == "1" && elapsed() >= 1000; }, 10s));
    EXPECT_EQ(value("cd.track()").get<int>(), 2);
    EXPECT_EQ(text("document.querySelector('.row.current .name').textContent"), "Piste 2");
    EXPECT_EQ(text("document.querySelector('.cd-player .times').textContent").substr(0, 3), "0:0");
    const int before = elapsed();
    EXPECT_TRUE(waitUntil([&] { return elapsed() >= before + 1000; }, 5s));

    choose("Pause");
    ASSERT_TRUE(waitUntil([&] { return text("cd.state()") == "3"; }, 5s));
    EXPECT_EQ(lit(), "Lire");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return text("cd.state()") == "1"; }, 5s));
    // Right on the bar: ten seconds on.
    form->mainView().evalSync("ui.highlight.set(document.querySelector('.cd-player .progress')); 0");
    const int from = elapsed();
    press(MSG_VLM_LM_RIGHT);
    EXPECT_TRUE(waitUntil([&] { return elapsed() >= from + 9000; }, 5s)) << from << " " << elapsed();
    EXPECT_EQ(value("ui.highlight.get() === document.querySelector('.cd-player .progress')"), true);

    choose("Suivant");
    ASSERT_TRUE(
        waitUntil([&] { return value("cd.track()").get<int>() == 3 && text("cd.state()") == "1"; }, 5s));
    EXPECT_EQ(count("TVlmmediabib.delphi_cdAPlayTrack.begin = 3"), 1);

    fs::remove(cue);
    fs::remove(fs::path(cue).replace_extension(".bin"));
    ASSERT_TRUE(
        waitUntil([&] { return message() == "Aucun disque dans le lecteur D: — insérez un CD audio."; }, 10s))
        << message();
    EXPECT_EQ(value("cd.track()").get<int>(), 0);
    EXPECT_EQ(status(), "");  // no track is said to play from a disc that is gone
}

// What the CD screen says of a machine without a CD drive, and of a drive that has no audio CD in it.
TEST_F(Portal, TheCdScreenSaysPlainlyWhatIsInADriveThatHasNoAudioCd) {
    fs::create_directories(dir / "discs");
    test::writeFile(dir / "discs" / "data.iso", test::isoFileSystem("SAUVEGARDE"));
    test::writeFile(dir / "MON_DVD" / "VIDEO_TS" / "VIDEO_TS.IFO", std::string(2048, '\0'));
    test::writeFile(dir / "MON_DVD" / "VIDEO_TS" / "VTS_01_1.VOB", std::string(2048, '\0'));
    test::writeFile(dir / "MON_DVD" / "BONUS" / "making-of.avi", std::string(2048, '\0'));
    start();
    form->mainView().evalSync("router.go('cd', {}); 0");
    EXPECT_EQ(message(), "Aucun lecteur de CD sur cet ordinateur.");
    drives.add({'D', platform::DriveType::CdRom, {}, dir / "discs" / "none.cue"});
    drives.add({'E', platform::DriveType::CdRom, {}, dir / "discs" / "data.iso"});
    drives.add({'F', platform::DriveType::CdRom, {}, dir / "MON_DVD"});
    // A disc that cannot be read: a sheet whose data file is gone.
    test::writeFile(dir / "discs" / "rayé.cue",
                    "FILE \"perdu.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    drives.add({'G', platform::DriveType::CdRom, {}, dir / "discs" / "rayé.cue"});
    const struct {
        std::string call, said;
    } cases[] = {
        {"delphi_LaunchCd('d')", "Aucun disque dans le lecteur D: — insérez un CD audio."},
        {"delphi_LaunchCd('G')", "Le disque du lecteur G: n'a pas pu être lu."},
        {"delphi_LaunchCd('E:')", "« SAUVEGARDE » est un disque de données, pas un CD audio."},
        {"delphi_LaunchDvd('F:\\\\')",
         "« MON_DVD » est un DVD : la lecture des DVD n'est pas disponible. Ses fichiers vidéo s'ouvrent "
         "depuis Vidéos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        form->mainView().evalSync(c.call + "; 0");
        EXPECT_TRUE(waitUntil([&] { return message() == c.said; }, 10s)) << message();
    }
    // The disc's videos of the kinds the library takes, in Videos: the DVD's own .VOB files among them.
    choose("Vidéos du disque");
    EXPECT_EQ(screen(), "videos");
    EXPECT_EQ(cards(), (std::vector<std::string>{"BONUS", "VIDEO_TS"}));
}

// The web from the portal: the navigator's keyboard opened from Internet, an address typed and
// confirmed; the page opens in a tab, the address heads the typed-address list, and Internet lists it.
TEST_F(Portal, AnAddressTypedOnTheKeyboardOpensInATabAndHeadsTheList) {
    start();
    press(MSG_VLM_LM_DOWN);
    press(MSG_VLM_LM_RIGHT);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Internet");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "internet");
    EXPECT_EQ(message(), "Aucune adresse tapée pour l'instant : choisissez « Taper une adresse ».");
    EXPECT_EQ(lit(), "Taper une adresse");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(form->keyboardOpen);
    const std::string address = pages().url("plain.html");
    form->onScreenKeyboard()->setText(address);
    form->onScreenKeyboard()->clavier().press("btvalide");
    EXPECT_FALSE(form->keyboardOpen);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int v = 1; v < form->browsers().Count(); ++v)
                if (uri(v) == address && loaded(v)) return true;
            return false;
        },
        10s));
    EXPECT_EQ(platform::readTypedUrls(registry), std::vector<std::string>{address});
    // The page is in front, in its tab; the portal waits behind it where it was, and lists the address.
    EXPECT_TRUE(form->tabs().get_visible());
    ASSERT_TRUE(loaded(0));
    EXPECT_EQ(screen(), "internet");
    form->mainView().evalSync("router.go('internet', {}); 0");
    EXPECT_EQ(lit(), address);

    // Offered again: an address kept without its scheme opens as the web address it is; script is not
    // offered at all.
    const std::string bare = address.substr(std::string("http://").size());
    const std::string typedKey(platform::kTypedUrlsKey);
    registry.writeString(platform::RootKey::CurrentUser, typedKey, "Url1", bare);
    registry.writeString(platform::RootKey::CurrentUser, typedKey, "Url2",
                         "javascript:window.external.delphi_AddLog('offered script')");
    form->ShowMainView(true);
    form->mainView().evalSync("router.go('internet', {}); 0");
    EXPECT_EQ(value("document.querySelectorAll('.rows .row').length").get<int>(), 1);
    ASSERT_EQ(lit(), bare);
    const int views = form->browsers().Count();
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return form->browsers().Count() == views + 1 && loaded(views); }, 10s));
    EXPECT_EQ(uri(views), address);
}

// Radio: the stations of the lists in the music folder, a station that does not answer said plainly,
// and a station added by its address with the remote.
TEST_F(Portal, RadioStationsComeFromTheMusicFoldersListsAndAreAddedByAddress) {
    test::writeFile(dir / "music" / "Radios.m3u",
                    "#EXTM3U\r\n#EXTINF:-1,Culture\r\nhttp://127.0.0.1:1/culture.mp3\r\nlocal.mp3\r\n");
    test::writeFile(dir / "music" / "Jazz.pls",
                    "[playlist]\nFile1=http://127.0.0.1:1/jazz\nTitle1=Jazz 24\nNumberOfEntries=1\n");
    test::writeFile(dir / "config" / "user-dirs.dirs",
                    "XDG_MUSIC_DIR=\"" + (dir / "music").string() + "\"\n");
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    start();
    form->mainView().evalSync("router.go('radio', {}); 0");
    const auto stations = [&] {
        auto names =
            value("Array.from(document.querySelectorAll('.rows .row .name')).map(e => e.textContent)")
                .get<std::vector<std::string>>();
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(stations(), (std::vector<std::string>{"Culture", "Jazz 24"}));
    choose("Culture");
    EXPECT_TRUE(waitUntil(
        [&] {
            return text("document.getElementById('status').textContent") ==
                   "« Culture » ne répond pas : vérifiez la connexion à Internet.";
        },
        20s))
        << text("document.getElementById('status').textContent");
    EXPECT_EQ(value("radio.playing()"), nullptr);

    choose("Ajouter une station");
    ASSERT_EQ(screen(), "typeAddress");
    choose("Ajouter");  // "http://" alone is no address
    EXPECT_EQ(text("document.getElementById('status').textContent"),
              "Une adresse de station commence par http:// ou https://.");
    for (const char* key : {"r", ".", "f", "m"}) choose(key);
    EXPECT_EQ(text("document.querySelector('.typed').textContent"), "http://r.fm");
    choose("Ajouter");
    ASSERT_TRUE(waitUntil([&] { return screen() == "radio"; }))
        << text("document.getElementById('status').textContent");
    EXPECT_EQ(stations(), (std::vector<std::string>{"Culture", "Jazz 24", "r.fm"}));
    EXPECT_EQ(registry.readString(platform::RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator",
                                  "RadioStation1"),
              "http://r.fm");
}

// The album grid with the remote: past its first or last line the page before or after comes in the
// same column; Left and Right at the ends of a row stay on the row, so the next OK opens an album.
TEST_F(Portal, GridsKeepTheColumnAcrossPagesAndHoldTheEndsOfARow) {
    startWithMusic();
    form->mainView().evalSync("router.go('music', {view: 'ALBUM'}); 0");
    const std::vector<std::string> first = cards();
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(lit(), first[0]);
    for (int i = 0; i < 3; ++i) press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), first[3]);
    for (int i = 0; i < 4; ++i) press(MSG_VLM_LM_DOWN);  // the fourth past the last line
    ASSERT_EQ(text("document.querySelector('.pages').textContent"), "6–25 sur 25");
    EXPECT_EQ(lit(), cards()[18]);
    for (int i = 0; i < 4; ++i) press(MSG_VLM_LM_UP);  // the fourth past the first line
    ASSERT_EQ(text("document.querySelector('.pages').textContent"), "1–20 sur 25");
    EXPECT_EQ(lit(), first[3]);

    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), first[4]);
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), first[4]);
    press(MSG_VLM_LM_DOWN);
    for (int i = 0; i < 5; ++i) press(MSG_VLM_LM_LEFT);
    EXPECT_EQ(lit(), first[5]);
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "album");
    EXPECT_EQ(text("document.getElementById('crumbs').textContent"), "Musique › " + first[5]);
    EXPECT_EQ(value("nav.library.playlist().length").get<int>(), 0);
}

// On the CD screen the remote's player keys drive the disc, even with titles waiting in the play list;
// Stop stops the disc at once, and the status line no longer says a track plays.
TEST_F(Portal, ThePlayerKeysDriveTheDiscOnTheCdScreen) {
    const fs::path cue = test::writeAudioCdImage(dir / "discs", "disc", {4, 30, 5});
    drives.add({'D', platform::DriveType::CdRom, {}, cue});
    startWithMusic();
    form->mainView().evalSync(
        "nav.library.sendToPlaylist('ALBUM', nav.library.parents('ALBUM', 'AUDIOFILE', 20, '0', 0, "
        "'').rows[0].IDENT); player.reload(); router.go('cd', {}); 0");
    ASSERT_TRUE(waitUntil([&] { return value("cd.tracks().length").get<int>() == 3; }, 10s)) << message();
    // The tracks' lengths in the form of the position beside them.
    EXPECT_EQ(value("Array.from(document.querySelectorAll('.cd-player .row .time')).map(e => e.textContent)"),
              json({"0:04", "0:30", "0:05"}));
    press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(lit(), "Piste 2");
    press(MSG_VLM_LM_PLAY);
    ASSERT_TRUE(waitUntil([&] { return text("cd.state()") == "1"; }, 10s)) << status();
    EXPECT_EQ(value("cd.track()").get<int>(), 2);
    EXPECT_EQ(value("player.active()"), false);
    EXPECT_TRUE(waitUntil(
        [&] { return text("document.querySelector('.cd-player .times').textContent").ends_with(" / 0:30"); },
        5s));
    press(MSG_VLM_LM_PAUSE);
    ASSERT_TRUE(waitUntil([&] { return text("cd.state()") == "3"; }, 5s));
    press(MSG_VLM_LM_PLAY);
    ASSERT_TRUE(waitUntil([&] { return text("cd.state()") == "1"; }, 5s));
    EXPECT_EQ(status(), "CD audio \u2014 Piste 2");

    press(MSG_VLM_LM_STOP);
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_CdAStop.begin"), 1);
    EXPECT_EQ(status(), "");
    // Stopped, the disc reports no position any more (a report would say it plays again).
    waitUntil([] { return false; }, 1500ms);
    EXPECT_EQ(text("cd.state()"), "2");
    EXPECT_EQ(value("cd.position()"), nullptr);
    EXPECT_EQ(value("player.active()"), false);
}

// In English, with a title whose file has no tags: the library's French names for what is missing are
// shown in English; lengths read as minutes and seconds; the title playing is marked in its album and in
// the play list, and the status line lets it go when it stops; the sound off stays said; an error is
// not carried to the next screen.
TEST_F(Portal, EnglishScreensNameWhatTheLibraryLeavesOutAndMarkWhatPlays) {
    addTitle("Album Un", "Artiste Un", "Premier", 1);
    addTitle("Album Un", "Artiste Un", "L'été à l'ombre", 2);
    addTitle("Album Un", "Artiste Un", "Troisième", 3);
    test::writeFile(dir / "music" / "untagged.mp3", test::toneMp3());
    registry.createKey(platform::RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator");
    registry.writeString(platform::RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator", "langue", "1");
    start();
    form->library().delphi_MBAddAudio("C:\\music", "1", "0");
    const auto all = [&](const std::string& selector) {
        return value("Array.from(document.querySelectorAll('" + selector + "')).map(e => e.textContent)")
            .get<std::vector<std::string>>();
    };
    const auto minutes = [&](const std::string& selector) {
        return value(
                   "(a => a.length > 0 && a.every(e => /^\\d+:\\d\\d$/.test(e.textContent)))(Array.from("
                   "document.querySelectorAll('" +
                   selector + "')))")
            .get<bool>();
    };
    for (const auto& [view, name] : {std::pair{"ARTIST", "Other artists"}, std::pair{"ALBUM", "Various"},
                                     std::pair{"GENRE", "Various"}}) {
        SCOPED_TRACE(view);
        form->mainView().evalSync("router.go('music', {view: '" + std::string(view) + "'}); 0");
        const std::vector<std::string> names = cards();
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << ::testing::PrintToString(names);
        EXPECT_EQ(std::find(names.begin(), names.end(), "Autres Artistes"), names.end());
        EXPECT_EQ(std::find(names.begin(), names.end(), "Divers"), names.end());
    }
    form->mainView().evalSync("router.go('music', {view: 'ARTIST'}); 0");
    choose("Artiste Un");
    EXPECT_TRUE(minutes(".card .sub"));
    choose("Album Un");
    ASSERT_EQ(screen(), "album");
    EXPECT_TRUE(minutes(".row .time"));
    press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(lit(), "L'été à l'ombre");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return playing().ends_with("/Album Un/02.mp3"); }, 5s)) << playing();
    EXPECT_EQ(all(".row.current .name"), std::vector<std::string>{"L'été à l'ombre"});
    EXPECT_EQ(status(), "Playing: L'été à l'ombre");
    form->mainView().evalSync("router.go('playlist', {}); 0");
    EXPECT_EQ(all(".row.current .name"), std::vector<std::string>{"L'été à l'ombre"});
    EXPECT_TRUE(minutes(".row .time"));
    press(MSG_VLM_LM_NEXTTRACK);
    EXPECT_TRUE(
        waitUntil([&] { return all(".row.current .name") == std::vector<std::string>{"Troisième"}; }, 5s));
    press(MSG_VLM_LM_STOP);
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(all(".row.current .name").empty());

    press(MSG_VLM_LM_MUTE);
    EXPECT_EQ(text("document.getElementById('muteMark').textContent"), "Sound off");
    ASSERT_TRUE(waitUntil([&] { return value("document.getElementById('volume').hidden").get<bool>(); }, 5s));
    EXPECT_FALSE(value("document.getElementById('muteMark').hidden"));
    press(MSG_VLM_LM_MUTE);
    EXPECT_TRUE(value("document.getElementById('muteMark').hidden"));

    fs::remove(dir / "music" / "Album Un" / "01.mp3");
    choose("Premier");
    EXPECT_TRUE(waitUntil([&] { return status().starts_with("Cannot play \u201CPremier\u201D"); }, 5s))
        << status();
    press(MSG_VLM_LM_BACK);
    ASSERT_TRUE(waitUntil([&] { return screen() == "album"; }, 5s)) << screen();
    EXPECT_FALSE(status().starts_with("Cannot play")) << status();
}

// Settings' folder chooser with the remote: no hidden folders, the first folder lit, paths written one
// way; the folder added is searched at once, and Settings comes back lit where it was, the folder listed.
TEST_F(Portal, AFolderAddedInSettingsIsSearchedAtOnceAndListed) {
    addTitle("Album Neuf", "Artiste Neuf", "Neuf", 1);
    fs::create_directories(dir / ".cache" / "inside");
    start();
    form->mainView().evalSync("router.go('settings', {}); 0");
    EXPECT_EQ(lit(), "Ajouter un dossier");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "chooser");
    form->mainView().evalSync(
        "router.replace('chooser', {purpose: 'settings', kind: 'Audio', path: 'C:/'}); 0");
    const std::vector<std::string> folders = cards();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(), [](const std::string& f) { return f[0] == '.'; }),
              0);
    EXPECT_TRUE(text("document.getElementById('crumbs').textContent").ends_with(" › C:\\"))
        << text("document.getElementById('crumbs').textContent");
    form->mainView().evalSync("ui.highlight.set(null); router.refresh(true); 0");
    EXPECT_EQ(lit(), folders[0]);
    choose("music");
    EXPECT_TRUE(text("document.getElementById('crumbs').textContent").ends_with(" › C:\\music"));
    press(MSG_VLM_LM_UP);
    for (int i = 0; i < 3 && lit() != "Ajouter ce dossier"; ++i) press(MSG_VLM_LM_RIGHT);
    ASSERT_EQ(lit(), "Ajouter ce dossier");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return screen() == "settings"; }, 20s)) << screen();
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_MBAddAudio.begin"), 1);
    EXPECT_EQ(value("nav.library.configure('ARTIST', 'AUDIOFILE')").get<int>(), 1);
    EXPECT_EQ(lit(), "Ajouter un dossier");
    EXPECT_TRUE(
        value("Array.from(document.querySelectorAll('.button')).some(b => b.textContent === "
              "'Retirer « C:\\\\music\\\\ »')"));
    // Back from Settings goes where it came from, not to the chooser.
    press(MSG_VLM_LM_BACK);
    EXPECT_TRUE(waitUntil([&] { return screen() == "home"; }, 5s)) << screen();

    // The ZavurUdave switch says what it does; it promises nothing at the next start.
    form->mainView().evalSync("router.go('settings', {}); 0");
    const std::string row =
        "Array.from(document.querySelectorAll('.setting-rows .row')).find(r => "
        "r.querySelector('.label').textContent === 'Utilisation de ZavurUdave')";
    EXPECT_NE(text(row + ".querySelector('.hint').textContent").find("Options"), std::string::npos);
    choose("Oui");
    EXPECT_EQ(registry.readInteger(platform::RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator\\Navig",
                                   "FocusActive"),
              1);
    EXPECT_NE(status(), "Pris en compte au prochain démarrage.");
}

// An empty Music screen's own search: the folder chosen is searched, and Music comes back with it, one
// step back from where it was opened.
TEST_F(Portal, AFolderChosenFromAnEmptyScreenIsSearchedAndTheScreenComesBack) {
    addTitle("Album Neuf", "Artiste Neuf", "Neuf", 1);
    start();
    form->mainView().evalSync("router.go('music', {}); 0");
    choose("Choisir un autre dossier");
    ASSERT_EQ(screen(), "chooser");
    form->mainView().evalSync("router.replace('chooser', {purpose: 'scan', kind: 'Audio', path: 'C:/'}); 0");
    choose("music");
    EXPECT_EQ(lit(), "Album Neuf");
    press(MSG_VLM_LM_UP);
    for (int i = 0; i < 3 && lit() != "Ajouter ce dossier"; ++i) press(MSG_VLM_LM_RIGHT);
    ASSERT_EQ(lit(), "Ajouter ce dossier");
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return screen() == "music" && !cards().empty(); }, 20s)) << screen();
    EXPECT_EQ(cards(), std::vector<std::string>{"Artiste Neuf"});
    press(MSG_VLM_LM_BACK);
    EXPECT_TRUE(waitUntil([&] { return screen() == "home"; }, 5s)) << screen();
}

// A picture folder in the order its pictures are numbered; a picture that cannot be shown says so on the
// screen; the name under a picture is always that of the picture shown, a large one included.
TEST_F(Portal, PicturesComeInTheOrderOfTheirNumbersAndOneThatCannotBeShownSaysSo) {
    const fs::path folder = dir / "photos" / "Plage";
    makePicture(folder / "Plage_3.jpg", 64, 48);
    test::writeFile(folder / "Plage_4.jpg", "not a picture");
    makePicture(folder / "Plage_15.jpg", 5000, 3500, 2);
    start();
    form->library().delphi_MBAddPicture("C:\\photos", "1", "0");
    form->mainView().evalSync("router.go('pictures', {}); 0");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "pictureFolder");
    EXPECT_EQ(cards(), (std::vector<std::string>{"Plage_3.jpg", "Plage_4.jpg", "Plage_15.jpg"}));
    EXPECT_TRUE(waitUntil(
        [&] {
            return text("(e => e ? e.textContent : '')(document.querySelector('.card.broken .sub'))") ==
                   "Illisible";
        },
        10s));
    EXPECT_EQ(lit(), "Plage_3.jpg");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "picture");
    const std::string caption = "document.querySelector('#overlay .caption').textContent";
    // What the caption names is what the screen shows: the picture drawn, or the words saying it cannot be.
    const std::string named =
        "(o => { const c = o.querySelector('.caption').textContent, b = o.querySelector('.broken'), "
        "i = o.querySelector('img'); return b.hidden ? i.complete && i.naturalWidth > 0 && "
        "decodeURIComponent(i.src).endsWith('/' + c) : !i.isConnected || i.hidden; "
        "})(document.getElementById('overlay'))";
    EXPECT_TRUE(waitUntil([&] { return text(caption) == "Plage_3.jpg" && value(named).get<bool>(); }, 10s));
    press(MSG_VLM_LM_RIGHT);
    EXPECT_TRUE(waitUntil([&] { return text(caption) == "Plage_4.jpg"; }, 10s));
    EXPECT_EQ(text("document.querySelector('#overlay .broken').textContent"),
              "« Plage_4.jpg » ne peut pas s'afficher : le fichier est abîmé ou n'est pas une image.");
    EXPECT_TRUE(value(named));
    press(MSG_VLM_LM_RIGHT);
    EXPECT_TRUE(value(named)) << text(caption);
    EXPECT_TRUE(waitUntil([&] { return text(caption) == "Plage_15.jpg"; }, 20s));
    EXPECT_TRUE(value(named));
    EXPECT_TRUE(value("document.querySelector('#overlay .broken').hidden"));
}

// A video left part way is offered again where it was left, answered with the remote; paused, or with
// Info, its time shows over it.
TEST_F(Portal, AVideoLeftPartWayIsOfferedAgainWhereItWasLeft) {
    makeVideo("Films", "film.avi", "width=160,height=120,framerate=5/1", 600);
    start();
    form->library().delphi_MBAddVideo("C:\\videos", "1", "0");
    form->mainView().evalSync("router.go('videos', {}); 0");
    press(MSG_VLM_LM_ACTION);
    EXPECT_EQ(lit(), "film.avi");
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "video");
    const std::string at = "document.querySelector('#overlay video').currentTime";
    ASSERT_TRUE(waitUntil([&] { return value(at + " > 0.5").get<bool>(); }, 10s));
    const auto timeShown = [&] {
        return !value("document.querySelector('#overlay .caption').hidden").get<bool>();
    };
    EXPECT_FALSE(timeShown());
    press(MSG_VLM_LM_PAUSE);
    EXPECT_TRUE(timeShown());
    EXPECT_TRUE(text("document.querySelector('#overlay .caption .times').textContent").ends_with(" / 2:00"));
    press(MSG_VLM_LM_PLAY);
    EXPECT_FALSE(timeShown());
    press(MSG_VLM_LM_TOGGLEINFO);
    EXPECT_TRUE(timeShown());
    press(MSG_VLM_LM_TOGGLEINFO);
    EXPECT_FALSE(timeShown());
    for (int i = 0; i < 4; ++i) press(MSG_VLM_LM_FORWARD);
    ASSERT_TRUE(value(at + " >= 40"));
    press(MSG_VLM_LM_BACK);
    ASSERT_TRUE(waitUntil([&] { return screen() == "videoFolder"; }, 5s)) << screen();
    const std::string key = "\\Software\\Velmo.tv\\Navigator";
    const std::string kept =
        registry.readString(platform::RootKey::CurrentUser, key, "VideoResume1").value_or("");
    ASSERT_TRUE(kept.ends_with("|C:/videos/Films/film.avi")) << kept;
    const int seconds = std::stoi(kept);
    EXPECT_GE(seconds, 40);

    // Asked on the next showing: Left and Right choose, OK answers.
    press(MSG_VLM_LM_ACTION);
    ASSERT_EQ(screen(), "video");
    EXPECT_EQ(text("document.querySelector('#overlay .question .message').textContent"),
              "Reprendre à 0:" + std::to_string(seconds) + " ?");
    EXPECT_TRUE(value("document.querySelector('#overlay video').paused"));
    EXPECT_EQ(lit(), "Reprendre");
    press(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(lit(), "Depuis le début");
    press(MSG_VLM_LM_LEFT);
    EXPECT_EQ(lit(), "Reprendre");
    press(MSG_VLM_LM_ACTION);
    EXPECT_TRUE(waitUntil(
        [&] {
            return value(at + " >= " + std::to_string(seconds) +
                         " && !document.querySelector('#overlay video').paused")
                .get<bool>();
        },
        10s));
    press(MSG_VLM_LM_BACK);
    ASSERT_TRUE(waitUntil([&] { return screen() == "videoFolder"; }, 5s)) << screen();

    // Back is no: the video plays from its start, and left early it is not offered again.
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(value("document.querySelector('#overlay .question') !== null"));
    press(MSG_VLM_LM_BACK);
    EXPECT_EQ(screen(), "video");
    EXPECT_TRUE(value("document.querySelector('#overlay .question') === null"));
    EXPECT_TRUE(waitUntil([&] { return value(at + " > 0.5").get<bool>(); }, 10s));
    EXPECT_TRUE(value(at + " < 20"));
    press(MSG_VLM_LM_STOP);
    ASSERT_TRUE(waitUntil([&] { return screen() == "videoFolder"; }, 5s)) << screen();
    EXPECT_EQ(registry.readString(platform::RootKey::CurrentUser, key, "VideoResume1").value_or(""), "");
}

// The screens the README shows, at the two sizes of most television sets, written into the build; at
// those and at 3840x2160 nothing on them scrolls.
TEST_F(Portal, Screenshots) {
    makePictures("Vacances au bord de la mer", 8, 320, 240);
    makePictures("Anniversaire", 4, 320, 240);
    drives.add({'D',
                platform::DriveType::CdRom,
                {},
                test::writeAudioCdImage(dir / "discs", "disc",
                                        {4, 200, 185, 243, 221, 198, 264, 175, 232, 189, 207, 226})});
    {
        const auto key =
            platform::RegKey::open(registry, platform::RootKey::CurrentUser, platform::kTypedUrlsKey, true);
        int n = 0;
        for (const char* url :
             {"https://www.example.org/", "https://meteo.example.fr/paris",
              "https://fr.wikipedia.org/wiki/T%C3%A9l%C3%A9vision", "https://news.example.com/"})
            key->writeString("Url" + std::to_string(++n), url);
    }
    startWithMusic();
    form->library().delphi_MBAddPicture("C:\\photos", "1", "0");
    fs::create_directories(VLM_SCREENSHOT_DIR);
    makeVideo("Films", "Mire de réglage.avi", "width=640,height=360,framerate=25/1", 250);
    form->library().delphi_MBAddVideo("C:\\videos", "1", "0");
    int width = 0;
    // A view's visible part, as a PNG of the build's screenshots.
    auto snapshot = [&](WebKitWebView* webView, const std::string& file) {
        bool done = false;
        struct Shot {
            std::string file;
            bool* done;
        } shot{(fs::path(VLM_SCREENSHOT_DIR) / file).string(), &done};
        webkit_web_view_get_snapshot(
            webView, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto* s = static_cast<Shot*>(data);
                if (cairo_surface_t* surface =
                        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
                    cairo_surface_write_to_png(surface, s->file.c_str());
                    cairo_surface_destroy(surface);
                }
                *s->done = true;
            },
            &shot);
        ASSERT_TRUE(waitUntil([&] { return done; }, 10s));
        EXPECT_TRUE(fs::exists(shot.file)) << shot.file;
    };
    auto shoot = [&](const std::string& file) {
        waitUntil([] { return false; }, 700ms);  // images decoded
        EXPECT_TRUE(
            value("document.scrollingElement.scrollHeight <= innerHeight && "
                  "document.scrollingElement.scrollWidth <= innerWidth"))
            << file;
        if (width <= 1920) snapshot(form->mainView().webView(), file);
    };
    for (const auto& [viewWidth, height] :
         {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        width = viewWidth;
        SCOPED_TRACE(width);
        form->unmaximize();
        // The view is the window less its frame: the window is grown until the view has the size.
        const auto viewIs = [&](int w, int h) {
            return waitUntil(
                [&] {
                    return gtk_widget_get_allocated_width(form->mainView().widget()) == w &&
                           gtk_widget_get_allocated_height(form->mainView().widget()) == h;
                },
                300ms);
        };
        int windowWidth = width, windowHeight = height;
        for (int attempt = 0; attempt < 5 && !viewIs(width, height); ++attempt) {
            form->resize(windowWidth, windowHeight);
            waitUntil([] { return false; }, 400ms);
            windowWidth += width - gtk_widget_get_allocated_width(form->mainView().widget());
            windowHeight += height - gtk_widget_get_allocated_height(form->mainView().widget());
        }
        ASSERT_TRUE(viewIs(width, height)) << gtk_widget_get_allocated_width(form->mainView().widget()) << "x"
                                           << gtk_widget_get_allocated_height(form->mainView().widget());
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        form->mainView().evalSync("player.stop(); delphi_LaunchVelmotv(); ui.say(T.welcome); 0");
        shoot("home-" + size + ".png");
        form->mainView().evalSync("router.go('music', {view: 'ALBUM'}); 0");
        press(MSG_VLM_LM_RIGHT);
        shoot("music-" + size + ".png");
        press(MSG_VLM_LM_LEFT);
        press(MSG_VLM_LM_ACTION);
        press(MSG_VLM_LM_DOWN);
        shoot("album-" + size + ".png");
        press(MSG_VLM_LM_ACTION);
        waitUntil([&] { return playedSeconds() > 2.0; }, 5s);
        press(MSG_VLM_LM_TOGGLEINFO);
        shoot("now-playing-" + size + ".png");
        form->mainView().evalSync("player.audio.pause(); router.go('pictures', {}); 0");
        press(MSG_VLM_LM_RIGHT);
        press(MSG_VLM_LM_ACTION);
        shoot("pictures-" + size + ".png");
        form->mainView().evalSync("router.go('cd', {}); 0");
        ASSERT_TRUE(waitUntil([&] { return value("cd.tracks().length").get<int>() == 12; }, 10s));
        press(MSG_VLM_LM_DOWN);
        press(MSG_VLM_LM_ACTION);
        waitUntil([&] { return value("(cd.position() || {elapsedMs: 0}).elapsedMs").get<int>() >= 1000; },
                  5s);
        shoot("cd-" + size + ".png");
        form->mainView().evalSync("cd.stop(); router.go('internet', {}); 0");
        shoot("internet-" + size + ".png");
        if (width == 1920) {
            // A video paused, its time bar over it.
            form->mainView().evalSync("router.go('videos', {}); 0");
            press(MSG_VLM_LM_ACTION);
            press(MSG_VLM_LM_ACTION);
            ASSERT_EQ(screen(), "video");
            ASSERT_TRUE(waitUntil(
                [&] { return value("document.querySelector('#overlay video').currentTime > 3").get<bool>(); },
                10s));
            press(MSG_VLM_LM_PAUSE);
            waitUntil([] { return false; }, 500ms);
            snapshot(form->mainView().webView(), "video-paused-" + size + ".png");
            press(MSG_VLM_LM_STOP);
            // A web site in a tab of its own, its highlighted link ringed.
            form->mainView().evalSync("window.open('" + pages().url("article.html") + "'); 0");
            ASSERT_TRUE(waitUntil([&] { return loaded(1); }, 10s));
            ASSERT_TRUE(waitUntil([&] { return form->CurrentView() == 1; }, 5s));
            waitUntil([] { return false; }, 1s);  // its links listed
            for (int n = 0; n < 3; ++n) remoteCommand(MSG_VLM_LM_DOWN);
            ASSERT_TRUE(waitUntil(
                [&] {
                    return form->browsers().Get(1).browser->evalSync(
                               "document.querySelector('[data-vlm-highlight]') !== null") == "true";
                },
                5s));
            waitUntil([] { return false; }, 300ms);
            // Opened by the portal, the page wears the navigator's ring all the same.
            EXPECT_EQ(form->browsers().Get(1).browser->evalSync(
                          "getComputedStyle(document.querySelector('[data-vlm-highlight]')).outlineColor"),
                      "\"rgb(255, 176, 0)\"");
            snapshot(form->browsers().Get(1).browser->webView(), "web-page-" + size + ".png");
            remoteCommand(MSG_VLM_LM_HOME);
            ASSERT_TRUE(waitUntil([&] { return form->CurrentView() == 0; }, 5s));
        }
        form->mainView().evalSync("router.go('settings', {}); 0");
        shoot("settings-" + size + ".png");
    }
}

}  // namespace
}  // namespace vlm::shell
