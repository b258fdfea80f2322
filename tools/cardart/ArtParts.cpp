// The shared card parts (see ArtParts.h). Geometry follows the card painting: a
// creature's body covers (0, -8)..(85, 94) around its picture's corner, its frame is
// drawn two pixels left and ten up, with the cost box centred near (79, 11) of the
// frame and attack and life near (11, 95) and (79, 95); a spell is its tablet.
#include "ArtParts.h"

#include "ArtShapes.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace dm::art {
namespace {

// A number box: a gem-like disc with a dark face for the printed digits.
void NumberBox(cairo_t* cr, double x, double y, double r, double red, double green, double blue) {
    // Three stacked discs: a dark edge 1.2 px beyond r, a gold ring of radius r, then a face 1.6
    // px inside it; with r = 9.5 they reach 10.7, 9.5 and 7.9.
    cairo_arc(cr, x, y, r + 1.2, 0, 2 * kPi);
    Rgb(cr, 0.12, 0.08, 0.04);
    cairo_fill(cr);
    cairo_pattern_t* ring = cairo_pattern_create_linear(x - r, y - r, x + r, y + r);
    cairo_pattern_add_color_stop_rgb(ring, 0, 1.0, 0.9, 0.55);
    cairo_pattern_add_color_stop_rgb(ring, 1, 0.55, 0.38, 0.12);
    cairo_set_source(cr, ring);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    // The face's gradient starts 0.3 r up and left of the centre, so the lit side is top-left; the
    // colour fades from 0.8 to 0.3 of the given channels.
    cairo_pattern_t* face = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.3, 0, x, y, r);
    cairo_pattern_add_color_stop_rgb(face, 0, red * 0.8, green * 0.8, blue * 0.8);
    cairo_pattern_add_color_stop_rgb(face, 1, red * 0.3, green * 0.3, blue * 0.3);
    cairo_set_source(cr, face);
    cairo_arc(cr, x, y, r - 1.6, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
}

// 90 x 106 frame; its number boxes are painted on the border itself so they overlap the picture's
// window corners.
TSurface Frame() {
    const int w = 90, h = 106;
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    // the border: the card body less a window for the picture
    RoundedRect(cr, 1, 1, w - 2, h - 2, 5);
    // The window runs from (5, 12) and is 80 x 89; under the even-odd rule this second path
    // punches it out of the body, leaving only the border filled.
    RoundedRect(cr, 5, 12, w - 10, h - 17, 3);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.92, 0.78, 0.42);
    cairo_pattern_add_color_stop_rgb(metal, 0.5, 0.62, 0.44, 0.18);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.40, 0.26, 0.10);
    cairo_set_source(cr, metal);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);
    // Set back to the winding rule before the next fills.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr, 1);
    RoundedRect(cr, 1, 1, w - 2, h - 2, 5);
    Rgb(cr, 0.14, 0.09, 0.03);
    cairo_stroke(cr);
    // Half-pixel coordinates put the 1-pixel line exactly on one pixel row and column, just
    // outside the window's edge.
    RoundedRect(cr, 4.5, 11.5, w - 9, h - 16, 3);
    Rgb(cr, 0.14, 0.09, 0.03, 0.9);
    cairo_stroke(cr);
    // a small ornament on the top bar
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, 20 + i * 12, 6.5, 1.6, 0, 2 * kPi);
        Rgb(cr, 0.25, 0.15, 0.05);
        cairo_fill(cr);
    }
    // Centres (79, 11), (11, 95) and (79, 95) sit on the frame's corners; changing them moves the
    // boxes away from where the digits are printed.
    NumberBox(cr, 79, 11, 9.5, 0.35, 0.55, 1.0); // cost
    NumberBox(cr, 11, 95, 9.5, 1.0, 0.35, 0.25); // attack
    NumberBox(cr, 79, 95, 9.5, 0.35, 0.9, 0.4);  // life
    cairo_destroy(cr);
    return s;
}

// A dark shape whose alpha is the card's outline.
TSurface Mask(bool creature) {
    // A creature's mask is 102 high, not kCreatureHeight, because its body spans y -8..94 around
    // the picture.
    const int w = creature ? kCreatureWidth : kSpellWidth, h = creature ? 102 : kSpellHeight;
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    // The creature mask fills its whole surface with small corners; the spell's is inset 1.5 px
    // with radius 16 to match the rounded tablet.
    if (creature)
        RoundedRect(cr, 0, 0, w, h, 4);
    else
        RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, 16);
    Rgb(cr, 0.04, 0.04, 0.07);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

