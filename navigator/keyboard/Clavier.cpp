/*
 * Implements the on-screen keyboard's logic against a KeyboardHost. Tables map each key name to an
 * action and, for character keys, to the characters its caption shows. Two KeyBtnList objects hold
 * the compact and full layouts' neighbour records, each with its own current key. Clavier turns
 * remote codes and pointer events into moving the highlight or pressing a key. A press flips
 * toggle keys, types through the host with modifiers built from the pressed toggles, then releases
 * the one-shot modifiers. Confirming either opens the first line as an address, recording it in
 * the registry's typed-address list, or hands the text back as a field value; both paths close the
 * host.
 */
#include "navigator/keyboard/Clavier.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/text/Text.h"

namespace vlm::keyboard {

namespace {

// Pairs a key name with what pressing it does; kActions is searched linearly, so the first row
// carrying a name wins.
struct KeyRow {
    std::string_view key;
    KeyAction action;
};

// Builds a VirtualKey action; the keypad flag keeps apart keys that share a code, such as BEnter
// and BPnEnter, which both carry 13.
constexpr KeyAction vk(int code, bool keypad = false) {
    return {KeyAction::VirtualKey, code, keypad};
}
// Builds an action with no key code, used for toggles, layout switching, OK, Cancel and disabled
// keys.
constexpr KeyAction kind(KeyAction::Kind k) {
    return {k, 0, false};
}

// Every key's action. The virtual-key codes are the platform's: a character key types its caption's
// character (below), and is sent as the system's key only as a shortcut, with Ctrl or Alt alone.
constexpr KeyRow kActions[] = {
    {"Bexposant", vk(222)},
    {"b1", vk(49)},
    {"b2", vk(50)},
    {"b3", vk(51)},
    {"b4", vk(52)},
    {"b5", vk(53)},
    {"b6", vk(54)},
    {"b7", vk(55)},
    {"b8", vk(56)},
    {"b9", vk(57)},
    {"b0", vk(48)},
    {"bdegre", vk(219)},
    {"bplus", vk(187)},
    {"bchapeau", vk(221)},
    {"bdollard", vk(186)},
    {"bpourcent", vk(192)},
    {"bmultiplier", vk(220)},
    {"bsuperieur", vk(226)},
    {"bvirgule", vk(188)},
    {"bpointvirgule", vk(190)},
    {"Bdoublepoint", vk(191)},
    {"bpointexclamation", vk(223)},
    {"bbackspace", vk(8)},
    {"BTab", vk(9)},
    {"BEnter", vk(13)},
    {"BESPACE", vk(32)},
    {"bechap", vk(27)},
    {"bF1", vk(112)},
    {"BF2", vk(113)},
    {"BF3", vk(114)},
    {"BF4", vk(115)},
    {"BF5", vk(116)},
    {"BF6", vk(117)},
    {"BF7", vk(118)},
    {"BF8", vk(119)},
    {"BF9", vk(120)},
    {"BF10", vk(121)},
    {"BF11", vk(122)},
    {"BF12", vk(123)},
    {"BHome", vk(36)},
    {"Bpageup", vk(33)},
    {"BpageDown", vk(34)},
    {"BFin", vk(35)},
    {"Bsuppr", vk(46)},
    {"BInsert", vk(45)},
    {"BPnDivide", vk(111, true)},
    {"BPnMultiply", vk(106, true)},
    {"BPnmoins", vk(109, true)},
    {"BPnplus", vk(107, true)},
    {"BPnEnter", vk(13, true)},
    {"BPnpoint", vk(110, true)},
    {"BPn0", vk(96, true)},
    {"BPn1", vk(97, true)},
    {"BPn2", vk(98, true)},
    {"BPn3", vk(99, true)},
    {"BPN4", vk(100, true)},
    {"BPN5", vk(101, true)},
    {"BPN6", vk(102, true)},
    {"bPN7", vk(103, true)},
    {"BpN8", vk(104, true)},
    {"BPn9", vk(105, true)},
    {"BleftShift", kind(KeyAction::Shift)},
    {"BRightShift", kind(KeyAction::Shift)},
    {"bLeftCtrl", kind(KeyAction::Control)},
    {"bRightCtrl", kind(KeyAction::Control)},
    {"BLeftAlt", kind(KeyAction::Alt)},
    {"BAltGr", kind(KeyAction::AltGr)},
    {"BCapslock", kind(KeyAction::CapsLock)},
    {"BMode", kind(KeyAction::SwitchLayout)},
    {"bwindow", kind(KeyAction::Disabled)},
    {"bmenu", kind(KeyAction::Disabled)},
    {"btvalide", kind(KeyAction::Confirm)},
    {"BtAnnule", kind(KeyAction::Cancel)},
};

// Keys that type the letter after their leading B; actionOf checks this list before kActions, so
// these names never reach the table lookup.
constexpr std::string_view kLetterKeys[] = {"BA", "BZ", "BE", "BR", "BT", "BY", "BU", "BI", "BO",
                                            "BP", "BQ", "BS", "BD", "BF", "BG", "BH", "BJ", "BK",
                                            "BL", "BM", "BW", "BX", "BC", "BV", "BB", "BN"};

// The modifier toggles, which the next typed key switches off.
constexpr std::string_view kModifierKeys[] = {"BleftShift", "BRightShift", "bLeftCtrl",
                                              "bRightCtrl", "BLeftAlt",    "BAltGr"};

// What a character key types, as its caption shows it: the lower character plain, the upper one with
// Shift, and the French layout's third level with Alt Gr. The characters are the caption's, not the
// display's layout's: a person reads the keys, and a system layout other than French would otherwise
// give other characters (no ":" at all with a US layout, so no address with a scheme).
struct KeyCharacters {
    std::string_view key, plain, shifted, altGr, capsLocked;
};

// Searched by charactersOf; an empty field means the key has no character at that level. BE's row
// has only an Alt Gr character, so without Alt Gr it falls through to typing as a letter.
// capsLocked is consulted only when Shift is not held.
constexpr KeyCharacters kCharacters[] = {
    {"Bexposant", "²", "²", "", ""},
    {"b1", "&", "1", "", ""},
    {"b2", "é", "2", "~", "É"},
    {"b3", "\"", "3", "#", ""},
    {"b4", "'", "4", "{", ""},
    {"b5", "(", "5", "[", ""},
    {"b6", "-", "6", "|", ""},
    {"b7", "è", "7", "`", "È"},
    {"b8", "_", "8", "\\", ""},
    {"b9", "ç", "9", "^", "Ç"},
    {"b0", "à", "0", "@", "À"},
    {"bdegre", ")", "°", "]", ""},
    {"bplus", "=", "+", "}", ""},
    {"bchapeau", "^", "¨", "", ""},
    {"bdollard", "$", "£", "¤", ""},
    {"bpourcent", "ù", "%", "", "Ù"},
    {"bmultiplier", "*", "µ", "", ""},
    {"bsuperieur", "<", ">", "", ""},
    {"bvirgule", ",", "?", "", ""},
    {"bpointvirgule", ";", ".", "", ""},
    {"Bdoublepoint", ":", "/", "", ""},
    {"bpointexclamation", "!", "§", "", ""},
    {"BE", "", "", "€", ""},
};

// Linear search; null means the key has no caption characters and is sent by its action alone.
const KeyCharacters* charactersOf(std::string_view key) {
    for (const KeyCharacters& k : kCharacters)
        if (k.key == key) return &k;
    return nullptr;
}

bool isLetter(std::string_view key) {
    return std::find(std::begin(kLetterKeys), std::end(kLetterKeys), key) != std::end(kLetterKeys);
}

// Keys whose press flips their pressed state in press(); Letter, VirtualKey, Confirm, Cancel and
// Disabled are not toggles.
bool isToggle(KeyAction::Kind k) {
    return k == KeyAction::Shift || k == KeyAction::Control || k == KeyAction::Alt || k == KeyAction::AltGr ||
           k == KeyAction::CapsLock || k == KeyAction::SwitchLayout;
}

}  // namespace

// Any name found in neither table comes back Disabled, which press() ignores and the window dims
// with its off class.
KeyAction actionOf(std::string_view key) {
    if (isLetter(key)) return kind(KeyAction::Letter);
    for (const KeyRow& row : kActions)
        if (row.key == key) return row.action;
    return kind(KeyAction::Disabled);
}

// Copies just the names, in the same order as the layout's records.
std::vector<std::string_view> keysOf(Layout layout) {
    std::vector<std::string_view> keys;
    if (layout == Layout::Full)
        for (const KeyNeighbours& k : kFullLayout) keys.push_back(k.key);
    else
        for (const KeyNeighbours& k : compactLayout()) keys.push_back(k.key);
    return keys;
}

// Each layout gets its own copy of its records, so the two lists keep separate current keys.
KeyBtnList::KeyBtnList(Layout layout) {
    if (layout == Layout::Full)
        records_.assign(kFullLayout.begin(), kFullLayout.end());
    else
        records_ = compactLayout();
}

bool KeyBtnList::holds(std::string_view key) const {
    return std::any_of(records_.begin(), records_.end(),
                       [&](const KeyNeighbours& k) { return k.key == key; });
}

// Finds the current key's record by linear search; a current key absent from this layout's records
// yields no neighbour.
std::optional<std::string_view> KeyBtnList::neighbour(Direction direction) const {
    if (!current_) return std::nullopt;
    for (const KeyNeighbours& k : records_) {
        if (k.key != *current_) continue;
        switch (direction) {
            case Direction::Left:
                return k.left;
            case Direction::Up:
                return k.up;
            case Direction::Right:
                return k.right;
            case Direction::Down:
                return k.down;
        }
    }
    return std::nullopt;
}

Clavier::Clavier(KeyboardHost& host, platform::RegistryStore& registry) : host_(host), registry_(registry) {
    // The first key is current but not drawn lit until the highlight first moves.
    compact_.setCurrent(compactLayout().front().key);
}

bool Clavier::pressed(std::string_view key) const {
    return std::find(pressedKeys_.begin(), pressedKeys_.end(), key) != pressedKeys_.end();
}

// Keeps pressedKeys_ free of duplicates: an unchanged state returns early, so the host hears only
// real changes and erase always finds the key it removes.
void Clavier::setToggle(std::string_view key, bool on) {
    if (pressed(key) == on) return;
    if (on)
        pressedKeys_.push_back(key);
    else
        pressedKeys_.erase(std::find(pressedKeys_.begin(), pressedKeys_.end(), key));
    host_.showPressed(key, on);
}

// Alt Gr counts as both Ctrl and Alt, as captionCharacter and the window read Ctrl plus Alt as the
// third level; BAltGr alone gives {false, true, true}.
Modifiers Clavier::modifiers() const {
    return {pressed("BleftShift") || pressed("BRightShift"),
            pressed("bLeftCtrl") || pressed("bRightCtrl") || pressed("BAltGr"),
            pressed("BLeftAlt") || pressed("BAltGr")};
}

// Only the one-shot modifiers are released; Caps Lock and BMode keep their state.
void Clavier::releaseToggles() {
    for (std::string_view key : kModifierKeys) setToggle(key, false);
}

// In address mode the list is reread from the registry on every show, and the text box starts on
// the most recent address, or empty when there is none.
void Clavier::FormShow() {
    host_.trace("Tclavier.FormShow.Begin");
    if (mode_ == Mode::Address) {
        loadTypedUrls();
        host_.setText(typedUrls_.empty() ? std::string() : typedUrls_.front());
    }
    host_.trace("Tclavier.FormShow.End");
}

// Codes 1 to 4 move the highlight, 5 presses the current key, 9 closes the keyboard, and 11 and 12
// step back and forth through typed addresses in address mode only; any other code is ignored.
void Clavier::WndProc(int code) {
    host_.trace("Tclavier.WndProc");
    switch (code) {
        case 1:
            host_.trace("WndProc -> LEFT");
            move(Direction::Left);
            break;
        case 2:
            host_.trace("WndProc -> UP");
            move(Direction::Up);
            break;
        case 3:
            host_.trace("WndProc -> RIGHT");
            move(Direction::Right);
            break;
        case 4:
            host_.trace("WndProc -> DOWN");
            move(Direction::Down);
            break;
        case 5:
            host_.trace("WndProc -> ACTION");
            pressCurrent();
            break;
        case 9:
            host_.trace("WndProc -> SHOW KEYBOARD");
            cancel();
            break;
        case 11:
            if (mode_ == Mode::Address) stepTypedUrl(-1);
            break;
        case 12:
            if (mode_ == Mode::Address) stepTypedUrl(1);
            break;
        default:
            break;
    }
}

// Unlights the old current key before lighting the new one, so at most one key of the shown list
// is lit; a null key just clears the current key.
void Clavier::enter(std::optional<std::string_view> key) {
    if (const auto previous = list().current()) host_.highlight(*previous, false);
    list().setCurrent(key);
    if (key) host_.highlight(*key, true);
}

// At an edge without a neighbour the highlight stays where it is.
void Clavier::move(Direction direction) {
    if (const auto next = list().neighbour(direction)) enter(next);
}

// Ignores keys of the hidden layout and the key already current, so pointer motion over one key
// does not relight it again and again.
void Clavier::pointAt(std::string_view key) {
    if (list().holds(key) && list().current() != key) enter(key);
}

void Clavier::pressCurrent() {
    if (const auto key = list().current()) press(*key);
}

void Clavier::press(std::string_view key) {
    const KeyAction action = actionOf(key);
    // The toggle flips before the switch, so the CapsLock case below already reads the new state.
    if (isToggle(action.kind)) setToggle(key, !pressed(key));
    switch (action.kind) {
        case KeyAction::Letter: {
            // Caption characters come first, which is how BE with Alt Gr types the character from
            // its row instead of the letter.
            if (const auto typed = captionCharacter(key)) {
                host_.typeText(*typed, {});
                releaseToggles();
                break;
            }
            // The key's name minus its first character, for example BA gives A, lowercased to a
            // unless Caps Lock or Shift is down.
            std::string text(key.substr(1));
            if (!pressed("BCapslock") && !modifiers().shift)
                for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The modifiers are passed on, so Ctrl or Alt with a letter reaches the text box as a
            // shortcut.
            host_.typeText(text, modifiers());
            releaseToggles();
            break;
        }
        // A key whose caption gives a character for the held modifiers types it as text; otherwise
        // the virtual-key code is sent, as with Ctrl or Alt alone, and the host's layout decides
        // what it gives.
        case KeyAction::VirtualKey:
            if (const auto typed = captionCharacter(key)) {
                host_.typeText(*typed, {});
                releaseToggles();
                break;
            }
            host_.typeVirtualKey(action.virtualKey, action.keypad, modifiers());
            releaseToggles();
            break;
        // pressed(key) already holds the flipped state, so the system lock follows the key.
        case KeyAction::CapsLock:
            host_.setCapsLock(pressed(key));
            break;
        case KeyAction::SwitchLayout:
            switchLayout();
            break;
        case KeyAction::Confirm:
            confirm();
            break;
        case KeyAction::Cancel:
            cancel();
            break;
        case KeyAction::Shift:
        case KeyAction::Control:
        case KeyAction::Alt:
        case KeyAction::AltGr:
        case KeyAction::Disabled:
            break;
    }
}

// For example b0 gives à plain, 0 with Shift and @ with Alt Gr.
std::optional<std::string> Clavier::captionCharacter(std::string_view key) const {
    const KeyCharacters* characters = charactersOf(key);
    if (!characters) return std::nullopt;
    const Modifiers held = modifiers();
    // Both Ctrl and Alt held count as Alt Gr, whether from BAltGr or from a Ctrl key plus
    // BLeftAlt.
    const bool altGr = held.control && held.alt;
    // Ctrl or Alt alone make a shortcut of the key, which the text box answers as the system's key.
    if ((held.control || held.alt) && !altGr) return std::nullopt;
    // With Alt Gr held but no third-level character, the lookup goes on as if unmodified: Shift
    // and Caps Lock still choose the level.
    if (altGr && !characters->altGr.empty()) return std::string(characters->altGr);
    if (characters->plain.empty()) return std::nullopt;  // a letter: typed as letters are
    if (held.shift) return std::string(characters->shifted);
    // Caps Lock changes only keys with a capsLocked character, such as b2; every other key keeps
    // its plain character.
    if (pressed("BCapslock") && !characters->capsLocked.empty()) return std::string(characters->capsLocked);
    return std::string(characters->plain);
}

void Clavier::capsLockChanged(bool on) {
    setToggle("BCapslock", on);
}

// The old list's current key is unlit here because enter() only unlights the current key of the
// list about to be shown; BMode then becomes current in the new layout, so the highlight stays on
// the switching key.
void Clavier::switchLayout() {
    if (const auto previous = list().current()) host_.highlight(*previous, false);
    layout_ = layout_ == Layout::Compact ? Layout::Full : Layout::Compact;
    host_.showLayout(layout_);
    enter("BMode");
}

void Clavier::loadTypedUrls() {
    typedUrls_ = platform::readTypedUrls(registry_);
    selectedUrl_.reset();
}

// Wraps at both ends: with three addresses and none selected, -1 selects index 2 and +1 index 0,
// and from index 2, +1 returns to 0. An empty list leaves the text alone.
void Clavier::stepTypedUrl(int step) {
    if (typedUrls_.empty()) return;
    const std::size_t count = typedUrls_.size();
    if (step < 0)
        selectedUrl_ = !selectedUrl_ || *selectedUrl_ == 0 ? count - 1 : *selectedUrl_ - 1;
    else
        selectedUrl_ = !selectedUrl_ || *selectedUrl_ + 1 >= count ? 0 : *selectedUrl_ + 1;
    host_.setText(typedUrls_[*selectedUrl_]);
}

void Clavier::confirm() {
    const std::string text = host_.text();
    if (mode_ == Mode::Address) {
        // Only the first line is the address; when there is no line break, find_first_of returns
        // npos and substr takes the whole text.
        const std::string line = text.substr(0, text.find_first_of("\r\n"));
        const std::string address(text::trim(line));
        if (!address.empty()) {
            // Nothing on Linux fills this list the way the Windows browser did as addresses were typed:
            // the navigator keeps it itself, the address just confirmed first, each address once.
            typedUrls_.erase(std::remove(typedUrls_.begin(), typedUrls_.end(), address), typedUrls_.end());
            typedUrls_.insert(typedUrls_.begin(), address);
            // Keeps the kTypedUrlsMax most recent addresses; older ones fall off the end.
            if (typedUrls_.size() > static_cast<std::size_t>(kTypedUrlsMax)) typedUrls_.resize(kTypedUrlsMax);
            const auto key =
                platform::RegKey::open(registry_, platform::RootKey::CurrentUser, kTypedUrlsKey, true);
            // Rewrites Url1 onward in list order and deletes the remaining names up to the
            // maximum, so no stale entry outlives a shorter list. If the key cannot be opened,
            // nothing is written, but the in-memory list is still updated.
            for (std::size_t n = 0; key && n < static_cast<std::size_t>(kTypedUrlsMax); ++n) {
                const std::string name = "Url" + std::to_string(n + 1);
                if (n < typedUrls_.size())
                    key->writeString(name, typedUrls_[n]);
                else
                    key->deleteValue(name);
            }
        }
        // The untrimmed first line is opened even when it is blank; in that case the list is left
        // untouched.
        host_.openAddress(line);
    } else {
        // Each line followed by a line break, Linux's.
        std::string value;
        // Drops each carriage return that precedes a line feed or ends the text, so "a\r\nb"
        // becomes "a\nb" and then "a\nb\n"; a lone carriage return mid-text is kept.
        for (std::size_t at = 0; at < text.size(); ++at)
            if (!(text[at] == '\r' && (at + 1 == text.size() || text[at + 1] == '\n'))) value += text[at];
        // An empty text stays empty rather than becoming a single line feed.
        if (!value.empty() && value.back() != '\n') value += '\n';
        host_.setFieldValue(value);
    }
    // Both modes close the keyboard after handing their result to the host.
    host_.close();
}

void Clavier::cancel() {
    host_.close();
}

}  // namespace vlm::keyboard
