/*
 * Builds a test window that drives the media library's members by name. Each operation group in a
 * fixed table becomes a frame of fields and buttons on one of two pages. Each button reads its
 * group's fields and passes their texts through Services::call, or reads the CD player directly.
 * The answer goes to the text area at the bottom, or to a message box for the buttons that ask for
 * one, and a thrown exception is shown in the text area. A Tables page shows ten library tables,
 * each filled again when its page is selected or the source changes. Buttons and fields are kept
 * in maps by caption and by label, and press, value and setField reach them there.
 */
#include "navigator/dialogs/TTestMediaBib.h"

#include "navigator/dialogs/TProgressAddMediaForm.h"
#include "platform/text/Text.h"

namespace vlm::dialogs {

namespace {

// A field of an operation group: an entry with its default, a choice among texts (the first chosen),
// or a check box ("1" or "0").
struct FieldDef {
    const char* label;
    // The starting text of an entry; for a check box, "1" starts it checked. A field with choices
    // ignores it and shows its first choice instead.
    const char* value = "";
    std::vector<const char*> choices = {};
    // Checked before choices, so a check box never gets a choice list even if one is given.
    bool check = false;
};

using Value = std::function<std::string(const char* label)>;
using Call = std::function<std::string(const std::string& member, const std::vector<std::string>& args)>;

struct ButtonDef {
    const char* caption;
    // Receives a reader that returns the current text of a field in the same group by its label,
    // and returns the answer to show.
    std::function<std::string(const Value& v, TTestMediaBib::Services& s)> run;
    // When true, the answer is shown in a modal message box instead of the text area.
    bool inMessageBox = false;
};

struct GroupDef {
    const char* caption;
    std::vector<FieldDef> fields;
    std::vector<ButtonDef> buttons;
    // The operations page the frame goes on: 0 for the first page, 1 for the second.
    int page = 0;
};

std::string intOr(const std::string& text, int fallback) {
    // Surrounding spaces are dropped before parsing: " 12 " gives "12", and "abc" with fallback 8
    // gives "8".
    return std::to_string(text::parseInt32(text::trim(text)).value_or(fallback));
}

// A button that calls one member with the group's fields in this order.
ButtonDef member(const char* caption, std::string name, std::vector<const char*> fields) {
    return {caption,
            [name = std::move(name), fields = std::move(fields)](const Value& v, TTestMediaBib::Services& s) {
                std::vector<std::string> args;
                for (const char* f : fields) args.push_back(v(f));
                return s.call(name, args);
            }};
}

// A button that calls one member with arguments of its own.
ButtonDef fixed(const char* caption, std::string name, std::vector<std::string> args) {
    return {caption, [name = std::move(name), args = std::move(args)](
                         const Value&, TTestMediaBib::Services& s) { return s.call(name, args); }};
}

ButtonDef cdTiming(const char* caption, bool position, bool inString) {
    // Asks the player directly instead of through call. `position` chooses the elapsed time over
    // the track length, and `inString` chooses cdTimeText after " - " over the raw count, for
    // example 83000 giving "83000 ms ".
    return {caption, [position, inString](const Value&, TTestMediaBib::Services& s) {
                const int track = s.cd.CurrentTrack();
                const std::int64_t ms = position ? s.cd.ElapsedMs(track) : s.cd.TrackLengthMs(track);
                return inString ? " - " + library::cdTimeText(ms) : std::to_string(ms) + " ms ";
            }};
}

const std::vector<GroupDef>& groups() {
    // Built once, on the first call, and kept for the life of the program. The button handlers
    // hold references to its ButtonDefs.
    static const std::vector<GroupDef> all = {
        {"Configure",
         {{"Media",
           "",
           {"AudioFile", "VideoFile", "PictureFile", "PlayList", "AudioFileCD", "VideoFileCD",
            "PictureFileCD", "AudioCD"}},
          {"Attribut",
           "",
           {"Album", "Artist", "Genre", "Directory", "ALBUM·ARTIST", "ARTIST·ALBUM", "GENRE·ARTIST"}}},
         {{"DB_Configure",
           [](const Value& v, TTestMediaBib::Services& s) {
               // The attribute goes before the media type, which is the reverse of the form's
               // order.
               return s.call("delphi_MBConfigure", {v("Attribut"), v("Media")}) + " items ";
           },
           true}}},
        {"LoadParent",
         {{"Nombre", "8"}, {"Clé", "0"}, {"Décalage", "0"}, {"Ordre", "", {"alphabetical", "date"}}},
         {{"DB_LoadParent",
           [](const Value& v, TTestMediaBib::Services& s) {
               // A count that is no integer counts as 8, an offset as 0.
               return s.call("delphi_MBLoadParentFolderData",
                             {intOr(v("Nombre"), 8), v("Clé"), intOr(v("Décalage"), 0), v("Ordre")});
           }}}},
        {"LoadFolder",
         {{"Type de clé",
           "",
           {"Album", "Artist", "Genre", "Artist·Album", "Album·Artist", "Genre·Artist", "Directory"}},
          {"Données", "Title·Duration·Path·Drive·TrackNumber·FileName"},
          {"Nombre", "8"},
          {"Index", "0"},
          {"Dossier parent", "1"},
          {"Décalage", "0"},
          {"Ordre", "", {"alphabetical", "date", "AlbumTracks", "ident"}}},
         {{"DB_LoadFolder",
           [](const Value& v, TTestMediaBib::Services& s) {
               // Unlike LoadParent, the offset is passed last here, after the data and the order.
               return s.call("delphi_MBLoadFolderData",
                             {intOr(v("Nombre"), 8), v("Index"), v("Type de clé"), v("Dossier parent"),
                              v("Données"), v("Ordre"), intOr(v("Décalage"), 0)});
           }},
          {"PL_SendMedia",
           [](const Value& v, TTestMediaBib::Services& s) {
               // Uses the same fields as DB_LoadFolder but leaves out Données.
               return s.call("delphi_PLSendMediaToPlaylist",
                             {intOr(v("Nombre"), 8), v("Index"), v("Type de clé"), v("Dossier parent"),
                              v("Ordre"), intOr(v("Décalage"), 0)});
           }}}},
        {"AddToPlayList",
         {{"Ident", "1"}},
         {{"AddToPlayList",
           [](const Value& v, TTestMediaBib::Services& s) {
               // Always passes nine arguments: the ident, "0", and seven empty texts.
               return s.call("delphi_PLAddMedia", {v("Ident"), "0", "", "", "", "", "", "", ""});
           }}}},
        {"GetMediaInfo",
         {{"Ident", "1"}, {"Décalage", "0"}, {"Données", "TITLE"}},
         {member("GetPlMediaInfo", "delphi_PLGetMediaInfo", {"Ident", "Décalage", "Données"}),
          member("GetMBMediaInfo", "delphi_MBGetMediaInfo", {"Ident", "Décalage", "Données"})}},
        {"PLRemoveMedia",
         {{"Ident", "1"}, {"Nombre", "1"}},
         {member("PLRemoveMedia", "delphi_PLRemoveMedia", {"Ident", "Nombre"})}},
        {"MBGetCDMediaType",
         {{"Lecteur", "D"}},
         {member("MBGetCDMediaType", "delphi_MBGetCDMediaType", {"Lecteur"})}},
        {"CD-ROM",
         {{"Lecteur", "D"},
          {"Progression", "", {"pas de progression", "progression flash", "progression delphi"}}},
         {member("delphi_SYGetCDLetter", "delphi_SYGetCDLetter", {}),
          member("delphi_SYGetCDVolume", "delphi_SYGetCDVolume", {}),
          {"delphi_MBCdParsing",
           [](const Value& v, TTestMediaBib::Services& s) {
               // "progression flash" maps to "1" and "progression delphi" to "2". Any other text,
               // including "pas de progression" or something typed into the box, maps to "0".
               const std::string mode = v("Progression");
               return s.call("delphi_MBCdParsing", {v("Lecteur"), mode == "progression flash"    ? "1"
                                                                  : mode == "progression delphi" ? "2"
                                                                                                 : "0"});
           }}}},
        {"MBGetCDIndex",
         {{"Lecteur", "D"}},
         {{"MBGetCDIndex",
           [](const Value& v, TTestMediaBib::Services& s) {
               // The drive's place among the CD-ROM drives, -1 when it is none of them.
               const std::vector<char> drives = s.engine.CdRomDrives();
               // Only the first letter is compared, after upper-casing: with drives {'D', 'E'},
               // "e:" gives "1" and an empty field gives "-1".
               const std::string letter = text::asciiUpper(v("Lecteur"));
               for (std::size_t i = 0; i < drives.size(); ++i)
                   if (!letter.empty() && drives[i] == letter[0]) return std::to_string(i);
               return std::string("-1");
           }}}},
        {"RandomizePlayList", {}, {member("RandomizePlayList", "delphi_RandomPlaylist", {})}},
        {"CD Audio",
         {{"Piste", "1"}, {"Position (ms)", "0"}},
         {member("CdAPlay", "delphi_CdAPlay", {}),
          member("CdAPause", "delphi_cdAPause", {}),
          member("CdAStop", "delphi_CdAStop", {}),
          member("CdANextTrack", "delphi_CdANextTrack", {}),
          member("CdAPreviousTrack", "delphi_CdAPreviousTrack", {}),
          member("CdAPlaytrack", "delphi_CdAPlayTrack", {"Piste"}),
          {"CdACurrentTrackNumber",
           [](const Value&, TTestMediaBib::Services& s) { return std::to_string(s.cd.CurrentTrack()); }},
          cdTiming("CdACurrentTrackLength", false, false),
          cdTiming("CdACurrentTrackLengthInString", false, true),
          cdTiming("CdACurrentTrackPosition", true, false),
          cdTiming("CdACurrentTrackPositionInString", true, true),
          {"CdACurrentTrackTiming",
           [](const Value&, TTestMediaBib::Services& s) { return s.cd.PositionText(); }},
          member("CdAPositionTrack", "delphi_CdASetCurrentPosition", {"Position (ms)"})}},
        {"Volume",
         {{"Volume", "50"}},
         {member("SetVolume [0,100]", "delphi_CtrlVolumeMaster", {"Volume"}),
          fixed("MuteVolume 0", "delphi_CtrlVolumeMasterMute", {"0"}),
          fixed("MuteVolume 1", "delphi_CtrlVolumeMasterMute", {"1"}),
          member("getVolume", "delphi_CtrlGetVolumeMaster", {})}},
        {"Liste de lecture",
         {{"Id", "1"}, {"Décalage", "0"}, {"Id vers", "1"}, {"Décalage vers", "0"}, {"Nombre", "1"}},
         {member("delphi_PLRemoveMedia", "delphi_PLRemoveMedia", {"Id", "Nombre"}),
          member("delphi_PLDuplicateMedia ", "delphi_PLDuplicateMedia", {"Id", "Décalage"}),
          member("delphi_PLMoveMedia", "delphi_PLMoveMedia", {"Id", "Décalage", "Id vers", "Décalage vers"})},
         1},
        {"SY_GetDirectoryFile",
         {{"Dossier", "C:\\"}, {"Type", "", {"MUSIC", "PICTURE", "VIDEO", "PLAYLIST_FILE", "ANY"}}},
         {member("SY_GetDirectoryFile", "delphi_SYGetDirectoryFiles", {"Dossier", "Type"})},
         1},
        {"AddFile",
         {{"Dossier", "C:\\"}, {"SubFolder ?", "1", {}, true}, {"Progression", "", {"0", "1", "2"}}},
         {member("MBAddAudio", "delphi_MBAddAudio", {"Dossier", "SubFolder ?", "Progression"}),
          member("MBAddPicture", "delphi_MBAddPicture", {"Dossier", "SubFolder ?", "Progression"}),
          member("MBAddVideo", "delphi_MBAddVideo", {"Dossier", "SubFolder ?", "Progression"})},
         1},
        {"PlayList",
         {{"Nom", "C:\\liste.m3u"}, {"Append", "0", {}, true}},
         {member("LoadPlayList", "delphi_PLLoadPlaylist", {"Nom", "Append"}),
          member("savePlayList", "delphi_PLSavePlaylist", {"Nom"})},
         1},
        {"delphi_MBPlayMedia",
         {{"Ident", "1"}},
         {member("delphi_MBPlayMedia", "delphi_MBPlayMedia", {"Ident"})},
         1},
        {"ScreenSaver",
         {},
         {{"Status",
           [](const Value&, TTestMediaBib::Services& s) {
               // Any answer other than exactly "1" is reported as not active.
               return s.call("delphi_SYGetScreenSaveActive", {}) == "1"
                          ? std::string("screensaver is active ")
                          : std::string("screensaver is not active ");
           }},
          fixed("Activate", "delphi_SYSetScreenSaveActive", {"1"}),
          fixed("Deactivate", "delphi_SYSetScreenSaveActive", {"0"})},
         1},
    };
    return all;
}

struct GridDef {
    const char* caption;
    // Picks the shown table out of the data module. The captureless lambdas below convert to this
    // plain function pointer.
    library::Table& (*table)(library::Tdmml&);
};
// Kept in the same order as the Tables pages, because fillGrid and gridRows use a page number as
// an index into this array.
const std::array<GridDef, 10> kGrids = {{
    {"MediaBib", [](library::Tdmml& dm) -> library::Table& { return dm.cdmediabib(); }},
    {"Artiste", [](library::Tdmml& dm) -> library::Table& { return dm.CdArtist(); }},
    {"Album", [](library::Tdmml& dm) -> library::Table& { return dm.cdmp3album(); }},
    {"Genre", [](library::Tdmml& dm) -> library::Table& { return dm.CdMp3Genre(); }},
    {"ArtisteAlbum", [](library::Tdmml& dm) -> library::Table& { return dm.cdArtistAlbum(); }},
    {"PlayList", [](library::Tdmml& dm) -> library::Table& { return dm.cdmediaPlayList(); }},
    {"ArtisteGenre", [](library::Tdmml& dm) -> library::Table& { return dm.cdArtistGenre(); }},
    {"MediaPath", [](library::Tdmml& dm) -> library::Table& { return dm.CdPath(); }},
    {"VideoPath", [](library::Tdmml& dm) -> library::Table& { return dm.cdVideoPath(); }},
    {"PicturePath", [](library::Tdmml& dm) -> library::Table& { return dm.cdpicturepath(); }},
}};

}  // namespace

struct TTestMediaBib::Grid {
    Gtk::ScrolledWindow scroller;
    Gtk::TreeView view;
    Gtk::TreeModelColumnRecord record;
    // Held through unique_ptr so each column stays at one address as the vector grows. The record,
    // the view and every later fill all use these same column objects.
    std::vector<std::unique_ptr<Gtk::TreeModelColumn<Glib::ustring>>> columns;
    Glib::RefPtr<Gtk::ListStore> store;
};

TTestMediaBib::TTestMediaBib(Services services) : s_(std::move(services)) {
    set_title("TestMediaBib");
    set_default_size(1000, 700);
    for (const char* source : {"MediaPersistent", "MediaNonPersistent", "Configuration courante"})
        source_.append(source);
    // The source is chosen before the change handler is connected, so this first choice does not
    // rebind or fill anything.
    source_.set_active(0);
    source_.signal_changed().connect([this] { chooseSource(source_.get_active_text()); });
    // An index name is applied only when Enter is pressed in the index box.
    index_.get_entry()->signal_activate().connect([this] { chooseIndex(index_.get_entry()->get_text()); });
    head_.pack_start(*Gtk::make_managed<Gtk::Label>("Source"), Gtk::PACK_SHRINK);
    head_.pack_start(source_, Gtk::PACK_SHRINK);
    head_.pack_start(*Gtk::make_managed<Gtk::Label>("Index"), Gtk::PACK_SHRINK);
    head_.pack_start(index_, Gtk::PACK_SHRINK);

    std::array<Gtk::FlowBox*, 2> operationPages{};
    for (int page = 0; page < 2; ++page) {
        auto* flow = Gtk::make_managed<Gtk::FlowBox>();
        flow->set_selection_mode(Gtk::SELECTION_NONE);
        flow->set_valign(Gtk::ALIGN_START);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->add(*flow);
        pages_.append_page(*scroller, page == 0 ? "Opérations" : "Opérations 2");
        operationPages[static_cast<std::size_t>(page)] = flow;
    }
    for (const GroupDef& group : groups()) {
        auto* frame = Gtk::make_managed<Gtk::Frame>(group.caption);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        box->set_border_width(4);
        // Fields are keyed by group and then by label, so the same label, such as "Ident", can
        // appear in several groups.
        auto& fields = fields_[group.caption];
        for (const FieldDef& f : group.fields) {
            if (f.check) {
                auto* check = Gtk::make_managed<Gtk::CheckButton>(f.label);
                check->set_active(std::string_view(f.value) == "1");
                box->pack_start(*check, Gtk::PACK_SHRINK);
                fields[f.label] = check;
                continue;
            }
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            row->pack_start(*Gtk::make_managed<Gtk::Label>(f.label), Gtk::PACK_SHRINK);
            if (!f.choices.empty()) {
                auto* choice = Gtk::make_managed<Gtk::ComboBoxText>(true);
                for (const char* c : f.choices) choice->append(c);
                choice->set_active(0);
                row->pack_start(*choice, Gtk::PACK_EXPAND_WIDGET);
                // The combo box's own entry is stored, so the field's value is the text it shows,
                // whether chosen from the list or typed.
                fields[f.label] = choice->get_entry();
            } else {
                auto* entry = Gtk::make_managed<Gtk::Entry>();
                entry->set_text(f.value);
                row->pack_start(*entry, Gtk::PACK_EXPAND_WIDGET);
                fields[f.label] = entry;
            }
            box->pack_start(*row, Gtk::PACK_SHRINK);
        }
        for (const ButtonDef& b : group.buttons) {
            auto* button = Gtk::make_managed<Gtk::Button>(b.caption);
            const std::string groupName = group.caption;
            // Looks the fields up when the button is pressed, so the current texts are used. An
            // exception from the member, including one from a message-box button, ends up in the
            // text area.
            buttons_[b.caption] = [this, groupName, &b] {
                const Value v = [this, groupName](const char* label) { return value(groupName, label); };
                try {
                    const std::string answer = b.run(v, s_);
                    if (b.inMessageBox)
                        message(answer);
                    else
                        showAnswer(answer);
                } catch (const std::exception& e) {
                    showAnswer(std::string("Erreur : ") + e.what());
                }
            };
            // A click looks up the handler by caption, so a click and press(caption) run the same
            // code. For this, button captions must be unique across all the groups.
            button->signal_clicked().connect(
                [this, caption = std::string(b.caption)] { buttons_[caption](); });
            box->pack_start(*button, Gtk::PACK_SHRINK);
        }
        frame->add(*box);
        operationPages[static_cast<std::size_t>(group.page)]->add(*frame);
    }
    auto* progress = Gtk::make_managed<Gtk::Button>("Afficher la fenêtre de progression");
    buttons_["Afficher la fenêtre de progression"] = [this] {
        TProgressAddMediaForm window(s_.engine);
        window.set_transient_for(*this);
        window.set_modal(true);
        window.show();
        while (window.get_visible()) Gtk::Main::iteration();
    };
    progress->signal_clicked().connect([this] { buttons_["Afficher la fenêtre de progression"](); });
    operationPages[1]->add(*progress);

    // Each grid starts empty and gets its columns and rows the first time its page is filled.
    for (const GridDef& def : kGrids) {
        auto grid = std::make_unique<Grid>();
        grid->scroller.add(grid->view);
        grids_.append_page(grid->scroller, def.caption);
        gridPages_.push_back(std::move(grid));
    }
    // The connection is kept so that the destructor can cut it.
    gridSwitch_ = grids_.signal_switch_page().connect(
        [this](Gtk::Widget*, guint page) { fillGrid(static_cast<int>(page)); });
    pages_.append_page(grids_, "Tables");

    memo_.set_editable(false);
    memo_.set_wrap_mode(Gtk::WRAP_CHAR);
    memoScroller_.add(memo_);
    memoScroller_.set_size_request(-1, 140);
    memoFrame_.add(memoScroller_);
    root_.set_border_width(4);
    root_.pack_start(head_, Gtk::PACK_SHRINK);
    root_.pack_start(pages_, Gtk::PACK_EXPAND_WIDGET);
    root_.pack_start(memoFrame_, Gtk::PACK_SHRINK);
    add(root_);
    show_all_children();
}

TTestMediaBib::~TTestMediaBib() {
    // The grids go before their notebook, which switches pages while it is taken apart.
    gridSwitch_.disconnect();
}

void TTestMediaBib::on_show() {
    Gtk::Window::on_show();
    // The index choices are emptied each time the window is shown.
    index_.remove_all();
}

Gtk::Widget* TTestMediaBib::field(const std::string& group, const std::string& label) const {
    const auto g = fields_.find(group);
    if (g == fields_.end()) return nullptr;
    const auto f = g->second.find(label);
    // An unknown group or label gives null, which value and setField treat as no field.
    return f == g->second.end() ? nullptr : f->second;
}

// A field's text: an entry's (a choice's own entry too), or "1"/"0" for a check box.
std::string TTestMediaBib::value(const std::string& group, const std::string& label) const {
    Gtk::Widget* w = field(group, label);
    // An unknown label gives an empty text, because dynamic_cast of null yields null.
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(w)) return check->get_active() ? "1" : "0";
    if (auto* entry = dynamic_cast<Gtk::Entry*>(w)) return entry->get_text();
    return {};
}

