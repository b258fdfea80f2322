// The game's desktop icon: two fanned cards, one of fire and one of water, on a
// dark stone tile with a gold rim and a gold star over them, in the colours of the
// card parts. Also PNG encoding in memory, so that PNG files are written atomically
// like every other file. Relies on cairo.
#pragma once

#include "ArtPainter.h"

#include <cstdint>
#include <vector>

namespace dm::art {

// Paints the icon at size x size pixels (transparent around the rounded tile).
TSurface PaintGameIcon(int size);

// The surface as PNG bytes; throws std::runtime_error when cairo cannot encode it.
std::vector<std::uint8_t> EncodePng(cairo_surface_t* surface);

} // namespace dm::art
