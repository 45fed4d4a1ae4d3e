/*
 * Tests the bridge between the page's script and the navigator window. It checks how answers are
 * unescaped and written back as script calls, how JSON arguments become text or integers, the
 * member table's dispatch identifiers, the registry members, and the dispatcher running members
 * against a recorded host. FakeHost stands in for the window, mixer and CD player by appending
 * each request to `done`. The library behind it is a real engine over a temporary folder mapped as
 * drive C:. The first dispatcher test builds a fresh host for every case, so no case sees what an
 * earlier one did.
 */
#include <gtest/gtest.h>

#include "navigator/bridge/PageCallback.h"
#include "navigator/bridge/RegistryAccess.h"
#include "navigator/bridge/TTvlmBrowserToDelphi.h"
#include "navigator/library/LibraryEngine.h"
#include "support/TempDir.h"

namespace vlm::bridge {
namespace {

using nlohmann::json;
using platform::RootKey;

// An answer field is a three-digit count followed by its text, written with the page's escapes.
TEST(PageCallbacks, AnswersArriveAsThePageShouldReceiveThem) {
    // A counted field of six characters holding an apostrophe, and one holding a backslash.
    PageCallback c = answerCallback("delphiMsg_MBMediaInfo", "006l\\'ami.");
    // The stored argument loses the backslash before the apostrophe, so the six characters l'ami.
    // match the leading 006.
    EXPECT_EQ(*c.arg, "006l'ami.");
    // scriptText puts the backslash back, so the argument stays a valid single-quoted literal
    // inside the call.
    EXPECT_EQ(c.scriptText(), "delphiMsg_MBMediaInfo('006l\\'ami.')");
    EXPECT_EQ(*answerCallback("f", "003C:\\\\").arg, "003C:\\");
    // An XML document in page form arrives as its script literal stands for: apostrophes without their
    // backslash, other backslashes single.
    const std::string xml = "<?xml version=\"1.0\"?><r t=\"L\\'été\" a=\"AC\\DC\" p=\"C:/Music/l\\'été/\"/>";
    EXPECT_EQ(*answerCallback("f", xml).arg,
              "<?xml version=\"1.0\"?><r t=\"L'été\" a=\"AC\\DC\" p=\"C:/Music/l'été/\"/>");
    // Line breaks never reach the page.
    EXPECT_EQ(*answerCallback("f", "005a\r\nbc").arg, "005abc");
    // With no argument at all, the call is written with empty parentheses rather than an empty
    // quoted string.
    EXPECT_EQ((PageCallback{"delphiMsg_MBClearPlayList", std::nullopt}).scriptText(),
              "delphiMsg_MBClearPlayList()");
}

TEST(Arguments, ConversionsAndRefusals) {
    // Text passes through unescaped; escaping is left to scriptText.
    EXPECT_EQ(argumentText(json("x'y")), "x'y");
    EXPECT_EQ(argumentText(json(1)), "1");
    // A double with no fraction is written as an integer, and true is written as "True".
    EXPECT_EQ(argumentText(json(2.0)), "2");
    EXPECT_EQ(argumentText(json(true)), "True");
    // Surrounding spaces are trimmed before the text is parsed.
    EXPECT_EQ(argumentInt(json(" 42 ")), 42);
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(argumentInt(json(2.5)), 2);
    EXPECT_EQ(argumentInt(json(3.5)), 4);
    EXPECT_EQ(argumentInt(json(false)), 0);
    // Null, containers, non-numeric text, exponent notation in text, and a number as large as 1e12
    // are all refused with BridgeError.
    for (const json& bad :
         {json(nullptr), json::object(), json::array(), json("abc"), json("1e3"), json(1e12)})
        EXPECT_THROW(argumentInt(bad), BridgeError) << bad.dump();
    for (const json& bad : {json(nullptr), json::object()}) EXPECT_THROW(argumentText(bad), BridgeError);
}

TEST(InterfaceTable, EveryMemberOnceWithItsDispatchIdentifier) {
    const auto& members = interfaceMembers();
    EXPECT_EQ(members.size(), 64u);
    std::set<int> ids;
    // insert reports false for an identifier already seen, so the failure names the member that
    // repeats it.
    for (const Member& m : members) EXPECT_TRUE(ids.insert(m.dispid).second) << m.name;
    // Sixty-four distinct identifiers running from 1 to 64 must be exactly 1..64, with no gap.
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 64);  // what plays, for the desktop, after the members pages were written for
    EXPECT_EQ(findMember("delphi_MBConfigure")->dispid, 2);
    EXPECT_EQ(findMember("delphi_SYGetDirectoryFiles")->dispid, 45);
    // A property answers through CallResult::value instead of a callback, as the dispatcher test
    // checks.
    EXPECT_TRUE(findMember("delphi_PLcount")->property);
}

// Each test gets an empty registry store in a temporary folder of its own.
class Registry : public ::testing::Test {
protected:
    std::string get(const char* root, const char* key, const char* value) {
        return GetRegisterValue(registry, {}, root, key, value);
    }
    test::TempDir dir;
    platform::RegistryStore registry{dir.path()};
};

// Answers use the counted form: 0010 is the count 001 followed by "0", and 000 is an empty value.
TEST_F(Registry, DefaultsAreCreatedOnFirstReading) {
    // Root, key and value names are matched without regard to case, and the default read here is
    // then also stored.
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\software\\velmo.tv\\navigator\\navig", "focusactive"), "0010");
    EXPECT_EQ(
        registry.readInteger(RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator\\Navig", "FocusActive"),
        0);
    EXPECT_EQ(get("", "\\Software\\Velmo.tv\\Navigator", "DefaultDvdPlayer"), "0011");  // key now exists
    EXPECT_EQ(get("hkey_local_machine", "\\Software\\Velmo.tv\\Navigator", "VersionInstall"), "0010");
    // The default for VersionInstall is stored as a string.
    EXPECT_EQ(registry.readString(RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator", "VERSIONINSTALL"),
              "0");
    // A key with no defaults answers an empty value and is not created.
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\Software\\Other", "x"), "000");
    EXPECT_FALSE(registry.keyExists(RootKey::CurrentUser, "\\Software\\Other"));
}

TEST_F(Registry, ValuesOfOtherTypesAnswerEmpty) {
    registry.createKey(RootKey::CurrentUser, "\\Software\\T");
    registry.writeValue(RootKey::CurrentUser, "\\Software\\T",
                        {"Bin", platform::RegType::Binary, "\x01\x02"});
    // A value that is not a string or an integer answers empty, just as a missing one does.
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\Software\\T", "Bin"), "000");
}

TEST_F(Registry, WritingNeverCreatesAKey) {
    // Writing to a missing key answers -1 and leaves the key absent.
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\None", "v", "REG_SZ", "x"),
              "-1");
    EXPECT_FALSE(registry.keyExists(RootKey::CurrentUser, "\\Software\\None"));
    registry.createKey(RootKey::CurrentUser, "\\Software\\T");
    // A DWORD written from non-numeric text is still accepted and stored as 0.
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\T", "n", "reg_dword", "abc"),
              "0");
    EXPECT_EQ(registry.readInteger(RootKey::CurrentUser, "\\Software\\T", "n"), 0);
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\T", "s", "REG_SZ", "l'été"),
              "0");
    // Reading back escapes the apostrophe and counts é as one character, giving the count 005 for
    // l'été.
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\Software\\T", "s"), "005l\\'été");
    // REG_BINARY answers success but stores nothing.
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\T", "b", "REG_BINARY", "1"),
              "0");
    EXPECT_FALSE(registry.valueExists(RootKey::CurrentUser, "\\Software\\T", "b"));
}

}  // namespace
}  // namespace vlm::bridge

