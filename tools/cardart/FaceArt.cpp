// duelmoor-faceart: paints the player portraits from their recipes and writes them
// as opaque 24-bit TGA files "images/Faces/<name>.tga" into a data root: "Face1" to
// "Face37" and the stand-in "LanFace", each exactly once. The same recipes always give
// the same bytes. With --sheet it also renders all portraits in that order, ten to a
// row, into one PNG (a developer's overview).
// Relies on ArtFaces and ArtParts (TGA encoding, the shared command line).
//
//   duelmoor-faceart RECIPES.txt DATA_ROOT [--sheet SHEET.png]
#include "ArtFaces.h"
#include "ArtParts.h"
#include "ArtRecipes.h"

#include <string>
#include <vector>

namespace {

using namespace dm;
using namespace dm::art;

constexpr int kFaces = 37;

// The portrait names in the order they are written and shown: Face1..Face37, LanFace.
std::vector<std::string> FaceNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= kFaces; ++i) names.push_back("Face" + std::to_string(i));
    names.push_back("LanFace");
    return names;
}

// The recipes in FaceNames order; throws TRecipeError on a missing, unknown or bad recipe.
std::vector<TArtRecipe> RecipesForFaces(std::vector<TArtRecipe> recipes) {
    return RecipesInOrder(
        std::move(recipes), FaceNames(), [](const TArtRecipe& r, std::size_t) { return CheckFaceRecipe(r); },
        "portrait");
}

} // namespace

int main(int argc, char** argv) {
    return RunArtProgram(argc, argv, "duelmoor-faceart", 10,
                         [](const std::vector<TArtRecipe>& read, const std::filesystem::path& root) {
                             const std::filesystem::path folder = root / "images" / "Faces";
                             std::vector<TSurface> pictures;
                             for (const TArtRecipe& recipe : RecipesForFaces(read)) {
                                 TSurface picture = PaintFace(recipe);
                                 WritePicture(folder / (recipe.card + ".tga"), picture, false);
                                 pictures.push_back(std::move(picture));
                             }
                             return pictures;
                         });
}
