#pragma once
// The trace log window: the lines of the run, the save-to-disk switch, the file name, Save and Effacer.
// Closing it only hides it.

#include <gtkmm.h>

#include "navigator/shell/TraceLog.h"

namespace vlm::shell {

class Tlogform : public Gtk::Window {
public:
    explicit Tlogform(TraceLog& log);
    ~Tlogform() override;

    // What the buttons do, also for tests.
    void saveClicked();
    void clearClicked();
    std::string text() const;

private:
    bool on_delete_event(GdkEventAny*) override;
    void append(const std::string& line);

    TraceLog& log_;
    Gtk::Notebook tabs_;
    Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::ScrolledWindow scroller_;
    Gtk::TextView memo_;
    Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::CheckButton saveToDisk_{"Enregistrer sur le disque"};
    Gtk::Entry fileName_;
    Gtk::Button save_{"Save"};
    Gtk::Button clear_{"Effacer"};
};

}  // namespace vlm::shell
