// The league's character choice (see LeagueScreens.h).
#include "screens/LeagueScreens.h"

#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "foundation/EventMan.h"
#include "foundation/UDict.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "screens/Faces.h"
#include "screens/Options.h"

#include <algorithm>

namespace dm {
namespace {

// Events for the choice window arrive named below this prefix; EventBelow strips it, so OnEvent
// compares only the rest, such as "OK\CLICK".
constexpr std::string_view kCharPrefix = "UI\\CHOOSECHAR\\";
// The row list's own mouse events arrive below this prefix and are handled by OnRowsEvent, not
// OnEvent.
constexpr std::string_view kCharRowsPrefix = "UI\\ChooseCharMain\\";
constexpr TListWindowNames kCharWindow{"ChooseChar\\WND", "ChooseCharMain", "ChooseChar\\Scroll",
                                       "ChooseChar\\Title"};
// The delete question is given this event to signal on yes; OnEvent sees it as "NEEDDELETE" and
// calls ConfirmDelete.
constexpr std::string_view kNeedDeleteEvent = "UI\\CHOOSECHAR\\NEEDDELETE";

// Builds an answer with an empty message and slot 0 unless given, so the steps that carry neither
// can pass the step alone.
TCharAnswer Answer(TCharStep step, std::string message = {}, int slot = 0) {
    return {step, std::move(message), slot};
}

} // namespace

// ---- The rows

void TCharChoice::Rescan() {
    // Scanning again resets the selection, hover and scroll, so an index into the old list can
    // never point past the new one.
    saves_ = ScanSaves();
    selected_ = hovered_ = scroll_ = 0;
    clicks_.Forget();
}

void TCharChoice::Select(int row) {
    // An out-of-range row, 0 included, clears the selection instead of keeping a stale one.
    selected_ = row >= 1 && row <= Count() ? row : 0;
    KeepSelectionVisible();
}

int TCharChoice::RowAt(int y) const {
    if (y < 0 || y >= kChoiceVisibleRows * kChoiceRowHeight) return 0;
    // The pixel offset plus the scroll, divided by the row height, gives the 0-based row; adding 1
    // makes it 1-based. A y past the last row gives 0.
    const int row = (y + scroll_) / kChoiceRowHeight + 1;
    return row <= Count() ? row : 0;
}

int TCharChoice::MaxScroll() const {
    // Scrolling ends once the last row sits at the bottom of the visible rows; a list no longer
    // than the view never scrolls.
    return std::max(0, (Count() - kChoiceVisibleRows) * kChoiceRowHeight);
}

void TCharChoice::Wheel(int delta) {
    // A positive delta scrolls toward the top; the result is clamped to 0..MaxScroll().
    scroll_ = std::clamp(scroll_ - delta, 0, MaxScroll());
}

void TCharChoice::KeepSelectionVisible() {
    if (selected_ == 0) return;
    const int top = (selected_ - 1) * kChoiceRowHeight;
    // The lower bound puts the selected row's bottom at the view's bottom, the upper bound its top
    // at the view's top. For row 7, top is 6 row heights; a scroll already between those bounds is
    // kept, otherwise it moves just far enough.
    scroll_ = std::clamp(scroll_, top + kChoiceRowHeight - kChoiceVisibleRows * kChoiceRowHeight, top);
    // A second clamp keeps the scroll within the list, as the first bound can go below 0 near the
    // top.
    scroll_ = std::clamp(scroll_, 0, MaxScroll());
}

TCharAnswer TCharChoice::Click(int y, std::uint32_t ms) {
    const int row = RowAt(y);
    // A click below the last row changes nothing, not even the selection.
    if (row == 0) return {};
    selected_ = row;
    // Every click selects its row without scrolling; only a click that clicks_ counts as the
    // second one on that row answers with Ok().
    return clicks_.Click(row, ms) ? Ok() : TCharAnswer{};
}

TCharAnswer TCharChoice::Key(int key) {
    // The key is read against the current selection and count, so moving past the first or last
    // row is decided there.
    const TListKeyMeaning meaning = ListKeyMeaning(key, selected_, Count());
    switch (meaning.kind) {
    case TListKey::Row:
        if (meaning.row != 0) Select(meaning.row);
        return {};
    case TListKey::Ok:
        return Ok();
    case TListKey::Delete:
        return Delete();
    case TListKey::Back:
        return Answer(TCharStep::Closed);
    case TListKey::None:
        return {};
    }
    // Reached only for a kind outside the enumerators listed above.
    return {};
}

const TRefusedSave* TCharChoice::RefusedAt(int row) const {
    const auto index = static_cast<std::size_t>(row - 1);
    // Character entries fill rows 1..entries.size(); the refused files follow, so only indices
    // from entries.size() to the end of both lists name one.
    if (row < 1 || index < saves_.entries.size() || index >= saves_.entries.size() + saves_.refused.size())
        return nullptr;
    return &saves_.refused[index - saves_.entries.size()];
}

std::string TCharChoice::RowText(int row) const {
    if (const TRefusedSave* refused = RefusedAt(row)) {
        // The row holds the file and what is wrong with it; OK shows the whole reason.
        std::string_view detail = refused->reason;
        // Each lead found is cut off with all text before it, in this order, so only the part
        // after the last lead stays.
        for (const std::string_view lead :
             {std::string_view("cannot be used: "), std::string_view("save file: ")})
            if (const std::size_t at = detail.find(lead); at != std::string_view::npos)
                detail.remove_prefix(at + lead.size());
        // For slot 3 and the reason "save file: too short", the row reads "save3.sav: too short".
        return "save" + std::to_string(refused->slot) + ".sav: " + std::string(detail);
    }
    // Character rows come first, so row r is entries[r - 1]; any other row gives an empty text.
    return row >= 1 && row <= Count() ? saves_.entries[static_cast<std::size_t>(row - 1)].text
                                      : std::string();
}

int TCharChoice::SlotOfRow(int row) const {
    if (const TRefusedSave* refused = RefusedAt(row)) return refused->slot;
    return saves_.entries[static_cast<std::size_t>(row - 1)].slot;
}

TCharAnswer TCharChoice::Ok() const {
    // With nothing selected, OK and DELETE both answer with the same prompt, shown as a message by
    // Act.
    if (selected_ == 0) return Answer(TCharStep::Refused, std::string(kChooseSomeCharacterText));
    if (const TRefusedSave* refused = RefusedAt(selected_))
        return Answer(TCharStep::Refused, refused->reason);
    return Answer(TCharStep::Chosen, {}, SlotOfRow(selected_));
}

TCharAnswer TCharChoice::Delete() const {
    if (selected_ == 0) return Answer(TCharStep::Refused, std::string(kChooseSomeCharacterText));
    // A refused row's text holds only the reason, so the question names its file; a character's
    // row names the character by its entry text.
    const std::string what =
        RefusedAt(selected_) != nullptr ? SaveFileName(SlotOfRow(selected_)) : RowText(selected_);
    return Answer(TCharStep::AskDelete, "^Do you really want to delete^~" + what + " ^character?^",
                  SlotOfRow(selected_));
}

// Runs when the delete question is answered yes; the selection is still the row the question was
// asked about.
TCharAnswer TCharChoice::ConfirmDelete() {
    if (selected_ == 0) return {};
    const int slot = SlotOfRow(selected_);
    DeleteLeagueGame(slot);
    // After the file is gone the list is scanned again, which clears the selection.
    Rescan();
    // Act does nothing more for Deleted; the answer carries the slot only for the caller.
    return Answer(TCharStep::Deleted, {}, slot);
}

// ---- The scene

TLeagueScreenState& LeagueScreenState() {
    // A function-local static: made on the first call, then the same object for the rest of the
    // run.
    static TLeagueScreenState state;
    return state;
}

TChooseCharScene::TChooseCharScene(TLeagueScreenState& state) : TUIScene("ChooseChar", 0), state_(state) {
    // Drawn above the league table (3) and below the new-character window (110).
    zOrder = 100;
    MakeControls(*this);
    EventSubscribe(
        "UI\\ChooseChar", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
    // A second handler needs a key of its own.
    EventSubscribe(
        "UI\\ChooseCharMain", &state_,
        [this](std::string_view name, std::int32_t tag) { OnRowsEvent(name, tag); }, edQueued);
}

TChooseCharScene::~TChooseCharScene() {
    EventUnsubscribe(this);
    // Both handler keys are removed, the scene's and the shared state's.
    EventUnsubscribe(&state_);
}

void TChooseCharScene::BuildUI(TUIControl& root) {
    BuildListWindow(root, kCharWindow);
}

void TChooseCharScene::Show() {
    // Held while the list, the status and the controls change.
    TUIGuard guard;
    state_.choice.Rescan();
    SetStatus(ssActive);
    if (auto* title = dynamic_cast<TUILabel*>(FindControl(kCharWindow.title)))
        title->caption = "^Choose character^";
    // Focus on the window lets its KEYDOWN events reach OnEvent as "WND\KEYDOWN".
    if (TUIControl* window = FindControl(kCharWindow.window)) SetFocusTo(window);
    // The rows scroll with the wheel; the bar shows only over a longer list, as in the deck choice.
    if (TUIControl* bar = FindControl(kCharWindow.scroll))
        bar->visible = state_.choice.Count() > kChoiceVisibleRows;
}

void TChooseCharScene::OnRowsEvent(std::string_view name, std::int32_t tag) {
    // The event's tag is the wheel delta for MSSCROLL and the button for MSBTNDOWN.
    const std::string what = EventBelow(name, kCharRowsPrefix);
    TCharAnswer answer;
    {
        TUIGuard guard;
        const TUIControl* rows = FindControl(kCharWindow.rows);
        if (rows == nullptr) return;
        // The mouse y is made relative to the rows control, as RowAt expects.
        const int y = UI().mouseY - rows->GetGlobalRect().top;
        if (what == "MSMOVE") state_.choice.Hover(y);
        if (what == "MSSCROLL") state_.choice.Wheel(tag);
        // Only tag 1 clicks; the clock tick lets clicks_ tell a double click from two single ones.
        if (what == "MSBTNDOWN" && tag == 1) answer = state_.choice.Click(y, ClockTick32());
    }
    // Act runs after the guard's scope ends; it can load a save and takes its own guard where
    // needed.
    Act(answer);
}

void TChooseCharScene::OnEvent(std::string_view name, std::int32_t tag) {
    const std::string what = EventBelow(name, kCharPrefix);
    // Show takes its own guard, so it is handled before this one is taken.
    if (what == "SHOW") return Show();
    TCharAnswer answer;
    {
        TUIGuard guard;
        TCharChoice& choice = state_.choice;
        if (what == "NEW\\CLICK") answer = Answer(TCharStep::New);
        if (what == "OK\\CLICK") answer = choice.Ok();
        if (what == "DELETE\\CLICK") answer = choice.Delete();
        if (what == "NEEDDELETE") answer = choice.ConfirmDelete();
        if (what == "BACK\\CLICK") answer = Answer(TCharStep::Closed);
        if (what == "KEYDOWN") answer = choice.Key(tag);
        // The window's own key events carry scan codes; KeyOfScanTag turns them into the key codes
        // Key expects.
        if (what == "WND\\KEYDOWN") answer = choice.Key(KeyOfScanTag(tag));
        if (what == "MOUSEWHEEL") choice.Wheel(tag);
    }
    Act(answer);
}

void TChooseCharScene::Act(const TCharAnswer& answer) {
    const TScreenMessages& messages = state_.messages;
    // Only Closed and a successful Chosen reach the freeze below; every other step leaves the
    // window open.
    switch (answer.step) {
    case TCharStep::Nothing:
    case TCharStep::Deleted:
        return;
    case TCharStep::Refused:
        // When no message handler is set, the answer is dropped.
        if (messages.message) messages.message(answer.message, "");
        return;
    case TCharStep::AskDelete:
        if (messages.question) messages.question(answer.message, kNeedDeleteEvent, "");
        return;
    case TCharStep::New:
        EventSignal(kNewNameShowEvent, 0);
        return;
    case TCharStep::Closed:
        break;
    case TCharStep::Chosen:
        try {
            // The save is loaded before the guard is taken, and it replaces the loaded character
            // only when loading succeeds.
            TLeagueSave save = LoadLeagueGame(answer.slot);
            TUIGuard guard;
            state_.loaded = std::move(save);
        } catch (const TFileError& e) {
            // A refused save stays in the list with its reason shown.
            if (messages.message) messages.message(e.what(), "");
            return;
        }
        // The table is told the slot that was loaded.
        EventSignal(kLeagueShowEvent, answer.slot);
        break;
    }
    TUIGuard guard;
    SetStatus(ssFrozen);
}

void TChooseCharScene::RenderAfterUI(TDXPainter8& painter) {
    TUIGuard guard;
    const TCharChoice& choice = state_.choice;
    PaintListRows(painter, kCharWindow.rows, {"^Character^", ""}, choice.Scroll(), [&](int row) {
        TListRow shown;
        // The painter asks with 0-based rows; rows past the list stay as a default TListRow.
        if (row >= choice.Count()) return shown;
        // Selection and hover are 1-based, so row + 1 is compared.
        shown = {true, row + 1 == choice.Selected(), row + 1 == choice.Hovered(),
                 Translate(choice.RowText(row + 1)), ""};
        return shown;
    });
}

// ---- The new-character window

namespace {
constexpr std::string_view kNewNamePrefix = "UI\\NEWNAME\\";
constexpr std::string_view kNewNameWindow = "NEWNAME\\WND";
constexpr std::string_view kNameBox = "NewName\\PlayerName";
constexpr int kNewNameWidth = 400, kNewNameHeight = 260;
constexpr int kFaceLeft = 40, kFaceTop = 64, kFaceSize = 120; // the portrait's well
constexpr std::uint32_t kFaceColour = 0xFFEADCB4;
constexpr int kFaceFont = 3;

// The name the window starts with next time, in this run and the next ones (the options
// record's spare name, which no other screen uses).
void RememberName(std::string_view name) {
    // The options are copied, changed and set back whole.
    TGameOptions options = GameOptions();
    // The name field is reset before Set, so it holds only the new name.
    options.spareName = {};
    options.spareName.Set(name);
    SetGameOptions(options);
    WriteOptions(); // a failed write is logged; the name is still kept for this run
}
} // namespace

TNewNameScene::TNewNameScene(TLeagueScreenState& state) : TUIScene("NewName", 0), state_(state) {
    zOrder = 110;
    MakeControls(*this);
    EventSubscribe(
        "UI\\NewName", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
}

TNewNameScene::~TNewNameScene() {
    EventUnsubscribe(this);
}

void TNewNameScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    // Centred on a 1024 by 768 screen: (1024 - 400) / 2 = 312 across, (768 - 260) / 2 = 254 down.
    auto* window = UICreate<TUIControl>(&root, (1024 - kNewNameWidth) / 2, (768 - kNewNameHeight) / 2,
                                        kNewNameWidth, kNewNameHeight);
    window->name = kNewNameWindow;
    window->focusable = true;
    window->signals = sgAll;
    UICreate<TUIImage>(window, 0, 0, kNewNameWidth, kNewNameHeight, "windows\\newname")->transpMode =
        tmTransparent;
    auto* title = UICreate<TUILabel>(window, 0, 22, kNewNameWidth, 24, "NewName\\Title", "^New character^",
                                     kFaceColour, kFaceFont);
    title->align = 1;
    title->transpMode = tmTransparent;
    auto* box = UICreate<TUIEditBox>(window, 184, 100, 184, 24, kNameBox, 1, kFaceColour);
    box->background = 0xC0100C14;
    // The box takes no more characters than a name may have.
    box->maxLength = static_cast<std::uint8_t>(kCharacterNameMax);
}

void TNewNameScene::OnEvent(std::string_view name, std::int32_t tag) {
    const std::string what = EventBelow(name, kNewNamePrefix);
    // Create and Back take their own guards, so they run before this one is taken.
    if (what == "CREATE\\CLICK" || what == "PLAYERNAME\\ENTER") return Create();
    if (what == "BACK\\CLICK" || what == "PLAYERNAME\\ESCAPE" ||
        (what == "WND\\KEYDOWN" && KeyOfScanTag(tag) == vk::kEscape))
        return Back();
    if (what == "WND\\KEYDOWN" && KeyOfScanTag(tag) == vk::kEnter) return Create();
    TUIGuard guard;
    if (what == "SHOW") {
        SetStatus(ssActive);
        if (auto* box = dynamic_cast<TUIEditBox*>(FindControl(kNameBox))) {
            // The box starts with the name remembered by RememberName, cursor at its end.
            box->text = GameOptions().spareName.Str();
            box->cursorPos = static_cast<int>(box->text.size());
            SetFocusTo(box);
        }
    }
    // The portrait wraps: left of 1 goes to kFaceCount, right of kFaceCount back to 1.
    if (what == "LEFT\\CLICK") state_.face = state_.face <= 1 ? kFaceCount : state_.face - 1;
    if (what == "RIGHT\\CLICK") state_.face = state_.face >= kFaceCount ? 1 : state_.face + 1;
}

void TNewNameScene::Create() {
    std::string name;
    int face = 1;
    {
        TUIGuard guard;
        // Name and portrait are read under the guard; checking the name and writing the save
        // happen outside it.
        if (auto* box = dynamic_cast<TUIEditBox*>(FindControl(kNameBox))) name = box->text;
        face = state_.face;
    }
    std::string refusal = CheckCharacterName(name);
    const int slot = refusal.empty() ? ScanSaves().firstFree : 0; // 0: no room, refused below
    if (refusal.empty()) {
        try {
            // Each new character gets a random sequence seeded from the clock.
            TLeagueRandom random(static_cast<std::uint64_t>(ClockNowMs()));
            // A new save has no running duel to resume, so its second member is empty.
            TLeagueSave made{NewLeagueGame(slot, name, face, random), std::nullopt};
            TUIGuard guard;
            state_.loaded = std::move(made);
            // Frozen only once the character is made; on a refusal the window stays open for
            // another try.
            SetStatus(ssFrozen);
        } catch (const std::exception& e) { // TLeagueError, TFileError: nothing was written
            refusal = e.what();
        }
    }
    if (!refusal.empty()) {
        if (state_.messages.message) state_.messages.message(refusal, "");
        return;
    }
    // The name is remembered only for a character actually made.
    RememberName(name);
    // Closes the choice window through its own BACK click, then opens the table on the new slot.
    EventSignal("UI\\CHOOSECHAR\\BACK\\CLICK", 0);
    EventSignal(kLeagueShowEvent, slot);
}

void TNewNameScene::Back() {
    {
        TUIGuard guard;
        // The window closes whatever else happens.
        SetStatus(ssFrozen);
    }
    // Without any character the choice window has nothing to offer either.
    if (ScanSaves().entries.empty()) EventSignal("UI\\CHOOSECHAR\\BACK\\CLICK", 0);
}

void TNewNameScene::RenderAfterUI(TDXPainter8& painter) {
    TUIGuard guard;
    const TUIControl* window = FindControl(kNewNameWindow);
    // Nothing is drawn while the window or any parent is hidden.
    if (window == nullptr || !window->VisibleInTree()) return;
    const TUIRect r = window->GetGlobalRect();
    DrawFace(painter, r.left + kFaceLeft, r.top + kFaceTop, state_.face, kFaceSize, false);
    painter.SetFont(1);
    // Drawn at 184 across, the same left edge as the name box.
    painter.TextOut(r.left + 184, r.top + 72, kFaceColour, Translate("^Name^:"));
}

} // namespace dm
