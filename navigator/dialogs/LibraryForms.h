#pragma once
// The small forms that look after the library from the desktop: adding folders, scanning the discs in
// the drives, removing media kinds, and the play list as a list.

#include <gtkmm.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "navigator/dialogs/FolderList.h"
#include "navigator/dialogs/TDmLang.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/TVlmmediabib.h"
#include "navigator/library/Tdmml.h"
#include "platform/Trace.h"

namespace vlm::dialogs {

// What the forms work on: the library engine's tables and scan, the drives, the language texts.
struct LibraryFormServices {
    library::Tdmml& dm;
    library::TVlmmediabib& engine;
    const platform::DriveMap& drives;
    LangText langText;
    platform::TraceFn trace;

    std::string text(std::string_view ident, std::string_view fallback) const {
        return langText ? langText(ident, fallback) : std::string(fallback);
    }
};

// Asks a Yes/No question over `owner`; true on Yes.
bool confirm(Gtk::Window& owner, const std::string& question);

// The folders of each kind to add to the library, scanned on OK.
class TAddFileInMediaBibForm : public Gtk::Dialog {
public:
    explicit TAddFileInMediaBibForm(LibraryFormServices services);
    FolderList& list(int kind) { return *lists_[kind]; }  // music, video, picture
    Gtk::Notebook& pages() { return pages_; }
    Gtk::Button& Button1() { return *ok_; }
    Gtk::Button& BtCancel() { return *cancel_; }

private:
    void on_show() override;
    void on_response(int response) override;

    LibraryFormServices s_;
    Gtk::Notebook pages_;
    std::array<std::unique_ptr<FolderList>, 3> lists_;
    Gtk::Button* ok_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
};

// Scans the discs in one CD-ROM drive or all of them into the removable set.
class TAddFileInMediaBibAmoForm : public Gtk::Dialog {
public:
    explicit TAddFileInMediaBibAmoForm(LibraryFormServices services);
    Gtk::CheckButton CBMp3, CBVideo, CBImage;
    Gtk::ComboBoxText ComboBox1;
    Gtk::Button& BTOK() { return *ok_; }

private:
    void on_response(int response) override;

    LibraryFormServices s_;
    std::vector<char> drives_;  // the CD-ROM drives, in the list's order after its first entry
    Gtk::Button* ok_ = nullptr;
};

// Removes the checked media kinds from the library once confirmed.
class TDeleteBibForm : public Gtk::Dialog {
public:
    explicit TDeleteBibForm(LibraryFormServices services);
    Gtk::CheckButton CBMp3, CBVideo, CBImage;
    Gtk::Frame group;
    Gtk::Button& Button1() { return *ok_; }
    // The question while it is up (for those who answer it), else null.
    Gtk::MessageDialog* questionDialog() { return question_; }

private:
    void on_show() override;
    void on_response(int response) override;

    LibraryFormServices s_;
    Gtk::Button* ok_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::MessageDialog* question_ = nullptr;
};

// The play list's entries, one line each, with a way to take some out.
class TViewMediaPlayListForm : public Gtk::Dialog {
public:
    static constexpr int kWidth = 421, kHeight = 452;

    TViewMediaPlayListForm(library::Tdmml& dm, library::PlayList& playList);
    void Rebuild();
    std::vector<std::string> lines() const;
    Gtk::TreeView TR1;
    // "Effacer de la liste de lecture" on the selected entries.
    void DeleteSelected();

private:
    void on_show() override;

    library::Tdmml& dm_;
    library::PlayList& playList_;
    Gtk::TreeModelColumnRecord columns_;
    Gtk::TreeModelColumn<Glib::ustring> icon_, text_;
    Gtk::TreeModelColumn<int> position_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Menu popup_;
};

// The line the play-list view shows for an entry.
std::string playListLine(int position, std::string_view mediaType, std::string_view title,
                         std::string_view artist);

}  // namespace vlm::dialogs
