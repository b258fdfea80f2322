// Setting up a duel and its turn cycle: DuelStart deals the opening hands from the
// two participants, DuelBegin starts play, StartTurn and EndTurn pass the turn (the
// creatures attack at the end of a turn), CheckDefeat decides the duel, and a
// computer player's turn is played by asking the computer opponent action by action.
// The card rules are reached through the duel's parts (Duel.h).
#pragma once

#include "duel/Duel.h"

#include <string>
#include <string_view>

namespace dm {

// In a duel that is not online, online-only cards in entries 1..30 are replaced:
// Vyrean Bolt at odd entries, Cure at even ones.
void ReplaceOnlineOnlyCards(TDeck& deck);

// Why the participants cannot duel, as a marked text for the player; empty when they can.
std::string CheckParticipants(const TDuel& duel);

// Sets up a duel from duel.info (and the online flag and the seed, set by the caller):
// the coin, the shuffles, 40 life and 7 cards each; a local human always ends up as
// player 2; the duel's computer forgets the previous duel. Signals eventName when it
// is not empty. Returns the refusal text of CheckParticipants, and then changes
// nothing, or empty when the duel is set up.
std::string DuelStart(TDuel& duel, std::string_view eventName = {});

// Starts play: notes the start time, runs a duel between two computers without
// display, and starts the first turn.
void DuelBegin(TDuel& duel);

// The start of the current player's turn: mana from power, the second player's extra
// mana, exhaustion at turn 100, the draw and the start-of-turn effects, and then the
// computer's turn when a computer is on move.
void StartTurn(TDuel& duel);

// The end of the current player's turn: his creatures attack slot by slot, then the
// turn passes. Never throws: errors are logged and the state stays as far as it got.
void EndTurn(TDuel& duel);

// Decides the duel when a player's life is below 1, and lets dead creatures die.
void CheckDefeat(TDuel& duel);

// Whether the current player can still sacrifice, use a card or use an ability.
bool PlayerCanAct(const TDuel& duel);

// After a local human's action: ends his turn when the option is on and he can do
// nothing more. True when the turn was ended.
bool AutoEndTurn(TDuel& duel);

} // namespace dm
