/*
 * Draws the banner: a row of picture buttons whose pictures come from a GResource bundle and are
 * stretched to sizes derived from the window. InterfacePictures loads the bundle once and decodes
 * named entries into pixbufs. ImageButton keeps a normal and a highlighted picture and redraws
 * through show_picture whenever the pictures, size, highlight or hover change. Banner packs six
 * numbered buttons, a fixed gap, a filler and the logo, and reports clicks and pointer entries by
 * button number. No picture shows until SizeBanner gives sizes, because width and height start at
 * zero.
 */
#include "navigator/shell/Banner.h"

#include "navigator/shell/ShellGeometry.h"

namespace vlm::shell {

InterfacePictures::InterfacePictures(const std::filesystem::path& bundle) {
    // A missing or unreadable bundle leaves resource_ null, and every lookup then answers with an
    // empty pointer.
    resource_ = g_resource_load(bundle.c_str(), nullptr);
}

InterfacePictures::~InterfacePictures() {
    if (resource_ != nullptr) g_resource_unref(resource_);
}

Glib::RefPtr<Gdk::Pixbuf> InterfacePictures::LoadInterfacePicture(const std::string& name) const {
    if (resource_ == nullptr) return {};
    GBytes* bytes =
        g_resource_lookup_data(resource_, ("/" + name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) return {};
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // A failed decode gives null, which becomes an empty pointer below.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    return pixbuf != nullptr ? Glib::wrap(pixbuf) : Glib::RefPtr<Gdk::Pixbuf>();
}

ImageButton::ImageButton() {
    set_relief(Gtk::RELIEF_NONE);
    set_focus_on_click(false);
    // The button never takes keyboard focus; its highlight is driven from outside through
    // setHighlighted.
    set_can_focus(false);
    add(image_);
    signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        hovered_ = true;
        show_picture();
        // Returning false lets the event go on to other handlers, such as the one Banner connects
        // for onEnter.
        return false;
    });
    signal_leave_notify_event().connect([this](GdkEventCrossing*) {
        hovered_ = false;
        show_picture();
        return false;
    });
}

void ImageButton::setPictures(Glib::RefPtr<Gdk::Pixbuf> normal, Glib::RefPtr<Gdk::Pixbuf> highlighted) {
    normal_ = std::move(normal);
    highlighted_picture_ = std::move(highlighted);
    show_picture();
}

void ImageButton::setPictureSize(int width, int height) {
    width_ = width;
    height_ = height;
    set_size_request(width, height);
    show_picture();
}

void ImageButton::setHighlighted(bool on) {
    highlighted_ = on;
    show_picture();
}

void ImageButton::show_picture() {
    Glib::RefPtr<Gdk::Pixbuf> picture =
        (highlighted_ || hovered_) && highlighted_picture_ ? highlighted_picture_ : normal_;
    // Until setPictureSize gives positive sizes, the image is cleared and nothing is drawn.
    if (!picture || width_ <= 0 || height_ <= 0) {
        image_.clear();
        return;
    }
    // Each redraw scales the stored full-size pixbuf anew without keeping proportions. For
    // example, a 200x100 picture in a 50x40 button becomes 50x40.
    image_.set(picture->scale_simple(width_, height_, Gdk::INTERP_BILINEAR));
}

Banner::Banner()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), buttons_{&B1, &B2, &btback, &btnext, &btstop, &btrefresh} {
    set_name("bandeauVlm");
    gap_.set_size_request(31, -1);
    pack_start(B1, Gtk::PACK_SHRINK);
    pack_start(B2, Gtk::PACK_SHRINK);
    pack_start(gap_, Gtk::PACK_SHRINK);
    for (ImageButton* b : {&btback, &btnext, &btstop, &btrefresh}) pack_start(*b, Gtk::PACK_SHRINK);
    pack_start(filler_, Gtk::PACK_EXPAND_WIDGET);
    PanelBtVelmoTv.pack_start(BtVelmoTv, Gtk::PACK_SHRINK);
    strip_.set_size_request(10, -1);
    PanelBtVelmoTv.pack_start(strip_, Gtk::PACK_SHRINK);
    pack_end(PanelBtVelmoTv, Gtk::PACK_SHRINK);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // Numbers start at 1 to match button(n), which subtracts one.
        const int n = static_cast<int>(i) + 1;
        buttons_[i]->signal_clicked().connect([this, n] {
            if (onClick) onClick(n);
        });
        buttons_[i]->signal_enter_notify_event().connect([this, n](GdkEventCrossing*) {
            if (onEnter) onEnter(n);
            return false;
        });
    }
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "#bandeauVlm { background-color: black; border-bottom: 4px solid #7D7C73; }"
        "#bandeauVlm button { padding: 0; margin: 0; border: none; background: black; }");
    // The provider is added for the whole screen, so these rules reach any widget named
    // bandeauVlm.
    get_style_context()->add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void Banner::loadPictures(const InterfacePictures& pictures) {
    // Row i goes to buttons_[i], so this table must keep the order of buttons_.
    static const char* names[][2] = {{"VLMHOME_UP", "VLMHOME_DOWN"},
                                     {"VLMPLAYLIST_UP", "VLMPLAYLIST_DOWN"},
                                     {"FLECHE_GAUCHE_UP", "FLECHE_GAUCHE_DOWN"},
                                     {"FLECHE_DROITE_UP", "FLECHE_DROITE_DOWN"},
                                     {"STOP_UP", "STOP_DOWN"},
                                     {"RELOAD_UP", "RELOAD_DOWN"}};
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setPictures(pictures.LoadInterfacePicture(names[i][0]),
                                 pictures.LoadInterfacePicture(names[i][1]));
    auto logoPicture = pictures.LoadInterfacePicture("LOGOVLM_UP");
    // The logo gets the same picture for both states, so hovering over it changes nothing.
    BtVelmoTv.setPictures(logoPicture, logoPicture);
}

void Banner::SizeBanner(int windowWidth, int windowHeight) {
    const BannerSizes s = shell::SizeBanner(windowWidth, windowHeight);
    set_size_request(-1, s.height);
    for (ImageButton* b : buttons_) b->setPictureSize(s.buttonWidth, s.height);
    BtVelmoTv.setPictureSize(s.logoWidth, s.logoHeight);
    BtVelmoTv.show();
}

}  // namespace vlm::shell