// A soft halo around the card's place inside the stretched glow picture.
TSurface Glow(double left, double top, double right, double bottom, double radius) {
    const int size = 128;
    TSurface s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s.get());
    // rings from the outside in, each adding a little, so the halo fades to nothing at its edge
    constexpr int kRings = 15;
    // Each ring also covers every smaller ring, so alpha piles up inward. Ring 14 adds about
    // 0.0007 (t = 1/15), ring 0 adds 0.16 (t = 1), and the card's own rectangle gets all fifteen
    // layers.
    for (int i = kRings - 1; i >= 0; --i) {
        const double grow = i, t = 1.0 - grow / kRings;
        RoundedRect(cr, left - grow, top - grow, right - left + 2 * grow, bottom - top + 2 * grow,
                    radius + grow);
        Rgb(cr, 1.0, 0.95, 0.75, 0.16 * t * t);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return s;
}

// Written as a 24-bit TGA, so the base colour is painted over the whole 89 x 98 surface and
// nothing is left clear.
TSurface CardBack() {
    const int w = 89, h = 98;
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    Rgb(cr, 0.10, 0.08, 0.14);
    cairo_paint(cr);
    // The radial face brightens toward the centre, from radius 4 out to 60, which is past the
    // face's corners.
    cairo_pattern_t* face = cairo_pattern_create_radial(w / 2.0, h / 2.0, 4, w / 2.0, h / 2.0, 60);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.62, 0.58, 0.70);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.26, 0.22, 0.34);
    RoundedRect(cr, 4, 4, w - 8, h - 8, 4);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    cairo_set_line_width(cr, 1.5);
    RoundedRect(cr, 7.5, 7.5, w - 15, h - 15, 3);
    Rgb(cr, 0.92, 0.86, 0.62);
    cairo_stroke(cr);
    // four element signs around a ring
    const double cx = w / 2.0, cy = h / 2.0;
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, cx, cy, 24, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.2);
    // Eight spokes at 45° steps, from radius 8 to 20, gathered into one path and stroked once.
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        cairo_move_to(cr, cx + 8 * std::cos(a), cy + 8 * std::sin(a));
        cairo_line_to(cr, cx + 20 * std::cos(a), cy + 20 * std::sin(a));
    }
    cairo_stroke(cr);
    // Angles start at -π/2 and step π/2; with y growing downward element 1 sits on top, 2 on the
    // right, 3 at the bottom, 4 on the left, each 32 px from the centre.
    for (int e = 1; e <= 4; ++e) {
        const TRgb c = ElementLight(e);
        const double a = -kPi / 2 + (e - 1) * kPi / 2;
        cairo_arc(cr, cx + 32 * std::cos(a), cy + 32 * std::sin(a), 5, 0, 2 * kPi);
        Rgb(cr, c.r, c.g, c.b);
        cairo_fill_preserve(cr);
        Rgb(cr, 0.1, 0.08, 0.14);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, 6, 0, 2 * kPi);
    Rgb(cr, 0.95, 0.9, 0.7);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

TSurface PriceLabel() {
    const int w = 44, h = 22;
    TSurface s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s.get());
    RoundedRect(cr, 1, 1, w - 2, h - 2, 6);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(fill, 0, 1.0, 0.96, 0.80);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.86, 0.76, 0.50);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 0.35, 0.22, 0.08);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

TSurface Premium() {
    const int size = 24;
    TSurface s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s.get());
    const double c = size / 2.0;
    cairo_arc(cr, c, c, 11, 0, 2 * kPi);
    Rgb(cr, 0.20, 0.10, 0.35, 0.9);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 1.0, 0.85, 0.35);
    cairo_stroke(cr);
    StarPath(cr, c, c, 5, 8.5, 3.5);
    Rgb(cr, 1.0, 0.88, 0.4);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

