/*
 * Shows the lines of a TraceLog in a read-only text view. Its controls let the user switch saving
 * to disk, set the file name, save or clear, and each control writes straight through to the log.
 */
#include "navigator/shell/Tlogform.h"

namespace vlm::shell {

Tlogform::Tlogform(TraceLog& log) : log_(log) {
    set_title("logform");
    set_default_size(564, 432);
    memo_.set_editable(false);
    memo_.set_monospace(true);
    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_ALWAYS);
    scroller_.add(memo_);
    saveToDisk_.set_active(log_.saveToDisk());
    fileName_.set_text(log_.fileName());
    controls_.pack_start(saveToDisk_, Gtk::PACK_SHRINK);
    controls_.pack_start(fileName_, Gtk::PACK_EXPAND_WIDGET);
    controls_.pack_start(save_, Gtk::PACK_SHRINK);
    controls_.pack_start(clear_, Gtk::PACK_SHRINK);
    page_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    page_.pack_start(controls_, Gtk::PACK_SHRINK);
    tabs_.append_page(page_, "Log");
    add(tabs_);
    tabs_.show_all();

    // Earlier lines are replayed before the listener is set, so the view starts with the whole run
    // and then follows each new line.
    for (const std::string& line : log_.lines()) append(line);
    log_.setLineListener([this](const std::string& line) { append(line); });
    saveToDisk_.signal_toggled().connect([this] { log_.setSaveToDisk(saveToDisk_.get_active()); });
    fileName_.signal_changed().connect([this] { log_.setFileName(fileName_.get_text()); });
    save_.signal_clicked().connect([this] { saveClicked(); });
    clear_.signal_clicked().connect([this] { clearClicked(); });
}

Tlogform::~Tlogform() {
    // The listener captures this window, so it is removed before the window goes.
    log_.setLineListener({});
}

void Tlogform::append(const std::string& line) {
    auto buffer = memo_.get_buffer();
    buffer->insert(buffer->end(), line + "\n");
}

std::string Tlogform::text() const {
    return memo_.get_buffer()->get_text();
}

void Tlogform::saveClicked() {
    try {
        log_.save();
    } catch (const TraceLogError& e) {
        // A failed save is reported in a modal error box over this window instead of the error
        // leaving the handler.
        Gtk::MessageDialog box(*this, e.what(), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
        box.run();
    }
}

void Tlogform::clearClicked() {
    memo_.get_buffer()->set_text("");
    log_.clear();
}

bool Tlogform::on_delete_event(GdkEventAny*) {
    // Returning true stops the default destroy, so the window is only hidden and its listener
    // stays set.
    hide();
    return true;
}

}  // namespace vlm::shell
