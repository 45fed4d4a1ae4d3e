// The on-screen keyboard's behaviour, driven as the remote drives it, with a host that records what
// the window would do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator/keyboard/Clavier.h"
#include "support/TempDir.h"

namespace vlm::keyboard {
namespace {

using Done = std::vector<std::string>;

// Every call from the keyboard is turned into a string in done, so a test compares the exact order
// of effects. lit is the highlighted key, memtext the text box and caps the Caps Lock state.
struct RecordingHost : KeyboardHost {
    void trace(std::string_view line) override { traces.emplace_back(line); }
    // Turning a key off clears lit only when that key is the lit one, so switching off the old key
    // after lighting a new one does not erase the new highlight.
    void highlight(std::string_view key, bool on) override {
        if (on) lit = std::string(key);
        if (!on && lit == key) lit.clear();
    }
    void showPressed(std::string_view key, bool pressed) override {
        done.push_back(std::string(pressed ? "down " : "up ") + std::string(key));
    }
    void showLayout(Layout layout) override { done.push_back(layout == Layout::Full ? "full" : "compact"); }
    void typeVirtualKey(int virtualKey, bool keypad, Modifiers m) override {
        done.push_back("vk " + std::to_string(virtualKey) + (keypad ? " keypad" : "") + mods(m));
    }
    void typeText(const std::string& text, Modifiers m) override { done.push_back("text " + text + mods(m)); }
    bool capsLock() override { return caps; }
    void setCapsLock(bool on) override {
        caps = on;
        done.push_back(on ? "caps on" : "caps off");
    }
    std::string text() override { return memtext; }
    void setText(const std::string& text) override { memtext = text; }
    void openAddress(const std::string& address) override { done.push_back("open " + address); }
    void setFieldValue(const std::string& value) override { done.push_back("field " + value); }
    void close() override { done.push_back("close"); }

    // The suffixes always come in the order shift, ctrl, alt, whatever the order in which the
    // modifier keys were pressed.
    static std::string mods(Modifiers m) {
        return std::string(m.shift ? " shift" : "") + (m.control ? " ctrl" : "") + (m.alt ? " alt" : "");
    }
    // Returns the recorded effects and empties the list, so each check sees only what happened
    // since the previous take.
    Done take() { return std::exchange(done, {}); }

