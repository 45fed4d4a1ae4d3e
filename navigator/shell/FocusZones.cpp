/*
 * Turns remote commands into highlight moves between the page, the banner's six buttons, the tab
 * strip and the close button, and asks the window, through CommandHost, to do the actual painting
 * and page work. FocusZones keeps the current zone, the highlighted button (1 to 6, -1 for none)
 * and the highlighted tab (-1 for none). run dispatches each command. Directions and OK go to
 * direction, which acts according to the zone. The other commands move to a zone or call the host.
 * When the highlight changes zone, the code first clears the old zone's highlight, then sets the
 * zone, then lights the new one.
 */
#include "navigator/shell/FocusZones.h"

#include <string>

#include "navigator/shell/RemoteCommands.h"

namespace vlm::shell {

void FocusZones::run(int code) {
    // The zone is read once, before any branch can change it.
    const bool pageZone = zone == FocusZone::Page;
    switch (code) {
        case MSG_VLM_LM_LEFT:
        case MSG_VLM_LM_UP:
        case MSG_VLM_LM_RIGHT:
        case MSG_VLM_LM_DOWN:
        case MSG_VLM_LM_ACTION:
            direction(code);
            break;
        case MSG_VLM_LM_SHEET:
            // The sheet command clears the page's own highlight when leaving the page. It then
            // goes to the browser when the tab strip is hidden, otherwise to the strip.
            if (pageZone) host_.clearPageHighlight();
            if (!host_.tabsShown())
                host_.focusBrowser();
            else
                toTabs();
            break;
        case MSG_VLM_LM_Bandeau:
            toBanner();
            break;
        case MSG_VLM_LM_BROWSER:
            host_.focusBrowser();
            break;
        case MSG_VLM_LM_KEYBOARD:
            if (!host_.openKeyboard()) host_.trace("TnavForm.OpenKeyboard : no on-screen keyboard");
            break;
        case MSG_VLM_LM_VOLUMEUP:
        case MSG_VLM_LM_VOLUMEDOWN:
            // The volume keys act only while the page holds the highlight. A navigator page gets
            // the command's script; any other page steps its highlighted list box.
            if (!pageZone) break;
            if (host_.navigatorPage())
                host_.pageCall(commandPageCall(code));
            else
                host_.stepListBox(code);
            break;
        case MSG_VLM_LM_HOME:
            // bannerActionTraced brackets each action with Begin and End trace lines carrying the
            // given name.
            bannerActionTraced("ActionFocusHome", 1);
            break;
        case MSG_VLM_LM_NEXT:
            bannerActionTraced("ActionFocusNext", 4);
            break;
        case MSG_VLM_LM_BACK:
            bannerActionTraced("ActionFocusBack", 3);
            break;
        case MSG_VLM_LM_CLOSE_POPUP:
            host_.closeCurrentTab();
            break;
        case MSG_VLM_LM_REFRESH:
            bannerActionTraced("ActionFocusRefresh", 6);
            break;
        case MSG_VLM_LM_WEB_STOP:
            bannerActionTraced("ActionFocusWebStop", 0);
            break;  // traces only
        case MSG_VLM_LM_TOGGLEBANNER:
            host_.toggleBanner();
            break;
        case MSG_VLM_LM_LOGOHOMEPOS:
            if (pageZone && host_.navigatorPage()) host_.showLogoMessage();
            break;
        default:
            // Any other code runs a page script only when commandPageCall gives one for it, the
            // page holds the highlight and the page is a navigator page; otherwise the code is
            // ignored.
            if (!commandPageCall(code).empty() && pageZone && host_.navigatorPage())
                host_.pageCall(commandPageCall(code));
            break;
    }
}

void FocusZones::bannerActionTraced(const char* name, int action) {
    host_.trace(std::string(name) + ".Begin");
    host_.runBannerAction(action);
    host_.trace(std::string(name) + ".End");
}

void FocusZones::direction(int code) {
    // Each zone reads the same four directions and OK differently. Up in the banner does nothing.
    switch (zone) {
        case FocusZone::Page:
            host_.pageDirection(code);
            break;
        case FocusZone::Banner:
            if (code == MSG_VLM_LM_LEFT)
                bannerPrevious();
            else if (code == MSG_VLM_LM_RIGHT)
                bannerNext();
            else if (code == MSG_VLM_LM_DOWN) {
                // The button highlight is cleared before the zone changes, and the strip starts at
                // tab 0.
                highlightButton(-1);
                zone = FocusZone::Tabs;
                highlightTab(0);
            } else if (code == MSG_VLM_LM_ACTION) {
                // OK runs whichever button is highlighted, -1 included.
                host_.runBannerAction(button_);
            }
            break;
        case FocusZone::Tabs:
            if (code == MSG_VLM_LM_LEFT)
                tabPrevious();
            else if (code == MSG_VLM_LM_RIGHT)
                tabNext();
            else if (code == MSG_VLM_LM_UP) {
                highlightTab(-1);
                zone = FocusZone::Banner;
                highlightButton(1);
            } else if (code == MSG_VLM_LM_DOWN) {
                toCloseButton();
            } else {
                // Any code not handled above (OK) shows the highlighted tab when it is in range,
                // then repaints the strip.
                if (tab_ >= 0 && tab_ < host_.tabCount()) host_.showTab(tab_);
                host_.paintTabs(tab_);
            }
            break;
        case FocusZone::CloseButton:
            // Left or up returns to tab 0; right or down tries to enter the page; any other code
            // closes the current tab.
            if (code == MSG_VLM_LM_LEFT || code == MSG_VLM_LM_UP) {
                zone = FocusZone::Tabs;
                highlightCloseButton(false);
                highlightTab(0);
            } else if (code == MSG_VLM_LM_RIGHT || code == MSG_VLM_LM_DOWN) {
                enterPage();
            } else {
                host_.closeCurrentTab();
            }
            break;
    }
}

// On a navigator page the banner highlight does not move. Stepping back wraps: 1 or any smaller
// value (-1 included) goes to 6.
void FocusZones::bannerPrevious() {
    if (host_.navigatorPage()) return;
    highlightButton(button_ <= 1 ? 6 : button_ - 1);
}

void FocusZones::bannerNext() {
    if (host_.navigatorPage()) return;
    // Stepping forward wraps, and a missing highlight starts at 1. Examples: -1 gives 1, 3 gives
    // 4, 6 gives 1.
    highlightButton(button_ >= 6 || button_ < 1 ? 1 : button_ + 1);
}

void FocusZones::tabPrevious() {
    // Left from the first tab leaves the strip for banner button 1.
    if (tab_ > 0) {
        highlightTab(tab_ - 1);
        return;
    }
    highlightTab(-1);
    zone = FocusZone::Banner;
    highlightButton(1);
}

void FocusZones::tabNext() {
    // Right from the last tab, or with no tab highlighted, goes to the close button. With 3 tabs,
    // tab 2 goes to the close button.
    if (tab_ >= 0 && tab_ < host_.tabCount() - 1) {
        highlightTab(tab_ + 1);
        return;
    }
    toCloseButton();
}

void FocusZones::highlightButton(int n) {
    // Equal values return early, so nothing is repainted. Only values in 1..6 are painted, so
    // passing -1 just unlights the old button.
    if (n == button_) return;
    if (button_ >= 1 && button_ <= 6) host_.paintBannerButton(button_, false);
    if (n >= 1 && n <= 6) host_.paintBannerButton(n, true);
    button_ = n;
}

void FocusZones::highlightTab(int tab) {
    // paintTabs receives the new index, -1 meaning none; a repeated value is not repainted.
    if (tab == tab_) return;
    tab_ = tab;
    host_.paintTabs(tab_);
}

void FocusZones::highlightCloseButton(bool on) {
    host_.paintCloseButton(on);
}

void FocusZones::enterPageZone() {
    highlightTab(-1);
    highlightButton(-1);
    highlightCloseButton(false);
    zone = FocusZone::Page;
}

void FocusZones::toBanner() {
    host_.trace("ActionFocusBandeau.Begin");
    // On a navigator page, the page moves its own highlight to the banner through its script. The
    // method then returns without changing the zone and without the End trace.
    if (zone == FocusZone::Page) {
        if (host_.navigatorPage()) {
            host_.pageCall("delphiMsg_NAVGotoBanner()");
            return;
        }
        host_.clearPageHighlight();
    } else if (zone == FocusZone::Tabs) {
        highlightTab(-1);
    }
    highlightButton(1);
    zone = FocusZone::Banner;
    host_.trace("ActionFocusBandeau.End");
}

void FocusZones::toTabs() {
    zone = FocusZone::Tabs;
    // The shown tab, not the last highlighted one, takes the highlight.
    highlightTab(host_.currentTab());
}

void FocusZones::toCloseButton() {
    zone = FocusZone::CloseButton;
    highlightTab(-1);
    highlightCloseButton(true);
}

void FocusZones::enterPage() {
    // Until the page reports its document complete, nothing happens and the close button stays
    // highlighted.
    if (!host_.pageReady()) return;
    enterPageZone();
    host_.focusPage();
    host_.selectFirstOnPage();
}

}  // namespace vlm::shell