// Arms of light turning around the centre, fading out well inside the edges.
TSurface Twirl() {
    // reach is 0.42 × 128 ≈ 53.8, so the arms stop about 10 px short of the 64 px half-width.
    const int size = 128;
    TSurface s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s.get());
    const double c = size / 2.0, reach = size * 0.42;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Three arms 120° apart; each is cut into 40 separate strokes so width and alpha can change
    // along it while the radius grows linearly and the angle turns 3.2 radians.
    for (int arm = 0; arm < 3; ++arm) {
        for (int k = 0; k < 40; ++k) {
            const double t0 = k / 40.0, t1 = (k + 1) / 40.0;
            const double a0 = arm * 2 * kPi / 3 + t0 * 3.2, a1 = arm * 2 * kPi / 3 + t1 * 3.2;
            cairo_move_to(cr, c + reach * t0 * std::cos(a0), c + reach * t0 * std::sin(a0));
            cairo_line_to(cr, c + reach * t1 * std::cos(a1), c + reach * t1 * std::sin(a1));
            // Width is 2 at both ends and 4.5 at the middle (t = 0.5 gives 2 + 10·0.25).
            cairo_set_line_width(cr, 2 + 10 * t0 * (1 - t0));
            // Alpha goes 0 → 0.85 → 0 along the arm, so the arms melt into the centre and fade at
            // their tips.
            Rgb(cr, 1.0, 1.0, 0.9, 0.85 * std::sin(t0 * kPi));
            cairo_stroke(cr);
        }
    }
    // The core is painted over the arms and fades to clear at half the reach, about 26.9 px.
    cairo_pattern_t* core = cairo_pattern_create_radial(c, c, 0, c, c, reach * 0.5);
    cairo_pattern_add_color_stop_rgba(core, 0, 1, 1, 0.95, 0.8);
    cairo_pattern_add_color_stop_rgba(core, 1, 1, 1, 0.95, 0);
    cairo_set_source(cr, core);
    cairo_paint(cr);
    cairo_pattern_destroy(core);
    cairo_destroy(cr);
    return s;
}

} // namespace

std::vector<std::uint8_t> EncodeTga(cairo_surface_t* surface, bool withAlpha) {
    // Drawing must be flushed before the raw pixel memory is read.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // An 18-byte header; only the bit depth and the last byte depend on withAlpha, and width and
    // height are stored low byte first.
    std::vector<std::uint8_t> out = {0,
                                     0,
                                     2,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(w),
                                     static_cast<std::uint8_t>(w >> 8),
                                     static_cast<std::uint8_t>(h),
                                     static_cast<std::uint8_t>(h >> 8),
                                     static_cast<std::uint8_t>(withAlpha ? 32 : 24),
                                     static_cast<std::uint8_t>(withAlpha ? 0x28 : 0x20)};
    // Four bytes per pixel is enough room for either depth.
    out.reserve(out.size() + static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by cairo's stride, which can be wider than 4 × w.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // ARGB32 is read as a native 32-bit value, so alpha is always the top byte whatever
            // the byte order.
            const unsigned a = p >> 24;
            auto channel = [&](int shift) -> std::uint8_t {
                const unsigned v = (p >> shift) & 0xFF;
                // A 24-bit picture or an opaque pixel keeps its stored value. Otherwise the value
                // is divided back by alpha with rounding: v = 64, a = 128 gives (16320 + 64) / 128
                // = 128. A fully clear pixel becomes 0, and the min keeps rounding from passing
                // 255.
                if (!withAlpha || a == 255) return static_cast<std::uint8_t>(v);
                return a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
            };
            // Shifts 0, 8 and 16 write blue, green, red in that order.
            out.push_back(channel(0));
            out.push_back(channel(8));
            out.push_back(channel(16));
            if (withAlpha) out.push_back(static_cast<std::uint8_t>(a));
        }
    }
    return out;
}

// The target's folder is created first, so a fresh data root needs no preparation.
void WritePicture(const std::filesystem::path& path, const TSurface& surface, bool withAlpha) {
    std::filesystem::create_directories(path.parent_path());
    WriteFileAtomic(path, EncodeTga(surface.get(), withAlpha));
}

