// The content the build ships, loaded as the game loads it: the settings, the sound
// definitions with their samples, the loading screen, the fonts, the 224 card
// pictures and the card parts, the control looks and the cursors through start-up's
// own loader, every screen made as start-up makes it, the portraits and the start-up
// script; then the files the duel screens read later (seed table, step table, help
// index; the duel colour script runs as the combat screen is made). Every control the screens look up by name
// must exist once the script has run, with the class the screen takes it as. The pictures' sizes and alpha,
// the hint texts and the sound files' contents have their own tests (tests/tools).
#include "audio/Sound.h"
#include "duel/CardCatalogue.h"
#include "engine/SdlGameWindow.h"
#include "engine/rozazo8.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/AudioOutput.h"
#include "platform/Files.h"
#include "screens/CardPaint.h"
#include "screens/ConsoleScene.h"
#include "screens/DuelSeeds.h"
#include "screens/Faces.h"
#include "screens/Help.h"
#include "screens/HelpScreen.h"
#include "screens/LoadingSteps.h"
#include "screens/MainMenu.h"
#include "screens/Options.h"
#include "screens/OptionsScreen.h"
#include "shell/GameStart.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace dm {
namespace {

// The class a screen takes a control as.
enum class TKind { Any, Button, Label, Edit, Scroll, Image };

bool IsKind(const TUIControl& c, TKind kind) {
    switch (kind) {
    case TKind::Button:
        return dynamic_cast<const TUIButton*>(&c) != nullptr;
    case TKind::Label:
        return dynamic_cast<const TUILabel*>(&c) != nullptr;
    case TKind::Edit:
        return dynamic_cast<const TUIEditBox*>(&c) != nullptr;
    case TKind::Scroll:
        return dynamic_cast<const TUIScrollBar*>(&c) != nullptr;
    case TKind::Image:
        return dynamic_cast<const TUIImage*>(&c) != nullptr;
    case TKind::Any:
        return true;
    }
    return false;
}

// Every control the screens find by name, as their code names it (the console's parts are
// made by the console scene when it first opens, and found only in its own tree).
struct TLookedUp {
    const char* name;
    TKind kind;
};
constexpr TLookedUp kLookedUp[] = {
    // main menu and combat screen
    {"Menu\\OrnLogo", TKind::Any},
    {"Combat\\Skip1", TKind::Any},
    {"Combat\\Skip2", TKind::Any},
    {"Combat\\Chat", TKind::Edit},
    // deck choice and deck editor
    {"ChooseDeck\\WND", TKind::Any},
    {"ChooseDeckMain", TKind::Any},
    {"ChooseDeck\\Scroll", TKind::Scroll},
    {"ChooseDeck\\Title", TKind::Label},
    {"DeckEditor\\DeckName", TKind::Edit},
    {"DeckEditor\\DeckScroll", TKind::Scroll},
    {"DeckEditor\\CardScroll", TKind::Scroll},
    {"DeckEditor\\MentalPowerLabel", TKind::Label},
    {"DeckEditor\\DeckPriceLabel", TKind::Label},
    {"DeckEditor\\DeckSizeLabel", TKind::Label},
    {"DeckEditor\\ElementsLabel", TKind::Label},
    {"DeckEditor\\CardsCostLabel", TKind::Label},
    {"DeckEditor\\CoefficientLabel", TKind::Label},
    // one picture named after the element shown (z1 to z4), z1 until the editor shows another
    {"DeckEditor\\z1", TKind::Image},
    // character choice and new character
    {"ChooseChar\\WND", TKind::Any},
    {"ChooseCharMain", TKind::Any},
    {"ChooseChar\\Scroll", TKind::Scroll},
    {"ChooseChar\\Title", TKind::Label},
    {"NEWNAME\\WND", TKind::Any},
    {"NewName\\PlayerName", TKind::Edit},
    // league table, stage results, final table, awards and next-league question
    {"StageResult\\WND", TKind::Any},
    {"StageResult\\Ok", TKind::Button},
    {"TournamentResult\\WND", TKind::Any},
    {"TournamentResult\\Title", TKind::Label},
    {"AWARDS\\WND", TKind::Any},
    {"AWARDS\\LABEL1", TKind::Label},
    {"AWARDS\\LABEL2", TKind::Label},
    {"AWARDS\\LABEL3", TKind::Label},
    {"AWARDS\\LABEL4", TKind::Label},
    {"NextLeague\\WND", TKind::Any},
    {"NextLeague\\LABEL1", TKind::Label},
    {"NextLeague\\LABEL8", TKind::Label},
    // help and card description
    {"Help\\Index", TKind::Any},
    {"Help\\Prev", TKind::Any},
    {"Help\\Next", TKind::Any},
    {"HelpMain", TKind::Any},
    // duel setup and options
    {"SingleDuel\\PlayerName", TKind::Edit},
    {"SingleDuel\\Player2Name", TKind::Edit},
    {"SingleDuel\\ClassicDuel", TKind::Any},
    {"SingleDuel\\AILabel", TKind::Label},
    {"Options\\ShowDescSpells", TKind::Button},
    {"Options\\ShowDescCreatures", TKind::Button},
    {"Options\\AutoEndTurn", TKind::Button},
    {"Options\\SoundScroll", TKind::Scroll},
    {"Options\\MusicScroll", TKind::Scroll},
    {"Options\\PlayerName", TKind::Edit},
    {"Options\\Player2Name", TKind::Edit},
    {"Options\\AILabel", TKind::Label},
    // small windows
    {"COMBATRESULT\\LABEL", TKind::Label},
    {"COMBATRESULT\\OK", TKind::Any},
    {"COMBATRESULT\\OK2", TKind::Any},
    {"COMBATRESULT\\NEWDUEL", TKind::Any},
    {"MESSAGE\\OK", TKind::Any},
    {"MESSAGE\\YES", TKind::Any},
    {"MESSAGE\\NO", TKind::Any},
    {"MESSAGE\\LABEL1", TKind::Label},
    {"MESSAGE\\LABEL2", TKind::Label},
    {"MESSAGE\\LABEL3", TKind::Label},
    {"Network\\Cancel", TKind::Any},
    {"NetworkMain", TKind::Any},
    {"Network\\LABEL1", TKind::Label},
    {"Network\\LABEL2", TKind::Label},
    {"SMARTHINT\\LABEL", TKind::Any},
};

// Lines of the log that tell of a file that was not loaded.
constexpr std::string_view kFailureMarks[] = {"not loaded", "not read",  "not found", "Loading failed",
                                              "Can't",      "E1:",       "cannot",    "Exception",
                                              "SOUND:",     "not above", "failed"};

class StartUpContent : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::BuildPath("data"), test::TempDir() / "user"});
        ConsoleReset();
        ConsoleConfigure(true, false, false, "", false, false); // keeps every line, as start-up does
        CmdReset();
        UIReset();
        EventReset();
        logPath_ = test::TempDir() / "game.log";
        LogOpen(logPath_);
        game_ = std::make_unique<TROZazo8>(20, MakeGameGraphics(true));
        game_->ChangeSettings(SettingsForMode(4));
        started_ = game_->StartUp();
        ASSERT_TRUE(started_);
    }
    void TearDown() override {
        SoundStop();
        for (const auto& screen : screens_) game_->RemoveScene(screen.get());
        if (console_) game_->RemoveScene(console_.get());
        if (loading_) game_->RemoveScene(loading_.get());
        game_->Stop();
        screens_.clear();
        console_.reset();
        loading_.reset();
        SetCardPainter(nullptr);
        cards_.reset();
        FreeFaces();
        FreeMenuPictures();
        FreeLoadingPictures();
        game_->ShutDown(started_);
        game_.reset();
        UIReset();
        CmdReset();
        CtlFreeAll();
        EventReset();
    }

    // The lines of the log and the console so far that tell of a failed load.
    std::vector<std::string> FailureLines() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        for (std::uint32_t n = FirstConsoleLine(); n <= ConsoleTotal(); ++n)
            lines.push_back(ConsoleLine(n).text);
        std::erase_if(lines, [](const std::string& line) {
            return std::none_of(std::begin(kFailureMarks), std::end(kFailureMarks),
                                [&](std::string_view mark) { return line.find(mark) != std::string::npos; });
        });
        return lines;
    }
    // The number of the oldest console line still held.
    static std::uint32_t FirstConsoleLine() { return ConsoleTotal() - ConsoleHeld() + 1; }
    // The console's command errors (a script line that did not run).
    static std::vector<std::string> CommandErrors() {
        std::vector<std::string> errors;
        for (std::uint32_t n = FirstConsoleLine(); n <= ConsoleTotal(); ++n) {
            const TConsoleLine line = ConsoleLine(n);
            if (line.attribute == kAttrCmdError) errors.push_back(line.text);
        }
        return errors;
    }

    std::filesystem::path logPath_;
    std::unique_ptr<TROZazo8> game_;
    bool started_ = false;
    std::unique_ptr<TLoadingScene> loading_;
    std::unique_ptr<TConsoleScene> console_;
    std::unique_ptr<TCardPainter> cards_;
    std::vector<std::unique_ptr<TGameScene>> screens_;
};

