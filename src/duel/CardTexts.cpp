// The words of every card. Each text states the card's rule as the player sees
// it; the exact rules live in the combat rules and the card effects. A text is a
// single translation key, so any change here is a change of the dictionary keys.
#include "duel/CardTexts.h"

#include <array>

namespace dm {
namespace {

// Attack text shared by every row that uses it (29, 31, 33, 60, 71, 158). It sits in the attack
// field, so ComposeDescription prints it in place of "^Attack^ N". Because a text is one
// dictionary key, editing this constant changes the key for all of those cards at once.
constexpr std::string_view kPowerAttack = "Attack is equal to~the owner's Vyrean power";
// Effect text shared by rows 34, 113 and 139. Rows 32 and 134 write the same words inside longer
// literals, so they are separate keys and do not change with this constant.
constexpr std::string_view kNoSpellDamage = "Receives no damage~from spells and abilities";
// Ability text shared by rows 141 to 145. It is the same key for all five dwarves, whatever each
// one's effect text is.
constexpr std::string_view kChooseDwarf = "Owner chooses a dwarf~from his deck and receives it";
// Effect text of rows 18 and 128. Rows 48 and 76 begin with the same words but continue, so each
// of them is a key of its own.
constexpr std::string_view kAttacksAll = "Attacks the opponent~and all his creatures";
// Ability text of rows 54 and 74. Row 216 starts with the same words and adds more, so it does not
// use this constant.
constexpr std::string_view kMoves = "Moves to the target empty slot";

// One row of the table: the card id and its three texts. CardText finds a row by its position, not
// by this id. The id is kept so that TextsInIdOrder can prove at compile time that position and id
// agree.
struct TTextRow {
    CardId id;
    // All three fields are string_views over string literals, which have static storage. The
    // references that CardText hands out therefore stay valid for the whole run.
    TCardText text;
};

// clang-format off
constexpr TTextRow kTexts[] = {
    {1, {{}, "When Fire Spirit is summoned~it deals 2 damage to owner", {}}},
    {2, {{}, "When Orc Soldier is summoned~it deals 4 damage to owner~if owner's Vyrean power is below 3", {}}},
    {3, {{}, "Caster receives 4 mana points", {}}},
    {4, {{}, "When Wall of Fire is summoned~it deals 4 damage to the opponent~and to each of his creatures", {}}},
    {5, {{}, "When Minotaur is summoned~it deals 10 damage~to the opposing creature", {}}},
    {6, {{}, "Caster gains 2 life~and receives a card", {}}},
    {7, {{}, "When Merfolk Shaman is summoned~owner's Vyrean power grows by 1", {}}},
    {8, {{}, "Every turn Sea Sprite deals~2 damage to its owner", {}}},
    {9, {{}, "When Ocean Master attacks the opponent~his Vyrean power is reduced by 2", {}}},
    {10, {{}, "Damage dealt to owner is halved~~Ice Guard loses 3 life every turn", {}}},
    {11, {{}, "Owner's spells deal 2 more damage", {}}},
    {12, {{}, "When Griffon is summoned~it deals 5 damage to the opponent~if owner's Vyrean power is above 3", {}}},
    {13, {{}, "When Priest of Air is summoned~owner receives 2 mana points~for each of his Air creatures", {}}},
    {14, {{}, "Wyvern attacks on the turn~it is summoned", {}}},
    {15, {{}, "Target opponent's creature~attacks its own owner~~Caster receives a card", {}}},
    {16, {{}, {}, "Owner gains 5 life"}},
    {17, {{}, "Target creature regains 6 life~~Caster receives a card", {}}},
    {18, {{}, kAttacksAll, "Owner gains life equal to~the number of his creatures"}},
    {19, {{}, "Caster gains 9 life~and each of his creatures~regains 9 life", {}}},
    {20, {{}, "When Elf Hermit is summoned~owner gains 8 life~~At the start of owner's turn~he receives a card~for each of his hamsters", {}}},
    {21, {{}, "Regenerates 4 life every turn~~Whenever owner casts a spell~of cost 4 he receives a card~~A player can have only one~Cave Troll in play", {}}},
    {22, {{}, "When Inquisitor is summoned~the opponent loses the first~two spells of his hand", {}}},
    {23, {{}, "Receives 3 less damage~~Whenever owner casts a spell~of cost 3 he receives a card~~A player can have only one~Giant Turtle in play", {}}},
    {24, {{}, "Attack of the opponent's creatures~is reduced by 1~~At the end of owner's turn~he receives a card~if a ritual was cast this turn", {}}},
    {25, {{}, "When Wall of Knowledge is summoned~owner receives 2 cards", {}}},
    {26, {{}, "Whenever owner sacrifices a card~he receives a card", {}}},
    {27, {{}, "Deals 9 damage to target creature", {}}},
    {28, {{}, "Deals (4+vyrean power) damage~to each opponent's creature", {}}},
    {29, {kPowerAttack, "When Fire Elemental is summoned~it deals 3 damage to the opponent~and to each of his creatures", {}}},
    {30, {{}, "Caster chooses any card~from his deck and receives it", {}}},
    {31, {kPowerAttack, "When Water Elemental is summoned~owner's Vyrean power grows by 1", {}}},
    {32, {{}, "Receives no damage~from spells and abilities~~Ice Golem loses 3 life every turn", {}}},
    {33, {kPowerAttack, "When Earth Elemental is summoned~owner receives 4 mana points", {}}},
    {34, {{}, kNoSpellDamage, {}}},
    {35, {{}, "Deals (3+vyrean power) damage~to the opponent", {}}},
    {36, {{}, "Returns target creature of cost~5 or less to its owner's hand~~Caster receives a card", {}}},
    {37, {"Attack is equal 2 plus number of~the owner's creatures", {}, "Summons 3/9 Elven warrior to the target slot"}},
    {38, {{}, "Elven Cavalry attacks~three times each turn", {}}},
    {39, {{}, "Ogre Soldier skips its attack~when the opposing creature~costs 5 or more", {}}},
    {40, {{}, "Deals damage to each~opponent's creature equal to~twice the number of caster's creatures", {}}},
    {41, {{}, "When Phantom Warrior is summoned~owner receives a card", {}}},
    {42, {{}, "When Phantom Beast is summoned~owner receives a card", {}}},
    {43, {{}, "Whenever owner casts~a Fire or Air spell~Goblin Shaman deals~2 damage to the opponent", {}}},
    {44, {{}, "Deals (4+vyrean power) damage~to target opponent's creature~and to the opponent", {}}},
    {45, {{}, "Deals 8 damage to each creature~~The opponent's Vyrean power~is reduced by 1", {}}},
    {46, {{}, "Whenever owner summons~another Air creature~Faerie Archer deals~2 damage to the opponent", {}}},
    {47, {{}, "Whenever owner sacrifices a card~Acidic Wall deals 3 damage~to each opponent's creature", {}}},
    {48, {{}, "Attacks the opponent~and all his creatures~~Receives 2 more damage", {}}},
    {49, {{}, "Deals (3+vyrean power) damage~to the opponent~and to each of his creatures", {}}},
    {50, {{}, "Each opponent's creature receives~damage equal to its own attack~~Caster receives a card", {}}},
    {51, {{}, "Deals damage to target creature~equal to its cost~~Caster receives a card", {}}},
    {52, {{}, "Deals 15 damage to each creature~~Caster's creatures are spared~if his Vyrean power is 8 or more", {}}},
    {53, {{}, "Caster's Vyrean power grows by 1", {}}},
    {54, {{}, "Attack grows by 2~while an enemy creature~stands opposite", kMoves}},
    {55, {{}, "Each opponent's creature receives~damage equal to its cost~~Deals 3 damage to the opponent", {}}},
    {56, {{}, "Attack of owner's other creatures~except walls grows by 1", {}}},
    {57, {{}, "Deals 7 damage to each creature~~Caster receives a card", {}}},
    {58, {{}, "Deals (vyrean power) damage~to the opponent~and to each of his creatures", {}}},
    {59, {{}, {}, "Deals damage to target~opponent's creature equal to~the number of owner's creatures"}},
    {60, {kPowerAttack, "Whenever owner summons~another elf he receives a card", {}}},
    {61, {{}, "Owner may sacrifice any number~of cards each turn~~Whenever owner sacrifices a card~Lord of Pain deals~5 damage to each wall", {}}},
    {62, {{}, "The opponent's Vyrean power~is reduced by 1~and he loses his first card", {}}},
    {63, {{}, "Damage dealt to owner~and his creatures~is reduced by 1", {}}},
    {64, {{}, "Damage dealt to owner's creatures~by spells and abilities~is reduced by 2", {}}},
    {65, {{}, "Caster receives 5 mana points~and a card", {}}},
    {66, {{}, "Destroys target creature~of cost 3 or less~~Deals 3 damage to the caster", {}}},
    {67, {{}, "Destroys target creature~of cost 5 or less~~Deals 3 damage to the caster", {}}},
    {68, {{}, "Destroys target creature~~Deals 3 damage to the caster", {}}},
    {69, {{}, "Caster receives 4 mana points~~The opponent gains 4 life", {}}},
    {70, {{}, "Takes the opponent's spells~upon itself: the spell has no effect~and Merfolk Spellbreaker~receives 10 damage", {}}},
    {71, {kPowerAttack, "Ice Elemental loses 3 life every turn", {}}},
    {72, {{}, "Whenever owner summons~a creature of cost 4 or more~his Vyrean power grows by 1", {}}},
    {73, {{}, "Caster's Vyrean power grows by 1~~Caster receives a card", {}}},
    {74, {{}, "Deals the damage it receives~from a creature back to it", kMoves}},
    {75, {{}, "Whenever the opponent summons~a creature Merfolk Trapper deals~10 damage to it and 6 damage~to itself", {}}},
    {76, {{}, "Attacks the opponent~and all his creatures~~Whenever owner sacrifices a card~Acidic Drake deals 3 damage~to each opponent's creature", {}}},
    {77, {{}, "Caster's Vyrean power grows by 2~~Caster gains 1 life~for each of his creatures", {}}},
    {78, {{}, "Caster's Vyrean power grows by 1~~Then, if it is 6 or more~deals 6 damage~to each opponent's creature", {}}},
    {79, {{}, {}, "Target own creature~regains all its life"}},
    {80, {{}, "Deals damage to the opponent~equal to the sum of attacks~of caster's creatures", {}}},
    {81, {{}, "Whenever owner's creature damages~the opponent while owner has~2 cards or less in hand~owner receives a card", {}}},
    {82, {{}, "Whenever owner receives a card~Faerie Mage deals~2 damage to the opponent", {}}},
    {83, {{}, "When Titan is summoned~it deals damage to the opponent~equal to the number of creatures~in play", {}}},
    {84, {{}, "Attack grows by 7~while no creature stands opposite", {}}},
    {85, {{}, "Whenever owner sacrifices a card~Wall of Lightnings deals~2 damage to the opponent", {}}},
    {86, {{}, "Returns target creature~of cost 3 or less~to the caster's hand", {}}},
    {87, {{}, "If caster's Vyrean power~is above 5 he receives 3 cards~otherwise he receives 3 damage", {}}},
    {88, {{}, "Caster loses all cards in hand~and receives 3 cards", {}}},
    {89, {{}, "Deals 3 damage~to each opponent's creature~~Caster receives a card", {}}},
    {90, {{}, "At the start of owner's turn~he receives an extra card", {}}},
    {91, {{}, "Returns every creature~to its owner's hand", {}}},
    {92, {{}, {}, "Returns Elf Wanderer~to owner's hand and gives~him 4 mana points~~Cannot be used on the turn~it is summoned"}},
    {93, {{}, "When Wall of Ice is summoned~owner receives a card~~Wall of Ice loses 3 life every turn", {}}},
    {94, {{}, "Deals damage to each~opponent's creature equal to~4 times the number of~opponent's creatures", {}}},
    {95, {{}, "The opponent's Vyrean power~is reduced by 1~~Deals 3 damage to the opponent", {}}},
    {96, {{}, "The opponent loses~the first four cards of his hand", {}}},
    {97, {{}, "The opponent's Vyrean power~is reduced by 1~~Caster receives a card", {}}},
    {98, {{}, "When Dark Priest is summoned~the opponent's Vyrean power~is reduced by 1", {}}},
    {99, {{}, "Caster chooses a spell~from his deck and receives it", {}}},
    {100, {{}, "Caster chooses any card~from his deck and receives it~~He gains life equal to its cost", {}}},
    {101, {{}, {}, "Returns target creature~of cost 3 or less~to its owner's hand"}},
    {102, {{}, "Returns target creature~to the caster's hand", {}}},
    {103, {{}, {}, "Returns target own creature~to owner's hand"}},
    {104, {{}, {}, "Deals damage to the opponent~equal to owner's Vyrean power~~Owner loses his first card"}},
    {105, {{}, "Returns target creature~to its owner's hand", {}}},
    {106, {{}, "When Phoenix dies~it returns to its owner's hand", {}}},
    {107, {{}, {}, "Owner chooses any card~from his deck and receives it"}},
    {108, {{}, {}, "Deals damage to target creature~equal to owner's Vyrean power~~Owner's Vyrean power~is reduced by 1"}},
    {109, {{}, "Caster receives a copy~of target creature", {}}},
    {110, {{}, {}, "Each opponent's creature receives~damage equal to its own attack"}},
    {111, {{}, {}, "Summons an Ice Elemental~to the target empty slot"}},
    {112, {{}, {}, "Deals 10 damage~to target opponent's creature~and 6 damage to itself"}},
    {113, {{}, kNoSpellDamage, "Owner receives 10 mana points~and loses his first card"}},
    {114, {{}, {}, "Owner receives 4 mana points~~The opponent gains 4 life~~Cannot be used on the turn~it is summoned"}},
    {115, {{}, {}, "Owner receives mana points~equal to his Vyrean power~~Cannot be used on the turn~it is summoned"}},
    {116, {{}, "Every creature dies~~Each player's Vyrean power~is reduced by the number~of creatures that died", {}}},
    {117, {{}, "Deals 5 damage to the opponent's target creature~~Whenever a player casts the Hammer of Ancients~it's left in the caster's hand", {}}},
    {118, {{}, "Target creature regains 12 life~~Deals 12 damage~to each other creature", {}}},
    {119, {{}, {}, "Exchanges places with~target own creature"}},
    {120, {{}, "Summons an Elven Warrior~to the target empty slot~~Whenever a player casts~the Will of Ancients~it's left in the caster's hand", {}}},
    {121, {{}, {}, "Deals 8 damage~to target opponent's creature"}},
    {122, {{}, {}, "The opponent's Vyrean power~is reduced by 1~~Deals 8 damage to itself~~Can be used only when~an enemy creature stands opposite"}},
    {123, {{}, {}, "Destroys target creature~of cost 3 or less~~Its owner receives a card"}},
    {124, {{}, "Cannot be the target of~the opponent's spells and abilities", {}}},
    {125, {{}, "Destroys target creature~~Its owner gains life~equal to the life it had", {}}},
    {126, {{}, "Whenever the opponent summons~a creature Goblin Trapper~deals 4 damage to it", {}}},
    {127, {{}, "When Goblin Witch is summoned~each player's Vyrean power~is reduced by 1", {}}},
    {128, {{}, kAttacksAll, "Deals 12 damage to target creature~and 12 damage to itself"}},
    {129, {{}, "Caster receives 3 cards", {}}},
    {130, {{}, {}, "Deals 4 damage~to target opponent's creature"}},
    {131, {{}, {}, "Owner chooses a creature~from his deck and receives it"}},
    {132, {{}, "Caster chooses a creature~from his deck and receives it", {}}},
    {133, {{}, {}, "Target opponent's creature~attacks its own owner"}},
    {134, {{}, "When Bargul is summoned~it deals 10 damage~to each other creature~~Receives no damage~from spells and abilities", {}}},
    {135, {{}, "Whenever a creature damages~a player its owner loses~his first card and the~damaged player receives a card", {}}},
    {136, {{}, "Whenever owner uses an ability~he receives a card", {}}},
    {137, {{}, "Destroys target own creature~and deals damage equal~to its life to each~opponent's creature", {}}},
    {138, {{}, {}, "Owner's Vyrean power grows by 2~~Owner loses his first card"}},
    {139, {{}, kNoSpellDamage, {}}},
    {140, {{}, "When Merfolk Scout attacks~the opponent owner's~Vyrean power grows by 1", {}}},
    {141, {{}, {}, kChooseDwarf}},
    {142, {{}, "When Dwarven Priest is summoned~owner gains 6 life", kChooseDwarf}},
    {143, {{}, "Cannot be the target of~the opponent's spells and abilities", kChooseDwarf}},
    {144, {"Attack is equal 4 plus number of~dwarves in play", {}, kChooseDwarf}},
    {145, {{}, "Whenever owner summons~another dwarf Dwarven Crossbowmen~deal 4 damage to the opponent", kChooseDwarf}},
    {146, {{}, "Takes the opponent's spells~upon itself: the spell has no effect~and Vyrean Guard receives~4 damage per point of its cost", {}}},
    {147, {{}, {}, "Deals 5 damage~to each opponent's creature"}},
    {148, {{}, {}, "Owner receives a copy~of target creature"}},
    {149, {{}, "Caster's Vyrean power grows~by the number of his creatures", {}}},
    {150, {{}, "Deals damage equal to half~of caster's life to the opponent~and then to the caster", {}}},
    {151, {{}, "Regenerates 4 life every turn", "Deals 12 damage~to target opponent's creature~and 12 damage to itself"}},
    {152, {{}, "When Efreet is summoned~it deals 10 damage~to each opponent's creature", {}}},
    {153, {{}, "Deals 5 times caster's~Vyrean power damage~to each creature", {}}},
    {154, {{}, "Destroys target opponent's creature~whose attack is below~caster's Vyrean power", {}}},
    {155, {{}, "The opponent loses~the first two cards of his hand~~Deals 3 damage to the opponent", {}}},
    {156, {{}, "Caster receives a card~~Deals 10 damage to the opponent~if caster's Vyrean power~is 8 or more", {}}},
    {157, {{}, "Returns target creature~to the caster's hand~~Deals damage to the caster~equal to its cost", {}}},
    {158, {kPowerAttack, "When Air Elemental is summoned~the opposing creature returns~to its owner's hand", {}}},
    {159, {{}, "At the end of owner's turn~he receives a card if an Air~or Water spell was cast this turn", {}}},
    {160, {{}, {}, "Returns Seeker for Knowledge~to owner's hand~~Owner receives a card"}},
    {161, {{}, "Destroys target own creature~~Caster receives 2 cards~and 2 mana points", {}}},
    {162, {{}, "When Priest of Ridave is summoned~owner loses all his mana points", "Destroys target own creature~~Owner receives 2 cards"}},
    {163, {{}, "Caster gains 10 life~and receives 2 cards", {}}},
    {164, {{}, "At the start of owner's turn~he receives 2 mana points~~Whenever owner sacrifices an elf~he receives a card", {}}},
    {165, {{}, "Returns target own creature~to the caster's hand~~Caster receives mana points~equal to its cost", {}}},
    {166, {{}, "Caster receives a card~for each of his empty slots", {}}},
    {167, {{}, "When Merfolk Powerkeeper dies~owner's Vyrean power grows by 1", {}}},
    {168, {{}, {}, "Owner's Vyrean power~is reduced by 1~~Owner receives a card"}},
    {169, {{}, "Every creature dies~~Caster receives a card for each~of his creatures that died", {}}},
    {170, {{}, {}, "Destroys another target~own creature~~Emissary of Ridave~regains all its life"}},
    {171, {{}, {}, "Deals damage to target~opponent's creature equal to~half of its life"}},
    {172, {{}, "Destroys target creature~~Its owner receives a card", {}}},
    {173, {{}, "Deals damage to the opponent~equal to caster's mana points~and takes all his mana~~Caster receives a card", {}}},
    {174, {{}, "Whenever owner gains~more than 4 life~he receives a card", {}}},
    {175, {{}, "When Giant Toad is summoned~owner receives a card~for each of his other Giant Toads", {}}},
    {176, {{}, "Each opponent's creature~loses half of its life~~Caster receives a card", {}}},
    {177, {{}, {}, "Deals damage to the opponent~equal to the number~of owner's goblins"}},
    {178, {{}, {}, "Owner loses all cards in hand~and receives a card"}},
    {179, {{}, "Attack of owner's other merfolk~grows by 2~~Whenever owner sacrifices a card~his Vyrean power grows by 1", {}}},
    {180, {{}, "Whenever owner sacrifices a card~he receives 1 mana point", {}}},
    {181, {{}, "When Halfling Settler is summoned~owner receives two~Halfling Settler cards", {}}},
    {182, {{}, "Caster chooses another Water card~from his deck and receives it~twice", {}}},
    {183, {{}, "Deals 2 damage to the caster~and gives him 2 cards~~When sacrificed it deals~2 damage to owner~and gives him a card", {}}},
    {184, {{}, "Returns every creature~of cost 2 or less~to its owner's hand~~Caster receives a card", {}}},
    {185, {{}, "Whenever the opponent gains life~owner receives a card", {}}},
    {186, {{}, "Whenever owner casts a spell~the opponent's Vyrean power~is reduced by 1", {}}},
    {187, {{}, {}, "Owner gains 5 life~~Cannot be used while owner~has more creatures~than the opponent"}},
    {188, {{}, "Whenever owner sacrifices~an Earth card his Vyrean~power grows by 1", {}}},
    {189, {{}, "Whenever owner's Vyrean power~is reduced he receives a card", {}}},
    {190, {{}, "When Archangel is summoned~owner receives 10 mana points", "Returns another target own creature~to owner's hand"}},
    {191, {{}, {}, "Owner chooses an Earth spell~from his deck and receives it~~Cannot be used while owner~has more creatures~than the opponent"}},
    {192, {{}, {}, "Owner receives mana points~equal to the number~of his creatures"}},
    {193, {{}, "Whenever a creature dies~from Bloody Hunter's damage~owner's Vyrean power grows by 1", "Deals 4 damage~to target opponent's creature"}},
    {194, {{}, "Deals 6 damage~to target opponent's creature~~Caster gains 6 life", {}}},
    {195, {{}, "Whenever a creature dies~from Whale Hunter's damage~owner receives~a Whale Hunter card", "Deals 6 damage~to target opponent's creature"}},
    {196, {{}, "Deals 6 damage~to target opponent's creature~~Caster receives a copy of it", {}}},
    {197, {{}, "Attack of owner's creatures~in the neighbouring slots~except walls grows by 2", {}}},
    {198, {{}, "Deals 2 damage to the opponent~~The opponent loses~the first spell of his hand~~Caster receives a card", {}}},
    {199, {{}, "Whenever a creature dies~from Hamster Hunter's damage~owner receives 2 cards", "Deals 3 damage~to target opponent's creature"}},
    {200, {{}, "Deals 6 damage~to each creature of cost 2 or more~~Caster receives a card", {}}},
    {201, {{}, "Whenever owner sacrifices~a Fire card Lord of Flame~deals 5 damage~to each opponent's creature", {}}},
    {202, {{}, "Whenever owner sacrifices~a Fire spell Orcish Mage~deals damage to the opponent~equal to the number~of owner's orcs", {}}},
    {203, {{}, "Deals 12 damage to each creature~~Then deals damage to the opponent~equal to the sum of attacks~of caster's creatures", {}}},
    {204, {{}, "Owner's creatures~cost 1 less", {}}},
    {205, {{}, {}, "Deals 2 damage to the opponent~~Spirit of the Coast dies~~Owner receives a card"}},
    {206, {{}, "Caster's Vyrean power grows by 1~~Caster receives a card~if it is now above 7", {}}},
    {207, {{}, "Whenever owner summons~an elemental~he receives 2 cards", {}}},
    {208, {{}, "Caster receives a card for each~of his faeries (3 at most)~and 2 cards for each~of his elementals", {}}},
    {209, {{}, "Whenever owner's Vyrean power~is reduced Winged Avenger~deals 5 damage to the opponent", {}}},
    {210, {{}, {}, "Owner gains 10 life~and receives 2 cards~~Can be used only when owner~has an Air and a Fire creature"}},
    {211, {{}, "Owner's Fire spells~cost 1 less", {}}},
    {212, {{}, "Caster gains 1 life~and receives a card", {}}},
    {213, {{}, {}, "Deals 4 damage~to target opponent's creature~~Attack of Orc Battlemage~grows by 1"}},
    {214, {{}, {}, "Destroys target own creature~and summons a Dark Servant~in its place"}},
    {215, {{}, "When sacrificed it gives~owner 1 more mana point", {}}},
    {216, {{}, "When its attack becomes~6 or higher Siren returns~to owner's hand and~owner receives a card", "Moves to the target empty slot~and its attack grows by 1"}},
    {217, {{}, "When Merfolk Stormcaller~is summoned owner receives~a Storm Ritual card", {}}},
    {218, {{}, "Target creature regains 10 life~~Deals 10 damage~to the opposing creature", {}}},
    {219, {{}, {}, "Deals damage to the opponent~equal to its attack~~Then its attack grows by 1"}},
    {220, {{}, "At the start of owner's turn~he receives an extra card~~Whenever owner sacrifices a card~he loses all cards in hand", {}}},
    {221, {{}, "Caster receives 3 cards~~Can be cast only when caster~has creatures of at least~3 different elements", {}}},
    {222, {{}, "When Magic Rabbit is summoned~owner receives 1 mana point~for each of his creatures~of cost 1 or less", "Magic Rabbit dies~~Owner receives 2 cards"}},
    {223, {{}, {}, "Attack of Ancient Zubr~grows by 2"}},
    {224, {{}, "Attack of target creature~grows by 2~~Caster receives mana points~equal to its new attack", {}}},
};
// clang-format on
static_assert(std::size(kTexts) == kCardCount);

// Compile-time proof that row i holds id i + 1. Together with the size assert above, every id from
// 1 to kCardCount has exactly one row, so kTexts[id - 1] in CardText is that id's row. A skipped,
// repeated or misplaced row stops the build instead of showing the wrong card's text.
constexpr bool TextsInIdOrder() {
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        // The first row must hold id 1 and the 224th must hold 224. Any gap makes the function
        // return false.
        if (kTexts[i].id != i + 1) return false;
    }
    return true;
}
// The function is constexpr, so this check runs during compilation and costs nothing at run time.
static_assert(TextsInIdOrder(), "one text row per card, in id order");

// "^Fire creature^" / "^Water spell^": the element's name without its markers.
std::string KindPiece(const TCardInfo& card) {
    // ElementName yields a view. The copy made here is narrowed without touching the name itself.
    std::string_view element = ElementName(card.element);
    // Drops one character from each end, so a name of n characters adds n - 2 to the piece. Names
    // shorter than two characters are kept whole, which keeps substr away from an out-of-range
    // length.
    if (element.size() >= 2) element = element.substr(1, element.size() - 2);
    // The piece opens with a single '^'. The closing '^' comes from the suffix appended below, so
    // the element and the kind share one pair of markers.
    std::string piece(1, '^');
    piece += element;
    // A card counts as a creature only when its life is above zero. ComposeDescription uses the
    // same test for the attack and life line, so a card is never called a spell while showing
    // creature numbers, or the other way round.
    piece += card.life > 0 ? " creature^" : " spell^";
    return piece;
}

} // namespace

