// Rule-free stand-ins for the engine parts the turn flow calls, so that a duel can
// be played from start to end before the combat rules, the card actions and the
// computer opponent take their places (and in tests that look only at the turn
// flow). Creatures attack with their printed attack and no card has an effect.
#pragma once

#include "duel/Duel.h"

namespace dm {

// Attacks without modifiers or per-turn effects, deaths without death effects, and
// the draw with its refill (no draw triggers).
class TStandInRules : public IDuelRules {
public:
    void CreatureAttacks(TDuel& duel, int owner, int slot, int victim) override;
    void CreatureDies(TDuel& duel, int owner, int slot) override;
    void DrawCard(TDuel& duel, int player, bool reveal) override;
};

// Pay, move the card and mark the turn; spells and abilities do nothing more.
class TStandInActions : public IDuelActions {
public:
    std::string CanSacrifice(const TDuel& duel) override;
    std::string CanUseCard(const TDuel& duel, int handPosition) override;
    bool CanUseAbility(const TDuel& duel, int slot) override;
    void UseCard(TDuel& duel) override;
    void Sacrifice(TDuel& duel) override;
    void UseAbility(TDuel& duel) override;
};

// Sacrifices its first card, summons what it can afford into the first empty slot,
// casts spells that need no target, then ends its turn.
class TStandInComputer : public IComputerOpponent {
public:
    TDuelAction ChooseAction(TDuel& duel) override;
};

} // namespace dm
