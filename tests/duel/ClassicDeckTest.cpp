// The classic deck generator: every kept deck obeys the generator's rules (checked
// here from the finished deck, independently of the generator's own tallies) for
// the offsets the screens use, the same seed gives the same deck, the decks of a few
// seeds stay what they are, and the attempt limit never leaves an empty deck.
#include "duel/ClassicDeck.h"

#include "duel/DuelRandom.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

// Linear membership test over a braced list of ids.
bool In(std::initializer_list<CardId> set, CardId id) {
    return std::find(set.begin(), set.end(), id) != set.end();
}

// Every rule a kept classic deck must meet; returns the first one it breaks.
std::string BrokenRule(const TDeck& deck, std::int32_t offset) {
    // Returns an empty string for a deck that passes, or a short label naming the first rule
    // broken; the name is compared exactly, before any entry is read.
    if (deck.name.View() != " #825Classic") return "name";
    int strength = 0, online = 0, penalty = 0, disruption = 0, core = 0, rare = 0, late = 0, spells = 0;
    bool dragon = false, matrix = false;
    // Positions are 1-based: 1 to 30 must each hold one copy of a real card, and 31 to 50 must be
    // fully empty.
    for (int pos = 1; pos <= 50; ++pos) {
        const TDeckEntry& e = deck.Entry(static_cast<std::size_t>(pos));
        if (pos > 30) {
            if (e.card != 0 || e.copies != 0) return "entry " + std::to_string(pos) + " is not empty";
            continue;
        }
        if (e.card < 1 || e.card > kCardCount || e.copies != 1) return "entry " + std::to_string(pos);
        const TCardInfo& c = CardInfo(e.card);
        if (c.genFrom == -1) return "card " + std::to_string(e.card) + " is never generated";
        // d is the distance before position 24, clamped at 0: position 1 gives 23, and 24 or later
        // gives 0. Card 1 has maxD 4, so it may sit only at position 20 or later, since 19 gives d
        // = 5, which is too far.
        const int d = std::max(0, 24 - pos);
        if (c.genMinDistance != 0 && d < c.genMinDistance) return "too near: " + std::to_string(e.card);
        if (c.genMaxDistance != 0 && d > c.genMaxDistance) return "too far: " + std::to_string(e.card);
        // Cards in the first list score 1 and cards in the second score 2; the total must land
        // between 7 and 10.
        strength += In({9,   22,  25,  28,  49,  52,  58,  70,  81,  86,  99,  100, 102, 116,
                        117, 118, 120, 137, 146, 148, 152, 153, 157, 159, 178, 183, 198},
                       e.card);
        strength += 2 * In({26, 87, 88, 90, 94, 96, 129, 131, 162, 166, 169, 186}, e.card);
        dragon = dragon || e.card == 186;
        matrix = matrix || e.card == 99;
        online += c.onlineOnly;
        // Looks back at up to three earlier positions, never before 1. A repeat of the same card,
        // or two cards with mentalPower 200 or more, adds 1000, which alone exceeds the allowed
        // penalty of 44, so any such close pair fails the deck.
        for (int back = pos - 1; back >= std::max(1, pos - 3); --back) {
            const CardId before = deck.Entry(static_cast<std::size_t>(back)).card;
            penalty += before == e.card ? 1000 : 0;
            penalty += c.mentalPower >= 200 && CardInfo(before).mentalPower >= 200 ? 1000 : 0;
        }
        // From position 21 on, each card's cost adds to the penalty, whose total must be 22 to 44.
        if (pos >= 21) penalty += c.cost;
        // Disruption cards and core cards are counted only from position 18 on.
        if (pos >= 18) {
            disruption += In({45, 62, 95, 97, 98}, e.card);
            core += c.coreCard;
        }
        if (pos >= 21) rare += c.mentalPower >= 200;
        if (IsSpell(e.card)) {
            ++spells;
            // late counts spells at position 24 or later; 1 to 3 are required, and at least 6
            // spells overall.
            late += pos >= 24;
        }
    }
    // Every entry holds one copy, so this counts the positions that hold each id; more than 3
    // fails. Id 0 from the empty entries is never asked for.
    std::multiset<CardId> copies;
    for (const TDeckEntry& e : deck.entries) copies.insert(e.card);
    for (CardId id = 1; id <= kCardCount; ++id) {
        if (copies.count(id) > 3) return "more than 3 of " + std::to_string(id);
    }
    if (penalty < 22 || penalty > 44) return "penalty " + std::to_string(penalty);
    if (strength < 7 || strength > 10) return "strength " + std::to_string(strength);
    // The offset changes the rules: the disruption limit holds only at offset 0, and the core and
    // rare limits only for offsets of 0 or more.
    if (offset == 0 && disruption > 1) return "disruption " + std::to_string(disruption);
    if (offset >= 0 && core < 4) return "core " + std::to_string(core);
    if (offset >= 0 && (rare < 1 || rare > 2)) return "rare " + std::to_string(rare);
    if (late < 1 || late > 3) return "late spells " + std::to_string(late);
    if (spells < 6) return "spells " + std::to_string(spells);
    if (dragon && matrix) return "Dragon with Duplicated Matrix";
    if (online < 1 || online > 2) return "online-only " + std::to_string(online);
    return {};
}

