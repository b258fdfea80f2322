// The player actions of a turn and their checks: sacrificing a card, using a card
// (summoning a creature or casting a spell) and using a creature's ability. The checks
// are pure and return the refusal text the combat screen shows (empty = allowed);
// the actions trust their caller to have passed them, as the screen and the computer
// do. Actions of a remote peer go through RunRemoteAction, which repeats the checks,
// because a peer's message is input from outside. The card rules themselves are in
// CardEffects.h and Combat.h.
#pragma once

#include "duel/Duel.h"

#include <string>
#include <vector>

namespace dm {

// What p pays for card: the printed cost, lowered by Lord of the Coast (creatures) and
// Dark Elf (Fire spells), never below 0.
int EffectiveCost(const TDuel& duel, int p, CardId card);

// Whether the current player may sacrifice a card this turn.
std::string CanSacrifice(const TDuel& duel);
// Whether the current player may use the card at handPosition (1..8).
std::string CanUseCard(const TDuel& duel, int handPosition);
// Whether target (own slot 1..6, opponent's -1..-6, 0 none; for a card that chooses
// from the deck list, the list entry, 0 meaning 1) suits the card at handPosition.
bool IsValidCardTarget(const TDuel& duel, int handPosition, int target);
// Whether the current player's creature in slot may use its ability now.
bool CanUseAbility(const TDuel& duel, int slot);
// Whether target suits the ability of the current player's creature in slot.
bool IsValidAbilityTarget(const TDuel& duel, int slot, int target);

// The actions, for the current player; they read duel.selectedIndex and state.target.
void UseCard(TDuel& duel);
void Sacrifice(TDuel& duel);
void UseAbility(TDuel& duel);

// Why the action may not run now, empty when it may: the checks above, the target
// included, and a duel that is still running.
std::string CheckAction(const TDuel& duel, const TDuelAction& action);
// Every action the current player may take now, end of turn first, then sacrifices,
// card uses with each valid target, and abilities with each valid target.
std::vector<TDuelAction> LegalActions(const TDuel& duel);
// Runs an action through the duel's parts (index and target taken from action); an
// end of turn runs EndTurn.
void RunAction(TDuel& duel, const TDuelAction& action);
// An action received from the remote peer: runs it only when the peer is on move and
// the action passes CheckAction. A refused action is written to the log file, the
// player is told once that the duel is out of sync, and nothing changes. True when run.
bool RunRemoteAction(TDuel& duel, const TDuelAction& action);

// The card actions as the duel's parts call them.
class TCardActions : public IDuelActions {
public:
    std::string CanSacrifice(const TDuel& duel) override;
    std::string CanUseCard(const TDuel& duel, int handPosition) override;
    bool CanUseAbility(const TDuel& duel, int slot) override;
    void UseCard(TDuel& duel) override;
    void Sacrifice(TDuel& duel) override;
    void UseAbility(TDuel& duel) override;
};

} // namespace dm
