// The desktop icon, painted on a 256-unit canvas scaled to the size asked for.
#include "ArtIcon.h"

#include "ArtShapes.h"

#include <stdexcept>

namespace dm::art {
namespace {

constexpr double kCanvas = 256;

void Tile(cairo_t* cr) {
    RoundedRect(cr, 8, 8, 240, 240, 40);
    cairo_pattern_t* stone = cairo_pattern_create_linear(0, 0, 90, 256);
    cairo_pattern_add_color_stop_rgb(stone, 0, 0.20, 0.16, 0.22);
    cairo_pattern_add_color_stop_rgb(stone, 1, 0.07, 0.06, 0.09);
    cairo_set_source(cr, stone);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(stone);
    cairo_set_line_width(cr, 7);
    Rgb(cr, 0.78, 0.62, 0.30);
    cairo_stroke(cr);
    RoundedRect(cr, 16, 16, 224, 224, 33);
    cairo_set_line_width(cr, 2);
    Rgb(cr, 0.36, 0.27, 0.14);
    cairo_stroke(cr);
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
    cairo_set_line_width(cr, 3);
    Rgb(cr, 0.42, 0.31, 0.16);
    cairo_stroke(cr);
    cairo_pattern_t* window = cairo_pattern_create_radial(52, 60, 6, 52, 60, 70);
    cairo_pattern_add_color_stop_rgb(window, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(window, 1, deep.r, deep.g, deep.b);
    RoundedRect(cr, 10, 10, 84, 98, 6);
    cairo_set_source(cr, window);
    cairo_fill(cr);
    cairo_pattern_destroy(window);
    RoundedRect(cr, 10, 116, 84, 24, 4); // text box
    Rgb(cr, 0.62, 0.53, 0.38);
    cairo_fill(cr);
    cairo_arc(cr, 84, 20, 12, 0, 2 * kPi); // cost socket
    Rgb(cr, 0.12, 0.09, 0.08);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2.5);
    Rgb(cr, 0.78, 0.62, 0.30);
    cairo_stroke(cr);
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
    cairo_pattern_t* gold = cairo_pattern_create_linear(100, 84, 156, 164);
    cairo_pattern_add_color_stop_rgb(gold, 0, 1.0, 0.93, 0.62);
    cairo_pattern_add_color_stop_rgb(gold, 1, 0.72, 0.50, 0.18);
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    cairo_set_line_width(cr, 2.5);
    Rgb(cr, 0.40, 0.26, 0.08);
    cairo_stroke(cr);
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

std::vector<std::uint8_t> EncodePng(cairo_surface_t* surface) {
    std::vector<std::uint8_t> png;
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(surface, append, &png) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot encode a PNG picture");
    }
    return png;
}

} // namespace dm::art
