// The duel result window (scene "COMBATRESULT") of duels that are not online:
// the winner's name with OK, which leaves the duel, and New duel, which starts
// the next duel with the same settings, over a local-network connection only
// once both sides have asked for it. The window acts on its first answer only.
// Called on the control thread. Relies on SmallWindow, the message box (for the
// wait for the other player), the event bus and the user folder.
#pragma once

#include "screens/SmallWindow.h"

#include <functional>
#include <span>

namespace dm {

inline constexpr std::int32_t kCombatResultZOrder = 900;

// What the window needs of the duel that ended and of its caller.
struct TDuelResult {
    std::string winnerName;   // may hold translation markers
    bool localWon = false;    // a local player won: the marker "inf\waswin.dmr" is written
    std::string doneEvent;    // signalled after OK (back to the menu); none when empty
    std::string newDuelEvent; // signalled to start the next duel; none when empty
    // The local-network peer, when the duel had one: sends a message to it, and drops the connection.
    std::function<void(std::span<const std::uint8_t>)> sendToPeer;
    std::function<void()> dropConnection;
    bool localLost = false; // a local player lost (and none won): the defeat sound plays
};

class TCombatResultScene : public TWindowScene {
public:
    // Makes "COMBATRESULT\WND" from "images\windows\message" with "COMBATRESULT\LABEL" and the
    // buttons OK, OK2 and NEWDUEL.
    TCombatResultScene();
    ~TCombatResultScene() override;
    std::string_view ClassName() const override { return "TCombatResultScene"; }

    // Opens the window at the end of a duel: writes the win marker, signals
    // "Sound\PlayMusic\None" and the victory or defeat sound, and shows the winner with OK2 and NEWDUEL.
    void Open(TDuelResult result);
    // A message from the local-network peer (the two bytes 0, 20 ask for a new duel).
    void PeerMessage(std::span<const std::uint8_t> message);
    // The connection to the peer broke: only OK is left.
    void ConnectionBroken();

    // 0 no new duel asked for, 1 this side waits for the other, 2 the other side waits.
    int RematchState() const { return rematch_; }

protected:
    void BuildUI(TUIControl& root) override;
    void OnEvent(std::string_view what, std::int32_t tag) override;

private:
    void Confirm();
    void NewDuel();
    void StartNextDuel();

    TDuelResult result_;
    bool closed_ = true;
    int rematch_ = 0;
};

// The game's result window (made at start-up); without one the done event is signalled at once.
void ShowDuelResult(TDuelResult result);
// Hands a local-network peer's message to the game's result window.
void DuelResultPeerMessage(std::span<const std::uint8_t> message);

} // namespace dm
