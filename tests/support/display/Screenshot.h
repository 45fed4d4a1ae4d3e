#pragma once
// A picture of a window as it is on the display now, its pending drawing done first.

#include <gtkmm.h>

#include <filesystem>
#include <string>

namespace vlm::test {

inline bool saveWindowPicture(Gtk::Window& window, const std::filesystem::path& file) {
    window.queue_draw();
    for (int i = 0; i < 50 && Gtk::Main::events_pending(); ++i) Gtk::Main::iteration(false);
    gdk_display_sync(gdk_display_get_default());
    int width = 0, height = 0;
    window.get_size(width, height);
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(window.get_window()->gobj(), 0, 0, width, height);
    if (picture == nullptr) return false;
    std::filesystem::create_directories(file.parent_path());
    const bool saved = gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
    return saved;
}

}  // namespace vlm::test
