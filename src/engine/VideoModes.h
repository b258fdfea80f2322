// The video modes 0..6 the player chooses from, what each means for the game
// window, and where in the window the 1024 × 768 picture is shown (the render
// rectangle) at start-up and after the window changes size. Pure arithmetic on
// desktop and window sizes, so every case is testable without a display.
// Relies on platform/SdlInput (TWindowRect).
#pragma once

#include "platform/SdlInput.h"

#include <string_view>
#include <vector>

namespace dm {

inline constexpr int kVideoModeCount = 7;

// What a mode number stands for.
struct TVideoModeInfo {
    bool windowed = false; // "cooperative": a window or a borderless window on the desktop
    bool desktop = false;  // a borderless window over the whole desktop (modes 2 and 3)
    bool centred = false;  // the picture at its own size in the middle (mode 2)
    int colourDepth = 16;  // used only in full screen
};
// The derived values of a mode (any number; -1 means "not chosen yet").
TVideoModeInfo VideoModeInfo(int mode);
// The launcher's text of a mode.
std::string_view VideoModeText(int mode);

// The desktop the game starts on.
struct TDesktop {
    int width = 0, height = 0;
    int bitsPerPixel = 32;
};

// The modes the launcher offers on a desktop, in order.
std::vector<int> OfferedModes(const TDesktop& desktop);
// The mode the launcher selects first among the offered ones for the stored "vidmode".
int PreselectedMode(const std::vector<int>& offered, int storedMode, const TDesktop& desktop);

// Where the picture goes in a client area of the given size: modes 2 and 3 by
// their own rules, every other mode scaled to fit with its aspect kept and centred.
TWindowRect RenderRectFor(int mode, int clientWidth, int clientHeight, int logicalWidth = 1024,
                          int logicalHeight = 768);

// The game window of a windowed mode: its client size and whether it became a
// borderless popup at 0, 0 because the framed window would not fit the desktop.
struct TWindowPlan {
    int width = 0, height = 0;
    bool popup = false;
    TWindowRect render;
};
// frameWidth/frameHeight: what the window's frame adds to the client area.
TWindowPlan PlanWindow(int width, int height, const TDesktop& desktop, int frameWidth = 0,
                       int frameHeight = 0);

} // namespace dm
