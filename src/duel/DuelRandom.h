// The duel's own randomness and the duel hash. Both peers of a network duel make
// every random decision with the same generator from the same seed, re-seed it from
// the duel state at each refill of a draw pile, and compare hashes of their states.
// The platform's random numbers (menus, music, particles) never come from here.
#pragma once

#include "duel/Deck.h"
#include "duel/Duel.h"
#include "duel/DuelState.h"

#include <cstddef>
#include <cstdint>

namespace dm {

// The next number 0..n-1 of the generator seed = seed * 1664525 + 1013904223 (mod 2^32);
// n <= 0 gives 0 and leaves the seed as it is.
std::int32_t Random(std::uint32_t& seed, std::int32_t n);

// The unsigned 32-bit sum of the 592 bytes of the two player records. The order of
// the players does not change it, so both peers arrive at the same seed.
std::uint32_t PlayerBytesSum(const TDuelState& state);
// seed = PlayerBytesSum(state).
void ReseedFromState(const TDuelState& state, std::uint32_t& seed);

// Spreading step for an entry holding several copies: each extra copy moves, one at
// a time, into the lowest empty entry. Copies that find no empty entry stay.
void SplitCopies(TDeck& deck, std::size_t entry);
// Spreading pass: afterwards every non-empty entry holds one copy, in random places.
void SpreadDeck(TDeck& deck, std::uint32_t& seed);
// The most exchanges of one separation pass; legal decks need a few dozen.
inline constexpr int kMaxSeparationSwaps = 20000;
// Separation pass: random exchanges until no card repeats within five entries (or the
// limit of exchanges). Skipped for a deck named "Cheater", under 30 cards, or whose
// copies leave no such order.
void SeparateDeck(TDeck& deck, std::uint32_t& seed);
// Both passes.
void ShuffleDeck(TDeck& deck, std::uint32_t& seed);

// The duel hash, -999999..999999, of the two player records; the turn bytes after
// them and the order of the players do not change it.
std::int32_t DuelHash(const TDuelState& state);
// Compares the peer's hash with the own state's. A mismatch is written to the log
// file and the player is told once that the duel is out of sync; the duel goes on.
// True when the hashes agree.
bool CheckOpponentHash(TDuel& duel, std::int32_t received);

// Refills player's empty draw pile from his participant deck: copies the deck,
// re-seeds from the state, shuffles, sets deckCount. Returns the new deckCount.
int RefillDrawPile(TDuel& duel, int player);

} // namespace dm
