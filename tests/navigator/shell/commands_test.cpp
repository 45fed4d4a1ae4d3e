// Remote commands, focus zones, the key and pointer hook, on the main window in this process.

#include <gdk/gdk.h>

#include "ShellFixture.h"
#include "navigator/shell/RemoteCommands.h"

#include <gdk/gdkx.h>

#include "platform/x11/WindowMessage.h"

namespace vlm::shell {
namespace {

using namespace testing;

class Commands : public MainWindow {
protected:
    // A navigator page of our own, trusted as the program folder's: it records keys and calls.
    void openRecordingNavigatorPage() {
        // The page logs every keydown as "key:" plus its key. It also defines the two callbacks
        // that remote commands invoke, FlashAction and FlashGoDown.
        showOwnNavigatorPage("nav.html",
                             "<script>window.events = [];"
                             "document.addEventListener('keydown', e => events.push('key:' + e.key));"
                             "function delphiMsg_FlashAction() { events.push('action'); }"
                             "function delphiMsg_FlashGoDown() { events.push('down'); }</script>");
    }
    // The joined list comes back as JSON text, so the comparisons include the quotes.
    std::string pageEvents() { return form->mainView().evalSync("events.join(',')"); }

    // A key as the keyboard gives it: through the application's event path.
    void press(guint keyval, GdkModifierType modifiers = GdkModifierType(0)) {
        // The keycode and group are looked up for the keyval so the event looks like a real key.
        // If the keymap has no entry, both stay 0.
        GdkDisplay* display = gdk_display_get_default();
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n);
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // The window gets its own reference because gdk_event_free releases it along with the
        // event.
        event->key.window = GDK_WINDOW(g_object_ref(form->get_window()->gobj()));
        event->key.keyval = keyval;
        event->key.state = modifiers;
        event->key.hardware_keycode = n > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
        event->key.group = n > 0 ? static_cast<guint8>(keys[0].group) : 0;
        g_free(keys);
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        // gdk_event_put queues a copy, so the event can be freed straight after.
        gdk_event_put(event);
        gdk_event_free(event);
        // The wait ends once the main context is idle, or after 2 s. In either case the key has
        // been dispatched before the caller checks anything.
        waitUntil([] { return !g_main_context_pending(nullptr); }, 2s);
    }

