// The console screen driven through the UI toolkit's input events: typing a
// line and pressing Enter, every kind of failure a command raises turned into a
// console line, the view following the console store, and the toggle key.
#include "screens/ConsoleScene.h"

#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/SdlInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

// The scan code the Enter key events carry; Type also packs it above the character, so the Char
// tag for Enter is 13 + 256 * 28 = 7181.
constexpr int kEnterScanCode = 28;
// SetUp subscribes with &kTestHandler and TearDown unsubscribes by the same address, so only this
// fixture's handler is removed; the value 0 is never read.
constexpr int kTestHandler = 0; // its address identifies the test's handlers

// Each test starts from an empty console store, command processor and UI, with a fresh console
// scene and a handler for the "Test" events that either fails in a chosen way or records what it
// got.
class ConsoleScreen : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        ConsoleReset();
        CmdReset();
        UIReset();
        UIRegisterInput();
        console_ = std::make_unique<TConsoleScene>();
        EventSubscribe(
            "Test", &kTestHandler,
            [this](std::string_view name, std::int32_t tag) {
                // Drops the five characters "Test" plus the backslash, so "Test\\Fails" gives
                // "Fails" and "Test\\Ok" gives "Ok".
                const std::string what(name.substr(5));
                if (what == "Fails") throw EError("handler failed");
                if (what == "Std") throw std::runtime_error("plain failure");
                if (what == "Fatal") throw EFatalError("cannot go on");
                // An int rather than an exception object, to reach the path whose console line
                // reads "Unknown error".
                if (what == "Odd") throw 42;
                // The tag follows the name: typing "SIGNAL Test\\Ok 7" records "Ok 7". The test
                // reads this right after Type without processing any queue.
                received_.push_back(what + " " + std::to_string(tag));
            },
            edDirect);
    }
    // The handler captures this, so it is unsubscribed before the fixture goes;
    // UnregisterConsoleToggle pairs with the one test that registers the toggle key.
    void TearDown() override {
        EventUnsubscribe(&kTestHandler);
        UnregisterConsoleToggle();
        console_.reset();
        UIUnregisterInput();
        UIReset();
    }
    // Types a line into the focused control and presses Enter, as the window's events would.
    void Type(std::string_view line) {
        // Through unsigned char so a byte above 0x7F gives a positive tag instead of a negative
        // one.
        for (const char c : line) EventSignal("Kbd\\Char", static_cast<unsigned char>(c));
        EventSignal("KBD\\KeyDown", kEnterScanCode);
        EventSignal("Kbd\\Char", '\r' + 256 * kEnterScanCode);
        EventSignal("KBD\\KeyUp", kEnterScanCode);
    }
    std::vector<TConsoleLine> LastLines(std::uint32_t count) const {
        std::vector<TConsoleLine> lines;
        for (std::uint32_t n = ConsoleTotal() - count + 1; n <= ConsoleTotal(); ++n)
            lines.push_back(ConsoleLine(n));
        return lines;
    }
    // FindControl runs under the UI guard; the cast gives null when the control is missing or of
    // another type, which the tests assert against.
    TUIEditBox* Input() const {
        TUIGuard guard;
        return dynamic_cast<TUIEditBox*>(FindControl("console\\input"));
    }
    TUIScrollBar* Scroll() const {
        TUIGuard guard;
        return dynamic_cast<TUIScrollBar*>(FindControl("console\\scroll"));
    }

    // Stays at 1000 until a test advances it, so ProcessScene sees the same times every run.
    TManualClock clock_{1000};
    std::unique_ptr<TConsoleScene> console_;
    std::vector<std::string> received_;
};

TEST_F(ConsoleScreen, IsAFrozenWindowAboveEveryScreenUntilShown) {
    EXPECT_EQ(console_->Name(), "CONSOLE");
    EXPECT_EQ(console_->status, ssFrozen);
    EXPECT_EQ(console_->frequency, 12);
    EXPECT_EQ(console_->zOrder, 0xFF0000);
    console_->SetStatus(ssActive);
    TUIGuard guard;
    auto* window = dynamic_cast<TUIWindow*>(console_->Root());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->name, "Console");
    EXPECT_EQ(window->caption, "Console");
    EXPECT_EQ(window->color, 0x80202020u);
    EXPECT_TRUE(window->movable);
    const TUIControl* area = FindControl("ConsoleMain");
    ASSERT_NE(area, nullptr);
    // These sizes recur below: 462 is the visible height the scroll test subtracts.
    EXPECT_EQ(area->width, 382);
    EXPECT_EQ(area->height, 462);
    ASSERT_NE(Input(), nullptr);
    EXPECT_EQ(Input()->color, 0xFFE0FFD0u);
    EXPECT_EQ(UI().focused, Input()) << "the input line has the focus once shown";
    ASSERT_NE(Scroll(), nullptr);
    EXPECT_EQ(Scroll()->linked, area);
}

