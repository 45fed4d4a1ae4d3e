// The drop-down menus and their actions without a window: what each action asks of the window, in
// order, with the message hook off around the modal dialogs.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "navigator/shell/ShellMenus.h"

namespace vlm::shell {
namespace {

struct Host : MenuActionHost {
    bool navigatorPage = false;
    // An empty value stands for a dialog the user cancelled.
    std::optional<std::string> address, listToOpen, listToSave;
    std::vector<std::string> calls;

    // Recorded so the tests can check that the hook goes off before each modal dialog and back on
    // after it.
    void setHook(bool on) override { calls.push_back(on ? "hook on" : "hook off"); }
    std::optional<std::string> askAddress() override {
        calls.push_back("address dialog");
        return address;
    }
    void showAboutBox() override { calls.push_back("about box"); }
    void showOptions() override { calls.push_back("options"); }
    void showAddToLibrary() override { calls.push_back("add to library"); }
    void showClearLibrary() override { calls.push_back("clear library"); }
    std::optional<std::string> chooseListToOpen() override {
        calls.push_back("open chooser");
        return listToOpen;
    }
    std::optional<std::string> chooseListToSave() override {
        calls.push_back("save chooser");
        return listToSave;
    }
    void loadPlayList(const std::string& file) override { calls.push_back("load " + file); }
    void savePlayList(const std::string& file) override { calls.push_back("save " + file); }
    void selectMainTableSet() override { calls.push_back("main set"); }
    void openInNewTab(const std::string& a) override { calls.push_back("tab " + a); }
    void closeMainWindow() override { calls.push_back("close"); }
    // Not recorded, because it is only a question; it decides between calling the page and opening
    // a dialog.
    bool currentPageIsNavigatorPage() override { return navigatorPage; }
    void callMainPage(const std::string& script) override { calls.push_back("page " + script); }
};

TEST(MenuActions, EachActionAsksTheWindowForWhatItNeeds) {
    // Each case holds its own Host by value, so calls from one case never reach another.
    struct Case {
        const char* action;
        Host host;
        std::vector<std::string> calls;
    };
    Host typed, onNavigatorPage, chosen;
    typed.address = "https://example.org/";
    onNavigatorPage.navigatorPage = true;
    chosen.listToOpen = "C:\\listes\\soir.m3u";
    chosen.listToSave = "C:\\listes\\newlist.m3u";
    // For example, AcBrowseUrl with no address typed still turns the hook back on but opens no
    // tab, and AcLoadPlayList that is cancelled stops after the chooser.
    const std::vector<Case> cases = {
        {"AcBrowseUrl", typed, {"hook off", "address dialog", "hook on", "tab https://example.org/"}},
        {"AcBrowseUrl", {}, {"hook off", "address dialog", "hook on"}},
        {"AcLoadPlayList", chosen, {"open chooser", "load C:\\listes\\soir.m3u"}},
        {"AcLoadPlayList", {}, {"open chooser"}},
        {"AcSavePlayList", chosen, {"save chooser", "save C:\\listes\\newlist.m3u"}},
        {"FileExit1", {}, {"close"}},
        {"AcAddToMediaBib",
         {},
         {"hook off", "main set", "add to library", "hook on", "page delphiMsg_MBHardDiskParsing()"}},
        {"AcDeleteMediaBib", {}, {"clear library"}},
        {"AcZuzorizIdudoduvoOption", {}, {"hook off", "options", "hook on"}},
        {"acMettreaJour", onNavigatorPage, {"page delphiMsg_UpdateNavigator()"}},
        {"acMettreaJour", {}, {}},
        {"AcAbout", onNavigatorPage, {"page delphiMsg_AboutBox()"}},
        {"AcAbout", {}, {"hook off", "about box", "hook on"}},
        {"AcForum", {}, {}},
    };
    // Copied because cases is const while the host must record calls.
    for (Case c : cases) {
        SCOPED_TRACE(c.action);
        // runMenuAction is true for any name it knows, even an action like AcForum that asks
        // nothing of the host.
        EXPECT_TRUE(runMenuAction(c.action, c.host));
        EXPECT_EQ(c.host.calls, c.calls);
    }
    Host host;
    // An unknown name is reported as false rather than ignored.
    EXPECT_FALSE(runMenuAction("AcNothing", host));
}

// Every item of the menus runs an action the window knows, so no item can do nothing by a typo.
TEST(MenuActions, EveryMenuItemHasItsAction) {
    // Collects each menu's items and one level of submenus.
    std::vector<const MenuItem*> items;
    for (const Menu& menu : shellMenus())
        for (const MenuItem& i : menu.items) {
            items.push_back(&i);
            for (const MenuItem& sub : i.submenu) items.push_back(&sub);
        }
    for (const MenuItem* i : items) {
        // Items with no action are skipped.
        if (i->action.empty()) continue;
        // A fresh Host per item, so each action sees every dialog cancelled.
        Host host;
        EXPECT_TRUE(runMenuAction(i->action, host)) << i->action;
    }
}

TEST(MenuCaptions, TheLanguageTableNamesTheMenusWithTheBuiltInTextsAsFallback) {
    const std::map<std::string, std::string> english = {{"K00001", "File"}, {"K00016", "Open an address"}};
    // Answers from the table when it has the identifier, otherwise with the built-in text it was
    // given.
    const LangText langText = [&](std::string_view ident, std::string_view fallback) {
        const auto it = english.find(std::string(ident));
        return it == english.end() ? std::string(fallback) : it->second;
    };
    const Menu& file = shellMenus().front();
    EXPECT_EQ(menuCaption(file.ident, file.caption, langText), "File");
    EXPECT_EQ(menuCaption(file.items[0].ident, file.items[0].caption, langText), "Open an address");
    const Menu& library = shellMenus()[1];
    // The library menu's identifier is not in the table, so its built-in French caption is kept.
    EXPECT_EQ(menuCaption(library.ident, library.caption, langText), "Bibliothèque");
    // With no language function at all, the built-in caption is used.
    EXPECT_EQ(menuCaption(file.ident, file.caption, nullptr), "Fichier");
    EXPECT_FALSE(shellMenus()[3].visible);  // the favourites
}

TEST(MenuCaptions, AccessKeysMarkedWithAnAmpersandBecomeTheToolkitsUnderline) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Quitter", "_Quitter"}, {"Save && quit", "Save & quit"},
        {"a_b", "a__b"},          {"Ouvrir une URL", "Ouvrir une URL"},
        {"end&", "end"},
    };
    // A single & becomes GTK's mnemonic underscore, && a literal &, a literal _ is doubled so it
    // is not taken as a mnemonic, and a trailing & is dropped.
    for (const auto& [caption, shown] : cases) EXPECT_EQ(toolkitCaption(caption), shown) << caption;
}

}  // namespace
}  // namespace vlm::shell
