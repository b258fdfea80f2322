// The main menu, the multiplayer and setup windows and the options window, driven
// the way a player drives them: clicks at the places the start-up script gives the
// buttons, and the scenes' key events, inside a game object drawing headless on the
// real OpenGL device under a manual clock. Also the classic duel's participants per
// computer level, the web-link opener with a stub in place of xdg-open, and the
// reference pictures of the screens.
#include "duel/ClassicDeck.h"
#include "duel/TurnFlow.h"
#include "engine/GameInput.h"
#include "engine/SdlGameWindow.h"
#include "engine/rozazo8.h"
#include "engine/stdEffects.h"
#include "engine2/CommonUI.h"
#include "engine2/DirectText.h"
#include "engine2/Painter8.h"
#include "engine2/TextFonts.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "foundation/EventMan.h"
#include "league/Decks.h"
#include "platform/ByteCodec.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/GoldenPictures.h"
#include "screens/CombatScreen.h"
#include "screens/DeckScreens.h"
#include "screens/DuelSetup.h"
#include "screens/Faces.h"
#include "screens/LoadingSteps.h"
#include "screens/MainMenu.h"
#include "screens/OpenUrl.h"
#include "screens/Options.h"
#include "screens/OptionsScreen.h"
#include "screens/styles.h"
#include "shell/ScreenLinks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace dm {
namespace {

// TearDown unsubscribes the recorder by this same address, so it must be the one passed to
// EventSubscribe in SetUp.
constexpr int kRecorder = 0; // its address identifies the test's handler

// Builds a game object holding the four menu scenes, runs it headless on a manual or the real
// clock and drives it through the event queue; TearDown undoes SetUp in roughly reverse order.
class MenuScreens : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::BuildPath("data"), test::TempDir() / "user"});
        ConsoleReset();
        CmdReset();
        UIReset();
        // The options window reads its volumes from this settings text, which is why the options
        // test expects the scroll bars at 75 and 60.
        settings_ = CtlLoadFromText(UserPath("duelmoor.ctl").string(),
                                    "$Section Options\n  SoundVolume 75\n  MusicVolume 60\n$EndOfSection\n");
        SetOptionsSettingsFile(settings_);
        game_ = std::make_unique<TROZazo8>(20, MakeGameGraphics(true));
        game_->ChangeSettings(TGameSettings{});
        // A threaded game runs its own loop on the real clock; otherwise a TManualClock is made
        // and the loop is driven one pass at a time through LoopPass in Settle.
        if (Threaded()) {
            game_->Run();
            started_ = game_->Running();
        } else {
            clock_.emplace(1000);
            started_ = game_->StartUp();
        }
        ASSERT_TRUE(started_);
        // Fonts, styles, commands, options and faces are loaded only after the start has been
        // asserted, so a failed start stops the test before them.
        LoadGameFonts(game_->Painter()->Canvas()->Fonts());
        LoadButtonStyles();
        InitMenuStyle();
        UIRegisterCommands();
        ReadOptions();
        LoadFaces(0);
        // The three box callbacks record each message, question or hint as one string instead of
        // showing a box; the question's second answer word is dropped.
        SetMenuBoxes({[this](std::string_view text, std::string_view ok, int x, int y) {
                          boxes_.push_back("message " + std::string(text) + " " + std::string(ok) + " " +
                                           std::to_string(x) + "," + std::to_string(y));
                      },
                      [this](std::string_view text, std::string_view yes, std::string_view, int x, int y) {
                          boxes_.push_back("question " + std::string(text) + " " + std::string(yes) + " " +
                                           std::to_string(x) + "," + std::to_string(y));
                      },
                      [this](int number, std::string_view close) {
                          boxes_.push_back("hint " + std::to_string(number) + " " + std::string(close));
                      }});
        EventSubscribe(
            "UI\\CHOOSECHAR\\", &kRecorder,
            [this](std::string_view name, std::int32_t) { signalled_.emplace_back(name); }, edDirect);
    }
    // Creates and adds the scenes before running the start-up script, which places the buttons
    // that Click later finds by name; the main menu is made active before the first Settle.
    void MakeScreens() {
        menu_ = std::make_unique<TMainMenuScene>();
        setup_ = std::make_unique<TSingleDuelScene>();
        multiplayer_ = std::make_unique<TMultiplayerScene>();
        options_ = std::make_unique<TOptionsScene>();
        for (TGameScene* s : Screens()) game_->AddScene(s);
        CmdRunScript("scripts\\init.txt", false);
        menu_->SetStatus(ssActive);
        game_->AllowRendering(true);
        Settle();
    }
    void TearDown() override {
        // The recorder and the box callbacks capture this fixture, so they are removed before
        // anything else is torn down.
        EventUnsubscribe(&kRecorder);
        SetMenuBoxes({});
        // Scenes are taken out of the game before their owning pointers free them.
        for (TGameScene* s : game_->Scenes()) game_->RemoveScene(s);
        menu_.reset();
        setup_.reset();
        multiplayer_.reset();
        options_.reset();
        FreeFaces();
        FreeMenuPictures();
        FreeLoadingPictures();
        // Only the unthreaded game was started with StartUp, so only it gets the matching ShutDown
        // with that start result.
        game_->Stop();
        if (!Threaded()) game_->ShutDown(started_);
        game_.reset();
        UnloadSoftFonts(); // the next game loads the fonts into the same slots again
        UIReset();
        CmdReset();
        CtlFreeAll();
    }
    // Whether the game runs its own main thread (needed for its workers) on the real clock.
    virtual bool Threaded() const { return false; }
    std::vector<TGameScene*> Screens() const {
        return {menu_.get(), setup_.get(), multiplayer_.get(), options_.get()};
    }
    // Runs the queued handlers and passes of 16 ms until no effect is left.
    void Settle() {
        // At most 200 passes, 3.2 seconds of game time on the manual clock, before the wait is
        // reported as failed.
        for (int i = 0; i < 200; ++i) {
            EventProcessQueue();
            if (Threaded()) {
                ClockSleepMs(16);
            } else {
                clock_->Advance(16);
                game_->LoopPass();
            }
            bool any = false;
            for (TGameScene* s : game_->Scenes()) any = any || s->Effect() != nullptr;
            // The check is skipped on the first pass, so at least two passes run and effects
            // started by the handlers just processed get a pass to appear.
            if (!any && i > 0) return;
        }
        ADD_FAILURE() << "effects did not end";
    }
    // A left click in the middle of a control, through the game's mouse events.
    void Click(std::string_view control) {
        TUIRect r;
        {
            // The guard covers only reading the control; the mouse events are signalled after it
            // is released.
            TUIGuard guard;
            TUIControl* c = FindControl(control);
            // A failed ASSERT here only leaves Click, so the calling test goes on but is already
            // marked failed.
            ASSERT_NE(c, nullptr) << control;
            ASSERT_TRUE(c->VisibleInTree()) << control;
            r = c->GetGlobalRect();
        }
        // The centre of the control's global rectangle: for example left 100 and right 200 give x
        // 150.
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        // Move, press and release arrive as separate events, which Settle then processes.
        EventSignal("Mouse\\Move", MouseTag(x, y));
        EventSignal("Mouse\\BtnDown\\Left", 1);
        EventSignal("Mouse\\BtnUp\\Left", 1);
        if (Threaded())
            ClockSleepMs(100);
        else
            clock_->Advance(100); // beyond the buttons' debounce
        Settle();
    }
    void Key(std::string_view scene, int key) {
        // Sends the key code to the named scene's KeyDown event; the tests use 27 as Escape.
        EventSignal("UI\\" + std::string(scene) + "\\KeyDown", key);
        Settle();
    }
    static std::string LabelText(std::string_view name) {
        TUIGuard guard;
        auto* label = dynamic_cast<TUILabel*>(FindControl(name));
        // A missing or invisible label reads as "(hidden)", so a test can tell a hidden label from
        // an empty caption.
        return label != nullptr && label->VisibleInTree() ? label->caption : "(hidden)";
    }
    static bool Shown(const TGameScene& scene) { return scene.status == ssActive; }
    TArgbPicture Frame() const {
        const TBitmapImage bitmap = game_->Window().ReadFrame();
        TArgbPicture picture{bitmap.Width(), bitmap.Height(), {}};
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y) {
            // Each row is read as 32-bit pixels and the top byte is forced to 0xFF, so the picture
            // is opaque whatever alpha the frame held.
            const auto* row = reinterpret_cast<const std::uint32_t*>(bitmap.Raw().Row(y));
            for (int x = 0; x < picture.width; ++x)
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = row[x] | 0xFF000000;
        }
        return picture;
    }

    // Set only in the unthreaded case; Settle and Click touch it only when Threaded is false.
    std::optional<TManualClock> clock_;
    // The handle of the settings loaded in SetUp, given to the options so the options window can
    // store volumes there.
    int settings_ = 0;
    std::unique_ptr<TROZazo8> game_;
    // The start result, which ShutDown receives again in TearDown.
    bool started_ = false;
    std::unique_ptr<TMainMenuScene> menu_;
    std::unique_ptr<TSingleDuelScene> setup_;
    std::unique_ptr<TMultiplayerScene> multiplayer_;
    std::unique_ptr<TOptionsScene> options_;
    // Each recorded box as text such as "question <text> <yes event> 200,250".
    std::vector<std::string> boxes_;
    std::vector<std::string> signalled_;
};

