// The game server's deck messages, as the online deck screens send and receive them
// over the game connection: the deck list (80), one deck's cards (81), delete (82),
// store (83) and the mental power notice (38). The first byte is the message type;
// integers are little-endian. Every message from the server is checked before use:
// a short or malformed one is refused with TDecodeError and changes nothing. Relies
// on the byte codec and the deck list of Decks.h.
#pragma once

#include "league/Decks.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dm {

// Message types of the deck family.
inline constexpr std::uint8_t kMsgDeckList = 80;
inline constexpr std::uint8_t kMsgDeckCards = 81;
inline constexpr std::uint8_t kMsgDeckDelete = 82;
inline constexpr std::uint8_t kMsgDeckStore = 83;
inline constexpr std::uint8_t kMsgMentalPower = 38;

// Sizes of the fixed messages.
inline constexpr std::size_t kDeckCardsMessageSize = 221;
inline constexpr std::size_t kMentalPowerMessageSize = 6;
// Deck names on the wire hold up to 15 characters; names taken from the list up to 32.
inline constexpr std::size_t kServerDeckNameCapacity = 15;
inline constexpr std::size_t kServerListNameCapacity = 32;

// One record of the server's deck list. A record that cannot be parsed keeps its
// place with the name "error".
struct TServerDeckRecord {
    std::int32_t id = 0;
    std::string name;
    std::uint16_t price = 0;
    bool operator==(const TServerDeckRecord&) const = default;
};

// The deck list the server sent (type 80).
struct TServerDeckList {
    std::uint16_t mentalPower = 0;
    std::vector<TServerDeckRecord> records;
};

// One deck the server sent (type 81).
struct TServerDeck {
    std::int32_t id = 0;
    TDeck deck;
};

// Requests: the deck list (1 byte), a deck's cards and its deletion (5 bytes each).
std::vector<std::uint8_t> EncodeDeckListRequest();
std::vector<std::uint8_t> EncodeDeckCardsRequest(std::int32_t id);
std::vector<std::uint8_t> EncodeDeckDelete(std::int32_t id);
// Stores a deck (221 bytes): id 0 for a new deck; the name is cut to 15 characters.
std::vector<std::uint8_t> EncodeDeckStore(std::int32_t id, const TDeck& deck);

// The server's deck list: the mental power, then records separated by byte 0 whose
// fields (id, name, price) are separated by byte 1.
TServerDeckList DecodeDeckListMessage(std::span<const std::uint8_t> message);
// The server's answer with a deck's cards; entries are checked as a stored deck's.
TServerDeck DecodeDeckCardsMessage(std::span<const std::uint8_t> message);
// The new mental power of a reward notice.
std::uint16_t DecodeMentalPowerMessage(std::span<const std::uint8_t> message);

// Rebuilds the online list: the online default decks first, then one record per
// server deck (name, id and price; the cards arrive with type 81), at most up to 50
// decks in all.
void ApplyServerDeckList(TDeckList& list, TServerDecks& server, const TDeckList& onlineDefaults,
                         const TServerDeckList& received);

// The title the deck choice shows for the server's mental power.
std::string MentalPowerTitle(std::uint16_t mentalPower);

// For the builder of the list message (the server, tests): the text of the records.
std::vector<std::uint8_t> EncodeDeckListMessage(const TServerDeckList& list);

} // namespace dm
