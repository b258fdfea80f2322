// The shared combat rules and the triggers of creatures in play. Relies on the turn
// flow's CheckDefeat (TurnFlow.h) and the refill of an empty draw pile (DuelRandom.h).
#include "duel/Combat.h"

#include "duel/CardIds.h"
#include "duel/DuelRandom.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <cstdlib>

namespace dm {

using namespace card;

namespace {

// Upper cap that RaiseAttackBonus puts on a slot's attack bonus. It fits in the slot's int8_t
// field, so adding to the bonus cannot overflow the narrowing cast.
constexpr int kMaxAttackBonus = 99;

// One hit of DealDamage; sourceName overrides the name the log line gives the source.
struct THit {
    // Player 1 or 2. The opponent of p is always computed as 3 - p.
    int sourceOwner = 0;
    // 1 to 6 for a creature in play. SpellDamage passes 0 here and names the spell in sourceName.
    int sourceSlot = 0;
    bool show = false;
    int kind = kDamageEffect;
    // Damage before modifiers. ModifiedAmount may push it below 0, and Hit clamps it at 0.
    int amount = 0;
    // 0 aims at the player himself, 1 to 6 at a creature slot. An all-enemies attack counts this
    // down to 0.
    int targetSlot = 0;
    int targetPlayer = 0;
    std::string_view sourceName;
};

// The card in the slot, or 0. A slot applies the rule of its card, whatever the card's
// life: a creature killed in the middle of an action keeps its modifiers and
// triggers until CheckDefeat removes it. Rules that ask for life above 0 say so.
CardId SlotCard(const TDuelState& state, int owner, int slot) {
    return ValidPlayer(owner) && ValidSlot(slot) ? state.Player(owner).Slot(slot).card : CardId{0};
}

// The card of a creature in play (life above 0) in the slot, or 0.
CardId LiveCard(const TDuelState& state, int owner, int slot) {
    if (!ValidPlayer(owner) || !ValidSlot(slot)) return 0;
    const TSlot& s = state.Player(owner).Slot(slot);
    return IsAlive(s) ? s.card : CardId{0};
}

// The modifiers of the cards in the slots, current player's slots first.
int ModifiedAmount(const TDuel& duel, const THit& hit) {
    const TDuelState& state = duel.state;
    int n = hit.amount;
    // Players are 1 and 2, so 3 - current is the other one. Modifiers apply in slot order and do
    // not commute. For 6 damage to a player with Ice Guard ahead of Elf Armorer: 6 → 3 → 2. With
    // the Armorer first: 6 → 5 → 3.
    for (const int p : {static_cast<int>(state.current), 3 - state.current}) {
        for (int s = 1; s <= 6; ++s) {
            switch (SlotCard(state, p, s)) {
            case kIceGuard:
                // Ice Guard halves only damage aimed at its owner, and the odd half stays with the
                // damage: 5 → 3. Each Ice Guard halves again, so two of them turn 8 into 2.
                if (p == hit.targetPlayer && hit.targetSlot == 0) n -= n / 2;
                break;
            case kFaerieApprentice:
                // Spell damage from the Faerie Apprentice's owner gains 2 per Apprentice, whatever
                // the target.
                if (p == hit.sourceOwner && hit.kind == kDamageSpell) n += 2;
                break;
            case kElfArmorer:
                // Lowers by 1 every kind of damage to the Armorer's owner or to any of his
                // creatures.
                if (p == hit.targetPlayer) n -= 1;
                break;
            case kElfDefender:
                // Only non-attack damage to the owner's creatures. Damage to the player himself is
                // not lowered.
                if (p == hit.targetPlayer && hit.targetSlot != 0 && hit.kind != kDamageAttack) n -= 2;
                break;
            default:
                break;
            }
        }
    }
    return n;
}

// What the creature target makes of n.
int CreatureTakes(CardId target, int kind, int n) {
    switch (target) {
    case kGiantTurtle:
        // Positive damage loses 3, floored at 0: 5 → 2, 2 → 0. Zero or negative values pass
        // through unchanged.
        return n > 0 ? std::max(0, n - 3) : n;
    case kIceGolem:
    case kStoneGolem:
    case kMithrilGolem:
    case kBargul:
    case kClayGolem:
        // These creatures take only attack damage. Any spell or effect damage to them becomes 0.
        return kind == kDamageAttack ? n : 0;
    case kStormDrake:
        // Storm Drake takes 2 extra from any positive hit.
        return n > 0 ? n + 2 : n;
    default:
        return n;
    }
}

// Faerie Lord and Wall of Silence after a creature hurt a player.
void PlayerHitTriggers(TDuel& duel, const THit& hit) {
    TDuelState& state = duel.state;
    // Once either player is at 0 life or below, no trigger runs.
    if (state.Player(1).life <= 0 || state.Player(2).life <= 0) return;
    for (const int p : {static_cast<int>(state.current), 3 - state.current}) {
        for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
            const CardId card = SlotCard(state, p, s);
            // Draws only when the attacker's owner hit the other player while holding at most 2
            // cards.
            if (card == kFaerieLord && p == hit.sourceOwner && hit.targetPlayer != hit.sourceOwner &&
                state.Player(hit.sourceOwner).handCount <= 2) {
                DrawCard(duel, hit.sourceOwner, false);
            } else if (card == kWallOfSilence) {
                LoseCard(duel, hit.sourceOwner, 1);
                DrawCard(duel, hit.targetPlayer, false);
            }
        }
    }
}

// The sound event of a kind of damage.
std::string_view DamageSound(int kind) {
    switch (kind) {
    case kDamageAttack:
        return "AttackDamage";
    case kDamageSpell:
        return "SpellDamage";
    default:
        return "EffectDamage";
    }
}

// The same attack, one slot further down (slot 0 is the player).
THit NextSlot(const THit& hit) {
    THit next = hit;
    // Goes from slot 6 down to 1 and then to 0, the player. This is why an all-enemies attack
    // starts at targetSlot 6.
    --next.targetSlot;
    return next;
}

// Applies one hit and returns the damage actually dealt. Out-of-range players or slots return 0.
// Damage to a creature is capped at its life, so the result never exceeds what the target had
// left.
int Hit(TDuel& duel, const THit& hit) {
    TDuelState& state = duel.state;
    if (!ValidPlayer(hit.sourceOwner) || !ValidPlayer(hit.targetPlayer) || hit.targetSlot < 0 ||
        hit.targetSlot > 6) {
        return 0;
    }
    const CardId source = SlotCard(state, hit.sourceOwner, hit.sourceSlot);
    // KillerBonus later reads this back as owner * 10 + slot, for example 2 * 10 + 4 = 24. Hits
    // whose source is a Wall of Reflection leave the earlier value in place.
    if (source != kWallOfReflection) duel.lastDamageSource = hit.sourceOwner * 10 + hit.sourceSlot;
    // Each step of a chain re-enters Hit, so the modifiers are worked out again for every slot.
    // Ice Guard therefore halves only the final step at the player.
    int n = ModifiedAmount(duel, hit);
    // An all-enemies attack goes on down the slots and ends at the player.
    const bool chained = hit.kind == kDamageAttack && source != 0 && CardInfo(source).attacksAll != 0;
    CardId target = 0;
    if (hit.targetSlot != 0) {
        TSlot& slot = state.Player(hit.targetPlayer).Slot(hit.targetSlot);
        const int life = slot.life;
        // An empty or dead slot takes nothing. A chained attack still moves on to the next slot.
        if (life <= 0) {
            if (chained) Hit(duel, NextSlot(hit));
            return 0;
        }
        target = slot.card;
        // Example: 5 damage against a creature with 3 life deals 3 and leaves it at 0. The excess
        // is not passed along.
        n = std::max(std::min(CreatureTakes(target, hit.kind, n), life), 0);
        slot.life = static_cast<std::int8_t>(life - n);
        DuelLifeChange(duel, hit.targetPlayer, hit.targetSlot, -n);
        // The rest of the chain runs before this slot's log line, sound and reflection. Deeper
        // slots and the player are therefore handled first.
        if (chained) Hit(duel, NextSlot(hit));
    } else {
        // A player's life has no floor here and can go below 0. CheckDefeat decides what that
        // means.
        n = std::max(n, 0);
        state.Player(hit.targetPlayer).life -= n;
        DuelLifeChange(duel, hit.targetPlayer, 0, -n);
    }
    // Attack damage is not highlighted here; only effects and spells from a creature slot are.
    if (hit.kind != kDamageAttack && source != 0) DuelHighlight(duel, hit.sourceOwner, hit.sourceSlot);
    if (hit.kind == kDamageAttack) {
        // A chained attack logs its line once, on the final step at the player. A plain attack
        // logs it on its single hit.
        if (!chained || hit.targetSlot == 0) Say(duel, CardName(source), " ^attacks^");
    } else if (hit.show && !IsSimulating(duel)) {
        // The log line names the spell if one was given, otherwise the source creature, and
        // otherwise the player.
        const std::string who = !hit.sourceName.empty() ? std::string(hit.sourceName)
                                : hit.sourceSlot != 0   ? std::string(CardName(source))
                                                        : PlayerName(duel, hit.sourceOwner);
        if (hit.targetSlot != 0) {
            Say(duel, who, " ^deals^ ", n, " ^damage to`creature^ ", CardName(target));
        } else {
            Say(duel, who, " ^deals^ ", n, " ^damage to`player^ ", PlayerName(duel, hit.targetPlayer));
        }
    }
    if (n > 0) DuelSound(duel, DamageSound(hit.kind));
    // A hit further down an all-enemies attack may have decided the duel.
    if (n <= 0 || IsDecided(duel)) return n;
    if (target == kWallOfReflection && source != 0) {
        // The wall sends back exactly the damage it took, as effect damage, at the source's own
        // slot. It is logged only when the original hit was an attack.
        Hit(duel, {.sourceOwner = hit.targetPlayer,
                   .sourceSlot = hit.targetSlot,
                   .show = hit.kind == kDamageAttack,
                   .kind = kDamageEffect,
                   .amount = n,
                   .targetSlot = hit.sourceSlot,
                   .targetPlayer = hit.sourceOwner,
                   .sourceName = {}});
    }
    // Player-hit triggers need a source card in a slot, so a spell hitting a player fires none.
    if (source != 0 && hit.targetSlot == 0 && !IsDecided(duel)) PlayerHitTriggers(duel, hit);
    return n;
}

void AddToHand(TPlayerState& player, CardId card) {
    // A hand holds at most 8 cards, numbered from 1. When it is full, card 1 is dropped and cards
    // 2 to 8 move down one place, and the new card goes into position 8.
    if (player.handCount >= 8) {
        for (int i = 1; i < 8; ++i) player.Hand(i) = player.Hand(i + 1);
        player.handCount = 8;
    } else {
        ++player.handCount;
    }
    player.Hand(player.handCount) = card;
}

// The bonus of the creature whose damage came last, for a creature that just died.
void KillerBonus(TDuel& duel) {
    // Decodes the value set in Hit. A value of 0 decodes to player 0, which SlotCard rejects, so
    // no bonus is given.
    const int owner = duel.lastDamageSource / 10;
    const int slot = duel.lastDamageSource % 10;
    const CardId killer = SlotCard(duel.state, owner, slot);
    switch (killer) {
    case kBloodyHunter:
        AddPower(duel, owner, 1);
        Say(duel, CardName(killer), " ^increases owner's Vyrean Power by 1^");
        break;
    case kWhaleHunter:
        // The Whale Hunter's owner gets a new Whale Hunter through GiveCard, which draws it at
        // once and reveals it.
        GiveCard(duel, owner, kWhaleHunter);
        break;
    case kHamsterHunter:
        DrawCards(duel, owner, 2);
        break;
    default:
        break;
    }
}

// The creature's rule that runs each time it would attack its opponent. False when
// it does not attack after all.
bool PerTurnRule(TDuel& duel, int owner, int slot, bool summonedNow) {
    TDuelState& state = duel.state;
    TSlot& me = state.Player(owner).Slot(slot);
    const CardId card = me.card;
    switch (card) {
    case kSeaSprite:
        // Sea Sprite hurts its own owner (target slot 0, owner's side) by 2 each time it attacks.
        DealDamage(duel, owner, slot, true, kDamageEffect, 2, 0, owner);
        return true;
    case kIceGuard:
    case kIceGolem:
    case kIceElemental:
    case kWallOfIce:
        // Clearing the last source keeps KillerBonus from crediting any creature when an ice
        // creature melts itself.
        duel.lastDamageSource = 0;
        // Below 4 life the creature drops to 0 and skips the attack. For example, life 3 dies,
        // while life 4 goes to 1 and still attacks.
        if (me.life < 4) {
            const int lost = me.life;
            me.life = 0;
            DuelLifeChange(duel, owner, slot, -lost);
            Say(duel, CardName(card), " ^loses^ ", lost, " ^life`2^");
            CheckDefeat(duel);
            return false;
        }
        me.life = static_cast<std::int8_t>(me.life - 3);
        DuelLifeChange(duel, owner, slot, -3);
        Say(duel, CardName(card), " ^loses 3 life^");
        return true;
    case kCaveTroll:
    case kBastionOfDarkness:
        // Heals up to 4, never above the printed life, before the attack value is worked out.
        Regenerate(duel, owner, slot, 4, true);
        return true;
    case kWallOfPeace:
        if (state.ritualsThisTurn > 0) DrawCard(duel, owner, false);
        // The Walls of Peace and Magic draw when the turn's count is above 0. They do not attack
        // on the turn they were summoned, which is the only reason CreatureAttacks lets them
        // through on that turn.
        return !summonedNow;
    case kWallOfMagic:
        if (state.airWaterSpellsThisTurn > 0) DrawCard(duel, owner, false);
        return !summonedNow;
    default:
        return true;
    }
}

// Ocean Master's and Merfolk Scout's rules after hitting the victim himself.
void PlayerAttackedRules(TDuel& duel, int owner, CardId card, int victim) {
    if (card == kOceanMaster) {
        TPlayerState& v = duel.state.Player(victim);
        // Two steps of 1, each only while the power is above 0; the line always says 2.
        const int fell = std::min<int>(std::max<int>(v.power, 0), 2);
        v.power = static_cast<std::int16_t>(v.power - fell);
        if (fell > 0) DuelSound(duel, "PowerDown");
        Say(duel, CardName(card), " ^reduces`power^ ", PlayerName(duel, victim), "^'s Vyrean Power by^ ", 2);
        PowerReduced(duel, victim);
    } else if (card == kMerfolkScout && victim == 3 - owner) {
        AddPower(duel, owner, 1);
        Say(duel, CardName(card), " ^increases owner's Vyrean Power^");
    }
}

} // namespace

