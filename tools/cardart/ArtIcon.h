// The game's desktop icon: two fanned cards, one of fire and one of water, on a
// dark stone tile with a gold rim and a gold star over them, in the colours of the
// card parts. Relies on cairo.
#pragma once

#include "ArtPainter.h"

namespace dm::art {

// Paints the icon at size x size pixels (transparent around the rounded tile).
TSurface PaintGameIcon(int size);

} // namespace dm::art
