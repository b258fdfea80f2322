// Video modes, the launcher's choice of modes and the render rectangle.
#include "engine/VideoModes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dm {
namespace {

// Indexed by mode number; the array size is kVideoModeCount, so VideoModeText must check the range
// first.
constexpr std::array<std::string_view, kVideoModeCount> kModeTexts = {
    "fullscreen - 1024x768, true color (32 bit)",
    "fullscreen - 1024x768, high color (16 bit)",
    "Full desktop - center image",
    "Full desktop - fit to screen",
    "run in window",
    "Full desktop mode",
    "shrink image to fit the screen",
};

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

// A picture of width × height centred in the client area (offsets rounded towards zero).
TWindowRect Centred(int width, int height, int clientWidth, int clientHeight) {
    // Integer division: a 1000-wide picture in a 1025-wide area gets left 12.
    const int left = (clientWidth - width) / 2;
    const int top = (clientHeight - height) / 2;
    return {left, top, left + width, top + height};
}

// The smaller scale factor keeps the aspect; 1920×1080 for 1024×768 gives s = 1.40625 and a
// 1440×1080 picture at left 240.
TWindowRect Fitted(int clientWidth, int clientHeight, int logicalWidth, int logicalHeight) {
    const double s = std::min(static_cast<double>(clientWidth) / logicalWidth,
                              static_cast<double>(clientHeight) / logicalHeight);
    return Centred(Round(logicalWidth * s), Round(logicalHeight * s), clientWidth, clientHeight);
}

} // namespace

TVideoModeInfo VideoModeInfo(int mode) {
    // Modes above 1 are windowed, 2 and 3 cover the desktop, 2 is centred, and only mode 0 has 32
    // bits, so -1 maps to a 16-bit full screen.
    return {mode > 1, mode == 2 || mode == 3, mode == 2, mode == 0 ? 32 : 16};
}

std::string_view VideoModeText(int mode) {
    return mode >= 0 && mode < kVideoModeCount ? kModeTexts[mode] : std::string_view{};
}

std::vector<int> OfferedModes(const TDesktop& d) {
    std::vector<int> modes = {0, 1};
    // 1280×1024 at 32 bits offers 0,1,2,3,4; exactly 1024×768 offers 0,1,5; 800×600 offers 0,1,6;
    // a 1280×1024 desktop at 8 bits is neither larger nor smaller and gets 0,1,5.
    const bool larger = d.width > 1024 && d.height > 768 && d.bitsPerPixel != 8;
    const bool smaller = d.width < 1024 || d.height < 768;
    if (larger) modes.insert(modes.end(), {2, 3, 4});
    if (!larger && !smaller) modes.push_back(5);
    if (smaller) modes.push_back(6);
    return modes;
}

int PreselectedMode(const std::vector<int>& offered, int storedMode, const TDesktop& d) {
    if (offered.empty()) return -1;
    int wanted = storedMode;
    // With no stored mode, an exact 1024×768 desktop at 24 or 32 bits prefers 5 and any other
    // desktop prefers 4; a wanted mode that is not offered falls back to the first offered one.
    if (wanted == -1) {
        const bool exact =
            d.width == 1024 && d.height == 768 && (d.bitsPerPixel == 24 || d.bitsPerPixel == 32);
        wanted = exact ? 5 : 4;
    }
    return std::find(offered.begin(), offered.end(), wanted) != offered.end() ? wanted : offered.front();
}

TWindowRect RenderRectFor(int mode, int clientWidth, int clientHeight, int logicalWidth, int logicalHeight) {
    // A zero or negative client area gives the logical frame at the origin.
    if (clientWidth <= 0 || clientHeight <= 0) return {0, 0, logicalWidth, logicalHeight};
    if (mode == 2) {
        const double s = std::min({1.0, static_cast<double>(clientWidth) / logicalWidth,
                                   static_cast<double>(clientHeight) / logicalHeight});
        // Mode 2 never enlarges: on 1920×1080 the picture stays 1024×768 at 448,156, and only a
        // smaller area shrinks it.
        const int width = s < 1 ? Round(logicalWidth * s) : logicalWidth;
        const int height = s < 1 ? Round(logicalHeight * s) : logicalHeight;
        return Centred(width, height, clientWidth, clientHeight);
    }
    if (mode == 3) {
        const double ratio = static_cast<double>(clientWidth) / clientHeight;
        const double logicalRatio = static_cast<double>(logicalWidth) / logicalHeight;
        // Close aspects stretch over the whole area: 1280×1024 has a ratio of 1.25 against 1.333,
        // a difference of about 0.083, so it fills the client; 1920×1080 at 1.78 is fitted
        // instead.
        if (std::abs(ratio - logicalRatio) <= 0.12) return {0, 0, clientWidth, clientHeight};
    }
    return Fitted(clientWidth, clientHeight, logicalWidth, logicalHeight);
}

TWindowPlan PlanWindow(int width, int height, const TDesktop& desktop, int frameWidth, int frameHeight) {
    TWindowPlan plan{width, height, false, {0, 0, width, height}};
    // Scales to the desktop itself and becomes a popup with the picture filling it; 1024×768 on a
    // 1280×720 desktop gives s = 0.9375 and a 960×720 window.
    if (width + frameWidth > desktop.width || height + frameHeight > desktop.height) {
        const double s = std::min(static_cast<double>(desktop.width) / width,
                                  static_cast<double>(desktop.height) / height);
        plan.width = Round(width * s);
        plan.height = Round(height * s);
        plan.popup = true;
        plan.render = {0, 0, plan.width, plan.height};
    }
    return plan;
}

} // namespace dm