std::string_view CardName(CardId card) {
    return CardInfo(card).name;
}

int CreatureCount(const TDuelState& state, int player) {
    // Counts only slots whose creature is alive; cards in dead slots are not counted.
    const auto& slots = state.Player(player).slots;
    return static_cast<int>(
        std::count_if(slots.begin(), slots.end(), [](const TSlot& s) { return IsAlive(s); }));
}

// A signed target: positive means p's own slot, negative means the opponent's. For p = 1, target
// -3 gives owner 2, slot 3. Zero and values beyond ±6 return false and leave owner and slot
// unchanged.
bool TargetSlot(int p, int target, int& owner, int& slot) {
    if (target == 0 || target < -6 || target > 6 || !ValidPlayer(p)) return false;
    owner = target > 0 ? p : 3 - p;
    slot = std::abs(target);
    return true;
}

// Makes a name usable inside a signal string: '^' markers are dropped and spaces become
// underscores. For example, "Ice Guard" becomes "Ice_Guard".
std::string EventCardName(CardId card) {
    std::string name;
    for (const char c : CardName(card)) {
        if (c != '^') name += c == ' ' ? '_' : c;
    }
    return name;
}

void AppendPiece(std::string& line, std::string_view piece) {
    line += piece;
}

int DealDamage(TDuel& duel, int sourceOwner, int sourceSlot, bool show, int kind, int amount, int targetSlot,
               int targetPlayer) {
    // An empty sourceName makes Hit's log line fall back to the card or player name.
    return Hit(duel, {.sourceOwner = sourceOwner,
                      .sourceSlot = sourceSlot,
                      .show = show,
                      .kind = kind,
                      .amount = amount,
                      .targetSlot = targetSlot,
                      .targetPlayer = targetPlayer,
                      .sourceName = {}});
}

