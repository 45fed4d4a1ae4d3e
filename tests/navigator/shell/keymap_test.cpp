/*
 * Checks the mappings that turn key presses, X key names and lircd lines into remote command
 * codes. Host is a fake KeyMapHost whose flags answer TraiteActionForKey's questions and which
 * records the commands it sends and the trace lines it writes. The registry-backed tables are read
 * once with only the defaults and again after values are written to their keys in a fresh
 * RegistryStore, so each test sees only what it writes. Parsing a lircd line and mapping its
 * button are checked apart, the second through LircInput::commandFor with no lircd socket present.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator/shell/LircInput.h"
#include "navigator/shell/MediaKeys.h"
#include "navigator/shell/RemoteCommands.h"
#include "support/TempDir.h"

namespace vlm::shell {
namespace {

using testing::HasSubstr;

// Every flag starts false, so a default Host is a web page with no keyboard, no library scan, no
// HitSpace and no hot keys.
struct Host : KeyMapHost {
    bool scanning = false, keyboard = false, hitSpace = false, navigator = false, hotKeys = false;
    // Commands in the order they were sent.
    std::vector<int> sent;
    std::vector<std::string> lines;
    void trace(std::string_view line) override { lines.emplace_back(line); }
    void sendCommand(int code) override { sent.push_back(code); }
    void HideMouseCursor() override {}
    bool libraryScanning() override { return scanning; }
    bool keyboardOpen() override { return keyboard; }
    bool hitSpaceMark() override { return hitSpace; }
    bool navigatorPage() override { return navigator; }
    bool hotKeysActive() override { return hotKeys; }
    bool testFormActive() override { return false; }
};

TEST(KeyMap, KeysBecomeCommands) {
    struct Case {
        const char* what;
        int key;
        bool alt, control;
        Host host;
        bool handled;
        std::vector<int> sent;
    };
    Host navigator;
    navigator.navigator = true;
    Host hot;
    hot.hotKeys = true;
    Host scanning;
    scanning.scanning = true;
    Host keyboard;
    keyboard.keyboard = true;
    keyboard.navigator = true;
    // spacing starts as a copy of navigator, so it is a navigator page with HitSpace set.
    Host spacing = navigator;
    spacing.hitSpace = true;
    // handled is TraiteActionForKey's return and sent the commands it issued, and the two can
    // differ: Space on a navigator page is handled yet sends nothing, while Ctrl+Alt+Left sends
    // LEFT and returns false.
    const Case cases[] = {
        {"Down", vk::Down, false, false, {}, true, {MSG_VLM_LM_DOWN}},
        {"Enter", vk::Enter, false, false, {}, true, {MSG_VLM_LM_ACTION}},
        {"Enter during HitSpace on a navigator page", vk::Enter, false, false, spacing, true, {}},
        {"Space on a navigator page", vk::Space, false, false, navigator, true, {}},
        {"Space while HitSpace types it", vk::Space, false, false, spacing, false, {}},
        {"Space with the keyboard open", vk::Space, false, false, keyboard, false, {}},
        {"Space elsewhere", vk::Space, false, false, {}, false, {}},
        {"arrows while scanning", vk::Left, false, false, scanning, false, {}},
        {"Ctrl+Alt+M with hot keys", 0x4D, true, true, hot, true, {MSG_VLM_LM_MUTE}},
        {"Ctrl+Alt+M without", 0x4D, true, true, {}, false, {}},
        {"Ctrl+Alt+Left with hot keys", vk::Left, true, true, hot, false, {MSG_VLM_LM_LEFT}},
        {"Ctrl+Alt+keypad 6", 0x66, true, true, hot, true, {MSG_VLM_LM_NEXTTRACK}},
        {"Ctrl+Alt+A", 0x41, true, true, hot, true, {MSG_VLM_LM_UP}},
        {"a letter", 0x4D, false, false, hot, false, {}},
    };
    // Each case is copied, so c.host starts with an empty sent list and commands from one case
    // never show in another.
    for (Case c : cases) {
        EXPECT_EQ(TraiteActionForKey(c.key, c.alt, c.control, c.host), c.handled) << c.what;
        EXPECT_EQ(c.host.sent, c.sent) << c.what;
    }
}

TEST(KeyMap, TracesTheModifiersAndTheAction) {
    Host host;
    host.hotKeys = true;
    // Ctrl+Alt with key 0x48 under hot keys: both modifiers are traced first, then the name of the
    // chosen action.
    TraiteActionForKey(0x48, true, true, host);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"TnavForm.TraiteActionForKey.ALT=TRUE",
                                                    "TnavForm.TraiteActionForKey.CONTROL=TRUE",
                                                    "TnavForm.TraiteActionForKey.vlmKeyNAVGotoBanner"}));
}

TEST(RemoteCommandTable, TraceLinesKeepTheirOwnPrefixes) {
    // Each command keeps the exact prefix and capitals of its own trace line, so these are
    // compared literally; codes 0 and 32 give an empty line.
    EXPECT_EQ(commandTraceLine(4), "TnavForm.WndProc.Msg.LParam = MSG_VLM_LM_DOWN (4)");
    EXPECT_EQ(commandTraceLine(6), "TnavForm.WndProc.msg.LParam = MSG_VLM_LM_SHEET (6)");
    EXPECT_EQ(commandTraceLine(9), "TnavForm.WndProc.Msg.LPARAm = MSG_VLM_LM_KEYBOARD (9)");
    EXPECT_EQ(commandTraceLine(20), "TnavForm.msg.LPARAM = MSG_VLM_LM_NEXT (20)");
    EXPECT_EQ(commandTraceLine(27), "TnavForm.WndProc.msg.LPARAM = MSG_VLM_LM_TOGGLEBANNER (27)");
    EXPECT_EQ(commandTraceLine(0), "");
    EXPECT_EQ(commandTraceLine(32), "");
}

// A remote's keys by their X names: the default table, a person's changes in the registry (a code, 0 to
// leave a key alone, anything else said and skipped), and Escape and BackSpace left to typing.
TEST(RemoteKeyTable, DefaultsChangesAndTyping) {
    test::TempDir dir;
    // A fresh registry in a temporary directory, so the first read finds no user values and
    // returns the defaults.
    platform::RegistryStore registry(dir / "registry");
    std::vector<std::string> lines;
    const platform::TraceFn trace = [&](std::string_view l) { lines.emplace_back(l); };
    const MediaKeyTable defaults = MediaKeyTable::read(registry, trace);
    EXPECT_EQ(defaults.command("XF86Back", false), MSG_VLM_LM_BACK);
    EXPECT_EQ(defaults.command("xf86audiomute", false), MSG_VLM_LM_MUTE);  // names in any case
    EXPECT_EQ(defaults.command("Escape", false), MSG_VLM_LM_BACK);
    // With the second argument true, Escape and BackSpace give no command, while a dedicated key
    // such as XF86Back still maps.
    EXPECT_EQ(defaults.command("Escape", true), std::nullopt);
    EXPECT_EQ(defaults.command("BackSpace", true), std::nullopt);
    EXPECT_EQ(defaults.command("XF86Back", true), MSG_VLM_LM_BACK);  // a dedicated key never types
    EXPECT_EQ(defaults.command("a", false), std::nullopt);

    registry.createKey(platform::RootKey::CurrentUser, kRemoteKeysKey);
    // A dword names the command code and 0 removes the key's mapping; the unknown code 99 and the
    // text value are skipped, so XF86Red and XF86Blue keep their defaults.
    for (platform::RegValue value :
         {platform::RegValue::dword("XF86Favorites", MSG_VLM_LM_HOME), platform::RegValue::dword("Escape", 0),
          platform::RegValue::dword("F9", MSG_VLM_LM_KEYBOARD), platform::RegValue::dword("XF86Red", 99),
          platform::RegValue::text("XF86Blue", "5")})
        registry.writeValue(platform::RootKey::CurrentUser, kRemoteKeysKey, value);
    const MediaKeyTable changed = MediaKeyTable::read(registry, trace);
    EXPECT_EQ(changed.command("XF86Favorites", false), MSG_VLM_LM_HOME);
    EXPECT_EQ(changed.command("Escape", false), std::nullopt);
    EXPECT_EQ(changed.command("F9", false), MSG_VLM_LM_KEYBOARD);
    EXPECT_EQ(changed.command("XF86Red", false), MSG_VLM_LM_CLOSE_POPUP);  // the default stays
    EXPECT_EQ(changed.command("XF86Blue", false), MSG_VLM_LM_KEYBOARD);
    // Two trace lines, one for each skipped value.
    EXPECT_EQ(lines.size(), 2u);
}

TEST(LircButtons, LinesTableAndTheRepeatRule) {
    struct Line {
        std::string_view text;
        // nullopt here means the line must not parse.
        std::optional<std::uint32_t> repeat;
        std::string_view button;
    };
    // A line parses as code, hex repeat count, button name and remote name, so 0a gives 10 and 1f
    // gives 31; a trailing CR, tabs and extra spaces are accepted, while lines with too few
    // fields, a non-hex repeat or a nine-digit hex repeat past 32 bits are rejected.
    for (const Line& line :
         std::initializer_list<Line>{{"0000000000000001 00 KEY_UP vlmtest", 0u, "KEY_UP"},
                                     {"000000037ff07bfe 0a KEY_VOLUMEUP Samsung_TV\r", 10u, "KEY_VOLUMEUP"},
                                     {"  1\t1f  KEY_OK  r  ", 31u, "KEY_OK"},
                                     {"BEGIN", std::nullopt, ""},
                                     {"SIGHUP", std::nullopt, ""},
                                     {"0001 zz KEY_UP r", std::nullopt, ""},
                                     {"0001 00 KEY_UP", std::nullopt, ""},
                                     {"0001 100000000 KEY_UP r", std::nullopt, ""},
                                     {"", std::nullopt, ""}}) {
        const std::optional<LircButton> b = parseLircLine(line.text);
        ASSERT_EQ(b.has_value(), line.repeat.has_value()) << line.text;
        if (!b) continue;
        EXPECT_EQ(b->repeat, *line.repeat) << line.text;
        EXPECT_EQ(b->button, line.button);
    }

    test::TempDir dir;
    platform::RegistryStore registry(dir / "registry");
    registry.createKey(platform::RootKey::CurrentUser, kLircButtonsKey);
    // KEY_RED is remapped to HOME and KEY_OK given 0, which removes its command.
    registry.writeValue(platform::RootKey::CurrentUser, kLircButtonsKey,
                        platform::RegValue::dword("KEY_RED", MSG_VLM_LM_HOME));
    registry.writeValue(platform::RootKey::CurrentUser, kLircButtonsKey,
                        platform::RegValue::dword("KEY_OK", 0));
    std::vector<std::string> lines;
    // The socket path names a file that does not exist, so the input never connects; the 3 is the
    // repeat count from which held moves count, as the DOWN checks below show.
    LircInput input(lircButtonTable(registry, nullptr), 3, (dir / "no-lircd").string(),
                    {[&](std::string_view l) { lines.emplace_back(l); }, nullptr});
    EXPECT_FALSE(input.connected());
    ASSERT_EQ(lines.size(), 1u);  // no lircd: one line, no error
    EXPECT_THAT(lines[0], HasSubstr("no lircd at"));
    const auto command = [&](std::uint32_t repeat, const char* button) {
        return input.commandFor({repeat, button, "r"});
    };
    // Button names match in any case, and a button with no mapping gives nothing.
    EXPECT_EQ(command(0, "KEY_UP"), MSG_VLM_LM_UP);
    EXPECT_EQ(command(0, "key_playpause"), MSG_VLM_LM_PAUSE);
    EXPECT_EQ(command(0, "KEY_RED"), MSG_VLM_LM_HOME);
    EXPECT_EQ(command(0, "KEY_OK"), std::nullopt);
    EXPECT_EQ(command(0, "KEY_NUMERIC_5"), std::nullopt);
    // Held: a short press's stray repeats wait, then only the moves and the volume repeat.
    EXPECT_EQ(command(2, "KEY_DOWN"), std::nullopt);
    EXPECT_EQ(command(3, "KEY_DOWN"), MSG_VLM_LM_DOWN);
    EXPECT_EQ(command(40, "KEY_VOLUMEDOWN"), MSG_VLM_LM_VOLUMEDOWN);
    // Past the threshold, BACK and PLAYPAUSE still give nothing: only their repeat-0 press counts.
    EXPECT_EQ(command(5, "KEY_BACK"), std::nullopt);
    EXPECT_EQ(command(5, "KEY_PLAYPAUSE"), std::nullopt);
}

}  // namespace
}  // namespace vlm::shell
