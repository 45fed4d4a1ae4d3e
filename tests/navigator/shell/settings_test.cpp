/*
 * Tests how the navigator's settings are read from a registry store kept in a temporary directory.
 * Each test seeds values under the current-user or local-machine keys, then runs the readers and
 * checks the resulting NavigatorSettings fields. The cases cover the defaults and what gets
 * written back to a fresh registry, how flags and types are interpreted, the built-in start page
 * rule, and the language choice. A store that cannot be written is also expected to leave every
 * default in place.
 */
#include "navigator/shell/Settings.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using namespace vlm::platform;
using namespace vlm::shell;
using vlm::test::TempDir;
using vlm::test::writeFile;

namespace {

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;

// Runs the create-time reader and then the show-time reader on one default-built object, so each
// test sees the fields both of them fill.
NavigatorSettings readAll(RegistryStore& registry) {
    NavigatorSettings s;
    readCreateSettings(registry, s);
    readShowSettings(registry, s);
    return s;
}

TEST(Settings, AFreshRegistryGivesTheDefaultsAndWritesBackThreeValues) {
    TempDir dir;
    RegistryStore registry(dir.path());
    NavigatorSettings s = readAll(registry);
    EXPECT_FALSE(s.LogOn);
    EXPECT_TRUE(s.ParseResultInXml);
    EXPECT_TRUE(s.sendSpaceToFlash);
    EXPECT_EQ(s.languageCode, "FR");
    EXPECT_FALSE(s.HotKeyActive);
    EXPECT_FALSE(s.DebugForm);
    EXPECT_FALSE(s.ShowPcMenu);
    EXPECT_EQ(s.FontZoom, 2);
    EXPECT_EQ(s.StartupPage, "DLL");
    EXPECT_TRUE(s.builtInStartPage());

    // A second store opened on the same directory shows what the first store left there.
    RegistryStore reread(dir.path());
    EXPECT_EQ(reread.readInteger(HKCU, kNavigKey, "HotKeyActive"), 0);
    EXPECT_EQ(reread.readInteger(HKCU, "\\Software\\Velmo.tv\\Navigator\\navig", "FontZoom"), 2);
    EXPECT_EQ(reread.readString(HKCU, kNavigKey, "StartupPage"), "DLL");
    EXPECT_TRUE(reread.valueNames(HKCU, kNavigatorKey).empty()) << "only the three values are written back";
    EXPECT_TRUE(reread.keyExists(HKLM, kNavigatorKey));
    EXPECT_TRUE(reread.valueNames(HKLM, kNavigatorKey).empty());
}

// Values that are found replace the defaults: a negative FontZoom (-1) is kept as is, "showpcmenu"
// in lower case still sets ShowPcMenu, and a URL start page turns builtInStartPage off.
TEST(Settings, ValuesFoundDecideAndFlagsAreOnOnlyForOne) {
    TempDir dir;
    RegistryStore registry(dir.path());
    registry.createKey(HKCU, kNavigKey);
    registry.writeInteger(HKCU, kNavigatorKey, "LogOn", 1);
    registry.writeInteger(HKCU, kNavigatorKey, "ParseResultInXml", 0);
    registry.writeInteger(HKCU, kNavigatorKey, "sendSpaceToFlash", 2);  // any number but 1 is off
    registry.writeString(HKCU, kNavigatorKey, "DebugForm", "1");        // wrong type: the default
    registry.writeInteger(HKCU, kNavigatorKey, "showpcmenu", 1);
    registry.writeInteger(HKCU, kNavigKey, "HotKeyActive", 1);
    registry.writeInteger(HKCU, kNavigKey, "FontZoom", -1);
    registry.writeString(HKCU, kNavigKey, "StartupPage", "http://portal.example/");
    NavigatorSettings s = readAll(registry);
    EXPECT_TRUE(s.LogOn);
    EXPECT_FALSE(s.ParseResultInXml);
    EXPECT_FALSE(s.sendSpaceToFlash);
    EXPECT_FALSE(s.DebugForm);
    EXPECT_TRUE(s.ShowPcMenu);
    EXPECT_TRUE(s.HotKeyActive);
    EXPECT_EQ(s.FontZoom, -1);
    EXPECT_EQ(s.StartupPage, "http://portal.example/");
    EXPECT_FALSE(s.builtInStartPage());
}

// A non-blank value keeps its stored case ("DlL" stays "DlL"), while spaces only or an empty
// string read as "DLL" but stay unchanged in the store.
TEST(Settings, StartupPageNamesTheBuiltInPageInAnyCaseOrWhenBlank) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dll", "dll"}, {"DlL", "DlL"}, {"   ", "DLL"}, {"", "DLL"}};
    for (const auto& [stored, expected] : cases) {
        TempDir dir;
        RegistryStore registry(dir.path());
        registry.createKey(HKCU, kNavigKey);
        registry.writeString(HKCU, kNavigKey, "StartupPage", stored);
        NavigatorSettings s = readAll(registry);
        EXPECT_EQ(s.StartupPage, expected) << '"' << stored << '"';
        EXPECT_TRUE(s.builtInStartPage());
        EXPECT_EQ(registry.readString(HKCU, kNavigKey, "StartupPage"), stored)
            << "a blank value is not rewritten";
    }
}

// Only an exact text digit counts, whatever the case of the value's name: "4" gives DE, "2" FR and
// "1" UK. "5", " 4" with a leading space, and a DWORD 4 all fall back to FR.
TEST(Settings, LangueChoosesTheLanguageCode) {
    const std::vector<std::pair<RegValue, std::string>> cases = {
        {RegValue::text("langue", "4"), "DE"},  {RegValue::text("Langue", "2"), "FR"},
        {RegValue::text("LANGUE", "1"), "UK"},  {RegValue::text("langue", "5"), "FR"},
        {RegValue::text("langue", " 4"), "FR"}, {RegValue::dword("langue", 4), "FR"},
    };
    for (const auto& [value, code] : cases) {
        TempDir dir;
        RegistryStore registry(dir.path());
        registry.createKey(HKLM, kNavigatorKey);
        registry.writeValue(HKLM, kNavigatorKey, value);
        NavigatorSettings s;
        // The language is checked with the create-time reader alone.
        readCreateSettings(registry, s);
        EXPECT_EQ(s.languageCode, code) << value.name << "=" << value.data;
    }
}

// The registry root lies under a regular file, so its directory cannot be created. Reading must
// still return the defaults rather than fail.
TEST(Settings, ARegistryThatCannotBeWrittenLeavesTheDefaults) {
    TempDir dir;
    writeFile(dir / "blocker", "x");
    RegistryStore registry(dir / "blocker" / "registry");
    NavigatorSettings s = readAll(registry);
    EXPECT_EQ(s.FontZoom, 2);
    EXPECT_EQ(s.StartupPage, "DLL");
    EXPECT_TRUE(s.ParseResultInXml);
}

}  // namespace
