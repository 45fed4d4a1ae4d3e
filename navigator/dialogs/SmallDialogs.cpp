/*
 * Builds the main window's small dialogs. The address dialog is made once: each ask refreshes its
 * texts and address list, runs a nested modal loop and hides it again for reuse. The about box
 * hands links to a caller-supplied opener. askOnScreen returns a non-blocking question whose
 * answer arrives through the response signal. openWithDesktop is the GIO call behind such openers.
 */
#include "navigator/dialogs/SmallDialogs.h"

#include "platform/registry/TypedUrls.h"

#include <algorithm>
#include <utility>

namespace vlm::dialogs {

TSaisieUrlForm::TSaisieUrlForm(platform::RegistryStore& registry, LangText langText)
    : registry_(registry), langText_(std::move(langText)) {
    set_title("Ouvrir une Url");
    set_position(Gtk::WIN_POS_CENTER);
    set_resizable(false);
    set_default_size(kWidth, kHeight);
    Gtk::Entry* entry = address_.get_entry();
    // With the default response set below, Enter in the entry acts as OK.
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
    // Inline completion writes the rest of the first match into the entry as one types.
    completion->set_inline_completion(true);
    entry->set_completion(completion);
    get_content_area()->pack_start(address_, Gtk::PACK_EXPAND_WIDGET);
    ok_ = add_button("OK", Gtk::RESPONSE_OK);
    cancel_ = add_button("Annuler", Gtk::RESPONSE_CANCEL);
    set_default_response(Gtk::RESPONSE_OK);
    show_all_children();
}

void TSaisieUrlForm::fillList() {
    // Both lists are cleared first, so repeated showings do not pile up duplicates.
    address_.remove_all();
    completions_->clear();
    for (const std::string& url : platform::readTypedUrls(registry_)) {
        address_.append(url);
        Gtk::TreeModel::Row row = *completions_->append();
        row[text_] = url;
    }
}

std::optional<std::string> TSaisieUrlForm::ask(Gtk::Window& parent) {
    // The texts are fetched again on each showing. Without a language source, they stay in French.
    set_title(langText_ ? langText_("K00016", "Ouvrir une Url") : "Ouvrir une Url");
    cancel_->set_label(langText_ ? langText_("K00028", "Annuler") : "Annuler");
    fillList();
    address_.get_entry()->set_text("");
    set_transient_for(parent);
    set_modal(true);
    const int response = run();
    // run() returns without hiding the dialog, so it is hidden here to be shown again later.
    hide();
    // Any other response, closing the window included, gives nothing.
    if (response != Gtk::RESPONSE_OK) return std::nullopt;
    // OK with an empty entry gives an empty string, not nothing.
    return std::string(address_.get_entry()->get_text());
}

TAboutBox::TAboutBox(Glib::RefPtr<Gdk::Pixbuf> logo, std::string homePage, std::string webmaster,
                     std::function<void(const std::string&)> open, const std::string& installedVersion)
    : homePage_(std::move(homePage)),
      webmaster_(std::move(webmaster)),
      open_(std::move(open)),
      version_("Version " + installedVersion),
      mail_(webmaster_) {
    set_title("A propos");
    set_position(Gtk::WIN_POS_CENTER);
    set_resizable(false);
    set_default_size(kWidth, kHeight);
    // Unlike the default size, this also keeps the box from being made smaller.
    set_size_request(kWidth, kHeight);
    if (logo) logo_.set(logo);
    logoBox_.add(logo_);
    // Any button press on the logo opens the home page.
    logoBox_.signal_button_press_event().connect([this](GdkEventButton*) {
        openHomePage();
        return true;
    });
    logoBox_.signal_realize().connect(
        [this] { logoBox_.get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });
    mail_.signal_clicked().connect([this] { writeToWebmaster(); });
    get_content_area()->pack_start(logoBox_, Gtk::PACK_EXPAND_WIDGET);
    get_content_area()->pack_start(version_, Gtk::PACK_SHRINK);
    get_content_area()->pack_start(mail_, Gtk::PACK_SHRINK);
    add_button("Fermer", Gtk::RESPONSE_CANCEL);
    show_all_children();
}

void TAboutBox::openHomePage() {
    // Does nothing without an opener or a home page.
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
    // Every key but F12 goes to the dialog's own handling, so Escape still closes it.
    return Gtk::Dialog::on_key_press_event(event);
}

bool openWithDesktop(const std::string& address) {
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
    // The error's text is dropped; the caller only learns the result from the return value.
    if (error) g_error_free(error);
    return opened;
}

std::unique_ptr<Gtk::Dialog> askOnScreen(Gtk::Window& owner, const std::string& text, const std::string& yes,
                                         const std::string& no, std::function<void(bool)> answer) {
    // Marked modal, but it is never run, so the caller's code continues at once.
    auto owned = std::make_unique<Gtk::Dialog>("", owner, true);
    Gtk::Dialog* dialog = owned.get();
    dialog->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    dialog->set_decorated(false);
    // Legible at three metres: the type follows the screen, not the desktop's font.
    const int screenHeight = std::max(owner.get_screen()->get_height(), 480);
    const int type = screenHeight / 27, margin = type;
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "* { font-family: Arial, \"Liberation Sans\", sans-serif; font-size: " + std::to_string(type) +
        "px; }"
        "dialog, .vlm-question { background: #10141c; color: white; }"
        "button { padding: " +
        std::to_string(type / 3) + "px " + std::to_string(type) +
        "px; background: #2a3140; color: white; border: " + std::to_string(std::max(3, type / 8)) +
        "px solid transparent; }"
        "button:focus { border-color: #ffb000; background: #3a4458; }");
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_max_width_chars(40);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_margin_top(margin);
    label->set_margin_bottom(margin);
    label->set_margin_start(margin);
    label->set_margin_end(margin);
    dialog->get_content_area()->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Button* yesButton = dialog->add_button(yes, Gtk::RESPONSE_YES);
    Gtk::Button* noButton = dialog->add_button(no, Gtk::RESPONSE_NO);
    // A provider added to a style context styles only that widget, so it is added to each of the
    // four.
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(dialog), static_cast<Gtk::Widget*>(label),
                           static_cast<Gtk::Widget*>(yesButton), static_cast<Gtk::Widget*>(noButton)})
        w->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The class makes the background rule for .vlm-question match the dialog.
    dialog->get_style_context()->add_class("vlm-question");
    // Left is "yes", Right is "no", wherever the toolkit has placed them yet: a remote's first press
    // may come before the box is laid out.
    dialog->signal_key_press_event().connect(
        [yesButton, noButton](GdkEventKey* key) {
            if (key->keyval != GDK_KEY_Left && key->keyval != GDK_KEY_Right) return false;
            (key->keyval == GDK_KEY_Left ? yesButton : noButton)->grab_focus();
            return true;
        },
        false);
    dialog->signal_response().connect([dialog, answer = std::move(answer)](int response) mutable {
        if (!answer) return;
        // answer is emptied on the first response, so any later response, such as a close after
        // hiding, calls nothing.
        auto once = std::exchange(answer, nullptr);
        dialog->hide();
        once(response == Gtk::RESPONSE_YES);
    });
    dialog->show_all();
    // The "no" button takes focus after showing, so a first OK answers "no".
    noButton->grab_focus();
    // The response handler holds a raw pointer to the dialog, so the dialog must stay owned for as
    // long as it can answer.
    return owned;
}

}  // namespace vlm::dialogs
