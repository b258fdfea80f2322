// Decks outside the duel: the deck list (`TDeckList`, 14984 bytes) and its ".dcl"
// files, the operations the deck screens drive (store, delete, add and remove
// cards), pricing by mental power and the deck rules with their messages. Builds
// on the deck record and its measures in duel/Deck.h and the catalogue's prices;
// files go through platform/Files (reads look in the user root first, writes are
// atomic) and the byte codec. Everything read from a file is checked before use:
// a file that fails is refused whole with a TFileError naming it and the cause.
#pragma once

#include "duel/Deck.h"
#include "platform/ByteCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Records a list holds, and the decks it may hold in use (stored or loaded).
inline constexpr int kDeckListRecords = 64;
inline constexpr int kDeckListLimit = 50;
// Decks the online list may hold.
inline constexpr int kOnlineDeckListLimit = 18;
// Cards a deck holds at most, and copies of one card.
inline constexpr int kDeckMaxCards = 50;
inline constexpr int kMaxCopies = 3;
// Owned-card flags kept by a league character: one byte per card id 1..240.
inline constexpr std::size_t kOwnedCardSlots = 240;

inline constexpr std::size_t kDeckListSize = 4 + 4 + kDeckListRecords * kDeckSize;
inline constexpr std::size_t kDeckBlockSize = kDeckListRecords * kDeckSize;
static_assert(kDeckListSize == 14984);
static_assert(kDeckBlockSize == 14976);

// The name of every generated classic deck, which prices as two elements.
inline constexpr std::string_view kClassicDeckPriceName = " #825Classic";

// The player-facing texts of the deck rules and list operations.
inline constexpr std::string_view kPriceTooHighText =
    "^Your deck price cannot~be greater than~your Mental Power.^";
inline constexpr std::string_view kTooFewCardsText = "^Your deck must contain~at least 30 cards.^";
inline constexpr std::string_view kTooFewTableCardsText = "^Your deck must contain~at least 15 cards.^";
inline constexpr std::string_view kNoDeckNameText = "^You should enter name of the deck.^";
inline constexpr std::string_view kOverwriteDefaultText =
    "^Unable to overrite default deck.~Plese enter another deck name.^";
inline constexpr std::string_view kTooManyDecksText = "^Too much decks^";
inline constexpr std::string_view kDeleteDefaultText = "^Unable to delete default deck^";
inline constexpr std::string_view kChooseDeckText = "^You should choose any deck^";
inline constexpr std::string_view kChooseSomeDeckText = "^Choose some deck^";

// Deck files of the game.
inline constexpr std::string_view kDefaultDeckFile = "DeckInfo\\default.dcl";
inline constexpr std::string_view kCustomDeckFile = "DeckInfo\\custom.dcl";
inline constexpr std::string_view kEmptyDeckFile = "DeckInfo\\empty.dcl";
inline constexpr std::string_view kPlayerDeckFile = "DeckInfo\\player.dcl";
inline constexpr std::string_view kLeagueDeckFile = "DeckInfo\\League.dcl";
inline constexpr std::string_view kOnlineDefaultDeckFile = "DeckInfo\\Player2.dcl";
inline constexpr std::string_view kOnlineComputerDeckFile = "deckinfo\\player3.dcl";

// A list of decks numbered from 1; decks 1..defaults are default decks, which can be
// used and copied but never overwritten or deleted.
struct TDeckList {
    std::int32_t count = 0;
    std::int32_t defaults = 0;
    std::array<TDeck, kDeckListRecords> decks{};

    // Deck number i, 1..64.
    TDeck& Deck(int i) { return decks.at(static_cast<std::size_t>(i - 1)); }
    const TDeck& Deck(int i) const { return decks.at(static_cast<std::size_t>(i - 1)); }
    bool operator==(const TDeckList&) const = default;
};

// Online companions of the current list: the server's id and price of each deck
// after the defaults, at the deck's own number.
struct TServerDecks {
    std::array<std::int32_t, kDeckListRecords> ids{};
    std::array<std::uint16_t, kDeckListRecords> prices{};
    bool operator==(const TServerDecks&) const = default;
};

// How cards and decks are priced. Outside the league and online every card costs its
// mental power; a league character's owned cards cost nothing; online, decks after
// the defaults cost what the server reported.
struct TDeckPricing {
    std::span<const std::uint8_t> owned;  // kOwnedCardSlots flags, or empty
    const TServerDecks* server = nullptr; // online: the prices of the list being priced
};

// Which limits the deck rules apply when a deck is confirmed in the editor.
struct TDeckRules {
    int mentalPowerLimit = 0; // 0: no price limit (league: mental power; online: server's + 200)
    TDeckPricing pricing;     // how the price is reckoned
    bool tournament = false;  // a deck edited for an online tournament
    int tournamentKind = 0;
    std::int64_t tournamentNumber = 0;
};

// Where the list is kept; it decides the room a list has and what is sent or written.
enum class TDeckMode { Local, League, Online };

// What StoreDeck did.
struct TStoreOutcome {
    bool stored = false;
    std::string message;              // the refusal text when not stored
    int position = 0;                 // the stored deck's number
    int removed = 0;                  // the number of the same-named deck it replaced, 0 when none
    std::int32_t removedServerId = 0; // online: the server's id of the replaced deck
};

// ---- Measures of one deck

