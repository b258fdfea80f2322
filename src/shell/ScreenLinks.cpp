// The links between screens (see ScreenLinks.h).
#include "shell/ScreenLinks.h"

#include "duel/Duel.h"
#include "engine/rozazo8.h"
#include "engine/stdEffects.h"
#include "engine2/UIClasses.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "screens/CombatResult.h"
#include "screens/CombatScreen.h"
#include "screens/DeckScreens.h"
#include "screens/DuelSetup.h"
#include "screens/HelpScreen.h"
#include "screens/LeagueScreens.h"
#include "screens/LeagueTable.h"
#include "screens/MainMenu.h"
#include "screens/MessageBox.h"
#include "screens/Options.h"
#include "screens/OptionsScreen.h"
#include "screens/SmartHintWindow.h"

#include <array>
#include <charconv>
#include <functional>
#include <optional>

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

// The deck choice window, when the game has one.
TChooseDeckScene* DeckChoiceScene() {
    TROZazo8* game = Game();
    if (game == nullptr) return nullptr;
    for (TGameScene* scene : game->Scenes())
        if (auto* choice = dynamic_cast<TChooseDeckScene*>(scene)) return choice;
    return nullptr;
}

// The setup window's way to the deck choice and the deck it confirmed.
TSetupDeckChoice SetupDeckChoice() {
    return {
        [](TChoiceSetup setup) {
            if (TChooseDeckScene* choice = DeckChoiceScene()) choice->OpenPlayerDecks(std::move(setup));
        },
        [] {
            TUIGuard guard;
            const TDeckScreenState& state = DeckScreenState();
            return std::pair{state.list, state.choice.Selected()};
        },
    };
}

// The switches of a new duel on the combat screen: the options' and the player's record.
TDuelFlags CombatDuelFlags() {
    const TGameOptions options = GameOptions();
    TDuelFlags flags;
    flags.autoEndTurn = options.AutoEndTurn;
    flags.showDescSpells = options.ShowDescSpells;
    flags.showDescCreatures = options.ShowDescCreatures;
    flags.hasWon = LeagueMarkers().won;
    return flags;
}

} // namespace

TScreenLinks::TScreenLinks(TCombatScene& combat) : combat_(combat), combatEntry_(combat) {
    DeckScreenState().messages = GameMessages();
    LeagueScreenState().messages = GameMessages();
    LeagueScreenState().playDuel = [this](const std::array<TPlayerInfo, 2>& players, std::uint32_t seed) {
        TDuelFlags league;
        league.league = true;
        std::string refusal = combat_.StartDuel(players[0], players[1], seed, league);
        if (refusal.empty()) {
            if (TUIScene* league = FindScreen("League")) TTransitionEffect::Start(combat_, 600, *league);
        }
        return refusal;
    };
    SetSetupDeckChoice(SetupDeckChoice());
    SetMenuBoxes({
        [](std::string_view text, std::string_view ok, int x, int y) { ShowMessageBox(text, ok, x, y); },
        [](std::string_view text, std::string_view yes, std::string_view no, int x, int y) {
            ShowQuestionBox(text, yes, no, x, y);
        },
        [](int number, std::string_view closeEvent) { ShowHint(number, 0, closeEvent); },
    });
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
        result.localLost = duel.Info(3 - winner).controller == kLocalHuman;
        result.doneEvent = "Combat\\ResultDone";
        result.newDuelEvent = "Combat\\NewDuel";
        if (duel.flags.league) {
            // The stage results book the character's duel once the window is closed; a
            // league duel has no rematch.
            TUIGuard guard;
            LeagueScreenState().characterWon = LeagueDuelWinner(duel, 1, 2) == 1;
            result.doneEvent = kCharacterDuelDoneEvent;
            result.newDuelEvent.clear();
        } else if (result.localWon && IsComputer(duel.Info(3 - winner).controller)) {
            NoteSingleDuelWon();
        }
        ShowDuelResult(std::move(result));
    });
    // the setup's duels come again from the setup, with its settings
    on("Combat\\NewDuel", [this](std::int32_t) {
        if (!PrepareSetupDuelAgain()) combat_.StartAnotherDuel();
    });
    on("Combat\\ResultDone", [this](std::int32_t) {
        EventSignal("Sound\\PlayMusic\\Menu", 0);
        ShowMainMenu(combat_, 700);
    });
    on("Combat\\OpenOptions", [](std::int32_t) { OpenOptions(); });
    combat_.SetWindows({&ShowCardWindow, &CombatDuelFlags});
    // "Combat\SmartHint\<number>" with the hint's value; the duel goes on by itself
    EventSubscribe(
        kCombatHintEvent, this,
        [](std::string_view name, std::int32_t value) {
            const std::string_view digits = name.substr(name.rfind('\\') + 1);
            int number = 0;
            if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec == std::errc{})
                ShowHint(number, value, "");
        },
        edQueued);
    on("UI\\MENU\\HELP\\CLICK", [](std::int32_t) { OpenHelp(kHelpIndexFile); });
    // the setup window has prepared its duel and switches to this screen: play it here
    on("UI\\SINGLEDUEL\\DUELISREADY", [this](std::int32_t) {
        const std::optional<TPreparedDuel> prepared = TakePreparedDuel();
        if (!prepared) return;
        const auto& [one, two] = prepared->players;
        if (const std::string refusal = combat_.StartDuel(one, two, prepared->seed, prepared->flags);
            !refusal.empty()) {
            LogWrite("The duel was not started: " + Translate(refusal));
            ShowMessageBox(refusal, "");
        }
    });
}

TScreenLinks::~TScreenLinks() {
    EventUnsubscribe(this);
    combat_.SetWindows({});
    // a computer waiting in the card window must finish its turn before the duel screen goes
    CloseCardDescription();
    DeckScreenState().messages = ConsoleMessages();
    LeagueScreenState().messages = ConsoleMessages();
    LeagueScreenState().playDuel = nullptr;
    SetMenuBoxes({});
    SetSetupDeckChoice({});
}

} // namespace dm
