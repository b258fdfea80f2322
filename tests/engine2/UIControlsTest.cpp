// The UI toolkit driven the way the game object drives it: mouse, key and
// character events on a virtual clock, with every event the controls raise
// recorded in order (and checked to arrive outside the UI section).
#include "engine/GameInput.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/SdlInput.h"

#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace dm {
namespace {

using testing::ElementsAre;
using Events = std::vector<std::pair<std::string, std::int32_t>>;

// Scan codes as KBD key events carry them, which differ from the key codes hot keys are stored
// under: AddHotKey(ok, 'F', ...) below fires on kF, 33.
enum : int {
    kTab = 15,
    kEnter = 28,
    kSpace = 57,
    kBackspace = 14,
    kC = 46,
    kV = 47,
    kF = 33,
    kInsert = 210,
    kDelete = 211,
    kHome = 199,
    kLeft = 203,
    kRight = 205,
    kEnd = 207,
};

// Drives the UI only through signalled events and the virtual clock, records UI and mouse update
// events with their tags, and routes the clipboard to a member string.
class UIControls : public testing::Test {
protected:
    void SetUp() override {
        EventReset();
        UIReset();
        UIRegisterInput();
        // Only events under these two names are recorded, so Take sees the UI's own events and
        // mouse position updates but not the input events the tests send.
        for (const char* name : {"UI", "Mouse\\UpdatePos"})
            EventSubscribe(
                name, this,
                [this](std::string_view n, std::int32_t tag) {
                    if (UILock().HeldByMe()) underLock_ = true;
                    events_.emplace_back(std::string(n), tag);
                },
                edDirect);
        // The clipboard hooks are installed under the section; copy and paste then read and write
        // clipboard_.
        TUIGuard guard;
        UI().getClipboard = [this] { return clipboard_; };
        UI().setClipboard = [this](std::string_view text) { clipboard_ = text; };
    }
    void TearDown() override {
        EXPECT_FALSE(underLock_) << "an event was delivered under the UI section";
        UIReset();
        EventReset();
    }

    // Events since the last call.
    Events Take() { return std::exchange(events_, {}); }
    // Only the events whose name contains part.
    Events Take(std::string_view part) {
        // The whole record is cleared, not only the matching events, so events left out by the
        // filter are lost.
        Events picked;
        for (auto& e : Take())
            if (e.first.find(part) != std::string::npos) picked.push_back(e);
        return picked;
    }

    static void Move(int x, int y) { EventSignal("Mouse\\Move", MouseTag(x, y)); }
    static void Button(bool down, int flags = 1) {
        // The tag is indexed straight into the names: 1 gives Left, 2 Right and 4 Middle.
        static constexpr const char* kNames[] = {"", "Left", "Right", "", "Middle"};
        EventSignal(std::string(down ? "Mouse\\BtnDown\\" : "Mouse\\BtnUp\\") + kNames[flags], flags);
    }
    static void Click(int x, int y) {
        Move(x, y);
        Button(true);
        Button(false);
    }
    // Each key is sent down and up with the same tag, so hot keys and edit keys see a complete
    // press.
    static void Key(int scanCode, int shift = 0) {
        EventSignal("KBD\\KeyDown", KeyTag(scanCode, shift));
        EventSignal("KBD\\KeyUp", KeyTag(scanCode, shift));
    }
    static void Type(std::string_view text) {
        // Each character goes through unsigned char so bytes above 127 reach the tag as positive
        // values.
        for (const char c : text) EventSignal("Kbd\\Char", CharTag(static_cast<unsigned char>(c), 0));
    }
    // One frame of the scene: upkeep, timers, hints.
    void Frame(std::int64_t ms) {
        // The clock moves first, then upkeep, then timers with the elapsed milliseconds, then
        // hints over the span from before to now, so a hint due exactly at the new time is shown
        // in this frame.
        const std::int64_t before = clock_.Now();
        clock_.Advance(ms);
        UIFrameUpkeep();
        UIProcessTimers(ms);
        UIProcessHints(before, clock_.Now());
    }
    static TUIControl* Root(std::string_view name, int x = 0, int y = 0, int w = 400, int h = 300) {
        // The name is set after creation and under the section, since it is not a constructor
        // argument.
        TUIControl* root = UICreate<TUIControl>(nullptr, x, y, w, h);
        TUIGuard guard;
        root->name = name;
        return root;
    }

