// The way from the main menu into a duel: the multiplayer window (hotseat; the
// network modes arrive with the network screens) and the duel setup window, where
// the player picks the faces, the computer's level and the names, and starts a duel
// with random classic decks or with decks chosen in the deck choice. The setup state
// lives for the run and is read by the setup window's drawer on the render thread, so
// it sits behind a lock. A duel is prepared on a worker of the game object: it picks
// the seed, draws the classic decks and fills both participants, keeps the result for
// the duel screen (TakePreparedDuel) and signals "UI\SINGLEDUEL\DUELISREADY"; the
// setup window then hands over to the scene "Combat", which the shell has start that
// duel. The deck choice is reached through SetSetupDeckChoice, so this unit does not
// depend on the deck screens. Relies on the engine (scenes, effects, workers), the UI
// toolkit, the duel engine, the deck list, the options record, the duel seeds and the
// portraits.
#pragma once

#include "duel/Duel.h"
#include "engine/EngineCls.h"
#include "engine2/UIClasses.h"
#include "league/DeckScreens.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dm {

// How the setup window starts its duel.
enum class TSetupMode { Single, Hotseat, LocalNetwork };

// What the setup window shows and starts.
struct TSetupState {
    TSetupMode mode = TSetupMode::Single;
    std::int32_t face1 = 6;         // 1..37
    std::int32_t face2 = 7;         // 1..37, player 2 of a hotseat duel
    std::int32_t computerLevel = 1; // 1..5
    std::string name1, name2;       // at most 32 characters each
    bool operator==(const TSetupState&) const = default;
};

// A copy of the setup state in force.
TSetupState SetupState();
// The setup state taken from the options record (faces, level, names).
void LoadSetupFromOptions();

// face moved by delta, wrapping within 1..37.
std::int32_t StepFace(std::int32_t face, int delta);
// level moved by delta, kept within 1..5.
std::int32_t StepLevel(std::int32_t level, int delta);
// The marked name of a computer level 1..5 ("^Novice mage^" ...).
std::string_view LevelName(std::int32_t level);
// The strength offset of player 1's classic deck against a computer of level
// (4500 − 900 × level); the computer's deck gets the opposite.
std::int32_t ClassicBalance(std::int32_t level);

// The participants of a duel of the state (single or hotseat) in the setup's order:
// player 1 the person at this computer, player 2 the computer (named and pictured by
// its level) or the second person. Decks are left empty.
std::array<TPlayerInfo, 2> SetupPlayers(const TSetupState& state);
// The participants of a classic-deck duel of the state: the decks are drawn with seed,
// which moves on, player 1's with ClassicBalance of the level in a single duel, the
// computer's with its opposite, both with 0 in a hotseat duel; logs the attempts each took.
std::array<TPlayerInfo, 2> ClassicDuelPlayers(const TSetupState& state, std::uint32_t& seed);
// The deck number (1..count) the computer plays in a single duel with chosen decks:
// drawn with random (0..n-1) again while it is the player's deck, except with a
// chance of 1 in 10240 each time.
int PickComputerDeck(int count, int chosen, const std::function<std::uint32_t(std::uint32_t)>& random);

// A duel as the setup window hands it to the duel screen: the participants in the
// setup's order, the seed the duel goes on from once its decks are drawn, and the
// switches from the options and the league markers.
struct TPreparedDuel {
    std::array<TPlayerInfo, 2> players{};
    std::uint32_t seed = 0;
    TDuelFlags flags; // the duel's kind; the duel screen adds the options' switches
};
// Takes the duel the setup prepared last; empty when none waits.
std::optional<TPreparedDuel> TakePreparedDuel();
// Prepares the last duel the setup started once more (the result window's new duel):
// new classic decks and seed, or the same chosen decks with a new seed. False when the
// displayed duel did not come from the setup or a preparation still runs.
bool PrepareSetupDuelAgain();

// How the setup window reaches the deck choice, which the shell links in.
struct TSetupDeckChoice {
    // Loads the player's decks and shows the choice with setup's title and events.
    std::function<void(TChoiceSetup setup)> open;
    // The list the choice shows and the number of the deck it confirmed (0: none).
    std::function<std::pair<TDeckList, int>()> chosen;
};
// Installs the link to the deck choice (an empty one: chosen decks are not offered).
void SetSetupDeckChoice(TSetupDeckChoice choice);

// Makes a screen findable by its scene name while it lives (screens hold one).
class TScreenEntry {
public:
    explicit TScreenEntry(TUIScene& scene);
    ~TScreenEntry();
    TScreenEntry(const TScreenEntry&) = delete;
    TScreenEntry& operator=(const TScreenEntry&) = delete;

private:
    TUIScene& scene_;
};

// The living screen with this scene name (menu, setup, multiplayer, options), nullptr
// when there is none.
TUIScene* FindScreen(std::string_view name);

// A centred, fixed window skinned with the large picture of that name.
std::unique_ptr<TUIControl> MakeSkinnedWindow(std::string_view name, std::string_view picture);

// The descendant of root with this name (the caller holds the UI section).
template <class T>
T* FindPart(TUIControl* root, std::string_view partName) {
    if (root == nullptr) return nullptr;
    if (SameName(root->name, partName)) return dynamic_cast<T*>(root);
    for (const auto& child : root->Children())
        if (T* found = FindPart<T>(child.get(), partName)) return found;
    return nullptr;
}

// The window that chooses between the ways of playing against another person
// (scene "Multiplayer", handler for "UI\MULTIPLAYER\").
class TMultiplayerScene : public TUIScene {
public:
    TMultiplayerScene();
    ~TMultiplayerScene() override;
    std::string_view ClassName() const override { return "TMultiplayerScene"; }

protected:
    std::unique_ptr<TUIControl> MakeRoot() override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);

    TScreenEntry entry_{*this};
};

// The duel setup window (scene "SingleDuel", handler for "UI\SINGLEDUEL\").
class TSingleDuelScene : public TUIScene {
public:
    TSingleDuelScene();
    ~TSingleDuelScene() override;
    std::string_view ClassName() const override { return "TSingleDuelScene"; }

    // Shows the window modally for mode and focuses the classic-duel button.
    void Open(TSetupMode mode);

protected:
    std::unique_ptr<TUIControl> MakeRoot() override;
    void BuildUI(TUIControl& root) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    // Shows the mode's label, name boxes and the faces' texts.
    void ShowMode();
    // Takes the names from the edit boxes into the state and the options, and writes them.
    void SaveNames();
    // Starts the worker that prepares a duel; chosen: the participants with their
    // chosen decks, empty for classic decks. Ignored while the previous one runs.
    void StartDuel(std::optional<std::array<TPlayerInfo, 2>> chosen);
    bool Preparing() const;
    // The player has pressed for chosen decks: the deck choice for player 1.
    void ChooseDecks();
    // The deck choice confirmed a deck: on to player 2's choice or into the duel.
    void DeckChosen();
    void DuelIsReady();

    std::optional<TDeck> firstDeck_; // hotseat: player 1's chosen deck while player 2 chooses
    TScreenEntry entry_{*this};
};

// Shows the setup window (from the menu or the multiplayer window).
void OpenDuelSetup(TSetupMode mode);
// Shows the multiplayer window.
void OpenMultiplayer();

} // namespace dm
