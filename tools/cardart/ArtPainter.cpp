// Painting the card pictures (see ArtPainter.h). Figures and emblems are drawn in
// their own unit spaces: a figure stands on y = 0 with its head near y = -1, an
// emblem fills the circle of radius 1 around the origin. A figure's silhouette is
// first drawn as a mask, then painted with a rim of the element's light and a body
// shaded from the recipe's tint; gear, eyes and ornaments are drawn on top. An
// emblem is drawn twice, a dark outline pass and a bright fill pass.
#include "ArtPainter.h"

#include "ArtShapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace dm::art {
namespace {

// ---- colours and randomness ----

const std::map<std::string, TRgb, std::less<>>& Tints() {
    // Built on the first call and shared by every later caller; the transparent comparator lets
    // lookups use a string_view. Callers read it with at(), which throws std::out_of_range for a
    // name not listed, so PaintCardPicture depends on CheckRecipe having accepted the recipe's
    // "tint", which it does only for these keys.
    static const std::map<std::string, TRgb, std::less<>> tints = {
        {"red", {0.86, 0.20, 0.14}},    {"orange", {1.00, 0.55, 0.15}}, {"gold", {0.96, 0.78, 0.26}},
        {"green", {0.36, 0.72, 0.26}},  {"teal", {0.18, 0.70, 0.66}},   {"blue", {0.28, 0.48, 0.92}},
        {"violet", {0.62, 0.36, 0.88}}, {"white", {0.93, 0.93, 0.96}},  {"black", {0.22, 0.18, 0.24}},
        {"brown", {0.58, 0.37, 0.19}},  {"pink", {0.96, 0.52, 0.72}},   {"silver", {0.76, 0.80, 0.86}},
        {"cyan", {0.42, 0.86, 0.96}},   {"acid", {0.64, 0.92, 0.20}},   {"stone", {0.58, 0.55, 0.50}},
        {"ice", {0.72, 0.90, 1.00}},    {"clay", {0.74, 0.46, 0.30}},   {"flame", {1.00, 0.46, 0.10}},
    };
    return tints;
}

// The look of one element: sky from top to horizon, ground, light and shadow.
struct TElementStyle {
    // tint is the body and emblem colour used when the recipe has no "tint" setting. light drives
    // rims, glows, eyes and gear sparkle. dark drives shadows, outlines and the spell tablet's
    // rim. The sky pair is later nudged towards the card's tint by PaintCardPicture.
    TRgb skyTop, skyBottom, ground, light, dark, tint;
};

// Elements 1, 2 and 3 have their own look. Every other value, including 0 and negatives, falls
// through to the green default, so an unexpected element code still paints a complete picture
// instead of failing.
TElementStyle StyleOf(int element) {
    switch (element) {
    case 1:
        return {{0.24, 0.04, 0.04}, {0.96, 0.44, 0.12}, {0.17, 0.05, 0.03},
                {1.0, 0.74, 0.32},  {0.12, 0.03, 0.02}, Tints().at("red")};
    case 2:
        return {{0.02, 0.10, 0.25}, {0.16, 0.52, 0.70}, {0.03, 0.15, 0.28},
                {0.62, 0.93, 1.0},  {0.02, 0.06, 0.15}, Tints().at("blue")};
    case 3:
        return {{0.30, 0.50, 0.80}, {0.86, 0.93, 1.00}, {0.50, 0.60, 0.76},
                {1.0, 1.0, 0.90},   {0.10, 0.15, 0.30}, Tints().at("white")};
    default:
        return {{0.26, 0.38, 0.18}, {0.88, 0.82, 0.52}, {0.15, 0.22, 0.08},
                {0.98, 0.92, 0.58}, {0.09, 0.11, 0.04}, Tints().at("green")};
    }
}

// A small deterministic generator (splitmix64) seeded from the card's name.
class TRandom {
public:
    // Folds each byte of the text into state_ by XOR and then a multiply, so the same card name
    // always starts the same sequence. Two cards share a sequence only if their names fold to the
    // same state. An empty name leaves the initial state untouched.
    explicit TRandom(std::string_view text) {
        for (const char c : text) state_ = (state_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }
    // Shifting the 64-bit output right by 11 keeps its top 53 bits, which a double holds exactly.
    // Scaling them down gives a value in [0, 1) that can come arbitrarily close to 1 but never
    // reaches it.
    double Next() { return static_cast<double>(Bits() >> 11) * (1.0 / 9007199254740992.0); }
    // Each call consumes exactly one value from the sequence. The pictures depend on the order of
    // these calls across PaintBackdrop and the painters, so adding, removing or reordering a call
    // changes the art of every card that runs through that code.
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

private:
    // Steps state_ by a fixed odd constant, then scrambles a copy with two rounds of xor-shift and
    // multiply before a final xor-shift. All arithmetic is on std::uint64_t, so wraparound is well
    // defined.
    std::uint64_t Bits() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_ = 0xCBF29CE484222325ull;
};

// ---- motif vocabulary ----

const std::set<std::string, std::less<>> kRaces = {
    "human", "elf",   "orc",    "goblin",  "ogre",    "troll",  "dwarf", "halfling",  "minotaur", "titan",
    "demon", "angel", "efreet", "phantom", "merfolk", "faerie", "golem", "elemental", "spirit"};
// "wall" and "tower" are listed here so that CheckRecipe accepts them as creature figures.
// PaintCardPicture tests for them before it tests kBeasts, which matters because PaintBeast has no
// placement entry for either and its at() would throw.
const std::set<std::string, std::less<>> kBeasts = {
    "dragon", "drake",  "wyvern",  "griffon", "bird",  "snake",      "spider", "turtle",
    "toad",   "rabbit", "hamster", "bison",   "beast", "salamander", "wall",   "tower"};
// Every name here has a branch in DrawGear and a hand position in HandFor. Names absent from both
// of HandFor's sets, such as axe, spear, staff, club and dagger, are held low at the side.
const std::set<std::string, std::less<>> kGear = {
    "sword", "axe", "spear", "trident", "staff",  "club", "hammer",  "dagger", "bow",    "crossbow",
    "sling", "orb", "book",  "wand",    "shield", "net",  "lantern", "horn",   "scales", "mirror"};
// crown and halo are drawn only as ornaments on top of the figure. hood, hat, horns and antlers
// change the silhouette itself. helm does both, and hood also gets a dark face opening in
// PaintStandingFigure.
const std::set<std::string, std::less<>> kHeads = {"hood",  "crown", "helm",   "hat",
                                                   "horns", "halo",  "antlers"};
// Each mark has its own branch in PaintMark, which is used both for the corner mark of a creature
// picture and for the mark painted on a wall's face.
const std::set<std::string, std::less<>> kMarks = {"eye",  "rune", "spiral", "lightning",
                                                   "star", "moon", "sun"};
// Each of these except "bricks" has a decoration branch in PaintWall. "bricks" adds nothing beyond
// the courses of blocks that every wall gets.
const std::set<std::string, std::less<>> kPatterns = {"bricks", "flames",    "ice",    "runes", "blood",
                                                      "drips",  "lightning", "mirror", "vines", "moss"};
// FrameFor scales a figure by 0.82 for "small" and 1.12 for "large". A recipe without "size" keeps
// a factor of 1.
const std::set<std::string, std::less<>> kSizes = {"small", "large"};

// ---- figure geometry ----

// Proportions of a standing figure in unit space.
struct TBuild {
    // bulk widens shoulders, waist, hips, legs and arms together. head scales the head radius, and
    // with it every head feature built from hr. height multiplies the 80-pixel base scale in
    // PaintStandingFigure.
    double bulk = 1, head = 1, height = 1;
    // BuildOf sets legs to true only when lower is empty. The belt in PaintStandingFigure also
    // depends on it.
    bool legs = true;
    std::string ears; // "", "pointed", "big", "fins"
    bool tusks = false, beard = false, snout = false, horns = false;
    std::string lower; // "", "tail", "wisp"
    std::string wings; // "", "insect", "feather", "bat"
};

// Rows are matched by exact name. The loop runs over every row, but the names are unique, so at
// most one row applies. Any race without a row keeps the default human proportions and features;
// golem and spirit have no row because they are painted by their own functions.
TBuild BuildOf(const std::string& race) {
    struct TRace {
        std::string_view name;
        double bulk, head, height;
        std::string_view ears, lower, wings, features; // features: t tusks, b beard, s snout, h horns
    };
    // Columns: name, bulk, head, height, ears, lower body, wings, then feature letters. A row can
    // combine letters, as the minotaur's "sh" gives it both a snout and horns.
    static constexpr TRace kRaceTable[] = {
        {"human", 1.0, 1.0, 1.0, "", "", "", ""},
        {"elf", 0.85, 0.95, 1.0, "pointed", "", "", ""},
        {"orc", 1.3, 1.0, 0.95, "pointed", "", "", "t"},
        {"goblin", 0.9, 1.3, 0.74, "big", "", "", ""},
        {"ogre", 1.65, 0.85, 1.04, "", "", "", "t"},
        {"troll", 1.55, 0.8, 1.02, "big", "", "", ""},
        {"dwarf", 1.4, 1.12, 0.76, "", "", "", "b"},
        {"halfling", 0.95, 1.2, 0.68, "pointed", "", "", ""},
        {"minotaur", 1.5, 1.0, 1.04, "", "", "", "sh"},
        {"titan", 1.6, 0.85, 1.12, "", "", "", "b"},
        {"demon", 1.25, 0.95, 1.02, "pointed", "", "bat", "h"},
        {"angel", 1.0, 0.95, 1.0, "", "robe", "feather", ""},
        {"efreet", 1.45, 0.95, 1.05, "pointed", "wisp", "", "h"},
        {"phantom", 1.15, 0.95, 1.0, "", "wisp", "", ""},
        {"elemental", 1.15, 0.95, 1.0, "", "wisp", "", ""},
        {"merfolk", 1.0, 1.0, 0.98, "fins", "tail", "", ""},
        {"faerie", 0.8, 1.05, 0.84, "pointed", "", "insect", ""},
    };
    TBuild b;
    for (const TRace& entry : kRaceTable) {
        if (entry.name != race) continue;
        b.bulk = entry.bulk;
        b.head = entry.head;
        b.height = entry.height;
        b.ears = entry.ears;
        b.lower = entry.lower;
        b.wings = entry.wings;
        // Each feature flag is just the presence of its letter in the features string, so the
        // order of the letters is irrelevant.
        b.tusks = entry.features.find('t') != std::string_view::npos;
        b.beard = entry.features.find('b') != std::string_view::npos;
        b.snout = entry.features.find('s') != std::string_view::npos;
        b.horns = entry.features.find('h') != std::string_view::npos;
    }
    // legs is worked out after the lookup, so angel (robe), merfolk (tail), efreet, phantom and
    // elemental (wisp) stand without legs, and so get no belt.
    b.legs = b.lower.empty();
    return b;
}

// The figure's unit-space landmarks. y grows downwards and the ground is y = 0, so these negative
// values are heights above the feet. kHeadY is the centre of the head circle.
constexpr double kHeadY = -0.87;
constexpr double kShoulderY = -0.76;
constexpr double kHipY = -0.42;

// Where the gear hand rests for each kind of gear: raised, forward or down.
void HandFor(const std::string& gear, double sw, double& hx, double& hy) {
    // The sets are built once, on first use. Example for a human holding a sword (sw = 0.19): the
    // hand goes to x = 0.32, y = -0.9, above the shoulder line at -0.76. A shield puts it at 0.34,
    // -0.62. An axe puts it at 0.28, -0.5.
    static const std::set<std::string> raised = {"sword", "wand", "orb", "hammer", "sling", "trident"};
    static const std::set<std::string> forward = {"bow",    "crossbow", "net",    "lantern", "book",
                                                  "shield", "mirror",   "scales", "horn"};
    if (raised.count(gear))
        hx = sw + 0.13, hy = -0.9;
    else if (forward.count(gear))
        hx = sw + 0.15, hy = -0.62;
    else
        hx = sw + 0.09, hy = -0.5;
}

// The silhouette of a standing figure, added to the current path (filled with winding).
void FigurePath(cairo_t* cr, const TBuild& b, const TArtRecipe& r, double hx, double hy) {
    // Example widths for a human (bulk 1): shoulders 0.19, waist 0.125 and hips 0.135 half-widths,
    // head radius 0.085. An ogre (bulk 1.65, head 0.85) gets shoulders of about 0.314 and a head
    // of about 0.072.
    const double hr = 0.085 * b.head;
    const double sw = 0.19 * b.bulk, ww = 0.125 * b.bulk, hw = 0.135 * b.bulk;
    // head and neck
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, kHeadY, hr, 0, 2 * kPi);
    // The neck runs from the head's centre to 0.02 below the shoulder line, so it overlaps the
    // torso and no gap opens between head and body at small sizes.
    cairo_rectangle(cr, -hr * 0.45, kHeadY, hr * 0.9, kShoulderY - kHeadY + 0.02);
    // Each part is filled as soon as it is built. Overlapping parts traced in opposite directions
    // would otherwise cancel each other under the winding rule and punch holes in the mask.
    cairo_fill(cr);
    // torso with rounded shoulders
    cairo_move_to(cr, -sw, kShoulderY + 0.02);
    // Both control points sit 0.03 above the shoulder line, which bulges the top edge into rounded
    // shoulders between the two ends at ±sw.
    cairo_curve_to(cr, -sw, kShoulderY - 0.03, sw, kShoulderY - 0.03, sw, kShoulderY + 0.02);
    cairo_curve_to(cr, sw * 0.95, -0.6, ww, -0.52, hw, kHipY);
    cairo_line_to(cr, -hw, kHipY);
    cairo_curve_to(cr, -ww, -0.52, -sw * 0.95, -0.6, -sw, kShoulderY + 0.02);
    cairo_close_path(cr);
    cairo_fill(cr);
    // lower body
    const std::string lower = r.Has("robe") ? "robe" : b.lower;
    if (lower == "robe") {
        cairo_move_to(cr, -sw * 0.9, kShoulderY + 0.04);
        cairo_curve_to(cr, -0.2 * b.bulk, -0.4, -0.22 * b.bulk, -0.1, -0.25 * b.bulk, 0);
        cairo_curve_to(cr, -0.1, 0.015, 0.1, 0.015, 0.25 * b.bulk, 0);
        cairo_curve_to(cr, 0.22 * b.bulk, -0.1, 0.2 * b.bulk, -0.4, sw * 0.9, kShoulderY + 0.04);
        cairo_close_path(cr);
    } else if (lower == "tail") {
        // a fish tail that sweeps to one side and ends in a wide fin on the ground
        cairo_move_to(cr, -hw, kHipY - 0.02);
        // The tail leaves the left hip, sweeps right and down to a fin that spreads between x ≈
        // 0.04 and 0.34 at ground level, then returns up to the right hip, so the figure leans on
        // one side.
        cairo_curve_to(cr, -hw * 1.3, -0.25, -0.1, -0.14, 0.02, -0.1);
        cairo_curve_to(cr, 0.06, -0.09, 0.1, -0.07, 0.12, -0.06);
        cairo_curve_to(cr, 0.12, -0.02, 0.08, 0.0, 0.04, 0.01);
        cairo_curve_to(cr, 0.16, 0.01, 0.26, -0.01, 0.32, 0.02);
        cairo_curve_to(cr, 0.28, -0.06, 0.29, -0.14, 0.34, -0.2);
        cairo_curve_to(cr, 0.26, -0.17, 0.2, -0.13, 0.17, -0.1);
        cairo_curve_to(cr, 0.15, -0.2, hw * 1.3, -0.3, hw, kHipY - 0.02);
        cairo_close_path(cr);
    } else if (lower == "wisp") {
        // The wisp narrows from the hips into a curl that ends around y = -0.04 to 0.02, so the
        // figure seems to float just above the ground.
        cairo_move_to(cr, -hw, kHipY - 0.02);
        cairo_curve_to(cr, -hw * 1.3, -0.25, 0.05, -0.2, -0.04, -0.08);
        cairo_curve_to(cr, -0.09, -0.02, 0.05, 0.02, 0.14, -0.04);
        cairo_curve_to(cr, 0.04, -0.05, 0.03, -0.12, 0.1, -0.2);
        cairo_curve_to(cr, 0.14, -0.27, hw * 1.1, -0.32, hw, kHipY - 0.02);
        cairo_close_path(cr);
    } else {
        // Example for a human: each leg runs from the crotch (x = ±0.01) to the hip edge (±0.135),
        // then down to a foot from 0.054 to 0.182 out from the centre. The two legs begin 0.02
        // apart, so their mirrored windings never overlap in the shared fill.
        const double legW = 0.08 * b.bulk, foot = 0.11 * b.bulk;
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * 0.01, kHipY - 0.01);
            cairo_line_to(cr, s * hw, kHipY - 0.01);
            cairo_line_to(cr, s * (foot + legW * 0.5), -0.02);
            cairo_line_to(cr, s * (foot + legW * 0.9), 0.0);
            cairo_line_to(cr, s * (foot - legW * 0.7), 0.0);
            cairo_close_path(cr);
        }
    }
    // One fill for whichever lower body was built.
    cairo_fill(cr);
    // arms: one hangs, the other holds the gear
    const double armW = 0.075 * b.bulk;
    // The save and restore keep the arm's line width, cap and join from leaking into later
    // drawing. The path is not part of the saved state, but stroke and fill both consume it, so
    // the lambda leaves the path empty. The disc at the end of the arm is the hand.
    auto arm = [&](double x0, double y0, double ex, double ey, double x1, double y1) {
        cairo_save(cr);
        cairo_set_line_width(cr, armW);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, ex, ey);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
        cairo_arc(cr, x1, y1, armW * 0.62, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    // The free arm hangs down the left side, bending out by 0.04 past the shoulder, and ends
    // beside the hip.
    arm(-sw * 0.88, kShoulderY + 0.03, -sw - 0.04, -0.58, -sw - 0.02, -0.44);
    // The elbow lies midway between shoulder and hand, 0.04 further out. Its height is capped so a
    // raised hand doesn't fold the arm upwards. Example: a sword at (0.32, -0.9) puts the elbow at
    // (0.295, -0.70).
    arm(sw * 0.88, kShoulderY + 0.03, (sw + hx) * 0.5 + 0.04, std::max(hy, -0.78) + 0.08, hx, hy);
    // ears
    for (const double s : {-1.0, 1.0}) {
        // Filling at the start of each pass ends the previous ear's path, so the left and right
        // ears, which are mirrored and so wound in opposite directions, are filled apart.
        cairo_fill(cr);
        if (b.ears == "pointed") {
            cairo_move_to(cr, s * hr * 0.7, kHeadY - hr * 0.1);
            cairo_line_to(cr, s * (hr + 0.075), kHeadY - hr * 0.9);
            cairo_line_to(cr, s * hr * 0.8, kHeadY + hr * 0.45);
            cairo_close_path(cr);
        } else if (b.ears == "big") {
            cairo_move_to(cr, s * hr * 0.7, kHeadY - hr * 0.3);
            cairo_line_to(cr, s * (hr + 0.11), kHeadY - hr * 0.5);
            cairo_line_to(cr, s * hr * 0.8, kHeadY + hr * 0.5);
            cairo_close_path(cr);
        } else if (b.ears == "fins") {
            cairo_move_to(cr, s * hr * 0.8, kHeadY - hr * 0.5);
            cairo_line_to(cr, s * (hr + 0.06), kHeadY - hr * 0.7);
            cairo_line_to(cr, s * (hr + 0.04), kHeadY);
            cairo_line_to(cr, s * (hr + 0.06), kHeadY + hr * 0.5);
            cairo_line_to(cr, s * hr * 0.8, kHeadY + hr * 0.5);
            cairo_close_path(cr);
        }
    }
    // Fills the second ear, which the loop itself never fills.
    cairo_fill(cr);
    // The hair is part of the silhouette, so it takes the body's shading and rim. It caps the head
    // and falls to 3.6 head radii below the head's centre, past the shoulder line.
    if (r.Has("hair")) { // long hair falling past the shoulders
        cairo_move_to(cr, -hr * 1.05, kHeadY - hr * 0.2);
        cairo_curve_to(cr, -hr * 1.2, kHeadY - hr * 1.4, hr * 1.2, kHeadY - hr * 1.4, hr * 1.05,
                       kHeadY - hr * 0.2);
        cairo_curve_to(cr, hr * 1.3, kHeadY + hr * 1.5, hr * 2.0, kHeadY + hr * 2.6, hr * 1.6,
                       kHeadY + hr * 3.6);
        cairo_line_to(cr, -hr * 1.6, kHeadY + hr * 3.6);
        cairo_curve_to(cr, -hr * 2.0, kHeadY + hr * 2.6, -hr * 1.3, kHeadY + hr * 1.5, -hr * 1.05,
                       kHeadY - hr * 0.2);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // The snout is a disc centred 0.8 head radii below the head's centre, which pushes the muzzle
    // below the chin.
    if (b.snout) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, kHeadY + hr * 0.8, hr * 0.75, 0, 2 * kPi);
    }
    // Fills the snout, or nothing, so the headwear below starts from an empty path.
    cairo_fill(cr);
    // headwear that changes the outline
    const std::string head = r.Get("head");
    // Horns come from the race or from the "head" setting. Their paths are not filled here but
    // together with the headwear that follows, at the fill after the headwear.
    if (b.horns || head == "horns") {
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * hr * 0.5, kHeadY - hr * 0.6);
            cairo_curve_to(cr, s * (hr + 0.06), kHeadY - hr * 0.9, s * (hr + 0.09), kHeadY - hr * 1.8,
                           s * (hr + 0.03), kHeadY - hr * 2.6);
            cairo_curve_to(cr, s * (hr + 0.04), kHeadY - hr * 1.6, s * hr * 0.9, kHeadY - hr * 0.9,
                           s * hr * 0.8, kHeadY - hr * 0.1);
            cairo_close_path(cr);
        }
    }
    // The hood reaches down to the shoulder line on both sides and peaks right of centre, so it
    // reads as cloth rather than a cap.
    if (head == "hood") {
        cairo_move_to(cr, -hr * 1.55, kShoulderY + 0.01);
        cairo_curve_to(cr, -hr * 1.7, kHeadY - hr * 1.2, -hr * 0.5, kHeadY - hr * 1.8, hr * 0.3,
                       kHeadY - hr * 2.1);
        cairo_curve_to(cr, hr * 0.4, kHeadY - hr * 1.6, hr * 1.7, kHeadY - hr * 1.0, hr * 1.55,
                       kShoulderY + 0.01);
        cairo_close_path(cr);
    } else if (head == "helm") {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, kHeadY - hr * 0.05, hr * 1.12, kPi, 2 * kPi);
        cairo_rectangle(cr, -hr * 1.25, kHeadY - hr * 0.1, hr * 2.5, hr * 0.3);
        cairo_move_to(cr, -hr * 0.2, kHeadY - hr * 1.1);
        cairo_line_to(cr, 0, kHeadY - hr * 1.9);
        cairo_line_to(cr, hr * 0.2, kHeadY - hr * 1.1);
        cairo_close_path(cr);
    } else if (head == "hat") {
        // The brim is a circle squashed to 28% of its height. Cairo fixes path coordinates in
        // device space when they are added, so restoring the transform afterwards keeps the
        // ellipse.
        cairo_save(cr);
        cairo_translate(cr, 0, kHeadY - hr * 0.55);
        cairo_scale(cr, 1, 0.28);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, hr * 1.9, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_move_to(cr, -hr * 1.0, kHeadY - hr * 0.6);
        cairo_curve_to(cr, -hr * 0.5, kHeadY - hr * 2.0, 0.02, kHeadY - hr * 2.6, hr * 1.2,
                       kHeadY - hr * 3.4);
        cairo_curve_to(cr, hr * 0.6, kHeadY - hr * 2.4, hr * 0.9, kHeadY - hr * 1.4, hr * 1.0,
                       kHeadY - hr * 0.6);
        cairo_close_path(cr);
    } else if (head == "antlers") {
        cairo_save(cr);
        cairo_set_line_width(cr, 0.022);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * hr * 0.5, kHeadY - hr * 0.8);
            cairo_curve_to(cr, s * hr * 1.5, kHeadY - hr * 1.6, s * hr * 2.0, kHeadY - hr * 2.2, s * hr * 2.6,
                           kHeadY - hr * 3.0);
            cairo_move_to(cr, s * hr * 1.45, kHeadY - hr * 1.7);
            cairo_line_to(cr, s * hr * 1.2, kHeadY - hr * 2.8);
            cairo_move_to(cr, s * hr * 2.0, kHeadY - hr * 2.3);
            cairo_line_to(cr, s * hr * 2.9, kHeadY - hr * 2.0);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    // Fills the horns and the hood, helm or hat that were accumulated above.
    cairo_fill(cr);
    // bat wings belong to the silhouette
    if (b.wings == "bat") {
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * sw * 0.6, -0.72);
            cairo_curve_to(cr, s * 0.25, -0.95, s * 0.4, -1.0, s * 0.5, -0.98);
            cairo_line_to(cr, s * 0.44, -0.84);
            cairo_line_to(cr, s * 0.5, -0.76);
            cairo_line_to(cr, s * 0.4, -0.7);
            cairo_line_to(cr, s * 0.42, -0.58);
            cairo_curve_to(cr, s * 0.3, -0.6, s * 0.2, -0.6, s * sw * 0.6, -0.55);
            cairo_close_path(cr);
        }
    }
}

