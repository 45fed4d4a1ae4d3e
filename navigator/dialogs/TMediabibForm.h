#pragma once
// The library viewer: the library's music, videos or pictures as a tree (by artist, album, genre, title
// or folder), the removable set at a toggle, with the forms that add folders, scan discs, empty the
// library and show the play list. Group nodes are filled when they are opened, so that a library of a
// hundred thousand records opens at once; the tree walks the media table, it keeps no copy of it.

#include <gtkmm.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "navigator/dialogs/LibraryForms.h"

namespace vlm::dialogs {

// The viewer's duration text for stored milliseconds: the total minutes, then ":" and the seconds, then
// ":" and the milliseconds, each left out when it is 0 (185000 → "3:5", 3600000 → "60"); nothing for a
// text that is not a whole number.
std::optional<std::string> viewerDuration(std::string_view stored);

class TMediabibForm : public Gtk::Dialog {
public:
    enum Kind { Music, Video, Pictures };
    enum View {
        ByArtist,
        ByAlbum,
        ByGenre,
        MusicByTitle,
        VideoByPath,
        VideoByTitle,
        PicturesByPath,
        PicturesByTitle
    };
    enum NodeKind { MediaNode, ArtistNode, AlbumNode, GenreNode, FolderNode, Placeholder };

    struct Services {
        LibraryFormServices forms;
        library::PlayList& playList;
        // A picture's thumbnail made off the interface thread; `done` gets its file on the main loop.
        std::function<void(const std::filesystem::path& picture,
                           std::function<void(std::optional<std::filesystem::path>)> done)>
            thumbnail;
    };

    explicit TMediabibForm(Services services);
    ~TMediabibForm() override;

    void ChooseKind(Kind kind);
    void ChooseView(View view);
    Kind kind() const { return kind_; }
    View view() const { return view_; }

    // The tree as shown: top-level rows, and one row's children (filled when it is opened).
    Gtk::TreeView TR1;
    int topLevelCount() const;
    std::vector<std::string> rowTexts(const Gtk::TreeRow& row) const;  // the visible columns' texts
    Gtk::TreeRow topLevel(int n) const;
    void open(const Gtk::TreeRow& row);
    std::vector<std::string> childTitles(const Gtk::TreeRow& row) const;
    std::vector<std::string> headers() const;  // of the visible columns
    NodeKind nodeKind(const Gtk::TreeRow& row) const;
    int nodeIdent(const Gtk::TreeRow& row) const;

    // The selected nodes added to the play list ("Ajouter à la liste de lecture").
    void AddSelectedToPlayList();
    // The strip's buttons and toggle.
    Gtk::RadioButton BTSPMF, BTSPVF, BTSPIF;
    Gtk::ToggleButton SpeedButton1;
    Gtk::Button BTADD, BTCLEAR, BtPlayList, LbButton1;
    Gtk::Image& thumbnail() { return thumbnail_; }
    const std::string& thumbnailTitle() const { return thumbnailTitle_; }
    bool thumbnailShown() const { return thumbnailPanel_.get_visible(); }

private:
    struct Columns : Gtk::TreeModelColumnRecord {
        Columns();
        std::array<Gtk::TreeModelColumn<Glib::ustring>, 6> text;
        Gtk::TreeModelColumn<int> kind, ident;
        Gtk::TreeModelColumn<Glib::ustring> key;  // a folder node's path, a media node's file
    };

    void on_show() override;
    void build();
    void fill(const Gtk::TreeRow& group);
    // A media record's node, its columns as the view shows them.
    void mediaRow(Gtk::TreeRow row, const library::Table& media);
    void applyColumns();
    void showThumbnail();
    void clearLibrary();
    void openAddForm();
    void openDiscForm();
    void openPlayListView();

    Services s_;
    Columns columns_;
    Glib::RefPtr<Gtk::TreeStore> store_;
    Kind kind_ = Music;
    View view_ = ByArtist;
    std::optional<View> shown_;
    Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Paned split_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box top_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Box thumbnailPanel_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image thumbnail_;
    Gtk::Label thumbnailLabel_;
    std::string thumbnailTitle_;
    Gtk::ScrolledWindow scroller_;
    Gtk::MenuBar menuBar_;
    Gtk::Menu viewMenu_, displayMenu_, treeMenu_;
    std::array<Gtk::TreeViewColumn*, 6> treeColumns_{};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool switching_ = false;
};

}  // namespace vlm::dialogs
