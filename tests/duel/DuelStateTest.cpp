// The duel records: where every field sits in the 618/272/1162-byte images, that a
// snapshot round-trips byte for byte (stale and reserved bytes too), that a bad
// snapshot is refused without touching the duel, and the deck check before a duel.
#include "duel/DuelFixtures.h"
#include "duel/Snapshot.h"
#include "duel/TurnFlow.h"

#include <functional>
#include <gtest/gtest.h>

namespace dm {
namespace {

using test::MakeDeck;
using test::MakeInfo;
using test::SingleDeck;
using test::TripleDeck;

// Each case sets one field on a default-constructed state and then images it. The listed bytes
// must sit at the offset and every other byte must be zero, so a default state images to all zeros
// and no field spills into a neighbour. Multi-byte values are little-endian: life -2 gives FE FF
// FF FF, and mana 0x0102 gives 02 01.
TEST(DuelStateLayout, FieldsSitAtTheirOffsets) {
    struct TCase {
        const char* field;
        std::function<void(TDuelState&)> set;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // The offsets follow from a 296-byte player record. Life, mana and power fill bytes 0..7, six
    // 6-byte slots fill 8..43, deckCount is 44 and handCount 45, and eight 2-byte hand cards fill
    // 46..61. The deck fills 62..295: a 34-byte name and then fifty 4-byte entries. Player 2
    // starts at 296, and the shared fields run from 592 to 617.
    const std::vector<TCase> cases = {
        {"life", [](TDuelState& s) { s.Player(1).life = -2; }, 0, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"mana", [](TDuelState& s) { s.Player(1).mana = 0x0102; }, 4, {0x02, 0x01}},
        {"power", [](TDuelState& s) { s.Player(1).power = 7; }, 6, {7, 0}},
        {"slot 1",
         [](TDuelState& s) {
             // The first four values take one byte each, so -3 becomes 0xFD. The last is a 16-bit
             // card written low byte first.
             s.Player(1).Slot(1) = {1, 2, -3, 4, 0x00E0};
         },
         8,
         {1, 2, 0xFD, 4, 0xE0, 0}},
        {"slot 6 card", [](TDuelState& s) { s.Player(1).Slot(6).card = 224; }, 8 + 5 * 6 + 4, {224, 0}},
        {"deckCount", [](TDuelState& s) { s.Player(1).deckCount = 23; }, 44, {23}},
        {"handCount", [](TDuelState& s) { s.Player(1).handCount = 7; }, 45, {7}},
        {"hand 8", [](TDuelState& s) { s.Player(1).Hand(8) = 0x0101; }, 46 + 14, {1, 1}},
        {"deck name", [](TDuelState& s) { s.Player(1).deck.name.Set("ab"); }, 62, {2, 'a', 'b'}},
        {"deck entry 50",
         [](TDuelState& s) {
             // Entry 50 starts at 62 + 34 + 49 * 4 = 292 and holds a card and a copy count of two
             // bytes each.
             s.Player(1).deck.Entry(50) = {9, 3};
         },
         62 + 34 + 49 * 4,
         {9, 0, 3, 0}},
        {"player 2 life", [](TDuelState& s) { s.Player(2).life = 40; }, 296, {40, 0, 0, 0}},
        {"player 2 hand 1", [](TDuelState& s) { s.Player(2).Hand(1) = 51; }, 296 + 46, {51, 0}},
        {"current", [](TDuelState& s) { s.current = 2; }, 592, {2}},
        {"reserved", [](TDuelState& s) { s.reserved[6] = 0xAA; }, 599, {0xAA}},
        {"winner", [](TDuelState& s) { s.winner = 1; }, 600, {1}},
        {"sacrificed", [](TDuelState& s) { s.sacrificedThisTurn = 1; }, 601, {1}},
        {"uiSelection",
         [](TDuelState& s) {
             // These are three 16-bit values, so -1 fills both bytes 602 and 603 with 0xFF.
             s.uiSelection = {-1, 2, 3};
         },
         602,
         {0xFF, 0xFF, 2, 0, 3, 0}},
        {"target", [](TDuelState& s) { s.target = -6; }, 608, {0xFA, 0xFF}},
        {"hovered log item", [](TDuelState& s) { s.hoveredLogItem = 0x0203; }, 610, {3, 2}},
        {"hovered slot", [](TDuelState& s) { s.hoveredSlot = -1; }, 612, {0xFF}},
        {"rituals", [](TDuelState& s) { s.ritualsThisTurn = 2; }, 613, {2}},
        {"hand animation", [](TDuelState& s) { s.handAnimIndex = 5; }, 614, {5}},
        {"air and water spells", [](TDuelState& s) { s.airWaterSpellsThisTurn = 3; }, 615, {3}},
        {"computer draws", [](TDuelState& s) { s.aiCardsDrawn = 4; }, 616, {4}},
        {"turn number", [](TDuelState& s) { s.turnNumber = 100; }, 617, {100}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.field);
        TDuelState state;
        c.set(state);
        const TDuelStateBytes bytes = DuelStateBytes(state);
        // The whole image is checked, not just the field, so a write that strays past the field is
        // caught.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool inField = i >= c.offset && i < c.offset + c.bytes.size();
            EXPECT_EQ(bytes[i], inField ? c.bytes[i - c.offset] : 0) << "byte " << i;
        }
    }
}

// The participant record is 272 bytes. It holds a name (length byte, then characters) at 0, the
// deck at 25 with its entries from 25 + 34 = 59, a reserved byte at 259, deckKind at 260, a
// four-byte controller at 264 and the face at 268.
TEST(DuelStateLayout, ParticipantFieldsSitAtTheirOffsets) {
    TPlayerInfo info = MakeInfo("Ann", kRemotePeer, SingleDeck(1, 30), 2);
    info.reserved = 0x5A;
    TByteWriter w;
    EncodePlayerInfo(w, info);
    const auto& b = w.Data();
    ASSERT_EQ(b.size(), kPlayerInfoSize);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4),
              (std::vector<std::uint8_t>{3, 'A', 'n', 'n'}));
    EXPECT_EQ(b[25], info.deck.name.length);
    EXPECT_EQ(b[25 + 34], 1); // entry 1: card 1
    EXPECT_EQ(b[25 + 36], 1); // entry 1: one copy
    EXPECT_EQ(b[259], 0x5A);
    EXPECT_EQ(b[260], 2);    // deckKind
    // kRemotePeer images as -1, and bytes 264 and 267 are the two ends of its four 0xFF bytes.
    EXPECT_EQ(b[264], 0xFF); // controller -1
    EXPECT_EQ(b[267], 0xFF);
    EXPECT_EQ(b[268], 3); // face
}