// ---- drawing helpers for gear and ornaments (unit space, current transform) ----

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, double width, TRgb c, double alpha = 1) {
    // The round cap stays set on the context after the call, so strokes that follow inherit it
    // unless they set their own.
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    Source(cr, c, alpha);
    cairo_stroke(cr);
}
// Starting a new sub-path keeps the arc from being joined by a line to any current point left in
// the path.
void Disc(cairo_t* cr, double x, double y, double radius, TRgb c, double alpha = 1) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * kPi);
    Source(cr, c, alpha);
    cairo_fill(cr);
}
// A soft glow of radius r around (x, y).
void Glow(cairo_t* cr, double x, double y, double r, TRgb c, double alpha) {
    // The radial pattern fades from alpha at the centre to fully transparent at radius r, and only
    // the disc of radius r is filled. Any path already present is filled along with it.
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    Stop(p, 0, c, alpha);
    Stop(p, 1, c, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}
// Fills the current path with fill, outlined in outline.
void FillOutlined(cairo_t* cr, TRgb fill, TRgb outline, double width) {
    // Only half the outline width lies outside the shape. Fill first and then stroke, so the
    // outline sits on top of the fill's edge.
    Source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Source(cr, outline);
    cairo_stroke(cr);
}

// Fixed materials for gear and ornaments. Unlike light and tint, they stay the same for every
// element.
const TRgb kSteel{0.86, 0.88, 0.92};
const TRgb kWood{0.50, 0.32, 0.16};
const TRgb kGold{1.0, 0.82, 0.30};
const TRgb kInk{0.06, 0.04, 0.04};

// Coordinates are offsets from the hand at (hx, hy) in the current unit space. A gear name with no
// branch here draws nothing. light colours the magical parts (staff tips, orb glow, bowstring,
// mirror glass); tint colours the book and the shield.
void DrawGear(cairo_t* cr, const std::string& gear, double hx, double hy, TRgb light, TRgb tint) {
    // In unit space, so the outline width grows with the figure. At a scale of 80 pixels per unit
    // it is about one pixel.
    const double o = 0.012; // outline width
    if (gear == "sword" || gear == "dagger") {
        // The blade rises from just above the hand to a point 0.06 above its tip end. A sword is
        // 0.42 long, a dagger 0.2. Then come a gold crossguard and a short wooden grip below the
        // hand.
        const double len = gear == "sword" ? 0.42 : 0.2;
        cairo_move_to(cr, hx - 0.022, hy - 0.03);
        cairo_line_to(cr, hx - 0.012, hy - 0.03 - len);
        cairo_line_to(cr, hx, hy - 0.06 - len);
        cairo_line_to(cr, hx + 0.012, hy - 0.03 - len);
        cairo_line_to(cr, hx + 0.022, hy - 0.03);
        cairo_close_path(cr);
        FillOutlined(cr, kSteel, kInk, o);
        Line(cr, hx - 0.07, hy - 0.03, hx + 0.07, hy - 0.03, 0.03, kGold);
        Line(cr, hx, hy - 0.01, hx, hy + 0.06, 0.025, kWood);
    } else if (gear == "axe" || gear == "hammer" || gear == "club") {
        // The haft runs from 0.12 below the hand to 0.36 above it. The head sits at top, 0.34
        // above the hand.
        Line(cr, hx, hy + 0.12, hx, hy - 0.36, 0.03, kWood);
        const double top = hy - 0.34;
        if (gear == "axe") {
            // A double-bitted axe head: two mirrored blades, each filled and outlined on its own
            // so their opposite windings never cancel.
            for (const double s : {-1.0, 1.0}) {
                cairo_move_to(cr, hx, top - 0.02);
                cairo_curve_to(cr, hx + s * 0.06, top - 0.04, hx + s * 0.12, top - 0.1, hx + s * 0.15,
                               top - 0.12);
                cairo_curve_to(cr, hx + s * 0.12, top, hx + s * 0.12, top + 0.06, hx + s * 0.15, top + 0.14);
                cairo_curve_to(cr, hx + s * 0.12, top + 0.12, hx + s * 0.06, top + 0.08, hx, top + 0.07);
                cairo_close_path(cr);
                FillOutlined(cr, kSteel, kInk, o);
            }
        } else if (gear == "hammer") {
            cairo_rectangle(cr, hx - 0.1, top - 0.04, 0.2, 0.1);
            FillOutlined(cr, kSteel, kInk, o);
        } else {
            // The club is a tapering wedge from the hand up to a rounded end. Its colour is wood
            // mixed with ink.
            cairo_move_to(cr, hx - 0.02, hy);
            cairo_line_to(cr, hx - 0.07, top - 0.04);
            cairo_curve_to(cr, hx - 0.04, top - 0.1, hx + 0.04, top - 0.1, hx + 0.07, top - 0.04);
            cairo_line_to(cr, hx + 0.02, hy);
            cairo_close_path(cr);
            FillOutlined(cr, Mix(kWood, kInk, 0.2), kInk, o);
        }
    } else if (gear == "spear" || gear == "trident" || gear == "staff" || gear == "wand") {
        // Example with the hand at hy = -0.9 (a raised staff): the shaft's top is at -1.35. Its
        // bottom would be -0.45, but min with 0 keeps a lowered spear's butt from reaching below
        // the ground line.
        const double top = gear == "wand" ? hy - 0.22 : hy - 0.45;
        const double bottom = gear == "wand" ? hy + 0.04 : std::min(hy + 0.45, 0.0);
        Line(cr, hx, bottom, hx, top, gear == "wand" ? 0.02 : 0.03,
             gear == "staff" ? kWood : Mix(kWood, kSteel, 0.3));
        if (gear == "spear") {
            cairo_move_to(cr, hx - 0.035, top + 0.02);
            cairo_line_to(cr, hx, top - 0.14);
            cairo_line_to(cr, hx + 0.035, top + 0.02);
            cairo_close_path(cr);
            FillOutlined(cr, kSteel, kInk, o);
        } else if (gear == "trident") {
            cairo_set_line_width(cr, 0.022);
            cairo_move_to(cr, hx - 0.07, top - 0.12);
            cairo_line_to(cr, hx - 0.07, top);
            cairo_line_to(cr, hx + 0.07, top);
            cairo_line_to(cr, hx + 0.07, top - 0.12);
            cairo_move_to(cr, hx, top);
            cairo_line_to(cr, hx, top - 0.15);
            Source(cr, kGold);
            cairo_stroke(cr);
        } else {
            // Staves and wands share this branch and end in a glowing bead. The wand's glow and
            // bead are smaller.
            Glow(cr, hx, top, gear == "wand" ? 0.09 : 0.13, light, 0.9);
            Disc(cr, hx, top, gear == "wand" ? 0.02 : 0.035, Mix(light, {1, 1, 1}, 0.6));
        }
    } else if (gear == "bow" || gear == "crossbow") {
        cairo_set_line_width(cr, 0.028);
        Source(cr, kWood);
        if (gear == "bow") {
            // The bow is an arc of radius 0.2 around a point 0.1 behind the hand, spanning ±0.38π,
            // so it bulges forward to x = hx + 0.1.
            cairo_arc(cr, hx - 0.1, hy, 0.2, -kPi * 0.38, kPi * 0.38);
            cairo_stroke(cr);
            // The string joins the arc's two endpoints, which lie at ±0.2·sin(0.38π) above and
            // below the hand. The arrow is a steel line across the hand.
            Line(cr, hx - 0.1 + 0.2 * std::cos(kPi * 0.38), hy - 0.2 * std::sin(kPi * 0.38),
                 hx - 0.1 + 0.2 * std::cos(kPi * 0.38), hy + 0.2 * std::sin(kPi * 0.38), 0.008, light);
            Line(cr, hx - 0.12, hy, hx + 0.16, hy, 0.012, kSteel);
        } else {
            // A crossbow: a horizontal stock and a steel prod whose arc spans the upper side of a
            // circle centred 0.1 below the hand.
            Line(cr, hx - 0.12, hy, hx + 0.14, hy, 0.035, kWood);
            cairo_set_line_width(cr, 0.024);
            Source(cr, kSteel);
            cairo_arc(cr, hx + 0.06, hy + 0.1, 0.14, -kPi * 0.78, -kPi * 0.22);
            cairo_stroke(cr);
        }
    } else if (gear == "sling") {
        // The strap curls up from the hand and ends in a stone 0.2 above it.
        cairo_set_line_width(cr, 0.012);
        Source(cr, kWood);
        cairo_move_to(cr, hx, hy);
        cairo_curve_to(cr, hx + 0.1, hy - 0.05, hx + 0.12, hy - 0.15, hx + 0.05, hy - 0.2);
        cairo_stroke(cr);
        Disc(cr, hx + 0.05, hy - 0.2, 0.03, Mix(kSteel, kInk, 0.3));
    } else if (gear == "orb") {
        // The orb floats 0.07 above the hand: a glow, a tinted ball and a small white highlight up
        // and to the left.
        Glow(cr, hx, hy - 0.07, 0.16, light, 0.95);
        Disc(cr, hx, hy - 0.07, 0.05, Mix(tint, {1, 1, 1}, 0.5));
        Disc(cr, hx - 0.015, hy - 0.085, 0.015, {1, 1, 1});
    } else if (gear == "book") {
        // A closed book tinted by the card, with a pale band of pages and a spine line drawn over
        // it.
        cairo_rectangle(cr, hx - 0.08, hy - 0.07, 0.16, 0.11);
        FillOutlined(cr, Mix(tint, kInk, 0.35), kInk, o);
        cairo_rectangle(cr, hx - 0.065, hy - 0.06, 0.13, 0.05);
        Source(cr, {0.96, 0.92, 0.8});
        cairo_fill(cr);
        Line(cr, hx, hy - 0.06, hx, hy - 0.01, 0.008, kInk);
    } else if (gear == "shield") {
        // The shield hangs from 0.12 above the hand to 0.14 below it. Its gold cross-bands are
        // drawn on top.
        cairo_move_to(cr, hx - 0.11, hy - 0.12);
        cairo_line_to(cr, hx + 0.11, hy - 0.12);
        cairo_curve_to(cr, hx + 0.11, hy + 0.02, hx + 0.05, hy + 0.1, hx, hy + 0.14);
        cairo_curve_to(cr, hx - 0.05, hy + 0.1, hx - 0.11, hy + 0.02, hx - 0.11, hy - 0.12);
        cairo_close_path(cr);
        FillOutlined(cr, Mix(tint, kInk, 0.25), kGold, 0.02);
        Line(cr, hx, hy - 0.1, hx, hy + 0.1, 0.018, kGold);
        Line(cr, hx - 0.09, hy - 0.04, hx + 0.09, hy - 0.04, 0.018, kGold);
    } else if (gear == "net") {
        // Five lines each way, skewed and fanning out, form a mesh hanging down from the hand. All
        // ten lines go into one path and are stroked once.
        cairo_set_line_width(cr, 0.008);
        Source(cr, {0.85, 0.8, 0.65});
        for (int i = 0; i <= 4; ++i) {
            cairo_move_to(cr, hx - 0.04 + i * 0.05, hy - 0.02);
            cairo_line_to(cr, hx + i * 0.04, hy + 0.2);
            cairo_move_to(cr, hx - 0.04, hy - 0.02 + i * 0.05);
            cairo_line_to(cr, hx + 0.18, hy + i * 0.045);
        }
        cairo_stroke(cr);
    } else if (gear == "lantern") {
        // A cord hangs 0.06 below the hand. The glow is drawn before the body, so the lit box sits
        // in its own halo.
        Line(cr, hx, hy, hx, hy + 0.06, 0.008, kInk);
        Glow(cr, hx, hy + 0.11, 0.16, {1.0, 0.85, 0.45}, 0.9);
        cairo_rectangle(cr, hx - 0.035, hy + 0.06, 0.07, 0.09);
        FillOutlined(cr, {1.0, 0.9, 0.55}, kInk, o);
    } else if (gear == "horn") {
        // A curved horn flaring from the hand upwards to a mouth 0.18 above it.
        cairo_move_to(cr, hx - 0.02, hy - 0.02);
        cairo_curve_to(cr, hx + 0.05, hy - 0.02, hx + 0.12, hy - 0.1, hx + 0.16, hy - 0.18);
        cairo_line_to(cr, hx + 0.22, hy - 0.1);
        cairo_curve_to(cr, hx + 0.12, hy - 0.02, hx + 0.05, hy + 0.03, hx - 0.02, hy + 0.02);
        cairo_close_path(cr);
        FillOutlined(cr, {0.95, 0.86, 0.7}, kInk, o);
    } else if (gear == "scales") {
        // A beam on a post, with two bowls. The arc from 0 to π is the lower half of a circle,
        // because y points down.
        Line(cr, hx, hy + 0.02, hx, hy - 0.2, 0.015, kGold);
        Line(cr, hx - 0.12, hy - 0.18, hx + 0.12, hy - 0.18, 0.015, kGold);
        for (const double s : {-1.0, 1.0}) {
            Line(cr, hx + s * 0.12, hy - 0.18, hx + s * 0.12, hy - 0.08, 0.006, kGold);
            cairo_arc(cr, hx + s * 0.12, hy - 0.08, 0.05, 0, kPi);
            FillOutlined(cr, kGold, kInk, 0.008);
        }
    } else if (gear == "mirror") {
        // The glass is a unit circle scaled to an upright ellipse 0.14 wide and 0.2 tall, centred
        // 0.15 above the hand.
        Line(cr, hx, hy + 0.04, hx, hy - 0.06, 0.025, kGold);
        cairo_save(cr);
        cairo_translate(cr, hx, hy - 0.15);
        cairo_scale(cr, 0.07, 0.1);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        FillOutlined(cr, Mix(light, {1, 1, 1}, 0.5), kGold, 0.018);
    }
}

// Drawn after the silhouette has been painted, in the figure's unit space, so ornaments keep their
// own colours instead of taking the body's shading. Heads without a branch here, including hood,
// hat, horns and antlers, get nothing extra.
void DrawHeadOrnament(cairo_t* cr, const std::string& head, double hr, TRgb light) {
    if (head == "crown") {
        cairo_move_to(cr, -hr * 0.95, kHeadY - hr * 0.5);
        cairo_line_to(cr, -hr * 1.05, kHeadY - hr * 1.6);
        cairo_line_to(cr, -hr * 0.5, kHeadY - hr * 1.05);
        cairo_line_to(cr, 0, kHeadY - hr * 1.8);
        cairo_line_to(cr, hr * 0.5, kHeadY - hr * 1.05);
        cairo_line_to(cr, hr * 1.05, kHeadY - hr * 1.6);
        cairo_line_to(cr, hr * 0.95, kHeadY - hr * 0.5);
        cairo_close_path(cr);
        FillOutlined(cr, kGold, kInk, 0.01);
        // A red jewel in the crown's band, just above the head's centre.
        Disc(cr, 0, kHeadY - hr * 0.85, hr * 0.18, {0.9, 0.15, 0.2});
    } else if (head == "halo") {
        // The halo floats 1.35 head radii above the head's centre: a circle flattened to 32% of
        // its height and stroked in pale gold.
        cairo_save(cr);
        cairo_translate(cr, 0, kHeadY - hr * 1.35);
        cairo_scale(cr, 1, 0.32);
        cairo_arc(cr, 0, 0, hr * 1.3, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_set_line_width(cr, 0.022);
        Source(cr, Mix(kGold, {1, 1, 1}, 0.4));
        cairo_stroke(cr);
    } else if (head == "helm") {
        // The helm's shape is already in the silhouette. This adds a light-catching line along its
        // brim.
        Line(cr, -hr * 1.1, kHeadY - hr * 0.02, hr * 1.1, kHeadY - hr * 0.02, 0.02, Mix(kSteel, light, 0.3),
             0.9);
    }
}

// Wings drawn behind the body.
void DrawWingsBehind(cairo_t* cr, const std::string& wings, TRgb light) {
    // Two translucent ellipses on each side: an upper wing tilted upwards and a smaller lower one
    // tilted down. Each is filled and then edged with light.
    if (wings == "insect") {
        for (const double s : {-1.0, 1.0}) {
            for (int i = 0; i < 2; ++i) {
                cairo_save(cr);
                cairo_translate(cr, s * (0.2 - i * 0.03), i == 0 ? -0.78 : -0.58);
                cairo_rotate(cr, s * (i == 0 ? -0.6 : 0.5));
                cairo_scale(cr, i == 0 ? 0.24 : 0.16, i == 0 ? 0.1 : 0.07);
                cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
                cairo_restore(cr);
                Source(cr, Mix(light, {1, 1, 1}, 0.4), 0.45);
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, 0.012);
                Source(cr, light, 0.95);
                cairo_stroke(cr);
            }
        }
    } else if (wings == "feather") {
        // Each wing rises from the back to a tip at about (±0.56, -0.92), then steps down in five
        // feather points before curving back to the body. It is filled light and outlined in dark
        // gold.
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * 0.06, -0.74);
            cairo_curve_to(cr, s * 0.3, -1.02, s * 0.5, -0.98, s * 0.56, -0.92);
            for (int i = 0; i < 5; ++i) {
                const double y = -0.86 + i * 0.09, x = 0.54 - i * 0.075;
                cairo_line_to(cr, s * x, y);
                cairo_line_to(cr, s * (x - 0.05), y - 0.02);
            }
            cairo_curve_to(cr, s * 0.14, -0.42, s * 0.08, -0.5, s * 0.06, -0.6);
            cairo_close_path(cr);
            FillOutlined(cr, Mix(light, {1, 1, 1}, 0.55), Mix(kGold, kInk, 0.3), 0.012);
        }
    }
}

