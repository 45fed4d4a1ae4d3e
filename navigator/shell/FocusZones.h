#pragma once
// Where the remote's highlight is — on the page, the banner's buttons, the tab strip or the close
// button — and what each remote command does there. The window paints and runs the page work; the
// rules live here, away from any toolkit.

#include <string_view>

namespace vlm::shell {

enum class FocusZone { Page, Banner, Tabs, CloseButton };

// What the rules ask of the window.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual void trace(std::string_view line) = 0;

    // The shown page.
    virtual bool navigatorPage() = 0;                    // one of the service's own pages
    virtual void pageCall(std::string_view script) = 0;  // runs a page function in it
    virtual void pageDirection(int code) = 0;            // a direction or OK by the page's own rules
    virtual void clearPageHighlight() = 0;
    virtual bool pageReady() = 0;            // its document is complete
    virtual void focusPage() = 0;            // the view takes the input focus
    virtual void selectFirstOnPage() = 0;    // highlights the page's first element in view
    virtual void focusBrowser() = 0;         // the browser command: the page, pointer parked
    virtual void stepListBox(int code) = 0;  // the volume keys on a highlighted list box

    // The tab strip.
    virtual bool tabsShown() = 0;
    virtual int tabCount() = 0;
    virtual int currentTab() = 0;
    virtual void showTab(int tab) = 0;
    virtual void closeCurrentTab() = 0;

    // Painting the highlight.
    virtual void paintBannerButton(int n, bool lit) = 0;
    virtual void paintTabs(int highlighted) = 0;
    virtual void paintCloseButton(bool lit) = 0;

    // The rest of the window.
    virtual void runBannerAction(int n) = 0;
    virtual void toggleBanner() = 0;
    virtual bool openKeyboard() = 0;  // false when there is no on-screen keyboard
    virtual void showLogoMessage() = 0;
};

class FocusZones {
public:
    explicit FocusZones(CommandHost& host) : host_(host) {}

    FocusZone zone = FocusZone::Page;
    int highlightedButton() const { return button_; }
    int highlightedTab() const { return tab_; }

    // A command (1 to 31) once its trace line is written.
    void run(int code);

    void highlightButton(int n);  // 1 to 6; anything else: none
    void highlightTab(int tab);   // -1: none
    void highlightCloseButton(bool on);
    // The page takes the highlight: the banner, the tabs and the close button give theirs up.
    void enterPageZone();
    void toBanner();  // the banner command
    void toTabs();    // the tab strip with the shown tab highlighted
    void toCloseButton();
    void enterPage();  // from the close button: the page, its first element highlighted

private:
    void direction(int code);
    void bannerActionTraced(const char* name, int action);
    void bannerPrevious();
    void bannerNext();
    void tabPrevious();
    void tabNext();

    CommandHost& host_;
    int button_ = -1;
    int tab_ = -1;
};

}  // namespace vlm::shell
