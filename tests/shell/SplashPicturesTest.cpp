// The launcher drawn through the game's painter on Mesa, headless, with the build's
// launcher pictures and font, against reference pictures; and a launcher whose
// pictures are missing.
#include "platform/Files.h"
#include "platform/GoldenPictures.h"
#include "shell/SplashWindow.h"
#include "support/FramePicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

constexpr TDesktop kLarge{1280, 1024, 32};

TEST(SplashPictures, LauncherStatesMatchTheirReferences) {
    SetRoots({test::BuildPath("data"), test::TempDir() / "user"});
    TSplashRenderer renderer(TGLContext::CreateHeadless(kSplashWidth, kSplashHeight));
    const int listX = (kSplashModeList.left + kSplashModeList.right) / 2;
    const int listY = (kSplashModeList.top + kSplashModeList.bottom) / 2;
    const auto key = [](TSplashKey k) { return TSplashInput{TSplashInputKind::Key, 0, 0, k}; };
    const auto mouse = [](TSplashInputKind kind, int x, int y) { return TSplashInput{kind, x, y}; };
    constexpr TSplashBox kWhole{0, 0, kSplashWidth, kSplashHeight};
    // the row of the two buttons, where only they change
    constexpr TSplashBox kButtons{kSplashConfirm.left, kSplashConfirm.top, kSplashExit.right,
                                  kSplashExit.bottom};
    struct Case {
        const char* golden;
        std::vector<TSplashInput> inputs;
        TSplashBox area;
    };
    const Case cases[] = {
        // as it opens: no button lit, the mode list focused
        {"launcher_open", {}, kWhole},
        // the mode list dropped down, a row under the mouse
        {"launcher_mode_list",
         {mouse(TSplashInputKind::MouseMove, listX, listY), mouse(TSplashInputKind::MouseDown, listX, listY),
          mouse(TSplashInputKind::MouseUp, listX, listY),
          mouse(TSplashInputKind::MouseMove, listX, kSplashModeList.bottom + kSplashItemHeight + 5)},
         kWhole},
        // the mode above chosen and the box ticked from the keyboard, the mode's hint wrapped in its panel
        {"launcher_hint",
         {key(TSplashKey::Up), key(TSplashKey::Tab), key(TSplashKey::Space),
          mouse(TSplashInputKind::MouseMove, listX, listY)},
         kWhole},
        {"launcher_play_lit", {mouse(TSplashInputKind::MouseMove, 200, 390)}, kButtons},
        {"launcher_exit_pressed",
         {mouse(TSplashInputKind::MouseMove, 400, 390), mouse(TSplashInputKind::MouseDown, 400, 390)},
         kButtons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TSplashState state = NewSplashState(kLarge, {});
        for (const TSplashInput& input : c.inputs) state = StepSplash(std::move(state), input).state;
        renderer.Show(state);
        const TArgbPicture picture =
            test::Crop(test::FramePicture(renderer.Picture()), c.area.left, c.area.top,
                       c.area.right - c.area.left, c.area.bottom - c.area.top);
        EXPECT_EQ(test::CompareWithGolden(c.golden, picture, 2), "");
    }
}

TEST(SplashPictures, MissingPictureIsNamed) {
    SetRoots({test::TempDir() / "empty", test::TempDir() / "user"});
    try {
        TSplashRenderer renderer(TGLContext::CreateHeadless(kSplashWidth, kSplashHeight));
        FAIL() << "the launcher opened without its pictures";
    } catch (const EError& e) {
        EXPECT_NE(e.Text().find("images\\launcher\\image.jpg"), std::string::npos) << e.Text();
    }
}

} // namespace
} // namespace dm