// The caster is the source with slot 0, so the damage counts as spell damage from that player. The
// log line names the spell itself.
int SpellDamage(TDuel& duel, int caster, CardId spell, bool show, int amount, int targetSlot,
                int targetPlayer) {
    return Hit(duel, {.sourceOwner = caster,
                      .sourceSlot = 0,
                      .show = show,
                      .kind = kDamageSpell,
                      .amount = amount,
                      .targetSlot = targetSlot,
                      .targetPlayer = targetPlayer,
                      .sourceName = CardName(spell)});
}

// Every hit is hidden from the log. The function stops once the duel is decided and returns the
// largest single amount dealt. Only kAreaEnemies also hits the opponent himself, first. Only
// kAreaAllCreatures adds the source owner's own creatures. Any mode hits all six of the opponent's
// slots.
int AreaDamage(TDuel& duel, int sourceOwner, int sourceSlot, int mode, int kind, int amount) {
    int largest = 0;
    const int opponent = 3 - sourceOwner;
    const auto hit = [&](int player, int slot) {
        if (!IsDecided(duel)) {
            largest = std::max(largest,
                               DealDamage(duel, sourceOwner, sourceSlot, false, kind, amount, slot, player));
        }
    };
    if (mode == kAreaEnemies) hit(opponent, 0);
    for (int s = 1; s <= 6; ++s) hit(opponent, s);
    if (mode == kAreaAllCreatures) {
        for (int s = 1; s <= 6; ++s) hit(sourceOwner, s);
    }
    return largest;
}

