/*
 * Shows the media library as a tree whose layout comes from a fixed table of views, with one set
 * of views per kind of media. ChooseKind selects the table set from the removable toggle, rebuilds
 * the view menu and opens the kind's default view. ChooseView then calls build, which sets the
 * table's index and media-type filter and lists either every record or one top row per group, each
 * group holding a placeholder child. Opening a group runs fill, which seeks the group's key in the
 * same index and replaces the placeholder with the group's records. The remaining methods report
 * the tree's contents to callers, feed the play list and load picture thumbnails asynchronously.
 */
#include "navigator/dialogs/TMediabibForm.h"

#include <algorithm>

#include "navigator/dialogs/Modal.h"

#include "navigator/library/PlayListDetail.h"
#include "navigator/library/TableDefs.h"
#include "platform/text/Text.h"

namespace vlm::dialogs {

using library::Table;
using library::Value;

namespace {

// One tree column of a view: its header, the media field it shows (empty for an unused column) and
// a fixed width that is applied only when it is above 0.
struct Column {
    const char* header = "";
    const char* field = "";  // of the media record; the duration is shown as the viewer writes it
    int width = 0;
};

// How each view walks the media table and what its columns show. Visibility: 1 shown, 0 hidden, -1 as
// the previous view left it.
struct ViewDef {
    TMediabibForm::Kind kind;
    const char* caption;
    const char* index;
    TMediabibForm::NodeKind group;  // MediaNode: a flat list
    const char* groupIdent;         // the field that starts a new group ("" for folders: the path)
    const char* groupName;
    std::array<Column, 6> columns;
    std::array<int, 6> visible;
};

// Field names of the media table, shared by the view rows, build, fill and mediaRow.
constexpr const char* kTitle = "MediaTitle";
constexpr const char* kArtist = "MediaArtistName";
constexpr const char* kAlbum = "MediaMp3AlbumName";
constexpr const char* kGenre = "MediaMp3GenreName";
constexpr const char* kDuration = "MediaDuration";
constexpr const char* kPath = "MediaPathName";

// The rows must stay in the order of the View enumerators, because ChooseKind turns a row's
// position into a View and ChooseView, build and fill index this array by View. Only the path
// views of videos and pictures group by folder.
const std::array<ViewDef, 8> kViews = {{
    {TMediabibForm::Music,
     "Affichage par artiste",
     "cdmediabibIndex13",
     TMediabibForm::ArtistNode,
     "MediaArtistIdent",
     kArtist,
     {{{" Artiste", kTitle},
       {" Album", kAlbum},
       {" Genre", kGenre},
       {" Durée", kDuration},
       {" Ident", "Ident"},
       {}}},
     {1, 1, 1, 1, 1, 0}},
    {TMediabibForm::Music,
     "Affichage par album",
     "cdmediabibIndex15",
     TMediabibForm::AlbumNode,
     "MediaMp3AlbumIdent",
     kAlbum,
     {{{" Album", kTitle},
       {" Artiste", kArtist},
       {" Genre", kGenre},
       {" Durée", kDuration},
       {" Ident", "Ident"},
       {}}},
     {1, 1, 1, 1, 1, 0}},
    {TMediabibForm::Music,
     "Affichage par genre",
     "cdmediabibIndex14",
     TMediabibForm::GenreNode,
     "MediaMp3GenreIdent",
     kGenre,
     {{{" Genre", kTitle},
       {" Artiste", kArtist},
       {" Album", kAlbum},
       {" Durée", kDuration},
       {" Ident", "Ident"},
       {}}},
     {1, 1, 1, 1, 1, 0}},
    {TMediabibForm::Music,
     "Affichage par titre",
     "cdmediabibIndex10",
     TMediabibForm::MediaNode,
     "",
     "",
     {{{" Titre du morceau", kTitle},
       {" Artiste", kArtist},
       {" Album", kAlbum},
       {" Genre", kGenre},
       {" Durée", kDuration},
       {" Ident", "Ident"}}},
     {1, 1, 1, 1, 1, 1}},
    {TMediabibForm::Video,
     "Affichage par chemin",
     "cdmediabibIndex11",
     TMediabibForm::FolderNode,
     "",
     kPath,
     {{{" Chemin de la vidéo", kTitle},
       {" Chemin", kPath, 250},
       {" Durée", kDuration},
       {" Ident", "Ident"},
       {},
       {}}},
     {1, 0, 1, 1, 0, 0}},
    {TMediabibForm::Video,
     "Affichage par titre",
     "cdmediabibIndex10",
     TMediabibForm::MediaNode,
     "",
     "",
     {{{" Titre de la vidéo", kTitle},
       {" Chemin", kPath, 250},
       {" Durée", kDuration},
       {" Ident", "Ident"},
       {},
       {}}},
     {1, -1, 1, 1, 0, 0}},
    {TMediabibForm::Pictures,
     "Affichage par chemin",
     "cdmediabibIndex11",
     TMediabibForm::FolderNode,
     "",
     kPath,
     {{{" Chemin de l'image", kTitle}, {" Chemin", kPath, 250}, {"Ident", "Ident"}, {}, {}, {}}},
     {1, 0, 1, 0, 0, 0}},
    {TMediabibForm::Pictures,
     "Affichage par titre",
     "cdmediabibIndex10",
     TMediabibForm::MediaNode,
     "",
     "",
     {{{" Titre de l'image", kTitle}, {" Chemin", kPath, 250}, {" Ident", "Ident"}, {}, {}, {}}},
     {1, -1, 1, 0, 0, 0}},
}};

// Indexed by Kind: the view that ChooseKind opens for Music, Video and Pictures.
constexpr std::array<TMediabibForm::View, 3> kDefaultView = {
    TMediabibForm::ByArtist, TMediabibForm::VideoByPath, TMediabibForm::PicturesByPath};
// Also indexed by Kind, so its order must follow the Kind enumerators.
constexpr std::array<std::string_view, 3> kMediaType = {library::AudioFileWMedia, library::VideoFileWMedia,
                                                        library::PictureFileWMedia};

// The table filter for one kind's records, with the kind's media-type constant quoted as text.
std::string mediaFilter(TMediabibForm::Kind kind) {
    return "MediaType = '" + std::string(kMediaType[kind]) + "'";
}

}  // namespace

// The trimmed text is parsed as a 32-bit integer of milliseconds, and each part is computed from
// the total, so minutes are not capped at 59. For example, 61250 gives minutes 1, seconds 61 % 60
// = 1 and millis 250, so the result is "1:1:250". "0" gives an empty text that is still a value,
// so build and fill do not stop on it.
std::optional<std::string> viewerDuration(std::string_view stored) {
    const std::optional<std::int32_t> ms = text::parseInt32(text::trim(stored));
    if (!ms) return std::nullopt;
    const long long total = *ms;
    const long long minutes = total / 60000, seconds = total / 1000 % 60, millis = total % 1000;
    std::string out;
    if (minutes != 0) out += std::to_string(minutes);
    if (seconds != 0) out += ":" + std::to_string(seconds);
    if (millis != 0) out += ":" + std::to_string(millis);
    return out;
}

// Registers the six text columns, then kind, ident and key. The store is created from this record
// in the constructor, so every column must be added here first.
TMediabibForm::Columns::Columns() {
    for (auto& column : text) add(column);
    add(kind);
    add(ident);
    add(key);
}

TMediabibForm::TMediabibForm(Services services) : s_(std::move(services)) {
    set_title("Bibliothèque de médias");
    set_position(Gtk::WIN_POS_CENTER);
    set_default_size(860, 600);

    // The strip: the kinds, the removable set, the forms.
    Gtk::RadioButton::Group kinds = BTSPMF.get_group();
    BTSPVF.set_group(kinds);
    BTSPIF.set_group(kinds);
    const std::array<std::pair<Gtk::RadioButton*, const char*>, 3> kKindButtons = {
        std::pair{&BTSPMF, "Musique"}, {&BTSPVF, "Vidéos"}, {&BTSPIF, "Images"}};
    for (int k = 0; k < 3; ++k) {
        Gtk::RadioButton& button = *kKindButtons[k].first;
        button.set_label(kKindButtons[k].second);
        // set_mode(false) draws each radio button as a push button.
        button.set_mode(false);
        // The handler reacts only to the button turning on, and not while ChooseKind sets the
        // button itself, which would otherwise call ChooseKind again.
        button.signal_toggled().connect([this, k, &button] {
            if (button.get_active() && !switching_) ChooseKind(static_cast<Kind>(k));
        });
        strip_.pack_start(button, Gtk::PACK_SHRINK);
    }
    SpeedButton1.set_label("CD/DVD");
    SpeedButton1.set_tooltip_text("Les tables des disques amovibles");
    // Either state of the toggle returns to music; ChooseKind reads the toggle to pick the table
    // set.
    SpeedButton1.signal_toggled().connect([this] { ChooseKind(Music); });
    strip_.pack_start(SpeedButton1, Gtk::PACK_SHRINK);
    for (auto [button, caption] : {std::pair{&BTADD, "Ajouter"},
                                   {&BTCLEAR, "Vider"},
                                   {&BtPlayList, "Liste de lecture"},
                                   {&LbButton1, "Scanner un CD/Dvd"}}) {
        button->set_label(caption);
        strip_.pack_start(*button, Gtk::PACK_SHRINK);
    }
    BTADD.signal_clicked().connect([this] { openAddForm(); });
    BTCLEAR.signal_clicked().connect([this] { clearLibrary(); });
    BtPlayList.signal_clicked().connect([this] { openPlayListView(); });
    LbButton1.signal_clicked().connect([this] { openDiscForm(); });

    // "Affichage": the kinds again; opening the menu itself goes to the music.
    auto* display = Gtk::make_managed<Gtk::MenuItem>("Affichage");
    // Activating the menu title already switches to music; a submenu entry then switches again to
    // its own kind.
    display->signal_activate().connect([this] { ChooseKind(Music); });
    for (auto [caption, kind] :
         {std::pair{"Fichiers Musicaux", Music}, {"Fichiers Vidéos", Video}, {"Fichiers images", Pictures}}) {
        auto* entry = Gtk::make_managed<Gtk::MenuItem>(caption);
        entry->signal_activate().connect([this, k = kind] { ChooseKind(k); });
        displayMenu_.append(*entry);
    }
    display->set_submenu(displayMenu_);
    menuBar_.append(*display);

    // The tree: black, several nodes chosen at once, filled as its groups are opened.
    store_ = Gtk::TreeStore::create(columns_);
    TR1.set_model(store_);
    for (int c = 0; c < 6; ++c) {
        TR1.append_column("", columns_.text[static_cast<std::size_t>(c)]);
        treeColumns_[static_cast<std::size_t>(c)] = TR1.get_column(c);
        treeColumns_[static_cast<std::size_t>(c)]->set_resizable(true);
    }
    TR1.set_name("vlm-library-tree");
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "#vlm-library-tree { background-color: #000000; color: #ffffff; }"
        "#vlm-library-tree:selected { background-color: #1c5bb5; }");
    TR1.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    TR1.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    // Connected before the default handler; returning false lets the row expand once fill has
    // replaced its placeholder.
    TR1.signal_test_expand_row().connect(
        [this](const Gtk::TreeIter& row, const Gtk::TreePath&) {
            fill(*row);
            return false;
        },
        false);
    TR1.get_selection()->signal_changed().connect([this] { showThumbnail(); });
    auto* add = Gtk::make_managed<Gtk::MenuItem>("Ajouter à la liste de lecture");
    add->signal_activate().connect([this] { AddSelectedToPlayList(); });
    treeMenu_.append(*add);
    treeMenu_.show_all();
    popupOnRightClick(TR1, treeMenu_);
    // The first column's header offers the kind's views.
    TR1.set_headers_clickable(true);
    treeColumns_[0]->signal_clicked().connect([this] { viewMenu_.popup_at_pointer(nullptr); });

    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller_.add(TR1);
    thumbnailPanel_.set_border_width(4);
    thumbnailPanel_.pack_start(thumbnail_, Gtk::PACK_SHRINK);
    thumbnailPanel_.pack_start(thumbnailLabel_, Gtk::PACK_SHRINK);
    // This keeps the panel hidden when show_all_children runs; ChooseKind shows it for pictures
    // only. Its two children are shown now so that they appear together with it.
    thumbnailPanel_.set_no_show_all(true);
    thumbnail_.show();
    thumbnailLabel_.show();
    top_.pack_start(strip_, Gtk::PACK_SHRINK);
    top_.pack_start(thumbnailPanel_, Gtk::PACK_EXPAND_WIDGET);
    split_.pack1(top_, false, false);
    split_.pack2(scroller_, true, false);
    get_content_area()->pack_start(menuBar_, Gtk::PACK_SHRINK);
    get_content_area()->pack_start(split_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

// Pending thumbnail callbacks hold alive_ and check it, so they do nothing once the form is gone.
TMediabibForm::~TMediabibForm() {
    *alive_ = false;
}

// Each showing resets the tree to music and its default view.
void TMediabibForm::on_show() {
    Gtk::Dialog::on_show();
    ChooseKind(Music);
}

void TMediabibForm::ChooseKind(Kind kind) {
    // true selects the removable table set, when the CD/DVD toggle is on.
    s_.forms.dm.SelectTableSet(SpeedButton1.get_active());
    kind_ = kind;
    // The view menu is rebuilt for the kind: its views, plus collapse and expand entries for
    // music.
    for (Gtk::Widget* item : viewMenu_.get_children()) viewMenu_.remove(*item);
    for (const ViewDef& def : kViews) {
        if (def.kind != kind) continue;
        auto* entry = Gtk::make_managed<Gtk::MenuItem>(def.caption);
        // A row's position in kViews is its View value.
        const View v = static_cast<View>(&def - kViews.data());
        entry->signal_activate().connect([this, v] { ChooseView(v); });
        viewMenu_.append(*entry);
    }
    if (kind == Music) {
        viewMenu_.append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
        for (auto [caption, expand] : {std::pair{"Reduire tout", false}, {"Agrandir tout", true}}) {
            auto* entry = Gtk::make_managed<Gtk::MenuItem>(caption);
            entry->signal_activate().connect(
                [this, e = expand] { e ? TR1.expand_all() : TR1.collapse_all(); });
            viewMenu_.append(*entry);
        }
    }
    viewMenu_.show_all();
    switching_ = true;
    std::array{&BTSPMF, &BTSPVF, &BTSPIF}[kind]->set_active(true);
    switching_ = false;
    thumbnailPanel_.set_visible(kind == Pictures);
    // Music and video leave room for the strip alone; pictures get room for the thumbnail panel
    // above the tree.
    split_.set_position(kind == Pictures ? 130 : 27);
    // Forgetting the shown view makes ChooseView rebuild even when the default view is already
    // shown, since the kind or table set may have changed.
    shown_.reset();
    ChooseView(kDefaultView[kind]);
}

void TMediabibForm::ChooseView(View view) {
    // Choosing the view that is already shown does nothing.
    if (shown_ == view) return;
    view_ = view;
    build();
    shown_ = view;
}

void TMediabibForm::applyColumns() {
    const ViewDef& def = kViews[view_];
    for (std::size_t c = 0; c < 6; ++c) {
        treeColumns_[c]->set_title(def.columns[c].header);
        // Widths are only ever set, never reset, so a fixed width stays on a column after
        // switching to a view that has none.
        if (def.columns[c].width > 0) treeColumns_[c]->set_fixed_width(def.columns[c].width);
        // -1 keeps the column's visibility from the previous view. For example, going from
        // VideoByPath to VideoByTitle leaves the path column hidden.
        if (def.visible[c] >= 0) treeColumns_[c]->set_visible(def.visible[c] == 1);
    }
}

void TMediabibForm::build() {
    const ViewDef& def = kViews[view_];
    applyColumns();
    TR1.unset_model();  // filled detached: no redraw per row
    store_->clear();
    Table& media = s_.forms.dm.cdmediabib();
    library::playlist_detail::MediaView guard(media);
    // The index sets the order in which records arrive, and the grouping below relies on that
    // order.
    media.setIndexName(def.index);
    guard.filterBy(mediaFilter(def.kind));
    struct Group {
        std::string collate, name, path;
        int ident;
    };
    std::vector<Group> groups;
    for (media.first(); !media.eof(); media.next()) {
        // A duration that is not a number ends a music view there.
        if (def.kind == Music && !viewerDuration(media.asString(kDuration))) break;
        // Flat views append one node per record and make no groups.
        if (def.group == MediaNode) {
            mediaRow(*store_->append(), media);
            continue;
        }
        const bool byFolder = def.group == FolderNode;
        // Folder groups are told apart by path, with ident 0; other groups are told apart by their
        // ident field, with an empty path.
        const int ident = byFolder ? 0 : media.asInteger(def.groupIdent);
        const std::string path = byFolder ? media.asString(kPath) : std::string();
        // Only a record that matches the last group is skipped, so records merge into one group
        // only when they lie next to each other in the index. A group's name comes from its first
        // record.
        if (!groups.empty() && groups.back().ident == ident && groups.back().path == path) continue;
        std::string name = byFolder ? path : media.asString(def.groupName);
        // The collate key makes the sort below follow the locale's order for the shown names.
        groups.push_back({Glib::ustring(name).collate_key(), std::move(name), path, ident});
    }
    // Sorted by the first column, as the tree shows it.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.collate < b.collate; });
    // Each group row keeps its kind, ident and path so that fill and AddSelectedToPlayList can
    // find its records. The stable sort above keeps groups with equal names in index order.
    for (const Group& g : groups) {
        Gtk::TreeRow row = *store_->append();
        row[columns_.text[0]] = g.name;
        row[columns_.kind] = def.group;
        row[columns_.ident] = g.ident;
        row[columns_.key] = g.path;
        (*store_->append(row.children()))[columns_.kind] = Placeholder;  // its expander, until opened
    }
    // Reattaching the model shows the filled store in one step.
    TR1.set_model(store_);
}

void TMediabibForm::fill(const Gtk::TreeRow& group) {
    // A group is filled only once: a first child that is not the placeholder means the group was
    // already opened.
    if (group.children().empty() || (*group.children().begin())[columns_.kind] != Placeholder) return;
    const ViewDef& def = kViews[view_];
    Table& media = s_.forms.dm.cdmediabib();
    library::playlist_detail::MediaView guard(media);
    // The same index and filter as in build, so the seek runs through the same order the groups
    // were made from.
    media.setIndexName(def.index);
    guard.filterBy(mediaFilter(def.kind));
    const bool byFolder = def.group == FolderNode;
    const Glib::ustring path = group[columns_.key];
    const int ident = group[columns_.ident];
    // The seek key is the group's path for folder views and its ident for the others, matching the
    // view's index.
    const Value key = byFolder ? Value(std::string(path)) : Value(std::int32_t{ident});
    if (media.findKey({key})) {
        // Records are read from the first match for as long as they keep the group's key; music
        // groups also stop on a duration that is not a number, as in build.
        for (; !media.eof(); media.next()) {
            if (byFolder ? media.asString(kPath) != path.raw() : media.asInteger(def.groupIdent) != ident)
                break;
            if (def.kind == Music && !viewerDuration(media.asString(kDuration))) break;
            mediaRow(*store_->append(group.children()), media);
        }
    }
    // The placeholder is still the first child, because records were appended after it. It is
    // removed even when the seek finds nothing, which leaves the group empty.
    store_->erase(group.children().begin());
}

void TMediabibForm::mediaRow(Gtk::TreeRow row, const Table& media) {
    const ViewDef& def = kViews[view_];
    for (std::size_t c = 0; c < 6; ++c) {
        const char* field = def.columns[c].field;
        // Unused columns have an empty field and stay blank.
        if (*field == 0) continue;
        // Durations become the viewer's text; a duration that is not a number shows as empty.
        row[columns_.text[c]] = field == std::string_view(kDuration)
                                    ? viewerDuration(media.asString(field)).value_or("")
                                    : media.asString(field);
    }
    row[columns_.kind] = MediaNode;
    row[columns_.ident] = media.asInteger("Ident");
    // key holds the file name, which showThumbnail reads.
    row[columns_.key] = media.asString("MediaFileName");
}

int TMediabibForm::topLevelCount() const {
    return static_cast<int>(store_->children().size());
}

Gtk::TreeRow TMediabibForm::topLevel(int n) const {
    return store_->children()[static_cast<unsigned>(n)];
}

void TMediabibForm::open(const Gtk::TreeRow& row) {
    // Expanding runs the test-expand handler, which fills the group first.
    TR1.expand_row(store_->get_path(row), false);
}

std::vector<std::string> TMediabibForm::rowTexts(const Gtk::TreeRow& row) const {
    std::vector<std::string> out;
    // Only visible columns are returned, so the count depends on the view.
    for (std::size_t c = 0; c < 6; ++c)
        if (treeColumns_[c]->get_visible()) out.push_back(Glib::ustring(row[columns_.text[c]]));
    return out;
}

std::vector<std::string> TMediabibForm::childTitles(const Gtk::TreeRow& row) const {
    std::vector<std::string> out;
    for (const Gtk::TreeRow& child : row.children())
        if (child[columns_.kind] != Placeholder) out.push_back(Glib::ustring(child[columns_.text[0]]));
    return out;
}

std::vector<std::string> TMediabibForm::headers() const {
    std::vector<std::string> out;
    for (Gtk::TreeViewColumn* column : treeColumns_)
        if (column->get_visible()) out.push_back(column->get_title());
    return out;
}

TMediabibForm::NodeKind TMediabibForm::nodeKind(const Gtk::TreeRow& row) const {
    // The kind column stores a NodeKind as an int.
    return static_cast<NodeKind>(int(row[columns_.kind]));
}

int TMediabibForm::nodeIdent(const Gtk::TreeRow& row) const {
    return row[columns_.ident];
}

void TMediabibForm::AddSelectedToPlayList() {
    // Each selected row is sent according to its own kind; folder nodes and placeholders add
    // nothing.
    for (const Gtk::TreePath& path : TR1.get_selection()->get_selected_rows()) {
        const Gtk::TreeRow row = *store_->get_iter(path);
        const int ident = row[columns_.ident];
        switch (nodeKind(row)) {
            case MediaNode:
                s_.playList.delphi_PLAddMedia(ident, 0, "", "", "", "", "", "", "");
                break;
            case ArtistNode:
                // Group nodes are sent by their ident, with a keyword naming the grouping.
                s_.playList.delphi_PLSendMediaToPlaylistExt(std::to_string(ident), "ARTIST");
                break;
            case AlbumNode:
                s_.playList.delphi_PLSendMediaToPlaylistExt(std::to_string(ident), "ALBUM");
                break;
            case GenreNode:
                s_.playList.delphi_PLSendMediaToPlaylistExt(std::to_string(ident), "GENRE");
                break;
            default:
                break;
        }
    }
}

void TMediabibForm::showThumbnail() {
    // Only the pictures tree shows a thumbnail; for the other kinds the panel is hidden.
    if (kind_ != Pictures) return;
    // The old picture and title are cleared first, so a selection without a media node leaves the
    // panel empty.
    thumbnail_.clear();
    thumbnailTitle_.clear();
    thumbnailLabel_.set_text("");
    const auto rows = TR1.get_selection()->get_selected_rows();
    if (rows.empty()) return;
    // Only the first selected row is shown.
    const Gtk::TreeRow row = *store_->get_iter(rows.front());
    if (nodeKind(row) != MediaNode) return;
    const std::string file = Glib::ustring(row[columns_.key]);
    // Recording the requested file lets the callback drop a result that arrives after another
    // picture has been chosen.
    thumbnailTitle_ = file;
    thumbnailLabel_.set_text(file);
    // A file with no host path, or a missing thumbnail service, leaves only the file name shown.
    const std::optional<std::filesystem::path> host = s_.forms.drives.toHost(file);
    if (!host || !s_.thumbnail) return;
    // Made off the interface thread; shown only if the same picture is still the chosen one.
    s_.thumbnail(*host, [this, alive = alive_, file](std::optional<std::filesystem::path> made) {
        // alive_ is captured by copy, so this check still works after the form is destroyed.
        if (!*alive || thumbnailTitle_ != file || !made) return;
        try {
            thumbnail_.set(Gdk::Pixbuf::create_from_file(made->string()));
        } catch (const Glib::Error&) {
            // a thumbnail that cannot be read shows nothing
        }
    });
}

void TMediabibForm::clearLibrary() {
    if (!confirm(*this, "Voulez vous vraiment vider la bibliothèque ? ")) return;
    // The tree is emptied along with the library. Choosing the same view afterwards does not
    // rebuild it; only ChooseKind does.
    store_->clear();
    s_.forms.dm.EmptyLibrary();
}

void TMediabibForm::openAddForm() {
    // The add form works on the non-removable set. After OK, ChooseKind selects the set from the
    // toggle again and rebuilds the music tree.
    s_.forms.dm.SelectTableSet(false);
    TAddFileInMediaBibForm form(s_.forms);
    if (runModal(form, *this) == Gtk::RESPONSE_OK) ChooseKind(Music);
}

void TMediabibForm::openDiscForm() {
    // The disc form works on the removable set, and the same rebuild follows OK.
    s_.forms.dm.SelectTableSet(true);
    TAddFileInMediaBibAmoForm form(s_.forms);
    if (runModal(form, *this) == Gtk::RESPONSE_OK) ChooseKind(Music);
}

void TMediabibForm::openPlayListView() {
    // The play list view opens modally, and nothing is rebuilt afterwards.
    TViewMediaPlayListForm view(s_.forms.dm, s_.playList);
    runModal(view, *this);
}

}  // namespace vlm::dialogs
