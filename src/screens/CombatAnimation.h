// The combat screen's moving parts: where the duel log's animation data (cards in
// flight, particles, floating changes of life, a hopping creature) lie on the
// 1024 x 768 canvas at the current moment of a line's animation, how they are drawn,
// and which word of the duel log lies under the mouse. Relies on the duel log's
// animation data (read under the screen's logic lock), the combat layout of
// CombatScreen.h, card painting and the painter.
#pragma once

#include "duel/DuelLog.h"
#include "engine2/Painter8.h"
#include "screens/CombatScreen.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace dm {

// The duel log on the screen: rows of kLogRowH px, the newest at the bottom, at most
// kLogRowsShown whole rows inside kLogArea, items from kLogLeft on.
inline constexpr int kLogLeft = 30, kLogRowH = 21, kLogBottom = 736, kLogRowsShown = 6;
inline constexpr TRectI kLogArea{12, 606, 497, 738};

// Top of log row (0 = the newest shown) while the newest line still lies scrollOffset px low.
int LogRowTop(int row, int scrollOffset);
// The log word under (x, y), as 100 x line + item + 1 (line 0 the oldest); 0 for none.
// scroll is the number of lines scrolled back.
int LogItemAt(const TDuelLog& log, int scroll, int x, int y);
// The card that a hovered log item names, 0 when it names none.
CardId LogItemCard(const TDuelLog& log, int hovered);

// Top-left of a place cards fly from or to: a hand card, a slot, the draw pile
// (right of the canvas) or the sacrifice place (left of it, at the hand's height).
TCombatPoint CardPlacePos(const TCardPlace& place);
// Where a flying card is at the animation's current moment: straight from start to end.
TCombatPoint FlightPos(const TCardFlight& flight, const TLogAnimation& clock);
// Whether a card in flight leaves from or lands on hand position i of player p, so
// the hand leaves that place to it.
bool FlightCoversHand(const TDuelAnimation& animation, int p, int i);
// The centre of a change of life: the player's panel (slot 0) or the creature.
TCombatPoint LifeAnchor(int player, int slot);
// Where a particle is at the animation's current moment.
TCombatPoint ParticlePos(const TLifeParticle& particle, const TLogAnimation& clock);

// Draws a named picture of the screen at (x, y) in an ARGB colour.
using TCombatPictureDraw = std::function<void(std::string_view name, int x, int y, std::uint32_t colour)>;

// Draws the step's cards in flight, particles and floating changes of life. The local
// player's drawn cards fly face up, the other's face down; picture is null when the
// screen has no pictures (the particles are then left out).
void DrawCombatAnimation(TDXPainter8& painter, const TDuelAnimation& animation, int local,
                         const TCombatPictureDraw& picture);

} // namespace dm
