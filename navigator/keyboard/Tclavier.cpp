/*
 * Implements the keyboard's window with gtkmm as the KeyboardHost of the Clavier it owns, which
 * decides what each key does. The constructor scales every designed size by one factor taken from
 * the screen and installs a screen-wide style sheet. It builds one event box per key from
 * keyPlaces into three fixed panels and wires pointer entry and clicks to Clavier::pointAt and
 * press. Clavier calls back into highlight, showPressed and showLayout. It types by sending
 * synthetic GDK press and release events to the text box while typing_ is set, the only time that
 * box accepts keys. open shows the window; close hides it and tells the owner.
 */
#include "navigator/keyboard/Tclavier.h"

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlm::keyboard {

namespace {

// Which Gtk::Fixed a key goes into; anything that is neither Function nor PN goes to the normal
// panel.
enum class Panel { Function, Normal, PN };
// Chooses the key's extra style class: Function adds function, Button adds button, Character adds
// none.
enum class Face { Character, Function, Button };

// A key's designed geometry in unscaled pixels relative to its panel, and its default caption.
struct KeyPlace {
    const char* name;
    Panel panel;
    int x, y, w, h;
    const char* caption;
    Face face;
};

constexpr int kRow = 34;  // a row of keys, with its gap
constexpr int kKey = 32;  // a key's height

// Where each key is drawn in its panel. The digit-row and symbol keys show the French layout's two
// characters, the shifted one above.
std::vector<KeyPlace> keyPlaces() {
    std::vector<KeyPlace> places;
    // Lays keys left to right from x, each w wide with a 2-pixel gap; the function row puts Echap
    // at 0, F1 at 42 and F2 at 72.
    auto row = [&](Panel panel, int y,
                   std::initializer_list<std::tuple<const char*, int, const char*, Face>> keys, int x = 0,
                   int h = kKey) {
        for (const auto& [name, w, caption, face] : keys) {
            places.push_back({name, panel, x, y, w, h, caption, face});
            x += w + 2;
        }
    };
    const Face C = Face::Character, F = Face::Function, B = Face::Button;
    // The function row.
    row(Panel::Function, 0,
        {{"bechap", 40, "Echap", B},
         {"bF1", 28, "F1", F},
         {"BF2", 28, "F2", F},
         {"BF3", 28, "F3", F},
         {"BF4", 28, "F4", F},
         {"BF5", 28, "F5", F},
         {"BF6", 28, "F6", F},
         {"BF7", 28, "F7", F},
         {"BF8", 28, "F8", F},
         {"BF9", 28, "F9", F},
         {"BF10", 28, "F10", F},
         {"BF11", 28, "F11", F},
         {"BF12", 28, "F12", F}},
        0, 22);
    // The main block.
    row(Panel::Normal, 0,
        {{"Bexposant", 28, "²", C},
         {"b1", 28, "1\n&", C},
         {"b2", 28, "2\né", C},
         {"b3", 28, "3\n\"", C},
         {"b4", 28, "4\n'", C},
         {"b5", 28, "5\n(", C},
         {"b6", 28, "6\n-", C},
         {"b7", 28, "7\nè", C},
         {"b8", 28, "8\n_", C},
         {"b9", 28, "9\nç", C},
         {"b0", 28, "0\nà", C},
         {"bdegre", 28, "°\n)", C},
         {"bplus", 28, "+\n=", C},
         {"bbackspace", 62, "\u2190", C}});
    row(Panel::Normal, kRow,
        {{"BTab", 44, "Tab", F},
         {"BA", 28, "A", C},
         {"BZ", 28, "Z", C},
         {"BE", 28, "E", C},
         {"BR", 28, "R", C},
         {"BT", 28, "T", C},
         {"BY", 28, "Y", C},
         {"BU", 28, "U", C},
         {"BI", 28, "I", C},
         {"BO", 28, "O", C},
         {"BP", 28, "P", C},
         {"bchapeau", 28, "¨\n^", C},
         {"bdollard", 28, "£\n$", C}});
    // Placed by hand because it spans two rows: kRow + kKey is 34 + 32 = 66 pixels, from the
    // second row's top to the third row's bottom.
    places.push_back({"BEnter", Panel::Normal, 404, kRow, 46, kRow + kKey, "\u21b5", C});
    row(Panel::Normal, 2 * kRow,
        {{"BCapslock", 44, "Verr.\nMaj", F},
         {"BQ", 28, "Q", C},
         {"BS", 28, "S", C},
         {"BD", 28, "D", C},
         {"BF", 28, "F", C},
         {"BG", 28, "G", C},
         {"BH", 28, "H", C},
         {"BJ", 28, "J", C},
         {"BK", 28, "K", C},
         {"BL", 28, "L", C},
         {"BM", 28, "M", C},
         {"bpourcent", 28, "%\nù", C},
         {"bmultiplier", 28, "µ\n*", C}});
    row(Panel::Normal, 3 * kRow,
        {{"BleftShift", 34, "\u21e7", F},
         {"bsuperieur", 28, ">\n<", C},
         {"BW", 28, "W", C},
         {"BX", 28, "X", C},
         {"BC", 28, "C", C},
         {"BV", 28, "V", C},
         {"BB", 28, "B", C},
         {"BN", 28, "N", C},
         {"bvirgule", 28, "?\n,", C},
         {"bpointvirgule", 28, ".\n;", C},
         {"Bdoublepoint", 28, "/\n:", C},
         {"bpointexclamation", 28, "§\n!", C},
         {"BRightShift", 56, "\u21e7", F}});
    row(Panel::Normal, 4 * kRow,
        {{"bLeftCtrl", 40, "Ctrl", F},
         {"bwindow", 34, "\u229e", F},
         {"BLeftAlt", 34, "Alt", F},
         {"BESPACE", 186, "", C},
         {"BAltGr", 44, "Alt Gr", F},
         {"bmenu", 34, "\u2261", F},
         {"bRightCtrl", 40, "Ctrl", F}});
    // Spans all five rows (4 × 34 + 32 = 168). The first row ends at 452, after 13 keys of 28 plus
    // gaps and the 62-wide backspace, so 454 keeps the usual 2-pixel gap.
    places.push_back({"BMode", Panel::Normal, 454, 0, 28, 4 * kRow + kKey, "\u21d4", B});
    // The editing keys and the numeric pad.
    row(Panel::PN, 0, {{"BHome", 34, "\u21f1", F}, {"Bpageup", 34, "\u21de", F}});
    row(Panel::PN, kRow, {{"BFin", 34, "Fin", F}, {"BpageDown", 34, "\u21df", F}});
    row(Panel::PN, 2 * kRow, {{"Bsuppr", 34, "Suppr", F}, {"BInsert", 34, "Insert", F}});
    // The pad's columns start 74 designed pixels into the PN panel, past the editing keys that end
    // at 70.
    const int pad = 74;
    row(Panel::PN, 0, {{"BPnDivide", 50, "/", C}, {"BPnMultiply", 24, "*", C}, {"BPnmoins", 24, "-", C}},
        pad);
    row(Panel::PN, kRow, {{"bPN7", 24, "7", C}, {"BpN8", 24, "8", C}, {"BPn9", 24, "9", C}}, pad);
    // Three 24-wide pad keys with gaps take 78, so the tall plus key sits right of 9 and spans the
    // 7-8-9 and 4-5-6 rows.
    places.push_back({"BPnplus", Panel::PN, pad + 78, kRow, 24, kRow + kKey, "+", C});
    row(Panel::PN, 2 * kRow, {{"BPN4", 24, "4", C}, {"BPN5", 24, "5", C}, {"BPN6", 24, "6", C}}, pad);
    row(Panel::PN, 3 * kRow, {{"BPn1", 24, "1", C}, {"BPn2", 24, "2", C}, {"BPn3", 24, "3", C}}, pad);
    // Likewise the pad's Enter sits right of 3 and spans the 1-2-3 and 0 rows.
    places.push_back({"BPnEnter", Panel::PN, pad + 78, 3 * kRow, 24, kRow + kKey, "\u21b5", C});
    row(Panel::PN, 4 * kRow, {{"BPn0", 50, "0", C}, {"BPnpoint", 24, ".", C}}, pad);
    return places;
}

// Where a virtual-key code's key sits on the keyboard (X key codes of the standard positions); the
// layout in force decides the character it gives.
struct KeyPosition {
    int virtualKey;
    bool keypad;
    guint16 keycode;
};

// Searched by keycodeOf on both the code and the keypad flag; a virtual key absent here cannot be
// typed.
constexpr KeyPosition kPositions[] = {
    {222, false, 49}, {49, false, 10},  {50, false, 11},  {51, false, 12},  {52, false, 13},
    {53, false, 14},  {54, false, 15},  {55, false, 16},  {56, false, 17},  {57, false, 18},
    {48, false, 19},  {219, false, 20}, {187, false, 21}, {221, false, 34}, {186, false, 35},
    {192, false, 48}, {220, false, 51}, {226, false, 94}, {188, false, 58}, {190, false, 59},
    {191, false, 60}, {223, false, 61}, {8, false, 22},   {9, false, 23},   {13, false, 36},
    {32, false, 65},  {27, false, 9},   {112, false, 67}, {113, false, 68}, {114, false, 69},
    {115, false, 70}, {116, false, 71}, {117, false, 72}, {118, false, 73}, {119, false, 74},
    {120, false, 75}, {121, false, 76}, {122, false, 95}, {123, false, 96}, {36, false, 110},
    {33, false, 112}, {34, false, 117}, {35, false, 115}, {46, false, 119}, {45, false, 118},
    {111, true, 106}, {106, true, 63},  {109, true, 82},  {107, true, 86},  {13, true, 104},
    {110, true, 91},  {96, true, 90},   {97, true, 87},   {98, true, 88},   {99, true, 89},
    {100, true, 83},  {101, true, 84},  {102, true, 85},  {103, true, 79},  {104, true, 80},
    {105, true, 81},
};

// The layout group the keyboard is in now (the display may hold several layouts).
guint8 layoutGroup() {
    XkbStateRec xkb{};
    // Reads the core keyboard's Xkb state over the default display's X connection; the group is
    // passed with each translated or sent key, so both use the layout in force.
    XkbGetState(gdk_x11_display_get_xdisplay(gdk_display_get_default()), XkbUseCoreKbd, &xkb);
    return xkb.group;
}

// Returns 0 for a code and keypad pair not in kPositions; typeVirtualKey treats 0 as nothing to
// send.
guint16 keycodeOf(int virtualKey, bool keypad) {
    for (const KeyPosition& p : kPositions)
        if (p.virtualKey == virtualKey && p.keypad == keypad) return p.keycode;
    return 0;
}

// The keys' look at a given size: captions as large as the portal's body text, the lit key ringed in
// the portal's amber, so that the keyboard reads from the sofa as the pages do.
std::string keyboardStyle(int captionPx, int functionPx, int textPx, int ringPx) {
    // The sizes come from the constructor's screen measurements; the ring is an inset box shadow,
    // so a lit key keeps its size.
    const std::string caption = std::to_string(captionPx) + "px",
                      function = std::to_string(functionPx) + "px";
    const std::string ring = std::to_string(ringPx) + "px";
    return ".vlm-keyboard, .vlm-panel { background-color: #F0FBFF; }\n"
           ".vlm-key { background-color: #F0FBFF; border: 1px solid #7B95B0; border-radius: 2px; }\n"
           ".vlm-key label { font-size: " +
           caption +
           "; font-weight: bold; color: #1C2A38; }\n"
           ".vlm-key.function { background-color: #7B95B0; }\n"
           ".vlm-key.function label { font-size: " +
           function +
           "; color: #FFFFFF; }\n"
           ".vlm-key.button { background-color: #F0F0F0; }\n"
           ".vlm-key.button label { font-size: " +
           function +
           "; }\n"
           ".vlm-key.lit, .vlm-keyboard button.lit { background-color: #EAFAAB; background-image: none;"
           " box-shadow: inset 0 0 0 " +
           ring +
           " #FFB000; }\n"
           ".vlm-key.lit label { color: #1C2A38; }\n"
           ".vlm-key.down { border: 2px solid #1C2A38; }\n"
           ".vlm-key.off label { color: #9AA5B1; }\n"
           ".vlm-keyboard button label { font-size: " +
           caption +
           "; font-weight: bold; }\n"
           ".vlm-memtext { font-family: \"Eras Bold ITC\", sans-serif; font-size: " +
           std::to_string(textPx) + "px; }\n";
}

// The screen the keyboard shows on, in the toolkit's pixels.
GdkRectangle screenArea() {
    // 800×600 is kept when the display reports no monitor at all.
    GdkRectangle area{0, 0, 800, 600};
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Falls back to the first monitor when none is marked primary.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    return area;
}

// Translations of the few captions that are words; the others are the same in every language.
const char* captionIn(std::string_view language, std::string_view key, const char* caption) {
    struct Word {
        std::string_view key;
        const char *english, *german;
    };
    // Only these keys' captions change; every other key keeps its caption from keyPlaces in all
    // languages.
    static constexpr Word kWords[] = {
        {"bechap", "Esc", "Esc"},       {"BCapslock", "Caps\nLock", "Fest-\nstell"},
        {"BFin", "End", "Ende"},        {"Bsuppr", "Del", "Entf"},
        {"BInsert", "Ins", "Einfg"},    {"bLeftCtrl", "Ctrl", "Strg"},
        {"bRightCtrl", "Ctrl", "Strg"},
    };
    // UK and EN both select English and DE selects German; any other language code keeps the given
    // caption.
    const bool english = language == "UK" || language == "EN", german = language == "DE";
    if (!english && !german) return caption;
    for (const Word& word : kWords)
        if (word.key == key) return english ? word.english : word.german;
    return caption;
}

}  // namespace

// Owns a key's event box and label; keys_ holds each through unique_ptr, so the widgets keep their
// addresses inside the panels.
struct Tclavier::Key {
    Gtk::EventBox box;
    Gtk::Label label;
    Panel panel;
};

// Order matters: scale_ must be set before any px() call, the panels must be in fixed_ before
// buildKeys places keys in them, and capsWatch_ is connected before the first sync so no later
// change is missed.
Tclavier::Tclavier(KeyboardOwner owner, platform::RegistryStore& registry)
    : owner_(std::move(owner)), clavier_(*this, registry) {
    set_title("Clavier virtuel Velmotv");
    set_keep_above(true);
    set_position(Gtk::WIN_POS_CENTER);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_deletable(true);
    // The designed sizes suit a small screen; a television is read from across the room, so the whole
    // keyboard grows with the screen, its proportions and layouts kept, up to most of the screen's width.
    const GdkRectangle screen = screenArea();
    // For a 1920×1080 screen, 0.9 × 1920 / 666 ≈ 2.59 and 0.75 × 1080 / 310 ≈ 2.61, so scale_ is
    // about 2.59; screens smaller than the design keep scale 1.
    scale_ = std::max(1.0, std::min(0.9 * screen.width / 666.0, 0.75 * screen.height / 310.0));
    const int keyHeight = px(kKey);
    // The portal's body text is 1.75 % of the screen's width; captions are never smaller, and two lines
    // of them still fit a key.
    const int captionPx = std::max(12, std::min((screen.width * 175 + 9999) / 10000, keyHeight * 41 / 100));
    // At that size keyHeight is px(32) = 83 and captionPx is min(34, 34) = 34, the +9999 rounding
    // the division up. functionPx is min(24, 24) = 24 and the ring is max(3, 8) = 8 pixels.
    const int functionPx = std::max(11, std::min(screen.width * 13 / 1000, keyHeight * 3 / 10));
    set_default_size(px(658), px(290));
    get_style_context()->add_class("vlm-keyboard");
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(
        keyboardStyle(captionPx, functionPx, px(21), std::max(3, static_cast<int>(screen.width * 0.0045))));
    // Added for the whole screen at application priority, so the destructor must remove it again.
    get_style_context()->add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    add(fixed_);
    fixed_.set_size(px(666), px(310));
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scroll_.add(memtext_);
    memtext_.get_style_context()->add_class("vlm-memtext");
    memtext_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Only what the keyboard itself types reaches the text box.
    memtext_.signal_key_press_event().connect([this](GdkEventKey*) { return !typing_; }, false);
    memtext_.signal_key_release_event().connect([this](GdkEventKey*) { return !typing_; }, false);
    fixed_.put(scroll_, 0, 0);
    // All panels start at the origin; showLayout and placeBottom move them where each layout wants
    // them.
    for (Gtk::Fixed* panel : {&panelFunction_, &panelNormal_, &panelPN_, &panel1_}) {
        panel->get_style_context()->add_class("vlm-panel");
        fixed_.put(*panel, 0, 0);
    }
    buildKeys();
    // The cancel caption comes from the owner's text lookup when one is given, with the French
    // word as its default.
    cancel_.set_label(owner_.langText ? owner_.langText("K00028", "Annuler") : "Annuler");
    ok_.signal_clicked().connect([this] { clavier_.press("btvalide"); });
    cancel_.signal_clicked().connect([this] { clavier_.press("BtAnnule"); });
    panel1_.put(ok_, 0, 0);
    panel1_.put(cancel_, 0, 0);
    fixed_.show_all();
    // Caps Lock switched by other means: the key follows.
    capsWatch_ = g_signal_connect(gdk_keymap_get_for_display(gdk_display_get_default()), "state-changed",
                                  G_CALLBACK(+[](GdkKeymap*, gpointer self) {
                                      auto* keyboard = static_cast<Tclavier*>(self);
                                      keyboard->clavier_.capsLockChanged(keyboard->capsLock());
                                  }),
                                  this);
    // Brings the Caps Lock key's pressed look in line with the system once at start.
    clavier_.capsLockChanged(capsLock());
    // Starts compact; the window is not mapped yet, so the resize steps do not wait.
    showLayout(Layout::Compact);
}

// Both must be undone here: the keymap outlives the window and would call back into a destroyed
// object, and the screen-wide style would stay on other windows.
Tclavier::~Tclavier() {
    g_signal_handler_disconnect(gdk_keymap_get_for_display(gdk_display_get_default()), capsWatch_);
    get_style_context()->remove_provider_for_screen(Gdk::Screen::get_default(), css_);
}

void Tclavier::buildKeys() {
    for (const KeyPlace& place : keyPlaces()) {
        auto key = std::make_unique<Key>();
        key->panel = place.panel;
        key->label.set_text(captionIn(owner_.language, place.name, place.caption));
        key->label.set_justify(Gtk::JUSTIFY_CENTER);
        key->box.add(key->label);
        key->box.set_size_request(px(place.w), px(place.h));
        auto style = key->box.get_style_context();
        style->add_class("vlm-key");
        if (place.face == Face::Function) style->add_class("function");
        if (place.face == Face::Button) style->add_class("button");
        // The handlers below capture this copy of the name, since place lives only for this loop.
        const std::string name = place.name;
        // Keys with no action get the off class, which dims their caption, yet they still receive
        // pointer events.
        if (actionOf(name).kind == KeyAction::Disabled) style->add_class("off");
        key->box.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK);
        key->box.signal_enter_notify_event().connect([this, name](GdkEventCrossing* e) {
            // A keyboard that appears under a resting pointer is entered without anybody pointing: the
            // key under it becomes current only once the pointer has moved.
            if (!pointerMoved_ && e->x_root == openedUnder_.first && e->y_root == openedUnder_.second)
                return false;
            // Returning false below lets the event box keep its default handling of the crossing.
            pointerMoved_ = true;
            clavier_.pointAt(name);
            return false;
        });
        key->box.signal_button_press_event().connect([this, name](GdkEventButton* e) {
            // Only a primary-button press counts; GTK's extra double- and triple-click events are
            // ignored, so each click presses once.
            if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
            // pointAt comes first, so the clicked key is current and lit before it is pressed.
            clavier_.pointAt(name);
            clavier_.press(name);
            return true;
        });
        // Panel::Normal is the fallback for any other panel value.
        Gtk::Fixed& panel = place.panel == Panel::Function ? panelFunction_
                            : place.panel == Panel::PN     ? panelPN_
                                                           : panelNormal_;
        panel.put(key->box, px(place.x), px(place.y));
        keys_.emplace(name, std::move(key));
    }
}

