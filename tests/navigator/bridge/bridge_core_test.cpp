#include <gtest/gtest.h>

#include "navigator/bridge/PageCallback.h"
#include "navigator/bridge/RegistryAccess.h"
#include "navigator/bridge/TTvlmBrowserToDelphi.h"
#include "support/TempDir.h"

namespace vlm::bridge {
namespace {

using nlohmann::json;
using platform::RootKey;

TEST(PageCallbacks, AnswersArriveAsThePageShouldReceiveThem) {
    // A counted field of six characters holding an apostrophe, and one holding a backslash.
    PageCallback c = answerCallback("delphiMsg_MBMediaInfo", "006l\\'ami.");
    EXPECT_EQ(*c.arg, "006l'ami.");
    EXPECT_EQ(c.scriptText(), "delphiMsg_MBMediaInfo('006l\\'ami.')");
    EXPECT_EQ(*answerCallback("f", "003C:\\\\").arg, "003C:\\");
    // An XML document in page form arrives as its script literal stands for: apostrophes without their
    // backslash, other backslashes single.
    const std::string xml = "<?xml version=\"1.0\"?><r t=\"L\\'été\" a=\"AC\\DC\" p=\"C:/Music/l\\'été/\"/>";
    EXPECT_EQ(*answerCallback("f", xml).arg, "<?xml version=\"1.0\"?><r t=\"L'été\" a=\"AC\\DC\" p=\"C:/Music/l'été/\"/>");
    // Line breaks never reach the page.
    EXPECT_EQ(*answerCallback("f", "005a\r\nbc").arg, "005abc");
    EXPECT_EQ((PageCallback{"delphiMsg_MBClearPlayList", std::nullopt}).scriptText(), "delphiMsg_MBClearPlayList()");
}

TEST(Arguments, ConversionsAndRefusals) {
    EXPECT_EQ(argumentText(json("x'y")), "x'y");
    EXPECT_EQ(argumentText(json(1)), "1");
    EXPECT_EQ(argumentText(json(2.0)), "2");
    EXPECT_EQ(argumentText(json(true)), "True");
    EXPECT_EQ(argumentInt(json(" 42 ")), 42);
    EXPECT_EQ(argumentInt(json(2.5)), 2);
    EXPECT_EQ(argumentInt(json(3.5)), 4);
    EXPECT_EQ(argumentInt(json(false)), 0);
    for (const json& bad : {json(nullptr), json::object(), json::array(), json("abc"), json("1e3"), json(1e12)})
        EXPECT_THROW(argumentInt(bad), BridgeError) << bad.dump();
    for (const json& bad : {json(nullptr), json::object()}) EXPECT_THROW(argumentText(bad), BridgeError);
}

TEST(InterfaceTable, EveryMemberOnceWithItsDispatchIdentifier) {
    const auto& members = interfaceMembers();
    EXPECT_EQ(members.size(), 63u);
    std::set<int> ids;
    for (const Member& m : members) EXPECT_TRUE(ids.insert(m.dispid).second) << m.name;
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 63);
    EXPECT_EQ(findMember("delphi_MBConfigure")->dispid, 2);
    EXPECT_EQ(findMember("delphi_SYGetDirectoryFiles")->dispid, 45);
    EXPECT_TRUE(findMember("delphi_PLcount")->property);
}

class Registry : public ::testing::Test {
protected:
    std::string get(const char* root, const char* key, const char* value) {
        return GetRegisterValue(registry, {}, root, key, value);
    }
    test::TempDir dir;
    platform::RegistryStore registry{dir.path()};
};

TEST_F(Registry, DefaultsAreCreatedOnFirstReading) {
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\software\\velmo.tv\\navigator\\navig", "focusactive"), "0010");
    EXPECT_EQ(registry.readInteger(RootKey::CurrentUser, "\\Software\\Velmo.tv\\Navigator\\Navig", "FocusActive"), 0);
    EXPECT_EQ(get("", "\\Software\\Velmo.tv\\Navigator", "DefaultDvdPlayer"), "0011");  // key now exists
    EXPECT_EQ(get("hkey_local_machine", "\\Software\\Velmo.tv\\Navigator", "VersionInstall"), "0010");
    EXPECT_EQ(registry.readString(RootKey::LocalMachine, "\\Software\\Velmo.tv\\Navigator", "VERSIONINSTALL"), "0");
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\Software\\Other", "x"), "000");
    EXPECT_FALSE(registry.keyExists(RootKey::CurrentUser, "\\Software\\Other"));
}

TEST_F(Registry, ValuesOfOtherTypesAnswerEmpty) {
    registry.createKey(RootKey::CurrentUser, "\\Software\\T");
    registry.writeValue(RootKey::CurrentUser, "\\Software\\T", {"Bin", platform::RegType::Binary, "\x01\x02"});
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\Software\\T", "Bin"), "000");
}

TEST_F(Registry, WritingNeverCreatesAKey) {
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\None", "v", "REG_SZ", "x"), "-1");
    EXPECT_FALSE(registry.keyExists(RootKey::CurrentUser, "\\Software\\None"));
    registry.createKey(RootKey::CurrentUser, "\\Software\\T");
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\T", "n", "reg_dword", "abc"), "0");
    EXPECT_EQ(registry.readInteger(RootKey::CurrentUser, "\\Software\\T", "n"), 0);
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\T", "s", "REG_SZ", "l'été"), "0");
    EXPECT_EQ(get("HKEY_CURRENT_USER", "\\Software\\T", "s"), "005l\\'été");
    EXPECT_EQ(SetRegisterValue(registry, {}, "HKEY_CURRENT_USER", "\\Software\\T", "b", "REG_BINARY", "1"), "0");
    EXPECT_FALSE(registry.valueExists(RootKey::CurrentUser, "\\Software\\T", "b"));
}

}  // namespace
}  // namespace vlm::bridge
