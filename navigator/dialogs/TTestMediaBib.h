#pragma once
// The developer console: every operation the pages reach, called by hand with the fields of its group,
// the answer shown; grids over the library's ten tables. Shown with F3 when DebugForm is 1.

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "navigator/library/CdAudio.h"
#include "navigator/library/TVlmmediabib.h"
#include "navigator/library/Tdmml.h"

namespace vlm::dialogs {

class TTestMediaBib : public Gtk::Window {
public:
    struct Services {
        library::Tdmml& dm;
        library::TVlmmediabib& engine;
        library::CdAudio& cd;
        // A member of the page interface by name with its arguments as texts: what its callback would
        // receive (or the property's value). Throws when the call is wrong.
        std::function<std::string(const std::string& member, const std::vector<std::string>& args)> call;
    };

    explicit TTestMediaBib(Services services);
    ~TTestMediaBib() override;

    // A button by its caption, pressed; a field of a group by group and label.
    void press(const std::string& caption);
    void setField(const std::string& group, const std::string& label, const std::string& value);
    std::string result() const { return memo_.get_buffer()->get_text(); }
    // The message box while it is up (for those who answer it), else null; the last one's text.
    Gtk::MessageDialog* messageBox() { return message_; }
    const std::string& lastMessage() const { return lastMessage_; }
    // The grid of a table page ("MediaBib", "Artiste" ...): its row count once shown.
    int gridRows(const std::string& page);
    void chooseSource(const std::string& source);
    void chooseIndex(const std::string& index);

    struct Group;

private:
    void on_show() override;
    Gtk::Widget* field(const std::string& group, const std::string& label) const;
    std::string value(const std::string& group, const std::string& label) const;
    void showAnswer(const std::string& answer);
    void message(const std::string& text);
    void fillGrid(int page);

    Services s_;
    Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Box head_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::ComboBoxText source_, index_{true};
    Gtk::Notebook pages_, grids_;
    Gtk::Frame memoFrame_{"Resultat"};
    Gtk::TextView memo_;
    Gtk::ScrolledWindow memoScroller_;
    std::map<std::string, std::function<void()>> buttons_;
    std::map<std::string, std::map<std::string, Gtk::Widget*>> fields_;  // by group, then label
    struct Grid;
    std::vector<std::unique_ptr<Grid>> gridPages_;
    sigc::connection gridSwitch_;
    Gtk::MessageDialog* message_ = nullptr;
    std::string lastMessage_;
};

}  // namespace vlm::dialogs
