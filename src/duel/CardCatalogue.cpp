// The card catalogue's data: one row per card, in the order of the card ids, and
// the routines that look cards up. The table is built once, on first use, from
// the rows below and the texts of CardTexts.cpp.
#include "duel/CardCatalogue.h"

#include "duel/CardTexts.h"

#include <algorithm>
#include <string>

namespace dm {
namespace {

// These markers go in the attack column in place of a number, and FromRow copies them into attack
// unchanged. kPower is used by the elementals and Elf Mystic, kLord by Elven Lord, and kDwarf by
// Dwarven Soldier.
constexpr std::int32_t kPower = kAttackIsPower;
constexpr std::int32_t kLord = kAttackLordRule;
constexpr std::int32_t kDwarf = kAttackDwarfRule;

// One row of the catalogue. Flags: A attacks all; T, T-, T+ needs a target (any,
// opponent's, own creature); t the ability needs a target; D chooses from the deck;
// o not an opening play; k core card; N online only.
struct TRow {
    // The card id, which is also the index into every table Catalogue builds. Rows run through ids
    // 1..kCardCount in order. The static_assert checks only the row count, so a repeated id would
    // overwrite the earlier entry and leave another index without info or name.
    CardId id;
    // Catalogue wraps the name in ^ markers when building, so "Fire Spirit" becomes "^Fire
    // Spirit^", the form of the other shown texts in these files.
    std::string_view name; // shown name, without markers
    // cost is the printed cost; EffectiveCost treats a negative one as 0. A creature with attack 0
    // is a wall for IsWall. abilityCost 0 means no ability, and CanUseAbility refuses such a
    // creature outright.
    std::int32_t element, cost, attack, life, abilityCost;
    // Space-separated tokens, matched whole and case-sensitively by HasFlag. So "t" (ability
    // target) never matches "T", and "T-" never counts as "T". Token order does not matter: "T- o
    // k" sets needsTarget, targetSide opponent, notOpening and coreCard.
    std::string_view flags;
    // FromRow copies these into mentalPower, aiBonus, genEarlyWeight, genLateWeight, genFrom,
    // genTo, genMinDistance and genMaxDistance. This file reads them nowhere else.
    std::int32_t mentalPower, aiBonus, early, late, from, to, minDistance, maxDistance;
};

// clang-format off
constexpr TRow kRows[] = {
//   id   name                     element cost atk     life abil flags     mental ai  early late from to  minD maxD
    {1,   "Fire Spirit",           kFire,  1,   4,      9,   0,   "",       30,    0,  11,   4,   0,   7,  0,   4},
    {2,   "Orc Soldier",           kFire,  2,   4,      16,  0,   "",       5,     0,  10,   6,   2,   8,  0,   9},
    {3,   "Wild Ritual",           kEarth, 2,   0,      0,   0,   "",       30,    0,  11,   3,   0,   8,  0,   5},
    {4,   "Wall of Fire",          kFire,  2,   0,      24,  0,   "o",      15,    0,  5,    5,   2,   10, 0,   0},
    {5,   "Minotaur",              kFire,  4,   5,      15,  0,   "",       25,    0,  8,    11,  1,   6,  0,   0},
    {6,   "Cure",                  kEarth, 1,   0,      0,   0,   "",       45,    0,  12,   12,  0,   1,  0,   0},
    {7,   "Merfolk Shaman",        kWater, 2,   1,      8,   0,   "",       110,   0,  20,   5,   1,   6,  0,   0},
    {8,   "Sea Sprite",            kWater, 3,   6,      22,  0,   "",       25,    -1, 11,   8,   0,   8,  0,   0},
    {9,   "Ocean Master",          kWater, 6,   4,      28,  0,   "",       155,   1,  6,    15,  0,   9,  7,   0},
    {10,  "Ice Guard",             kWater, 4,   3,      20,  0,   "",       15,    0,  8,    8,   0,   1,  0,   0},
    {11,  "Faerie Apprentice",     kAir,   1,   3,      8,   0,   "",       5,     0,  12,   4,   0,   5,  0,   8},
    {12,  "Griffon",               kAir,   2,   3,      10,  0,   "o",      15,    0,  6,    8,   0,   5,  0,   0},
    {13,  "Priest of Air",         kAir,   5,   4,      14,  0,   "",       150,   0,  12,   7,   -1,  9,  0,   0},
    {14,  "Wyvern",                kAir,   3,   4,      12,  0,   "",       50,    0,  12,   10,  3,   10, 0,   0},
    {15,  "Hypnosis",              kAir,   3,   0,      0,   0,   "T- o",   5,     0,  4,    12,  0,   15, 0,   0},
    {16,  "Elf Healer",            kEarth, 1,   2,      11,  2,   "",       10,    1,  10,   6,   0,   7,  0,   0},
    {17,  "Healing Ritual",        kEarth, 2,   0,      0,   0,   "T o",    15,    0,  6,    11,  0,   12, 0,   0},
    {18,  "Forest Sprite",         kEarth, 3,   1,      18,  3,   "A",      5,     1,  10,   8,   3,   8,  0,   0},
    {19,  "Nature Ritual",         kEarth, 1,   0,      0,   0,   "o",      5,     0,  4,    5,   0,   6,  0,   0},
    {20,  "Elf Hermit",            kEarth, 3,   3,      16,  0,   "",       190,   1,  9,    9,   0,   1,  0,   0},
    {21,  "Cave Troll",            kEarth, 5,   4,      20,  0,   "",       65,    3,  11,   16,  0,   8,  0,   0},
    {22,  "Inquisitor",            kAir,   5,   3,      10,  0,   "",       50,    0,  8,    14,  0,   7,  0,   0},
    {23,  "Giant Turtle",          kWater, 4,   3,      15,  0,   "",       135,   3,  13,   15,  0,   6,  0,   0},
    {24,  "Wall of Peace",         kEarth, 4,   0,      16,  0,   "",       170,   3,  8,    5,   3,   10, 0,   0},
    {25,  "Wall of Knowledge",     kAir,   5,   0,      15,  0,   "k",      60,    0,  6,    15,  0,   12, 0,   0},
    {26,  "Wall of Blood",         kFire,  6,   0,      15,  0,   "k",      100,   6,  10,   16,  0,   7,  0,   0},
    {27,  "Fire Bolt",             kFire,  1,   0,      0,   0,   "T o",    5,     0,  6,    4,   0,   6,  0,   7},
    {28,  "Fire Ball",             kFire,  5,   0,      0,   0,   "",       10,    0,  5,    13,  0,   10, 0,   0},
    {29,  "Fire Elemental",        kFire,  6,   kPower, 20,  0,   "",       45,    0,  6,    15,  0,   10, 0,   0},
    {30,  "Materialize",           kWater, 4,   0,      0,   0,   "D k",    20,    0,  7,    14,  0,   10, 0,   0},
    {31,  "Water Elemental",       kWater, 8,   kPower, 28,  0,   "",       70,    0,  6,    15,  0,   10, 0,   0},
    {32,  "Ice Golem",             kWater, 4,   4,      28,  0,   "",       20,    0,  8,    9,   0,   5,  0,   0},
    {33,  "Earth Elemental",       kEarth, 7,   kPower, 50,  0,   "",       80,    0,  6,    14,  0,   10, 0,   0},
    {34,  "Stone Golem",           kEarth, 5,   6,      25,  0,   "",       45,    1,  10,   14,  0,   6,  0,   0},
    {35,  "Ball of Lightning",     kAir,   4,   0,      0,   0,   "o",      80,    0,  4,    18,  0,   16, 0,   10},
    {36,  "Vyrean Wind",           kAir,   4,   0,      0,   0,   "T",      25,    0,  7,    10,  0,   8,  0,   0},
    {37,  "Elven Lord",            kEarth, 5,   kLord,  24,  3,   "t k",    30,    1,  7,    11,  0,   7,  0,   0},
    {38,  "Elven Cavalry",         kEarth, 4,   2,      20,  0,   "",       25,    1,  9,    12,  0,   6,  0,   0},
    {39,  "Ogre Soldier",          kFire,  2,   5,      15,  0,   "",       120,   -1, 17,   5,   0,   6,  0,   0},
    {40,  "Wrath of Nature",       kEarth, 1,   0,      0,   0,   "o",      75,    0,  4,    8,   0,   6,  0,   0},
    {41,  "Phantom Warrior",       kAir,   1,   2,      6,   0,   "o",      150,   0,  15,   13,  0,   6,  0,   0},
    {42,  "Phantom Beast",         kAir,   4,   4,      12,  0,   "k",      35,    0,  9,    15,  0,   8,  0,   0},
    {43,  "Goblin Shaman",         kFire,  1,   3,      8,   0,   "o",      250,   1,  14,   6,   0,   5,  0,   8},
    {44,  "Plasma Bolt",           kFire,  6,   0,      0,   0,   "T-",     55,    0,  4,    20,  0,   14, 0,   4},
    {45,  "Cursed Rain",           kFire,  4,   0,      0,   0,   "o",      40,    0,  4,    6,   0,   4,  0,   0},
    {46,  "Faerie Archer",         kAir,   2,   3,      12,  0,   "",       70,    1,  14,   8,   -1,  6,  0,   0},
    {47,  "Acidic Wall",           kWater, 3,   0,      18,  0,   "k",      20,    2,  13,   7,   3,   6,  0,   0},
    {48,  "Storm Drake",           kWater, 3,   3,      15,  0,   "A",      30,    -1, 9,    10,  0,   3,  0,   0},
    {49,  "Inferno",               kFire,  8,   0,      0,   0,   "",       80,    0,  1,    27,  0,   18, 0,   6},
    {50,  "Justice",               kWater, 3,   0,      0,   0,   "o",      5,     0,  3,    12,  0,   9,  0,   0},
    {51,  "Vyrean Bolt",           kAir,   1,   0,      0,   0,   "T o",    20,    0,  8,    11,  0,   10, 0,   0},
    {52,  "Stone Rain",            kEarth, 5,   0,      0,   0,   "k",      70,    0,  9,    16,  5,   13, 0,   4},
    {53,  "Meditation",            kWater, 1,   0,      0,   0,   "",       200,   0,  20,   1,   0,   8,  0,   5},
    {54,  "Forest Snake",          kEarth, 2,   3,      15,  1,   "t",      15,    1,  11,   6,   1,   7,  0,   0},
    {55,  "Vyrean Burn",           kFire,  1,   0,      0,   0,   "o",      20,    0,  6,    6,   -1,  1,  0,   0},
    {56,  "Orc Chieftain",         kFire,  3,   3,      13,  0,   "",       30,    0,  12,   10,  3,   10, 0,   0},
    {57,  "Lightning Storm",       kAir,   3,   0,      0,   0,   "o",      5,     0,  7,    7,   -1,  1,  0,   0},
    {58,  "Chain Lightning",       kAir,   6,   0,      0,   0,   "",       60,    0,  5,    16,  0,   13, 0,   7},
    {59,  "Avenging Druid",        kEarth, 3,   4,      14,  1,   "t",      35,    1,  10,   11,  0,   6,  0,   0},
    {60,  "Elf Mystic",            kEarth, 5,   kPower, 24,  0,   "",       200,   4,  12,   13,  0,   6,  0,   0},
    {61,  "Lord of Pain",          kFire,  5,   6,      30,  0,   "",       180,   0,  10,   14,  0,   7,  0,   0},
    {62,  "Curse",                 kFire,  4,   0,      0,   0,   "",       145,   0,  14,   14,  0,   1,  0,   0},
    {63,  "Elf Armorer",           kEarth, 2,   2,      9,   0,   "",       10,    2,  9,    6,   1,   7,  0,   0},
    {64,  "Elf Defender",          kEarth, 2,   3,      9,   0,   "",       65,    1,  10,   5,   1,   6,  0,   0},
    {65,  "Stone Ritual",          kEarth, 4,   0,      0,   0,   "",       160,   0,  12,   12,  2,   6,  0,   0},
    {66,  "Rune of Vyrean Fire",   kFire,  1,   0,      0,   0,   "T o",    50,    0,  14,   8,   0,   5,  0,   0},
    {67,  "Rune of Burning Fire",  kFire,  3,   0,      0,   0,   "T k",    40,    0,  12,   10,  0,   7,  0,   0},
    {68,  "Rune of Eternal Fire",  kFire,  4,   0,      0,   0,   "T",      25,    0,  6,    12,  0,   6,  0,   0},
    {69,  "Elven Ritual",          kEarth, 1,   0,      0,   0,   "o",      300,   0,  13,   1,   0,   7,  0,   6},
    {70,  "Merfolk Spellbreaker",  kWater, 5,   4,      13,  0,   "",       90,    4,  8,    15,  0,   7,  0,   0},
    {71,  "Ice Elemental",         kWater, 7,   kPower, 32,  0,   "",       15,    -1, 1,    16,  0,   13, 0,   0},
    {72,  "Vyrean Chaneller",      kWater, 2,   1,      14,  0,   "",       30,    1,  15,   7,   1,   6,  0,   0},
    {73,  "Vyrean Analysis",       kWater, 4,   0,      0,   0,   "",       30,    0,  9,    9,   0,   1,  0,   0},
    {74,  "Wall of Reflection",    kWater, 3,   0,      25,  1,   "t k",    20,    1,  10,   9,   1,   8,  0,   0},
    {75,  "Merfolk Trapper",       kWater, 3,   4,      12,  0,   "",       5,     3,  8,    8,   0,   1,  0,   0},
    {76,  "Acidic Drake",          kWater, 5,   2,      15,  0,   "A",      25,    2,  8,    11,  0,   5,  0,   0},
    {77,  "Deep Meditation",       kWater, 4,   0,      0,   0,   "",       100,   0,  14,   6,   3,   16, 0,   0},
    {78,  "Storm Ritual",          kWater, 3,   0,      0,   0,   "",       5,     0,  8,    8,   0,   1,  0,   0},
    {79,  "Master Healer",         kEarth, 4,   1,      18,  2,   "t k",    25,    4,  8,    15,  0,   10, 0,   0},
    {80,  "Natural Hunger",        kEarth, 1,   0,      0,   0,   "o",      200,   0,  5,    12,  0,   8,  0,   0},
    {81,  "Faerie Lord",           kAir,   6,   6,      20,  0,   "k",      120,   2,  6,    20,  0,   9,  0,   0},
    {82,  "Faerie Mage",           kAir,   3,   3,      14,  0,   "k",      225,   3,  15,   15,  3,   8,  0,   0},
    {83,  "Titan",                 kAir,   8,   7,      30,  0,   "",       10,    0,  1,    12,  0,   11, 0,   0},
    {84,  "Faerie Assassin",       kAir,   4,   3,      14,  0,   "",       15,    0,  6,    8,   0,   8,  0,   0},
    {85,  "Wall of Lightnings",    kAir,   2,   0,      18,  0,   "",       25,    2,  11,   7,   1,   6,  0,   7},
    {86,  "Wind of Command",       kAir,   4,   0,      0,   0,   "T k",    40,    0,  14,   14,  4,   5,  0,   0},
    {87,  "Forbidden Knowledge",   kAir,   2,   0,      0,   0,   "o",      225,   0,  12,   20,  0,   10, 0,   0},
    {88,  "Refilled Memory",       kAir,   3,   0,      0,   0,   "o k",    150,   0,  6,    15,  0,   9,  0,   0},
    {89,  "Fire Spikes",           kFire,  2,   0,      0,   0,   "o",      25,    0,  5,    10,  0,   8,  0,   0},
    {90,  "Faerie Sage",           kAir,   6,   2,      15,  0,   "k",      35,    5,  6,    18,  0,   8,  0,   0},
    {91,  "Wasting Winds",         kAir,   4,   0,      0,   0,   "",       45,    0,  1,    7,   0,   10, 0,   0},
    {92,  "Elf Wanderer",          kEarth, 3,   4,      15,  1,   "",       80,    1,  11,   11,  0,   5,  0,   0},
    {93,  "Wall of Ice",           kWater, 1,   0,      10,  0,   "o",      60,    0,  10,   10,  0,   1,  0,   0},
    {94,  "Vyrean Collapse",       kWater, 8,   0,      0,   0,   "k",      25,    0,  1,    16,  0,   11, 0,   0},
    {95,  "Burning Ritual",        kFire,  3,   0,      0,   0,   "",       70,    0,  13,   7,   0,   7,  0,   0},
    {96,  "Memory Burn",           kFire,  7,   0,      0,   0,   "",       95,    0,  4,    14,  1,   9,  5,   0},
    {97,  "Drain Power",           kFire,  5,   0,      0,   0,   "",       80,    0,  8,    12,  1,   9,  0,   0},
    {98,  "Dark Priest",           kFire,  4,   2,      10,  0,   "k",      85,    0,  14,   12,  0,   8,  0,   0},
    {99,  "Duplicated Matrix",     kWater, 2,   0,      0,   0,   "D k",    150,   0,  11,   16,  0,   10, 0,   0},
    {100, "Vyrean Search",         kWater, 6,   0,      0,   0,   "D k",    40,    0,  1,    13,  0,   13, 0,   8},
    {101, "Master of the Wind",    kAir,   2,   2,      10,  2,   "t k",    30,    1,  11,   11,  0,   7,  0,   0},
    {102, "Wind of Conquer",       kAir,   7,   0,      0,   0,   "T",      30,    0,  1,    13,  0,   15, 0,   0},
    {103, "Faerie Windcrafter",    kAir,   3,   4,      12,  1,   "t k",    45,    2,  10,   10,  0,   1,  0,   0},
    {104, "Faerie Sparkcaster",    kAir,   1,   3,      6,   3,   "",       20,    1,  9,    11,  0,   9,  0,   0},
    {105, "Ritual of Wind",        kAir,   1,   0,      0,   0,   "T o",    10,    0,  9,    8,   0,   7,  0,   8},
    {106, "Phoenix",               kAir,   4,   5,      14,  0,   "",       40,    1,  7,    13,  0,   11, 0,   0},
    {107, "Mind Master",           kWater, 6,   5,      25,  4,   "D k",    200,   5,  10,   20,  -1,  12, 0,   0},
    {108, "Adept of Power",        kWater, 2,   3,      12,  1,   "t",      15,    0,  8,    8,   0,   5,  0,   0},
    {109, "Clone",                 kWater, 1,   0,      0,   0,   "T o k",  50,    0,  11,   11,  0,   5,  0,   0},
    {110, "Vyrean Judge",          kWater, 3,   2,      15,  2,   "",       35,    1,  8,    12,  0,   6,  0,   0},
    {111, "Merfolk Summoner",      kWater, 2,   2,      12,  9,   "t",      30,    1,  4,    15,  0,   15, 0,   9},
    {112, "Merfolk Hunter",        kWater, 3,   3,      12,  1,   "t",      45,    2,  11,   11,  0,   1,  0,   0},
    {113, "Mithril Golem",         kEarth, 7,   8,      32,  1,   "",       175,   1,  4,    18,  0,   8,  0,   0},
    {114, "Elven Priest",          kEarth, 2,   1,      12,  2,   "k",      75,    1,  12,   2,   2,   9,  0,   5},
    {115, "Elven Mage",            kEarth, 2,   3,      12,  2,   "k",      200,   4,  17,   12,  -1,  8,  0,   0},
    {116, "Armageddon",            kFire,  4,   0,      0,   0,   "",       200,   0,  15,   15,  1,   1,  7,   0},
    {117, "Hammer of Ancients",    kFire,  4,   0,      0,   0,   "T- k",   10,    0,  1,    70,  0,   40, 0,   0},
    {118, "Divine Justice",        kWater, 5,   0,      0,   0,   "T k",    35,    0,  12,   15,  0,   8,  0,   0},
    {119, "Faerie Dancer",         kAir,   2,   3,      12,  1,   "t",      60,    1,  9,    9,   0,   1,  0,   0},
    {120, "Will of Ancients",      kEarth, 4,   0,      0,   0,   "T k",    15,    0,  3,    25,  0,   40, 0,   0},
    {121, "Orc Shaman",            kFire,  1,   2,      8,   4,   "t k",    20,    2,  10,   12,  0,   7,  0,   0},
    {122, "Ogre Berserker",        kFire,  2,   4,      8,   2,   "",       45,    1,  9,    9,   0,   1,  0,   0},
    {123, "Runemaster",            kFire,  5,   5,      18,  3,   "t k",    25,    1,  8,    10,  1,   7,  0,   0},
    {124, "Elven Warrior",         kEarth, 1,   3,      9,   0,   "",       10,    0,  11,   4,   1,   10, 0,   8},
    {125, "Sword of Nature",       kEarth, 3,   0,      0,   0,   "T",      120,   0,  9,    9,   1,   1,  0,   0},
    {126, "Goblin Trapper",        kFire,  3,   4,      12,  0,   "",       35,    1,  10,   10,  0,   1,  0,   0},
    {127, "Goblin Witch",          kFire,  2,   4,      10,  0,   "",       160,   0,  12,   10,  1,   5,  0,   0},
    {128, "Salamander",            kFire,  6,   2,      36,  1,   "A t",    15,    1,  1,    12,  0,   14, 0,   0},
    {129, "Pure Knowledge",        kAir,   5,   0,      0,   0,   "k",      50,    0,  5,    15,  0,   10, 0,   0},
    {130, "Elven Archer",          kEarth, 2,   3,      10,  1,   "t",      15,    2,  12,   9,   0,   8,  0,   0},
    {131, "Elven King",            kEarth, 8,   5,      30,  3,   "D k",    70,    3,  5,    18,  0,   11, 0,   10},
    {132, "Call to Fittest",       kWater, 3,   0,      0,   0,   "D",      10,    0,  4,    11,  0,   9,  0,   0},
    {133, "Faerie Hypnotist",      kAir,   2,   3,      10,  3,   "t",      30,    1,  8,    12,  0,   10, 0,   0},
    {134, "Bargul",                kFire,  4,   4,      12,  0,   "",       200,   0,  12,   12,  1,   1,  8,   0},
    {135, "Wall of Silence",       kEarth, 2,   0,      10,  0,   "",       170,   1,  10,   10,  -1,  1,  0,   0},
    {136, "Faerie Skillmaster",    kAir,   3,   3,      12,  0,   "k",      100,   3,  12,   12,  -1,  1,  0,   0},
    {137, "Blood Ritual",          kFire,  4,   0,      0,   0,   "T+ o",   90,    0,  12,   15,  0,   4,  0,   0},
    {138, "Merfolk Elder",         kWater, 2,   1,      10,  2,   "k",      75,    2,  16,   7,   0,   7,  1,   0},
    {139, "Clay Golem",            kEarth, 2,   3,      15,  0,   "",       20,    1,  10,   9,   0,   8,  0,   0},
    {140, "Merfolk Scout",         kWater, 4,   4,      15,  0,   "",       25,    1,  8,    10,  0,   4,  0,   0},
    {141, "Dwarven Lord",          kEarth, 6,   6,      25,  2,   "D",      85,    3,  7,    12,  -1,  6,  0,   0},
    {142, "Dwarven Priest",        kEarth, 3,   4,      15,  6,   "D",      75,    1,  11,   11,  -1,  1,  0,   0},
    {143, "Dwarven Scout",         kEarth, 2,   2,      16,  4,   "D",      20,    1,  9,    9,   -1,  1,  0,   0},
    {144, "Dwarven Soldier",       kEarth, 5,   kDwarf, 24,  4,   "D",      50,    1,  10,   10,  -1,  1,  0,   0},
    {145, "Dwarven Crossbowmen",   kEarth, 4,   4,      15,  4,   "D",      125,   1,  11,   11,  -1,  1,  0,   0},
    {146, "Vyrean Guard",          kWater, 3,   1,      16,  0,   "",       250,   5,  15,   15,  0,   1,  0,   0},
    {147, "Wall of Eternal Ice",   kWater, 6,   0,      75,  2,   "",       100,   1,  1,    12,  0,   10, 0,   0},
    {148, "Merfolk Duplicator",    kWater, 3,   3,      14,  4,   "t k",    60,    3,  12,   15,  0,   10, 0,   7},
    {149, "United Mind",           kWater, 3,   0,      0,   0,   "",       110,   0,  8,    7,   0,   10, 0,   0},
    {150, "Final Sacrifice",       kWater, 4,   0,      0,   0,   "o",      110,   0,  9,    9,   0,   1,  0,   0},
    {151, "Bastion of Darkness",   kFire,  5,   0,      40,  2,   "t k",    30,    1,  10,   14,  0,   7,  0,   0},
    {152, "Efreet",                kFire,  8,   8,      30,  0,   "",       60,    0,  4,    20,  0,   12, 0,   0},
    {153, "Planar Burst",          kFire,  3,   0,      0,   0,   "",       200,   0,  14,   14,  1,   1,  6,   0},
    {154, "Slaying the Weakest",   kFire,  2,   0,      0,   0,   "T- o k", 100,   0,  13,   15,  0,   7,  0,   0},
    {155, "Amnesia",               kFire,  5,   0,      0,   0,   "",       55,    0,  12,   14,  1,   9,  0,   0},
    {156, "Call to Thunder",       kAir,   2,   0,      0,   0,   "o",      155,   0,  1,    20,  1,   12, 0,   8},
    {157, "Enslaving Wind",        kAir,   4,   0,      0,   0,   "T",      90,    0,  13,   13,  1,   8,  0,   0},
    {158, "Air Elemental",         kAir,   6,   kPower, 18,  0,   "k",      65,    0,  7,    16,  0,   10, 0,   0},
    {159, "Wall of Magic",         kAir,   3,   0,      15,  0,   "k",      95,    5,  11,   14,  0,   7,  0,   0},
    {160, "Seeker for Knowledge",  kAir,   2,   1,      14,  2,   "k",      90,    2,  9,    20,  -1,  10, 0,   0},
    {161, "Offering to Ridave",    kFire,  2,   0,      0,   0,   "T+ o k", 175,   0,  12,   12,  1,   1,  0,   0},
    {162, "Priest of Ridave",      kFire,  4,   3,      12,  2,   "t k",    70,    2,  12,   15,  0,   10, 0,   0},
    {163, "Rejuvenation",          kEarth, 6,   0,      0,   0,   "k",      45,    0,  4,    20,  1,   20, 0,   0},
    {164, "Wall of Revival",       kEarth, 3,   0,      12,  0,   "",       155,   5,  16,   9,   0,   10, 0,   0},
    {165, "Rescuing Ritual",       kAir,   1,   0,      0,   0,   "T+ o k", 160,   0,  9,    9,   1,   1,  0,   0},
    {166, "Power of Solitude",     kAir,   8,   0,      0,   0,   "k",      45,    0,  2,    15,  1,   25, 0,   0},
    {167, "Merfolk Powerkeeper",   kWater, 1,   2,      8,   0,   "",       50,    0,  12,   6,   0,   10, 0,   6},
    {168, "Merfolk Apostate",      kWater, 1,   2,      11,  1,   "k",      35,    1,  9,    12,  0,   12, 0,   0},
    {169, "Wrath of Ridave",       kFire,  9,   0,      0,   0,   "k",      60,    0,  2,    5,   25,  25, 0,   0},
    {170, "Emissary of Ridave",    kFire,  6,   8,      35,  1,   "t",      50,    0,  7,    18,  0,   12, 0,   0},
    {171, "Venomous Spider",       kEarth, 5,   3,      20,  1,   "t k",    25,    3,  10,   14,  0,   9,  0,   0},
    {172, "Polymorph",             kEarth, 1,   0,      0,   0,   "T o",    80,    0,  6,    8,   1,   25, 0,   0},
    {173, "Energy Bolt",           kAir,   1,   0,      0,   0,   "o",      35,    0,  4,    20,  1,   30, 0,   0},
    {174, "Faerie Peacekeeper",    kAir,   2,   1,      9,   0,   "",       75,    3,  16,   16,  -1,  1,  0,   0},
    {175, "Giant Toad",            kWater, 5,   5,      25,  0,   "",       40,    0,  6,    8,   -1,  10, 0,   0},
    {176, "Acidic Rain",           kWater, 3,   0,      0,   0,   "",       45,    0,  8,    16,  1,   18, 0,   0},
    {177, "Goblin Slinger",        kFire,  1,   3,      8,   1,   "",       75,    1,  12,   8,   0,   9,  0,   8},
    {178, "Goblin Researcher",     kFire,  3,   3,      13,  2,   "k",      65,    1,  8,    13,  0,   10, 0,   0},
    {179, "Merfolk Overlord",      kWater, 5,   4,      16,  0,   "",       70,    0,  12,   9,   1,   10, 0,   0},
    {180, "Hamster Mystic",        kEarth, 1,   1,      6,   0,   "",       100,   0,  14,   4,   1,   12, 0,   4},
    {181, "Halfling Settler",      kEarth, 3,   1,      5,   0,   "k",      125,   0,  5,    13,  -1,  13, 0,   0},
    {182, "Gifts of Sea",          kWater, 3,   0,      0,   0,   "D k",    300,   0,  12,   20,  -1,  1,  0,   0},
    {183, "Demonic Knowledge",     kAir,   1,   0,      0,   0,   "",       225,   0,  16,   15,  0,   8,  0,   0},
    {184, "Blowing the Trifle",    kAir,   2,   0,      0,   0,   "",       160,   0,  10,   10,  0,   8,  0,   0},
    {185, "Goblin's Watchtower",   kFire,  1,   0,      9,   0,   "",       85,    0,  13,   13,  -1,  1,  0,   0},
    {186, "Dragon",                kFire,  9,   8,      40,  0,   "",       275,   5,  7,    25,  1,   11, 0,   0},
    {187, "Keeper of the Coast",   kWater, 3,   3,      16,  1,   "",       40,    1,  9,    11,  1,   4,  0,   0},
    {188, "Merfolk Oracle",        kWater, 2,   2,      11,  0,   "",       200,   4,  17,   10,  1,   9,  0,   0},
    {189, "Winged Judge",          kAir,   2,   4,      12,  0,   "",       55,    1,  11,   7,   1,   11, 0,   0},
    {190, "Archangel",             kAir,   8,   6,      30,  2,   "t",      300,   1,  9,    18,  1,   10, 0,   0},
    {191, "Keeper of Nature",      kEarth, 3,   4,      18,  1,   "D",      140,   2,  15,   15,  -1,  1,  0,   0},
    {192, "Elven Oracle",          kEarth, 3,   4,      16,  1,   "",       250,   3,  16,   14,  1,   8,  0,   0},
    {193, "Bloody Hunter",         kFire,  3,   4,      10,  2,   "t k",    65,    2,  12,   15,  0,   7,  0,   0},
    {194, "Drain Life",            kFire,  1,   0,      0,   0,   "T- o",   35,    0,  8,    8,   1,   30, 0,   0},
    {195, "Whale Hunter",          kWater, 7,   6,      28,  5,   "t k",    40,    1,  5,    16,  0,   12, 0,   0},
    {196, "Steal Essence",         kWater, 1,   0,      0,   0,   "T- o",   65,    0,  15,   13,  1,   10, 0,   0},
    {197, "Faerie Tactician",      kAir,   3,   2,      14,  0,   "k",      25,    1,  11,   10,  0,   8,  0,   0},
    {198, "Lightning strike",      kAir,   2,   0,      0,   0,   "",       250,   0,  18,   14,  1,   10, 0,   0},
    {199, "Hamster Hunter",        kEarth, 1,   2,      7,   2,   "t k",    65,    2,  15,   12,  0,   12, 0,   0},
    {200, "Wrath of Hamsters",     kEarth, 1,   0,      0,   0,   "o",      40,    0,  10,   10,  1,   10, 0,   0},
    {201, "Lord of Flame",         kFire,  4,   5,      16,  0,   "k",      50,    2,  14,   14,  0,   12, 0,   0},
    {202, "Orcish Mage",           kFire,  2,   3,      12,  0,   "",       10,    1,  10,   8,   -1,  1,  0,   0},
    {203, "Test of Endurance",     kFire,  4,   0,      0,   0,   "",       50,    0,  10,   10,  1,   10, 0,   0},
    {204, "Lord of the Coast",     kWater, 4,   5,      16,  0,   "",       120,   5,  11,   12,  1,   6,  0,   0},
    {205, "Spirit of the Coast",   kWater, 0,   2,      7,   2,   "",       90,    0,  15,   11,  1,   8,  0,   0},
    {206, "Ritual of the Ocean",   kWater, 3,   0,      0,   0,   "",       25,    0,  11,   12,  1,   10, 0,   0},
    {207, "Lord of the Elements",  kAir,   4,   5,      16,  0,   "",       35,    2,  11,   12,  -1,  1,  0,   0},
    {208, "Power of Unity",        kAir,   3,   0,      0,   0,   "",       40,    0,  11,   12,  -1,  1,  0,   0},
    {209, "Winged Avenger",        kAir,   1,   3,      8,   0,   "",       55,    0,  11,   5,   1,   9,  0,   0},
    {210, "Lord of Nature",        kEarth, 4,   5,      16,  3,   "",       60,    2,  11,   12,  -1,  1,  0,   0},
    {211, "Dark Elf",              kEarth, 2,   3,      13,  0,   "",       30,    0,  11,   6,   2,   9,  0,   0},
    {212, "Ritual of Life",        kEarth, 0,   0,      0,   0,   "",       125,   0,  12,   12,  1,   5,  0,   0},
    {213, "Orc Battlemage",        kFire,  2,   4,      12,  3,   "t N",    35,    1,  11,   12,  -1,  1,  0,   0},
    {214, "Adept of Ridave",       kFire,  2,   3,      12,  1,   "t N",    60,    2,  13,   13,  -1,  1,  0,   0},
    {215, "Dark Servant",          kFire,  4,   5,      15,  0,   "N",      90,    0,  16,   9,   1,   6,  0,   0},
    {216, "Siren",                 kWater, 1,   3,      9,   1,   "t N",    120,   1,  14,   8,   1,   6,  0,   0},
    {217, "Merfolk Stormcaller",   kWater, 3,   3,      14,  0,   "N",      90,    0,  15,   13,  1,   6,  0,   0},
    {218, "Divine Favour",         kWater, 1,   0,      0,   0,   "T N",    25,    0,  10,   10,  1,   5,  0,   0},
    {219, "Faerie Oracle",         kAir,   1,   3,      9,   2,   "N",      75,    1,  12,   10,  1,   6,  0,   0},
    {220, "Faerie Ascetic",        kAir,   4,   3,      16,  0,   "N",      50,    2,  10,   12,  1,   6,  0,   0},
    {221, "Ritual of Elements",    kAir,   2,   0,      0,   0,   "N",      70,    0,  14,   14,  1,   5,  0,   0},
    {222, "Magic Rabbit",          kEarth, 1,   2,      7,   5,   "N",      40,    1,  10,   10,  -1,  6,  0,   0},
    {223, "Ancient Zubr",          kEarth, 4,   4,      25,  2,   "N",      50,    1,  11,   14,  1,   8,  0,   0},
    {224, "Ritual of Empowerment", kEarth, 4,   0,      0,   0,   "T N",    80,    0,  11,   11,  1,   5,  0,   0},
};
// clang-format on
static_assert(std::size(kRows) == kCardCount);

// aiBounceValue is 0 except for these creatures.
std::int32_t BounceValue(CardId id) {
    // aiBounceValue is keyed here by card id rather than stored in the rows. Any other id,
    // including 0 and out-of-range ids, gives 0. If these cards change id, the cases here must
    // follow kRows.
    switch (id) {
    case 4:
        return 4; // Wall of Fire
    case 12:
        return 5; // Griffon
    case 14:
        return 4; // Wyvern
    case 83:
        return 5; // Titan
    default:
        return 0;
    }
}

// Walks flags one token at a time, each token ending at the next space or at the end. Example:
// flags "T- o" with flag "o" first compares "T-" and fails, then "o" at position 3 and matches.
// Empty flags never enter the loop and give false. A doubled space yields an empty token, which
// matches only an empty flag.
bool HasFlag(std::string_view flags, std::string_view flag) {
    std::size_t at = 0;
    while (at < flags.size()) {
        // find returns npos when no space is left; min turns that into the end of flags, so the
        // last token is compared too.
        const std::size_t end = std::min(flags.find(' ', at), flags.size());
        if (flags.substr(at, end - at) == flag) return true;
        // Steps past the space. After the last token, at becomes size + 1 and the loop ends.
        at = end + 1;
    }
    return false;
}

// Everything built once for the card table. Each array has kCardCount + 1 entries so a card id
// indexes it directly, and entry 0 is never filled from a row. names and descriptions hold the
// marked texts that each card's name and description fields are set from.
struct TCatalogue {
    std::array<std::string, kCardCount + 1> names;
    std::array<std::string, kCardCount + 1> descriptions;
    // Value-initialised, so entry 0, and any id no row fills, keeps zeroed fields.
    std::array<TCardInfo, kCardCount + 1> cards{};
};

// Turns one row into card info, leaving name and description for Catalogue to set. Every flag
// field becomes exactly 1 or 0. Example: "T+ o k" gives needsTarget 1, targetSide kTargetOwn,
// notOpening 1, coreCard 1 and 0 for the other flags, while "t" alone gives only
// abilityNeedsTarget 1.
TCardInfo FromRow(const TRow& row) {
    TCardInfo c;
    c.id = row.id;
    c.element = row.element;
    c.cost = row.cost;
    c.attack = row.attack;
    c.life = row.life;
    c.aiBonus = row.aiBonus;
    c.attacksAll = HasFlag(row.flags, "A") ? 1 : 0;
    c.mentalPower = row.mentalPower;
    // Only ids 4, 12, 14 and 83 get a nonzero bounce value.
    c.aiBounceValue = BounceValue(row.id);
    c.notOpening = HasFlag(row.flags, "o") ? 1 : 0;
    c.coreCard = HasFlag(row.flags, "k") ? 1 : 0;
    // Any of T, T- or T+ makes the card need a target. The side is opponent for T-, own for T+,
    // and any for T or no target. If a row held both T- and T+, T- would win.
    const bool any = HasFlag(row.flags, "T");
    const bool theirs = HasFlag(row.flags, "T-");
    const bool own = HasFlag(row.flags, "T+");
    c.needsTarget = (any || theirs || own) ? 1 : 0;
    c.targetSide = theirs ? kTargetOpponent : own ? kTargetOwn : kTargetAny;
    // D is read for spells and creatures alike: IsValidCardTarget uses it for spells,
    // IsValidAbilityTarget and LegalActions use it for abilities.
    c.choosesFromDeck = HasFlag(row.flags, "D") ? 1 : 0;
    c.abilityCost = row.abilityCost;
    c.abilityNeedsTarget = HasFlag(row.flags, "t") ? 1 : 0;
    c.genEarlyWeight = row.early;
    c.genLateWeight = row.late;
    c.genFrom = row.from;
    c.genTo = row.to;
    c.genMinDistance = row.minDistance;
    c.genMaxDistance = row.maxDistance;
    // Only the last rows, ids 213..224, carry N; the table still holds them like every other card.
    c.onlineOnly = HasFlag(row.flags, "N") ? 1 : 0;
    return c;
}

// The lambda runs on the first call, as a function-local static, and every later call returns the
// same object. Names for every row are made first. Descriptions follow in a second pass over ids
// 1..kCardCount, built from each finished card info and its text from CardText.
const TCatalogue& Catalogue() {
    static const TCatalogue catalogue = [] {
        TCatalogue built;
        for (const TRow& row : kRows) {
            built.cards[row.id] = FromRow(row);
            std::string& name = built.names[row.id];
            // Room for the two markers, so the appends below fit without growing the string again.
            name.reserve(row.name.size() + 2);
            name.push_back('^');
            name.append(row.name);
            name.push_back('^');
            // FromRow leaves the name unset, so it is filled here from the marked string the
            // catalogue keeps in names.
            built.cards[row.id].name = built.names[row.id];
        }
        // This pass runs over ids rather than rows, so every id in range gets a description.
        for (CardId id = 1; id <= kCardCount; ++id) {
            // ComposeDescription receives the finished card info, marked name included, together
            // with the card's own text.
            built.descriptions[id] = ComposeDescription(built.cards[id], CardText(id));
            built.cards[id].description = built.descriptions[id];
        }
        return built;
    }();
    // Callers get a reference to the one static catalogue; gCardTable points into its cards array.
    return catalogue;
}

// Linear search over a short group list.
template <std::size_t N>
bool IsIn(const std::array<CardId, N>& group, CardId id) {
    return std::find(group.begin(), group.end(), id) != group.end();
}

// Card groups by id. Membership is exactly what these lists say, not what a card's element or name
// suggests, so a new card of a kind has to be added to its list. IsWall, by contrast, is derived
// from the attack column.
constexpr std::array<CardId, 14> kRituals = {3, 17, 19, 65, 69, 78, 95, 105, 137, 165, 206, 212, 221, 224};
// Dark Elf (211) and Elven Warrior (124) are among the fifteen elves.
constexpr std::array<CardId, 15> kElves = {16, 20, 37, 38, 60, 63, 64, 92, 114, 115, 124, 130, 131, 192, 211};
constexpr std::array<CardId, 5> kOrcs = {2, 56, 121, 202, 213};
constexpr std::array<CardId, 15> kFaeries = {11,  46,  81,  82,  84,  90,  103, 104,
                                             119, 133, 136, 174, 197, 219, 220};
// These are the kPower rows except Elf Mystic (60), which is listed as an elf instead.
constexpr std::array<CardId, 5> kElementals = {29, 31, 33, 71, 158};
// The five Dwarven rows, 141..145; Dwarven Soldier among them carries kDwarf as its attack.
constexpr std::array<CardId, 5> kDwarves = {141, 142, 143, 144, 145};
// Merfolk Spellbreaker (70) and Merfolk Trapper (75) are listed here; Siren and Vyrean Guard,
// though Water cards, are not.
constexpr std::array<CardId, 12> kMerfolk = {7, 70, 75, 111, 112, 138, 140, 148, 167, 168, 179, 188};
// Hamster Mystic (180) and Hamster Hunter (199).
constexpr std::array<CardId, 2> kHamsters = {180, 199};

} // namespace

// Returns the start of the card array, indexed by card id with entry 0 unused. The static
// initialisation of gCardTable calls it, so the catalogue is built then if nothing built it
// before.
const TCardInfo* detail::BuildCardTable() {
    return Catalogue().cards.data();
}

// Set during static initialisation, before any thread starts, so reading it needs no lock.
const TCardInfo* const detail::gCardTable = detail::BuildCardTable();

// Each group test is a linear search of its list; ids outside 1..kCardCount, and 0, simply give
// false.
bool IsRitual(CardId id) {
    return IsIn(kRituals, id);
}
bool IsElf(CardId id) {
    return IsIn(kElves, id);
}
bool IsOrc(CardId id) {
    return IsIn(kOrcs, id);
}
bool IsFaerie(CardId id) {
    return IsIn(kFaeries, id);
}
bool IsElemental(CardId id) {
    return IsIn(kElementals, id);
}
bool IsDwarf(CardId id) {
    return IsIn(kDwarves, id);
}
bool IsMerfolk(CardId id) {
    return IsIn(kMerfolk, id);
}
bool IsHamster(CardId id) {
    return IsIn(kHamsters, id);
}

// A wall is any creature whose attack column is 0. Wall of Fire (attack 0, life 24) is one; Spirit
// of the Coast, with cost 0 but attack 2, is not.
bool IsWall(CardId id) {
    return IsCreature(id) && CardInfo(id).attack == 0;
}

// Element numbers 0..4 index the names, 0 being "^Vyrean^", and any other number gives an empty
// view. DistinctElements counts only 1..4, so element 0 never helps Ritual of Elements.
std::string_view ElementName(std::int32_t element) {
    static constexpr std::array<std::string_view, 5> kNames = {"^Vyrean^", "^Fire^", "^Water^", "^Air^",
                                                               "^Earth^"};
    return element >= 0 && element <= 4 ? kNames[static_cast<std::size_t>(element)] : std::string_view{};
}

// Leagues are 1-based: league 2 reads kNames[1], "^Advanced league^". 0, 4 or a negative league
// give an empty view.
std::string_view LeagueName(std::int32_t league) {
    static constexpr std::array<std::string_view, 3> kNames = {"^Starting league^", "^Advanced league^",
                                                               "^Major league^"};
    return league >= 1 && league <= 3 ? kNames[static_cast<std::size_t>(league - 1)] : std::string_view{};
}

// Levels 1..5 map to the five titles in order, level 5 to "^Archmage^". Any other level gives an
// empty view, which the caller has to handle.
std::string_view PlayerTitle(std::int32_t level) {
    static constexpr std::array<std::string_view, 5> kTitles = {
        "^Novice mage^", "^Advanced mage^", "^Expert mage^", "^Master mage^", "^Archmage^"};
    return level >= 1 && level <= 5 ? kTitles[static_cast<std::size_t>(level - 1)] : std::string_view{};
}

} // namespace dm
