// Draws the banner pictures of the navigator as PNG files, so that the artwork is ours, lives as code
// and needs no binary files in the sources.
//
//   vlm_artwork <folder> NAME...    writes <folder>/NAME.png for each NAME (e.g. VLMHOME_UP)
//
// A name is a picture followed by its state: _UP at rest, _DOWN when the remote has it selected.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The rest palette's top colour is the opaque colour written as plain numbers; its alpha comes
// from the default.
constexpr double kPi = std::numbers::pi;

struct Rgba {
    // Alpha defaults to 1, so a colour written with three numbers is opaque.
    double r, g, b, a = 1.0;
};

// One palette for every picture: light on slate at rest, dark on the same amber as the focus ring of
// the pages when selected, so the banner and the pages speak the same visual language.
struct Palette {
    // top and bottom are the two ends of a vertical gradient, edge is the outline stroke, and ink
    // is the glyph and text colour.
    Rgba top, bottom, edge, ink;
};
constexpr Palette kRest{{0.19, 0.21, 0.26}, {0.07, 0.08, 0.10}, {1.0, 1.0, 1.0, 0.20}, {0.93, 0.95, 0.97}};
constexpr Palette kSelected{{1.00, 0.80, 0.30}, {0.95, 0.50, 0.00}, {1.0, 0.92, 0.70}, {0.11, 0.07, 0.02}};
constexpr Rgba kAmber{1.00, 0.69, 0.00};

enum class State { Up, Down };

// Up takes the rest palette and Down takes the selected one; every drawing function picks its
// colours through this.
const Palette& paletteOf(State s) {
    return s == State::Up ? kRest : kSelected;
}

void setColour(cairo_t* cr, const Rgba& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// The four quarter arcs run clockwise from the top-right corner. Starting a new sub-path means no
// straight line is drawn from an earlier current point. A radius larger than half the width or
// height would make the arcs cross.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The gradient runs vertically in user space, so top and bottom must span the same y range as the
// path being filled. fill_preserve keeps the path so the caller can stroke the same outline next.
// The pattern can be destroyed once it is set, because the context holds it.
void fillGradient(cairo_t* cr, const Palette& p, double top, double bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgba(g, 0, p.top.r, p.top.g, p.top.b, p.top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, p.bottom.r, p.bottom.g, p.bottom.b, p.bottom.a);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

// The rounded panel behind every banner picture; a soft sheen on its upper half keeps it from looking
// flat on a large screen.
void panel(cairo_t* cr, double w, double h, State s) {
    const Palette& p = paletteOf(s);
    // For a 256 by 172 picture the outline spans 6 to 250 by 6 to 166, with a radius of about 24.
    // The 6-pixel inset keeps the 3-pixel edge stroke inside the picture.
    const double inset = 6, radius = h * 0.14;
    roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, radius);
    fillGradient(cr, p, inset, h - inset);
    cairo_set_line_width(cr, 3);
    setColour(cr, p.edge);
    cairo_stroke(cr);

    // Saving and restoring keeps the sheen's pattern from staying the source for whatever is drawn
    // after the panel.
    cairo_save(cr);
    // The sheen sits 3 pixels inside the edge and covers 45 % of the panel's height, which is 72
    // pixels for a 172-pixel picture. It fades from 16 % white to nothing.
    roundedRect(cr, inset + 3, inset + 3, w - 2 * inset - 6, (h - 2 * inset) * 0.45, radius - 3);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, inset, 0, inset + (h - 2 * inset) * 0.45);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
    cairo_restore(cr);
}