TEST_F(MenuScreens, ArrowsKeepTheLevelWithinOneToFiveAndWrapTheFaces) {
    MakeScreens();
    Click("Menu\\SingleDuel");
    ASSERT_TRUE(Shown(*setup_));
    EXPECT_EQ(LabelText("SingleDuel\\AILabel"), "Novice mage");
    // The level starts at 1, so the left arrow has nowhere to go.
    Click("SingleDuel\\AILeft");
    EXPECT_EQ(SetupState().computerLevel, 1) << "no wrap below 1";
    // Four clicks reach 5 and the fifth finds the arrow at its end: 2, 3, 4, 5, 5.
    for (int i = 0; i < 5; ++i) Click("SingleDuel\\AIRight");
    EXPECT_EQ(SetupState().computerLevel, 5) << "the arrow at 5 keeps 5";
    EXPECT_EQ(LabelText("SingleDuel\\AILabel"), "Archmage");

    // player 1's face from the options (6): five steps left reach 1, one more wraps to 37
    for (int i = 0; i < 5; ++i) Click("SingleDuel\\PlayerLeft");
    EXPECT_EQ(SetupState().face1, 1);
    // One more left click from face 1 wraps round to 37, the highest face.
    Click("SingleDuel\\PlayerLeft");
    EXPECT_EQ(SetupState().face1, 37);
    Click("SingleDuel\\PlayerRight");
    EXPECT_EQ(SetupState().face1, 1) << "37 wraps to 1";

    // in a hotseat duel the right arrows move player 2's face instead of the level
    Key("SingleDuel", 27);
    Click("Menu\\Multiplayer");
    Click("Multiplayer\\Hotseat");
    ASSERT_TRUE(Shown(*setup_));
    // In a hotseat duel the computer's level label is hidden.
    EXPECT_EQ(LabelText("SingleDuel\\AILabel"), "(hidden)");
    Click("SingleDuel\\AIRight");
    EXPECT_EQ(SetupState().face2, 8);
    // The right arrow changed player 2's face, and the level kept its 5.
    EXPECT_EQ(SetupState().computerLevel, 5);
}

