/*
 * Drives FocusZones through a fake CommandHost and checks where the highlight lands and which host
 * calls each remote command causes. Window logs each host call with a visible effect as a string
 * in did, keeps lit banner buttons in litButtons and the close button's light in closeLit, and
 * answers the zone rules' questions from plain flags. where() folds the zone and its one lit item
 * into a string, so each step of a walk is compared with one expectation. Tests either set zone by
 * hand or call the zone-entry methods to start from a chosen place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator/shell/FocusZones.h"
#include "navigator/shell/RemoteCommands.h"

namespace vlm::shell {
namespace {

// A window reduced to what the zone rules see and do: a web page (or a navigator page) and a few tabs.
struct Window : CommandHost {
    // The defaults describe a ready web page with tabs shown; tests flip navigator or ready to
    // reach the other branches.
    bool navigator = false, tabs = true, ready = true;
    // Three tabs numbered 0 to 2, the first shown; showTab only moves shownTab, and paintTabs
    // draws nothing.
    int tabCountValue = 3, shownTab = 0;
    // Ordered log of host actions; tests compare it whole or check only its first entry.
    std::vector<std::string> did;
    std::vector<int> litButtons;

    void trace(std::string_view) override {}
    bool navigatorPage() override { return navigator; }
    void pageCall(std::string_view script) override { did.push_back("page " + std::string(script)); }
    void pageDirection(int code) override { did.push_back("page direction " + std::to_string(code)); }
    void clearPageHighlight() override { did.push_back("clear page"); }
    bool pageReady() override { return ready; }
    void focusPage() override {}
    void selectFirstOnPage() override { did.push_back("select first"); }
    void focusBrowser() override { did.push_back("browser"); }
    void stepListBox(int code) override { did.push_back("list box " + std::to_string(code)); }
    bool tabsShown() override { return tabs; }
    int tabCount() override { return tabCountValue; }
    int currentTab() override { return shownTab; }
    void showTab(int tab) override { shownTab = tab; }
    void closeCurrentTab() override { did.push_back("close tab"); }
    // Lighting appends the number and unlighting erases every copy of it, so the size of
    // litButtons counts the lit banner buttons.
    void paintBannerButton(int n, bool lit) override {
        if (lit)
            litButtons.push_back(n);
        else
            std::erase(litButtons, n);
    }
    void paintTabs(int) override {}
    void paintCloseButton(bool lit) override { closeLit = lit; }
    void runBannerAction(int n) override { did.push_back("banner " + std::to_string(n)); }
    void toggleBanner() override { did.push_back("toggle banner"); }
    bool openKeyboard() override { return false; }
    void showLogoMessage() override { did.push_back("logo"); }
    bool closeLit = false;
};

// Where the highlight is: the zone and the one thing lit in it.
std::string where(const FocusZones& z, const Window& w) {
    // Banner and Tabs read the lit item from FocusZones itself, while the close button's light
    // comes from the fake, so the close zone without a lit button shows as "close (unlit)".
    switch (z.zone) {
        case FocusZone::Page:
            return "page";
        case FocusZone::Banner:
            return "button " + std::to_string(z.highlightedButton());
        case FocusZone::Tabs:
            return "tab " + std::to_string(z.highlightedTab());
        case FocusZone::CloseButton:
            return w.closeLit ? "close" : "close (unlit)";
    }
    // Reached only if zone holds a value outside the four cases.
    return "";
}

TEST(FocusZones, TheArrowsWalkTheBannerTheTabsAndTheCloseButtonOnAWebPage) {
    Window w;
    FocusZones z(w);
    // Each pair is a command and where the highlight must be after it: the banner command lights
    // button 1, LEFT wraps to button 6 and RIGHT wraps back, DOWN enters the tabs at tab 0, RIGHT
    // walks tabs 1 and 2 and then the close button, LEFT from there lands on tab 0, LEFT from the
    // first tab climbs to button 1, and DOWN from the close button leaves for the page.
    const std::pair<int, const char*> walk[] = {
        {MSG_VLM_LM_Bandeau, "button 1"}, {MSG_VLM_LM_LEFT, "button 6"}, {MSG_VLM_LM_RIGHT, "button 1"},
        {MSG_VLM_LM_DOWN, "tab 0"},       {MSG_VLM_LM_RIGHT, "tab 1"},   {MSG_VLM_LM_RIGHT, "tab 2"},
        {MSG_VLM_LM_RIGHT, "close"},      {MSG_VLM_LM_LEFT, "tab 0"},    {MSG_VLM_LM_LEFT, "button 1"},
        {MSG_VLM_LM_DOWN, "tab 0"},       {MSG_VLM_LM_UP, "button 1"},   {MSG_VLM_LM_DOWN, "tab 0"},
        {MSG_VLM_LM_DOWN, "close"},       {MSG_VLM_LM_DOWN, "page"},
    };
    for (const auto& [code, expected] : walk) {
        z.run(code);
        EXPECT_EQ(where(z, w), expected) << commandName(code);
        // At most one of a lit banner button, the lit close button and a highlighted tab may exist
        // at once; a negative highlightedTab() means no tab is lit.
        EXPECT_LE(w.litButtons.size() + (w.closeLit ? 1 : 0) + (z.highlightedTab() >= 0 ? 1 : 0), 1u)
            << "two highlights after " << commandName(code);
    }
    // Only the last move, into the page, touches the page: it clears the page highlight and then
    // selects the page's first item.
    EXPECT_EQ(w.did, (std::vector<std::string>{"clear page", "select first"}));
}

TEST(FocusZones, OnANavigatorPageTheBannerStaysAndThePageIsAsked) {
    Window w;
    w.navigator = true;
    FocusZones z(w);
    z.run(MSG_VLM_LM_Bandeau);  // the page decides where its banner is
    EXPECT_EQ(where(z, w), "page");
    // Zone and button are set by hand, since on a navigator page the banner command asks the page
    // instead of entering the banner.
    z.zone = FocusZone::Banner;
    z.highlightButton(6);
    // On a navigator page RIGHT from button 6 does not wrap to button 1 as it does on a web page.
    z.run(MSG_VLM_LM_RIGHT);
    EXPECT_EQ(where(z, w), "button 6");
    z.enterPageZone();
    // In the page zone of a navigator page the volume and play commands reach the page as the
    // scripts commandPageCall names, while the logo command shows the logo message instead.
    for (int code : {MSG_VLM_LM_VOLUMEUP, MSG_VLM_LM_PLAY, MSG_VLM_LM_LOGOHOMEPOS}) z.run(code);
    EXPECT_EQ(w.did,
              (std::vector<std::string>{"page delphiMsg_NAVGotoBanner()",
                                        "page " + std::string(commandPageCall(MSG_VLM_LM_VOLUMEUP)),
                                        "page " + std::string(commandPageCall(MSG_VLM_LM_PLAY)), "logo"}));
}

// Each case starts from a fresh window in a chosen zone and checks only the first host call, or
// that there was none.
TEST(FocusZones, CommandsGoWhereTheirZoneSends) {
    struct Case {
        FocusZone zone;
        int code;
        std::string did;
    };
    // DOWN, command code 4, reaches a web page as direction 4.
    const Case cases[] = {
        {FocusZone::Page, MSG_VLM_LM_DOWN, "page direction 4"},
        {FocusZone::Page, MSG_VLM_LM_ACTION, "page direction 5"},
        {FocusZone::Page, MSG_VLM_LM_VOLUMEDOWN, "list box 12"},
        {FocusZone::Banner, MSG_VLM_LM_VOLUMEDOWN, ""},  // the volume keys belong to the page
        {FocusZone::Page, MSG_VLM_LM_SHEET, "clear page"},
        {FocusZone::Banner, MSG_VLM_LM_ACTION, "banner 1"},
        {FocusZone::CloseButton, MSG_VLM_LM_ACTION, "close tab"},
        {FocusZone::Tabs, MSG_VLM_LM_HOME, "banner 1"},
        {FocusZone::Tabs, MSG_VLM_LM_BACK, "banner 3"},
        {FocusZone::Banner, MSG_VLM_LM_REFRESH, "banner 6"},
        {FocusZone::Banner, MSG_VLM_LM_CLOSE_POPUP, "close tab"},
        {FocusZone::Banner, MSG_VLM_LM_TOGGLEBANNER, "toggle banner"},
        {FocusZone::Page, MSG_VLM_LM_BROWSER, "browser"},
        {FocusZone::Page, MSG_VLM_LM_PLAY, ""},  // a web page has no player to call
    };
    for (const Case& c : cases) {
        Window w;
        FocusZones z(w);
        z.zone = c.zone;
        // A banner case needs a lit button because ACTION runs the lit one's action; button 1
        // gives "banner 1".
        if (c.zone == FocusZone::Banner) z.highlightButton(1);
        z.run(c.code);
        EXPECT_EQ(w.did.empty() ? "" : w.did.front(), c.did) << commandName(c.code);
    }
}

TEST(FocusZones, ThePageTakingTheHighlightTakesItFromEverythingElse) {
    Window w;
    FocusZones z(w);
    // A banner button, then a tab, then the close button are lit, so enterPageZone must clear all
    // three kinds at once.
    z.run(MSG_VLM_LM_Bandeau);
    z.highlightTab(1);
    z.highlightCloseButton(true);
    z.enterPageZone();
    EXPECT_EQ(where(z, w), "page");
    EXPECT_TRUE(w.litButtons.empty());
    EXPECT_EQ(z.highlightedTab(), -1);
    EXPECT_FALSE(w.closeLit);
    // From the close button into a page still loading: nothing moves until it is there.
    w.ready = false;
    z.toCloseButton();
    z.run(MSG_VLM_LM_DOWN);
    EXPECT_EQ(where(z, w), "close");
}

}  // namespace
}  // namespace vlm::shell