// Null for OK, Cancel or any unknown name, none of which has an event box.
Gtk::EventBox* Tclavier::key(std::string_view name) {
    const auto it = keys_.find(name);
    return it == keys_.end() ? nullptr : &it->second->box;
}

// OK and Cancel are real buttons outside keys_, so their lit state is read from the buttons
// themselves.
bool Tclavier::lit(std::string_view name) {
    if (name == "btvalide" || name == "BtAnnule")
        return (name == "btvalide" ? ok_ : cancel_).get_style_context()->has_class("lit");
    Gtk::EventBox* box = key(name);
    return box && box->get_style_context()->has_class("lit");
}

// Scales a designed size and rounds it to the nearest pixel: px(32) at scale 2.595 is 83.
int Tclavier::px(double designed) const {
    return static_cast<int>(std::lround(designed * scale_));
}

void Tclavier::open(Mode mode, const std::string& fieldValue) {
    int x = 0, y = 0;
    if (GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())))
        gdk_device_get_position(pointer, nullptr, &x, &y);
    // Records the pointer's screen position at opening, so the enter handler can tell a pointer
    // resting where the keyboard appears from one that moved.
    openedUnder_ = {x, y};
    pointerMoved_ = false;
    clavier_.setMode(mode);
    // In address mode the text starts empty here and FormShow then fills in the latest typed
    // address, so FormShow must follow setText.
    setText(mode == Mode::Field ? fieldValue : std::string());
    clavier_.FormShow();
    scroll_.set_size_request(get_width(), px(69));
    show();
    present();
    memtext_.grab_focus();
}

