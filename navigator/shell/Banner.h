#pragma once
// The banner of big picture buttons shown above the pop-up views, and the pictures it is drawn with.

#include <gtkmm.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace vlm::shell {

// The interface bundle: pictures addressed by name. Without the bundle every lookup gives nothing.
class InterfacePictures {
public:
    explicit InterfacePictures(const std::filesystem::path& bundle);
    ~InterfacePictures();
    InterfacePictures(const InterfacePictures&) = delete;
    InterfacePictures& operator=(const InterfacePictures&) = delete;

    bool loaded() const { return resource_ != nullptr; }
    // The picture of that name; empty when it is missing or not a picture.
    Glib::RefPtr<Gdk::Pixbuf> LoadInterfacePicture(const std::string& name) const;

private:
    GResource* resource_ = nullptr;
};

// A button showing a stretched picture: the normal one, or the highlighted one under the pointer or
// when the remote control points at it.
class ImageButton : public Gtk::Button {
public:
    ImageButton();
    void setPictures(Glib::RefPtr<Gdk::Pixbuf> normal, Glib::RefPtr<Gdk::Pixbuf> highlighted);
    void setPictureSize(int width, int height);
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }

private:
    void show_picture();
    Gtk::Image image_;
    Glib::RefPtr<Gdk::Pixbuf> normal_, highlighted_picture_;
    int width_ = 0, height_ = 0;
    bool highlighted_ = false, hovered_ = false;
};

class Banner : public Gtk::Box {
public:
    Banner();
    void loadPictures(const InterfacePictures& pictures);
    // Sizes of the banner, its buttons and the logo for a window of that size.
    void SizeBanner(int windowWidth, int windowHeight);

    // Button n (1 home, 2 play list, 3 back, 4 forward, 5 stop, 6 reload).
    ImageButton& button(int n) { return *buttons_.at(static_cast<size_t>(n - 1)); }
    ImageButton& logo() { return BtVelmoTv; }

    std::function<void(int)> onClick;  // button number
    std::function<void(int)> onEnter;  // button number

private:
    ImageButton B1, B2, btback, btnext, btstop, btrefresh, BtVelmoTv;
    std::array<ImageButton*, 6> buttons_;
    Gtk::Box gap_, PanelBtVelmoTv, strip_, filler_;
};

}  // namespace vlm::shell
