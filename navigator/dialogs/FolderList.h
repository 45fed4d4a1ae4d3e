#pragma once
// A list of media folders with its add, remove and (optionally) scan buttons, as the options dialog and
// the add-folders form show it. Adding opens the toolkit's folder chooser, whose status line shows the
// selection in Windows form; a folder on no drive cannot be chosen, the folder rule is applied, an entry
// listed in another letter case is not added twice, and a folder that is not there only on Yes.

#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "navigator/dialogs/TDmLang.h"
#include "platform/drives/DriveMap.h"

namespace vlm::dialogs {

class FolderList : public Gtk::Frame {
public:
    FolderList(const platform::DriveMap& drives, LangText langText, bool withScan);

    std::vector<std::string> folders() const;
    void setFolders(const std::vector<std::string>& folders);
    void setBrowseCaption(std::string caption) { browseCaption_ = std::move(caption); }

    // Add: chooses a folder and lists it as the rules say. Remove: the selected entry.
    void addFolder();
    void removeFolder();

    // The folder chooser and the missing-folder question while they are up (for those who answer
    // them), else null; the chooser's folder in Windows form, or why it cannot be chosen.
    Gtk::FileChooserDialog* browseDialog() { return browse_; }
    Gtk::MessageDialog* questionDialog() { return question_; }
    std::optional<std::string> chosenFolder(std::string& why) const;

    Glib::RefPtr<Gtk::ListStore> store;
    Gtk::TreeView list;
    Gtk::Button add, remove, scan;

private:
    std::string text(std::string_view ident, std::string_view fallback) const;

    const platform::DriveMap& drives_;
    LangText langText_;
    Gtk::TreeModelColumnRecord columns_;
    Gtk::TreeModelColumn<Glib::ustring> folderColumn_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4}, buttons_{Gtk::ORIENTATION_VERTICAL, 2};
    std::string browseCaption_ = "Sélection d'un répertoire";
    Gtk::FileChooserDialog* browse_ = nullptr;
    Gtk::MessageDialog* question_ = nullptr;
};

}  // namespace vlm::dialogs
