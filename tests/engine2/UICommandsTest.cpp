// The UI's console commands driven through the command processor, as scripts and
// the console drive them: what they build and change, the console lines they
// print (texts exact), which error stands when several handlers fail, the
// designer drag and hot keys through real input events, and a whole dialog
// built by a script file. Every event is checked to arrive outside the UI
// section. Fixtures: tests/engine2/data/scripts.
#include "Engine2Support.h"
#include "engine/GameInput.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace dm {

// gtest finds this overload by argument-dependent lookup in the type's namespace, so failed
// comparisons of console lines show the text in quotes followed by its attribute, instead of raw
// bytes.
void PrintTo(const TConsoleLine& line, std::ostream* os) {
    *os << '"' << line.text << "\" (" << line.attribute << ')';
}

namespace {

using TLines = std::vector<TConsoleLine>;

// Builds a line as a successful query prints it, with the command-output attribute, so it can
// stand in the expected line lists below.
TConsoleLine Output(std::string text) {
    return {std::move(text), kAttrCmdOutput};
}

// The two lines of a failed command.
TLines Failure(const std::string& command, std::string error) {
    // Both lines carry kAttrCmdError, and the first repeats the command exactly as it was run, so
    // an expected failure must match the command's case and spacing letter for letter.
    return {{"This command failed: " + command, kAttrCmdError}, {std::move(error), kAttrCmdError}};
}

// A command run with a control selected ("" for none) and the console lines it puts.
struct TCommandCase {
    // Passed to Select before the command runs; an empty view becomes USE NONE.
    std::string_view selected;
    std::string command;
    TLines console;
};

// Each test starts from reset console, events, commands and UI, registers the UI's input handlers
// and console commands, records every event under UI, and owns one top-level window named Main.
class UICommands : public testing::Test {
protected:
    void SetUp() override {
        // The resets come before the registrations so that no control, command, subscription or
        // console line left by an earlier test is seen by this one.
        ConsoleReset();
        EventReset();
        CmdReset();
        UIReset();
        UIRegisterInput();
        UIRegisterCommands();
        // Data files are looked up first under the source tree's test data, which is where the
        // script test finds scripts\dialog.txt, then under a temporary user directory.
        SetRoots({test::SourcePath("tests/engine2/data"), test::TempDir() / "user"});
        // The handler records each event name in arrival order and flags any delivery made while
        // this thread still holds the UI section; TearDown fails the test on that flag.
        EventSubscribe(
            "UI", this,
            [this](std::string_view name, std::int32_t) {
                if (UILock().HeldByMe()) underLock_ = true;
                events_.emplace_back(name);
            },
            edDirect);
        // Top-level window at 50,40, 400 by 300, named and captioned Main; the tests select it
        // with USEPARENT Main before creating controls.
        window_ = UICreate<TUIWindow>(nullptr, 50, 40, 400, 300, false, "Main", "Main", 1);
    }
    // The lock flag is checked before the resets, so an event raised under the section during the
    // test body is still reported.
    void TearDown() override {
        EXPECT_FALSE(underLock_) << "an event was delivered under the UI section";
        UIReset();
        CmdReset();
        EventReset();
    }

