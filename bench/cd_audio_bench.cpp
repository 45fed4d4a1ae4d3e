// Audio-CD playback from a BIN/CUE image through the sound server:
//   - a play command to the first sound at the output (the null sink's recording), goal <= 150 ms
//   - a page's pause (window.external.delphi_cdAPause() in the real main window) to the page's
//     delphiMsg_CdAPlayerState callback, goal <= 30 ms median
//   - processor time while a track plays, goal <= 2 % of one core, beside paplay playing the same
//     track as a WAV file in the same run
//
// Run: scripts/with-display.sh scripts/with-sound.sh build/bin/cd_audio_bench [runs]

#include <gtkmm.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchWindow.h"
#include "navigator/spatial/PageMarker.h"
#include "platform/audio/SystemMixer.h"
#include "platform/cdaudio/CdAudioDevice.h"
#include "support/CdImage.h"
#include "support/audio/Recorder.h"

using namespace vlm;
using bench::Clock;
using bench::median;
namespace fs = std::filesystem;

namespace {

// The image holds this 12-second track first and a 4-second one second. Only the first is played.
constexpr int kTrackSeconds = 12;
// CD audio is 44,100 frames a second of two 16-bit channels: 44100 × 4 = 176,400 bytes per second.
// This matches the header writeWav writes.
constexpr std::size_t kSecondBytes = 44100 * 4;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Adds user and system time for this process or for its waited-for children. For example, 1 s + 0
// s plus 500,000 + 250,000 µs gives 1.75 s.
double cpuSeconds(int who) {
    rusage use{};
    getrusage(who, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Writes a 44-byte PCM header: format 1, 2 channels, 44,100 Hz, 176,400 bytes a second, block
// align 4, 16 bits. The RIFF size is 36 plus the data, counting everything after its own field.
void writeWav(const fs::path& file, const std::string& audio) {
    // Little-endian bytes, low byte first: le(16, 4) yields 0x10, 0, 0, 0.
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
        return s;
    };
    const auto size = static_cast<std::uint32_t>(audio.size());
    std::ofstream(file, std::ios::binary)
        << "RIFF" << le(36 + size, 4) << "WAVEfmt " << le(16, 4) << le(1, 2) << le(2, 2) << le(44100, 4)
        << le(44100 * 4, 4) << le(4, 2) << le(16, 2) << "data" << le(size, 4) << audio;
}

// Lets the main loop run for a while.
void pauseFor(int milliseconds) {
    // Spins the loop without blocking, so page callbacks and GTK events go on being handled while
    // the benchmark waits.
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) g_main_context_iteration(nullptr, FALSE);
}

// Set by onState on the main loop and cleared before each timed command, so a wait sees only the
// callback of the command it follows.
bool stateHeard = false;
void onState(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    stateHeard = true;
}

}  // namespace

