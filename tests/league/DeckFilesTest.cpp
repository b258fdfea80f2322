// ".dcl" deck files and deck list records: the round trip, refused files of every
// kind (the list they were meant for stays as it was), loading a list from a default
// and a player file, and writing the player's decks.
#include "LeagueFixtures.h"
#include "league/Decks.h"

#include <cstring>
#include <gtest/gtest.h>

namespace dm {
namespace {

using test::MakeDeck;
using test::MakeList;
using test::ThirtyCards;

// Builds n decks named D1..Dn from ThirtyCards; deck i is built from card first+i-1, so decks from
// different ranges differ.
std::vector<TDeck> Decks(int n, CardId first = 1) {
    std::vector<TDeck> decks;
    for (int i = 0; i < n; ++i)
        decks.push_back(ThirtyCards(static_cast<CardId>(first + i), "D" + std::to_string(i + 1)));
    return decks;
}

// Writes value little-endian at offset at; at() throws instead of writing past the buffer.
void PutI32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// Same as PutI32 for a 16-bit value: low byte first.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

TEST(DeckFile, RoundTripsAndAnEmptyFileIsFourBytes) {
    // The counts cover the empty list, one deck, a middle count and the 64-deck maximum.
    for (const int n : {0, 1, 33, 64}) {
        SCOPED_TRACE(n);
        const std::vector<TDeck> decks = Decks(n);
        const std::vector<std::uint8_t> bytes = EncodeDeckFile(decks);
        // Any non-empty file is 14980 bytes whatever the count: a 4-byte count plus a fixed block
        // of 14976 bytes, which is 64 slots of 234 bytes.
        EXPECT_EQ(bytes.size(), n == 0 ? 4u : 14980u);
        EXPECT_EQ(DecodeDeckFile(bytes), decks);
    }
    // The layout, byte by byte: count, then each record's name and entries.
    const std::vector<std::uint8_t> one =
        EncodeDeckFile(std::vector<TDeck>{MakeDeck({{7, 3}, {200, 1}}, "Ab")});
    // Count 1 is a little-endian int32, followed by the name's length byte (2) and its characters.
    EXPECT_EQ(std::vector<std::uint8_t>(one.begin(), one.begin() + 7),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 'A', 'b'}));
    // Entries start at byte 38, past the 4-byte count and the 34 name bytes. Each entry is a
    // 16-bit card id and a 16-bit copy count, so card 7 with 3 copies is 7,0,3,0.
    EXPECT_EQ(std::vector<std::uint8_t>(one.begin() + 38, one.begin() + 46),
              (std::vector<std::uint8_t>{7, 0, 3, 0, 200, 0, 1, 0}));
    // 65 decks do not fit the 64 slots, so encoding refuses them.
    EXPECT_THROW(EncodeDeckFile(Decks(65)), std::invalid_argument);
}

TEST(DeckFile, ACountOfZeroOrLessIsAnEmptyList) {
    std::vector<std::uint8_t> bytes(4);
    // Zero and negative counts, INT32_MIN included, decode as an empty list rather than an error.
    for (const std::int32_t count : {0, -1, INT32_MIN}) {
        PutI32(bytes, 0, count);
        EXPECT_TRUE(DecodeDeckFile(bytes).empty());
    }
    // Records after the count mean nothing, even when they would not decode.
    std::vector<std::uint8_t> two = EncodeDeckFile(Decks(2));
    // The count says one record, so the second record's bad name length at 4 + kDeckSize must
    // never be read.
    PutI32(two, 0, 1);
    two[4 + kDeckSize] = 200; // the second record's name length
    EXPECT_EQ(DecodeDeckFile(two).size(), 1u);
}

// One refused-file case: a label, the file bytes and text the error message must contain.
struct TBadFile {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason; // a piece of the message
};