// Paints a mask (an A8 surface of the picture's size) as a figure: a rim of light,
// then the body shaded from top-left light to bottom-right shadow.
void PaintSilhouette(cairo_t* cr, cairo_surface_t* mask, TRgb body, TRgb rim, int width, int height) {
    // The mask is stamped at the eight neighbouring pixel offsets. The three whose dx + dy is
    // above zero (right, down, down-right) take a darkened rim. The five others, up and to the
    // left, take the full rim colour.
    static const int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // The dark stamps go first, so where they overlap the lit stamps the light wins.
    Source(cr, Mix(rim, {0, 0, 0}, 0.55));
    for (const auto& d : kOffsets) {
        if (d[0] + d[1] > 0) cairo_mask_surface(cr, mask, d[0], d[1]);
    }
    // After both loops the body, stamped at offset zero, covers every pixel of the mask. Only a
    // one-pixel fringe outside it keeps the rim colours: lit towards the top left, dark towards
    // the bottom right.
    Source(cr, rim);
    for (const auto& d : kOffsets) {
        if (d[0] + d[1] <= 0) cairo_mask_surface(cr, mask, d[0], d[1]);
    }
    // The gradient is laid out in pixels. Callers reach this with an identity transform, having
    // restored any figure matrix, so it runs from the picture's top-left corner to a point 0.8 of
    // the width across at the bottom.
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, width * 0.8, height);
    Stop(shade, 0, Mix(body, {1, 1, 1}, 0.12));
    Stop(shade, 0.55, body);
    Stop(shade, 1, Mix(body, {0, 0, 0}, 0.6));
    cairo_set_source(cr, shade);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_pattern_destroy(shade);
}

// Runs draw with the figure transform onto a fresh mask of the picture's size.
TSurface MaskOf(int width, int height, const cairo_matrix_t& m, const std::function<void(cairo_t*)>& draw) {
    // An A8 surface stores coverage only. The colours are supplied later by PaintSilhouette's
    // sources. Using the picture's size lets the mask be stamped at pixel offsets with no further
    // placement.
    TSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    cairo_t* mc = cairo_create(mask.get());
    // Setting the matrix replaces any transform, so the figure's unit coordinates map straight to
    // the mask's pixels through the frame from FrameFor.
    cairo_set_matrix(mc, &m);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    // Winding fill means parts added to the same path in the same direction merge. This is why the
    // path builders fill mirrored parts separately.
    cairo_set_fill_rule(mc, CAIRO_FILL_RULE_WINDING);
    draw(mc);
    // Fills whatever draw left in the path, such as the bat wings of FigurePath or the tails and
    // horns BeastPath leaves open, so those builders don't have to end with a fill.
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask.get());
    return mask;
}

// ---- backdrops ----

void PaintBackdrop(cairo_t* cr, int element, const TElementStyle& st, TRandom& rnd, int w, int h) {
    // The horizon sits 62–72% of the way down. It is the first value drawn from rnd, and every
    // backdrop shape below is placed relative to it.
    const double horizon = h * rnd.Range(0.62, 0.72);
    // The gradient ends at the horizon. Beyond that point the pattern keeps the last stop's
    // colour, so the lower part is skyBottom until the ground layers cover it.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, horizon);
    Stop(sky, 0, st.skyTop);
    Stop(sky, 1, st.skyBottom);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Both sun values are drawn for every element, the sea included, which never shows a sun. The
    // draws that follow therefore sit at the same positions in the sequence for every element.
    const double sunX = rnd.Range(0.15, 0.85) * w, sunY = horizon * rnd.Range(0.25, 0.6);
    switch (element) {
    case 1: { // volcanic ridges and embers under a burning sky
        // The glow is 0.35 of the width in radius, and it is drawn before the ridges so they cut
        // across it.
        Glow(cr, sunX, sunY, w * 0.35, {1.0, 0.8, 0.4}, 0.55);
        for (int layer = 0; layer < 2; ++layer) {
            cairo_move_to(cr, 0, h);
            // Each ridge is a random walk: x steps 8–16 pixels, y moves by up to ±9. The back
            // layer is held between 22 pixels above the horizon and 4 below it. The front layer
            // starts 6 higher but is clamped to between 12 above and 4 below, so it ends up lower
            // and flatter.
            double y = horizon - layer * 6;
            for (double x = 0; x <= w + 8; x += rnd.Range(8, 16)) {
                y = std::clamp(y + rnd.Range(-9, 9), horizon - 22.0 + layer * 10, horizon + 4.0);
                cairo_line_to(cr, x, y);
            }
            cairo_line_to(cr, w, h);
            cairo_close_path(cr);
            // The back ridge mixes 35% sky colour into the ground, which makes it look further
            // away. The front ridge uses the plain ground colour.
            Source(cr, Mix(st.ground, st.skyBottom, layer == 0 ? 0.35 : 0.0));
            cairo_fill(cr);
        }
        // Fourteen embers, kept out of the bottom tenth of the picture, each with its own radius
        // and opacity.
        for (int i = 0; i < 14; ++i)
            Disc(cr, rnd.Range(0, w), rnd.Range(0, h * 0.9), rnd.Range(0.5, 1.3), {1.0, 0.8, 0.3},
                 rnd.Range(0.5, 1));
        break;
    }
    case 2: { // sea depths: light shafts, wave bands, bubbles
        // Three faint light shafts, each widening from 8 pixels at the top edge to 14 at the
        // bottom and slanting right by up to 14 pixels.
        for (int i = 0; i < 3; ++i) {
            const double x = rnd.Range(0, w);
            cairo_move_to(cr, x - 4, 0);
            cairo_line_to(cr, x + 4, 0);
            cairo_line_to(cr, x + 18, h);
            cairo_line_to(cr, x + 4, h);
            cairo_close_path(cr);
            Source(cr, st.light, 0.12);
            cairo_fill(cr);
        }
        for (int band = 0; band < 3; ++band) {
            // The wave bands start at 4 pixels above the horizon and step down 9 pixels each. Each
            // is a sine wave of 3-pixel amplitude with a random phase. Their colour mixes in 45%,
            // 27% and 9% of the sky, so the nearer bands are darker.
            const double y0 = horizon + band * 9 - 4;
            cairo_move_to(cr, 0, h);
            cairo_line_to(cr, 0, y0);
            const double phase = rnd.Range(0, 2 * kPi);
            for (double x = 0; x <= w; x += 3) cairo_line_to(cr, x, y0 + 3 * std::sin(x / 9 + phase));
            cairo_line_to(cr, w, h);
            cairo_close_path(cr);
            Source(cr, Mix(st.ground, st.skyBottom, 0.45 - band * 0.18));
            cairo_fill(cr);
        }
        cairo_set_line_width(cr, 0.8);
        for (int i = 0; i < 9; ++i) {
            // The bubbles are separate sub-paths gathered into one path and stroked once, as rings
            // with no lines between them.
            cairo_new_sub_path(cr);
            cairo_arc(cr, rnd.Range(0, w), rnd.Range(0, h * 0.8), rnd.Range(0.8, 2.4), 0, 2 * kPi);
        }
        Source(cr, st.light, 0.6);
        cairo_stroke(cr);
        break;
    }
    case 3: { // open sky: sun, clouds, wind streaks
        Glow(cr, sunX, sunY, w * 0.3, {1, 1, 0.85}, 0.8);
        for (int i = 0; i < 4; ++i) {
            // Each cloud is four overlapping discs whose radius s is 5–10 pixels, set in a row
            // with every other disc raised by 0.4·s.
            const double cx = rnd.Range(-10, w + 10), cy = rnd.Range(horizon * 0.3, h * 0.95);
            const double s = rnd.Range(5, 10);
            for (int k = 0; k < 4; ++k)
                Disc(cr, cx + (k - 1.5) * s * 0.9, cy - (k % 2) * s * 0.4, s, {1, 1, 1}, 0.55);
        }
        cairo_set_line_width(cr, 1.0);
        for (int i = 0; i < 4; ++i) {
            // Wind streaks start anywhere from 10 pixels left of the picture to 60% of its width,
            // and each is 35–55 pixels long.
            const double y = rnd.Range(6, h - 6), x = rnd.Range(-10, w * 0.6);
            cairo_move_to(cr, x, y);
            cairo_curve_to(cr, x + 15, y - 4, x + 25, y + 4, x + rnd.Range(35, 55), y - 2);
        }
        Source(cr, {1, 1, 1}, 0.7);
        cairo_stroke(cr);
        cairo_move_to(cr, 0, h);
        // The low ground strip uses sunX as the phase of its sine, so it varies from card to card
        // without drawing another value from rnd. The fill closes the path implicitly.
        for (double x = 0; x <= w; x += 4) cairo_line_to(cr, x, h - 6 - 3 * std::sin(x / 13 + sunX));
        cairo_line_to(cr, w, h);
        Source(cr, st.ground, 0.7);
        cairo_fill(cr);
        break;
    }
    default: { // hills and trees under a warm haze
        Glow(cr, sunX, sunY, w * 0.3, {1.0, 0.95, 0.7}, 0.6);
        for (int layer = 0; layer < 2; ++layer) {
            cairo_move_to(cr, 0, h);
            // Two rolling hill lines, the second 8 pixels lower. Each has its own phase and an
            // amplitude of 4–9 pixels.
            const double base = horizon + layer * 8, phase = rnd.Range(0, 2 * kPi), amp = rnd.Range(4, 9);
            for (double x = 0; x <= w; x += 3) cairo_line_to(cr, x, base - amp * std::sin(x / 22 + phase));
            cairo_line_to(cr, w, h);
            cairo_close_path(cr);
            Source(cr, Mix(st.ground, st.skyBottom, layer == 0 ? 0.4 : 0.0));
            cairo_fill(cr);
        }
        for (int i = 0; i < 5; ++i) {
            // Each tree is a triangle 2.2·s tall and 1.4·s wide, with s from 5 to 9 pixels,
            // standing on the horizon give or take a few pixels.
            const double x = rnd.Range(0, w), y = horizon + rnd.Range(-2, 6), s = rnd.Range(5, 9);
            cairo_move_to(cr, x, y - s * 2.2);
            cairo_line_to(cr, x + s * 0.7, y);
            cairo_line_to(cr, x - s * 0.7, y);
            cairo_close_path(cr);
            Source(cr, Mix(st.ground, st.dark, 0.4));
            cairo_fill(cr);
        }
        break;
    }
    }
}