// Fits the OK and Cancel strip to the current window size as two halves with a 1-pixel gap: at
// width 495, half is 246 and Cancel starts at 247.
void Tclavier::placeBottom() {
    int width = 0, height = 0;
    get_size(width, height);
    const int half = width / 2 - 1;
    panel1_.set_size_request(width, px(34));
    // The strip sits px(36) above the bottom edge and is px(34) tall.
    fixed_.move(panel1_, 0, height - px(36));
    ok_.set_size_request(half, px(34));
    cancel_.set_size_request(half, px(34));
    panel1_.move(ok_, 0, 0);
    panel1_.move(cancel_, half + 1, 0);
    scroll_.set_size_request(width, px(69));
}

void Tclavier::showLayout(Layout layout) {
    // Each step is drawn before the next one, as the window grows or shrinks in front of the user: the
    // toolkit resizes at its next frame.
    auto step = [this](int w, int h) {
        // set_size_request moves the minimum up or down first, so resize can take effect in either
        // direction.
        set_size_request(w, h);
        resize(w, h);
        // An unmapped window draws nothing, so its size is set without waiting.
        if (!get_mapped()) return;
        // Pumps pending events, sleeping 1 ms between checks, until the window reports the
        // requested size or 100 ms pass; the comma expression sleeps only when another round will
        // follow.
        const gint64 until = g_get_monotonic_time() + 100000;
        int shownW = 0, shownH = 0;
        do {
            while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
            get_size(shownW, shownH);
        } while ((shownW != w || shownH != h) && g_get_monotonic_time() < until && (g_usleep(1000), true));
    };
    int width = 0, height = 0;
    get_size(width, height);
    // The growing and shrinking steps are the designed ones, made as large as the keyboard is.
    const int widthStep = px(7), heightStep = px(3);
    if (layout == Layout::Full) {
        fixed_.move(panelFunction_, px(4), px(70));
        fixed_.move(panelPN_, px(486), px(80));
        fixed_.move(panelNormal_, px(2), px(95));
        panelFunction_.show();
        panelPN_.show();
        // From compact width 495 at scale 1 this takes 25 steps of 7 to reach 670, the height
        // rising 3 per step from 280 to 310 in 10 steps; the final step snaps to 666 × 310.
        while (width < px(667)) {
            width += widthStep;
            if (height < px(310)) height += heightStep;
            step(width, height);
        }
        step(px(666), px(310));
    } else {
        panelFunction_.hide();
        panelPN_.hide();
        // The text box and the bottom strip must not hold the window at its full width.
        scroll_.set_size_request(px(495), px(69));
        panel1_.set_size_request(px(495), px(34));
        ok_.set_size_request(px(246), px(34));
        cancel_.set_size_request(px(246), px(34));
        panel1_.move(cancel_, px(247), 0);
        fixed_.move(panelNormal_, px(2), px(70));
        // From 666 at scale 1, 25 steps of 7 reach 491 while the height drops from 310 to 280; the
        // last step sets width 495 and keeps that height.
        while (width > px(494)) {
            width -= widthStep;
            if (height > px(280)) height -= heightStep;
            step(width, height);
        }
        step(px(495), height);
    }
    // Runs after the final size, so the bottom strip and text box follow the width just reached.
    placeBottom();
}

