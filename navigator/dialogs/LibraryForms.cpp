/*
 * Dialogs over the media library, each holding its own LibraryFormServices. The folder form passes
 * its Music, Video and Pictures lists to searchFolderLists. The disc form sets the engine's kinds
 * and folder list from its check boxes and drive choice, then scans with a progress window. The
 * delete form empties the checked kinds after a Yes, and the play-list view shows the play-list
 * table and deletes the entries picked in it. Constructors set French captions, which on_show
 * replaces with language texts; the work happens in on_response, and only for OK.
 */
#include "navigator/dialogs/LibraryForms.h"

#include <algorithm>

#include "navigator/dialogs/Modal.h"
#include "navigator/dialogs/TProgressAddMediaForm.h"
#include "navigator/library/TableDefs.h"
#include "platform/text/Text.h"

namespace vlm::dialogs {

using library::TVlmmediabib;

namespace {

// Each box is labelled and checked, then stacked in a managed column that the frame takes over.
void packChecks(Gtk::Frame& frame, std::initializer_list<std::pair<Gtk::CheckButton*, const char*>> boxes) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_border_width(8);
    for (auto [box, caption] : boxes) {
        box->set_label(caption);
        box->set_active(true);
        column->pack_start(*box, Gtk::PACK_SHRINK);
    }
    frame.add(*column);
}

}  // namespace

// True only for Yes; No or closing the box gives false.
bool confirm(Gtk::Window& owner, const std::string& question) {
    Gtk::MessageDialog box(owner, question, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
    return box.run() == Gtk::RESPONSE_YES;
}

// ---- Adding folders -------------------------------------------------------------------------------

TAddFileInMediaBibForm::TAddFileInMediaBibForm(LibraryFormServices services) : s_(std::move(services)) {
    set_title("Ajout de fichiers dans la bibliothèque");
    set_position(Gtk::WIN_POS_CENTER);
    set_default_size(480, 320);
    // Index 0, 1 and 2 mean Music, Video and Pictures, the same order used by on_show's tab labels
    // and by the folder lists on_response passes on.
    for (int kind = 0; kind < 3; ++kind) {
        lists_[kind] = std::make_unique<FolderList>(s_.drives, s_.langText, false);
        lists_[kind]->set_shadow_type(Gtk::SHADOW_NONE);
        pages_.append_page(*lists_[kind], std::array{"Musique", "Vidéo", "Images"}[kind]);
    }
    get_content_area()->pack_start(pages_, Gtk::PACK_EXPAND_WIDGET);
    ok_ = add_button("Ok", Gtk::RESPONSE_OK);
    cancel_ = add_button("Annuler", Gtk::RESPONSE_CANCEL);
    show_all_children();
}

void TAddFileInMediaBibForm::on_show() {
    Gtk::Dialog::on_show();
    static constexpr std::array<std::pair<const char*, const char*>, 3> kPages = {
        std::pair{"K00024", "Musique"}, {"K00025", "Vidéo"}, {"K00026", "Images"}};
    for (int kind = 0; kind < 3; ++kind) {
        pages_.set_tab_label_text(*lists_[kind], s_.text(kPages[kind].first, kPages[kind].second));
        lists_[kind]->setBrowseCaption(s_.text("K00027", "Sélection d'un répertoire"));
    }
    // The current label is the fallback, so without a translation the caption stays as it was.
    cancel_->set_label(s_.text("K00028", cancel_->get_label().raw()));
    set_title(s_.text("K00010", get_title().raw()));
}

void TAddFileInMediaBibForm::on_response(int response) {
    if (response != Gtk::RESPONSE_OK) return;
    // The three lists are passed in tab order: Music, Video, Pictures.
    searchFolderLists(s_.dm, s_.engine, {lists_[0]->folders(), lists_[1]->folders(), lists_[2]->folders()},
                      *this, s_.trace, s_.langText);
}

// ---- Scanning the discs ---------------------------------------------------------------------------

TAddFileInMediaBibAmoForm::TAddFileInMediaBibAmoForm(LibraryFormServices services) : s_(std::move(services)) {
    set_title("AddFileInMediaBibAmoForm");
    set_position(Gtk::WIN_POS_CENTER);
    auto* kinds = Gtk::make_managed<Gtk::Frame>("Ajouter les :");
    packChecks(*kinds,
               {{&CBMp3, "Fichiers Mp3"}, {&CBVideo, "Fichiers Vidéos"}, {&CBImage, "Fichiers Images"}});
    auto* where = Gtk::make_managed<Gtk::Frame>("Se trouvant dans :");
    // Row 0 stands for every CD drive; row n above 0 is drives_[n-1], so drives_ is kept in the
    // same order as the combo's rows.
    ComboBox1.append("<Tous les CD Rom>");
    for (char letter : s_.engine.CdRomDrives()) {
        drives_.push_back(letter);
        // For example, drive E with volume label DATA is shown as "DATA (E: )".
        ComboBox1.append(s_.drives.volumeLabel(letter) + " (" + std::string(1, letter) + ": )");
    }
    ComboBox1.set_active(0);
    ComboBox1.set_border_width(8);
    where->add(ComboBox1);
    get_content_area()->set_spacing(8);
    get_content_area()->pack_start(*kinds, Gtk::PACK_SHRINK);
    get_content_area()->pack_start(*where, Gtk::PACK_SHRINK);
    ok_ = add_button("OK", Gtk::RESPONSE_OK);
    add_button("Annuler", Gtk::RESPONSE_CANCEL);
    show_all_children();
}

void TAddFileInMediaBibAmoForm::on_response(int response) {
    if (response != Gtk::RESPONSE_OK) return;
    s_.engine.SetKind(TVlmmediabib::Audio, CBMp3.get_active());
    s_.engine.SetKind(TVlmmediabib::Video, CBVideo.get_active());
    s_.engine.SetKind(TVlmmediabib::Picture, CBImage.get_active());
    // With no active row this is -1, which falls into the all-drives branch just as row 0 does.
    const int chosen = ComboBox1.get_active_row_number();
    std::string list;
    const std::vector<char> all = s_.engine.CdRomDrives();
    // With drives D and E, row 2 gives "E:\" and row 0 gives "D:\;E:\". The all-drives list comes
    // from a fresh CdRomDrives call, not from drives_.
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= drives_.size()) {
        list = std::string(1, drives_[static_cast<std::size_t>(chosen) - 1]) + ":\\";
    } else {
        for (char letter : all) list += (list.empty() ? "" : ";") + std::string(1, letter) + ":\\";
    }
    s_.engine.SetFolderList(list);
    s_.dm.SelectTableSet(true);
    scanWithProgressWindow(s_.engine, *this, s_.trace, s_.langText);
    // After the scan, AddAudioCd runs for every CD drive the engine reports, whichever drive was
    // chosen.
    for (char letter : all) s_.engine.AddAudioCd(letter);
}

