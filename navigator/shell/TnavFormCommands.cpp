// Remote commands on the main window: receiving them, the focus zones (page, banner, tabs, close
// button), the banner actions and the banner and tab highlights.
#include <gtkmm.h>

#include <algorithm>
#include <utility>

#include "navigator/shell/RemoteCommands.h"
#include "navigator/shell/ShellGeometry.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/spatial/FocusMovement.h"

// Xlib's macros clash with the toolkit's names: it comes last.
#include <gdk/gdkx.h>

#include "platform/x11/WindowMessage.h"

namespace vlm::shell {

namespace {

// Commands that arrive while one runs (inside a wait of its own) wait their turn; beyond this many the
// newest are dropped, so that a flood cannot grow without end.
constexpr size_t kMaxQueuedCommands = 64;
constexpr size_t kMaxHeldCommands = 8;

// What the direction commands on the page need from the window.
class PageFocus : public spatial::ShellFocus {
public:
    PageFocus(TnavForm& form, int view) : form_(form), view_(view) {}
    void execScript(std::string_view script) override { form_.execScript(view_, script); }
    bool popupTabsShown() override { return form_.tabs().get_visible(); }
    void focusCloseButton() override { form_.zones_.toCloseButton(); }
    void focusTabs() override { form_.zones_.toTabs(); }
    void ActionFocusBandeau() override { form_.zones_.toBanner(); }

private:
    TnavForm& form_;
    int view_;
};

GdkFilterReturn onXEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* form = static_cast<TnavForm*>(data);
    const auto message =
        platform::windowMessageOf(gdk_x11_get_default_xdisplay(), *static_cast<XEvent*>(xevent));
    if (!message) return GDK_FILTER_CONTINUE;
    form->windowMessage(message->message, message->wParam, message->lParam);
    return GDK_FILTER_REMOVE;
}

}  // namespace

void TnavForm::listenForWindowMessages() {
    gdk_window_add_filter(get_window()->gobj(), &onXEvent, this);
}

void TnavForm::closeDialogs() {
    // Each one answers as its close button would, so that whatever waits on it (a bridge call among
    // them) ends.
    while (Gtk::Window* dialog = modalDialog()) {
        if (auto* box = dynamic_cast<Gtk::Dialog*>(dialog)) box->response(Gtk::RESPONSE_DELETE_EVENT);
        dialog->hide();
    }
}

bool TnavForm::closeRequestOverDialogs() {
    if (modalDialog() == nullptr) return false;
    LogWrite("TnavForm.FormCloseQuery : the dialogs in front are closed first");
    closeDialogs();
    // Then the request is handled as any other, once the waits the dialogs held have ended.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { on_delete_event(nullptr); }, *this));
    return true;
}

