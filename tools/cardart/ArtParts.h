// The shared card parts painted beside the card pictures: the creature frame with its
// number boxes ("ramka"), the dimming masks, the highlight glows, the card back, the
// price label, the online-only mark and the swirl light of the combat screen; the TGA
// encoding every picture of this tool is written in, PNG contact sheets, and the
// command line of a painter of one recipe file.
// Relies on cairo, ArtPainter (sizes, element colours) and platform/Files.
#pragma once

#include "ArtPainter.h"
#include "ArtRecipes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace dm::art {

// An uncompressed TGA of a surface, rows top first: 32-bit with 8 alpha bits when
// withAlpha, else 24-bit and opaque. Cairo's premultiplied pixels are unpremultiplied.
std::vector<std::uint8_t> EncodeTga(cairo_surface_t* surface, bool withAlpha);

// Writes a picture as TGA (see EncodeTga), making its folder.
void WritePicture(const std::filesystem::path& path, const TSurface& surface, bool withAlpha);
// Writes a surface as PNG (contact sheets for docs/).
void WritePng(const std::filesystem::path& path, const TSurface& surface);
// Writes all pictures, `columns` to a row, into one PNG (contact sheets for docs/).
void WriteContactSheet(const std::filesystem::path& path, const std::vector<TSurface>& pictures, int columns);

// What a painter program does with its recipes: writes its pictures under the data
// root and returns them (for the contact sheet).
using TPaintRecipes = std::function<std::vector<TSurface>(const std::vector<TArtRecipe>& recipes,
                                                          const std::filesystem::path& root)>;
// The command line of a painter of one recipe file, "RECIPES.txt DATA_ROOT [--sheet
// SHEET.png]": reads the recipes, paints, writes the sheet when asked; faults are
// reported on stderr. Returns the program's exit status.
int RunArtProgram(int argc, char** argv, std::string_view program, int sheetColumns,
                  const TPaintRecipes& paint);

// Writes the shared card parts under root ("images/cards/..." and "images/combat/twirl").
void WriteCardParts(const std::filesystem::path& root);

} // namespace dm::art