// Round caps and joins soften the ends of the thick glyph strokes. The stroke consumes the path,
// so each call starts the next shape afresh.
void strokeRounded(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Glyphs are drawn on a 100-unit square centred on the origin, then scaled to the picture.
void homeGlyph(cairo_t* cr) {
    // The roof is two lines, then come the walls and floor, then a filled door. Each stroke
    // consumes its path before the next shape starts.
    cairo_move_to(cr, -46, -2);
    cairo_line_to(cr, 0, -42);
    cairo_line_to(cr, 46, -2);
    strokeRounded(cr, 11);
    cairo_move_to(cr, -32, -12);
    cairo_line_to(cr, -32, 42);
    cairo_line_to(cr, 32, 42);
    cairo_line_to(cr, 32, -12);
    strokeRounded(cr, 10);
    roundedRect(cr, -10, 12, 20, 30, 3);
    cairo_fill(cr);
}

void playlistGlyph(cairo_t* cr) {
    // Two full lines, then two short ones that leave room for the play mark.
    struct Line {
        double y, right;
    };
    // All four lines belong to one path, so a single stroke draws them at one width.
    for (const Line& line : {Line{-36, 46}, Line{-12, 46}, Line{12, -2}, Line{36, -2}}) {
        cairo_move_to(cr, -46, line.y);
        cairo_line_to(cr, line.right, line.y);
    }
    strokeRounded(cr, 10);
    cairo_move_to(cr, 14, 6);
    cairo_line_to(cr, 48, 24);
    cairo_line_to(cr, 14, 42);
    // The triangle is filled and then stroked with a round join, which rounds its corners by half
    // of the 4-unit width.
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 4);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

void leftArrowGlyph(cairo_t* cr) {
    cairo_move_to(cr, 44, 0);
    cairo_line_to(cr, -40, 0);
    cairo_move_to(cr, -6, -36);
    cairo_line_to(cr, -42, 0);
    cairo_line_to(cr, -6, 36);
    strokeRounded(cr, 13);
}

void rightArrowGlyph(cairo_t* cr) {
    // The mirror lasts only until banner restores the context after the glyph is drawn.
    cairo_scale(cr, -1, 1);
    leftArrowGlyph(cr);
}

void stopGlyph(cairo_t* cr) {
    roundedRect(cr, -34, -34, 68, 68, 10);
    cairo_fill(cr);
}

void reloadGlyph(cairo_t* cr) {
    // A gap of 0.42 radians on each side of the top leaves the arc's opening. cairo_arc runs with
    // increasing angle, which on a y-down surface is clockwise on screen.
    const double radius = 38, gap = 0.42;
    const double start = -kPi / 2 + gap, end = 3 * kPi / 2 - gap;
    cairo_arc(cr, 0, 0, radius, start, end);
    strokeRounded(cr, 11);
    // Arrow head at the end of the arc, pointing along its clockwise tangent.
    const double ex = radius * std::cos(end), ey = radius * std::sin(end);
    // (-sin, cos) is the direction of increasing angle at the arc's end, and (cos, sin) is the
    // outward normal. The head's tip lies 26 units along the tangent, and its base reaches 18
    // units to each side across the ring.
    const double tx = -std::sin(end), ty = std::cos(end);
    const double nx = std::cos(end), ny = std::sin(end);
    const double length = 26, half = 18;
    cairo_move_to(cr, ex + tx * length, ey + ty * length);
    cairo_line_to(cr, ex + nx * half, ey + ny * half);
    cairo_line_to(cr, ex - nx * half, ey - ny * half);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 4);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

using Glyph = void (*)(cairo_t*);

void banner(cairo_t* cr, double w, double h, State s, Glyph glyph) {
    panel(cr, w, h, s);
    // The glyph starts on an empty path with no current point.
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // The 100-unit glyph square becomes 52 % of the picture's height, which is 89.44 pixels for a
    // 172-pixel picture.
    const double scale = h * 0.52 / 100;
    cairo_scale(cr, scale, scale);
    setColour(cr, paletteOf(s).ink);
    glyph(cr);
    cairo_restore(cr);
}

void logo(cairo_t* cr, double w, double h, State s) {
    panel(cr, w, h, s);
    cairo_new_path(cr);

    // A play mark in an amber tile, then the name: "Velmo" in the ink colour, "TV" in amber.
    const double mark = h * 0.56, gapAfterMark = h * 0.16;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.50);
    cairo_text_extents_t velmo, tv;
    cairo_text_extents(cr, "Velmo", &velmo);
    cairo_text_extents(cr, "TV", &tv);
    // For 400 by 100 the row is a 56-pixel tile, a 16-pixel gap and two words set at 50 pixels.
    // The whole row is measured first so that x0 centres it horizontally.
    const double total = mark + gapAfterMark + velmo.x_advance + tv.x_advance;
    const double x0 = (w - total) / 2, cy = h / 2;

    roundedRect(cr, x0, cy - mark / 2, mark, mark, mark * 0.22);
    setColour(cr, kAmber);
    cairo_fill(cr);
    cairo_move_to(cr, x0 + mark * 0.36, cy - mark * 0.24);
    cairo_line_to(cr, x0 + mark * 0.74, cy);
    cairo_line_to(cr, x0 + mark * 0.36, cy + mark * 0.24);
    cairo_close_path(cr);
    setColour(cr, kSelected.ink);
    cairo_fill(cr);

    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    // Putting the baseline half of ascent minus descent below the centre centres the font's box
    // vertically. The 2 % lift then nudges the text slightly up.
    const double baseline = cy + (font.ascent - font.descent) / 2 - h * 0.02;
    double x = x0 + mark + gapAfterMark;
    cairo_move_to(cr, x, baseline);
    setColour(cr, paletteOf(s).ink);
    cairo_show_text(cr, "Velmo");
    x += velmo.x_advance;
    cairo_move_to(cr, x, baseline);
    // On the amber selected panel an amber "TV" would not stand out, so it is white there.
    setColour(cr, s == State::Up ? kAmber : Rgba{1, 1, 1});
    cairo_show_text(cr, "TV");
}