void TTestMediaBib::press(const std::string& caption) {
    // An unknown caption does nothing.
    if (auto b = buttons_.find(caption); b != buttons_.end()) b->second();
}

void TTestMediaBib::setField(const std::string& group, const std::string& label, const std::string& text) {
    Gtk::Widget* w = field(group, label);
    // Only exactly "1" checks the box; any other text unchecks it.
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(w)) check->set_active(text == "1");
    if (auto* entry = dynamic_cast<Gtk::Entry*>(w)) entry->set_text(text);
}

void TTestMediaBib::showAnswer(const std::string& answer) {
    memo_.get_buffer()->set_text(answer);
}

void TTestMediaBib::message(const std::string& text) {
    // The text is kept after the box has closed. message_ points at the box only while run() is
    // waiting on it.
    lastMessage_ = text;
    Gtk::MessageDialog box(*this, text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
    message_ = &box;
    box.run();
    message_ = nullptr;
}

void TTestMediaBib::chooseSource(const std::string& source) {
    // Only "MediaPersistent" rebinds the tables; the other choices just show the current binding
    // again.
    if (source == "MediaPersistent") s_.dm.SelectTableSet(false);
    // The grids show the tables as they are bound now.
    for (auto& grid : gridPages_) grid->view.unset_model();
    // The other pages refill when they are next selected. A current page of -1 is ignored by
    // fillGrid.
    fillGrid(grids_.get_current_page());
}

void TTestMediaBib::chooseIndex(const std::string& index) {
    // A blank or space-only name is ignored.
    if (text::trim(index).empty()) return;
    try {
        s_.dm.cdmediabib().setIndexName(index);
    } catch (const std::exception& e) {
        showAnswer(std::string("Erreur : ") + e.what());
    }
}

void TTestMediaBib::fillGrid(int page) {
    // Out-of-range pages, -1 for none included, are ignored.
    if (page < 0 || page >= static_cast<int>(gridPages_.size())) return;
    Grid& grid = *gridPages_[static_cast<std::size_t>(page)];
    library::Table& table = kGrids[static_cast<std::size_t>(page)].table(s_.dm);
    const auto& fields = table.def().fields;
    // Columns are made once, from the table's field list at the first fill. Later fills reuse
    // them.
    if (grid.columns.empty()) {
        for (const library::FieldDef& f : fields) {
            grid.columns.push_back(std::make_unique<Gtk::TreeModelColumn<Glib::ustring>>());
            grid.record.add(*grid.columns.back());
            grid.view.append_column(f.name, *grid.columns.back());
        }
        grid.store = Gtk::ListStore::create(grid.record);
    }
    // The view is detached while the store is cleared and refilled, and attached again at the end.
    grid.view.unset_model();
    grid.store->clear();
    // Walks the table's own cursor, which is left past the last record afterwards.
    for (table.first(); !table.eof(); table.next()) {
        Gtk::TreeRow row = *grid.store->append();
        for (std::size_t f = 0; f < fields.size(); ++f)
            row[*grid.columns[f]] = table.asString(fields[f].name);
    }
    grid.view.set_model(grid.store);
}

int TTestMediaBib::gridRows(const std::string& page) {
    for (std::size_t i = 0; i < kGrids.size(); ++i)
        if (page == kGrids[i].caption) {
            fillGrid(static_cast<int>(i));
            // Fills the named table's grid even when its page is not the one shown, and returns
            // the row count. An unknown caption gives -1.
            return static_cast<int>(gridPages_[i]->store->children().size());
        }
    return -1;
}

}  // namespace vlm::dialogs
