/*
 * Builds a framed folder list: a one-column list store shown in a scrolled tree view, with flat
 * icon buttons beside it. Add and remove are wired here, while scan is only packed when withScan
 * is true and is left for the owner to connect. Adding runs a folder chooser whose status label
 * follows chosenFolder, which maps the chooser's path to Windows form through the drive map.
 * browse_ and question_ point to the running dialogs only for as long as they run. A chosen folder
 * goes through folderEntry, is dropped when empty or already listed, and when folderExists says no
 * it is added only after Yes.
 */
#include "navigator/dialogs/FolderList.h"

#include <array>

#include "navigator/dialogs/NavigatorOptions.h"

namespace vlm::dialogs {

namespace {

// The question addFolder asks before listing a folder that folderExists does not find.
constexpr std::string_view kMissingFolderQuestion =
    "Ce répertoire n'existe pas, voullez vous quand même l'ajouter ?";

// The provider is built on the first call, and that one provider is then added to every button of
// every list.
Glib::RefPtr<Gtk::CssProvider> buttonStyle() {
    // Flat and tight, as three of them stand beside each list.
    static Glib::RefPtr<Gtk::CssProvider> style = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(".vlm-folder-button { padding: 1px; min-height: 20px; min-width: 20px; }");
        return css;
    }();
    return style;
}

}  // namespace

FolderList::FolderList(const platform::DriveMap& drives, LangText langText, bool withScan)
    : drives_(drives), langText_(std::move(langText)) {
    columns_.add(folderColumn_);
    store = Gtk::ListStore::create(columns_);
    list.set_model(store);
    list.append_column("", folderColumn_);
    list.set_headers_visible(false);
    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller_.set_shadow_type(Gtk::SHADOW_IN);
    scroller_.add(list);
    const std::array<std::tuple<Gtk::Button*, const char*, const char*>, 3> kButtons = {
        std::tuple{&add, "list-add", "Ajouter un dossier"},
        {&remove, "list-remove", "Retirer le dossier choisi"},
        {&scan, "edit-find", "Rechercher les médias de ces dossiers"}};
    for (const auto& [button, icon, tip] : kButtons) {
        // When withScan is false, scan is never styled or packed, but it still exists as a public
        // member.
        if (button == &scan && !withScan) continue;
        button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_tooltip_text(tip);
        button->get_style_context()->add_class("vlm-folder-button");
        button->get_style_context()->add_provider(buttonStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        buttons_.pack_start(*button, Gtk::PACK_SHRINK);
    }
    // Only add and remove are connected here; scan's clicks are for the owner to handle.
    add.signal_clicked().connect([this] { addFolder(); });
    remove.signal_clicked().connect([this] { removeFolder(); });
    row_.set_border_width(4);
    row_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(buttons_, Gtk::PACK_SHRINK);
    // Qualified because the public Button member named add hides the inherited Frame::add.
    Gtk::Frame::add(row_);
}

std::string FolderList::text(std::string_view ident, std::string_view fallback) const {
    // Without a language function, the given fallback text is used unchanged.
    return langText_ ? langText_(ident, fallback) : std::string(fallback);
}

std::vector<std::string> FolderList::folders() const {
    std::vector<std::string> out;
    for (const Gtk::TreeRow& row : store->children()) out.push_back(Glib::ustring(row[folderColumn_]));
    return out;
}

void FolderList::setFolders(const std::vector<std::string>& folders) {
    store->clear();
    // Replaces every row: the list holds exactly the given folders, in their order.
    for (const std::string& folder : folders) (*store->append())[folderColumn_] = folder;
}

std::optional<std::string> FolderList::chosenFolder(std::string& why) const {
    std::string host;
    // Outside addFolder's chooser, browse_ is null, so the answer is always "no folder chosen".
    if (browse_ != nullptr) {
        // Nothing picked inside the folder shown: that folder is the one chosen.
        host = browse_->get_filename();
        if (host.empty()) host = browse_->get_current_folder();
    }
    if (host.empty()) {
        why = "Aucun dossier n'est choisi.";
        return std::nullopt;
    }
    // A path on no known drive gives no Windows form; why is then filled in and the empty result
    // returned.
    std::optional<std::string> windows = drives_.toWindows(host);
    if (!windows) why = "« " + host + " » n'est sur aucun lecteur : choisissez un dossier d'un lecteur.";
    return windows;
}

void FolderList::addFolder() {
    // If the frame is not inside a window, owner is null and the dialogs open without a transient
    // parent.
    auto* owner = dynamic_cast<Gtk::Window*>(get_toplevel());
    std::optional<std::string> chosen;
    {
        // The chooser lives in this block, so it is closed before the missing-folder question is
        // shown.
        Gtk::FileChooserDialog chooser(browseCaption_, Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
        if (owner != nullptr) chooser.set_transient_for(*owner);
        chooser.add_button(text("K00028", "Annuler"), Gtk::RESPONSE_CANCEL);
        chooser.add_button("OK", Gtk::RESPONSE_OK);
        chooser.set_default_response(Gtk::RESPONSE_OK);
        // The status line: the selection as it will be listed, or why it cannot be listed.
        Gtk::Label status;
        status.set_xalign(0);
        status.set_line_wrap(true);
        chooser.set_extra_widget(status);
        status.show();
        // The handler uses the local label by reference; both the label and the chooser end with
        // this block.
        chooser.signal_selection_changed().connect([this, &status] {
            std::string why;
            const std::optional<std::string> windows = chosenFolder(why);
            status.set_text(windows ? *windows : why);
        });
        // Set before run so that anyone answering the chooser can reach it, and cleared before the
        // chooser is destroyed.
        browse_ = &chooser;
        // OK on a folder that cannot be chosen keeps the chooser open and shows why; Cancel or
        // closing leaves chosen empty.
        while (!chosen) {
            if (chooser.run() != Gtk::RESPONSE_OK) break;
            std::string why;
            chosen = chosenFolder(why);
            if (!chosen) status.set_text(why);
        }
        browse_ = nullptr;
    }
    if (!chosen) return;
    // An empty entry, or one already in the list, adds nothing.
    const std::string entry = folderEntry(*chosen);
    if (entry.empty() || listed(folders(), entry)) return;
    if (!folderExists(drives_, entry)) {
        Gtk::MessageDialog question(std::string(kMissingFolderQuestion), false, Gtk::MESSAGE_WARNING,
                                    Gtk::BUTTONS_YES_NO, true);
        if (owner != nullptr) question.set_transient_for(*owner);
        question_ = &question;
        const int answer = question.run();
        question_ = nullptr;
        if (answer != Gtk::RESPONSE_YES) return;
    }
    (*store->append())[folderColumn_] = entry;
}

void FolderList::removeFolder() {
    // With nothing selected the iterator tests false, so no row is erased.
    if (auto selected = list.get_selection()->get_selected()) store->erase(selected);
}

}  // namespace vlm::dialogs
