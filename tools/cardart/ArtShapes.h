// Small cairo path, colour and plate helpers shared by the painters of this tool.
// Relies on cairo.
#pragma once

#include <cairo.h>
#include <cmath>

namespace dm::art {

inline constexpr double kPi = 3.14159265358979323846;

// Adds a rounded rectangle to the current path.
inline void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

// Adds a star of `points` points around (cx, cy), its first point at angle `turn`.
inline void StarPath(cairo_t* cr, double cx, double cy, int points, double outer, double inner,
                     double turn = -kPi / 2) {
    for (int i = 0; i < points * 2; ++i) {
        const double a = turn + i * kPi / points, r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

inline void Rgb(cairo_t* cr, double r, double g, double b, double a = 1) {
    cairo_set_source_rgba(cr, r, g, b, a);
}

// Faint engraved lines across a surface, the stone's grain.
inline void Grain(cairo_t* cr, double w, double h) {
    cairo_set_line_width(cr, 1);
    for (int y = 4; y < h; y += 12) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, w, y + 0.5);
    }
    Rgb(cr, 1, 1, 1, 0.025);
    cairo_stroke(cr);
}

// A bevelled plate of dark stone with a gold rim and a thin bronze inner line: the
// look of every panel, window and button of the game.
inline void Plate(cairo_t* cr, double x, double y, double w, double h, double radius = 8) {
    RoundedRect(cr, x, y, w, h, radius);
    cairo_pattern_t* fill = cairo_pattern_create_linear(x, y, x, y + h);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.20, 0.16, 0.22);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.10, 0.08, 0.12);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 2);
    Rgb(cr, 0.78, 0.62, 0.32);
    cairo_stroke(cr);
    RoundedRect(cr, x + 4, y + 4, w - 8, h - 8, radius - 3);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 0.45, 0.34, 0.18, 0.8);
    cairo_stroke(cr);
}

} // namespace dm::art
