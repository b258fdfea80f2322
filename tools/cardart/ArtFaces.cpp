// Painting the portraits (see ArtFaces.h). The picture is laid out in its own pixels:
// the head centred near (60, 52), the shoulders filling the bottom edge. Parts are
// painted back to front: backdrop, wings and gear behind, long hair, shoulders and
// outfit, ears, head, face, beard, hair, headwear, vignette. Every shape is filled
// and then outlined in a dark ink, so the portrait stays readable when drawn small.
#include "ArtFaces.h"

#include "ArtShapes.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace dm::art {
namespace {

// The dark ink that outlines every filled shape.
constexpr TRgb kInk{0.13, 0.09, 0.10};
constexpr TRgb kWhite{1, 1, 1};
constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kGoldTrim{0.95, 0.76, 0.28};
// The default outline width, in picture pixels.
constexpr double kInkWidth = 1.3;

// Fills the current path with a top-lit gradient of c and outlines it in ink.
void Shade(cairo_t* cr, TRgb c, double top, double bottom, double ink = kInkWidth) {
    // The gradient runs straight down from top to bottom in picture pixels: c mixed with white at
    // 0, plain c at 0.55 and c mixed with black at 1, which gives each shape light from above.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, bottom);
    Stop(p, 0, Mix(c, kWhite, 0.22));
    Stop(p, 0.55, c);
    Stop(p, 1, Mix(c, kBlack, 0.32));
    cairo_set_source(cr, p);
    // The fill keeps the path so the outline can stroke the same shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    if (ink > 0) {
        cairo_set_line_width(cr, ink);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        Source(cr, kInk);
        cairo_stroke(cr);
    } else {
        // With no ink, the path kept by the fill is dropped; otherwise it would join the next
        // shape's path.
        cairo_new_path(cr);
    }
}

// Builds a unit circle under a scaled matrix; after the restore the path keeps its ellipse shape
// while later strokes use the unscaled matrix. The new sub-path stops a line being drawn from the
// current point to the arc.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Strokes and consumes the current path with round caps.
void Stroke(cairo_t* cr, TRgb c, double width, double alpha = 1) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Source(cr, c, alpha);
    cairo_stroke(cr);
}

// ---- the vocabulary ----

using TPalette = std::map<std::string, TRgb, std::less<>>;

// The skin colour by name; the people's default skins all appear here, and a skin= setting is
// checked against this table before painting.
const TPalette& Skins() {
    static const TPalette skins = {
        {"fair", {0.98, 0.85, 0.74}},  {"rosy", {0.96, 0.76, 0.68}},  {"tan", {0.86, 0.64, 0.46}},
        {"brown", {0.64, 0.44, 0.30}}, {"dark", {0.44, 0.29, 0.20}},  {"green", {0.50, 0.70, 0.34}},
        {"olive", {0.66, 0.72, 0.40}}, {"grey", {0.66, 0.68, 0.72}},  {"teal", {0.48, 0.76, 0.78}},
        {"blue", {0.58, 0.70, 0.94}},  {"lilac", {0.80, 0.70, 0.92}},
    };
    return skins;
}

// Hair, eyes, outfits and gems all take these colours.
const TPalette& Colours() {
    // Colour() looks names up here with at(), which throws std::out_of_range for a name not
    // listed, so CheckFaceRecipe checks each colour setting first.
    static const TPalette colours = {
        {"black", {0.16, 0.13, 0.14}},   {"brown", {0.42, 0.26, 0.13}},   {"auburn", {0.62, 0.26, 0.12}},
        {"red", {0.80, 0.22, 0.14}},     {"orange", {0.96, 0.52, 0.16}},  {"blond", {0.94, 0.80, 0.42}},
        {"gold", {0.95, 0.76, 0.28}},    {"white", {0.94, 0.94, 0.96}},   {"grey", {0.62, 0.62, 0.64}},
        {"silver", {0.78, 0.82, 0.88}},  {"green", {0.30, 0.64, 0.26}},   {"teal", {0.16, 0.62, 0.60}},
        {"blue", {0.26, 0.44, 0.88}},    {"navy", {0.14, 0.20, 0.46}},    {"violet", {0.56, 0.32, 0.82}},
        {"pink", {0.94, 0.50, 0.70}},    {"cyan", {0.40, 0.84, 0.94}},    {"purple", {0.40, 0.16, 0.44}},
        {"steel", {0.56, 0.60, 0.66}},   {"leather", {0.50, 0.32, 0.18}}, {"moss", {0.36, 0.46, 0.22}},
        {"crimson", {0.56, 0.08, 0.14}},
    };
    return colours;
}

// Head half-sizes, ears and features of each people.
struct TPeople {
    // Half-width and half-height of the head; shoulders scales the 54-pixel half-width of the
    // body.
    double headW, headH, shoulders;
    std::string_view ears;           // round pointed long big fins
    std::string_view skin, features; // t tusks, n big nose, w wings, e big eyes
};

// Each people's head size, shoulder scale, ears, default skin and features; the motif must name
// one of these.
const std::map<std::string, TPeople, std::less<>>& Peoples() {
    static const std::map<std::string, TPeople, std::less<>> peoples = {
        {"human", {21, 26, 1.0, "round", "fair", ""}},    {"elf", {19, 27, 0.9, "long", "fair", ""}},
        {"dwarf", {23, 24, 1.2, "round", "rosy", "n"}},   {"orc", {24, 25, 1.25, "pointed", "green", "t"}},
        {"goblin", {21, 21, 0.85, "big", "olive", "ne"}}, {"halfling", {21, 23, 0.9, "pointed", "rosy", "e"}},
        {"merfolk", {20, 26, 1.0, "fins", "teal", ""}},   {"faerie", {18, 23, 0.8, "pointed", "lilac", "we"}},
    };
    return peoples;
}

// The allowed values of each setting; CheckIn rejects any other value that is not empty.
const std::set<std::string, std::less<>> kHairStyles = {"short",  "long",   "bald",  "bun",
                                                        "braids", "mohawk", "curly", "tail"};
const std::set<std::string, std::less<>> kBeards = {"short", "long", "braided", "stubble", "moustache"};
const std::set<std::string, std::less<>> kHeadwear = {"hood",    "helm",  "hat",    "crown",
                                                      "circlet", "horns", "bandana"};
