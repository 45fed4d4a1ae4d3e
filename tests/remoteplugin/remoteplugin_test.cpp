// The plug-in as the remote's host program sees it: loaded at run time and called through its entry
// points, against plain windows that stand in for the navigator's, on a virtual display of its own.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/WindowMessage.h"

namespace {

using vlm::platform::WindowMessage;

// Starts a virtual display once for the whole test program by running the XVFB_FIXTURE script
// against a fresh temporary folder. It then points DISPLAY at that display, so every connection
// the tests and the plug-in open lands there. TearDown stops the display only if SetUp got as far
// as creating the folder.
class PrivateDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        state_ = std::make_unique<vlm::test::TempDir>();
        ASSERT_EQ(std::system(command("start").c_str()), 0);
        std::string display;
        // The script leaves the display's name in the folder's "display" file; only its first
        // whitespace-separated word is used.
        std::istringstream(vlm::test::readFile(*state_ / "display")) >> display;
        ASSERT_FALSE(display.empty());
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    void TearDown() override {
        if (state_) std::system(command("stop").c_str());
    }

private:
    // Quotes the script and the folder path in single quotes for the shell and throws away the
    // script's output.
    std::string command(const char* action) const {
        return std::string("'") + XVFB_FIXTURE + "' " + action + " '" + state_->path().string() +
               "' >/dev/null";
    }
    std::unique_ptr<vlm::test::TempDir> state_;
};

// Registered during static initialisation, so the display is up before any test runs; gtest owns
// and deletes the environment.
[[maybe_unused]] ::testing::Environment* const privateDisplay =
    ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

// The exact set of names the export test expects, no more and no fewer.
const char* const kEntryPoints[] = {"WhatKeysDoYouWant", "EnumerateProgrammableFunction", "Configure",
                                    "AreYouInFocus", "HandleKey"};

// Loaded once, on the first call, and never unloaded, so every test shares one copy of the plug-in
// and whatever state it keeps. The result is null if loading failed.
void* plugin() {
    static void* const handle = dlopen(REMOTEPLUGIN, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename Function>
Function* entry(const char* name) {
    // Throws rather than returning null, so a missing library or symbol fails the test with the
    // entry point's name instead of crashing on a null call.
    void* symbol = plugin() != nullptr ? dlsym(plugin(), name) : nullptr;
    if (symbol == nullptr) throw std::runtime_error(std::string("no entry point ") + name);
    return reinterpret_cast<Function*>(symbol);
}

std::int32_t handleKey(std::int32_t first, std::int32_t key, std::int32_t event) {
    return entry<std::int32_t(std::int32_t, std::int32_t, std::int32_t)>("HandleKey")(first, key, event);
}
std::int32_t areYouInFocus() {
    return entry<std::int32_t()>("AreYouInFocus")();
}

// The test's own connection and the windows it puts up.
class Desk {
public:
    // Opens its own connection on the display that PrivateDisplay set up.
    Desk() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) throw std::runtime_error("no display");
    }
    ~Desk() {
        // Gone before the next test looks, which a closing connection would not promise.
        for (Window w : windows_) XDestroyWindow(display_, w);
        // XSync makes the server process the destroy requests before the connection closes.
        XSync(display_, False);
        XCloseDisplay(display_);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    Display* display() const { return display_; }

    Window open(const std::string& title) {
        const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XStoreName(display_, w, title.c_str());
        // Stores the title both as WM_NAME through XStoreName and as a UTF-8 _NET_WM_NAME
        // property.
        XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XMapWindow(display_, w);
        // The round trip makes sure the window exists and is mapped before the plug-in is called.
        XSync(display_, False);
        windows_.push_back(w);
        return w;
    }

    // No window manager runs here, so the test does its part of minimising: unmap the window and
    // mark it the way the plug-in is to recognise.
    void minimise(Window w, bool throughNetWmState) {
        XUnmapWindow(display_, w);
        if (throughNetWmState) {
            const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
            XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&hidden), 1);
        } else {
            // WM_STATE holds two 32-bit items, the state (here IconicState) and an icon window
            // (here None).
            const Atom wmState = XInternAtom(display_, "WM_STATE", False);
            const long state[2] = {IconicState, None};
            XChangeProperty(display_, w, wmState, wmState, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(state), 2);
        }
        XSync(display_, False);
    }

    bool viewable(Window w) const {
        XWindowAttributes attributes{};
        // Also false when the attributes cannot be read.
        return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
    }

    Window focus() const {
        Window w = None;
        int revert = 0;
        XGetInputFocus(display_, &w, &revert);
        return w;
    }

    // The window messages that have reached the window. The plug-in's calls return only once the
    // server has its requests, and the round trip here brings in every event sent before it.
    std::vector<WindowMessage> received(Window w) {
        XSync(display_, False);
        std::vector<WindowMessage> out;
        XEvent event;
        while (XCheckTypedWindowEvent(display_, w, ClientMessage, &event))
            if (auto message = vlm::platform::windowMessageOf(display_, event)) out.push_back(*message);
        return out;
    }

