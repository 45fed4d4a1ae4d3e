// The main window's input: the application-wide key and pointer hook with the key map, the pointer
// hidden while the remote control is used, and the keys and clicks the navigator types itself.
#include <gtkmm.h>

#include <algorithm>

#include "navigator/shell/RemoteCommands.h"
#include "navigator/shell/TnavForm.h"

// Xlib's macros clash with the toolkit's names: it comes last.
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

namespace vlm::shell {

namespace {

class FormKeyMap : public KeyMapHost {
public:
    FormKeyMap(TnavForm& form, bool hitSpace) : form_(form), hitSpace_(hitSpace) {}
    void trace(std::string_view line) override { form_.LogWrite(line); }
    void sendCommand(int code) override { form_.RunCommand(code); }
    void HideMouseCursor() override { form_.HideMouseCursor(); }
    bool libraryScanning() override { return form_.libraryScanning && form_.libraryScanning(); }
    bool keyboardOpen() override { return form_.keyboardOpen; }
    bool hitSpaceMark() override { return hitSpace_; }
    bool navigatorPage() override { return form_.navigatorPage(); }
    bool hotKeysActive() override { return form_.settings().HotKeyActive; }
    bool testFormActive() override { return false; }

private:
    TnavForm& form_;
    bool hitSpace_;
};

// The key's virtual-key code from its position on the keyboard, as the layout names it unshifted.
int virtualKey(GdkEventKey* key) {
    guint keyval = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(key->window));
    if (!gdk_keymap_translate_keyboard_state(keymap, key->hardware_keycode, GdkModifierType(0), key->group,
                                             &keyval, nullptr, nullptr, nullptr))
        keyval = key->keyval;
    switch (key->keyval) {  // the keypad follows Num Lock: take what the key produces now
        case GDK_KEY_KP_1:
        case GDK_KEY_KP_End:
            return 0x61;
        case GDK_KEY_KP_2:
        case GDK_KEY_KP_Down:
            return 0x62;
        case GDK_KEY_KP_3:
        case GDK_KEY_KP_Next:
            return 0x63;
        case GDK_KEY_KP_4:
        case GDK_KEY_KP_Left:
            return 0x64;
        case GDK_KEY_KP_6:
        case GDK_KEY_KP_Right:
            return 0x66;
        case GDK_KEY_KP_7:
        case GDK_KEY_KP_Home:
            return 0x67;
        case GDK_KEY_KP_9:
        case GDK_KEY_KP_Prior:
            return 0x69;
        case GDK_KEY_KP_Enter:
            return vk::Enter;
        default:
            break;
    }
    const guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return static_cast<int>(upper - GDK_KEY_A) + 0x41;
    switch (keyval) {
        case GDK_KEY_space:
            return vk::Space;
        case GDK_KEY_Return:
            return vk::Enter;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return vk::Tab;
        case GDK_KEY_Left:
            return vk::Left;
        case GDK_KEY_Up:
            return vk::Up;
        case GDK_KEY_Right:
            return vk::Right;
        case GDK_KEY_Down:
            return vk::Down;
        case GDK_KEY_F2:
            return vk::F2;
        case GDK_KEY_F3:
            return vk::F3;
        case GDK_KEY_F8:
            return vk::F8;
        default:
            return 0;
    }
}

// The window manager's close request. GTK drops it while a modal dialog holds the grab, which would let
// any box that waits for an answer (one a page opened with a bridge call, say) keep the program open;
// it is taken before GTK sees it, whether the key hook is on or not.
bool closeRequestOverDialogs(GdkEvent* event, TnavForm& form) {
    return event->type == GDK_DELETE && form.get_window() && event->any.window == form.get_window()->gobj() &&
           form.closeRequestOverDialogs();
}

// A remote's own keys are commands whatever is in front (the on-screen keyboard, a dialog), as the
// plug-in's are: taken before anything else sees them, whether the key hook is on or not.
bool remoteKey(GdkEvent* event, TnavForm& form) {
    return event->type == GDK_KEY_PRESS && !event->key.send_event && form.remoteKey(event->key);
}

void onGdkEvent(GdkEvent* event, gpointer data) {
    auto* form = static_cast<TnavForm*>(data);
    if (closeRequestOverDialogs(event, *form) || remoteKey(event, *form)) return;
    if (!form->MyMessageHandler(event)) gtk_main_do_event(event);
}

void hookOff(GdkEvent* event, gpointer data) {
    auto* form = static_cast<TnavForm*>(data);
    if (!closeRequestOverDialogs(event, *form) && !remoteKey(event, *form)) gtk_main_do_event(event);
}

}  // namespace

