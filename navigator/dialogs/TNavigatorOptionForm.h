#pragma once
// The options dialog: the media folders the library scans and their file types (with scans started from
// here), the navigator as the default player of audio CDs and DVDs, and the two navigation switches. Made for
// one showing; everything is read when it is shown and written only by OK.

#include <gtkmm.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "navigator/dialogs/FolderList.h"
#include "navigator/dialogs/NavigatorOptions.h"
#include "navigator/dialogs/TDmLang.h"
#include "navigator/dialogs/TProgressAddMediaForm.h"
#include "navigator/library/TVlmmediabib.h"
#include "navigator/library/Tdmml.h"
#include "platform/Trace.h"
#include "platform/desktop/DiscHandlers.h"

namespace vlm::dialogs {

class TNavigatorOptionForm : public Gtk::Dialog {
public:
    static constexpr int kWidth = 567, kHeight = 500;

    struct Services {
        platform::RegistryStore& registry;
        const platform::DriveMap& drives;
        library::Tdmml& dm;
        library::TVlmmediabib& engine;
        LangText langText;
        platform::TraceFn trace;
        RegistryNotice notice;                    // after each value of the user written
        std::function<void()> libraryCreated;     // after a whole-library search that scanned something
        std::function<void(bool on)> setHotKeys;  // the window's hot keys, at once
        std::function<void(const std::string& message)> reportError;  // the application's error box
        platform::DesktopFolders desktop;
        std::filesystem::path cdLauncher;  // what the desktop runs for an inserted disc
    };

    explicit TNavigatorOptionForm(Services services);

    // Shown modally over `parent`; true when closed with OK (everything then written).
    bool execute(Gtk::Window& parent);

    // The controls, as the user reaches them.
    Gtk::Notebook& PageControl1() { return pages_; }
    Gtk::CheckButton& CheckCd() { return checkCd_; }
    Gtk::CheckButton& CheckDVD() { return checkDvd_; }
    Gtk::CheckButton& CBZavurUdave() { return focus_; }
    Gtk::CheckButton& CbHotkey() { return hotKey_; }
    Gtk::Button& BTOK() { return *ok_; }
    Gtk::Button& BTCancel() { return *cancel_; }
    Gtk::Button& Button1() { return searchAll_; }
    FolderList& group(FolderKind kind) { return *groups_[kind]; }
    // A kind's file types, as typed: "mp3;flac;ogg".
    Gtk::Entry& fileTypes(FolderKind kind) { return types_[kind]; }
    std::vector<std::string> folders(FolderKind kind) const;

    // The folder chooser and the missing-folder question of any list while they are up, else null.
    Gtk::FileChooserDialog* browseDialog();
    Gtk::MessageDialog* questionDialog();

private:
    void on_show() override;
    bool on_delete_event(GdkEventAny* event) override;
    void load();
    void applyLanguage();
    void scanKind(FolderKind kind);
    void searchAll();
    void whileScanning(const std::function<void()>& scan);
    bool save();
    std::string text(std::string_view ident, std::string_view fallback) const;

    Services s_;
    Gtk::Notebook pages_;
    Gtk::Box general_{Gtk::ORIENTATION_VERTICAL, 12}, folderPage_{Gtk::ORIENTATION_VERTICAL, 6},
        navigation_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::CheckButton checkCd_, checkDvd_, focus_, hotKey_;
    std::array<std::unique_ptr<FolderList>, 3> groups_;
    Gtk::Grid typesPage_;
    std::array<Gtk::Label, 3> typeLabels_;
    std::array<Gtk::Entry, 3> types_;
    Gtk::Button searchAll_;
    Gtk::Button* ok_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    std::optional<std::string> loadError_;
    bool loaded_ = false;
    bool scanning_ = false;
};

}  // namespace vlm::dialogs
