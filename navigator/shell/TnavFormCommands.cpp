// Remote commands on the main window: the focus zones (page, banner, tabs, close button), the banner
// and tab highlights, the pointer, and the application-wide key and pointer hook with the key map.
#include <gtkmm.h>

#include <algorithm>

#include "navigator/shell/RemoteCommands.h"
#include "navigator/shell/ShellGeometry.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/spatial/FocusMovement.h"

// Xlib's macros clash with the toolkit's names: it comes last.
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

#include "platform/x11/WindowMessage.h"

namespace vlm::shell {

namespace {

// Commands that arrive while one runs (inside a wait of its own) wait their turn; beyond this many the
// newest are dropped, so that a flood cannot grow without end.
constexpr size_t kMaxQueuedCommands = 64;

// What the direction commands on the page need from the window.
class PageFocus : public spatial::ShellFocus {
public:
    PageFocus(TnavForm& form, int view) : form_(form), view_(view) {}
    void execScript(std::string_view script) override { form_.execScript(view_, script); }
    bool popupTabsShown() override { return form_.tabs().get_visible(); }
    void focusCloseButton() override {
        form_.focusZone = FocusZone::CloseButton;
        form_.HighlightCloseButton(true);
    }
    void focusTabs() override {
        form_.focusZone = FocusZone::Tabs;
        form_.HighlightTab(form_.tabs().get_current_page());
    }
    void ActionFocusBandeau() override { form_.ActionFocusBandeau(); }

private:
    TnavForm& form_;
    int view_;
};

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
    if (!gdk_keymap_translate_keyboard_state(keymap, key->hardware_keycode, GdkModifierType(0), key->group, &keyval,
                                             nullptr, nullptr, nullptr))
        keyval = key->keyval;
    switch (key->keyval) {  // the keypad follows Num Lock: take what the key produces now
        case GDK_KEY_KP_1: case GDK_KEY_KP_End: return 0x61;
        case GDK_KEY_KP_2: case GDK_KEY_KP_Down: return 0x62;
        case GDK_KEY_KP_3: case GDK_KEY_KP_Next: return 0x63;
        case GDK_KEY_KP_4: case GDK_KEY_KP_Left: return 0x64;
        case GDK_KEY_KP_6: case GDK_KEY_KP_Right: return 0x66;
        case GDK_KEY_KP_7: case GDK_KEY_KP_Home: return 0x67;
        case GDK_KEY_KP_9: case GDK_KEY_KP_Prior: return 0x69;
        case GDK_KEY_KP_Enter: return vk::Enter;
        default: break;
    }
    const guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return static_cast<int>(upper - GDK_KEY_A) + 0x41;
    switch (keyval) {
        case GDK_KEY_space: return vk::Space;
        case GDK_KEY_Return: return vk::Enter;
        case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return vk::Tab;
        case GDK_KEY_Left: return vk::Left;
        case GDK_KEY_Up: return vk::Up;
        case GDK_KEY_Right: return vk::Right;
        case GDK_KEY_Down: return vk::Down;
        case GDK_KEY_F2: return vk::F2;
        case GDK_KEY_F3: return vk::F3;
        case GDK_KEY_F8: return vk::F8;
        default: return 0;
    }
}

GdkFilterReturn onXEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* form = static_cast<TnavForm*>(data);
    const auto message = platform::windowMessageOf(gdk_x11_get_default_xdisplay(), *static_cast<XEvent*>(xevent));
    if (!message) return GDK_FILTER_CONTINUE;
    form->windowMessage(message->message, message->wParam, message->lParam);
    return GDK_FILTER_REMOVE;
}

void onGdkEvent(GdkEvent* event, gpointer data) {
    if (!static_cast<TnavForm*>(data)->MyMessageHandler(event)) gtk_main_do_event(event);
}

void passOn(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

}  // namespace

void TnavForm::listenForWindowMessages() {
    gdk_window_add_filter(get_window()->gobj(), &onXEvent, this);
}

void TnavForm::windowMessage(long message, long wParam, long lParam) {
    guarded([&] {
        if (message == 1125) {
            Display* display = gdk_x11_get_default_xdisplay();
            char* name = XGetAtomName(display, static_cast<Atom>(wParam));
            if (name == nullptr) return;
            std::string line(name);
            XFree(name);
            if (line.size() > 259) line.resize(259);
            windowMessage1125(line);
            return;
        }
        if (message != kRemoteCommandMessage || wParam != kRemoteCommandMessage) return;
        if (commandDepth_ > 0) {
            if (queued_.size() < kMaxQueuedCommands) queued_.push_back(static_cast<int>(lParam));
            else LogWrite("TnavForm.WndProc: too many commands waiting, command " + std::to_string(lParam) + " dropped");
            return;
        }
        RunCommand(static_cast<int>(lParam));
        runQueued();
    });
}

