// Deck measures and prices, the deck rules, the deck list operations and the
// ".dcl" files.
#include "league/Decks.h"

#include "foundation/UDict.h"
#include "platform/Files.h"

#include <algorithm>
#include <optional>

namespace dm {
namespace {

// Deck files are small; anything far larger is not one.
constexpr std::uintmax_t kMaxDeckFileBytes = 1u << 20;

// Letter case folded for name comparison: ASCII and the Cyrillic letters of the code page.
std::string FoldCase(std::string_view text) {
    // Works on a copy, byte by byte. 'A'..'Z' and 0xC0..0xDF move up by 32, 0xA8 becomes 0xB8, and
    // every other byte stays as it is.
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z') {
            c = static_cast<char>(b + 32);
        } else if (b >= 0xC0 && b <= 0xDF) {
            c = static_cast<char>(b + 32);
        } else if (b == 0xA8) {
            c = static_cast<char>(0xB8);
        }
    }
    return out;
}

std::string NameKey(const TDeck& deck) {
    // Names are compared after translation and case folding, so "Fire" and "FIRE" give the same
    // key.
    return FoldCase(Translate(deck.name.View()));
}

bool ValidCard(CardId card) {
    // Card ids run 1..kCardCount; 0 marks an empty entry.
    return card >= 1 && card <= kCardCount;
}

// Decodes a record that carries no meaning (after a list's count): kept when it
// decodes, an empty record when it does not.
TDeck DecodeLooseDeck(std::span<const std::uint8_t> bytes) {
    // A record past the list's count that fails to decode is replaced by an empty deck rather than
    // failing the list.
    try {
        TByteReader in(bytes, "deck record");
        return DecodeDeck(in);
    } catch (const TDecodeError&) {
        return TDeck{};
    }
}

} // namespace

// ---- Measures of one deck

void DeckClear(TDeck& deck) {
    // Every entry is emptied; the name is not touched.
    deck.entries.fill(TDeckEntry{});
}

bool DeckCanAdd(const TDeck& deck, CardId card) {
    // Refused for an invalid card, a deck already at kDeckMaxCards, or a card already at
    // kMaxCopies.
    if (!ValidCard(card) || DeckSize(deck) >= kDeckMaxCards) return false;
    const int copies = DeckCopiesOf(deck, card);
    if (copies >= kMaxCopies) return false;
    // A card already in the deck needs no new entry; a new card needs a free one.
    return copies > 0 || DeckDistinctCards(deck) < static_cast<int>(kDeckEntries);
}

void DeckAddCard(TDeck& deck, CardId card) {
    // A deck never holds more than 50 cards, whoever adds to it.
    if (!ValidCard(card) || DeckSize(deck) >= kDeckMaxCards) return;
    // Entries are kept packed, so the first empty entry ends the scan: the card was not found
    // before it and is placed there. When every entry holds another card, the loop ends without
    // adding anything.
    for (TDeckEntry& e : deck.entries) {
        if (e.card == 0) {
            e = {card, 1};
            return;
        }
        if (e.card == card) {
            // A card already at the copy limit stays at the limit.
            if (e.copies < kMaxCopies) ++e.copies;
            return;
        }
    }
}

void DeckRemoveEntry(TDeck& deck, int position) {
    // position is 1-based over all entries; an empty entry is left alone.
    if (position < 1 || position > static_cast<int>(kDeckEntries)) return;
    TDeckEntry& e = deck.Entry(static_cast<std::size_t>(position));
    if (e.card == 0) return;
    if (e.copies > 1) {
        --e.copies;
        return;
    }
    // Removing the last copy shifts the later entries up one place and clears the final entry, so
    // no card follows an empty entry.
    std::shift_left(deck.entries.begin() + (position - 1), deck.entries.end(), 1);
    deck.entries.back() = TDeckEntry{};
}

int DeckCopiesOf(const TDeck& deck, CardId card) {
    int copies = 0;
    for (const TDeckEntry& e : deck.entries) {
        // card 0 never counts, so empty entries add nothing.
        if (card != 0 && e.card == card) copies += e.copies;
    }
    return copies;
}