    void openTabs(int n) {
        // Views 1 to n are expected because the start page takes only view 0.
        for (int i = 0; i < n; ++i) form->NavigateTo(form->OpenPopupView(), pages().url("plain.html"));
        ASSERT_TRUE(waitUntil([&] {
            for (int v = 1; v <= n; ++v)
                if (!loaded(v)) return false;
            return true;
        }));
    }
};

TEST_F(Commands, OnlyRemoteCommandMessagesAreCommands) {
    start();
    const int before = count("TnavForm.WndProc");
    // With a wParam of 0 the message is not a command: the pointer stays visible and WndProc logs
    // nothing.
    form->windowMessage(kRemoteCommandMessage, 0, MSG_VLM_LM_DOWN);
    EXPECT_TRUE(form->pointerVisible());
    // The right wParam carrying an unknown code 99 runs no command, yet still hides the pointer.
    form->windowMessage(kRemoteCommandMessage, kRemoteCommandMessage, 99);
    EXPECT_FALSE(form->pointerVisible());  // an unknown code only hides the pointer
    EXPECT_EQ(count("TnavForm.WndProc"), before);

    // The same through the X server, as the remote-control plug-in sends it.
    Display* display = gdk_x11_get_default_xdisplay();
    const Window window = gdk_x11_window_get_xid(form->get_window()->gobj());
    // The message goes to the window's X id, so it crosses the X server and does not call the form
    // directly.
    platform::postWindowMessage(display, window,
                                {kRemoteCommandMessage, kRemoteCommandMessage, MSG_VLM_LM_DOWN});
    EXPECT_TRUE(
        waitUntil([this] { return count("TnavForm.WndProc.Msg.LParam = MSG_VLM_LM_DOWN (4)") == 1; }));
    EXPECT_EQ(count("execute : delphiMsg_FlashGoDown()"), 1);
    // A Down command from the page zone calls the page's FlashGoDown and leaves the focus on the
    // page.
    EXPECT_EQ(form->focusZone, FocusZone::Page);
}

TEST_F(Commands, TheBannerWrapsOnPopupPagesAndStaysOnNavigatorPages) {
    start();
    form->focusZone = FocusZone::Banner;
    // Button 6 is the one that wraps to 1 further down.
    form->HighlightBannerButton(6);
    form->RunCommand(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(form->highlightedButton(), 6);  // the start page is a navigator page
    openTabs(1);
    form->focusZone = FocusZone::Banner;
    // On a pop-up page, Right from 6 wraps to 1, and Left from 1 goes back to 6.
    form->RunCommand(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(form->highlightedButton(), 1);
    form->RunCommand(MSG_VLM_LM_LEFT);
    EXPECT_EQ(form->highlightedButton(), 6);
}

TEST_F(Commands, ASecondStartLeavesOneHighlightOnScreen) {
    start();
    openTabs(1);
    // This command lights banner button 1, as the assert confirms.
    form->RunCommand(MSG_VLM_LM_Bandeau);
    ASSERT_EQ(form->highlightedButton(), 1);
    const int before = count("TnavForm.Wb1DownloadCompleteAfterResize.Begin");
    // A second start with "/ra" followed by a resize must not leave two highlights. The resize
    // stands in for the window being raised.
    form->OneInstance1InstanceStarted({"/ra"});
    form->resize(900, 700);  // what a window brought back to the front may go through
    ASSERT_TRUE(waitUntil([&] { return count("TnavForm.Wb1DownloadCompleteAfterResize.Begin") > before; }));
    // Exactly one of the two may be lit: the page's highlight when focus is on the page, or a
    // banner button otherwise.
    const bool pageLit = form->browsers().Get(1).list->Highlighted != nullptr;
    EXPECT_EQ(form->focusZone == FocusZone::Page, pageLit);
    EXPECT_NE(pageLit, form->highlightedButton() >= 1) << "the page and the banner both lit";
}

TEST_F(Commands, PressesOnAPageStillLoadingWaitForItAndAreNotLost) {
    start();
    // The server holds this page back, so the view is still loading when the commands arrive.
    pages().hold("/slow.html");
    const int view = form->OpenPopupView();
    form->NavigateTo(view, pages().url("slow.html"));
    ASSERT_TRUE(waitUntil([&] { return pages().requests("/slow.html") == 1; }));
    // Each of the three commands is logged as waiting and is neither run early nor dropped.
    for (int code : {MSG_VLM_LM_UP, MSG_VLM_LM_DOWN, MSG_VLM_LM_DOWN}) form->RunCommand(code);
    EXPECT_EQ(count("waits for it"), 3);
    pages().release("/slow.html");
    web::BrowserView& page = *form->browsers().Get(view).browser;
    // Once the page loads, the queued moves play out in order and end on the link whose text is
    // Second.
    EXPECT_TRUE(waitUntil(
        [&] { return loaded(view) && page.evalSync("document.activeElement.textContent") == "\"Second\""; }));
    // Up from the first link went to the close button, Down from there into the page, then one down.
    EXPECT_EQ(count("ReferenceError"), 0);
    EXPECT_EQ(form->focusZone, FocusZone::Page);
}

TEST_F(Commands, TabsCloseButtonAndBannerFollowEachOther) {
    start();
    openTabs(3);
    form->focusZone = FocusZone::Tabs;
    // Right from tab 2 goes to the close button and clears the tab highlight to -1.
    form->HighlightTab(2);
    form->RunCommand(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(form->focusZone, FocusZone::CloseButton);
    EXPECT_EQ(form->highlightedTab(), -1);
    // Left from the close button lights tab 0, not the tab that was lit before.
    form->RunCommand(MSG_VLM_LM_LEFT);
    EXPECT_EQ(form->focusZone, FocusZone::Tabs);
    EXPECT_EQ(form->highlightedTab(), 0);
    // Left from the tabs goes to the banner and lights button 1.
    form->RunCommand(MSG_VLM_LM_LEFT);
    EXPECT_EQ(form->focusZone, FocusZone::Banner);
    EXPECT_EQ(form->highlightedButton(), 1);
    // Down walks from the banner through the tabs and the close button into the page.
    form->RunCommand(MSG_VLM_LM_DOWN);
    EXPECT_EQ(form->focusZone, FocusZone::Tabs);
    form->RunCommand(MSG_VLM_LM_DOWN);
    EXPECT_EQ(form->focusZone, FocusZone::CloseButton);
    form->RunCommand(MSG_VLM_LM_DOWN);  // EnterPage: the current tab's page gets its first highlight
    EXPECT_EQ(form->focusZone, FocusZone::Page);
    EXPECT_NE(form->CurrentList().Highlighted, nullptr);
}

TEST_F(Commands, ActionOnANavigatorPageTypesOneSpaceFirstAndSpaceKeysAreSwallowed) {
    start();
    openRecordingNavigatorPage();
    form->RunCommand(MSG_VLM_LM_ACTION);
    // The page sees one space keydown before its action callback runs.
    ASSERT_TRUE(waitUntil([this] { return pageEvents() == "\"key: ,action\""; })) << pageEvents();
    // A real space is handled by the form: the page's list stays without a second space.
    press(GDK_KEY_space);
    EXPECT_EQ(count("TnavForm.TraiteActionForKey.SPACE=HANDLED"), 1);
    // The Down key becomes the FlashGoDown callback and never reaches the page as a keydown.
    press(GDK_KEY_Down);
    EXPECT_TRUE(waitUntil([this] { return pageEvents() == "\"key: ,action,down\""; })) << pageEvents();
    EXPECT_EQ(count("TnavForm.TraiteActionForKey.vlmKeyNAVGoDown"), 1);
}

TEST_F(Commands, HotKeysNeedTheirSetting) {
    // The setting is written before start, where the window reads it.
    registry.createKey(platform::RootKey::CurrentUser, kNavigKey);
    registry.writeInteger(platform::RootKey::CurrentUser, kNavigKey, "HotKeyActive", 1);
    start();
    const auto both = GdkModifierType(GDK_CONTROL_MASK | GDK_MOD1_MASK);
    // Control+Alt+M becomes the mute command, which is logged and passed on to the page.
    press(GDK_KEY_m, both);
    EXPECT_EQ(count("TnavForm.WndProc.msg.LPARAM = MSG_VLM_LM_MUTE (13)"), 1);
    EXPECT_EQ(count("execute : delphiMsg_NAVToggleMute()"), 1);
}

TEST_F(Commands, RightClickOnANavigatorPageGoesToThePage) {
    start();
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(form->mainView().widget())));
    // Button 3 is the right button, pressed on the main view's own GDK window.
    event->button.button = 3;
    gdk_event_set_device(event,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gdk_event_put(event);
    gdk_event_free(event);
    EXPECT_TRUE(waitUntil([this] { return count("execute : delphiMsg_MouseRightButton()") == 1; }));
}

TEST_F(Commands, AFloodOfCommandsIsHandledInOrderOrDroppedNeverPiledUp) {
    start();
    Display* display = gdk_x11_get_default_xdisplay();
    const Window window = gdk_x11_window_get_xid(form->get_window()->gobj());
    // 2000 identical messages are posted without waiting in between.
    for (int i = 0; i < 2000; ++i)
        platform::postWindowMessage(display, window,
                                    {kRemoteCommandMessage, kRemoteCommandMessage, MSG_VLM_LM_MUTE});
    // Every message must either be handled or be logged as dropped. The total reaches 2000 within
    // 60 s. A failure prints how many were handled.
    EXPECT_TRUE(waitUntil([this] { return count("MSG_VLM_LM_MUTE (13)") + count("dropped") == 2000; }, 60s))
        << count("MSG_VLM_LM_MUTE (13)");
}

}  // namespace
}  // namespace vlm::shell