void TnavForm::windowMessage(long message, long wParam, long lParam) {
    guarded([&] {
        if (message == navigatorwindow::kCommandLineMessage) {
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
        remoteCommand(static_cast<int>(lParam));
    });
}

void TnavForm::remoteCommand(int code) {
    if (commandToDialog(code)) return;
    if (keyboardOpen && !keyboardReady_) {
        // The keyboard is being made (its opening runs the main loop): the command waits for it,
        // never reaching a keyboard without its window.
        if (keyboardWaiting_.size() < kMaxHeldCommands)
            keyboardWaiting_.push_back(code);
        else
            LogWrite("TnavForm.WndProc: keyboard opening, command " + std::to_string(code) + " dropped");
        return;
    }
    if (keyboardOpen && clavier_) {
        // The on-screen keyboard takes every command while it is open.
        clavier_->clavier().WndProc(code);
        return;
    }
    if (commandDepth_ > 0) {
        if (queued_.size() < kMaxQueuedCommands)
            queued_.push_back(code);
        else
            LogWrite("TnavForm.WndProc: too many commands waiting, command " + std::to_string(code) +
                     " dropped");
        return;
    }
    RunCommand(code);
    runQueued();
}

void TnavForm::runQueued() {
    while (!queued_.empty() && commandDepth_ == 0) {
        const int code = queued_.front();
        queued_.pop_front();
        // Routed again: the command before it may have opened the keyboard or a dialog.
        guarded([&] { remoteCommand(code); });
    }
}

void TnavForm::holdCommand(int view, int code) {
    // A page between two documents has nothing to move on: asked now, it answers with an error or
    // only after seconds, and the press is lost. The presses wait for that page, a few of them.
    const web::BrowserView* browser = browsers_.Get(view).browser.get();
    if (browser != heldFor_) held_.clear();
    heldFor_ = browser;
    if (held_.size() >= kMaxHeldCommands) {
        LogWrite("TnavForm.RunCommand: page loading, command " + std::to_string(code) + " dropped");
        return;
    }
    held_.push_back(code);
    LogWrite("TnavForm.RunCommand: page loading, command " + std::to_string(code) + " waits for it");
}

void TnavForm::releaseHeldCommands() {
    if (held_.empty()) return;
    // They run after the completion has been handled, and only where they were meant to go.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            const web::BrowserView* current = browsers_.Get(CurrentView()).browser.get();
            if (held_.empty() || (heldFor_ == current && current->readyState() != 4)) return;  // not yet
            std::deque<int> codes;
            codes.swap(held_);
            const bool stillMeant = focusZone == FocusZone::Page && heldFor_ == current;
            heldFor_ = nullptr;
            if (!stillMeant) return;
            for (int code : codes) queued_.push_back(code);
            runQueued();
        },
        *this));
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
    zones_.run(code);
}

void TnavForm::pageDirection(int code) {
    const int view = CurrentView();
    TvlmBrowserListItem& item = browsers_.Get(view);
    if (item.browser->readyState() != 4) {
        holdCommand(view, code);
        return;
    }
    PageFocus shell(*this, view);
    const platform::TraceFn trace = [this](std::string_view l) { LogWrite(l); };
    const spatial::FocusTarget target{*item.list, *item.agent, shell, trace};
    if (code == MSG_VLM_LM_LEFT)
        spatial::WebBrowserFocusLeft(target);
    else if (code == MSG_VLM_LM_RIGHT)
        spatial::WebBrowserFocusRight(target);
    else if (code == MSG_VLM_LM_UP)
        spatial::WebBrowserFocusUp(target);
    else if (code == MSG_VLM_LM_DOWN)
        spatial::WebBrowserFocusDown(target);
    else
        ActionFocusAction();
}

void TnavForm::clearPageHighlight() {
    spatial::ClearHighlight(CurrentList());
}

bool TnavForm::pageReady() {
    return browsers_.Get(CurrentView()).browser->readyState() == 4;
}

void TnavForm::selectFirstOnPage() {
    TvlmBrowserListItem& item = browsers_.Get(CurrentView());
    spatial::SelectDown(*item.list, spatial::visibleRectOf(*item.agent), nullptr);
}

void TnavForm::stepListBox(int code) {
    if (CurrentList().HighlightedKind == "SELECT")
        browsers_.Get(CurrentView())
            .browser->typeKey(code == MSG_VLM_LM_VOLUMEUP ? GDK_KEY_Right : GDK_KEY_Left);
}

void TnavForm::openOnScreenKeyboard() {
    if (keyboardOpen) return;
    keyboard::KeyboardOwner owner;
    owner.trace = [this](std::string_view line) { LogWrite(line); };
    owner.langText = langTextFn();
    owner.language = settings_.languageCode;
    owner.openAddress = [this](const std::string& address) { openInNewTab(address); };
    owner.setFieldValue = [this](const std::string& value) {
        if (spatial::VlmHtmlListItem* field = CurrentList().Highlighted)
            spatial::SetFieldValue(*field, value);
    };
    owner.closed = [this] {
        keyboardOpen = false;
        installMessageHook();
        // Freed after the handler that closed it has returned.
        closedKeyboard_ = std::move(clavier_);
        keyboardFree_ = Glib::signal_idle().connect([this] {
            closedKeyboard_.reset();
            return false;
        });
    };
    clavier_ = std::make_unique<keyboard::Tclavier>(std::move(owner), env_.registry);
    keyboardOpen = true;
    keyboardReady_ = false;
    keyboard::Mode mode = keyboard::Mode::Address;
    std::string value;
    spatial::VlmHtmlList& list = CurrentList();
    if (list.Highlighted) {
        spatial::RefreshFieldValue(*list.Highlighted);
        if (spatial::hasValue(*list.Highlighted)) {
            mode = keyboard::Mode::Field;
            value = list.Highlighted->Value;
        }
    }
    ShowMouseCursor();
    removeMessageHook();
    clavier_->set_transient_for(*this);
    clavier_->open(mode, value);
    keyboardReady_ = true;
    // What came while it opened goes where it would have gone, in order.
    for (const int code : std::exchange(keyboardWaiting_, {})) remoteCommand(code);
}

