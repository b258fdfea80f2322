// The duel result window (see CombatResult.h).
#include "screens/CombatResult.h"

#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/UDict.h"
#include "platform/Files.h"
#include "screens/MessageBox.h"

#include <array>
#include <filesystem>

namespace dm {
namespace {

// The winner label's ARGB colour.
constexpr std::uint32_t kTextColour = 0xE0FFFFC0;
// The message both sides send to ask for a new duel; a peer message counts only when it equals
// these bytes exactly.
constexpr std::array<std::uint8_t, 2> kNewDuelMessage = {0, 20};
// Under the user folder; an empty file whose existence alone marks the win.
constexpr std::string_view kWinMarker = "inf\\waswin.dmr";

// Set by the constructor and cleared only by that same window's destructor, so a later window
// replaces an earlier one.
TCombatResultScene* theWindow = nullptr; // the window ShowDuelResult opens

// Remembers that the player has won once (the smart hints stop for good).
void MarkWin() {
    const std::filesystem::path path = UserPath(kWinMarker);
    std::error_code error;
    // When existence cannot be checked, exists reports false and the write is tried anyway.
    if (std::filesystem::exists(path, error)) return;
    try {
        WriteFileAtomic(path, std::string_view());
    } catch (const std::exception& e) {
        // A failed write is only logged; the window still opens.
        ConsoleImportant(std::string("The win marker cannot be written: ") + e.what(), 0);
    }
}

} // namespace

TCombatResultScene::TCombatResultScene()
    : TWindowScene("COMBATRESULT", kCombatResultZOrder, "COMBATRESULT\\WND", "images\\windows\\message") {
    MakeRootNow();
    SetStatus(ssFrozen);
    // From here ShowDuelResult and DuelResultPeerMessage reach this window.
    theWindow = this;
}

TCombatResultScene::~TCombatResultScene() {
    if (theWindow == this) theWindow = nullptr;
}

void TCombatResultScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    auto* label = UICreate<TUILabel>(&root, 68, 94, 400, 24, "COMBATRESULT\\LABEL", "", kTextColour, 1);
    label->align = taCentre;
    label->transpMode = tmTransparent;
    // The script gives the buttons their captions and may move them.
    const std::pair<const char*, int> buttons[] = {
        {"COMBATRESULT\\OK", 201}, {"COMBATRESULT\\OK2", 127}, {"COMBATRESULT\\NEWDUEL", 275}};
    // Three 128 x 32 buttons on one row; Open shows either OK alone or OK2 with NEWDUEL.
    for (const auto& [name, x] : buttons) {
        auto* button = UICreate<TUIButton>(&root, x, 168, 128, 32, name, "", 1);
        button->style = 2;
    }
}

void TCombatResultScene::Open(TDuelResult result) {
    // Per-duel state is reset, so a window used before takes an answer again.
    result_ = std::move(result);
    closed_ = false;
    rematch_ = 0;
    if (result_.localWon) MarkWin();
    {
        TUIGuard guard;
        if (auto* label = Part<TUILabel>("COMBATRESULT\\LABEL"))
            label->caption = Translate(result_.winnerName + " ^wins!^");
    }
    // Without a next duel to offer (a league duel) OK stands alone.
    const bool newDuel = !result_.newDuelEvent.empty();
    ShowPart("COMBATRESULT\\OK", !newDuel);
    ShowPart("COMBATRESULT\\OK2", newDuel);
    ShowPart("COMBATRESULT\\NEWDUEL", newDuel);
    EventSignal("Sound\\PlayMusic\\None", 0);
    if (result_.localWon || result_.localLost)
        EventSignal(result_.localWon ? "Sound\\Play\\Victory" : "Sound\\Play\\Defeat", 0);
    PlaceWindow();
    ShowModal(300);
}

void TCombatResultScene::OnEvent(std::string_view what, std::int32_t tag) {
    // After the first answer every later event is ignored.
    if (closed_) return;
    bool newDuelShown = false;
    {
        TUIGuard guard;
        const TUIControl* button = Part<TUIControl>("COMBATRESULT\\NEWDUEL");
        newDuelShown = button != nullptr && button->visible;
    }
    // Enter, Escape and Space act as OK only while New duel is hidden; with it shown they do
    // nothing.
    const bool key = what == "KEYDOWN" && (tag == kVkEnter || tag == kVkEscape || tag == kVkSpace);
    if (what == "OK\\CLICK" || what == "OK2\\CLICK" || (key && !newDuelShown)) {
        Confirm();
    } else if (what == "NEWDUEL\\CLICK" && newDuelShown) {
        NewDuel();
    } else if (what == "CONNECTIONBROKEN") {
        ConnectionBroken();
    }
}

void TCombatResultScene::Confirm() {
    // Set first, so any repeat of the answer is ignored.
    closed_ = true;
    if (result_.dropConnection) result_.dropConnection();
    Hide(2, 300);
    SignalAnswer(result_.doneEvent);
    EventSignal("Sound\\PlayMusic\\Menu", 0);
}

void TCombatResultScene::NewDuel() {
    // Without a peer the next duel starts at once.
    if (!result_.sendToPeer) return StartNextDuel();
    if (rematch_ == 1) return; // asked already
    // State 0 sends the request, then waits as 1 with the message box; state 2 (the peer asked
    // first) sends and starts.
    result_.sendToPeer(kNewDuelMessage);
    if (rematch_ == 2) return StartNextDuel();
    rematch_ = 1;
    // OK of the wait gives up and leaves, as OK of the window would.
    ShowMessageBox("^Waiting for other player...^", "UI\\COMBATRESULT\\OK\\CLICK");
}

void TCombatResultScene::PeerMessage(std::span<const std::uint8_t> message) {
    if (closed_ ||
        !std::equal(message.begin(), message.end(), kNewDuelMessage.begin(), kNewDuelMessage.end()))
        return;
    // This side already asked, so the pair is complete; otherwise the peer's request is kept as 2.
    if (rematch_ == 1) return StartNextDuel();
    rematch_ = 2;
}

void TCombatResultScene::ConnectionBroken() {
    ShowPart("COMBATRESULT\\OK2", false);
    ShowPart("COMBATRESULT\\NEWDUEL", false);
    ShowPart("COMBATRESULT\\OK", true);
    // The wait box is open only in state 1.
    if (rematch_ == 1) CloseMessageBox();
    rematch_ = 0;
}

void TCombatResultScene::StartNextDuel() {
    closed_ = true;
    if (rematch_ == 1) CloseMessageBox(); // the wait for the other player is over
    rematch_ = 0;
    Hide(2, 300);
    SignalAnswer(result_.newDuelEvent);
}

void ShowDuelResult(TDuelResult result) {
    // With a window the result opens in it; without one the winner is only logged and the done
    // event signalled at once.
    if (theWindow != nullptr) return theWindow->Open(std::move(result));
    ConsoleImportant(Translate(result.winnerName + " ^wins!^"), 0);
    SignalAnswer(result.doneEvent);
}

void DuelResultPeerMessage(std::span<const std::uint8_t> message) {
    // Without a window the message is dropped.
    if (theWindow != nullptr) theWindow->PeerMessage(message);
}

} // namespace dm