int DeckSize(const TDeck& deck) {
    return DeckTotal(deck);
}

int DeckDistinctCards(const TDeck& deck) {
    return DeckDistinct(deck);
}

std::vector<std::int32_t> DeckElements(const TDeck& deck) {
    // Index 0 is unused, so elements 1..4 index the array directly.
    std::array<bool, 5> seen{};
    for (const TDeckEntry& e : deck.entries) {
        const std::int32_t element = CardInfo(e.card).element;
        if (e.card != 0 && element >= 1 && element <= 4) seen[static_cast<std::size_t>(element)] = true;
    }
    std::vector<std::int32_t> elements;
    // The result is ascending and has no duplicates.
    for (std::int32_t element = 1; element <= 4; ++element) {
        if (seen[static_cast<std::size_t>(element)]) elements.push_back(element);
    }
    return elements;
}

std::string ElementsText(std::span<const std::int32_t> elements) {
    std::string text;
    for (const std::int32_t element : elements) {
        // A comma and space go between names, never before the first.
        if (!text.empty()) text += ", ";
        text += ElementName(element);
    }
    return text;
}

int DeckElementCount(const TDeck& deck) {
    if (deck.name.View() == kClassicDeckPriceName) return 2;
    return static_cast<int>(DeckElements(deck).size());
}

int CardPrice(CardId card, const TDeckPricing& pricing) {
    // An owned card (a nonzero flag at card - 1) costs 0. Ids outside the owned array pay the
    // card's mental power.
    if (card >= 1 && card <= pricing.owned.size() && pricing.owned[card - 1] != 0) return 0;
    return CardInfo(card).mentalPower;
}

int DeckCardsCost(const TDeck& deck, const TDeckPricing& pricing) {
    int cost = 0;
    for (const TDeckEntry& e : deck.entries) {
        if (e.card != 0) cost += CardPrice(e.card, pricing) * e.copies;
    }
    return cost;
}

int DeckPrice(const TDeck& deck, const TDeckPricing& pricing) {
    const int cost = DeckCardsCost(deck, pricing);
    // Integer division truncates. A cost of 95 gives 85 with one element, 123 with three and 142
    // with four; two elements, or none, keep 95.
    switch (DeckElementCount(deck)) {
    case 1:
        return cost * 9 / 10;
    case 3:
        return cost * 13 / 10;
    case 4:
        return cost * 15 / 10;
    default:
        return cost;
    }
}

// These texts must stay in step with the factors in DeckPrice.
std::string_view CostCoefficientText(int elementCount) {
    switch (elementCount) {
    case 1:
        return "90%";
    case 3:
        return "130%";
    case 4:
        return "150%";
    default:
        return "100%";
    }
}

std::vector<TAvailableCard> AvailableCards(const TDeck& deck, std::int32_t element, bool online) {
    std::vector<TAvailableCard> cards;
    for (CardId card = 1; card <= kCardCount; ++card) {
        const TCardInfo& info = CardInfo(card);
        // Online-only cards are offered only online. Every id of the element is listed, and the
        // free copies may be 0.
        if (info.element != element || (info.onlineOnly != 0 && !online)) continue;
        cards.push_back({card, kMaxCopies - DeckCopiesOf(deck, card)});
    }
    // stable_sort keeps id order among cards of equal mental power.
    std::stable_sort(cards.begin(), cards.end(), [](const TAvailableCard& a, const TAvailableCard& b) {
        return CardInfo(a.card).mentalPower < CardInfo(b.card).mentalPower;
    });
    return cards;
}

