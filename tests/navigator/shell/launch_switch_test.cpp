/*
 * Checks the launch-time pieces of the shell: command-line switches turned into a LaunchAction,
 * switches reported as unknown, checks on addresses typed by a person, the splitting of a
 * forwarded command line, window sizing and tab captions, and automation registration.
 * Fixture::parse fills a LaunchState as a first or as a second start, then turns it into a single
 * action with takeLaunchAction, which may read the registry. Each test gets a fresh registry in
 * its own temporary directory.
 */
#include <gtest/gtest.h>

#include <optional>

#include "navigator/shell/AutomationRegistration.h"
#include "navigator/shell/LaunchSwitch.h"
#include "navigator/shell/ShellGeometry.h"
#include "support/TempDir.h"

namespace vlm::shell {
namespace {

using Kind = LaunchAction::Kind;

struct Fixture : ::testing::Test {
    test::TempDir dir;
    platform::RegistryStore registry{dir.path()};
    LaunchAction parse(const std::vector<std::string>& args, bool secondStart = false) {
        LaunchState state;
        // secondStart picks scanSecondStart, which the tests show falls back to the home function
        // and ignores /ie.
        secondStart ? scanSecondStart(args, state) : ParseCommandLine(args, state);
        return takeLaunchAction(state, registry);
    }
};

TEST_F(Fixture, SwitchesOfTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        const char* text;
    };
    // Switches match in any case and with surrounding spaces; a drive letter is trimmed,
    // upper-cased and quoted, with quotes and backslashes escaped; a switch missing its argument
    // gives no action, and of two switches the later one wins.
    const Case cases[] = {
        {{"/cd", "e:"}, Kind::MainPageScript, "delphi_LaunchCd(\"E:\")"},
        {{" /Dvd ", " f: "}, Kind::MainPageScript, "delphi_LaunchDvd(\"F:\")"},
        {{"/cd"}, Kind::None, ""},
        {{"/cd", "  "}, Kind::None, ""},
        {{"/jb", "/v"}, Kind::MainPageScript, "delphi_LaunchJukeBox()"},
        {{"x", "/v"}, Kind::MainPageScript, "delphi_LaunchVideo()"},
        {{"/se"}, Kind::MainPageScript, "delphi_LaunchVelmotv()"},
        {{"/ra"}, Kind::MainPageScript, "delphi_LaunchRadio()"},
        {{"hello"}, Kind::None, ""},
        {{"/ie", "http://a.example/?q='x'"}, Kind::OpenPopup, "http://a.example/?q='x'"},
        {{"/cd", "a\"b\\c"}, Kind::MainPageScript, "delphi_LaunchCd(\"A\\\"B\\\\C\")"},
    };
    for (const Case& c : cases) {
        const LaunchAction a = parse(c.args);
        EXPECT_EQ(a.kind, c.kind) << ::testing::PrintToString(c.args);
        EXPECT_EQ(a.text, c.text) << ::testing::PrintToString(c.args);
    }
}

TEST_F(Fixture, ASecondStartFallsBackToTheHomeFunctionAndTakesNoAddress) {
    EXPECT_EQ(parse({"/ra"}, true).text, "delphi_LaunchRadio()");
    EXPECT_EQ(parse({}, true).text, "delphi_LaunchVelmotv()");
    // /cd without a drive on a second start gives the home function rather than no action.
    EXPECT_EQ(parse({"/cd"}, true).text, "delphi_LaunchVelmotv()");
    EXPECT_EQ(parse({"/ie", "http://x.example/"}, true).kind, Kind::None);  // and no typed address either
}

TEST_F(Fixture, IeWithoutAddressOpensTheLastTypedOne) {
    // /ie with no address reads Url1 of the registry's typed-URL key; while that key is absent
    // there is no action, and the lookup does not create the key.
    EXPECT_EQ(parse({"/ie"}).kind, Kind::None);
    EXPECT_FALSE(registry.keyExists(platform::RootKey::CurrentUser,
                                    "Software\\Microsoft\\Internet Explorer\\TypedURLs"));
    registry.createKey(platform::RootKey::CurrentUser, "Software\\Microsoft\\Internet Explorer\\TypedURLs");
    registry.writeString(platform::RootKey::CurrentUser, "Software\\Microsoft\\Internet Explorer\\TypedURLs",
                         "Url1", "http://typed.example/");
    const LaunchAction a = parse({"/IE"});
    EXPECT_EQ(a.kind, Kind::OpenPopup);
    EXPECT_EQ(a.text, "http://typed.example/");
}

TEST(CommandLine, UnknownSwitchesAreNamedAndTheArgumentsOfKnownOnesAreNot) {
    // Arguments that follow /cd and /ie are not switches, even when they start with a slash;
    // --verbose and /zz are reported, and /regserver with spaces around it is known.
    EXPECT_EQ(
        unknownSwitches({"/cd", "-x", "/ie", "/some/path", "--verbose", "e:", "/JB", " /regserver ", "/zz"}),
        (std::vector<std::string>{"--verbose", "/zz"}));
    // /weird-drive is taken as the argument of /dvd.
    EXPECT_TRUE(unknownSwitches({"/dvd", "/weird-drive", "plain"}).empty());
}

TEST(PersonAddress, WebAddressesWithoutSchemeAndNoScriptOrLibraryFiles) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"example.org", "http://example.org"},
        {"  127.0.0.1:18201/page.html \n", "http://127.0.0.1:18201/page.html"},
        {"localhost:8080", "http://localhost:8080"},
        {"https://example.org/a?b=c:d", "https://example.org/a?b=c:d"},
        {"file:///home/me/page.html", "file:///home/me/page.html"},
        {"about:blank", "about:blank"},
        {"javascript:alert(1)", std::nullopt},
        {" JavaScript:window.external.coucou()", std::nullopt},
        {"java\tscr\nipt:alert(1)", std::nullopt},
        {"\x01javascript:alert(1)", std::nullopt},
        {"vlm-media:///Z:/etc/passwd", std::nullopt},
        {"VLM-MEDIA:///C:/x.mp3?play", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(personAddress(typed), expected) << typed;
}

