// A scan of 10,000 files with its progress window shown, on the interface thread: how long the window
// (and everything else on the main loop) waits between two turns of the loop. Goal: no wait longer
// than 100 ms. Also the scan's whole time beside the same scan without a window.
//
// Run: scripts/with-display.sh build/bin/progress_bench [files]

#include <gtkmm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "navigator/dialogs/TProgressAddMediaForm.h"
#include "navigator/library/LibraryEngine.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

using namespace vlm;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Run {
    double seconds = 0;
    double longestWait = 0;
    double p99Wait = 0;
    int records = 0;
};

Run scan(const fs::path& dir, bool withWindow) {
    fs::remove_all(dir / "lib");
    fs::create_directories(dir / "lib");
    platform::DriveMap drives = platform::DriveMap::parse("C=" + dir.string());
    platform::RegistryStore registry(dir / "registry");
    std::unique_ptr<library::LibraryEngine> engine;
    library::LibraryEngineOptions options;
    options.makeProgressWindow = [&]() -> std::unique_ptr<library::ProgressView> {
        return std::make_unique<dialogs::TProgressAddMediaForm>(*engine->mediabib);
    };
    engine = std::make_unique<library::LibraryEngine>(
        library::buildLibraryEngine(drives, registry, "C:\\lib\\", options));
    // A timer asking for every turn of the loop: the gaps between its calls are the waits.
    std::vector<double> waits;
    auto last = Clock::now();
    sigc::connection tick = Glib::signal_timeout().connect(
        [&] {
            const auto now = Clock::now();
            waits.push_back(ms(now - last));
            last = now;
            return true;
        },
        1);
    const auto t0 = Clock::now();
    last = t0;
    engine->mediabib->delphi_MBAddAudio("C:\\music", "1", withWindow ? "2" : "0");
    Run run;
    run.seconds = ms(Clock::now() - t0) / 1000;
    tick.disconnect();
    waits.push_back(ms(Clock::now() - last));
    std::sort(waits.begin(), waits.end());
    run.longestWait = waits.back();
    run.p99Wait = waits[waits.size() * 99 / 100];
    run.records = engine->dm->cdmediabib().recordCount();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    setenv("GDK_BACKEND", "x11", 1);
    Gtk::Main kit(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("progress_bench-" + std::to_string(getpid()));
    // Folders of 100 titles each, tagged as taggers write them.
    for (int n = 0; n < files; ++n) {
        const std::string album = "Album " + std::to_string(n / 100);
        test::writeFile(dir / "music" / album / ("titre " + std::to_string(n) + ".mp3"),
                        test::id3v2Tag({{"TIT2", test::utf8TextFrame("Titre " + std::to_string(n))},
                                        {"TPE1", test::utf8TextFrame("Artiste " + std::to_string(n / 500))},
                                        {"TALB", test::utf8TextFrame(album)}},
                                       4) +
                            test::mpegFrames(20));
    }
    const Run shown = scan(dir, true);
    const Run hidden = scan(dir, false);
    fs::remove_all(dir);
    std::printf("scan of %d files with the progress window: %.2f s, %d records\n", files, shown.seconds,
                shown.records);
    std::printf("  longest wait of the main loop: %.1f ms (goal <= 100 ms), 99th percentile %.1f ms\n",
                shown.longestWait, shown.p99Wait);
    std::printf("the same scan without a window: %.2f s (window costs %.0f %%)\n", hidden.seconds,
                hidden.seconds > 0 ? (shown.seconds / hidden.seconds - 1) * 100 : 0.0);
    return shown.longestWait <= 100 && shown.records == files ? 0 : 1;
}