namespace vlm::bridge {
namespace {

// The window's side of the bridge, recorded; the library behind it is the real engine on a temporary C:.
class FakeHost : public BridgeHost, public Mixer, public CdPlayer {
public:
    // Members are initialized in declaration order, and the engine needs drives and registry_
    // built first, so dir, drives, registry_ and engine must stay declared in that order.
    FakeHost()
        : drives(platform::DriveMap::parse("C=" + dir.path().string())),
          registry_(dir / "registry"),
          engine(library::buildLibraryEngine(drives, registry_, "C:\\")) {}

    // Engine trace lines are collected into traces.
    platform::TraceFn trace() override {
        return [this](std::string_view l) { traces.emplace_back(l); };
    }
    platform::RegistryStore& registry() override { return registry_; }
    library::TVlmmediabib& library() override { return *engine.mediabib; }
    Mixer& mixer() override { return *this; }
    CdPlayer& cdPlayer() override { return *this; }
    std::string version() override { return "1.2.3"; }
    std::string applicationPath() override { return "C:\\prog\\"; }
    void showInformation(const std::string& text) override { did("information " + text); }
    // Throwing here plays a window that has already closed; the dispatcher must swallow it, as the
    // QuitNavigator case expects.
    void quitNavigator() override { throw std::runtime_error("the window is gone already"); }
    void gotoBanner() override { did("gotoBanner"); }
    void toggleKeyboard() override { did("toggleKeyboard"); }
    void hitSpace() override { did("hitSpace"); }
    bool showPopupViews() override { return true; }
    void closeAllPopupViews() override { did("closeAllPopupViews"); }
    void applicationClosed() override { did("applicationClosed"); }
    void resizeWindow() override { did("resizeWindow"); }
    void maximizeWindow() override { did("maximizeWindow"); }
    void minimizeWindow() override { did("minimizeWindow"); }
    void startDragWindow() override { did("startDragWindow"); }
    bool screenSaverActive() override { return true; }
    void setScreenSaverActive(bool on) override { did(std::string("screenSaver ") + (on ? "on" : "off")); }
    // The fixed volume of 40 is what delphi_CtrlGetVolumeMaster reports back as '40'.
    int GetMasterVolume() override { return 40; }
    void SetMasterVolume(int percent) override { did("volume " + std::to_string(percent)); }
    void SetMasterMute(bool mute) override { did(std::string("mute ") + (mute ? "on" : "off")); }
    void Play() override { did("Play"); }
    void NextTrack() override { did("NextTrack"); }
    void PreviousTrack() override { did("PreviousTrack"); }
    void Stop() override { did("Stop"); }
    void PlayTrack(unsigned track) override { did("PlayTrack " + std::to_string(track)); }
    void Pause() override { did("Pause"); }
    void SetCurrentPosition(int ms) override { did("SetCurrentPosition " + std::to_string(ms)); }
    // Writes everything the page sent as one line, so a single string comparison checks status,
    // texts, numbers and flags; the flags 5 show up as "next seek".
    void nowPlaying(const NowPlaying& n) override {
        const char* status[] = {"Stopped", "Playing", "Paused"};
        did(std::string(status[static_cast<int>(n.status)]) + " " + n.title + "|" + n.artist + "|" + n.album +
            " " + std::to_string(n.lengthMs) + " " + std::to_string(n.positionMs) + " " + n.track + " " +
            n.art + (n.canNext ? " next" : "") + (n.canPrevious ? " previous" : "") +
            (n.canSeek ? " seek" : ""));
    }

