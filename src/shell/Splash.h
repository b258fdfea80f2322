// The launcher window's logic: which video modes it offers on this desktop, what
// is selected, the two drop-down lists, the check box, the two picture buttons,
// the mode hint, dragging, Enter and Escape, and what a confirmed choice writes
// into "duelmoor.ctl". A pure step function (state and one input give the next
// state and what the window must do), so every path is testable without a
// display; SplashWindow draws it and feeds it the desktop's input. Relies on
// engine/VideoModes and foundation/ControlFiles2 (saving the choice).
#pragma once

#include "engine/VideoModes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// The window's size and the places of its controls (the picture is drawn for them).
inline constexpr int kSplashWidth = 799;
inline constexpr int kSplashHeight = 593;
struct TSplashBox {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
inline constexpr TSplashBox kSplashConfirm{196, 386, 346, 418};
inline constexpr TSplashBox kSplashExit{366, 386, 516, 418};
inline constexpr TSplashBox kSplashModeList{196, 262, 516, 284};
inline constexpr TSplashBox kSplashRefreshList{196, 312, 346, 334};
inline constexpr TSplashBox kSplashCheckBox{196, 348, 516, 368}; // the box and its caption
inline constexpr int kSplashItemHeight = 20;                     // a dropped-down list's rows

// The refresh-rate items, in the order whose index "refresh" stores.
inline constexpr std::array<std::string_view, 7> kRefreshItems = {"default", "60 Hz",  "70 Hz", "75 Hz",
                                                                  "85 Hz",   "100 Hz", "120 Hz"};

enum class TSplashButton { None, Confirm, Exit };
enum class TSplashList { None, Mode, Refresh };
enum class TSplashFocus { Mode, Refresh, CheckBox };
enum class TSplashEnd { Open, Confirmed, Closed };
enum class TSplashKey { Enter, Escape, Up, Down, Tab, Space };

// What the settings file holds for the launcher when it opens.
struct TSplashSettings {
    int vidmode = -1;
    int refresh = 0;
    bool lowVidMem = false;
    bool showSplash = true;
};

struct TSplashState {
    TDesktop desktop;
    std::vector<int> modes; // offered, in order
    int modeItem = 0;       // index into modes
    int refreshItem = 0;    // index into kRefreshItems
    bool dontShow = false;  // "Do not show this window at startup"
    bool lowVidMem = false; // "Use less videomemory" (hidden, kept as stored)
    TSplashFocus focus = TSplashFocus::Mode;
    TSplashList open = TSplashList::None; // the dropped-down list
    int openHover = -1;                   // its row under the mouse
    TSplashButton hover = TSplashButton::None;
    TSplashButton pressed = TSplashButton::None;
    bool overModeList = false;
    int hintMode = -1; // the mode whose hint shows (set on entering the mode list), -1 none
    bool dragging = false;
    int dragX = 0, dragY = 0; // where the background was grabbed
    TSplashEnd end = TSplashEnd::Open;
};

enum class TSplashInputKind { MouseMove, MouseDown, MouseUp, Key };
// One input, mouse positions in window coordinates.
struct TSplashInput {
    TSplashInputKind kind = TSplashInputKind::MouseMove;
    int x = 0, y = 0;
    TSplashKey key = TSplashKey::Enter;
};

// The next state and how far the window is to move (dragging).
struct TSplashStep {
    TSplashState state;
    int moveX = 0, moveY = 0;
};

// What a confirmed launcher means for this run and for the settings file.
struct TSplashChoice {
    int mode = 4;
    int refreshItem = 0;
    int refreshRate = 0; // Hz, 0 the default
    int colourDepth = 16;
    bool lowVidMem = false;
    bool showSplash = true;
    bool smallFont = false;
};

// The launcher as it opens on a desktop with the stored settings.
TSplashState NewSplashState(const TDesktop& desktop, const TSplashSettings& stored);
// The settings the launcher opens with, read from "duelmoor.ctl" (defaults for missing keys).
TSplashSettings StoredSplashSettings();
// One input.
TSplashStep StepSplash(TSplashState state, const TSplashInput& input);
// The mode selected.
int SelectedMode(const TSplashState& state);
// Whether the refresh list can be used (full-screen modes only).
bool RefreshEnabled(const TSplashState& state);
// The hint of a mode (marked for translation), empty for none.
std::string_view ModeHint(int mode);
// The choice the launcher's current state confirms.
TSplashChoice SplashChoice(const TSplashState& state);
// Writes "vidmode", "refresh", "lowvidmem" and "showsplash" and saves the settings
// file; a failure is logged and shown, and this run goes on with the choice.
void SaveSplashChoice(const TSplashChoice& choice, int settingsHandle);

} // namespace dm