// ---- Removing kinds -------------------------------------------------------------------------------

TDeleteBibForm::TDeleteBibForm(LibraryFormServices services) : s_(std::move(services)) {
    set_title("Suppression des fichiers de la bibliothèques");
    set_position(Gtk::WIN_POS_CENTER);
    set_resizable(false);
    group.set_label("Suppression des :");
    packChecks(group,
               {{&CBMp3, "Fichiers Mp3"}, {&CBVideo, "Fichiers Vidéos"}, {&CBImage, "Fichiers Images"}});
    get_content_area()->pack_start(group, Gtk::PACK_SHRINK);
    ok_ = add_button("Ok", Gtk::RESPONSE_OK);
    cancel_ = add_button("Annuler", Gtk::RESPONSE_CANCEL);
    show_all_children();
}

void TDeleteBibForm::on_show() {
    Gtk::Dialog::on_show();
    cancel_->set_label(s_.text("K00028", "Annuler"));
    set_title(s_.text("K00011", "Vider la bibliothèque"));
    // The constructor's label is the fallback when no translation exists.
    group.set_label(s_.text("K00029", group.get_label().raw()));
    CBMp3.set_label(s_.text("K00024", "Musique"));
    CBVideo.set_label(s_.text("K00025", "Vidéos"));
    CBImage.set_label(s_.text("K00026", "Images"));
}

