// Plugs the combat rules and the card actions into a duel's parts.
#include "duel/DuelRules.h"

#include "duel/CardActions.h"
#include "duel/Combat.h"

namespace dm {

void TCombatRules::CreatureAttacks(TDuel& duel, int owner, int slot, int victim) {
    dm::CreatureAttacks(duel, owner, slot, victim);
}

void TCombatRules::CreatureDies(TDuel& duel, int owner, int slot) {
    dm::CreatureDies(duel, owner, slot);
}

void TCombatRules::DrawCard(TDuel& duel, int player, bool reveal) {
    dm::DrawCard(duel, player, reveal);
}

TDuelParts RulesDuelParts(IComputerOpponent* computer) {
    // Stateless, so one of each serves every duel.
    static TCombatRules rules;
    static TCardActions actions;
    return {&rules, &actions, computer};
}

} // namespace dm