private:
    Display* display_;
    std::vector<Window> windows_;
};

TEST(RemotePlugin, ExportsItsFiveEntryPointsAndNothingElse) {
    ASSERT_NE(plugin(), nullptr) << dlerror();
    // Each entry point must resolve through dlsym. nm's list of defined dynamic symbols must then
    // hold exactly these names; lines with fewer than three fields are skipped, and nm must exit
    // with status 0.
    for (const char* name : kEntryPoints) EXPECT_NE(dlsym(plugin(), name), nullptr) << name;

    std::set<std::string> exported;
    FILE* nm = popen((std::string("nm -D --defined-only '") + REMOTEPLUGIN + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) exported.insert(name);
    }
    ASSERT_EQ(pclose(nm), 0);
    EXPECT_EQ(exported, std::set<std::string>(std::begin(kEntryPoints), std::end(kEntryPoints)));
}

TEST(RemotePlugin, AnswersTheHostsQuestionsAboutItself) {
    EXPECT_EQ(entry<std::int32_t()>("WhatKeysDoYouWant")(), 12760);
    EXPECT_EQ(entry<std::int32_t()>("EnumerateProgrammableFunction")(), 0);
}

TEST(RemotePlugin, TheAboutBoxNeedsADisplayAndIsNotShownWithoutOne) {
    auto configure = entry<std::int32_t(std::uintptr_t)>("Configure");
    // Runs Configure in a child, so unsetting DISPLAY and WAYLAND_DISPLAY does not touch the other
    // tests. Configure's return value becomes the child's exit status, which must be 0.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        _exit(configure(0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RemotePlugin, KeysBecomeNavigatorCommandsAtTheMainWindow) {
    struct Case {
        std::int32_t first, key, event;
        std::int32_t result;
        std::optional<long> command;  // none: nothing is sent
    };
    // Each case gives the HandleKey arguments, the expected return and the lParam of the one
    // message expected, or none. For example, key 0x10022 with event 1 gives the same command, 5,
    // as key 34 with event 1, and {1, 3, 1} is taken but sends nothing.
    const Case cases[] = {
        {0, 34, 1, 1, 5},  {0, 34, 2, 0, {}}, {1, 3, 1, 1, {}},      {1, 30, 1, 0, {}},
        {0, 29, 1, 0, {}}, {0, 30, 2, 1, 2},  {0, 0x10022, 1, 1, 5}, {0, 25, 0x70002, 1, 11},
    };
    Desk desk;
    // The tests spell this title in different letter cases and expect the same behaviour from
    // each.
    const Window main = desk.open("velmotv web browser");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "HandleKey(" << c.first << ", " << c.key << ", " << c.event << ")");
        EXPECT_EQ(handleKey(c.first, c.key, c.event), c.result);
        // Messages are collected straight after each call, so each one is matched to the case that
        // caused it.
        const auto messages = desk.received(main);
        if (!c.command) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        // Every message carries 10047 as both message and wParam, and the command goes in lParam.
        EXPECT_EQ(messages[0].message, 10047);
        EXPECT_EQ(messages[0].wParam, 10047);
        EXPECT_EQ(messages[0].lParam, *c.command);
    }
}

TEST(RemotePlugin, WithoutTheMainWindowNoKeyIsTaken) {
    Desk desk;
    // Only the window titled "Vlm navigator" exists, so even the case that the main window accepts
    // without sending anything is refused here.
    const Window application = desk.open("Vlm navigator");
    EXPECT_EQ(handleKey(0, 34, 1), 0);
    EXPECT_EQ(handleKey(1, 3, 1), 0);
    EXPECT_TRUE(desk.received(application).empty());
}

TEST(RemotePlugin, WithoutTheApplicationWindowTheNavigatorIsNotInFocus) {
    Desk desk;
    const Window main = desk.open("VelmoTV Web Browser");
    desk.minimise(main, false);
    // The main window alone, without the "Vlm navigator" window, is reported as not in focus and
    // stays unmapped.
    EXPECT_EQ(areYouInFocus(), 0);
    EXPECT_FALSE(desk.viewable(main));
}

TEST(RemotePlugin, AMinimisedMainWindowIsRestoredAndBroughtToTheFront) {
    // Each marking gets a fresh Desk, so the windows from the first pass are destroyed before the
    // second one starts.
    for (bool throughNetWmState : {false, true}) {
        SCOPED_TRACE(throughNetWmState ? "_NET_WM_STATE_HIDDEN" : "WM_STATE iconic");
        Desk desk;
        desk.open("Vlm navigator");
        const Window main = desk.open("VELMOTV web browser");
        desk.minimise(main, throughNetWmState);
        ASSERT_FALSE(desk.viewable(main));
        // With both windows present, AreYouInFocus answers 1, maps the minimised main window again
        // and gives it the input focus.
        EXPECT_EQ(areYouInFocus(), 1);
        EXPECT_TRUE(desk.viewable(main));
        EXPECT_EQ(desk.focus(), main);
    }
}

}  // namespace