// Returns a reference, so ids outside 1..kCardCount, such as 0, need a text that outlives the
// call. The function-local static kNone, with all three views empty, serves that purpose.
const TCardText& CardText(CardId id) {
    static constexpr TCardText kNone{};
    // The range check comes first, so id - 1 is only evaluated as an index when it lies in
    // 0..kCardCount - 1, which the static_asserts tie to a real row.
    return id >= 1 && id <= kCardCount ? kTexts[id - 1].text : kNone;
}

// Builds the description in a fixed order: the kind piece and cost, then (creatures only) an
// attack and life line, then the effect, then the ability. Each later part starts with '~' and
// each text part ends in "^.". For example, a card with ability cost 2 appends "~^Ability^ (^cost^
// 2)~^" followed by its ability text and "^.". Any '~' inside a text is kept as it is, so
// multi-line rules stay broken into lines.
std::string ComposeDescription(const TCardInfo& card, const TCardText& text) {
    // Id 0 gets an empty description rather than a kind piece and cost built from whatever the
    // blank info holds.
    if (card.id == 0) return {};
    std::string out = KindPiece(card) + ", ^cost^ " + std::to_string(card.cost);
    // Spells skip straight to the texts. Only creatures, by the same life > 0 test as KindPiece,
    // show attack and life.
    if (card.life > 0) {
        out += "~";
        // An empty attack text means the printed number is shown. Otherwise the rule text, such as
        // kPowerAttack, is wrapped in '^' and replaces both the word "^Attack^" and the number.
        // Life is printed either way.
        if (text.attack.empty()) {
            out += "^Attack^ " + std::to_string(card.attack);
        } else {
            out += '^';
            out += text.attack;
            out += '^';
        }
        out += ", ^life^ " + std::to_string(card.life);
    }
    // An effect is added only when its text is non-empty, so a card with no effect text has no
    // effect line and no stray "^.".
    if (!text.effect.empty()) out += "~^" + std::string(text.effect) + "^.";
    // The ability part depends on the ability text alone. A card with an abilityCost but an empty
    // ability text shows nothing about an ability, and the cost is read from the card info, not
    // from the text.
    if (!text.ability.empty()) {
        out += "~^Ability^ (^cost^ " + std::to_string(card.abilityCost) + ")~^" + std::string(text.ability) +
               "^.";
    }
    // The result is plain marked text. Splitting it at '~' and translating each marked piece
    // happens wherever the description is used.
    return out;
}

} // namespace dm