void TnavForm::runQueued() {
    while (!queued_.empty() && commandDepth_ == 0) {
        const int code = queued_.front();
        queued_.pop_front();
        guarded([&] { RunCommand(code); });
    }
}

int TnavForm::CurrentView() {
    const int tab = tabs_.get_current_page();
    if (tabs_.get_visible() && tab >= 0 && tab + 1 < browsers_.Count()) return tab + 1;
    return 0;
}

void TnavForm::RunCommand(int code) {
    if (keyboardOpen) return;  // the on-screen keyboard has its own handling of commands
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(commandDepth_);
    HideMouseCursor();
    const std::string line = commandTraceLine(code);
    if (line.empty()) return;
    LogWrite(line);
    const bool pageZone = focusZone == FocusZone::Page;
    switch (code) {
        case MSG_VLM_LM_LEFT: case MSG_VLM_LM_UP: case MSG_VLM_LM_RIGHT: case MSG_VLM_LM_DOWN: case MSG_VLM_LM_ACTION:
            directionCommand(code);
            break;
        case MSG_VLM_LM_SHEET:
            if (pageZone) spatial::ClearHighlight(CurrentList());
            if (!tabs_.get_visible()) {
                ActionFocusBrowser();
            } else {
                focusZone = FocusZone::Tabs;
                HighlightTab(tabs_.get_current_page());
            }
            break;
        case MSG_VLM_LM_Bandeau: ActionFocusBandeau(); break;
        case MSG_VLM_LM_BROWSER: ActionFocusBrowser(); break;
        case MSG_VLM_LM_KEYBOARD:
            if (OpenKeyboard) OpenKeyboard();
            else LogWrite("TnavForm.OpenKeyboard : no on-screen keyboard");
            break;
        case MSG_VLM_LM_VOLUMEUP: case MSG_VLM_LM_VOLUMEDOWN:
            if (!pageZone) break;
            if (navigatorPage()) execScript(CurrentView(), commandPageCall(code));
            else if (CurrentList().HighlightedKind == "SELECT")
                sendKeyToPage(code == MSG_VLM_LM_VOLUMEUP ? GDK_KEY_Right : GDK_KEY_Left);
            break;
        case MSG_VLM_LM_HOME: bannerActionTraced("ActionFocusHome", 1); break;
        case MSG_VLM_LM_NEXT: bannerActionTraced("ActionFocusNext", 4); break;
        case MSG_VLM_LM_BACK: bannerActionTraced("ActionFocusBack", 3); break;
        case MSG_VLM_LM_CLOSE_POPUP: actionFocusClosePopUp(); break;
        case MSG_VLM_LM_REFRESH: bannerActionTraced("ActionFocusRefresh", 6); break;
        case MSG_VLM_LM_WEB_STOP: bannerActionTraced("ActionFocusWebStop", 0); break;  // traces only
        case MSG_VLM_LM_TOGGLEBANNER: TOGGLEBANNER(); break;
        case MSG_VLM_LM_LOGOHOMEPOS:
            if (pageZone && navigatorPage()) {
                Gtk::MessageDialog box(*this, "Il faut mettre ici le code pour se positionner sur le logo Home");
                box.run();
            }
            break;
        default:
            if (!commandPageCall(code).empty() && pageZone && navigatorPage())
                execScript(CurrentView(), commandPageCall(code));
            break;
    }
}

void TnavForm::bannerActionTraced(const std::string& name, int action) {
    LogWrite(name + ".Begin");
    RunBannerAction(action);
    LogWrite(name + ".End");
}

