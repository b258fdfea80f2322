// The classic deck generator: random 30-card decks of single copies for the classic
// duel mode, drawn with the duel generator so that both peers of a network duel
// build the same decks from the same seed. The offset shifts the strength the deck
// must reach (positive for a stronger deck, negative for a weaker one).
#pragma once

#include "duel/Deck.h"

#include <cstdint>
#include <string_view>

namespace dm {

// The name every classic deck gets (a translation marker with its default text).
inline constexpr std::string_view kClassicDeckName = " #825Classic";
// Attempts before the generator settles for its last deck.
inline constexpr int kClassicAttemptLimit = 1000000;

// Fills deck with a classic deck and returns the attempts used. Each attempt draws
// all 30 cards; the first that meets every rule and lands in the value window is
// kept. At attemptLimit the last attempt is kept, so the deck always holds 30 cards.
int GenerateClassicDeck(TDeck& deck, std::int32_t offset, std::uint32_t& seed,
                        int attemptLimit = kClassicAttemptLimit);

} // namespace dm