    // The UI reads this clock, so debounce, hint delays and timers only advance when a test calls
    // Advance or Frame.
    TManualClock clock_{10000};
    Events events_;
    bool underLock_ = false;
    // Read and written by the clipboard hooks; cleared by the edit key cases before each case
    // runs.
    std::string clipboard_;
};

TEST_F(UIControls, TheTopmostEnabledControlGetsTheMouse) {
    // Two overlapping windows: the one with the higher order wins although created first.
    TUIWindow* front = UICreate<TUIWindow>(nullptr, 0, 0, 100, 100, false, "front", "", 1);
    TUIWindow* back = UICreate<TUIWindow>(nullptr, 0, 0, 100, 100, false, "back", "", 1);
    // back gets order 50 and still loses to front, so front's own order must be the higher one.
    back->order = 50;
    EXPECT_EQ(FindControlAt(50, 50).first, front);

    // A disabled control on top is not hovered; the one beneath in a lower root is.
    TUIControl* lower = Root("lower");
    // lower is created last at order 0; with front disabled and back hidden it is the only control
    // left under the point.
    lower->order = 0;
    front->enabled = false;
    back->visible = false;
    Move(50, 50);
    EXPECT_EQ(UI().hover, lower);

    // Many overlapping children under one point are all considered.
    TUIControl* crowd = Root("crowd");
    crowd->order = 500;
    // Forty children under one point make sure the search looks at all of them, not only the first
    // few.
    for (int i = 0; i < 40; ++i) UICreate<TUIImage>(crowd, 0, 0, 100, 100, "img" + std::to_string(i));
    // Child 7 is neither first nor last, yet its order of 900 wins over its 39 siblings.
    crowd->Children()[7]->order = 900;
    EXPECT_EQ(FindControlAt(10, 10).first, crowd->Children()[7].get());

    // While a modal control is set only its tree answers.
    UI().modal = lower;
    EXPECT_EQ(FindControlAt(10, 10).first, lower);
}

TEST_F(UIControls, HoverChangesRaiseOverOutAndCursorEventsInOrder) {
    TUIControl* root = Root("screen");
    TUIButton* ok = UICreate<TUIButton>(root, 10, 10, 50, 20, "ok", "OK", 1);
    TUILabel* text = UICreate<TUILabel>(root, 100, 10, 50, 20, "text", "hello", 0xFFFFFFFF, 1);
    // The OK button has cursor 2 and the label keeps 0, so the cursor events below appear only
    // when the cursor changes: entering and leaving the button, but not moving from the label to
    // the screen.
    ok->cursor = 2;
    Move(20, 15);
    Move(110, 15);
    Move(300, 200);
    // On each change the events come in a fixed order: the button's own event, the old cursor
    // switched off and the new one on, each tagged with its cursor number, then mouse-out of the
    // old control and mouse-over of the new.
    EXPECT_THAT(Take(), ElementsAre(std::pair{"UI\\onButtonOver\\ok", 0}, //
                                    std::pair{"UI\\Cursor\\OFF", 0},      //
                                    std::pair{"UI\\Cursor\\ON", 2},       //
                                    std::pair{"UI\\onMouseOut\\TUIControl\\screen", 0},
                                    std::pair{"UI\\onMouseOver\\TUIButton\\ok", 0}, //
                                    std::pair{"UI\\onButtonOut\\ok", 0},            //
                                    std::pair{"UI\\Cursor\\OFF", 2},                //
                                    std::pair{"UI\\Cursor\\ON", 0},                 //
                                    std::pair{"UI\\onMouseOut\\TUIButton\\ok", 0},  //
                                    std::pair{"UI\\onMouseOver\\TUILabel\\text", 0},
                                    std::pair{"UI\\onMouseOut\\TUILabel\\text", 0},
                                    std::pair{"UI\\onMouseOver\\TUIControl\\screen", 0}));
    EXPECT_EQ(UI().hover, root);
    (void)text;
}

TEST_F(UIControls, NormalButtonClicksOncePer50msAndSpringsBackAfterAKey) {
    TUIControl* root = Root("screen");
    TUIButton* ok = UICreate<TUIButton>(root, 10, 10, 50, 20, "ok", "OK", 1);
    Click(20, 15);
    EXPECT_THAT(Take("\\ok"),
                ElementsAre(std::pair{"UI\\onButtonOver\\ok", 0},
                            std::pair{"UI\\onMouseOver\\TUIButton\\ok", 0},
                            std::pair{"UI\\onButtonDown\\ok", 0}, std::pair{"UI\\ok\\Click", 1},
                            std::pair{"UI\\onButtonClick\\ok", 0}, std::pair{"UI\\onButtonUp\\ok", 0}));
    // 49 ms after the first click the second is dropped entirely, both the click event and
    // onButtonClick.
    clock_.Advance(49);
    Click(20, 15);
    EXPECT_THAT(Take("Click"), ElementsAre());
    // Now 50 ms after the first accepted click, so the dropped click did not restart the interval,
    // and both click events are raised.
    clock_.Advance(1);
    Click(20, 15);
    EXPECT_EQ(Take("Click").size(), 2u);

    // Pressed, then moved off: released without a click.
    clock_.Advance(100);
    // The mouse is still over the button from the last click, so the press lands on it.
    Button(true);
    Move(300, 200);
    Button(false);
    EXPECT_FALSE(ok->pressed);
    EXPECT_THAT(Take("Click"), ElementsAre());

    // A hot key presses it, clicks, and the 150 ms timer lets it go.
    UI().modal = root;
    AddHotKey(ok, 'F', 0);
    Key(kF);
    EXPECT_TRUE(ok->pressed);
    // At 149 ms the button is still down; the release comes at 150.
    Frame(149);
    EXPECT_TRUE(ok->pressed);
    Frame(1);
    EXPECT_FALSE(ok->pressed);
    EXPECT_THAT(Take("\\ok"),
                ElementsAre(std::pair{"UI\\onButtonDown\\ok", 0}, std::pair{"UI\\ok\\Click", 1},
                            std::pair{"UI\\onButtonClick\\ok", 0}, std::pair{"UI\\onButtonUp\\ok", 0}));
}

TEST_F(UIControls, SwitchButtonsOfAGroupKeepExactlyOnePressed) {
    TUIControl* root = Root("screen");
    std::vector<TUIButton*> tabs;
    for (int i = 0; i < 3; ++i) {
        tabs.push_back(UICreate<TUIButton>(root, 10 + 60 * i, 10, 50, 20, "tab" + std::to_string(i), "", 1));
        tabs.back()->btnStyle = bsSwitch;
        tabs.back()->group = 5;
    }
    TUIButton* toggle = UICreate<TUIButton>(root, 10, 100, 50, 20, "toggle", "", 1);
    toggle->btnStyle = bsSwitch;
    const auto pressed = [&] {
        std::vector<bool> p;
        for (const TUIButton* b : tabs) p.push_back(b->pressed);
        return p;
    };
    // x 75 is inside the second tab, which spans 70 to 120.
    Click(75, 15);
    EXPECT_THAT(pressed(), ElementsAre(false, true, false));
    Click(15, 15);
    EXPECT_THAT(pressed(), ElementsAre(true, false, false));
    // Clicking the pressed tab again keeps it pressed but still raises a click.
    Click(15, 15);
    EXPECT_THAT(pressed(), ElementsAre(true, false, false));
    EXPECT_THAT(Take("Click"), ElementsAre(std::pair{"UI\\tab1\\Click", 1}, std::pair{"UI\\tab0\\Click", 1},
                                           std::pair{"UI\\tab0\\Click", 1}));
    // The two clicks come with no clock advance and both count, so switch buttons are not held
    // back by the 50 ms debounce; toggle is in group 0 and flips on each click.
    Click(15, 105);
    Click(15, 105);
    // The click tag is the new pressed state, 1 then 0.
    EXPECT_THAT(Take("toggle"),
                ElementsAre(std::pair{"UI\\onButtonOver\\toggle", 0},
                            std::pair{"UI\\onMouseOver\\TUIButton\\toggle", 0},
                            std::pair{"UI\\onButtonSwitch\\toggle", 0}, std::pair{"UI\\toggle\\Click", 1},
                            std::pair{"UI\\toggle\\Click", 0}));
}

TEST_F(UIControls, TabWrapsAndAWindowGivesBackItsLastFocus) {
    TUIControl* root = Root("screen");
    TUIEditBox* first = UICreate<TUIEditBox>(root, 0, 0, 100, 20, "first", 1, 0xFFFFFFFF);
    TUIEditBox* second = UICreate<TUIEditBox>(root, 0, 30, 100, 20, "second", 1, 0xFFFFFFFF);
    TUIEditBox* hidden = UICreate<TUIEditBox>(root, 0, 60, 100, 20, "hidden", 1, 0xFFFFFFFF);
    hidden->visible = false;
    for (TUIEditBox* box : {first, second, hidden}) box->signals = sgAll;
    // signals is set only after this, so the initial focus raises no event.
    EXPECT_EQ(UI().focused, first); // the first focusable box takes the focus at once
    // Tab skips the hidden box, so from second it wraps back to first.
    Key(kTab);
    EXPECT_EQ(UI().focused, second);
    Key(kTab);
    EXPECT_EQ(UI().focused, first);
    // Each change raises the loser's event with tag 0 before the winner's with tag 1.
    EXPECT_THAT(Take("Focus"),
                ElementsAre(std::pair{"UI\\first\\Focus", 0}, std::pair{"UI\\second\\Focus", 1},
                            std::pair{"UI\\second\\Focus", 0}, std::pair{"UI\\first\\Focus", 1}));

    TUIWindow* dialog = UICreate<TUIWindow>(nullptr, 200, 0, 100, 100, false, "dialog", "", 1);
    TUIEditBox* a = UICreate<TUIEditBox>(dialog, 0, 0, 50, 20, "a", 1, 0xFFFFFFFF);
    TUIEditBox* b = UICreate<TUIEditBox>(dialog, 0, 30, 50, 20, "b", 1, 0xFFFFFFFF);
    // The window remembers which child last had the focus; with none yet, the first focusable
    // child gets it.
    dialog->SetFocus();
    EXPECT_EQ(UI().focused, a); // no last focus yet: the first focusable child
    EXPECT_EQ(UI().currentWindow, dialog);
    b->SetFocus();
    // Focus outside the dialog clears the current window.
    first->SetFocus();
    EXPECT_EQ(UI().currentWindow, nullptr);
    {
        // SetFocus is called with the section already held, and must work as well as the unguarded
        // calls.
        TUIGuard guard;
        dialog->SetFocus();
    }
    EXPECT_EQ(UI().focused, b);

    // A modal control elsewhere takes the focus away at the next frame.
    UI().modal = root;
    Frame(10);
    EXPECT_EQ(UI().focused, nullptr);
    // A plain root at the origin takes the screen's size.
    EXPECT_EQ(std::pair(root->width, root->height), std::pair(UI().screenWidth, UI().screenHeight));
}

TEST_F(UIControls, ClicksPlaceTheEditCursorDeactivationDropsTheFocusAndTheDesignerDrags) {
    TUIControl* root = Root("screen");
    TUIEditBox* box = UICreate<TUIEditBox>(root, 50, 40, 100, 20, "box", 1, 0xFFFFFFFF);
    box->text = "hello";
    box->SetFocus();
    // The click is 30 px right of the box's left edge at 50, so clickX is 30.
    Click(80, 45);
    EXPECT_EQ(box->clickX, 30);
    EXPECT_EQ(box->selLength, 0);
    EXPECT_TRUE(box->mouseSelecting);
    // Still set after the button went up; the move outside the box ends it.
    Move(300, 200);
    EXPECT_FALSE(box->mouseSelecting);

    // A disabled parent keeps keys and characters from the focused box.
    root->enabled = false;
    Type("x");
    Key(kBackspace);
    EXPECT_EQ(box->text, "hello");
    root->enabled = true;
    // Deactivating the application window drops the focus, so the next typed character goes
    // nowhere.
    EventSignal("Engine\\ActivateWnd", 0);
    EXPECT_EQ(UI().focused, nullptr);
    Type("x");
    EXPECT_EQ(box->text, "hello");

    // In designer mode the right button drags the control under the mouse.
    UI().designer = true;
    Move(60, 45);
    Button(true, 2);
    Move(70, 50);
    Button(false, 2);
    Move(100, 100);
    // The right-button press at 60,45 and release at 70,50 move the box by +10 and +5 from 50,40;
    // the move after the release changes nothing.
    EXPECT_EQ(std::pair(box->x, box->y), std::pair(60, 45));
}

TEST_F(UIControls, HotKeysFireOnlyInsideTheModalTree) {
    TUIControl* root = Root("screen");
    TUIButton* ok = UICreate<TUIButton>(root, 0, 0, 50, 20, "ok", "", 1);
    TUIControl* other = Root("other");
    TUIButton* elsewhere = UICreate<TUIButton>(other, 0, 0, 50, 20, "elsewhere", "", 1);
    // Hot keys are given as key codes ('F') and fire on the scan code kF.
    AddHotKey(ok, 'F', kmCtrl);
    AddHotKey(ok, 'F', kmCtrl); // the same entry once
    AddHotKey(elsewhere, 'F', 0);
    struct Case {
        TUIControl* modal;
        int shift;
        bool enabled;
        bool fires;
    };
    // The second row fires because the binding's Ctrl is contained in Ctrl+Shift; a bare Shift or
    // no shift state does not contain it.
    const Case cases[] = {
        {root, kmCtrl, true, true},
        {root, kmCtrl | kmShift, true, true}, // a non-zero shift state contained in the current one
        {root, 0, true, false},
        {root, kmShift, true, false},
        {root, kmCtrl, false, false}, // the chain to the modal control is disabled
        {nullptr, kmCtrl, true, false},
        {other, kmCtrl, true, false},
    };
    for (const Case& c : cases) {
        UI().modal = c.modal;
        ok->enabled = c.enabled;
        // A second between presses keeps the button's 50 ms debounce from hiding a click.
        clock_.Advance(1000);
        Key(kF, c.shift);
        EXPECT_EQ(Take("\\ok\\Click").size(), c.fires ? 1u : 0u) << c.shift << " " << c.enabled;
    }
    // A key of 0 removes all of the control's bindings, both Ctrl+F entries included.
    RemoveHotKey(ok, 0, 0);
    UI().modal = root;
    Key(kF, kmCtrl);
    EXPECT_THAT(Take("\\ok\\Click"), ElementsAre());
}

TEST_F(UIControls, HintsShowAfterTheirDelayThenQuicklyForFiveSeconds) {
    TUIControl* root = Root("screen");
    TUIButton* ok = UICreate<TUIButton>(root, 10, 10, 50, 20, "ok", "", 1);
    TUIButton* cancel = UICreate<TUIButton>(root, 100, 10, 50, 20, "cancel", "", 1);
    ok->hint = "Accept";
    cancel->hint = "Go back";
    cancel->hintDuration = 400;
    // ok keeps its own hint delay, which the two frames below place at 1000 ms.
    Move(20, 15);
    Frame(999);
    EXPECT_EQ(UI().hint, nullptr);
    // The hint control is parented to the root of the hovered control, and the rectangle it stays
    // within is the button's global rectangle.
    Frame(1);
    ASSERT_NE(UI().hint, nullptr);
    EXPECT_EQ(UI().hint->text, "Accept");
    EXPECT_EQ(UI().hint->Parent(), root);
    EXPECT_EQ(UI().hintStay, ok->GetGlobalRect());
    EXPECT_THAT(Take("onHint"), ElementsAre(std::pair{"UI\\onHint\\TUIButton\\ok", 0}));

    // Leaving the stay rectangle hides it; the next control's hint comes after 250 ms.
    Move(110, 15);
    // Leaving the stay rectangle makes the shown hint transparent, not destroyed, so its old text
    // can still be read.
    EXPECT_EQ(UI().hint->transpMode, tmTransparent);
    Frame(249);
    EXPECT_EQ(UI().hint->text, "Accept");
    Frame(1);
    EXPECT_EQ(UI().hint->text, "Go back");
    // cancel's duration of 400 ms counts from when its hint appeared: opaque at 399, transparent
    // at 400.
    Frame(399);
    EXPECT_EQ(UI().hint->transpMode, tmOpaque);
    Frame(1);
    EXPECT_EQ(UI().hint->transpMode, tmTransparent); // its duration ran out

    // Past the quick span the full delay applies again.
    Frame(5000);
    // Back over ok after 5 s, 250 ms is no longer enough, and the old text stays.
    Move(20, 15);
    Frame(250);
    EXPECT_EQ(UI().hint->text, "Go back");

    // A middle press names the control under the mouse.
    Button(true, 4);
    // The middle button shows the name of the control under the mouse for 5000 ms.
    EXPECT_EQ(UI().hint->text, "ok");
    EXPECT_EQ(UI().hint->timer, 5000);
    Move(390, 290);
    Button(true, 4);
    EXPECT_EQ(UI().hint->text, "screen");
    // With nothing under the mouse the hint says so and lasts only 500 ms.
    Move(1000, 1000); // over nothing
    Button(true, 4);
    EXPECT_EQ(UI().hint->text, "No item available");
    EXPECT_EQ(UI().hint->timer, 500);
}

// selStart counts from 1 while the cursor counts from 0: Shift+Left twice from the end of "hello"
// leaves the cursor at 3 and selects from 4 for 2, the "lo".
struct EditCase {
    const char* what;
    std::string start;
    std::vector<std::pair<int, int>> keys; // scan code, shift
    std::string text;
    int cursor;
    int selStart, selLength;
    std::string clipboard;
};

TEST_F(UIControls, EditBoxKeysEditTheText) {
    // \1 and \2 bound an inline item, which the cursor and backspace treat as one step: from
    // position 1 after the "a", Right jumps the 5 bytes of the item to 6, and Backspace removes
    // all 5.
    const std::string item = std::string("a\1pic\2b");
    // Shift state 1 is Shift and 2 is Ctrl in these rows: Ctrl+Left and Ctrl+Right move by a word,
    // Shift+Delete cuts, and Ctrl+C and Ctrl+Insert copy.
    const EditCase cases[] = {
        {"home, right twice", "hello", {{kHome, 0}, {kRight, 0}, {kRight, 0}}, "hello", 2, 1, 0, ""},
        {"shift-left selects back", "hello", {{kEnd, 0}, {kLeft, 1}, {kLeft, 1}}, "hello", 3, 4, 2, ""},
        {"shift-home then shift-right shrinks",
         "hello",
         {{kEnd, 0}, {kHome, 1}, {kRight, 1}},
         "hello",
         1,
         2,
         4,
         ""},
        {"ctrl-left a word", "one two", {{kEnd, 0}, {kLeft, 2}}, "one two", 4, 1, 0, ""},
        {"ctrl-right a word", "one two", {{kHome, 0}, {kRight, 2}}, "one two", 4, 1, 0, ""},
        {"backspace", "hello", {{kEnd, 0}, {kBackspace, 0}}, "hell", 4, 1, 0, ""},
        {"backspace a selection",
         "hello",
         {{kEnd, 0}, {kLeft, 1}, {kLeft, 1}, {kBackspace, 0}},
         "hel",
         3,
         4,
         0,
         ""},
        {"delete", "hello", {{kHome, 0}, {kDelete, 0}}, "ello", 0, 1, 0, ""},
        {"shift-delete cuts", "hello", {{kHome, 0}, {kEnd, 1}, {kDelete, 1}}, "", 0, 1, 0, "hello"},
        {"ctrl-c copies", "hello", {{kHome, 0}, {kRight, 1}, {kRight, 1}, {kC, 2}}, "hello", 2, 1, 2, "he"},
        {"ctrl-insert copies", "hello", {{kEnd, 0}, {kLeft, 1}, {kInsert, 2}}, "hello", 4, 5, 1, "o"},
        {"an inline item is one step", item, {{kHome, 0}, {kRight, 0}, {kRight, 0}}, item, 6, 1, 0, ""},
        {"and one backspace",
         item,
         {{kHome, 0}, {kRight, 0}, {kRight, 0}, {kBackspace, 0}},
         "ab",
         1,
         1,
         0,
         ""},
    };
    TUIControl* root = Root("screen");
    for (const EditCase& c : cases) {
        // Each case gets a fresh box, focused and later destroyed, so no cursor or selection
        // carries over; the clipboard is cleared so only the case's own copy shows.
        TUIEditBox* box = UICreate<TUIEditBox>(root, 0, 0, 100, 20, "box", 1, 0xFFFFFFFF);
        box->text = c.start;
        box->SetFocus();
        clipboard_.clear();
        for (const auto& [key, shift] : c.keys) Key(key, shift);
        EXPECT_EQ(box->text, c.text) << c.what;
        EXPECT_EQ(box->cursorPos, c.cursor) << c.what;
        EXPECT_EQ(std::pair(box->selStart, box->selLength), std::pair(c.selStart, c.selLength)) << c.what;
        EXPECT_EQ(clipboard_, c.clipboard) << c.what;
        UIDestroy(box);
    }
}

TEST_F(UIControls, EditBoxTypingPastingAndItsEvents) {
    TUIControl* root = Root("screen");
    TUIEditBox* box = UICreate<TUIEditBox>(root, 0, 0, 100, 20, "name", 1, 0xFFFFFFFF);
    box->maxLength = 10;
    box->signals = sgAll;
    // Ten characters fill the box to its maxLength of 10.
    Type("0123456789");
    Take();
    // The refused character still raises the Char event, its tag the character, and changed,
    // although the text stays the same.
    Type("X"); // full: refused, yet changed is raised
    EXPECT_EQ(box->text, "0123456789");
    EXPECT_THAT(Take(), ElementsAre(std::pair{"UI\\name\\Char", 'X'}, std::pair{"UI\\name\\changed", 0}));
    // Carriage return and escape typed as characters raise Enter and Escape.
    Type("\r\x1b");
    EXPECT_THAT(Take("name\\E"),
                ElementsAre(std::pair{"UI\\name\\Enter", 0}, std::pair{"UI\\name\\Escape", 0}));

    // A typed character replaces the selection.
    Key(kEnd);
    // Two Shift+Left presses from the end select "89", which the typed a replaces.
    Key(kLeft, kmShift);
    Key(kLeft, kmShift);
    Type("a");
    EXPECT_EQ(box->text, "01234567a");

    // Pasted text loses control characters, replaces the selection, is cut to the
    // maximum length and becomes the selection.
    box->maxLength = 240;
    // Home then Shift+Right selects the leading "0".
    Key(kHome);
    Key(kRight, kmShift);
    // The control bytes are dropped, so "xyz" is what replaces the selected "0"; it becomes the
    // selection, start 1 and length 3, with the cursor after it at 3.
    clipboard_ = "x\1y\2\tz\x7f";
    Key(kV, kmCtrl);
    EXPECT_EQ(box->text, "xyz1234567a");
    EXPECT_EQ(std::pair(box->selStart, box->selLength), std::pair(1, 3));
    EXPECT_EQ(box->cursorPos, 3);
    EXPECT_THAT(Take("changed"), ElementsAre(std::pair{"UI\\name\\changed", 0}));
    box->text.clear();
    // Three hundred characters are cut to kPasteMax.
    clipboard_ = std::string(300, 'q');
    Key(kInsert, kmShift);
    EXPECT_EQ(box->text.size(), kPasteMax);
    // Texts longer than 120 characters are kept whole.
    Key(kEnd);
    // Thirty typed characters take the text to 230, which is kPasteMax plus 30, so kPasteMax is
    // 200.
    Type(std::string(30, 'w'));
    EXPECT_EQ(box->text.size(), 230u);

    // Focusing selects everything; a stale cursor is clamped before the next action.
    box->SetFocus();
    // Focusing selects all 230 characters from position 1.
    EXPECT_EQ(std::pair(box->selStart, box->selLength), std::pair(1, 230));
    // The cursor still points past the new two-character text; it is clamped to 2 before Left
    // moves it to 1.
    box->text = "ab";
    Key(kLeft);
    EXPECT_EQ(box->cursorPos, 1);
}

TEST_F(UIControls, ScrollBarsClampScrollSmoothlyAndDrag) {
    TUIControl* root = Root("screen");
    TUIScrollBar* bar = UICreate<TUIScrollBar>(root, 0, 0, 20, 110, "bar", 0, 100, 0);
    // With a page of 20 in the range 0 to 100 the highest value is 80, so 95 gives 80 and -5 gives
    // 0.
    bar->pageSize = 20;
    struct Case {
        int set, value;
    };
    for (const Case c : {Case{50, 50}, Case{95, 80}, Case{-5, 0}, Case{80, 80}}) {
        bar->SetValue(c.set, false);
        EXPECT_EQ(bar->value, c.value) << c.set;
    }

    // Smooth: steps shrink as the target nears and end exactly on it.
    bar->pageSize = 0;
    // Page 0 so the smooth run can end exactly on the maximum of 100.
    bar->SetValue(0, false);
    Take();
    bar->SetValue(100, true);
    // A hundred frames bound the loop in case the scrolling never stops.
    for (int i = 0; i < 100 && bar->smoothScrolling; ++i) Frame(10);
    std::vector<int> steps;
    int last = 0;
    // The Changed tags are the successive values, so their differences are the step sizes.
    for (const auto& [name, value] : Take("Changed")) {
        steps.push_back(value - last);
        last = value;
    }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(steps.front(), 10); // rnd(√100 / 2 + 0.5 + 100 / 20), ties to even
    // The steps never grow, read from the first to the last.
    EXPECT_TRUE(std::is_sorted(steps.rbegin(), steps.rend()));

    // Dragging the thumb: captured, mouse confined, value follows, released.
    bar->SetValue(0, false);
    bar->pageSize = 20;
    // y 5 is on the thumb at the top of the bar, so the press takes the thumb rather than jumping
    // along the track.
    Move(10, 5);
    Button(true);
    EXPECT_EQ(UI().captured, bar);
    EXPECT_EQ(UI().clippingMode, 1);
    // Dragging is measured from where the thumb was taken, so this first move gives no change; 50
    // px further sets the value to 50.
    Move(10, 6); // where the thumb was taken
    Move(10, 56);
    EXPECT_EQ(bar->value, 50);
    // A move far below the bar is clamped to the highest value, 80.
    Move(10, 500); // clamped into the bar
    EXPECT_EQ(bar->value, 80);
    Take();
    // Releasing frees the capture and the mouse clipping, and raises one Mouse\UpdatePos with tag
    // 0.
    Button(false);
    EXPECT_EQ(UI().captured, nullptr);
    EXPECT_EQ(UI().clippingMode, 0);
    EXPECT_THAT(Take("UpdatePos"), ElementsAre(std::pair{"Mouse\\UpdatePos", 0}));
    // The mouse left the bar while it was held there: the hover follows at once.
    {
        // The mouse is moved off the bar in state only, as if it had left during the drag.
        TUIGuard guard;
        UI().hover = bar;
        UI().mouseX = 300;
        // UISignal is called with the section held, yet the fixture's lock check passes, so the
        // event goes out only after the guard is released; the hover then moves to the control
        // under x 300.
        UISignal("Mouse\\UpdatePos", 0);
    }
    EXPECT_EQ(UI().hover, root);
    EXPECT_THAT(Take("onMouse"), ElementsAre(std::pair{"UI\\onMouseOut\\TUIScrollBar\\bar", 0},
                                             std::pair{"UI\\onMouseOver\\TUIControl\\screen", 0}));
    Move(10, 109);

    // A press on the track jumps there and starts a drag.
    Move(10, 100);
    // A press on the track at y 10 jumps the value there, giving 4, and starts a drag just as a
    // press on the thumb would.
    Move(10, 10);
    Button(true);
    EXPECT_EQ(bar->value, 4);
    EXPECT_EQ(UI().captured, bar);
    Button(false);

    // An empty range has no thumb; presses and drags change nothing and divide by nothing.
    bar->min = bar->max = 30;
    // With min equal to max the range is empty, so ThumbSpan reports no thumb.
    int from = 0, to = 0;
    EXPECT_FALSE(bar->ThumbSpan(from, to));
    Move(10, 60);
    // The press on the empty bar captures nothing, and SetValue clamps 50 to 30.
    Button(true);
    Move(10, 70);
    Button(false);
    EXPECT_EQ(UI().captured, nullptr);
    bar->SetValue(50, false);
    EXPECT_EQ(bar->value, 30);
}

TEST_F(UIControls, WindowsDragByTheCaptionAndResizeWithinLimits) {
    TUIWindow* window = UICreate<TUIWindow>(nullptr, 100, 100, 200, 100, true, "win", "Title", 1);
    // With a frame, the 200 by 100 size grows to 210 by 129.
    EXPECT_EQ(std::pair(window->width, window->height), std::pair(210, 129));
    struct Case {
        int x, y, code, cursor;
    };
    for (const Case c : {Case{50, 10, 16, 0}, Case{2, 50, 1, -2}, Case{208, 128, 12, -3}, Case{50, 2, 2, -1},
                         Case{50, 60, 32, 0}, Case{-1, 50, 0, 0}}) {
        // cursor starts at 99 so each row shows the hit test always writes it, including the 0 for
        // a point outside.
        int cursor = 99;
        EXPECT_EQ(window->FrameHitTest(c.x, c.y, cursor), c.code) << c.x << "," << c.y;
        EXPECT_EQ(cursor, c.cursor) << c.x << "," << c.y;
    }
    // A skinned window drags wherever its shape accepts the point, when it is movable.
    struct Round : TUIShape {
        // Accepts points within 10 px of the origin: 3,3 gives 18 and is accepted, 15,15 gives 450
        // and is not.
        bool Accepts(int px, int py) const override { return px * px + py * py < 100; }
    };
    for (const bool movable : {true, false}) {
        TUISkinnedWindow skinned("skin", "", movable);
        skinned.width = skinned.height = 20;
        skinned.skin = std::make_unique<Round>();
        int cursor = 0;
        // A movable skinned window treats a point its shape accepts like the caption point above,
        // code 16; otherwise it gets 32.
        EXPECT_EQ(skinned.FrameHitTest(3, 3, cursor), movable ? 16 : 32);
        // Inside the 20 by 20 window but outside the shape gives 32; beyond the width gives 0.
        EXPECT_EQ(skinned.FrameHitTest(15, 15, cursor), 32);
        EXPECT_EQ(skinned.FrameHitTest(25, 5, cursor), 0);
    }

    // 150,110 is 50,10 inside the window at 100,100, the point that hit-tests as 16.
    Move(150, 110);
    Button(true);
    Move(170, 130);
    Button(false);
    // The press and release 20 px apart on each axis move the window from 100,100 to 120,120.
    EXPECT_EQ(std::pair(window->x, window->y), std::pair(120, 120));

    // Right edge: wider, never below the minimum.
    Move(120 + 208, 180);
    // 208 px from the window's left, the same offset as the left-edge row above measured from the
    // right.
    Button(true);
    Move(120 + 208 + 40, 180);
    // 40 px to the right widens 210 to 250.
    EXPECT_EQ(window->width, 250);
    // Dragging far past the left edge stops at minWidth.
    Move(0, 180);
    EXPECT_EQ(window->width, window->minWidth);
    Button(false);
}

TEST_F(UIControls, AThrowingHandlerStillGetsEveryEventOutAndLeavesTheSectionFree) {
    TUIControl* root = Root("screen");
    UICreate<TUIButton>(root, 10, 10, 50, 20, "ok", "", 1);
    int key = 0;
    // The subscription is keyed by the address of a local, which EventUnsubscribe removes at the
    // end.
    EventSubscribe(
        "UI\\onButtonOver", &key,
        [](std::string_view, std::int32_t) { throw std::runtime_error("handler failed"); }, edDirect);
    // The handler's exception reaches the caller of Move, and the UI section is released all the
    // same.
    EXPECT_THROW(Move(20, 15), std::runtime_error);
    EXPECT_FALSE(UILock().HeldByMe());
    // onMouseOver is raised after the failing onButtonOver, so the remaining events still go out
    // after the throw.
    EXPECT_EQ(Take("onMouseOver").size(), 1u); // raised after the failing one
    EventUnsubscribe(&key);
}

TEST_F(UIControls, TheWheelMovesTheLinkedScrollBarAndResizingFollowsAnchors) {
    TUIControl* root = Root("screen");
    TUIControl* list = UICreate<TUIControl>(root, 0, 0, 200, 100);
    list->name = "list";
    TUIImage* item = UICreate<TUIImage>(list, 10, 10, 50, 20, "item");
    TUIScrollBar* bar = UICreate<TUIScrollBar>(root, 200, 0, 20, 100, "bar", 0, 1000, 0);
    // The bar and list are linked both ways: the list names the bar as its vertical bar, and the
    // bar is linked to the list.
    list->vScrollBar = bar;
    bar->LinkTo(list);
    bar->wheelStep = 50;
    Move(30, 20);
    // The mouse is over the item, not the list; the scroll passes up from the item to the list,
    // whose bar moves by 120 and scrolls the list as well.
    EventSignal("Mouse\\Scroll", -240); // from the item up to the list, which has the bar
    EXPECT_EQ(bar->value, 120);
    EXPECT_EQ(list->scrollY, 120);
    EXPECT_THAT(Take("Changed"), ElementsAre(std::pair{"UI\\bar\\Changed", 120}));
    // Scrolling the list moves the bar to match.
    list->SetScroll(0, 40);
    EXPECT_EQ(bar->value, 40);

    struct Case {
        bool left, top, right, bottom;
        TUIRect rect; // after the list grows by 20 × 10
    };
    // With neither horizontal anchor set, the item keeps its distance from the right edge and
    // moves the full 20; with both it stretches, 50 to 70 wide and 20 to 30 high.
    const Case cases[] = {
        {true, true, false, false, {10, 10, 60, 30}},
        {false, true, false, false, {30, 10, 60, 30}},
        {true, true, true, true, {10, 10, 80, 40}},
        {false, false, true, true, {30, 20, 80, 40}},
    };
    for (const Case& c : cases) {
        // Item and list are put back to their sizes before each case so every case grows the list
        // from 200 by 100.
        std::tie(item->x, item->y, item->width, item->height) = std::tuple(10, 10, 50, 20);
        std::tie(list->width, list->height) = std::pair(200, 100);
        std::tie(item->anchorLeft, item->anchorTop, item->anchorRight, item->anchorBottom) =
            std::tuple(c.left, c.top, c.right, c.bottom);
        // -1 keeps the other dimension, so the two calls grow the width and then the height.
        list->Resize(220, -1);
        list->Resize(-1, 110);
        EXPECT_EQ((TUIRect{item->x, item->y, item->x + item->width, item->y + item->height}), c.rect);
    }
    // The linked bar's page follows the list's new height of 110.
    EXPECT_EQ(bar->pageSize, 110);
}

TEST_F(UIControls, InputOnOneThreadAndScreenChangesOnAnotherShareTheSection) {
    TUIControl* root = Root("screen");
    TUIButton* ok = UICreate<TUIButton>(root, 10, 10, 50, 20, "ok", "OK", 1);
    std::atomic<int> clicks = 0;
    int key = 0;
    // A screen's handler looks the button up again, as screens do.
    EventSubscribe(
        "UI\\onButtonClick\\ok", &key,
        [&](std::string_view, std::int32_t) {
            // The handler looks the button up by name while the other thread is changing it.
            if (FindControl("OK") == ok) ++clicks;
        },
        edDirect);
    // Each change is made under the section, as the screens make theirs.
    std::thread screen([&] {
        for (int i = 0; i < 2000; ++i) {
            TUIGuard guard;
            ok->caption = "OK " + std::to_string(i);
            ok->visible = i % 7 != 0;
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Advancing the clock by the debounce interval before every click keeps each click from
        // being dropped as too soon.
        clock_.Advance(kClickDebounceMs);
        // x alternates between 20 and 21 so each Move is a change of position.
        Click(20 + i % 2, 15);
        UIFrameUpkeep();
    }
    screen.join();
    // The button is hidden on every seventh pass of the other thread, so not every click can land;
    // at least one must get through.
    EXPECT_GT(clicks.load(), 0);
    EventUnsubscribe(&key);
}

TEST_F(UIControls, ADestroyedControlIsForgottenEverywhere) {
    TUIControl* root = Root("screen");
    TUIWindow* dialog = UICreate<TUIWindow>(root, 0, 0, 300, 200, false, "dialog", "", 1);
    TUIEditBox* box = UICreate<TUIEditBox>(dialog, 0, 0, 100, 20, "box", 1, 0xFFFFFFFF);
    TUIScrollBar* bar = UICreate<TUIScrollBar>(dialog, 150, 0, 20, 100, "bar", 0, 100, 0);
    TUIControl* keep = Root("keep");
    // keep refers to a bar inside the dialog, so destroying the dialog must clear a reference held
    // outside its tree.
    keep->vScrollBar = bar;
    bar->LinkTo(dialog);
    box->SetFocus();
    // 160,40 is inside the bar at 150 to 170 across and 0 to 100 down.
    Move(160, 40);
    Button(true); // captures the bar
    // The hint belongs to the dialog, so it goes with it.
    ShowHint("hello", dialog, 5, 5, 1000);
    AddHotKey(box, 'F', 0);
    root->lastFocused = box;
    UI().modal = dialog;
    ASSERT_EQ(UI().captured, bar);
    // The dialog is focused through the box, hovered, captured through the bar, modal, holds the
    // hint and a hot key, and is root's last focus, so every UI reference has something to clear.
    UIDestroy(dialog);
    const TUIModule& m = UI();
    // Each reference that pointed into the destroyed tree is read back as null.
    for (const void* ref : {static_cast<const void*>(m.focused), static_cast<const void*>(m.hover),
                            static_cast<const void*>(m.currentWindow), static_cast<const void*>(m.modal),
                            static_cast<const void*>(m.captured), static_cast<const void*>(m.hint),
                            static_cast<const void*>(keep->vScrollBar)})
        EXPECT_EQ(ref, nullptr);
    EXPECT_TRUE(m.hotKeys.empty());
    EXPECT_TRUE(root->Children().empty());
    EXPECT_EQ(root->lastFocused, nullptr);
    // The next frames and input find nothing stale.
    Frame(2000);
    // A release, a key press and the frames after the destroy reach the module with nothing left
    // to point into the freed controls.
    Move(10, 10);
    Button(false);
    Key(kF);
}

} // namespace
} // namespace dm
