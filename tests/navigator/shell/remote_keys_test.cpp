// A remote's own keys as they reach the X server from a USB remote, an IR receiver or a media keyboard
// (XTest, with keys the display's map lacks bound to spare key codes): they drive the portal, the sound
// and what plays; Backspace in a text field still edits it.

#include <nlohmann/json.hpp>

#include <cmath>

#include "ShellFixture.h"
#include "navigator/spatial/Highlight.h"
#include "platform/audio/SystemMixer.h"
#include "support/CdImage.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace vlm::shell {
namespace {

using namespace testing;

class RemoteKeys : public MainWindow {
protected:
    // The key's code on this display, binding the name to a spare code when the map has no such key.
    static KeyCode keyCode(Display* x, const char* name) {
        const KeySym sym = XStringToKeysym(name);
        if (KeyCode code = XKeysymToKeycode(x, sym)) return code;
        int low = 0, high = 0;
        XDisplayKeycodes(x, &low, &high);
        for (int code = high; code >= low; --code) {
            int width = 0;
            KeySym* bound = XGetKeyboardMapping(x, static_cast<KeyCode>(code), 1, &width);
            bool spare = true;
            for (int i = 0; i < width; ++i) spare = spare && bound[i] == NoSymbol;
            XFree(bound);
            if (!spare) continue;
            KeySym one = sym;
            XChangeKeyboardMapping(x, code, 1, &one, 1);
            XSync(x, False);
            waitUntil([] { return false; }, 300ms);  // the toolkit reads the new map
            return static_cast<KeyCode>(code);
        }
        return 0;
    }

    // Pressed and released on the window, which has the keyboard as a window manager would give it.
    void key(const char* name) {
        Display* x = gdk_x11_get_default_xdisplay();
        const KeyCode code = keyCode(x, name);
        ASSERT_NE(code, 0) << name;
        XSetInputFocus(x, gdk_x11_window_get_xid(form->get_window()->gobj()), RevertToParent, CurrentTime);
        XTestFakeKeyEvent(x, code, True, 0);
        XTestFakeKeyEvent(x, code, False, 0);
        XFlush(x);
        waitUntil([] { return false; }, 300ms);
    }

    std::string screen() {
        return nlohmann::json::parse(form->mainView().evalSync("router.current().name")).get<std::string>();
    }
};

TEST_F(RemoteKeys, BackHomeVolumeAndPlayPauseReachThePortalAndBackspaceStillTypesInAField) {
    drives.add(
        {'D', platform::DriveType::CdRom, {}, test::writeAudioCdImage(dir / "discs", "disc", {20, 20})});
    auto mixer = platform::makePulseMixer();
    ASSERT_TRUE(mixer->SetDestinationMute(false));
    ASSERT_TRUE(mixer->SetDestinationVolume({32768, 32768}));
    start();
    form->mainView().evalSync("router.go('music', {}); 0");
    ASSERT_EQ(screen(), "music");
    key("XF86Back");
    EXPECT_TRUE(waitUntil([&] { return screen() == "home"; }, 5s)) << screen();
    form->mainView().evalSync("router.go('settings', {}); 0");
    key("XF86HomePage");
    EXPECT_TRUE(waitUntil([&] { return loaded(0) && screen() == "home"; }, 10s));

    // The sound: the sound server's output.
    key("XF86AudioRaiseVolume");
    const auto percent = [&] { return std::lround(mixer->DestinationVolume()->left * 100.0 / 65535); };
    EXPECT_TRUE(waitUntil([&] { return percent() == 55; }, 5s)) << percent();
    key("XF86AudioMute");
    EXPECT_TRUE(waitUntil([&] { return mixer->DestinationMuted() == true; }, 5s));
    key("XF86AudioMute");
    EXPECT_TRUE(waitUntil([&] { return mixer->DestinationMuted() == false; }, 5s));

    // The one play/pause key of most remotes pauses what plays, and plays it again.
    form->mainView().evalSync("router.go('cd', {}); 0");
    ASSERT_TRUE(waitUntil([&] { return form->mainView().evalSync("cd.tracks().length") == "2"; }, 10s));
    form->mainView().evalSync("cd.playTrack(1); 0");
    ASSERT_TRUE(waitUntil([&] { return form->mainView().evalSync("cd.state()") == "\"1\""; }, 5s));
    key("XF86AudioPlay");
    EXPECT_TRUE(waitUntil([&] { return form->mainView().evalSync("cd.state()") == "\"3\""; }, 5s));
    key("XF86AudioPlay");
    EXPECT_TRUE(waitUntil([&] { return form->mainView().evalSync("cd.state()") == "\"1\""; }, 5s));
    key("XF86AudioStop");
    EXPECT_TRUE(waitUntil([&] { return form->mainView().evalSync("cd.state()") == "\"2\""; }, 5s));

    // In a web page's text field, Backspace is a character's end, not Back.
    const int view = openFieldInTab();
    ASSERT_GE(view, 0);
    ASSERT_EQ(form->browsers().Get(view).list->HighlightedKind, "INPUT");
    web::BrowserView& page = *form->browsers().Get(view).browser;
    page.evalSync("q.focus(); q.setSelectionRange(3, 3); 0");
    gtk_widget_grab_focus(page.widget());
    const int backs = count("MSG_VLM_LM_BACK");
    key("BackSpace");
    EXPECT_TRUE(waitUntil([&] { return page.evalSync("q.value") == "\"ol\""; }, 5s))
        << page.evalSync("q.value");
    EXPECT_EQ(count("MSG_VLM_LM_BACK"), backs);
    EXPECT_EQ(uri(view), pages().url("keyboard-form.html"));
}

}  // namespace
}  // namespace vlm::shell