const std::set<std::string, std::less<>> kOutfits = {"robe", "armour", "leather", "scales", "cloak"};
const std::set<std::string, std::less<>> kGear = {"staff", "sword", "bow", "axe", "trident", "orb"};
const std::set<std::string, std::less<>> kMouths = {"smile", "grin", "calm", "smirk"};
// Flags are settings whose only value is "yes".
const std::set<std::string, std::less<>> kFlags = {"freckles", "scar", "earring", "shadow", "glow"};
// Elements map to 1 to 4; PaintBackdrop chooses its signs by the number, and ElementLight takes it
// too.
const std::map<std::string, int, std::less<>> kElements = {
    {"fire", 1}, {"water", 2}, {"air", 3}, {"earth", 4}};

// Uses the key's value or the fallback; at() throws for a name that is not a colour, and an empty
// fallback only works when the key is present.
TRgb Colour(const TArtRecipe& r, std::string_view key, std::string_view fallback) {
    return Colours().at(r.Get(key, fallback));
}

// ---- the layout of one portrait ----

struct TFace {
    // Holds a reference, so a face must not outlive the recipe it was built from.
    const TArtRecipe& r;
    TPeople people;
    TRgb skin, hair, eyes, outfit, trim, light;
    double cx = 60, cy = 52; // centre of the head
    double w, h;             // head half-sizes

    // The chin is the bottom of the head, h below its centre.
    double Chin() const { return cy + h; }
    double Brow() const { return cy - h * 0.05; }
};

// Paints a vertical gradient of the element's light darkened over the whole picture, then a halo 4
// px above the head centre that fades from 0.75 alpha at radius 6 to nothing at 62, then seven
// signs of the element.
void PaintBackdrop(cairo_t* cr, const TFace& f, int element) {
    const TRgb light = f.light;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kFaceSize);
    Stop(sky, 0, Mix(light, kBlack, 0.78));
    Stop(sky, 1, Mix(light, kBlack, 0.45));
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // a halo of the element behind the head
    cairo_pattern_t* halo = cairo_pattern_create_radial(f.cx, f.cy - 4, 6, f.cx, f.cy - 4, 62);
    Stop(halo, 0, light, 0.75);
    Stop(halo, 1, light, 0);
    cairo_set_source(cr, halo);
    cairo_paint(cr);
    cairo_pattern_destroy(halo);
    // a few signs of the element, at places fixed per element
    cairo_save(cr);
    Source(cr, Mix(light, kWhite, 0.4), 0.35);
    for (int i = 0; i < 7; ++i) {
        // Positions come from fixed arithmetic, so every portrait of an element puts its signs in
        // the same places; for element 1, sign 0 lands at (21, 19) and sign 1 at (58, 72).
        const double x = 10 + ((i * 37 + element * 11) % 100), y = 12 + ((i * 53 + element * 7) % 70);
        if (element == 1) { // embers
            Ellipse(cr, x, y, 1.6, 2.4);
        } else if (element == 2) { // bubbles
            // Bubbles and wisps stroke their own paths and continue, so they skip the shared fill
            // at the end of the loop, which only embers and leaves reach.
            Ellipse(cr, x, y, 3, 3);
            Stroke(cr, Mix(light, kWhite, 0.5), 1, 0.45);
            continue;
        } else if (element == 3) { // wisps of wind
            cairo_move_to(cr, x - 8, y);
            cairo_curve_to(cr, x - 3, y - 4, x + 3, y + 4, x + 8, y);
            Stroke(cr, kWhite, 1.2, 0.4);
            continue;
        } else { // leaves
            // Each leaf is turned 0.9 radians more than the one before.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, i * 0.9);
            Ellipse(cr, 0, 0, 1.5, 3.5);
            cairo_restore(cr);
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// The same wing path is built on each side of the head at y 96, mirrored by the scale for the left
// wing; it is filled after the restore, so the fill and stroke use the picture's matrix.
void PaintWings(cairo_t* cr, const TFace& f) {
    for (const double s : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, f.cx + s * 14, 96);
        cairo_scale(cr, s, 1);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, 20, -40, 52, -58, 56, -36);
        cairo_curve_to(cr, 58, -18, 30, -6, 0, 0);
        cairo_curve_to(cr, 30, 2, 48, 14, 40, 24);
        cairo_curve_to(cr, 30, 30, 14, 14, 0, 0);
        cairo_restore(cr);
        Source(cr, Mix(f.light, kWhite, 0.6), 0.55);
        cairo_fill_preserve(cr);
        Stroke(cr, Mix(f.light, kInk, 0.5), 1, 0.8);
    }
}