void WritePng(const std::filesystem::path& path, const TSurface& surface) {
    // encoded in memory first, so the file is replaced atomically like every other
    std::vector<std::uint8_t> png;
    // Cairo calls this once per chunk of encoded bytes; the closure is the png vector passed
    // below.
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    // An encoding failure throws before anything is written, so the old file stays in place.
    if (cairo_surface_write_to_png_stream(surface.get(), append, &png) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot encode " + path.string());
    WriteFileAtomic(path, png);
}

// Every cell takes the size of the largest picture plus an 8 px gap, and smaller pictures sit in
// their cell's top-left corner.
void WriteContactSheet(const std::filesystem::path& path, const std::vector<TSurface>& pictures,
                       int columns) {
    constexpr int kGap = 8;
    int cellW = 0, cellH = 0;
    for (const TSurface& picture : pictures) {
        cellW = std::max(cellW, cairo_image_surface_get_width(picture.get()) + kGap);
        cellH = std::max(cellH, cairo_image_surface_get_height(picture.get()) + kGap);
    }
    // Rows round up: 10 pictures in 4 columns give (10 + 3) / 4 = 3 rows. No pictures give 0 rows
    // and an 8 x 8 sheet.
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    // The extra kGap is the border before the first column and row; each cell carries its own
    // trailing gap.
    const TSurface sheet = NewSurface(columns * cellW + kGap, rows * cellH + kGap);
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.16, 0.15, 0.17);
    cairo_paint(cr);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Picture i goes to column i % columns, row i / columns: with 4 columns, picture 5 lands
        // at column 1, row 1.
        const int x = kGap + static_cast<int>(i % columns) * cellW,
                  y = kGap + static_cast<int>(i / columns) * cellH;
        cairo_set_source_surface(cr, pictures[i].get(), x, y);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    WritePng(path, sheet);
}

int RunArtProgram(int argc, char** argv, std::string_view program, int sheetColumns,
                  const TPaintRecipes& paint) {
    const std::string name(program);
    const std::string usage = "usage: " + name + " RECIPES.txt DATA_ROOT [--sheet SHEET.png]";
    // Help is handled before any argument check.
    if (HelpRequested(argc, argv)) return ShowHelp(usage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Only "--sheet" as the third argument is accepted as an option. "r.txt --sheet data s.png" is
    // refused here, before the count is checked.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (LooksLikeOption(args[i]) && !(i == 2 && args[i] == "--sheet")) {
            return ShowUsageError(name, "unknown argument " + args[i], usage);
        }
    }
    // This check also refuses "r.txt data --sheet" with no sheet path, which got past the option
    // scan.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--sheet")) {
        return ShowUsageError(name, "expected two or four arguments", usage);
    }
    try {
        // The sheet is written only after paint has returned, so paint has already written its
        // pictures.
        const std::vector<TSurface> pictures = paint(ReadArtRecipeFile(args[0]), args[1]);
        if (args.size() == 4) WriteContactSheet(args[3], pictures, sheetColumns);
    } catch (const TRecipeError& e) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return 1;
    }
    return 0;
}

void WriteCardParts(const std::filesystem::path& root) {
    const std::filesystem::path cards = root / "images" / "cards";
    WritePicture(cards / "ramka.tga", Frame(), true);
    WritePicture(cards / "creatMask.tga", Mask(true), true);
    WritePicture(cards / "spellMask.tga", Mask(false), true);
    // the card's place inside each stretched glow: creatures 124 x 133 from 19, 17;
    // spells 119 x 126 from 17, 20 (scaled to the 128-pixel picture)
    WritePicture(cards / "creatGlow.tga",
                 Glow(19 * 128 / 124.0, 17 * 128 / 133.0, 104 * 128 / 124.0, 119 * 128 / 133.0, 5), true);
    // Each card's rectangle is its size added to its offset: spells 17 + 85 = 102 and 20 + 86 =
    // 106, creatures 19 + 85 = 104 and 17 + 102 = 119. Each coordinate is scaled by 128 over the
    // stretched size, so 19 × 128 / 124 ≈ 19.6.
    WritePicture(cards / "spellGlow.tga",
                 Glow(17 * 128 / 119.0, 20 * 128 / 126.0, 102 * 128 / 119.0, 106 * 128 / 126.0, 16), true);
    // The card back goes out as 24-bit, with no alpha.
    WritePicture(cards / "unknown.tga", CardBack(), false);
    WritePicture(cards / "price.tga", PriceLabel(), true);
    WritePicture(cards / "premium.tga", Premium(), true);
    // The twirl goes to the combat folder, not to cards.
    WritePicture(root / "images" / "combat" / "twirl.tga", Twirl(), true);
}

} // namespace dm::art
