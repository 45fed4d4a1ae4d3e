// The on-screen keyboard in the main window: opened and closed by the remote's keyboard command,
// taking every command while it is open, typing into a page's field or opening an address.

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "navigator/shell/BridgeConnection.h"
#include "navigator/spatial/Highlight.h"
#include "platform/x11/WindowMessage.h"

#include <gdk/gdkx.h>

namespace vlm::shell {
namespace {

using namespace testing;

class OnScreenKeyboard : public MainWindow {
protected:
    void startAway() {
        // The pointer away from where the keyboard shows: over a key it would choose the current key.
        Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 0, 0);
        XFlush(x);
        start();
    }
    keyboard::Tclavier& keyboard() { return *form->onScreenKeyboard(); }
};

TEST_F(OnScreenKeyboard, TheKeyboardCommandOpensItAndItTakesEveryCommandUntilItCloses) {
    startAway();
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    ASSERT_TRUE(form->keyboardOpen);
    ASSERT_NE(form->onScreenKeyboard(), nullptr);
    EXPECT_TRUE(keyboard().get_visible());
    EXPECT_EQ(keyboard().clavier().mode(), keyboard::Mode::Address);
    const int pageCommands = count("MSG_VLM_LM_RIGHT");
    remoteCommand(navigatorwindow::MSG_VLM_LM_RIGHT);
    EXPECT_TRUE(keyboard().lit("b1"));
    EXPECT_EQ(count("WndProc -> RIGHT"), 1);
    EXPECT_EQ(count("MSG_VLM_LM_RIGHT"), pageCommands);  // the page was not asked
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    EXPECT_FALSE(form->keyboardOpen);
    EXPECT_EQ(count("WndProc -> SHOW KEYBOARD"), 1);
    EXPECT_TRUE(waitUntil([&] { return form->onScreenKeyboard() == nullptr; }));
    // Closed, the commands are the window's again, and the next opening is a fresh keyboard.
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    ASSERT_TRUE(form->keyboardOpen);
    EXPECT_EQ(keyboard().clavier().keys().current(), "Bexposant");
    // Its close box closes it too; a page's delphi_NAVToggleKeyboard opens it as the command does.
    static_cast<Gtk::Window&>(keyboard()).close();
    EXPECT_TRUE(waitUntil([&] { return !form->keyboardOpen; }));
    form->bridge().toggleKeyboard();
    EXPECT_TRUE(form->keyboardOpen);
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    EXPECT_FALSE(form->keyboardOpen);
}

// The navigator's language reaches the keyboard: its Cancel button from the language table, and the
// captions that are words.
TEST_F(OnScreenKeyboard, ItSpeaksTheNavigatorsLanguage) {
    registry.createKey(platform::RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator");
    registry.writeString(platform::RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator", "langue", "1");
    startAway();
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    ASSERT_NE(form->onScreenKeyboard(), nullptr);
    EXPECT_EQ(keyboard().cancelButton().get_label(), "Cancel");
    EXPECT_EQ(static_cast<Gtk::Label*>(keyboard().key("bechap")->get_child())->get_text(), "Esc");
}

TEST_F(OnScreenKeyboard, CommandsThatComeWhileItOpensWaitForIt) {
    startAway();
    // As a remote sends them, back to back: the keyboard, then OK twice before it is up.
    Display* x = gdk_x11_get_default_xdisplay();
    const Window window = gdk_x11_window_get_xid(form->get_window()->gobj());
    for (const long code : {navigatorwindow::MSG_VLM_LM_KEYBOARD, navigatorwindow::MSG_VLM_LM_ACTION,
                            navigatorwindow::MSG_VLM_LM_ACTION})
        ASSERT_TRUE(platform::postWindowMessage(
            x, window,
            {navigatorwindow::kRemoteCommandMessage, navigatorwindow::kRemoteCommandMessage, code}));
    XFlush(x);
    ASSERT_TRUE(waitUntil([&] { return form->keyboardOpen && keyboard().text() == "²²"; }, 5s))
        << (form->onScreenKeyboard() ? keyboard().text() : "no keyboard");
    EXPECT_EQ(keyboard().clavier().keys().current(), "Bexposant");
}

TEST_F(OnScreenKeyboard, ItOpensOnTheFirstKeyWhereverThePointerRests) {
    startAway();
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    ASSERT_TRUE(form->keyboardOpen);
    int x = 0, y = 0, w = 0, h = 0;
    keyboard().get_window()->get_origin(x, y);
    keyboard().get_size(w, h);
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    ASSERT_TRUE(waitUntil([&] { return form->onScreenKeyboard() == nullptr; }));
    // The pointer rests where the keys will show, as a mouse left on the sofa's table does.
    Display* display = gdk_x11_get_default_xdisplay();
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x + w / 2, y + h / 2);
    XFlush(display);
    waitUntil([] { return false; }, 200ms);
    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    ASSERT_TRUE(form->keyboardOpen);
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(keyboard().clavier().keys().current(), "Bexposant");
    remoteCommand(navigatorwindow::MSG_VLM_LM_RIGHT);
    EXPECT_TRUE(keyboard().lit("b1"));
}

TEST_F(OnScreenKeyboard, FieldModeWritesIntoThePagesFieldAndItsHandlersHearIt) {
    startAway();
    const int view = openFieldInTab();
    ASSERT_GE(view, 0);
    ASSERT_NE(form->browsers().Get(view).list->Highlighted, nullptr);
    form->browsers().Get(view).browser->evalSync("document.getElementById('q').value = 'typed by hand'; 0");

    remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
    ASSERT_TRUE(form->keyboardOpen);
    EXPECT_EQ(keyboard().clavier().mode(), keyboard::Mode::Field);
    EXPECT_EQ(keyboard().text(), "typed by hand");  // the field's value as it is now
    keyboard().setText("");
    for (const char* key : {"BV", "b2", "BL", "BO"}) keyboard().clavier().press(key);
    keyboard().clavier().press("btvalide");
    EXPECT_FALSE(form->keyboardOpen);
    const std::string heard = nlohmann::json::parse(form->browsers().Get(view).browser->evalSync(
                                                        "JSON.stringify([q.value].concat(heard))"))
                                  .get<std::string>();
    EXPECT_EQ(heard, R"(["vélo","input:vélo","change:vélo"])");
}

TEST_F(OnScreenKeyboard, AConfirmedAddressOpensInATabShownAtOnceAndNeverRunsScript) {
    startAway();
    const std::string page = pages().url("plain.html");
    struct Case {
        std::string typed;
        bool opens;
    };
    const std::vector<Case> cases = {
        {page, true},
        {page.substr(std::string("http://").size()), true},  // as people type it, without the scheme
        {"javascript:window.external.delphi_AddLog('typed script')", false},
        {" JAVASCRIPT:window.external.delphi_AddLog('typed script')", false},
        {"vlm-media:///C:/", false},
        {"   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int views = form->browsers().Count();
        remoteCommand(navigatorwindow::MSG_VLM_LM_KEYBOARD);
        ASSERT_TRUE(form->keyboardOpen);
        keyboard().setText(c.typed);
        keyboard().clavier().press("btvalide");
        EXPECT_FALSE(form->keyboardOpen);
        if (c.opens) {
            ASSERT_TRUE(waitUntil([&] { return form->browsers().Count() == views + 1 && loaded(views); }));
            EXPECT_EQ(uri(views), page);
            EXPECT_TRUE(form->tabs().get_visible());
            EXPECT_EQ(form->tabs().get_current_page(), views - 1);
        } else {
            waitUntil([] { return false; }, 300ms);
            EXPECT_EQ(form->browsers().Count(), views);
        }
        // The start page stays in the main view, and no typed address ever ran in it.
        EXPECT_NE(uri(0).find("main.html"), std::string::npos);
        EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_AddLog"), 0);
    }
}

}  // namespace
}  // namespace vlm::shell
