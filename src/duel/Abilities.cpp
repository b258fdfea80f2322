// The effects of creatures' abilities. The card action (CardActions.cpp) has paid,
// marked the creature and, for Elven Lord and Merfolk Summoner, already summoned the
// new creature, so their effect here is that summoning and nothing more. Damage by an
// ability is of kind effect with the creature as its source.
#include "duel/CardEffects.h"
#include "duel/CardIds.h"
#include "duel/Combat.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <utility>

namespace dm {

using namespace card;

namespace {

// Counted by Goblin Slinger; Goblins Watchtower counts among them.
bool IsGoblin(CardId card) {
    switch (card) {
    case kGoblinShaman:
    case kGoblinTrapper:
    case kGoblinWitch:
    case kGoblinSlinger:
    case kGoblinResearcher:
    case kGoblinsWatchtower:
        return true;
    default:
        return false;
    }
}

// The ability's user and its target.
struct TUse {
    TDuel& duel;
    int p;
    int slot;
    CardId card;
    // owner and target stay 0 when the ability has no valid target.
    int owner = 0;      // the target slot's player
    int target = 0;     // the target slot, 0 for none
    bool alive = false; // the target slot holds a creature in play

    TPlayerState& Me() const { return duel.state.Player(p); }
    TSlot& Self() const { return Me().Slot(slot); }
    TSlot& Target() const { return duel.state.Player(owner).Slot(target); }
    // For p of 1 or 2, this gives the other player.
    int Opponent() const { return 3 - p; }
    bool Decided() const { return IsDecided(duel); }