// Nine offsets, negatives included, each with its own seed; a kept deck must have taken fewer
// attempts than the limit and pass both BrokenRule and CheckDuelDeck.
TEST(ClassicDeck, KeptDecksMeetEveryRuleAtEachOffset) {
    for (const std::int32_t offset : {0, 900, -900, 1800, -1800, 2700, -2700, 3600, -3600}) {
        SCOPED_TRACE(offset);
        std::uint32_t seed = 20240601u + static_cast<std::uint32_t>(offset);
        TDeck deck;
        // The seed is passed by reference and advanced by the generator.
        const int attempts = GenerateClassicDeck(deck, offset, seed);
        EXPECT_GE(attempts, 1);
        EXPECT_LT(attempts, kClassicAttemptLimit);
        EXPECT_EQ(BrokenRule(deck, offset), "");
        EXPECT_EQ(CheckDuelDeck(deck, true), "");
    }
}

// b starts with a stray name and a filled entry 40, so equality with a shows that generation
// overwrites the whole deck. Equal attempt counts and equal seeds afterwards show the run is fully
// reproducible.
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
    // Generating again from the seed the first run left behind gives a different deck.
    GenerateClassicDeck(c, 900, first);
    EXPECT_NE(c, a);
}

// Both computers of a network duel build the classic decks from the duel's seed, so
// the generator must make these very decks, and leave the seed where it did, in every
// version that plays against this one.
TEST(ClassicDeck, MakesTheSameDecksInEveryVersion) {
    // Each case fixes the 30 cards at positions 1 to 30 and the seed value after the call, so any
    // change in how the generator draws from the seed breaks it.
    struct TCase {
        std::uint32_t seed;
        std::int32_t offset;
        std::array<CardId, 30> cards;
        std::uint32_t seedAfter;
    };
    // clang-format off
    const TCase cases[] = {
        {0u, 0, {34, 67, 211, 219, 92, 87, 38, 32, 77, 67, 134, 163, 66, 41, 112, 128, 119, 8, 100, 37, 25, 58, 108, 75, 43, 90, 12, 211, 94, 121}, 2462143137u},
        {1u, 0, {8, 152, 153, 78, 19, 130, 73, 122, 219, 22, 128, 209, 179, 35, 165, 117, 105, 26, 35, 83, 114, 80, 4, 40, 168, 71, 26, 63, 146, 103}, 9493036u},
        {8496u, 900, {94, 152, 98, 39, 16, 60, 117, 217, 73, 71, 80, 117, 200, 126, 62, 66, 139, 69, 126, 19, 111, 27, 36, 131, 101, 148, 188, 58, 168, 187}, 3230357394u},
        {4294967295u, -900, {33, 18, 83, 7, 36, 117, 5, 28, 215, 99, 97, 132, 195, 151, 8, 163, 62, 128, 78, 94, 100, 224, 140, 92, 187, 58, 17, 89, 190, 111}, 499404195u},
        {20240601u, 1800, {42, 132, 84, 28, 209, 37, 86, 205, 153, 59, 209, 170, 123, 20, 126, 70, 76, 45, 64, 35, 98, 100, 194, 168, 40, 159, 87, 39, 217, 12}, 2487099563u},
        {77u, -1800, {212, 95, 86, 133, 215, 187, 39, 84, 134, 6, 155, 224, 138, 19, 25, 100, 87, 110, 58, 189, 128, 122, 71, 63, 139, 194, 88, 113, 147, 70}, 2823016117u},
        {2171u, 2700, {33, 74, 5, 197, 150, 83, 109, 93, 137, 168, 223, 211, 84, 163, 8, 61, 129, 138, 131, 216, 172, 179, 94, 158, 193, 60, 16, 72, 196, 137}, 636588463u},
        {100034u, 3600, {59, 26, 187, 61, 217, 38, 4, 8, 150, 87, 139, 21, 120, 33, 31, 132, 152, 28, 68, 155, 56, 90, 69, 37, 23, 221, 167, 168, 35, 47}, 650149833u},
        {142542u, -3600, {163, 106, 178, 40, 14, 146, 91, 140, 81, 86, 110, 203, 195, 218, 63, 147, 158, 218, 16, 149, 15, 64, 30, 90, 83, 104, 19, 88, 10, 102}, 4159370721u},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", offset " + std::to_string(c.offset));
        TDeck expected;
        // Entries 31 to 50 stay default, which the comparison treats as empty.
        expected.name.Set(kClassicDeckName);
        for (std::size_t i = 0; i < c.cards.size(); ++i) expected.Entry(i + 1) = {c.cards[i], 1};
        std::uint32_t seed = c.seed;
        TDeck deck;
        GenerateClassicDeck(deck, c.offset, seed);
        EXPECT_EQ(deck, expected);
        EXPECT_EQ(seed, c.seedAfter);
    }
}

// The fourth argument caps the attempts; with every attempt refused the return equals that cap,
// yet the deck still holds the last full 30 distinct cards and the classic name rather than being
// cleared.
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
