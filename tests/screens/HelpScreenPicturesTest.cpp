// The help and card description windows drawn on the OpenGL device under Mesa's
// software renderer with the game's window pictures, button styles, fonts, help
// pages and painted cards, each compared with its reference picture: the
// contents, a page of cards, and a creature's description.
#include "CardPaintSupport.h"
#include "engine/stdEffects.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/GLContext.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "screens/HelpScreen.h"
#include "screens/styles.h"

namespace dm::test {
namespace {

class HelpScreenPictures : public testing::Test {
protected:
    HelpScreenPictures() : context(TGLContext::CreateHeadless(1024, 768)), device(*context), bench(device) {
        ConsoleReset();
        CmdReset();
        UIReset();
        UIRegisterCommands();
        LoadButtonStyles();
        SetScenePainter(&bench.painter);
        SetCardPainter(&bench.cards);
        help = std::make_unique<THelpScene>(GameHelpServices(bench.painter));
        cardDesc = std::make_unique<TCardDescScene>();
        CmdRunScript("scripts\\init.txt", false);
    }
    ~HelpScreenPictures() override {
        cardDesc.reset();
        help.reset();
        FreeDetachedEffects();
        SetCardPainter(nullptr);
        SetScenePainter(nullptr);
        UIReset();
    }

    // The scene drawn over a dark screen, as it stands once its window has appeared.
    TArgbPicture Draw(TUIScene& scene) {
        bench.painter.BeginPaint(nullptr);
        bench.painter.Clear(0xFF202830);
        scene.RenderScene();
        bench.painter.EndPaint();
        return device.ReadTarget();
    }
    TUIRect Window(const TUIScene& scene) const {
        TUIGuard guard;
        return scene.Root()->GetGlobalRect();
    }

    std::unique_ptr<TGLContext> context;
    TGLDevice device;
    TCardBench bench;
    std::unique_ptr<THelpScene> help;
    std::unique_ptr<TCardDescScene> cardDesc;
};

TEST_F(HelpScreenPictures, ContentsAndAPageOfCards) {
    OpenHelp(kHelpIndexFile);
    const TUIRect r = Window(*help);
    EXPECT_EQ(r.right - r.left, 930);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(CompareWithGolden("help_window_contents", Crop(Draw(*help), r.left, r.top, 930, 600)), "");

    EventSignal(std::string(kHelpOpenEvent) + "help\\cards\\Fire.hlp", 0);
    EventSignal("UI\\HELP\\KeyDown", 34); // the next two pages
    ASSERT_EQ(help->Book().Page(), 3);
    EXPECT_EQ(CompareWithGolden("help_window_fire_cards", Crop(Draw(*help), r.left, r.top, 930, 600)), "");
}

TEST_F(HelpScreenPictures, CardDescription) {
    cardDesc->Show(FirstCard(true), "Morwen ^summon^");
    const TUIRect r = Window(*cardDesc);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 280);
    EXPECT_EQ(CompareWithGolden("card_description", Crop(Draw(*cardDesc), r.left, r.top, 600, 280)), "");
}

} // namespace
} // namespace dm::test
