/*
 * Builds the window a library scan reports its progress to, and the two helpers the dialogs start
 * scans with. The scan drives the window through its progress calls: a caption, a maximum and a
 * position that together set the bar's fraction, the current file's text, and ProcessMessages
 * between files so events can run. Close ends the window. searchFolderLists binds the main table
 * set, then handles each kind that has folders: it sets the engine to that kind alone with its
 * folder list and runs scanWithProgressWindow, which keeps its window only for that one call.
 */
#include "navigator/dialogs/TProgressAddMediaForm.h"

#include "navigator/dialogs/NavigatorOptions.h"

namespace vlm::dialogs {

TProgressAddMediaForm::TProgressAddMediaForm(library::TVlmmediabib& engine) : engine_(engine) {
    set_title("Progression en cours ....");
    set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
    set_keep_above(true);
    set_position(Gtk::WIN_POS_CENTER);
    set_default_size(kWidth, kHeight);
    // The size request together with set_resizable(false) holds the window at exactly kWidth by
    // kHeight.
    set_size_request(kWidth, kHeight);
    set_resizable(false);
    set_name("vlm-progress");
    LabFileName_.set_name("vlm-progress-file");
    LabFileName_.set_editable(false);
    LabFileName_.set_cursor_visible(false);
    LabFileName_.set_can_focus(false);
    LabFileName_.set_wrap_mode(Gtk::WRAP_CHAR);
    LabFileName_.set_left_margin(8);
    LabFileName_.set_right_margin(8);
    LabFileName_.set_top_margin(8);
    // One provider is added to both widgets; its rules pick each widget out by the name set on it.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "#vlm-progress-file, #vlm-progress-file text { background-color: #10141c; color: #ffffff;"
        " font-size: 16pt; font-weight: bold; }"
        "#vlm-progress-bar trough, #vlm-progress-bar progress { min-height: 22px; }");
    LabFileName_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    PGB_.set_name("vlm-progress-bar");
    PGB_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    box_.pack_start(PGB_, Gtk::PACK_SHRINK);
    box_.pack_start(LabFileName_, Gtk::PACK_EXPAND_WIDGET);
    add(box_);
    show_all();
}

void TProgressAddMediaForm::SetCaption(const std::string& caption) {
    set_title(caption);
}

void TProgressAddMediaForm::SetMaximum(int maximum) {
    // A negative maximum counts as 0, which leaves the bar empty.
    maximum_ = std::max(0, maximum);
    showBar();
}

void TProgressAddMediaForm::SetPosition(int position) {
    position_ = std::max(0, position);
    showBar();
}

void TProgressAddMediaForm::showBar() {
    // The position is capped at the maximum: maximum 200 and position 50 give 0.25, position 300
    // gives 1.0, and maximum 0 gives 0.0 whatever the position is.
    PGB_.set_fraction(maximum_ > 0 ? std::min(1.0, static_cast<double>(position_) / maximum_) : 0.0);
}

void TProgressAddMediaForm::ShowText(const std::string& text) {
    LabFileName_.get_buffer()->set_text(text);
}

void TProgressAddMediaForm::ProcessMessages() {
    // Bounded: a flood of events must not keep the scan from going on.
    for (int i = 0; i < 1000 && Gtk::Main::events_pending(); ++i) Gtk::Main::iteration(false);
}

void TProgressAddMediaForm::Close() {
    // A close while the scan still runs (it cannot be let go on its own) stops it.
    if (engine_.ScanRunning()) engine_.Abort();
    hide();
}

bool TProgressAddMediaForm::on_delete_event(GdkEventAny*) {
    if (engine_.ScanRunning()) {
        // Refused while the scan runs; the scan stops at the next file or folder and then closes it.
        engine_.Abort();
        return true;
    }
    // Returning true stops GTK's default handling, so the window is only hidden and never
    // destroyed by the close.
    Close();
    return true;
}

void scanWithProgressWindow(library::TVlmmediabib& engine, Gtk::Window& owner, const platform::TraceFn& trace,
                            const LangText& langText) {
    TProgressAddMediaForm window(engine);
    window.set_transient_for(owner);
    window.show();
    // The caption falls back to "Progression" when no language lookup is set.
    library::ProgressAddMedia(engine, trace)
        .Start(window, langText ? langText("K00038", "Progression") : "Progression");
}

bool searchFolderLists(library::Tdmml& dm, library::TVlmmediabib& engine, const FolderLists& lists,
                       Gtk::Window& owner, const platform::TraceFn& trace, const LangText& langText) {
    dm.SelectTableSet(false);
    bool scanned = false;
    for (std::size_t kind = 0; kind < lists.size(); ++kind) {
        if (lists[kind].empty()) continue;
        // Prepared again before each kind: only the first kind scanned into an empty library clears it.
        library::Table& media = dm.cdmediabib();
        media.setFiltered(false);
        if (!media.active()) media.open();
        engine.SetClearMode(media.recordCount() == 0);
        // Only the kind being scanned is switched on: for kind 1, Kind 0 and Kind 2 are off and
        // Kind 1 is on.
        for (int k = 0; k < 3; ++k)
            engine.SetKind(static_cast<library::TVlmmediabib::Kind>(k), k == int(kind));
        engine.SetFolderList(joinFolders(lists[kind]));
        scanWithProgressWindow(engine, owner, trace, langText);
        scanned = true;
    }
    return scanned;
}

}  // namespace vlm::dialogs