TEST_F(MenuScreens, EscapeReturnsToWhereTheSetupWindowWasOpened) {
    MakeScreens();
    Click("Menu\\SingleDuel");
    // Escape in a setup opened from the main menu returns to the main menu, with neither other
    // window shown.
    Key("SingleDuel", 27);
    EXPECT_FALSE(Shown(*setup_));
    EXPECT_FALSE(Shown(*multiplayer_));
    EXPECT_TRUE(Shown(*menu_));

    Click("Menu\\Multiplayer");
    ASSERT_TRUE(Shown(*multiplayer_));
    Click("Multiplayer\\Hotseat");
    // Opened from the multiplayer window, the setup replaces it on screen.
    EXPECT_TRUE(Shown(*setup_));
    EXPECT_FALSE(Shown(*multiplayer_));
    Key("SingleDuel", 27);
    EXPECT_FALSE(Shown(*setup_));
    EXPECT_TRUE(Shown(*multiplayer_)) << "back to the multiplayer window";
    {
        TUIGuard guard;
        // The multiplayer window is modal again once the setup closes.
        EXPECT_EQ(UI().modal, multiplayer_->Root());
    }
    Key("Multiplayer", 27);
    EXPECT_FALSE(Shown(*multiplayer_));
    // Leaving the multiplayer window puts the setup back into single mode.
    EXPECT_EQ(SetupState().mode, TSetupMode::Single);
}

