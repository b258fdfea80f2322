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
    struct Case {
        const char* golden;
        std::vector<TSplashInput> inputs;
    };
    const Case cases[] = {
        // as it opens: no button lit, the mode list focused
        {"launcher_open", {}},
        // the mode list dropped down under the mouse, its hint below the buttons
        {"launcher_mode_list",
         {{TSplashInputKind::MouseMove, listX, listY},
          {TSplashInputKind::MouseDown, listX, listY},
          {TSplashInputKind::MouseUp, listX, listY},
          {TSplashInputKind::MouseMove, listX, kSplashModeList.bottom + kSplashItemHeight + 5}}},
        // the box ticked from the keyboard, Play lit under the mouse, Exit pressed
        {"launcher_buttons",
         {{TSplashInputKind::Key, 0, 0, TSplashKey::Tab},
          {TSplashInputKind::Key, 0, 0, TSplashKey::Tab},
          {TSplashInputKind::Key, 0, 0, TSplashKey::Space},
          {TSplashInputKind::MouseMove, 400, 390},
          {TSplashInputKind::MouseDown, 400, 390}}},
        {"launcher_play_lit", {{TSplashInputKind::MouseMove, 200, 390}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TSplashState state = NewSplashState(kLarge, {});
        for (const TSplashInput& input : c.inputs) state = StepSplash(std::move(state), input).state;
        renderer.Show(state);
        EXPECT_EQ(test::CompareWithGolden(c.golden, test::FramePicture(renderer.Picture()), 2), "");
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
