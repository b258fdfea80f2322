// The links between screens that know nothing of each other: the duel screen's
// questions, help, options and results go to the message box, the help, options and
// result windows; the setup window's duel is played on the duel screen, whose result
// leads back to the menu; the menu's, deck and league screens' messages go to the
// message box and the smart-hint window. The handlers run queued on the control thread, where the
// windows are shown. Relies on the screens' units and the event manager.
#pragma once

#include "screens/DuelSetup.h"

namespace dm {

class TCombatScene;

// Subscribes the links for as long as it lives (on the control thread).
class TScreenLinks {
public:
    explicit TScreenLinks(TCombatScene& combat);
    ~TScreenLinks();
    TScreenLinks(const TScreenLinks&) = delete;
    TScreenLinks& operator=(const TScreenLinks&) = delete;

private:
    TCombatScene& combat_;
    TScreenEntry combatEntry_; // the menu and setup windows find the duel screen by its name
};

} // namespace dm
