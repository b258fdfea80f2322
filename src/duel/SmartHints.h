// Smart hints: when a beginner who has never won a duel sees a short explanation
// (idling at the start, trying a card he cannot afford, ending a turn without a
// sacrifice, ending a turn while a creature is affordable). The engine decides when;
// the hint window, its texts and the deck-screen and menu hints (5, 6) belong to the
// screens. A hint that is due is announced as the event "SmartHint[N,value]" through
// the duel's event sink. The flags are the process-wide hint state; the game keeps
// one TSmartHints (GlobalSmartHints). Relies on the card actions (CardActions.h).
#pragma once

#include "duel/Duel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dm {

// Hint numbers.
enum : int {
    kHintIdle = 1,         // idle for 10 s at the start of a duel
    kHintUnaffordable = 2, // clicked a card he cannot afford; value: its cost
    kHintSacrifice = 3,    // ends a turn without a sacrifice
    kHintSummon = 4,       // ends a turn while a creature is affordable; value: the card
    kHintDecks = 5,        // deck screen
    kHintLeague = 6,       // entering the league
};

inline constexpr std::int64_t kIdleHintMs = 10000;

// A hint to show, with the number its text uses ("*cost*" or "*card*").
struct THint {
    int number = 0;
    std::int32_t value = 0;
    bool operator==(const THint&) const = default;
};

// "SmartHint[3,0]": the event that asks the screen to show a hint.
std::string HintSignal(const THint& hint);
// Reads such an event name back; nothing for other names.
std::optional<THint> ParseHintSignal(std::string_view name);

// The hint flags and the rules that decide when a hint is due. The checks are pure;
// Show clears the flags as showing a hint does.
class TSmartHints {
public:
    // Flag 1 is set when the program starts.
    TSmartHints();

    // A duel begins: flag 1 stays set only while the player has never won.
    void DuelStarting(bool hasWon);
    // A turn begins (outside the computer's search): flags 2..4 are set for a player
    // who has never won, cleared otherwise.
    void TurnStarting(bool hasWon);
    // A card was sacrificed: the idle hint is no longer needed.
    void Sacrificed();
    // The hint is being shown: clears its own flag and flag 1.
    void Show(int number);
    bool Flag(int number) const;
    void SetFlag(int number, bool on);

    // Hint 1, asked at each frame of the combat screen.
    std::optional<THint> IdleHint(const TDuel& duel, std::int64_t nowMs, bool actionRunning) const;
    // Hint 2, after a click on a hand card that the checks refused.
    std::optional<THint> RefusedCardHint(const TDuel& duel, int handPosition) const;
    // Hints 3 and 4, when the player on move asks to end his turn.
    std::optional<THint> EndTurnHint(const TDuel& duel) const;

private:
    std::array<bool, 7> flags_{}; // 1..6
};

// The game's hint state.
TSmartHints& GlobalSmartHints();

// The event sink of a shown duel with smart hints: keeps the flags up to date from
// the engine's reports and shows hints 3 and 4 in place of ending the turn. Every
// report also goes on to the inner sink. Hints 1 and 2 are asked for by the combat
// screen (ShowIdleHint, ShowRefusedCardHint), which knows about frames and clicks.
class TSmartHintEvents : public IDuelEventSink {
public:
    TSmartHintEvents(TSmartHints& hints, const TDuel& duel, IDuelEventSink& inner);

    void Signal(std::string_view name) override;
    void ScreenReset() override;
    void TurnStarting(int player) override;
    void DuelDecided(int winner) override;
    void LeagueAutoSave() override;
    bool HintInsteadOfEndTurn() override;

    // Signals hint 1 when it is due; true when it was.
    bool ShowIdleHint(std::int64_t nowMs, bool actionRunning);
    // Signals hint 2 when it is due; true when it was.
    bool ShowRefusedCardHint(int handPosition);

private:
    bool Announce(const std::optional<THint>& hint);

    TSmartHints& hints_;
    const TDuel& duel_;
    IDuelEventSink& inner_;
};

} // namespace dm
