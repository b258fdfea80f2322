// The animated backgrounds behind the combat screen (a slowly drifting and
// turning abstract texture), the deck editor (a still picture) and the league
// screens (an endless zoom into blue wind). Each is a closed-form function of
// the time, so any frame can be drawn alone. The console variables bg1Index and
// bg1Color choose the combat screen's texture and colour. Pictures are loaded
// once and kept for the run. Relies on the painter, the texture manager, the
// style pictures' format classes and the command processor's variables.
#pragma once

#include <cstdint>

namespace dm {

class TDXPainter8;

enum : int { kBgCombat = 1, kBgDeckEditor = 2, kBgLeague = 3 };

// Loads the background pictures (once) and registers bg1Index and bg1Color.
void LoadBackgrounds();
// Frees the pictures and removes the variables.
void FreeBackgrounds();
// Draws background kind over (x1, y1)–(x2, y2) at tick count nowMs (kind 3 fills the
// screen); EWarning "Incorrect background type index" for another kind.
void DrawBackground(TDXPainter8& painter, int kind, int x1, int y1, int x2, int y2, std::uint32_t nowMs);
// The same at the tick count now.
void DrawBackground(TDXPainter8& painter, int kind, int x1, int y1, int x2, int y2);

// The texture corners kind 1 draws at a time: three corners (top left, top right,
// bottom right) of a turning square around a wandering centre.
struct TDriftCorners {
    double u1, v1, u2, v2, u3, v3;
};
TDriftCorners DriftCorners(std::uint32_t nowMs);

} // namespace dm
