// The card catalogue: the fixed, compiled-in record of every card (element, costs,
// attack and life, targeting rules, deck-building and computer-opponent values,
// description text), the card groups the rules name, and the element, league and
// title names. Everything in the duel engine looks cards up here by id; decks,
// hands and slots store only ids. Read-only; safe to use from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dm {

// A card id: 1..224 are cards, 0 is no card.
using CardId = std::uint16_t;

// The highest card id.
inline constexpr CardId kCardCount = 224;

// Elements; Vyrean (0) only names the per-player power resource.
enum : std::int32_t { kVyrean = 0, kFire = 1, kWater = 2, kAir = 3, kEarth = 4 };

// Printed attack values that stand for a rule instead of a number.
enum : std::int32_t {
    kAttackIsPower = -1,   // the owner's Vyrean power
    kAttackLordRule = -2,  // Elven Lord's rule
    kAttackDwarfRule = -3, // Dwarven Soldier's rule
};

// targetSide of a spell that needs a target.
enum : std::int32_t { kTargetAny = 0, kTargetOpponent = 1, kTargetOwn = 2 };

// One card's record (`tcardinfo`); record 0 is all empty.
struct TCardInfo {
    CardId id = 0;
    std::string_view name;        // with translation markers: "^Fire Spirit^"
    std::int32_t element = 0;     // 1 Fire, 2 Water, 3 Air, 4 Earth
    std::int32_t cost = 0;        // printed mana cost
    std::int32_t attack = 0;      // printed attack, or one of the kAttack... rules
    std::int32_t life = 0;        // printed life; 0 means a spell
    std::int32_t aiBonus = 0;     // extra worth of the creature for the computer
    std::int32_t attacksAll = 0;  // 1: hits every enemy creature and the opponent
    std::int32_t mentalPower = 0; // price in mental power; 200 and more marks a rare card
    std::string_view description; // full marked description text
    std::int32_t aiBounceValue = 0;
    std::uint8_t notOpening = 0;      // not a cheap opening play for the classic generator
    std::uint8_t coreCard = 0;        // a core card for the classic generator
    std::uint8_t needsTarget = 0;     // the spell is cast on a creature slot
    std::uint8_t choosesFromDeck = 0; // the player picks a card from his deck list
    std::int32_t targetSide = 0;      // kTargetAny, kTargetOpponent or kTargetOwn
    std::int32_t abilityCost = 0;     // 0: no ability
    std::int32_t abilityNeedsTarget = 0;
    std::int32_t genEarlyWeight = 0; // value curve at small arguments
    std::int32_t genLateWeight = 0;  // value curve at large arguments
    std::int32_t genFrom = 0;        // -1 also keeps the card out of generated decks
    std::int32_t genTo = 0;
    std::int32_t genMinDistance = 0; // 0: no limit
    std::int32_t genMaxDistance = 0; // 0: no limit
    std::uint8_t reserved = 0;
    std::uint8_t onlineOnly = 0; // replaced in duels that are not online
};

namespace detail {
// The 225 records (0 is the empty one), built on first use.
const TCardInfo* BuildCardTable();
// The table, set while the program starts; null only for callers that run before that.
extern const TCardInfo* const gCardTable;
} // namespace detail

// The record of a card; ids above 224 read as the empty record 0. Inline: the rules and
// the computer's search ask for records millions of times a second.
inline const TCardInfo& CardInfo(CardId id) {
    const TCardInfo* cards = detail::gCardTable;
    if (cards == nullptr) cards = detail::BuildCardTable();
    return cards[id <= kCardCount ? id : 0];
}

// A creature is a card with printed life above 0.
inline bool IsCreature(CardId id) {
    return CardInfo(id).life > 0;
}
// A spell is a real card with printed life 0 (id 0 is neither).
inline bool IsSpell(CardId id) {
    return id >= 1 && id <= kCardCount && CardInfo(id).life == 0;
}

// Card groups named by the rules.
bool IsRitual(CardId id);
bool IsElf(CardId id);
bool IsOrc(CardId id);
bool IsFaerie(CardId id);
bool IsElemental(CardId id);
bool IsDwarf(CardId id);
bool IsMerfolk(CardId id);
bool IsHamster(CardId id);
// A wall is a creature whose printed attack is 0.
bool IsWall(CardId id);

// "^Vyrean^", "^Fire^", "^Water^", "^Air^", "^Earth^" for 0..4; empty otherwise.
std::string_view ElementName(std::int32_t element);
// "^Starting league^", "^Advanced league^", "^Major league^" for 1..3; empty otherwise.
std::string_view LeagueName(std::int32_t league);
// The title of the computer opponent of level 1..5 ("^Novice mage^" .. "^Archmage^").
std::string_view PlayerTitle(std::int32_t level);

} // namespace dm