bool TnavForm::openKeyboard() {
    if (!OpenKeyboard) return false;
    OpenKeyboard();
    return true;
}

void TnavForm::showLogoMessage() {
    Gtk::MessageDialog box(*this, "Il faut mettre ici le code pour se positionner sur le logo Home");
    box.run();
}

void TnavForm::focusCurrentView() {
    gtk_widget_grab_focus(browsers_.Get(CurrentView()).browser->widget());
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
    zones_.toBanner();
}

void TnavForm::ActionFocusBrowser() {
    if (!pageReady()) return;
    LogWrite("ActionFocusBrowser.Begin");
    auto focusSteps = [&] {
        enterPageZone();
        focusCurrentView();
    };
    focusSteps();
    selectFirstOnPage();
    HideMouseCursor();
    browsers_.Get(CurrentView())
        .browser->clickAt(get_screen()->get_width(), 10);  // where the hidden pointer is parked
    focusSteps();
    LogWrite("ActionFocusBrowser.End");
}

void TnavForm::RunBannerAction(int n) {
    web::BrowserView& view = *browsers_.Get(CurrentView()).browser;
    switch (n) {
        case 1:
        case 2:
            ShowMainView(true);
            launch_.pending = n == 1 ? "/SE" : "/PL";
            RunLaunchSwitch();
            break;
        case 3:
            if (tabs_.get_visible()) {
                if (webkit_web_view_can_go_back(view.webView())) webkit_web_view_go_back(view.webView());
            } else {
                // The navigator's own page in front has no history to go back in: it hears the remote's
                // Back as the Back key any web page knows, and goes back among its own screens.
                execScript(CurrentView(),
                           "(document.activeElement || document).dispatchEvent(new KeyboardEvent('keydown', "
                           "{key: 'BrowserBack', bubbles: true, cancelable: true}))");
            }
            break;
        case 4:
            if (tabs_.get_visible() && webkit_web_view_can_go_forward(view.webView()))
                webkit_web_view_go_forward(view.webView());
            break;
        case 6:
            Wb1Refresh(CurrentView());
            break;
        default:
            break;  // 5, stop: no browser operation
    }
}

void TnavForm::TOGGLEBANNER() {
    if (bannerToggled_)
        banner_.hide();
    else
        banner_.show();
    bannerToggled_ = !bannerToggled_;
}

void TnavForm::paintTabs() {
    // White tabs with black captions; once a tab is highlighted, the active one is drawn lit with red
    // text, and a highlighted tab that is not the active one is lit with blue text.
    const int active = tabs_.get_current_page();
    for (int t = 0; t < tabs_.get_n_pages(); ++t) {
        Gtk::Widget* caption = tabs_.get_tab_label(*tabs_.get_nth_page(t));
        if (caption == nullptr) continue;
        auto style = caption->get_style_context();
        style->remove_class("vlm-lit-active");
        style->remove_class("vlm-lit-other");
        if (zones_.highlightedTab() < 0) continue;
        if (t == active)
            style->add_class("vlm-lit-active");
        else if (t == zones_.highlightedTab())
            style->add_class("vlm-lit-other");
    }
}

void TnavForm::paintCloseButton(bool on) {
    const int view = CurrentView();
    if (view > 0 && browsers_.Get(view).closeButton != nullptr)
        static_cast<ImageButton*>(browsers_.Get(view).closeButton)->setHighlighted(on);
}

}  // namespace vlm::shell