void Tclavier::trace(std::string_view line) {
    if (owner_.trace) owner_.trace(line);
}

// The name may be a key, OK or Cancel; a name matching neither is ignored.
void Tclavier::highlight(std::string_view name, bool on) {
    if (Gtk::EventBox* box = key(name)) {
        if (on)
            box->get_style_context()->add_class("lit");
        else
            box->get_style_context()->remove_class("lit");
    }
    if (name == "btvalide" || name == "BtAnnule") {
        Gtk::Button& button = name == "btvalide" ? ok_ : cancel_;
        if (on)
            button.get_style_context()->add_class("lit");
        else
            button.get_style_context()->remove_class("lit");
    }
}

void Tclavier::showPressed(std::string_view name, bool pressed) {
    if (Gtk::EventBox* box = key(name)) {
        if (pressed)
            box->get_style_context()->add_class("down");
        else
            box->get_style_context()->remove_class("down");
    }
}

// Ctrl plus Alt give MOD5 alone, without the control or Mod1 bits, so the text box sees the third
// level rather than a shortcut.
GdkModifierType Tclavier::eventState(Modifiers m) const {
    unsigned state = 0;
    if (m.shift) state |= GDK_SHIFT_MASK;
    // Ctrl and Alt together are Alt Gr, which X calls the third level.
    if (m.control && m.alt)
        state |= GDK_MOD5_MASK;
    else if (m.control)
        state |= GDK_CONTROL_MASK;
    else if (m.alt)
        state |= GDK_MOD1_MASK;
    return static_cast<GdkModifierType>(state);
}

