// The control styles (see ArtStyles.h). One look for all of them, the look of the duel
// screen's panel: dark violet-grey stone, a gold rim with a dark outline, a thin bronze
// line inside, and warm gold light for the hovered and default states. Faces leave a
// margin of 4 pixels around the button for the shadow and the default glow, so their
// definitions place them with an offset of 4; spring-menu plates extend above the
// button by the offsets their drawer uses (107, 32 and 33 pixels) for the hanging chains.
#include "ArtStyles.h"

#include "ArtParts.h"
#include "ArtShapes.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace dm::art {
namespace {

constexpr int kFaceMargin = 4;
constexpr int kCapHeight = 10;

[[noreturn]] void Fail(const TArtRecipe& r, const std::string& what) {
    throw TRecipeError("line " + std::to_string(r.line) + ": " + what);
}

[[noreturn]] void BadValue(const TArtRecipe& r, const std::string& key) {
    Fail(r, "bad value \"" + r.Get(key) + "\" for \"" + key + "\"");
}

// The recipe's settings must all be among `known`.
void CheckKeys(const TArtRecipe& r, std::initializer_list<const char*> known) {
    for (const auto& [key, value] : r.settings) {
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            Fail(r, "unknown setting \"" + key + "\"");
    }
}

// `count` whole numbers separated by commas.
std::vector<int> Numbers(const TArtRecipe& r, const char* key, std::size_t count) {
    if (!r.Has(key)) Fail(r, "no \"" + std::string(key) + "\" for \"" + r.card + "\"");
    const std::string text = r.Get(key);
    std::vector<int> values;
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        const std::string part = text.substr(start, comma - start);
        if (part.empty() || part.size() > 4 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            BadValue(r, key);
        values.push_back(std::stoi(part));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count) BadValue(r, key);
    return values;
}

int Number(const TArtRecipe& r, const char* key, int least, int most) {
    const int v = Numbers(r, key, 1)[0];
    if (v < least || v > most) BadValue(r, key);
    return v;
}

// A small gold diamond, the stud of plates and windows.
void Stud(cairo_t* cr, double x, double y, double r) {
    cairo_move_to(cr, x, y - r);
    cairo_line_to(cr, x + r, y);
    cairo_line_to(cr, x, y + r);
    cairo_line_to(cr, x - r, y);
    cairo_close_path(cr);
    Rgb(cr, 0.95, 0.80, 0.45);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.8);
    Rgb(cr, 0.20, 0.12, 0.04);
    cairo_stroke(cr);
}

// A soft shadow under a rounded body, as rings of rising darkness.
void Shadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double depth) {
    for (int i = static_cast<int>(spread); i >= 0; --i) {
        RoundedRect(cr, x - i, y - i, w + 2 * i, h + 2 * i, r + i);
        Rgb(cr, 0, 0, 0, depth / (spread + 1));
        cairo_fill(cr);
    }
}