bool TnavForm::remoteKey(const GdkEventKey& key) {
    // The key's name as X gives it ("XF86Back"), the name a person sees in xev and writes in the table;
    // the toolkit's own names drop the "XF86".
    const char* name = XKeysymToString(key.keyval);
    if (name == nullptr) return false;
    // Escape and BackSpace belong to whatever takes text: a field with the highlight, the on-screen
    // keyboard, a box in front.
    const std::string_view kind = CurrentList().HighlightedKind;
    const bool typing =
        keyboardOpen || modalDialog() != nullptr || kind == "INPUT" || kind == "TEXTAREA" || kind == "SELECT";
    const std::optional<int> code = remoteKeys_.command(name, typing);
    if (!code) return false;
    guarded([&] {
        LogWrite(std::string("TnavForm.RemoteKey : ") + name);
        remoteCommand(*code);
    });
    return true;
}

void TnavForm::listenToLirc() {
    const platform::TraceFn trace = [this](std::string_view line) { LogWrite(line); };
    // Three repeats are some 330 ms of a held button on the common remotes, about where a keyboard
    // starts repeating.
    std::uint32_t repeatDelay = 3;
    try {
        const auto set =
            env_.registry.readInteger(platform::RootKey::CurrentUser, kNavigatorKey, "LircRepeatDelay");
        if (set && *set >= 0) repeatDelay = static_cast<std::uint32_t>(*set);
    } catch (const platform::RegistryError& e) {
        LogWrite(std::string("TnavForm.Lirc : ") + e.what());
    }
    lirc_ = std::make_unique<LircInput>(
        lircButtonTable(env_.registry, trace), repeatDelay, lircSocketPath(),
        LircInput::Host{trace, [this](int code) { guarded([&] { remoteCommand(code); }); }});
}

void TnavForm::publishToDesktop() {
    MprisService::Host host;
    host.trace = [this](std::string_view line) { LogWrite(line); };
    // Straight to the page's player functions: a desktop's Next means the music, never the on-screen
    // keyboard or a dialog that may be in front.
    const auto callPage = [this](const std::string& script) {
        guarded([&] {
            if (browsers_.Count() > 0 && hasBridge(0)) CallMainPage(script);
        });
    };
    host.command = [callPage](int code) { callPage(std::string(commandPageCall(code))); };
    host.setPosition = [callPage](std::int64_t ms) {
        callPage("delphiMsg_NAVSetPlayerPosition(" + std::to_string(ms) + ")");
    };
    host.raise = [this] { present(); };
    host.quit = [this] { close(); };
    host.volume = [this]() -> std::optional<int> {
        return volume_ ? volume_->GetMasterVolume() : std::nullopt;
    };
    host.setVolume = [this](int percent) {
        if (volume_) volume_->SetMasterVolume(percent);
    };
    mpris_ = std::make_unique<MprisService>(std::move(host));
}

void TnavForm::nowPlaying(const bridge::NowPlaying& now) {
    if (mpris_) mpris_->nowPlaying(now);
}

void TnavForm::HitSpace() {
    hitSpace_ = true;
    LogWrite("TnavForm.HitSpace.begin");
    browsers_.Get(CurrentView()).browser->typeKey(GDK_KEY_space);
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    LogWrite("TnavForm.HitSpace.end");
    hitSpace_ = false;
}

