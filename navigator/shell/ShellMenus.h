#pragma once
// The drop-down menus for mouse users and what their actions do, without the toolkit: the window
// draws the menus from this table and runs an action through its host.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlm::shell {

struct MenuItem {
    std::string_view caption;  // as built in; empty for a separator
    std::string_view action;   // the action it runs; empty for none
    std::string_view ident;    // its language text, "" for none
    std::vector<MenuItem> submenu = {};
    bool visible = true;
};

struct Menu {
    std::string_view caption;
    std::string_view ident;
    std::vector<MenuItem> items;
    bool visible = true;
};

// The menu bar in its order, with the built-in captions.
const std::vector<Menu>& shellMenus();

// The caption to show: the language table's text for the ident, else the built-in caption.
using LangText = std::function<std::string(std::string_view ident, std::string_view fallback)>;
std::string menuCaption(std::string_view ident, std::string_view caption, const LangText& langText);
// A caption as the toolkit takes it: the captions mark their access key with "&" ("&Quitter", "&&" for
// the sign itself), the toolkit with "_".
std::string toolkitCaption(std::string_view caption);

// What the actions need from the window.
class MenuActionHost {
public:
    virtual ~MenuActionHost() = default;
    // The application-wide message hook, off while a modal dialog is open.
    virtual void setHook(bool on) = 0;
    // Modal dialogs; the address dialog answers the address when closed with OK.
    virtual std::optional<std::string> askAddress() = 0;
    virtual void showAboutBox() = 0;
    virtual void showOptions() = 0;
    virtual void showAddToLibrary() = 0;
    virtual void showClearLibrary() = 0;
    // File choosers for play lists (M3U); nothing when cancelled.
    virtual std::optional<std::string> chooseListToOpen() = 0;
    virtual std::optional<std::string> chooseListToSave() = 0;
    virtual void loadPlayList(const std::string& file) = 0;  // appended, no page callback
    virtual void savePlayList(const std::string& file) = 0;  // no page callback
    virtual void selectMainTableSet() = 0;
    virtual void openInNewTab(const std::string& address) = 0;
    virtual void closeMainWindow() = 0;
    virtual bool currentPageIsNavigatorPage() = 0;
    virtual void callMainPage(const std::string& script) = 0;
};

// Hook off for the length of a modal dialog, on again however it ends.
class HookOff {
public:
    explicit HookOff(MenuActionHost& host) : host_(host) { host_.setHook(false); }
    ~HookOff() { host_.setHook(true); }
    HookOff(const HookOff&) = delete;
    HookOff& operator=(const HookOff&) = delete;

private:
    MenuActionHost& host_;
};

// Runs the named action; false for a name no action has.
bool runMenuAction(std::string_view action, MenuActionHost& host);

}  // namespace vlm::shell
