// The main menu (scene "MainMenu"): the painted background with the logo and the
// version, the menu buttons that the start-up script places, the exit question, the
// help entry, the options, the web link behind the logo and the gate to the league,
// which opens after the first single duel won. The menu asks and tells through the
// message box's routines, which are handed to it (SetMenuBoxes) so that the menu does
// not depend on the window that shows them. Relies on the engine (scenes), the UI
// toolkit, the image manager, the league's save list and the setup windows.
#pragma once

#include "engine/EngineCls.h"
#include "screens/DuelSetup.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace dm {

// The boxes the menu shows; each event may be empty.
struct TMenuBoxes {
    // A message with OK at (x, y), both 0: centred.
    std::function<void(std::string_view text, std::string_view okEvent, int x, int y)> message;
    // A question with Yes and No.
    std::function<void(std::string_view text, std::string_view yesEvent, std::string_view noEvent, int x,
                       int y)>
        question;
    // A smart hint whose closing signals closeEvent.
    std::function<void(int number, std::string_view closeEvent)> smartHint;
};
// Installs the boxes; missing routines fall back to the console store (a question is
// then answered Yes, a hint closed at once).
void SetMenuBoxes(TMenuBoxes boxes);

// Shows a message with OK through the installed boxes (centred).
void ShowMenuMessage(std::string_view text);

// The league's markers: a single duel has been won ("inf\waswin.dmr" or a win in this
// run), the league has been visited ("inf\wasleague.dmr").
struct TLeagueMarkers {
    bool won = false;
    bool visited = false;
};
// The markers as the menu holds them (read when the menu is made).
TLeagueMarkers LeagueMarkers();
// Notes a single duel won in this run (the duel-result screen writes the marker file).
void NoteSingleDuelWon();

class TMainMenuScene : public TUIScene {
public:
    TMainMenuScene();
    ~TMainMenuScene() override;
    void RenderScene() override;
    std::string_view ClassName() const override { return "TMainMenuScene"; }

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    void EnterLeague();

    bool logoChecked_ = false;
    TScreenEntry entry_{*this};
};

// Frees the background's pictures (before the texture manager goes).
void FreeMenuPictures();

// Switches to the main menu from scene with a transition of durationMs (after a duel,
// from the loading screen).
void ShowMainMenu(TGameScene& from, std::int32_t durationMs);

} // namespace dm
