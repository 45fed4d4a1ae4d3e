// The library viewer on the virtual display over a real scanned library: its views, groups filled when
// opened, the play list, pictures with their thumbnails, and what stops a view.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "navigator/dialogs/TMediabibForm.h"
#include "navigator/library/LibraryEngine.h"
#include "navigator/web/Thumbnails.h"
#include "support/Mp3Fixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/display/DialogSteps.h"
#include "support/display/Screenshot.h"

namespace vlm::dialogs {
namespace {

namespace fs = std::filesystem;

// Tests the library viewer over a library scanned in the fixture's constructor: three tagged
// songs, one film and one generated photo under a temporary directory mapped as drive C:.
// viewerDuration, the text shown for a stored duration, is checked alone first. makeViewer then
// builds and shows a TMediabibForm from the engine's data module and media library, the play list
// and the asynchronous picture thumbnail maker. Tests switch kinds and views, open groups so their
// children are filled, select rows and read back headers, row texts, play list counts and the
// thumbnail, which is written under an XDG_CACHE_HOME pointed into the temporary directory.
TEST(ViewerDuration, MinutesThenSecondsThenMillisecondsEachLeftOutWhenNought) {
    // Stored values are milliseconds: 185000 is 3 min 5 s giving "3:5"; 240000 drops its zero
    // seconds to "4"; 3600000 stays "60" with no hours part; 61001 gives "1:1:1"; 5000 has zero
    // minutes, leaving ":5"; zero gives an empty text; non-numbers and the empty text give no
    // value.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"185000", "3:5"}, {"240000", "4"}, {"3600000", "60"},     {"61001", "1:1:1"},
        {"5000", ":5"},    {"0", ""},       {"abc", std::nullopt}, {"", std::nullopt}};
    // Streaming the stored text names the failing case in the test output.
    for (const auto& [stored, shown] : cases) EXPECT_EQ(viewerDuration(stored), shown) << stored;
}

class LibraryViewer : public ::testing::Test {
protected:
    LibraryViewer()
        : drives(platform::DriveMap::parse("C=" + dir.path().string())), registry(dir / "registry") {
        fs::create_directories(dir / "lib");
        struct Song {
            const char* file;
            const char* title;
            const char* artist;
            const char* album;
        };
        // Abba has two songs whose albums differ ("Waterloo" and "ABBA"), and Zed one, which gives
        // the grouping tests two artists and three albums.
        for (const Song& s : {Song{"1.mp3", "Waterloo", "Abba", "Waterloo"},
                              Song{"2.mp3", "SOS", "Abba", "ABBA"}, Song{"3.mp3", "Zorba", "Zed", "Sirtaki"}})
            test::writeFile(dir / "music" / s.file, test::id3v2Tag({{"TIT2", test::textFrame(s.title)},
                                                                    {"TPE1", test::textFrame(s.artist)},
                                                                    {"TALB", test::textFrame(s.album)},
                                                                    {"TCON", test::textFrame("Pop")}}) +
                                                        test::mpegFrames(20));
        fs::create_directories(dir / "photos");
        // A real 640x480 image without alpha, saved as JPEG, so the thumbnail maker has something
        // to scale.
        auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 640, 480);
        picture->fill(0x2f8fd8ff);  // a summer sky
        picture->save((dir / "photos" / "plage.jpg").string(), "jpeg");
        // The film file is only a short marker, enough for the video scan to list it.
        test::writeFile(dir / "films" / "film.avi", "RIFF");
        library::LibraryEngineOptions options;
        // The library's own files go to C:\lib\, the folder made above.
        engine = std::make_unique<library::LibraryEngine>(
            library::buildLibraryEngine(drives, registry, "C:\\lib\\", options));
        // All three kinds are scanned once here, before any viewer is built, so each viewer starts
        // from a filled library.
        engine->mediabib->delphi_MBAddAudio("C:\\music", "1", "0");
        engine->mediabib->delphi_MBAddVideo("C:\\films", "1", "0");
        engine->mediabib->delphi_MBAddPicture("C:\\photos", "1", "0");
    }

    // The services take the data module, media library and drives, two members left empty, the
    // engine's play list and the asynchronous thumbnail function.
    std::unique_ptr<TMediabibForm> makeViewer() {
        auto viewer = std::make_unique<TMediabibForm>(
            TMediabibForm::Services{{*engine->dm, *engine->mediabib, drives, {}, {}},
                                    engine->mediabib->Playlist(),
                                    web::pictureThumbnailAsync});
        viewer->show();
        return viewer;
    }

    test::GtkmmReady toolkit;  // before the first window member
    test::TempDir dir;
    // Keeps thumbnail files inside the temporary directory, where the pictures test looks for
    // them.
    test::ScopedEnv cache{"XDG_CACHE_HOME", (dir / "cache").c_str()};
    platform::DriveMap drives;
    platform::RegistryStore registry;
    // Built in the constructor body, after drives and registry, which it uses.
    std::unique_ptr<library::LibraryEngine> engine;
};

