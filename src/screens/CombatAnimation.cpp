// The combat screen's moving parts (see CombatAnimation.h).
#include "screens/CombatAnimation.h"

#include "screens/CardPaint.h"

#include <string>

namespace dm {
namespace {

// The card size used for the fallback rectangles of flying cards and for the centre of a slot's
// change of life.
constexpr int kCardW = 88, kCardH = 90;
// The draw pile lies right of the 1024 px canvas and the sacrifice place left of it, so cards fly
// in from or out past the edges.
constexpr int kDrawPileX = 1025, kSacrificeX = -90;
// The alpha byte is added when drawing, from the step's progress.
constexpr std::uint32_t kGainColour = 0x40FF40, kLossColour = 0xFF4040; // without alpha
// Fill colours used while card pictures are not loaded: the first for face-down cards, the second
// for the rest.
constexpr std::uint32_t kFlightBack = 0xFF303040, kFlightFace = 0xFF403828;

int Between(int from, int to, const TLogAnimation& clock) {
    // from plus clock.Along of the distance, so a point moves straight between the two values as
    // the animation runs.
    return from + clock.Along(to - from);
}

} // namespace

int LogRowTop(int row, int scrollOffset) {
    // Row 0 with offset 0 has its top at 736 - 21 = 715, row 1 at 694; a positive offset moves
    // every row down while the newest line scrolls in.
    return kLogBottom - kLogRowH * (row + 1) + scrollOffset;
}

int LogItemAt(const TDuelLog& log, int scroll, int x, int y) {
    if (x < kLogArea.left || x > kLogArea.right || y < kLogArea.top || y > kLogArea.bottom) return 0;
    // The newest shown line; rows count back from it into older lines.
    const int last = static_cast<int>(log.LineCount()) - 1 - scroll;
    const int offset = log.Animation().ScrollOffset();
    for (int row = 0; row <= kLogRowsShown && last - row >= 0; ++row) {
        const int top = LogRowTop(row, offset);
        if (y < top || y >= top + kLogRowH) continue;
        const int line = last - row;
        const TLogLine& entry = log.Line(static_cast<std::size_t>(line));
        for (std::size_t k = 0; k < entry.itemCount; ++k) {
            const TLogItem& item = entry.items[k];
            if (x >= kLogLeft + item.x && x < kLogLeft + item.x + item.width)
                return 100 * line + static_cast<int>(k) + 1;
        }
        // A row hit with no item under x gives 0 without trying other rows.
        return 0;
    }
    return 0;
}

CardId LogItemCard(const TDuelLog& log, int hovered) {
    if (hovered <= 0) return 0;
    const auto line = static_cast<std::size_t>(hovered / 100);
    const auto item = static_cast<std::size_t>(hovered % 100 - 1);
    // A value that no longer fits the log, such as one kept from before it changed, gives 0.
    if (line >= log.LineCount() || item >= log.Line(line).itemCount) return 0;
    const std::int32_t tag = log.Line(line).items[item].tag;
    // A tag counts as a card only within 1..kCardCount.
    return tag > 0 && tag <= static_cast<std::int32_t>(kCardCount) ? static_cast<CardId>(tag) : CardId{0};
}

TCombatPoint CardPlacePos(const TCardPlace& place) {
    // Any player other than 1 is taken as player 2.
    const int p = place.player == 1 ? 1 : 2;
    switch (place.kind) {
    case TCardPlaceKind::Hand:
        return HandCardPos(p, place.index);
    case TCardPlaceKind::Slot:
        return SlotPos(p, place.index);
    case TCardPlaceKind::DrawPile:
        // The pile's top is 33 for player 1 and 470 for player 2.
        return {kDrawPileX, 33 + 437 * (p - 1)};
    case TCardPlaceKind::Sacrifice:
        return {kSacrificeX, HandCardPos(p, 1).y};
    }
    // Reached only for a kind outside the listed ones; gives the default point.
    return {};
}

TCombatPoint FlightPos(const TCardFlight& flight, const TLogAnimation& clock) {
    const TCombatPoint from = CardPlacePos(flight.from);
    const TCombatPoint to = CardPlacePos(flight.to);
    return {Between(from.x, to.x, clock), Between(from.y, to.y, clock)};
}

bool FlightCoversHand(const TDuelAnimation& animation, int p, int i) {
    // A step with no duration has nothing in flight.
    if (animation.durationMs <= 0) return false;
    const TCardPlace hand{TCardPlaceKind::Hand, p, i};
    for (const TCardFlight& flight : animation.Flights())
        if (flight.from == hand || flight.to == hand) return true;
    return false;
}

TCombatPoint LifeAnchor(int player, int slot) {
    // The panel centre: (92, 139) for player 1, (92, 383) for player 2.
    if (slot == 0) return {92, 244 * player - 105};
    const TCombatPoint at = SlotPos(player, slot);
    return {at.x + kCardW / 2, at.y + kCardH / 2};
}

TCombatPoint ParticlePos(const TLifeParticle& particle, const TLogAnimation& clock) {
    const TCombatPoint anchor = LifeAnchor(particle.player, particle.slot);
    return {anchor.x + particle.x + clock.Along(particle.dx),
            anchor.y + particle.y + clock.Along(particle.dy)};
}

void DrawCombatAnimation(TDXPainter8& painter, const TDuelAnimation& animation, int local,
                         const TCombatPictureDraw& picture) {
    if (animation.durationMs <= 0) return;
    TCardPainter* cards = CardPainter();
    for (const TCardFlight& flight : animation.Flights()) {
        // Only cards drawn from the pile by the other player go face down as card 0; every other
        // flight shows its card.
        const bool hidden = flight.from.kind == TCardPlaceKind::DrawPile && flight.to.player != local;
        const CardId card = hidden ? CardId{0} : flight.card;
        const TCombatPoint at = FlightPos(flight, animation);
        const TCardInfo& info = CardInfo(card);
        if (cards != nullptr && cards->Loaded()) {
            cards->PaintCard(card, at.x, at.y, -1, 0, 255, 0, info.life, info.attack, info.cost);
        } else {
            painter.FillRect(at.x, at.y, at.x + kCardW - 1, at.y + kCardH - 1,
                             hidden ? kFlightBack : kFlightFace);
        }
    }
    // Particles and numbers fade out over the step.
    const auto alpha = static_cast<std::uint32_t>(255 - animation.Along(255));
    if (picture) {
        for (const TLifeParticle& particle : animation.Particles()) {
            const TCombatPoint at = ParticlePos(particle, animation);
            picture(particle.gain ? "Combat\\GoodEff" : "Combat\\BadEff", at.x, at.y,
                    (alpha << 24) | 0x808080);
        }
    }
    // Numbers keep an alpha of at least 55: 255 at the start, 55 at the end.
    const std::uint32_t numberAlpha = (55 + alpha * 200 / 255) << 24;
    for (int p = 1; p <= 2; ++p)
        for (int slot = 0; slot <= 6; ++slot) {
            const std::int32_t change = animation.LifeFloat(p, slot);
            if (change == 0) continue;
            // The panel's number is at (165, 244 x p - 23); a slot's is 30 px right and 36 px down
            // from the slot.
            const TCombatPoint at = slot == 0
                                        ? TCombatPoint{165, 244 * p - 23}
                                        : TCombatPoint{SlotPos(p, slot).x + 30, SlotPos(p, slot).y + 36};
            painter.TextOut(at.x, at.y, numberAlpha | (change > 0 ? kGainColour : kLossColour),
                            (change > 0 ? "+" : "") + std::to_string(change));
        }
}

} // namespace dm
