// The card catalogue: the values the rules depend on, the empty record, the groups
// and names, and the composed description texts (the four worked examples exactly,
// and the form every other text must keep to be a valid set of translation keys).
#include "duel/CardCatalogue.h"
#include "duel/CardTexts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace dm {
namespace {

// One expected catalogue record, with fields in the same order as the column header of the table
// below so each brace row lines up with it; the short names (aiBounce, early, late, from, to,
// minD, maxD) map to the longer TCardInfo fields in the checks that follow.
struct TCardRow {
    CardId id;
    std::string_view name;
    std::int32_t element, cost, attack, life, abilityCost;
    std::int32_t attacksAll, needsTarget, targetSide, abilityNeedsTarget, choosesFromDeck;
    std::int32_t notOpening, coreCard, onlineOnly, mentalPower, aiBonus, aiBounce;
    std::int32_t early, late, from, to, minD, maxD;
};

// Checks nineteen sample ids spread over the table, chosen to cover creatures with a negative
// printed attack (29, 37, 144), spells with attack and life 0, cards with an ability cost,
// onlineOnly cards (216, 224) and genFrom -1 (13, 107, 144).
TEST(Catalogue, HoldsTheValuesTheRulesUse) {
    // clang-format off
    const TCardRow rows[] = {
        // id  name                      el  cost atk life ab  A  T side t  D  o  k  N  mental ai bounce early late from to minD maxD
        {1,   "^Fire Spirit^",           1,  1,   4,  9,  0,  0, 0, 0,  0, 0, 0, 0, 0, 30,  0,  0,  11, 4,  0,  7,  0, 4},
        {4,   "^Wall of Fire^",          1,  2,   0,  24, 0,  0, 0, 0,  0, 0, 1, 0, 0, 15,  0,  4,  5,  5,  2,  10, 0, 0},
        {12,  "^Griffon^",               3,  2,   3,  10, 0,  0, 0, 0,  0, 0, 1, 0, 0, 15,  0,  5,  6,  8,  0,  5,  0, 0},
        {13,  "^Priest of Air^",         3,  5,   4,  14, 0,  0, 0, 0,  0, 0, 0, 0, 0, 150, 0,  0,  12, 7,  -1, 9,  0, 0},
        {15,  "^Hypnosis^",              3,  3,   0,  0,  0,  0, 1, 1,  0, 0, 1, 0, 0, 5,   0,  0,  4,  12, 0,  15, 0, 0},
        {18,  "^Forest Sprite^",         4,  3,   1,  18, 3,  1, 0, 0,  0, 0, 0, 0, 0, 5,   1,  0,  10, 8,  3,  8,  0, 0},
        {29,  "^Fire Elemental^",        1,  6,   -1, 20, 0,  0, 0, 0,  0, 0, 0, 0, 0, 45,  0,  0,  6,  15, 0,  10, 0, 0},
        {37,  "^Elven Lord^",            4,  5,   -2, 24, 3,  0, 0, 0,  1, 0, 0, 1, 0, 30,  1,  0,  7,  11, 0,  7,  0, 0},
        {83,  "^Titan^",                 3,  8,   7,  30, 0,  0, 0, 0,  0, 0, 0, 0, 0, 10,  0,  5,  1,  12, 0,  11, 0, 0},
        {107, "^Mind Master^",           2,  6,   5,  25, 4,  0, 0, 0,  0, 1, 0, 1, 0, 200, 5,  0,  10, 20, -1, 12, 0, 0},
        {117, "^Hammer of Ancients^",    1,  4,   0,  0,  0,  0, 1, 1,  0, 0, 0, 1, 0, 10,  0,  0,  1,  70, 0,  40, 0, 0},
        {137, "^Blood Ritual^",          1,  4,   0,  0,  0,  0, 1, 2,  0, 0, 1, 0, 0, 90,  0,  0,  12, 15, 0,  4,  0, 0},
        {144, "^Dwarven Soldier^",       4,  5,   -3, 24, 4,  0, 0, 0,  0, 1, 0, 0, 0, 50,  1,  0,  10, 10, -1, 1,  0, 0},
        {147, "^Wall of Eternal Ice^",   2,  6,   0,  75, 2,  0, 0, 0,  0, 0, 0, 0, 0, 100, 1,  0,  1,  12, 0,  10, 0, 0},
        {186, "^Dragon^",                1,  9,   8,  40, 0,  0, 0, 0,  0, 0, 0, 0, 0, 275, 5,  0,  7,  25, 1,  11, 0, 0},
        {205, "^Spirit of the Coast^",   2,  0,   2,  7,  2,  0, 0, 0,  0, 0, 0, 0, 0, 90,  0,  0,  15, 11, 1,  8,  0, 0},
        {212, "^Ritual of Life^",        4,  0,   0,  0,  0,  0, 0, 0,  0, 0, 0, 0, 0, 125, 0,  0,  12, 12, 1,  5,  0, 0},
        {216, "^Siren^",                 2,  1,   3,  9,  1,  0, 0, 0,  1, 0, 0, 0, 1, 120, 1,  0,  14, 8,  1,  6,  0, 0},
        {224, "^Ritual of Empowerment^", 4,  4,   0,  0,  0,  0, 1, 0,  0, 0, 0, 0, 1, 80,  0,  0,  11, 11, 1,  5,  0, 0},
    };
    // clang-format on
    for (const TCardRow& r : rows) {
        // Tags every failure in this iteration with the card id, so a mismatch names its row.
        SCOPED_TRACE(r.id);
        // The record is held by reference, so the catalogue has to return a record that stays
        // valid while the checks run.
        const TCardInfo& c = CardInfo(r.id);
        EXPECT_EQ(c.id, r.id);
        // Names keep their caret markers, so the comparison includes them.
        EXPECT_EQ(c.name, r.name);
        EXPECT_EQ(c.element, r.element);
        EXPECT_EQ(c.cost, r.cost);
        EXPECT_EQ(c.attack, r.attack);
        EXPECT_EQ(c.life, r.life);
        EXPECT_EQ(c.abilityCost, r.abilityCost);
        EXPECT_EQ(c.attacksAll, r.attacksAll);
        EXPECT_EQ(c.needsTarget, r.needsTarget);
        EXPECT_EQ(c.targetSide, r.targetSide);
        EXPECT_EQ(c.abilityNeedsTarget, r.abilityNeedsTarget);
        EXPECT_EQ(c.choosesFromDeck, r.choosesFromDeck);
        EXPECT_EQ(c.notOpening, r.notOpening);
        EXPECT_EQ(c.coreCard, r.coreCard);
        EXPECT_EQ(c.onlineOnly, r.onlineOnly);
        EXPECT_EQ(c.mentalPower, r.mentalPower);
        EXPECT_EQ(c.aiBonus, r.aiBonus);
        EXPECT_EQ(c.aiBounceValue, r.aiBounce);
        EXPECT_EQ(c.genEarlyWeight, r.early);
        EXPECT_EQ(c.genLateWeight, r.late);
        EXPECT_EQ(c.genFrom, r.from);
        EXPECT_EQ(c.genTo, r.to);
        EXPECT_EQ(c.genMinDistance, r.minD);
        EXPECT_EQ(c.genMaxDistance, r.maxD);
        // reserved has no column in the rows; every sampled record must hold 0 there.
        EXPECT_EQ(c.reserved, 0);
    }
}

// Walks every id from 1 to kCardCount and checks totals over the whole table, so adding, removing
// or retyping a single card changes at least one of these counts.
TEST(Catalogue, CountsAcrossTheWholeTable) {
    int spells = 0, abilities = 0, onlineOnly = 0, bounce = 0, excluded = 0;
    for (CardId id = 1; id <= kCardCount; ++id) {
        const TCardInfo& c = CardInfo(id);
        // The table is indexed by id, so record n must carry id n.
        EXPECT_EQ(c.id, id);
        EXPECT_GE(c.element, 1);
        EXPECT_LE(c.element, 4);
        // Exactly one of IsCreature and IsSpell holds for each real id; streaming id names the
        // card on failure.
        EXPECT_TRUE(IsCreature(id) != IsSpell(id)) << id;
        // Each bool adds as 0 or 1.
        spells += IsSpell(id);
        abilities += c.abilityCost > 0;
        onlineOnly += c.onlineOnly;
        bounce += c.aiBounceValue != 0;
        // A genFrom of -1 is counted separately; the classic deck rules refuse these cards.
        excluded += c.genFrom == -1;
        if (c.onlineOnly) {
            // Every onlineOnly card sits at id 213 or above.
            EXPECT_GE(id, 213);
        }
        if (IsSpell(id)) {
            // A spell keeps printed attack 0, as the sample rows for 15, 117, 137 and 224 show.
            EXPECT_EQ(c.attack, 0) << id;
        }
    }
    EXPECT_EQ(spells, 82);
    EXPECT_EQ(abilities, 58);
    EXPECT_EQ(onlineOnly, 12);
    EXPECT_EQ(bounce, 4);
    EXPECT_EQ(excluded, 27);
}

// Id 0 and ids outside the table all yield the same empty record instead of failing: id 0, empty
// name and description, zero element, cost and life, and no kind or wall.
TEST(Catalogue, EmptyRecordForNoCardAndUnknownIds) {
    for (const CardId id : {CardId{0}, CardId{225}, CardId{65535}}) {
        const TCardInfo& c = CardInfo(id);
        EXPECT_EQ(c.id, 0);
        EXPECT_TRUE(c.name.empty());
        EXPECT_TRUE(c.description.empty());
        EXPECT_EQ(c.element, 0);
        EXPECT_EQ(c.cost, 0);
        EXPECT_EQ(c.life, 0);
        EXPECT_FALSE(IsCreature(id));
        EXPECT_FALSE(IsSpell(id));
        EXPECT_FALSE(IsWall(id));
    }
}

// Each group pairs a predicate with its expected size, one id that must pass and one that must
// fail.
TEST(Catalogue, Groups) {
    struct TGroup {
        const char* name;
        bool (*test)(CardId);
        std::size_t size;
        CardId member, outsider;
    };
    const TGroup groups[] = {
        {"ritual", IsRitual, 14, 224, 6},
        {"elf", IsElf, 15, 211, 143},
        {"orc", IsOrc, 5, 213, 39},
        {"faerie", IsFaerie, 15, 220, 174 + 1},
        {"elemental", IsElemental, 5, 158, 207},
        {"dwarf", IsDwarf, 5, 145, 146},
        {"merfolk", IsMerfolk, 12, 188, 187},
        {"hamster", IsHamster, 2, 199, 200},
        {"wall", IsWall, 14, 185, 117},
    };
    for (const TGroup& g : groups) {
        SCOPED_TRACE(g.name);
        std::size_t size = 0;
        // Scanning from 0 to one past kCardCount also shows that no predicate accepts the no-card
        // id 0 or the first id beyond the table.
        for (CardId id = 0; id <= kCardCount + 1; ++id) size += g.test(id);
        EXPECT_EQ(size, g.size);
        EXPECT_TRUE(g.test(g.member));
        EXPECT_FALSE(g.test(g.outsider));
    }
    // A wall is a creature of printed attack 0; a power-attack creature is not one.
    EXPECT_TRUE(IsWall(74));
    EXPECT_FALSE(IsWall(29));
    EXPECT_FALSE(IsWall(3));
}

TEST(Catalogue, Names) {
    // Element 0 has a name of its own; indexes past either end (5, -1), league 0 and title 6 give
    // an empty string rather than failing.
    EXPECT_EQ(ElementName(0), "^Vyrean^");
    EXPECT_EQ(ElementName(1), "^Fire^");
    EXPECT_EQ(ElementName(4), "^Earth^");
    EXPECT_EQ(ElementName(5), "");
    EXPECT_EQ(ElementName(-1), "");
    EXPECT_EQ(LeagueName(1), "^Starting league^");
    EXPECT_EQ(LeagueName(3), "^Major league^");
    EXPECT_EQ(LeagueName(0), "");
    EXPECT_EQ(PlayerTitle(1), "^Novice mage^");
    EXPECT_EQ(PlayerTitle(2), "^Advanced mage^");
    EXPECT_EQ(PlayerTitle(3), "^Expert mage^");
    EXPECT_EQ(PlayerTitle(4), "^Master mage^");
    EXPECT_EQ(PlayerTitle(5), "^Archmage^");
    EXPECT_EQ(PlayerTitle(6), "");
    // Only these two are checked here; other card names are covered by the sample table.
    EXPECT_EQ(CardInfo(198).name, "^Lightning strike^");
    EXPECT_EQ(CardInfo(185).name, "^Goblin's Watchtower^");
}

// Fixes the composed text for four cards: a creature with a plain attack (1), a creature whose
// attack text replaces the number and that has an ability (37), a spell (44), and a spell whose
// effect holds a doubled tilde (117).
TEST(CardDescriptions, WorkedExamplesComeOutExactly) {
    EXPECT_EQ(
        CardInfo(1).description,
        "^Fire creature^, ^cost^ 1~^Attack^ 4, ^life^ 9~^When Fire Spirit is summoned~it deals 2 damage to "
        "owner^.");
    EXPECT_EQ(CardInfo(37).description,
              "^Earth creature^, ^cost^ 5~^Attack is equal 2 plus number of~the owner's creatures^, ^life^ "
              "24~^Ability^ (^cost^ 3)~^Summons 3/9 Elven warrior to the target slot^.");
    EXPECT_EQ(
        CardInfo(44).description,
        "^Fire spell^, ^cost^ 6~^Deals (4+vyrean power) damage~to target opponent's creature~and to the "
        "opponent^.");
    EXPECT_EQ(
        CardInfo(117).description,
        "^Fire spell^, ^cost^ 4~^Deals 5 damage to the opponent's target creature~~Whenever a player casts "
        "the Hammer of Ancients~it's left in the caster's hand^.");
}

// Every text must parse as the marked form: kind and cost, attack and life for a
// creature, the effect, and the ability exactly when the card has one.
TEST(CardDescriptions, EveryCardHasAWellFormedText) {
    // Checks the shape of every description against the separate pieces CardText returns for the
    // same id.
    for (CardId id = 1; id <= kCardCount; ++id) {
        SCOPED_TRACE(id);
        const TCardInfo& c = CardInfo(id);
        const TCardText& t = CardText(id);
        const std::string d(c.description);
        // ElementName gives a marked key such as "^Fire^"; substr(1, size - 2) strips the two
        // carets, so for card 1 head becomes "^Fire creature^, ^cost^ 1".
        const std::string element(ElementName(c.element).substr(1, ElementName(c.element).size() - 2));
        const std::string head =
            "^" + element + (IsCreature(id) ? " creature" : " spell") + "^, ^cost^ " + std::to_string(c.cost);
        // rfind(head, 0) can only match at position 0, so it is a starts-with test.
        EXPECT_EQ(d.rfind(head, 0), 0u) << d;
        // An even number of carets means every key that opens also closes.
        EXPECT_EQ(std::count(d.begin(), d.end(), '^') % 2, 0) << d;
        // Each piece is the raw key text, without carets and without three tildes in a row; any
        // non-empty piece must appear in the description wrapped in one pair of carets.
        for (const std::string_view piece : {t.attack, t.effect, t.ability}) {
            EXPECT_EQ(piece.find('^'), std::string_view::npos);
            EXPECT_EQ(piece.find("~~~"), std::string_view::npos);
            if (!piece.empty()) {
                const std::string marked = std::string(1, '^').append(piece).append(1, '^');
                EXPECT_NE(d.find(marked), std::string::npos);
            }
        }
        // An ability text exists exactly when abilityCost is above 0; its cost then appears in the
        // fixed form, e.g. "~^Ability^ (^cost^ 3)~" for card 37.
        EXPECT_EQ(!t.ability.empty(), c.abilityCost > 0) << d;
        if (c.abilityCost > 0) {
            EXPECT_NE(d.find("~^Ability^ (^cost^ " + std::to_string(c.abilityCost) + ")~"),
                      std::string::npos);
        }
        // Spells need an effect and never carry the life part.
        if (IsSpell(id)) {
            EXPECT_FALSE(t.effect.empty());
            EXPECT_EQ(d.find(", ^life^"), std::string::npos);
        } else {
            // Every creature has a rule of its own; none is plain.
            EXPECT_FALSE(t.effect.empty() && t.ability.empty() && t.attack.empty());
            // A creature has attack text exactly when its printed attack is negative (card 37,
            // attack -2); otherwise the number is written out, e.g. "~^Attack^ 4, " for card 1.
            EXPECT_EQ(!t.attack.empty(), c.attack < 0) << d;
            if (c.attack >= 0) {
                EXPECT_NE(d.find("~^Attack^ " + std::to_string(c.attack) + ", "), std::string::npos);
            }
            EXPECT_NE(d.find(", ^life^ " + std::to_string(c.life)), std::string::npos);
        }
        // Every description ends with a full stop, outside the last key.
        EXPECT_EQ(d.back(), '.');
    }
}

} // namespace
} // namespace dm
