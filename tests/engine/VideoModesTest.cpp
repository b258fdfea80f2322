// Video modes, the launcher's offer and the render rectangle on various desktops.
#include "engine/VideoModes.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

TEST(VideoModes, DerivedValues) {
    struct Case {
        int mode;
        bool windowed, desktop, centred;
        int depth;
    };
    // Mode -1 yields a 16-bit, non-windowed mode, and only mode 0 asks for 32 bits. Only mode 2 is
    // both a desktop mode and centred.
    const Case cases[] = {
        {-1, false, false, false, 16}, {0, false, false, false, 32}, {1, false, false, false, 16},
        {2, true, true, true, 16},     {3, true, true, false, 16},   {4, true, false, false, 16},
        {5, true, false, false, 16},   {6, true, false, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const TVideoModeInfo info = VideoModeInfo(c.mode);
        EXPECT_EQ(info.windowed, c.windowed);
        EXPECT_EQ(info.desktop, c.desktop);
        EXPECT_EQ(info.centred, c.centred);
        EXPECT_EQ(info.colourDepth, c.depth);
    }
    EXPECT_EQ(VideoModeText(3), "Full desktop - fit to screen");
    // A mode past the known ones has an empty text.
    EXPECT_EQ(VideoModeText(7), "");
}

TEST(VideoModes, LauncherOffersModesForTheDesktop) {
    struct Case {
        TDesktop desktop;
        std::vector<int> offered;
        int stored;
        int preselected;
    };
    const Case cases[] = {
        {{1280, 1024, 32}, {0, 1, 2, 3, 4}, -1, 4},
        {{1280, 1024, 32}, {0, 1, 2, 3, 4}, 3, 3},
        {{1024, 768, 32}, {0, 1, 5}, -1, 5},
        {{1024, 768, 16}, {0, 1, 5}, -1, 0}, // -1 means mode 4 there, which is not offered
        {{800, 600, 32}, {0, 1, 6}, -1, 0},
        {{800, 600, 32}, {0, 1, 6}, 6, 6},
        {{1280, 768, 32}, {0, 1, 5}, 5, 5}, // larger in one direction only
        {{1280, 1024, 8}, {0, 1, 5}, 2, 0}, // palettised desktop
        {{1920, 700, 32}, {0, 1, 6}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop.width << "x" << c.desktop.height << "x"
                                        << c.desktop.bitsPerPixel << " stored " << c.stored);
        EXPECT_EQ(OfferedModes(c.desktop), c.offered);
        EXPECT_EQ(PreselectedMode(c.offered, c.stored, c.desktop), c.preselected);
    }
}

TEST(VideoModes, RenderRectangle) {
    struct Case {
        const char* what;
        int mode;
        int width, height;
        TWindowRect render;
    };
    const Case cases[] = {
        {"centred on 1280x1024", 2, 1280, 1024, {128, 128, 1152, 896}},
        {"centred, shrunk on 800x600", 2, 800, 600, {0, 0, 800, 600}},
        {"centred, shrunk on 1366x700", 2, 1366, 700, {216, 0, 1149, 700}},
        {"fit, near 4:3 on 1280x1024", 3, 1280, 1024, {0, 0, 1280, 1024}},
        {"fit on 1920x1080", 3, 1920, 1080, {240, 0, 1680, 1080}},
        {"fit on 1024x768", 3, 1024, 768, {0, 0, 1024, 768}},
        {"window of its own size", 4, 1024, 768, {0, 0, 1024, 768}},
        {"window resized wide", 4, 1600, 900, {200, 0, 1400, 900}},
        {"window resized tall", 6, 800, 1000, {0, 200, 800, 800}},
        {"full screen on 1920x1200", 0, 1920, 1200, {160, 0, 1760, 1200}},
        {"minimised window", 4, 0, 0, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RenderRectFor(c.mode, c.width, c.height), c.render);
    }
}

TEST(VideoModes, WindowTooLargeForTheDesktopBecomesAScaledPopup) {
    // The window does not fit the 800 x 600 desktop, so it becomes a popup of the desktop's size,
    // and the picture fills it.
    const TWindowPlan small = PlanWindow(1024, 768, {800, 600, 32});
    EXPECT_TRUE(small.popup);
    EXPECT_EQ(small.width, 800);
    EXPECT_EQ(small.height, 600);
    EXPECT_EQ(small.render, (TWindowRect{0, 0, 800, 600}));

    // On a larger desktop the window stays framed, and the picture keeps its own size at the
    // origin.
    const TWindowPlan fits = PlanWindow(1024, 768, {1280, 1024, 32}, 2, 30);
    EXPECT_FALSE(fits.popup);
    EXPECT_EQ(fits.render, (TWindowRect{0, 0, 1024, 768}));

    // Mode 5 on a desktop of the game's size: the frame does not fit, the popup covers the desktop.
    const TWindowPlan exact = PlanWindow(1024, 768, {1024, 768, 32}, 2, 30);
    // The window alone matches the desktop, but with its frame it no longer fits, so it too
    // becomes a popup.
    EXPECT_TRUE(exact.popup);
    EXPECT_EQ(exact.width, 1024);
    EXPECT_EQ(exact.height, 768);
}

} // namespace
} // namespace dm