void TnavForm::directionCommand(int code) {
    switch (focusZone) {
        case FocusZone::Page: {
            const int view = CurrentView();
            TvlmBrowserListItem& item = browsers_.Get(view);
            PageFocus shell(*this, view);
            const platform::TraceFn trace = [this](std::string_view l) { LogWrite(l); };
            const spatial::FocusTarget target{*item.list, *item.agent, shell, trace};
            if (code == MSG_VLM_LM_LEFT) spatial::WebBrowserFocusLeft(target);
            else if (code == MSG_VLM_LM_RIGHT) spatial::WebBrowserFocusRight(target);
            else if (code == MSG_VLM_LM_UP) spatial::WebBrowserFocusUp(target);
            else if (code == MSG_VLM_LM_DOWN) spatial::WebBrowserFocusDown(target);
            else ActionFocusAction();
            break;
        }
        case FocusZone::Banner:
            if (code == MSG_VLM_LM_LEFT) BannerPrevious();
            else if (code == MSG_VLM_LM_RIGHT) BannerNext();
            else if (code == MSG_VLM_LM_DOWN) {
                HighlightBannerButton(-1);
                focusZone = FocusZone::Tabs;
                HighlightTab(0);
            } else if (code == MSG_VLM_LM_ACTION) {
                RunBannerAction(highlightedButton_);
            }
            break;
        case FocusZone::Tabs:
            if (code == MSG_VLM_LM_LEFT) TabPrevious();
            else if (code == MSG_VLM_LM_RIGHT) TabNext();
            else if (code == MSG_VLM_LM_UP) {
                HighlightTab(-1);
                focusZone = FocusZone::Banner;
                HighlightBannerButton(1);
            } else if (code == MSG_VLM_LM_DOWN) {
                focusZone = FocusZone::CloseButton;
                HighlightTab(-1);
                HighlightCloseButton(true);
            } else {
                activateHighlightedTab();
            }
            break;
        case FocusZone::CloseButton:
            if (code == MSG_VLM_LM_LEFT || code == MSG_VLM_LM_UP) {
                focusZone = FocusZone::Tabs;
                HighlightCloseButton(false);
                HighlightTab(0);
            } else if (code == MSG_VLM_LM_RIGHT || code == MSG_VLM_LM_DOWN) {
                EnterPage();
            } else {
                actionFocusClosePopUp();
            }
            break;
    }
}

void TnavForm::BannerPrevious() {
    if (navigatorPage()) return;
    HighlightBannerButton(highlightedButton_ <= 1 ? 6 : highlightedButton_ - 1);
}

void TnavForm::BannerNext() {
    if (navigatorPage()) return;
    HighlightBannerButton(highlightedButton_ >= 6 || highlightedButton_ < 1 ? 1 : highlightedButton_ + 1);
}

void TnavForm::TabPrevious() {
    if (highlightedTab_ > 0) {
        HighlightTab(highlightedTab_ - 1);
        return;
    }
    HighlightTab(-1);
    focusZone = FocusZone::Banner;
    HighlightBannerButton(1);
}

void TnavForm::TabNext() {
    if (highlightedTab_ >= 0 && highlightedTab_ < tabs_.get_n_pages() - 1) {
        HighlightTab(highlightedTab_ + 1);
        return;
    }
    focusZone = FocusZone::CloseButton;
    HighlightTab(-1);
    HighlightCloseButton(true);
}

void TnavForm::activateHighlightedTab() {
    if (highlightedTab_ >= 0 && highlightedTab_ < tabs_.get_n_pages()) tabs_.set_current_page(highlightedTab_);
    paintTabs();
}

void TnavForm::focusCurrentView() {
    gtk_widget_grab_focus(browsers_.Get(CurrentView()).browser->widget());
}

void TnavForm::EnterPage() {
    const int view = CurrentView();
    if (browsers_.Get(view).browser->readyState() != 4) return;
    HighlightCloseButton(false);
    focusZone = FocusZone::Page;
    focusCurrentView();
    TvlmBrowserListItem& item = browsers_.Get(view);
    spatial::SelectDown(*item.list, spatial::visibleRectOf(*item.agent), nullptr);
}

void TnavForm::ActionFocusAction() {
    LogWrite("TnavForm.ActionFocusAction.begin");
    const int view = CurrentView();
    spatial::VlmHtmlList& list = *browsers_.Get(view).list;
    if (list.IsVelmotv()) {
        if (settings_.sendSpaceToFlash) HitSpace();
        execScript(view, "delphiMsg_FlashAction()");
    } else if (list.Highlighted != nullptr) {
        spatial::ActivateHighlighted(*list.Highlighted);
    }
    LogWrite("TnavForm.ActionFocusAction.end");
}

void TnavForm::ActionFocusBandeau() {
    LogWrite("ActionFocusBandeau.Begin");
    if (focusZone == FocusZone::Page) {
        if (navigatorPage()) {
            execScript(CurrentView(), "delphiMsg_NAVGotoBanner()");
            return;
        }
        spatial::ClearHighlight(CurrentList());
    } else if (focusZone == FocusZone::Tabs) {
        HighlightTab(-1);
    }
    HighlightBannerButton(1);
    focusZone = FocusZone::Banner;
    LogWrite("ActionFocusBandeau.End");
}

void TnavForm::ActionFocusBrowser() {
    const int view = CurrentView();
    TvlmBrowserListItem& item = browsers_.Get(view);
    if (item.browser->readyState() != 4) return;
    LogWrite("ActionFocusBrowser.Begin");
    auto focusSteps = [&] {
        HighlightTab(-1);
        HighlightBannerButton(-1);
        focusZone = FocusZone::Page;
        focusCurrentView();
    };
    focusSteps();
    spatial::SelectDown(*item.list, spatial::visibleRectOf(*item.agent), nullptr);
    HideMouseCursor();
    clickAt(get_screen()->get_width(), 10);  // where the hidden pointer is parked
    focusSteps();
    LogWrite("ActionFocusBrowser.End");
}