// The mark is designed in a unit space with radius 1 and scaled to r pixels, so a line width of
// 0.12 becomes 0.12·r. Every mark is drawn in the given light at about 55% opacity. A name with no
// branch draws nothing.
void PaintMark(cairo_t* cr, const std::string& mark, double x, double y, double r, TRgb light) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, r, r);
    cairo_set_line_width(cr, 0.12);
    Source(cr, light, 0.55);
    if (mark == "eye") {
        cairo_move_to(cr, -1, 0);
        cairo_curve_to(cr, -0.4, -0.7, 0.4, -0.7, 1, 0);
        cairo_curve_to(cr, 0.4, 0.7, -0.4, 0.7, -1, 0);
        cairo_stroke(cr);
        // The pupil is drawn with a fresh sub-path after the outline's stroke has emptied the
        // path.
        Disc(cr, 0, 0, 0.3, light, 0.6);
    } else if (mark == "rune") {
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        // A circle crossed by a staff with two short branches. The arc and the lines go into one
        // path and are stroked once.
        cairo_move_to(cr, 0, -0.8);
        cairo_line_to(cr, 0, 0.8);
        cairo_move_to(cr, 0, -0.4);
        cairo_line_to(cr, 0.5, -0.8);
        cairo_move_to(cr, 0, 0.1);
        cairo_line_to(cr, -0.5, -0.3);
        cairo_stroke(cr);
    } else if (mark == "spiral") {
        cairo_move_to(cr, 0, 0);
        // The radius grows linearly from 0 to 1 over two and a half turns.
        for (double a = 0; a < 5 * kPi; a += 0.2)
            cairo_line_to(cr, a / (5 * kPi) * std::cos(a), a / (5 * kPi) * std::sin(a));
        cairo_stroke(cr);
    } else if (mark == "lightning") {
        cairo_move_to(cr, 0.3, -1);
        cairo_line_to(cr, -0.3, 0);
        cairo_line_to(cr, 0.2, 0);
        cairo_line_to(cr, -0.3, 1);
        cairo_set_line_width(cr, 0.18);
        cairo_stroke(cr);
    } else if (mark == "star") {
        // Four lines through the centre at 45° steps make eight rays.
        for (int i = 0; i < 4; ++i) {
            const double a = i * kPi / 4;
            cairo_move_to(cr, std::cos(a), std::sin(a));
            cairo_line_to(cr, -std::cos(a), -std::sin(a));
        }
        cairo_stroke(cr);
    } else if (mark == "moon") {
        // The even-odd rule cuts the offset disc out of the full one and leaves a crescent. The
        // fill rule is set inside the save, so the restore brings back the caller's rule.
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_arc_negative(cr, 0.4, -0.2, 0.85, 2 * kPi, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    } else if (mark == "sun") {
        // A core disc of half the radius and eight rays running from 0.65 to 1.
        Disc(cr, 0, 0, 0.5, light, 0.55);
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4;
            cairo_move_to(cr, 0.65 * std::cos(a), 0.65 * std::sin(a));
            cairo_line_to(cr, std::cos(a), std::sin(a));
        }
        Source(cr, light, 0.55);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// ---- creatures ----

struct TFigureFrame {
    // The figure's anchor in pixels and its pixels per unit. matrix maps the figure's unit space,
    // with its feet on y = 0, onto the picture.
    double cx, ground, scale;
    cairo_matrix_t matrix;
};

// maxScale caps the size after the size factor has been applied. The default is so large that it
// never caps.
TFigureFrame FrameFor(const TArtRecipe& r, double baseScale, double cx, double ground,
                      double maxScale = 1e9) {
    const std::string size = r.Get("size");
    // Example: a titan's base scale is 80 · 1.12 = 89.6, and "large" raises it to about 100.35.
    // PaintStandingFigure passes h - 12 as the cap, so a figure whose top reaches about one unit
    // above its feet, at h - 4, keeps its top at least 8 pixels from the picture's edge.
    const double s = std::min(maxScale, baseScale * (size == "small" ? 0.82 : size == "large" ? 1.12 : 1.0));
    TFigureFrame f{cx, ground, s, {}};
    // The matrix scales x and y equally by s and then translates, so unit point (0, 0) lands at
    // (cx, ground) and y still points down.
    cairo_matrix_init(&f.matrix, s, 0, 0, s, cx, ground);
    return f;
}

// Paints in layers: glows and wings behind, then the silhouette as one layer, then the details in
// unit space (elemental crest and swirls, hood opening, eyes, tusks, beard, belt, head ornament,
// gear). Each layer covers the ones before it, so the gear always ends up on top.
void PaintStandingFigure(cairo_t* cr, const TArtRecipe& r, int element, const TElementStyle& st, TRgb tint,
                         int w, int h) {
    const TBuild b = BuildOf(r.motif);
    // the tallest figures still keep their heads inside the picture
    const TFigureFrame f = FrameFor(r, 80 * b.height, w * 0.46, h - 4, h - 12.0);
    const std::string gear = r.Get("gear"), head = r.Get("head");
    const double sw = 0.19 * b.bulk, hr = 0.085 * b.head;
    // Without gear the free hand rests beside the hip, 0.05 outside the shoulders. HandFor
    // overwrites both values when there is gear.
    double hx = sw + 0.05, hy = -0.45;
    if (!gear.empty()) HandFor(gear, sw, hx, hy);

    cairo_save(cr);
    cairo_set_matrix(cr, &f.matrix);
    // A soft glow behind the chest, which keeps dark bodies readable against dark skies.
    Glow(cr, 0, -0.62, 0.62, st.light, 0.35);
    // A "wings" setting gives feathered wings behind the figure. A demon keeps its bat wings too,
    // because FigurePath still reads the race's wings.
    DrawWingsBehind(cr, r.Has("wings") ? "feather" : b.wings, st.light);
    if (r.motif == "elemental") Glow(cr, 0, -0.55, 0.55, Mix(tint, {1, 1, 1}, 0.3), 0.7);
    cairo_restore(cr);

    // The lambda captures hx and hy by reference. MaskOf calls it at once, before this function
    // returns, so the references stay valid.
    const TSurface mask = MaskOf(w, h, f.matrix, [&](cairo_t* mc) { FigurePath(mc, b, r, hx, hy); });
    // Most bodies are the tint darkened halfway towards the element's shadow. Elementals are
    // lightened and phantoms take on the sky's colour.
    TRgb body = Mix(tint, st.dark, 0.5);
    if (r.motif == "elemental") body = Mix(tint, st.light, 0.15);
    if (r.motif == "phantom") body = Mix(tint, st.skyBottom, 0.5);
    const double alpha = r.motif == "phantom" ? 0.75 : 1.0;
    // The rim and body are painted into a group and then laid down once with alpha. A phantom at
    // 0.75 therefore fades as a whole, without its overlapping offset stamps showing through each
    // other.
    cairo_push_group(cr);
    PaintSilhouette(cr, mask.get(), body, st.light, w, h);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);

    cairo_save(cr);
    cairo_set_matrix(cr, &f.matrix);
    // Five tufts are spread from x = -0.2 to 0.2 above the shoulders. The middle one is highest,
    // at y = -0.98, and the others alternate between -0.8 and -0.86. Their form follows the
    // element: tongues of flame, bubbles, small arcs, or blocks in the default case.
    if (r.motif == "elemental") { // the element itself rising from the shoulders and head
        const TRgb bright = Mix(st.light, {1, 1, 1}, 0.4);
        for (int i = 0; i < 5; ++i) {
            const double x = -0.2 + i * 0.1, y = i == 2 ? -0.98 : -0.8 - (i % 2) * 0.06;
            if (element == 1) {
                cairo_move_to(cr, x - 0.04, y + 0.04);
                cairo_curve_to(cr, x - 0.04, y - 0.04, x, y - 0.06, x + 0.01, y - 0.13);
                cairo_curve_to(cr, x + 0.03, y - 0.06, x + 0.05, y - 0.03, x + 0.04, y + 0.04);
                cairo_close_path(cr);
                Source(cr, bright, 0.9);
                cairo_fill(cr);
            } else if (element == 2) {
                Disc(cr, x, y - 0.04, 0.022, bright, 0.8);
            } else if (element == 3) {
                cairo_set_line_width(cr, 0.015);
                cairo_arc(cr, x, y - 0.02, 0.05, kPi, 2 * kPi);
                Source(cr, bright, 0.8);
                cairo_stroke(cr);
            } else {
                cairo_rectangle(cr, x - 0.025, y - 0.06, 0.05, 0.045);
                Source(cr, Mix(tint, st.dark, 0.3));
                cairo_fill(cr);
            }
        }
    }
    // Four S-shaped swirls run down the body, 0.16 apart from the chest at -0.72. They go into one
    // path and are stroked once.
    if (r.motif == "elemental") { // swirls of the element running through the body
        cairo_set_line_width(cr, 0.02);
        for (int i = 0; i < 4; ++i) {
            const double y = -0.72 + i * 0.16;
            cairo_move_to(cr, -0.12, y);
            cairo_curve_to(cr, -0.04, y - 0.06, 0.06, y + 0.06, 0.13, y - 0.02);
        }
        Source(cr, Mix(st.light, {1, 1, 1}, 0.5), 0.8);
        cairo_stroke(cr);
    }
    // The hood's opening is a dark ellipse over the face, slightly narrower than the head.
    if (head == "hood") {
        cairo_save(cr);
        cairo_translate(cr, 0, kHeadY + hr * 0.1);
        cairo_scale(cr, hr * 0.85, hr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        Source(cr, {0, 0, 0}, 0.8);
        cairo_fill(cr);
    }
    // Eyes are brightened where the face is ghostly or shadowed, so they still show against it.
    const TRgb eye = r.motif == "elemental" || r.motif == "phantom" || head == "hood"
                         ? Mix(st.light, {1, 1, 1}, 0.5)
                         : st.light;
    for (const double s : {-1.0, 1.0}) Disc(cr, s * hr * 0.38, kHeadY + hr * 0.05, 0.014, eye);
    // Each tusk is a small pale triangle rising from the jaw to about eye level.
    if (b.tusks) {
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * hr * 0.35, kHeadY + hr * 0.55);
            cairo_line_to(cr, s * hr * 0.45, kHeadY + hr * 0.05);
            cairo_line_to(cr, s * hr * 0.15, kHeadY + hr * 0.55);
            Source(cr, {0.98, 0.96, 0.85});
            cairo_fill(cr);
        }
    }
    // The beard comes from the race or from the setting. It hangs from the cheeks to 3.1 head
    // radii below the head's centre and is outlined with a dark edge.
    if (b.beard || r.Has("beard")) {
        cairo_move_to(cr, -hr * 0.95, kHeadY + hr * 0.1);
        cairo_curve_to(cr, -hr * 0.9, kHeadY + hr * 2.2, -0.01, kHeadY + hr * 3.0, 0, kHeadY + hr * 3.1);
        cairo_curve_to(cr, 0.01, kHeadY + hr * 3.0, hr * 0.9, kHeadY + hr * 2.2, hr * 0.95,
                       kHeadY + hr * 0.1);
        cairo_curve_to(cr, hr * 0.5, kHeadY + hr * 0.7, -hr * 0.5, kHeadY + hr * 0.7, -hr * 0.95,
                       kHeadY + hr * 0.1);
        cairo_close_path(cr);
        FillOutlined(cr, Mix(tint, {0.9, 0.88, 0.8}, 0.6), Mix(st.dark, kInk, 0.5), 0.01);
    }
    // Only figures standing on their own legs without a robe get a belt at hip height, with a gold
    // buckle at the centre.
    if (b.legs && !r.Has("robe")) { // a belt gives the figure a waist
        Line(cr, -0.125 * b.bulk, kHipY + 0.005, 0.125 * b.bulk, kHipY + 0.005, 0.025, Mix(tint, kInk, 0.7));
        Disc(cr, 0, kHipY + 0.005, 0.02, kGold);
    }
    DrawHeadOrnament(cr, head, hr, st.light);
    if (!gear.empty()) DrawGear(cr, gear, hx, hy, st.light, tint);
    cairo_restore(cr);
}

// The spirit has no mask and no rim. It is a glowing teardrop with three trailing wisps that reach
// down to 8 pixels above the bottom edge. It uses rnd after the backdrop, so its shapes also
// follow from the card's name.
void PaintSpirit(cairo_t* cr, const TElementStyle& st, TRgb tint, TRandom& rnd, int w, int h) {
    const double cx = w * 0.5, cy = h * 0.45;
    cairo_set_line_width(cr, 3);
    for (int i = 0; i < 3; ++i) {
        const double a = rnd.Range(0, 2 * kPi);
        cairo_move_to(cr, cx, cy);
        // The wisp's end wanders up to 25 pixels either side of the centre. Its first two control
        // points swing with the random angle a.
        cairo_curve_to(cr, cx + 20 * std::cos(a), cy + 30, cx - 20 * std::sin(a), cy + 30,
                       cx + rnd.Range(-25, 25), h - 8);
        Source(cr, Mix(tint, st.light, 0.5), 0.5);
        cairo_stroke(cr);
    }
    Glow(cr, cx, cy, 34, Mix(tint, {1, 1, 1}, 0.3), 0.9);
    Glow(cr, cx, cy, 18, {1, 1, 1}, 0.8);
    cairo_move_to(cr, cx - 13, cy);
    cairo_curve_to(cr, cx - 13, cy - 22, cx + 13, cy - 22, cx + 13, cy);
    cairo_curve_to(cr, cx + 13, cy + 14, cx + 4, cy + 20, cx + 10, cy + 34);
    cairo_curve_to(cr, cx - 2, cy + 26, cx - 13, cy + 14, cx - 13, cy);
    Source(cr, Mix(tint, {1, 1, 1}, 0.55), 0.8);
    cairo_fill(cr);
    for (const double s : {-1.0, 1.0}) Disc(cr, cx + s * 5, cy - 3, 2.2, Mix(tint, st.dark, 0.7));
    // The arc from 0.2 to π - 0.2 is the lower half of a circle, because y points down, so the
    // mouth smiles.
    cairo_arc(cr, cx, cy + 4, 3, 0.2, kPi - 0.2);
    cairo_set_line_width(cr, 1.2);
    Source(cr, Mix(tint, st.dark, 0.7));
    cairo_stroke(cr);
}

// The golem is built only from axis-aligned rectangles, which cairo always traces in the same
// direction. They merge under the winding rule and need no fills between them.
void PaintGolem(cairo_t* cr, const TArtRecipe& r, const TElementStyle& st, TRgb tint, int w, int h) {
    const TFigureFrame f = FrameFor(r, 76, w * 0.5, h - 5);
    const TSurface mask = MaskOf(w, h, f.matrix, [](cairo_t* mc) {
        cairo_rectangle(mc, -0.07, -0.98, 0.14, 0.14); // head
        cairo_rectangle(mc, -0.26, -0.83, 0.52, 0.36); // chest
        cairo_rectangle(mc, -0.18, -0.49, 0.36, 0.12); // waist
        cairo_rectangle(mc, -0.19, -0.38, 0.15, 0.38); // legs
        cairo_rectangle(mc, 0.04, -0.38, 0.15, 0.38);
        cairo_rectangle(mc, -0.39, -0.82, 0.13, 0.45); // arms
        cairo_rectangle(mc, 0.26, -0.82, 0.13, 0.45);
        cairo_rectangle(mc, -0.42, -0.4, 0.18, 0.14); // fists
        cairo_rectangle(mc, 0.24, -0.4, 0.18, 0.14);
    });
    cairo_save(cr);
    cairo_set_matrix(cr, &f.matrix);
    Glow(cr, 0, -0.6, 0.6, st.light, 0.3);
    cairo_restore(cr);
    // It is painted straight onto the picture, with no group or alpha.
    PaintSilhouette(cr, mask.get(), Mix(tint, st.dark, 0.35), st.light, w, h);
    cairo_save(cr);
    cairo_set_matrix(cr, &f.matrix);
    cairo_set_line_width(cr, 0.012);
    Source(cr, Mix(tint, st.dark, 0.75));
    // Dark seams across the chest and thighs and one down the chest's middle, all stroked
    // together, make the body read as blocks. Then come a glowing core and two bright eyes.
    for (const double y : {-0.7, -0.58, -0.2}) {
        cairo_move_to(cr, -0.25, y);
        cairo_line_to(cr, 0.25, y);
    }
    cairo_move_to(cr, 0, -0.83);
    cairo_line_to(cr, 0, -0.49);
    cairo_stroke(cr);
    Glow(cr, 0, -0.66, 0.1, st.light, 0.9);
    for (const double s : {-1.0, 1.0}) Disc(cr, s * 0.03, -0.92, 0.015, Mix(st.light, {1, 1, 1}, 0.6));
    cairo_restore(cr);
}