// Each event goes straight to GTK's dispatch instead of a queue, so the text box receives press
// then release before this returns.
void Tclavier::sendKey(guint keyval, guint16 keycode, guint8 group, GdkModifierType state) {
    if (!get_window()) return;  // not shown yet: nothing to type into
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* device = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free unrefs the window and frees the string, hence the extra reference and the
        // duplicated empty string.
        event->key.window = GDK_WINDOW(g_object_ref(get_window()->gobj()));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = state;
        event->key.keyval = keyval;
        event->key.hardware_keycode = keycode;
        event->key.group = group;
        event->key.length = 0;
        event->key.string = g_strdup("");
        if (device) gdk_event_set_device(event, device);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

void Tclavier::typeVirtualKey(int virtualKey, bool keypad, Modifiers modifiers) {
    const guint16 keycode = keycodeOf(virtualKey, keypad);
    // Codes without a known position are dropped.
    if (keycode == 0) return;
    GdkModifierType state = eventState(modifiers);
    unsigned translate = state;
    // Lock and, for pad keys, MOD2 join the state only for the translation, so it yields the
    // keyval the current layout gives; MOD2 is stripped again before sending.
    if (capsLock()) translate |= GDK_LOCK_MASK;
    if (keypad) translate |= GDK_MOD2_MASK;  // the pad gives its digits, as with Num Lock on
    const guint8 group = layoutGroup();
    guint keyval = 0;
    // No keyval for that keycode, group and state means nothing is typed.
    if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()), keycode,
                                             static_cast<GdkModifierType>(translate), group, &keyval, nullptr,
                                             nullptr, nullptr))
        return;
    memtext_.grab_focus();
    // typing_ must be set around sendKey, or the text box's key filter swallows the event.
    typing_ = true;
    sendKey(keyval, keycode, group, static_cast<GdkModifierType>(translate & ~GDK_MOD2_MASK));
    typing_ = false;
}

