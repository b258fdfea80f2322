// Casting a spell: the counters, interception by Merfolk Spellbreaker and Vyrean
// Guard, the choice from the deck list, the effect of every spell, and the
// after-spell triggers. Damage by a spell is of kind spell with no source creature.
#include "duel/CardEffects.h"
#include "duel/CardIds.h"
#include "duel/Combat.h"
#include "duel/TurnFlow.h"

#include <algorithm>

namespace dm {

using namespace card;

namespace {

// What a spell or ability that chooses from the deck list lets its player pick.
bool Choosable(CardId chooser, CardId card) {
    const TCardInfo& info = CardInfo(card);
    switch (chooser) {
    case kMaterialize:
    case kVyreanSearch:
    case kMindMaster:
        return true;
    case kDuplicatedMatrix:
        return IsSpell(card);
    case kGiftsOfSea:
        return info.element == kWater && card != kGiftsOfSea;
    case kElvenKing:
    case kCallToFittest:
        return IsCreature(card);
    case kKeeperOfNature:
        return IsSpell(card) && info.element == kEarth;
    case kDwarvenLord:
    case kDwarvenPriest:
    case kDwarvenScout:
    case kDwarvenSoldier:
    case kDwarvenCrossbowmen:
        return IsDwarf(card);
    default:
        return false;
    }
}

// The player's own creatures count as "own"; the spell's caster is p.
struct TCast {
    TDuel& duel;
    int p;
    CardId spell;

    TDuelState& State() const { return duel.state; }
    TPlayerState& Me() const { return duel.state.Player(p); }
    int Opponent() const { return 3 - p; }
    bool Decided() const { return IsDecided(duel); }

    // The targeted slot; false when the target names none.
    bool Target(int& owner, int& slot) const { return TargetSlot(p, duel.state.target, owner, slot); }
    // The targeted creature in play; false when there is none.
    bool TargetCreature(int& owner, int& slot) const {
        // The target has to name a slot, and that slot has to hold a living creature; an empty or
        // dead slot makes the spell do nothing.
        return Target(owner, slot) && IsAlive(duel.state.Player(owner).Slot(slot));
    }

    // Returns the damage dealt. Callers pass slot 0 to hit the player named by player rather than
    // a creature. Passing show = false leaves the logging to the caller, so a group of hits gets
    // one summary line.
    int Damage(int amount, int slot, int player, bool show = true) const {
        return SpellDamage(duel, p, spell, show, amount, slot, player);
    }
    // Source 0 means no source creature. The mode picks which creatures or players are hit.
    int Area(int mode, int amount) const { return AreaDamage(duel, p, 0, mode, kDamageSpell, amount); }
    void SayArea(int dealt, std::string_view piece) const {
        Say(duel, CardName(spell), " ^deals^ ", dealt, piece);
    }
    void SayEnemyCreatures(int dealt) const {
        Say(duel, CardName(spell), " ^deals^ ", dealt, " ^damage to`players creatures^ ",
            PlayerName(duel, Opponent()), "^'s creatures^");
    }
    void Draw(int count = 1) const { DrawCards(duel, p, count); }
    void Mana(int amount) const {
        AddMana(duel, p, amount);
        Say(duel, CardName(spell), " ^increases`mana to player^ ", PlayerName(duel, p),
            "^'s Mana Points^ ^by^ ", amount);
    }
    void Power(int amount) const {
        AddPower(duel, p, amount);
        Say(duel, CardName(spell), " ^increases caster's Vyrean Power^ ^by^ ", amount);
    }
    void Weaken(int victim) const {
        Say(duel, CardName(spell), " ^weakens^ ", PlayerName(duel, victim));
        LowerPower(duel, victim, 1);
    }
    // The log line reads the card in the slot before Destroy runs.
    void DestroyTarget(int owner, int slot) const {
        Say(duel, CardName(spell), " ^destroys^ ", CardName(duel.state.Player(owner).Slot(slot).card));
        Destroy(duel, owner, slot);
    }