// a membrane wing: the leading edge arcs up to the tip, the trailing edge hangs in
// scallops between the fingers back to the body
void BatWing(cairo_t* cr, double sx, double rootY, double span, double rise) {
    // The opening fill flushes any pending path, so each wing is filled alone and can't cancel a
    // mirrored wing or a part traced the other way.
    cairo_fill(cr);
    cairo_move_to(cr, 0.0, rootY);
    cairo_curve_to(cr, sx * span * 0.25, rootY - rise * 1.15, sx * span * 0.7, rootY - rise * 1.1, sx * span,
                   rootY - rise);
    // Three finger points along the trailing edge, each given as fractions of span and rise. The
    // edge hangs in a scallop from each point to the next, starting from the tip.
    const double fingers[3][2] = {{0.8, 0.35}, {0.55, 0.2}, {0.3, 0.12}};
    double px = span, py = rise;
    for (const auto& f : fingers) {
        cairo_curve_to(cr, sx * (px - 0.04), rootY - py * 0.5, sx * (f[0] + 0.06), rootY - f[1] * 0.4,
                       sx * span * f[0], rootY - rise * f[1]);
        px = span * f[0];
        py = rise * f[1];
    }
    // The last curve runs back to just below the root, so the membrane meets the body without a
    // gap.
    cairo_curve_to(cr, sx * span * 0.2, rootY - rise * 0.02, sx * 0.05, rootY + 0.02, 0.0, rootY + 0.04);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The membrane wings of a flyer, painted lighter behind its body so its head stays readable.
void WingsPath(cairo_t* cr, const std::string& kind) {
    // Families without a branch add no wings, so their wing mask stays empty and painting it has
    // no effect.
    if (kind == "griffon") {
        // The griffon's near wing spreads right and up, while a smaller far wing shows on the
        // left. This gives it depth.
        BatWing(cr, 1, -0.4, 0.48, 0.6);
        BatWing(cr, -1, -0.42, 0.3, 0.45);
    } else if (kind == "dragon" || kind == "drake" || kind == "wyvern") {
        // Drakes and wyverns are scaled to 85%, and wyverns raise their wings higher than the
        // others.
        const double big = kind == "dragon" ? 1.0 : 0.85, rise = kind == "wyvern" ? 0.62 : 0.5;
        BatWing(cr, -1, -0.38 * big, 0.5, rise);
        BatWing(cr, 1, -0.38 * big, 0.5, rise);
    }
}

// A four-legged or winged beast; its family picks the shape. Every part is filled on
// its own, so overlapping parts drawn in opposite directions never cancel.
void BeastPath(cairo_t* cr, const std::string& kind) {
    // The ellipse fills any pending path first, then fills itself. Every ellipse is therefore a
    // separate fill, and the path is empty afterwards.
    auto ellipse = [&](double x, double y, double rx, double ry, double angle = 0) {
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, angle);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_fill(cr);
    };
    // Each leg is a rectangle from top straight down to the ground line. -top is positive because
    // top lies above the ground. Like the ellipse, it fills pending parts first, then all its legs
    // at once.
    auto legs = [&](std::initializer_list<double> xs, double top, double width) {
        cairo_fill(cr);
        for (const double x : xs) cairo_rectangle(cr, x - width / 2, top, width, -top);
        cairo_fill(cr);
    };
    if (kind == "dragon" || kind == "drake" || kind == "wyvern") {
        const double big = kind == "dragon" ? 1.0 : 0.85;
        ellipse(0.0, -0.3 * big, 0.3 * big, 0.15 * big);
        // neck and head
        cairo_move_to(cr, -0.18 * big, -0.38 * big);
        // The neck rises from the front of the body to the head at about (-0.22, -0.78). The head
        // faces left, and the eye positions in PaintBeast rely on that.
        cairo_curve_to(cr, -0.32, -0.5, -0.2, -0.66, -0.26, -0.74);
        cairo_line_to(cr, -0.12, -0.7);
        cairo_curve_to(cr, -0.12, -0.6, -0.1, -0.5, -0.02, -0.4 * big);
        cairo_close_path(cr);
        cairo_fill(cr);
        ellipse(-0.22, -0.78, 0.09, 0.065, -0.2);
        // The jaw triangle and the horn are left in the path. They are filled together with the
        // tail, by the legs lambda's opening fill.
        cairo_move_to(cr, -0.26, -0.8);
        cairo_line_to(cr, -0.42, -0.74);
        cairo_line_to(cr, -0.4, -0.7);
        cairo_line_to(cr, -0.22, -0.72);
        cairo_close_path(cr);
        if (kind != "wyvern") {
            cairo_move_to(cr, -0.2, -0.82);
            cairo_line_to(cr, -0.1, -0.96);
            cairo_line_to(cr, -0.14, -0.8);
            cairo_close_path(cr);
        }
        // tail
        cairo_move_to(cr, 0.25 * big, -0.34 * big);
        cairo_curve_to(cr, 0.45, -0.3, 0.5, -0.12, 0.36, -0.06);
        cairo_line_to(cr, 0.42, 0.0);
        cairo_line_to(cr, 0.3, -0.04);
        cairo_curve_to(cr, 0.42, -0.14, 0.36, -0.24, 0.2 * big, -0.22 * big);
        cairo_close_path(cr);
        // Wyverns stand on two legs, the others on four. The legs of dragons and drakes spread
        // with the body's size.
        if (kind == "wyvern")
            legs({-0.06, 0.08}, -0.2, 0.06);
        else
            legs({-0.2 * big, -0.08, 0.1, 0.2 * big}, -0.22 * big, 0.06);
    } else if (kind == "griffon") {
        // The griffon's body comes first, then its legs, then a neck and head rising to the left.
        ellipse(0.05, -0.32, 0.27, 0.13);
        legs({-0.14, -0.04, 0.14, 0.24}, -0.3, 0.06);
        ellipse(-0.22, -0.5, 0.1, 0.12);
        ellipse(-0.28, -0.62, 0.08, 0.08);
        cairo_move_to(cr, -0.35, -0.65);
        cairo_line_to(cr, -0.45, -0.6);
        cairo_line_to(cr, -0.34, -0.58);
        cairo_close_path(cr);
        // The tail tuft stays in the path until MaskOf's closing fill.
        cairo_move_to(cr, 0.3, -0.35);
        cairo_curve_to(cr, 0.45, -0.4, 0.42, -0.2, 0.46, -0.15);
        cairo_line_to(cr, 0.4, -0.18);
        cairo_curve_to(cr, 0.38, -0.3, 0.35, -0.3, 0.3, -0.28);
        cairo_close_path(cr);
    } else if (kind == "bird") {
        // The bird is upright, with a body, a head, a beak pointing left, two raised wings each
        // ending in five feather points, and a fanned tail down to the ground.
        ellipse(0, -0.5, 0.11, 0.2);
        ellipse(0, -0.76, 0.07, 0.07);
        cairo_move_to(cr, -0.02, -0.8);
        cairo_line_to(cr, -0.12, -0.74);
        cairo_line_to(cr, -0.02, -0.72);
        cairo_close_path(cr);
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, 0, -0.6);
            cairo_curve_to(cr, s * 0.2, -0.85, s * 0.4, -0.95, s * 0.52, -0.98);
            for (int i = 0; i < 5; ++i) {
                cairo_line_to(cr, s * (0.48 - i * 0.08), -0.8 + i * 0.06);
                cairo_line_to(cr, s * (0.44 - i * 0.08), -0.86 + i * 0.06);
            }
            cairo_close_path(cr);
        }
        cairo_move_to(cr, -0.06, -0.34);
        cairo_curve_to(cr, -0.2, -0.15, -0.1, -0.05, -0.16, 0.0);
        cairo_line_to(cr, 0.16, 0.0);
        cairo_curve_to(cr, 0.1, -0.05, 0.2, -0.15, 0.06, -0.34);
        cairo_close_path(cr);
    } else if (kind == "snake") {
        // The snake is one thick stroke coiling from the ground up to a head ellipse at about
        // (-0.06, -0.82). The stroke is applied to the mask like any fill.
        cairo_set_line_width(cr, 0.09);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 0.35, -0.06);
        cairo_curve_to(cr, -0.4, -0.1, -0.4, -0.3, 0.0, -0.3);
        cairo_curve_to(cr, 0.35, -0.3, 0.3, -0.55, 0.0, -0.55);
        cairo_curve_to(cr, -0.2, -0.55, -0.2, -0.7, -0.1, -0.78);
        cairo_stroke(cr);
        ellipse(-0.06, -0.82, 0.1, 0.065, -0.4);
    } else if (kind == "spider") {
        ellipse(0.08, -0.3, 0.18, 0.16);
        ellipse(-0.12, -0.27, 0.1, 0.09);
        cairo_fill(cr); // the legs are strokes, which would clear the body's path
        cairo_set_line_width(cr, 0.035);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (int i = 0; i < 4; ++i) {
            for (const double s : {-1.0, 1.0}) {
                const double x0 = -0.05 + i * 0.05, spread = 0.22 + i * 0.06;
                cairo_move_to(cr, x0, -0.28);
                cairo_line_to(cr, x0 + s * spread, -0.5 + i * 0.04);
                cairo_line_to(cr, x0 + s * (spread + 0.12), 0.0);
            }
        }
        cairo_stroke(cr);
    } else if (kind == "turtle") {
        // The shell's dome is closed but not filled here. The head ellipse's opening fill fills
        // it.
        cairo_move_to(cr, -0.38, -0.12);
        cairo_curve_to(cr, -0.36, -0.58, 0.36, -0.58, 0.38, -0.12);
        cairo_close_path(cr);
        ellipse(-0.46, -0.2, 0.1, 0.08);
        legs({-0.26, -0.1, 0.12, 0.28}, -0.14, 0.1);
        ellipse(0.0, -0.12, 0.4, 0.05);
    } else if (kind == "toad") {
        // The toad is built from ellipses only: a squat body, two eye bumps and two splayed feet,
        // each filled on its own.
        ellipse(0, -0.22, 0.36, 0.22);
        ellipse(-0.14, -0.42, 0.08, 0.08);
        ellipse(0.14, -0.42, 0.08, 0.08);
        ellipse(-0.32, -0.06, 0.14, 0.07);
        ellipse(0.32, -0.06, 0.14, 0.07);
    } else if (kind == "rabbit" || kind == "hamster") {
        // Rabbits and hamsters share a layout. The rabbit is taller and gets two long ears tilted
        // apart, while the hamster is rounder and gets small round ears.
        const bool rabbit = kind == "rabbit";
        ellipse(0, -0.24, rabbit ? 0.2 : 0.24, rabbit ? 0.24 : 0.22);
        ellipse(0, -0.55, rabbit ? 0.12 : 0.14, rabbit ? 0.11 : 0.12);
        if (rabbit) {
            ellipse(-0.07, -0.8, 0.045, 0.17, -0.2);
            ellipse(0.07, -0.8, 0.045, 0.17, 0.2);
        } else {
            ellipse(-0.1, -0.66, 0.045, 0.045);
            ellipse(0.1, -0.66, 0.045, 0.045);
        }
        ellipse(-0.13, -0.02, 0.08, 0.04);
        ellipse(0.13, -0.02, 0.08, 0.04);
    } else if (kind == "bison" || kind == "beast" || kind == "salamander") {
        // Salamanders lie low, with their body near the ground and shorter legs. Bison get a
        // shoulder hump and a lower head. Each keeps the head on the left with a snout triangle.
        const bool bison = kind == "bison", lizard = kind == "salamander";
        ellipse(0.05, lizard ? -0.16 : -0.36, lizard ? 0.3 : 0.3, lizard ? 0.08 : bison ? 0.18 : 0.13);
        if (bison) ellipse(-0.1, -0.48, 0.16, 0.14);
        ellipse(-0.3, lizard ? -0.18 : bison ? -0.36 : -0.5, 0.11, lizard ? 0.06 : 0.09);
        cairo_move_to(cr, -0.36, lizard ? -0.2 : -0.5);
        cairo_line_to(cr, -0.5, lizard ? -0.17 : bison ? -0.34 : -0.46);
        cairo_line_to(cr, -0.36, lizard ? -0.14 : -0.42);
        cairo_close_path(cr);
        legs(lizard ? std::initializer_list<double>{-0.18, -0.1, 0.14, 0.22}
                    : std::initializer_list<double>{-0.16, -0.06, 0.14, 0.24},
             lizard ? -0.12 : -0.3, lizard ? 0.05 : 0.07);
        cairo_fill(cr); // the tail is a stroke, which would clear the body's path
        cairo_set_line_width(cr, lizard ? 0.06 : 0.04);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 0.32, lizard ? -0.16 : -0.38);
        cairo_curve_to(cr, 0.45, lizard ? -0.1 : -0.45, 0.48, -0.1, 0.44, lizard ? -0.02 : -0.18);
        cairo_stroke(cr);
        // Bison and beasts get two curved horns. These stay in the path for MaskOf's closing fill.
        if (bison || kind == "beast") {
            for (const double s : {-1.0, 1.0}) {
                cairo_move_to(cr, -0.3 + s * 0.05, bison ? -0.43 : -0.57);
                cairo_curve_to(cr, -0.3 + s * 0.14, bison ? -0.5 : -0.66, -0.3 + s * 0.1, -0.62,
                               -0.3 + s * 0.04, bison ? -0.6 : -0.72);
                cairo_line_to(cr, -0.3 + s * 0.03, bison ? -0.45 : -0.58);
                cairo_close_path(cr);
            }
        }
    }
}

// Every family in placements also needs an entry in eyes. Both maps are read with at(), which
// throws for a missing name, so PaintCardPicture sends only these families here.
void PaintBeast(cairo_t* cr, const TArtRecipe& r, const TElementStyle& st, TRgb tint, int w, int h) {
    // size and place of each family inside the picture: scale, centre shift, lift off the ground
    struct TPlacement {
        double scale, shift, lift;
    };
    static const std::map<std::string, TPlacement> placements = {
        {"dragon", {74, 0.04, 2}},  {"drake", {80, 0.03, 0}},       {"wyvern", {80, 0.03, 0}},
        {"griffon", {80, 0.02, 0}}, {"bird", {84, 0.0, 0}},         {"snake", {80, 0.0, 0}},
        {"spider", {66, -0.02, 6}}, {"turtle", {78, 0.07, 2}},      {"toad", {84, 0.0, 2}},
        {"rabbit", {84, 0.0, 0}},   {"hamster", {84, -0.05, 0}},    {"bison", {80, 0.03, 0}},
        {"beast", {80, 0.03, 0}},   {"salamander", {100, 0.03, 14}}};
    // scale is pixels per unit. shift moves the centre right as a fraction of the width. lift
    // raises the feet in pixels above the usual 5-pixel margin. Example: a salamander is drawn at
    // 100 pixels per unit, centred at 0.53 of the width, with its ground 19 pixels above the
    // bottom edge.
    const TPlacement place = placements.at(r.motif);
    const TFigureFrame f = FrameFor(r, place.scale, w * (0.5 + place.shift), h - 5 - place.lift);
    const TSurface mask = MaskOf(w, h, f.matrix, [&](cairo_t* mc) { BeastPath(mc, r.motif); });
    cairo_save(cr);
    cairo_set_matrix(cr, &f.matrix);
    Glow(cr, 0, -0.45, 0.6, st.light, 0.35);
    if (r.motif == "bird") Glow(cr, 0, -0.55, 0.5, {1.0, 0.6, 0.2}, 0.8);
    cairo_restore(cr);
    // The "phantom" setting, not the motif, makes a beast translucent.
    const double alpha = r.Has("phantom") ? 0.72 : 1.0;
    const TRgb body = Mix(tint, st.dark, r.motif == "bird" ? 0.1 : 0.45);
    cairo_push_group(cr);
    // The wings get their own mask and are painted first, lighter than the body, so the body's
    // outline stays distinct where the two overlap. Both are painted inside the group, so the
    // phantom alpha applies to them as one layer.
    const TSurface wings = MaskOf(w, h, f.matrix, [&](cairo_t* mc) { WingsPath(mc, r.motif); });
    PaintSilhouette(cr, wings.get(), Mix(body, st.light, 0.3), st.light, w, h);
    PaintSilhouette(cr, mask.get(), body, st.light, w, h);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    // eyes
    cairo_save(cr);
    cairo_set_matrix(cr, &f.matrix);
    // The eye of each family in unit space, placed on the head that its BeastPath branch draws.
    static const std::map<std::string, std::pair<double, double>> eyes = {
        {"dragon", {-0.25, -0.79}}, {"drake", {-0.25, -0.79}},     {"wyvern", {-0.25, -0.79}},
        {"griffon", {-0.3, -0.64}}, {"bird", {-0.03, -0.78}},      {"snake", {-0.08, -0.84}},
        {"spider", {-0.16, -0.3}},  {"turtle", {-0.48, -0.22}},    {"toad", {-0.14, -0.43}},
        {"rabbit", {-0.05, -0.56}}, {"hamster", {-0.06, -0.57}},   {"bison", {-0.33, -0.38}},
        {"beast", {-0.32, -0.52}},  {"salamander", {-0.32, -0.19}}};
    const auto [ex, ey] = eyes.at(r.motif);
    // Toads get yellow eyes, painted twice, once at ex and once mirrored at -ex. Spiders get a
    // second, red eye beside the first. Every other family gets one eye tinted from the light
    // towards orange.
    Disc(cr, ex, ey, 0.018, r.motif == "toad" ? TRgb{1, 0.9, 0.2} : Mix(st.light, {1, 0.3, 0.1}, 0.4));
    if (r.motif == "toad") Disc(cr, -ex, ey, 0.018, {1, 0.9, 0.2});
    if (r.motif == "spider") Disc(cr, ex + 0.04, ey + 0.01, 0.014, {1, 0.2, 0.1});
    // Three faint lines fan up across the shell from its rim and meet near the top.
    if (r.motif == "turtle") {
        cairo_set_line_width(cr, 0.012);
        Source(cr, Mix(st.light, tint, 0.5), 0.8);
        for (const double x : {-0.2, 0.0, 0.2}) {
            cairo_move_to(cr, x, -0.14);
            cairo_line_to(cr, x * 0.6, -0.42);
        }
        cairo_stroke(cr);
    }
    if (r.motif == "rabbit" || r.motif == "hamster") {
        Disc(cr, 0.05, -0.56, 0.018, Mix(st.light, {1, 1, 1}, 0.4));
        // Rabbits and hamsters can carry gear in a fixed hand position to the right of the body,
        // drawn by the same DrawGear as standing figures.
        if (r.Has("gear")) DrawGear(cr, r.Get("gear"), 0.22, -0.32, st.light, tint);
    }
    cairo_restore(cr);
}

void PaintWall(cairo_t* cr, const TArtRecipe& r, const TElementStyle& st, TRgb tint, TRandom& rnd, int w,
               int h) {
    // "bricks", passed as Get's fallback, has no decoration branch below, so such a wall shows
    // only its courses of blocks.
    const std::string pattern = r.Get("pattern", "bricks");
    const double top = h * 0.26;
    // battlements
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, top);
    // Five merlons: in each fifth of the width, the left half stays at top and the right half
    // drops 7 pixels as the gap.
    for (int i = 0; i < 5; ++i) {
        const double x = i * w / 5.0;
        cairo_line_to(cr, x + w / 10.0, top);
        cairo_line_to(cr, x + w / 10.0, top + 7);
        cairo_line_to(cr, x + w / 5.0, top + 7);
        cairo_line_to(cr, x + w / 5.0, top);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    // The stone shades from a light-tinged top to a dark foot. The fill is preserved so that the
    // light edge can be stroked along the same outline.
    cairo_pattern_t* stone = cairo_pattern_create_linear(0, top, 0, h);
    Stop(stone, 0, Mix(tint, st.light, 0.2));
    Stop(stone, 1, Mix(tint, st.dark, 0.6));
    cairo_set_source(cr, stone);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(stone);
    cairo_set_line_width(cr, 1.5);
    Source(cr, st.light, 0.9);
    cairo_stroke(cr);
    // courses of blocks
    cairo_set_line_width(cr, 1);
    Source(cr, Mix(tint, st.dark, 0.75), 0.9);
    // Courses every 11 pixels from 11 below the top, down to the bottom edge. The joints are 20
    // pixels apart and shifted by 10 on every other course, with a random 0–4 pixel nudge, which
    // gives a running bond. Each course uses one value from rnd.
    for (int row = 0; row * 11 + top + 11 < h; ++row) {
        const double y = top + 11 + row * 11;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
        for (double x = (row % 2) * 10 + rnd.Range(0, 4); x < w; x += 20) {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x, y + 11);
        }
    }
    cairo_stroke(cr);
    // The centre of the wall's face, just above the middle of its height, where the decorations
    // and the mark are placed.
    const double cx = w / 2.0, cy = top + (h - top) * 0.48;
    if (pattern == "flames") {
        for (int i = 0; i < 5; ++i) {
            // Five flames are spread evenly along the top, from 8 pixels inside the left edge to 8
            // pixels inside the right. Each draws its size and a sideways lean for its tip from
            // rnd.
            const double x = 8 + i * (w - 16) / 4.0, s = rnd.Range(9, 15);
            Glow(cr, x, top - s * 0.3, s * 1.4, {1, 0.55, 0.1}, 0.8);
            cairo_move_to(cr, x - s * 0.4, top + 4);
            cairo_curve_to(cr, x - s * 0.5, top - s * 0.4, x, top - s * 0.6, x + rnd.Range(-2, 2),
                           top - s * 1.3);
            cairo_curve_to(cr, x + s * 0.2, top - s * 0.6, x + s * 0.5, top - s * 0.4, x + s * 0.4, top + 4);
            cairo_close_path(cr);
            Source(cr, {1, 0.85, 0.35});
            cairo_fill(cr);
        }
    } else if (pattern == "ice") {
        for (int i = 0; i < 7; ++i) {
            const double x = rnd.Range(4, w - 4), len = rnd.Range(6, 16);
            cairo_move_to(cr, x - 3, top + 6);
            cairo_line_to(cr, x, top + 6 + len);
            cairo_line_to(cr, x + 3, top + 6);
            Source(cr, {0.9, 0.98, 1}, 0.9);
            cairo_fill(cr);
        }
        Glow(cr, cx, cy, 26, {0.85, 0.97, 1}, 0.5);
    } else if (pattern == "runes" || pattern == "mirror" || pattern == "lightning") {
        Glow(cr, cx, cy, 24, st.light, 0.8);
        // runes, mirror and lightning each paint a mark of 13 pixels on the face: "rune", "eye"
        // and "lightning" respectively. Mirror adds a pale frame around it, and lightning adds two
        // smaller bolts at the top.
        PaintMark(cr,
                  pattern == "runes"    ? "rune"
                  : pattern == "mirror" ? "eye"
                                        : "lightning",
                  cx, cy, 13, Mix(st.light, {1, 1, 1}, 0.5));
        if (pattern == "mirror") {
            cairo_rectangle(cr, cx - 14, cy - 18, 28, 36);
            cairo_set_line_width(cr, 2);
            Source(cr, {0.9, 0.97, 1}, 0.9);
            cairo_stroke(cr);
        }
        if (pattern == "lightning") {
            for (const double x : {w * 0.18, w * 0.82})
                PaintMark(cr, "lightning", x, top - 4, 8, {1, 1, 0.8});
        }
    } else if (pattern == "blood" || pattern == "drips") {
        // Blood is dark red. Drips use the "acid" tint. Each of the six streaks ends in a round
        // drop.
        const TRgb drip = pattern == "blood" ? TRgb{0.75, 0.02, 0.05} : Tints().at("acid");
        for (int i = 0; i < 6; ++i) {
            const double x = rnd.Range(4, w - 4), len = rnd.Range(10, 30), y0 = top + rnd.Range(0, 8);
            Line(cr, x, y0, x, y0 + len, 2.4, drip, 0.95);
            Disc(cr, x, y0 + len + 1, 2.2, drip, 0.95);
        }
    } else if (pattern == "vines" || pattern == "moss") {
        cairo_set_line_width(cr, 1.6);
        Source(cr, {0.25, 0.6, 0.2});
        for (int i = 0; i < 4; ++i) {
            // Four vines, each a random walk down from the top in five steps of 12 pixels that
            // wander up to 8 pixels sideways. Then come leaves or tufts of moss scattered over the
            // face.
            double x = rnd.Range(0, w), y = top;
            cairo_move_to(cr, x, y);
            for (int k = 0; k < 5; ++k) {
                x += rnd.Range(-8, 8);
                y += 12;
                cairo_line_to(cr, x, y);
            }
        }
        cairo_stroke(cr);
        for (int i = 0; i < (pattern == "moss" ? 16 : 10); ++i)
            Disc(cr, rnd.Range(0, w), rnd.Range(top, h), rnd.Range(1.5, 3),
                 pattern == "moss" ? TRgb{0.3, 0.55, 0.2} : TRgb{0.45, 0.8, 0.3});
        // Covered walls add a glow behind the mark so it stays visible through the growth.
        if (r.Has("mark")) Glow(cr, cx, cy, 22, st.light, 0.7);
    }
    // The wall carries its mark at the centre of its face. PaintCardPicture leaves out the usual
    // corner mark for walls.
    if (r.Has("mark")) PaintMark(cr, r.Get("mark"), cx, cy, 12, Mix(st.light, {1, 1, 1}, 0.5));
}