// A halo fading outwards from a rounded body over `spread` pixels; the body itself stays clear.
void Halo(cairo_t* cr, double x, double y, double w, double h, double r, int spread, double red, double green,
          double blue, double strength) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (int i = spread; i >= 1; --i) {
        const double t = 1.0 - static_cast<double>(i - 1) / spread;
        RoundedRect(cr, x - i, y - i, w + 2 * i, h + 2 * i, r + i);
        RoundedRect(cr, x, y, w, h, r);
        Rgb(cr, red, green, blue, strength * t * t / spread * 2);
        cairo_fill(cr);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// The states of a button face.
enum class TFace { Normal, Over, Down, Disabled };

// Fills and rims a rounded body in the look of a face state.
void FaceBody(cairo_t* cr, double x, double y, double w, double h, double r, TFace state) {
    struct TLook {
        double top[3], bottom[3], rim[3];
        double gloss;
    };
    static const TLook looks[] = {
        {{0.27, 0.22, 0.28}, {0.11, 0.08, 0.12}, {0.80, 0.64, 0.34}, 0.14},
        {{0.46, 0.34, 0.24}, {0.20, 0.13, 0.10}, {1.00, 0.84, 0.48}, 0.20},
        {{0.07, 0.05, 0.08}, {0.17, 0.13, 0.17}, {0.60, 0.46, 0.22}, 0.0},
        {{0.24, 0.24, 0.25}, {0.13, 0.13, 0.14}, {0.44, 0.42, 0.39}, 0.06},
    };
    const TLook& look = looks[static_cast<int>(state)];
    RoundedRect(cr, x - 1, y - 1, w + 2, h + 2, r + 1); // dark outline
    Rgb(cr, 0.05, 0.03, 0.02, 0.95);
    cairo_fill(cr);
    RoundedRect(cr, x, y, w, h, r);
    cairo_pattern_t* fill = cairo_pattern_create_linear(x, y, x, y + h);
    cairo_pattern_add_color_stop_rgb(fill, 0, look.top[0], look.top[1], look.top[2]);
    cairo_pattern_add_color_stop_rgb(fill, 1, look.bottom[0], look.bottom[1], look.bottom[2]);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    if (state == TFace::Over) { // warm light from the middle
        cairo_pattern_t* glow = cairo_pattern_create_radial(x + w / 2, y + h * 0.6, 0, x + w / 2, y + h * 0.6,
                                                            std::max(w, h) * 0.5);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.75, 0.35, 0.30);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.75, 0.35, 0.0);
        RoundedRect(cr, x, y, w, h, r);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    if (look.gloss > 0) { // the light on the upper half
        cairo_pattern_t* gloss = cairo_pattern_create_linear(x, y, x, y + h / 2);
        cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 0.95, 0.85, look.gloss);
        cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 0.95, 0.85, 0);
        RoundedRect(cr, x + 2, y + 2, w - 4, h / 2, std::max(1.0, r - 2));
        cairo_set_source(cr, gloss);
        cairo_fill(cr);
        cairo_pattern_destroy(gloss);
    } else if (state == TFace::Down) { // the shade of a pressed face
        cairo_pattern_t* shade = cairo_pattern_create_linear(x, y, x, y + 6);
        cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.6);
        cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0);
        RoundedRect(cr, x, y, w, h, r);
        cairo_set_source(cr, shade);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
    }
    cairo_set_line_width(cr, 1.5);
    RoundedRect(cr, x + 0.75, y + 0.75, w - 1.5, h - 1.5, r - 0.75);
    Rgb(cr, look.rim[0], look.rim[1], look.rim[2]);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);
    RoundedRect(cr, x + 3.5, y + 3.5, w - 7, h - 7, std::max(1.0, r - 3));
    Rgb(cr, look.rim[0] * 0.55, look.rim[1] * 0.55, look.rim[2] * 0.55, 0.7);
    cairo_stroke(cr);
}

double FaceRadius(int h) {
    return std::min(8.0, h / 4.0);
}

TSurface ButtonFace(int w, int h, TFace state) {
    TSurface s = NewSurface(w + 2 * kFaceMargin, h + 2 * kFaceMargin);
    cairo_t* cr = cairo_create(s.get());
    const double x = kFaceMargin, y = kFaceMargin, r = FaceRadius(h);
    Shadow(cr, x + 1, y + 2, w, h, r, 2, 0.45);
    FaceBody(cr, x, y, w, h, r, state);
    if (w >= 96 && state != TFace::Disabled) { // studs at both ends, clear of the caption
        Stud(cr, x + 8, y + h / 2.0, 2.5);
        Stud(cr, x + w - 8, y + h / 2.0, 2.5);
    }
    cairo_destroy(cr);
    return s;
}

// The focus mark, drawn over the face: a pale ring just inside the rim.
TSurface FocusRing(int w, int h) {
    TSurface s = NewSurface(w + 2 * kFaceMargin, h + 2 * kFaceMargin);
    cairo_t* cr = cairo_create(s.get());
    const double r = FaceRadius(h);
    RoundedRect(cr, kFaceMargin + 2.5, kFaceMargin + 2.5, w - 5, h - 5, std::max(1.0, r - 2));
    cairo_set_line_width(cr, 1.2);
    Rgb(cr, 1.0, 0.93, 0.70, 0.85);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// The default button's mark, drawn over the face: a gold glow around it.
TSurface DefaultGlow(int w, int h) {
    TSurface s = NewSurface(w + 2 * kFaceMargin, h + 2 * kFaceMargin);
    cairo_t* cr = cairo_create(s.get());
    const double r = FaceRadius(h);
    Halo(cr, kFaceMargin, kFaceMargin, w, h, r, kFaceMargin, 1.0, 0.78, 0.30, 0.9);
    RoundedRect(cr, kFaceMargin - 0.5, kFaceMargin - 0.5, w + 1, h + 1, r + 0.5);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 1.0, 0.86, 0.45);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// The box of a switch button: empty, hovered, switched on (a gold tick), disabled.
TSurface CheckBox(int size, TFace state) {
    TSurface s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s.get());
    const double inner = size - 2;
    RoundedRect(cr, 1, 1, inner, inner, 3);
    cairo_pattern_t* well = cairo_pattern_create_linear(0, 1, 0, size - 1);
    cairo_pattern_add_color_stop_rgb(well, 0, 0.05, 0.04, 0.06);
    cairo_pattern_add_color_stop_rgb(well, 1, 0.15, 0.12, 0.16);
    cairo_set_source(cr, well);
    cairo_fill(cr);
    cairo_pattern_destroy(well);
    if (state == TFace::Over) Halo(cr, 4, 4, size - 8, size - 8, 2, 3, 1.0, 0.8, 0.4, 0.8);
    RoundedRect(cr, 1, 1, inner, inner, 3);
    cairo_set_line_width(cr, state == TFace::Over ? 2 : 1.5);
    if (state == TFace::Disabled)
        Rgb(cr, 0.44, 0.42, 0.39);
    else if (state == TFace::Over)
        Rgb(cr, 1.0, 0.86, 0.5);
    else
        Rgb(cr, 0.80, 0.64, 0.34);
    cairo_stroke(cr);
    if (state == TFace::Down) {
        const double u = size / 20.0;
        cairo_move_to(cr, 5 * u, 10.5 * u);
        cairo_line_to(cr, 8.5 * u, 14 * u);
        cairo_line_to(cr, 15 * u, 5.5 * u);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 4 * u);
        Rgb(cr, 0.12, 0.07, 0.02);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 2.4 * u);
        Rgb(cr, 1.0, 0.86, 0.42);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return s;
}

