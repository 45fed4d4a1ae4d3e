/*
 * Edits the navigator's options in a modal dialog with four pages: disc-player choices, one folder
 * list per media kind with its scan button, focus and hot-key switches, and the file types of each
 * kind. execute shows the dialog; its first showing reads the stored options and then applies the
 * language texts. Each OK writes the options through save, and the dialog stays open while saving
 * fails. Scans lock the pages and buttons through whileScanning, which also sets a flag that keeps
 * the window from closing.
 */
#include "navigator/dialogs/TNavigatorOptionForm.h"

namespace vlm::dialogs {

using library::TVlmmediabib;

namespace {

// One entry per kind, indexed by FolderKind: the group's caption before the language texts apply,
// and the ident and fallback of its language text.
struct GroupText {
    const char* caption;  // before the language texts are applied
    const char* ident;
    const char* fallback;
};
constexpr std::array<GroupText, 3> kGroupTexts = {
    GroupText{"Music", "K00024", "Musique"}, {"Video", "K00025", "Vidéo"}, {"Picture ", "K00026", "Images"}};

// Relabels a page's tab by its position, which follows the append order in the constructor.
void setTabCaption(Gtk::Notebook& pages, int page, const std::string& caption) {
    pages.set_tab_label_text(*pages.get_nth_page(page), caption);
}

}  // namespace

TNavigatorOptionForm::TNavigatorOptionForm(Services services) : s_(std::move(services)) {
    set_title("Options");
    set_default_size(kWidth, kHeight);
    set_size_request(kWidth, kHeight);
    set_position(Gtk::WIN_POS_CENTER);
    set_resizable(false);

    checkCd_.set_label("VelmoTv Navigator est votre lecteur de CD Audio par défaut");
    checkDvd_.set_label("VelmoTv Navigator est votre lecteur de DVD par défaut");
    general_.set_border_width(16);
    general_.pack_start(checkCd_, Gtk::PACK_SHRINK);
    general_.pack_start(checkDvd_, Gtk::PACK_SHRINK);

    folderPage_.set_border_width(8);
    for (int kind = 0; kind < 3; ++kind) {
        // One folder list per kind, in Music, Video, Picture order, matching FolderKind.
        groups_[kind] = std::make_unique<FolderList>(s_.drives, s_.langText, true);
        groups_[kind]->set_label(kGroupTexts[kind].caption);
        groups_[kind]->scan.signal_clicked().connect(
            [this, kind] { scanKind(static_cast<FolderKind>(kind)); });
        folderPage_.pack_start(*groups_[kind], Gtk::PACK_EXPAND_WIDGET);
        // The file types on a page of their own: the folders page is full at the dialog's size.
        typeLabels_[kind].set_label(kGroupTexts[kind].fallback);
        typeLabels_[kind].set_xalign(0);
        types_[kind].set_hexpand(true);
        typesPage_.attach(typeLabels_[kind], 0, kind);
        typesPage_.attach(types_[kind], 1, kind);
    }
    typesPage_.set_border_width(16);
    typesPage_.set_row_spacing(12);
    typesPage_.set_column_spacing(12);
    searchAll_.set_label("Recherche des médias et création de ma bibliothèque ...");
    searchAll_.signal_clicked().connect([this] { searchAll(); });
    folderPage_.pack_start(searchAll_, Gtk::PACK_SHRINK);

    focus_.set_label("Utilisation de ZavurUdave");
    hotKey_.set_label("Utilisation des HotKeys");
    navigation_.set_border_width(16);
    navigation_.pack_start(focus_, Gtk::PACK_SHRINK);
    navigation_.pack_start(hotKey_, Gtk::PACK_SHRINK);

    pages_.append_page(general_, "Général");        // TabSheet3
    pages_.append_page(folderPage_, "Dossiers");    // TabSheet1
    pages_.append_page(navigation_, "Navigation");  // TabSheet2
    pages_.append_page(typesPage_, "Types de fichiers");
    get_content_area()->pack_start(pages_, Gtk::PACK_EXPAND_WIDGET);
    ok_ = add_button("OK", Gtk::RESPONSE_OK);
    cancel_ = add_button("Annuler", Gtk::RESPONSE_CANCEL);
    show_all_children();
}

std::string TNavigatorOptionForm::text(std::string_view ident, std::string_view fallback) const {
    // Without a language function, every text is its fallback.
    return s_.langText ? s_.langText(ident, fallback) : std::string(fallback);
}

bool TNavigatorOptionForm::execute(Gtk::Window& parent) {
    set_transient_for(parent);
    set_modal(true);
    show();
    pages_.set_current_page(0);
    // A reading error from the first showing is reported once the dialog is visible.
    if (loadError_ && s_.reportError) s_.reportError(*loadError_);
    // run returns on each button. Only OK followed by a successful save returns true, so a failed
    // save leaves the dialog open with its edits.
    for (;;) {
        const int answer = run();
        if (answer != Gtk::RESPONSE_OK) return false;
        if (save()) return true;
    }
}

void TNavigatorOptionForm::on_show() {
    Gtk::Dialog::on_show();
    // Options are read on the first showing only, so later showings keep the user's edits.
    if (!loaded_) {
        loaded_ = true;
        load();
    }
}

void TNavigatorOptionForm::load() {
    const OptionsRead read = readNavigatorOptions(s_.registry);
    // Values are put into the widgets before the error check, so whatever was read is shown even
    // when reading failed.
    for (int kind = 0; kind < 3; ++kind) {
        groups_[kind]->setFolders(read.options.folders[kind]);
        types_[kind].set_text(read.options.extensions[kind].value_or(""));
    }
    checkCd_.set_active(read.options.cdPlayer);
    checkDvd_.set_active(read.options.dvdPlayer);
    focus_.set_active(read.options.focusActive);
    hotKey_.set_active(read.options.hotKeyActive);
    if (read.error) {
        // The rest of this showing's reading is skipped, as the texts are: the dialog opens all the same.
        loadError_ = *read.error;
        if (s_.trace) s_.trace("TNavigatorOptionForm.FormShow : " + *read.error);
        return;
    }
    // Reached only when there was no reading error.
    applyLanguage();
}

void TNavigatorOptionForm::applyLanguage() {
    setTabCaption(pages_, 0, text("K00030", "Général"));
    setTabCaption(pages_, 1, text("K00031", "Dossiers"));
    setTabCaption(pages_, 2, text("K00032", "Navigation"));
    setTabCaption(pages_, 3, text("K00039", "Types de fichiers"));
    focus_.set_label(text("K00033", "Utilisation de ZavurUdave"));
    hotKey_.set_label(text("K00034", "Utilisation des Hotkeys"));
    cancel_->set_label(text("K00028", "Annuler"));
    for (int kind = 0; kind < 3; ++kind) {
        groups_[kind]->setBrowseCaption(text("K00027", "Selection d'un répertoire"));
        groups_[kind]->set_label(text(kGroupTexts[kind].ident, kGroupTexts[kind].fallback));
        typeLabels_[kind].set_label(text(kGroupTexts[kind].ident, kGroupTexts[kind].fallback));
    }
    searchAll_.set_label(text("K00035", "Recherche des médias et création de ma bibliothèque ..."));
    checkCd_.set_label(text("K00036", "VelmoTv Navigator est votre lecteur de CD Audio par défaut"));
    checkDvd_.set_label(text("K00037", "VelmoTv Navigator est votre lecteur de DVD par défaut"));
    set_title(text("K00012", "Options"));
}

std::vector<std::string> TNavigatorOptionForm::folders(FolderKind kind) const {
    return groups_[kind]->folders();
}

Gtk::FileChooserDialog* TNavigatorOptionForm::browseDialog() {
    // The first group with an open chooser answers; the result is null when none is open.
    for (auto& group : groups_)
        if (Gtk::FileChooserDialog* chooser = group->browseDialog()) return chooser;
    return nullptr;
}

Gtk::MessageDialog* TNavigatorOptionForm::questionDialog() {
    for (auto& group : groups_)
        if (Gtk::MessageDialog* question = group->questionDialog()) return question;
    return nullptr;
}

void TNavigatorOptionForm::scanKind(FolderKind kind) {
    // A scan of a single kind uses the non-removable table set, enables only that kind on the
    // engine, does no clearing, and covers the kind's folders joined into one list.
    s_.dm.SelectTableSet(false);
    for (int k = 0; k < 3; ++k) s_.engine.SetKind(static_cast<TVlmmediabib::Kind>(k), k == kind);
    s_.engine.SetClearMode(false);
    s_.engine.SetFolderList(joinFolders(folders(kind)));
    whileScanning([&] { scanWithProgressWindow(s_.engine, *this, s_.trace, s_.langText); });
}

void TNavigatorOptionForm::searchAll() {
    bool scanned = false;
    whileScanning([&] {
        scanned = searchFolderLists(s_.dm, s_.engine,
                                    {folders(MusicFolders), folders(VideoFolders), folders(PictureFolders)},
                                    *this, s_.trace, s_.langText);
    });
    // libraryCreated is called only when searchFolderLists reports that a scan took place.
    if (scanned && s_.libraryCreated) s_.libraryCreated();
}

void TNavigatorOptionForm::whileScanning(const std::function<void()>& scan) {
    // The progress window lets events run: nothing of this dialog may start another scan or end it meanwhile.
    scanning_ = true;
    pages_.set_sensitive(false);
    get_action_area()->set_sensitive(false);
    scan();
    get_action_area()->set_sensitive(true);
    pages_.set_sensitive(true);
    scanning_ = false;
}

bool TNavigatorOptionForm::on_delete_event(GdkEventAny* event) {
    // Returning true while scanning_ is set stops the window from closing.
    return scanning_ || Gtk::Dialog::on_delete_event(event);
}

bool TNavigatorOptionForm::save() {
    // Every option is taken from the widgets, including values that were shown when reading
    // failed.
    NavigatorOptions options;
    for (int kind = 0; kind < 3; ++kind) {
        options.folders[kind] = folders(static_cast<FolderKind>(kind));
        options.extensions[kind] = types_[kind].get_text();
    }
    options.cdPlayer = checkCd_.get_active();
    options.dvdPlayer = checkDvd_.get_active();
    options.focusActive = focus_.get_active();
    options.hotKeyActive = hotKey_.get_active();
    try {
        // A write failure is traced and reported, and returning false keeps the dialog open.
        writeNavigatorOptions(s_.registry, options, s_.notice);
    } catch (const std::exception& e) {
        if (s_.trace) s_.trace(std::string("TNavigatorOptionForm.BTOKClick.EXCEPTION : ") + e.what());
        if (s_.reportError)
            s_.reportError(std::string("Les options n'ont pas pu être enregistrées : ") + e.what());
        return false;
    }
    // Disc handlers change only when a launcher is given. Each content type is set or released on
    // its own, and a failure there is only traced, so it never blocks closing.
    if (!s_.cdLauncher.empty()) {
        for (const auto& [type, on] : {std::pair{platform::kAudioCdContent, options.cdPlayer},
                                       std::pair{platform::kDvdContent, options.dvdPlayer}}) {
            try {
                if (on)
                    platform::becomeDiscHandler(s_.desktop, type, s_.cdLauncher);
                else
                    platform::stopBeingDiscHandler(s_.desktop, type);
            } catch (const std::exception& e) {
                if (s_.trace) s_.trace(std::string("TNavigatorOptionForm.BTOKClick : ") + e.what());
            }
        }
    }
    // Hot keys follow the saved switch when a setter is given.
    if (s_.setHotKeys) s_.setHotKeys(options.hotKeyActive);
    return true;
}

}  // namespace vlm::dialogs