TEST_F(LibraryViewer, MusicOpensByArtistWithEachArtistsTitlesFilledWhenOpened) {
    auto viewer = makeViewer();
    EXPECT_EQ(viewer->kind(), TMediabibForm::Music);
    EXPECT_EQ(viewer->headers(),
              (std::vector<std::string>{" Artiste", " Album", " Genre", " Durée", " Ident"}));
    // Two artists, Abba and Zed, whatever the number of songs.
    ASSERT_EQ(viewer->topLevelCount(), 2);
    Gtk::TreeRow abba = viewer->topLevel(0);
    EXPECT_EQ(viewer->rowTexts(abba)[0], "Abba");
    EXPECT_EQ(viewer->nodeKind(abba), TMediabibForm::ArtistNode);
    EXPECT_TRUE(viewer->childTitles(abba).empty());  // not yet opened
    viewer->open(abba);
    // SOS comes before Waterloo though 1.mp3 holds Waterloo, so the children do not follow file
    // order.
    EXPECT_EQ(viewer->childTitles(abba), (std::vector<std::string>{"SOS", "Waterloo"}));
    const std::vector<std::string> sos = viewer->rowTexts(*abba.children().begin());
    ASSERT_EQ(sos.size(), 5u);
    EXPECT_EQ(sos[1], "ABBA");
    EXPECT_EQ(sos[2], "Pop");
    EXPECT_EQ(sos[3], ":1");  // one second, as the scan stores it

    // By title: a flat list of the three; then the same view again is not rebuilt.
    viewer->ChooseView(TMediabibForm::MusicByTitle);
    // One row per song, with no artist level.
    EXPECT_EQ(viewer->topLevelCount(), 3);
    EXPECT_EQ(viewer->headers().front(), " Titre du morceau");
    viewer->ChooseView(TMediabibForm::ByAlbum);
    // By album, "ABBA" comes first, ahead of "Sirtaki" and "Waterloo".
    EXPECT_EQ(viewer->rowTexts(viewer->topLevel(0))[0], "ABBA");

    // An artist node added to the play list adds that artist's songs.
    viewer->ChooseView(TMediabibForm::ByArtist);
    viewer->TR1.get_selection()->select(viewer->topLevel(0));
    // Adding an artist node adds all songs under it, here Abba's two; the play list reports its
    // count as text.
    viewer->AddSelectedToPlayList();
    EXPECT_EQ(engine->mediabib->Playlist().delphi_PLcount(), "0012");
}

TEST_F(LibraryViewer, ADurationThatIsNoNumberEndsTheMusicViewThere) {
    library::Table& media = engine->dm->cdmediabib();
    // This index is chosen so that locate by MediaTitle finds the row.
    media.setIndexName("cdmediabibIndex10");
    ASSERT_TRUE(media.locate("MediaTitle", library::Value(std::string("Waterloo"))));
    media.edit();
    // A duration viewerDuration cannot read, written back with edit, setField and post before the
    // viewer is built.
    media.setField("MediaDuration", std::string("3 min"));
    media.post();
    auto viewer = makeViewer();
    viewer->ChooseView(TMediabibForm::MusicByTitle);
    EXPECT_EQ(viewer->topLevelCount(), 1);  // "SOS"; the walk stopped at "Waterloo"
}

TEST_F(LibraryViewer, VideosAndPicturesByFolderAndAPicturesThumbnail) {
    auto viewer = makeViewer();
    viewer->ChooseKind(TMediabibForm::Video);
    EXPECT_EQ(viewer->headers(), (std::vector<std::string>{" Chemin de la vidéo", " Durée", " Ident"}));
    ASSERT_EQ(viewer->topLevelCount(), 1);
    // The video view groups by folder, shown in drive form with a trailing backslash.
    EXPECT_EQ(viewer->rowTexts(viewer->topLevel(0))[0], "C:\\films\\");
    viewer->ChooseView(TMediabibForm::VideoByTitle);
    EXPECT_EQ(viewer->headers().size(), 3u);  // " Chemin" stays hidden after the by-path view
    viewer->ChooseKind(TMediabibForm::Pictures);
    // The thumbnail pane appears only for the pictures kind.
    EXPECT_TRUE(viewer->thumbnailShown());
    ASSERT_EQ(viewer->topLevelCount(), 1);
    Gtk::TreeRow folder = viewer->topLevel(0);
    viewer->open(folder);
    ASSERT_EQ(viewer->childTitles(folder), (std::vector<std::string>{"plage.jpg"}));
    viewer->TR1.get_selection()->select(*folder.children().begin());
    // The selected picture's full drive-form path titles the thumbnail.
    EXPECT_EQ(viewer->thumbnailTitle(), "C:\\photos\\plage.jpg");
    // Made off the interface thread, shown when it is there, kept where other programs find it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Pumps the main loop without blocking until the asynchronous thumbnail arrives or ten seconds
    // pass.
    while (!viewer->thumbnail().get_pixbuf() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(viewer->thumbnail().get_pixbuf());
    // The 640-pixel-wide photo is scaled down to 128 pixels wide.
    EXPECT_EQ(viewer->thumbnail().get_pixbuf()->get_width(), 128);
    // The thumbnail is also kept on disk at thumbnailPath, which lies under the cache folder set
    // in the fixture.
    EXPECT_TRUE(fs::exists(web::thumbnailPath(dir / "photos" / "plage.jpg")));
    EXPECT_TRUE(test::saveWindowPicture(*viewer, VLM_SCREENSHOT_DIR "/library-viewer-pictures.png"));
    viewer->ChooseKind(TMediabibForm::Music);
    EXPECT_FALSE(viewer->thumbnailShown());
    // Opens the first artist so the second picture shows an expanded group.
    viewer->open(viewer->topLevel(0));
    EXPECT_TRUE(test::saveWindowPicture(*viewer, VLM_SCREENSHOT_DIR "/library-viewer-music.png"));
}

}  // namespace
}  // namespace vlm::dialogs