int AttackValue(const TDuel& duel, int owner, int slot) {
    const TDuelState& state = duel.state;
    if (!ValidPlayer(owner) || !ValidSlot(slot)) return 0;
    const TPlayerState& me = state.Player(owner);
    const TPlayerState& other = state.Player(3 - owner);
    const TSlot& self = me.Slot(slot);
    const CardId card = self.card;
    if (card == 0) return 0;
    const int printed = CardInfo(card).attack;
    // A creature printed with kAttackIsPower attacks with its owner's current power.
    int d = printed == kAttackIsPower ? me.power : printed;
    if (IsMerfolk(card)) {
        for (int i = 1; i <= 6; ++i) {
            // Each other Merfolk Overlord on the owner's side adds 2 to a Merfolk, so two
            // Overlords add 4.
            if (i != slot && SlotCard(state, owner, i) == kMerfolkOverlord) d += 2;
        }
    }
    switch (card) {
    case kElvenLord:
        // Replaces everything before it: 2 plus the owner's live creatures, itself included.
        d = 2 + CreatureCount(state, owner);
        break;
    case kForestSnake:
        // Slot numbers face each other, so this checks the enemy creature in the same slot.
        if (other.Slot(slot).life > 0) d += 2;
        break;
    case kFaerieAssassin:
        if (other.Slot(slot).life <= 0) d += 7;
        break;
    case kDwarvenSoldier: {
        // The total is 4 plus every slot on both sides holding a dwarf card, dead slots included.
        d = 4;
        for (const TPlayerState& p : state.players) {
            d += static_cast<int>(std::count_if(p.slots.begin(), p.slots.end(),
                                                [](const TSlot& s) { return IsDwarf(s.card); }));
        }
        break;
    }
    default:
        break;
    }
    for (int i = 1; i <= 6; ++i) {
        const CardId mate = i != slot ? SlotCard(state, owner, i) : CardId{0};
        // Orc Chieftain and Faerie Tactician boost only creatures with a nonzero printed attack.
        // Each enemy Wall of Peace lowers the value by 1, whatever slot it stands in.
        if (mate == kOrcChieftain && printed != 0) d += 1;
        if (mate == kFaerieTactician && std::abs(i - slot) == 1 && printed != 0) d += 2;
        if (SlotCard(state, 3 - owner, i) == kWallOfPeace) d -= 1;
    }
    d += self.attackBonus;
    // Example: printed 3, one other Orc Chieftain and one enemy Wall of Peace give 3 + 1 - 1 = 3.
    // The result is never below 0.
    return std::max(d, 0);
}