    // Executes a command and returns the console lines it put.
    static TLines Run(std::string_view command) {
        const std::uint32_t before = ConsoleTotal();
        CmdExecute(command);
        TLines lines;
        for (std::uint32_t n = before + 1; n <= ConsoleTotal(); ++n) lines.push_back(ConsoleLine(n));
        return lines;
    }
    // Executes commands that must succeed silently.
    static void Quiet(std::initializer_list<std::string_view> commands) {
        // A command that prints anything fails the check, and the command text is streamed so the
        // failure names it.
        for (const std::string_view command : commands) EXPECT_EQ(Run(command), TLines{}) << command;
    }
    // Selects a control by name, or none for "".
    static void Select(std::string_view name) { Quiet({"USE " + std::string(name.empty() ? "NONE" : name)}); }
    // Selection goes through Quiet, so a USE that itself fails is reported as well as a wrong
    // result of the command.
    static void Check(std::span<const TCommandCase> cases) {
        for (const TCommandCase& c : cases) {
            Select(c.selected);
            EXPECT_EQ(Run(c.command), c.console) << c.command;
        }
    }
    // The value a query prints, or its failure.
    static std::string Ask(std::string_view query) {
        const TLines lines = Run(query);
        // One line is the printed value; two lines are a failure, returned as "failed: " plus the
        // error line; any other count gives "?", which matches no expected value.
        return lines.size() == 1 ? lines[0].text : lines.size() == 2 ? "failed: " + lines[1].text : "?";
    }
    template <class T>
    static T* Named(std::string_view name) {
        // The cast yields null both when no control has the name and when the control is of
        // another class.
        return dynamic_cast<T*>(FindControl(name));
    }
    static TUIControl* Selected() {
        // The pointer is read under the UI section held by TUIGuard.
        TUIGuard guard;
        return UI().selected;
    }
    // Builds Main's usual content: a button OK, a label Lbl, an edit box Ed, a scroll bar Bar.
    static void Populate() {
        // The parent chosen by USEPARENT stays after USE NONE, which is why later tests can create
        // more controls under Main with nothing selected.
        Quiet({"USEPARENT Main", "CREATE UIBUTTON OK", "CREATE UILABEL Lbl", "CREATE UIEDITBOX Ed",
               "USE NONE"});
        // Range 0 to 100 with value 0, at the right edge of Main; the $Bar.MAX? query below prints
        // the 100 as 00000064.
        UICreate<TUIScrollBar>(FindControl("Main"), 380, 0, 16, 200, "Bar", 0, 100, 0);
    }