TEST(CommandLineMessage, RunsOfSpacesSeparateArguments) {
    // Several spaces in a row count as one separator.
    EXPECT_EQ(argumentsOfCommandLine("/cd   e:"), (std::vector<std::string>{"/cd", "e:"}));
    EXPECT_EQ(argumentsOfCommandLine("/jb"), std::vector<std::string>{"/jb"});
}

TEST(WindowGeometry, BannerAndTextZoomAndTabCaptions) {
    // SizeBanner takes width and height; halving the height from 1128 to 564 halves the banner
    // from 86 to 43.
    const BannerSizes big = SizeBanner(1504, 1128);
    EXPECT_EQ(big.height, 86);
    EXPECT_EQ(big.buttonWidth, 128);
    EXPECT_EQ(SizeBanner(1233, 925).logoWidth, 200);
    EXPECT_EQ(SizeBanner(1233, 925).logoHeight, 50);
    EXPECT_EQ(SizeBanner(1504, 564).height, 43);  // 43.0
    // Zoom climbs 0.15 per level from 0.70 at level 0 and stays at 1.30 from level 4 up, so level
    // 9 also gives 1.30.
    EXPECT_DOUBLE_EQ(fontZoomLevel(0), 0.70);
    EXPECT_DOUBLE_EQ(fontZoomLevel(2), 1.00);
    EXPECT_DOUBLE_EQ(fontZoomLevel(4), 1.30);
    EXPECT_DOUBLE_EQ(fontZoomLevel(9), 1.30);
    // Captions of up to 28 characters stay whole, and longer ones keep 28 followed by "..."; the
    // accented case shows the count is in characters, not bytes.
    EXPECT_EQ(tabCaption("Court"), "Court");
    EXPECT_EQ(tabCaption(std::string(28, 'a')), std::string(28, 'a'));
    EXPECT_EQ(tabCaption(std::string(29, 'a')), std::string(28, 'a') + "...");
    EXPECT_EQ(tabCaption("Élégant été à Noël : ça déménage fort"), "Élégant été à Noël : ça démé...");
}

TEST(Registration, RegisterAndUnregisterLeaveNothingBehind) {
    test::TempDir dir;
    platform::RegistryStore registry(dir.path());
    // The executable path goes under LocalServer32 of the class id; unregistering must leave CLSID
    // without subkeys and remove the ProgId key.
    registerAutomation(registry, "C:\\prog\\navigatorvlm", "C:\\prog\\");
    EXPECT_EQ(registry.readString(platform::RootKey::ClassesRoot,
                                  std::string("CLSID\\") + kClassId + "\\LocalServer32", ""),
              "C:\\prog\\navigatorvlm");
    unregisterAutomation(registry);
    EXPECT_TRUE(registry.subKeyNames(platform::RootKey::ClassesRoot, "CLSID").empty());
    EXPECT_FALSE(registry.keyExists(platform::RootKey::ClassesRoot, kProgId));
}

}  // namespace
}  // namespace vlm::shell