// The tower's size is fixed in pixels and doesn't follow "size". It has no mask or rim pass, only
// a light outline.
void PaintTower(cairo_t* cr, const TArtRecipe& r, const TElementStyle& st, TRgb tint, int w, int h) {
    const double cx = w * 0.5, top = 12;
    // The shaft narrows from 32 pixels wide at the bottom to 24 at top + 16, then steps out to 34
    // wide for the crown.
    cairo_move_to(cr, cx - 16, h);
    cairo_line_to(cr, cx - 12, top + 16);
    cairo_line_to(cr, cx - 17, top + 16);
    cairo_line_to(cr, cx - 17, top + 6);
    // Across the 34-pixel crown, each of four 8.5-pixel steps has a 4-pixel gap at top + 6, then a
    // 4.5-pixel merlon up to top.
    for (int i = 0; i < 4; ++i) {
        cairo_line_to(cr, cx - 17 + i * 8.5 + 4, top + 6);
        cairo_line_to(cr, cx - 17 + i * 8.5 + 4, top);
        cairo_line_to(cr, cx - 17 + i * 8.5 + 8.5, top);
        cairo_line_to(cr, cx - 17 + i * 8.5 + 8.5, top + 6);
    }
    cairo_line_to(cr, cx + 17, top + 16);
    cairo_line_to(cr, cx + 12, top + 16);
    cairo_line_to(cr, cx + 16, h);
    cairo_close_path(cr);
    FillOutlined(cr, Mix(tint, st.dark, 0.55), st.light, 1.4);
    const bool dark = r.Has("dark");
    // Two lit windows down the shaft's middle, violet when "dark" is set and warm otherwise, each
    // with a matching glow.
    for (const double y : {top + 26.0, top + 46.0}) {
        cairo_rectangle(cr, cx - 3, y, 6, 9);
        Source(cr, dark ? TRgb{0.7, 0.1, 0.9} : TRgb{1, 0.85, 0.4});
        cairo_fill(cr);
        Glow(cr, cx, y + 4, 10, dark ? TRgb{0.7, 0.1, 0.9} : TRgb{1, 0.8, 0.3}, 0.6);
    }
    // The pole rises 10 pixels above the crown and carries a red triangular pennant pointing
    // right.
    if (r.Has("banner")) {
        Line(cr, cx, top, cx, top - 10, 1.2, kWood);
        cairo_move_to(cr, cx, top - 10);
        cairo_line_to(cr, cx + 12, top - 7);
        cairo_line_to(cr, cx, top - 4);
        Source(cr, Tints().at("red"));
        cairo_fill(cr);
    }
    if (dark) Glow(cr, cx, top, 30, {0.5, 0.0, 0.6}, 0.6);
}

// A soft darkening of the edges that ties every picture together.
void Vignette(cairo_t* cr, int w, int h) {
    // The radial gradient is clear inside 35% of the shorter side and darkens to 50% black at 72%
    // of the longer side. Beyond that radius the pattern keeps its last stop, so the corners stay
    // at 50%.
    cairo_pattern_t* v = cairo_pattern_create_radial(w / 2.0, h / 2.0, std::min(w, h) * 0.35, w / 2.0,
                                                     h / 2.0, std::max(w, h) * 0.72);
    Stop(v, 0, {0, 0, 0}, 0);
    Stop(v, 1, {0, 0, 0}, 0.5);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    cairo_pattern_destroy(v);
}

// ---- spells ----

// Draws an emblem's shapes in one of two passes: the dark outline, then the bright fill.
class TInk {
public:
    // DrawEmblem runs in full once per pass, so every shape is first outlined (pass 0) and then
    // filled (pass 1). The fills of all the shapes cover the inner halves of all the outlines,
    // which merges overlapping parts into one figure with a single dark rim. fill is used but not
    // owned.
    TInk(cairo_t* cr, int pass, cairo_pattern_t* fill, TRgb outline)
        : cr_(cr), pass_(pass), fill_(fill), outline_(outline) {}
    // Fills the current path (even-odd when holes).
    void Fill(bool holes = false) {
        // The rule set here stays on the context after the call. Every Fill sets it again, and
        // strokes ignore it.
        cairo_set_fill_rule(cr_, holes ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (pass_ == 0) {
            // Pass 0 strokes the outline at 0.16 units, so 0.08 remains visible outside the later
            // fill. With PaintCardPicture's scale of 27 pixels per unit, that rim is about 2
            // pixels wide.
            cairo_set_line_width(cr_, 0.16);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
            Source(cr_, outline_);
            cairo_stroke(cr_);
        } else {
            cairo_set_source(cr_, fill_);
            cairo_fill(cr_);
        }
    }
    // Strokes the current path as a band of the given width.
    void Stroke(double width) {
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        if (pass_ == 0) {
            // Widening the outline stroke by 0.16 lets it show 0.08 on each side of the band that
            // the fill pass strokes at its own width.
            cairo_set_line_width(cr_, width + 0.16);
            Source(cr_, outline_);
        } else {
            cairo_set_line_width(cr_, width);
            cairo_set_source(cr_, fill_);
        }
        cairo_stroke(cr_);
    }
    // Strokes the current path as a thin dark line on top of the fills (folds, facets, cracks).
    void Detail(double width) {
        // Details belong only to the fill pass, so they land on top of the fills. Pass 0 must
        // still discard the path, or it would carry into the next shape and be outlined with it.
        if (pass_ == 1) {
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_width(cr_, width);
            Source(cr_, outline_);
            cairo_stroke(cr_);
        } else {
            cairo_new_path(cr_);
        }
    }
    // Gives the emblem builders the context to lay their paths on. They build paths here and leave
    // the drawing to Fill, Stroke or Detail.
    cairo_t* cr() const { return cr_; }

private:
    cairo_t* cr_;
    int pass_;
    cairo_pattern_t* fill_;
    TRgb outline_;
};

// The new sub-path stops the circle from joining the previous point with a line. Several circles
// can then share one fill or stroke.
void Circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}
// A flame of size s whose base is 0.5·s below (x, y). A notch curls in on the left, and the tip
// reaches s above (x, y), leaning right.
void Flame(cairo_t* cr, double x, double y, double s) {
    cairo_move_to(cr, x, y + 0.5 * s);
    cairo_curve_to(cr, x - 0.55 * s, y + 0.5 * s, x - 0.6 * s, y - 0.1 * s, x - 0.2 * s, y - 0.45 * s);
    cairo_curve_to(cr, x - 0.15 * s, y - 0.2 * s, x - 0.05 * s, y - 0.15 * s, x, y - 0.2 * s);
    cairo_curve_to(cr, x - 0.1 * s, y - 0.6 * s, x + 0.1 * s, y - 0.85 * s, x + 0.15 * s, y - 1.0 * s);
    cairo_curve_to(cr, x + 0.25 * s, y - 0.6 * s, x + 0.6 * s, y - 0.3 * s, x + 0.55 * s, y + 0.05 * s);
    cairo_curve_to(cr, x + 0.5 * s, y + 0.4 * s, x + 0.3 * s, y + 0.5 * s, x, y + 0.5 * s);
    cairo_close_path(cr);
}
// A zig-zag bolt of height 2·s centred on the origin, drawn as one closed polygon so that Fill or
// Stroke can ink it.
void Bolt(cairo_t* cr, double s) {
    cairo_move_to(cr, 0.25 * s, -1.0 * s);
    cairo_line_to(cr, -0.45 * s, 0.1 * s);
    cairo_line_to(cr, -0.02 * s, 0.1 * s);
    cairo_line_to(cr, -0.3 * s, 1.0 * s);
    cairo_line_to(cr, 0.5 * s, -0.2 * s);
    cairo_line_to(cr, 0.05 * s, -0.2 * s);
    cairo_line_to(cr, 0.35 * s, -1.0 * s);
    cairo_close_path(cr);
}
// The tip is s above (x, y). The bowl is a half circle of radius 0.6·s centred 0.35·s below; the
// arc from 0 to π is its lower half, because y points down.
void Drop(cairo_t* cr, double x, double y, double s) {
    cairo_move_to(cr, x, y - s);
    cairo_curve_to(cr, x + 0.2 * s, y - 0.5 * s, x + 0.6 * s, y, x + 0.6 * s, y + 0.35 * s);
    cairo_arc(cr, x, y + 0.35 * s, 0.6 * s, 0, kPi);
    cairo_curve_to(cr, x - 0.6 * s, y, x - 0.2 * s, y - 0.5 * s, x, y - s);
    cairo_close_path(cr);
}
// A heart of size s with its point 0.85·s below the origin and its cleft 0.45·s above.
void Heart(cairo_t* cr, double s) {
    cairo_move_to(cr, 0, 0.85 * s);
    cairo_curve_to(cr, -0.3 * s, 0.55 * s, -0.95 * s, 0.2 * s, -0.9 * s, -0.3 * s);
    cairo_curve_to(cr, -0.85 * s, -0.85 * s, -0.15 * s, -0.9 * s, 0, -0.45 * s);
    cairo_curve_to(cr, 0.15 * s, -0.9 * s, 0.85 * s, -0.85 * s, 0.9 * s, -0.3 * s);
    cairo_curve_to(cr, 0.95 * s, 0.2 * s, 0.3 * s, 0.55 * s, 0, 0.85 * s);
    cairo_close_path(cr);
}
// Three puffs over a rectangle that flattens the cloud's base between y and y + 0.3·s. Every part
// is a separate sub-path in the same direction, so they merge under the winding rule.
void Cloud(cairo_t* cr, double y, double s) {
    Circle(cr, -0.45 * s, y, 0.32 * s);
    Circle(cr, 0, y - 0.18 * s, 0.42 * s);
    Circle(cr, 0.45 * s, y, 0.3 * s);
    cairo_rectangle(cr, -0.45 * s, y, 0.9 * s, 0.3 * s);
}

// The emblems: each builds its shapes and inks them.
void DrawEmblem(TInk& ink, const std::string& name, const TArtRecipe& r, TRandom& rnd);

// A ring of node circles joined by chords in a star. An optional "sign" emblem is drawn at 42%
// size in the middle.
void DrawRitual(TInk& ink, const TArtRecipe& r, TRandom& rnd) {
    cairo_t* cr = ink.cr();
    // std::stoi throws on a value that isn't a number. CheckRecipe accepts only a single digit
    // from 1 to 9 for "points", which also keeps points from being 0 in the divisions below.
    const int points = std::stoi(r.Get("points", "5"));
    Circle(cr, 0, 0, 0.95);
    ink.Stroke(0.08);
    for (int i = 0; i < points; ++i) {
        const double a = -kPi / 2 + i * 2 * kPi / points;
        // Each vertex joins the one step places ahead. Examples: 5 points gives step 2, a
        // pentagram. 6 gives step 2, two triangles. 7 gives step 3. 4 gives step 1, a square. With
        // 1 point the single chord starts and ends on the same vertex.
        const int step = std::max(1, (points - 1) / 2);
        const double b = -kPi / 2 + ((i + step) % points) * 2 * kPi / points;
        cairo_move_to(cr, 0.95 * std::cos(a), 0.95 * std::sin(a));
        cairo_line_to(cr, 0.95 * std::cos(b), 0.95 * std::sin(b));
    }
    ink.Stroke(0.05);
    for (int i = 0; i < points; ++i) {
        const double a = -kPi / 2 + i * 2 * kPi / points;
        Circle(cr, 0.95 * std::cos(a), 0.95 * std::sin(a), 0.1);
    }
    ink.Fill();
    // CheckRecipe refuses "ritual" as a sign, so this recursion goes at most one level deep.
    if (r.Has("sign")) {
        cairo_save(cr);
        cairo_scale(cr, 0.42, 0.42);
        DrawEmblem(ink, r.Get("sign"), r, rnd);
        cairo_restore(cr);
    }
}

