#pragma once
// The window a scan shows its progress in: a bar along the top and the current file's name below it in
// large white type. Always on top, no modal grab: the scan runs on the interface thread and lets the
// window, the page and the rest of the program handle their events at each file and folder. Closing it
// during a scan asks the scan to stop; the window stays until the scan has stopped.

#include <gtkmm.h>

#include <array>
#include <string>
#include <vector>

#include "navigator/dialogs/TDmLang.h"
#include "navigator/library/TVlmmediabib.h"
#include "navigator/library/Tdmml.h"
#include "platform/Trace.h"

namespace vlm::dialogs {

class TProgressAddMediaForm : public Gtk::Window, public library::ProgressView {
public:
    static constexpr int kWidth = 418, kHeight = 184;

    explicit TProgressAddMediaForm(library::TVlmmediabib& engine);

    void SetCaption(const std::string& caption) override;
    void SetMaximum(int maximum) override;
    void SetPosition(int position) override;
    void ShowText(const std::string& text) override;
    void ProcessMessages() override;
    void Close() override;

    double fraction() const { return PGB_.get_fraction(); }
    std::string text() const { return LabFileName_.get_buffer()->get_text(); }

private:
    bool on_delete_event(GdkEventAny* event) override;
    void showBar();

    library::TVlmmediabib& engine_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL};
    Gtk::ProgressBar PGB_;
    Gtk::TextView LabFileName_;
    int maximum_ = 0;
    int position_ = 0;
};

// A scan of what the engine is set up for, with the progress window over `owner`, as the dialogs start
// it: the window shows the files, lets events run, and closes itself at the end.
void scanWithProgressWindow(library::TVlmmediabib& engine, Gtk::Window& owner, const platform::TraceFn& trace,
                            const LangText& langText);
// The folders of each kind (music, videos, pictures) a whole-library search goes through.
using FolderLists = std::array<std::vector<std::string>, 3>;
// The whole-library search of the options dialog and the add-folders form: the main set bound, then each
// kind with folders listed scanned in turn with the progress window over `owner`. True when something
// was scanned.
bool searchFolderLists(library::Tdmml& dm, library::TVlmmediabib& engine, const FolderLists& lists,
                       Gtk::Window& owner, const platform::TraceFn& trace, const LangText& langText);

}  // namespace vlm::dialogs