TEST_F(MenuScreens, NamesTypedInTheSetupAreKeptInTheOptionsFile) {
    MakeScreens();
    Click("Menu\\SingleDuel");
    {
        TUIGuard guard;
        // Typing is simulated by setting the edit box's text directly, under the UI guard.
        dynamic_cast<TUIEditBox*>(FindControl("SingleDuel\\PlayerName"))->text = "Morwen";
    }
    Click("SingleDuel\\AIRight");
    // Back stores the setup in the options file: the typed name and the level raised from 1 to 2.
    Click("SingleDuel\\Back");
    const TGameOptions stored = DecodeOptions(test::ReadBytes(UserPath(kOptionsFile)));
    EXPECT_EQ(stored.name1.Str(), "Morwen");
    EXPECT_EQ(stored.computerLevel, 2);
}

TEST_F(MenuScreens, TheLeagueOpensAfterAWinWithTheHintFirst) {
    MakeScreens();
    Click("Menu\\League");
    // The message is followed by an empty button word, hence the two spaces before 0,0.
    EXPECT_EQ(boxes_, std::vector<std::string>{
                          "message ^You should win one single duel~to gain access to the League.^  0,0"});
    boxes_.clear();

    // With a win noted, the first click shows hint 6 and writes the wasleague marker, so the next
    // click goes straight to the character window.
    NoteSingleDuelWon();
    Click("Menu\\League");
    EXPECT_EQ(boxes_, std::vector<std::string>{"hint 6 UI\\MENU\\LEAGUE\\CLICK"});
    EXPECT_TRUE(std::filesystem::exists(UserPath("inf\\wasleague.dmr")));
    EXPECT_TRUE(signalled_.empty());
    Click("Menu\\League");
    EXPECT_EQ(signalled_, std::vector<std::string>{"UI\\CHOOSECHAR\\NEW\\CLICK"})
        << "no characters saved yet";
}

TEST_F(MenuScreens, TheMarkersAreReadWhenTheMenuIsMade) {
    // Both markers exist before the menu is made, so the win is known and the hint counts as seen:
    // no box, straight to the character window.
    test::WriteText(UserPath("inf\\waswin.dmr"), "");
    test::WriteText(UserPath("inf\\wasleague.dmr"), "");
    MakeScreens();
    EXPECT_TRUE(LeagueMarkers().won);
    Click("Menu\\League");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(signalled_, std::vector<std::string>{"UI\\CHOOSECHAR\\NEW\\CLICK"});
}

TEST_F(MenuScreens, ExitAndEscapeAskFirst) {
    MakeScreens();
    Click("Menu\\Exit");
    Key("MainMenu", 27);
    // The Exit button and Escape ask the same question, and since the recorded box never answers,
    // no exit is requested.
    EXPECT_EQ(boxes_, std::vector<std::string>(
                          2, "question ^Do you really want to exit?^ UI\\MENU\\NEEDEXIT 200,250"));
    EXPECT_FALSE(game_->ExitRequested());
}

TEST_F(MenuScreens, TheOptionsWindowSetsVolumesAndSwitchesAndStoresThem) {
    MakeScreens();
    Click("Menu\\Options");
    ASSERT_TRUE(Shown(*options_));
    {
        TUIGuard guard;
        // The volumes come from the settings text of SetUp, and ShowDescSpells starts on.
        EXPECT_EQ(dynamic_cast<TUIScrollBar*>(FindControl("Options\\SoundScroll"))->value, 75);
        EXPECT_EQ(dynamic_cast<TUIScrollBar*>(FindControl("Options\\MusicScroll"))->value, 60);
        EXPECT_TRUE(dynamic_cast<TUIButton*>(FindControl("Options\\ShowDescSpells"))->pressed);
        dynamic_cast<TUIEditBox*>(FindControl("Options\\Player2Name"))->text = "Aldric";
    }
    std::vector<std::string> sounds;
    // The handler captures the local vector, so it is unsubscribed before the vector goes out of
    // scope.
    EventSubscribe(
        "Sound\\SetVolume\\", &sounds,
        [&sounds](std::string_view name, std::int32_t tag) {
            sounds.push_back(std::string(name) + " " + std::to_string(tag));
        },
        edDirect);
    EventSignal("UI\\Options\\SoundScroll\\Changed", 30);
    // Only the sound volume changed, so exactly one SetVolume event is expected; ShowDescSpells is
    // clicked off, AIRight raises the level from 1 to 2 and OK closes and stores.
    Click("Options\\AutoEndTurn");
    Click("Options\\ShowDescSpells");
    Click("Options\\AIRight");
    Click("Options\\OK");
    EventUnsubscribe(&sounds);
    EXPECT_FALSE(Shown(*options_));
    EXPECT_EQ(sounds, std::vector<std::string>{"Sound\\SetVolume\\Sound 30"});

    const TGameOptions stored = DecodeOptions(test::ReadBytes(UserPath(kOptionsFile)));
    EXPECT_EQ(stored.soundVolume, 30);
    EXPECT_TRUE(stored.AutoEndTurn);
    EXPECT_FALSE(stored.ShowDescSpells);
    EXPECT_EQ(stored.computerLevel, 2);
    EXPECT_EQ(stored.name2.Str(), "Aldric");
    EXPECT_EQ(SetupState().name2, "Aldric") << "the setup window shows the new names";
    // The volume is stored in both places: the options record and the settings file, in its saved
    // text and in what CtlGetInt reads back.
    EXPECT_NE(test::ReadText(UserPath("duelmoor.ctl")).find("30"), std::string::npos);
    EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\Options\\SoundVolume"), 30);
}