void TnavForm::HideMouseCursor() {
    // Only when no other window of ours (the log window, a dialog) is in front.
    if (logForm_ && logForm_->is_active()) return;
    LogWrite("TnavForm.HideMouseCursor.begin");
    if (pointerVisible_) {
        movingPointer_ = true;
        LogWrite("TnavForm.HideMouseCursor.MouseCursorVisible = false");
        pointerVisible_ = false;
        Display* display = gdk_x11_get_default_xdisplay();
        XFixesHideCursor(display, DefaultRootWindow(display));
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        gdk_device_get_position(pointer, nullptr, &savedX_, &savedY_);
        movePointer(get_screen()->get_width(), 10);
        gdk_device_get_position(pointer, nullptr, &lastX_, &lastY_);
        XFlush(display);
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        movingPointer_ = false;
    }
    LogWrite("TnavForm.HideMouseCursor.end");
}

void TnavForm::ShowMouseCursor() {
    LogWrite("TnavForm.ShowMouseCursor.begin");
    if (!pointerVisible_) {
        pointerVisible_ = true;
        movingPointer_ = true;
        LogWrite("TnavForm.ShowMouseCursor.MouseCursorVisible := true");
        Display* display = gdk_x11_get_default_xdisplay();
        XFixesShowCursor(display, DefaultRootWindow(display));
        movePointer(savedX_, savedY_);
        XFlush(display);
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        movingPointer_ = false;
    }
    LogWrite("TnavForm.ShowMouseCursor.end");
}

void TnavForm::installMessageHook() {
    if (hookInstalled_) return;
    gdk_event_handler_set(&onGdkEvent, this, nullptr);
    hookInstalled_ = true;
}

void TnavForm::removeMessageHook() {
    if (!hookInstalled_) return;
    gdk_event_handler_set(&hookOff, this, nullptr);
    hookInstalled_ = false;
}

bool TnavForm::keyDown(GdkEventKey* key) {
    const bool alt = (key->state & GDK_MOD1_MASK) != 0;
    const bool control = (key->state & GDK_CONTROL_MASK) != 0;
    const int code = virtualKey(key);
    bool handled = alt;  // with Alt down a key never reaches the page
    if (settings_.DebugForm) {
        if (code == vk::F2) {
            LogWrite("TnavForm.MyMessageHandler.logform.show");
            logForm_->show();
        } else if (code == vk::Tab) {
            return true;
        } else if (code == vk::F3) {
            showTestConsole();
        } else if (code == vk::F8) {
            LogWrite("TnavForm.MyMessageHandler.MediaBib.show");
            // Shown once this key has been handled: the hook it came through is taken off meanwhile.
            Glib::signal_idle().connect_once([this] { guarded([&] { showLibraryViewer(); }); });
        }
    }
    FormKeyMap host(*this, hitSpace_);
    if (TraiteActionForKey(code, alt, control, host)) return true;
    return handled;
}

void TnavForm::pointerMoved(int x, int y) {
    if (x == lastX_ && y == lastY_) return;
    lastX_ = x;
    lastY_ = y;
    if (!pointerVisible_) ShowMouseCursor();
}

bool TnavForm::MyMessageHandler(GdkEvent* event) {
    bool handled = false;
    guarded([&] {
        switch (event->type) {
            case GDK_KEY_PRESS:
                if (!event->key.send_event) handled = keyDown(&event->key);
                break;
            case GDK_BUTTON_PRESS:
                if (event->button.button == 3 && navigatorPage()) {
                    CallMainPage("delphiMsg_MouseRightButton()");
                    handled = true;
                }
                break;
            case GDK_MOTION_NOTIFY:
                if (movingPointer_) {
                    handled = true;
                } else if (!event->motion.send_event) {
                    const bool wasHidden = !pointerVisible_;
                    pointerMoved(static_cast<int>(event->motion.x_root),
                                 static_cast<int>(event->motion.y_root));
                    handled = wasHidden && pointerVisible_;
                }
                break;
            default:
                break;
        }
    });
    return handled;
}

}  // namespace vlm::shell