// Each branch builds its paths in the unit circle and inks them through TInk, so it draws once per
// pass. A name with no branch draws nothing. Only meteor and ritual read rnd.
void DrawEmblem(TInk& ink, const std::string& name, const TArtRecipe& r, TRandom& rnd) {
    cairo_t* cr = ink.cr();
    if (name == "ritual") {
        DrawRitual(ink, r, rnd);
    } else if (name == "bolt") {
        Bolt(cr, 0.95);
        ink.Fill();
    } else if (name == "bolts") { // a chain of strikes
        // Two smaller bolts on either side, the right one slightly lower. They are filled
        // together, with a small spark circle between them.
        for (const double x : {-0.45, 0.45}) {
            cairo_save(cr);
            cairo_translate(cr, x, x * 0.2);
            Bolt(cr, 0.62);
            cairo_restore(cr);
        }
        ink.Fill();
        Circle(cr, 0, 0, 0.14);
        ink.Fill();
    } else if (name == "orb") {
        Circle(cr, 0, 0, 0.62);
        ink.Fill();
        // The swirl inside the orb is a detail line, so it only appears in the fill pass, on top
        // of the ball. The six short rays are banded strokes.
        cairo_move_to(cr, -0.35, 0.1);
        cairo_curve_to(cr, -0.2, -0.4, 0.3, -0.3, 0.2, 0.0);
        cairo_curve_to(cr, 0.15, 0.25, -0.2, 0.2, -0.05, -0.05);
        ink.Detail(0.06);
        for (int i = 0; i < 6; ++i) {
            const double a = i * kPi / 3 + 0.3;
            cairo_move_to(cr, 0.72 * std::cos(a), 0.72 * std::sin(a));
            cairo_line_to(cr, 0.95 * std::cos(a), 0.95 * std::sin(a));
        }
        ink.Stroke(0.07);
    } else if (name == "flame") {
        Flame(cr, 0, 0.3, 1.25);
        ink.Fill();
    } else if (name == "flames") {
        Flame(cr, -0.45, 0.5, 0.8);
        Flame(cr, 0.45, 0.5, 0.8);
        Flame(cr, 0, 0.45, 1.15);
        ink.Fill();
    } else if (name == "skull") {
        // The socket and nose holes are extra sub-paths inside the head. The even-odd fill cuts
        // them out, while the outline pass strokes their edges as well.
        cairo_move_to(cr, -0.6, 0.1);
        cairo_curve_to(cr, -0.75, -0.9, 0.75, -0.9, 0.6, 0.1);
        cairo_line_to(cr, 0.4, 0.3);
        cairo_line_to(cr, 0.4, 0.65);
        cairo_line_to(cr, -0.4, 0.65);
        cairo_line_to(cr, -0.4, 0.3);
        cairo_close_path(cr);
        Circle(cr, -0.26, -0.12, 0.17);
        Circle(cr, 0.26, -0.12, 0.17);
        cairo_move_to(cr, 0, 0.08);
        cairo_line_to(cr, -0.08, 0.25);
        cairo_line_to(cr, 0.08, 0.25);
        cairo_close_path(cr);
        ink.Fill(true);
        for (const double x : {-0.2, 0.0, 0.2}) {
            cairo_move_to(cr, x, 0.4);
            cairo_line_to(cr, x, 0.65);
        }
        ink.Detail(0.04);
    } else if (name == "rune") {
        // Each higher variant adds branches to the staff: 1 gives one branch, 2 a second, 3 two
        // more at the bottom. Variants above 3 look the same as 3.
        const int variant = std::stoi(r.Get("variant", "1"));
        cairo_rectangle(cr, -0.55, -0.85, 1.1, 1.7);
        ink.Stroke(0.08);
        cairo_move_to(cr, 0, -0.65);
        cairo_line_to(cr, 0, 0.65);
        if (variant >= 1) {
            cairo_move_to(cr, 0, -0.3);
            cairo_line_to(cr, 0.35, -0.6);
        }
        if (variant >= 2) {
            cairo_move_to(cr, 0, 0.0);
            cairo_line_to(cr, -0.35, -0.3);
        }
        if (variant >= 3) {
            cairo_move_to(cr, 0, 0.3);
            cairo_line_to(cr, 0.35, 0.05);
            cairo_move_to(cr, 0, 0.3);
            cairo_line_to(cr, -0.35, 0.05);
        }
        ink.Stroke(0.12);
    } else if (name == "spikes") {
        for (int i = 0; i < 5; ++i) {
            // Five spikes with their bases on y = 0.7. They alternate in height: 1.6, 1.2, 1.6,
            // 1.2, 1.6.
            const double x = -0.8 + i * 0.4, hgt = i % 2 ? 1.2 : 1.6;
            cairo_move_to(cr, x - 0.17, 0.7);
            cairo_line_to(cr, x, 0.7 - hgt);
            cairo_line_to(cr, x + 0.17, 0.7);
            cairo_close_path(cr);
        }
        ink.Fill();
    } else if (name == "book") {
        // Two mirrored pages meeting at the spine. They are traced in opposite directions but meet
        // only along x = 0, so a single winding fill loses nothing.
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, 0, -0.45);
            cairo_curve_to(cr, s * 0.3, -0.6, s * 0.6, -0.6, s * 0.85, -0.5);
            cairo_line_to(cr, s * 0.85, 0.5);
            cairo_curve_to(cr, s * 0.6, 0.4, s * 0.3, 0.4, 0, 0.55);
            cairo_close_path(cr);
        }
        ink.Fill();
        for (int i = 0; i < 3; ++i) {
            for (const double s : {-1.0, 1.0}) {
                cairo_move_to(cr, s * 0.15, -0.25 + i * 0.22);
                cairo_line_to(cr, s * 0.7, -0.3 + i * 0.22);
            }
        }
        ink.Detail(0.04);
        // The "lock" setting adds a clasp disc on the spine, drawn after the lines of text so it
        // covers them.
        if (r.Has("lock")) {
            Circle(cr, 0, 0.05, 0.2);
            ink.Fill();
        }
    } else if (name == "spiral") {
        cairo_move_to(cr, 0, 0);
        // The radius grows linearly from 0 to 0.9 over three turns. The points are 0.15 radians
        // apart.
        for (double a = 0; a < 6 * kPi; a += 0.15) {
            const double rad = 0.9 * a / (6 * kPi);
            cairo_line_to(cr, rad * std::cos(a), rad * std::sin(a));
        }
        ink.Stroke(0.12);
    } else if (name == "wind") {
        for (int i = 0; i < 3; ++i) {
            // Three gusts, the middle one longest. Each runs right and ends in a curl drawn with a
            // counter-clockwise arc.
            const double y = -0.5 + i * 0.45, len = i == 1 ? 0.9 : 0.7;
            cairo_move_to(cr, -0.9, y);
            cairo_line_to(cr, len - 0.3, y);
            cairo_arc_negative(cr, len - 0.3, y - 0.22, 0.22, kPi / 2, -kPi * 0.9);
        }
        ink.Stroke(0.12);
    } else if (name == "meteor") {
        for (int i = 0; i < 3; ++i) {
            // The trails' jitter draws three values from rnd. PaintCardPicture gives each pass its
            // own generator seeded the same way, so the outline pass and the fill pass see the
            // same values.
            const double x = -0.4 + i * 0.45 + rnd.Range(-0.05, 0.05), y = -0.1 + (i % 2) * 0.35;
            cairo_move_to(cr, x - 0.55, y - 0.6);
            cairo_line_to(cr, x - 0.1, y - 0.15);
        }
        ink.Stroke(0.1);
        for (int i = 0; i < 3; ++i) {
            const double x = -0.4 + i * 0.45, y = -0.1 + (i % 2) * 0.35;
            Circle(cr, x, y, 0.24 - (i % 2) * 0.04);
        }
        ink.Fill();
    } else if (name == "hammer") {
        // The handle and the head are separate rectangles, filled together as one hammer.
        cairo_rectangle(cr, -0.08, -0.3, 0.16, 1.2);
        cairo_rectangle(cr, -0.7, -0.85, 1.4, 0.55);
        ink.Fill();
    } else if (name == "burst") {
        // A 12-point burst around a core ring. The ring is a detail line, so it shows only in the
        // fill pass.
        StarPath(cr, 0, 0, 12, 1.0, 0.45);
        ink.Fill();
        Circle(cr, 0, 0, 0.28);
        ink.Detail(0.08);
    } else if (name == "sword" || name == "dagger") {
        // A sword's blade is 1.5 long and a dagger's 0.9. Both hang from the crossguard at y =
        // 0.45, with the grip below it.
        const double len = name == "sword" ? 1.5 : 0.9;
        cairo_move_to(cr, -0.12, 0.45);
        cairo_line_to(cr, -0.12, 0.45 - len);
        cairo_line_to(cr, 0, 0.3 - len);
        cairo_line_to(cr, 0.12, 0.45 - len);
        cairo_line_to(cr, 0.12, 0.45);
        cairo_close_path(cr);
        cairo_rectangle(cr, -0.45, 0.45, 0.9, 0.13);
        cairo_rectangle(cr, -0.07, 0.58, 0.14, 0.35);
        ink.Fill();
        // The "leaves" setting adds two tilted leaf ellipses on either side of the blade, filled
        // after the sword.
        if (r.Has("leaves")) {
            for (const double s : {-1.0, 1.0}) {
                cairo_save(cr);
                cairo_translate(cr, s * 0.35, -0.2);
                cairo_rotate(cr, s * 0.6);
                cairo_scale(cr, 0.12, 0.28);
                Circle(cr, 0, 0, 1);
                cairo_restore(cr);
            }
            ink.Fill();
        }
    } else if (name == "eye") {
        cairo_move_to(cr, -0.95, 0);
        cairo_curve_to(cr, -0.4, -0.7, 0.4, -0.7, 0.95, 0);
        cairo_curve_to(cr, 0.4, 0.7, -0.4, 0.7, -0.95, 0);
        cairo_close_path(cr);
        Circle(cr, 0, 0, 0.3);
        // The almond outline and the iris circle are filled even-odd, which leaves a ring around
        // an open centre. The pupil disc is then filled into that centre.
        ink.Fill(true);
        Circle(cr, 0, 0, 0.14);
        ink.Fill();
        // "closed" strikes a diagonal band across the eye.
        if (r.Has("closed")) {
            cairo_move_to(cr, -0.9, -0.6);
            cairo_line_to(cr, 0.9, 0.6);
            ink.Stroke(0.1);
        }
    } else if (name == "chalice") {
        // The cup, stem and foot are one outline, with a drop hanging above the rim.
        cairo_move_to(cr, -0.6, -0.6);
        cairo_curve_to(cr, -0.6, 0.1, -0.2, 0.2, -0.08, 0.25);
        cairo_line_to(cr, -0.08, 0.6);
        cairo_line_to(cr, -0.4, 0.75);
        cairo_line_to(cr, 0.4, 0.75);
        cairo_line_to(cr, 0.08, 0.6);
        cairo_line_to(cr, 0.08, 0.25);
        cairo_curve_to(cr, 0.2, 0.2, 0.6, 0.1, 0.6, -0.6);
        cairo_close_path(cr);
        ink.Fill();
        Drop(cr, 0, -0.75, 0.2);
        ink.Fill();
    } else if (name == "hand") {
        cairo_move_to(cr, -0.45, 0.9);
        cairo_line_to(cr, -0.5, 0.1);
        cairo_line_to(cr, -0.75, -0.25);
        cairo_line_to(cr, -0.6, -0.35);
        cairo_line_to(cr, -0.38, -0.1);
        // Four fingers rise from the palm, each 0.2 wide with a 0.04 gap. The middle two reach 0.9
        // above the centre, the outer two 0.75.
        for (int i = 0; i < 4; ++i) {
            const double x = -0.38 + i * 0.24, top = i == 1 || i == 2 ? -0.9 : -0.75;
            cairo_line_to(cr, x, top);
            cairo_line_to(cr, x + 0.2, top);
            cairo_line_to(cr, x + 0.2, -0.1);
        }
        cairo_line_to(cr, 0.55, 0.9);
        cairo_close_path(cr);
        ink.Fill();
        // "orb" sets a small ball just above the fingertips.
        if (r.Has("orb")) {
            Circle(cr, 0.05, -1.0, 0.2);
            ink.Fill();
        }
    } else if (name == "heart") {
        Heart(cr, 1.0);
        ink.Fill();
        // "drop" outlines a drop over the heart's centre, drawn as a band.
        if (r.Has("drop")) {
            Drop(cr, 0, 0.2, 0.3);
            ink.Stroke(0.06);
        }
    } else if (name == "cross") {
        // Two overlapping rectangles. cairo traces both in the same direction, so the winding fill
        // merges them.
        cairo_rectangle(cr, -0.22, -0.85, 0.44, 1.7);
        cairo_rectangle(cr, -0.85, -0.22, 1.7, 0.44);
        ink.Fill();
    } else if (name == "shield") {
        cairo_move_to(cr, -0.75, -0.8);
        cairo_line_to(cr, 0.75, -0.8);
        cairo_curve_to(cr, 0.75, 0.2, 0.4, 0.7, 0, 0.95);
        cairo_curve_to(cr, -0.4, 0.7, -0.75, 0.2, -0.75, -0.8);
        cairo_close_path(cr);
        // The shield's cross is a detail drawn over the face, so the outline pass leaves it out.
        ink.Fill();
        cairo_move_to(cr, 0, -0.6);
        cairo_line_to(cr, 0, 0.6);
        cairo_move_to(cr, -0.5, -0.25);
        cairo_line_to(cr, 0.5, -0.25);
        ink.Detail(0.07);
    } else if (name == "crystal" || name == "crystals") {
        const int count = name == "crystals" ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            // A single crystal is full size and centred. A pair is drawn at 75% size, 0.4 either
            // side of the centre. The same placement is worked out again for the facet lines.
            const double x = count == 1 ? 0 : (i == 0 ? -0.4 : 0.4), s = count == 1 ? 1.0 : 0.75;
            cairo_move_to(cr, x, -0.95 * s);
            cairo_line_to(cr, x + 0.45 * s, -0.3 * s);
            cairo_line_to(cr, x + 0.3 * s, 0.8 * s);
            cairo_line_to(cr, x - 0.3 * s, 0.8 * s);
            cairo_line_to(cr, x - 0.45 * s, -0.3 * s);
            cairo_close_path(cr);
        }
        ink.Fill();
        for (int i = 0; i < count; ++i) {
            const double x = count == 1 ? 0 : (i == 0 ? -0.4 : 0.4), s = count == 1 ? 1.0 : 0.75;
            cairo_move_to(cr, x, -0.95 * s);
            cairo_line_to(cr, x, 0.8 * s);
        }
        ink.Detail(0.04);
        // The crack is a zig-zag detail line across the centre, drawn over the facets.
        if (r.Has("cracked")) {
            cairo_move_to(cr, -0.3, -0.3);
            cairo_line_to(cr, 0.05, 0.0);
            cairo_line_to(cr, -0.1, 0.2);
            cairo_line_to(cr, 0.25, 0.5);
            ink.Detail(0.07);
        }
    } else if (name == "scales") {
        cairo_move_to(cr, 0, -0.85);
        cairo_line_to(cr, 0, 0.75);
        cairo_move_to(cr, -0.8, -0.55);
        cairo_line_to(cr, 0.8, -0.55);
        cairo_move_to(cr, -0.4, 0.75);
        cairo_line_to(cr, 0.4, 0.75);
        ink.Stroke(0.1);
        // Each pan hangs from a beam end on two cords. The bowl is the lower half circle, closed
        // along its rim. The cords are stroked before each bowl is filled, so the bowl covers
        // their ends.
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * 0.8, -0.55);
            cairo_line_to(cr, s * 0.55, 0.05);
            cairo_move_to(cr, s * 0.8, -0.55);
            cairo_line_to(cr, s * 1.05, 0.05);
            ink.Stroke(0.03);
            cairo_arc(cr, s * 0.8, 0.05, 0.27, 0, kPi);
            cairo_close_path(cr);
            ink.Fill();
        }
        // "halo" adds a ring above the post.
        if (r.Has("halo")) {
            Circle(cr, 0, -0.85, 0.18);
            ink.Stroke(0.06);
        }
    } else if (name == "lotus") {
        // Five petals fanned in 0.42-radian steps about a point 0.45 below the centre. They are
        // filled together, with a curved stroke below as water or a base.
        for (int i = -2; i <= 2; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 0, 0.45);
            cairo_rotate(cr, i * 0.42);
            cairo_move_to(cr, 0, 0);
            cairo_curve_to(cr, -0.32, -0.4, -0.2, -0.8, 0, -0.95);
            cairo_curve_to(cr, 0.2, -0.8, 0.32, -0.4, 0, 0);
            cairo_close_path(cr);
            cairo_restore(cr);
        }
        ink.Fill();
        cairo_move_to(cr, -0.8, 0.65);
        cairo_curve_to(cr, -0.3, 0.4, 0.3, 0.4, 0.8, 0.65);
        ink.Stroke(0.08);
    } else if (name == "mirror") {
        cairo_save(cr);
        // The frame is a unit circle scaled to an upright ellipse and stroked as a band. The glint
        // lines are details over it.
        cairo_scale(cr, 0.62, 0.8);
        Circle(cr, 0, -0.15, 0.95);
        cairo_restore(cr);
        ink.Stroke(0.1);
        cairo_rectangle(cr, -0.1, 0.6, 0.2, 0.38);
        ink.Fill();
        cairo_move_to(cr, -0.25, -0.4);
        cairo_line_to(cr, 0.1, -0.75);
        cairo_move_to(cr, -0.3, -0.05);
        cairo_line_to(cr, 0.3, -0.65);
        ink.Detail(0.05);
        // "twin" adds a round reflection inside the frame.
        if (r.Has("twin")) {
            Circle(cr, 0, -0.12, 0.2);
            ink.Fill();
        }
    } else if (name == "horn") {
        cairo_move_to(cr, -0.85, -0.55);
        cairo_curve_to(cr, -0.3, -0.2, 0.2, 0.2, 0.55, 0.2);
        cairo_line_to(cr, 0.85, -0.45);
        cairo_line_to(cr, 0.95, 0.75);
        cairo_line_to(cr, 0.5, 0.45);
        cairo_curve_to(cr, 0.0, 0.5, -0.5, 0.0, -0.85, -0.55);
        cairo_close_path(cr);
        ink.Fill();
    } else if (name == "rings") {
        // std::stoi relies on CheckRecipe, which allows only a single digit from 1 to 9, so n is
        // never 0 in the angle division. The rings overlap around a point 0.05 below the centre.
        const int n = std::stoi(r.Get("count", "3"));
        for (int i = 0; i < n; ++i) {
            const double a = -kPi / 2 + i * 2 * kPi / n;
            Circle(cr, 0.38 * std::cos(a), 0.38 * std::sin(a) + 0.05, 0.45);
        }
        ink.Stroke(0.1);
    } else if (name == "rain") {
        Cloud(cr, -0.5, 1.0);
        ink.Fill();
        // Four drops in a row below the cloud, falling to two alternating heights.
        for (int i = 0; i < 4; ++i) Drop(cr, -0.6 + i * 0.4, 0.35 + (i % 2) * 0.3, 0.18);
        ink.Fill();
    } else if (name == "storm") {
        Cloud(cr, -0.45, 1.0);
        ink.Fill();
        cairo_save(cr);
        // The bolt comes down from the cloud's base, slightly right of centre.
        cairo_translate(cr, 0.05, 0.4);
        Bolt(cr, 0.55);
        cairo_restore(cr);
        ink.Fill();
    } else if (name == "shell") {
        cairo_move_to(cr, 0, 0.75);
        // Nine points over the top half of a circle. The odd ones sit a little lower, which
        // scallops the rim. The path is closed at the hinge at (0, 0.75).
        for (int i = 0; i <= 8; ++i) {
            const double a = kPi + i * kPi / 8;
            cairo_line_to(cr, 0.9 * std::cos(a), 0.3 + 0.9 * std::sin(a) * (i % 2 ? 0.92 : 1));
        }
        cairo_close_path(cr);
        ink.Fill();
        // Seven ribs fan out from the hinge to just inside the rim.
        for (int i = 1; i < 8; ++i) {
            const double a = kPi + i * kPi / 8;
            cairo_move_to(cr, 0, 0.7);
            cairo_line_to(cr, 0.82 * std::cos(a), 0.3 + 0.82 * std::sin(a));
        }
        ink.Detail(0.04);
        Circle(cr, 0, 0.1, 0.14);
        ink.Fill();
    } else if (name == "chain") {
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            // Three links step diagonally from upper left to lower right. Their rotation
            // alternates between 45° and 135°, so neighbours look interlocked.
            cairo_translate(cr, -0.55 + i * 0.55, -0.55 + i * 0.55);
            cairo_rotate(cr, kPi / 4 + (i % 2) * kPi / 2);
            cairo_scale(cr, 0.42, 0.22);
            Circle(cr, 0, 0, 1);
            cairo_restore(cr);
        }
        ink.Stroke(0.12);
    } else if (name == "hourglass") {
        // The two glass bulbs are one outline pinched to a waist 0.16 wide. The top and bottom
        // caps are stroked bands.
        cairo_move_to(cr, -0.55, -0.8);
        cairo_line_to(cr, 0.55, -0.8);
        cairo_line_to(cr, 0.08, 0);
        cairo_line_to(cr, 0.55, 0.8);
        cairo_line_to(cr, -0.55, 0.8);
        cairo_line_to(cr, -0.08, 0);
        cairo_close_path(cr);
        ink.Fill();
        cairo_move_to(cr, -0.7, -0.85);
        cairo_line_to(cr, 0.7, -0.85);
        cairo_move_to(cr, -0.7, 0.85);
        cairo_line_to(cr, 0.7, 0.85);
        ink.Stroke(0.1);
    } else if (name == "star") {
        // The number of points comes from the same single-digit "points" setting as the ritual,
        // checked by CheckRecipe.
        StarPath(cr, 0, 0, std::stoi(r.Get("points", "5")), 1.0, 0.42);
        ink.Fill();
    } else if (name == "sun") {
        // A filled core inside a 12-pointed ring that is stroked only, so rays surround the disc
        // with a gap between them.
        Circle(cr, 0, 0, 0.45);
        ink.Fill();
        StarPath(cr, 0, 0, 12, 1.0, 0.58);
        ink.Stroke(0.05);
    } else if (name == "feather") {
        // The vane and the shaft are two closed shapes filled together. The quill's centre line is
        // a detail drawn on top.
        cairo_move_to(cr, -0.55, 0.9);
        cairo_curve_to(cr, -0.3, 0.2, 0.1, -0.6, 0.6, -0.9);
        cairo_curve_to(cr, 0.6, -0.3, 0.2, 0.3, -0.5, 0.8);
        cairo_close_path(cr);
        cairo_move_to(cr, -0.55, 0.9);
        cairo_curve_to(cr, -0.6, 0.2, -0.2, -0.5, 0.6, -0.9);
        cairo_close_path(cr);
        ink.Fill();
        cairo_move_to(cr, -0.6, 0.95);
        cairo_line_to(cr, 0.55, -0.85);
        ink.Detail(0.04);
    } else if (name == "sprout") {
        // The stem is stroked before the two leaves are filled, so the leaves cover its top. A
        // ground line closes the emblem.
        cairo_move_to(cr, 0, 0.85);
        cairo_curve_to(cr, 0, 0.3, -0.05, 0, 0, -0.3);
        ink.Stroke(0.1);
        for (const double s : {-1.0, 1.0}) {
            cairo_move_to(cr, 0, -0.2);
            cairo_curve_to(cr, s * 0.2, -0.8, s * 0.8, -0.8, s * 0.85, -0.6);
            cairo_curve_to(cr, s * 0.7, -0.2, s * 0.3, -0.1, 0, -0.2);
            cairo_close_path(cr);
        }
        ink.Fill();
        cairo_move_to(cr, -0.7, 0.85);
        cairo_line_to(cr, 0.7, 0.85);
        ink.Stroke(0.1);
    } else if (name == "thorns") {
        cairo_move_to(cr, -0.9, 0.6);
        cairo_curve_to(cr, -0.3, -0.4, 0.3, 0.6, 0.9, -0.6);
        ink.Stroke(0.12);
        for (int i = 0; i < 6; ++i) {
            // Six thorns are placed along a line from the stem's start to its end, bent by a sine
            // that roughly follows its S-bend. Each thorn points to the opposite side from the one
            // before.
            const double t = (i + 0.5) / 6, x = -0.9 + 1.8 * t;
            const double y = 0.6 - 1.2 * t + 0.35 * std::sin(t * 2 * kPi) * -1;
            const double s = i % 2 ? 1 : -1;
            cairo_move_to(cr, x - 0.08, y);
            cairo_line_to(cr, x + 0.05 * s, y + s * 0.32);
            cairo_line_to(cr, x + 0.08, y);
            cairo_close_path(cr);
        }
        ink.Fill();
    } else if (name == "fangs") {
        cairo_move_to(cr, -0.9, -0.3);
        cairo_curve_to(cr, -0.3, -0.75, 0.3, -0.75, 0.9, -0.3);
        cairo_move_to(cr, -0.9, 0.3);
        cairo_curve_to(cr, -0.3, 0.75, 0.3, 0.75, 0.9, 0.3);
        ink.Stroke(0.1);
        for (int i = 0; i < 4; ++i) {
            // Four upper fangs point down to y = 0 and four lower ones point up to 0.12. Their
            // roots sit closer to the jaw the further they are from the centre.
            const double x = -0.55 + i * 0.37;
            cairo_move_to(cr, x - 0.13, -0.52 + std::abs(x) * 0.3);
            cairo_line_to(cr, x, 0.0);
            cairo_line_to(cr, x + 0.13, -0.52 + std::abs(x) * 0.3);
            cairo_close_path(cr);
            cairo_move_to(cr, x - 0.1, 0.52 - std::abs(x) * 0.3);
            cairo_line_to(cr, x + 0.02, 0.12);
            cairo_line_to(cr, x + 0.12, 0.52 - std::abs(x) * 0.3);
            cairo_close_path(cr);
        }
        ink.Fill();
    } else if (name == "crown") {
        cairo_move_to(cr, -0.85, 0.5);
        cairo_line_to(cr, -0.95, -0.55);
        cairo_line_to(cr, -0.45, -0.05);
        cairo_line_to(cr, 0, -0.75);
        cairo_line_to(cr, 0.45, -0.05);
        cairo_line_to(cr, 0.95, -0.55);
        cairo_line_to(cr, 0.85, 0.5);
        cairo_close_path(cr);
        // The crown's body and its band are filled together. The three jewel knobs are filled
        // afterwards on the tips.
        cairo_rectangle(cr, -0.85, 0.58, 1.7, 0.2);
        ink.Fill();
        for (const double x : {-0.95, 0.0, 0.95}) Circle(cr, x, x == 0 ? -0.8 : -0.6, 0.11);
        ink.Fill();
    } else if (name == "paw") {
        cairo_save(cr);
        cairo_translate(cr, 0, 0.3);
        cairo_scale(cr, 0.5, 0.42);
        Circle(cr, 0, 0, 1);
        cairo_restore(cr);
        for (int i = 0; i < 4; ++i) {
            // The four toes sit on an arc of radius 0.72 from -0.85π in 0.23π steps, above the
            // pad.
            const double a = -kPi * 0.85 + i * kPi * 0.23;
            Circle(cr, 0.72 * std::cos(a), 0.72 * std::sin(a) + 0.05, 0.2);
        }
        ink.Fill();
    } else if (name == "vortex") {
        // Three arms 120° apart, each spiralling out to 0.95 over one and a half turns.
        for (int k = 0; k < 3; ++k) {
            cairo_move_to(cr, 0, 0);
            for (double a = 0; a < 3 * kPi; a += 0.15) {
                const double rad = 0.95 * a / (3 * kPi), b = a + k * 2 * kPi / 3;
                cairo_line_to(cr, rad * std::cos(b), rad * std::sin(b));
            }
        }
        ink.Stroke(0.09);
    } else if (name == "arrow") {
        cairo_move_to(cr, 0, -0.95);
        cairo_line_to(cr, 0.65, -0.2);
        cairo_line_to(cr, 0.25, -0.2);
        cairo_line_to(cr, 0.25, 0.9);
        cairo_line_to(cr, -0.25, 0.9);
        cairo_line_to(cr, -0.25, -0.2);
        cairo_line_to(cr, -0.65, -0.2);
        cairo_close_path(cr);
        ink.Fill();
    } else if (name == "wing") {
        cairo_move_to(cr, -0.8, 0.6);
        cairo_curve_to(cr, -0.6, -0.4, 0.2, -0.9, 0.9, -0.8);
        // The four steps along the wing's trailing edge form its feather points.
        for (int i = 0; i < 4; ++i) {
            cairo_line_to(cr, 0.7 - i * 0.3, -0.45 + i * 0.3);
            cairo_line_to(cr, 0.8 - i * 0.32, -0.3 + i * 0.3);
        }
        cairo_close_path(cr);
        ink.Fill();
    } else if (name == "drop") {
        Drop(cr, 0, 0.0, 0.95);
        ink.Fill();
    } else if (name == "leaf") {
        cairo_move_to(cr, -0.7, 0.7);
        cairo_curve_to(cr, -0.7, -0.3, 0.0, -0.8, 0.8, -0.8);
        cairo_curve_to(cr, 0.8, 0.0, 0.3, 0.7, -0.7, 0.7);
        cairo_close_path(cr);
        ink.Fill();
        cairo_move_to(cr, -0.8, 0.8);
        cairo_line_to(cr, 0.5, -0.5);
        ink.Detail(0.05);
    } else if (name == "wave") {
        // Two waves, one above the other. Each is a crest that curls back on itself, then a
        // separate sub-path that carries on to the right from the crest's foot.
        for (int i = 0; i < 2; ++i) {
            const double y = -0.2 + i * 0.5;
            cairo_move_to(cr, -0.95, y + 0.2);
            cairo_curve_to(cr, -0.6, y - 0.5, -0.1, y - 0.5, 0.1, y - 0.1);
            cairo_curve_to(cr, 0.2, y - 0.35, 0.0, y - 0.45, -0.15, y - 0.3);
            cairo_move_to(cr, 0.1, y - 0.1);
            cairo_curve_to(cr, 0.4, y + 0.35, 0.7, y + 0.1, 0.95, y - 0.1);
        }
        ink.Stroke(0.13);
    } else if (name == "moon") {
        Circle(cr, 0, 0, 0.9);
        cairo_new_sub_path(cr);
        // The even-odd rule cuts the offset disc out of the full one, leaving a crescent. The
        // outline pass strokes both circles, the cut edge included.
        cairo_arc(cr, 0.35, -0.2, 0.75, 0, 2 * kPi);
        ink.Fill(true);
    } else if (name == "figures") { // two alike shapes, a copy of one
        // Two identical figures side by side, each a head circle over a tapering body.
        for (const double x : {-0.42, 0.42}) {
            Circle(cr, x, -0.5, 0.2);
            cairo_move_to(cr, x - 0.3, 0.75);
            cairo_line_to(cr, x - 0.18, -0.2);
            cairo_line_to(cr, x + 0.18, -0.2);
            cairo_line_to(cr, x + 0.3, 0.75);
            cairo_close_path(cr);
        }
        ink.Fill();
    }
}

