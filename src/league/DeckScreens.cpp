// The deck choice and deck editor state: selection and keys over the list, the
// editor's cards, areas, labels and confirmation.
#include "league/DeckScreens.h"

#include "foundation/UDict.h"

#include <algorithm>
#include <utility>

namespace dm {
namespace {

// Online the price limit of a game's deck is the server's mental power plus this.
constexpr std::uint16_t kOnlinePriceAllowance = 200;

TChoiceAnswer Refusal(std::string_view text) {
    TChoiceAnswer answer;
    answer.step = TChoiceStep::Refused;
    answer.message = text;
    return answer;
}

// Scroll range of a list of rows: the rows of n entries plus 30 pixels, less the height shown.
int MaxScrollOf(const TCardArea& area, std::size_t entries) {
    // Rows are entries divided by columns, rounded up, so columns must not be zero. In the deck
    // area (row height 120, 545 pixels high), 13 to 15 entries make 5 rows: 600 + 30 - 545 = 85.
    // Fewer rows give a negative value, which is clamped to 0, so a short list never scrolls.
    const int rows = static_cast<int>((entries + static_cast<std::size_t>(area.columns) - 1) /
                                      static_cast<std::size_t>(area.columns));
    return std::max(0, rows * area.rowHeight + 30 - (area.bottom - area.top));
}

bool Inside(const TCardArea& area, int x, int y) {
    return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

// Entry index + 1 under a screen point of an area scrolled by scroll, 0 outside or past count.
int EntryAt(const TCardArea& area, int scroll, std::size_t count, int x, int y) {
    if (!Inside(area, x, y)) return 0;
    // The column is x scaled across the width. In the deck area (360 wide, 3 columns), x = left +
    // 250 gives 250 * 3 / 360 = column 2.
    const int column = (x - area.left) * area.columns / (area.right - area.left);
    // The scroll is added before dividing, so a point 100 pixels down with scroll 120 lands in row
    // (100 + 120) / 120 = 1. With column 2 that is index 5, and the function returns 6.
    const int row = (y - area.top + scroll) / area.rowHeight;
    const int index = row * area.columns + column;
    // The result is the index plus 1, so that 0 can stay "none" for a hit on an empty cell past
    // the last entry.
    return static_cast<std::size_t>(index) < count ? index + 1 : 0;
}

} // namespace

// ---- Lists of rows

TListKeyMeaning ListKeyMeaning(int key, int selectedRow, int rows) {
    // Builds a Row meaning for row r.
    const auto row = [](int r) { return TListKeyMeaning{TListKey::Row, r}; };
    switch (key) {
    case vk::kPageUp:
    case vk::kHome:
    case vk::kNumpad0 + 7:
    case vk::kNumpad0 + 9:
        // Home, PageUp and numpad 7 and 9 go to the first row, or to 0 in an empty list.
        return row(rows > 0 ? 1 : 0);
    case vk::kPageDown:
    case vk::kEnd:
    case vk::kNumpad0 + 1:
    case vk::kNumpad0 + 3:
        // End, PageDown and numpad 1 and 3 go to the last row. That is rows itself, which is 0
        // when the list is empty.
        return row(rows);
    case vk::kUp:
    case vk::kNumpad0 + 8:
        // Up from row 1, or from no selection (0), wraps to the last row. With 5 rows, 1 goes to 5
        // and 3 goes to 2.
        return row(rows == 0 ? 0 : selectedRow <= 1 ? rows : selectedRow - 1);
    case vk::kDown:
    case vk::kNumpad0 + 2:
        // Down from the last row, or from no selection, wraps to row 1. Otherwise it moves one row
        // down.
        return row(rows == 0 ? 0 : selectedRow >= rows || selectedRow == 0 ? 1 : selectedRow + 1);
    case vk::kEnter:
    case vk::kSpace:
        return {TListKey::Ok, 0};
    case vk::kBackspace:
    case vk::kDelete:
        return {TListKey::Delete, 0};
    case vk::kEscape:
        return {TListKey::Back, 0};
    default:
        // Any other key means None.
        return {};
    }
}

bool TDoubleClick::Click(int row, std::uint32_t ms) {
    // The subtraction is unsigned, so a millisecond counter that wrapped between the two clicks
    // still gives the small gap.
    const bool twice = row == last_ && ms - lastMs_ <= kDoubleClickMs;
    // After a double click the remembered row goes back to 0. A third quick click on that row then
    // starts a new pair instead of choosing again.
    last_ = twice ? 0 : row;
    lastMs_ = ms;
    return twice;
}

// ---- Deck choice

void TDeckChoice::Open(TChoiceSetup setup) {
    setup_ = std::move(setup);
    selected_ = hovered_ = scroll_ = 0;
    clicks_.Forget();
    // Online, this makes Waiting() hold, and the commands answer Nothing until ReceiveDeckList
    // arrives.
    mentalPowerKnown_ = false;
}

int TDeckChoice::DeckAtRow(int row) const {
    // Rows show the highest number first. With 10 decks, row 0 is deck 10, row 9 is deck 1, and
    // row 10 gives 0.
    return row >= 0 && row < list_.count ? list_.count - row : 0;
}

int TDeckChoice::DeckAt(int y) const {
    // Only the 8 visible rows (200 pixels) can be hit. y 60 with scroll 50 gives row 110 / 25 = 4,
    // which is deck count - 4.
    if (y < 0 || y >= kChoiceVisibleRows * kChoiceRowHeight) return 0;
    return DeckAtRow((y + scroll_) / kChoiceRowHeight);
}

int TDeckChoice::RowPrice(int number) const {
    // The setup's pricing is copied and only the copy takes server_. ListDeckPrice then gives
    // online decks after the defaults the server's price.
    TDeckPricing pricing = setup_.pricing;
    if (setup_.mode == TDeckMode::Online) pricing.server = server_;
    return ListDeckPrice(list_, number, pricing);
}

int TDeckChoice::MaxScroll() const {
    // Each deck past the eighth adds one row of scroll: 12 decks give 4 * 25 = 100 pixels.
    return std::max(0, (list_.count - kChoiceVisibleRows) * kChoiceRowHeight);
}

void TDeckChoice::Select(int number) {
    // A number outside 1..count clears the selection.
    selected_ = number >= 1 && number <= list_.count ? number : 0;
    KeepSelectionVisible();
}

void TDeckChoice::KeepSelectionVisible() {
    if (selected_ == 0) return;
    // The selected row's top in pixels. With 12 decks and deck 2 selected it is row 10, top 250.
    // From scroll 0, 275 is past the 200 shown, so the scroll becomes 75.
    const int top = (list_.count - selected_) * kChoiceRowHeight;
    if (top < scroll_) scroll_ = top;
    if (top + kChoiceRowHeight > scroll_ + kChoiceVisibleRows * kChoiceRowHeight)
        scroll_ = top + kChoiceRowHeight - kChoiceVisibleRows * kChoiceRowHeight;
    // The clamp covers a list shorter than the window, where the computed scroll could go out of
    // range.
    scroll_ = std::clamp(scroll_, 0, MaxScroll());
}

TChoiceAnswer TDeckChoice::Click(int y, std::uint32_t ms) {
    const int number = DeckAt(y);
    // A click on empty space keeps the current selection.
    if (number == 0) return {};
    selected_ = number;
    // A double click acts like OK, which may still refuse or do nothing.
    return clicks_.Click(number, ms) ? Ok() : TChoiceAnswer{};
}

TChoiceAnswer TDeckChoice::Key(int key) {
    // Rows count from the newest deck at the top.
    const int count = list_.count;
    // Deck number s becomes row count - s + 1, counted from 1 at the top; no selection passes row
    // 0. With 10 decks, deck 10 is row 1, and Up wraps to row 10, which maps back to deck 1.
    const TListKeyMeaning meaning = ListKeyMeaning(key, selected_ == 0 ? 0 : count - selected_ + 1, count);
    switch (meaning.kind) {
    case TListKey::Row:
        // Row 0 only comes from an empty list, and it leaves the selection alone.
        if (meaning.row != 0) Select(count - meaning.row + 1);
        return {};
    case TListKey::Ok:
        return Ok();
    case TListKey::Delete:
        return Delete();
    case TListKey::Back:
        return Back();
    case TListKey::None:
        return {};
    }
    // Reached only by a value outside the enumerators.
    return {};
}

void TDeckChoice::Wheel(int delta) {
    // A positive delta lowers the scroll and moves towards the top.
    scroll_ = std::clamp(scroll_ - delta, 0, MaxScroll());
}

std::int32_t TDeckChoice::ServerIdOf(int number) const {
    // Default decks, offline lists and a missing server have no server id. The ids are indexed by
    // number - 1, and .at throws std::out_of_range past their size.
    if (setup_.mode != TDeckMode::Online || server_ == nullptr || number <= list_.defaults) return 0;
    return server_->ids.at(static_cast<std::size_t>(number - 1));
}

TChoiceAnswer TDeckChoice::New() const {
    // No number and an empty deck: the editor opens on a new deck.
    if (Waiting()) return {};
    TChoiceAnswer answer;
    answer.step = TChoiceStep::OpenEditor;
    return answer;
}

TChoiceAnswer TDeckChoice::Edit() const {
    if (Waiting()) return {};
    if (selected_ == 0) return Refusal(kChooseSomeDeckText);
    TChoiceAnswer answer;
    answer.step = TChoiceStep::OpenEditor;
    answer.number = selected_;
    answer.serverId = ServerIdOf(selected_);
    // A deck held by the server is sent without its cards; the editor gets them once the server's
    // copy arrives. Other decks go as a copy whose name is replaced by its translation.
    if (answer.serverId == 0) {
        answer.deck = list_.Deck(selected_);
        const std::string name = Translate(answer.deck.name.View());
        answer.deck.name = {};
        answer.deck.name.Set(name);
    }
    return answer;
}

TChoiceAnswer TDeckChoice::Ok() const {
    if (Waiting()) return {};
    if (selected_ == 0) return Refusal(kChooseSomeDeckText);
    // A price limit of 0 means no limit. Online rows are priced by the server's price for the
    // deck.
    if (setup_.priceLimit != 0 && RowPrice(selected_) > setup_.priceLimit) return Refusal(kPriceTooHighText);
    TChoiceAnswer answer;
    answer.step = TChoiceStep::Chosen;
    answer.number = selected_;
    answer.serverId = ServerIdOf(selected_);
    if (answer.serverId == 0) answer.deck = list_.Deck(selected_);
    return answer;
}

TChoiceAnswer TDeckChoice::Delete() const {
    if (Waiting()) return {};
    if (selected_ == 0) return Refusal(kChooseSomeDeckText);
    // Default decks fill numbers 1..defaults and cannot be deleted.
    if (selected_ <= list_.defaults) return Refusal(kDeleteDefaultText);
    TChoiceAnswer answer;
    answer.step = TChoiceStep::AskDelete;
    answer.number = selected_;
    answer.message = DeleteDeckQuestion(list_.Deck(selected_));
    return answer;
}

TChoiceAnswer TDeckChoice::ConfirmDelete() {
    // The server id is read before DeleteDeck shifts the ids; afterwards that position would hold
    // the next deck's id.
    const int number = selected_;
    const std::int32_t serverId = ServerIdOf(number);
    // DeleteDeck itself refuses no selection or a default deck. Its message becomes the refusal,
    // and the state stays as it was.
    if (std::string refusal = DeleteDeck(list_, number, setup_.mode == TDeckMode::Online ? server_ : nullptr);
        !refusal.empty()) {
        return Refusal(refusal);
    }
    // Deck numbers after the deleted one have shifted, so the selection, hover, scroll and pending
    // click are all dropped.
    selected_ = hovered_ = scroll_ = 0;
    clicks_.Forget();
    TChoiceAnswer answer;
    answer.step = TChoiceStep::Deleted;
    answer.number = number;
    answer.serverId = serverId;
    return answer;
}

TChoiceAnswer TDeckChoice::Back() const {
    TChoiceAnswer answer;
    answer.step = TChoiceStep::Closed;
    return answer;
}

void TDeckChoice::ReceiveDeckList(const TServerDeckList& received, const TDeckList& onlineDefaults) {
    // Without server decks (offline) the received list is ignored.
    if (server_ == nullptr) return;
    ApplyServerDeckList(list_, *server_, onlineDefaults, received);
    ReceiveMentalPower(received.mentalPower);
    // From here on Waiting() is false and the commands work.
    mentalPowerKnown_ = true;
    selected_ = hovered_ = scroll_ = 0;
    clicks_.Forget();
}

void TDeckChoice::ReceiveMentalPower(std::uint16_t mentalPower) {
    setup_.title = MentalPowerTitle(mentalPower);
    // The limit follows only when priceOnline is set: mental power 300 gives a limit of 500.
    if (setup_.priceOnline) setup_.priceLimit = mentalPower + kOnlinePriceAllowance;
}

TStoreOutcome TDeckChoice::StoreEdited(const TDeck& deck) {
    TStoreOutcome outcome =
        StoreDeck(list_, deck, setup_.mode, setup_.mode == TDeckMode::Online ? server_ : nullptr);
    // StoreDeck appends at the end of the list, so the stored deck becomes the top row and is
    // scrolled into view.
    if (outcome.stored) Select(outcome.position);
    return outcome;
}

TChoiceSetup LeagueDeckChoice(const TLeagueGame& game) {
    TChoiceSetup setup;
    setup.title = "^Choose a deck for^ " + game.Character().name.Str();
    setup.okEvent = "UI\\LEAGUE\\NEEDCHANGEDECK";
    setup.backEvent = "UI\\LEAGUE\\BACKCHANGEDECK";
    setup.mode = TDeckMode::League;
    // OK refuses a deck dearer than the character's mental power; LeaguePricing makes owned cards
    // free.
    setup.priceLimit = game.mentalPower;
    setup.pricing = LeaguePricing(game);
    return setup;
}

// ---- Deck editor

void TDeckEditor::Open(const TDeck& deck, const TDeckRules& rules, bool online) {
    // online_ is set before SetName, which reads it to pick the name's room.
    online_ = online;
    rules_ = rules;
    waiting_ = false;
    deck_ = deck;
    SetName(deck.name.Str());
    // The scroll is reset before ShowElement refreshes the lists and clamps both scrolls.
    deckScroll_ = 0;
    ShowElement(1);
}

void TDeckEditor::OpenWaiting(const TDeckRules& rules) {
    Open(TDeck{}, rules, true);
    // waiting_ is set after Open, because Open clears it.
    waiting_ = true;
}

void TDeckEditor::ReceiveDeck(const TDeck& deck) {
    // The current rules (passed as a copy) and online_ are kept, so only the deck changes, and
    // Open ends the waiting.
    Open(deck, TDeckRules(rules_), online_);
}

void TDeckEditor::SetName(std::string_view name) {
    // Online names hold kServerDeckNameCapacity (15, by the header). Otherwise they hold the name
    // type's own capacity. substr cuts bytes, not characters.
    const std::size_t room = online_ ? kServerDeckNameCapacity : decltype(deck_.name)::kCapacity;
    deck_.name = {};
    deck_.name.Set(name.substr(0, room));
    Refresh();
}

void TDeckEditor::ShowElement(std::int32_t element) {
    // Elements outside 1..4 leave the element and its scroll unchanged.
    if (element < 1 || element > 4) return;
    element_ = element;
    availableScroll_ = 0;
    Refresh();
}

void TDeckEditor::Refresh() {
    // The available cards are recomputed so their free copies match the deck. Both scrolls are
    // then clamped, because the lists' lengths may have changed.
    available_ = AvailableCards(deck_, element_, online_);
    deckScroll_ = std::min(deckScroll_, MaxDeckScroll());
    availableScroll_ = std::min(availableScroll_, MaxAvailableScroll());
}

bool TDeckEditor::AddAvailable(std::size_t index) {
    // Refused when the index is out of range or DeckCanAdd fails: no free copy, 50 cards, or no
    // free entry.
    if (index >= available_.size() || !DeckCanAdd(deck_, available_[index].card)) return false;
    DeckAddCard(deck_, available_[index].card);
    Refresh();
    return true;
}

bool TDeckEditor::RemoveEntry(int position) {
    // Positions run 1..distinct cards, matching DeckEntryAt.
    if (position < 1 || position > DeckDistinctCards(deck_)) return false;
    DeckRemoveEntry(deck_, position);
    Refresh();
    return true;
}

bool TDeckEditor::Click(int x, int y) {
    // The available area is tried first. The two areas do not overlap (the deck area ends at x
    // 600, the other starts at 641), so at most one can match.
    if (const int available = AvailableAt(x, y); available != 0)
        return AddAvailable(static_cast<std::size_t>(available - 1));
    if (const int entry = DeckEntryAt(x, y); entry != 0) return RemoveEntry(entry);
    return false;
}

void TDeckEditor::Clear() {
    // Only the cards go; the name stays.
    DeckClear(deck_);
    deckScroll_ = 0;
    Refresh();
}

int TDeckEditor::DeckEntryAt(int x, int y) const {
    return EntryAt(kEditorDeckArea, deckScroll_, static_cast<std::size_t>(DeckDistinctCards(deck_)), x, y);
}

int TDeckEditor::AvailableAt(int x, int y) const {
    return EntryAt(kEditorAvailableArea, availableScroll_, available_.size(), x, y);
}

int TDeckEditor::MaxDeckScroll() const {
    return MaxScrollOf(kEditorDeckArea, static_cast<std::size_t>(DeckDistinctCards(deck_)));
}

int TDeckEditor::MaxAvailableScroll() const {
    return MaxScrollOf(kEditorAvailableArea, available_.size());
}

void TDeckEditor::Wheel(int x, int y, int delta) {
    // Both areas are tested, but they are disjoint, so at most one of them scrolls.
    if (Inside(kEditorDeckArea, x, y)) deckScroll_ = std::clamp(deckScroll_ - delta, 0, MaxDeckScroll());
    if (Inside(kEditorAvailableArea, x, y))
        availableScroll_ = std::clamp(availableScroll_ - delta, 0, MaxAvailableScroll());
}

TEditorLabels TDeckEditor::Labels() const {
    // The count is taken once for both labels. A deck named kClassicDeckPriceName counts as 2
    // elements whatever its cards.
    const int elements = DeckElementCount(deck_);
    TEditorLabels labels;
    // Without a mental power limit this label stays empty.
    if (rules_.mentalPowerLimit != 0)
        labels.mentalPower = "^Mental power^: " + std::to_string(rules_.mentalPowerLimit);
    labels.deckPrice = "^Deck price^: " + std::to_string(DeckPrice(deck_, rules_.pricing));
    labels.deckSize = "^Deck size^: " + std::to_string(DeckSize(deck_));
    labels.elements = "^Elements used^: " + std::to_string(elements);
    labels.cardsCost = "^Cards cost^: " + std::to_string(DeckCardsCost(deck_, rules_.pricing));
    labels.coefficient = "^Cost coefficient^: " + std::string(CostCoefficientText(elements));
    return labels;
}

TEditorConfirm TDeckEditor::Confirm() const {
    TEditorConfirm confirm;
    // The refusal is empty when every rule passes.
    confirm.refusal = CheckDeckRules(deck_, rules_);
    confirm.deck = deck_;
    confirm.tournament = rules_.tournament;
    // A tournament deck is handed over without its name.
    if (confirm.tournament) confirm.deck.name = {};
    return confirm;
}

TEditorMessageRoute RouteEditorMessage(std::uint8_t type) {
    // Any type not matched here, including unknown ones, goes to the chat.
    switch (type) {
    case kMsgMentalPower:
        return TEditorMessageRoute::MentalPower;
    case kMsgDeckList:
        return TEditorMessageRoute::DeckList;
    case kMsgDeckCards:
        return TEditorMessageRoute::DeckCards;
    default:
        return TEditorMessageRoute::Chat;
    }
}

} // namespace dm
