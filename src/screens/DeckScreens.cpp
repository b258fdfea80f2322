// The deck choice window and the deck editor scenes (see DeckScreens.h).
#include "screens/DeckScreens.h"

#include "duel/CardCatalogue.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "engine2/engineTools.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/UDict.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "screens/CardPaint.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace dm {
namespace {

constexpr std::string_view kChoicePrefix = "UI\\CHOOSEDECK\\";
constexpr std::string_view kEditorPrefix = "UI\\DECKEDITOR\\";
constexpr std::string_view kChoiceWindow = "ChooseDeck\\WND";
constexpr std::string_view kChoiceRows = "ChooseDeckMain";
constexpr std::string_view kChoiceScroll = "ChooseDeck\\Scroll";
constexpr std::string_view kChoiceTitle = "ChooseDeck\\Title";
// The event the delete question is given. OnEvent turns its arrival into ConfirmDelete.
constexpr std::string_view kNeedDeleteEvent = "UI\\CHOOSEDECK\\NEEDDELETE";
constexpr std::string_view kEditorBackground = "DeckEditor\\Background";
// The texture the editor's background stretches over the screen.
constexpr std::string_view kEditorTexture = "images\\bgtextures\\abstract2";
constexpr std::string_view kEditorName = "DeckEditor\\DeckName";
constexpr std::string_view kDeckScroll = "DeckEditor\\DeckScroll";
constexpr std::string_view kCardScroll = "DeckEditor\\CardScroll";
// The six labels, in the order of TEditorLabels.
constexpr std::string_view kLabelNames[] = {"DeckEditor\\MentalPowerLabel", "DeckEditor\\DeckPriceLabel",
                                            "DeckEditor\\DeckSizeLabel",    "DeckEditor\\ElementsLabel",
                                            "DeckEditor\\CardsCostLabel",   "DeckEditor\\CoefficientLabel"};

constexpr std::uint32_t kTextColour = 0xFFEADCB4;
constexpr std::uint32_t kHoverColour = 0xFFFFF090;
constexpr std::uint32_t kHeadColour = 0xFFC8B890;
constexpr std::uint32_t kSelectionColour = 0x60D0A040;
constexpr std::uint32_t kFreeCopiesColour = 0xFFFFF090;
constexpr int kTextFont = 1;
constexpr int kTitleFont = 3;
constexpr int kCardLeft = 16, kCardTop = 10; // a card's place in its cell (its price tag rises above)
constexpr int kCardWidth = 88;
constexpr int kCountTop = 97; // the copies under a card, from its top

// The control of this (unique) name (the caller holds the UI section).
template <class T>
T* Part(std::string_view partName) {
    // Looks the control up by its unique name. The result is null when the name is missing or the
    // control is of another type.
    return dynamic_cast<T*>(FindControl(partName));
}

TUILabel* MakeLabel(TUIControl& parent, int x, int y, int width, std::string_view name, int font) {
    auto* label = UICreate<TUILabel>(&parent, x, y, width, 24, name, "", kTextColour, font);
    label->transpMode = tmTransparent;
    return label;
}

TUIScrollBar* MakeScrollBar(TUIControl& parent, int x, int y, int height, std::string_view name) {
    auto* bar = UICreate<TUIScrollBar>(&parent, x, y, 16, height, name, 0, 0, 0);
    // A page equals the bar's height in pixels.
    bar->pageSize = height;
    return bar;
}

// Puts a model's scroll range and position into a bar.
void SetBar(TUIScrollBar* bar, int maxScroll, int value) {
    if (bar == nullptr) return;
    bar->min = 0;
    // Adding the page makes the value run from 0 to maxScroll. With maxScroll 300 and a page of
    // 400, max is 700.
    bar->max = maxScroll + bar->pageSize;
    // The bar is hidden when there is nothing to scroll.
    bar->visible = maxScroll > 0;
    // Setting the bar raises its change event: only a real change, or the two would chase each other.
    if (bar->value != value) bar->SetValue(value, false);
}

// What a handler leaves to do once the toolkit's lock is left.
struct TAfter {
    std::string message, question, okEvent;
    std::vector<std::string> events;
    // Runs after the handler has left the UI section, in a fixed order: the question, then the
    // message, then each event. Windows and event handlers therefore never run under the toolkit's
    // lock.
    void Run(const TScreenMessages& messages) const {
        if (!question.empty() && messages.question) messages.question(question, kNeedDeleteEvent, "");
        if (!message.empty() && messages.message) messages.message(message, okEvent);
        for (const std::string& e : events) EventSignal(e, 0);
    }
};

// Writes the player's decks where the state keeps them; a failure is shown as a message.
void WriteList(const TDeckScreenState& state, TAfter& after) {
    // With no list file set, nothing is written.
    if (state.listFile.empty()) return;
    try {
        // Only file errors become a message; any other exception passes to the caller.
        SaveDeckList(state.list, state.listFile);
    } catch (const TFileError& e) {
        after.message = e.what();
    }
}

// A card shown in one of the editor's areas, with the count under it.
struct TAreaCard {
    CardId card;
    std::string count;
    bool dimmed;
};

// Paints the cards of an area scrolled by scroll, clipped to it, each with its price and count.
void PaintArea(TDXPainter8& painter, TCardPainter& cards, const TCardArea& area, int scroll,
               const std::vector<TAreaCard>& shown, const TDeckPricing& pricing) {
    painter.SetClipping(TRectI{area.left, area.top, area.right, area.bottom});
    painter.SetFont(kTextFont);
    // Each column is an equal share of the area's width; for example, 600 pixels over 6 columns
    // gives 100-pixel cells.
    const int cell = (area.right - area.left) / area.columns;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Entry i goes to column i % columns and row i / columns. With 6 columns, entry 7 sits in
        // column 1 of row 1.
        const int x = area.left + static_cast<int>(i) % area.columns * cell + kCardLeft;
        const int y = area.top + static_cast<int>(i) / area.columns * area.rowHeight - scroll + kCardTop;
        // Cells wholly outside the area are skipped; partly visible ones are painted and clipped.
        if (y + area.rowHeight < area.top || y - kCardTop > area.bottom) continue;
        const TCardInfo& info = CardInfo(shown[i].card);
        // An attack below -1 is passed as -1.
        cards.PaintCard(shown[i].card, x, y, CardPrice(shown[i].card, pricing), 0, 255,
                        shown[i].dimmed ? kCardDimmed : 0, info.life, std::max(info.attack, -1), info.cost);
        // Alignment 1 centres the count under the card.
        painter.TextOut(x + kCardWidth / 2, y + kCountTop, kFreeCopiesColour, shown[i].count, 1);
    }
    painter.RestoreClipping();
}

} // namespace