    // Requests are recorded in call order, and the table test compares only the first of them.
    void did(const std::string& what) { done.push_back(what); }

    test::TempDir dir;
    platform::DriveMap drives;
    platform::RegistryStore registry_;
    library::LibraryEngine engine;
    std::vector<std::string> traces, done;
};

// Each case runs on a fresh host and bridge, so the first recorded request belongs to that member
// alone.
TEST(Dispatcher, EachMemberReachesItsOperationAndAnswersWithItsCallback) {
    struct Case {
        const char* member;
        json args;
        std::string done;    // what the window was asked to do, if anything
        std::string answer;  // the callback's script text, or the property's value
    };
    const Case cases[] = {
        {"CurrentNavigatorVersion", json::array(), "", "1.2.3"},
        {"ApplicationPath", json::array(), "", "C:\\prog\\"},
        {"coucoustr", {"x"}, "information Bonjour de VelmoTV !\nx", ""},
        {"delphi_NAVGotoBanner", json::array(), "gotoBanner", ""},
        {"delphi_NAVToggleKeyboard", json::array(), "toggleKeyboard", ""},
        {"delphi_NARemoveOpenInternetPage", json::array(), "closeAllPopupViews", ""},
        {"delphi_NAGotoOpenInternet", json::array(), "", "delphiMsg_NAGotoOpenInternet('1')"},
        {"delphi_CdAPlayTrack", {3}, "PlayTrack 3", ""},
        {"delphi_CdASetCurrentPosition", {"1500"}, "SetCurrentPosition 1500", ""},
        {"delphi_CtrlVolumeMaster", {55}, "volume 55", ""},
        {"delphi_CtrlVolumeMasterMute", {1}, "mute on", ""},
        {"delphi_CtrlGetVolumeMaster", json::array(), "", "delphiMsg_CtrlVolumeMaster('40')"},
        {"delphi_SYGetScreenSaveActive", json::array(), "", "delphiMsg_SYGetScreenSaveActive('1')"},
        {"delphi_SYSetScreenSaveActive", {"0"}, "screenSaver off", ""},
        {"delphi_MBClearPlayList", json::array(), "", "delphiMsg_MBClearPlayList()"},
        {"delphi_PLcount", json::array(), "", "0010"},
        {"delphi_REGetRegisterValue",
         {"HKEY_CURRENT_USER", "\\Software\\T", "x"},
         "",
         "delphiMsg_REGetRegisterValue('000')"},
        {"delphi_QuitNavigator", json::array(), "", ""},  // a window already gone is no error for the page
        {"delphi_SYNowPlaying",
         {"Paused", "Titre", "Artiste", "Album", 5000, -3, "music/3", "file:///a.jpg", 5},
         "Paused Titre|Artiste|Album 5000 0 music/3 file:///a.jpg next seek",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        FakeHost host;
        TTvlmBrowserToDelphi bridge(host);
        const CallResult r = bridge.invoke(c.member, c.args);
        EXPECT_EQ(host.done.empty() ? "" : host.done.front(), c.done);
        std::string answer = r.value.value_or("");
        // A property's value and every callback's script text are joined into one string, so a
        // single expected value covers both kinds of member.
        for (const PageCallback& cb : r.callbacks) answer += cb.scriptText();
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(Dispatcher, EveryMemberRunsAndAnswersOnlyWithItsOwnCallback) {
    FakeHost host;
    TTvlmBrowserToDelphi bridge(host);
    for (const Member& m : interfaceMembers()) {
        SCOPED_TRACE(m.name);
        ASSERT_NE(m.handler, nullptr);
        json args = json::array();
        // Each declared argument gets a zero of its kind: the text "0" or the number 0.
        for (ArgKind kind : m.args) args.push_back(kind == ArgKind::Text ? json("0") : json(0));
        try {
            const CallResult r = bridge.invoke(m.name, args);
            for (const PageCallback& cb : r.callbacks)
                EXPECT_EQ(cb.fn, m.callback != nullptr ? m.callback : "");
            EXPECT_EQ(r.callbacks.size(), m.callback != nullptr ? 1u : 0u);
            // Only members flagged as properties answer with a value.
            EXPECT_EQ(r.value.has_value(), m.property);
        } catch (const BridgeError& e) {
            // Zeros are arguments every member takes; only a disc's parsing needs a drive there is none of,
            // and what plays a status.
            if (std::string_view(m.name) != "delphi_MBCdParsing" &&
                std::string_view(m.name) != "delphi_SYNowPlaying")
                ADD_FAILURE() << e.what();
        }
    }
}

TEST(Dispatcher, WrongArgumentsAreRefusedBeforeAnythingRuns) {
    FakeHost host;
    TTvlmBrowserToDelphi bridge(host);
    EXPECT_THROW(bridge.invoke("delphi_CdAPlayTrack", json::array()), BridgeError);
    // Negative track numbers are refused.
    EXPECT_THROW(bridge.invoke("delphi_CdAPlayTrack", {-1}), BridgeError);
    EXPECT_THROW(bridge.invoke("delphi_CtrlVolumeMaster", {"loud"}), BridgeError);
    EXPECT_THROW(bridge.invoke("delphi_NoSuchMember", json::array()), BridgeError);
    // A status name outside the known ones is refused.
    EXPECT_THROW(bridge.invoke("delphi_SYNowPlaying", {"Loud", "", "", "", 0, 0, "", "", 0}), BridgeError);
    // A value of any kind nested as deep as a page's script can make it, where writing its text would
    // overflow the stack.
    json deep = 1;
    // Builds 200000 nested arrays around the number 1.
    for (int i = 0; i < 200000; ++i) deep = json::array({std::move(deep)});
    EXPECT_THROW(bridge.invoke("delphi_PLLoadPlaylist", {"C:\\x.m3u", std::move(deep)}), BridgeError);
    // An empty record shows that none of the refused calls reached the host.
    EXPECT_TRUE(host.done.empty());
}

}  // namespace
}  // namespace vlm::bridge
