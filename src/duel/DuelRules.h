// The engine parts with the real card rules: the combat rules (Combat.h) behind the
// turn flow's IDuelRules and the card actions (CardActions.h) behind IDuelActions.
// RulesDuelParts (declared in Duel.h, since every duel starts with them) plugs them in.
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

} // namespace dm