    std::vector<std::string> traces;
    Done done;
    std::string lit;
    std::string memtext;
    bool caps = false;
};

// Each test gets its own registry in a temporary folder. host and registry are declared before
// clavier, so they exist when it is constructed.
class Keyboard : public ::testing::Test {
protected:
    platform::RegKey typedUrlsKey() {
        return *platform::RegKey::open(registry, platform::RootKey::CurrentUser, Clavier::kTypedUrlsKey,
                                       true);
    }
    // Keys are pressed one by one in the given order, so a modifier in the list applies to the key
    // right after it.
    void pressKeys(std::initializer_list<const char*> keys) {
        for (const char* key : keys) clavier.press(key);
    }
    test::TempDir dir;
    platform::RegistryStore registry{dir / "registry"};
    RecordingHost host;
    Clavier clavier{host, registry};
};

TEST_F(Keyboard, AFreshKeyboardIsCompactWithTheFirstKeyCurrentAndMovesByItsTable) {
    EXPECT_EQ(clavier.layout(), Layout::Compact);
    EXPECT_EQ(clavier.keys().current(), "Bexposant");
    // The first key is current from the start, but nothing is highlighted until a move.
    EXPECT_EQ(host.lit, "");  // current, not drawn
    clavier.WndProc(3);
    EXPECT_EQ(host.lit, "b1");
    // Code 3 is traced as RIGHT and moves from Bexposant to b1.
    EXPECT_EQ(host.traces, (std::vector<std::string>{"Tclavier.WndProc", "WndProc -> RIGHT"}));
    // Code 2 from any key of the digit row, including its two ends, lands on btvalide.
    for (const char* digit : {"b1", "b5", "b0", "bplus", "Bexposant"}) {
        clavier.pointAt(digit);
        clavier.WndProc(2);
        EXPECT_EQ(host.lit, "btvalide") << "up from " << digit;
    }
    clavier.WndProc(4);
    EXPECT_EQ(host.lit, "Bexposant");
    // The two moves toward keys the compact layout hides lead to shown keys.
    clavier.pointAt("bRightCtrl");
    clavier.WndProc(3);
    EXPECT_EQ(host.lit, "BMode");
    clavier.pointAt("BtAnnule");
    clavier.WndProc(4);
    EXPECT_EQ(host.lit, "bbackspace");
    // Keys of the other layout are not pointed at; other codes do nothing.
    clavier.pointAt("bF1");
    clavier.WndProc(7);
    EXPECT_EQ(host.lit, "bbackspace");
}

TEST_F(Keyboard, ModifierTogglesApplyToTheNextKeyOnlyAndCapsLockStays) {
    pressKeys({"BleftShift", "BA"});
    // Shift is a one-shot modifier: it is shown down, applies to the next key only, and is
    // released right after that key.
    EXPECT_EQ(host.take(), (Done{"down BleftShift", "text A shift", "up BleftShift"}));
    // A character key types its caption's character; with Ctrl alone it is a shortcut, the system's key.
    pressKeys({"BAltGr", "b0", "BAltGr", "BE", "bLeftCtrl", "b2"});
    // Ctrl alone sends the system key rather than text: for "2" that is 50, the character code of
    // '2'.
    EXPECT_EQ(host.take(), (Done{"down BAltGr", "text @", "up BAltGr", "down BAltGr", "text \u20ac",
                                 "up BAltGr", "down bLeftCtrl", "vk 50 ctrl", "up bLeftCtrl"}));
    pressKeys({"BCapslock", "BZ", "BE"});
    // Caps Lock latches instead: it is not released after the next key, and Z and E come out as
    // capitals without Shift.
    EXPECT_EQ(host.take(), (Done{"down BCapslock", "caps on", "text Z", "text E"}));
    EXPECT_TRUE(clavier.pressed("BCapslock"));
    // With Caps Lock off, R types a small letter. Keypad keys give key codes flagged as keypad,
    // 103 for keypad 7 and 13 for keypad Enter. bwindow records nothing.
    pressKeys({"BCapslock", "BR", "bPN7", "BPnEnter", "bwindow"});
    EXPECT_EQ(host.take(), (Done{"up BCapslock", "caps off", "text r", "vk 103 keypad", "vk 13 keypad"}));
    // Caps Lock switched by other means: the key follows.
    clavier.capsLockChanged(true);
    EXPECT_TRUE(clavier.pressed("BCapslock"));
    pressKeys({"bLeftCtrl", "BLeftAlt", "bbackspace"});
    // Ctrl and Alt both held apply together to backspace (code 8), then both are released in the
    // order they were pressed.
    EXPECT_EQ(host.take(), (Done{"down BCapslock", "down bLeftCtrl", "down BLeftAlt", "vk 8 ctrl alt",
                                 "up bLeftCtrl", "up BLeftAlt"}));
}

TEST_F(Keyboard, TheLayoutKeySwitchesAndStaysCurrent) {
    // BMode switches to the full layout and stays the current key, so the next move starts from
    // it.
    clavier.press("BMode");
    EXPECT_EQ(clavier.layout(), Layout::Full);
    EXPECT_EQ(clavier.keys().current(), "BMode");
    clavier.WndProc(3);
    EXPECT_EQ(host.lit, "BPn1");  // a key only the full layout shows
    // Code 5 presses the current key, BPn1, which types keypad code 97.
    clavier.WndProc(5);           // the action presses the current key
    clavier.pointAt("BMode");
    clavier.WndProc(5);
    EXPECT_EQ(clavier.layout(), Layout::Compact);
    EXPECT_EQ(clavier.keys().current(), "BMode");
    EXPECT_EQ(host.lit, "BMode");
    // BMode latches: the first press shows it down with the full layout, and the second shows it
    // up with the compact layout.
    EXPECT_EQ(host.take(), (Done{"down BMode", "full", "vk 97 keypad", "up BMode", "compact"}));
}

TEST_F(Keyboard, TypedAddressesAreWalkedConfirmedAndKeptInOrder) {
    const auto typed = [&](int n) { return typedUrlsKey().readString("Url" + std::to_string(n)); };
    // Url2 is empty and Url4 to Url6 are absent. FormShow keeps only the non-empty values, in the
    // order of their numbers, and puts the first one in the text box.
    for (auto [n, url] :
         {std::pair{1, "http://a.example/"}, {2, ""}, {3, "http://b.example/"}, {7, "http://c.example/"}})
        typedUrlsKey().writeString("Url" + std::to_string(n), url);
    clavier.FormShow();
    EXPECT_EQ(host.memtext, "http://a.example/");
    EXPECT_EQ(clavier.typedUrls(),
              (std::vector<std::string>{"http://a.example/", "http://b.example/", "http://c.example/"}));
    // Code 11 steps backward and code 12 forward, and both wrap around the list.
    clavier.WndProc(11);  // from no selection: the last
    EXPECT_EQ(host.memtext, "http://c.example/");
    clavier.WndProc(12);  // after the last: the first
    EXPECT_EQ(host.memtext, "http://a.example/");
    clavier.WndProc(12);
    EXPECT_EQ(host.memtext, "http://b.example/");

    // A listed address moves to the top; the list is written back in its new order.
    host.memtext = "http://c.example/\nsecond line";
    clavier.press("btvalide");
    EXPECT_EQ(host.take(), (Done{"open http://c.example/", "close"}));
    EXPECT_EQ(typed(1), "http://c.example/");
    EXPECT_EQ(typed(2), "http://a.example/");
    EXPECT_EQ(typed(3), "http://b.example/");
}

TEST_F(Keyboard, AnAddressTypedKeyByKeyOpensAndComesFirstInTheList) {
    const auto typed = [&](int n) { return typedUrlsKey().readString("Url" + std::to_string(n)); };
    for (int n = 1; n <= 25; ++n)
        typedUrlsKey().writeString("Url" + std::to_string(n), "http://" + std::to_string(n) + ".example/");
    typedUrlsKey().writeString("Url4", "");
    clavier.FormShow();
    host.memtext = "  example.org \nmore";
    clavier.press("btvalide");
    // The address is opened exactly as typed on its first line, spaces included, but it is stored
    // trimmed, as typed(1) shows.
    EXPECT_EQ(host.take(), (Done{"open   example.org ", "close"}));
    // First, the others after it in their order, the empty one gone, still 25 at most.
    EXPECT_EQ(typed(1), "example.org");
    EXPECT_EQ(typed(2), "http://1.example/");
    // The empty Url4 is skipped, so the entries after the new one shift by one: "3" moves to place
    // 4 and "5" to place 5.
    EXPECT_EQ(typed(4), "http://3.example/");
    EXPECT_EQ(typed(5), "http://5.example/");
    EXPECT_EQ(typed(25), "http://25.example/");
    EXPECT_EQ(platform::readTypedUrls(registry).size(), 25u);

    // Typed again, it stays once; a blank line changes nothing.
    clavier.FormShow();
    // An address already listed moves to the front once and is not duplicated. Text with only
    // spaces writes nothing, so the list stays at 25.
    host.memtext = "http://9.example/";
    clavier.press("btvalide");
    host.memtext = "   ";
    clavier.press("btvalide");
    host.take();
    const std::vector<std::string> urls = platform::readTypedUrls(registry);
    EXPECT_EQ(urls.front(), "http://9.example/");
    EXPECT_EQ(std::count(urls.begin(), urls.end(), "http://9.example/"), 1);
    EXPECT_EQ(urls.size(), 25u);

    // With no list at all nothing is written either.
    Keyboard::host.memtext.clear();
    RecordingHost other;
    test::TempDir empty;
    platform::RegistryStore none(empty / "registry");
    // A registry with no address list: showing the keyboard and stepping back with code 11 leave
    // the text empty.
    Clavier fresh(other, none);
    fresh.FormShow();
    fresh.WndProc(11);
    EXPECT_EQ(other.memtext, "");
}

TEST_F(Keyboard, FieldModeWritesTheTextAndTheKeyboardCommandCancels) {
    // In field mode FormShow keeps the field's current text, and code 11 does not put an address
    // in it.
    clavier.setMode(Mode::Field);
    host.memtext = "Été\r\n2026";
    clavier.FormShow();
    EXPECT_EQ(host.memtext, "Été\r\n2026");  // the field's value stays
    clavier.WndProc(11);
    EXPECT_EQ(host.memtext, "Été\r\n2026");
    clavier.press("btvalide");
    // The text is sent with "\r\n" turned into "\n" and one "\n" added at the end, then the window
    // closes.
    EXPECT_EQ(host.take(), (Done{"field Été\n2026\n", "close"}));

    // Code 9 closes the keyboard without sending any text and is traced as SHOW KEYBOARD.
    clavier.WndProc(9);
    EXPECT_EQ(host.take(), Done{"close"});
    EXPECT_EQ(host.traces.back(), "WndProc -> SHOW KEYBOARD");
}

}  // namespace
}  // namespace vlm::keyboard