// Gear stands 40 px right of the head centre, or 40 px left for the bow; it is painted before the
// shoulders, which cover its lower part.
void PaintGear(cairo_t* cr, const TFace& f, const std::string& gear) {
    const TRgb wood{0.52, 0.34, 0.18}, metal{0.80, 0.84, 0.90};
    const double x = f.cx + 40 * (gear == "bow" ? -1 : 1);
    // The staff, trident and orb share a 100-pixel pole from y 20; only the trident's pole is
    // metal, tinted 20% with the outfit.
    if (gear == "staff" || gear == "trident" || gear == "orb") {
        cairo_rectangle(cr, x - 2.5, 20, 5, 100);
        Shade(cr, gear == "trident" ? Mix(metal, f.outfit, 0.2) : wood, 20, 120);
        if (gear == "staff") {
            Ellipse(cr, x, 18, 6, 6);
            Shade(cr, Mix(f.light, kWhite, 0.3), 12, 24);
            Ellipse(cr, x - 1.5, 16.5, 1.8, 1.8);
            Source(cr, kWhite, 0.9);
            cairo_fill(cr);
        } else if (gear == "orb") {
            // A soft glow of the element's light, radius 18, goes under the orb itself.
            cairo_pattern_t* glow = cairo_pattern_create_radial(x, 16, 2, x, 16, 18);
            Stop(glow, 0, kWhite, 0.9);
            Stop(glow, 0.4, f.light, 0.6);
            Stop(glow, 1, f.light, 0);
            cairo_set_source(cr, glow);
            cairo_arc(cr, x, 16, 18, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
            Ellipse(cr, x, 16, 7, 7);
            Shade(cr, Mix(f.light, kWhite, 0.2), 9, 23);
        } else {
            // Three prongs 8 px apart; the middle one rises 4 px higher than the others.
            for (const double dx : {-8.0, 0.0, 8.0}) {
                cairo_move_to(cr, x + dx - 2, 30);
                cairo_line_to(cr, x + dx, 12 + (dx == 0 ? -4 : 0));
                cairo_line_to(cr, x + dx + 2, 30);
                cairo_close_path(cr);
                Shade(cr, metal, 10, 30, 1);
            }
            cairo_rectangle(cr, x - 10, 28, 20, 4);
            Shade(cr, metal, 28, 32, 1);
        }
    } else if (gear == "sword") { // the hilt above the shoulder
        // The blade, then the grip, the crossguard and the pommel, painted in that order so each
        // part overlaps the one before.
        cairo_rectangle(cr, x - 2.5, 38, 5, 60);
        Shade(cr, metal, 38, 98, 1);
        cairo_rectangle(cr, x - 3, 18, 6, 18);
        Shade(cr, Colours().at("leather"), 18, 36, 1);
        cairo_rectangle(cr, x - 11, 35, 22, 5);
        Shade(cr, kGoldTrim, 35, 40, 1);
        Ellipse(cr, x, 16, 4, 4);
        Shade(cr, kGoldTrim, 12, 20, 1);
    } else if (gear == "axe") {
        cairo_rectangle(cr, x - 2.5, 22, 5, 98);
        Shade(cr, wood, 22, 120);
        cairo_move_to(cr, x, 26);
        cairo_curve_to(cr, x + 10, 18, x + 18, 16, x + 20, 14);
        cairo_curve_to(cr, x + 24, 26, x + 24, 40, x + 20, 50);
        cairo_curve_to(cr, x + 16, 46, x + 8, 42, x, 40);
        cairo_close_path(cr);
        Shade(cr, metal, 14, 50);
    } else if (gear == "bow") {
        // The bow is stroked twice on the same curve, first wide in ink and then narrower in wood,
        // which gives it an outline; a straight string joins its tips.
        cairo_move_to(cr, x + 6, 14);
        cairo_curve_to(cr, x - 12, 40, x - 12, 80, x + 6, 110);
        Stroke(cr, kInk, 6);
        cairo_move_to(cr, x + 6, 14);
        cairo_curve_to(cr, x - 12, 40, x - 12, 80, x + 6, 110);
        Stroke(cr, wood, 3.5);
        cairo_move_to(cr, x + 6, 14);
        cairo_line_to(cr, x + 6, 110);
        Stroke(cr, Mix(wood, kWhite, 0.6), 0.8);
    }
}

// The head's outline: rounder cheeks above, a jaw towards the chin.
void HeadPath(cairo_t* cr, const TFace& f) {
    // Tusked peoples get a broader jaw, with the lower curves reaching 0.8 of the half-width
    // rather than 0.55.
    const double x = f.cx, y = f.cy, w = f.w, h = f.h;
    const double jaw = f.people.features.find('t') != std::string_view::npos ? 0.8 : 0.55;
    // Four curves: from the crown to the right cheek at 0.05 h above the centre, down to the chin,
    // then the same mirrored back up on the left.
    cairo_move_to(cr, x, y - h);
    cairo_curve_to(cr, x + w * 0.62, y - h, x + w, y - h * 0.6, x + w, y - h * 0.05);
    cairo_curve_to(cr, x + w, y + h * 0.5, x + w * jaw, y + h * 0.92, x, y + h);
    cairo_curve_to(cr, x - w * jaw, y + h * 0.92, x - w, y + h * 0.5, x - w, y - h * 0.05);
    cairo_curve_to(cr, x - w, y - h * 0.6, x - w * 0.62, y - h, x, y - h);
    cairo_close_path(cr);
}

// The body's top sits 12 px below the chin and each edge 54 × shoulders from the centre, so an orc
// at 1.25 reaches 60 ± 67.5; the body starts 2 px below the picture so no outline shows along the
// bottom edge.
void PaintShoulders(cairo_t* cr, const TFace& f, const std::string& outfit) {
    const double s = f.people.shoulders, top = f.Chin() + 12;
    const double left = f.cx - 54 * s, right = f.cx + 54 * s;
    // the neck
    cairo_rectangle(cr, f.cx - f.w * 0.42, f.Chin() - 8, f.w * 0.84, 24);
    // The neck is painted first so the body covers its bottom end.
    Shade(cr, Mix(f.skin, kBlack, 0.2), f.Chin() - 8, f.Chin() + 16);
    // the body
    cairo_move_to(cr, left - 6, kFaceSize + 2);
    cairo_curve_to(cr, left - 4, top + 10, left + 8, top, f.cx - 14, top - 2);
    cairo_line_to(cr, f.cx + 14, top - 2);
    cairo_curve_to(cr, right - 8, top, right + 4, top + 10, right + 6, kFaceSize + 2);
    cairo_close_path(cr);
    Shade(cr, f.outfit, top, kFaceSize);
    // The collar is filled with no outline, and the trim is then stroked 1 px wider along its
    // edges.
    if (outfit == "robe" || outfit == "cloak") { // a V collar lined with trim
        cairo_move_to(cr, f.cx - 16, top - 2);
        cairo_line_to(cr, f.cx, top + 22);
        cairo_line_to(cr, f.cx + 16, top - 2);
        cairo_close_path(cr);
        Shade(cr, Mix(f.skin, kBlack, 0.25), top - 2, top + 22, 0);
        cairo_move_to(cr, f.cx - 17, top - 2);
        cairo_line_to(cr, f.cx, top + 23);
        cairo_line_to(cr, f.cx + 17, top - 2);
        Stroke(cr, f.trim, 3);
        if (outfit == "cloak") { // a clasp on either side
            for (const double side : {-1.0, 1.0}) {
                Ellipse(cr, f.cx + side * 22, top + 6, 4, 4);
                Shade(cr, f.trim, top + 2, top + 10, 1);
            }
        }
    } else if (outfit == "armour") { // a breastplate and pauldrons
        cairo_move_to(cr, f.cx - 24, top + 4);
        cairo_curve_to(cr, f.cx - 20, top + 30, f.cx + 20, top + 30, f.cx + 24, top + 4);
        Stroke(cr, Mix(f.outfit, kBlack, 0.45), 1.2);
        cairo_move_to(cr, f.cx, top + 6);
        cairo_line_to(cr, f.cx, kFaceSize);
        Stroke(cr, Mix(f.outfit, kWhite, 0.4), 1.2);
        for (const double side : {-1.0, 1.0}) {
            // The pauldrons are widened by the shoulder scale, like the body.
            Ellipse(cr, f.cx + side * 38 * s, top + 12, 18 * s, 13);
            Shade(cr, Mix(f.outfit, kWhite, 0.1), top, top + 24);
            Ellipse(cr, f.cx + side * 38 * s, top + 8, 2, 2);
            Source(cr, f.trim);
            cairo_fill(cr);
        }
    } else if (outfit == "leather") { // a strap across the chest
        // The strap is stroked twice, ink then trim, which gives it an outline.
        cairo_move_to(cr, f.cx - 36 * s, top + 2);
        cairo_line_to(cr, f.cx + 30 * s, kFaceSize);
        Stroke(cr, kInk, 8);
        cairo_move_to(cr, f.cx - 36 * s, top + 2);
        cairo_line_to(cr, f.cx + 30 * s, kFaceSize);
        Stroke(cr, Mix(f.trim, kBlack, 0.2), 5.5);
        cairo_rectangle(cr, f.cx - 8, top + 22, 8, 8);
        Shade(cr, kGoldTrim, top + 22, top + 30, 1);
    } else if (outfit == "scales") { // rows of scales
        cairo_save(cr);
        for (int row = 0; row < 4; ++row) {
            for (int i = -6; i <= 6; ++i) {
                const double x = f.cx + i * 9 + (row % 2) * 4.5, y = top + 6 + row * 8;
                // Arcs from 0 to π run through positive y, so each scale is a lower half circle;
                // odd rows shift half a scale across.
                cairo_arc(cr, x, y, 4.5, 0, kPi);
                Stroke(cr, Mix(f.trim, kWhite, 0.3), 1, 0.7);
            }
        }
        cairo_restore(cr);
    }
}

// The ears sit 2 px inside each side of the head and are painted before it, so the head covers
// their inner end; each path is built mirrored and shaded after the restore, so the gradient uses
// picture coordinates.
void PaintEars(cairo_t* cr, const TFace& f) {
    const std::string_view ears = f.people.ears;
    for (const double s : {-1.0, 1.0}) {
        const double x = f.cx + s * (f.w - 2), y = f.cy + 2;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, s, 1);
        if (ears == "round") {
            Ellipse(cr, 1, 0, 5, 7);
        } else if (ears == "pointed" || ears == "long") {
            const double reach = ears == "long" ? 17 : 10, rise = ears == "long" ? 20 : 9;
            cairo_move_to(cr, -2, -6);
            cairo_curve_to(cr, 4, -8, reach * 0.7, -rise * 0.8, reach, -rise);
            cairo_curve_to(cr, reach * 0.6, -rise * 0.2, 8, 6, -1, 8);
            cairo_close_path(cr);
        } else if (ears == "big") {
            cairo_move_to(cr, -2, -7);
            cairo_curve_to(cr, 8, -14, 20, -12, 24, -10);
            cairo_curve_to(cr, 18, -2, 10, 8, -1, 8);
            cairo_close_path(cr);
        } else { // fins
            cairo_move_to(cr, -2, -8);
            cairo_line_to(cr, 14, -16);
            cairo_curve_to(cr, 12, -8, 14, -2, 16, 4);
            cairo_curve_to(cr, 10, 4, 6, 8, -1, 9);
            cairo_close_path(cr);
        }
        cairo_restore(cr);
        // Fins are tinted 35% towards the element's light.
        Shade(cr, ears == "fins" ? Mix(f.skin, f.light, 0.35) : f.skin, y - 20, y + 10);
        if (ears == "fins") {
            // Three ribs per fin, stroked together in one call.
            for (int i = 0; i < 3; ++i) {
                cairo_move_to(cr, x + s * 2, y - 4 + i * 3);
                cairo_line_to(cr, x + s * (12 + i), y - 12 + i * 6);
            }
            Stroke(cr, Mix(f.skin, kInk, 0.5), 0.8);
        }
    }
}

