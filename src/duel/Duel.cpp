// The duel context's small helpers and the game's global duel.
#include "duel/Duel.h"

#include <string>

namespace dm {

TDuel& GlobalDuel() {
    static TDuel duel;
    return duel;
}

bool IsSimulating(const TDuel& duel) {
    return duel.flags.aiThinking || duel.flags.aiSilent;
}

void DuelLogFile(TDuel& duel, std::string_view line) {
    if (!IsSimulating(duel)) duel.host.log->WriteFile(line);
}

void DuelMessage(TDuel& duel, std::string_view markedText) {
    if (!IsSimulating(duel)) duel.host.log->ShowMessage(markedText);
}

void DuelSignal(TDuel& duel, std::string_view name) {
    if (!IsSimulating(duel)) duel.host.events->Signal(name);
}

void DuelSound(TDuel& duel, std::string_view name) {
    if (!IsSimulating(duel)) duel.host.events->Signal("Sound\\Play\\" + std::string(name));
}

IDuelWatcher& DuelWatcher(const TDuel& duel) {
    static IDuelWatcher none;
    return duel.host.watcher != nullptr ? *duel.host.watcher : none;
}

std::string PlayerName(const TDuel& duel, int p) {
    return duel.Info(p).name.Str();
}

} // namespace dm
