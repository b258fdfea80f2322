// The engine parts with the real card rules: the combat rules (Combat.h) behind the
// turn flow's IDuelRules and the card actions (CardActions.h) behind IDuelActions.
// A duel plays by the full rules once its parts come from RulesDuelParts.
#pragma once

#include "duel/Duel.h"

namespace dm {

// The combat rules as the turn flow calls them.
class TCombatRules : public IDuelRules {
public:
    void CreatureAttacks(TDuel& duel, int owner, int slot, int victim) override;
    void CreatureDies(TDuel& duel, int owner, int slot) override;
    void DrawCard(TDuel& duel, int player, bool reveal) override;
};

// The real rules and card actions, with the given computer opponent (the stand-in
// computer when none is given).
TDuelParts RulesDuelParts(IComputerOpponent* computer = nullptr);

} // namespace dm
