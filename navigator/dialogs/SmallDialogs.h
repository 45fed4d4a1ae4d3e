#pragma once
// The main window's small dialogs: the address dialog, made once and used again, and the about box.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "navigator/dialogs/TDmLang.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::dialogs {

// An address box whose list offers the addresses typed before (read only: this dialog never writes
// them), OK and Cancel.
class TSaisieUrlForm : public Gtk::Dialog {
public:
    static constexpr int kWidth = 508, kHeight = 66;

    TSaisieUrlForm(platform::RegistryStore& registry, LangText langText);

    // Shown modally over `parent`: the address when closed with OK, nothing otherwise.
    std::optional<std::string> ask(Gtk::Window& parent);

    Gtk::ComboBoxText& addressBox() { return address_; }
    Gtk::Button& cancelButton() { return *cancel_; }

private:
    void fillList();

    platform::RegistryStore& registry_;
    LangText langText_;
    Gtk::ComboBoxText address_{true};
    Gtk::TreeModelColumnRecord columns_;
    Gtk::TreeModelColumn<Glib::ustring> text_;
    Glib::RefPtr<Gtk::ListStore> completions_;
    Gtk::Button* ok_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
};

// Who made the navigator, with a way to their home page and to write to them. Made for each showing.
class TAboutBox : public Gtk::Dialog {
public:
    static constexpr int kWidth = 334, kHeight = 231;

    // `open` opens an address with the desktop's handler (the home page, a mailto: link).
    // `installedVersion`: the version the installation recorded, empty when it recorded none.
    TAboutBox(Glib::RefPtr<Gdk::Pixbuf> logo, std::string homePage, std::string webmaster,
              std::function<void(const std::string&)> open, const std::string& installedVersion = {});
    std::string versionText() const { return version_.get_text(); }

    void openHomePage();
    void writeToWebmaster();

private:
    bool on_key_press_event(GdkEventKey* event) override;

    std::string homePage_, webmaster_;
    std::function<void(const std::string&)> open_;
    Gtk::EventBox logoBox_;
    Gtk::Image logo_;
    Gtk::Label version_;
    Gtk::Button mail_;
};

// A question read from the sofa: large type scaled to the screen, two buttons the remote's arrows and
// OK reach, "no" lit first so that a stray OK decides nothing. It does not hold the caller (no nested
// main loop): `answer` is called once, with true for "yes"; closing it, Back included, is "no". The
// caller owns the dialog, which hides itself when answered; destroyed unanswered, it calls nothing.
std::unique_ptr<Gtk::Dialog> askOnScreen(Gtk::Window& owner, const std::string& text, const std::string& yes,
                                         const std::string& no, std::function<void(bool)> answer);

// Opens an address with the desktop's handler for it; false when none would.
bool openWithDesktop(const std::string& address);

}  // namespace vlm::dialogs