// The same screens in a game running its own main thread, whose workers prepare duels.
class MenuDuels : public MenuScreens {
protected:
    // The real clock and the game's own thread: Settle and Click sleep instead of advancing a
    // clock.
    bool Threaded() const override { return true; }
    // Ten seeds 1000..1009, the last one used at position 9.
    static void WriteSeedTable() {
        std::vector<std::uint8_t> table;
        for (std::uint32_t i = 0; i < 10; ++i) {
            const std::uint32_t seed = 1000 + i;
            // Each seed is written as four little-endian bytes, for example 1000 as 0xE8, 0x03, 0,
            // 0.
            for (int b = 0; b < 4; ++b) table.push_back(static_cast<std::uint8_t>(seed >> (8 * b)));
        }
        test::WriteBytes(UserPath("indexes.dat"), table);
        test::WriteBytes(UserPath("inf\\index.dmr"), {9, 0, 0, 0});
    }
};

TEST_F(MenuDuels, AHotseatDuelStartsFromTheSeedTableAndSignalsReady) {
    WriteSeedTable();
    MakeScreens();
    std::vector<std::string> ready;
    EventSubscribe(
        "UI\\SINGLEDUEL\\DUELISREADY", &ready,
        [&ready](std::string_view name, std::int32_t) { ready.emplace_back(name); }, edDirect);
    Click("Menu\\Multiplayer");
    Click("Multiplayer\\Hotseat");
    Click("SingleDuel\\ClassicDuel");
    // The duel is prepared off the main thread, so the test waits up to 500 times 10 ms for the
    // ready event.
    for (int i = 0; i < 500 && ready.empty(); ++i) ClockSleepMs(10);
    EventUnsubscribe(&ready);
    ASSERT_EQ(ready.size(), 1u);
    const std::vector<std::uint8_t> position = test::ReadBytes(UserPath("inf\\index.dmr"));
    ASSERT_EQ(position.size(), 4u);
    EXPECT_LT(position[0], 10) << "the position moved within the table";
    // The prepared duel stays available until taken; both players are local humans with 30-card
    // decks of kind 0.
    const std::optional<TPreparedDuel> prepared = TakePreparedDuel();
    ASSERT_TRUE(prepared.has_value()) << "kept for the duel screen";
    for (const TPlayerInfo& player : prepared->players) {
        EXPECT_EQ(player.controller, kLocalHuman);
        EXPECT_EQ(player.deckKind, 0);
        EXPECT_EQ(DeckSize(player.deck), 30);
    }
}

