// What the deck choice window and the deck editor know and decide, without drawing:
// the rows, selection, scrolling and keys of the deck choice with its NEW, EDIT, OK,
// DELETE and BACK commands, and the editor's deck and available cards, element
// filter, scrolling, labels and OK through the deck rules. A scene feeds them input
// (positions relative to the list or the screen, key codes, wheel deltas, times) and
// acts on the answers: it shows messages, opens windows, signals events and writes
// lists. Relies on the deck list, rules and pricing of Decks.h and the server deck
// messages of DeckMessages.h.
#pragma once

#include "league/DeckMessages.h"
#include "league/Decks.h"
#include "league/League.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Key codes the deck screens answer.
namespace vk {
inline constexpr int kBackspace = 8, kEnter = 13, kEscape = 27, kSpace = 32, kPageUp = 33, kPageDown = 34,
                     kEnd = 35, kHome = 36, kUp = 38, kDown = 40, kDelete = 46, kNumpad0 = 96;
} // namespace vk

// Rows of the deck choice: their height and how many show.
inline constexpr int kChoiceRowHeight = 25;
inline constexpr int kChoiceVisibleRows = 8;
// Two clicks on one row at most this far apart choose it.
inline constexpr std::uint32_t kDoubleClickMs = 500;

// What a key means in a list of rows numbered from 1 at the top: a row to select (first,
// last, the one above or below, both wrapping), or a command.
enum class TListKey { None, Row, Ok, Delete, Back };
struct TListKeyMeaning {
    TListKey kind = TListKey::None;
    int row = 0; // Row: the row to select (0 in an empty list)
};
TListKeyMeaning ListKeyMeaning(int key, int selectedRow, int rows);

// Tells a double click on a row: a second click on the same row within 500 ms.
class TDoubleClick {
public:
    // A click on row (not 0) at ms; true when it completes a double click.
    bool Click(int row, std::uint32_t ms);
    void Forget() { last_ = 0; }

private:
    int last_ = 0;
    std::uint32_t lastMs_ = 0;
};

// What a scene does after a command of the deck choice.
enum class TChoiceStep {
    Nothing,    // ignored: no deck, or online before the mental power has arrived
    Refused,    // show message
    OpenEditor, // open the editor on deck (or, with serverId, on the server's copy once it arrives)
    AskDelete,  // ask message; the answer confirms with ConfirmDelete
    Deleted,    // the deck is gone: write the list (online: send the delete of serverId)
    Chosen,     // close and signal the OK event with deck number (online with serverId: request its cards)
    Closed,     // close and signal the back event
};

// The answer to a command of the deck choice.
struct TChoiceAnswer {
    TChoiceStep step = TChoiceStep::Nothing;
    std::string message;       // Refused, AskDelete
    int number = 0;            // the deck's number in the list
    TDeck deck;                // OpenEditor, Chosen: the deck (name translated for the editor)
    std::int32_t serverId = 0; // online: the server's id of a deck after the defaults
};

// How the choice window was opened.
struct TChoiceSetup {
    std::string title;
    std::string okEvent;
    std::string backEvent;
    TDeckMode mode = TDeckMode::Local;
    int priceLimit = 0;       // OK refuses a dearer deck; 0: no limit
    TDeckPricing pricing;     // how the rows and the OK check price decks
    bool priceOnline = false; // online: the limit follows the server's mental power (+200)
};

// The deck choice window's state over the current list, which it borrows.
class TDeckChoice {
public:
    // server: online, the server's ids and prices of the list (may be null offline).
    explicit TDeckChoice(TDeckList& list, TServerDecks* server = nullptr) : list_(list), server_(server) {}

    // Shows the list afresh: no selection, scrolled to the top. Online the commands wait
    // for the server's mental power.
    void Open(TChoiceSetup setup);
    const TChoiceSetup& Setup() const { return setup_; }
    const std::string& Title() const { return setup_.title; }

    // The deck of row 0.. counted from the top (newest first); 0 past the list.
    int DeckAtRow(int row) const;
    // The deck under y pixels below the list's top, counting the scroll; 0 for none.
    int DeckAt(int y) const;
    // The price shown in a deck's row.
    int RowPrice(int number) const;
    // Scroll position in pixels and its largest value; the bar shows beyond 8 decks.
    int Scroll() const { return scroll_; }
    int MaxScroll() const;
    bool ScrollBarShown() const { return list_.count > kChoiceVisibleRows; }

    int Selected() const { return selected_; }
    int Hovered() const { return hovered_; }
    void Select(int number);
    void Hover(int y) { hovered_ = DeckAt(y); }
    // A click at y pixels below the list's top at time ms: selects the row; a second
    // click on the same row within 500 ms chooses it.
    TChoiceAnswer Click(int y, std::uint32_t ms);
    // A key: moves the selection or runs the command it stands for.
    TChoiceAnswer Key(int key);
    // The wheel: positive deltas move towards the top; clamped to the range.
    void Wheel(int delta);

    TChoiceAnswer New() const;
    TChoiceAnswer Edit() const;
    TChoiceAnswer Ok() const;
    TChoiceAnswer Delete() const;
    // The delete question was answered yes: removes the selected deck, clears the
    // selection and scrolls to the top.
    TChoiceAnswer ConfirmDelete();
    TChoiceAnswer Back() const;

