// The portrait painter: every shipped recipe paints the same pixels again, and
// recipes naming unknown people, settings or colours are refused with the fault.
#include "ArtFaces.h"
#include "ArtRecipes.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace dm {
namespace {

using namespace dm::art;

// Copies stride times kFaceSize bytes, so it assumes the surface is kFaceSize rows tall and also
// takes in any bytes past the visible width of each row.
std::vector<std::uint8_t> Pixels(const TSurface& surface) {
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    return {data, data + static_cast<std::size_t>(stride) * kFaceSize};
}

TEST(FacePainter, ShippedRecipesPaintTheSamePixelsAgain) {
    const std::vector<TArtRecipe> recipes =
        ReadArtRecipes(test::ReadText(test::SourcePath("data/art/faces.txt")));
    // The shipped file is expected to hold exactly 38 recipes, so adding or removing one means
    // changing this count.
    ASSERT_EQ(recipes.size(), 38u);
    for (const TArtRecipe& recipe : recipes) {
        SCOPED_TRACE(recipe.card);
        // An empty string from CheckFaceRecipe means the recipe has no fault.
        EXPECT_EQ(CheckFaceRecipe(recipe), "");
        const TSurface first = PaintFace(recipe);
        EXPECT_EQ(cairo_image_surface_get_width(first.get()), kFaceSize);
        EXPECT_EQ(cairo_image_surface_get_height(first.get()), kFaceSize);
        // The same recipe is painted twice and the two surfaces must be byte-equal, so any output
        // that changes between runs fails here.
        EXPECT_EQ(Pixels(first), Pixels(PaintFace(recipe)));
    }
}

TEST(FacePainter, RefusesUnknownPartsNamingThem) {
    const struct {
        const char* line;
        const char* fault;
    } cases[] = {
        {"F: centaur element=fire", "\"centaur\" is not a people"},
        {"F: elf", "element= must be fire, water, air or earth"},
        {"F: elf element=lava", "element= must be fire, water, air or earth"},
        {"F: elf element=air hair=plaid", "unknown colour \"plaid\" for hair"},
        {"F: elf element=air skin=plaid", "unknown skin \"plaid\""},
        {"F: elf element=air head=tiara", "unknown head \"tiara\""},
        {"F: elf element=air cape=red", "unknown setting \"cape\""},
        {"F: elf element=air freckles=many", "\"freckles\" takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case is a single line, so it must read as exactly one recipe before its fault is
        // checked; the fault text must match in full, quoted name included.
        const std::vector<TArtRecipe> recipes = ReadArtRecipes(c.line);
        ASSERT_EQ(recipes.size(), 1u);
        EXPECT_EQ(CheckFaceRecipe(recipes[0]), c.fault);
    }
}

} // namespace
} // namespace dm
