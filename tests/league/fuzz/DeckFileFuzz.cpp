// Fuzz target of the ".dcl" deck file reader. An accepted file holds only decks that
// pass the stored-deck checks, prices without trouble, and reads back the same
// after it is written again; a refused one fails with TDecodeError only.
#include "league/Decks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dm;
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<TDeck> decks;
    try {
        decks = DecodeDeckFile(bytes);
    } catch (const TDecodeError&) {
        return 0;
    }
    if (decks.size() > static_cast<std::size_t>(kDeckListRecords)) std::abort();
    for (const TDeck& deck : decks) {
        if (!CheckStoredDeck(deck).empty() || DeckSize(deck) > kDeckMaxCards) std::abort();
        if (DeckPrice(deck) < 0 || DeckElementCount(deck) > 4) std::abort();
    }
    if (DecodeDeckFile(EncodeDeckFile(decks)) != decks) std::abort();
    return 0;
}