    // Online: the server's deck list arrived; the list is rebuilt after onlineDefaults,
    // the title shows the mental power and the commands work from now on.
    void ReceiveDeckList(const TServerDeckList& received, const TDeckList& onlineDefaults);
    // Online: a reward notice brought a new mental power for the title (and the limit).
    void ReceiveMentalPower(std::uint16_t mentalPower);
    // An edited deck is stored in the list (StoreDeck) and selected when stored; the
    // scene then writes the list (online: sends the returned store and delete messages).
    TStoreOutcome StoreEdited(const TDeck& deck);

private:
    bool Waiting() const { return setup_.mode == TDeckMode::Online && !mentalPowerKnown_; }
    std::int32_t ServerIdOf(int number) const;
    void KeepSelectionVisible();

    TDeckList& list_;
    TServerDecks* server_;
    TChoiceSetup setup_;
    int selected_ = 0;
    int hovered_ = 0;
    int scroll_ = 0;
    TDoubleClick clicks_;
    bool mentalPowerKnown_ = false;
};

// The choice window over a league character's decks (construct TDeckChoice on
// game.decks): its title and events, and OK within the mental power, owned cards free.
// The scene follows a stored or deleted deck with FollowStoredDeck / FollowDeletedDeck
// and saves the game. The pricing refers to game, which must outlive the setup.
TChoiceSetup LeagueDeckChoice(const TLeagueGame& game);

// A rectangle of card pictures in the editor: its screen area, row height and columns.
struct TCardArea {
    int left, top, right, bottom;
    int rowHeight;
    int columns = 3;
};
// The editor's deck area and its available-cards area.
inline constexpr TCardArea kEditorDeckArea{240, 40, 600, 585, 120};
inline constexpr TCardArea kEditorAvailableArea{641, 41, 999, 584, 124};

// The texts of the editor's six labels (the mental power one is empty without a limit).
struct TEditorLabels {
    std::string mentalPower, deckPrice, deckSize, elements, cardsCost, coefficient;
    bool operator==(const TEditorLabels&) const = default;
};

// What OK in the editor gives: a refusal, or the deck to store (or, for a tournament,
// to hand over without its name).
struct TEditorConfirm {
    std::string refusal;
    TDeck deck;
    bool tournament = false;
};

// The deck editor's state.
class TDeckEditor {
public:
    // Opens on a copy of deck (its name as the edit box starts), showing element 1.
    // Online cards are offered online; names there hold 15 characters.
    void Open(const TDeck& deck, const TDeckRules& rules, bool online);
    // Online: opens empty, waiting for the server's copy of a deck.
    void OpenWaiting(const TDeckRules& rules);
    // The server's copy arrived: the editor shows it and stops waiting.
    void ReceiveDeck(const TDeck& deck);
    bool WaitingForServer() const { return waiting_; }

    const TDeck& Deck() const { return deck_; }
    const TDeckRules& Rules() const { return rules_; }
    // The edit box's text; SetName cuts it to the deck name's room.
    std::string_view Name() const { return deck_.name.View(); }
    void SetName(std::string_view name);

    std::int32_t Element() const { return element_; }
    // Shows the available cards of element 1..4 (others are ignored) from the top.
    void ShowElement(std::int32_t element);
    const std::vector<TAvailableCard>& Available() const { return available_; }

    // Adds a copy of available card index (0-based) when it has a free copy and the
    // deck holds fewer than 50 cards; true when added.
    bool AddAvailable(std::size_t index);
    // Removes one copy of deck entry position (1-based); true when removed.
    bool RemoveEntry(int position);
    // A click on the screen: on an available card adds it, on a deck card removes it.
    bool Click(int x, int y);
    void Clear();

    // The deck entry (1-based) and the available card (index + 1) under a screen point; 0 for none.
    int DeckEntryAt(int x, int y) const;
    int AvailableAt(int x, int y) const;
    // Scroll positions in pixels and their largest values.
    int DeckScroll() const { return deckScroll_; }
    int AvailableScroll() const { return availableScroll_; }
    int MaxDeckScroll() const;
    int MaxAvailableScroll() const;
    // The wheel over one of the two areas scrolls it (positive deltas towards the top).
    void Wheel(int x, int y, int delta);

    TEditorLabels Labels() const;
    // OK: the deck rules in their order; the first that fails gives its message.
    TEditorConfirm Confirm() const;
    // Whether CANCEL or Escape may leave: not while waiting for the server, not for a tournament.
    bool CanCancel() const { return !waiting_ && !rules_.tournament; }

private:
    void Refresh();

    TDeck deck_;
    TDeckRules rules_;
    bool online_ = false;
    bool waiting_ = false;
    std::int32_t element_ = 1;
    std::vector<TAvailableCard> available_;
    int deckScroll_ = 0;
    int availableScroll_ = 0;
};

// Where the editor sends a server message of a type: a reward's mental power to the
// choice window's title, the deck list to the hidden choice window, a deck's cards to
// itself, anything else to the chat.
enum class TEditorMessageRoute { MentalPower, DeckList, DeckCards, Chat };
TEditorMessageRoute RouteEditorMessage(std::uint8_t type);

// The one-time notes of the editor: smart hint 5 the first time it opens with the full
// card list, the round-table note the first time it opens with a round table's picks.
// Each is remembered by its (empty) marker file: shown while the file is missing.
inline constexpr std::string_view kEditorHintMarker = "inf\\waseditor.dmr";
inline constexpr std::string_view kRoundTableMarker = "inf\\wastable.dmr";
inline constexpr int kEditorHint = 5;
inline constexpr std::string_view kRoundTableNoteText =
    "^In round table your deck~should contain 15 cards at least^";

} // namespace dm