void TDeleteBibForm::on_response(int response) {
    if (response != Gtk::RESPONSE_OK) return;
    // With no kind checked, the dialog closes without asking anything or changing the library.
    if (!CBMp3.get_active() && !CBVideo.get_active() && !CBImage.get_active()) return;
    Gtk::MessageDialog question(*this, s_.text("M00001", "Voulez vous vraiment vider la bibliothèque ?"),
                                false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
    // Exposes the question while it runs, so it can be answered from outside; cleared before it is
    // destroyed.
    question_ = &question;
    const bool yes = question.run() == Gtk::RESPONSE_YES;
    question_ = nullptr;
    if (!yes) return;
    s_.dm.SelectTableSet(false);
    s_.dm.ClearMedia(CBMp3.get_active(), CBVideo.get_active(), CBImage.get_active());
}

// ---- The play list --------------------------------------------------------------------------------

std::string playListLine(int position, std::string_view mediaType, std::string_view title,
                         std::string_view artist) {
    // Position 3, an audio entry titled Song, artist " Bob " gives "[3]  "Song" par Bob". Any
    // other type gives "[3]  " followed by the title as is.
    std::string line = "[" + std::to_string(position) + "]  ";
    if (mediaType == library::AudioFileWMedia) {
        line += "\"" + std::string(title) + "\"";
        // A blank artist adds nothing; otherwise the artist is trimmed first.
        if (!text::trim(artist).empty()) line += " par " + std::string(text::trim(artist));
    } else {
        line += title;
    }
    // The final trim drops the trailing spaces left when the title is empty, so the line becomes
    // just "[3]".
    return std::string(text::trim(line));
}

TViewMediaPlayListForm::TViewMediaPlayListForm(library::Tdmml& dm, library::PlayList& playList)
    : dm_(dm), playList_(playList) {
    set_title("Liste de lecture");
    set_default_size(kWidth, kHeight);
    set_position(Gtk::WIN_POS_CENTER);
    columns_.add(icon_);
    columns_.add(text_);
    columns_.add(position_);
    store_ = Gtk::ListStore::create(columns_);
    TR1.set_model(store_);
    auto* column = Gtk::make_managed<Gtk::TreeViewColumn>();
    auto* icon = Gtk::make_managed<Gtk::CellRendererPixbuf>();
    column->pack_start(*icon, false);
    // The first cell shows the theme icon whose name is stored in icon_.
    column->add_attribute(icon->property_icon_name(), icon_);
    column->pack_start(text_);
    TR1.append_column(*column);
    TR1.set_headers_visible(false);
    TR1.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    auto* erase = Gtk::make_managed<Gtk::MenuItem>("Effacer de la liste de lecture");
    erase->signal_activate().connect([this] { DeleteSelected(); });
    popup_.append(*erase);
    popup_.show_all();
    popupOnRightClick(TR1, popup_);
    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller_.add(TR1);
    get_content_area()->pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    auto* refresh = add_button("Actualiser", Gtk::RESPONSE_APPLY);
    refresh->signal_clicked().connect([this] { Rebuild(); });
    add_button("OK", Gtk::RESPONSE_OK);
    // Actualiser sends APPLY, which keeps the dialog up while its clicked handler rebuilds; any
    // other response hides it.
    signal_response().connect([this](int response) {
        if (response != Gtk::RESPONSE_APPLY) hide();
    });
    show_all_children();
}

void TViewMediaPlayListForm::on_show() {
    Gtk::Dialog::on_show();
    // Rebuilt on each show, so the view follows the table as it is now.
    Rebuild();
}

void TViewMediaPlayListForm::Rebuild() {
    store_->clear();
    library::Table& entries = dm_.cdmediaPlayList();
    // The table's current index is saved, the rows are read in cdmediaPlayListIndex4 order, and
    // the index is put back at the end for the table's other users.
    const std::string index = entries.indexName();
    entries.setIndexName("cdmediaPlayListIndex4");
    for (entries.first(); !entries.eof(); entries.next()) {
        const std::string type = entries.asString("MediaType");
        Gtk::TreeRow row = *store_->append();
        // The position is kept in a hidden column so DeleteSelected can name entries by their
        // position.
        row[position_] = entries.asInteger("Position");
        row[text_] = playListLine(entries.asInteger("Position"), type, entries.asString("MediaTitle"),
                                  entries.asString("MediaArtistName"));
        // Any type other than audio or picture gets the video icon.
        row[icon_] = type == library::AudioFileWMedia     ? "audio-x-generic"
                     : type == library::PictureFileWMedia ? "image-x-generic"
                                                          : "video-x-generic";
    }
    entries.setIndexName(index);
}

std::vector<std::string> TViewMediaPlayListForm::lines() const {
    std::vector<std::string> out;
    // The shown lines, in the order the view lists them.
    for (const Gtk::TreeRow& row : store_->children()) out.push_back(Glib::ustring(row[text_]));
    return out;
}

void TViewMediaPlayListForm::DeleteSelected() {
    std::vector<int> positions;
    // Positions are collected before any deletion, because Rebuild replaces every row afterwards.
    for (const Gtk::TreePath& path : TR1.get_selection()->get_selected_rows())
        positions.push_back((*store_->get_iter(path))[position_]);
    // From the last one up: deleting an entry renumbers those after it.
    std::sort(positions.rbegin(), positions.rend());
    // With positions 2 and 5 selected, 5 is deleted first, so 2 still names the entry the user
    // picked.
    for (int position : positions) playList_.DeleteAtPosition(position);
    Rebuild();
}

}  // namespace vlm::dialogs
