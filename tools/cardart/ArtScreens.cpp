// The duel screen's pictures (see ArtScreens.h). The combat panel is a 1024 x 768
// picture with a clear window over the arena, (238, 16) to (1015, 590), where the
// drifting background shows; player plates sit left of it around the portraits at
// (39, 86) and (39, 327) and under the life, power and mana figures that the screen
// prints at x 196 down to y 245p + 24; the choice list and the card description lie
// below. Slot
// and hand frames are pale so that the screen's colours tint them. The background
// textures are computed per pixel from sums of waves whose periods divide the
// picture, so they tile without seams when the drift wraps them.
#include "ArtScreens.h"

#include "ArtParts.h"
#include "ArtShapes.h"
#include "engine2/ImageCodecs.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dm::art {
namespace {

TSurface Panel() {
    const int w = 1024, h = 768;
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    // stone surround with the arena cut out
    cairo_rectangle(cr, 0, 0, w, h);
    RoundedRect(cr, 238, 16, 777, 574, 12);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* stone = cairo_pattern_create_linear(0, 0, w * 0.3, h);
    cairo_pattern_add_color_stop_rgb(stone, 0, 0.16, 0.14, 0.19);
    cairo_pattern_add_color_stop_rgb(stone, 1, 0.07, 0.06, 0.09);
    cairo_set_source(cr, stone);
    cairo_fill(cr);
    cairo_pattern_destroy(stone);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    Grain(cr, w, h);
    // the arena's rim
    RoundedRect(cr, 237, 15, 779, 576, 12);
    cairo_set_line_width(cr, 3);
    Rgb(cr, 0.80, 0.64, 0.34);
    cairo_stroke(cr);
    RoundedRect(cr, 233, 11, 787, 584, 15);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 0.45, 0.34, 0.18);
    cairo_stroke(cr);
    // player plates around portrait, name and numbers; each reaches below its mana line
    // (y 245p + 24, one text line high) and right of the figures at x 196
    for (int p = 1; p <= 2; ++p) {
        const double top = p == 1 ? 44 : 296;
        const double bottom = 245.0 * p + 24 + 20;
        Plate(cr, 12, top, 218, bottom - top);
        RoundedRect(cr, 37, 86 + 241.0 * (p - 1) - 2, 124, 124, 4); // portrait well
        Rgb(cr, 0.03, 0.02, 0.04);
        cairo_fill(cr);
    }
    // choice list and description panels
    Plate(cr, 4, 598, 500, 164);
    Plate(cr, 516, 598, 504, 164);
    cairo_destroy(cr);
    return s;
}

// A pale frame: the screen multiplies it by its slot or hand colour.
TSurface PaleFrame(int w, int h, double radius, double alphaInside) {
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    RoundedRect(cr, 1, 1, w - 2, h - 2, radius);
    Rgb(cr, 0.55, 0.55, 0.55, alphaInside);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    Rgb(cr, 0.95, 0.95, 0.95, 0.9);
    cairo_stroke(cr);
    RoundedRect(cr, 4, 4, w - 8, h - 8, radius - 2);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 0.75, 0.75, 0.75, 0.6);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// An ability button: state 0 used (grey), 1 ready, 2 hovered (bright).
TSurface AbilityButton(int state) {
    const int w = 85, h = 30;
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    static const double tops[3][3] = {{0.35, 0.35, 0.37}, {0.72, 0.52, 0.22}, {1.0, 0.86, 0.45}};
    static const double bottoms[3][3] = {{0.18, 0.18, 0.2}, {0.38, 0.24, 0.08}, {0.78, 0.52, 0.16}};
    RoundedRect(cr, 1, 1, w - 2, h - 2, 8);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(fill, 0, tops[state][0], tops[state][1], tops[state][2]);
    cairo_pattern_add_color_stop_rgb(fill, 1, bottoms[state][0], bottoms[state][1], bottoms[state][2]);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 0.1, 0.07, 0.03);
    cairo_stroke(cr);
    // a star of power in the middle
    const double cx = w / 2.0, cy = h / 2.0;
    StarPath(cr, cx, cy, 4, 9, 3.5);
    if (state == 0)
        Rgb(cr, 0.5, 0.5, 0.52);
    else
        Rgb(cr, 1.0, 0.98, 0.85);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

