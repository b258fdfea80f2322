// The one-time effects of single cards, which the card actions (CardActions.h) start:
// casting a spell (interception, the choice from the deck list, the spell's own
// effect, the after-spell triggers), summoning a creature with its own effect and
// the summon triggers, a creature's ability, and a sacrifice with its triggers.
// Built from the shared rules of Combat.h. Spells live in Spells.cpp, summons and
// sacrifices in Summons.cpp, abilities in Abilities.cpp.
#pragma once

#include "duel/Duel.h"

#include <vector>

namespace dm {

// The cards p may pick with card (a spell or ability that chooses from the deck):
// each distinct card of p's participant deck that the card allows, sorted by printed
// cost (stable) unless p is a computer. Empty for other cards.
std::vector<CardId> ChoiceList(const TDuel& duel, int p, CardId card);

// The choice-list entry that a target picks (0 counts as 1); 0 when there is none.
CardId ChosenCard(const TDuel& duel, int p, CardId card, int target);

// p casts spell (already paid and taken from the hand); target is state.target.
void CastSpell(TDuel& duel, int p, CardId spell);

// Puts p's creature card into the empty slot as newly summoned, runs its own summoning
// effect, the summon triggers of the creatures in play, and CheckDefeat after each.
void SummonCreature(TDuel& duel, int p, int slot, CardId card);

// The effect of p sacrificing card (already paid for and taken from the hand) and the
// sacrifice triggers of p's creatures.
void SacrificeEffects(TDuel& duel, int p, CardId card);

// The effect of the ability of p's creature in slot (already paid and marked);
// target is state.target.
void AbilityEffect(TDuel& duel, int p, int slot);

} // namespace dm
