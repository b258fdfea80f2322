// The server's deck messages: requests byte for byte, the deck list with malformed
// records, one deck's cards and the mental power notice, and refusals of short or
// broken messages.
#include "league/DeckMessages.h"

#include "LeagueFixtures.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::MakeDeck;
using test::MakeList;

// Turns text into message bytes; below it builds a message whose type byte is 0x50.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(DeckMessages, RequestsHaveTheirTypesAndSizes) {
    // The type byte comes first and the 32-bit id follows little-endian: 0x01020304 becomes
    // 4,3,2,1 and -1 becomes four 255s.
    EXPECT_EQ(EncodeDeckListRequest(), (std::vector<std::uint8_t>{80}));
    EXPECT_EQ(EncodeDeckCardsRequest(0x01020304), (std::vector<std::uint8_t>{81, 4, 3, 2, 1}));
    EXPECT_EQ(EncodeDeckDelete(-1), (std::vector<std::uint8_t>{82, 255, 255, 255, 255}));

    // The 26-character name is longer than the 15 a store message carries.
    const TDeck deck = MakeDeck({{7, 3}, {224, 1}}, "A name longer than fifteen");
    const std::vector<std::uint8_t> store = EncodeDeckStore(0, deck);
    ASSERT_EQ(store.size(), kDeckCardsMessageSize);
    // Store layout: type at 0, id at 1..4, name length at 5, 15 name bytes at 6..20, entries from
    // 21.
    EXPECT_EQ(store[0], 83);
    EXPECT_EQ(store[5], 15) << "the name is cut to 15 characters";
    EXPECT_EQ(std::string(store.begin() + 6, store.begin() + 21), "A name longer t");
    EXPECT_EQ(std::vector<std::uint8_t>(store.begin() + 21, store.begin() + 29),
              (std::vector<std::uint8_t>{7, 0, 3, 0, 224, 0, 1, 0}));
}

TEST(DeckMessages, TheDeckListKeepsMalformedRecordsAsError) {
    // After the type byte, mental power is 16-bit little-endian: 0x2C + 0x01 × 256 = 300.
    std::vector<std::uint8_t> message{80, 0x2C, 0x01}; // mental power 300
    // Records are separated by NUL and fields (id, name, price) by 0x01. The second record has a
    // non-numeric id, the third no price, and the fourth a price of 70000 that fits no 16-bit
    // field. The fifth has an empty name.
    const std::string text = std::string("12\x01"
                                         "Fire\x01"
                                         "340") +
                             '\0' +
                             "x7\x01"
                             "Bad id\x01"
                             "5" +
                             '\0' +
                             "13\x01"
                             "No price" +
                             '\0' +
                             "14\x01"
                             "Big\x01"
                             "70000" +
                             '\0' +
                             "15\x01\x01"
                             "0";
    message.insert(message.end(), text.begin(), text.end());
    const TServerDeckList list = DecodeDeckListMessage(message);
    EXPECT_EQ(list.mentalPower, 300);
    const std::vector<TServerDeckRecord> expected{
        {12, "Fire", 340}, {0, "error", 0}, {0, "error", 0}, {0, "error", 0}, {15, "", 0}};
    EXPECT_EQ(list.records, expected);

    // Three bytes give an empty list, two bytes are too short for the power, and type 81 is not a
    // deck list.
    EXPECT_TRUE(DecodeDeckListMessage(std::vector<std::uint8_t>{80, 1, 0}).records.empty());
    EXPECT_THROW(DecodeDeckListMessage(std::vector<std::uint8_t>{80, 1}), TDecodeError);
    EXPECT_THROW(DecodeDeckListMessage(std::vector<std::uint8_t>{81, 1, 0}), TDecodeError);

    TServerDeckList sent;
    sent.mentalPower = 1234;
    sent.records = {{5, "One", 10}, {6, "Two", 20}};
    const TServerDeckList back = DecodeDeckListMessage(EncodeDeckListMessage(sent));
    EXPECT_EQ(back.mentalPower, 1234);
    EXPECT_EQ(back.records, sent.records);
}