void CreatureAttacks(TDuel& duel, int owner, int slot, int victim) {
    TDuelState& state = duel.state;
    if (!ValidPlayer(owner) || !ValidSlot(slot) || !ValidPlayer(victim) || IsDecided(duel)) return;
    const TSlot& me = state.Player(owner).Slot(slot);
    const CardId card = me.card;
    if (!IsAlive(me)) return;
    // Summoning sickness applies only on its owner's own turn. Of the creatures summoned this
    // turn, only Wyvern and the Walls of Peace and Magic get past the check below.
    const bool summonedNow = me.summonedThisTurn != 0 && owner == state.current;
    if (summonedNow && card != kWyvern && card != kWallOfPeace && card != kWallOfMagic) return;
    if (card != kWallOfMagic) DuelSignal(duel, "CreatureAttacks[" + EventCardName(card) + "]");
    // The per-turn rule runs only against the opponent. An attack aimed at the owner skips it.
    if (victim != owner) {
        const bool attacks = PerTurnRule(duel, owner, slot, summonedNow);
        if (IsDecided(duel)) return;
        if (!attacks) {
            CheckDefeat(duel);
            return;
        }
    }
    const int value = AttackValue(duel, owner, slot);
    if (value > 0) {
        DuelSignal(duel, "Sound\\play\\CreatureAttacks");
        // All-enemies attackers start their chain at slot 6.
        if (CardInfo(card).attacksAll != 0) {
            DealDamage(duel, owner, slot, true, kDamageAttack, value, 6, victim);
        } else if (IsAlive(state.Player(victim).Slot(slot)) && owner == state.current) {
            DealDamage(duel, owner, slot, true, kDamageAttack, value, slot, victim);
        } else {
            DealDamage(duel, owner, slot, true, kDamageAttack, value, 0, victim);
            if (!IsDecided(duel)) PlayerAttackedRules(duel, owner, card, victim);
        }
    }
    // Runs even when the attack value was 0, so deaths from the per-turn rule are settled.
    CheckDefeat(duel);
}

