#pragma once
// The on-screen keyboard's window: its keys in two layouts, drawn in proportion to the screen, the text
// box it types into, and the key events it gives that text box.

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "navigator/keyboard/Clavier.h"
#include "platform/Trace.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::keyboard {

// What the keyboard asks of the window that opened it.
struct KeyboardOwner {
    platform::TraceFn trace;
    // Language-table text for an ident, or the fallback.
    std::function<std::string(std::string_view ident, std::string_view fallback)> langText;
    std::string language = "FR";  // the navigator's language code, for the captions that are words
    std::function<void(const std::string& address)> openAddress;
    std::function<void(const std::string& value)> setFieldValue;
    // The window has closed, by whatever means; the owner frees it once this returns.
    std::function<void()> closed;
};

class Tclavier : public Gtk::Window, private KeyboardHost {
public:
    Tclavier(KeyboardOwner owner, platform::RegistryStore& registry);
    ~Tclavier() override;

    Clavier& clavier() { return clavier_; }
    // Shows the window: field mode with the field's value, or address mode.
    void open(Mode mode, const std::string& fieldValue);
    Gtk::TextView& memtext() { return memtext_; }
    std::string text() override;
    void setText(const std::string& text) override;
    // The key's widget, for the pointer and for what the tests look at.
    Gtk::EventBox* key(std::string_view name);
    bool lit(std::string_view name);
    // How many times the keyboard's designed size it is drawn, for the screen it shows on.
    double scale() const { return scale_; }
    Gtk::Button& okButton() { return ok_; }
    Gtk::Button& cancelButton() { return cancel_; }

private:
    struct Key;

    void buildKeys();
    int px(double designed) const;  // a designed size in pixels on this screen
    void placeBottom();
    void sendKey(guint keyval, guint16 keycode, guint8 group, GdkModifierType state);
    GdkModifierType eventState(Modifiers modifiers) const;
    bool on_delete_event(GdkEventAny* event) override;

    // KeyboardHost
    void trace(std::string_view line) override;
    void highlight(std::string_view key, bool on) override;
    void showPressed(std::string_view key, bool pressed) override;
    void showLayout(Layout layout) override;
    void typeVirtualKey(int virtualKey, bool keypad, Modifiers modifiers) override;
    void typeText(const std::string& text, Modifiers modifiers) override;
    bool capsLock() override;
    void setCapsLock(bool on) override;
    void openAddress(const std::string& address) override;
    void setFieldValue(const std::string& value) override;
    void close() override;

    KeyboardOwner owner_;
    Clavier clavier_;
    Gtk::Layout fixed_;  // children may reach past the window while it grows or shrinks
    Gtk::ScrolledWindow scroll_;
    Gtk::TextView memtext_;
    Gtk::Fixed panelFunction_, panelNormal_, panelPN_, panel1_;
    Gtk::Button ok_{"OK"}, cancel_;
    std::map<std::string, std::unique_ptr<Key>, std::less<>> keys_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    gulong capsWatch_ = 0;
    double scale_ = 1;
    bool typing_ = false;
    bool closed_ = false;
    std::pair<double, double> openedUnder_{-1, -1};  // where the pointer rested when it opened
    bool pointerMoved_ = false;
};

}  // namespace vlm::keyboard
