// duelmoor-cardart: paints the card pictures from their recipes, the shared card parts
// and the duel screen's pictures, and writes them as TGA files into a data root; card
// pictures are "images/cards/<card name without blanks and ^>.tga",
// creatures as opaque 24-bit pictures, spells as 32-bit pictures with alpha, rows top
// first. Every card of the catalogue needs exactly one recipe, and a recipe must name
// a card. The same recipes always give the same bytes. With --sheet it also renders a
// contact sheet of all the pictures into one PNG (a developer's overview).
// Relies on cairo, the card catalogue (names, elements, kinds) and platform/Files
// (atomic writes).
//
//   duelmoor-cardart RECIPES.txt DATA_ROOT [--sheet SHEET.png]
#include "ArtIcon.h"
#include "ArtPainter.h"
#include "ArtParts.h"
#include "ArtRecipes.h"
#include "ArtScreens.h"
#include "duel/CardCatalogue.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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
    std::map<std::string, TArtRecipe> byName;
    for (TArtRecipe& r : recipes) byName.emplace(r.card, std::move(r));
    std::vector<TArtRecipe> ordered;
    for (CardId id = 1; id <= kCardCount; ++id) {
        const std::string name = ShownName(CardInfo(id).name);
        const auto it = byName.find(name);
        if (it == byName.end()) throw TRecipeError("no recipe for \"" + name + "\"");
        const std::string fault = CheckRecipe(it->second, IsCreature(id));
        if (!fault.empty()) throw TRecipeError("line " + std::to_string(it->second.line) + ": " + fault);
        ordered.push_back(std::move(it->second));
        byName.erase(it);
    }
    if (!byName.empty()) {
        const TArtRecipe& stray = byName.begin()->second;
        throw TRecipeError("line " + std::to_string(stray.line) + ": no card is named \"" + stray.card +
                           "\"");
    }
    return ordered;
}

void WriteSheet(const std::vector<TSurface>& pictures, const std::filesystem::path& path) {
    constexpr int kColumns = 16, kCellW = kCreatureWidth + 8, kCellH = kCreatureHeight + 8;
    const int rows = (static_cast<int>(pictures.size()) + kColumns - 1) / kColumns;
    const TSurface sheet = NewSurface(kColumns * kCellW + 8, rows * kCellH + 8);
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.16, 0.15, 0.17);
    cairo_paint(cr);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int x = 8 + static_cast<int>(i % kColumns) * kCellW,
                  y = 8 + static_cast<int>(i / kColumns) * kCellH;
        cairo_set_source_surface(cr, pictures[i].get(), x, y);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    WriteFileAtomic(path, EncodePng(sheet.get()));
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-cardart RECIPES.txt DATA_ROOT [--sheet SHEET.png]";
    if (HelpRequested(argc, argv)) return ShowHelp(kUsage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (LooksLikeOption(args[i]) && !(i == 2 && args[i] == "--sheet")) {
            return ShowUsageError("duelmoor-cardart", "unknown argument " + args[i], kUsage);
        }
    }
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--sheet")) {
        return ShowUsageError("duelmoor-cardart", "expected two or four arguments", kUsage);
    }
    try {
        std::ifstream in(args[0], std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + args[0]);
        std::ostringstream text;
        text << in.rdbuf();
        const std::vector<TArtRecipe> recipes = RecipesForCatalogue(ReadArtRecipes(text.str()));
        const std::filesystem::path cards = std::filesystem::path(args[1]) / "images" / "cards";
        std::vector<TSurface> pictures;
        for (CardId id = 1; id <= kCardCount; ++id) {
            const TCardInfo& card = CardInfo(id);
            TSurface picture = PaintCardPicture(recipes[id - 1], card.element, IsCreature(id));
            WritePicture(cards / (FileName(card.name) + ".tga"), picture, !IsCreature(id));
            pictures.push_back(std::move(picture));
        }
        WriteCardParts(args[1]);
        WriteScreenPictures(args[1]);
        if (args.size() == 4) WriteSheet(pictures, args[3]);
    } catch (const TRecipeError& e) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-cardart: %s\n", e.what());
        return 1;
    }
    return 0;
}