void CreatureDies(TDuel& duel, int owner, int slot) {
    if (!ValidPlayer(owner) || !ValidSlot(slot)) return;
    TSlot& s = duel.state.Player(owner).Slot(slot);
    const CardId card = s.card;
    if (card == 0) return;
    // Phoenix returns to its owner's hand. No death line, sound or killer bonus follows.
    if (card == kPhoenix) {
        ReturnToHand(duel, owner, slot, owner);
        return;
    }
    if (card == kMerfolkPowerkeeper) {
        AddPower(duel, owner, 1);
        Say(duel, CardName(card), " ^increases owner's Vyrean Power^");
    }
    Say(duel, CardName(card), " ^dies^");
    DuelSound(duel, "CreatureDies");
    // The slot is cleared before KillerBonus, so a killer's draws or gifts see the creature gone.
    s.card = 0;
    s.life = 0;
    KillerBonus(duel);
}

void Destroy(TDuel& duel, int owner, int slot) {
    if (!ValidPlayer(owner) || !ValidSlot(slot)) return;
    TSlot& s = duel.state.Player(owner).Slot(slot);
    if (s.card == 0) return;
    // Only zeroes life. The removal itself is left to CheckDefeat.
    s.life = 0;
    CheckDefeat(duel);
}

void DrawCard(TDuel& duel, int player, bool reveal) {
    if (!ValidPlayer(player)) return;
    TDuelState& state = duel.state;
    TPlayerState& me = state.Player(player);
    // In silent AI search an empty pile pretends to hold one card. Otherwise the pile is refilled,
    // and if that yields 0 cards nothing is drawn.
    if (me.deckCount == 0) {
        if (duel.flags.aiSilent) {
            me.deckCount = 1;
        } else if (RefillDrawPile(duel, player) == 0) {
            return; // an empty deck list: nothing to draw
        }
    }
    const bool hidden = duel.flags.aiSilent && !reveal;
    // Cards come off the top, the entry at deckCount. During silent search an unrevealed draw adds
    // card 0 to the hand.
    const CardId card = hidden ? CardId{0} : me.deck.Entry(me.deckCount).card;
    AddToHand(me, card);
    --me.deckCount;
    DuelSound(duel, "CardDrawn");
    DuelFlight(duel,
               {card, {TCardPlaceKind::DrawPile, player, 0}, {TCardPlaceKind::Hand, player, me.handCount}});
    if (reveal) {
        Say(duel, PlayerName(duel, player), " ^receives`card^ ", CardName(card));
    } else {
        Say(duel, PlayerName(duel, player), " ^receives a card^");
    }
    if (duel.flags.aiSilent && player == state.current && me.power < 20) {
        // Search scoring: each draw by the player to move, while his power is below 20, adds 10
        // minus the cards the AI has already drawn.
        duel.search.bonus += 10 - state.aiCardsDrawn;
    }
    for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
        if (SlotCard(state, player, s) != kFaerieMage) continue;
        // Each Faerie Mage of the drawer deals 2 to the other player.
        DealDamage(duel, player, s, true, kDamageEffect, 2, 0, 3 - player);
        CheckDefeat(duel);
    }
}

void DrawCards(TDuel& duel, int player, int count) {
    for (int i = 0; i < count && !IsDecided(duel); ++i) DrawCard(duel, player, false);
}

void LoseCard(TDuel& duel, int player, int handPosition) {
    if (!ValidPlayer(player)) return;
    TPlayerState& me = duel.state.Player(player);
    // Position 0 means the first card. Positions outside the hand are ignored, and later cards
    // move down one place to close the gap.
    const int h = handPosition == 0 ? 1 : handPosition;
    if (h < 1 || h > std::min<int>(me.handCount, 8)) return;
    for (int i = h; i < me.handCount; ++i) me.Hand(i) = me.Hand(i + 1);
    --me.handCount;
    Say(duel, PlayerName(duel, player), " ^loses a card^");
}

void EmptyHand(TDuel& duel, int player) {
    // Only the count is reset; the hand entries themselves are left as they are.
    duel.state.Player(player).handCount = 0;
    Say(duel, PlayerName(duel, player), " ^loses all cards^");
}

void ReturnToHand(TDuel& duel, int owner, int slot, int receiver) {
    if (!ValidPlayer(owner) || !ValidSlot(slot) || !ValidPlayer(receiver)) return;
    TSlot& s = duel.state.Player(owner).Slot(slot);
    const CardId card = s.card;
    if (card == 0) return;
    s.card = 0;
    s.life = 0;
    // A full receiving hand drops its first card, and the flight then targets position 8.
    AddToHand(duel.state.Player(receiver), card);
    DuelFlight(duel, {card,
                      {TCardPlaceKind::Slot, owner, slot},
                      {TCardPlaceKind::Hand, receiver, duel.state.Player(receiver).handCount}});
    Say(duel, CardName(card), " ^returns to^ ", PlayerName(duel, receiver), "^'s hand^");
    if (duel.flags.aiSilent && receiver != duel.state.current) {
        // Search scoring for sending a card to the opponent's hand: a flat 100 for Titan,
        // otherwise the card's own value.
        duel.search.bounce += card == kTitan ? 100 : CardInfo(card).aiBounceValue;
    }
}

