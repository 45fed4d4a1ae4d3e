// The keyboard's window on the virtual display: what its keys type into its text box whatever the
// display's real keyboard layout, and how it looks on a television's screen.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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
    const auto px = [&](int designed) { return static_cast<int>(std::lround(designed * keyboard->scale())); };
    int width = 0, height = 0;
    keyboard->get_size(width, height);
    EXPECT_EQ(width, px(495));
    EXPECT_EQ(keyboard->get_title(), "Clavier virtuel Velmotv");
    EXPECT_FALSE(keyboard->lit("Bexposant"));
    keyboard->clavier().WndProc(3);
    EXPECT_TRUE(keyboard->lit("b1"));
    EXPECT_FALSE(keyboard->key("bF1")->is_visible() && keyboard->key("bF1")->get_mapped());
    keyboard->clavier().press("BMode");
    pump();
    keyboard->get_size(width, height);
    EXPECT_EQ(width, px(666));
    EXPECT_EQ(height, px(310));
    EXPECT_TRUE(keyboard->key("bF1")->get_mapped());
    keyboard->clavier().press("BMode");
    pump();
    keyboard->get_size(width, height);
    EXPECT_EQ(width, px(495));
    EXPECT_TRUE(keyboard->lit("BMode"));
}

// A person reads the captions: each key types what it shows, with Shift and Alt Gr, whatever layout
// the display has; so a US layout still gives ":" for an address, and Alt Gr and E the euro.
TEST_F(KeyboardWindow, KeysTypeTheirCaptionsWhateverTheDisplaysLayout) {
    for (const char* layout : {"us", "fr", "fr -variant oss", "de"}) {
        SCOPED_TRACE(layout);
        useLayout(layout);
        keyboard->setText("");
        press({"BH", "BT", "BT", "BP", "Bdoublepoint", "BleftShift", "Bdoublepoint", "BleftShift",
               "Bdoublepoint", "b1", "b2", "BleftShift", "b7", "bpointvirgule", "BleftShift", "b0",
               "Bdoublepoint", "BRightShift", "b8"});
        EXPECT_EQ(typed(), "http://&é7;0:8");
        keyboard->setText("");
        press({"BAltGr",
               "BE",
               "BESPACE",
               "BAltGr",
               "b0",
               "b6",
               "b7",
               "b9",
               "b0",
               "bpourcent",
               "BleftShift",
               "bpourcent",
               "bsuperieur",
               "BleftShift",
               "bsuperieur",
               "bdollard",
               "BleftShift",
               "bdollard",
               "bpointexclamation",
               "BleftShift",
               "bvirgule",
               "bvirgule",
               "Bexposant",
               "bchapeau"});
        EXPECT_EQ(typed(), "€ @-èçàù%<>$£!?,²^");
        EXPECT_FALSE(keyboard->clavier().pressed("BAltGr"));
        EXPECT_FALSE(keyboard->clavier().pressed("BleftShift"));
        press({"bbackspace", "bbackspace", "bPN7", "BPnMultiply"});
        EXPECT_EQ(typed(), "€ @-èçàù%<>$£!?,7*");
    }
    // Caps Lock gives capitals to the accented letters as to the others; Shift still gives the digit.
    keyboard->setText("");
    press({"BCapslock", "b2", "BT", "b2", "BleftShift", "b2"});
    EXPECT_EQ(typed(), "ÉTÉ2");
    press({"BCapslock"});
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

// A display of a television's size, of its own, made the toolkit's default while the test lasts.
class TelevisionDisplay {
public:
    explicit TelevisionDisplay(const std::string& size) {
        const std::string command =
            "VLM_SCREEN=" + size + " " + fixture() + " start '" + state_.path().string() + "' >/dev/null";
        if (std::system(command.c_str()) != 0) return;
        std::string name = test::readFile(state_ / "display");
        name.erase(name.find_last_not_of(" \n") + 1);
        display_ = gdk_display_open(name.c_str());
        if (!display_) return;
        own_ = gdk_display_get_default();
        gdk_display_manager_set_default_display(gdk_display_manager_get(), display_);
    }
    ~TelevisionDisplay() {
        if (display_) {
            gdk_display_manager_set_default_display(gdk_display_manager_get(), own_);
            gdk_display_close(display_);
        }
        std::system((fixture() + " stop '" + state_.path().string() + "'").c_str());
    }
    bool open() const { return display_ != nullptr; }

private:
    static std::string fixture() {
        return std::string(VLM_SOURCE_DIR) + "/tests/support/display/xvfb-fixture.sh";
    }
    test::TempDir state_;
    GdkDisplay* display_ = nullptr;
    GdkDisplay* own_ = nullptr;
};

bool amber(GdkPixbuf* picture, int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                      x * gdk_pixbuf_get_n_channels(picture);
    return p[0] > 0xF0 && p[1] > 0x98 && p[1] < 0xC8 && p[2] < 0x30;
}

// From the sofa the keyboard is read at three metres: on a television's screen it is drawn in the
// same proportions, as large as the screen allows, its captions no smaller than the portal's body
// text, the lit key ringed in amber, and the words in the navigator's language.
// One screen size per process: the toolkit keeps things of a display it has closed.
class KeyboardOnATelevision : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(KeyboardOnATelevision, GrowsWithTheScreenWithLegibleCaptionsAndTheAmberRing) {
    Gtk::Main::init_gtkmm_internals();
    {
        const auto [width, height] = GetParam();
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        TelevisionDisplay television(size + "x24");
        ASSERT_TRUE(television.open());
        test::TempDir dir;
        platform::RegistryStore registry{dir / "registry"};
        KeyboardOwner owner;
        owner.language = "UK";
        owner.langText = [](std::string_view ident, std::string_view fallback) {
            return std::string(ident == "K00028" ? "Cancel" : fallback);
        };
        auto keyboard = std::make_unique<Tclavier>(std::move(owner), registry);
        keyboard->open(Mode::Address, "");
        pump();
        const double scale = keyboard->scale();
        EXPECT_GE(scale, 2.5 * width / 1920);
        const auto px = [&](int designed) { return static_cast<int>(std::lround(designed * scale)); };
        int shownWidth = 0, shownHeight = 0;
        keyboard->get_size(shownWidth, shownHeight);
        EXPECT_EQ(shownWidth, px(495));

        // Captions of the character keys and the two buttons at least as large as the portal's body text.
        const double bodyText = width * 0.0175;
        for (Gtk::Widget* widget : {keyboard->key("BA")->get_child(), keyboard->key("b2")->get_child(),
                                    keyboard->okButton().get_child()}) {
            double fontSize = 0;
            gtk_style_context_get(widget->get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "font-size",
                                  &fontSize, nullptr);
            EXPECT_GE(fontSize, bodyText - 0.5);
            // Both lines of a caption fit inside its key.
            EXPECT_LE(widget->get_allocated_height(), widget->get_parent()->get_allocated_height());
        }
        EXPECT_EQ(keyboard->cancelButton().get_label(), "Cancel");
        EXPECT_EQ(static_cast<Gtk::Label*>(keyboard->key("BCapslock")->get_child())->get_text(),
                  "Caps\nLock");

        // The full layout still fits the screen.
        keyboard->clavier().press("BMode");
        pump();
        keyboard->get_size(shownWidth, shownHeight);
        EXPECT_EQ(shownWidth, px(666));
        EXPECT_LE(shownWidth, width);
        EXPECT_LE(shownHeight, height);
        keyboard->clavier().press("BMode");
        keyboard->clavier().pointAt("b5");
        pump();

        // The lit key is ringed in amber; the one beside it is not.
        const std::string lit = "b5";
        ASSERT_TRUE(keyboard->lit(lit));
        GdkPixbuf* picture = nullptr;
        int litX = 0, litY = 0, otherX = 0, otherY = 0;
        Gtk::EventBox* litKey = keyboard->key(lit);
        Gtk::EventBox* otherKey = keyboard->key("BA");
        litKey->translate_coordinates(*keyboard, 0, 0, litX, litY);
        otherKey->translate_coordinates(*keyboard, 0, 0, otherX, otherY);
        for (int attempt = 0; attempt < 100; ++attempt) {
            pump();
            if (picture) g_object_unref(picture);
            keyboard->get_size(shownWidth, shownHeight);
            picture =
                gdk_pixbuf_get_from_window(keyboard->get_window()->gobj(), 0, 0, shownWidth, shownHeight);
            if (picture && amber(picture, litX + 3, litY + litKey->get_allocated_height() / 2)) break;
            g_usleep(20000);
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(amber(picture, litX + 3, litY + litKey->get_allocated_height() / 2));
        EXPECT_FALSE(amber(picture, otherX + 3, otherY + otherKey->get_allocated_height() / 2));
        if (width == 1920) {
            std::filesystem::create_directories(VLM_SCREENSHOT_DIR);
            gdk_pixbuf_save(picture, (std::string(VLM_SCREENSHOT_DIR) + "/keyboard-" + size + ".png").c_str(),
                            "png", nullptr, nullptr);
        }
        g_object_unref(picture);
        keyboard.reset();
        pump();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyboardOnATelevision,
                         ::testing::Values(std::pair{1920, 1080}, std::pair{3840, 2160}),
                         [](const auto& param) {
                             return std::to_string(param.param.first) + "x" +
                                    std::to_string(param.param.second);
                         });

}  // namespace
}  // namespace vlm::keyboard