// Empties all 50 entries; the name stays.
void DeckClear(TDeck& deck);
// Adds one copy of card: to the entry holding it while it has fewer than 3 copies,
// else into the first empty entry. A deck of 50 other cards stays as it is.
void DeckAddCard(TDeck& deck, CardId card);
// Whether the editor may add card: the deck holds fewer than 50 cards and the card
// has a free copy.
bool DeckCanAdd(const TDeck& deck, CardId card);
// Removes one copy at entry position (1-based); an entry left with no copies is
// closed up and the last entry becomes empty. Positions outside the used part are ignored.
void DeckRemoveEntry(TDeck& deck, int position);
// Copies of card in the deck.
int DeckCopiesOf(const TDeck& deck, CardId card);
// Cards in the deck (the sum of copies) and its distinct cards.
int DeckSize(const TDeck& deck);
int DeckDistinctCards(const TDeck& deck);
// The elements 1..4 the deck's cards belong to, ascending (whatever the deck's name).
std::vector<std::int32_t> DeckElements(const TDeck& deck);
// Element names joined by ", " ("^Fire^, ^Air^").
std::string ElementsText(std::span<const std::int32_t> elements);
// Distinct elements of the cards, 0..4; a generated classic deck counts as 2.
int DeckElementCount(const TDeck& deck);
// A card's price: its mental power, 0 for a card the league character owns.
int CardPrice(CardId card, const TDeckPricing& pricing = {});
// The sum of the card prices times their copies.
int DeckCardsCost(const TDeck& deck, const TDeckPricing& pricing = {});
// The cost adjusted by the element count: 90%, 100%, 130%, 150% for 1..4 elements.
int DeckPrice(const TDeck& deck, const TDeckPricing& pricing = {});
// The cost coefficient the editor shows for an element count ("90%".."150%").
std::string_view CostCoefficientText(int elementCount);

// One card the deck editor offers, with the copies the deck leaves free.
struct TAvailableCard {
    CardId card = 0;
    int free = 0; // 3 minus the deck's copies of the card
    bool operator==(const TAvailableCard&) const = default;
};

// The editor's available cards of element 1..4: every card of the element, cheapest
// mental power first (catalogue order among equal prices), with its free copies.
// Cards made for online play are offered only online. Another element gives none.
std::vector<TAvailableCard> AvailableCards(const TDeck& deck, std::int32_t element, bool online);

// The first deck rule the deck fails, as its message; empty when it passes.
std::string CheckDeckRules(const TDeck& deck, const TDeckRules& rules);

// Why a deck record from a file or message cannot be used; empty when it can: card
// ids 1..224, 1..3 copies and at most 3 of a card, entries packed to the front with
// empty entries all zero, and at most 50 cards.
std::string CheckStoredDeck(const TDeck& deck);

// ---- The list

// Price of deck index of the list: online, for a deck after the defaults, the price
// the server reported; otherwise DeckPrice of the record.
int ListDeckPrice(const TDeckList& list, int index, const TDeckPricing& pricing = {});

// Puts an edited deck into the list. A deck of the same name (markers translated,
// letter case ignored) is replaced, and the stored deck moves to the end; a default
// deck's name is refused. A new deck needs room: fewer than 50 decks (18 online).
// Online the server ids and prices move with their decks, and the caller then sends
// the delete message of a replaced deck and the store message (DeckMessages.h).
TStoreOutcome StoreDeck(TDeckList& list, const TDeck& deck, TDeckMode mode = TDeckMode::Local,
                        TServerDecks* server = nullptr);

// Removes deck index; returns the refusal text (default decks), empty when removed.
// Online the server ids and prices move with their decks; the caller sends the delete message.
std::string DeleteDeck(TDeckList& list, int index, TServerDecks* server = nullptr);

// Where a chosen deck number lands after StoreDeck or DeleteDeck changed the list:
// a replaced deck is followed to its new place, a removed one gives 0.
int FollowStoredDeck(int chosen, const TStoreOutcome& outcome);
int FollowDeletedDeck(int chosen, int deleted);

// The question the deck screens ask before deleting.
std::string DeleteDeckQuestion(const TDeck& deck);

// ---- Records and files

// The 14984-byte list record, as a league save holds it.
void EncodeDeckList(TByteWriter& out, const TDeckList& list);
// Reads a list record; counts and decks 1..count are checked (TDecodeError).
TDeckList DecodeDeckList(TByteReader& in);

// The ".dcl" bytes of decks: the count, then the 64-record block when it is above 0
// (records after the count are zero). At most 64 decks.
std::vector<std::uint8_t> EncodeDeckFile(std::span<const TDeck> decks);
// Reads ".dcl" bytes: a count of 0 or less is an empty list; above 0 the block must
// be whole, the count at most 64 and decks 1..count valid. Throws TDecodeError.
std::vector<TDeck> DecodeDeckFile(std::span<const std::uint8_t> bytes, std::string_view what = "deck file");

// Reads a ".dcl" file found for a game path (user root first); throws TFileError
// when it is missing, unreadable or refused.
std::vector<TDeck> ReadDeckFile(std::string_view gamePath);
// The same for a file outside the game folders.
std::vector<TDeck> ReadDeckFileAt(const std::filesystem::path& path);

// Fills a list from a default file (empty name: none) and a player file (skipped
// when missing). The default decks come first; of the player decks only the last
// ones that keep the list at 50 are taken. Throws TFileError (a missing default file,
// a refused file) and then leaves list unchanged.
void LoadDeckList(TDeckList& list, std::string_view playerFile, std::string_view defaultFile);

// Writes the decks after the defaults to the game path under the user root, atomically.
// Throws TFileError. (Online lists are kept by the server and league lists by the save.)
void SaveDeckList(const TDeckList& list, std::string_view playerFile);

} // namespace dm