// A radial gradient lit from the upper left of the head, darkening towards its edge.
void PaintHead(cairo_t* cr, const TFace& f) {
    HeadPath(cr, f);
    cairo_pattern_t* p =
        cairo_pattern_create_radial(f.cx - f.w * 0.3, f.cy - f.h * 0.3, 2, f.cx, f.cy, f.h * 1.3);
    Stop(p, 0, Mix(f.skin, kWhite, 0.25));
    Stop(p, 0.6, f.skin);
    Stop(p, 1, Mix(f.skin, kBlack, 0.3));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, kInkWidth);
    Source(cr, kInk);
    cairo_stroke(cr);
}

void PaintFaceFeatures(cairo_t* cr, const TFace& f) {
    const bool bigEyes = f.people.features.find('e') != std::string_view::npos;
    const bool shadow = f.r.Has("shadow");
    // The eyes sit 0.42 of the half-width either side of the centre, so a human at width 21 has
    // eyes at 60 ± 8.82; big-eyed peoples get a radius of 5.2 rather than 4.2.
    const double ey = f.cy + 1, ex = f.w * 0.42, er = bigEyes ? 5.2 : 4.2;
    // With shadow, only a dark wash over the head and two glowing eyes are painted; the early
    // return also leaves out the mouth, tusks, freckles and scar.
    if (shadow) { // the face lost in the dark of a hood: only the eyes glow
        HeadPath(cr, f);
        Source(cr, kBlack, 0.82);
        cairo_fill(cr);
        for (const double s : {-1.0, 1.0}) {
            cairo_pattern_t* g = cairo_pattern_create_radial(f.cx + s * ex, ey, 0, f.cx + s * ex, ey, 8);
            Stop(g, 0, kWhite, 1);
            Stop(g, 0.3, f.eyes, 0.9);
            Stop(g, 1, f.eyes, 0);
            cairo_set_source(cr, g);
            cairo_arc(cr, f.cx + s * ex, ey, 8, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
        return;
    }
    // cheeks
    for (const double s : {-1.0, 1.0}) {
        Ellipse(cr, f.cx + s * f.w * 0.55, f.cy + f.h * 0.32, 4.5, 3);
        Source(cr, {0.95, 0.40, 0.40}, 0.28);
        cairo_fill(cr);
    }
    // eyes: white, iris, pupil, a glint
    for (const double s : {-1.0, 1.0}) {
        const double x = f.cx + s * ex;
        // The white is squashed to 0.78 of its width; the iris and pupil shift 0.3 px outward; the
        // glint sits up and left on both eyes, so the light seems to come from one side.
        Ellipse(cr, x, ey, er, er * 0.78);
        Shade(cr, kWhite, ey - er, ey + er, 1.1);
        Ellipse(cr, x + s * 0.3, ey + 0.3, er * 0.62, er * 0.68);
        // Glow lightens the iris 30% towards white.
        Source(cr, f.r.Has("glow") ? Mix(f.eyes, kWhite, 0.3) : f.eyes);
        cairo_fill(cr);
        Ellipse(cr, x + s * 0.3, ey + 0.4, er * 0.3, er * 0.34);
        Source(cr, kInk);
        cairo_fill(cr);
        Ellipse(cr, x - 1.1, ey - 1.2, er * 0.2, er * 0.2);
        Source(cr, kWhite, 0.95);
        cairo_fill(cr);
        // the brow, raised a little: friendly
        cairo_move_to(cr, x - s * er * 1.1, ey - er * 1.45);
        cairo_curve_to(cr, x - s * er * 0.3, ey - er * 2.0, x + s * er * 0.6, ey - er * 1.9, x + s * er * 1.2,
                       ey - er * 1.4);
        Stroke(cr, Mix(f.hair, kInk, 0.35), 2.0);
    }
    // the nose
    const bool bigNose = f.people.features.find('n') != std::string_view::npos;
    // A big nose is closed and filled; any other nose is a single stroke.
    const double ny = f.cy + f.h * 0.36, nw = bigNose ? 5.5 : 3.2;
    cairo_move_to(cr, f.cx - 0.5, f.cy + 3);
    cairo_curve_to(cr, f.cx - nw * 0.6, ny - 2, f.cx - nw, ny + 1, f.cx - nw * 0.3, ny + 2);
    cairo_curve_to(cr, f.cx, ny + 3, f.cx + nw * 0.6, ny + 2.5, f.cx + nw * 0.8, ny + 1);
    if (bigNose) {
        cairo_close_path(cr);
        Shade(cr, Mix(f.skin, {0.9, 0.4, 0.35}, 0.25), f.cy + 3, ny + 3, 1);
    } else {
        Stroke(cr, Mix(f.skin, kInk, 0.6), 1.1);
    }
    // the mouth
    const std::string mouth = f.r.Get("mouth", "smile");
    const double my = f.cy + f.h * 0.62, mw = f.w * 0.36;
    if (mouth == "grin") {
        cairo_move_to(cr, f.cx - mw, my - 1);
        cairo_curve_to(cr, f.cx - mw * 0.5, my + 7, f.cx + mw * 0.5, my + 7, f.cx + mw, my - 1);
        cairo_close_path(cr);
        Source(cr, {0.45, 0.10, 0.12});
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.1);
        Source(cr, kInk);
        cairo_stroke(cr);
        // A strip of teeth inside the open mouth.
        cairo_rectangle(cr, f.cx - mw * 0.7, my - 0.6, mw * 1.4, 2.2);
        Source(cr, kWhite, 0.95);
        cairo_fill(cr);
    } else if (mouth == "calm") {
        cairo_move_to(cr, f.cx - mw * 0.7, my + 1);
        cairo_curve_to(cr, f.cx - mw * 0.2, my + 2, f.cx + mw * 0.2, my + 2, f.cx + mw * 0.7, my + 1);
        Stroke(cr, Mix(f.skin, kInk, 0.7), 1.4);
    } else if (mouth == "smirk") {
        cairo_move_to(cr, f.cx - mw * 0.7, my + 1.5);
        cairo_curve_to(cr, f.cx - mw * 0.1, my + 3, f.cx + mw * 0.5, my + 2, f.cx + mw * 0.9, my - 2);
        Stroke(cr, Mix(f.skin, kInk, 0.7), 1.5);
    } else {
        cairo_move_to(cr, f.cx - mw, my - 1);
        cairo_curve_to(cr, f.cx - mw * 0.5, my + 5, f.cx + mw * 0.5, my + 5, f.cx + mw, my - 1);
        Stroke(cr, Mix(f.skin, kInk, 0.7), 1.6);
    }
    // Tusks are painted after the mouth so they lie over the lip.
    if (f.people.features.find('t') != std::string_view::npos) { // tusks over the upper lip
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, f.cx + s * mw * 0.95, my + 2);
            cairo_line_to(cr, f.cx + s * mw * 1.1, my - 7);
            cairo_line_to(cr, f.cx + s * mw * 0.55, my + 1);
            cairo_close_path(cr);
            Shade(cr, {0.98, 0.95, 0.84}, my - 7, my + 2, 1);
        }
    }
    if (f.r.Has("freckles")) {
        for (int i = 0; i < 6; ++i) {
            // Freckles 0 to 2 go on the left and 3 to 5 on the right, 3 px apart, with the middle
            // one of each group 2 px lower.
            const double s = i < 3 ? -1 : 1, k = i % 3;
            Ellipse(cr, f.cx + s * (f.w * 0.35 + k * 3), f.cy + f.h * 0.22 + (k == 1 ? 2 : 0), 0.8, 0.8);
            Source(cr, Mix(f.skin, {0.5, 0.25, 0.1}, 0.6));
            cairo_fill(cr);
        }
    }
    if (f.r.Has("scar")) {
        // The scar crosses the eye on the picture's right side.
        cairo_move_to(cr, f.cx + ex + 2, ey - 9);
        cairo_line_to(cr, f.cx + ex - 3, ey + 9);
        Stroke(cr, Mix(f.skin, {0.6, 0.2, 0.2}, 0.6), 1.3);
    }
}