TEST_F(MenuDuels, TheDuelScreenPlaysTheDuelTheSetupPreparedForTheLevel) {
    WriteSeedTable();
    MakeScreens();
    TCombatScene combat;
    game_->AddScene(&combat);
    {
        // The screen links live only in this block, so they are gone before the combat scene is
        // removed.
        const TScreenLinks links(combat);
        Click("Menu\\SingleDuel");
        // Three right clicks take the level from 1 to 4, whose balance is 4500 - 900 times 4 =
        // 900.
        for (int i = 0; i < 3; ++i) Click("SingleDuel\\AIRight");
        ASSERT_EQ(SetupState().computerLevel, 4);
        Click("SingleDuel\\ClassicDuel");
        // The duel screen is set up once player 1's controller is the level, 4; then any running
        // action is waited out.
        for (int i = 0; i < 1000 && combat.Duel().Info(1).controller != 4; ++i) {
            EventProcessQueue();
            ClockSleepMs(10);
        }
        Settle();
        while (combat.ActionRunning()) ClockSleepMs(10);
    }
    game_->RemoveScene(&combat);
    EXPECT_EQ(combat.status, ssActive) << "the duel screen is shown";
    EXPECT_FALSE(TakePreparedDuel().has_value()) << "the prepared duel was taken once";

    // the seed is the record at the stored position; the decks come from it with level 4's balance
    const std::vector<std::uint8_t> position = test::ReadBytes(UserPath("inf\\index.dmr"));
    ASSERT_EQ(position.size(), 4u);
    // The seed table holds 1000 + i at record i, so the stored position gives the seed the duel
    // was made from.
    std::uint32_t seed = 1000 + position[0];
    // ClassicDuelPlayers advances the seed it is given, which is why a local copy is passed.
    auto expected = ClassicDuelPlayers(SetupState(), seed);
    for (TPlayerInfo& player : expected) ReplaceOnlineOnlyCards(player.deck); // not an online duel
    const TDuel& duel = combat.Duel();
    EXPECT_EQ(&duel, &GlobalDuel());
    // the person moves first as player 2, the computer is player 1
    EXPECT_EQ(duel.Info(2).controller, kLocalHuman);
    // Controller 4 is the computer playing at level 4.
    EXPECT_EQ(duel.Info(1).controller, 4);
    EXPECT_EQ(duel.Info(2).deck, expected[0].deck) << "the person's deck of balance 900";
    EXPECT_EQ(duel.Info(1).deck, expected[1].deck) << "the computer's deck of balance -900";
    EXPECT_EQ(duel.Info(1).name, expected[1].name);
    EXPECT_EQ(duel.flags.showDescSpells, GameOptions().ShowDescSpells);
}

TEST_F(MenuDuels, ChosenDecksAreTheOnesPlayed) {
    WriteSeedTable();
    MakeScreens();
    TCombatScene combat;
    TChooseDeckScene choice(DeckScreenState());
    game_->AddScene(&combat);
    game_->AddScene(&choice);
    TDeckList decks;
    LoadDeckList(decks, kCustomDeckFile, kDefaultDeckFile);
    ASSERT_GE(decks.count, 2);
    // Sends a key to the deck choice and then Enter, which takes the deck the key selected.
    const auto choose = [&](int key) {
        ASSERT_EQ(choice.status, ssActive) << "the deck choice is open";
        EventSignal("UI\\CHOOSEDECK\\KEYDOWN", key);
        EventSignal("UI\\CHOOSEDECK\\KEYDOWN", 13); // Enter chooses the selected deck
        Settle();
    };
    // Waits until player 1's controller shows the duel has started, then for any running action to
    // end.
    const auto played = [&](std::int32_t controller) {
        for (int i = 0; i < 1000 && combat.Duel().Info(1).controller != controller; ++i) {
            EventProcessQueue();
            ClockSleepMs(10);
        }
        Settle();
        while (combat.ActionRunning()) ClockSleepMs(10);
    };
    const auto expectDeck = [&](const TPlayerInfo& info, int number, std::int32_t kind) {
        // Builds the expected deck the way the duel receives it, with ReplaceOnlineOnlyCards
        // applied.
        TDeck deck = decks.Deck(number);
        ReplaceOnlineOnlyCards(deck);
        EXPECT_EQ(info.deck, deck) << "deck " << number;
        EXPECT_EQ(info.deckKind, kind);
    };
    {
        const TScreenLinks links(combat);
        // a single duel: deck 1 (End) for the person, another deck of the list for the computer
        Click("Menu\\SingleDuel");
        Click("SingleDuel\\PlayCustomizedDeck");
        EXPECT_EQ(DeckScreenState().choice.Title(), "^Choose a deck^");
        choose(35);
        played(1);
        expectDeck(combat.Duel().Info(2), 1, 2);
        EXPECT_NE(combat.Duel().Info(1).deck, combat.Duel().Info(2).deck);
        // The person's chosen deck comes as kind 2 and the computer's other deck as kind 1.
        EXPECT_EQ(combat.Duel().Info(1).deckKind, 1);

        // hotseat: each person chooses, player 1 first
        combat.Surrender();
        Settle();
        combat.SetStatus(ssFrozen);
        Click("Menu\\Multiplayer");
        Click("Multiplayer\\Hotseat");
        Click("SingleDuel\\PlayCustomizedDeck");
        EXPECT_EQ(DeckScreenState().choice.Title(), "^Choose a deck for^ " + SetupState().name1);
        choose(35);
        EXPECT_EQ(DeckScreenState().choice.Title(), "^Choose a deck for^ " + SetupState().name2);
        choose(33); // Page Up: the newest deck
        played(kLocalHuman);
    }
    game_->RemoveScene(&choice);
    game_->RemoveScene(&combat);
    const TDuel& duel = combat.Duel();
    // player 2 on the screen is whoever was player 1 in the setup, unless the coin exchanged them
    const bool exchanged = duel.Info(2).name.Str() != SetupState().name1;
    expectDeck(duel.Info(exchanged ? 1 : 2), 1, 2);
    expectDeck(duel.Info(exchanged ? 2 : 1), decks.count, 2);
}