    // Ability damage is of kind effect with the user as its source. Callers pass slot 0 with a
    // player where the ability strikes the player directly.
    int Damage(int amount, int targetSlot, int targetPlayer) const {
        return DealDamage(duel, p, slot, true, kDamageEffect, amount, targetSlot, targetPlayer);
    }
    // With no target, or no living creature at it, nothing is dealt and 0 is returned.
    int HitTarget(int amount) const { return alive ? Damage(amount, target, owner) : 0; }
    void Mana(int amount) const {
        AddMana(duel, p, amount);
        Say(duel, CardName(card), " ^increases`mana to player^ ", PlayerName(duel, p),
            "^'s Mana Points^ ^by^ ", amount);
    }
    void Power(int amount) const {
        AddPower(duel, p, amount);
        Say(duel, CardName(card), " ^increases owner's Vyrean Power^");
    }
    // Moves the user into an own empty slot or exchanges it with an own creature; the
    // slot bytes travel with each creature.
    bool MoveTo(bool ontoCreature) const {
        // Only a move within the user's own side, onto a slot other than its own, is allowed.
        if (owner != p || target == slot || target == 0) return false;
        // Moving onto a creature needs a living one; moving into an empty slot needs card 0 there.
        if (ontoCreature ? !alive : Target().card != 0) return false;
        // Whole slots are swapped, so life, bonuses and other state travel with each creature.
        std::swap(Self(), Target());
        return true;
    }
};

void Effect(const TUse& u) {
    TDuelState& state = u.duel.state;
    TPlayerState& me = u.Me();
    const int opponent = u.Opponent();
    switch (u.card) {
    case kElfHealer:
    case kKeeperOfTheCoast:
        GainLifeShown(u.duel, u.p, 5);
        break;
    case kForestSprite:
        GainLifeShown(u.duel, u.p, CreatureCount(state, u.p));
        break;
    case kForestSnake:
    case kWallOfReflection:
        u.MoveTo(false);
        break;
    case kSiren:
        // After the swap, Target() names the slot the Siren now occupies, so the bonus goes to the
        // Siren itself.
        if (u.MoveTo(false)) RaiseAttackBonus(u.Target(), 1);
        break;
    case kFaerieDancer:
        u.MoveTo(true);
        break;
    case kAvengingDruid:
        u.HitTarget(CreatureCount(state, u.p));
        break;
    case kMasterHealer:
        if (u.alive && u.owner == u.p)
            Regenerate(u.duel, u.p, u.target, CardInfo(u.Target().card).life, true);
        break;
    case kElfWanderer:
        // The Elf Wanderer returns itself to hand before its mana is given.
        ReturnToHand(u.duel, u.p, u.slot, u.p);
        u.Mana(4);
        break;
    case kMasterOfTheWind:
    case kFaerieWindcrafter:
    case kArchangel:
        if (u.alive) ReturnToHand(u.duel, u.owner, u.target, u.owner);
        break;
    case kFaerieSparkcaster:
        u.Damage(me.power, 0, opponent);
        // Once damage decides the duel, the remaining steps of an effect are skipped. The same
        // check guards the follow-up steps below.
        if (!u.Decided()) LoseCard(u.duel, u.p, 1);
        break;
    case kMindMaster:
    case kElvenKing:
    case kKeeperOfNature:
    case kDwarvenLord:
    case kDwarvenPriest:
    case kDwarvenScout:
    case kDwarvenSoldier:
    case kDwarvenCrossbowmen:
        // A chosen card of 0 means nothing was chosen, and no card is given.
        if (const CardId chosen = ChosenCard(u.duel, u.p, u.card, state.target); chosen != 0) {
            GiveCard(u.duel, u.p, chosen);
        }
        break;
    case kAdeptOfPower:
        u.HitTarget(me.power);
        if (!u.Decided()) LowerPower(u.duel, u.p, 1);
        break;
    case kVyreanJudge:
        // Each living enemy creature is dealt its own attack value. The loop stops as soon as the
        // duel is decided.
        for (int s = 1; s <= 6 && !u.Decided(); ++s) {
            if (!IsAlive(state.Player(opponent).Slot(s))) continue;
            DealDamage(u.duel, u.p, u.slot, false, kDamageEffect, AttackValue(u.duel, opponent, s), s,
                       opponent);
        }
        Say(u.duel, CardName(u.card), " ^judges^ ", PlayerName(u.duel, opponent), "^'s creatures^");
        break;
    case kMerfolkHunter:
        u.HitTarget(10);
        // The Hunter takes 6 itself even when it has no target.
        u.Damage(6, u.slot, u.p);
        break;
    case kMithrilGolem:
        u.Mana(10);
        // The card is lost here without checking whether the duel is decided.
        LoseCard(u.duel, u.p, 1);
        break;
    case kElvenPriest:
        u.Mana(4);
        GainLifeShown(u.duel, opponent, 4);
        break;
    case kElvenMage:
        u.Mana(me.power);
        break;
    case kOrcShaman:
        u.HitTarget(8);
        break;
    case kOgreBerserker:
        Say(u.duel, CardName(u.card), " ^reduces`power^ ", PlayerName(u.duel, opponent), "^'s Vyrean Power^");
        LowerPower(u.duel, opponent, 1);
        if (!u.Decided()) u.Damage(8, u.slot, u.p);
        break;
    case kRunemaster:
        if (!u.alive) break;
        // Either player's creature can be destroyed, and its owner then draws.
        Destroy(u.duel, u.owner, u.target);
        if (!u.Decided()) DrawCard(u.duel, u.owner, false);
        break;
    case kSalamander:
    case kBastionOfDarkness:
        u.HitTarget(12);
        // The self damage of 12 happens with or without a target.
        u.Damage(12, u.slot, u.p);
        break;
    case kElvenArcher:
    case kBloodyHunter:
        u.HitTarget(4);
        break;
    case kFaerieHypnotist:
        // Only an enemy creature qualifies, and it attacks its own owner.
        if (u.alive && u.owner == opponent) CreatureAttacks(u.duel, u.owner, u.target, u.owner);
        break;
    case kMerfolkElder:
        u.Power(2);
        LoseCard(u.duel, u.p, 1);
        break;
    case kWallOfEternalIce: {
        // AreaDamage returns the total dealt, which the message shows.
        const int dealt = AreaDamage(u.duel, u.p, u.slot, kAreaEnemyCreatures, kDamageEffect, 5);
        Say(u.duel, CardName(u.card), " ^deals^ ", dealt, " ^damage to enemy creatures^");
        break;
    }
    case kMerfolkDuplicator:
        // Copies the target card of either side into the user's hand.
        if (u.alive) GiveCard(u.duel, u.p, u.Target().card);
        break;
    case kSeekerForKnowledge:
        ReturnToHand(u.duel, u.p, u.slot, u.p);
        DrawCard(u.duel, u.p, false);
        break;
    case kPriestOfRidave:
        if (!u.alive || u.owner != u.p) break;
        Destroy(u.duel, u.p, u.target);
        DrawCards(u.duel, u.p, 2);
        break;
    case kMerfolkApostate:
        LowerPower(u.duel, u.p, 1);
        if (!u.Decided()) DrawCard(u.duel, u.p, false);
        break;
    case kEmissaryOfRidave:
        // The Emissary cannot destroy itself. After destroying another own creature, it
        // regenerates to its card's full life.
        if (!u.alive || u.owner != u.p || u.target == u.slot) break;
        Destroy(u.duel, u.p, u.target);
        if (!u.Decided()) Regenerate(u.duel, u.p, u.slot, CardInfo(u.card).life, true);
        break;
    case kVenomousSpider:
        // Half the target's life, rounded up: life 7 gives 4.
        if (u.alive) u.HitTarget((u.Target().life + 1) / 2);
        break;
    case kGoblinSlinger: {
        // Counts own living goblins, including the Slinger itself while it lives.
        const auto goblins = std::count_if(me.slots.begin(), me.slots.end(),
                                           [](const TSlot& s) { return IsAlive(s) && IsGoblin(s.card); });
        u.Damage(static_cast<int>(goblins), 0, opponent);
        break;
    }
    case kGoblinResearcher:
        EmptyHand(u.duel, u.p);
        DrawCard(u.duel, u.p, false);
        break;
    case kElvenOracle:
        u.Mana(CreatureCount(state, u.p));
        break;
    case kWhaleHunter:
        u.HitTarget(6);
        break;
    case kHamsterHunter:
        u.HitTarget(3);
        break;
    case kSpiritOfTheCoast:
        u.Damage(2, 0, opponent);
        if (u.Decided()) break;
        // The Spirit destroys itself only if its 2 damage did not decide the duel.
        Destroy(u.duel, u.p, u.slot);
        if (!u.Decided()) DrawCard(u.duel, u.p, false);
        break;
    case kLordOfNature:
        GainLifeShown(u.duel, u.p, 10);
        DrawCards(u.duel, u.p, 2);
        break;
    case kOrcBattlemage:
        u.HitTarget(4);
        if (!u.Decided()) RaiseAttackBonus(u.Self(), 1);
        break;
    case kAdeptOfRidave:
        if (!u.alive || u.owner != u.p) break;
        Destroy(u.duel, u.p, u.target);
        // The Dark Servant appears in the slot just freed.
        if (!u.Decided()) SummonCreature(u.duel, u.p, u.target, kDarkServant);
        break;
    case kFaerieOracle:
        // Deals the Oracle's current attack value before raising it.
        u.Damage(AttackValue(u.duel, u.p, u.slot), 0, opponent);
        if (!u.Decided()) RaiseAttackBonus(u.Self(), 1);
        break;
    case kMagicRabbit:
        Destroy(u.duel, u.p, u.slot);
        DrawCards(u.duel, u.p, 2);
        break;
    case kAncientZubr:
        RaiseAttackBonus(u.Self(), 2);
        break;
    default: // Elven Lord and Merfolk Summoner: the summoning was the effect
        break;
    }
}

} // namespace

void AbilityEffect(TDuel& duel, int p, int slot) {
    // An invalid player or slot, or an empty slot, does nothing.
    if (!ValidPlayer(p) || !ValidSlot(slot)) return;
    const CardId card = duel.state.Player(p).Slot(slot).card;
    if (card == 0) return;
    TUse use{duel, p, slot, card};
    // TargetSlot decodes the duel's target into owner and slot. Without a valid target both are
    // zeroed, so the effect sees no target.
    if (TargetSlot(p, duel.state.target, use.owner, use.target)) {
        // Whether the target lives is read once here. Effects do not refresh it after changing the
        // target.
        use.alive = IsAlive(use.Target());
    } else {
        use.owner = 0;
        use.target = 0;
    }
    Effect(use);
}

} // namespace dm
