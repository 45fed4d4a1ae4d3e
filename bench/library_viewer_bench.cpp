// The library viewer over a library of 100,000 music records (plus 5,000 videos and 5,000 pictures):
// from making the viewer to its first painted tree (goal ≤ 300 ms median), and a switch of kind to
// its painted tree (goal ≤ 200 ms median).
//
// Run: scripts/with-display.sh build/bin/library_viewer_bench [runs]

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "navigator/dialogs/TMediabibForm.h"
#include "navigator/library/LibraryEngine.h"
#include "support/TempDir.h"

using namespace vlm;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Needs a non-empty vector, which runs ≥ 3 guarantees. With an even size it takes the upper middle
// element.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void addOthers(library::Tdmml& dm) {
    library::Table& media = dm.cdmediabib();
    // The first ++ident gives 100,001, so the 10,000 added rows take 100,001 to 110,000 after the
    // music records.
    int ident = bench::kRecords;
    for (auto type : {library::VideoFileWMedia, library::PictureFileWMedia})
        for (int i = 0; i < 5000; ++i) {
            // Fifty files per folder: i = 123 lands in folder 2, giving 100 folders for each type.
            const std::string folder =
                "C:\\Media\\" + std::string(type) + "\\" + std::to_string(i / 50) + "\\";
            media.insert();
            media.setField("Ident", ++ident);
            media.setField("MediaFileName", folder + std::to_string(i) + ".x");
            media.setField("MediaTitle", std::to_string(i) + ".x");
            media.setField("MediaType", std::string(type));
            media.setField("MediaPathName", folder);
            media.setField("MediaDuration", "0");
            media.post();
        }
    dm.SaveAll();
}

// Runs the main loop until the tree has been painted after `mark`.
void untilPainted(bool& painted) {
    // Clears the flag first, then blocks in the loop until the tree's draw handler sets it.
    painted = false;
    while (!painted) Gtk::Main::iteration(true);
}

}  // namespace

int main(int argc, char** argv) {
    Gtk::Main kit(argc, argv);
    // At least three runs, default 11.
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;
    test::TempDir dir;
    std::filesystem::create_directories(dir / "lib");
    platform::DriveMap drives = platform::DriveMap::parse("C=" + dir.path().string());
    // The library is written to files first, then loaded by buildLibraryEngine. The videos and
    // pictures are added to the engine's loaded data module afterwards.
    bench::fillLibraryIn(drives, "C:\\lib\\");
    platform::RegistryStore registry(dir / "registry");
    library::LibraryEngine engine = library::buildLibraryEngine(drives, registry, "C:\\lib\\");
    addOthers(*engine.dm);

    std::vector<double> opens, switches;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        // Built inside the timed span, so construction counts towards the time to the first
        // painted tree.
        dialogs::TMediabibForm viewer(
            {{*engine.dm, *engine.mediabib, drives, {}, {}}, engine.mediabib->Playlist(), {}});
        bool painted = false;
        // The true argument runs the handler after the default handler, so painted marks the end
        // of the tree's own drawing.
        viewer.TR1.signal_draw().connect(
            [&](const Cairo::RefPtr<Cairo::Context>&) {
                painted = true;
                return false;
            },
            true);
        viewer.show();
        untilPainted(painted);
        opens.push_back(ms(Clock::now() - start));
        // The music view must show one top-level row per artist. Any other count stops the
        // benchmark with status 1.
        if (viewer.topLevelCount() != bench::kArtists) {
            std::fprintf(stderr, "the music view shows %d artists, not %d\n", viewer.topLevelCount(),
                         bench::kArtists);
            return 1;
        }
        // Ends on Music, so the next run starts from the same kind. Each run adds three switches,
        // giving 33 with the default 11 runs.
        for (auto kind : {dialogs::TMediabibForm::Video, dialogs::TMediabibForm::Pictures,
                          dialogs::TMediabibForm::Music}) {
            const auto t0 = Clock::now();
            viewer.ChooseKind(kind);
            untilPainted(painted);
            switches.push_back(ms(Clock::now() - t0));
        }
        // Pending events are drained before the viewer goes out of scope and the next run builds a
        // new one.
        viewer.hide();
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
    std::printf(
        "library viewer, %d music records, median of %d: open to the first painted tree %.1f ms (goal <= 300 "
        "ms)\n",
        bench::kRecords, runs, median(opens));
    std::printf(
        "switching kinds (videos, pictures, music; 5,000 of each other kind), median of %zu: %.1f ms, "
        "longest %.1f ms (goal <= 200 ms)\n",
        switches.size(), median(switches), *std::max_element(switches.begin(), switches.end()));
    return 0;
}
