// duelmoor-faceart: paints the player portraits from their recipes and writes them
// as opaque 24-bit TGA files "images/Faces/<name>.tga" into a data root: "Face1" to
// "Face37" and the stand-in "LanFace", each exactly once. The same recipes always give
// the same bytes. With --sheet it also renders all portraits in that order, ten to a
// row, into one PNG (a developer's overview).
// Relies on ArtFaces, ArtParts (TGA encoding) and platform/Files (atomic writes).
//
//   duelmoor-faceart RECIPES.txt DATA_ROOT [--sheet SHEET.png]
#include "ArtFaces.h"
#include "ArtParts.h"
#include "ArtRecipes.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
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
    std::map<std::string, TArtRecipe> byName;
    for (TArtRecipe& r : recipes) byName.emplace(r.card, std::move(r));
    std::vector<TArtRecipe> ordered;
    for (const std::string& name : FaceNames()) {
        const auto it = byName.find(name);
        if (it == byName.end()) throw TRecipeError("no recipe for \"" + name + "\"");
        const std::string fault = CheckFaceRecipe(it->second);
        if (!fault.empty()) throw TRecipeError("line " + std::to_string(it->second.line) + ": " + fault);
        ordered.push_back(std::move(it->second));
        byName.erase(it);
    }
    if (!byName.empty()) {
        const TArtRecipe& stray = byName.begin()->second;
        throw TRecipeError("line " + std::to_string(stray.line) + ": no portrait is named \"" + stray.card +
                           "\"");
    }
    return ordered;
}

void WriteSheet(const std::vector<TSurface>& pictures, const std::filesystem::path& path) {
    constexpr int kColumns = 10, kCell = kFaceSize + 10;
    const int rows = (static_cast<int>(pictures.size()) + kColumns - 1) / kColumns;
    const TSurface sheet = NewSurface(kColumns * kCell + 10, rows * kCell + 10);
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.16, 0.15, 0.17);
    cairo_paint(cr);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int x = 10 + static_cast<int>(i % kColumns) * kCell,
                  y = 10 + static_cast<int>(i / kColumns) * kCell;
        cairo_set_source_surface(cr, pictures[i].get(), x, y);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    std::vector<std::uint8_t> png;
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(sheet.get(), append, &png) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot encode " + path.string());
    WriteFileAtomic(path, png);
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-faceart RECIPES.txt DATA_ROOT [--sheet SHEET.png]";
    if (HelpRequested(argc, argv)) return ShowHelp(kUsage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (LooksLikeOption(args[i]) && !(i == 2 && args[i] == "--sheet")) {
            return ShowUsageError("duelmoor-faceart", "unknown argument " + args[i], kUsage);
        }
    }
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--sheet")) {
        return ShowUsageError("duelmoor-faceart", "expected two or four arguments", kUsage);
    }
    try {
        std::ifstream in(args[0], std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + args[0]);
        std::ostringstream text;
        text << in.rdbuf();
        const std::vector<TArtRecipe> recipes = RecipesForFaces(ReadArtRecipes(text.str()));
        const std::filesystem::path folder = std::filesystem::path(args[1]) / "images" / "Faces";
        std::vector<TSurface> pictures;
        for (const TArtRecipe& recipe : recipes) {
            TSurface picture = PaintFace(recipe);
            WritePicture(folder / (recipe.card + ".tga"), picture, false);
            pictures.push_back(std::move(picture));
        }
        if (args.size() == 4) WriteSheet(pictures, args[3]);
    } catch (const TRecipeError& e) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-faceart: %s\n", e.what());
        return 1;
    }
    return 0;
}