void closeButton(cairo_t* cr, double w, double h, State s) {
    const Palette& p = paletteOf(s);
    // For 64 by 64 the circle has a radius of 28. The cross arms reach 11.76 pixels from the
    // centre and are stroked 6.16 pixels wide.
    const double radius = std::min(w, h) / 2 - 4;
    cairo_arc(cr, w / 2, h / 2, radius, 0, 2 * kPi);
    fillGradient(cr, p, h / 2 - radius, h / 2 + radius);
    cairo_set_line_width(cr, 3);
    // At rest the ring is the ink colour at 55 % alpha rather than the palette's edge colour.
    setColour(cr, s == State::Up ? Rgba{0.93, 0.95, 0.97, 0.55} : p.edge);
    cairo_stroke(cr);

    const double arm = radius * 0.42;
    cairo_move_to(cr, w / 2 - arm, h / 2 - arm);
    cairo_line_to(cr, w / 2 + arm, h / 2 + arm);
    cairo_move_to(cr, w / 2 + arm, h / 2 - arm);
    cairo_line_to(cr, w / 2 - arm, h / 2 + arm);
    setColour(cr, p.ink);
    strokeRounded(cr, radius * 0.22);
}

using Draw = void (*)(cairo_t*, double, double, State);

// Adapts a glyph to the table's drawing signature, so each entry is a plain function pointer and
// the table can be constexpr.
template <Glyph glyph>
void bannerOf(cairo_t* cr, double w, double h, State s) {
    banner(cr, w, h, s, glyph);
}

struct Picture {
    std::string_view name;
    int width, height;
    Draw draw;
};

// parse matches these names as prefixes of the requested name. The size given here is the size of
// the PNG written.
constexpr std::array kPictures{
    Picture{"VLMHOME", 256, 172, bannerOf<homeGlyph>},
    Picture{"VLMPLAYLIST", 256, 172, bannerOf<playlistGlyph>},
    Picture{"FLECHE_GAUCHE", 256, 172, bannerOf<leftArrowGlyph>},
    Picture{"FLECHE_DROITE", 256, 172, bannerOf<rightArrowGlyph>},
    Picture{"STOP", 256, 172, bannerOf<stopGlyph>},
    Picture{"RELOAD", 256, 172, bannerOf<reloadGlyph>},
    Picture{"LOGOVLM", 400, 100, logo},
    Picture{"VLMCLOSEPOPUP", 64, 64, closeButton},
};

struct Request {
    const Picture* picture;
    State state;
};

// Example: "STOP_DOWN" gives STOP in its selected state, while "STOP_down" or "STOP" gives
// nothing. A remainder that does not match moves on to the next picture, so names that share a
// prefix still reach their own entry.
std::optional<Request> parse(std::string_view name) {
    for (const Picture& p : kPictures) {
        if (!name.starts_with(p.name)) continue;
        const std::string_view rest = name.substr(p.name.size());
        if (rest == "_UP") return Request{&p, State::Up};
        if (rest == "_DOWN") return Request{&p, State::Down};
    }
    return std::nullopt;
}

// The deleters let unique_ptr release the surface and the context on every return path.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

bool render(const Request& request, const std::filesystem::path& file) {
    const Picture& p = *request.picture;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height));
    {
        // The context lives only in this inner scope and is destroyed before the surface is
        // written. Its status reports any drawing error.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        p.draw(cr.get(), p.width, p.height, request.state);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            std::cerr << file << ": " << cairo_status_to_string(cairo_status(cr.get())) << '\n';
            return false;
        }
    }
    // A failure to write, such as a folder that cannot be written to, comes back as this status
    // and is printed with the file name.
    const cairo_status_t written = cairo_surface_write_to_png(surface.get(), file.c_str());
    if (written != CAIRO_STATUS_SUCCESS) {
        std::cerr << file << ": " << cairo_status_to_string(written) << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for too few arguments, 1 when the folder cannot be made or any name fails, and
    // 0 otherwise.
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " <folder> NAME_UP|NAME_DOWN...\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    // This also succeeds when the folder already exists.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << folder << ": " << error.message() << '\n';
        return 1;
    }
    bool ok = true;
    // A bad name or a failed picture is reported, and the remaining names are still drawn.
    for (int i = 2; i < argc; ++i) {
        const std::string name(argv[i]);
        const std::optional<Request> request = parse(name);
        if (!request) {
            std::cerr << "no picture is drawn under the name " << name << '\n';
            ok = false;
            continue;
        }
        // render stands first in the conjunction so that it still runs after an earlier failure.
        ok = render(*request, folder / (name + ".png")) && ok;
    }
    return ok ? 0 : 1;
}