TEST(DeckFile, BrokenFilesAreRefusedWithTheirReason) {
    const std::vector<std::uint8_t> good = EncodeDeckFile(Decks(3));
    // Skips the count, all of deck 1 and deck 2's name to reach deck 2's first entry.
    const std::size_t entries2 = 4 + kDeckSize + kDeckNameSize; // deck 2's first entry
    auto with = [&](auto change) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // Each case changes one field of a valid three-deck file. A length of 34 is one over the 33
    // name characters, and card 225 is unknown. Offset +40 is the eleventh entry, the first empty
    // one after ThirtyCards' ten; +44/+46 fill the twelfth behind that gap. Setting entry 2's card
    // id to 2 repeats a card to 6 copies.
    const TBadFile cases[] = {
        {"no count", {1, 0}, "needs 4 bytes"},
        {"block cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "needs 14976 bytes"},
        {"count only", std::vector<std::uint8_t>(good.begin(), good.begin() + 4), "needs 14976 bytes"},
        {"count above 64", with([](auto& b) { PutI32(b, 0, 65); }), "above 64"},
        {"name too long", with([](auto& b) { b[4 + kDeckSize] = 34; }), "string length 34"},
        {"unknown card", with([&](auto& b) { PutU16(b, entries2, 225); }), "unknown card id 225"},
        {"four copies", with([&](auto& b) { PutU16(b, entries2 + 2, 4); }), "holds 4 copies"},
        {"no copies", with([&](auto& b) { PutU16(b, entries2 + 2, 0); }), "holds 0 copies"},
        {"copies of an empty entry", with([&](auto& b) { PutU16(b, entries2 + 40 + 2, 1); }), "is empty but"},
        {"a card after a gap", with([&](auto& b) {
             PutU16(b, entries2 + 44, 30);
             PutU16(b, entries2 + 46, 1);
         }),
         "follows an empty entry"},
        {"a card twice, 6 copies", with([&](auto& b) { PutU16(b, entries2 + 4, 2); }), "more than 3 copies"},
    };
    for (const TBadFile& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a TDecodeError counts; any other exception escapes and fails the test.
        try {
            DecodeDeckFile(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const TDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // More than 50 cards: 17 entries of 3.
    TDeck big;
    big.name.Set("Big");
    for (CardId c = 1; c <= 17; ++c) big.Entry(c) = {c, 3};
    EXPECT_THROW(DecodeDeckFile(EncodeDeckFile(std::vector<TDeck>{big})), TDecodeError);
}

class DeckListFiles : public ::testing::Test {
protected:
    // Every test here starts from the roots set by test::UseRoots.
    void SetUp() override { test::UseRoots(); }
    // All files, the default file included, are written through UserPath into the user root.
    static void Write(std::string_view gamePath, const std::vector<std::uint8_t>& bytes) {
        WriteFileAtomic(UserPath(gamePath), bytes);
    }
};

// 10 defaults plus 55 player decks are 65; the defaults stay and only the last 40 player decks
// fit. List slot 11 is therefore D16, built from card 100 + 15 = 115.
TEST_F(DeckListFiles, DefaultsComeFirstAndTheListStopsAtFifty) {
    Write(kDefaultDeckFile, EncodeDeckFile(Decks(10, 1)));
    Write(kCustomDeckFile, EncodeDeckFile(Decks(55, 100)));
    TDeckList list;
    LoadDeckList(list, kCustomDeckFile, kDefaultDeckFile);
    EXPECT_EQ(list.defaults, 10);
    EXPECT_EQ(list.count, 50);
    EXPECT_EQ(list.Deck(10), ThirtyCards(10, "D10"));
    EXPECT_EQ(list.Deck(11), ThirtyCards(115, "D16")) << "the last 40 player decks";
    EXPECT_EQ(list.Deck(50), ThirtyCards(154, "D55"));
}

// A missing player file yields only the defaults, here none; a missing default file throws
// TFileError and leaves the list untouched.
TEST_F(DeckListFiles, AMissingPlayerFileIsSkippedAMissingDefaultFileIsAnError) {
    Write(kEmptyDeckFile, EncodeDeckFile({}));
    TDeckList list = MakeList(4, 1);
    LoadDeckList(list, kCustomDeckFile, kEmptyDeckFile);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.defaults, 0);

    list = MakeList(4, 1);
    const TDeckList before = list;
    EXPECT_THROW(LoadDeckList(list, kCustomDeckFile, kDefaultDeckFile), TFileError);
    EXPECT_EQ(list, before);
}

TEST_F(DeckListFiles, ARefusedFileLeavesTheListAsItWas) {
    Write(kDefaultDeckFile, EncodeDeckFile(Decks(2)));
    std::vector<std::uint8_t> bad = EncodeDeckFile(Decks(3, 50));
    // 1000 bytes is well below the 14980 a three-deck file needs, so the custom file is refused.
    bad.resize(1000);
    Write(kCustomDeckFile, bad);
    TDeckList list = MakeList(4, 1);
    const TDeckList before = list;
    try {
        LoadDeckList(list, kCustomDeckFile, kDefaultDeckFile);
        ADD_FAILURE() << "accepted";
    } catch (const TFileError& e) {
        EXPECT_NE(std::string(e.what()).find("custom.dcl cannot be used"), std::string::npos) << e.what();
    }
    EXPECT_EQ(list, before);
}

TEST_F(DeckListFiles, SavingWritesOnlyThePlayersDecks) {
    Write(kDefaultDeckFile, EncodeDeckFile(Decks(2)));
    // Five decks, the first two defaults, so only decks 3 to 5 belong in the player's file.
    TDeckList list = MakeList(5, 2);
    SaveDeckList(list, kCustomDeckFile);
    EXPECT_EQ(ReadDeckFile(kCustomDeckFile), (std::vector<TDeck>{list.Deck(3), list.Deck(4), list.Deck(5)}));

    TDeckList reloaded;
    LoadDeckList(reloaded, kCustomDeckFile, kDefaultDeckFile);
    EXPECT_EQ(reloaded.count, 5);
    for (int i = 3; i <= 5; ++i) EXPECT_EQ(reloaded.Deck(i), list.Deck(i));

    // With count equal to defaults there are no player decks, and the file is a bare zero count.
    list.count = 2; // only the defaults left
    SaveDeckList(list, kCustomDeckFile);
    EXPECT_EQ(test::ReadBytes(UserPath(kCustomDeckFile)), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(DeckListRecord, RoundTripsAndChecksItsCounts) {
    TDeckList list = MakeList(5, 2);
    TByteWriter out;
    // Layout used below: count at byte 0, defaults at byte 4, deck records from byte 8.
    EncodeDeckList(out, list);
    ASSERT_EQ(out.Size(), kDeckListSize);
    TByteReader in(out.Data());
    EXPECT_EQ(DecodeDeckList(in), list);

    const auto refused = [&](std::int32_t count, std::int32_t defaults) {
        std::vector<std::uint8_t> bytes = out.Data();
        PutI32(bytes, 0, count);
        PutI32(bytes, 4, defaults);
        TByteReader bad(bytes);
        EXPECT_THROW(DecodeDeckList(bad), TDecodeError) << count << "/" << defaults;
    };
    // Refused: a count above 64, a negative count, defaults above the count and negative defaults.
    refused(65, 0);
    refused(-1, 0);
    refused(5, 6);
    refused(5, -1);

    std::vector<std::uint8_t> badDeck = out.Data();
    // Deck 3's first card lies past the 8-byte header, two full decks and deck 3's name; id 300 is
    // unknown.
    PutU16(badDeck, 8 + 2 * kDeckSize + kDeckNameSize, 300); // deck 3's first card
    TByteReader bad(badDeck);
    EXPECT_THROW(DecodeDeckList(bad), TDecodeError);
}

} // namespace
} // namespace dm
