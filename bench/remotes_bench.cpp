// The remotes Linux people own, each beside the plug-in's figure for the same command, measured in
// one process holding the real main window, runs of the two taken in turn:
//   - a key of the keyboard or a USB remote (XTest, Down) → the highlight moved on a plain page
//   - an IR remote's button through a real lircd (SIMULATE KEY_DOWN on its socket) → the highlight moved
//   - the desktop's Next (playerctl next, and the bare D-Bus call) → the first sound of the next title
//     at the output (the null sink's recording), music playing in the portal
// Medians of the runs.
//
// Run: scripts/with-display.sh scripts/with-sound.sh build/bin/remotes_bench [runs]

#include <gtkmm.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchWindow.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/spatial/Highlight.h"
#include "support/EncodedMp3.h"
#include "support/Mp3Fixture.h"
#include "support/audio/Recorder.h"

// Xlib last: its macros break the headers above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

extern char** environ;

using namespace vlm;
using bench::Clock;
using bench::median;
using bench::waitUntil;
namespace fs = std::filesystem;

namespace {

constexpr int kDownKey = 31, kNextTrackKey = 23;
constexpr const char* kLircd = "/usr/sbin/lircd";

double since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}
// A daemon of the benchmark's own, ended with it whatever happens.
struct Daemon {
    pid_t pid = -1;
    ~Daemon() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// A client of lircd's socket that asks it to decode buttons, as a receiver would hand them over.
class LircSender {
public:
    explicit LircSender(const fs::path& socketPath) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            close(fd_), fd_ = -1;
    }
    ~LircSender() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void press(const char* button) {
        const std::string line = std::string("SIMULATE 0000000000000002 00 ") + button + " vlmbench\n";
        if (::write(fd_, line.data(), line.size()) < 0) std::perror("lircd");
    }
    // lircd's answers, read so that they never fill the socket.
    void drain() {
        char buffer[512];
        while (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

private:
    int fd_ = -1;
};

void printPair(const char* what, const char* ours, const std::vector<double>& o, const char* plugin,
               const std::vector<double>& p) {
    const double a = median(o), b = median(p);
    std::printf("%s, median of %zu:\n  %-34s %7.2f ms\n  %-34s %7.2f ms   ratio %.2f\n", what, o.size(), ours,
                a, plugin, b, b > 0 ? a / b : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    setenv("GDK_BACKEND", "x11", 1);
    Gtk::Main kit(argc, argv);
    const bench::HandleKeyFn HandleKey = bench::pluginHandleKey("remotes_bench");
    if (HandleKey == nullptr) return 1;
    if (test::toneMp3().empty()) {
        std::fprintf(stderr, "remotes_bench: gst-launch-1.0 could not make an MP3\n");
        return 1;
    }

    bench::BenchEnvironment env("remotes_bench");
    const fs::path& dir = env.dir;
    write(dir / "prog" / "plain.html", bench::gridPage());
    for (int n = 1; n <= 3; ++n)
        write(dir / "music" / "Album" / ("0" + std::to_string(n) + ".mp3"),
              test::id3v2Tag({{"TIT2", test::utf8TextFrame("Titre " + std::to_string(n))},
                              {"TALB", test::utf8TextFrame("Album")},
                              {"TRCK", test::utf8TextFrame(std::to_string(n))}},
                             4) +
                  test::toneMp3());

    // A session bus and a lircd of the benchmark's own. The bus is a desktop's, with its services: the web
    // process waits on the accessibility bus it starts.
    const Daemon bus{spawn(
        {"/usr/bin/dbus-daemon", "--session", "--address=unix:path=" + (dir / "bus").string(), "--nofork"})};
    write(dir / "remote.conf",
          "begin remote\n name vlmbench\n bits 16\n flags SPACE_ENC\n eps 30\n aeps 100\n header 9000 4500\n"
          " one 560 1690\n zero 560 560\n ptrail 560\n gap 108000\n begin codes\n  KEY_DOWN 0x0002\n end "
          "codes\n"
          "end remote\n");
    const bool haveLircd = fs::exists(kLircd);
    const Daemon lircd{
        haveLircd
            ? spawn({kLircd, "--nodaemon", "--driver=file", "--device=/dev/null", "--allow-simulate",
                     "--output=" + (dir / "lircd").string(), "--pidfile=" + (dir / "lircd.pid").string(),
                     "--logfile=" + (dir / "lircd.log").string(), (dir / "remote.conf").string()})
            : -1};
    waitUntil([&] { return fs::exists(dir / "bus") && (!haveLircd || fs::exists(dir / "lircd")); },
              std::chrono::seconds(5));
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "bus").string()).c_str(), 1);
    setenv("LIRC_SOCKET_PATH", (dir / "lircd").c_str(), 1);