// A running duel with junk in every byte that the rules leave alone.
TDuel SampleDuel() {
    TDuel duel;
    duel.seed = 77;
    duel.info = {MakeInfo("North", kLocalHuman, TripleDeck(1, 30)), MakeInfo("South", 3, TripleDeck(40, 30))};
    // DuelStart returns an empty string when it accepts the duel. The junk below is written after
    // it, so the start cannot clear it.
    EXPECT_EQ(DuelStart(duel), "");
    TDuelState& s = duel.state;
    s.reserved = {1, 2, 3, 4, 5, 6, 7};
    s.uiSelection = {-5, 300, -1};
    s.hoveredLogItem = 65535;
    s.hoveredSlot = -128;
    s.Player(1).Hand(8) = 99;               // stale place above handCount
    s.Player(2).Slot(3) = {1, 1, 0, -7, 0}; // a dead creature's leftover bytes
    // Byte 30 of the deck name lies past the name's length, so only a byte-for-byte image keeps
    // it.
    s.Player(1).deck.name.chars[30] = 'z';
    // Setting a long name and then a one-letter name leaves the tail of the long name in the bytes
    // after the new length, and the round-trip test reads it back.
    duel.Info(2).name.Set("Southern Wizard");
    duel.Info(2).name.Set("S");
    duel.Info(1).reserved = 0xEE;
    return duel;
}

// Loading and then saving again must reproduce every byte, stale ones included. The saved image
// must also begin with the 618-byte state image.
TEST(Snapshot, RoundTripsByteForByte) {
    const TDuel duel = SampleDuel();
    const TSnapshotBytes saved = SaveSnapshot(duel);
    TDuel loaded;
    LoadSnapshot(loaded, saved);
    EXPECT_EQ(loaded.state, duel.state);
    EXPECT_EQ(loaded.info, duel.info);
    EXPECT_EQ(SaveSnapshot(loaded), saved);
    // The pieces are the state, then participant 1, then participant 2.
    const TDuelStateBytes state = DuelStateBytes(duel.state);
    EXPECT_TRUE(std::equal(state.begin(), state.end(), saved.begin()));
    // Participant 1's record starts right after the state, and its reserved byte sits 259 bytes
    // into that record.
    EXPECT_EQ(saved[kDuelStateSize + 259], 0xEE);
    // Byte 0 of participant 2's record holds the name length 1, and byte 1 holds the 'S'.
    EXPECT_EQ(saved[kDuelStateSize + kPlayerInfoSize + 1], 'S');
    EXPECT_EQ(saved[kDuelStateSize + kPlayerInfoSize + 2], 'o'); // the old name's tail stays
}

