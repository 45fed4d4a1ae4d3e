#pragma once
// How the program's dialogs are shown and give their menus.

#include <gtkmm.h>

namespace vlm::dialogs {

// Shown modally over `owner` until it answers; how it closed.
inline int runModal(Gtk::Dialog& dialog, Gtk::Window& owner) {
    dialog.set_transient_for(owner);
    dialog.set_modal(true);
    return dialog.run();
}

// The menu opens where the right button is pressed on the widget.
inline void popupOnRightClick(Gtk::Widget& widget, Gtk::Menu& menu) {
    widget.add_events(Gdk::BUTTON_PRESS_MASK);
    widget.signal_button_press_event().connect(
        [&menu](GdkEventButton* press) {
            if (press->button != 3) return false;
            menu.popup_at_pointer(reinterpret_cast<GdkEvent*>(press));
            return true;
        },
        false);
}

}  // namespace vlm::dialogs
