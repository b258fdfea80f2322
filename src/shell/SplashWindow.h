// The launcher window on the desktop: its pictures from "images\launcher\", the
// window's shape from the mask picture, the drawing of a launcher state into one
// picture (the game's own image codecs and software fonts, as the game object and
// its painter do not exist yet), and the thin SDL shell that shows it and turns
// the desktop's mouse and keys into launcher inputs. Headless it draws the same
// pictures and takes only scripted inputs, so tests run it without a display.
// Relies on Splash (the logic), engine2 (codecs, software fonts), foundation
// (log, dictionary), platform/Files and SDL2.
#pragma once

#include "engine2/DirectText.h"
#include "engine2/ImageFormats.h"
#include "shell/Splash.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

// What the launcher draws with.
struct TSplashPictures {
    TBitmapImage background;                                   // the window's picture
    TBitmapImage confirmOver, exitOver, confirmDown, exitDown; // the buttons' states
    std::vector<std::uint8_t> shape;                           // 1 per window pixel, row by row
    std::shared_ptr<const TSoftFont> font;                     // nullptr: no texts drawn
};

// Loads the pictures and the font; EError naming a picture that is missing or unreadable.
TSplashPictures LoadSplashPictures();
// The window's pixels in a mask picture: every pixel whose colour differs from the
// bottom-right pixel (1), the rest (0).
std::vector<std::uint8_t> SplashShapeOf(const TRawImage& mask);
// Draws a launcher state: kSplashWidth x kSplashHeight XRGB pixels.
TBitmapImage DrawSplash(const TSplashState& state, const TSplashPictures& pictures);

// Shows the launcher until it is confirmed or closed and returns its last state.
// The scripted inputs come first; headless there is no window and a launcher still
// open after them is closed. EError when its pictures or the window fail.
TSplashState RunSplash(const TSplashState& start, bool headless, std::span<const TSplashInput> script);

// The desktop the launcher opens on (the headless one: 1024 x 768, 32 bits).
TDesktop SplashDesktop(bool headless);

// Reads launcher keys written as "down,enter" (enter, esc, up, down, tab, space);
// std::invalid_argument for a name it does not know.
std::vector<TSplashInput> ParseSplashKeys(std::string_view text);

} // namespace dm