std::string CheckDeckRules(const TDeck& deck, const TDeckRules& rules) {
    // Rules run in order, and the first failure wins: price over a nonzero limit, then size, then
    // the name.
    if (rules.mentalPowerLimit != 0 && DeckPrice(deck, rules.pricing) > rules.mentalPowerLimit) {
        return std::string(kPriceTooHighText);
    }
    const int size = DeckSize(deck);
    // Fewer than 30 cards is refused outside tournaments and in tournament kind 2.
    if ((!rules.tournament || rules.tournamentKind == 2) && size < 30) return std::string(kTooFewCardsText);
    // Kind 3 with a number of at least 1000000 needs 15 cards; kind 3 below that number has no
    // size check here.
    if (rules.tournament && rules.tournamentKind == 3 && rules.tournamentNumber >= 1000000 && size < 15) {
        return std::string(kTooFewTableCardsText);
    }
    // A name is required only outside tournaments.
    if (!rules.tournament && deck.name.length == 0) return std::string(kNoDeckNameText);
    return {};
}

std::string CheckStoredDeck(const TDeck& deck) {
    // Indexed by card id; the extra slot lets id kCardCount fit.
    std::array<int, kCardCount + 1> copiesOf{};
    bool seenEmpty = false;
    int total = 0;
    for (std::size_t i = 1; i <= kDeckEntries; ++i) {
        const TDeckEntry& e = deck.Entry(i);
        const std::string at = "entry " + std::to_string(i);
        // An empty entry must hold 0 copies, and any card after it fails, so stored decks stay
        // packed.
        if (e.card == 0) {
            if (e.copies != 0) return at + " is empty but holds " + std::to_string(e.copies) + " copies";
            seenEmpty = true;
            continue;
        }
        if (!ValidCard(e.card)) return at + " holds the unknown card id " + std::to_string(e.card);
        if (seenEmpty) return at + " follows an empty entry";
        if (e.copies < 1 || e.copies > kMaxCopies) {
            return at + " holds " + std::to_string(e.copies) + " copies";
        }
        copiesOf[e.card] += e.copies;
        // Copies of one card are summed across entries: entries of 2 and 2 give 4 and fail.
        if (copiesOf[e.card] > kMaxCopies) return "more than 3 copies of card " + std::to_string(e.card);
        total += e.copies;
    }
    // The total is checked only after all entries, against kDeckMaxCards.
    if (total > kDeckMaxCards) return std::to_string(total) + " cards, more than 50";
    return {};
}

// ---- The list

int ListDeckPrice(const TDeckList& list, int index, const TDeckPricing& pricing) {
    // A number past the count or the record capacity prices as 0.
    if (index < 1 || index > std::min(list.count, kDeckListRecords)) return 0;
    // With server data, decks after the defaults use the server's price instead of their cards.
    if (pricing.server != nullptr && index > list.defaults) {
        return pricing.server->prices.at(static_cast<std::size_t>(index - 1));
    }
    return DeckPrice(list.Deck(index), pricing);
}

TStoreOutcome StoreDeck(TDeckList& list, const TDeck& deck, TDeckMode mode, TServerDecks* server) {
    TStoreOutcome outcome;
    // Validated first, so a stored list always passes CheckStoredDeck when it is decoded again.
    if (std::string problem = CheckStoredDeck(deck); !problem.empty()) {
        outcome.message = "^The deck cannot be stored^: " + problem;
        return outcome;
    }
    const std::string key = NameKey(deck);
    int same = 0;
    // The loop stops at the first deck whose folded, translated name matches.
    for (int i = 1; i <= list.count && same == 0; ++i) {
        if (NameKey(list.Deck(i)) == key) same = i;
    }
    if (same != 0 && same <= list.defaults) {
        outcome.message = std::string(kOverwriteDefaultText);
        return outcome;
    }
    // Room is checked before the old deck goes, so a refusal never loses it; replacing
    // never grows the list.
    const int limit = mode == TDeckMode::Online ? kOnlineDeckListLimit : kDeckListLimit;
    if (same == 0 && list.count >= limit) {
        outcome.message = std::string(kTooManyDecksText);
        return outcome;
    }
    if (same != 0) {
        // The server id is taken before DeleteDeck shifts the ids.
        if (server != nullptr) outcome.removedServerId = server->ids.at(static_cast<std::size_t>(same - 1));
        DeleteDeck(list, same, server);
        outcome.removed = same;
    }
    // The deck always goes at the end. With 5 decks and a match at 3, deck 3 is deleted, the count
    // falls to 4, and the new deck lands at 5: removed 3, position 5.
    ++list.count;
    list.Deck(list.count) = deck;
    outcome.stored = true;
    outcome.position = list.count;
    return outcome;
}

