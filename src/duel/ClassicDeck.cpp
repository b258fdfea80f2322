// The classic deck generator. Positions are numbered 1..30 in the order the
// generator fills them; in the duel position 30 is drawn first and positions 24..30
// are the opening hand, so a card's distance from the opening hand is max(0, 24 - position).
#include "duel/ClassicDeck.h"

#include "duel/DuelRandom.h"

#include <algorithm>
#include <array>
#include <vector>

namespace dm {
namespace {

// Positions run from 1 to kDeckCards, and deck.Entry is indexed by position directly, starting at
// 1.
constexpr int kDeckCards = 30;

constexpr std::array<CardId, 27> kStrengthOne = {9,   22,  25,  28,  49,  52,  58,  70,  81,
                                                 86,  99,  100, 102, 116, 117, 118, 120, 137,
                                                 146, 148, 152, 153, 157, 159, 178, 183, 198};
constexpr std::array<CardId, 12> kStrengthTwo = {26, 87, 88, 90, 94, 96, 129, 131, 162, 166, 169, 186};
constexpr std::array<CardId, 5> kDisruption = {45, 62, 95, 97, 98};
constexpr CardId kDuplicatedMatrix = 99;
constexpr CardId kDragon = 186;
constexpr CardId kMeditation = 53;

template <std::size_t N>
bool IsIn(const std::array<CardId, N>& set, CardId id) {
    return std::find(set.begin(), set.end(), id) != set.end();
}

// Three copies of every card that may be generated, in ascending order (1,1,1,2,2,2,...).
const std::vector<CardId>& FullPool() {
    // Built once, on the first call, from every card whose genFrom is not -1, three copies each.
    // Attempt copies it, so the pool itself is never changed.
    static const std::vector<CardId> pool = [] {
        std::vector<CardId> built;
        for (CardId id = 1; id <= kCardCount; ++id) {
            if (CardInfo(id).genFrom != -1) built.insert(built.end(), 3, id);
        }
        return built;
    }();
    return pool;
}

// For example, position 10 gives 14, and positions 24 to 30 all give 0.
int Distance(int position) {
    return std::max(0, 24 - position);
}

// A bound of 0 means there is no limit on that side.
bool FitsDistance(const TCardInfo& c, int d) {
    return (c.genMinDistance == 0 || d >= c.genMinDistance) &&
           (c.genMaxDistance == 0 || d <= c.genMaxDistance);
}

bool IsRare(CardId id) {
    return CardInfo(id).mentalPower >= 200;
}

// What an attempt counts while it draws.
struct TTallies {
    int strength = 0;
    int pairMarker = 0; // +1 per Duplicated Matrix, +100 per Dragon
    int onlineOnly = 0;
    int penalty = 0;
    int disruption = 0;
    int core = 0;
    int rare = 0;
    int lateSpells = 0;
    int spells = 0;
};

void Count(TTallies& t, const TDeck& deck, int position, CardId c) {
    const TCardInfo& card = CardInfo(c);
    if (IsIn(kStrengthOne, c)) t.strength += 1;
    if (IsIn(kStrengthTwo, c)) t.strength += 2;
    if (c == kDuplicatedMatrix) t.pairMarker += 1;
    if (c == kDragon) t.pairMarker += 100;
    if (card.onlineOnly) ++t.onlineOnly;
    // Looks back at up to three earlier positions, never below position 1. A repeated card, or two
    // rare cards, within that window adds 1000, which guarantees that Rejected fails the attempt.
    for (int back = position - 1; back >= std::max(1, position - 3); --back) {
        const CardId before = deck.Entry(static_cast<std::size_t>(back)).card;
        if (before == c) t.penalty += 1000;
        if (IsRare(c) && IsRare(before)) t.penalty += 1000;
    }
    // Positions 21 to 30 add their card's cost. The total penalty must end between 22 and 44.
    if (position >= 21) t.penalty += card.cost;
    if (position >= 18) {
        if (IsIn(kDisruption, c)) ++t.disruption;
        if (card.coreCard) ++t.core;
    }
    if (position >= 21 && IsRare(c)) ++t.rare;
    if (IsSpell(c)) {
        ++t.spells;
        if (position >= 24) ++t.lateSpells;
    }
}

bool Rejected(const TTallies& t, std::int32_t offset) {
    // pairMarker 101 means a Dragon and a Matrix were both drawn, which rejects the attempt. A
    // total of 100 or 3 passes.
    const bool dragonAndMatrix = t.pairMarker >= 100 && t.pairMarker % 100 != 0;
    return t.penalty < 22 || t.penalty > 44 || t.strength < 7 || t.strength > 10 ||
           (offset == 0 && t.disruption > 1) || (offset >= 0 && t.core < 4) ||
           (offset >= 0 && (t.rare < 1 || t.rare > 2)) || t.lateSpells < 1 || t.lateSpells > 3 ||
           t.spells < 6 || dragonAndMatrix || t.onlineOnly < 1 || t.onlineOnly > 2;
}

// The card's value curve at argument d.
int Weight(const TCardInfo& c, int d) {
    if (d <= c.genFrom) return c.genEarlyWeight;
    if (d >= c.genTo) return c.genLateWeight;
    // Integer interpolation between the two weights. For example, early 10, late 30, from 2, to 12
    // and d 7 give 10 + 20 * 5 / 10 = 20.
    return c.genEarlyWeight + (c.genLateWeight - c.genEarlyWeight) * (d - c.genFrom) / (c.genTo - c.genFrom);
}

int Value(const TDeck& deck, std::int32_t offset) {
    int value = 0;
    std::array<int, 10> openingByCost{};
    for (int position = 1; position <= kDeckCards; ++position) {
        const CardId id = deck.Entry(static_cast<std::size_t>(position)).card;
        const TCardInfo& c = CardInfo(id);
        const int d = Distance(position);
        // d 0 gives a factor of 100 and d 10 gives 25. Position 1 has d 23, which gives 225 / 100
        // = 2, raised to the floor of 5.
        const int square = (100 - 5 * d) * (100 - 5 * d);
        value += Weight(c, d) * std::max(5, square / 100);
        // Cards counted as left out are not tallied by cost among the opening seven.
        const bool left = c.notOpening || (offset == 3600 && id == kMeditation);
        if (d == 0 && !left && c.cost >= 0 && c.cost <= 9) ++openingByCost[static_cast<std::size_t>(c.cost)];
    }
    const int ones = openingByCost[1];
    const int twos = openingByCost[2];
    const int threes = openingByCost[3];
    // When the offset is not negative, an opening hand missing cost 1, 2 or 3 loses 30000, which
    // puts the value far outside the accepted window.
    if (offset >= 0 && (ones == 0 || twos == 0 || threes == 0)) value -= 30000;
    if (ones == 0) value -= 300;
    if (twos == 0) value -= ones < 2 ? 600 : 400;
    if (threes == 0) value -= twos < 2 ? 800 : 500;
    return value;
}

// Draws the 30 cards of one attempt into deck; true when the attempt is kept.
bool Attempt(TDeck& deck, std::int32_t offset, std::uint32_t& seed, std::vector<CardId>& pool) {
    pool = FullPool();
    TTallies tallies;
    for (int position = 1; position <= kDeckCards; ++position) {
        const int d = Distance(position);
        std::size_t k = 0;
        do {
            k = static_cast<std::size_t>(Random(seed, static_cast<std::int32_t>(pool.size())));
        } while (!FitsDistance(CardInfo(pool[k]), d));
        const CardId c = pool[k];
        // Removal by swapping with the last card keeps it O(1). It reorders the pool, and the new
        // order shapes the next draws from the same seed.
        pool[k] = pool.back();
        pool.pop_back();
        deck.Entry(static_cast<std::size_t>(position)) = {c, 1};
        Count(tallies, deck, position, c);
    }
    if (Rejected(tallies, offset)) return false;
    const int value = Value(deck, offset);
    // The value must lie strictly between offset + 10800 and offset + 11500.
    return offset + 10800 < value && value < offset + 11500;
}

} // namespace

int GenerateClassicDeck(TDeck& deck, std::int32_t offset, std::uint32_t& seed, int attemptLimit) {
    deck = TDeck{};
    deck.name.Set(kClassicDeckName);
    std::vector<CardId> pool;
    pool.reserve(FullPool().size());
    for (int attempts = 1;; ++attempts) {
        // Returns the number of attempts made, counting the kept one. When attemptLimit is
        // reached, the last deck is left in place even if it was rejected.
        if (Attempt(deck, offset, seed, pool) || attempts >= attemptLimit) return attempts;
        // Only the entries are reset before the next try. The name set above stays.
        deck.entries = {};
    }
}

} // namespace dm