TEST(DeckMessages, TheOnlineListIsRebuiltAfterItsDefaultsUpToFifty) {
    const TDeckList defaults = MakeList(2, 2);
    TServerDeckList received;
    for (int i = 0; i < 60; ++i) {
        received.records.push_back({100 + i, "Server " + std::to_string(i), static_cast<std::uint16_t>(i)});
    }
    TDeckList list = MakeList(30, 5);
    TServerDecks server;
    // The server's records replace the 30 decks that were there, after the two defaults are copied
    // in.
    ApplyServerDeckList(list, server, defaults, received);
    EXPECT_EQ(list.defaults, 2);
    // 2 defaults plus 48 server records reach the 50-deck limit, and records 48 to 59 are dropped.
    EXPECT_EQ(list.count, kDeckListLimit);
    EXPECT_EQ(list.Deck(1), defaults.Deck(1));
    EXPECT_EQ(list.Deck(3).name.Str(), "Server 0");
    EXPECT_EQ(list.Deck(3).entries, TDeck{}.entries) << "the cards come with message 81";
    // ids and prices are indexed by deck number minus one: ids[2] is deck 3, the first record (id
    // 100), and prices[49] is deck 50, record 47 with price 47.
    EXPECT_EQ(server.ids[2], 100);
    EXPECT_EQ(server.prices[49], 47);
    EXPECT_EQ(list.Deck(51), TDeck{});
    EXPECT_EQ(MentalPowerTitle(300), "^Your mental power:^ 300+200");
}

// Reuses the store encoder and swaps only the type byte, since both messages share one layout.
std::vector<std::uint8_t> CardsMessage(std::int32_t id, const TDeck& deck) {
    std::vector<std::uint8_t> message = EncodeDeckStore(id, deck);
    message[0] = kMsgDeckCards;
    return message;
}

TEST(DeckMessages, OneDecksCardsAreCheckedBeforeUse) {
    const TDeck deck = MakeDeck({{7, 3}, {8, 2}}, "Mine");
    const TServerDeck got = DecodeDeckCardsMessage(CardsMessage(77, deck));
    EXPECT_EQ(got.id, 77);
    EXPECT_EQ(got.deck, deck);

    // The broken copies below are one byte short, have name length 16 against the 15 allowed, have
    // card id 0xFFFF in the first entry, and have the store type instead of the cards type.
    std::vector<std::uint8_t> shortMessage = CardsMessage(77, deck);
    shortMessage.pop_back();
    std::vector<std::uint8_t> longName = CardsMessage(77, deck);
    longName[5] = 16;
    std::vector<std::uint8_t> badCard = CardsMessage(77, deck);
    badCard[21] = 0xFF;
    badCard[22] = 0xFF;
    std::vector<std::uint8_t> wrongType = CardsMessage(77, deck);
    wrongType[0] = kMsgDeckStore;
    for (const auto& bad : {shortMessage, longName, badCard, wrongType}) {
        EXPECT_THROW(DecodeDeckCardsMessage(bad), TDecodeError);
    }
}

TEST(DeckMessages, TheMentalPowerNoticeCarriesItsValueAtOffsetFour) {
    // Type 38, three ignored bytes, then 16-bit little-endian at offset 4: 0x10 + 0x27 × 256 =
    // 10000.
    EXPECT_EQ(DecodeMentalPowerMessage(std::vector<std::uint8_t>{38, 9, 9, 9, 0x10, 0x27}), 10000);
    EXPECT_THROW(DecodeMentalPowerMessage(std::vector<std::uint8_t>{38, 9, 9, 9, 0x10}), TDecodeError);
    EXPECT_THROW(DecodeMentalPowerMessage(Bytes("\x50xxxxx")), TDecodeError);
}

} // namespace
} // namespace dm
