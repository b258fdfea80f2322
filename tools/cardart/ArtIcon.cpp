// The desktop icon, painted on a 256-unit canvas scaled to the size asked for.
#include "ArtIcon.h"

#include "ArtShapes.h"

#include <stdexcept>

namespace dm::art {
namespace {

constexpr double kCanvas = 256;

// Fills the current path with a two-colour gradient and frees it; preserve keeps the path.
void FillGradient(cairo_t* cr, cairo_pattern_t* gradient, TRgb from, TRgb to, bool preserve) {
    cairo_pattern_add_color_stop_rgb(gradient, 0, from.r, from.g, from.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, to.r, to.g, to.b);
    cairo_set_source(cr, gradient);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

// Strokes the current path and clears it.
void Stroke(cairo_t* cr, double width, TRgb colour) {
    cairo_set_line_width(cr, width);
    Rgb(cr, colour.r, colour.g, colour.b);
    cairo_stroke(cr);
}

void Tile(cairo_t* cr) {
    RoundedRect(cr, 8, 8, 240, 240, 40);
    FillGradient(cr, cairo_pattern_create_linear(0, 0, 90, 256), {0.20, 0.16, 0.22}, {0.07, 0.06, 0.09},
                 true);
    Stroke(cr, 7, {0.78, 0.62, 0.30});
    RoundedRect(cr, 16, 16, 224, 224, 33);
    Stroke(cr, 2, {0.36, 0.27, 0.14});
}

// One card turned by angle around its foot: cream frame, a window of the element's
// colours and a cost socket.
void Card(cairo_t* cr, double angle, TRgb deep, TRgb light) {
    cairo_save(cr);
    cairo_translate(cr, 128, 214);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -52, -166);
    RoundedRect(cr, 4, 6, 104, 150, 10); // shadow
    Rgb(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    RoundedRect(cr, 0, 0, 104, 150, 10);
    Rgb(cr, 0.86, 0.78, 0.60);
    cairo_fill_preserve(cr);
    Stroke(cr, 3, {0.42, 0.31, 0.16});
    RoundedRect(cr, 10, 10, 84, 98, 6);
    FillGradient(cr, cairo_pattern_create_radial(52, 60, 6, 52, 60, 70), light, deep, false);
    RoundedRect(cr, 10, 116, 84, 24, 4); // text box
    Rgb(cr, 0.62, 0.53, 0.38);
    cairo_fill(cr);
    cairo_arc(cr, 84, 20, 12, 0, 2 * kPi); // cost socket
    Rgb(cr, 0.12, 0.09, 0.08);
    cairo_fill_preserve(cr);
    Stroke(cr, 2.5, {0.78, 0.62, 0.30});
    cairo_restore(cr);
}

void Star(cairo_t* cr) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(128, 124, 4, 128, 124, 62);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.90, 0.55, 0.85);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.80, 0.35, 0);
    cairo_arc(cr, 128, 124, 62, 0, 2 * kPi);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    StarPath(cr, 128, 124, 8, 44, 17);
    FillGradient(cr, cairo_pattern_create_linear(100, 84, 156, 164), {1.0, 0.93, 0.62}, {0.72, 0.50, 0.18},
                 true);
    Stroke(cr, 2.5, {0.40, 0.26, 0.08});
}

} // namespace

TSurface PaintGameIcon(int size) {
    TSurface icon = NewSurface(size, size);
    cairo_t* cr = cairo_create(icon.get());
    cairo_scale(cr, size / kCanvas, size / kCanvas);
    Tile(cr);
    Card(cr, -0.26, {0.06, 0.16, 0.36}, {0.45, 0.75, 0.95});
    Card(cr, 0.22, {0.36, 0.07, 0.04}, {1.00, 0.62, 0.22});
    Star(cr);
    cairo_destroy(cr);
    cairo_surface_flush(icon.get());
    return icon;
}

} // namespace dm::art