void Tclavier::typeText(const std::string& text, Modifiers modifiers) {
    memtext_.grab_focus();
    typing_ = true;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    const Glib::ustring characters(text);
    const guint8 group = layoutGroup();
    for (gunichar c : characters) {
        // Each Unicode character is sent as its keyval. The keycode is the first position the
        // keymap lists for it, or 0 when the layout has no key for it, in which case the keyval
        // alone is sent.
        const guint keyval = gdk_unicode_to_keyval(c);
        guint16 keycode = 0;
        GdkKeymapKey* entries = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &entries, &count) && count > 0)
            keycode = static_cast<guint16>(entries[0].keycode);
        g_free(entries);
        // The letter is already the one to type: Shift and Caps Lock have decided its case.
        Modifiers held = modifiers;
        held.shift = false;
        // Ctrl and Alt stay, so they still form a shortcut or the third level.
        sendKey(keyval, keycode, group, eventState(held));
    }
    typing_ = false;
}

// Both the state-changed watch and the first sync read the system state through this.
bool Tclavier::capsLock() {
    return gdk_keymap_get_caps_lock_state(gdk_keymap_get_for_display(gdk_display_get_default()));
}

// Locks or unlocks Caps Lock on the core keyboard through Xkb. The flush sends the request at
// once; the keymap's state-changed signal then calls capsLockChanged, which finds the key already
// in that state.
void Tclavier::setCapsLock(bool on) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XFlush(display);
}

std::string Tclavier::text() {
    return memtext_.get_buffer()->get_text();
}

void Tclavier::setText(const std::string& text) {
    memtext_.get_buffer()->set_text(text);
}

void Tclavier::openAddress(const std::string& address) {
    if (owner_.openAddress) owner_.openAddress(address);
}

void Tclavier::setFieldValue(const std::string& value) {
    if (owner_.setFieldValue) owner_.setFieldValue(value);
}

void Tclavier::close() {
    // closed_ makes repeated closes, such as Cancel followed by a delete event, notify the owner
    // only once.
    if (closed_) return;
    closed_ = true;
    hide();
    if (owner_.closed) owner_.closed();
}

// Returning true stops the default destruction; the window is only hidden, through close().
bool Tclavier::on_delete_event(GdkEventAny*) {
    close();
    return true;
}

}  // namespace vlm::keyboard