void PaintBeard(cairo_t* cr, const TFace& f, const std::string& beard) {
    const double x = f.cx, my = f.cy + f.h * 0.62, w = f.w;
    const TRgb c = f.hair;
    // Stubble is a translucent band clipped to the head's outline, so it never spills past the
    // face; the return also skips the moustache.
    if (beard == "stubble") {
        HeadPath(cr, f);
        cairo_save(cr);
        cairo_clip(cr);
        cairo_rectangle(cr, x - w, my - 6, 2 * w, 30);
        Source(cr, c, 0.3);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    // Every beard except stubble gets the moustache below; "moustache" alone skips only the beard
    // body.
    if (beard != "moustache") {
        // The beard hangs 10 px below the chin when short, 30 px when long and 26 px otherwise
        // (braided).
        const double drop = beard == "short" ? 10 : beard == "long" ? 30 : 26;
        cairo_move_to(cr, x - w * 0.98, f.cy);
        cairo_curve_to(cr, x - w * 0.95, my + drop * 0.6, x - w * 0.4, f.Chin() + drop * 0.8, x,
                       f.Chin() + drop);
        cairo_curve_to(cr, x + w * 0.4, f.Chin() + drop * 0.8, x + w * 0.95, my + drop * 0.6, x + w * 0.98,
                       f.cy);
        // leave the mouth free
        cairo_curve_to(cr, x + w * 0.8, my + 4, x + w * 0.4, my + 8, x, my + 7);
        cairo_curve_to(cr, x - w * 0.4, my + 8, x - w * 0.8, my + 4, x - w * 0.98, f.cy);
        cairo_close_path(cr);
        Shade(cr, c, f.cy, f.Chin() + drop);
        // Two gold bands 8 px apart, starting 8 px below the chin.
        if (beard == "braided") { // bands on a braid
            for (int i = 0; i < 2; ++i) {
                cairo_rectangle(cr, x - 5, f.Chin() + 8 + i * 8, 10, 3);
                Shade(cr, kGoldTrim, f.Chin(), f.Chin() + 30, 0.8);
            }
        }
    }
    // the moustache
    for (const double s : {-1.0, 1.0}) {
        cairo_move_to(cr, x, my - 4.5);
        cairo_curve_to(cr, x + s * w * 0.3, my - 7, x + s * w * 0.6, my - 4, x + s * w * 0.72, my + 2);
        cairo_curve_to(cr, x + s * w * 0.45, my - 1, x + s * w * 0.2, my - 1.5, x, my - 1.5);
        cairo_close_path(cr);
        Shade(cr, c, my - 7, my + 2, 1);
    }
}

// The hair over the crown: a cap following the head's top, with a fringe.
void HairCapPath(cairo_t* cr, const TFace& f, double fringe) {
    // The cap is 2 px wider and 3 px taller than the head; its lower edge dips to fringe × h above
    // the centre, so 0.6 lifts the fringe higher than 0.5, and its middle point sits 0.05 h above
    // that.
    const double x = f.cx, y = f.cy, w = f.w + 2, h = f.h + 3;
    cairo_move_to(cr, x - w, y + 2);
    cairo_curve_to(cr, x - w - 1, y - h * 0.7, x - w * 0.6, y - h - 1, x, y - h - 1);
    cairo_curve_to(cr, x + w * 0.6, y - h - 1, x + w + 1, y - h * 0.7, x + w, y + 2);
    cairo_curve_to(cr, x + w * 0.8, y - h * fringe, x + w * 0.3, y - h * (fringe - 0.05), x,
                   y - h * (fringe + 0.05));
    cairo_curve_to(cr, x - w * 0.4, y - h * (fringe - 0.12), x - w * 0.8, y - h * fringe, x - w, y + 2);
    cairo_close_path(cr);
}

// Hair that hangs behind the head and over the shoulders.
void PaintHairBack(cairo_t* cr, const TFace& f, const std::string& style) {
    // Long hair and braids hang a panel behind the head down to 52 px below its centre, darkened
    // 20%; a tail hangs on the picture's right side only, and other styles paint nothing here.
    if (style == "long" || style == "braids") {
        const double w = f.w + 6;
        cairo_move_to(cr, f.cx - w, f.cy - 6);
        cairo_curve_to(cr, f.cx - w - 4, f.cy + 30, f.cx - w - 2, f.cy + 44, f.cx - w + 4, f.cy + 52);
        cairo_line_to(cr, f.cx + w - 4, f.cy + 52);
        cairo_curve_to(cr, f.cx + w + 2, f.cy + 44, f.cx + w + 4, f.cy + 30, f.cx + w, f.cy - 6);
        cairo_close_path(cr);
        Shade(cr, Mix(f.hair, kBlack, 0.2), f.cy - 6, f.cy + 52);
    } else if (style == "tail") {
        cairo_move_to(cr, f.cx + f.w - 2, f.cy - f.h * 0.5);
        cairo_curve_to(cr, f.cx + f.w + 16, f.cy - 10, f.cx + f.w + 12, f.cy + 24, f.cx + f.w + 18,
                       f.cy + 40);
        cairo_curve_to(cr, f.cx + f.w + 2, f.cy + 30, f.cx + f.w + 4, f.cy, f.cx + f.w - 6, f.cy - 8);
        cairo_close_path(cr);
        Shade(cr, f.hair, f.cy - 20, f.cy + 40);
    }
}

void PaintHairFront(cairo_t* cr, const TFace& f, const std::string& style) {
    // A bald head gets only a highlight.
    if (style == "bald") {
        Ellipse(cr, f.cx - f.w * 0.35, f.cy - f.h * 0.7, 5, 2.5);
        Source(cr, kWhite, 0.35);
        cairo_fill(cr);
        return;
    }
    if (style == "mohawk") {
        cairo_move_to(cr, f.cx - 5, f.cy - f.h * 0.6);
        cairo_curve_to(cr, f.cx - 8, f.cy - f.h - 14, f.cx + 4, f.cy - f.h - 18, f.cx + 10, f.cy - f.h - 12);
        cairo_curve_to(cr, f.cx + 8, f.cy - f.h - 4, f.cx + 6, f.cy - f.h * 0.7, f.cx + 5, f.cy - f.h * 0.6);
        cairo_close_path(cr);
        Shade(cr, f.hair, f.cy - f.h - 18, f.cy - f.h * 0.6);
        return;
    }
    if (style == "curly") {
        // Nine curls at angles from 1.05π to 1.95π, which lie above the centre since y grows
        // downward. The cap is then filled without ink over them, so only the curls' outer edges
        // keep their outline.
        for (int i = 0; i < 9; ++i) {
            const double a = kPi * (1.05 + i * 0.9 / 8);
            Ellipse(cr, f.cx + std::cos(a) * (f.w + 1), f.cy - 4 + std::sin(a) * (f.h + 1), 7, 7);
        }
        Shade(cr, f.hair, f.cy - f.h - 8, f.cy);
        HairCapPath(cr, f, 0.55);
        Shade(cr, f.hair, f.cy - f.h, f.cy, 0);
        return;
    }
    // Short, long, braids, bun and tail all get the cap, with the higher fringe for long hair and
    // braids.
    HairCapPath(cr, f, style == "long" || style == "braids" ? 0.6 : 0.5);
    Shade(cr, f.hair, f.cy - f.h - 2, f.cy + 2);
    // a few strands for texture
    for (int i = -2; i <= 2; ++i) {
        cairo_move_to(cr, f.cx + i * 6, f.cy - f.h + 2);
        cairo_curve_to(cr, f.cx + i * 7, f.cy - f.h * 0.8, f.cx + i * 8, f.cy - f.h * 0.6, f.cx + i * 9,
                       f.cy - f.h * 0.5);
    }
    Stroke(cr, Mix(f.hair, kWhite, 0.35), 0.8, 0.6);
    if (style == "bun") {
        Ellipse(cr, f.cx, f.cy - f.h - 6, 9, 7);
        Shade(cr, f.hair, f.cy - f.h - 13, f.cy - f.h + 1);
    } else if (style == "braids") {
        // Five beads run down each side of the head, 8 px apart.
        for (const double s : {-1.0, 1.0}) {
            for (int i = 0; i < 5; ++i) {
                Ellipse(cr, f.cx + s * (f.w + 3), f.cy + 6 + i * 8, 4.5, 5);
                Shade(cr, f.hair, f.cy + i * 8, f.cy + 12 + i * 8, 1);
            }
        }
    }
}

void PaintHeadwear(cairo_t* cr, const TFace& f, const std::string& head) {
    // The colour is headcolour when given, else the outfit's; a head value that matches no branch
    // below, such as an empty one, paints nothing.
    const double x = f.cx, top = f.cy - f.h;
    const TRgb c = f.r.Has("headcolour") ? Colour(f.r, "headcolour", "") : f.outfit;
    if (head == "hood") {
        const double w = f.w + 10;
        cairo_move_to(cr, x - w - 6, f.Chin() + 18);
        cairo_curve_to(cr, x - w - 4, f.cy - 20, x - w * 0.6, top - 12, x, top - 12);
        cairo_curve_to(cr, x + w * 0.6, top - 12, x + w + 4, f.cy - 20, x + w + 6, f.Chin() + 18);
        cairo_line_to(cr, x + f.w - 2, f.Chin() + 10);
        cairo_curve_to(cr, x + f.w + 2, f.cy - 10, x + f.w * 0.6, top - 3, x, top - 3);
        cairo_curve_to(cr, x - f.w * 0.6, top - 3, x - f.w - 2, f.cy - 10, x - f.w + 2, f.Chin() + 10);
        cairo_close_path(cr);
        // The outer and inner outlines form one path, so even-odd leaves the face opening
        // unfilled; the rule goes back to winding for the shapes that follow.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        Shade(cr, c, top - 12, f.Chin() + 18);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    } else if (head == "helm" || head == "horns") {
        // Horns take a fixed grey metal; a helm mixes the head colour half with a pale metal.
        const TRgb metal = head == "horns" ? TRgb{0.70, 0.72, 0.76} : Mix(c, {0.8, 0.84, 0.9}, 0.5);
        if (head == "horns") {
            // The horns are painted before the cap so the cap covers their roots.
            for (const double s : {-1.0, 1.0}) {
                cairo_move_to(cr, x + s * (f.w - 2), f.cy - f.h * 0.55);
                cairo_curve_to(cr, x + s * (f.w + 14), f.cy - f.h * 0.7, x + s * (f.w + 18), top - 6,
                               x + s * (f.w + 12), top - 16);
                cairo_curve_to(cr, x + s * (f.w + 8), top - 2, x + s * (f.w + 2), f.cy - f.h * 0.85,
                               x + s * (f.w - 6), f.cy - f.h * 0.85);
                cairo_close_path(cr);
                Shade(cr, {0.95, 0.90, 0.76}, top - 16, f.cy);
            }
        }
        cairo_move_to(cr, x - f.w - 3, f.cy - f.h * 0.3);
        cairo_curve_to(cr, x - f.w - 3, top - 6, x + f.w + 3, top - 6, x + f.w + 3, f.cy - f.h * 0.3);
        cairo_close_path(cr);
        Shade(cr, metal, top - 6, f.cy - f.h * 0.3);
        cairo_rectangle(cr, x - f.w - 4, f.cy - f.h * 0.42, 2 * f.w + 8, 6);
        Shade(cr, Mix(metal, kGoldTrim, 0.5), f.cy - f.h * 0.42, f.cy - f.h * 0.42 + 6, 1);
        // Only the helm gets the nose guard and a crest in the trim colour; horns share the cap
        // and band alone.
        if (head == "helm") { // a crest and a nose guard
            cairo_rectangle(cr, x - 2, f.cy - f.h * 0.4, 4, f.h * 0.55);
            Shade(cr, metal, f.cy - f.h * 0.4, f.cy + f.h * 0.15, 1);
            cairo_move_to(cr, x, top - 5);
            cairo_curve_to(cr, x + 8, top - 22, x + 22, top - 18, x + 30, top - 8);
            cairo_curve_to(cr, x + 18, top - 12, x + 8, top - 8, x + 4, top - 2);
            cairo_close_path(cr);
            Shade(cr, f.trim, top - 22, top);
        }
    } else if (head == "hat") { // a tall pointed hat with a brim, leaning a little
        cairo_move_to(cr, x - f.w * 0.8, top + 4);
        cairo_curve_to(cr, x - f.w * 0.4, top - 20, x + 4, top - 34, x + 22, top - 44);
        cairo_curve_to(cr, x + 12, top - 28, x + f.w * 0.7, top - 12, x + f.w * 0.9, top + 4);
        cairo_close_path(cr);
        Shade(cr, c, top - 44, top + 4);
        Ellipse(cr, x, top + 5, f.w + 16, 6);
        Shade(cr, Mix(c, kBlack, 0.15), top, top + 10);
        cairo_move_to(cr, x - f.w * 0.78, top + 1);
        cairo_curve_to(cr, x - f.w * 0.3, top - 4, x + f.w * 0.3, top - 4, x + f.w * 0.86, top + 1);
        Stroke(cr, f.trim, 3);
        Ellipse(cr, x + 2, top - 14, 2.5, 2.5); // a star on the hat
        Source(cr, kGoldTrim);
        cairo_fill(cr);
    } else if (head == "crown") {
        const double y = top + 2, w = f.w * 0.85;
        cairo_move_to(cr, x - w, y + 4);
        cairo_line_to(cr, x - w, y - 8);
        for (int i = 0; i < 4; ++i) {
            // The peaks fall at x - w/2, x, x + w/2 and x + w; the centre one (i == 1) rises 14 px
            // and the others 10.
            const double a = x - w + (i + 0.5) * w / 2, b = x - w + (i + 1) * w / 2;
            cairo_line_to(cr, a, y - 2);
            cairo_line_to(cr, b, y - (i == 1 ? 14 : 10));
        }
        cairo_line_to(cr, x + w, y + 4);
        cairo_close_path(cr);
        Shade(cr, kGoldTrim, y - 14, y + 4);
        Ellipse(cr, x, y - 1, 2.5, 2.5);
        // The gem defaults to red.
        Source(cr, Colour(f.r, "gem", "red"));
        cairo_fill(cr);
    } else if (head == "circlet") {
        cairo_move_to(cr, x - f.w - 1, f.cy - f.h * 0.45);
        cairo_curve_to(cr, x - f.w * 0.5, f.cy - f.h * 0.62, x + f.w * 0.5, f.cy - f.h * 0.62, x + f.w + 1,
                       f.cy - f.h * 0.45);
        // Stroked first in ink, 4 px wide, then in gold at 2.4 px, which gives an outlined band;
        // the gem defaults to cyan.
        Stroke(cr, kInk, 4);
        cairo_move_to(cr, x - f.w - 1, f.cy - f.h * 0.45);
        cairo_curve_to(cr, x - f.w * 0.5, f.cy - f.h * 0.62, x + f.w * 0.5, f.cy - f.h * 0.62, x + f.w + 1,
                       f.cy - f.h * 0.45);
        Stroke(cr, kGoldTrim, 2.4);
        Ellipse(cr, x, f.cy - f.h * 0.58, 3, 3.6);
        Shade(cr, Colour(f.r, "gem", "cyan"), f.cy - f.h * 0.7, f.cy - f.h * 0.45, 1);
    } else if (head == "bandana") {
        cairo_move_to(cr, x - f.w - 2, f.cy - f.h * 0.3);
        cairo_curve_to(cr, x - f.w - 2, top - 4, x + f.w + 2, top - 4, x + f.w + 2, f.cy - f.h * 0.3);
        cairo_curve_to(cr, x + f.w * 0.5, f.cy - f.h * 0.5, x - f.w * 0.5, f.cy - f.h * 0.5, x - f.w - 2,
                       f.cy - f.h * 0.3);
        cairo_close_path(cr);
        Shade(cr, c, top - 4, f.cy - f.h * 0.3);
        // The knotted end hangs on the picture's left side.
        cairo_move_to(cr, x - f.w - 1, f.cy - f.h * 0.35);
        cairo_line_to(cr, x - f.w - 12, f.cy - f.h * 0.05);
        cairo_line_to(cr, x - f.w - 6, f.cy - f.h * 0.45);
        cairo_close_path(cr);
        Shade(cr, c, f.cy - f.h * 0.5, f.cy);
    }
}

void Vignette(cairo_t* cr) {
    // The darkening fades from clear at radius 40 to 55% black at radius 92, over the whole
    // picture.
    cairo_pattern_t* v = cairo_pattern_create_radial(60, 56, 40, 60, 60, 92);
    Stop(v, 0, kBlack, 0);
    Stop(v, 1, kBlack, 0.55);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    cairo_pattern_destroy(v);
    // a thin light rim holds the portrait together on any background
    cairo_rectangle(cr, 0.5, 0.5, kFaceSize - 1, kFaceSize - 1);
    Stroke(cr, kBlack, 1, 0.8);
}

// An absent or empty value passes; any other value must be in the set. Returns the message, or an
// empty string when the value is fine.
std::string CheckIn(const TArtRecipe& r, std::string_view key,
                    const std::set<std::string, std::less<>>& known) {
    const std::string value = r.Get(key);
    if (!value.empty() && !known.count(value)) return "unknown " + std::string(key) + " \"" + value + "\"";
    return "";
}

std::string CheckColour(const TArtRecipe& r, std::string_view key) {
    const std::string value = r.Get(key);
    if (!value.empty() && !Colours().count(value))
        return "unknown colour \"" + value + "\" for " + std::string(key);
    return "";
}

} // namespace