namespace {

// GainLife without its floating number.
void AddLife(TDuel& duel, int player, int amount) {
    TDuelState& state = duel.state;
    // Life has no cap here. Negative amounts lower it without a sound.
    state.Player(player).life += amount;
    if (amount > 0) DuelSound(duel, "Healing");
    const auto draws = [&](int owner, CardId trigger, int drawer) {
        for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
            if (SlotCard(state, owner, s) != trigger) continue;
            DrawCard(duel, drawer, false);
            CheckDefeat(duel);
        }
    };
    // Gains above 4 make each Faerie Peacekeeper of the gainer draw a card.
    if (amount > 4) draws(player, kFaeriePeacekeeper, player);
    // Each Goblin's Watchtower of the other player draws on every call, whatever the amount.
    draws(3 - player, kGoblinsWatchtower, 3 - player);
}

} // namespace

void GainLife(TDuel& duel, int player, int amount) {
    if (!ValidPlayer(player)) return;
    // The floating number comes before the life change and its triggers.
    DuelLifeChange(duel, player, 0, amount);
    AddLife(duel, player, amount);
}

void GainLifeShown(TDuel& duel, int player, int amount) {
    // The number floats while the line that tells of it comes in.
    DuelLifeChange(duel, player, 0, amount);
    Say(duel, PlayerName(duel, player), " ^gains^ ", amount, " ^life`2^");
    // The float and the line appear even for an invalid player; only the life change needs a valid
    // one.
    if (ValidPlayer(player)) AddLife(duel, player, amount);
}

int Regenerate(TDuel& duel, int owner, int slot, int amount, bool show) {
    if (!ValidPlayer(owner) || !ValidSlot(slot)) return 0;
    TSlot& s = duel.state.Player(owner).Slot(slot);
    // Healing is capped at the printed life. Example: printed 6, life 4, amount 4 heals 2. A full
    // or overhealed creature gets 0 and no sound.
    const int n = std::min(amount, CardInfo(s.card).life - s.life);
    if (n <= 0) return 0;
    s.life = static_cast<std::int8_t>(s.life + n);
    DuelSound(duel, "Healing");
    DuelLifeChange(duel, owner, slot, n);
    if (show) Say(duel, CardName(s.card), " ^regenerates^ ", n, " ^life`2^");
    return n;
}

void PowerReduced(TDuel& duel, int player) {
    TDuelState& state = duel.state;
    // Winged Judges draw first, then each Winged Avenger deals 5 to the other player. Both run
    // even when no power was actually lost.
    for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
        if (SlotCard(state, player, s) == kWingedJudge) DrawCard(duel, player, false);
    }
    for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
        if (SlotCard(state, player, s) != kWingedAvenger) continue;
        DealDamage(duel, player, s, true, kDamageEffect, 5, 0, 3 - player);
        CheckDefeat(duel);
    }
}

int LowerPower(TDuel& duel, int player, int amount) {
    TPlayerState& me = duel.state.Player(player);
    // Only existing positive power can be taken. Power 3 with amount 5 loses 3; negative power or
    // a negative amount loses 0.
    const int fell = std::clamp<int>(amount, 0, std::max<int>(me.power, 0));
    me.power = static_cast<std::int16_t>(me.power - fell);
    if (fell > 0) DuelSound(duel, "PowerDown");
    PowerReduced(duel, player);
    return fell;
}

void AddMana(TDuel& duel, int player, int amount) {
    TPlayerState& me = duel.state.Player(player);
    // No cap or floor is applied; the sum is narrowed to int16_t.
    me.mana = static_cast<std::int16_t>(me.mana + amount);
}

void RaiseAttackBonus(TSlot& slot, int amount) {
    // Only the upper cap is enforced; a negative amount can lower the bonus freely.
    slot.attackBonus = static_cast<std::int8_t>(std::min(slot.attackBonus + amount, kMaxAttackBonus));
}

void AddPower(TDuel& duel, int player, int amount) {
    TPlayerState& me = duel.state.Player(player);
    me.power = static_cast<std::int16_t>(me.power + amount);
    // Power has no floor here, unlike LowerPower, and no PowerReduced triggers run.
    if (amount != 0) DuelSound(duel, amount > 0 ? "PowerUp" : "PowerDown");
}

