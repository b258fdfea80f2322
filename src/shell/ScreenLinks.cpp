// The links between screens (see ScreenLinks.h).
#include "shell/ScreenLinks.h"

#include "duel/Duel.h"
#include "foundation/EventMan.h"
#include "screens/CombatResult.h"
#include "screens/CombatScreen.h"
#include "screens/DeckScreens.h"
#include "screens/HelpScreen.h"
#include "screens/LeagueScreens.h"
#include "screens/MessageBox.h"
#include "screens/SmartHintWindow.h"

#include <functional>

namespace dm {
namespace {

// The deck and league screens' messages through the game's own windows.
TScreenMessages GameMessages() {
    return {
        [](std::string_view text, std::string_view okEvent) { ShowMessageBox(text, okEvent); },
        [](std::string_view text, std::string_view yes, std::string_view no) {
            ShowQuestionBox(text, yes, no);
        },
        [](int number) { ShowHint(number, 0, ""); },
    };
}

} // namespace

TScreenLinks::TScreenLinks(TCombatScene& combat) : combat_(combat) {
    DeckScreenState().messages = GameMessages();
    LeagueScreenState().messages = GameMessages();
    const auto on = [this](std::string_view name, std::function<void(std::int32_t)> handler) {
        EventSubscribe(
            name, this, [handler = std::move(handler)](std::string_view, std::int32_t tag) { handler(tag); },
            edQueued);
    };
    on("Combat\\AskSurrender", [](std::int32_t) {
        ShowQuestionBox("^Do you really want to surrender?^", "UI\\Combat\\NeedSurrender", "");
    });
    on("Combat\\OpenHelp", [](std::int32_t) { OpenHelp(kHowToPlayFile); });
    on("Combat\\DuelDecided", [this](std::int32_t winner) {
        const TDuel& duel = combat_.Duel();
        if (winner < 1 || winner > 2) return;
        TDuelResult result;
        result.winnerName = PlayerName(duel, winner);
        result.localWon = duel.Info(winner).controller == kLocalHuman;
        result.newDuelEvent = "Combat\\NewDuel";
        ShowDuelResult(std::move(result));
    });
    on("Combat\\NewDuel", [this](std::int32_t) { combat_.StartAnotherDuel(); });
}

TScreenLinks::~TScreenLinks() {
    EventUnsubscribe(this);
    DeckScreenState().messages = ConsoleMessages();
    LeagueScreenState().messages = ConsoleMessages();
}

} // namespace dm
