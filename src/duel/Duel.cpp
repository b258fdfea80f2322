// The duel context's small helpers and the game's global duel.
#include "duel/Duel.h"

#include <string>

namespace dm {

// Function-local static, built on the first call and kept for the life of the program, so every
// caller gets the same duel object.
TDuel& GlobalDuel() {
    static TDuel duel;
    return duel;
}

// Either flag counts, so both a duel between computers and the computer's search silence each
// output helper below; each of them tests this before calling host.log or host.events.
bool IsSimulating(const TDuel& duel) {
    return duel.flags.aiThinking || duel.flags.aiSilent;
}

void DuelLogFile(TDuel& duel, std::string_view line) {
    if (!IsSimulating(duel)) duel.host.log->WriteFile(line);
}

void DuelMessage(TDuel& duel, std::string_view markedText) {
    if (!IsSimulating(duel)) duel.host.log->ShowMessage(markedText);
}

void DuelFlight(TDuel& duel, const TCardFlight& flight) {
    if (!IsSimulating(duel)) duel.host.log->CardFlight(flight);
}

void DuelLifeChange(TDuel& duel, int player, int slot, int amount) {
    // A change of 0 is dropped even when displayed, and show is always passed as true, so every
    // change that is passed on throws particles.
    if (!IsSimulating(duel) && amount != 0) duel.host.log->LifeChange(player, slot, amount, true);
}

void DuelHighlight(TDuel& duel, int player, int slot) {
    if (!IsSimulating(duel)) duel.host.log->Highlight(player, slot);
}

void DuelSpeed(TDuel& duel, int percent) {
    if (!IsSimulating(duel)) duel.host.log->SetSpeed(percent);
}

void DuelSignal(TDuel& duel, std::string_view name) {
    if (!IsSimulating(duel)) duel.host.events->Signal(name);
}

void DuelSound(TDuel& duel, std::string_view name) {
    // The sound is sent as a named event: for a name X the signal is the text Sound\Play\X, with
    // single backslashes.
    if (!IsSimulating(duel)) duel.host.events->Signal("Sound\\Play\\" + std::string(name));
}

IDuelWatcher& DuelWatcher(const TDuel& duel) {
    // One static do-nothing watcher serves every duel, so callers can call watcher methods without
    // checking for null.
    static IDuelWatcher none;
    return duel.host.watcher != nullptr ? *duel.host.watcher : none;
}

// Info uses at(), so a p outside 1..2 throws std::out_of_range.
std::string PlayerName(const TDuel& duel, int p) {
    return duel.Info(p).name.Str();
}

} // namespace dm