// The part of an event name after prefix, upper case; empty when the name lies elsewhere.
std::string EventBelow(std::string_view name, std::string_view prefix) {
    // The name must be longer than the prefix, so the prefix alone gives an empty result. For
    // example, "UI\\CHOOSEDECK\\OK\\CLICK" gives "OK\\CLICK". Upper-casing the rest lets the
    // handlers compare it against upper-case words only.
    if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix)) return {};
    std::string rest(name.substr(prefix.size()));
    std::transform(rest.begin(), rest.end(), rest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return rest;
}

// The key code of the toolkit's KeyDown tag (scan code + 256 × shift state).
int KeyOfScanTag(std::int32_t tag) {
    // Only the low 8 bits are used, so the shift state is dropped.
    return VirtualKeyOfScanCode(tag & 0xFF);
}

TDeckScreenState& DeckScreenState() {
    // One state is made on first use and shared by both deck scenes for the rest of the run.
    static TDeckScreenState state;
    return state;
}

namespace {

// A picture of the deck screens as the image manager holds it: a texture of its own
// (the texture manager owns it), drawn as it is or, for the background, stretched over
// the control's area.
struct TScreenPicture {
    TDxManagedTexture* texture = nullptr;
    bool stretched = false;
};

void LoadScreenPicture(int, TImgDescriptor& image) {
    auto picture = std::make_shared<TScreenPicture>();
    // A picture whose sub-name is "BACKGROUND" always loads the editor's texture, whatever the
    // picture's own name.
    picture->stretched = image.subName == "BACKGROUND";
    picture->texture = LoadImageFromFile(picture->stretched ? kEditorTexture : image.name, -1, -1);
    image.data = picture;
}

void DrawScreenPicture(const TImgDescriptor& image, int x, int y, int width, int height, int, int,
                       std::uint32_t colour) {
    const auto* picture = static_cast<const TScreenPicture*>(image.data.get());
    TDXPainter8* painter = UIPainter();
    if (picture == nullptr || picture->texture == nullptr || painter == nullptr) return;
    // An unstretched picture is drawn at its own size, and the given width and height are ignored.
    if (!picture->stretched) return painter->DrawImage(x, y, *picture->texture, colour);
    painter->DrawScaled(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                        static_cast<float>(y + height), *picture->texture, colour);
}

} // namespace