    // Hits each of player's creatures in play for which amountOf(slot) is not below 0;
    // logs one line for them when not shown one by one. The largest damage dealt.
    template <typename TAmount>
    int HitCreatures(int player, TAmount amountOf, bool showEach = false) const {
        // -1 means nothing was hit yet. An amount below 0 skips that creature, as Wrath of
        // Hamsters does for cheap ones. Callers get 0 when no creature was hit.
        int largest = -1;
        // The sweep stops as soon as a hit settles the duel.
        for (int s = 1; s <= 6 && !Decided(); ++s) {
            if (!IsAlive(duel.state.Player(player).Slot(s))) continue;
            const int amount = amountOf(s);
            if (amount < 0) continue;
            largest = std::max(largest, Damage(amount, s, player, showEach));
        }
        // The single summary line gives only the largest damage dealt, not each hit.
        if (largest >= 0 && !showEach) {
            Say(duel, CardName(spell), " ^deals^ ", largest, " ^damage to`players creatures^ ",
                PlayerName(duel, player), "^'s creatures^");
        }
        return std::max(largest, 0);
    }
    // The sum of the attacks of p's creatures in play.
    int OwnAttack() const {
        int sum = 0;
        for (int s = 1; s <= 6; ++s) {
            if (IsAlive(Me().Slot(s))) sum += AttackValue(duel, p, s);
        }
        return sum;
    }
    // Every creature of both players is destroyed at once.
    void KillEverything() const {
        // Both sides drop to 0 life first, and only then does CheckDefeat run, once for the whole
        // board.
        for (TPlayerState& player : duel.state.players) {
            for (TSlot& slot : player.slots) {
                if (IsAlive(slot)) slot.life = 0;
            }
        }
        CheckDefeat(duel);
    }
};

// A Spellbreaker or Vyrean Guard of the opponent takes the spell; true when one did.
bool Intercepted(const TCast& cast) {
    const int opponent = cast.Opponent();
    // Only the opponent's slots are searched, in order 1 to 6. The first slot holding either card
    // takes the spell, and the search stops there.
    for (int s = 1; s <= 6; ++s) {
        const TSlot& slot = cast.State().Player(opponent).Slot(s);
        if (slot.card != kMerfolkSpellbreaker && slot.card != kVyreanGuard) continue;
        const CardId interceptor = slot.card;
        // Spellbreaker always takes 10. Vyrean Guard takes four times the spell's cost, so a
        // cost-5 spell deals 20 to it.
        const int amount = interceptor == kMerfolkSpellbreaker ? 10 : 4 * CardInfo(cast.spell).cost;
        const int dealt = cast.Damage(amount, s, opponent, false);
        Say(cast.duel, CardName(cast.spell), " ^deals^ ", dealt, " ^damage to`creature^ ",
            CardName(interceptor));
        // True even when the damage dealt is 0. CastSpell then skips the spell's own effect.
        return true;
    }
    return false;
}

void ChooseFromDeck(const TCast& cast) {
    // The cast's target holds the 1-based position in ChoiceList; 0 picks the first entry. A
    // result of 0 means the position matched no entry, so nothing is given.
    const CardId chosen = ChosenCard(cast.duel, cast.p, cast.spell, cast.State().target);
    if (chosen == 0) return;
    GiveCard(cast.duel, cast.p, chosen);
    // The first card is given before the extra effects, which are skipped if that gift settled the
    // duel.
    if (cast.Decided()) return;
    // Gifts of the Sea gives two copies. Vyrean Search also heals the caster by the card's cost,
    // so a cost-7 card heals 7.
    if (cast.spell == kGiftsOfSea) GiveCard(cast.duel, cast.p, chosen);
    if (cast.spell == kVyreanSearch) GainLifeShown(cast.duel, cast.p, CardInfo(chosen).cost);
}

// Spells that work on a targeted creature.
bool TargetedEffect(const TCast& c) {
    int owner = 0;
    int slot = 0;
    // Returning false lets CastSpell fall through to PlainEffect. Every spell that needs a target
    // ends here with true, even when the target is gone.
    if (!CardInfo(c.spell).needsTarget) return false;
    if (c.spell == kWillOfAncients) {
        // Will of Ancients targets an empty slot, not a creature: it summons only into one of the
        // caster's own empty slots.
        if (c.Target(owner, slot) && owner == c.p && c.Me().Slot(slot).card == 0) {
            SummonCreature(c.duel, c.p, slot, kElvenWarrior);
        }
        return true;
    }
    if (!c.TargetCreature(owner, slot)) return true;
    TSlot& target = c.State().Player(owner).Slot(slot);
    const CardId card = target.card;
    // Power is read once, before any effect. At power 3, Plasma Bolt deals 7 to the creature and
    // then 7 to that creature's owner.
    const int power = c.Me().power;
    switch (c.spell) {
    case kHypnosis:
        // The creature attacks its own owner.
        CreatureAttacks(c.duel, owner, slot, owner);
        if (!c.Decided()) c.Draw();
        break;
    case kHealingRitual: {
        Regenerate(c.duel, owner, slot, 6, false);
        // The message depends on whether the 6 life brought the creature up to its printed life.
        const bool full = target.life >= CardInfo(card).life;
        Say(c.duel, CardName(c.spell),
            full ? " ^completely heals`creature^ " : " ^heals 6 life to`creature^ ", CardName(card));
        c.Draw();
        break;
    }
    case kFireBolt:
        c.Damage(9, slot, owner);
        break;
    case kVyreanWind:
        // Vyrean Wind and Ritual of Wind pass the owner as the last argument of ReturnToHand. The
        // winds and rituals below pass the caster.
        ReturnToHand(c.duel, owner, slot, owner);
        c.Draw();
        break;
    case kPlasmaBolt:
        c.Damage(power + 4, slot, owner);
        c.Damage(power + 4, 0, owner);
        break;
    case kVyreanBolt:
        // The damage equals the creature's cost, read from the card id saved before the hit.
        c.Damage(CardInfo(card).cost, slot, owner);
        c.Draw();
        break;
    case kRuneOfVyreanFire:
    case kRuneOfBurningFire:
    case kRuneOfEternalFire:
        c.DestroyTarget(owner, slot);
        // After destroying, each rune deals 3 damage to its own caster.
        if (!c.Decided()) c.Damage(3, 0, c.p);
        break;
    case kWindOfCommand:
    case kWindOfConquer:
        ReturnToHand(c.duel, owner, slot, c.p);
        break;
    case kRitualOfWind:
        ReturnToHand(c.duel, owner, slot, owner);
        break;
    case kClone:
        GiveCard(c.duel, c.p, card);
        break;
    case kHammerOfAncients:
        c.Damage(5, slot, owner);
        break;
    case kDivineJustice:
        // The target regenerates 12. Then every other living creature takes 12, the caster's side
        // first, with one log line for all of them.
        Regenerate(c.duel, owner, slot, 12, true);
        for (const int player : {c.p, c.Opponent()}) {
            for (int s = 1; s <= 6 && !c.Decided(); ++s) {
                if ((player != owner || s != slot) && IsAlive(c.State().Player(player).Slot(s))) {
                    c.Damage(12, s, player, false);
                }
            }
        }
        Say(c.duel, CardName(c.spell), " ^deals 12 damage to each other creature^");
        break;
    case kSwordOfNature: {
        // Life is saved before the creature is destroyed. The creature's owner, not always the
        // caster, gains it: a target with 7 life gives its owner 7.
        const int had = target.life;
        c.DestroyTarget(owner, slot);
        if (!c.Decided()) GainLifeShown(c.duel, owner, had);
        break;
    }
    case kBloodRitual: {
        // The destroyed creature's remaining life becomes area damage to the caster's enemy
        // creatures.
        const int had = target.life;
        c.DestroyTarget(owner, slot);
        if (!c.Decided()) c.SayEnemyCreatures(c.Area(kAreaEnemyCreatures, had));
        break;
    }
    case kSlayingTheWeakest:
        c.DestroyTarget(owner, slot);
        break;
    case kEnslavingWind:
        ReturnToHand(c.duel, owner, slot, c.p);
        // The caster takes damage equal to the returned creature's cost.
        c.Damage(CardInfo(card).cost, 0, c.p);
        break;
    case kOfferingToRidave:
        c.DestroyTarget(owner, slot);
        c.Draw(2);
        if (!c.Decided()) c.Mana(2);
        break;
    case kRescuingRitual:
        ReturnToHand(c.duel, owner, slot, c.p);
        c.Mana(CardInfo(card).cost);
        break;
    case kPolymorph:
        c.DestroyTarget(owner, slot);
        // The creature's owner draws an unrevealed card.
        if (!c.Decided()) DrawCard(c.duel, owner, false);
        break;
    case kDrainLife:
        c.Damage(6, slot, owner);
        GainLifeShown(c.duel, c.p, 6);
        break;
    case kStealEssence:
        c.Damage(6, slot, owner);
        GiveCard(c.duel, c.p, card);
        break;
    case kDivineFavour:
        Regenerate(c.duel, owner, slot, 10, true);
        // The creature in the same slot number on the other side takes 10, if it is alive.
        if (IsAlive(c.State().Player(3 - owner).Slot(slot))) c.Damage(10, slot, 3 - owner);
        break;
    case kRitualOfEmpowerment:
        RaiseAttackBonus(target, 2);
        // The mana gained is the attack after the +2 bonus.
        c.Mana(AttackValue(c.duel, owner, slot));
        break;
    default:
        break;
    }
    return true;
}

// Spells without a target.
void PlainEffect(const TCast& c) {
    // Cases that read me.power see its value at that moment. Storm Ritual at power 5 reads 6 after
    // Power(1), so its area hit fires.
    TPlayerState& me = c.Me();
    const int opponent = c.Opponent();
    switch (c.spell) {
    case kWildRitual:
        c.Mana(4);
        break;
    case kCure:
        GainLifeShown(c.duel, c.p, 2);
        c.Draw();
        break;
    case kNatureRitual:
        // One log line covers the player and the creatures. The player gains 9, then each living
        // own creature regenerates 9.
        Say(c.duel, CardName(c.spell), " ^heals 9 life to`player^ ", PlayerName(c.duel, c.p),
            " ^and his creatures^");
        GainLife(c.duel, c.p, 9);
        for (int s = 1; s <= 6 && !c.Decided(); ++s) {
            if (IsAlive(me.Slot(s))) Regenerate(c.duel, c.p, s, 9, false);
        }
        break;
    case kFireBall:
        c.SayEnemyCreatures(c.Area(kAreaEnemyCreatures, me.power + 4));
        break;
    case kBallOfLightning:
        c.Damage(me.power + 3, 0, opponent);
        break;
    case kWrathOfNature:
        // Wrath of Nature deals 2 per caster creature: 3 creatures give 6 to each enemy creature.
        c.SayEnemyCreatures(c.Area(kAreaEnemyCreatures, 2 * CreatureCount(c.State(), c.p)));
        break;
    case kCursedRain:
        // Both sides, the caster's first: each computer of a network duel holds the
        // players in its own order, and the two must play the same hits.
        for (const int player : {c.p, opponent}) c.HitCreatures(player, [](int) { return 8; });
        if (!c.Decided()) c.Weaken(opponent);
        break;
    case kInferno:
        c.SayArea(c.Area(kAreaEnemies, me.power + 3), " ^damage to enemies^");
        break;
    case kJustice:
        c.HitCreatures(
            opponent, [&](int s) { return AttackValue(c.duel, opponent, s); }, true);
        c.Draw();
        break;
    case kStoneRain:
        for (const int player : {c.p, opponent}) {
            // Stone Rain spares the caster's creatures only when the caster's power is 8 or more.
            // The opponent's creatures always take 15.
            if (player != c.p || me.power < 8) c.HitCreatures(player, [](int) { return 15; });
        }
        break;
    case kMeditation:
        c.Power(1);
        break;
    case kVyreanBurn:
        c.HitCreatures(
            opponent, [&](int s) { return CardInfo(c.State().Player(opponent).Slot(s).card).cost; }, true);
        if (!c.Decided()) c.Damage(3, 0, opponent);
        break;
    case kLightningStorm:
        c.SayArea(c.Area(kAreaAllCreatures, 7), " ^damage to each creature^");
        // Defeat is checked after the area hit and before the draw.
        CheckDefeat(c.duel);
        c.Draw();
        break;
    case kChainLightning:
        c.SayArea(c.Area(kAreaEnemies, me.power), " ^damage to enemies^");
        break;
    case kCurse:
        c.Weaken(opponent);
        // LoseCard takes a hand position, so Curse discards the opponent's first card.
        if (!c.Decided()) LoseCard(c.duel, opponent, 1);
        break;
    case kStoneRitual:
        c.Mana(5);
        c.Draw();
        break;
    case kElvenRitual:
        c.Mana(4);
        // Elven Ritual heals the opponent, not the caster, by 4.
        GainLifeShown(c.duel, opponent, 4);
        break;
    case kVyreanAnalysis:
        c.Power(1);
        c.Draw();
        break;
    case kDeepMeditation: {
        c.Power(2);
        const int creatures = CreatureCount(c.State(), c.p);
        // The caster gains 1 life per own creature, and gains nothing with none.
        if (creatures > 0) GainLifeShown(c.duel, c.p, creatures);
        break;
    }
    case kStormRitual:
        c.Power(1);
        if (me.power >= 6) c.SayEnemyCreatures(c.Area(kAreaEnemyCreatures, 6));
        break;
    case kNaturalHunger:
        c.Damage(c.OwnAttack(), 0, opponent);
        break;
    case kForbiddenKnowledge:
        // The test is strictly above 5: at power 5 the caster takes 3 damage instead of drawing.
        if (me.power > 5) {
            c.Draw(3);
        } else {
            c.Damage(3, 0, c.p);
        }
        break;
    case kRefilledMemory:
        EmptyHand(c.duel, c.p);
        c.Draw(3);
        break;
    case kFireSpikes:
        c.SayEnemyCreatures(c.Area(kAreaEnemyCreatures, 3));
        c.Draw();
        break;
    case kWastingWinds:
        for (const int player : {c.p, opponent}) {
            // Every living creature on both sides returns to its owner's hand. No decision check
            // is made between returns.
            for (int s = 1; s <= 6; ++s) {
                if (IsAlive(c.State().Player(player).Slot(s))) ReturnToHand(c.duel, player, s, player);
            }
        }
        break;
    case kVyreanCollapse:
        // Vyrean Collapse deals 4 per enemy creature: 2 enemies mean 8 to each.
        c.SayEnemyCreatures(c.Area(kAreaEnemyCreatures, 4 * CreatureCount(c.State(), opponent)));
        break;
    case kBurningRitual:
        c.Weaken(opponent);
        if (!c.Decided()) c.Damage(3, 0, opponent);
        break;
    case kMemoryBurn:
        // Each call discards position 1 again, so up to four cards go from the front of the hand.
        for (int i = 0; i < 4; ++i) LoseCard(c.duel, opponent, 1);
        break;
    case kDrainPower:
        c.Weaken(opponent);
        c.Draw();
        break;
    case kArmageddon: {
        // Creatures are counted before they die. With 2 and 3 creatures on the board, each player
        // loses 5 power; an empty board costs no power.
        const int killed = CreatureCount(c.State(), 1) + CreatureCount(c.State(), 2);
        Say(c.duel, CardName(c.spell), " ^destroys all creatures^");
        c.KillEverything();
        if (c.Decided() || killed == 0) break;
        Say(c.duel, CardName(c.spell), " ^reduces each player's Vyrean Power by^ ", killed);
        LowerPower(c.duel, c.p, killed);
        if (!c.Decided()) LowerPower(c.duel, opponent, killed);
        break;
    }
    case kPureKnowledge:
    case kRitualOfElements:
        c.Draw(3);
        break;
    case kUnitedMind:
        c.Power(CreatureCount(c.State(), c.p));
        break;
    case kFinalSacrifice: {
        // Half is rounded down and taken before any damage. At life 15, the opponent takes 7, then
        // the caster takes 7.
        const int half = me.life / 2;
        c.Damage(half, 0, opponent);
        c.Damage(half, 0, c.p);
        break;
    }
    case kPlanarBurst:
        // Each creature on both sides takes 5 times the caster's current power: power 2 means 10.
        for (const int player : {c.p, opponent}) c.HitCreatures(player, [&](int) { return 5 * me.power; });
        break;
    case kAmnesia:
        // The first two hand positions are discarded, then 3 damage goes to the opponent.
        LoseCard(c.duel, opponent, 1);
        LoseCard(c.duel, opponent, 1);
        c.Damage(3, 0, opponent);
        break;
    case kCallToThunder:
        c.Draw();
        // The opponent takes 10 only after the draw, and only if the caster's power is then at
        // least 8.
        if (!c.Decided() && me.power >= 8) c.Damage(10, 0, opponent);
        break;
    case kRejuvenation:
        GainLifeShown(c.duel, c.p, 10);
        c.Draw(2);
        break;
    case kPowerOfSolitude: {
        // Empty own slots are counted, and one card is drawn per empty slot.
        const auto empty =
            std::count_if(me.slots.begin(), me.slots.end(), [](const TSlot& s) { return s.card == 0; });
        c.Draw(static_cast<int>(empty));
        break;
    }
    case kWrathOfRidave: {
        // Phoenix goes back to the hand instead of dying, so it earns no card.
        const auto died = std::count_if(me.slots.begin(), me.slots.end(),
                                        [](const TSlot& s) { return IsAlive(s) && s.card != kPhoenix; });
        Say(c.duel, CardName(c.spell), " ^destroys all creatures^");
        c.KillEverything();
        c.Draw(static_cast<int>(died));
        break;
    }
    case kEnergyBolt: {
        // All of the caster's mana is spent: 6 mana deal 6 to the opponent.
        const int mana = me.mana;
        me.mana = 0;
        c.Damage(mana, 0, opponent);
        c.Draw();
        break;
    }
    case kAcidicRain:
        c.HitCreatures(
            opponent, [&](int s) { return (c.State().Player(opponent).Slot(s).life + 1) / 2; }, true);
        c.Draw();
        break;
    case kDemonicKnowledge:
        c.Damage(2, 0, c.p);
        // Defeat from the 2 self-damage is checked before the two draws.
        CheckDefeat(c.duel);
        c.Draw(2);
        break;
    case kBlowingTheTrifle:
        for (const int player : {c.p, opponent}) {
            for (int s = 1; s <= 6; ++s) {
                const TSlot& slot = c.State().Player(player).Slot(s);
                // Every living creature of cost 2 or less, on both sides, goes back to its owner's
                // hand.
                if (IsAlive(slot) && CardInfo(slot.card).cost <= 2) ReturnToHand(c.duel, player, s, player);
            }
        }
        c.Draw();
        break;
    case kLightningStrike: {
        c.Damage(2, 0, opponent);
        const TPlayerState& them = c.State().Player(opponent);
        // Only the first spell among the opponent's hand positions 1 to min(handCount, 8) is
        // discarded.
        for (int h = 1; h <= std::min<int>(them.handCount, 8); ++h) {
            if (IsSpell(them.Hand(h))) {
                LoseCard(c.duel, opponent, h);
                break;
            }
        }
        c.Draw();
        break;
    }
    case kWrathOfHamsters:
        for (const int player : {c.p, opponent}) {
            const TPlayerState& owner = c.State().Player(player);
            // Creatures of cost 1 or less get -1 and are skipped. Every dearer creature on both
            // sides takes 6.
            c.HitCreatures(player, [&](int s) { return CardInfo(owner.Slot(s).card).cost > 1 ? 6 : -1; });
        }
        c.Draw();
        break;
    case kTestOfEndurance:
        c.SayArea(c.Area(kAreaAllCreatures, 12), " ^damage to each creature^");
        // OwnAttack is summed after the area damage, so creatures killed by the 12 add nothing.
        c.Damage(c.OwnAttack(), 0, opponent);
        break;
    case kRitualOfTheOcean:
        c.Power(1);
        // Power is raised first, so a caster at 7 reaches 8 and draws.
        if (me.power > 7) c.Draw();
        break;
    case kPowerOfUnity: {
        int faeries = 0;
        int elementals = 0;
        for (const TSlot& s : me.slots) {
            faeries += IsAlive(s) && IsFaerie(s.card) ? 1 : 0;
            elementals += IsAlive(s) && IsElemental(s.card) ? 1 : 0;
        }
        // Faeries count at most 3 and each elemental counts 2: 4 faeries and 1 elemental draw 5
        // cards.
        c.Draw(std::min(3, faeries) + 2 * elementals);
        break;
    }
    case kRitualOfLife:
        GainLifeShown(c.duel, c.p, 1);
        c.Draw();
        break;
    default:
        break;
    }
}

} // namespace

std::vector<CardId> ChoiceList(const TDuel& duel, int p, CardId card) {
    std::vector<CardId> list;
    // Deck order is kept. Each card id enters once, and ids of 0 or above kCardCount are left out.
    for (const TDeckEntry& entry : duel.Info(p).deck.entries) {
        const CardId id = entry.card;
        if (id == 0 || id > kCardCount || !Choosable(card, id)) continue;
        if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    }
    // For a player whose controller is not the computer, the list is sorted by cost; the stable
    // sort keeps deck order among equal costs. A chosen position therefore means a different card
    // for computer and non-computer controllers.
    if (!IsComputer(duel.Info(p).controller)) {
        std::stable_sort(list.begin(), list.end(),
                         [](CardId a, CardId b) { return CardInfo(a).cost < CardInfo(b).cost; });
    }
    return list;
}

CardId ChosenCard(const TDuel& duel, int p, CardId card, int target) {
    const std::vector<CardId> list = ChoiceList(duel, p, card);
    // Target 0 means the first entry. A negative or too-large position gives 0.
    const int entry = target == 0 ? 1 : target;
    return entry >= 1 && entry <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(entry - 1)]
                                                                : CardId{0};
}

void CastSpell(TDuel& duel, int p, CardId spell) {
    TDuelState& state = duel.state;
    const TCardInfo& info = CardInfo(spell);
    // Clearing the source means the spell's damage names no creature.
    duel.lastDamageSource = 0;
    // Both per-turn counters stop at 255 instead of wrapping.
    if ((info.element == kAir || info.element == kWater) && state.airWaterSpellsThisTurn < 255) {
        ++state.airWaterSpellsThisTurn;
    }
    if (IsRitual(spell) && state.ritualsThisTurn < 255) ++state.ritualsThisTurn;
    const TCast cast{duel, p, spell};
    // Interception replaces the whole effect. The counters above still count, and the after-spell
    // triggers below still run.
    if (!Intercepted(cast)) {
        if (info.choosesFromDeck) {
            ChooseFromDeck(cast);
        } else if (!TargetedEffect(cast)) {
            PlainEffect(cast);
        }
    }
    // Once the duel is decided, neither the defeat check nor the triggers run.
    if (IsDecided(duel)) return;
    CheckDefeat(duel);
    if (!IsDecided(duel)) AfterSpellTriggers(duel, p, spell);
}

} // namespace dm
