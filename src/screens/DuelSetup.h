// The way from the main menu into a duel: the multiplayer window (hotseat; the
// network modes arrive with the network screens) and the duel setup window, where
// the player picks the faces, the computer's level and the names, and starts a duel
// with random classic decks. The setup state lives for the run and is read by the
// setup window's drawer on the render thread, so it sits behind a lock. A duel is
// prepared on a worker of the game object, which sets up the displayed duel and
// signals "UI\SINGLEDUEL\DUELISREADY"; the setup window then hands over to the
// scene "Combat". Relies on the engine (scenes, effects, workers), the UI toolkit,
// the duel engine, the options record, the duel seeds and the portraits.
#pragma once

#include "duel/Duel.h"
#include "engine/EngineCls.h"
#include "engine2/UIClasses.h"

#include <cstdint>
#include <memory>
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

// Fills both participants of duel for a classic-deck duel of the state (single or
// hotseat), drawing the decks with duel.seed; logs the attempts each deck took.
void SetUpClassicDuel(TDuel& duel, const TSetupState& state);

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
    void StartClassicDuel();
    void DuelIsReady();

    std::uint32_t preparation_ = 0; // the worker preparing a duel, 0 when none ran yet
    TScreenEntry entry_{*this};
};

// Shows the setup window (from the menu or the multiplayer window).
void OpenDuelSetup(TSetupMode mode);
// Shows the multiplayer window.
void OpenMultiplayer();

} // namespace dm