TEST(ClassicDuel, EachLevelBalancesTheDecksAndPlaysAsTheComputer) {
    for (std::int32_t level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        TSetupState state;
        state.computerLevel = level;
        state.name1 = "Morwen";
        state.face1 = 12;
        std::uint32_t seed = 4242;
        const auto players = ClassicDuelPlayers(state, seed);
        EXPECT_NE(seed, 4242u) << "the seed moved on with the decks";
        // Balances 3600, 2700, 1800, 900 and 0 for levels 1 to 5.
        EXPECT_EQ(ClassicBalance(level), 4500 - 900 * level);
        EXPECT_EQ(players[0].name.Str(), "Morwen");
        EXPECT_EQ(players[0].controller, kLocalHuman);
        EXPECT_EQ(players[0].face, 12);
        EXPECT_EQ(players[1].name.Str(), LevelName(level));
        EXPECT_EQ(players[1].controller, level);
        // The computer's controller and face both equal its level.
        EXPECT_EQ(players[1].face, level);
        // the person's deck is drawn with the level's balance, the computer's with its opposite
        std::uint32_t again = 4242;
        TDeck person, computer;
        GenerateClassicDeck(person, ClassicBalance(level), again);
        GenerateClassicDeck(computer, -ClassicBalance(level), again);
        EXPECT_EQ(players[0].deck, person);
        EXPECT_EQ(players[1].deck, computer);
        // Drawing the person's deck and then the computer's from one starting seed reproduces both
        // decks and ends on the same seed, so the decks are drawn in that order.
        EXPECT_EQ(again, seed);
    }
}

TEST(ChosenDecks, TheComputerTakesAnotherDeckUnlessTheRareDrawKeepsIt) {
    struct TCase {
        int count, chosen;
        std::vector<std::uint32_t> draws; // what the generator answers, in order
        int expected;
    };
    // Decks are numbered from 1: a draw of 3 of 5 gives deck 4. Drawing the chosen deck asks a
    // second draw of 10240 where anything but 0 draws again, so 1, 7, 1, 9, 4 ends on deck 5 while
    // 1, 0 keeps deck 2.
    const TCase cases[] = {
        {5, 2, {3}, 4},             // another deck at once
        {5, 2, {1, 7, 1, 9, 4}, 5}, // the player's deck twice drawn again
        {5, 2, {1, 0}, 2},          // 1 in 10240: the player's own deck stays
        {1, 1, {0, 3, 0, 0}, 1},    // a list of one deck ends with it
        {0, 0, {}, 0},              // no decks, no deck
    };
    for (const TCase& c : cases) {
        std::size_t next = 0;
        std::vector<std::uint32_t> asked;
        const int deck = PickComputerDeck(c.count, c.chosen, [&](std::uint32_t n) {
            asked.push_back(n);
            // Answers from the list modulo the asked range, and 0 once the list runs out.
            return next < c.draws.size() ? c.draws[next++] % n : 0;
        });
        EXPECT_EQ(deck, c.expected) << c.count << " " << c.chosen;
        EXPECT_EQ(next, c.draws.size()) << "every draw used";
        // Every second question asks for 10240, the draw that decides whether the chosen deck
        // stays.
        for (std::size_t i = 1; i < asked.size(); i += 2) EXPECT_EQ(asked[i], 10240u);
    }
}

// ---- the web link ----