TEST_F(ConsoleScreen, EveryErrorOfATypedLineBecomesAConsoleLine) {
    console_->SetStatus(ssActive);
    // Only the start of each error is pinned, because text after it, such as the reason after " -
    // " for a missing file, is not fixed here.
    const auto startsWith = [](std::string_view prefix) {
        return [prefix](const std::string& text) { return text.starts_with(prefix); };
    };
    struct TCase {
        const char* typed;
        std::function<bool(const std::string&)> error;
    };
    const TCase cases[] = {
        {"RUN missing.txt", startsWith("error executing file script missing.txt - ")},
        {".width?", startsWith("No object for property ")},
        {"SIGNAL Test\\Fails", startsWith("handler failed")},
        {"SIGNAL Test\\Std", startsWith("plain failure")},
        {"SIGNAL Test\\Fatal", startsWith("cannot go on")},
        {"SIGNAL Test\\Odd", startsWith("Unknown error")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every kind of throw, including the int, must be caught by the console and end up as a
        // line instead of leaving Type.
        EXPECT_NO_THROW(Type(c.typed));
        // Each typed line leaves exactly two new lines: its echo, then the error.
        const std::vector<TConsoleLine> lines = LastLines(2);
        EXPECT_EQ(lines[0], (TConsoleLine{c.typed, kAttrCmdEcho}));
        EXPECT_TRUE(c.error(lines[1].text)) << lines[1].text;
        EXPECT_EQ(lines[1].attribute, kAttrCmdError);
        EXPECT_EQ(Input()->text, "") << "the input line is cleared";
    }
    // The console still works afterwards.
    Type("SIGNAL Test\\Ok 7");
    EXPECT_EQ(received_, std::vector<std::string>{"Ok 7"});
    EXPECT_EQ(LastLines(1)[0], (TConsoleLine{"SIGNAL Test\\Ok 7", kAttrCmdEcho}));
    Type("nonsense");
    EXPECT_EQ(LastLines(1)[0], (TConsoleLine{"Unknown command - nonsense", kAttrCmdError}));
}

// Each held line takes 16 pixels, so with 100 held the scroll maximum is 1600 and the value 1600 -
// 462 = 1138 shows the bottom of the store.
TEST_F(ConsoleScreen, TheViewJumpsToTheNewestLinesWhenTheStoreGrows) {
    for (int i = 0; i < 100; ++i) ConsolePut("line " + std::to_string(i), false, 0);
    console_->SetStatus(ssActive);
    const int held = static_cast<int>(ConsoleHeld());
    {
        TUIGuard guard;
        EXPECT_EQ(Scroll()->max, 16 * held);
        EXPECT_EQ(Scroll()->value, 16 * held - 462);
        EXPECT_EQ(FindControl("ConsoleMain")->scrollY, 16 * held - 462);
        Scroll()->SetValue(0, false); // the reader scrolls up
    }
    // Advancing the clock before ProcessScene lets the scene run its update; without a new line it
    // must keep the reader's position.
    clock_.Advance(100);
    console_->ProcessScene();
    {
        TUIGuard guard;
        EXPECT_EQ(Scroll()->value, 0) << "no new message: the view stays";
    }
    // One more line grows the store, and the next update moves the view to the bottom again.
    ConsolePut("news", false, 0);
    clock_.Advance(100);
    console_->ProcessScene();
    TUIGuard guard;
    EXPECT_EQ(Scroll()->max, 16 * static_cast<int>(ConsoleHeld()));
    EXPECT_EQ(Scroll()->value, Scroll()->max - 462);
}

// The tag holds the key in its low 16 bits and the modifiers times 65536. Starting frozen, Win
// with the grave key shows the console; the grave key alone or Win with another key changes
// nothing; an extra Shift still toggles, hiding it; Win with grave shows it again.
TEST_F(ConsoleScreen, TheWindowsKeyWithTheKeyLeftOf1TogglesIt) {
    RegisterConsoleToggle(*console_);
    struct TStep {
        std::int32_t tag;
        std::uint8_t status;
    };
    for (const TStep s :
         {TStep{dikGrave + 65536 * kmWin, ssActive}, TStep{dikGrave, ssActive},
          TStep{0x02 + 65536 * kmWin, ssActive}, TStep{dikGrave + 65536 * (kmWin | kmShift), ssFrozen},
          TStep{dikGrave + 65536 * kmWin, ssActive}}) {
        EventSignal("KBD\\KeyDown", s.tag);
        EXPECT_EQ(console_->status, s.status) << std::hex << s.tag;
    }
}

} // namespace
} // namespace dm