// The spell motifs CheckRecipe accepts, and the "sign" values apart from "ritual". Every name here
// has a branch in DrawEmblem.
const std::set<std::string, std::less<>> kEmblems = {
    "ritual",  "bolt",    "bolts",  "orb",    "flame",  "flames",  "skull",    "rune",      "spikes",
    "book",    "spiral",  "wind",   "meteor", "hammer", "burst",   "sword",    "dagger",    "eye",
    "chalice", "hand",    "heart",  "cross",  "shield", "crystal", "crystals", "scales",    "lotus",
    "mirror",  "horn",    "rings",  "rain",   "storm",  "shell",   "chain",    "hourglass", "star",
    "sun",     "feather", "sprout", "thorns", "fangs",  "crown",   "paw",      "vortex",    "arrow",
    "wing",    "drop",    "leaf",   "wave",   "moon",   "figures"};

// The tablet every spell is drawn on: a rounded shield-like plate with a socket for its cost.
void TabletPath(cairo_t* cr, double inset) {
    // The plate lies 1.5 pixels inside the spell picture's edges, plus inset. The corner radius
    // shrinks by the same inset, so the rings drawn at insets 0, 2 and 3 stay concentric.
    const double w = kSpellWidth, h = kSpellHeight, r = 16 - inset;
    const double l = 1.5 + inset, t = 1.5 + inset, rt = w - 1.5 - inset, b = h - 1.5 - inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, l + r, t + r, r, kPi, 1.5 * kPi);
    cairo_arc(cr, rt - r, t + r, r, 1.5 * kPi, 2 * kPi);
    cairo_arc(cr, rt - r, b - r, r, 0, 0.5 * kPi);
    cairo_arc(cr, l + r, b - r, r, 0.5 * kPi, kPi);
    cairo_close_path(cr);
}

} // namespace

// An ARGB32 image surface starts fully transparent. TSurface takes ownership of the new surface.
TSurface NewSurface(int width, int height) {
    return TSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

TRgb ElementLight(int element) {
    return StyleOf(element).light;
}

std::string CheckRecipe(const TArtRecipe& recipe, bool creature) {
    const bool isFigure = kRaces.count(recipe.motif) || kBeasts.count(recipe.motif);
    const bool isEmblem = kEmblems.count(recipe.motif) != 0;
    // Creatures may take any race or beast family, the wall and the tower included. Spells may
    // take only an emblem.
    if (creature && !isFigure) return "\"" + recipe.motif + "\" is not a creature's figure";
    if (!creature && !isEmblem) return "\"" + recipe.motif + "\" is not a spell's emblem";
    for (const auto& [key, value] : recipe.settings) {
        auto known = [&](const std::set<std::string, std::less<>>& values) {
            return values.count(value) != 0;
        };
        bool ok = true;
        if (key == "tint")
            ok = Tints().count(value) != 0;
        else if (key == "gear")
            ok = known(kGear);
        else if (key == "head")
            ok = known(kHeads);
        else if (key == "mark")
            ok = known(kMarks);
        else if (key == "pattern")
            ok = known(kPatterns);
        else if (key == "size")
            ok = known(kSizes);
        else if (key == "sign")
            ok = known(kEmblems) && value != "ritual";
        else if (key == "points" || key == "count" || key == "variant")
            ok = value.size() == 1 && value[0] >= '1' && value[0] <= '9';
        else if (key == "robe" || key == "beard" || key == "hair" || key == "wings" || key == "phantom" ||
                 key == "dark" || key == "banner" || key == "lock" || key == "closed" || key == "leaves" ||
                 key == "orb" || key == "drop" || key == "cracked" || key == "halo" || key == "twin")
            ok = value == "yes";
        else
            return "unknown setting \"" + key + "\"";
        // Stops at the first bad setting, so a recipe with several errors reports only one of them
        // at a time.
        if (!ok) return "bad value \"" + value + "\" for \"" + key + "\"";
    }
    return "";
}

// The whole picture is a function of the recipe, the element and the creature flag. Its randomness
// comes only from TRandom seeded with the card's name. The tint is read with at(), so the recipe
// must already have passed CheckRecipe.
TSurface PaintCardPicture(const TArtRecipe& r, int element, bool creature) {
    TElementStyle st = StyleOf(element);
    const TRgb tint = r.Has("tint") ? Tints().at(r.Get("tint")) : st.tint;
    // each card's sky leans a little towards its tint, so that kin stay apart
    st.skyTop = Mix(st.skyTop, tint, 0.12);
    st.skyBottom = Mix(st.skyBottom, tint, 0.12);
    TRandom rnd(r.card);
    // Creatures and spells have their own picture sizes. The spell tablet's path and the cost
    // socket below are laid out for the spell size.
    const int w = creature ? kCreatureWidth : kSpellWidth, h = creature ? kCreatureHeight : kSpellHeight;
    TSurface surface = NewSurface(w, h);
    cairo_t* cr = cairo_create(surface.get());
    if (creature) {
        PaintBackdrop(cr, element, st, rnd, w, h);
        // The corner mark is painted before the figure, so the figure can cover it. Walls are left
        // out because they carry the mark on their face.
        if (r.Has("mark") && r.motif != "wall") PaintMark(cr, r.Get("mark"), w * 0.78, h * 0.2, 9, st.light);
        // Specific motifs are tested before kBeasts, so a wall or tower never reaches PaintBeast.
        // Any other creature motif, including every race, ends up as a standing figure.
        if (r.motif == "spirit")
            PaintSpirit(cr, st, tint, rnd, w, h);
        else if (r.motif == "golem")
            PaintGolem(cr, r, st, tint, w, h);
        else if (r.motif == "wall")
            PaintWall(cr, r, st, tint, rnd, w, h);
        else if (r.motif == "tower")
            PaintTower(cr, r, st, tint, w, h);
        else if (kBeasts.count(r.motif))
            PaintBeast(cr, r, st, tint, w, h);
        else
            PaintStandingFigure(cr, r, element, st, tint, w, h);
        // Painted last, over the figure too, so the edges darken evenly.
        Vignette(cr, w, h);
    } else {
        // the tablet: dark rim, element-coloured face, light inner border
        TabletPath(cr, 0);
        // The rim is the full plate filled dark. The face, inset 2 pixels, is filled with a radial
        // gradient of the element's sky colours and edged with light.
        Source(cr, st.dark);
        cairo_fill(cr);
        TabletPath(cr, 2);
        cairo_pattern_t* face =
            cairo_pattern_create_radial(w * 0.45, h * 0.55, 4, w * 0.5, h * 0.5, w * 0.62);
        Stop(face, 0, Mix(st.skyBottom, st.light, 0.25));
        Stop(face, 0.6, Mix(st.skyBottom, st.skyTop, 0.55));
        Stop(face, 1, Mix(st.skyTop, st.dark, 0.4));
        cairo_set_source(cr, face);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(face);
        cairo_set_line_width(cr, 1.4);
        Source(cr, st.light, 0.9);
        cairo_stroke(cr);
        // faint rays behind the emblem, turned per card
        cairo_save(cr);
        // The rays are clipped to the plate inset by 3 pixels, so they stay inside the face's
        // light border. The restore removes the clip and the rotation again.
        TabletPath(cr, 3);
        cairo_clip(cr);
        cairo_translate(cr, w * 0.46, h * 0.56);
        // This is the spell picture's only draw from rnd. The eight wedges, each π/10 wide and
        // spaced π/4 apart, are turned by a different angle for each card.
        cairo_rotate(cr, rnd.Range(0, kPi));
        for (int i = 0; i < 8; ++i) {
            cairo_move_to(cr, 0, 0);
            cairo_arc(cr, 0, 0, 70, i * kPi / 4, i * kPi / 4 + kPi / 10);
            cairo_close_path(cr);
        }
        Source(cr, st.light, 0.13);
        cairo_fill(cr);
        cairo_restore(cr);
        // the emblem with its glow
        const double ex = w * 0.46, ey = h * 0.56, es = 27;
        Glow(cr, ex, ey, 38, Mix(tint, st.light, 0.5), 0.7);
        // The gradient runs from (-1, -1) to (1, 1). cairo fixes a pattern to the user space in
        // effect when it is set as the source, and TInk sets it under the emblem's transform, so
        // the gradient spans the emblem's own square, and a sign's gradient spans its smaller
        // square.
        cairo_pattern_t* fill = cairo_pattern_create_linear(-1, -1, 1, 1);
        Stop(fill, 0, Mix(tint, {1, 1, 1}, 0.75));
        Stop(fill, 0.5, Mix(tint, {1, 1, 1}, 0.25));
        Stop(fill, 1, tint);
        // All the outlines are drawn before any fill, for the main emblem and the sign alike. The
        // fills then cover the inner halves of the outlines, so the two emblems share one dark rim
        // where they touch.
        for (int pass = 0; pass < 2; ++pass) {
            cairo_save(cr);
            cairo_translate(cr, ex, ey);
            cairo_scale(cr, es, es);
            TInk ink(cr, pass, fill, Mix(st.dark, {0, 0, 0}, 0.5));
            // The generator is re-seeded for each pass, so randomised shapes such as the meteor
            // trails come out identical in the outline pass and the fill pass. It is also kept
            // apart from rnd, so the ray angle doesn't shift them.
            TRandom emblemRnd(r.card);
            DrawEmblem(ink, r.motif, r, emblemRnd);
            // The corner sign sits about 17 pixels right of and below the emblem's centre, at 45%
            // size. A ritual draws its sign inside itself instead.
            if (r.Has("sign") && r.motif != "ritual") { // a second, smaller emblem at the lower right
                cairo_translate(cr, 0.62, 0.62);
                cairo_scale(cr, 0.45, 0.45);
                DrawEmblem(ink, r.Get("sign"), r, emblemRnd);
            }
            cairo_restore(cr);
        }
        cairo_pattern_destroy(fill);
        // the socket the cost is printed in
        Disc(cr, 61, 14.5, 9.5, st.light);
        Disc(cr, 61, 14.5, 8.2, Mix(st.dark, {0, 0, 0}, 0.3));
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

} // namespace dm::art
