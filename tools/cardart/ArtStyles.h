// The control styles painted beside the cards: the button faces of the image look
// (normal, hovered, pressed, disabled, focused and default, each the button's size
// plus a margin for the rim light and shadow), the check box of switch buttons, the
// edit-box frame, the scroll-bar thumb texture and caps, the plates of the spring menu
// with their highlight, the window skins and the frames of the waiting animation. Each
// line of data/art/styles.txt names a picture, its kind and its size; every picture has alpha.
// Relies on cairo, ArtRecipes (the recipe lines) and ArtParts (TGA writing).
#pragma once

#include "ArtPainter.h"
#include "ArtRecipes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dm::art {

// One painted style picture: its path below "images/" without extension, and its pixels.
struct TStylePicture {
    std::string name;
    TSurface surface;
};

// Paints what the recipes ask for, in their order; throws TRecipeError with the line
// of a recipe whose kind is unknown or whose size is missing or out of range.
std::vector<TStylePicture> PaintStylePictures(const std::vector<TArtRecipe>& recipes);

// Writes every picture as "images/<name>.tga" under root, making the folders.
void WriteStylePictures(const std::filesystem::path& root, const std::vector<TStylePicture>& pictures);

} // namespace dm::art
