// The launcher window's logic.
#include "shell/Splash.h"

#include "foundation/ControlFiles2.h"
#include "foundation/MyServis.h"

#include <algorithm>
#include <array>

namespace dm {
namespace {

// Settings-file keys: StoredSplashSettings reads each of them with a default, and SaveSplashChoice
// writes all four.
constexpr std::string_view kVidModeKey = "duelmoor.ctl:\\options\\vidmode";
constexpr std::string_view kRefreshKey = "duelmoor.ctl:\\options\\refresh";
constexpr std::string_view kLowVidMemKey = "duelmoor.ctl:\\options\\lowvidmem";
constexpr std::string_view kShowSplashKey = "duelmoor.ctl:\\Options\\showsplash";

// One hint per video mode, indexed by the mode number and read by ModeHint; the carets mark each
// text for translation.
constexpr std::array<std::string_view, kVideoModeCount> kModeHints = {
    "^This mode gives you the best image quality.^",
    "^Almost the same as previous mode, however uses less hardware resources. Best choice for "
    "outdated videocards.^",
    "^The game will use current desktop video mode. The border area will be black. Good choice for "
    "LCD monitor owners. Safe mode.^",
    "^The game will use current desktop video mode. Image will be streched in order to fit the whole "
    "screen. May be suitable for CRT monitors.^",
    "^The game will run in a window.^",
    "^The game will use your current desktop settings.^",
    "^The game will use current desktop resolution. Image image will be shrinked to fit the screen.^",
};

// The offered modes depend on the desktop, while the refresh items are the fixed seven; None has
// no rows, so OpenRowAt finds nothing for it.
int ItemCount(const TSplashState& state, TSplashList list) {
    if (list == TSplashList::Mode) return static_cast<int>(state.modes.size());
    if (list == TSplashList::Refresh) return static_cast<int>(kRefreshItems.size());
    return 0;
}

// Any list other than Mode gets the refresh box, so callers pass only an open or focused list.
const TSplashBox& ListBox(TSplashList list) {
    return list == TSplashList::Mode ? kSplashModeList : kSplashRefreshList;
}

// The row of the dropped-down list under a point, or -1.
int OpenRowAt(const TSplashState& state, int x, int y) {
    if (state.open == TSplashList::None) return -1;
    const TSplashBox& box = ListBox(state.open);
    // A dropped-down list's rows start at the closed box's bottom edge, so a point on the closed
    // box itself is no row; the only lower limit is the row count checked below.
    if (x < box.left || x >= box.right || y < box.bottom) return -1;
    // Example for the mode list (bottom 284, rows 20 high): y = 329 gives (329 - 284) / 20 = row
    // 2.
    const int row = (y - box.bottom) / kSplashItemHeight;
    return row < ItemCount(state, state.open) ? row : -1;
}

TSplashButton ButtonAt(int x, int y) {
    if (kSplashConfirm.Holds(x, y)) return TSplashButton::Confirm;
    if (kSplashExit.Holds(x, y)) return TSplashButton::Exit;
    return TSplashButton::None;
}

int& ItemOf(TSplashState& state, TSplashList list) {
    return list == TSplashList::Mode ? state.modeItem : state.refreshItem;
}

TSplashList ListOf(TSplashFocus focus) {
    if (focus == TSplashFocus::Mode) return TSplashList::Mode;
    if (focus == TSplashFocus::Refresh) return TSplashList::Refresh;
    return TSplashList::None;
}

void Move(TSplashState& s, TSplashStep& step, int x, int y) {
    if (s.dragging) {
        // the window follows the mouse, so the grabbed point stays under it
        step.moveX = x - s.dragX;
        step.moveY = y - s.dragY;
        return;
    }
    // The hover states are worked out afresh on every move that is not a drag.
    s.hover = ButtonAt(x, y);
    s.openHover = OpenRowAt(s, x, y);
    const bool over = s.open == TSplashList::None && kSplashModeList.Holds(x, y);
    // The hint is set only on the move that enters the closed mode list, and any move outside it
    // clears the hint.
    if (over && !s.overModeList) s.hintMode = SelectedMode(s);
    if (!over) s.hintMode = -1;
    s.overModeList = over;
}

void Press(TSplashState& s, int x, int y) {
    if (s.open != TSplashList::None) {
        // a dropped-down list takes the click: a row is chosen, anywhere else closes it
        const int row = OpenRowAt(s, x, y);
        if (row >= 0) ItemOf(s, s.open) = row;
        s.open = TSplashList::None;
        s.openHover = -1;
        return;
    }
    // A button press only records the button; the window ends on the release in Release.
    s.pressed = ButtonAt(x, y);
    if (s.pressed != TSplashButton::None) return;
    if (kSplashModeList.Holds(x, y)) {
        s.focus = TSplashFocus::Mode;
        s.open = TSplashList::Mode;
        s.hintMode = -1;
    } else if (kSplashRefreshList.Holds(x, y) && RefreshEnabled(s)) {
        s.focus = TSplashFocus::Refresh;
        s.open = TSplashList::Refresh;
    } else if (kSplashCheckBox.Holds(x, y)) {
        s.focus = TSplashFocus::CheckBox;
        s.dontShow = !s.dontShow;
    } else {
        // Any click on the background grabs the window at that point for Move.
        s.dragging = true;
        s.dragX = x;
        s.dragY = y;
    }
}

void Release(TSplashState& s, int x, int y) {
    // Any release ends a drag; a button counts only if the release lands on the same button, so
    // sliding off cancels it.
    s.dragging = false;
    const TSplashButton pressed = s.pressed;
    s.pressed = TSplashButton::None;
    if (pressed == TSplashButton::None || ButtonAt(x, y) != pressed) return;
    s.end = pressed == TSplashButton::Confirm ? TSplashEnd::Confirmed : TSplashEnd::Closed;
}

void Key(TSplashState& s, TSplashKey key) {
    switch (key) {
    // Enter and Escape end the window whatever has focus, even with a list dropped down.
    case TSplashKey::Enter:
        s.end = TSplashEnd::Confirmed;
        return;
    case TSplashKey::Escape:
        s.end = TSplashEnd::Closed;
        return;
    case TSplashKey::Tab:
        s.open = TSplashList::None;
        // Focus cycles Mode, Refresh, CheckBox and back to Mode, skipping Refresh while it is
        // disabled.
        if (s.focus == TSplashFocus::Mode)
            s.focus = RefreshEnabled(s) ? TSplashFocus::Refresh : TSplashFocus::CheckBox;
        else if (s.focus == TSplashFocus::Refresh)
            s.focus = TSplashFocus::CheckBox;
        else
            s.focus = TSplashFocus::Mode;
        return;
    case TSplashKey::Space:
        if (s.focus == TSplashFocus::CheckBox) s.dontShow = !s.dontShow;
        return;
    case TSplashKey::Up:
    case TSplashKey::Down: {
        // The open list takes the arrows first; otherwise the focused list does, and the check box
        // ignores them.
        const TSplashList list = s.open != TSplashList::None ? s.open : ListOf(s.focus);
        if (list == TSplashList::None) return;
        int& item = ItemOf(s, list);
        // The clamp stops at the ends without wrapping: with seven refresh items, Down on item 6
        // stays at 6.
        item = std::clamp(item + (key == TSplashKey::Up ? -1 : 1), 0, ItemCount(s, list) - 1);
        return;
    }
    }
}

} // namespace

TSplashState NewSplashState(const TDesktop& desktop, const TSplashSettings& stored) {
    TSplashState state;
    state.desktop = desktop;
    state.modes = OfferedModes(desktop);
    const int mode = PreselectedMode(state.modes, stored.vidmode, desktop);
    // If the preselected mode is not offered, the search yields modes.size(); SelectedMode treats
    // that index as invalid and falls back to mode 4.
    state.modeItem =
        static_cast<int>(std::find(state.modes.begin(), state.modes.end(), mode) - state.modes.begin());
    // an index outside the list (a hand-edited file) selects the default rate
    const bool known = stored.refresh >= 0 && stored.refresh < static_cast<int>(kRefreshItems.size());
    state.refreshItem = known ? stored.refresh : 0;
    state.dontShow = !stored.showSplash;
    state.lowVidMem = stored.lowVidMem;
    return state;
}

TSplashSettings StoredSplashSettings() {
    TSplashSettings stored;
    stored.vidmode = CtlGetIntDef(kVidModeKey, -1);
    stored.refresh = CtlGetIntDef(kRefreshKey, 0);
    stored.lowVidMem = CtlGetBoolDef(kLowVidMemKey, false);
    stored.showSplash = CtlGetBoolDef(kShowSplashKey, true);
    return stored;
}

TSplashStep StepSplash(TSplashState state, const TSplashInput& input) {
    TSplashStep step;
    // Once the window has ended, inputs are ignored and the state passes through unchanged.
    if (state.end == TSplashEnd::Open) {
        switch (input.kind) {
        case TSplashInputKind::MouseMove:
            Move(state, step, input.x, input.y);
            break;
        case TSplashInputKind::MouseDown:
            Press(state, input.x, input.y);
            break;
        case TSplashInputKind::MouseUp:
            Release(state, input.x, input.y);
            break;
        case TSplashInputKind::Key:
            Key(state, input.key);
            break;
        }
    }
    step.state = std::move(state);
    return step;
}

int SelectedMode(const TSplashState& state) {
    const bool valid = state.modeItem >= 0 && state.modeItem < static_cast<int>(state.modes.size());
    // An out-of-range index gives mode 4, the same value as the default in TSplashChoice.
    return valid ? state.modes[state.modeItem] : 4;
}

bool RefreshEnabled(const TSplashState& state) {
    // Only modes 0 and 1 enable the list, so the fallback mode 4 disables it.
    return SelectedMode(state) <= 1;
}

std::string_view ModeHint(int mode) {
    return mode >= 0 && mode < kVideoModeCount ? kModeHints[mode] : std::string_view{};
}

TSplashChoice SplashChoice(const TSplashState& state) {
    TSplashChoice choice;
    choice.mode = SelectedMode(state);
    choice.refreshItem = state.refreshItem;
    // The rate is the item text's leading digits: "85 Hz" gives 85, and "default" has no leading
    // digit, so it stays 0.
    for (const char c : kRefreshItems[state.refreshItem]) {
        if (c < '0' || c > '9') break;
        choice.refreshRate = choice.refreshRate * 10 + (c - '0');
    }
    // Only mode 0 runs at 32 bits.
    choice.colourDepth = choice.mode == 0 ? 32 : 16;
    choice.lowVidMem = state.lowVidMem;
    choice.showSplash = !state.dontShow;
    const bool larger = state.desktop.width > 1024 && state.desktop.height > 768;
    // Example: mode 1 on a 1280x1024 desktop gives a small font, but mode 0 on 1024x768 does not,
    // because both sides must be strictly larger.
    choice.smallFont = choice.mode == 3 || (choice.mode <= 1 && larger);
    return choice;
}

void SaveSplashChoice(const TSplashChoice& choice, int settingsHandle) {
    // Errors from the setters and from the save are caught here, so the caller carries on with the
    // choice.
    try {
        CtlSetInt(kVidModeKey, choice.mode);
        CtlSetInt(kRefreshKey, choice.refreshItem);
        CtlSetBool(kLowVidMemKey, choice.lowVidMem);
        CtlSetBool(kShowSplashKey, choice.showSplash);
        CtlSave(settingsHandle);
    } catch (const TBaseException& e) {
        ErrorBox("The launcher's choice was not saved: " + e.Text());
    }
}

} // namespace dm
