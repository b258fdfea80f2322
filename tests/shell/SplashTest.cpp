// The launcher window's logic: what it opens with, its keys, its mouse, the choice
// it confirms and what that writes into the settings file; and its window's shape.
#include "shell/Splash.h"

#include "foundation/ControlFiles2.h"
#include "platform/Files.h"
#include "shell/SplashWindow.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <stdexcept>

namespace dm {
namespace {

// On kLarge the launcher offers modes 0..4, and with no stored mode it opens on 4. kExact matches
// the game's 1024 x 768, where mode 5 is offered and chosen by default.
constexpr TDesktop kLarge{1280, 1024, 32};
constexpr TDesktop kExact{1024, 768, 32};

// Key inputs carry no pointer position, so x and y are zero.
TSplashInput Key(TSplashKey key) {
    return {TSplashInputKind::Key, 0, 0, key};
}
TSplashInput Mouse(TSplashInputKind kind, int x, int y) {
    return {kind, x, y};
}
// A click in the middle of a box (or of a dropped-down list's row).
std::vector<TSplashInput> Click(const TSplashBox& box, int row = -1) {
    // The horizontal middle of the box is used.
    const int x = (box.left + box.right) / 2;
    // A negative row aims at the box's centre. A row r aims under the closed box at bottom + r *
    // kSplashItemHeight + 5, so the point lies inside the dropped row rather than on its edge: row
    // 3 lands 3 item heights plus 5 px below the box.
    const int y = row < 0 ? (box.top + box.bottom) / 2 : box.bottom + row * kSplashItemHeight + 5;
    // Move, press and release at one point, because a press and release on different spots does
    // not count as a click.
    return {Mouse(TSplashInputKind::MouseMove, x, y), Mouse(TSplashInputKind::MouseDown, x, y),
            Mouse(TSplashInputKind::MouseUp, x, y)};
}

// Only the state of each step is kept; the window moves that StepSplash reports are dropped.
TSplashState Feed(TSplashState state, const std::vector<TSplashInput>& inputs) {
    for (const TSplashInput& input : inputs) state = StepSplash(std::move(state), input).state;
    return state;
}

std::vector<TSplashInput> Keys(std::initializer_list<TSplashKey> keys) {
    std::vector<TSplashInput> inputs;
    for (const TSplashKey key : keys) inputs.push_back(Key(key));
    return inputs;
}

TEST(Splash, OpensWithTheStoredChoice) {
    struct Case {
        const char* name;
        TDesktop desktop;
        TSplashSettings stored;
        int mode, refreshItem;
        bool dontShow;
    };
    // Stored values are vidmode, refresh index, low video memory and show-splash; a false
    // show-splash opens with dontShow ticked. An unoffered stored mode falls back to 0 but keeps
    // its refresh index (2), while a refresh index of 9 or -1 is reset to 0.
    const Case cases[] = {
        {"not chosen, exact desktop", kExact, {-1, 0, false, true}, 5, 0, false},
        {"not chosen, exact 16-bit desktop", {1024, 768, 16}, {-1, 0, false, true}, 0, 0, false},
        {"not chosen, large desktop", kLarge, {-1, 0, false, true}, 4, 0, false},
        {"stored mode offered", kLarge, {3, 4, false, false}, 3, 4, true},
        {"stored mode not offered", {800, 600, 32}, {4, 2, false, true}, 0, 2, false},
        {"refresh index outside the list", kLarge, {0, 9, false, true}, 0, 0, false},
        {"negative refresh index", kLarge, {0, -1, false, true}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSplashState s = NewSplashState(c.desktop, c.stored);
        EXPECT_EQ(SelectedMode(s), c.mode);
        EXPECT_EQ(s.refreshItem, c.refreshItem);
        EXPECT_EQ(s.dontShow, c.dontShow);
        EXPECT_EQ(s.end, TSplashEnd::Open);
    }
}

// Inputs and the launcher they leave.
struct TInputCase {
    const char* name;
    std::vector<TSplashInput> inputs;
    TSplashEnd end;
    int mode, refreshItem;
    bool dontShow;
};

void ExpectOutcome(const TSplashState& s, const TInputCase& c) {
    EXPECT_EQ(s.end, c.end);
    EXPECT_EQ(SelectedMode(s), c.mode);
    EXPECT_EQ(s.refreshItem, c.refreshItem);
    EXPECT_EQ(s.dontShow, c.dontShow);
}

TEST(Splash, KeysChooseConfirmAndClose) {
    using K = TSplashKey;
    // on 1280 x 1024 the modes are 0, 1, 2, 3, 4; the stored mode 0 is selected
    const TInputCase cases[] = {
        {"Enter confirms", Keys({K::Enter}), TSplashEnd::Confirmed, 0, 0, false},
        {"Escape closes", Keys({K::Escape}), TSplashEnd::Closed, 0, 0, false},
        {"down twice picks the third mode", Keys({K::Down, K::Down, K::Enter}), TSplashEnd::Confirmed, 2, 0,
         false},
        {"the list stops at its ends", Keys({K::Up, K::Down, K::Down, K::Down, K::Down, K::Down, K::Down}),
         TSplashEnd::Open, 4, 0, false},
        {"tab reaches the refresh list in full screen", Keys({K::Tab, K::Down, K::Down, K::Down, K::Down}),
         TSplashEnd::Open, 0, 4, false},
        {"tab skips the refresh list in a window",
         Keys({K::Down, K::Down, K::Down, K::Down, K::Tab, K::Down}), TSplashEnd::Open, 4, 0, false},
        {"space ticks the check box once it has the focus", Keys({K::Space, K::Tab, K::Tab, K::Space}),
         TSplashEnd::Open, 0, 0, true},
        {"nothing changes after the end", Keys({K::Escape, K::Down, K::Enter}), TSplashEnd::Closed, 0, 0,
         false},
    };
    for (const TInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh launcher with stored mode 0 and refresh 0, selected on
        // open.
        ExpectOutcome(Feed(NewSplashState(kLarge, {0, 0, false, true}), c.inputs), c);
    }
}

TEST(Splash, MouseUsesListsCheckBoxAndButtons) {
    const TSplashState start = NewSplashState(kLarge, {0, 0, false, true});
    // Joins several click sequences into one input list, kept in order.
    auto inputs = [](std::initializer_list<std::vector<TSplashInput>> parts) {
        std::vector<TSplashInput> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // The first click on a list drops it down and the second picks a row. A click beside the open
    // list only shuts it. In windowed mode 4 clicks on the refresh list change nothing. A press on
    // one control released on another leaves the launcher open.
    const TInputCase cases[] = {
        {"a row of the mode list", inputs({Click(kSplashModeList), Click(kSplashModeList, 3)}),
         TSplashEnd::Open, 3, 0, false},
        {"a click beside the open list keeps the mode", inputs({Click(kSplashModeList), Click(kSplashExit)}),
         TSplashEnd::Open, 0, 0, false},
        {"a row of the refresh list", inputs({Click(kSplashRefreshList), Click(kSplashRefreshList, 4)}),
         TSplashEnd::Open, 0, 4, false},
        {"the refresh list is shut in a window",
         inputs({Click(kSplashModeList), Click(kSplashModeList, 4), Click(kSplashRefreshList),
                 Click(kSplashRefreshList, 4)}),
         TSplashEnd::Open, 4, 0, false},
        {"the check box", inputs({Click(kSplashCheckBox)}), TSplashEnd::Open, 0, 0, true},
        {"the check box twice", inputs({Click(kSplashCheckBox), Click(kSplashCheckBox)}), TSplashEnd::Open, 0,
         0, false},
        {"the confirm button", inputs({Click(kSplashConfirm)}), TSplashEnd::Confirmed, 0, 0, false},
        {"the exit button", inputs({Click(kSplashExit)}), TSplashEnd::Closed, 0, 0, false},
        {"pressed on confirm, released on exit",
         {Mouse(TSplashInputKind::MouseDown, 200, 390), Mouse(TSplashInputKind::MouseUp, 400, 390)},
         TSplashEnd::Open,
         0,
         0,
         false},
        {"pressed on the background, released on confirm",
         {Mouse(TSplashInputKind::MouseDown, 60, 520), Mouse(TSplashInputKind::MouseUp, 200, 390)},
         TSplashEnd::Open,
         0,
         0,
         false},
    };
    for (const TInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TSplashState s = Feed(start, c.inputs);
        ExpectOutcome(s, c);
        // Whatever the inputs, no list is left dropped down.
        EXPECT_EQ(s.open, TSplashList::None);
    }
}

TEST(Splash, ButtonsLightHintsShowAndTheBackgroundDrags) {
    TSplashState s = NewSplashState(kLarge, {2, 0, false, true});
    // (200, 390) lies on the confirm button, (400, 390) on exit, and (60, 520) on the bare
    // background.
    s = StepSplash(s, Mouse(TSplashInputKind::MouseMove, 200, 390)).state;
    EXPECT_EQ(s.hover, TSplashButton::Confirm);
    s = StepSplash(s, Mouse(TSplashInputKind::MouseDown, 200, 390)).state;
    EXPECT_EQ(s.pressed, TSplashButton::Confirm);
    // Leaving the button while pressed clears hover only; pressed is cleared by the release off
    // the button.
    s = StepSplash(s, Mouse(TSplashInputKind::MouseMove, 60, 520)).state;
    EXPECT_EQ(s.hover, TSplashButton::None);
    s = StepSplash(s, Mouse(TSplashInputKind::MouseUp, 60, 520)).state;
    EXPECT_EQ(s.pressed, TSplashButton::None);

    // entering the mode list shows the selected mode's hint, leaving it hides it
    s = StepSplash(s, Mouse(TSplashInputKind::MouseMove, 300, 270)).state;
    // The hint shown is the selected mode's (2), not the one under the pointer.
    EXPECT_EQ(s.hintMode, 2);
    EXPECT_NE(ModeHint(2).find("The border area will be black."), std::string_view::npos);
    s = StepSplash(s, Key(TSplashKey::Down)).state;
    EXPECT_EQ(s.hintMode, 2); // set on entering, as the pointer has not left
    // (300, 200) is outside the mode list, so the hint is hidden and hintMode drops to -1.
    s = StepSplash(s, Mouse(TSplashInputKind::MouseMove, 300, 200)).state;
    EXPECT_EQ(s.hintMode, -1);

    // the window follows the mouse from where the background was grabbed
    s = StepSplash(s, Mouse(TSplashInputKind::MouseDown, 60, 520)).state;
    const TSplashStep moved = StepSplash(s, Mouse(TSplashInputKind::MouseMove, 75, 510));
    // The move is the pointer's offset from the grab point: 75 - 60 = 15 and 510 - 520 = -10.
    EXPECT_EQ(moved.moveX, 15);
    EXPECT_EQ(moved.moveY, -10);
    const TSplashStep released = StepSplash(moved.state, Mouse(TSplashInputKind::MouseUp, 60, 520));
    const TSplashStep after = StepSplash(released.state, Mouse(TSplashInputKind::MouseMove, 90, 500));
    // After the release a move no longer drags, so the step reports no offset.
    EXPECT_EQ(after.moveX, 0);
    EXPECT_EQ(after.moveY, 0);
}

TEST(Splash, ChoiceOfTheConfirmedLauncher) {
    struct Case {
        const char* name;
        TDesktop desktop;
        TSplashSettings stored;
        int mode, refreshRate, depth;
        bool smallFont, showSplash;
    };
    // Refresh item 4 on kLarge gives 85 Hz, item 6 on kExact 120 and item 2 in mode 5 gives 70,
    // while item 0 gives 0. Only mode 0 runs at 32 bits. smallFont is on for modes 0, 1 and 3 on
    // kLarge and off for mode 2 and for every kExact case.
    const Case cases[] = {
        {"85 Hz", kLarge, {0, 4, false, true}, 0, 85, 32, true, true},
        {"default rate", kLarge, {1, 0, false, true}, 1, 0, 16, true, true},
        {"full screen on an exact desktop", kExact, {0, 6, false, false}, 0, 120, 32, false, false},
        {"stretched", kLarge, {3, 0, true, true}, 3, 0, 16, true, true},
        {"centred", kLarge, {2, 0, false, true}, 2, 0, 16, false, true},
        {"desktop mode", kExact, {5, 2, false, true}, 5, 70, 16, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSplashChoice choice = SplashChoice(NewSplashState(c.desktop, c.stored));
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.refreshItem, c.stored.refresh);
        EXPECT_EQ(choice.refreshRate, c.refreshRate);
        EXPECT_EQ(choice.colourDepth, c.depth);
        EXPECT_EQ(choice.smallFont, c.smallFont);
        EXPECT_EQ(choice.showSplash, c.showSplash);
        EXPECT_EQ(choice.lowVidMem, c.stored.lowVidMem);
    }
}

TEST(Splash, ConfirmedChoiceIsWrittenToTheSettingsFile) {
    // Unloading every control file first makes LoadSettings read a fresh copy from disk.
    CtlFreeAll();
    const TSettingsLoad settings = LoadSettings();
    ASSERT_TRUE(settings.error.empty());
    const TSplashSettings stored = StoredSplashSettings();
    // The shipped settings hold no chosen mode (-1) and show the launcher.
    EXPECT_EQ(stored.vidmode, -1);
    EXPECT_TRUE(stored.showSplash);

    // up to full screen, down to "85 Hz" in the refresh list, tick the box, Enter
    using K = TSplashKey;
    // The launcher opens on mode 4, and four Ups reach full-screen mode 0. Tab and four Downs pick
    // refresh item 4, Tab and Space tick the check box, and Enter confirms.
    const TSplashState s =
        Feed(NewSplashState(kLarge, stored), Keys({K::Up, K::Up, K::Up, K::Up, K::Tab, K::Down, K::Down,
                                                   K::Down, K::Down, K::Tab, K::Space, K::Enter}));
    ASSERT_EQ(s.end, TSplashEnd::Confirmed);
    // The choice is written through the handle of the settings loaded above.
    SaveSplashChoice(SplashChoice(s), settings.handle);

    // Unload and reload from the user path, so the checks read what reached the file rather than
    // what is still in memory.
    CtlFreeAll();
    const int reloaded = CtlLoad(UserPath(kSettingsFile).string());
    ASSERT_NE(reloaded, 0);
    const TSplashSettings saved = StoredSplashSettings();
    EXPECT_EQ(saved.vidmode, 0);
    EXPECT_EQ(saved.refresh, 4);
    // Ticking the box stores showSplash as false.
    EXPECT_FALSE(saved.showSplash);
    EXPECT_FALSE(saved.lowVidMem);
    EXPECT_EQ(CtlGetIntDef("duelmoor.ctl:\\Options\\SoundVolume", -1), 75); // the rest is kept
}

TEST(Splash, ScriptedKeys) {
    // Names are lowercase and comma-separated, and "esc" maps to Escape; each entry becomes a key
    // input.
    const auto keys = ParseSplashKeys("down,tab,space,up,esc,enter");
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0].key, TSplashKey::Down);
    EXPECT_EQ(keys[4].key, TSplashKey::Escape);
    EXPECT_EQ(keys[5].kind, TSplashInputKind::Key);
    EXPECT_TRUE(ParseSplashKeys("").empty());
    // Uppercase names, a trailing comma, an empty entry between commas and "return" each throw.
    for (const char* bad : {"DOWN", "down,", "down,,enter", "return"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseSplashKeys(bad), std::invalid_argument);
    }
}

TEST(SplashWindow, ShapeIsEveryPixelUnlikeTheBottomRightOne) {
    // 4 x 3: the key colour black at the bottom right, one dark grey pixel that is not it
    TBitmapImage mask(4, 3, pfXRGB);
    // The bottom-right pixel (0) is the key colour: pixels equal to it get 0, all others 1.
    // 0x010101 differs from black by one step per channel and still counts as part of the shape.
    const std::uint32_t pixels[3][4] = {
        {0, 0xFFFFFF, 0xFFFFFF, 0}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x010101}, {0, 0xFFFFFF, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<std::uint32_t*>(mask.Raw().Row(y))[x] = pixels[y][x];
    // The expected shape is row by row, one byte per pixel, 4 x 3 = 12 values.
    const std::vector<std::uint8_t> expected = {0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};
    EXPECT_EQ(SplashShapeOf(mask.Raw()), expected);
}

} // namespace
} // namespace dm
