// The rules every card shares: dealing and modifying damage, attacks, attack values,
// deaths and killer bonuses, drawing, losing, returning and giving cards, life gains,
// regeneration, power losses, and the triggers of creatures in play (summoning,
// after a spell, after an ability). The one-time effects of single cards
// (CardEffects.h) are built from these. Everything works on one TDuel; log lines go
// through its message sink and are built only when the duel is shown.
#pragma once

#include "duel/Duel.h"

#include <concepts>
#include <string>
#include <string_view>

namespace dm {

// Damage kinds. Spell and effect together are "spells and abilities" for immunities.
enum : int { kDamageAttack = 0, kDamageSpell = 1, kDamageEffect = 2 };

// Area damage modes: the opponent's slots; the opponent and then his slots; the
// opponent's slots and then the source owner's own.
enum : int { kAreaEnemyCreatures = 0, kAreaEnemies = 1, kAreaAllCreatures = 2 };

// True once the duel has a winner: every running rule stops.
inline bool IsDecided(const TDuel& duel) {
    return duel.state.winner != 0;
}

// A slot whose creature is in play: a card with life above 0. A creature at life 0
// is dead and no longer acts; only its removal by CheckDefeat is pending.
inline bool IsAlive(const TSlot& slot) {
    return slot.card != 0 && slot.life > 0;
}

// The card's name with its translation markers ("^Fire Spirit^").
std::string_view CardName(CardId card);

// The card's name as event names carry it: no markers, blanks as "_" ("Fire_Spirit").
std::string EventCardName(CardId card);

// The number of player's creatures in play.
int CreatureCount(const TDuelState& state, int player);

// The slot a signed target names for player p: own slots 1..6, the opponent's -1..-6.
// Sets owner and slot; false when the target names no slot.
bool TargetSlot(int p, int target, int& owner, int& slot);

// Adds a duel-log line joined from text pieces and numbers; built only when shown.
void AppendPiece(std::string& line, std::string_view piece);
void AppendPiece(std::string& line, std::integral auto number) {
    line += std::to_string(number);
}
template <typename... TPieces>
void Say(TDuel& duel, const TPieces&... pieces) {
    if (IsSimulating(duel)) return;
    std::string line;
    (AppendPiece(line, pieces), ...);
    DuelMessage(duel, line);
}

// Deals amount of the given kind from the creature in sourceOwner's sourceSlot (0: no
// creature) to targetPlayer's targetSlot (0: the player himself), through every
// modifier in play; follows all-enemies attacks down the slots, reflects off Wall of
// Reflection and runs the damage triggers. Returns the damage actually dealt.
int DealDamage(TDuel& duel, int sourceOwner, int sourceSlot, bool show, int kind, int amount, int targetSlot,
               int targetPlayer);
// A spell's damage: kind spell, no source creature, the log line names the spell.
int SpellDamage(TDuel& duel, int caster, CardId spell, bool show, int amount, int targetSlot,
                int targetPlayer);
// Hits every target of the mode with DealDamage (not shown); the largest damage dealt.
int AreaDamage(TDuel& duel, int sourceOwner, int sourceSlot, int mode, int kind, int amount);

// The creature in owner's slot attacks victim (the opponent at the end of a turn, or
// its own owner under hypnosis), with its per-turn rule first.
void CreatureAttacks(TDuel& duel, int owner, int slot, int victim);
// The creature's attack now, never below 0.
int AttackValue(const TDuel& duel, int owner, int slot);
// The creature in owner's slot has life 0: Phoenix returns, others die and the
// killer's bonus applies.
void CreatureDies(TDuel& duel, int owner, int slot);
// Destroys the creature: life 0, then CheckDefeat.
void Destroy(TDuel& duel, int owner, int slot);

// player draws one card (refilling an empty pile); reveal names it in the log.
void DrawCard(TDuel& duel, int player, bool reveal);
// player draws count cards, stopping when the duel is decided.
void DrawCards(TDuel& duel, int player, int count);
// player loses the card at handPosition (0 means 1), if he holds that many.
void LoseCard(TDuel& duel, int player, int handPosition);
// player's hand is emptied at once (one log line, no per-card losses).
void EmptyHand(TDuel& duel, int player);
// The creature in owner's slot goes to receiver's hand.
void ReturnToHand(TDuel& duel, int owner, int slot, int receiver);
// player's life grows by amount, with the triggers of life gains (no log line).
void GainLife(TDuel& duel, int player, int amount);
// Logs "<player> gains N life" and gains it.
void GainLifeShown(TDuel& duel, int player, int amount);
// The creature regains up to amount, never above its printed life; the amount regained.
int Regenerate(TDuel& duel, int owner, int slot, int amount, bool show);
// The triggers of a power loss of player.
void PowerReduced(TDuel& duel, int player);
// Lowers player's power by up to amount, never below 0, then PowerReduced (also when
// there was no power left to lose). Returns how much it fell.
int LowerPower(TDuel& duel, int player, int amount = 1);
// Raises player's mana or power (no log line).
void AddMana(TDuel& duel, int player, int amount);
void AddPower(TDuel& duel, int player, int amount);
// Raises a creature's permanent attack bonus, never above 99.
void RaiseAttackBonus(TSlot& slot, int amount);
// Every Siren of player whose attack reached 6 returns to the hand.
void SirenCheck(TDuel& duel, int player);
// Puts card on top of player's draw pile and draws it, revealed.
void GiveCard(TDuel& duel, int player, CardId card);

// Triggers of the creatures in play when p's creature card entered slot.
void SummonTriggers(TDuel& duel, int p, int slot, CardId card);
// Triggers of p's creatures after p cast spell.
void AfterSpellTriggers(TDuel& duel, int p, CardId spell);
// Triggers of p's creatures after p used an ability.
void AfterAbilityTriggers(TDuel& duel, int p);

} // namespace dm