std::string DeleteDeck(TDeckList& list, int index, TServerDecks* server) {
    if (index < 1 || index > list.count) return std::string(kChooseSomeDeckText);
    if (index <= list.defaults) return std::string(kDeleteDefaultText);
    const auto at = static_cast<std::ptrdiff_t>(index - 1);
    const auto end = static_cast<std::ptrdiff_t>(list.count);
    // Decks after index move up one place and the last used record is cleared. The server ids and
    // prices shift in step, so they stay aligned with the deck numbers.
    std::shift_left(list.decks.begin() + at, list.decks.begin() + end, 1);
    list.decks[static_cast<std::size_t>(end - 1)] = TDeck{};
    if (server != nullptr) {
        std::shift_left(server->ids.begin() + at, server->ids.begin() + end, 1);
        std::shift_left(server->prices.begin() + at, server->prices.begin() + end, 1);
        server->ids[static_cast<std::size_t>(end - 1)] = 0;
        server->prices[static_cast<std::size_t>(end - 1)] = 0;
    }
    --list.count;
    return {};
}

int FollowStoredDeck(int chosen, const TStoreOutcome& outcome) {
    // Without a removal no numbers change.
    if (!outcome.stored || outcome.removed == 0) return chosen;
    // A chosen deck that was replaced follows to its new position at the end.
    if (chosen == outcome.removed) return outcome.position;
    return FollowDeletedDeck(chosen, outcome.removed);
}

int FollowDeletedDeck(int chosen, int deleted) {
    // With deck 3 deleted, chosen 5 becomes 4, 2 stays 2 and 3 becomes 0; non-positive values pass
    // through.
    if (deleted <= 0 || chosen <= 0) return chosen;
    if (chosen == deleted) return 0;
    return chosen > deleted ? chosen - 1 : chosen;
}

std::string DeleteDeckQuestion(const TDeck& deck) {
    return "^Do you really want to delete^~" + deck.name.Str() + " ^deck?^";
}

// ---- Records and files

void EncodeDeckList(TByteWriter& out, const TDeckList& list) {
    // The count and defaults come first, then every record of the array, including unused ones
    // past the count.
    out.I32(list.count);
    out.I32(list.defaults);
    for (const TDeck& deck : list.decks) EncodeDeck(out, deck);
}

TDeckList DecodeDeckList(TByteReader& in) {
    TDeckList list;
    const std::size_t at = in.Offset();
    list.count = in.I32();
    list.defaults = in.I32();
    // Failures report the offset of the field read: the count at, the defaults at + 4.
    if (list.count < 0 || list.count > kDeckListRecords) {
        in.Fail(at, "deck count " + std::to_string(list.count) + " is not 0..64");
    }
    if (list.defaults < 0 || list.defaults > list.count) {
        in.Fail(at + 4, "default deck count " + std::to_string(list.defaults) + " is not 0.." +
                            std::to_string(list.count));
    }
    // All kDeckListRecords records are always consumed. Those past the count decode loosely; used
    // ones must decode and pass CheckStoredDeck, or the list fails at that record's offset.
    for (int i = 1; i <= kDeckListRecords; ++i) {
        const std::size_t deckAt = in.Offset();
        const auto bytes = in.Take(kDeckSize);
        if (i > list.count) {
            list.Deck(i) = DecodeLooseDeck(bytes);
            continue;
        }
        TByteReader deckIn(bytes, "deck record");
        list.Deck(i) = DecodeDeck(deckIn);
        if (std::string problem = CheckStoredDeck(list.Deck(i)); !problem.empty()) {
            in.Fail(deckAt, "deck " + std::to_string(i) + ": " + problem);
        }
    }
    return list;
}

