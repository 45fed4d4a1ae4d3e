// The keyboard's window on the virtual display: what its keys type into its text box, under the
// display's real keyboard layout.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "navigator/keyboard/Tclavier.h"
#include "support/TempDir.h"

// After the toolkit's headers, whose names X's macros would change.
#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

namespace vlm::keyboard {
namespace {

void pump() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The display's keyboard layout for the length of a test; French again afterwards.
void useLayout(const char* layout) {
    const std::string command = std::string("setxkbmap -display \"$DISPLAY\" ") + layout;
    ASSERT_EQ(std::system(command.c_str()), 0);
    pump();
}

bool systemCapsLock() {
    XkbStateRec state{};
    XkbGetState(gdk_x11_display_get_xdisplay(gdk_display_get_default()), XkbUseCoreKbd, &state);
    return (state.locked_mods & LockMask) != 0;
}

class KeyboardWindow : public ::testing::Test {
protected:
    KeyboardWindow() {
        Gtk::Main::init_gtkmm_internals();
        // The pointer away from where the keyboard shows: over a key it would choose the current key.
        Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 0, 0);
        XFlush(x);
        KeyboardOwner owner;
        owner.trace = [this](std::string_view l) { traces.emplace_back(l); };
        owner.openAddress = [this](const std::string& a) { opened = a; };
        owner.closed = [this] { closed = true; };
        keyboard = std::make_unique<Tclavier>(std::move(owner), registry);
        keyboard->open(Mode::Address, "");
        pump();
    }
    ~KeyboardWindow() override {
        keyboard.reset();
        useLayout("fr");
        if (systemCapsLock()) {
            XkbLockModifiers(gdk_x11_display_get_xdisplay(gdk_display_get_default()), XkbUseCoreKbd, LockMask,
                             0);
            pump();
        }
    }
    void press(std::initializer_list<const char*> keys) {
        for (const char* key : keys) keyboard->clavier().press(key);
        pump();
    }
    std::string typed() { return keyboard->text(); }

    test::TempDir dir;
    platform::RegistryStore registry{dir / "registry"};
    std::vector<std::string> traces;
    std::string opened;
    bool closed = false;
    std::unique_ptr<Tclavier> keyboard;
};

TEST_F(KeyboardWindow, AFreshKeyboardIsCompactAndTheHighlightIsDrawn) {
    int width = 0, height = 0;
    keyboard->get_size(width, height);
    EXPECT_EQ(width, 495);
    EXPECT_EQ(keyboard->get_title(), "Clavier virtuel Velmotv");
    EXPECT_FALSE(keyboard->lit("Bexposant"));
    keyboard->clavier().WndProc(3);
    EXPECT_TRUE(keyboard->lit("b1"));
    EXPECT_FALSE(keyboard->key("bF1")->is_visible() && keyboard->key("bF1")->get_mapped());
    keyboard->clavier().press("BMode");
    pump();
    keyboard->get_size(width, height);
    EXPECT_EQ(width, 666);
    EXPECT_EQ(height, 310);
    EXPECT_TRUE(keyboard->key("bF1")->get_mapped());
    keyboard->clavier().press("BMode");
    pump();
    keyboard->get_size(width, height);
    EXPECT_EQ(width, 495);
    EXPECT_TRUE(keyboard->lit("BMode"));
}

TEST_F(KeyboardWindow, KeysTypeTheFrenchLayoutsCharacters) {
    // The common French variant, where Alt Gr and Shift give the capital É.
    useLayout("fr -variant oss");
    press({"BAltGr", "BleftShift", "b2", "BT", "b2", "BESPACE", "BleftShift", "b2", "BleftShift", "b0",
           "BRightShift", "b2", "BRightShift", "b6", "BESPACE", "bpointexclamation"});
    EXPECT_EQ(typed(), "Été 2026 !");
    keyboard->setText("");
    press({"BAltGr", "b0", "BleftShift", "BA", "BZ", "bsuperieur", "bdollard", "bPN7"});
    EXPECT_EQ(typed(), "@Az<$7");
    EXPECT_FALSE(keyboard->clavier().pressed("BAltGr"));
    EXPECT_FALSE(keyboard->clavier().pressed("BleftShift"));
    press({"bbackspace", "bbackspace"});
    EXPECT_EQ(typed(), "@Az<");
}

TEST_F(KeyboardWindow, TheSameKeysGiveAnotherLayoutsCharacters) {
    useLayout("us");
    press({"BT", "b2", "BESPACE", "BleftShift", "b2", "b0", "bpointexclamation", "bvirgule"});
    EXPECT_EQ(typed(), "t2 @0/m");
}

TEST_F(KeyboardWindow, CapsLockIsTheSystemsAndARealKeyIsRefused) {
    press({"BCapslock"});
    EXPECT_TRUE(systemCapsLock());
    press({"BE", "BE"});
    EXPECT_EQ(typed(), "EE");
    EXPECT_TRUE(keyboard->clavier().pressed("BCapslock"));
    press({"BCapslock"});
    EXPECT_FALSE(systemCapsLock());
    // Caps Lock switched on elsewhere: the key follows.
    XkbLockModifiers(gdk_x11_display_get_xdisplay(gdk_display_get_default()), XkbUseCoreKbd, LockMask,
                     LockMask);
    XFlush(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
    for (int i = 0; i < 50 && !keyboard->clavier().pressed("BCapslock"); ++i) {
        g_usleep(10000);
        pump();
    }
    EXPECT_TRUE(keyboard->clavier().pressed("BCapslock"));

    // A key from a real keyboard, as it reaches the window.
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(keyboard->get_window()->gobj()));
    event->key.keyval = GDK_KEY_x;
    event->key.hardware_keycode = 53;
    event->key.string = g_strdup("");
    gdk_event_set_device(event,
                         gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    keyboard->memtext().grab_focus();
    gtk_main_do_event(event);
    gdk_event_free(event);
    pump();
    EXPECT_EQ(typed(), "EE");
}

TEST_F(KeyboardWindow, ConfirmOpensTheAddressAndTheCloseBoxCloses) {
    press({"BE", "bpointvirgule", "BF", "BR"});
    EXPECT_EQ(typed(), "e;fr");
    keyboard->clavier().WndProc(5);  // the current key, "²": typed too
    pump();
    keyboard->setText("example.org");
    press({"btvalide"});
    EXPECT_EQ(opened, "example.org");
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace vlm::keyboard
