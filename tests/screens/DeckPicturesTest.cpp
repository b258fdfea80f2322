// The deck choice window and the deck editor drawn headless on the OpenGL device with
// the game's fonts, card pictures, button looks, window skin and panels, their buttons
// placed by the start-up script, each compared with its reference picture.
#include "CardPaintSupport.h"
#include "ScreenPictures.h"
#include "engine/EngineCls.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "screens/DeckScreens.h"
#include "screens/LeagueScreens.h"
#include "screens/styles.h"

#include <gtest/gtest.h>

namespace dm::test {
namespace {

// Folder of the reference pictures passed to each comparison.
constexpr std::string_view kGolden = "tests/screens/golden";

// Fields build in declaration order: the headless context before the device that uses it, and the
// device before the card bench drawn on it.
class DeckPictures : public testing::Test {
protected:
    // The card painter and screen pictures are set up before any scene is made, and the start-up
    // script runs last, once every window its buttons go into exists.
    DeckPictures() {
        SetCardPainter(&bench.cards);
        PrepareScreenPictures(bench.painter);
        state.messages = {};
        LoadDeckList(state.list, kCustomDeckFile, kDefaultDeckFile);
        editor = std::make_unique<TDeckEditorScene>(state);
        choice = std::make_unique<TChooseDeckScene>(state);
        // Every window the start-up script places must exist, or its buttons land in the last one.
        chooseChar = std::make_unique<TChooseCharScene>(league);
        newName = std::make_unique<TNewNameScene>(league);
        CmdRunScript("scripts\\init.txt", false);
    }
    // Scenes are destroyed before the UI and command resets, and the painters are detached last.
    ~DeckPictures() override {
        newName.reset();
        chooseChar.reset();
        editor.reset();
        choice.reset();
        UIReset();
        CmdReset();
        SetScenePainter(nullptr);
        SetCardPainter(nullptr);
    }
    // Updates the scene, paints it over a fixed background colour and returns the whole 1024x768
    // target as read back from the device.
    TArgbPicture Draw(TUIScene& scene) {
        scene.ProcessScene();
        bench.painter.BeginPaint(nullptr);
        bench.painter.Clear(0xFF141018);
        scene.RenderScene();
        bench.painter.EndPaint();
        return device.ReadTarget();
    }

    std::unique_ptr<TGLContext> context = TGLContext::CreateHeadless(1024, 768);
    TGLDevice device{*context};
    TCardBench bench{device};
    TDeckScreenState state;
    std::unique_ptr<TDeckEditorScene> editor;
    std::unique_ptr<TChooseDeckScene> choice;
    TLeagueScreenState league;
    std::unique_ptr<TChooseCharScene> chooseChar;
    std::unique_ptr<TNewNameScene> newName;
};

TEST_F(DeckPictures, ChoiceWindowWithItsRowsAndSelection) {
    TChoiceSetup setup;
    setup.title = "^Choose deck^";
    choice->OpenDeckChoice(setup);
    {
        TUIGuard guard;
        // Rows list the newest deck first, so with five decks this selects deck 4 in row 1.
        state.choice.Select(state.list.count - 1); // the second row
    }
    const TArgbPicture frame = Draw(*choice);
    // The window is centred on the 1024x768 target, so the crop starts at half the leftover width
    // and height.
    EXPECT_EQ(CompareWithGolden("deck_choice",
                                Crop(frame, (1024 - kChoiceWindowWidth) / 2, (768 - kChoiceWindowHeight) / 2,
                                     kChoiceWindowWidth, kChoiceWindowHeight),
                                1, kGolden),
              "");
}

TEST_F(DeckPictures, EditorWithDeckLabelsAndAvailableCards) {
    TDeckRules rules;
    rules.mentalPowerLimit = 1200;
    // A copy of deck 1 under a new name is what the editor opens, so the picture shows "Embers".
    TDeck deck = state.list.Deck(1);
    deck.name.Set("Embers");
    {
        TUIGuard guard;
        state.editor.Open(deck, rules, false);
        state.editor.ShowElement(2);
    }
    EventSignal("UI\\DECKEDITOR\\OPEN", 0);
    // Four passes let the open event's handlers and the events they signal in turn run before
    // drawing.
    for (int pass = 0; pass < 4; ++pass) EventProcessQueue();
    const TArgbPicture frame = Draw(*editor);
    // The editor fills the screen, so the whole frame is compared.
    EXPECT_EQ(CompareWithGolden("deck_editor", frame, 1, kGolden), "");
}

} // namespace
} // namespace dm::test