void BuildListWindow(TUIControl& root, const TListWindowNames& names) {
    TUIGuard guard;
    // Centres the window on the 1024 x 768 canvas.
    auto* window =
        UICreate<TUIControl>(&root, (1024 - kChoiceWindowWidth) / 2, (768 - kChoiceWindowHeight) / 2,
                             kChoiceWindowWidth, kChoiceWindowHeight);
    window->name = names.window;
    window->focusable = true;
    window->signals = sgAll;
    window->transpMode = tmOpaque;
    UICreate<TUIImage>(window, 0, 0, kChoiceWindowWidth, kChoiceWindowHeight, "windows\\choosechar")
        ->transpMode = tmTransparent;
    auto* title = MakeLabel(*window, 0, 22, kChoiceWindowWidth, names.title, kTitleFont);
    title->align = 1;
    // The rows area is exactly as tall as the visible rows, and the scroll bar beside it matches
    // that height.
    auto* rows = UICreate<TUIControl>(window, kChoiceRowsLeft, kChoiceRowsTop, kChoiceRowsWidth,
                                      kChoiceVisibleRows * kChoiceRowHeight);
    rows->name = names.rows;
    rows->signals = sgAll;
    rows->transpMode = tmOpaque;
    auto* bar = MakeScrollBar(*window, kChoiceRowsLeft + kChoiceRowsWidth + 4, kChoiceRowsTop,
                              kChoiceVisibleRows * kChoiceRowHeight, names.scroll);
    bar->wheelStep = 100 * kChoiceRowHeight / 120;
}

void PaintListRows(TDXPainter8& painter, std::string_view rowsName,
                   const std::array<std::string_view, 2>& heads, int scroll,
                   const std::function<TListRow(int row)>& rowAt) {
    const TUIControl* rows = Part<TUIControl>(rowsName);
    if (rows == nullptr || !rows->VisibleInTree()) return;
    const TUIRect r = rows->GetGlobalRect();
    painter.SetFont(kTextFont);
    painter.TextOut(r.left + 6, r.top - 24, kHeadColour, Translate(heads[0]));
    painter.TextOut(r.right - 6, r.top - 24, kHeadColour, Translate(heads[1]), 2);
    painter.SetClipping(TRectI{r.left, r.top, r.right, r.bottom});
    // Starts at the first row that is at least partly visible and goes one row past the last
    // visible one. With scroll 50 and 24-pixel rows, drawing starts at row 2. The first row that
    // is not present ends the painting.
    for (int row = scroll / kChoiceRowHeight; row <= kChoiceVisibleRows + scroll / kChoiceRowHeight; ++row) {
        const TListRow shown = rowAt(row);
        if (!shown.present) break;
        const int y = r.top + row * kChoiceRowHeight - scroll;
        if (shown.selected)
            painter.FillRect(r.left, y, r.right - 1, y + kChoiceRowHeight - 2, kSelectionColour);
        const std::uint32_t colour = shown.hovered ? kHoverColour : kTextColour;
        painter.TextOut(r.left + 6, y + 3, colour, shown.left);
        painter.TextOut(r.right - 6, y + 3, colour, shown.right, 2);
    }
    painter.RestoreClipping();
}

void RegisterDeckScreenPictures() {
    static std::once_flag once;
    // Registering twice is avoided even though both scenes call this from their constructors.
    std::call_once(once, [] {
        for (const std::string_view prefix :
             {"images\\windows\\choosechar", "images\\windows\\newname", "images\\DeckEditor\\"})
            ImageManager().RegisterDrawer(prefix, LoadScreenPicture, DrawScreenPicture);
    });
}

