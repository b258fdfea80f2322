// The rule-free stand-ins of the combat rules, the card actions and the computer.
#include "duel/StandIns.h"

#include "duel/DuelRandom.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <cstdlib>

namespace dm {
namespace {

int PrintedAttack(const TDuel& duel, int owner, const TSlot& slot) {
    const TCardInfo& card = CardInfo(slot.card);
    // A card whose attack is kAttackIsPower attacks with its owner's power. Negative printed
    // attacks count as 0, and the bonus cannot push the total below 0: attack 3 with bonus -5
    // gives 0.
    const int base =
        card.attack == kAttackIsPower ? duel.state.Player(owner).power : std::max(card.attack, 0);
    return std::max(base + slot.attackBonus, 0);
}

// Hand position h leaves the hand; later cards move down, the old last place keeps its value.
void RemoveFromHand(TPlayerState& me, int h) {
    // Removing position 2 of 4 moves 3 to 2 and 4 to 3 and leaves 3 cards.
    for (int i = h; i < me.handCount; ++i) me.Hand(i) = me.Hand(i + 1);
    --me.handCount;
}

bool ValidHandPosition(const TPlayerState& me, int h) {
    return h >= 1 && h <= std::min<int>(me.handCount, 8);
}

int FirstEmptySlot(const TPlayerState& me) {
    for (int s = 1; s <= 6; ++s) {
        if (me.Slot(s).card == 0) return s;
    }
    // 0 means every slot is taken.
    return 0;
}

bool AnyCreature(const TDuelState& state) {
    for (const TPlayerState& p : state.players) {
        for (const TSlot& s : p.slots) {
            if (s.card != 0 && s.life > 0) return true;
        }
    }
    return false;
}

} // namespace

TDuelParts StandInDuelParts() {
    // Stateless, so one of each serves every duel.
    static TStandInRules rules;
    static TStandInActions actions;
    static TStandInComputer computer;
    return {&rules, &actions, &computer};
}

void TStandInRules::CreatureAttacks(TDuel& duel, int owner, int slot, int victim) {
    const TSlot& attacker = duel.state.Player(owner).Slot(slot);
    // An empty slot never attacks. A creature summoned this turn doesn't attack on its owner's own
    // turn.
    if (attacker.card == 0 || (attacker.summonedThisTurn && owner == duel.state.current)) return;
    const int value = PrintedAttack(duel, owner, attacker);
    if (value > 0) {
        DuelMessage(duel, std::string(CardInfo(attacker.card).name) + " ^attacks^");
        // The attacker is encoded as owner * 10 + slot: player 2, slot 3 gives 23.
        duel.lastDamageSource = owner * 10 + slot;
        TPlayerState& target = duel.state.Player(victim);
        TSlot& facing = target.Slot(slot);
        // The facing creature blocks only on the attacker's own turn, and loses at most its
        // remaining life. Otherwise the victim player takes the full value.
        if (facing.card != 0 && facing.life > 0 && owner == duel.state.current) {
            facing.life = static_cast<std::int8_t>(facing.life - std::min<int>(value, facing.life));
        } else {
            target.life -= value;
        }
    }
    // Defeat is checked even when the attack dealt nothing.
    CheckDefeat(duel);
}

void TStandInRules::CreatureDies(TDuel& duel, int owner, int slot) {
    TSlot& s = duel.state.Player(owner).Slot(slot);
    // The name is read before the slot is cleared.
    DuelMessage(duel, std::string(CardInfo(s.card).name) + " ^dies^");
    s.card = 0;
    s.life = 0;
}

void TStandInRules::DrawCard(TDuel& duel, int player, bool reveal) {
    TPlayerState& me = duel.state.Player(player);
    // In silent mode an empty pile counts as one card. Otherwise it is refilled, and nothing is
    // drawn if the refill yields 0.
    if (me.deckCount == 0) {
        if (duel.flags.aiSilent) {
            me.deckCount = 1;
        } else if (RefillDrawPile(duel, player) == 0) {
            return; // an empty deck list: nothing to draw
        }
    }
    // A full hand of 8 drops its first card, and the new card goes into position 8.
    if (me.handCount >= 8) {
        for (int i = 1; i < 8; ++i) me.Hand(i) = me.Hand(i + 1);
        me.handCount = 8;
    } else {
        ++me.handCount;
    }
    const bool hidden = duel.flags.aiSilent && !reveal;
    // The top of the pile is entry deckCount, which then drops by one. Silent, unrevealed draws
    // put card 0 into the hand.
    const CardId card = hidden ? 0 : me.deck.Entry(me.deckCount).card;
    me.Hand(me.handCount) = card;
    --me.deckCount;
    DuelMessage(duel, reveal
                          ? PlayerName(duel, player) + " ^receives`card^ " + std::string(CardInfo(card).name)
                          : PlayerName(duel, player) + " ^receives a card^");
}

std::string TStandInActions::CanSacrifice(const TDuel& duel) {
    // An empty string allows the action. Any other string refuses it and is the message to show.
    return duel.state.sacrificedThisTurn ? "^You may sacrifice only~one card per turn^" : "";
}

std::string TStandInActions::CanUseCard(const TDuel& duel, int handPosition) {
    const TPlayerState& me = duel.state.Player(duel.state.current);
    if (!ValidHandPosition(me, handPosition)) return "1";
    const TCardInfo& card = CardInfo(me.Hand(handPosition));
    if (me.mana < card.cost) {
        return "^You should have^~" + std::to_string(card.cost) + " ^mana points~or more to use~this card^";
    }
    // A card with life above 0 is a creature and needs a free slot. A spell that needs a target
    // needs a living creature on either side.
    if (card.life > 0 && FirstEmptySlot(me) == 0) return "^There are no empty~creature slots^";
    if (card.life == 0 && card.needsTarget && !AnyCreature(duel.state)) {
        return "^There are no valid targets~for^ " + std::string(card.name);
    }
    return {};
}

bool TStandInActions::CanUseAbility(const TDuel& duel, int slot) {
    const TPlayerState& me = duel.state.Player(duel.state.current);
    const TSlot& s = me.Slot(slot);
    const int cost = CardInfo(s.card).abilityCost;
    // An ability cost of 0 means the creature has no ability to use.
    return s.card != 0 && cost > 0 && me.mana >= cost && !s.abilityUsed;
}

void TStandInActions::UseCard(TDuel& duel) {
    const int p = duel.state.current;
    TPlayerState& me = duel.state.Player(p);
    const int h = duel.selectedIndex;
    if (!ValidHandPosition(me, h)) return;
    const CardId id = me.Hand(h);
    const TCardInfo& card = CardInfo(id);
    DuelMessage(duel,
                PlayerName(duel, p) + (card.life > 0 ? " ^summon^ " : " ^cast^ ") + std::string(card.name));
    // The cost is paid and the card leaves the hand before any placement.
    me.mana = static_cast<std::int16_t>(me.mana - card.cost);
    RemoveFromHand(me, h);
    if (card.life > 0) {
        // A creature goes into slot |target| when that slot is 1 to 6 and empty, otherwise into
        // the first empty slot. If every slot is full, it is not placed.
        int s = std::abs(duel.state.target);
        if (s < 1 || s > 6 || me.Slot(s).card != 0) s = FirstEmptySlot(me);
        if (s != 0) me.Slot(s) = {1, 0, static_cast<std::int8_t>(card.life), 0, id};
    }
    duel.state.target = 0;
}

void TStandInActions::Sacrifice(TDuel& duel) {
    const int p = duel.state.current;
    TPlayerState& me = duel.state.Player(p);
    const int h = duel.selectedIndex;
    if (!ValidHandPosition(me, h)) return;
    // Each sacrifice gives +1 mana and +1 power, and the flag makes CanSacrifice refuse any
    // further sacrifice that turn.
    me.mana = static_cast<std::int16_t>(me.mana + 1);
    me.power = static_cast<std::int16_t>(me.power + 1);
    DuelMessage(duel, PlayerName(duel, p) + " ^sacrifices^ " + std::string(CardInfo(me.Hand(h)).name));
    RemoveFromHand(me, h);
    duel.state.sacrificedThisTurn = 1;
    CheckDefeat(duel);
}

void TStandInActions::UseAbility(TDuel& duel) {
    TPlayerState& me = duel.state.Player(duel.state.current);
    const int s = duel.selectedIndex;
    if (s < 1 || s > 6 || me.Slot(s).card == 0) return;
    // The ability is marked used and paid for, but has no effect.
    me.Slot(s).abilityUsed = 1;
    me.mana = static_cast<std::int16_t>(me.mana - CardInfo(me.Slot(s).card).abilityCost);
    duel.state.target = 0;
}

TDuelAction TStandInComputer::ChooseAction(TDuel& duel) {
    IDuelActions& actions = *duel.parts.actions;
    const TPlayerState& me = duel.state.Player(duel.state.current);
    // A sacrifice of position 1 comes first whenever one is allowed. After that, the first usable
    // card that needs no target is played, with a creature aimed at the first empty slot. An empty
    // action is returned when nothing fits.
    if (me.handCount > 0 && actions.CanSacrifice(duel).empty()) return {kActionSacrifice, 1, 0, 0};
    for (int h = 1; h <= std::min<int>(me.handCount, 8); ++h) {
        const TCardInfo& card = CardInfo(me.Hand(h));
        if (!actions.CanUseCard(duel, h).empty() || (card.life == 0 && card.needsTarget)) continue;
        return {kActionUseCard, h, card.life > 0 ? FirstEmptySlot(me) : 0, 0};
    }
    return {};
}

} // namespace dm
