// Summoning a creature (its own summoning effect, then the summon triggers of the
// creatures in play) and sacrificing a card (its own effect, then the sacrifice
// triggers of the sacrificing player's creatures). Damage by a creature's effect is
// of kind effect with the creature as its source.
#include "duel/CardEffects.h"
#include "duel/CardIds.h"
#include "duel/Combat.h"
#include "duel/TurnFlow.h"

#include <algorithm>

namespace dm {

using namespace card;

namespace {

// One creature of player p acting from its slot.
struct TActor {
    // The duel the creature acts in; every helper hands it on to the duel functions.
    TDuel& duel;
    // The acting player, 1 or 2, so that Opponent, 3 - p, is always the other one.
    int p;
    // The creature's slot, 1..6: the source slot of its effect damage and the slot whose facing
    // creature SummonEffect looks at.
    int slot;
    CardId card;

    TPlayerState& Me() const { return duel.state.Player(p); }
    int Opponent() const { return 3 - p; }
    bool Decided() const { return IsDecided(duel); }

    // Effect damage with this creature as its source; targetSlot and targetPlayer pick what is
    // hit, and the returned amount is what was dealt.
    int Damage(int amount, int targetSlot, int targetPlayer) const {
        return DealDamage(duel, p, slot, true, kDamageEffect, amount, targetSlot, targetPlayer);
    }
    // Damage to every target that mode selects; the amount returned is what SayArea reports.
    int Area(int mode, int amount) const { return AreaDamage(duel, p, slot, mode, kDamageEffect, amount); }
    void SayArea(int dealt, std::string_view piece) const {
        Say(duel, CardName(card), " ^deals^ ", dealt, piece);
    }
    void Mana(int amount) const {
        AddMana(duel, p, amount);
        Say(duel, CardName(card), " ^increases`mana to player^ ", PlayerName(duel, p),
            "^'s Mana Points^ ^by^ ", amount);
    }
    void Power(int amount) const {
        AddPower(duel, p, amount);
        Say(duel, CardName(card), " ^increases owner's Vyrean Power^");
    }
    // The number of p's creatures in play that pass test.
    template <typename TTest>
    int Count(TTest test) const {
        const auto& slots = Me().slots;
        // SummonCreature fills the slot before SummonEffect runs, so Count includes the creature
        // just summoned; Giant Toad subtracts 1 for this reason.
        return static_cast<int>(std::count_if(slots.begin(), slots.end(),
                                              [&](const TSlot& s) { return IsAlive(s) && test(s.card); }));
    }
};

// The opponent loses the first spell of his hand, if he holds one.
void LoseFirstSpell(TDuel& duel, int player) {
    const TPlayerState& me = duel.state.Player(player);
    // Scans at most 8 entries even when handCount is larger, and returns after the first spell, so
    // each call loses at most one card.
    for (int h = 1; h <= std::min<int>(me.handCount, 8); ++h) {
        if (IsSpell(me.Hand(h))) {
            LoseCard(duel, player, h);
            return;
        }
    }
}

void SummonEffect(const TActor& a) {
    TDuelState& state = a.duel.state;
    TPlayerState& me = a.Me();
    const int opponent = a.Opponent();
    // The opponent's card in the same-numbered slot, used by Minotaur and Air Elemental; it may be
    // empty or dead, so both cases test IsAlive first.
    const TSlot& facing = state.Player(opponent).Slot(a.slot);
    switch (a.card) {
    case kFireSpirit:
        a.Damage(2, 0, a.p);
        break;
    case kOrcSoldier:
        // Only while p's power is below 3: 4 damage aimed at slot 0 of p's own side.
        if (me.power < 3) a.Damage(4, 0, a.p);
        break;
    case kWallOfFire:
    case kFireElemental:
        // Wall of Fire deals 4 to each enemy, Fire Elemental 3.
        a.SayArea(a.Area(kAreaEnemies, a.card == kWallOfFire ? 4 : 3), " ^damage to enemies^");
        break;
    case kMinotaur:
        if (IsAlive(facing)) a.Damage(10, a.slot, opponent);
        break;
    case kMerfolkShaman:
    case kWaterElemental:
        a.Power(1);
        break;
    case kGriffon:
        // Only when power is above 3, so a power of exactly 3 gives nothing.
        if (me.power > 3) a.Damage(5, 0, opponent);
        break;
    case kPriestOfAir:
        // 2 mana per living Air creature of p, the Priest included when it is Air itself: the
        // Priest and one other Air creature give 4.
        a.Mana(2 * a.Count([](CardId c) { return CardInfo(c).element == kAir; }));
        break;
    case kElfHermit:
        GainLifeShown(a.duel, a.p, 8);
        break;
    case kInquisitor:
        // Each call rescans from entry 1 and takes at most one spell, so two spells in hand are
        // both lost, and a single spell is lost alone.
        LoseFirstSpell(a.duel, opponent);
        LoseFirstSpell(a.duel, opponent);
        break;
    case kWallOfKnowledge:
        DrawCards(a.duel, a.p, 2);
        break;
    case kEarthElemental:
        a.Mana(4);
        break;
    case kPhantomWarrior:
    case kPhantomBeast:
    case kWallOfIce:
        DrawCard(a.duel, a.p, false);
        break;
    case kTitan:
        a.Damage(CreatureCount(state, 1) + CreatureCount(state, 2), 0, opponent);
        break;
    case kDarkPriest:
        Say(a.duel, CardName(a.card), " ^reduces`power^ ", PlayerName(a.duel, opponent), "^'s Vyrean Power^");
        LowerPower(a.duel, opponent, 1);
        break;
    case kGoblinWitch:
        Say(a.duel, CardName(a.card), " ^reduces each player's Vyrean Power^");
        LowerPower(a.duel, a.p, 1);
        // p's power falls first; the opponent's falls only if that did not decide the duel.
        if (!a.Decided()) LowerPower(a.duel, opponent, 1);
        break;
    case kBargul: {
        int dealt = 0;
        // p's side first, then the opponent's; the Bargul itself is skipped, and every other
        // living creature takes 10 spell damage with no source slot.
        for (const int player : {a.p, opponent}) {
            // Stops as soon as the duel is decided, so later creatures are spared.
            for (int s = 1; s <= 6 && !a.Decided(); ++s) {
                if ((player == a.p && s == a.slot) || !IsAlive(state.Player(player).Slot(s))) continue;
                dealt += DealDamage(a.duel, a.p, 0, false, kDamageSpell, 10, s, player);
            }
        }
        // No message when nothing was dealt, for instance when no other creature stands.
        if (dealt > 0) Say(a.duel, CardName(a.card), " ^damages all creatures^");
        break;
    }
    case kDwarvenPriest:
        GainLifeShown(a.duel, a.p, 6);
        break;
    case kEfreet:
        a.SayArea(a.Area(kAreaEnemyCreatures, 10), " ^damage to enemy creatures^");
        break;
    case kAirElemental:
        if (IsAlive(facing)) ReturnToHand(a.duel, opponent, a.slot, opponent);
        break;
    case kPriestOfRidave:
        // Sets mana to 0 outright rather than lowering it.
        me.mana = 0;
        break;
    case kGiantToad: {
        // Living Giant Toads of p minus the one just summoned: with two others already in play it
        // draws 2, alone it draws 0.
        const int toads = a.Count([](CardId c) { return c == kGiantToad; }) - 1;
        DrawCards(a.duel, a.p, toads);
        break;
    }
    case kHalflingSettler:
        GiveCard(a.duel, a.p, kHalflingSettler);
        // The second copy comes only while the duel is undecided.
        if (!a.Decided()) GiveCard(a.duel, a.p, kHalflingSettler);
        break;
    case kArchangel:
        a.Mana(10);
        break;
    case kMerfolkStormcaller:
        GiveCard(a.duel, a.p, kStormRitual);
        break;
    case kMagicRabbit:
        // 1 mana per living creature of p that costs at most 1, the Rabbit itself counted when its
        // cost qualifies.
        a.Mana(a.Count([](CardId c) { return CardInfo(c).cost <= 1; }));
        break;
    default:
        break;
    }
}

// The sacrificed card's own effect.
void SacrificedCardEffect(TDuel& duel, int p, CardId card) {
    if (card == kDemonicKnowledge) {
        // Demonic Knowledge hits its own player p for 2.
        const int dealt = SpellDamage(duel, p, card, false, 2, 0, p);
        Say(duel, CardName(card), " ^deals^ ", dealt, " ^damage to`player^ ", PlayerName(duel, p));
        // The defeat is settled before the draw, and the draw happens only in an undecided duel.
        CheckDefeat(duel);
        if (!IsDecided(duel)) DrawCard(duel, p, false);
    } else if (card == kDarkServant) {
        AddMana(duel, p, 1);
    }
}

// The sacrifice trigger of the creature in p's slot a.slot.
void SacrificeTrigger(const TActor& a, CardId sacrificed) {
    const TCardInfo& info = CardInfo(sacrificed);
    switch (a.card) {
    case kWallOfBlood:
        DrawCard(a.duel, a.p, false);
        break;
    case kAcidicWall:
    case kAcidicDrake:
        a.SayArea(a.Area(kAreaEnemyCreatures, 3), " ^damage to enemy creatures^");
        break;
    case kLordOfPain: {
        // Stays -1 when no wall was hit, so no message is given; otherwise the largest amount
        // dealt to any single wall is reported.
        int largest = -1;
        // Walls on both sides take 5 each, p's own walls first, stopping once the duel is decided.
        for (const int player : {a.p, a.Opponent()}) {
            for (int s = 1; s <= 6 && !a.Decided(); ++s) {
                const TSlot& slot = a.duel.state.Player(player).Slot(s);
                if (IsAlive(slot) && IsWall(slot.card)) {
                    largest = std::max(largest,
                                       DealDamage(a.duel, a.p, a.slot, false, kDamageEffect, 5, s, player));
                }
            }
        }
        if (largest >= 0) a.SayArea(largest, " ^damage to each wall^");
        break;
    }
    case kWallOfLightnings:
        a.Damage(2, 0, a.Opponent());
        break;
    case kWallOfRevival:
        if (IsElf(sacrificed)) DrawCard(a.duel, a.p, false);
        break;
    case kMerfolkOverlord:
        a.Power(1);
        break;
    case kHamsterMystic:
        AddMana(a.duel, a.p, 1);
        Say(a.duel, CardName(a.card), " ^increases owner's Mana Points^");
        break;
    case kMerfolkOracle:
        if (info.element == kEarth) a.Power(1);
        break;
    case kLordOfFlame:
        // Only for a sacrificed Fire card.
        if (info.element == kFire) a.SayArea(a.Area(kAreaEnemyCreatures, 5), " ^damage to enemy creatures^");
        break;
    case kOrcishMage:
        // For a sacrificed Fire spell, the opponent takes damage equal to p's living orcs: 3 orcs
        // deal 3.
        if (info.element == kFire && IsSpell(sacrificed))
            a.Damage(a.Count([](CardId c) { return IsOrc(c); }), 0, a.Opponent());
        break;
    case kFaerieAscetic:
        while (a.Me().handCount > 0) LoseCard(a.duel, a.p, 1);
        break;
    default:
        break;
    }
}

} // namespace

void SummonCreature(TDuel& duel, int p, int slot, CardId card) {
    // An invalid player or slot, or a card that is not a creature, does nothing.
    if (!ValidPlayer(p) || !ValidSlot(slot) || !IsCreature(card)) return;
    TSlot& s = duel.state.Player(p).Slot(slot);
    // An occupied slot refuses the summon, even when the creature there is dead.
    if (s.card != 0) return;
    // The creature starts at its card's life, with no attack bonus and an unused ability, and is
    // marked as summoned this turn.
    s = {.summonedThisTurn = 1,
         .abilityUsed = 0,
         .life = static_cast<std::int8_t>(CardInfo(card).life),
         .attackBonus = 0,
         .card = card};
    // Its own effect first, then a defeat check, then the triggers of the creatures in play, then
    // another check; each step is skipped once the duel is decided, so nothing runs after a win.
    SummonEffect({duel, p, slot, card});
    if (IsDecided(duel)) return;
    CheckDefeat(duel);
    if (IsDecided(duel)) return;
    SummonTriggers(duel, p, slot, card);
    if (IsDecided(duel)) return;
    CheckDefeat(duel);
}

void SacrificeEffects(TDuel& duel, int p, CardId card) {
    // The card's own effect runs first; triggers then run slot by slot for p's living creatures,
    // with a defeat check after each one and none after the duel is decided.
    SacrificedCardEffect(duel, p, card);
    for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
        const TSlot& slot = duel.state.Player(p).Slot(s);
        // Empty slots and dead creatures give no trigger.
        if (!IsAlive(slot)) continue;
        SacrificeTrigger({duel, p, s, slot.card}, card);
        CheckDefeat(duel);
    }
}

} // namespace dm
