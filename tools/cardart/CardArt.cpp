// duelmoor-cardart: paints the card pictures from their recipes, the shared card parts
// and the duel screen's pictures, and writes them as TGA files into a data root; card
// pictures are "images/cards/<card name without blanks and ^>.tga",
// creatures as opaque 24-bit pictures, spells as 32-bit pictures with alpha, rows top
// first. Every card of the catalogue needs exactly one recipe, and a recipe must name
// a card. The same recipes always give the same bytes. With --sheet it also renders a
// contact sheet of all the pictures into one PNG (a developer's overview).
// Relies on cairo, the card catalogue (names, elements, kinds) and ArtParts (TGA
// encoding, the shared command line).
//
//   duelmoor-cardart RECIPES.txt DATA_ROOT [--sheet SHEET.png]
#include "ArtPainter.h"
#include "ArtParts.h"
#include "ArtRecipes.h"
#include "ArtScreens.h"
#include "duel/CardCatalogue.h"

#include <filesystem>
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

} // namespace

int main(int argc, char** argv) {
    return RunArtProgram(
        argc, argv, "duelmoor-cardart", 16,
        [](const std::vector<TArtRecipe>& read, const std::filesystem::path& root) {
            const std::vector<TArtRecipe> recipes = RecipesForCatalogue(read);
            const std::filesystem::path cards = root / "images" / "cards";
            std::vector<TSurface> pictures;
            for (CardId id = 1; id <= kCardCount; ++id) {
                const TCardInfo& card = CardInfo(id);
                TSurface picture = PaintCardPicture(recipes[id - 1], card.element, IsCreature(id));
                WritePicture(cards / (FileName(card.name) + ".tga"), picture, !IsCreature(id));
                pictures.push_back(std::move(picture));
            }
            WriteCardParts(root);
            WriteScreenPictures(root);
            return pictures;
        });
}