// The frame of an edit box: a dark well sunk into a gold rim; the text is drawn over it.
TSurface EditFrame(int w, int h) {
    TSurface s = NewSurface(w + 2 * kFaceMargin, h + 2 * kFaceMargin);
    cairo_t* cr = cairo_create(s.get());
    const double x = kFaceMargin, y = kFaceMargin, r = std::min(5.0, h / 4.0);
    RoundedRect(cr, x - 2, y - 2, w + 4, h + 4, r + 2);
    Rgb(cr, 0.05, 0.03, 0.02, 0.9);
    cairo_fill(cr);
    RoundedRect(cr, x, y, w, h, r);
    cairo_pattern_t* well = cairo_pattern_create_linear(x, y, x, y + h);
    cairo_pattern_add_color_stop_rgb(well, 0, 0.03, 0.02, 0.04);
    cairo_pattern_add_color_stop_rgb(well, 0.3, 0.07, 0.06, 0.08);
    cairo_pattern_add_color_stop_rgb(well, 1, 0.11, 0.09, 0.12);
    cairo_set_source(cr, well);
    cairo_fill(cr);
    cairo_pattern_destroy(well);
    RoundedRect(cr, x - 1.25, y - 1.25, w + 2.5, h + 2.5, r + 1.25);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 0.80, 0.64, 0.34);
    cairo_stroke(cr);
    cairo_move_to(cr, x + r, y + h - 0.5); // the light catching the well's lower lip
    cairo_line_to(cr, x + w - r, y + h - 0.5);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 0.50, 0.40, 0.22, 0.6);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// The gold of a scroll-bar thumb: rounded across, brightest a little left of the middle.
cairo_pattern_t* ThumbMetal(int w) {
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.30, 0.20, 0.08);
    cairo_pattern_add_color_stop_rgb(metal, 0.4, 0.86, 0.70, 0.38);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.36, 0.25, 0.10);
    return metal;
}

