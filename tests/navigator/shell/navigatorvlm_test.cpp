// Starts the real program, on the test display, from a program folder, registry and drives of its
// own, and checks what it does through its trace log, its registry and its window.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "support/display/NavigatorProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11/WindowMessage.h"

extern char** environ;

using vlm::test::readFile;
using vlm::test::TempDir;
using vlm::test::writeFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vlm::testing::Navigator;

// The main window of one process: several navigators may share the display.
std::optional<Window> mainWindowOf(Display* display, pid_t pid) {
    // The EWMH _NET_WM_PID property holds the process id of a window's owner.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::optional<Window> found;
    // Only the root's direct children are searched; if the query fails, nothing is found.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) return found;
    for (unsigned int i = 0; i < n && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads a single 32-bit CARDINAL; Xlib returns format-32 data as longs, hence the cast on
        // the next line.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data != nullptr) {
            const long owner = *reinterpret_cast<long*>(data);
            XFree(data);
            // The title must match as well as the process id, so that another window of the same
            // process is not taken for the main window.
            if (owner == pid && vlm::platform::windowTitle(display, children[i]) == "VelmoTV Web Browser")
                found = children[i];
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// display is null when no display can be opened; it is closed only if it was opened.
struct DisplayConnection {
    Display* display = XOpenDisplay(nullptr);
    ~DisplayConnection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

TEST(NavigatorStart, WithoutAnySettingTheDefaultsAreWrittenAndTheStartPageIsShown) {
    Navigator nav;
    nav.start({});
    // waitFirst gives the exit status of the first process started; 0 means it ran to its end on
    // its own.
    ASSERT_EQ(nav.waitFirst(), 0);
    EXPECT_TRUE(fs::exists(nav.dir() / "shot.png"));
    // main.html is expected to be gone once loading is over.
    EXPECT_FALSE(fs::exists(nav.dataFolder() / "main.html"));    // only there while it loads
    EXPECT_TRUE(fs::exists(nav.dataFolder() / "mediabib.xml"));  // the library, never beside the program
    EXPECT_TRUE(fs::exists(nav.dataFolder() / "VlmCss.bin"));    // what pages look for in the program folder
    EXPECT_FALSE(fs::exists(nav.dir() / "prog" / "mediabib.xml"));
    const std::string hive = nav.hive("HKEY_CURRENT_USER");
    EXPECT_NE(hive.find("\"HotKeyActive\"=dword:00000000"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"FontZoom\"=dword:00000002"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"StartupPage\"=\"DLL\""), std::string::npos) << hive;
    // An empty trace log shows that tracing is off by default.
    EXPECT_EQ(nav.log(), "");  // logging is off
}

TEST(NavigatorStart, TheCommandLineChoosesTheLaunchFunction) {
    struct Case {
        std::vector<std::string> args;
        const char* call;  // nullptr: no launch function runs
    };
    const Case cases[] = {
        {{}, "delphi_LaunchVelmotv()"},
        {{"/cd", "e:"}, "delphi_LaunchCd(\"E:\")"},
        {{"/cd"}, nullptr},
        {{"/jb", "/v"}, "delphi_LaunchJukeBox()"},
        {{"hello"}, nullptr},
        {{"/DVD", "f\"x\\"}, "delphi_LaunchDvd(\"F\\\"X\\\\\")"},
    };
    for (const Case& c : cases) {
        Navigator nav;
        nav.logOn();
        nav.start(c.args);
        ASSERT_EQ(nav.waitFirst(), 0);
        const std::string log = nav.log();
        // The page has finished loading, so a launch call missing from the log really did not
        // happen.
        ASSERT_NE(log.find("VelmoTvDocumentComplete.Begin"), std::string::npos) << log;
        if (c.call != nullptr) {
            // The "\n" requires the call to end the line, so a longer call with the same start
            // would not match.
            EXPECT_NE(log.find(std::string("TnavForm.execScript.execute : ") + c.call + "\n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(nav.count("execute : delphi_Launch"), 1) << log;
        } else {
            EXPECT_EQ(nav.count("delphi_Launch"), 0) << log;
        }
    }
}

TEST(NavigatorStart, ASecondStartHandsItsSwitchToTheFirstAndWindowMessagesCarryCommandLines) {
    Navigator nav;
    nav.logOn();
    nav.start({}, false);
    ASSERT_TRUE(nav.waitForLog("execute : delphi_LaunchVelmotv()"));
    // The second process only passes /ra on to the first one.
    const pid_t second = nav.start({"/ra"}, false);
    EXPECT_EQ(Navigator::wait(second, 20s), 0);  // no second window: it ends at once
    EXPECT_TRUE(nav.waitForLog("execute : delphi_LaunchRadio()"));

    DisplayConnection x;
    ASSERT_NE(x.display, nullptr);
    const auto window = mainWindowOf(x.display, nav.pid());
    ASSERT_TRUE(window.has_value());
    // The command line travels as the name of an atom, created here if it does not exist yet.
    const Atom line = XInternAtom(x.display, "/jb", False);
    vlm::platform::postWindowMessage(x.display, *window, {1125, static_cast<long>(line), 0});
    EXPECT_TRUE(nav.waitForLog("execute : delphi_LaunchJukeBox()"));

    // Closing the window only asks the page; the start page agrees, and the handshake ends the program.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = *window;
    close.xclient.message_type = XInternAtom(x.display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display, *window, False, NoEventMask, &close);
    XFlush(x.display);
    EXPECT_TRUE(nav.waitForLog("execute : delphiMsg_SYApplicationClose('')"));
    EXPECT_EQ(nav.waitFirst(), 0);
    const std::string log = nav.log();
    // The three traces must come in order: quitting begins, the page is asked to close the
    // application, and then the wait for the closing ends.
    const size_t quit = log.find("TTvlmBrowserToDelphi.delphi_QuitNavigator.begin");
    const size_t asked = log.find("execute : delphiMsg_ApplicationClose()");
    const size_t closed = log.find("TnavForm.WaitForFlashClosed.End");
    ASSERT_NE(quit, std::string::npos) << log;
    EXPECT_LT(quit, asked);
    EXPECT_LT(asked, closed);
    EXPECT_NE(log.find("TnavForm.FormClose.End"), std::string::npos);
}

TEST(NavigatorStart, HelpVersionAndADisplayThatDoesNotAnswer) {
    TempDir dir;
    // Its exit status and all it wrote, started with nothing of the test's environment.
    auto start = [&](const std::string& args) {
        // env -i clears the whole environment. Display :99999 is one that will not answer, so the
        // program can only pass if it needs no window.
        const std::string command = "env -i VLM_REGISTRY_DIR='" + (dir / "registry").string() + "' HOME='" +
                                    dir.path().string() + "' DISPLAY=:99999 '" + std::string(NAVIGATORVLM) +
                                    "' " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        const int status = ::pclose(pipe);
        // Gives the exit code, or -1 if the process did not exit normally.
        return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    };
    // Answered without a window, even with no display to open one on, and without touching settings.
    const auto [helpStatus, help] = start("--help");
    EXPECT_EQ(helpStatus, 0);
    // A starts-with test on the usage text.
    EXPECT_EQ(help.rfind("Usage: navigatorvlm", 0), 0u) << help;
    for (const char* part : {"/cd <drive>", "/ie [address]", "VLM_DRIVES", "VLM_REGISTRY_DIR"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    EXPECT_EQ(start("-h").second, help);
    const auto [versionStatus, version] = start("--version");
    EXPECT_EQ(versionStatus, 0);
    EXPECT_EQ(version.rfind("navigatorvlm 1.", 0), 0u) << version;
    // Neither help nor version created the settings folder.
    EXPECT_FALSE(fs::exists(dir / "registry"));

    // With no switch the program tries the display and must fail with status 1 and say why.
    const auto [deadStatus, dead] = start("");
    EXPECT_EQ(deadStatus, 1);
    EXPECT_NE(dead.find("the display :99999 cannot be opened"), std::string::npos) << dead;
}

TEST(NavigatorStart, OneNavigatorPerDisplaySession) {
    // A second display of its own, as a second seat or a remote session would be.
    TempDir state;
    // The script starts a second Xvfb whose display name it writes to the state folder.
    const std::string fixture = std::string(VLM_SOURCE_DIR) + "/tests/support/display/xvfb-fixture.sh";
    ASSERT_EQ(std::system((fixture + " start '" + state.path().string() + "' >/dev/null").c_str()), 0);
    std::string other = readFile(state / "display");
    // Trims the trailing spaces and line end from the display name.
    other.erase(other.find_last_not_of(" \n") + 1);

    Navigator navigator;
    navigator.logOn();
    navigator.start({}, false);
    ASSERT_TRUE(navigator.waitForLog("delphi_LaunchVelmotv()"));
    // The same program on the other display shows its own window instead of handing over.
    const pid_t second = navigator.start({}, false, other);
    // No status within 5 seconds means it is still running with its own window.
    EXPECT_FALSE(Navigator::wait(second, 5s).has_value());
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    std::system((fixture + " stop '" + state.path().string() + "'").c_str());
}

TEST(NavigatorStart, AnInstalledNavigatorFindsItsResourcesAndKeepsTheUsersFilesInTheDataFolder) {
    TempDir t;
    const fs::path prefix = t / "usr";
    // Installs the build into a temporary prefix, so the test sees the installed layout.
    const std::string install = std::string("'") + VLM_CMAKE + "' --install '" + VLM_BUILD_DIR +
                                "' --prefix '" + prefix.string() + "' >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    for (const char* file :
         {"bin/navigatorvlm", "bin/ielauncher", "bin/cdlauncher", "lib/velmotv/libremoteplugin.so",
          "lib/velmotv/web-extensions/libvlmpagebridge.so", "share/velmotv/resscript.gresource",
          "share/velmotv/ResInterface.gresource", "share/velmotv/VlmCss.bin",
          "share/applications/velmotv-navigator.desktop",
          "share/icons/hicolor/scalable/apps/velmotv-navigator.svg"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    // Drive C maps to the temporary folder and Z to /, written as letter=path with ';' between
    // them.
    const std::vector<std::string> env = {"VLM_REGISTRY_DIR=" + (t / "registry").string(),
                                          "VLM_DRIVES=C=" + t.path().string() + ";Z=/",
                                          "GDK_BACKEND=x11",
                                          "XDG_DATA_HOME=" + (t / "data").string(),
                                          "VLM_SCREENSHOT=" + (t / "shot.png").string(),
                                          "DISPLAY=" + std::string(std::getenv("DISPLAY"))};
    // Only the variables above are passed in; nothing else of the test's environment is given to
    // the process.
    const pid_t pid = vlm::test::spawnProcess({(prefix / "bin/navigatorvlm").string()}, env);
    const std::optional<int> status = Navigator::wait(pid, 60s);
    // Killed if it has not ended in 60 seconds, so the test cannot leave it running.
    if (!status) ::kill(pid, SIGKILL);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(t / "shot.png"));
    // The user's files go under XDG_DATA_HOME/velmotv.
    EXPECT_TRUE(fs::exists(t / "data/velmotv/mediabib.xml"));
    EXPECT_TRUE(fs::exists(t / "data/velmotv/VlmCss.bin"));
    EXPECT_FALSE(fs::exists(prefix / "bin/mediabib.xml"));
}

TEST(NavigatorStart, RegistrationSwitchesOnlyRegisterAndEnd) {
    Navigator nav;
    // The switch is accepted with "/" or "-" and in any case, as the two calls show.
    nav.start({"/regserver"}, false);
    ASSERT_EQ(nav.waitFirst(), 0);
    EXPECT_NE(nav.hive("HKEY_CLASSES_ROOT").find("navigatorvlm.TvlmBrowserToDelphi"), std::string::npos);
    nav.start({"-UNREGSERVER"}, false);
    ASSERT_EQ(nav.waitFirst(), 0);
    EXPECT_EQ(nav.hive("HKEY_CLASSES_ROOT").find("TvlmBrowserToDelphi"), std::string::npos);
}

TEST(NavigatorStart, AMissingStartPageBundleIsTracedNotFatal) {
    Navigator nav;
    nav.logOn();
    fs::remove(nav.dir() / "prog" / "resscript.gresource");
    nav.start({}, false);
    EXPECT_TRUE(nav.waitForLog("TnavForm.ApplicationEvents1Exception : the start page bundle"));
    // No exit status within 300 ms means the program is still running.
    EXPECT_FALSE(nav.waitFirst(300ms).has_value());  // still running, no dialog
}

}  // namespace

namespace {

TEST(NavigatorStart, ABadDriveMapIsReportedNotIgnored) {
    TempDir dir;
    // "C:/home" lacks the letter=path form, so the program must refuse it. This process inherits
    // the test's environment, its display included.
    const std::string command =
        "VLM_REGISTRY_DIR='" + dir.path().string() + "' VLM_DRIVES='C:/home' '" NAVIGATORVLM "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
    // Any nonzero status passes; the output must name the variable at fault.
    EXPECT_NE(::pclose(out), 0);
    EXPECT_NE(text.find("VLM_DRIVES"), std::string::npos) << text;
}

}  // namespace