// Checks in a fixed order and returns the first fault found, or an empty string: the motif must be
// a people, every setting known, every flag "yes" (so scar=left fails), the skin listed and the
// element given, then each value. All value checks in the list are built before the loop, but only
// the first fault is returned.
std::string CheckFaceRecipe(const TArtRecipe& r) {
    if (!Peoples().count(r.motif)) return "\"" + r.motif + "\" is not a people";
    static const std::set<std::string, std::less<>> keys = {
        "element", "skin",   "hair", "style", "beard", "head",  "headcolour",
        "outfit",  "colour", "trim", "eyes",  "gear",  "mouth", "gem"};
    for (const auto& [key, value] : r.settings) {
        if (!keys.count(key) && !kFlags.count(key)) return "unknown setting \"" + key + "\"";
        if (kFlags.count(key) && value != "yes") return "\"" + key + "\" takes no value";
    }
    if (r.Has("skin") && !Skins().count(r.Get("skin"))) return "unknown skin \"" + r.Get("skin") + "\"";
    if (!r.Has("element") || !kElements.count(r.Get("element")))
        return "element= must be fire, water, air or earth";
    for (const std::string& fault :
         {CheckIn(r, "style", kHairStyles), CheckIn(r, "beard", kBeards), CheckIn(r, "head", kHeadwear),
          CheckIn(r, "outfit", kOutfits), CheckIn(r, "gear", kGear), CheckIn(r, "mouth", kMouths),
          CheckColour(r, "hair"), CheckColour(r, "headcolour"), CheckColour(r, "colour"),
          CheckColour(r, "trim"), CheckColour(r, "eyes"), CheckColour(r, "gem")}) {
        if (!fault.empty()) return fault;
    }
    return "";
}