std::vector<std::uint8_t> EncodeDeckFile(std::span<const TDeck> decks) {
    if (decks.size() > static_cast<std::size_t>(kDeckListRecords)) {
        throw std::invalid_argument("a deck file holds at most 64 decks");
    }
    TByteWriter out(4 + kDeckBlockSize);
    out.I32(static_cast<std::int32_t>(decks.size()));
    // An empty span writes only the 4-byte count. DecodeDeckFile then returns no decks without
    // reading a block.
    if (decks.empty()) return out.Take();
    for (const TDeck& deck : decks) EncodeDeck(out, deck);
    // The block is padded with zeros to full size, so any non-empty file has the same length.
    out.Zeros(kDeckBlockSize - decks.size() * kDeckSize);
    return out.Take();
}

std::vector<TDeck> DecodeDeckFile(std::span<const std::uint8_t> bytes, std::string_view what) {
    TByteReader in(bytes, what);
    const std::int32_t count = in.I32();
    // A count of 0 or below yields no decks.
    if (count <= 0) return {};
    if (count > kDeckListRecords) in.Fail(0, "deck count " + std::to_string(count) + " is above 64");
    // The whole block must be present even when few decks are used.
    const auto block = in.Take(kDeckBlockSize);
    std::vector<TDeck> decks;
    decks.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        // at is deck i's file offset after the 4-byte count, used for messages; the subspan
        // subtracts the count again.
        const std::size_t at = 4 + static_cast<std::size_t>(i - 1) * kDeckSize;
        TByteReader deckIn(block.subspan(at - 4, kDeckSize), what);
        decks.push_back(DecodeDeck(deckIn));
        if (std::string problem = CheckStoredDeck(decks.back()); !problem.empty()) {
            in.Fail(at, "deck " + std::to_string(i) + ": " + problem);
        }
    }
    return decks;
}

std::vector<TDeck> ReadDeckFileAt(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, kMaxDeckFileBytes);
    try {
        return DecodeDeckFile(bytes);
    } catch (const TDecodeError& e) {
        // A decode error is rethrown as a file error naming the path.
        throw TFileError("The deck file " + path.string() + " cannot be used: " + e.what());
    }
}

std::vector<TDeck> ReadDeckFile(std::string_view gamePath) {
    const std::optional<std::filesystem::path> path = FindGameFile(gamePath);
    if (!path) throw TFileError("The deck file " + std::string(gamePath) + " is missing");
    return ReadDeckFileAt(*path);
}

void LoadDeckList(TDeckList& list, std::string_view playerFile, std::string_view defaultFile) {
    // A named default file must exist (ReadDeckFile throws), while the player file is read only
    // when found.
    const std::vector<TDeck> defaults =
        defaultFile.empty() ? std::vector<TDeck>{} : ReadDeckFile(defaultFile);
    std::vector<TDeck> player;
    if (!playerFile.empty() && FindGameFile(playerFile)) player = ReadDeckFile(playerFile);

    TDeckList loaded;
    const int defaultCount = static_cast<int>(defaults.size());
    const int playerCount = static_cast<int>(player.size());
    // Player decks fill whatever room kDeckListLimit leaves after the defaults. When there are
    // more than fit, the earliest ones are dropped and the last taken are kept.
    const int taken = std::clamp(kDeckListLimit - defaultCount, 0, playerCount);
    loaded.count = loaded.defaults = defaultCount;
    std::copy(defaults.begin(), defaults.end(), loaded.decks.begin());
    for (int i = playerCount - taken; i < playerCount; ++i) {
        loaded.Deck(++loaded.count) = player[static_cast<std::size_t>(i)];
    }
    // The list is replaced only after both files have been read, so a throw leaves it as it was.
    list = loaded;
}

void SaveDeckList(const TDeckList& list, std::string_view playerFile) {
    // Only the decks after the defaults are saved. The clamps keep the span inside the array even
    // for odd counts.
    const int first = std::clamp(list.defaults, 0, kDeckListRecords);
    const int last = std::clamp(list.count, first, kDeckListRecords);
    const std::span<const TDeck> decks(list.decks.data() + first, static_cast<std::size_t>(last - first));
    WriteFileAtomic(UserPath(playerFile), EncodeDeckFile(decks));
}

} // namespace dm
