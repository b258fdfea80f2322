// The classic deck generator: every kept deck obeys the generator's rules (checked
// here from the finished deck, independently of the generator's own tallies) for
// the offsets the screens use, the same seed gives the same deck, and the attempt
// limit never leaves an empty deck.
#include "duel/ClassicDeck.h"

#include "duel/DuelRandom.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

bool In(std::initializer_list<CardId> set, CardId id) {
    return std::find(set.begin(), set.end(), id) != set.end();
}

// Every rule a kept classic deck must meet; returns the first one it breaks.
std::string BrokenRule(const TDeck& deck, std::int32_t offset) {
    if (deck.name.View() != " #825Classic") return "name";
    int strength = 0, online = 0, penalty = 0, disruption = 0, core = 0, rare = 0, late = 0, spells = 0;
    bool dragon = false, matrix = false;
    for (int pos = 1; pos <= 50; ++pos) {
        const TDeckEntry& e = deck.Entry(static_cast<std::size_t>(pos));
        if (pos > 30) {
            if (e.card != 0 || e.copies != 0) return "entry " + std::to_string(pos) + " is not empty";
            continue;
        }
        if (e.card < 1 || e.card > kCardCount || e.copies != 1) return "entry " + std::to_string(pos);
        const TCardInfo& c = CardInfo(e.card);
        if (c.genFrom == -1) return "card " + std::to_string(e.card) + " is never generated";
        const int d = std::max(0, 24 - pos);
        if (c.genMinDistance != 0 && d < c.genMinDistance) return "too near: " + std::to_string(e.card);
        if (c.genMaxDistance != 0 && d > c.genMaxDistance) return "too far: " + std::to_string(e.card);
        strength += In({9,   22,  25,  28,  49,  52,  58,  70,  81,  86,  99,  100, 102, 116,
                        117, 118, 120, 137, 146, 148, 152, 153, 157, 159, 178, 183, 198},
                       e.card);
        strength += 2 * In({26, 87, 88, 90, 94, 96, 129, 131, 162, 166, 169, 186}, e.card);
        dragon = dragon || e.card == 186;
        matrix = matrix || e.card == 99;
        online += c.onlineOnly;
        for (int back = pos - 1; back >= std::max(1, pos - 3); --back) {
            const CardId before = deck.Entry(static_cast<std::size_t>(back)).card;
            penalty += before == e.card ? 1000 : 0;
            penalty += c.mentalPower >= 200 && CardInfo(before).mentalPower >= 200 ? 1000 : 0;
        }
        if (pos >= 21) penalty += c.cost;
        if (pos >= 18) {
            disruption += In({45, 62, 95, 97, 98}, e.card);
            core += c.coreCard;
        }
        if (pos >= 21) rare += c.mentalPower >= 200;
        if (IsSpell(e.card)) {
            ++spells;
            late += pos >= 24;
        }
    }
    std::multiset<CardId> copies;
    for (const TDeckEntry& e : deck.entries) copies.insert(e.card);
    for (CardId id = 1; id <= kCardCount; ++id) {
        if (copies.count(id) > 3) return "more than 3 of " + std::to_string(id);
    }
    if (penalty < 22 || penalty > 44) return "penalty " + std::to_string(penalty);
    if (strength < 7 || strength > 10) return "strength " + std::to_string(strength);
    if (offset == 0 && disruption > 1) return "disruption " + std::to_string(disruption);
    if (offset >= 0 && core < 4) return "core " + std::to_string(core);
    if (offset >= 0 && (rare < 1 || rare > 2)) return "rare " + std::to_string(rare);
    if (late < 1 || late > 3) return "late spells " + std::to_string(late);
    if (spells < 6) return "spells " + std::to_string(spells);
    if (dragon && matrix) return "Dragon with Duplicated Matrix";
    if (online < 1 || online > 2) return "online-only " + std::to_string(online);
    return {};
}

TEST(ClassicDeck, KeptDecksMeetEveryRuleAtEachOffset) {
    for (const std::int32_t offset : {0, 900, -900, 1800, -1800, 2700, -2700, 3600, -3600}) {
        SCOPED_TRACE(offset);
        std::uint32_t seed = 20240601u + static_cast<std::uint32_t>(offset);
        TDeck deck;
        const int attempts = GenerateClassicDeck(deck, offset, seed);
        EXPECT_GE(attempts, 1);
        EXPECT_LT(attempts, kClassicAttemptLimit);
        EXPECT_EQ(BrokenRule(deck, offset), "");
        EXPECT_EQ(CheckDuelDeck(deck, true), "");
    }
}

TEST(ClassicDeck, SameSeedAndOffsetGiveTheSameDeck) {
    std::uint32_t first = 42;
    std::uint32_t second = 42;
    TDeck a;
    TDeck b;
    b.name.Set("leftover bytes that must be cleared");
    b.Entry(40) = {7, 3};
    const int attemptsA = GenerateClassicDeck(a, 900, first);
    const int attemptsB = GenerateClassicDeck(b, 900, second);
    EXPECT_EQ(attemptsA, attemptsB);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    // The next deck from the advanced seed differs.
    TDeck c;
    GenerateClassicDeck(c, 900, first);
    EXPECT_NE(c, a);
}

TEST(ClassicDeck, AttemptLimitKeepsTheLastFullDeck) {
    // No deck can land in a window this high: every attempt is refused.
    for (const int limit : {1, 3}) {
        std::uint32_t seed = 9;
        TDeck deck;
        EXPECT_EQ(GenerateClassicDeck(deck, 1000000, seed, limit), limit);
        EXPECT_EQ(DeckTotal(deck), 30);
        EXPECT_EQ(DeckDistinct(deck), 30);
        EXPECT_EQ(deck.name.View(), kClassicDeckName);
    }
}

} // namespace
} // namespace dm
