// The start page's media centre in the real main window, on a library of 100,000 records:
//   - a remote command to the next page of 20 albums painted on the screen, goal <= 100 ms median
//   - a remote command to the moved highlight painted, goal <= 16 ms median
//   - OK on a title of a local MP3 to its first sound at the output (the null sink's recording), goal
//     <= 250 ms median
// "Painted" is the first drawing of the view, in the window, after the page's own frame with the
// change; the page is watched by a script of the benchmark's own, not by anything in the portal.
// PORTAL_BENCH_DETAIL=1 prints each run's steps.
//
// Run: scripts/with-display.sh scripts/with-sound.sh build/bin/portal_bench [runs]

#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchLibrary.h"
#include "BenchWindow.h"
#include "navigator/library/TVlmmediabib.h"
#include "support/EncodedMp3.h"
#include "support/Mp3Fixture.h"
#include "support/audio/Recorder.h"

using namespace vlm;
using bench::Clock;
using bench::median;
using bench::waitUntil;
namespace fs = std::filesystem;

namespace {

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<double> gDraws;

gboolean onDraw(GtkWidget*, cairo_t*, gpointer) {
    gDraws.push_back(wallMs());
    return FALSE;
}

// A tone of ten seconds as LAME writes it, tagged as a title of its own album.
bool writeTitle(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << test::id3v2Tag({{"TIT2", test::utf8TextFrame("Titre réel")},
                                                             {"TPE1", test::utf8TextFrame("Artiste réel")},
                                                             {"TALB", test::utf8TextFrame("Album Réel")},
                                                             {"TRCK", test::utf8TextFrame("1")}},
                                                            4)
                                          << test::toneMp3();
    return !test::toneMp3().empty();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    setenv("GDK_BACKEND", "x11", 1);
    Gtk::Main kit(argc, argv);
    bench::BenchEnvironment env("portal_bench");
    bench::fillLibraryIn(env.drives, env.folders.programFolder);
    if (!writeTitle(env.dir / "real" / "Album Réel" / "01.mp3")) {
        std::fprintf(stderr, "gst-launch-1.0 could not make an MP3\n");
        return 1;
    }
    int status = 0;
    std::vector<double> pages, moves, sound;
    {
        shell::TnavForm form(env.shell(), {});
        form.show();
        web::BrowserView* page = nullptr;
        if (!waitUntil([&] {
                if (form.browsers().Count() == 0 || form.mainView().readyState() != 4) return false;
                page = &form.mainView();
                return page->evalSync("typeof router") == "\"object\"";
            }))
            return 1;
        form.library().delphi_MBAddAudio("C:\\real", "1", "0");
        auto command = [&](int code) {
            form.windowMessage(navigatorwindow::kRemoteCommandMessage, navigatorwindow::kRemoteCommandMessage,
                               code);
        };
        g_signal_connect(form.mainView().widget(), "draw", G_CALLBACK(onDraw), nullptr);
        page->evalSync(
            "window.benchPainted = 0;"
            "new MutationObserver(() => { if (!window.benchChanged) window.benchChanged = "
            "performance.timeOrigin + performance.now();"
            " if (!window.benchPainted) requestAnimationFrame(() => {"
            "  window.benchPainted = performance.timeOrigin + performance.now(); }); })"
            ".observe(document.getElementById('screen'), {childList: true, subtree: true, attributes: "
            "true}); 0");
        // The command, to the first drawing of the window's view after the page's frame with its change.
        auto painted = [&](int code) {
            page->evalSync("window.benchPainted = 0; window.benchChanged = 0; 0");
            gDraws.clear();
            const double t0 = wallMs();
            command(code);
            double frame = 0;
            if (!waitUntil(
                    [&] {
                        frame = std::atof(page->evalSync("window.benchPainted").c_str());
                        return frame > 0;
                    },
                    std::chrono::seconds(5)))
                return 1e9;
            double drawn = 0;
            if (!waitUntil(
                    [&] {
                        for (double d : gDraws)
                            if (d >= frame - 0.5) drawn = d;
                        return drawn > 0;
                    },
                    std::chrono::seconds(5)))
                return 1e9;
            if (std::getenv("PORTAL_BENCH_DETAIL"))
                std::printf("  page changed at %.2f ms, frame at %.2f ms, drawn at %.2f ms\n",
                            std::atof(page->evalSync("window.benchChanged").c_str()) - t0, frame - t0,
                            drawn - t0);
            return drawn - t0;
        };

        page->evalSync("router.go('music', {view: 'ALBUM'}); 0");
        const std::string firstPage = page->evalSync("document.querySelector('.pages').textContent");
        for (int i = 0; i < runs; ++i) {
            // From a card of the last line, Down brings the next twenty albums.
            page->evalSync("ui.highlight.set(document.querySelectorAll('.grid .focusable')[17]); 0");
            waitUntil([] { return false; }, std::chrono::seconds(0));
            pages.push_back(painted(navigatorwindow::MSG_VLM_LM_DOWN));
        }
        const std::string lastPage = page->evalSync("document.querySelector('.pages').textContent");
        page->evalSync("ui.highlight.set(document.querySelectorAll('.grid .focusable')[6]); 0");
        for (int i = 0; i < runs; ++i)
            moves.push_back(
                painted(i % 2 == 0 ? navigatorwindow::MSG_VLM_LM_RIGHT : navigatorwindow::MSG_VLM_LM_LEFT));
        std::printf("pages shown: %s, then %s\n", firstPage.c_str(), lastPage.c_str());

        // The real album is the last of the names.
        const std::string album = page->evalSync(
            "(() => { const n = nav.library.configure('ALBUM', 'AUDIOFILE');"
            " const r = nav.library.parents('ALBUM', 'AUDIOFILE', 1, '0', n, '').rows[0];"
            " router.go('album', {id: r.IDENT, name: r.ALBUMNAME}); return r.ALBUMNAME; })()");
        if (album != "\"Album Réel\"") {
            std::fprintf(stderr, "the real album is not where it was expected: %s\n", album.c_str());
            return 1;
        }
        for (int i = 0; i < std::min(runs, 15); ++i) {
            page->evalSync(
                "player.stop(); ui.highlight.set(document.querySelector('.rows .focusable'));"
                "window.benchEvents = [];"
                "for (const e of ['loadedmetadata', 'playing']) player.audio.addEventListener(e, () =>"
                "  benchEvents.push(e + ' ' + (performance.timeOrigin + performance.now())), {once: true}); "
                "0");
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            test::SinkRecorder recorder;
            const double w0 = wallMs();
            const auto t0 = Clock::now();
            command(navigatorwindow::MSG_VLM_LM_ACTION);
            while (!recorder.firstSound() && Clock::now() - t0 < std::chrono::seconds(3))
                g_main_context_iteration(nullptr, FALSE);
            sound.push_back(recorder.firstSound()
                                ? std::chrono::duration<double, std::milli>(Clock::now() - t0).count()
                                : 1e9);
            if (std::getenv("PORTAL_BENCH_DETAIL")) {
                std::printf("  first sound at %.1f ms;", sound.back());
                const auto events = nlohmann::json::parse(
                    nlohmann::json::parse(page->evalSync("JSON.stringify(benchEvents)")).get<std::string>());
                for (const auto& e : events) {
                    const std::string text = e.get<std::string>();
                    std::printf(" %s at %.1f ms;", text.substr(0, text.find(' ')).c_str(),
                                std::atof(text.c_str() + text.find(' ') + 1) - w0);
                }
                std::printf("\n");
            }
        }
        page->evalSync("player.stop(); 0");
    }
    const double pageMs = median(pages), moveMs = median(moves), soundMs = median(sound);
    std::printf("next page of 20 albums painted:  %7.2f ms median (goal <= 100 ms), %zu runs\n", pageMs,
                pages.size());
    std::printf("highlight moved and painted:     %7.2f ms median (goal <= 16 ms), %zu runs\n", moveMs,
                moves.size());
    std::printf("OK on a title to its first sound: %7.2f ms median (goal <= 250 ms), %zu runs\n", soundMs,
                sound.size());
    if (pageMs > 100 || moveMs > 16 || soundMs > 250) status = 1;
    return status;
}