TEST(WebLink, OnlyHttpAddressesFromTheFirstLineHoldingOne) {
    struct TCase {
        std::string_view text;
        std::optional<std::string> address;
    };
    // The first URL line wins, http or https in any case is accepted, and an address with a space,
    // no host or another scheme gives nothing.
    const TCase cases[] = {
        {"[InternetShortcut]\r\nURL=https://duelmoor.example/news\r\n", "https://duelmoor.example/news"},
        {"[InternetShortcut]\nURL=HTTP://EXAMPLE.ORG\nURL=https://second.example\n", "HTTP://EXAMPLE.ORG"},
        {"[InternetShortcut]\nURL=file:///etc/passwd\n", std::nullopt},
        {"URL=httpx://odd\n", std::nullopt},
        {"URL=http://a.example/ --help\n", std::nullopt},
        {"URL=http://\n", std::nullopt},
        {"no address at all\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(ShortcutAddress(c.text), c.address) << c.text;
}

TEST(WebLink, TheAddressIsHandedToXdgOpenAsOneArgument) {
    SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
    std::vector<std::vector<std::string>> started;
    // Records the arguments instead of starting a program.
    const TProgramSpawner stub = [&started](const std::vector<std::string>& arguments) {
        started.push_back(arguments);
        return true;
    };
    test::WriteText(UserPath("website.url"),
                    "[InternetShortcut]\nURL=https://duelmoor.example/?a=1&b=$(x)\n");
    // The address, with its & and $( ), reaches the spawner unchanged as one argument.
    EXPECT_TRUE(OpenShortcut("website.url", stub));
    test::WriteText(UserPath("broken.URL"), "[InternetShortcut]\nURL=javascript:alert(1)\n");
    EXPECT_FALSE(OpenShortcut("broken.URL", stub));
    EXPECT_FALSE(OpenShortcut("missing.url", stub));
    // A path that is neither a usable shortcut nor an http address is refused; a bare http address
    // is opened as it stands.
    EXPECT_FALSE(OpenShortcut("/usr/bin/xterm", stub));
    EXPECT_TRUE(OpenShortcut("http://duelmoor.example", stub));
    // Only the two accepted addresses started anything.
    EXPECT_EQ(started,
              (std::vector<std::vector<std::string>>{{"xdg-open", "https://duelmoor.example/?a=1&b=$(x)"},
                                                     {"xdg-open", "http://duelmoor.example"}}));
}

TEST(WebLink, TheRealSpawnerStartsAProgramWithoutAShell) {
    // The semicolon in the name would split the command if a shell read it, so the file existing
    // shows the name arrived as one argument.
    const std::filesystem::path marker = test::TempDir() / "touched;echo";
    EXPECT_TRUE(SpawnProgram({"touch", marker.string()}));
    // The program runs apart from the test, so its file is waited for up to 200 times 10 ms.
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) ClockSleepMs(10);
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the name reached touch as one argument";
    // A program that cannot be started makes SpawnProgram return false.
    EXPECT_FALSE(SpawnProgram({"no-such-program-anywhere"}));
}

// ---- pictures ----

TEST_F(MenuScreens, Pictures) {
    MakeScreens();
    // Extra settling so the menu has finished drawing before the first frame is read.
    for (int i = 0; i < 3; ++i) Settle();
    // CompareWithGolden returns an empty string on a match, so any text is the reported
    // difference.
    EXPECT_EQ(test::CompareWithGolden("menu_main", Frame(), 2), "");
    Click("Menu\\SingleDuel");
    EXPECT_EQ(test::CompareWithGolden("menu_setup_single", Frame(), 2), "");
    Key("SingleDuel", 27);
    Click("Menu\\Multiplayer");
    EXPECT_EQ(test::CompareWithGolden("menu_multiplayer", Frame(), 2), "");
    Click("Multiplayer\\Hotseat");
    EXPECT_EQ(test::CompareWithGolden("menu_setup_hotseat", Frame(), 2), "");
    Key("SingleDuel", 27);
    Key("Multiplayer", 27);
    Click("Menu\\Options");
    EXPECT_EQ(test::CompareWithGolden("menu_options", Frame(), 2), "");
}

TEST_F(MenuScreens, LoadingPicture) {
    // The loading picture needs only the loading scene, so MakeScreens is not called.
    TLoadingScene loading;
    game_->AddScene(&loading);
    loading.SetStatus(ssActive);
    game_->AllowRendering(true);
    // Three loading steps run before the frame is read, so the picture shows the bar after them.
    for (int i = 0; i < 3; ++i) LoadingStep();
    Settle();
    EXPECT_EQ(test::CompareWithGolden("menu_loading", Frame(), 2), "");
    game_->RemoveScene(&loading);
}

} // namespace
} // namespace dm