TSurface ChatAdd() {
    TSurface s = NewSurface(20, 20);
    cairo_t* cr = cairo_create(s.get());
    RoundedRect(cr, 1, 1, 18, 14, 4);
    cairo_move_to(cr, 5, 15);
    cairo_line_to(cr, 4, 19);
    cairo_line_to(cr, 9, 15);
    Rgb(cr, 0.92, 0.88, 0.72);
    cairo_fill(cr);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 10, 4);
    cairo_line_to(cr, 10, 12);
    cairo_move_to(cr, 6, 8);
    cairo_line_to(cr, 14, 8);
    Rgb(cr, 0.2, 0.35, 0.15);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

TSurface NetIcon() {
    TSurface s = NewSurface(32, 32);
    cairo_t* cr = cairo_create(s.get());
    cairo_arc(cr, 16, 16, 13, 0, 2 * kPi);
    Rgb(cr, 0.15, 0.35, 0.6);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 0.75, 0.9, 1.0);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 16, 16);
    cairo_scale(cr, 0.45, 1);
    cairo_arc(cr, 0, 0, 13, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_move_to(cr, 3, 16);
    cairo_line_to(cr, 29, 16);
    cairo_move_to(cr, 6, 9);
    cairo_line_to(cr, 26, 9);
    cairo_move_to(cr, 6, 23);
    cairo_line_to(cr, 26, 23);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// A soft four-pointed spark for the particles of a life change.
TSurface Spark(double r, double g, double b) {
    const int size = 16;
    TSurface s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s.get());
    const double c = size / 2.0;
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(glow, 0, r, g, b, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, r, g, b, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    StarPath(cr, c, c, 4, 7, 1.5, 0);
    Rgb(cr, 0.5 + r / 2, 0.5 + g / 2, 0.5 + b / 2, 0.95);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

// Fills the current path pale gold with a dark edge, the look of every cursor: the
// edge is stroked first and half covered by the fill, so overlapping parts merge.
void CursorInk(cairo_t* cr) {
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    Rgb(cr, 0.08, 0.05, 0.02);
    cairo_stroke_preserve(cr);
    Rgb(cr, 1.0, 0.95, 0.78);
    cairo_fill(cr);
}

// A cursor drawn on a clear picture by draw(cr); points are pixel centres.
template <class TDraw>
TSurface Cursor(int w, int h, TDraw draw) {
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    cairo_translate(cr, 0.5, 0.5);
    draw(cr);
    cairo_destroy(cr);
    return s;
}

// A double arrow along one axis, centred on (c, c2) with half-length len.
void DoubleArrow(cairo_t* cr, double c, double c2, double len, bool vertical) {
    const double pts[][2] = {{0, -len},          {3.5, -len + 4},   {1, -len + 4},     {1, len - 4},
                             {3.5, len - 4},     {0, len},          {-3.5, len - 3.5}, {-1.2, len - 3.5},
                             {-1.2, -len + 3.5}, {-3.5, -len + 3.5}};
    for (std::size_t i = 0; i < std::size(pts); ++i) {
        const double x = vertical ? c + pts[i][0] : c + pts[i][1],
                     y = vertical ? c2 + pts[i][1] : c2 + pts[i][0];
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// A texture computed per pixel: shade(u, v) gives red, green, blue and alpha in 0..1 for
// u, v in 0..1.
template <class TShade>
TSurface Computed(int w, int h, TShade shade) {
    TSurface s = NewSurface(w, h);
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            double c[4];
            shade(static_cast<double>(x) / w, static_cast<double>(y) / h, c);
            auto byte = [](double v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            };
            const double a = std::clamp(c[3], 0.0, 1.0);
            row[x] = byte(a) << 24 | byte(c[0] * a) << 16 | byte(c[1] * a) << 8 | byte(c[2] * a);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// Waves with whole periods over the picture, so the result tiles.
double Waves(double u, double v, int seed) {
    double sum = 0;
    for (int k = 1; k <= 4; ++k) {
        const int a = (seed * 7 + k * 3) % 5 + 1, b = (seed * 3 + k * 5) % 4 + 1;
        sum += std::sin(2 * kPi * (a * u + b * v) + k * 1.3 + seed) / k;
        sum += std::cos(2 * kPi * (b * u - a * v) + k * 0.7) / (k + 1);
    }
    return sum;
}

// A gold fill running from pale at the top to deep at the bottom of (y0, y1), with a
// dark outline.
void GoldFill(cairo_t* cr, double y0, double y1) {
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(gold, 0, 1.0, 0.93, 0.66);
    cairo_pattern_add_color_stop_rgb(gold, 0.55, 0.86, 0.64, 0.26);
    cairo_pattern_add_color_stop_rgb(gold, 1, 0.55, 0.36, 0.12);
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 0.18, 0.10, 0.04);
    cairo_stroke(cr);
}

// A soft warm glow around (x, y).
void Glow(cairo_t* cr, double x, double y, double radius, double alpha) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.75, 0.35, alpha);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.75, 0.35, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, x, y, radius, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

// An eight-pointed star of gold centred on (x, y).
void Star(cairo_t* cr, double x, double y, double outer, double inner) {
    for (int k = 0; k < 16; ++k) {
        const double r = k % 2 == 0 ? outer : inner, a = k * kPi / 8 - kPi / 2;
        if (k == 0)
            cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
        else
            cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
    }
    cairo_close_path(cr);
    GoldFill(cr, y - outer, y + outer);
}

// The game's crest: a gold ring (outer and inner radius) around a dark well holding the
// star (its two radii), the well lit by a glow of the given strength (0 none).
void Crest(cairo_t* cr, double x, double y, double outer, double inner, double starOuter, double starInner,
           double glow) {
    cairo_arc(cr, x, y, outer, 0, 2 * kPi);
    cairo_arc_negative(cr, x, y, inner, 2 * kPi, 0);
    GoldFill(cr, y - outer, y + outer);
    cairo_arc(cr, x, y, inner - 1, 0, 2 * kPi);
    Rgb(cr, 0.10, 0.07, 0.14);
    cairo_fill(cr);
    if (glow > 0) Glow(cr, x, y, inner - 4, glow);
    Star(cr, x, y, starOuter, starInner);
}

// The main menu's backdrop: a violet dusk over a moor, mist drifting across it, a pale
// moon low on the left and two standing stones against the horizon.
TSurface MenuBackground() {
    TSurface s = Computed(1024, 768, [](double u, double v, double* c) {
        const double sky = std::clamp(v / 0.72, 0.0, 1.0);
        const double mdx = (u - 0.24) * 1.333, mdy = v - 0.52, moon = std::sqrt(mdx * mdx + mdy * mdy);
        const double halo = std::exp(-moon * 6) * 0.55 + (moon < 0.06 ? 0.5 : 0.0);
        const double mist = std::max(0.0, Waves(u, v * 1.5, 3)) * 0.05 * (0.4 + sky);
        const double ground = v > 0.72 ? std::clamp((v - 0.72) * 6, 0.0, 1.0) : 0.0;
        c[0] = (0.05 + 0.16 * sky) * (1 - ground) + 0.06 * ground + 0.8 * halo + mist;
        c[1] = (0.04 + 0.08 * sky) * (1 - ground) + 0.05 * ground + 0.72 * halo + mist;
        c[2] = (0.12 + 0.16 * sky) * (1 - ground) + 0.07 * ground + 0.6 * halo + mist * 1.4;
        const double vx = u - 0.5, vy = v - 0.5, vignette = 1 - 0.9 * (vx * vx + vy * vy);
        for (int k = 0; k < 3; ++k) c[k] *= vignette;
        c[3] = 1;
    });
    cairo_t* cr = cairo_create(s.get());
    // the moor's ridge and the standing stones, dark against the sky
    cairo_move_to(cr, 0, 560);
    for (int x = 0; x <= 1024; x += 32)
        cairo_line_to(cr, x, 556 - 14 * std::sin(x / 140.0) - 6 * std::sin(x / 37.0));
    cairo_line_to(cr, 1024, 768);
    cairo_line_to(cr, 0, 768);
    cairo_close_path(cr);
    Rgb(cr, 0.03, 0.025, 0.045);
    cairo_fill(cr);
    for (const double sx : {420.0, 478.0}) {
        const double h = sx < 450 ? 150 : 118;
        cairo_move_to(cr, sx, 560);
        cairo_line_to(cr, sx + 4, 560 - h);
        cairo_line_to(cr, sx + 30, 560 - h - 8);
        cairo_line_to(cr, sx + 40, 560);
        cairo_close_path(cr);
        Rgb(cr, 0.04, 0.035, 0.06);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return s;
}

// The game's crest: a gold ring around an eight-pointed star, two crossed wands
// behind it and a row of four element stones below.
TSurface MenuLogo() {
    TSurface s = NewSurface(400, 160);
    cairo_t* cr = cairo_create(s.get());
    Glow(cr, 200, 70, 90, 0.35);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const double dir : {-1.0, 1.0}) {
        cairo_move_to(cr, 200 - dir * 150, 132);
        cairo_line_to(cr, 200 + dir * 150, 12);
        cairo_set_line_width(cr, 7);
        Rgb(cr, 0.18, 0.10, 0.04);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 4);
        Rgb(cr, 0.78, 0.62, 0.32);
        cairo_stroke(cr);
    }
    Crest(cr, 200, 70, 54, 44, 38, 14, 0);
    const double stones[4][3] = {{0.9, 0.3, 0.15}, {0.25, 0.5, 0.95}, {0.85, 0.9, 1.0}, {0.35, 0.75, 0.3}};
    for (int k = 0; k < 4; ++k) {
        const double x = 146 + 36 * k;
        cairo_arc(cr, x, 146, 8, 0, 2 * kPi);
        Rgb(cr, stones[k][0], stones[k][1], stones[k][2]);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        Rgb(cr, 0.78, 0.62, 0.32);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return s;
}

// The loading plate: a stone plate with two gold stars and the trough of the bar, which
// the bar fills from (137, 53), 237 x 21.
TSurface LoadingPlate() {
    TSurface s = NewSurface(512, 112);
    cairo_t* cr = cairo_create(s.get());
    Plate(cr, 2, 2, 508, 108, 12);
    for (const double x : {60.0, 452.0}) Star(cr, x, 63, 18, 7);
    RoundedRect(cr, 134, 50, 243, 27, 4);
    Rgb(cr, 0.03, 0.02, 0.04);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 0.55, 0.42, 0.2);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// The bar's filling, stretched to the progress: molten gold, brighter along its middle.
TSurface ProgressBar() {
    return Computed(64, 21, [](double, double v, double* c) {
        const double mid = 1 - std::abs(v - 0.45) * 2;
        c[0] = 0.55 + 0.45 * mid, c[1] = 0.32 + 0.5 * mid * mid, c[2] = 0.08 + 0.2 * mid * mid * mid,
        c[3] = 1;
    });
}

// ---- the launcher window (799 x 593): a stone tablet under a round crest; the
// window is the silhouette, everything outside it the mask's key colour ----

constexpr int kLauncherW = 799, kLauncherH = 593;

void LauncherSilhouette(cairo_t* cr) {
    RoundedRect(cr, 24, 100, 751, 470, 28);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 399.5, 96, 90, 0, 2 * kPi);
}

// A launcher button face, 150 x 32: 0 as drawn on the tablet, 1 under the mouse, 2 pressed.
void LauncherButtonFace(cairo_t* cr, double x, double y, int state) {
    RoundedRect(cr, x + 1, y + 1, 148, 30, 6);
    cairo_pattern_t* fill = cairo_pattern_create_linear(x, y, x, y + 32);
    const double lift = state == 1 ? 0.10 : 0.0, sink = state == 2 ? -0.05 : 0.0;
    cairo_pattern_add_color_stop_rgb(fill, state == 2 ? 1 : 0, 0.30 + lift, 0.22 + lift, 0.14 + lift / 2);
    cairo_pattern_add_color_stop_rgb(fill, state == 2 ? 0 : 1, 0.12 + sink, 0.08 + sink, 0.10 + sink);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, state == 0 ? 1.5 : 2.5);
    if (state == 0)
        Rgb(cr, 0.70, 0.55, 0.28);
    else
        Rgb(cr, 1.0, 0.85, 0.45);
    cairo_stroke(cr);
    if (state == 1) Glow(cr, x + 75, y + 16, 60, 0.25);
}

TSurface LauncherPicture() {
    TSurface s = Computed(kLauncherW, kLauncherH, [](double u, double v, double* c) {
        // a dusk over the moor, as behind the main menu
        const double sky = std::clamp((v - 0.15) / 0.75, 0.0, 1.0);
        const double mist = std::max(0.0, Waves(u, v * 1.5, 5)) * 0.05;
        c[0] = 0.06 + 0.12 * sky + mist, c[1] = 0.05 + 0.06 * sky + mist,
        c[2] = 0.13 + 0.12 * sky + mist * 1.4;
        c[3] = 1;
    });
    cairo_t* cr = cairo_create(s.get());
    // outside the silhouette: the key colour (the window's shape leaves it out)
    cairo_rectangle(cr, 0, 0, kLauncherW, kLauncherH);
    LauncherSilhouette(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    Rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    Grain(cr, kLauncherW, kLauncherH);
    // the ridge of the moor below the controls
    cairo_save(cr);
    LauncherSilhouette(cr);
    cairo_clip(cr);
    cairo_move_to(cr, 0, 470);
    for (int x = 0; x <= kLauncherW + 24; x += 24)
        cairo_line_to(cr, x, 466 - 10 * std::sin(x / 90.0) - 4 * std::sin(x / 23.0));
    cairo_line_to(cr, kLauncherW, kLauncherH);
    cairo_line_to(cr, 0, kLauncherH);
    cairo_close_path(cr);
    Rgb(cr, 0.03, 0.025, 0.045, 0.85);
    cairo_fill(cr);
    cairo_restore(cr);
    // the rim of the silhouette
    LauncherSilhouette(cr);
    cairo_set_line_width(cr, 3);
    Rgb(cr, 0.80, 0.64, 0.34);
    cairo_stroke(cr);
    // the crest, lit from inside
    Crest(cr, 399.5, 96, 78, 67, 52, 20, 0.35);
    // the game's name under the crest
    cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 34);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, "DUELMOOR", &extents);
    cairo_move_to(cr, 399.5 - extents.width / 2 - extents.x_bearing, 216);
    cairo_text_path(cr, "DUELMOOR");
    GoldFill(cr, 190, 218);
    // the panel behind the lists, the check box and the buttons
    Plate(cr, 176, 228, 360, 204, 10);
    for (const double x : {196.0, 366.0}) LauncherButtonFace(cr, x, 386, 0);
    cairo_destroy(cr);
    return s;
}

