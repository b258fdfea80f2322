// Painting the player portraits ("faces") with cairo: a head and shoulders on a
// backdrop of the portrait's element, built from a readable recipe (people, skin,
// hair, beard, headwear, outfit, gear, expression). Everything comes from the recipe,
// so the same recipe always gives the same pixels. Relies on cairo, ArtRecipes and
// ArtPainter (surfaces and element colours).
#pragma once

#include "ArtPainter.h"
#include "ArtRecipes.h"

#include <string>

namespace dm::art {

// A portrait is square; the game draws it 1:1 at this size.
inline constexpr int kFaceSize = 120;

// "" when the recipe names known people and known settings, else what is wrong with it.
std::string CheckFaceRecipe(const TArtRecipe& recipe);

// Paints an opaque portrait of kFaceSize × kFaceSize.
TSurface PaintFace(const TArtRecipe& recipe);

} // namespace dm::art