TSurface PaintFace(const TArtRecipe& r) {
    // Relies on CheckFaceRecipe having passed, since at() throws for an unknown people, element,
    // skin or colour.
    const TPeople& people = Peoples().at(r.motif);
    const int element = kElements.at(r.Get("element"));
    // Initialised in field order; the skin defaults to the people's own, the hair and eyes to
    // brown, the outfit to blue and the trim to gold.
    TFace f{r,
            people,
            Skins().at(r.Get("skin", people.skin)),
            Colour(r, "hair", "brown"),
            Colour(r, "eyes", "brown"),
            Colour(r, "colour", "blue"),
            Colour(r, "trim", "gold"),
            ElementLight(element),
            60,
            52,
            people.headW,
            people.headH};
    const std::string outfit = r.Get("outfit", "robe"), style = r.Get("style", "short"), head = r.Get("head");
    TSurface surface = NewSurface(kFaceSize, kFaceSize);
    cairo_t* cr = cairo_create(surface.get());
    PaintBackdrop(cr, f, element);
    if (people.features.find('w') != std::string_view::npos) PaintWings(cr, f);
    if (r.Has("gear")) PaintGear(cr, f, r.Get("gear"));
    // A hood or helm hides the hair at the back.
    if (head != "hood" && head != "helm") PaintHairBack(cr, f, style);
    PaintShoulders(cr, f, outfit);
    // A hood hides the ears and the earring.
    if (head != "hood") PaintEars(cr, f);
    PaintHead(cr, f);
    PaintFaceFeatures(cr, f);
    if (r.Has("beard")) PaintBeard(cr, f, r.Get("beard"));
    if (r.Has("earring") && head != "hood") {
        Ellipse(cr, f.cx - f.w + 1, f.cy + 10, 2, 2);
        Shade(cr, kGoldTrim, f.cy + 8, f.cy + 12, 0.8);
    }
    // A hood, helm or horns hide the front hair; headwear is then painted over whatever hair is
    // left.
    if (head != "hood" && head != "helm" && head != "horns") PaintHairFront(cr, f, style);
    PaintHeadwear(cr, f, head);
    Vignette(cr);
    cairo_destroy(cr);
    // The context is destroyed and the surface flushed, so its pixels are complete before the
    // caller reads them.
    cairo_surface_flush(surface.get());
    return surface;
}

} // namespace dm::art