// A button state cut out of the tablet, so its surround matches the picture.
TSurface LauncherButton(const TSurface& picture, double x, int state) {
    TSurface s = NewSurface(150, 32);
    cairo_t* cr = cairo_create(s.get());
    cairo_set_source_surface(cr, picture.get(), -x, -386);
    cairo_paint(cr);
    cairo_translate(cr, -x, -386);
    LauncherButtonFace(cr, x, 386, state);
    cairo_destroy(cr);
    return s;
}

// The mask: white inside the silhouette, black (the bottom-right pixel) outside.
TSurface LauncherMask() {
    TSurface s = NewSurface(kLauncherW, kLauncherH);
    cairo_t* cr = cairo_create(s.get());
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    Rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    LauncherSilhouette(cr);
    Rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

// Cairo's opaque pixels as the game's XRGB rows.
TRawImage RawOf(const TSurface& surface) {
    cairo_surface_flush(surface.get());
    TRawImage raw;
    raw.width = cairo_image_surface_get_width(surface.get());
    raw.height = cairo_image_surface_get_height(surface.get());
    raw.format = pfXRGB;
    raw.pixels = cairo_image_surface_get_data(surface.get());
    raw.pitch = cairo_image_surface_get_stride(surface.get());
    return raw;
}

void WriteJpeg(const std::filesystem::path& path, const TSurface& surface) {
    WriteFileAtomic(path, EncodeJpeg(RawOf(surface), 92));
}

// A 24-bit Windows bitmap, rows bottom first, each padded to four bytes.
void WriteBmp(const std::filesystem::path& path, const TSurface& surface) {
    const TRawImage raw = RawOf(surface);
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(raw.width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(raw.height);
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put('B' | 'M' << 8, 2);
    put(54 + imageBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(raw.width), 4);
    put(static_cast<std::uint32_t>(raw.height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(imageBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4); // colours used
    put(0, 4); // important colours
    for (int y = raw.height - 1; y >= 0; --y) {
        const std::uint8_t* row = raw.Row(y);
        for (int x = 0; x < raw.width; ++x) bytes.insert(bytes.end(), row + 4 * x, row + 4 * x + 3);
        bytes.resize(bytes.size() + (rowBytes - static_cast<std::uint32_t>(raw.width) * 3), 0);
    }
    WriteFileAtomic(path, bytes);
}

void WriteLauncherPictures(const std::filesystem::path& folder) {
    const TSurface picture = LauncherPicture();
    WriteJpeg(folder / "image.jpg", picture);
    WriteJpeg(folder / "btn1sel.jpg", LauncherButton(picture, 196, 1));
    WriteJpeg(folder / "btn2sel.jpg", LauncherButton(picture, 366, 1));
    WriteJpeg(folder / "btn1down.jpg", LauncherButton(picture, 196, 2));
    WriteJpeg(folder / "btn2down.jpg", LauncherButton(picture, 366, 2));
    WriteBmp(folder / "splashmask.bmp", LauncherMask());
}

} // namespace

void WriteScreenPictures(const std::filesystem::path& root) {
    const std::filesystem::path combat = root / "images" / "combat";
    WritePicture(combat / "panel.tga", Panel(), true);
    WritePicture(combat / "slot.tga", PaleFrame(91, 96, 6, 0.25), true);
    WritePicture(combat / "hand.tga", PaleFrame(730, 100, 10, 0.2), true);
    WritePicture(combat / "AbilityUsed.tga", AbilityButton(0), true);
    WritePicture(combat / "DefUseAbility.tga", AbilityButton(1), true);
    WritePicture(combat / "UseAbility.tga", AbilityButton(2), true);
    WritePicture(combat / "chat_add.tga", ChatAdd(), true);
    WritePicture(combat / "net_icon.tga", NetIcon(), true);
    WritePicture(combat / "GoodEff.tga", Spark(0.3, 1.0, 0.35), true);
    WritePicture(combat / "BadEff.tga", Spark(1.0, 0.25, 0.2), true);

    // cursors: the hot spot of each is where its drawer puts the mouse, (0, 1) of the
    // arrow, (5, 0) of the hand, the centres of the resize arrows
    const std::filesystem::path cursors = root / "images" / "cursors";
    WritePicture(cursors / "default.tga",
                 Cursor(13, 21,
                        [](cairo_t* cr) {
                            const double pts[][2] = {{0, 1},    {0, 16},     {4, 12.5}, {7, 19},
                                                     {9.5, 18}, {6.5, 11.5}, {11, 11.5}};
                            for (std::size_t i = 0; i < std::size(pts); ++i) {
                                if (i == 0)
                                    cairo_move_to(cr, pts[i][0], pts[i][1]);
                                else
                                    cairo_line_to(cr, pts[i][0], pts[i][1]);
                            }
                            cairo_close_path(cr);
                            CursorInk(cr);
                        }),
                 true);
    WritePicture(cursors / "hand.tga",
                 Cursor(16, 19,
                        [](cairo_t* cr) {
                            RoundedRect(cr, 3.5, -0.2, 3, 10,
                                        1.5); // the pointing finger, its tip the hot spot
                            RoundedRect(cr, 1, 7, 13, 10.5, 3);
                            CursorInk(cr);
                            cairo_set_line_width(cr, 1);
                            for (const double x : {6.5, 9.5}) {
                                cairo_move_to(cr, x, 7.5);
                                cairo_line_to(cr, x, 10.5);
                            }
                            Rgb(cr, 0.08, 0.05, 0.02);
                            cairo_stroke(cr);
                        }),
                 true);
    WritePicture(cursors / "resizeNS.tga",
                 Cursor(9, 13,
                        [](cairo_t* cr) {
                            DoubleArrow(cr, 4, 6, 6, true);
                            CursorInk(cr);
                        }),
                 true);
    WritePicture(cursors / "resizeWE.tga",
                 Cursor(13, 9,
                        [](cairo_t* cr) {
                            DoubleArrow(cr, 6, 4, 6, false);
                            CursorInk(cr);
                        }),
                 true);
    WritePicture(cursors / "resizeAll.tga",
                 Cursor(15, 15,
                        [](cairo_t* cr) {
                            DoubleArrow(cr, 7, 7, 7, true);
                            DoubleArrow(cr, 7, 7, 7, false);
                            CursorInk(cr);
                        }),
                 true);

    const std::filesystem::path bg = root / "images" / "bgtextures";
    // two drifting abstracts behind the arena: violet mist, and ember-gold veins
    WritePicture(bg / "abstract1.tga",
                 Computed(256, 256,
                          [](double u, double v, double* c) {
                              const double t = 0.5 + 0.25 * Waves(u, v, 1);
                              c[0] = 0.18 + 0.22 * t, c[1] = 0.12 + 0.14 * t, c[2] = 0.30 + 0.30 * t,
                              c[3] = 1;
                          }),
                 false);
    WritePicture(bg / "abstract2.tga",
                 Computed(256, 256,
                          [](double u, double v, double* c) {
                              const double t = std::abs(std::sin(2.5 * Waves(u, v, 2)));
                              c[0] = 0.12 + 0.45 * (1 - t) * (1 - t), c[1] = 0.09 + 0.28 * (1 - t) * (1 - t),
                              c[2] = 0.10, c[3] = 1;
                          }),
                 false);
    // the deck editor's backdrop: rings of runes around a bright core
    WritePicture(bg / "vyreanmage.tga",
                 Computed(512, 512,
                          [](double u, double v, double* c) {
                              const double dx = u - 0.5, dy = v - 0.55, d = std::sqrt(dx * dx + dy * dy),
                                           a = std::atan2(dy, dx);
                              const double rings =
                                  0.5 + 0.5 * std::cos(d * 60) * (0.6 + 0.4 * std::sin(a * 12));
                              const double core = std::exp(-d * 7);
                              c[0] = 0.10 + 0.25 * core + 0.06 * rings,
                              c[1] = 0.08 + 0.22 * core + 0.05 * rings,
                              c[2] = 0.16 + 0.35 * core + 0.12 * rings, c[3] = 1;
                          }),
                 false);
    // the league screens' zoom: blue streams swirling out of the centre
    WritePicture(bg / "bluewind.tga",
                 Computed(512, 512,
                          [](double u, double v, double* c) {
                              const double dx = u - 0.5, dy = v - 0.5, d = std::sqrt(dx * dx + dy * dy),
                                           a = std::atan2(dy, dx);
                              const double swirl = 0.5 + 0.5 * std::sin(a * 5 + d * 24);
                              const double fade = std::exp(-d * 2.2);
                              c[0] = 0.05 + 0.15 * swirl * fade, c[1] = 0.10 + 0.30 * swirl * fade,
                              c[2] = 0.25 + 0.55 * fade, c[3] = 1;
                          }),
                 false);
    WritePicture(bg / "light.tga",
                 Computed(256, 224,
                          [](double u, double v, double* c) {
                              const double dx = u - 0.5, dy = v - 0.5, d = std::sqrt(dx * dx + dy * dy);
                              c[0] = 1, c[1] = 0.97, c[2] = 0.88,
                              c[3] = std::max(0.0, 1 - d * 2) * std::max(0.0, 1 - d * 2);
                          }),
                 true);

    // the main menu and the loading screen
    WritePicture(root / "images" / "menu" / "background.tga", MenuBackground(), false);
    WritePicture(root / "images" / "menu" / "logo.tga", MenuLogo(), true);
    WritePicture(root / "images" / "Loading" / "loading.tga", LoadingPlate(), true);
    WritePicture(root / "images" / "Loading" / "progress.tga", ProgressBar(), false);
    WriteLauncherPictures(root / "images" / "launcher");
}

} // namespace dm::art
