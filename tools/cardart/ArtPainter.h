// Painting the card pictures with cairo: a backdrop per element (Fire, Water, Air,
// Earth), a figure for each creature (drawn from its family's silhouette with rim
// light, held gear and headwear) and a strong emblem on a shaped tablet for each
// spell. Everything a picture shows comes from its recipe, its element and a seed
// made from the card's name, so the same recipe always gives the same pixels.
// Relies on cairo and ArtRecipes.
#pragma once

#include "ArtRecipes.h"

#include <cairo.h>
#include <cstdint>
#include <memory>
#include <string>

namespace dm::art {

// Picture sizes; the card frame and masks are cut to these.
inline constexpr int kCreatureWidth = 85;
inline constexpr int kCreatureHeight = 94;
inline constexpr int kSpellWidth = 85;
inline constexpr int kSpellHeight = 86;

// A cairo image surface that frees itself.
struct TSurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using TSurface = std::unique_ptr<cairo_surface_t, TSurfaceFree>;
// A new cleared ARGB32 surface.
TSurface NewSurface(int width, int height);

// An RGB colour with channels 0..1.
struct TRgb {
    double r = 0, g = 0, b = 0;
};

// The colour t of the way from a to b.
inline TRgb Mix(TRgb a, TRgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Sets the source colour.
inline void Source(cairo_t* cr, TRgb c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}
// Adds a colour stop to a gradient.
inline void Stop(cairo_pattern_t* p, double at, TRgb c, double alpha = 1) {
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, alpha);
}

// "" when the recipe names a known motif of the right kind with known settings,
// else what is wrong with it.
std::string CheckRecipe(const TArtRecipe& recipe, bool creature);

// Paints the picture of a card of element 1..4 (a creature is opaque, a spell has alpha).
TSurface PaintCardPicture(const TArtRecipe& recipe, int element, bool creature);

// The element's light colour (rims, glows) for the shared card parts.
TRgb ElementLight(int element);

} // namespace dm::art
