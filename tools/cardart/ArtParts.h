// The shared card parts painted beside the card pictures: the creature frame with its
// number boxes ("ramka"), the dimming masks, the highlight glows, the card back, the
// price label, the online-only mark and the swirl light of the combat screen; and the
// TGA encoding every picture of this tool is written in.
// Relies on cairo, ArtPainter (sizes, element colours) and platform/Files.
#pragma once

#include "ArtPainter.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace dm::art {

// An uncompressed TGA of a surface, rows top first: 32-bit with 8 alpha bits when
// withAlpha, else 24-bit and opaque. Cairo's premultiplied pixels are unpremultiplied.
std::vector<std::uint8_t> EncodeTga(cairo_surface_t* surface, bool withAlpha);

// Writes a picture as TGA (see EncodeTga), making its folder.
void WritePicture(const std::filesystem::path& path, const TSurface& surface, bool withAlpha);

// Writes the shared card parts under root ("images/cards/..." and "images/combat/twirl").
void WriteCardParts(const std::filesystem::path& root);

} // namespace dm::art
