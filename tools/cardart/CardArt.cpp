// duelmoor-cardart: paints the card pictures from their recipes, the shared card parts,
// the duel screen's pictures and the control styles (from the style recipes), and writes
// them as TGA files into a data root; card
// pictures are "images/cards/<card name without blanks and ^>.tga",
// creatures as opaque 24-bit pictures, spells as 32-bit pictures with alpha, rows top
// first. Every card of the catalogue needs exactly one recipe, and a recipe must name
// a card. The same recipes always give the same bytes. With --sheet it also renders a
// contact sheet of all the card pictures into one PNG, with --style-sheet one of the
// style pictures (developers' overviews).
// Relies on cairo, fontconfig (the style sheet's labels), the card catalogue (names,
// elements, kinds) and ArtParts (TGA and PNG writing, contact sheets).
//
//   duelmoor-cardart CARDS.txt STYLES.txt DATA_ROOT [--sheet CARDS.png] [--style-sheet STYLES.png]
#include "ArtPainter.h"
#include "ArtParts.h"
#include "ArtRecipes.h"
#include "ArtScreens.h"
#include "ArtStyles.h"
#include "duel/CardCatalogue.h"
#include "platform/ProgramUsage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <string>
#include <vector>

namespace {

using namespace dm;
using namespace dm::art;

std::string ShownName(std::string_view marked) {
    std::string name;
    for (const char c : marked) {
        if (c != '^') name += c;
    }
    return name;
}

std::string FileName(std::string_view marked) {
    std::string name;
    for (const char c : marked) {
        if (c != '^' && c != ' ') name += c;
    }
    return name;
}

// The recipes in catalogue order; throws TRecipeError on a missing, unknown or bad recipe.
std::vector<TArtRecipe> RecipesForCatalogue(std::vector<TArtRecipe> recipes) {
    std::vector<std::string> names;
    for (CardId id = 1; id <= kCardCount; ++id) names.push_back(ShownName(CardInfo(id).name));
    return RecipesInOrder(
        std::move(recipes), names,
        [](const TArtRecipe& r, std::size_t i) {
            return CheckRecipe(r, IsCreature(static_cast<CardId>(i + 1)));
        },
        "card");
}

// The style pictures in rows on a mid-grey ground (so both their shadows and their
// dark faces show), each named below itself.
void WriteStyleSheet(const std::vector<TStylePicture>& pictures, const std::filesystem::path& path) {
    constexpr int kWidth = 1200, kGap = 14, kLabel = 14;
    struct TPlace {
        int x, y;
    };
    std::vector<TPlace> places;
    int x = kGap, y = kGap, rowHeight = 0;
    for (const TStylePicture& p : pictures) {
        // a cell is wide enough for the picture's name
        const int w = std::max(cairo_image_surface_get_width(p.surface.get()), 130),
                  h = cairo_image_surface_get_height(p.surface.get());
        if (x + w > kWidth - kGap && x > kGap) x = kGap, y += rowHeight + kLabel + kGap, rowHeight = 0;
        places.push_back({x, y});
        x += w + kGap;
        rowHeight = std::max(rowHeight, h);
    }
    const TSurface sheet = NewSurface(kWidth, y + rowHeight + kLabel + kGap);
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.36, 0.34, 0.37);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        cairo_set_source_surface(cr, pictures[i].surface.get(), places[i].x, places[i].y);
        cairo_paint(cr);
        cairo_move_to(cr, places[i].x,
                      places[i].y + cairo_image_surface_get_height(pictures[i].surface.get()) + 11);
        cairo_set_source_rgb(cr, 0.95, 0.93, 0.88);
        cairo_show_text(cr, pictures[i].name.c_str());
    }
    cairo_destroy(cr);
    WritePng(path, sheet);
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-cardart CARDS.txt STYLES.txt DATA_ROOT [--sheet "
                                   "CARDS.png] [--style-sheet STYLES.png]";
    if (HelpRequested(argc, argv)) return ShowHelp(kUsage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> files;
    std::string cardSheet, styleSheet;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sheet" || args[i] == "--style-sheet") {
            if (i + 1 == args.size() || LooksLikeOption(args[i + 1]))
                return ShowUsageError("duelmoor-cardart", args[i] + " needs a file name", kUsage);
            (args[i] == "--sheet" ? cardSheet : styleSheet) = args[i + 1];
            ++i;
        } else if (LooksLikeOption(args[i])) {
            return ShowUsageError("duelmoor-cardart", "unknown argument " + args[i], kUsage);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 3) return ShowUsageError("duelmoor-cardart", "expected three file arguments", kUsage);
    std::string reading = files[0];
    try {
        const std::vector<TArtRecipe> recipes = RecipesForCatalogue(ReadArtRecipeFile(files[0]));
        reading = files[1];
        const std::vector<TStylePicture> styles = PaintStylePictures(ReadArtRecipeFile(files[1]));
        reading.clear();
        const std::filesystem::path cards = std::filesystem::path(files[2]) / "images" / "cards";
        std::vector<TSurface> pictures;
        for (CardId id = 1; id <= kCardCount; ++id) {
            const TCardInfo& card = CardInfo(id);
            TSurface picture = PaintCardPicture(recipes[id - 1], card.element, IsCreature(id));
            WritePicture(cards / (FileName(card.name) + ".tga"), picture, !IsCreature(id));
            pictures.push_back(std::move(picture));
        }
        WriteCardParts(files[2]);
        WriteScreenPictures(files[2]);
        WriteStylePictures(files[2], styles);
        if (!cardSheet.empty()) WriteContactSheet(cardSheet, pictures, 16);
        if (!styleSheet.empty()) WriteStyleSheet(styles, styleSheet);
        // the font lookups of labels and titles keep caches for the life of the process: give them back
        cairo_debug_reset_static_data();
        FcFini();
    } catch (const TRecipeError& e) {
        std::fprintf(stderr, "%s: %s\n", reading.c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-cardart: %s\n", e.what());
        return 1;
    }
    return 0;
}
