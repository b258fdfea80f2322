// Fuzz target of the server's deck messages: the deck list (80), one deck's cards
// (81) and the mental power notice (38). An accepted deck list rebuilds the online
// list within its limits and reads back the same after it is encoded again; an
// accepted deck passes the stored-deck checks and survives the store message.
#include "league/DeckMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Two online default decks, as DeckInfo\Player2.dcl gives them.
dm::TDeckList OnlineDefaults() {
    dm::TDeckList list;
    list.count = list.defaults = 2;
    list.Deck(1).name.Set("Default 1");
    list.Deck(2).name.Set("Default 2");
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dm;
    const std::span<const std::uint8_t> message(data, size);
    try {
        const TServerDeckList list = DecodeDeckListMessage(message);
        const TServerDeckList again = DecodeDeckListMessage(EncodeDeckListMessage(list));
        if (again.mentalPower != list.mentalPower || again.records != list.records) std::abort();
        TDeckList decks;
        TServerDecks server;
        ApplyServerDeckList(decks, server, OnlineDefaults(), list);
        if (decks.defaults != 2 || decks.count < 2 || decks.count > kDeckListLimit) std::abort();
        for (int i = 3; i <= decks.count; ++i) {
            if (decks.Deck(i).name.length > kServerListNameCapacity) std::abort();
            (void)ListDeckPrice(decks, i, TDeckPricing{{}, &server});
        }
    } catch (const TDecodeError&) {
    }
    try {
        const TServerDeck deck = DecodeDeckCardsMessage(message);
        if (!CheckStoredDeck(deck.deck).empty()) std::abort();
        std::vector<std::uint8_t> stored = EncodeDeckStore(deck.id, deck.deck);
        stored[0] = kMsgDeckCards;
        const TServerDeck again = DecodeDeckCardsMessage(stored);
        if (again.id != deck.id || again.deck != deck.deck) std::abort();
    } catch (const TDecodeError&) {
    }
    try {
        (void)DecodeMentalPowerMessage(message);
    } catch (const TDecodeError&) {
    }
    return 0;
}