void MakeControls(TUIScene& scene) {
    RegisterDeckScreenPictures();
    // The start-up script places the buttons in these trees, so they exist before it runs.
    scene.SetStatus(ssActive);
    scene.SetStatus(ssFrozen);
}

TScreenMessages ConsoleMessages() {
    TScreenMessages messages;
    // The console fallback only prints the text: the given events are dropped, so neither an OK
    // event nor an answer to a question is ever signalled.
    messages.message = [](std::string_view text, std::string_view) { ConsoleImportant(Translate(text), 0); };
    messages.question = [](std::string_view text, std::string_view, std::string_view) {
        ConsoleImportant(Translate(text), 0);
    };
    messages.smartHint = [](int number) { ConsoleImportant("Smart hint " + std::to_string(number), 0); };
    return messages;
}

// ---- The deck choice window

TChooseDeckScene::TChooseDeckScene(TDeckScreenState& state) : TUIScene("ChooseDeck", 0), state_(state) {
    // Drawn above the editor, whose z order is 50.
    zOrder = 100;
    MakeControls(*this);
    EventSubscribe(
        "UI\\ChooseDeck", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
    // A second handler needs a key of its own.
    EventSubscribe(
        "UI\\ChooseDeckMain", &state_,
        [this](std::string_view name, std::int32_t tag) { OnRowsEvent(name, tag); }, edQueued);
}

TChooseDeckScene::~TChooseDeckScene() {
    EventUnsubscribe(this);
    EventUnsubscribe(&state_);
}

void TChooseDeckScene::BuildUI(TUIControl& root) {
    BuildListWindow(root, {kChoiceWindow, kChoiceRows, kChoiceScroll, kChoiceTitle});
}

void TChooseDeckScene::OpenDeckChoice(TChoiceSetup setup) {
    TUIGuard guard;
    state_.choice.Open(std::move(setup));
    SetStatus(ssActive);
    if (auto* title = Part<TUILabel>(kChoiceTitle)) title->caption = state_.choice.Title();
    SyncScrollBar();
    if (auto* window = Part<TUIControl>(kChoiceWindow)) SetFocusTo(window);
}

void TChooseDeckScene::OpenPlayerDecks(TChoiceSetup setup) {
    TAfter after;
    {
        TUIGuard guard;
        try {
            // The list file is set only when loading succeeds. A failure is shown once the lock is
            // left, and the choice still opens.
            LoadDeckList(state_.list, kCustomDeckFile, kDefaultDeckFile);
            state_.listFile = kCustomDeckFile; // the league may have borrowed the windows
        } catch (const TFileError& e) {
            after.message = e.what();
        }
    }
    after.Run(state_.messages);
    OpenDeckChoice(std::move(setup));
}

void TChooseDeckScene::SyncScrollBar() {
    TUIGuard guard;
    auto* bar = Part<TUIScrollBar>(kChoiceScroll);
    SetBar(bar, state_.choice.MaxScroll(), state_.choice.Scroll());
    // SetBar's visibility is replaced by the choice's own decision.
    if (bar != nullptr) bar->visible = state_.choice.ScrollBarShown();
}

void TChooseDeckScene::OnRowsEvent(std::string_view name, std::int32_t tag) {
    const std::string what = EventBelow(name, "UI\\ChooseDeckMain\\");
    TChoiceAnswer answer;
    {
        TUIGuard guard;
        const TUIControl* rows = Part<TUIControl>(kChoiceRows);
        if (rows == nullptr) return;
        // The mouse position is taken relative to the top of the rows area.
        const int y = UI().mouseY - rows->GetGlobalRect().top;
        if (what == "MSMOVE") state_.choice.Hover(y);
        if (what == "MSSCROLL") state_.choice.Wheel(tag);
        // Only a left-button press picks a row; the clock tick goes with the click.
        if (what == "MSBTNDOWN" && tag == 1) answer = state_.choice.Click(y, ClockTick32());
        SyncScrollBar();
    }
    // Act takes the UI section itself, so it is called after this block has left it.
    Act(answer);
}

void TChooseDeckScene::OnEvent(std::string_view name, std::int32_t tag) {
    const std::string what = EventBelow(name, kChoicePrefix);
    if (what == "OPEN") {
        TChoiceSetup setup;
        setup.title = "^Choose deck^";
        // OPEN always starts a fresh setup that has only the title. SHOW, by contrast, reopens
        // with the setup kept.
        return OpenPlayerDecks(std::move(setup));
    }
    if (what == "SHOW") {
        TUIGuard guard;
        SetStatus(ssActive);
        SyncScrollBar();
        if (auto* window = Part<TUIControl>(kChoiceWindow)) SetFocusTo(window);
        return;
    }
    TChoiceAnswer answer;
    {
        TUIGuard guard;
        TDeckChoice& choice = state_.choice;
        if (what == "NEW\\CLICK") answer = choice.New();
        if (what == "EDIT\\CLICK") answer = choice.Edit();
        if (what == "OK\\CLICK") answer = choice.Ok();
        if (what == "DELETE\\CLICK") answer = choice.Delete();
        if (what == "NEEDDELETE") answer = choice.ConfirmDelete();
        if (what == "BACK\\CLICK") answer = choice.Back();
        if (what == "KEYDOWN") answer = choice.Key(tag);
        // The window's key events carry scan tags and are converted to key codes. The screen's
        // plain KEYDOWN tag is passed on as it is.
        if (what == "WND\\KEYDOWN") answer = choice.Key(KeyOfScanTag(tag));
        if (what == "MOUSEWHEEL") choice.Wheel(tag);
        // The bar's tag is its new value, so the difference from the current scroll is passed as a
        // wheel step. For example, scroll 48 with a bar at 72 gives Wheel(-24).
        if (what == "SCROLL\\CHANGED") choice.Wheel(choice.Scroll() - tag);
        SyncScrollBar();
    }
    Act(answer);
}

void TChooseDeckScene::Act(const TChoiceAnswer& answer) {
    TAfter after;
    {
        TUIGuard guard;
        switch (answer.step) {
        case TChoiceStep::Nothing:
            return;
        case TChoiceStep::Refused:
            after.message = answer.message;
            break;
        case TChoiceStep::AskDelete:
            after.question = answer.message;
            break;
        case TChoiceStep::Deleted:
            // A failed write leaves a message for after the lock is left; the row display is
            // synced either way.
            WriteList(state_, after);
            SyncScrollBar();
            break;
        case TChoiceStep::OpenEditor:
            SetStatus(ssFrozen);
            after.events.push_back("UI\\DECKEDITOR\\OPEN");
            // The editor takes its price limit and pricing from the current choice setup, and the
            // online flag from its mode.
            state_.editor.Open(answer.deck,
                               TDeckRules{state_.choice.Setup().priceLimit, state_.choice.Setup().pricing},
                               state_.choice.Setup().mode == TDeckMode::Online);
            break;
        case TChoiceStep::Chosen:
            SetStatus(ssFrozen);
            after.events.push_back(state_.choice.Setup().okEvent);
            break;
        case TChoiceStep::Closed:
            SetStatus(ssFrozen);
            after.events.push_back(state_.choice.Setup().backEvent);
            break;
        }
    }
    after.Run(state_.messages);
}

void TChooseDeckScene::RenderAfterUI(TDXPainter8& painter) {
    TUIGuard guard;
    const TDeckChoice& choice = state_.choice;
    PaintListRows(painter, kChoiceRows, {"^Deck name^", "^Price^"}, choice.Scroll(), [&](int row) {
        const int number = choice.DeckAtRow(row);
        TListRow shown;
        // Deck number 0 marks a row past the list, which ends the loop in PaintListRows.
        if (number == 0) return shown;
        shown = {true, number == choice.Selected(), number == choice.Hovered(),
                 Translate(state_.list.Deck(number).name.View()), std::to_string(choice.RowPrice(number))};
        return shown;
    });
}

// ---- The deck editor

TDeckEditorScene::TDeckEditorScene(TDeckScreenState& state) : TUIScene("DeckEditor", 0), state_(state) {
    zOrder = 50; // a full screen over the menu and the league table, below their windows
    MakeControls(*this);
    EventSubscribe(
        "UI\\DeckEditor", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
}

TDeckEditorScene::~TDeckEditorScene() {
    EventUnsubscribe(this);
}

void TDeckEditorScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    // The screen itself takes the clicks and the wheel over the card areas.
    root.focusable = true;
    root.signals = sgAll;
    root.transpMode = tmOpaque;
    for (const auto& [name, r] :
         {std::pair{kEditorBackground, TUIRect{0, 0, 1024, 768}},
          std::pair{std::string_view("DeckEditor\\panels"), TUIRect{0, 0, 1024, 768}},
          std::pair{std::string_view("DeckEditor\\z1"), TUIRect{637, 596, 1021, 652}}}) {
        auto* picture = UICreate<TUIImage>(&root, r.left, r.top, r.right - r.left, r.bottom - r.top, name);
        picture->transpMode = tmTransparent;
    }
    MakeScrollBar(root, 604, kEditorDeckArea.top, kEditorDeckArea.bottom - kEditorDeckArea.top, kDeckScroll);
    MakeScrollBar(root, 1003, kEditorAvailableArea.top,
                  kEditorAvailableArea.bottom - kEditorAvailableArea.top, kCardScroll);
    MakeLabel(root, 16, 40, 200, "DeckEditor\\NameLabel", kTextFont)->caption = "^Deck name^:";
    auto* box = UICreate<TUIEditBox>(&root, 16, 66, 208, 24, kEditorName, kTextFont, kTextColour);
    box->background = 0xC0100C14;
    // The box cannot take more characters than the deck's name holds.
    box->maxLength = decltype(TDeck::name)::kCapacity;
    // The six labels sit 28 pixels apart, at y = 110, 138 and so on up to 250.
    int y = 110;
    for (const std::string_view name : kLabelNames) {
        MakeLabel(root, 16, y, 208, name, kTextFont);
        y += 28;
    }
}

void TDeckEditorScene::Refresh() {
    TUIGuard guard;
    TDeckEditor& editor = state_.editor;
    const TEditorLabels labels = editor.Labels();
    const std::string* texts[] = {&labels.mentalPower, &labels.deckPrice, &labels.deckSize,
                                  &labels.elements,    &labels.cardsCost, &labels.coefficient};
    for (std::size_t i = 0; i < std::size(kLabelNames); ++i)
        if (auto* label = Part<TUILabel>(kLabelNames[i])) label->caption = *texts[i];
    // One picture marks the element shown: it takes the name of that element's image.
    for (std::int32_t e = 1; e <= 4; ++e)
        if (auto* z = Part<TUIImage>("DeckEditor\\z" + std::to_string(e)))
            z->name = "DeckEditor\\z" + std::to_string(editor.Element());
    SetBar(Part<TUIScrollBar>(kDeckScroll), editor.MaxDeckScroll(), editor.DeckScroll());
    SetBar(Part<TUIScrollBar>(kCardScroll), editor.MaxAvailableScroll(), editor.AvailableScroll());
}

void TDeckEditorScene::OnEvent(std::string_view name, std::int32_t tag) {
    const std::string what = EventBelow(name, kEditorPrefix);
    // Confirm takes the lock itself.
    if (what == "OK\\CLICK") return Confirm();
    // The screen's own key events carry the toolkit's scan codes.
    if (what == "CANCEL\\CLICK" || (what == "KEYDOWN" && KeyOfScanTag(tag) == vk::kEscape)) {
        // CanCancel is read under the lock, while Leave runs outside it because Leave takes the
        // lock itself and signals.
        bool may = false;
        {
            TUIGuard guard;
            may = state_.editor.CanCancel();
        }
        if (may) Leave();
        return;
    }
    // Runs before the lock is taken because it writes a file and calls the smart-hint window.
    if (what == "OPEN") ShowFirstTimeHint();
    TUIGuard guard;
    TDeckEditor& editor = state_.editor;
    if (what == "OPEN") {
        SetStatus(ssActive);
        SetFocusTo(Root()); // Escape reaches the screen until the name box is clicked
        if (auto* box = Part<TUIEditBox>(kEditorName)) {
            box->text = editor.Name();
            // Puts the cursor after the last character of the name.
            box->cursorPos = static_cast<int>(box->text.size());
        }
    }
    constexpr std::string_view kElements[] = {"FIRE\\CLICK", "WATER\\CLICK", "AIR\\CLICK", "EARTH\\CLICK"};
    for (std::int32_t e = 1; e <= 4; ++e)
        if (what == kElements[e - 1]) editor.ShowElement(e);
    if (what == "CLEAR\\CLICK") editor.Clear();
    if (what == "DECKNAME\\ENTER") FocusNext(Part<TUIEditBox>(kEditorName));
    // The editor takes the box's text on every character, key and change, so its name never lags
    // behind the box.
    if (what == "DECKNAME\\CHAR" || what == "DECKNAME\\KEYDOWN" || what == "DECKNAME\\CHANGED")
        if (auto* box = Part<TUIEditBox>(kEditorName)) editor.SetName(box->text);
    if (what == "MSBTNDOWN" && tag == 1) editor.Click(UI().mouseX, UI().mouseY);
    if (what == "MSSCROLL" || what == "MOUSEWHEEL") editor.Wheel(UI().mouseX, UI().mouseY, tag);
    if (what == "DECKSCROLL\\CHANGED")
        editor.Wheel(kEditorDeckArea.left, kEditorDeckArea.top, editor.DeckScroll() - tag);
    if (what == "CARDSCROLL\\CHANGED")
        editor.Wheel(kEditorAvailableArea.left, kEditorAvailableArea.top, editor.AvailableScroll() - tag);
    Refresh();
}

void TDeckEditorScene::ShowFirstTimeHint() {
    {
        TUIGuard guard;
        // Tournament rules never show the hint.
        if (state_.editor.Rules().tournament) return;
    }
    // An existing marker file means the hint has already been shown.
    if (FindGameFile(kEditorHintMarker)) return;
    try {
        // The empty marker is written before the hint is shown, so a failure to write only means
        // the hint shows again later.
        WriteFileAtomic(UserPath(kEditorHintMarker), std::string_view());
    } catch (const TFileError& e) {
        LogWrite(e.what()); // the hint then shows again next time
    }
    if (state_.messages.smartHint) state_.messages.smartHint(kEditorHint);
}

void TDeckEditorScene::Confirm() {
    TAfter after;
    bool stored = false;
    {
        TUIGuard guard;
        // The box is read first, so the last typed name counts even without a change event.
        if (auto* box = Part<TUIEditBox>(kEditorName)) state_.editor.SetName(box->text);
        const TEditorConfirm confirm = state_.editor.Confirm();
        if (!confirm.refusal.empty()) {
            after.message = confirm.refusal;
        } else {
            // The deck goes into the choice's list first, and only a successful store writes the
            // list file.
            const TStoreOutcome outcome = state_.choice.StoreEdited(confirm.deck);
            if (!outcome.stored) {
                after.message = outcome.message;
            } else {
                WriteList(state_, after);
                stored = true;
            }
        }
    }
    after.Run(state_.messages);
    // A refusal or a failed store keeps the editor open; only a stored deck leaves it.
    if (stored) Leave();
}

void TDeckEditorScene::Leave() {
    {
        TUIGuard guard;
        SetStatus(ssFrozen);
    }
    // The choice window keeps its setup and shows the stored deck selected.
    EventSignal("UI\\CHOOSEDECK\\SHOW", 0);
}

void TDeckEditorScene::RenderAfterUI(TDXPainter8& painter) {
    TCardPainter* cards = CardPainter();
    if (cards == nullptr) return;
    TUIGuard guard;
    const TDeckEditor& editor = state_.editor;
    const TDeck& deck = editor.Deck();
    std::vector<TAreaCard> shown;
    // Each distinct card is shown once, with its copy count as "x" plus the number.
    for (int i = 0; i < DeckDistinctCards(deck); ++i) {
        const TDeckEntry& entry = deck.entries[static_cast<std::size_t>(i)];
        shown.push_back({entry.card, "x" + std::to_string(entry.copies), false});
    }
    PaintArea(painter, *cards, kEditorDeckArea, editor.DeckScroll(), shown, editor.Rules().pricing);
    shown.clear();
    for (const TAvailableCard& a : editor.Available())
        shown.push_back({a.card, std::to_string(a.free), a.free <= 0});
    PaintArea(painter, *cards, kEditorAvailableArea, editor.AvailableScroll(), shown, editor.Rules().pricing);
}

} // namespace dm
