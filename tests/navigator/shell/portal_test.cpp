// The program's own portal in the real window, driven with the remote's commands only: a visit from
// Home to a played title, the library's pages, the slideshow; what plays is heard on the tests' sound
// server.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

#include "ShellFixture.h"
#include "navigator/library/TVlmmediabib.h"
#include "support/Mp3Fixture.h"
#include "support/audio/Recorder.h"

namespace vlm::shell {
namespace {

using namespace testing;
using namespace navigatorwindow;
using nlohmann::json;

// Ten seconds of a tone, encoded as today's encoders do (LAME through GStreamer); the tags are added
// for each title.
const std::string& toneMp3() {
    static const std::string body = [] {
        test::TempDir tmp;
        const fs::path file = tmp / "tone.mp3";
        const std::string command =
            "gst-launch-1.0 -q audiotestsrc num-buffers=430 wave=sine freq=440 volume=0.5 ! "
            "audio/x-raw,rate=44100,channels=2 ! lamemp3enc target=bitrate bitrate=128 ! filesink location=" +
            file.string();
        if (std::system(command.c_str()) != 0) return std::string();
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return body;
}

class Portal : public MainWindow {
protected:
    void SetUp() override { ASSERT_FALSE(toneMp3().empty()) << "gst-launch-1.0 could not make an MP3"; }

    // A title as a tagger writes it (ID3v2.4, UTF-8), in a folder of the album's name.
    fs::path addTitle(const std::string& album, const std::string& artist, const std::string& title,
                      int track, const std::string& genre = "Jazz") {
        const fs::path folder = dir / "music" / album;
        fs::create_directories(folder);
        const fs::path file = folder / ((track < 10 ? "0" : "") + std::to_string(track) + ".mp3");
        const std::string tag = test::id3v2Tag({{"TIT2", test::utf8TextFrame(title)},
                                                {"TPE1", test::utf8TextFrame(artist)},
                                                {"TALB", test::utf8TextFrame(album)},
                                                {"TRCK", test::utf8TextFrame(std::to_string(track))},
                                                {"TCON", test::utf8TextFrame(genre)}},
                                               4);
        test::writeFile(file, tag + toneMp3());
        return file;
    }

    // The journey's album first, then 24 more albums of one title each: 25 albums.
    void makeMusic() {
        addTitle("Album Un", "Artiste Un", "Premier", 1);
        addTitle("Album Un", "Artiste Un", "L'été à l'ombre", 2);
        addTitle("Album Un", "Artiste Un", "Troisième", 3);
        for (int n = 1; n <= 23; ++n) {
            const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
            addTitle("Disque " + number, "Groupe " + number, "Titre " + number, 1, "Rock");
        }
        addTitle("L'été \\ d'Élodie", "Groupe 24", "Chanson", 1, "Rock");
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
    // The remote's command, then what the page drew for it.
    void press(int command) {
        remoteCommand(command);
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
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_MBPlayMedia.begin"), 1);
    // The play list holds the album, in track order.
    EXPECT_EQ(value("nav.library.playlist().map(e => e.TITLE)"),
              json({"Premier", "L'été à l'ombre", "Troisième"}));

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
    EXPECT_NE(std::find(names.begin(), names.begin() + 5, lit()), names.begin() + 5) << lit();
    EXPECT_EQ(text("document.querySelector('.pages').textContent"), "1–20 sur 25");

    // Down past the last line: the last page, full, lit on the first album not shown before.
    for (int i = 0; i < 4; ++i) press(MSG_VLM_LM_DOWN);
    EXPECT_EQ(text("document.querySelector('.pages').textContent"), "6–25 sur 25");
    names = cards();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(lit(), names[15]);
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

TEST_F(Portal, APictureFoldersSlideshowMovesOn) {
    const fs::path folder = dir / "photos" / "Vacances";
    fs::create_directories(folder);
    for (int n = 1; n <= 3; ++n) {
        GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 48);
        gdk_pixbuf_fill(picture, 0x20406000u + static_cast<guint32>(n) * 0x30000000u);
        ASSERT_TRUE(gdk_pixbuf_save(picture, (folder / ("photo" + std::to_string(n) + ".jpg")).c_str(),
                                    "jpeg", nullptr, nullptr));
        g_object_unref(picture);
    }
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
    // Up leaves the picture for the folder.
    press(MSG_VLM_LM_UP);
    EXPECT_EQ(screen(), "pictureFolder");
    EXPECT_TRUE(value("document.getElementById('overlay').hidden"));
}

}  // namespace
}  // namespace vlm::shell