// The thumb's body, repeated along its length: grip grooves every 8 pixels, so any
// height that is a multiple of 8 repeats without a seam.
TSurface ScrollTexture(int w, int h) {
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    cairo_pattern_t* metal = ThumbMetal(w);
    cairo_set_source(cr, metal);
    cairo_paint(cr);
    cairo_pattern_destroy(metal);
    cairo_set_line_width(cr, 1);
    for (int y = 0; y < h; y += 8) {
        cairo_move_to(cr, 3, y + 3.5);
        cairo_line_to(cr, w - 3, y + 3.5);
        Rgb(cr, 0.14, 0.09, 0.03, 0.55);
        cairo_stroke(cr);
        cairo_move_to(cr, 3, y + 4.5);
        cairo_line_to(cr, w - 3, y + 4.5);
        Rgb(cr, 1.0, 0.92, 0.70, 0.35);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 0.5, -1, w - 1, h + 2); // the dark sides
    Rgb(cr, 0.10, 0.06, 0.02);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// The rounded end of the thumb, above (top) or below it.
TSurface ScrollCap(int w, bool top) {
    TSurface s = NewSurface(w, kCapHeight);
    cairo_t* cr = cairo_create(s.get());
    if (!top) { // paint the top cap upside down
        cairo_translate(cr, 0, kCapHeight);
        cairo_scale(cr, 1, -1);
    }
    const double r = std::min(w / 2.0, 6.0);
    cairo_new_path(cr);
    cairo_move_to(cr, 0.5, kCapHeight + 1);
    cairo_arc(cr, 0.5 + r, 0.5 + r, r, kPi, 1.5 * kPi);
    cairo_arc(cr, w - 0.5 - r, 0.5 + r, r, 1.5 * kPi, 2 * kPi);
    cairo_line_to(cr, w - 0.5, kCapHeight + 1);
    cairo_pattern_t* metal = ThumbMetal(w);
    cairo_set_source(cr, metal);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(metal);
    Rgb(cr, 0.10, 0.06, 0.02);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Stud(cr, w / 2.0, kCapHeight * 0.55, 2);
    cairo_destroy(cr);
    return s;
}

// A chain of oval links hanging from (x, y0) down to y1.
void Chain(cairo_t* cr, double x, double y0, double y1) {
    cairo_set_line_width(cr, 1.6);
    int i = 0;
    for (double y = y0; y < y1 - 2; y += 6, ++i) {
        cairo_save(cr);
        cairo_translate(cr, x, y + 4);
        cairo_scale(cr, i % 2 ? 1.2 : 3.0, 4.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        Rgb(cr, 0.10, 0.06, 0.02);
        cairo_set_line_width(cr, 2.8);
        cairo_stroke_preserve(cr);
        Rgb(cr, 0.85, 0.68, 0.36);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
    }
}

// Where a spring-menu plate hangs: the first carries the crest, the last a pendant.
enum class TPlace { First, Middle, Last };

// A spring-menu button: the plate where the button is, chains up to the one above
// (or to the crest for the first), and for the last a pendant below.
TSurface MenuPlate(int w, int h, TPlace place) {
    const int left = place == TPlace::First ? 18 : place == TPlace::Last ? 9 : 8;
    const int top = place == TPlace::First ? 107 : place == TPlace::Last ? 33 : 32;
    const int below = place == TPlace::Last ? 40 : 10;
    const int pw = w + 2 * left, ph = top + h + below;
    TSurface s = NewSurface(pw, ph);
    cairo_t* cr = cairo_create(s.get());
    const double cx = pw / 2.0, r = std::min(12.0, h / 3.0);
    const double chainTop = place == TPlace::First ? 70 : 0;
    Chain(cr, left + 28, chainTop, top);
    Chain(cr, left + w - 28, chainTop, top);
    if (place == TPlace::First) {
        // the bar the column hangs from, with a sun crest above it
        RoundedRect(cr, 4, 64, pw - 8, 10, 5);
        cairo_pattern_t* bar = cairo_pattern_create_linear(0, 64, 0, 74);
        cairo_pattern_add_color_stop_rgb(bar, 0, 0.95, 0.80, 0.45);
        cairo_pattern_add_color_stop_rgb(bar, 1, 0.45, 0.30, 0.10);
        cairo_set_source(cr, bar);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(bar);
        Rgb(cr, 0.12, 0.07, 0.02);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        Stud(cr, 8, 69, 5);
        Stud(cr, pw - 8, 69, 5);
        cairo_arc(cr, cx, 34, 29, 0, 2 * kPi);
        Rgb(cr, 0, 0, 0, 0.45);
        cairo_fill(cr);
        StarPath(cr, cx, 34, 8, 30, 14, -kPi / 2);
        Rgb(cr, 0.12, 0.07, 0.02);
        cairo_fill(cr);
        StarPath(cr, cx, 34, 8, 27, 12.5, -kPi / 2);
        cairo_pattern_t* sun = cairo_pattern_create_radial(cx - 6, 28, 2, cx, 34, 28);
        cairo_pattern_add_color_stop_rgb(sun, 0, 1.0, 0.95, 0.70);
        cairo_pattern_add_color_stop_rgb(sun, 1, 0.70, 0.50, 0.18);
        cairo_set_source(cr, sun);
        cairo_fill(cr);
        cairo_pattern_destroy(sun);
        cairo_arc(cr, cx, 34, 11, 0, 2 * kPi);
        Rgb(cr, 0.22, 0.17, 0.25);
        cairo_fill_preserve(cr);
        Rgb(cr, 0.12, 0.07, 0.02);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        StarPath(cr, cx, 34, 4, 8, 2.5);
        Rgb(cr, 1.0, 0.9, 0.6);
        cairo_fill(cr);
        cairo_move_to(cr, cx, 64); // the crest's stem
        cairo_line_to(cr, cx, 58);
        cairo_set_line_width(cr, 4);
        Rgb(cr, 0.75, 0.58, 0.28);
        cairo_stroke(cr);
    }
    if (place == TPlace::Last) { // a gem hanging under the middle
        const double y0 = top + h;
        cairo_move_to(cr, cx, y0);
        cairo_line_to(cr, cx, y0 + 12);
        cairo_set_line_width(cr, 2);
        Rgb(cr, 0.80, 0.64, 0.34);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, y0 + 10);
        cairo_line_to(cr, cx + 9, y0 + 21);
        cairo_line_to(cr, cx, y0 + 37);
        cairo_line_to(cr, cx - 9, y0 + 21);
        cairo_close_path(cr);
        cairo_pattern_t* gem = cairo_pattern_create_linear(cx - 9, y0 + 10, cx + 9, y0 + 37);
        cairo_pattern_add_color_stop_rgb(gem, 0, 1.0, 0.90, 0.60);
        cairo_pattern_add_color_stop_rgb(gem, 1, 0.55, 0.36, 0.12);
        cairo_set_source(cr, gem);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(gem);
        Rgb(cr, 0.12, 0.07, 0.02);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    Shadow(cr, left + 2, top + 3, w, h, r, 4, 0.55);
    FaceBody(cr, left, top, w, h, r, TFace::Normal);
    Stud(cr, left + 12, top + h / 2.0, 4);
    Stud(cr, left + w - 12, top + h / 2.0, 4);
    cairo_destroy(cr);
    return s;
}

// The light over a hovered menu plate, 10 pixels beyond it on every side.
TSurface MenuGlow(int w, int h) {
    constexpr int kReach = 10;
    TSurface s = NewSurface(w + 2 * kReach, h + 2 * kReach);
    cairo_t* cr = cairo_create(s.get());
    const double r = std::min(12.0, h / 3.0);
    Halo(cr, kReach, kReach, w, h, r, kReach, 1.0, 0.80, 0.40, 1.0);
    RoundedRect(cr, kReach, kReach, w, h, r);
    cairo_pattern_t* wash = cairo_pattern_create_radial(kReach + w / 2.0, kReach + h / 2.0, 0,
                                                        kReach + w / 2.0, kReach + h / 2.0, w / 2.0);
    cairo_pattern_add_color_stop_rgba(wash, 0, 1.0, 0.85, 0.5, 0.35);
    cairo_pattern_add_color_stop_rgba(wash, 1, 1.0, 0.85, 0.5, 0.08);
    cairo_set_source(cr, wash);
    cairo_fill(cr);
    cairo_pattern_destroy(wash);
    RoundedRect(cr, kReach + 0.5, kReach + 0.5, w - 1, h - 1, r);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 1.0, 0.92, 0.65, 0.9);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// The stone plate of a window skin with a double gold rim and corner studs and a crest on
// its top edge. The plate leaves room at the right and bottom for its shadow.
void WindowPlate(cairo_t* cr, int w, int h) {
    constexpr double kShadow = 6, kRadius = 14;
    const double bw = w - 4 - kShadow, bh = h - 4 - kShadow;
    Shadow(cr, 2 + kShadow - 2, 2 + kShadow - 1, bw, bh, kRadius, kShadow - 1, 0.5);
    RoundedRect(cr, 1, 1, bw + 2, bh + 2, kRadius + 1);
    Rgb(cr, 0.05, 0.03, 0.02);
    cairo_fill(cr);
    Plate(cr, 2, 2, bw, bh, kRadius);
    cairo_save(cr);
    RoundedRect(cr, 6, 6, bw - 8, bh - 8, kRadius - 4);
    cairo_clip(cr);
    Grain(cr, w, h);
    cairo_restore(cr);
    RoundedRect(cr, 9.5, 9.5, bw - 15, bh - 15, kRadius - 7);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 0.80, 0.64, 0.34, 0.9);
    cairo_stroke(cr);
    for (const double x : {16.0, 2 + bw - 14})
        for (const double y : {16.0, 2 + bh - 14}) Stud(cr, x, y, 3.5);
    // the crest: a gem set in the top rim
    const double cx = 2 + bw / 2;
    cairo_move_to(cr, cx - 28, 2);
    cairo_curve_to(cr, cx - 14, 2, cx - 12, 14, cx, 14);
    cairo_curve_to(cr, cx + 12, 14, cx + 14, 2, cx + 28, 2);
    cairo_close_path(cr);
    Rgb(cr, 0.80, 0.64, 0.34);
    cairo_fill_preserve(cr);
    Rgb(cr, 0.12, 0.07, 0.02);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Stud(cr, cx, 7, 4.5);
}

// A window skin: the plate, a darker panel behind the text lines, and optionally a round
// well for an animation.
TSurface WindowSkin(int w, int h, const std::vector<int>& text, const std::vector<int>& well) {
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    WindowPlate(cr, w, h);
    // the panel behind the text lines
    RoundedRect(cr, text[0], text[1], text[2], text[3], 6);
    Rgb(cr, 0.03, 0.02, 0.04, 0.55);
    cairo_fill_preserve(cr);
    Rgb(cr, 0.45, 0.34, 0.18, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (!well.empty()) {
        const double wx = well[0] + well[2] / 2.0, wy = well[1] + well[2] / 2.0, wr = well[2] / 2.0;
        cairo_arc(cr, wx, wy, wr + 2, 0, 2 * kPi);
        Rgb(cr, 0.05, 0.03, 0.02);
        cairo_fill(cr);
        cairo_pattern_t* hollow = cairo_pattern_create_radial(wx, wy - wr * 0.3, 0, wx, wy, wr);
        cairo_pattern_add_color_stop_rgb(hollow, 0, 0.16, 0.12, 0.20);
        cairo_pattern_add_color_stop_rgb(hollow, 1, 0.03, 0.02, 0.04);
        cairo_arc(cr, wx, wy, wr, 0, 2 * kPi);
        cairo_set_source(cr, hollow);
        cairo_fill(cr);
        cairo_pattern_destroy(hollow);
        cairo_arc(cr, wx, wy, wr + 0.5, 0, 2 * kPi);
        Rgb(cr, 0.80, 0.64, 0.34);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return s;
}

// A book skin: the plate holding two facing parchment pages, the left one at page, the
// right one its mirror image about the plate's middle, each page darkening towards the
// spine between them.
TSurface BookSkin(int w, int h, const std::vector<int>& page) {
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    WindowPlate(cr, w, h);
    const double x = page[0], y = page[1], pw = page[2], ph = page[3];
    const double spine = w / 2.0;
    // the leather the pages lie on, showing as a thin margin and the spine
    RoundedRect(cr, x - 5, y - 4, w - 2 * x + 10, ph + 8, 6);
    Rgb(cr, 0.22, 0.10, 0.06);
    cairo_fill(cr);
    for (const bool left : {true, false}) {
        const double px = left ? x : w - x - pw;
        RoundedRect(cr, px, y, pw, ph, 3);
        cairo_pattern_t* paper = cairo_pattern_create_linear(left ? px : px + pw, 0, left ? px + pw : px, 0);
        cairo_pattern_add_color_stop_rgb(paper, 0, 0.93, 0.88, 0.76);
        cairo_pattern_add_color_stop_rgb(paper, 0.82, 0.91, 0.85, 0.71);
        cairo_pattern_add_color_stop_rgb(paper, 1, 0.72, 0.64, 0.50);
        cairo_set_source(cr, paper);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(paper);
        Rgb(cr, 0.55, 0.44, 0.30, 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, spine, y);
    cairo_line_to(cr, spine, y + ph);
    Rgb(cr, 0.30, 0.18, 0.10, 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// A screen's panels: on a transparent picture, one dark well per rectangle with a
// gold rim and corner studs, over a soft shadow, for lists and labels to lie in.
TSurface Wells(int w, int h, const std::vector<int>& areas) {
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    for (std::size_t i = 0; i + 3 < areas.size(); i += 4) {
        const double x = areas[i], y = areas[i + 1], aw = areas[i + 2], ah = areas[i + 3];
        Shadow(cr, x + 3, y + 4, aw, ah, 8, 5, 0.45);
        RoundedRect(cr, x, y, aw, ah, 8);
        Rgb(cr, 0.04, 0.03, 0.05, 0.72);
        cairo_fill(cr);
        RoundedRect(cr, x + 0.5, y + 0.5, aw - 1, ah - 1, 8);
        Rgb(cr, 0.80, 0.64, 0.34, 0.95);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        RoundedRect(cr, x + 4.5, y + 4.5, aw - 9, ah - 9, 5);
        Rgb(cr, 0.45, 0.34, 0.18, 0.7);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (const double sx : {x + 2, x + aw - 2})
            for (const double sy : {y + 2, y + ah - 2}) Stud(cr, sx, sy, 4);
    }
    cairo_destroy(cr);
    return s;
}

// The element strip behind four buttons: a gold-rimmed bar with four sockets, the
// socket `lit` (1..4: fire, water, air, earth) glowing in its element's colour.
TSurface ElementStrip(int w, int h, int lit) {
    static constexpr double kColours[4][3] = {
        {1.0, 0.42, 0.16}, {0.30, 0.62, 1.0}, {0.92, 0.92, 0.70}, {0.45, 0.85, 0.30}};
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    Shadow(cr, 3, 4, w - 6, h - 6, 10, 3, 0.4);
    Plate(cr, 1, 1, w - 6, h - 6, 10);
    const double cell = (w - 6) / 4.0;
    for (int k = 0; k < 4; ++k) {
        const double x = 1 + k * cell + 4, y = 5, cw = cell - 8, ch = h - 14;
        const double* c = kColours[k];
        if (k + 1 == lit) {
            Halo(cr, x, y, cw, ch, 6, 4, c[0], c[1], c[2], 1.0);
            RoundedRect(cr, x, y, cw, ch, 6);
            Rgb(cr, c[0], c[1], c[2], 0.55);
        } else {
            RoundedRect(cr, x, y, cw, ch, 6);
            Rgb(cr, c[0] * 0.25, c[1] * 0.25, c[2] * 0.25, 0.6);
        }
        cairo_fill(cr);
        RoundedRect(cr, x + 0.5, y + 0.5, cw - 1, ch - 1, 6);
        Rgb(cr, 0.80, 0.64, 0.34, k + 1 == lit ? 1.0 : 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return s;
}

// One frame of the waiting animation: eight gold beads around a rune, a light running
// round them once in `frames` frames with a fading tail.
TSurface Spinner(int size, int frame, int frames) {
    TSurface s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s.get());
    const double c = size / 2.0, ring = size * 0.36, bead = size * 0.075;
    const double head = 2 * kPi * frame / frames;
    cairo_arc(cr, c, c, ring, 0, 2 * kPi);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 0.45, 0.34, 0.18, 0.9);
    cairo_stroke(cr);
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * kPi * i / 8 - kPi / 2;
        // how far this bead lies behind the running light, 0..1
        const double behind = std::fmod(head - (a + kPi / 2) + 4 * kPi, 2 * kPi) / (2 * kPi);
        const double lit = std::pow(1 - behind, 3);
        const double x = c + ring * std::cos(a), y = c + ring * std::sin(a);
        if (lit > 0.05) {
            cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, bead * 3);
            cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.85, 0.45, 0.8 * lit);
            cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.85, 0.45, 0);
            cairo_set_source(cr, glow);
            cairo_arc(cr, x, y, bead * 3, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
        }
        cairo_arc(cr, x, y, bead, 0, 2 * kPi);
        Rgb(cr, 0.45 + 0.55 * lit, 0.33 + 0.57 * lit, 0.16 + 0.5 * lit);
        cairo_fill_preserve(cr);
        Rgb(cr, 0.12, 0.07, 0.02);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    // the rune in the middle turns slowly against the light
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, -head / 4);
    StarPath(cr, 0, 0, 4, size * 0.17, size * 0.05);
    cairo_restore(cr);
    Rgb(cr, 0.95, 0.82, 0.50);
    cairo_fill_preserve(cr);
    Rgb(cr, 0.12, 0.07, 0.02);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

void Add(std::vector<TStylePicture>& out, const std::string& name, TSurface surface) {
    out.push_back({name, std::move(surface)});
}

void PaintOne(const TArtRecipe& r, std::vector<TStylePicture>& out) {
    const std::string& name = r.card;
    if (r.motif == "faces") {
        CheckKeys(r, {"width", "height"});
        const int w = Number(r, "width", 16, 512), h = Number(r, "height", 12, 128);
        Add(out, name, ButtonFace(w, h, TFace::Normal));
        Add(out, name + "_over", ButtonFace(w, h, TFace::Over));
        Add(out, name + "_down", ButtonFace(w, h, TFace::Down));
        Add(out, name + "_disabled", ButtonFace(w, h, TFace::Disabled));
        Add(out, name + "_focused", FocusRing(w, h));
        Add(out, name + "_default", DefaultGlow(w, h));
    } else if (r.motif == "checkbox") {
        CheckKeys(r, {"size"});
        const int size = Number(r, "size", 10, 64);
        Add(out, name, CheckBox(size, TFace::Normal));
        Add(out, name + "_over", CheckBox(size, TFace::Over));
        Add(out, name + "_on", CheckBox(size, TFace::Down));
        Add(out, name + "_disabled", CheckBox(size, TFace::Disabled));
    } else if (r.motif == "editbox") {
        CheckKeys(r, {"width", "height"});
        Add(out, name, EditFrame(Number(r, "width", 16, 1000), Number(r, "height", 12, 128)));
    } else if (r.motif == "scrolltex") {
        CheckKeys(r, {"width", "height"});
        const int h = Number(r, "height", 8, 512);
        if (h % 8 != 0) BadValue(r, "height");
        Add(out, name, ScrollTexture(Number(r, "width", 8, 64), h));
    } else if (r.motif == "scrollcap") {
        CheckKeys(r, {"width", "end"});
        const std::string end = r.Get("end");
        if (end != "top" && end != "bottom") BadValue(r, "end");
        Add(out, name, ScrollCap(Number(r, "width", 8, 64), end == "top"));
    } else if (r.motif == "menuplate") {
        CheckKeys(r, {"width", "height", "place"});
        const std::string place = r.Get("place");
        if (place != "first" && place != "middle" && place != "last") BadValue(r, "place");
        Add(out, name,
            MenuPlate(Number(r, "width", 64, 600), Number(r, "height", 24, 128),
                      place == "first"  ? TPlace::First
                      : place == "last" ? TPlace::Last
                                        : TPlace::Middle));
    } else if (r.motif == "menuglow") {
        CheckKeys(r, {"width", "height"});
        Add(out, name, MenuGlow(Number(r, "width", 16, 600), Number(r, "height", 12, 128)));
    } else if (r.motif == "spinner") {
        CheckKeys(r, {"size", "frames"});
        const int size = Number(r, "size", 16, 256), frames = Number(r, "frames", 2, 60);
        for (int k = 1; k <= frames; ++k)
            Add(out, name + "/" + std::to_string(k), Spinner(size, k - 1, frames));
    } else if (r.motif == "window") {
        CheckKeys(r, {"width", "height", "text", "well"});
        const int w = Number(r, "width", 64, 1024), h = Number(r, "height", 64, 768);
        const std::vector<int> text = Numbers(r, "text", 4);
        const std::vector<int> well = r.Has("well") ? Numbers(r, "well", 3) : std::vector<int>{};
        if (text[0] + text[2] > w || text[1] + text[3] > h ||
            (!well.empty() && (well[0] + well[2] > w || well[1] + well[2] > h)))
            Fail(r, "\"" + name + "\" has a panel outside the window");
        Add(out, name, WindowSkin(w, h, text, well));
    } else if (r.motif == "book") {
        CheckKeys(r, {"width", "height", "page"});
        const int w = Number(r, "width", 64, 1024), h = Number(r, "height", 64, 768);
        const std::vector<int> page = Numbers(r, "page", 4);
        if (page[0] < 8 || 2 * (page[0] + page[2]) > w || page[1] < 8 || page[1] + page[3] + 8 > h)
            Fail(r, "\"" + name + "\" has a page outside the window or across its middle");
        Add(out, name, BookSkin(w, h, page));
    } else if (r.motif == "wells") {
        CheckKeys(r, {"width", "height", "areas"});
        const int w = Number(r, "width", 64, 1024), h = Number(r, "height", 64, 768);
        const std::vector<int> areas = Numbers(r, "areas", 16);
        for (std::size_t i = 0; i < areas.size(); i += 4)
            if (areas[i] + areas[i + 2] > w || areas[i + 1] + areas[i + 3] > h)
                Fail(r, "\"" + name + "\" has a well outside the picture");
        Add(out, name, Wells(w, h, areas));
    } else if (r.motif == "strip") {
        CheckKeys(r, {"width", "height", "lit"});
        Add(out, name,
            ElementStrip(Number(r, "width", 64, 1024), Number(r, "height", 24, 128), Number(r, "lit", 1, 4)));
    } else {
        Fail(r, "\"" + r.motif + "\" is not a kind of style picture");
    }
}

} // namespace

std::vector<TStylePicture> PaintStylePictures(const std::vector<TArtRecipe>& recipes) {
    std::vector<TStylePicture> pictures;
    for (const TArtRecipe& r : recipes) PaintOne(r, pictures);
    std::set<std::string> names;
    for (const TStylePicture& p : pictures) {
        if (!names.insert(p.name).second) throw TRecipeError("\"" + p.name + "\" is painted twice");
    }
    return pictures;
}

void WriteStylePictures(const std::filesystem::path& root, const std::vector<TStylePicture>& pictures) {
    for (const TStylePicture& p : pictures)
        WritePicture(root / "images" / (p.name + ".tga"), p.surface, true);
}

} // namespace dm::art