void SirenCheck(TDuel& duel, int player) {
    if (!ValidPlayer(player)) return;
    for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
        // Any Siren of the player whose attack reaches 6 or more goes back to his hand, and he
        // draws a card.
        if (SlotCard(duel.state, player, s) != kSiren || AttackValue(duel, player, s) <= 5) continue;
        Say(duel, "^Attack of^ ", CardName(kSiren), " ^becomes 6 or higher^");
        ReturnToHand(duel, player, s, player);
        DrawCard(duel, player, false);
        CheckDefeat(duel);
    }
}

void GiveCard(TDuel& duel, int player, CardId card) {
    // Card ids outside 1 to kCardCount are ignored.
    if (!ValidPlayer(player) || card == 0 || card > kCardCount) return;
    TPlayerState& me = duel.state.Player(player);
    // The card goes on top of the pile. With a full pile it overwrites the top entry, and DrawCard
    // then takes it at once, revealed.
    if (me.deckCount < kDeckEntries) ++me.deckCount;
    me.deck.Entry(me.deckCount).card = card;
    DrawCard(duel, player, true);
}

void SummonTriggers(TDuel& duel, int p, int slot, CardId card) {
    TDuelState& state = duel.state;
    const int opponent = 3 - p;
    const TCardInfo& summoned = CardInfo(card);
    for (const int owner : {p, opponent}) {
        for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
            // Only live creatures react, so a creature killed earlier in the same action no longer
            // triggers.
            const CardId trigger = LiveCard(state, owner, s);
            const bool own = owner == p;
            // Own triggers other than the Chaneller and the Lord of the Elements ignore the
            // creature that was just summoned.
            const bool other = !own || s != slot;
            // Each of the two switches sees the card only on its own side; on the other side it
            // sees 0.
            switch (own ? trigger : CardId{0}) {
            case kFaerieArcher:
                if (other && summoned.element == kAir)
                    DealDamage(duel, p, s, true, kDamageEffect, 2, 0, opponent);
                break;
            case kElfMystic:
                if (other && IsElf(card)) DrawCard(duel, p, false);
                break;
            case kVyreanChaneller:
                if (summoned.cost >= 4) {
                    AddPower(duel, p, 1);
                    Say(duel, CardName(trigger), " ^increases owner's Vyrean Power by 1^");
                }
                break;
            case kDwarvenCrossbowmen:
                if (other && IsDwarf(card)) DealDamage(duel, p, s, true, kDamageEffect, 4, 0, opponent);
                break;
            case kLordOfTheElements:
                if (IsElemental(card)) DrawCards(duel, p, 2);
                break;
            default:
                break;
            }
            switch (own ? CardId{0} : trigger) {
            case kMerfolkTrapper:
                // Merfolk Trapper deals 10 to the new creature and then 6 to itself.
                DealDamage(duel, owner, s, true, kDamageEffect, 10, slot, p);
                DealDamage(duel, owner, s, true, kDamageEffect, 6, s, owner);
                break;
            case kGoblinTrapper:
                DealDamage(duel, owner, s, true, kDamageEffect, 4, slot, p);
                break;
            default:
                break;
            }
        }
    }
}

void AfterSpellTriggers(TDuel& duel, int p, CardId spell) {
    TDuelState& state = duel.state;
    const TCardInfo& info = CardInfo(spell);
    for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
        // Slots are checked in order, and any card counts, even a dead one. A Dragon lowers the
        // opponent's power by 1 only while it is above 0.
        switch (SlotCard(state, p, s)) {
        case kCaveTroll:
            if (info.cost == 4) DrawCard(duel, p, false);
            break;
        case kGiantTurtle:
            if (info.cost == 3) DrawCard(duel, p, false);
            break;
        case kGoblinShaman:
            if (info.element == kFire || info.element == kAir) {
                DealDamage(duel, p, s, true, kDamageEffect, 2, 0, 3 - p);
            }
            break;
        case kDragon:
            if (state.Player(3 - p).power > 0) LowerPower(duel, 3 - p, 1);
            break;
        default:
            // Slots without a trigger card skip CheckDefeat. A trigger card runs it even when its
            // condition was not met.
            continue;
        }
        CheckDefeat(duel);
    }
}

void AfterAbilityTriggers(TDuel& duel, int p) {
    for (int s = 1; s <= 6 && !IsDecided(duel); ++s) {
        // Each live Faerie Skillmaster draws one card for its owner.
        if (LiveCard(duel.state, p, s) != kFaerieSkillmaster) continue;
        DrawCard(duel, p, false);
        CheckDefeat(duel);
    }
}

} // namespace dm
