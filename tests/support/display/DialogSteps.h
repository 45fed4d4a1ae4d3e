#pragma once
// What the tests of modal windows share: the toolkit's C++ side made ready before a fixture's first
// window member, and a step run from the main loop once the window it acts on is up (a modal window runs
// a loop of its own, so the test cannot act on it from its own code).

#include <gtkmm.h>

#include <functional>

namespace vlm::test {

struct GtkmmReady {
    GtkmmReady() { Gtk::Main::init_gtkmm_internals(); }
};

// Runs `step` once `ready` holds, asked every 20 ms from a timer.
inline void when(std::function<bool()> ready, std::function<void()> step) {
    Glib::signal_timeout().connect(
        [ready, step] {
            if (!ready()) return true;
            step();
            return false;
        },
        20);
}

}  // namespace vlm::test