int main(int argc, char** argv) {
    // At least one run, so audible is never empty when max_element reads it at the end.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // Exits with 2 rather than 1, so a missing sound server is told apart from a failed
    // measurement.
    if (!std::getenv("PULSE_SERVER")) {
        std::fprintf(stderr, "cd_audio_bench: run it through scripts/with-sound.sh\n");
        return 2;
    }
    setenv("GDK_BACKEND", "x11", 1);
    Gtk::Main kit(argc, argv);
    bench::BenchEnvironment env("cd_audio_bench");
    const fs::path cue = test::writeCdImage(env.dir / "discs", "disc",
                                            {test::noiseTrack(kTrackSeconds, 1), test::noiseTrack(4, 2)});
    // Drive D is a CD-ROM whose disc is the CUE sheet just written.
    env.drives.add({'D', platform::DriveType::CdRom, {}, cue});
    auto mixer = platform::makePulseMixer();
    // Unmuted at full volume on both channels, so the played noise is loud enough for the recorder
    // to hear.
    mixer->SetDestinationMute(false);
    mixer->SetDestinationVolume({65535, 65535});
    int status = 0;

    // The command to the first sound heard.
    std::vector<double> audible;
    {
        auto cd = platform::makeCdAudioDevice(env.drives);
        if (!cd->Open('D')) return 1;
        for (int i = 0; i < runs; ++i) {
            // A new recorder per run, made before t0, so that it already listens when play starts.
            test::SinkRecorder recorder;
            const auto t0 = Clock::now();
            // The range is given in the same units as below, where 6 seconds is passed as 6000.
            if (!cd->PlayRange(0, 3999)) return 1;
            // Polls every half millisecond for up to 2 seconds. A run that never hears sound
            // records about 2,000 ms instead of failing.
            while (!recorder.firstSound() && Clock::now() - t0 < std::chrono::seconds(2))
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            audible.push_back(ms(Clock::now() - t0));
            cd->Stop();
            // Gives the output time to fall silent, so the next run's recorder does not hear this
            // run's tail.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Processor time while a track plays, ours and paplay's.
    const double playSeconds = 6;
    // Each is a fraction of one core: 0.06 s of processor time over 6 s is 0.01, printed as 1.00
    // %.
    double ours = 0, theirs = 0;
    {
        auto cd = platform::makeCdAudioDevice(env.drives);
        cd->Open('D');
        const double before = cpuSeconds(RUSAGE_SELF);
        cd->PlayRange(0, static_cast<std::int64_t>(playSeconds * 1000));
        while (cd->Mode() == platform::CdMode::Playing)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Divided by the requested play length rather than the measured wait, so both figures
        // share one denominator.
        ours = (cpuSeconds(RUSAGE_SELF) - before) / playSeconds;
    }
    {
        const fs::path wav = env.dir / "track.wav";
        // Six seconds of audio (6 × 176,400 = 1,058,400 bytes), the same length our device played.
        writeWav(wav, test::patternAudio(1, static_cast<std::size_t>(playSeconds * kSecondBytes)));
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        if (const pid_t child = fork(); child == 0) {
            execlp("paplay", "paplay", wav.c_str(), static_cast<char*>(nullptr));
            // Reached only if exec fails. The 127 then makes the status check below set status to
            // 1.
            _exit(127);
        } else {
            int result = 0;
            waitpid(child, &result, 0);
            if (!WIFEXITED(result) || WEXITSTATUS(result) != 0) status = 1;
        }
        // RUSAGE_CHILDREN counts only children already waited for, which is why this is read after
        // waitpid.
        theirs = (cpuSeconds(RUSAGE_CHILDREN) - before) / playSeconds;
    }

    // A page's pause to its state callback, in the real main window.
    std::vector<double> pause;
    {
        // The state callback forwards to the vlmBench message handler. The empty position callback
        // lets the page take position messages without error.
        std::ofstream(env.dir / "prog" / "cd.html")
            << "<!DOCTYPE html><html><head><meta name='VELMOTV' content='" << spatial::kNavigatorPageMarker
            << "'><meta name='VLMINTERFACE' content='IVELMOTV'><script>"
               "function delphiMsg_CdAPlayerState(s) { "
               "window.webkit.messageHandlers.vlmBench.postMessage(s); }"
               "function delphiMsg_CdACurrentPositionChange(p) {}</script></head><body>CD</body></html>";
        shell::TnavForm form(env.shell(), {});
        form.show();
        if (!bench::waitUntil(
                [&] { return form.browsers().Count() > 0 && form.mainView().readyState() == 4; }))
            return 1;
        WebKitUserContentManager* content = form.mainView().contentManager();
        // Registered before the page is loaded, so window.webkit.messageHandlers.vlmBench exists
        // when the page runs.
        webkit_user_content_manager_register_script_message_handler(content, "vlmBench");
        g_signal_connect(content, "script-message-received::vlmBench", G_CALLBACK(onState), nullptr);
        form.NavigateTo(0, env.pageUri("cd.html"));
        bench::waitUntil([&] {
            return form.mainView().uri().find("cd.html") != std::string::npos &&
                   form.mainView().readyState() == 4;
        });
        // The condition never holds, so this simply runs the main loop for one second before
        // playing.
        bench::waitUntil([] { return false; }, std::chrono::seconds(1));
        stateHeard = false;
        form.mainView().execScript("window.external.delphi_CdAPlayTrack(1)");
        // Playback must have reported its state before any pause is timed.
        if (!bench::waitUntil([] { return stateHeard; })) status = 1;
        for (int i = 0; i < runs; ++i) {
            pauseFor(100);
            stateHeard = false;
            const auto t0 = Clock::now();
            form.mainView().execScript("window.external.delphi_cdAPause()");
            // On a 5-second timeout the elapsed time is still recorded and the status becomes 1.
            if (!bench::waitUntil([] { return stateHeard; }, std::chrono::seconds(5))) status = 1;
            pause.push_back(ms(Clock::now() - t0));
        }
        form.mainView().execScript("window.external.delphi_CdAStop()");
        // Lets the stop go through before the form is destroyed at the end of the block.
        pauseFor(300);
    }

    std::printf(
        "play command to the first sound at the output, median of %d: %.1f ms, slowest %.1f ms (goal <= 150 "
        "ms)\n",
        runs, median(audible), *std::max_element(audible.begin(), audible.end()));
    std::printf("a page's pause to its state callback, median of %d: %.2f ms (goal <= 30 ms)\n", runs,
                median(pause));
    std::printf(
        "processor while a track plays: %.2f %% of one core; paplay on the same track: %.2f %%; ratio %.2f "
        "(goal <= 2 %%)\n",
        ours * 100, theirs * 100, theirs > 0 ? ours / theirs : 0.0);
    return status;
}
