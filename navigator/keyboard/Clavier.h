#pragma once
// The on-screen keyboard's behaviour without its window: the highlight moving over the keys of the
// shown layout, the keys' actions, the modifier toggles, the typed-address list, confirming and
// cancelling. The window draws, types into its text box and closes through KeyboardHost.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "navigator/keyboard/KeyNeighbours.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/TypedUrls.h"

namespace vlm::keyboard {

enum class Direction { Left, Up, Right, Down };
enum class Layout { Compact, Full };
enum class Mode { Address, Field };

// The modifiers a typed key is sent with: held as the key event's state, never pressed system-wide.
struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool operator==(const Modifiers&) const = default;
};

// What pressing a key does.
struct KeyAction {
    enum Kind {
        Letter,
        VirtualKey,
        Shift,
        Control,
        Alt,
        AltGr,
        CapsLock,
        SwitchLayout,
        Disabled,
        Confirm,
        Cancel
    };
    Kind kind = Disabled;
    int virtualKey = 0;   // the Windows virtual-key code a VirtualKey key sends
    bool keypad = false;  // sent from the numeric pad
};

KeyAction actionOf(std::string_view key);
// The keys a layout shows, in list order.
std::vector<std::string_view> keysOf(Layout layout);

// The records of one layout and the current key.
class KeyBtnList {
public:
    explicit KeyBtnList(Layout layout);
    std::optional<std::string_view> current() const { return current_; }
    void setCurrent(std::optional<std::string_view> key) { current_ = key; }
    // The neighbour in that direction, when there is a current key and it has one there.
    std::optional<std::string_view> neighbour(Direction direction) const;
    bool holds(std::string_view key) const;

private:
    std::vector<KeyNeighbours> records_;
    std::optional<std::string_view> current_;
};

class KeyboardHost {
public:
    virtual ~KeyboardHost() = default;
    virtual void trace(std::string_view line) = 0;
    virtual void highlight(std::string_view key, bool on) = 0;
    virtual void showPressed(std::string_view key, bool pressed) = 0;  // a toggle key's state
    virtual void showLayout(Layout layout) = 0;                        // panels, sizes, growing steps
    // Typing into the text box: a key's press and release, or text, with these modifiers held.
    virtual void typeVirtualKey(int virtualKey, bool keypad, Modifiers modifiers) = 0;
    virtual void typeText(const std::string& text, Modifiers modifiers) = 0;
    virtual bool capsLock() = 0;  // the system's lock state
    virtual void setCapsLock(bool on) = 0;
    virtual std::string text() = 0;  // the text box
    virtual void setText(const std::string& text) = 0;
    virtual void openAddress(const std::string& address) = 0;  // pop-ups discarded, the main view opens it
    virtual void setFieldValue(const std::string& value) = 0;  // the highlighted field of the current view
    virtual void close() = 0;
};

class Clavier {
public:
    // The registry key of the typed-address list.
    static constexpr std::string_view kTypedUrlsKey = platform::kTypedUrlsKey;
    static constexpr int kTypedUrlsMax = platform::kTypedUrlsMax;

    Clavier(KeyboardHost& host, platform::RegistryStore& registry);

    void setMode(Mode mode) { mode_ = mode; }
    Mode mode() const { return mode_; }
    Layout layout() const { return layout_; }
    const KeyBtnList& keys() const { return layout_ == Layout::Compact ? compact_ : full_; }
    bool pressed(std::string_view key) const;  // a toggle key's state
    const std::vector<std::string>& typedUrls() const { return typedUrls_; }

    void FormShow();
    // A remote-command message's code.
    void WndProc(int code);
    void move(Direction direction);
    void pointAt(std::string_view key);  // the mouse over a key
    void press(std::string_view key);    // the action command on the current key, or a click
    void pressCurrent();
    // The system's Caps Lock changed by other means: the key follows.
    void capsLockChanged(bool on);

private:
    KeyBtnList& list() { return layout_ == Layout::Compact ? compact_ : full_; }
    void enter(std::optional<std::string_view> key);
    Modifiers modifiers() const;
    void releaseToggles();
    void setToggle(std::string_view key, bool on);
    void switchLayout();
    // The character a key's caption shows for the modifiers held, when it has one to type.
    std::optional<std::string> captionCharacter(std::string_view key) const;
    void loadTypedUrls();
    void stepTypedUrl(int step);
    void confirm();
    void cancel();

    KeyboardHost& host_;
    platform::RegistryStore& registry_;
    KeyBtnList full_{Layout::Full};
    KeyBtnList compact_{Layout::Compact};
    Layout layout_ = Layout::Compact;
    Mode mode_ = Mode::Address;
    std::vector<std::string_view> pressedKeys_;
    std::vector<std::string> typedUrls_;
    std::optional<std::size_t> selectedUrl_;
};

}  // namespace vlm::keyboard