void TnavForm::RunBannerAction(int n) {
    web::BrowserView& view = *browsers_.Get(CurrentView()).browser;
    switch (n) {
        case 1: case 2:
            ShowMainView(true);
            launch_.pending = n == 1 ? "/SE" : "/PL";
            RunLaunchSwitch();
            break;
        case 3:
            if (tabs_.get_visible() && webkit_web_view_can_go_back(view.webView())) webkit_web_view_go_back(view.webView());
            break;
        case 4:
            if (tabs_.get_visible() && webkit_web_view_can_go_forward(view.webView()))
                webkit_web_view_go_forward(view.webView());
            break;
        case 6: Wb1Refresh(CurrentView()); break;
        default: break;  // 5, stop: no browser operation
    }
}

void TnavForm::TOGGLEBANNER() {
    if (bannerToggled_) banner_.hide();
    else banner_.show();
    bannerToggled_ = !bannerToggled_;
}

void TnavForm::HighlightBannerButton(int n) {
    if (n == highlightedButton_) return;
    if (highlightedButton_ >= 1 && highlightedButton_ <= 6) banner_.button(highlightedButton_).setHighlighted(false);
    if (n >= 1 && n <= 6) banner_.button(n).setHighlighted(true);
    highlightedButton_ = n;
}

void TnavForm::HighlightTab(int tab) {
    if (tab == highlightedTab_) return;
    highlightedTab_ = tab;
    paintTabs();
}

void TnavForm::paintTabs() {
    // White tabs with black captions; once a tab is highlighted, the active one is drawn lit with red
    // text, and a highlighted tab that is not the active one is lit with blue text.
    const int active = tabs_.get_current_page();
    for (int t = 0; t < tabs_.get_n_pages(); ++t) {
        Gtk::Widget* label = tabs_.get_tab_label(*tabs_.get_nth_page(t));
        if (label == nullptr || label->get_parent() == nullptr) continue;
        auto style = label->get_parent()->get_style_context();
        style->remove_class("vlm-lit-active");
        style->remove_class("vlm-lit-other");
        if (highlightedTab_ < 0) continue;
        if (t == active) style->add_class("vlm-lit-active");
        else if (t == highlightedTab_) style->add_class("vlm-lit-other");
    }
}

void TnavForm::HighlightCloseButton(bool on) {
    const int view = CurrentView();
    if (view > 0 && browsers_.Get(view).closeButton != nullptr)
        static_cast<ImageButton*>(browsers_.Get(view).closeButton)->setHighlighted(on);
}

void TnavForm::sendKeyToPage(guint keyval) {
    // Straight to the page's widget: a key the navigator types itself is not a command.
    GtkWidget* target = browsers_.Get(CurrentView()).browser->widget();
    GdkWindow* window = gtk_widget_get_window(target);
    if (window == nullptr) return;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
        code = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_widget_event(target, event);
        gdk_event_free(event);
    }
}

void TnavForm::clickAt(int x, int y) {
    GtkWidget* target = browsers_.Get(CurrentView()).browser->widget();
    GdkWindow* window = gtk_widget_get_window(target);
    if (window == nullptr) return;
    int originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    const int width = gtk_widget_get_allocated_width(target), height = gtk_widget_get_allocated_height(target);
    const double localX = std::clamp(x - originX, 0, std::max(width - 1, 0));
    const double localY = std::clamp(y - originY, 0, std::max(height - 1, 0));
    GdkDisplay* display = gdk_window_get_display(window);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.button = 1;
        event->button.x = localX;
        event->button.y = localY;
        event->button.x_root = x;
        event->button.y_root = y;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
        gtk_widget_event(target, event);
        gdk_event_free(event);
    }
}

void TnavForm::HitSpace() {
    hitSpace_ = true;
    LogWrite("TnavForm.HitSpace.begin");
    sendKeyToPage(GDK_KEY_space);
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
    gdk_event_handler_set(&passOn, nullptr, nullptr);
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
        } else if (code == vk::F3 || code == vk::F8) {
            if (code == vk::F8) LogWrite("TnavForm.MyMessageHandler.MediaBib.show");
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
                    pointerMoved(static_cast<int>(event->motion.x_root), static_cast<int>(event->motion.y_root));
                    handled = wasHidden && pointerVisible_;
                }
                break;
            default: break;
        }
    });
    return handled;
}

}  // namespace vlm::shell