TEST_F(StartUpContent, EveryFileLoadsAndEveryControlTheScreensLookUpExists) {
    // in start-up's order
    const TSettingsLoad settings = LoadSettings();
    EXPECT_EQ(settings.error, "");
    ASSERT_TRUE(SoundStart(std::make_unique<TNullAudioOutput>()));
    ReadOptions();
    ASSERT_NO_THROW(loading_ = std::make_unique<TLoadingScene>());
    game_->AddScene(loading_.get());
    ASSERT_NO_THROW(cards_ = LoadStartUpContent(*game_));
    ASSERT_NE(cards_, nullptr);
    for (CardId card = 1; card <= kCardCount; ++card) EXPECT_NE(cards_->Picture(card), nullptr) << card;
    console_ = std::make_unique<TConsoleScene>();
    game_->AddScene(console_.get());
    ASSERT_NO_THROW(screens_ = MakeScreens());
    for (const auto& screen : screens_) game_->AddScene(screen.get());
    LoadFaces(0);
    CmdRunScript("scripts\\init.txt", false);
    EXPECT_EQ(CommandErrors(), std::vector<std::string>{});
    {
        TUIGuard guard;
        for (const TLookedUp& part : kLookedUp) {
            SCOPED_TRACE(part.name);
            const TUIControl* control = FindControl(part.name);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(IsKind(*control, part.kind)) << control->ClassName();
        }
    }

    // what the duel screens read once they are used
    for (const std::int32_t step : {0, 1, 9999})
        EXPECT_TRUE(PickDuelSeed(step, [](std::int32_t) { return 0; }));
    EXPECT_GT(ReadStepWeights()[0], 0);
    THelpBook help(GameHelpServices(*game_->Painter()->Canvas()));
    EXPECT_TRUE(help.LoadHelpFile(kHelpIndexFile));
    EXPECT_TRUE(help.LoadHelpFile(kHowToPlayFile));

    EXPECT_EQ(FailureLines(), std::vector<std::string>{});
}

} // namespace
} // namespace dm