    int status = 0;
    std::vector<double> keyPlugin, keyX, keyLirc, nextPlugin, nextPlayerctl, nextDbus;
    {
        shell::TnavForm form(env.shell(), {});
        form.show();
        if (!waitUntil([&] { return form.browsers().Count() > 0 && form.mainView().readyState() == 4; }))
            return 1;

        // Next while the music is paused: the next title's first sound.
        web::BrowserView& page = form.mainView();
        if (!waitUntil([&] { return page.evalSync("typeof router") == "\"object\""; })) return 1;
        form.library().delphi_MBAddAudio("C:\\music", "1", "0");
        // The album's screen, as the remote reaches it.
        page.evalSync(
            "(() => { const n = nav.library.configure('ALBUM', 'AUDIOFILE');"
            " const r = nav.library.parents('ALBUM', 'AUDIOFILE', 1, '0', n, '').rows[0];"
            " router.go('album', {id: r.IDENT, name: r.ALBUMNAME}); return 0; })()");
        const auto command = [&](int code) {
            form.windowMessage(navigatorwindow::kRemoteCommandMessage, navigatorwindow::kRemoteCommandMessage,
                               code);
            for (const auto t = Clock::now(); Clock::now() - t < std::chrono::milliseconds(400);)
                g_main_context_iteration(nullptr, FALSE);
        };
        GDBusConnection* desktop = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        const auto firstSound = [&](std::vector<double>& into, const std::function<void()>& send) {
            // OK on the first title, then the remote's pause: silence, the next title waiting.
            page.evalSync("player.stop(); ui.highlight.set(document.querySelector('.rows .focusable')); 0");
            command(navigatorwindow::MSG_VLM_LM_ACTION);
            command(navigatorwindow::MSG_VLM_LM_PAUSE);
            if (page.evalSync("player.active() && player.audio.paused") != "true") status = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            test::SinkRecorder recorder;
            const auto t0 = Clock::now();
            send();
            while (!recorder.firstSound() && Clock::now() - t0 < std::chrono::seconds(3))
                g_main_context_iteration(nullptr, FALSE);
            if (!recorder.firstSound()) status = 1;
            into.push_back(recorder.firstSound() ? since(t0) : 1e9);
        };
        const std::string name = form.mpris() ? form.mpris()->busName() : "";
        try {
            for (int i = 0; i < std::min(runs, 15); ++i) {
                firstSound(nextPlugin, [&] { HandleKey(0, kNextTrackKey, 1); });
                pid_t ctl = -1;
                firstSound(nextPlayerctl, [&] {
                    ctl = spawn({"/usr/bin/playerctl", "-p", "velmotv", "next"});
                });
                if (ctl > 0) waitpid(ctl, nullptr, 0);
                firstSound(nextDbus, [&] {
                    g_dbus_connection_call(desktop, name.c_str(), "/org/mpris/MediaPlayer2",
                                           "org.mpris.MediaPlayer2.Player", "Next", nullptr, nullptr,
                                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
                });
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "remotes_bench: %s\n", e.what());
            return 1;
        }
        page.evalSync("player.stop(); 0");
        if (desktop != nullptr) g_object_unref(desktop);

        // Down on a plain page in a tab, from the plug-in, a key and lircd in turn.
        const int view = form.OpenPopupView();
        form.NavigateTo(view, env.pageUri("plain.html"));
        waitUntil([&] { return form.browsers().Get(view).list->Highlighted != nullptr; });
        Display* x = gdk_x11_get_default_xdisplay();
        const KeyCode down = XKeysymToKeycode(x, XK_Down);
        LircSender lirc(dir / "lircd");
        const auto moved = [&](std::vector<double>& into, const std::function<void()>& send) {
            auto& list = *form.browsers().Get(view).list;
            const spatial::VlmHtmlListItem* before = list.Highlighted;
            const auto t0 = Clock::now();
            send();
            if (!waitUntil([&] { return list.Highlighted != before; }, std::chrono::seconds(5))) status = 1;
            into.push_back(since(t0));
        };
        XSetInputFocus(x, gdk_x11_window_get_xid(form.get_window()->gobj()), RevertToParent, CurrentTime);
        for (int i = 0; i < runs; ++i) {
            spatial::HighlightItem(form.browsers().Get(view).list->Item(0));
            moved(keyPlugin, [&] { HandleKey(0, kDownKey, 1); });
            moved(keyX, [&] {
                XTestFakeKeyEvent(x, down, True, 0);
                XTestFakeKeyEvent(x, down, False, 0);
                XFlush(x);
            });
            if (lirc.ok()) {
                moved(keyLirc, [&] { lirc.press("KEY_DOWN"); });
                lirc.drain();
            }
        }
        form.actionFocusClosePopUp();
    }

    printPair("Down to the highlight moved on a plain page", "a key (XTest)", keyX, "the plug-in's HandleKey",
              keyPlugin);
    if (!keyLirc.empty())
        printPair("Down to the highlight moved on a plain page", "an IR button through lircd", keyLirc,
                  "the plug-in's HandleKey", keyPlugin);
    else
        std::printf("no lircd at %s: the IR figure is missing\n", kLircd);
    printPair("Next to the next title's first sound", "playerctl next (its start included)", nextPlayerctl,
              "the plug-in's HandleKey", nextPlugin);
    printPair("Next to the next title's first sound", "MPRIS Next, the D-Bus call", nextDbus,
              "the plug-in's HandleKey", nextPlugin);
    if (status != 0) std::fprintf(stderr, "remotes_bench: some commands did not arrive in time\n");
    return status;
}
