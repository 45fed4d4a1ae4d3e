// The pointer hides at a command and comes back where it was. The pointer belongs to the whole
// display, so these tests run alone.

#include "ShellFixture.h"
#include "navigator/shell/RemoteCommands.h"

namespace vlm::shell {
namespace {

using namespace testing;

TEST_F(MainWindow, ThePointerComesBackWhereItWas) {
    start();
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), 100, 120);
    waitUntil([] { return false; }, 100ms);
    form->RunCommand(MSG_VLM_LM_DOWN);
    EXPECT_FALSE(form->pointerVisible());
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    EXPECT_EQ(y, 10);  // parked at the top-right corner
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), 400, 300);  // the user moves the mouse
    ASSERT_TRUE(waitUntil([this] { return form->pointerVisible(); }));
    gdk_device_get_position(pointer, nullptr, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
}

// The menu for mouse users drops down when the pointer reaches the top edge, only with ShowPcMenu, and
// goes again once the pointer is below it.
TEST_F(MainWindow, TheMenuDropsDownFromTheTopEdgeOnlyWithShowPcMenu) {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    auto moveTo = [&](int x, int y) {
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
        waitUntil([] { return false; }, 200ms);
    };
    registry.createKey(platform::RootKey::CurrentUser, kNavigatorKey);
    for (int showPcMenu : {0, 1}) {
        SCOPED_TRACE(showPcMenu);
        registry.writeInteger(platform::RootKey::CurrentUser, kNavigatorKey, "ShowPcMenu", showPcMenu);
        form.reset();
        moveTo(400, 300);
        start();
        moveTo(400, 300);
        EXPECT_FALSE(form->menuPanelShown());
        moveTo(400, 0);
        EXPECT_EQ(form->menuPanelShown(), showPcMenu == 1);
        moveTo(400, 20);  // over the menu, then on down
        moveTo(400, 400);
        EXPECT_FALSE(form->menuPanelShown());
    }
}

// The display's own screen saver, which every program on it shares: tested where nothing runs beside it.
TEST(DisplayScreenSaver, SwitchedOffAndOnThroughTheDisplay) {
    platform::X11ScreenSaver saver;
    const bool before = saver.active();
    saver.setActive(false);
    EXPECT_FALSE(saver.active());
    EXPECT_FALSE(platform::X11ScreenSaver().active());  // as any other program on the display sees it
    saver.setActive(true);
    EXPECT_TRUE(platform::X11ScreenSaver().active());
    saver.setActive(before);
}

}  // namespace
}  // namespace vlm::shell
