// The progress window of a scan on the virtual display: shown while the files are handled, the page
// and the rest of the program still served, and its close box stopping the scan.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "navigator/dialogs/TProgressAddMediaForm.h"
#include "navigator/library/LibraryEngine.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"
#include "support/display/Screenshot.h"

namespace vlm::dialogs {
namespace {

class ProgressWindow : public ::testing::Test {
protected:
    ProgressWindow()
        : drives(platform::DriveMap::parse("C=" + dir.path().string())), registry(dir / "registry") {
        Gtk::Main::init_gtkmm_internals();
        std::filesystem::create_directories(dir / "lib");
        for (int n = 0; n < 40; ++n)
            test::writeFile(dir / "music" / ("titre " + std::to_string(n) + ".mp3"),
                            test::id3v2Tag({{"TIT2", test::textFrame("Titre " + std::to_string(n))}}) +
                                test::mpegFrames(20));
        library::LibraryEngineOptions options;
        options.trace = [this](std::string_view line) { traces.emplace_back(line); };
        options.makeProgressWindow = [this]() -> std::unique_ptr<library::ProgressView> {
            auto made = std::make_unique<TProgressAddMediaForm>(*engine->mediabib);
            window = made.get();
            // The window goes with the scan: what it showed last is kept here.
            made->signal_hide().connect([this] {
                hidden = true;
                lastTitle = window->get_title();
                lastFraction = window->fraction();
                window = nullptr;
            });
            return made;
        };
        engine = std::make_unique<library::LibraryEngine>(
            library::buildLibraryEngine(drives, registry, "C:\\lib\\", options));
    }

    int records() { return engine->dm->cdmediabib().recordCount(); }

    test::TempDir dir;
    platform::DriveMap drives;
    platform::RegistryStore registry;
    std::unique_ptr<library::LibraryEngine> engine;
    TProgressAddMediaForm* window = nullptr;  // while it is there
    bool hidden = false;
    std::string lastTitle;
    double lastFraction = 0;
    std::vector<std::string> traces;
};

TEST_F(ProgressWindow, ShowsEachFileWhileOtherEventsGoOn) {
    // What the display shows while the scan runs, seen from a timer of the main loop: it only fires
    // because the window lets pending events run.
    std::vector<std::string> seen;
    bool mapped = false, shot = false;
    int width = 0, height = 0;
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            if (window) {
                mapped = mapped || window->get_mapped();
                seen.push_back(window->text());
                window->get_size(width, height);
                // A picture of it for the record, once a file shows (build/screenshots/).
                if (!shot && window->text().ends_with(".mp3") && window->fraction() > 0.3) {
                    shot = true;
                    test::saveWindowPicture(*window, VLM_SCREENSHOT_DIR "/progress-window.png");
                }
            }
            return true;
        },
        1);
    engine->mediabib->delphi_MBAddAudio("C:\\music", "1", "2");
    watch.disconnect();
    EXPECT_EQ(records(), 40);
    EXPECT_TRUE(mapped);
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(
        std::find_if(seen.begin(), seen.end(), [](const std::string& s) { return s.ends_with(".mp3"); }),
        seen.end());
    EXPECT_EQ(width, TProgressAddMediaForm::kWidth);
    EXPECT_EQ(height, TProgressAddMediaForm::kHeight);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(lastTitle, "Progression");
    EXPECT_DOUBLE_EQ(lastFraction, 1.0);
    EXPECT_NE(std::find(traces.begin(), traces.end(), "TProgressAddMediaForm.Start.Begin"), traces.end());
    EXPECT_NE(std::find(traces.begin(), traces.end(), "TProgressAddMediaForm.Start.End"), traces.end());
    EXPECT_FALSE(engine->mediabib->ScanRunning());
}

TEST_F(ProgressWindow, ItsCloseBoxStopsTheScanAndItClosesWhenTheScanHasStopped) {
    bool refused = false;
    sigc::connection closer = Glib::signal_timeout().connect(
        [&] {
            // Once files are being added (the counting pass before it is no scan yet).
            if (!window || !window->text().ends_with(".mp3")) return true;
            // As the window manager does for the close box.
            GdkEvent* event = gdk_event_new(GDK_DELETE);
            event->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
            event->any.send_event = TRUE;
            gtk_main_do_event(event);
            gdk_event_free(event);
            refused = window && window->get_mapped();
            return false;
        },
        1);
    engine->mediabib->delphi_MBAddAudio("C:\\music", "1", "2");
    closer.disconnect();
    EXPECT_TRUE(refused);  // not while the scan ran
    EXPECT_LT(records(), 40);
    EXPECT_FALSE(engine->mediabib->ScanRunning());
    EXPECT_TRUE(hidden);
    EXPECT_NE(std::find(traces.begin(), traces.end(), "TProgressAddMediaForm.Start.End"), traces.end());
}

// A scan that fails (its library cannot be saved: the folder became a file) is traced, and its window
// still goes.
TEST_F(ProgressWindow, AFailingScanIsTracedAndItsWindowGoes) {
    std::filesystem::remove_all(dir / "lib");
    test::writeFile(dir / "lib", "not a folder");
    // The page hears it as the call's error, after the window has gone.
    EXPECT_THROW(engine->mediabib->delphi_MBAddAudio("C:\\music", "1", "2"), std::exception);
    const auto failed = std::find_if(traces.begin(), traces.end(), [](const std::string& line) {
        return line.starts_with("TProgressAddMediaForm.Start.EXCEPTION : ");
    });
    ASSERT_NE(failed, traces.end());
    EXPECT_NE(std::find(failed, traces.end(), "TProgressAddMediaForm.Start.End"), traces.end());
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(engine->mediabib->ScanRunning());
}

}  // namespace
}  // namespace vlm::dialogs