// Each case takes the good image and cuts or zero-pads it to the given size, then overwrites at
// most one byte. LoadSnapshot must throw TDecodeError, and the target duel must still save to the
// good image, so a refused load leaves every byte of the duel as it was.
TEST(Snapshot, BadSnapshotIsRefusedAndChangesNothing) {
    struct TCase {
        const char* what;
        std::size_t offset; // a byte to overwrite, or npos
        std::uint8_t value;
        std::size_t size; // the length handed over
    };
    constexpr std::size_t kP1 = kDuelStateSize;
    constexpr std::size_t kP2 = kDuelStateSize + kPlayerInfoSize;
    constexpr std::size_t kNone = std::string::npos;
    // The offsets come from the two layouts. 46 + 1 is the high byte of player 1's first hand
    // card, so 0x10 makes that card at least 0x1000. 296 + 8 + 4 + 1 is the high byte of player
    // 2's first slot card. kP2 + 25 + 34 + 2 is the copy count of participant 2's first deck
    // entry: ten entries of 3 become 27 + 25 = 52 cards.
    const TCase cases[] = {
        {"one byte short", kNone, 0, kSnapshotSize - 1},
        {"one byte long", kNone, 0, kSnapshotSize + 1},
        {"empty", kNone, 0, 0},
        {"nobody on move", 592, 0, kSnapshotSize},
        {"player 3 on move", 592, 3, kSnapshotSize},
        {"winner 3", 600, 3, kSnapshotSize},
        {"nine cards in hand", 45, 9, kSnapshotSize},
        {"51 cards in the pile", 296 + 44, 51, kSnapshotSize},
        {"unknown card in hand", 46 + 1, 0x10, kSnapshotSize},
        {"unknown card in a slot", 296 + 8 + 4 + 1, 1, kSnapshotSize},
        {"unknown card in the working deck", 62 + 34 + 1, 1, kSnapshotSize},
        {"player name too long", kP1, 25, kSnapshotSize},
        {"deck name too long", kP2 + 25, 34, kSnapshotSize},
        {"unknown controller", kP1 + 264, 6, kSnapshotSize},
        {"unknown card in a participant deck", kP2 + 25 + 34 + 1, 1, kSnapshotSize},
        {"participant deck of 52 cards", kP2 + 25 + 34 + 2, 25, kSnapshotSize},
    };
    const TDuel original = SampleDuel();
    const TSnapshotBytes good = SaveSnapshot(original);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes(good.begin(), good.end());
        bytes.resize(c.size);
        if (c.offset != kNone) bytes[c.offset] = c.value;
        // Each case loads into its own copy of the sample, so a load that wrongly wrote into it
        // fails only that case.
        TDuel duel = original;
        EXPECT_THROW(LoadSnapshot(duel, bytes), TDecodeError);
        EXPECT_EQ(SaveSnapshot(duel), good);
    }
}

// CheckDuelDeck returns an empty string for a deck it accepts and refusal text otherwise, and each
// expected piece must appear in that text as it stands. The fifty- and 51-card cases bracket the
// 7-to-50 range: TripleDeck(1, 48) gives 16 entries of 3, and a 17th entry of 2 copies makes 50,
// while one of 3 makes 51.
TEST(DeckCheck, RefusesDecksThatCannotDuel) {
    struct TCase {
        const char* what;
        TDeck deck;
        bool keptInOrder;
        std::string_view expected; // a piece of the refusal, empty when accepted
    };
    const TCase cases[] = {
        {"thirty singles", SingleDeck(1, 30), true, ""},
        {"ten triples", TripleDeck(1, 30), false, ""},
        {"seven cards", SingleDeck(1, 7), false, ""},
        {"fifty cards",
         [] {
             TDeck d = TripleDeck(1, 48); // 16 entries of 3
             d.Entry(17) = {100, 2};
             return d;
         }(),
         false, ""},
        {"an id above 224", MakeDeck({{1, 3}, {2, 3}, {225, 1}}), false, "^unknown card id^ 225"},
        {"four copies in two entries", MakeDeck({{1, 3}, {2, 3}, {1, 1}}), false,
         "^more than 3 copies of^ ^Fire Spirit^"},
        {"four copies in one entry", MakeDeck({{1, 4}, {2, 3}}), false, "^entry^ 1 ^holds^ 4 ^copies^"},
        {"an entry of no copies", MakeDeck({{1, 0}, {2, 3}, {3, 3}, {4, 3}}), false,
         "^entry^ 1 ^holds^ 0 ^copies^"},
        {"51 cards",
         [] {
             TDeck d = TripleDeck(1, 48);
             d.Entry(17) = {100, 3};
             return d;
         }(),
         false, "^holds^ 51 ^cards; a duel needs 7 to 50^"},
        {"6 cards", TripleDeck(1, 6), false, "^holds^ 6 ^cards; a duel needs 7 to 50^"},
        {"empty", TDeck{}, false, "^holds^ 0 ^cards"},
        {"a gap before a card", MakeDeck({{1, 3}, {0, 0}, {2, 3}, {3, 3}}), false,
         "^a card follows an empty entry^ (3)"},
        {"copies in a deck kept in order", TripleDeck(1, 30), true,
         "^a deck kept in order holds single copies^"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string refusal = CheckDuelDeck(c.deck, c.keptInOrder);
        if (c.expected.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find(c.expected), std::string::npos) << refusal;
        }
    }
    // TripleDeck(1, 30) is ten entries of three copies: 30 cards and 10 distinct ids.
    EXPECT_EQ(DeckTotal(TripleDeck(1, 30)), 30);
    EXPECT_EQ(DeckDistinct(TripleDeck(1, 30)), 10);
    EXPECT_EQ(DeckTotal(MakeDeck({{0, 3}, {5, 2}})), 2); // copies of empty entries do not count
}

} // namespace
} // namespace dm
