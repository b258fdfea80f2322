// The console screen drawn on the OpenGL device under Mesa's software renderer
// with the game's courier font, compared with its reference picture: the lines
// in their attributes' colours at the bottom of the text area, clipped to it.
#include "engine2/DirectText.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "screens/ConsoleScene.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

TEST(ConsolePicture, LinesInTheirColoursAtTheBottomOfTheArea) {
    SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
    // a still clock, so the input line's blinking caret is drawn the same every run
    TManualClock clock(10000);
    ConsoleReset();
    UIReset();
    const auto context = TGLContext::CreateHeadless(1024, 768);
    TGLDevice device(*context);
    TDxTextureMan manager(device, 64ll << 20);
    TDXPainter8 painter(device, manager);
    const int soft = LoadSoftFontBytes(test::ReadBytes(test::BuildPath("data/fonts/cour.fnt")), "cour");
    // The courier font takes its painter slot, as the game loads it fifth.
    for (int slot = 1; slot <= kConsoleFont; ++slot) ASSERT_EQ(painter.Fonts().PrepareFont(soft), slot);
    SetScenePainter(&painter);

    ConsolePut("Game launched", true, kAttrImportant);
    ConsolePut("SIGNAL Engine\\Cmd\\Something", false, kAttrCmdEcho);
    ConsolePut("ShowDebugInfo = 2", false, kAttrCmdOutput);
    ConsolePut("Unknown command - nonsense", false, kAttrCmdError);
    ConsolePut("a plain message that is much too long for the console's text area, cut at its edge", false,
               0);
    {
        TConsoleScene console;
        console.SetStatus(ssActive);
        console.ProcessScene();
        painter.BeginPaint(nullptr);
        painter.Clear(0xFF182028);
        console.RenderScene();
        painter.EndPaint();
        const TArgbPicture frame = device.ReadTarget();
        EXPECT_EQ(test::CompareWithGolden("console_lines", test::Crop(frame, 0, 0, 440, 560)), "");
    }
    SetScenePainter(nullptr);
    UIReset();
}

} // namespace
} // namespace dm
