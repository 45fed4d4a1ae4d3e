// The plug-in as a remote-control host uses it, against the real navigator running.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "support/display/NavigatorProcess.h"

namespace {

using vlm::testing::Navigator;

// Loads the plug-in on construction, keeping a null handle if loading fails, and unloads it on
// destruction. get looks up an exported name and casts it to the function type F; the result is
// null when the name is missing.
struct Plugin {
    void* library = dlopen(REMOTEPLUGIN, RTLD_NOW | RTLD_LOCAL);
    ~Plugin() {
        if (library != nullptr) dlclose(library);
    }
    template <typename F>
    F get(const char* name) {
        return reinterpret_cast<F>(dlsym(library, name));
    }
};

TEST(PluginWithNavigator, ButtonsReachTheRunningNavigatorAndNothingElse) {
    Plugin plugin;
    ASSERT_NE(plugin.library, nullptr) << dlerror();
    auto HandleKey = plugin.get<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t)>("HandleKey");
    auto AreYouInFocus = plugin.get<std::int32_t (*)()>("AreYouInFocus");
    // With no navigator running yet, the plug-in refuses the key and reports that it is not in
    // focus.
    EXPECT_EQ(HandleKey(0, 34, 1), 0);  // no navigator yet
    EXPECT_EQ(AreYouInFocus(), 0);

    Navigator nav;
    nav.logOn();
    nav.start({}, false);
    // The launch line in the navigator's log marks the point from which the plug-in can find its
    // windows, so the probes below wait for it.
    ASSERT_TRUE(nav.waitForLog("execute : delphi_LaunchVelmotv()"));
    EXPECT_EQ(AreYouInFocus(), 1);
    EXPECT_EQ(HandleKey(0, 34, 1), 1);
    EXPECT_TRUE(nav.waitForLog("TnavForm.WndProc.Msg.LParam = MSG_VLM_LM_ACTION (5)"));
    EXPECT_TRUE(nav.waitForLog("execute : delphiMsg_FlashAction()"));
    // The same key with event 2 is refused, and nothing reaches the navigator.
    EXPECT_EQ(HandleKey(0, 34, 2), 0);
    // This call is taken and returns 1, yet it sends no message.
    EXPECT_EQ(HandleKey(1, 3, 1), 1);
    EXPECT_EQ(HandleKey(0, 31, 1), 1);
    EXPECT_TRUE(nav.waitForLog("execute : delphiMsg_FlashGoDown()"));
    // Only the two accepted key presses (34 with event 1, and 31 with event 1) reached the
    // navigator's window procedure, so the count is 2.
    EXPECT_EQ(nav.count("TnavForm.WndProc"), 2);  // the refused and the probing calls sent nothing
}

}  // namespace
