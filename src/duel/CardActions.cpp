// The checks and actions of a turn, the list of legal actions, and the guarded entry
// for actions received from the remote peer. Relies on the card rules (CardEffects.h,
// Combat.h), the turn flow (EndTurn, CheckDefeat, AutoEndTurn) and the duel hash.
#include "duel/CardActions.h"

#include "duel/CardEffects.h"
#include "duel/CardIds.h"
#include "duel/Combat.h"
#include "duel/DuelRandom.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace dm {

using namespace card;

namespace {

// Fixed refusal texts returned by the checks below. Callers treat any non-empty string as a
// refusal, so none of these may ever be empty.
constexpr std::string_view kOnlyOneCreature = "^You can have only one~such creature in play^";
constexpr std::string_view kRitualOfElementsRefusal =
    "^This spell can be played only~if caster has at least three creatures~in play of at least 3 different "
    "elements.^";
constexpr std::string_view kNoEmptySlots = "^There are no empty~creature slots^";
constexpr std::string_view kOnlyOneSacrifice = "^You may sacrifice only~one card per turn^";
// RunRemoteAction shows this only for the first refused peer action while duel.outOfSyncShown is
// still false.
constexpr std::string_view kOutOfSync = "^The duel is out of sync with the opponent^";

// Used when a targeted spell finds no target in -6..6, and when Gifts of Sea finds no other Water
// card in the deck list.
std::string NoValidTargets(CardId card) {
    return "^There are no valid targets~for^ " + std::string(CardName(card));
}

// Hand positions are 1-based and capped at 8 whatever handCount says. With handCount 10, h = 9 is
// refused; with handCount 3, h = 4 is refused; h = 0 is always refused.
bool ValidHandPosition(const TPlayerState& me, int h) {
    return h >= 1 && h <= std::min<int>(me.handCount, 8);
}

// Only live creatures count, so a dead Lord of Pain left in a slot does not lift the one-sacrifice
// limit.
bool HasLive(const TPlayerState& me, CardId card) {
    return std::any_of(me.slots.begin(), me.slots.end(),
                       [&](const TSlot& s) { return IsAlive(s) && s.card == card; });
}

// Only entries with a card id in 1..kCardCount reach test, so empty (0) or out-of-range deck
// entries never index CardInfo.
template <typename TTest>
bool DeckListHas(const TPlayerInfo& info, TTest test) {
    return std::any_of(info.deck.entries.begin(), info.deck.entries.end(), [&](const TDeckEntry& e) {
        return e.card != 0 && e.card <= kCardCount && test(e.card);
    });
}

// Counts the elements 1..4 among live creatures; seen[0] is never set, and an element counts once
// however many creatures share it. Example: live Fire, Fire, Water and Air creatures give 3, just
// enough for Ritual of Elements.
int DistinctElements(const TPlayerState& me) {
    std::array<bool, 5> seen{};
    for (const TSlot& s : me.slots) {
        const int element = CardInfo(s.card).element;
        if (IsAlive(s) && element >= 1 && element <= 4) seen[static_cast<std::size_t>(element)] = true;
    }
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

// A choice-list entry: 0 (meaning 1) or 1..size.
bool ValidChoice(const TDuel& duel, int p, CardId card, int target) {
    const int size = static_cast<int>(ChoiceList(duel, p, card).size());
    return target == 0 || (target >= 1 && target <= size);
}

// Shifts each later card down one place to close the gap, then shrinks the count. Example: hand A
// B C with h = 1 becomes B C with handCount 2.
void RemoveFromHand(TPlayerState& me, int h) {
    for (int i = h; i < me.handCount; ++i) me.Hand(i) = me.Hand(i + 1);
    --me.handCount;
}

// The pending action and the hovered hand card of the screen.
void ClearSelection(TDuelState& state) {
    state.uiSelection[0] = 0;
    state.uiSelection[2] = 0;
}

// An action begins: the watcher sees it, and a local human's action against a remote
// peer goes to the peer first, with the hash of the state before it.
void AnnounceAction(TDuel& duel, const TDuelAction& action) {
    DuelWatcher(duel).ActionStarting(duel, action);
    const int p = duel.state.current;
    if (IsSimulating(duel) || duel.Info(p).controller != kLocalHuman ||
        duel.Info(3 - p).controller != kRemotePeer || duel.flags.onlineVsComputer) {
        return;
    }
    const std::int32_t hash = DuelHash(duel.state);
    DuelLogFile(duel, "Duel hash = " + std::to_string(hash));
    duel.host.net->SendAction(action, hash);
}

// Runs steps, logging what escapes them; the duel keeps the state reached so far.
template <typename TSteps>
void Guarded(TDuel& duel, std::string_view error, std::string_view except, TSteps steps) {
    try {
        steps();
    } catch (const std::exception& e) {
        duel.host.log->WriteFile(std::string(error) + e.what());
    } catch (...) {
        duel.host.log->WriteFile(except);
    }
    // This runs after a normal finish, a silent early return and a caught exception alike. Every
    // action therefore ends with the automatic end-of-turn check unless the duel was decided.
    if (!IsDecided(duel)) AutoEndTurn(duel);
}

void UseCardSteps(TDuel& duel) {
    TDuelState& state = duel.state;
    const int p = state.current;
    TPlayerState& me = state.Player(p);
    const int h = duel.selectedIndex;
    // An invalid position or card id returns before anything is announced or paid, so neither the
    // peer nor the state sees the action.
    if (!ValidHandPosition(me, h)) return;
    const CardId card = me.Hand(h);
    if (card == 0 || card > kCardCount) return;
    DuelLogFile(duel, "UseCard");
    AnnounceAction(duel, {kActionUseCard, h, state.target, 0});
    ClearSelection(state);
    const bool creature = IsCreature(card);
    if (!IsSimulating(duel)) {
        // Tells the hand animation which card is leaving. It is set back to 0 once the card is
        // removed below, in simulation too.
        state.handAnimIndex = static_cast<std::uint8_t>(h);
        DuelSignal(duel, "CardUsed[" + EventCardName(card) + "]");
        DuelSignal(duel, creature ? "sound\\play\\CreatureSummoned" : "sound\\play\\SpellCasted");
        if (creature) {
            // A creature flies to its own slot. abs makes a negative target name the same own slot
            // number, as in SummonCreature below.
            DuelFlight(
                duel,
                {card, {TCardPlaceKind::Hand, p, h}, {TCardPlaceKind::Slot, p, std::abs(state.target)}});
        } else if (CardInfo(card).needsTarget != 0) {
            DuelSpeed(duel, 150);
        }
        Say(duel, PlayerName(duel, p), creature ? " ^summon^ " : " ^cast^ ", CardName(card));
    }
    // Paid before the summon, while the card is not yet in play, so only the Lords of the Coast
    // already alive lower the price and a summoned one never lowers its own.
    me.mana = static_cast<std::int16_t>(me.mana - EffectiveCost(duel, p, card));
    // Hammer of Ancients and Will of Ancients stay in the hand after being used.
    if (card != kHammerOfAncients && card != kWillOfAncients) RemoveFromHand(me, h);
    state.handAnimIndex = 0;
    if (creature) {
        SummonCreature(duel, p, std::abs(state.target), card);
    } else {
        CastSpell(duel, p, card);
    }
    // Each later step runs only while the duel is undecided; a decided duel keeps its target.
    if (IsDecided(duel)) return;
    SirenCheck(duel, p);
    if (!IsDecided(duel)) state.target = 0;
}

void SacrificeSteps(TDuel& duel) {
    TDuelState& state = duel.state;
    const int p = state.current;
    TPlayerState& me = state.Player(p);
    const int h = duel.selectedIndex;
    if (!ValidHandPosition(me, h)) return;
    const CardId card = me.Hand(h);
    DuelLogFile(duel, "Sacrifice");
    AnnounceAction(duel, {kActionSacrifice, h, 0, 0});
    ClearSelection(state);
    // Mana and power are both granted before the card leaves the hand and before the card's own
    // sacrifice effects run.
    AddMana(duel, p, 1);
    // not AddPower: the sacrifice's own sound stands for the power it gives
    me.power = static_cast<std::int16_t>(me.power + 1);
    if (!IsSimulating(duel)) {
        DuelSignal(duel, "Sound\\Play\\CardSacrificed");
        DuelFlight(duel, {card, {TCardPlaceKind::Hand, p, h}, {TCardPlaceKind::Sacrifice, p, 0}});
        Say(duel, PlayerName(duel, p), " ^sacrifices^ ", CardName(card));
    }
    RemoveFromHand(me, h);
    // Set after the sacrifice, so CanSacrifice refuses a second one this turn unless a live Lord
    // of Pain is in play.
    state.sacrificedThisTurn = 1;
    SacrificeEffects(duel, p, card);
    // Defeat is checked after the sacrifice effects and before Guarded's end-of-turn check.
    CheckDefeat(duel);
}

void UseAbilitySteps(TDuel& duel) {
    TDuelState& state = duel.state;
    const int p = state.current;
    const int s = duel.selectedIndex;
    // Only the slot number and a non-empty slot are checked here. The readiness rules are in
    // CanUseAbility, which the screen, the computer and CheckAction run first.
    if (!ValidSlot(s)) return;
    TSlot& slot = state.Player(p).Slot(s);
    const CardId card = slot.card;
    if (card == 0) return;
    DuelLogFile(duel, "UseAbility");
    DuelSignal(duel, "sound\\play\\AbilityUsed");
    AnnounceAction(duel, {kActionUseAbility, s, state.target, 0});
    ClearSelection(state);
    // The ability is marked used and paid before its effect runs. The effect sees the reduced
    // mana, and CanUseAbility refuses this creature while abilityUsed stays set.
    slot.abilityUsed = 1;
    AddMana(duel, p, -CardInfo(card).abilityCost);
    Say(duel, CardName(card), " ^uses ability^");
    duel.lastDamageSource = 0;
    // These two first summon into the own slot named by target: Elven Lord brings an Elven
    // Warrior, Merfolk Summoner an Ice Elemental. AbilityEffect still runs for both afterwards.
    if (card == kElvenLord || card == kMerfolkSummoner) {
        SummonCreature(duel, p, std::abs(state.target), card == kElvenLord ? kElvenWarrior : kIceElemental);
        if (IsDecided(duel)) return;
    }
    // Each later step is skipped once the duel is decided, so the triggers never run for a
    // finished duel.
    AbilityEffect(duel, p, s);
    if (IsDecided(duel)) return;
    CheckDefeat(duel);
    if (IsDecided(duel)) return;
    SirenCheck(duel, p);
    if (IsDecided(duel)) return;
    AfterAbilityTriggers(duel, p);
    if (!IsDecided(duel)) state.target = 0;
}

// The targets worth trying for a card or ability: the choice-list entries, or the slots.
// The targets worth trying for a card, first..last: the entries of its choice list
// (0 alone when the list is empty), or every slot of both sides and the players.
struct TTargetRange {
    int first;
    int last;
};
// Example: a choosing card with a list of 4 gives 1..4, and an empty list gives 0..0. A
// non-choosing card gives -6..6, so each candidate is then tested one by one.
TTargetRange CandidateTargets(const TDuel& duel, int p, CardId card, bool choosesFromDeck) {
    if (!choosesFromDeck) return {-6, 6};
    const int size = static_cast<int>(ChoiceList(duel, p, card).size());
    return {size == 0 ? 0 : 1, size};
}

// Used only in the log line written for a refused peer action.
std::string ActionText(const TDuelAction& action) {
    return "kind " + std::to_string(action.kind) + ", index " + std::to_string(action.index) + ", target " +
           std::to_string(action.target);
}

} // namespace

// Example: a creature printed at 5 with two live Lords of the Coast costs 3. A Fire spell printed
// at 1 with two live Dark Elves costs 0, since the loop stops lowering at 0. Non-Fire spells are
// never lowered, and a creature is never lowered by Dark Elf whatever its element. A negative
// printed cost counts as 0.
int EffectiveCost(const TDuel& duel, int p, CardId card) {
    const TCardInfo& info = CardInfo(card);
    int cost = std::max(info.cost, 0);
    const CardId lowers = IsCreature(card)                         ? kLordOfTheCoast
                          : IsSpell(card) && info.element == kFire ? kDarkElf
                                                                   : CardId{0};
    if (lowers == 0) return cost;
    for (const TSlot& s : duel.state.Player(p).slots) {
        if (IsAlive(s) && s.card == lowers && cost > 0) --cost;
    }
    return cost;
}

// The first sacrifice of a turn is always allowed. After it, only a live Lord of Pain allows more.
std::string CanSacrifice(const TDuel& duel) {
    const int p = duel.state.current;
    if (duel.state.sacrificedThisTurn != 0 && !HasLive(duel.state.Player(p), kLordOfPain)) {
        return std::string(kOnlyOneSacrifice);
    }
    return {};
}

// The checks run in a fixed order and the first failure is returned. They are: position and id,
// which return "1", a refusal with no reason text; the one-copy creatures; mana; Gifts of Sea;
// Ritual of Elements; then a target. Example: 2 mana for a card costing 3 gives the mana text with
// 3 in it.
std::string CanUseCard(const TDuel& duel, int handPosition) {
    const int p = duel.state.current;
    const TPlayerState& me = duel.state.Player(p);
    if (!ValidHandPosition(me, handPosition)) return "1";
    const CardId card = me.Hand(handPosition);
    if (card == 0 || card > kCardCount) return "1";
    // At most one Cave Troll and one Giant Turtle may be on the player's side at a time.
    if ((card == kCaveTroll || card == kGiantTurtle) &&
        std::any_of(me.slots.begin(), me.slots.end(), [&](const TSlot& s) { return s.card == card; })) {
        return std::string(kOnlyOneCreature);
    }
    const int cost = EffectiveCost(duel, p, card);
    if (me.mana < cost)
        return "^You should have^~" + std::to_string(cost) + " ^mana points~or more to use~this card^";
    // Gifts of Sea needs a Water card other than itself in the player's deck list. The hand is not
    // searched.
    if (card == kGiftsOfSea && !DeckListHas(duel.Info(p), [](CardId c) {
            return c != kGiftsOfSea && CardInfo(c).element == kWater;
        })) {
        return NoValidTargets(card);
    }
    const TCardInfo& info = CardInfo(card);
    if (IsSpell(card)) {
        if (card == kRitualOfElements && DistinctElements(me) < 3)
            return std::string(kRitualOfElementsRefusal);
        // A targeted spell is usable when at least one target in -6..6 passes IsValidCardTarget.
        if (info.needsTarget) {
            for (int t = -6; t <= 6; ++t) {
                if (IsValidCardTarget(duel, handPosition, t)) return {};
            }
            return NoValidTargets(card);
        }
        return {};
    }
    // Creatures need an empty own slot 1..6, which is all IsValidCardTarget tests for them.
    for (int t = 1; t <= 6; ++t) {
        if (IsValidCardTarget(duel, handPosition, t)) return {};
    }
    return std::string(kNoEmptySlots);
}

// The rules apply in this order: creatures and Will of Ancients need an empty own slot; choosing
// spells need a list entry; untargeted spells accept only 0. Targeted spells need a live creature
// on the allowed side that is not an opposing Elven Warrior or Dwarven Scout, and must then meet
// the per-card limits.
bool IsValidCardTarget(const TDuel& duel, int handPosition, int target) {
    const TDuelState& state = duel.state;
    const int p = state.current;
    const TPlayerState& me = state.Player(p);
    if (!ValidHandPosition(me, handPosition)) return false;
    const CardId card = me.Hand(handPosition);
    const TCardInfo& info = CardInfo(card);
    if (IsCreature(card) || card == kWillOfAncients) return ValidSlot(target) && me.Slot(target).card == 0;
    if (!IsSpell(card)) return false;
    if (info.choosesFromDeck) return ValidChoice(duel, p, card, target);
    if (!info.needsTarget) return target == 0;
    int owner = 0;
    int slot = 0;
    // A target that TargetSlot cannot map to an owner and slot is refused.
    if (!TargetSlot(p, target, owner, slot)) return false;
    const TSlot& s = state.Player(owner).Slot(slot);
    if (!IsAlive(s)) return false;
    if ((info.targetSide == kTargetOpponent && owner == p) || (info.targetSide == kTargetOwn && owner != p)) {
        return false;
    }
    // Spells cannot target an opposing Elven Warrior or Dwarven Scout; the caster's own ones can
    // be targeted.
    if (owner != p && (s.card == kElvenWarrior || s.card == kDwarvenScout)) return false;
    // The printed cost is used, not EffectiveCost. Example: Vyrean Wind accepts a creature printed
    // at 5 and refuses one printed at 6.
    const int cost = CardInfo(s.card).cost;
    switch (card) {
    case kVyreanWind:
    case kRuneOfBurningFire:
        return cost <= 5;
    case kRuneOfVyreanFire:
    case kWindOfCommand:
        return cost <= 3;
    case kSlayingTheWeakest:
        // Passes only when the target's current attack is below the caster's power. Attack 3
        // against power 4 passes; attack 4 fails.
        return AttackValue(duel, owner, slot) < me.power;
    default:
        return true;
    }
}

// abilityCost 0 marks a creature without an ability. Example: Elf Healer has ability cost 2, so it
// needs 2 mana and an unused ability before the per-card rules are checked.
bool CanUseAbility(const TDuel& duel, int slot) {
    const TDuelState& state = duel.state;
    const int p = state.current;
    const TPlayerState& me = state.Player(p);
    if (!ValidSlot(slot)) return false;
    const TSlot& s = me.Slot(slot);
    if (!IsAlive(s)) return false;
    const CardId card = s.card;
    const TCardInfo& info = CardInfo(card);
    if (info.abilityCost == 0 || me.mana < info.abilityCost || s.abilityUsed != 0) return false;
    switch (card) {
    case kLordOfNature: {
        // Lord of Nature, itself Earth, needs a live Air creature and a live Fire creature on its
        // own side.
        const auto has = [&](int element) {
            return std::any_of(me.slots.begin(), me.slots.end(), [&](const TSlot& x) {
                return IsAlive(x) && CardInfo(x.card).element == element;
            });
        };
        if (!has(kAir) || !has(kFire)) return false;
        break;
    }
    case kKeeperOfTheCoast:
    case kKeeperOfNature:
        // The Keepers work only while their side has no more creatures than the opponent's: 3
        // against 3 passes, 4 against 3 fails.
        if (CreatureCount(state, p) > CreatureCount(state, 3 - p)) return false;
        if (card == kKeeperOfNature && ChoiceList(duel, p, card).empty()) return false;
        break;
    case kElfWanderer:
    case kElvenPriest:
    case kElvenMage:
        // These elves cannot use their ability on the turn they were summoned.
        if (s.summonedThisTurn != 0) return false;
        break;
    case kMindMaster:
    case kElvenKing:
    case kDwarvenLord:
    case kDwarvenPriest:
    case kDwarvenScout:
    case kDwarvenSoldier:
    case kDwarvenCrossbowmen:
        if (ChoiceList(duel, p, card).empty()) return false;
        break;
    case kFaerieSparkcaster:
    case kMithrilGolem:
    case kMerfolkElder:
        if (me.handCount == 0) return false;
        break;
    case kOgreBerserker:
        // Ogre Berserker needs a live opposing creature in the slot with the same number as its
        // own.
        if (!IsAlive(state.Player(3 - p).Slot(slot))) return false;
        break;
    case kMerfolkApostate:
        if (me.power <= 0) return false;
        break;
    default:
        break;
    }
    // The summoners need an empty own slot 1..6 to put the new creature in.
    if (card == kElvenLord || card == kMerfolkSummoner) {
        for (int t = 1; t <= 6; ++t) {
            if (IsValidAbilityTarget(duel, slot, t)) return true;
        }
        return false;
    }
    // Abilities without a target are ready at this point. Targeted ones need at least one target
    // in -6..6 to pass.
    if (info.abilityNeedsTarget == 0) return true;
    for (int t = -6; t <= 6; ++t) {
        if (IsValidAbilityTarget(duel, slot, t)) return true;
    }
    return false;
}

// The checks go in this order: list for choosing cards, 0 for untargeted abilities, own-slot card
// rules, the general live-and-unprotected rule, then per-card side and cost rules. Readiness
// (mana, use this turn) is not checked here.
bool IsValidAbilityTarget(const TDuel& duel, int slot, int target) {
    const TDuelState& state = duel.state;
    const int p = state.current;
    if (!ValidSlot(slot)) return false;
    const TSlot& self = state.Player(p).Slot(slot);
    const CardId card = self.card;
    if (card == 0) return false;
    const TCardInfo& info = CardInfo(card);
    if (info.choosesFromDeck) return ValidChoice(duel, p, card, target);
    if (info.abilityNeedsTarget == 0) return target == 0;
    int owner = 0;
    int at = 0;
    if (!TargetSlot(p, target, owner, at)) return false;
    const TSlot& t = state.Player(owner).Slot(at);
    const bool own = owner == p;
    switch (card) {
    case kElvenLord:
    case kForestSnake:
    case kWallOfReflection:
    case kMerfolkSummoner:
    case kSiren:
        // These take an empty own slot. They are decided before the rule below, which demands a
        // live creature.
        return own && t.card == 0;
    case kMasterHealer:
        // Master Healer only takes own creatures below their printed life: 15 of 18 passes, 18 of
        // 18 fails.
        return own && IsAlive(t) && t.life < CardInfo(t.card).life;
    case kFaerieDancer:
        return own && IsAlive(t) && at != slot;
    default:
        break;
    }
    // From here on the target must be a live creature, and an opposing Elven Warrior or Dwarven
    // Scout is never valid.
    if (!IsAlive(t) || (!own && (t.card == kElvenWarrior || t.card == kDwarvenScout))) return false;
    switch (card) {
    case kAvengingDruid:
    case kMerfolkHunter:
    case kOrcShaman:
    case kElvenArcher:
    case kFaerieHypnotist:
    case kBastionOfDarkness:
    case kVenomousSpider:
    case kBloodyHunter:
    case kWhaleHunter:
    case kHamsterHunter:
    case kOrcBattlemage:
        return !own;
    case kMasterOfTheWind:
    case kRunemaster:
        // Either side passes, judged by printed cost: 3 passes, 4 fails.
        return CardInfo(t.card).cost < 4;
    case kFaerieWindcrafter:
    case kPriestOfRidave:
    case kAdeptOfRidave:
        return own;
    case kEmissaryOfRidave:
    case kArchangel:
        // The target must be another own creature, never the one using the ability.
        return own && at != slot;
    default:
        return true;
    }
}

void UseCard(TDuel& duel) {
    Guarded(duel, "Error in card using - ", "Except in use card", [&] { UseCardSteps(duel); });
}

void Sacrifice(TDuel& duel) {
    Guarded(duel, "Error in sacrifice - ", "Except in sacrifice", [&] { SacrificeSteps(duel); });
}

void UseAbility(TDuel& duel) {
    Guarded(duel, "Error in ability - ", "Except in ability", [&] { UseAbilitySteps(duel); });
}

// An end of turn only needs an undecided duel. Every other kind runs the same checks as the screen
// plus its target check. A bad sacrifice position gives "1", as CanUseCard does.
std::string CheckAction(const TDuel& duel, const TDuelAction& action) {
    if (IsDecided(duel)) return "the duel is decided";
    const TPlayerState& me = duel.state.Player(duel.state.current);
    switch (action.kind) {
    case kActionEndTurn:
        return {};
    case kActionUseCard: {
        std::string refusal = CanUseCard(duel, action.index);
        if (refusal.empty() && !IsValidCardTarget(duel, action.index, action.target))
            refusal = "invalid target";
        return refusal;
    }
    case kActionSacrifice:
        if (!ValidHandPosition(me, action.index)) return "1";
        return CanSacrifice(duel);
    case kActionUseAbility:
        if (!CanUseAbility(duel, action.index)) return "the ability may not be used";
        if (!IsValidAbilityTarget(duel, action.index, action.target)) return "invalid target";
        return {};
    default:
        return "unknown action";
    }
}

// Example: 2 cards in hand, sacrifice allowed, one usable untargeted spell and no ready ability
// give: end turn, sacrifice 1, sacrifice 2, then that spell with target 0.
std::vector<TDuelAction> LegalActions(const TDuel& duel) {
    std::vector<TDuelAction> actions;
    if (IsDecided(duel)) return actions;
    actions.push_back({kActionEndTurn, 0, 0, 0});
    const int p = duel.state.current;
    const TPlayerState& me = duel.state.Player(p);
    const int hand = std::min<int>(me.handCount, 8);
    // Sacrifices are listed for every hand position without looking at the card there.
    if (CanSacrifice(duel).empty()) {
        for (int h = 1; h <= hand; ++h) actions.push_back({kActionSacrifice, h, 0, 0});
    }
    for (int h = 1; h <= hand; ++h) {
        const CardId card = me.Hand(h);
        // Most refusals are for mana: skip those before the check builds its text.
        if (card == 0 || card > kCardCount || me.mana < EffectiveCost(duel, p, card)) continue;
        if (!CanUseCard(duel, h).empty()) continue;
        // A spell that chooses from the deck takes any entry of its list (no need to build the
        // list again per entry); a creature, even one whose ability chooses, takes a slot.
        const bool choosing = CardInfo(card).choosesFromDeck != 0 && IsSpell(card);
        const TTargetRange range = CandidateTargets(duel, p, card, choosing);
        for (int t = range.first; t <= range.last; ++t) {
            // Choosing entries are pushed without IsValidCardTarget; every other candidate is
            // tested one by one.
            if (choosing || IsValidCardTarget(duel, h, t)) actions.push_back({kActionUseCard, h, t, 0});
        }
    }
    for (int s = 1; s <= 6; ++s) {
        if (!CanUseAbility(duel, s)) continue;
        const CardId card = me.Slot(s).card;
        // For abilities, choosesFromDeck alone picks the list range, whether or not the card is a
        // spell.
        const bool choosing = CardInfo(card).choosesFromDeck != 0;
        const TTargetRange range = CandidateTargets(duel, p, card, choosing);
        for (int t = range.first; t <= range.last; ++t) {
            if (choosing || IsValidAbilityTarget(duel, s, t)) actions.push_back({kActionUseAbility, s, t, 0});
        }
    }
    return actions;
}

void RunAction(TDuel& duel, const TDuelAction& action) {
    // Actions go through duel.parts.actions, so whatever IDuelActions the duel holds runs them.
    IDuelActions& actions = *duel.parts.actions;
    if (action.kind == kActionEndTurn) {
        EndTurn(duel);
        return;
    }
    // UseCard, Sacrifice and UseAbility read these two fields. A sacrifice leaves state.target as
    // it was.
    duel.selectedIndex = action.index;
    if (action.kind != kActionSacrifice) duel.state.target = static_cast<std::int16_t>(action.target);
    switch (action.kind) {
    case kActionUseCard:
        actions.UseCard(duel);
        break;
    case kActionSacrifice:
        actions.Sacrifice(duel);
        break;
    case kActionUseAbility:
        actions.UseAbility(duel);
        break;
    default:
        break;
    }
}

// The controller check comes first, so a peer's message never acts for a local player, even with a
// legal move. A refusal changes only the log, outOfSyncShown and the one message.
bool RunRemoteAction(TDuel& duel, const TDuelAction& action) {
    std::string refusal;
    if (duel.Info(duel.state.current).controller != kRemotePeer) {
        refusal = "the peer is not on move";
    } else {
        refusal = CheckAction(duel, action);
    }
    if (refusal.empty()) {
        RunAction(duel, action);
        return true;
    }
    DuelLogFile(duel, "Remote action refused (" + ActionText(action) + "): " + refusal);
    if (!duel.outOfSyncShown) {
        duel.outOfSyncShown = true;
        DuelMessage(duel, kOutOfSync);
    }
    return false;
}

// Each method forwards to the free function of the same name. The dm:: prefix is needed because,
// inside the class, the bare name would find the member itself.
std::string TCardActions::CanSacrifice(const TDuel& duel) {
    return dm::CanSacrifice(duel);
}

std::string TCardActions::CanUseCard(const TDuel& duel, int handPosition) {
    return dm::CanUseCard(duel, handPosition);
}

bool TCardActions::CanUseAbility(const TDuel& duel, int slot) {
    return dm::CanUseAbility(duel, slot);
}

void TCardActions::UseCard(TDuel& duel) {
    dm::UseCard(duel);
}

void TCardActions::Sacrifice(TDuel& duel) {
    dm::Sacrifice(duel);
}

void TCardActions::UseAbility(TDuel& duel) {
    dm::UseAbility(duel);
}

} // namespace dm
