#include "navigator/dialogs/SmallDialogs.h"

#include "platform/registry/TypedUrls.h"

namespace vlm::dialogs {

TSaisieUrlForm::TSaisieUrlForm(platform::RegistryStore& registry, LangText langText)
    : registry_(registry), langText_(std::move(langText)) {
    set_title("Ouvrir une Url");
    set_position(Gtk::WIN_POS_CENTER);
    set_resizable(false);
    set_default_size(kWidth, kHeight);
    Gtk::Entry* entry = address_.get_entry();
    entry->set_activates_default(true);
    auto font = Gtk::CssProvider::create();
    font->load_from_data("entry { font-family: Arial, \"Liberation Sans\", sans-serif; font-size: 16px; }");
    entry->get_style_context()->add_provider(font, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    entry->set_icon_from_icon_name("text-html", Gtk::ENTRY_ICON_PRIMARY);
    // Suggested as one types, from the same addresses as the list.
    columns_.add(text_);
    completions_ = Gtk::ListStore::create(columns_);
    auto completion = Gtk::EntryCompletion::create();
    completion->set_model(completions_);
    completion->set_text_column(text_);
    completion->set_inline_completion(true);
    entry->set_completion(completion);
    get_content_area()->pack_start(address_, Gtk::PACK_EXPAND_WIDGET);
    ok_ = add_button("OK", Gtk::RESPONSE_OK);
    cancel_ = add_button("Annuler", Gtk::RESPONSE_CANCEL);
    set_default_response(Gtk::RESPONSE_OK);
    show_all_children();
}

void TSaisieUrlForm::fillList() {
    address_.remove_all();
    completions_->clear();
    for (const std::string& url : platform::readTypedUrls(registry_)) {
        address_.append(url);
        Gtk::TreeModel::Row row = *completions_->append();
        row[text_] = url;
    }
}

std::optional<std::string> TSaisieUrlForm::ask(Gtk::Window& parent) {
    set_title(langText_ ? langText_("K00016", "Ouvrir une Url") : "Ouvrir une Url");
    cancel_->set_label(langText_ ? langText_("K00028", "Annuler") : "Annuler");
    fillList();
    address_.get_entry()->set_text("");
    set_transient_for(parent);
    set_modal(true);
    const int response = run();
    hide();
    if (response != Gtk::RESPONSE_OK) return std::nullopt;
    return std::string(address_.get_entry()->get_text());
}

TAboutBox::TAboutBox(Glib::RefPtr<Gdk::Pixbuf> logo, std::string homePage, std::string webmaster,
                     std::function<void(const std::string&)> open)
    : homePage_(std::move(homePage)),
      webmaster_(std::move(webmaster)),
      open_(std::move(open)),
      mail_(webmaster_) {
    set_title("A propos");
    set_position(Gtk::WIN_POS_CENTER);
    set_resizable(false);
    set_default_size(kWidth, kHeight);
    set_size_request(kWidth, kHeight);
    if (logo) logo_.set(logo);
    logoBox_.add(logo_);
    logoBox_.signal_button_press_event().connect([this](GdkEventButton*) {
        openHomePage();
        return true;
    });
    logoBox_.signal_realize().connect(
        [this] { logoBox_.get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });
    mail_.signal_clicked().connect([this] { writeToWebmaster(); });
    get_content_area()->pack_start(logoBox_, Gtk::PACK_EXPAND_WIDGET);
    get_content_area()->pack_start(mail_, Gtk::PACK_SHRINK);
    add_button("Fermer", Gtk::RESPONSE_CANCEL);
    show_all_children();
}

void TAboutBox::openHomePage() {
    if (open_ && !homePage_.empty()) open_(homePage_);
}

void TAboutBox::writeToWebmaster() {
    if (open_ && !webmaster_.empty()) open_("mailto:" + webmaster_);
}

bool TAboutBox::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_F12) {
        Gtk::MessageDialog message(*this, ";-) (long)");
        message.run();
        return true;
    }
    return Gtk::Dialog::on_key_press_event(event);
}

bool openWithDesktop(const std::string& address) {
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return opened;
}

}  // namespace vlm::dialogs