    TUIWindow* window_ = nullptr;
    std::vector<std::string> events_;
    bool underLock_ = false;
};

TEST_F(UICommands, CreateBuildsControlsFromTheDefaults) {
    // CREATE selects the new button, so the CAPTION assignment that follows applies to it.
    Quiet({"USEPARENT Main", "CREATE UIBUTTON OK", "CAPTION=Press me"});
    auto* ok = Named<TUIButton>("OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Parent(), window_);
    EXPECT_EQ(std::tuple(ok->x, ok->y, ok->width, ok->height), std::tuple(0, 0, 100, 20));
    EXPECT_EQ(ok->caption, "Press me");
    EXPECT_EQ(ok->font, 1);
    EXPECT_EQ(Selected(), ok);

    // A second CREATE of the name, whatever the class, only selects the control.
    Quiet({"USE NONE", "CREATE UIIMAGE ok"});
    EXPECT_EQ(Selected(), ok);
    EXPECT_EQ(window_->Children().size(), 1u);

    // Naming another control leaves the current one alone.
    Quiet({"CREATE UIIMAGE Pic", "OK.X=300", "ok.y=7"});
    EXPECT_EQ(std::tuple(ok->x, ok->y), std::tuple(300, 7));
    EXPECT_EQ(Selected(), Named<TUIImage>("Pic"));

    // Keywords are taken in any case, a leading $ reads hexadecimal, so HEIGHT $10 gives 16, and a
    // quoted caption keeps its inner space.
    Quiet({"DEFAULT X 5", "DEFAULT y -3", "DEFAULT WIDTH 50", "DEFAULT HEIGHT $10",
           "DEFAULT CAPTION \"Two words\"", "DEFAULT HINTDELAY 700", "DEFAULT STYLE 2", "DEFAULT CURSOR 3",
           "DEFAULT ALIGN center", "DEFAULT COLOR 0xFF00FF00", "DEFAULT FONT 4", "DEFAULT BACKGND 7",
           "CREATE uilabel Lbl", "CREATE UIEDITBOX Ed", "CREATE UICONTROL Plain", "CREATE UIBUTTON Btn"});
    auto* label = Named<TUILabel>("Lbl");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::tuple(label->x, label->y, label->width, label->height), std::tuple(5, -3, 50, 16));
    EXPECT_EQ(label->caption, "Two words");
    EXPECT_EQ(label->color, 0xFF00FF00u);
    EXPECT_EQ(label->font, 4);
    // Align 1 comes from DEFAULT ALIGN center, and a label is transparent by class, since no
    // default set its mode.
    EXPECT_EQ(label->align, 1);
    EXPECT_EQ(label->transpMode, tmTransparent);
    EXPECT_EQ(std::tuple(label->style, label->cursor, label->hintDelay, label->hintDuration),
              std::tuple(2, 3, 700, 3000))
        << "a default hint duration of 0 keeps the control's own";
    auto* edit = Named<TUIEditBox>("Ed");
    ASSERT_NE(edit, nullptr);
    // The edit box takes the default font and colour, yet its background stays 0 although DEFAULT
    // BACKGND 7 was given.
    EXPECT_EQ(std::tuple(edit->font, edit->color, edit->background), std::tuple(4, 0xFF00FF00u, 0u));
    TUIControl* plain = FindControl("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ClassName(), "TUIControl");
    auto* button = Named<TUIButton>("Btn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(std::tuple(button->caption, button->font, button->color),
              std::tuple("Two words", 4, 0xFFC0D0D0u))
        << "a button keeps its own colour";

    // An alignment the default does not know is left; the defaults start over on registration.
    Quiet({"DEFAULT ALIGN diagonal", "CREATE UILABEL Lbl2"});
    // The result is 0, not the 1 that center gave earlier.
    EXPECT_EQ(Named<TUILabel>("Lbl2")->align, 0);
    // Re-registering the commands starts the defaults over while the controls stay, so Fresh is
    // 100 wide again rather than the 50 set by DEFAULT WIDTH.
    CmdReset();
    UIRegisterCommands();
    Quiet({"USEPARENT Main", "CREATE UIBUTTON Fresh"});
    EXPECT_EQ(Named<TUIButton>("Fresh")->width, 100);
}

TEST_F(UICommands, AParentThatIsNotFoundIsNotKept) {
    Populate();
    Quiet({"USEPARENT Main"});
    // The failed USEPARENT also drops Main as the parent, so the CREATE after it fails as if no
    // parent had ever been chosen.
    EXPECT_EQ(Run("USEPARENT Ghost"), Failure("USEPARENT Ghost", "Object not found - Ghost"));
    EXPECT_EQ(Run("CREATE UIBUTTON Stray"),
              Failure("CREATE UIBUTTON Stray",
                      "No object selected, use \"UseParent\" to select parent object first!"));
    TUIGuard guard;
    EXPECT_EQ(FindControl("Stray"), nullptr);
}

TEST_F(UICommands, FailuresPrintTheirExactTexts) {
    // Nothing has been selected yet, so even a well-formed CREATE has no parent.
    EXPECT_EQ(
        Run("CREATE UIBUTTON A"),
        Failure("CREATE UIBUTTON A", "No object selected, use \"UseParent\" to select parent object first!"));
    Populate();
    // Attribute names in errors come back upper-cased whatever was typed, STYLE takes a byte so
    // 256 is out of range, and DEFAULT's error repeats everything after the keyword, which is
    // empty for a bare DEFAULT.
    const TCommandCase cases[] = {
        {"", "CREATE UIBUTTON", Failure("CREATE UIBUTTON", "Must have 2 parameters")},
        {"", "CREATE UIBUTTON A B", Failure("CREATE UIBUTTON A B", "Must have 2 parameters")},
        {"", "CREATE UIWidget W", Failure("CREATE UIWidget W", "Unknown class - UIWidget")},
        {"", "X?", Failure("X?", "No object selected!")},
        {"OK", "FOO?", Failure("FOO?", "Invalid attribute - FOO")},
        {"Lbl", "btnstyle?", Failure("btnstyle?", "Invalid attribute - BTNSTYLE")},
        {"OK", "TEXT?", Failure("TEXT?", "Invalid attribute - TEXT")},
        {"", "X=1", Failure("X=1", "Syntax error. No object")},
        {"OK", "FOO=1", Failure("FOO=1", "Syntax error. Wrong attribute name - FOO")},
        {"Ed", "CAPTION=x", Failure("CAPTION=x", "Syntax error. Wrong attribute name - CAPTION")},
        {"OK", "X=abc", Failure("X=abc", "Syntax error. Number expected instead of \"abc\"")},
        {"OK", "STYLE=256", Failure("STYLE=256", "Syntax error. Byte expected instead of \"256\"")},
        {"OK", "A=B=C", Failure("A=B=C", "Syntax error. Must be name=value")},
        {"OK", "CAPTION=\"open", Failure("CAPTION=\"open", "Syntax error. Must be name=value")},
        {"OK", "SIGNALS=Often",
         Failure("SIGNALS=Often", "Syntax error. SendSignals type expected instead of \"Often\"")},
        {"OK", "TRANSPMODE=glass",
         Failure("TRANSPMODE=glass", "Syntax error. TranspMode type expected instead of \"glass\"")},
        {"OK", "BTNSTYLE=round",
         Failure("BTNSTYLE=round", "Syntax error. ButtonStyle type expected instead of \"round\"")},
        {"Lbl", "ALIGN=up", Failure("ALIGN=up", "Syntax error. Alignment type expected instead of \"up\"")},
        {"Lbl", "SETFOCUS", Failure("SETFOCUS", "This object can't have focus!")},
        {"OK", "OK.SETFOCUS", Failure("OK.SETFOCUS", "This object can't have focus!")},
        {"", "SETFOCUS", Failure("SETFOCUS", "No object!")},
        {"", "Ghost.SETFOCUS", Failure("Ghost.SETFOCUS", "No object!")},
        {"Ed", "EdSETFOCUS", Failure("EdSETFOCUS", "Syntax error, object not specified!")},
        {"", "SETHOTKEY ENTER", Failure("SETHOTKEY ENTER", "no object selected")},
        {"OK", "SETHOTKEY CTRL+HOME", Failure("SETHOTKEY CTRL+HOME", "Unknown key - HOME")},
        {"", "DEFAULT SIZE 5", Failure("DEFAULT SIZE 5", "Incorrect command - SIZE 5")},
        {"", "DEFAULT WIDTH wide", Failure("DEFAULT WIDTH wide", "Incorrect command - WIDTH wide")},
        {"", "DEFAULT", Failure("DEFAULT", "Incorrect command - ")},
    };
    Check(cases);
    // Failures change nothing: the button is as created.
    const auto* ok = Named<TUIButton>("OK");
    // Every failed assignment above targeted OK, so its position, style, signals, button style and
    // caption must still be the values it was created with.
    EXPECT_EQ(std::tuple(ok->x, ok->style, ok->signals, ok->btnStyle, ok->caption),
              std::tuple(0, 0, sgMajor, bsNormal, ""));
    EXPECT_TRUE(UI().hotKeys.empty());
}

// A leading $ prints eight hexadecimal digits, a leading % prints 32 bits in groups of eight, and
// a plain query prints signed decimal, so the colour 0xFFC0D0D0 comes out negative.
TEST_F(UICommands, QueriesPrintEveryKindOfValue) {
    Populate();
    // Lbl's alignment is changed first so the Lbl.ALIGN? query below prints a value that differs
    // from the default.
    Quiet({"USE Lbl", "ALIGN=Justify", "USE OK"});
    const struct {
        std::string_view query;
        std::string printed;
    } cases[] = {
        {"SELF?", "Selected object is TUIButton(OK)"},
        {"$COLOR?", "FFC0D0D0"},
        {"$ color ?", "FFC0D0D0"},
        {"COLOR?", std::to_string(static_cast<std::int32_t>(0xFFC0D0D0u))},
        {"%STYLE?", "00000000 00000000 00000000 00000000"},
        {"WIDTH?", "100"},
        {"VISIBLE?", "ON"},
        {"ARIGHT?", "OFF"},
        {"SIGNALS?", "Major"},
        {"TRANSPMODE?", "Opaque"},
        {"BTNSTYLE?", "Normal"},
        {"CAPTION?", ""},
        {"Lbl.ALIGN?", "Justify"},
        {"Lbl.TRANSPMODE?", "Transparent"},
        {"Lbl.$COLOR?", "FFFFFFFF"},
        {"$Bar.MAX?", "00000064"},
        {"Ed.MAXLENGTH?", "240"},
        {"Main.CAPTION?", "Main"},
        {"Main.SELF?", "Selected object is TUIWindow(Main)"},
        {"OK.SELF?", "Selected object is TUIButton(OK)"},
        {"DESIGNER?", "OFF"},
        {"Ghost.X?", "failed: No object selected!"},
    };
    // Spaces around the $ and ? and lower-case names are accepted, and a name prefix queries that
    // control without changing the selection.
    for (const auto& c : cases) EXPECT_EQ(Ask(c.query), c.printed) << c.query;
    // The full line is compared here, attribute included, which Ask does not check.
    EXPECT_EQ(Run("X?"), TLines{Output("0")}) << "printed as command output";
    Quiet({"USE NONE"});
    EXPECT_EQ(Ask("DESIGNER?"), "OFF") << "the designer switch needs no control";
}

// Quotes keep = and ; inside a value, a doubled quote inside quotes gives one quote, leading
// blanks and tabs of an unquoted value are dropped while inner runs of spaces stay, and only "on"
// in any case switches on, so "yes" reads OFF.
TEST_F(UICommands, AssignmentsReadTheirValues) {
    Populate();
    const struct {
        std::string_view selected;
        std::string_view assignment;
        std::string_view query;
        std::string printed;
    } cases[] = {
        {"OK", "CAPTION=Press me", "CAPTION?", "Press me"},
        {"OK", "CAPTION=   \"a=b; or not\"", "CAPTION?", "a=b; or not"},
        {"OK", "CAPTION= \t spaced  out", "CAPTION?", "spaced  out"},
        {"OK", "CAPTION=\"say \"\"hi\"\"\"", "CAPTION?", "say \"hi\""},
        {"OK", "CAPTION=", "CAPTION?", ""},
        {"OK", "X = -12", "X?", "-12"},
        {"OK", "COLOR=$FF102030", "$COLOR?", "FF102030"},
        {"OK", "COLOR=4278190080", "$COLOR?", "FF000000"},
        {"OK", "STYLE= 3 ", "STYLE?", "3"},
        {"OK", "VISIBLE=on", "VISIBLE?", "ON"},
        {"OK", "VISIBLE=yes", "VISIBLE?", "OFF"},
        {"OK", "ENABLED= On ", "ENABLED?", "ON"},
        {"OK", "SIGNALS=all", "SIGNALS?", "All"},
        {"OK", "BTNSTYLE=Switch", "BTNSTYLE?", "Switch"},
        {"OK", "DEFAULT=ON", "DEFAULT?", "ON"},
        {"OK", "OK.DEFAULT=OFF", "OK.DEFAULT?", "OFF"},
        {"OK", "GROUP=4", "GROUP?", "4"},
        {"OK", "HINTDURATION=900", "HINTDURATION?", "900"},
        {"OK", "STYLEINFO=big red", "STYLEINFO?", "big red"},
        {"Lbl", "TOPOFS=2", "TOPOFS?", "2"},
        {"Lbl", "align=RIGHT", "ALIGN?", "Right"},
        {"Ed", "TEXT=Player", "TEXT?", "Player"},
        {"Ed", "PASSWORD=ON", "PASSWORD?", "ON"},
        {"Ed", "MAXLENGTH=16", "MAXLENGTH?", "16"},
        {"Ed", "BACKGND=$80000000", "$BACKGND?", "80000000"},
        {"", "Bar.PAGESIZE=20", "Bar.PAGESIZE?", "20"},
        {"", "Main.CAPTION=Duel", "Main.CAPTION?", "Duel"},
        {"", "DESIGNER=ON", "DESIGNER?", "ON"},
    };
    // A decimal colour above the signed 32-bit range is still accepted: 4278190080 reads back as
    // FF000000.
    for (const auto& c : cases) {
        Select(c.selected);
        Quiet({c.assignment});
        EXPECT_EQ(Ask(c.query), c.printed) << c.assignment;
    }

    // Renaming the current control keeps it current under its new name.
    Quiet({"USE OK", "NAME=Accept", "Accept.X=5"});
    EXPECT_EQ(Named<TUIButton>("Accept")->x, 5);
    EXPECT_EQ(Selected(), Named<TUIButton>("Accept"));
}

// Lbl is transparent on creation, so it is the case where a hint changes the mode.
TEST_F(UICommands, AHintMakesATransparentLabelHoverable) {
    Populate();
    auto* label = Named<TUILabel>("Lbl");
    ASSERT_EQ(label->transpMode, tmTransparent);
    Quiet({"Lbl.HINT=Your score"});
    EXPECT_EQ(label->hint, "Your score");
    EXPECT_EQ(label->transpMode, tmOpaque);
    // An opaque edit box with a hint stays as it was.
    Quiet({"USE Ed", "TRANSPMODE=transparent", "HINT=Type here"});
    EXPECT_EQ(Named<TUIEditBox>("Ed")->transpMode, tmTransparent);
}

TEST_F(UICommands, SetFocusGivesTheFocus) {
    Populate();
    auto* edit = Named<TUIEditBox>("Ed");
    // Other is created under Main although nothing is selected, because the parent stays; only Ed
    // signals everything, so Other losing the focus raises no event.
    Quiet({"CREATE UIEDITBOX Other", "Ed.SIGNALS=ALL"});
    auto* other = Named<TUIEditBox>("Other");
    // Other takes the focus before the events are cleared, so what is left is only what
    // Ed.SETFOCUS raises.
    SetFocusTo(other);
    events_.clear();
    Quiet({"USE NONE", "Ed.SETFOCUS"});
    EXPECT_EQ(UI().focused, edit);
    EXPECT_EQ(events_, std::vector<std::string>{"UI\\Ed\\Focus"})
        << "raised, and signalled after the section";
    // The lower-case name selects Other, and a bare SETFOCUS applies to the selected control.
    Quiet({"USE other", "setfocus"});
    EXPECT_EQ(UI().focused, other);
}

TEST_F(UICommands, HotKeysBindAndFire) {
    Populate();
    auto* ok = Named<TUIButton>("OK");
    auto* edit = Named<TUIEditBox>("Ed");
    const auto keysOf = [](const TUIControl* c) {
        std::vector<std::pair<int, int>> keys;
        for (const TUIHotKey& h : UI().hotKeys)
            if (h.control == c) keys.emplace_back(h.key, h.shift);
        return keys;
    };
    // Key names and plain numbers are both accepted, with blanks around the plus signs; the
    // expected list below shows CTRL stored as shift state 2 and SHIFT with ALT as 5.
    Quiet({"USE OK", "SETHOTKEY CTRL+ENTER", "SETHOTKEY shift + alt + 65", "SETHOTKEY ESC", "SETHOTKEY SPACE",
           "USE Ed", "SETHOTKEY 112"});
    EXPECT_EQ(keysOf(ok), (std::vector<std::pair<int, int>>{{13, 2}, {65, 5}, {27, 0}, {32, 0}}));
    EXPECT_EQ(keysOf(edit), (std::vector<std::pair<int, int>>{{112, 0}}));

    // Ctrl+Enter clicks the button while its window is modal.
    UI().modal = window_;
    events_.clear();
    // The event carries scan code 28 with shift state 2, which matches the binding stored as key
    // 13 with state 2, so key events are mapped to key codes before hot keys are looked up.
    EventSignal("KBD\\KeyDown", KeyTag(28, 2));
    EXPECT_NE(std::find(events_.begin(), events_.end(), "UI\\OK\\Click"), events_.end());

    // 0 removes every hot key of the current control and no other.
    Quiet({"USE OK", "SETHOTKEY 0"});
    EXPECT_TRUE(keysOf(ok).empty());
    EXPECT_EQ(keysOf(edit).size(), 1u);
}

TEST_F(UICommands, TheDesignerDragsControlsWithTheRightButton) {
    Populate();
    Quiet({"OK.X=200", "OK.Y=100"}); // clear of the other controls
    auto* ok = Named<TUIButton>("OK");
    // The global rectangle is read under the section; the drag below is made relative to it so the
    // result does not depend on where Main is placed.
    const TUIRect at = [&] {
        TUIGuard guard;
        return ok->GetGlobalRect();
    }();
    const auto move = [](int x, int y) { EventSignal("Mouse\\Move", MouseTag(x, y)); };
    const auto right = [](bool down) {
        EventSignal(down ? "Mouse\\BtnDown\\Right" : "Mouse\\BtnUp\\Right", 2);
    };

    // Off: a right drag moves nothing.
    move(at.left + 5, at.top + 5);
    // Right-button events carry tag 2, as the fixture of the controls tests uses for the right
    // button.
    right(true);
    move(at.left + 25, at.top + 15);
    right(false);
    EXPECT_EQ(std::tuple(ok->x, ok->y), std::tuple(200, 100));

    // With the designer on, the button moves by the last offset from the press point while the
    // button is held: +40 and +5 from (+5,+5) to (+45,+10), so 200,100 becomes 240,105.
    Quiet({"DESIGNER=on"});
    move(at.left + 5, at.top + 5);
    right(true);
    move(at.left + 35, at.top + 15);
    move(at.left + 45, at.top + 10);
    right(false);
    move(at.left + 90, at.top + 90);
    Quiet({"USE OK"});
    // The move after the release does not count, or X would read far more than 240.
    EXPECT_EQ(Ask("X?"), "240");
    EXPECT_EQ(Ask("Y?"), "105");
}

TEST_F(UICommands, DestroyedControlsAreForgotten) {
    Populate();
    Quiet({"USE OK"});
    // The destroyed control was selected, so the selection is cleared rather than left dangling.
    UIDestroy(FindControl("OK"));
    EXPECT_EQ(Run("X?"), Failure("X?", "No object selected!"));
    // Destroying Main clears the remembered parent, so the CREATE fails and creates nothing.
    UIDestroy(window_);
    EXPECT_EQ(
        Run("CREATE UIBUTTON B"),
        Failure("CREATE UIBUTTON B", "No object selected, use \"UseParent\" to select parent object first!"));
    EXPECT_EQ(FindControl("B"), nullptr);
}

// The UI commands run beside the processor's own queries and assignments, which
// fail for every control attribute: the console shows the most specific error.
TEST_F(UICommands, TheMostSpecificErrorStands) {
    // The processor's own variable and object give it names it answers; the object answers WIDTH
    // alone, and the Width query below still reaches it, so the property name arrives upper-cased.
    std::atomic<std::int32_t> debugInfo{0};
    VarRegisterInt("ShowDebugInfo", &debugInfo);
    VarRegisterObject("Board",
                      [](std::string_view, std::string_view property, std::optional<std::string_view>) {
                          return property == "WIDTH" ? TPropAnswer(640) : TPropAnswer();
                      });
    Populate();
    // With no selection, DEFAULT=ON is read as an attribute assignment, not as the DEFAULT
    // command.
    const TCommandCase cases[] = {
        {"", "X?", Failure("X?", "No object selected!")},
        {"", "X=5", Failure("X=5", "Syntax error. No object")},
        {"OK", "FOO?", Failure("FOO?", "Invalid attribute - FOO")},
        {"", "OK.FOO?", Failure("OK.FOO?", "Invalid attribute - FOO")},
        {"", "OK.FOO=1", Failure("OK.FOO=1", "Syntax error. Wrong attribute name - FOO")},
        {"", "DEFAULT=ON", Failure("DEFAULT=ON", "Syntax error. No object")},
        {"OK", "SIGNALS=FOO",
         Failure("SIGNALS=FOO", "Syntax error. SendSignals type expected instead of \"FOO\"")},
        // The processor's own errors where it got further than the UI.
        {"OK", "ShowDebugInfo=abc", Failure("ShowDebugInfo=abc", "Syntax error. Not a number - abc")},
        {"", "Board.Depth?", Failure("Board.Depth?", "Unknown identifier")},
        // Each side answers its own names; the other's failure stays silent.
        {"OK", "ShowDebugInfo?", {Output("0")}},
        {"OK", "Board.Width?", {Output("640")}},
        {"", "OK.X?", {Output("0")}},
    };
    Check(cases);

    // A property query with an empty object part and no object chosen raises to
    // the caller, which the console turns into a line; the rest of the line is not run.
    Quiet({"USE NONE"});
    // The error escapes CmdExecuteLine instead of reaching the console, and USE OK after the
    // semicolon never runs, so nothing becomes selected.
    EXPECT_EQ(test::ErrorOf([] { CmdExecuteLine(".WIDTH?; USE OK"); }), "No object for property WIDTH");
    EXPECT_EQ(Selected(), nullptr);
}

// A dialog built entirely by a script, as the start-up script builds the screens' controls.
TEST_F(UICommands, AScriptBuildsAWindow) {
    // Dialog is a top-level window the script fills; the script finds it by name.
    TUIWindow* dialog = UICreate<TUIWindow>(nullptr, 100, 100, 300, 240, false, "Dialog", "Options", 1);
    // The path is looked up under the roots set in SetUp, so it reads data/scripts/dialog.txt from
    // the test sources.
    CmdRunScript("scripts\\dialog.txt", false);
    const auto describe = [](const TUIControl& c) {
        std::string text = std::string(c.ClassName()) + " " + c.name + " " + std::to_string(c.x) + "," +
                           std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + " style " + std::to_string(c.style) + " hint '" +
                           c.hint + "'";
        // Class-specific fields are added by dynamic_cast, so a button line ends with caption and
        // button style, and an edit box line with text, maximum length and style info.
        if (const auto* b = dynamic_cast<const TUIButton*>(&c))
            text += " '" + b->caption + "' btnstyle " + std::to_string(b->btnStyle);
        if (const auto* l = dynamic_cast<const TUILabel*>(&c))
            text += " '" + l->caption + "' align " + std::to_string(l->align) + " transp " +
                    std::to_string(l->transpMode);
        if (const auto* e = dynamic_cast<const TUIEditBox*>(&c))
            text += " '" + e->text + "' max " + std::to_string(e->maxLength) + " info '" + e->styleInfo + "'";
        return text;
    };
    std::vector<std::string> tree;
    // The children's names are prefixed with "Dialog\", as the expected lines show.
    for (const auto& child : dialog->Children()) tree.push_back(describe(*child));
    EXPECT_EQ(tree, (std::vector<std::string>{
                        "TUIButton Dialog\\Ok 10,200 120x24 style 3 hint 'Accept the duel' 'Ok' btnstyle 0",
                        "TUIButton Dialog\\Cancel 140,200 120x24 style 2 hint '' 'Cancel' btnstyle 1",
                        "TUILabel Dialog\\NameLabel 0,20 120x24 style 2 hint 'Shown to your opponent' "
                        "'Your name:' align 2 transp 1",
                        "TUIEditBox Dialog\\Name 130,20 120x24 style 2 hint '' 'Player' max 16 info 'edit'",
                    }));
    std::vector<std::tuple<std::string, int, int>> keys;
    for (const TUIHotKey& h : UI().hotKeys) keys.emplace_back(h.control->name, h.key, h.shift);
    // Cancel is bound to key 27 twice, once with no shift and once with state 2, so the same key
    // with different shift states gives separate entries.
    EXPECT_EQ(keys, (std::vector<std::tuple<std::string, int, int>>{
                        {"Dialog\\Ok", 13, 0}, {"Dialog\\Cancel", 27, 0}, {"Dialog\\Cancel", 27, 2}}));
    EXPECT_EQ(Selected(), nullptr) << "the script ends with USE NONE";

    // A script line that fails is reported in the console and the script goes on.
    EXPECT_EQ(test::ErrorOf([] { CmdRunScript("scripts\\dialog_typo.txt", false); }), "");
    // The error stands as the last console line, so nothing after the failing line printed
    // anything.
    EXPECT_EQ(ConsoleLine(ConsoleTotal()).text, "Syntax error. Wrong attribute name - CAPTON");
    EXPECT_EQ(Named<TUIButton>("Dialog\\Help")->caption, "Help");
}

} // namespace
} // namespace dm
