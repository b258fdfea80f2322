// Tests of the command processor: every built-in command form and its console
// messages, variables and objects, registration order, lines and scripts.
// Fixtures: tests/foundation/data/scripts.
#include "foundation/CmdProc.h"

#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace dm {
namespace {

using TLines = std::vector<TConsoleLine>;

} // namespace

// Lets gtest print a console line as its quoted text and attribute when an EXPECT_EQ on TLines
// fails; gtest finds it by lookup in namespace dm.
void PrintTo(const TConsoleLine& line, std::ostream* os) {
    *os << '"' << line.text << "\" (" << line.attribute << ')';
}

namespace {
using TEvents = std::vector<std::pair<std::string, std::int32_t>>;

// Builds the line an expectation wants for normal command output.
TConsoleLine Output(std::string text) {
    return {std::move(text), kAttrCmdOutput};
}
// Builds the line an expectation wants for a command error.
TConsoleLine Error(std::string text) {
    return {std::move(text), kAttrCmdError};
}

// Each test starts from an empty console, no events and no commands, with the ShowDebugInfo
// variable bound to the fixture.
class CommandProcessor : public testing::Test {
protected:
    void SetUp() override {
        ConsoleReset();
        EventReset();
        CmdReset();
        // Script names such as scripts\main.txt are looked up under these two roots.
        SetRoots({test::SourcePath("tests/foundation/data"), test::TempDir() / "user"});
        for (const char* prefix : {"Test", "Engine"}) {
            // Events are stored with upper-cased names, so expectations compare the same way
            // whatever case the processor passes on.
            EventSubscribe(
                prefix, this,
                [this](std::string_view name, std::int32_t tag) {
                    events_.emplace_back(UpperCase(name), tag);
                },
                edDirect);
        }
        VarRegisterInt("ShowDebugInfo", &showDebugInfo_);
    }
    // Events are reset here because the subscription keeps this fixture's pointer, which must not
    // be used once the test ends.
    void TearDown() override {
        EventReset();
        CmdReset();
    }

    // Executes a command and returns the console lines it put.
    TLines Run(std::string_view command) {
        // Lines are numbered up to ConsoleTotal(), so the lines from before + 1 to the new total
        // are exactly those this command added.
        const std::uint32_t before = ConsoleTotal();
        CmdExecute(command);
        TLines lines;
        for (std::uint32_t n = before + 1; n <= ConsoleTotal(); ++n) lines.push_back(ConsoleLine(n));
        return lines;
    }
    // The events received since the last call.
    TEvents Events() { return std::exchange(events_, {}); }

    // The variable is an atomic because VarRegisterInt binds to one; the tests read it back with
    // load().
    std::atomic<std::int32_t> showDebugInfo_{0};
    TEvents events_;
};

// The cases show that $ and 0x mark hex, that a decimal above the int32 range keeps its 32 bits,
// that "" inside quotes stands for one quote mark, and that \x01 separates like a blank. With one
// parameter too many, the signal still goes out before the error.
TEST_F(CommandProcessor, BuiltInCommandsAndTheirMessages) {
    // 0xFF202020 has its top bit set, so as int32 it is negative; both the hex and decimal
    // spellings must give these bits.
    const std::int32_t argb = static_cast<std::int32_t>(0xFF202020u);
    const struct {
        std::string_view command;
        TLines console;
        TEvents events;
    } cases[] = {
        {"SIGNAL Engine\\Cmd\\Exit", {}, {{"ENGINE\\CMD\\EXIT", 0}}},
        {"  signal engine\\cmd\\exit\t", {}, {{"ENGINE\\CMD\\EXIT", 0}}},
        {"SIGNAL Test\\A 5", {}, {{"TEST\\A", 5}}},
        {"SIGNAL Test\\A -3", {}, {{"TEST\\A", -3}}},
        {"SIGNAL Test\\A $10", {}, {{"TEST\\A", 16}}},
        {"SIGNAL Test\\A 0xFF202020", {}, {{"TEST\\A", argb}}},
        {"SIGNAL Test\\A 4280295456", {}, {{"TEST\\A", argb}}},
        {"SIGNAL \"Test\\B C\"  2", {}, {{"TEST\\B C", 2}}},
        {"SIGNAL Test\\A\t6", {}, {{"TEST\\A", 6}}}, // every blank separates, a tab too
        {"SIGNAL \"Test\\\"\"Q\"\"\"\x01"
         "7",
         {},
         {{"TEST\\\"Q\"", 7}}},
        {"SIGNAL Test\\A x",
         {Error("This command failed: SIGNAL Test\\A x"), Error("Invalid number - x")},
         {}},
        {"SIGNAL Test\\A 1 2", {Error("Unknown command - SIGNAL Test\\A 1 2")}, {{"TEST\\A", 1}}},
        {"SIGNAL", {Error("Unknown command - SIGNAL")}, {}},
        {"LINK Test\\Src",
         {Error("This command failed: LINK Test\\Src"), Error("Not enough parameters")},
         {}},
        {"FOO bar", {Error("Unknown command - FOO bar")}, {}},
        {" \t ", {}, {}},
        {"A=B=C", {Error("This command failed: A=B=C"), Error("Syntax error. Must be name=value")}, {}},
        {"V=5=", {Error("This command failed: V=5="), Error("Syntax error. Must be name=value")}, {}},
        {"=5", {Error("This command failed: =5"), Error("Syntax error. Must be name=value")}, {}},
        {"Nothing=1",
         {Error("This command failed: Nothing=1"), Error("Syntax error. Unknown identifier")},
         {}},
        {"Nothing?", {Error("This command failed: Nothing?"), Error("Unknown identifier")}, {}},
        {"$?", {Error("This command failed: $?"), Error("Syntax error")}, {}},
        {"USE Ghost", {Error("This command failed: USE Ghost"), Error("Unknown identifier")}, {}},
        {"USE none", {}, {}},
    };
    // Events() drains the list, so each case is checked only against what its own command sent.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.command), c.console) << c.command;
        EXPECT_EQ(Events(), c.events) << c.command;
    }
}

// LINK with no tag passes the signalled tag on; with a tag, the link sends its own tag instead.
TEST_F(CommandProcessor, LinkAndUnlink) {
    Run("LINK Test\\Src Test\\Dst");
    Run("SIGNAL Test\\Src 7");
    // The link is followed at the source's own level, before the handler above it.
    EXPECT_EQ(Events(), (TEvents{{"TEST\\DST", 7}, {"TEST\\SRC", 7}}))
        << "tag -1 passes the signalled tag on";
    Run("UNLINK Test\\Src Test\\Dst");
    Run("LINK Test\\Src Test\\Other 9");
    Run("SIGNAL Test\\Src 7");
    EXPECT_EQ(Events(), (TEvents{{"TEST\\OTHER", 9}, {"TEST\\SRC", 7}}));
    // An extra parameter yields "Unknown command", yet the SIGNAL below shows the unlink happened
    // anyway.
    EXPECT_EQ(Run("UNLINK Test\\Src Test\\Other extra"),
              TLines{Error("Unknown command - UNLINK Test\\Src Test\\Other extra")});
    Run("SIGNAL Test\\Src 1");
    EXPECT_EQ(Events(), (TEvents{{"TEST\\SRC", 1}})) << "the unlink ran all the same";
}

// Queries print plain decimal, $ for 8 hex digits, or % for 32 binary digits in groups of eight: 2
// gives 00000002 and ...00000010.
TEST_F(CommandProcessor, IntegerVariablesQueriedAndAssigned) {
    EXPECT_EQ(Run("ShowDebugInfo=2"), TLines{});
    EXPECT_EQ(showDebugInfo_.load(), 2);
    const std::pair<std::string_view, std::string_view> queries[] = {
        {"ShowDebugInfo?", "2"},
        {"$ShowDebugInfo?", "00000002"},
        {"%ShowDebugInfo?", "00000000 00000000 00000000 00000010"},
        {"  showdebuginfo ? ", "2"},
    };
    for (const auto& [query, shown] : queries)
        EXPECT_EQ(Run(query), TLines{Output(std::string(shown))}) << query;

    // Assignments take $ or 0x hex, a blank after '=' and a minus sign; $FF gives 255.
    const std::pair<std::string_view, std::int32_t> assignments[] = {
        {"showdebuginfo = $FF", 255},
        {"ShowDebugInfo=0xFF202020", static_cast<std::int32_t>(0xFF202020u)},
        {"ShowDebugInfo= 12", 12},
        {"ShowDebugInfo=-7", -7},
    };
    for (const auto& [command, value] : assignments) {
        EXPECT_EQ(Run(command), TLines{}) << command;
        EXPECT_EQ(showDebugInfo_.load(), value) << command;
    }
    // The last assignment left -7, which as 32 bits in hex is FFFFFFF9.
    EXPECT_EQ(Run("$ShowDebugInfo?"), TLines{Output("FFFFFFF9")});
    EXPECT_EQ(Run("ShowDebugInfo=abc"), (TLines{Error("This command failed: ShowDebugInfo=abc"),
                                                Error("Syntax error. Not a number - abc")}));
    EXPECT_EQ(Run("ShowDebugInfo=\"12\""), (TLines{Error("This command failed: ShowDebugInfo=\"12\""),
                                                   Error("Syntax error. Not a number - \"12\"")}))
        << "the value is taken as written";
    // Both refused assignments leave the -7 from the last good assignment.
    EXPECT_EQ(showDebugInfo_.load(), -7) << "a refused value changes nothing";
}

TEST_F(CommandProcessor, RemovingAVariableKeepsTheOthers) {
    std::atomic<std::int32_t> a{1}, b{2}, c{3};
    VarRegisterInt("A", &a);
    VarRegisterInt("B", &b);
    VarRegisterInt("C", &c);
    // Removal ignores case, so "a" removes A; removing a name never registered does nothing.
    VarRemove("a");
    VarRemove("missing");
    EXPECT_EQ(Run("A?"), (TLines{Error("This command failed: A?"), Error("Unknown identifier")}));
    EXPECT_EQ(Run("B?"), TLines{Output("2")});
    EXPECT_EQ(Run("C?"), TLines{Output("3")});
    EXPECT_EQ(Run("ShowDebugInfo?"), TLines{Output("0")});
}

// The callback gets upper-cased object and property names, and a value only for writes. Its answer
// may be an int or text to show on a read, an error text on a write, or empty. Empty means an
// unknown name on a read and success on a write.
TEST_F(CommandProcessor, ObjectsAnswerPropertyReadsAndWrites) {
    std::map<std::string, std::string> writes;
    VarRegisterObject("Board",
                      [&writes](std::string_view object, std::string_view property,
                                std::optional<std::string_view> value) -> TPropAnswer {
                          EXPECT_EQ(object, "BOARD");
                          if (value) {
                              if (property == "BAD") return std::string("Bad property");
                              writes[std::string(property)] = std::string(*value);
                              return {};
                          }
                          if (property == "WIDTH") return 640;
                          if (property == "TITLE") return std::string("Main board");
                          return {};
                      });
    // After USE Board, both ".Width" and plain names go to the object. ShowDebugInfo=3 is recorded
    // by Board and also set on the variable. USE NONE clears the current object.
    const struct {
        std::string_view command;
        TLines console;
    } cases[] = {
        {"Board.Width?", {Output("640")}},
        {"$board.width?", {Output("00000280")}},
        {"Board.Title?", {Output("Main board")}},
        {"Board.Nope?", {Error("This command failed: Board.Nope?"), Error("Unknown identifier")}},
        {"Ghost.Width?", {Error("This command failed: Ghost.Width?"), Error("Unknown identifier")}},
        {"Board.Width=800", {}},
        {"Board.Title=", {}}, // an empty value clears the property
        {"Board.Title=a=b",
         {Error("This command failed: Board.Title=a=b"), Error("Syntax error. Must be name=value")}},
        {".Width=1",
         {Error("This command failed: .Width=1"), Error("Syntax error. No object for property WIDTH")}},
        {"Board.Bad=1", {Error("This command failed: Board.Bad=1"), Error("Bad property")}},
        {"USE Board", {}},
        {".Width?", {Output("640")}},
        {"Caption=Hello world", {}},
        {"ShowDebugInfo=3", {}},
        {"Bad=1", {Error("This command failed: Bad=1"), Error("Bad property")}},
        {"USE NONE", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.command), c.console) << c.command;
    EXPECT_EQ(writes,
              (std::map<std::string, std::string>{
                  {"WIDTH", "800"}, {"TITLE", ""}, {"CAPTION", "Hello world"}, {"SHOWDEBUGINFO", "3"}}))
        << "with a current object, a plain name also goes to the object";
    EXPECT_EQ(showDebugInfo_.load(), 3);
    EXPECT_EQ(CmdCurrentObject(), "");
    // Run reported ".Width=1" on the console, but this query form leaves CmdExecute as an EError.
    try {
        CmdExecute(".Width?");
        ADD_FAILURE() << "a property query with no object raises";
    } catch (const EError& e) {
        EXPECT_EQ(e.Text(), "No object for property WIDTH");
    }
}

TEST_F(CommandProcessor, EveryMatchingCommandRunsNewestFirst) {
    std::vector<std::string> calls;
    // Builds a handler that records its name and the command it got, may set an error text, and
    // returns the given result.
    const auto handler = [&calls](std::string name, bool result, std::string error = {}) {
        return [&calls, name, result, error](std::string_view command) {
            calls.push_back(name + ":" + std::string(command));
            if (!error.empty()) CmdSetLastError(error);
            return result;
        };
    };
    // "hello" and "HELLO" both match "Hello", so names compare without case; handlers get the
    // command with outer blanks trimmed.
    CmdRegister("hello", mkStarts, handler("old", true));
    CmdRegister("HELLO", mkStarts, handler("new", false, "new failed"));
    CmdRegister("!", mkEnds, handler("bang", false));
    CmdRegister("MID", mkContains, handler("mid", false, "mid failed"));

    // Registered last, mid runs first but does not match. Then bang, new and old run in turn, and
    // old returns true.
    EXPECT_EQ(Run("  Hello there! "), TLines{}) << "one handler handled it: the others' errors stay silent";
    EXPECT_EQ(calls, (std::vector<std::string>{"bang:Hello there!", "new:Hello there!", "old:Hello there!"}));
    calls.clear();
    EXPECT_EQ(Run("in the middle"),
              (TLines{Error("This command failed: in the middle"), Error("mid failed")}));
    EXPECT_EQ(calls, std::vector<std::string>{"mid:in the middle"});
    // Only bang matches "so!", and it fails without setting an error. With "mid failed" cleared,
    // the generic message shows.
    EXPECT_EQ(Run("so!"), TLines{Error("Unknown command - so!")})
        << "the last error is cleared before each command";
}

// Across failing handlers, erFailed outranks erUnresolved, which outranks erUnknownName. On a tie
// the first text to run stays, and an empty text is passed over.
TEST_F(CommandProcessor, TheErrorOfTheHandlerThatGotFurthestStands) {
    using TFailure = std::pair<std::string, TCmdErrorRank>;
    const struct {
        std::vector<TFailure> failures; // in the order the handlers run (newest first)
        std::string shown;
    } cases[] = {
        {{{"generic", erUnknownName}, {"no such member", erUnresolved}}, "no such member"},
        {{{"no such member", erUnresolved}, {"generic", erUnknownName}}, "no such member"},
        {{{"no such member", erUnresolved}, {"bad value", erFailed}, {"generic", erUnknownName}},
         "bad value"},
        {{{"first", erFailed}, {"second", erFailed}}, "first"},
        {{{"first", erUnknownName}, {"second", erUnknownName}}, "first"},
        {{{"", erFailed}, {"later", erUnknownName}}, "later"}, // an empty text explains nothing
    };
    for (const auto& c : cases) {
        CmdReset();
        // Registering in reverse makes the newest-first run order match the listed order.
        for (auto it = c.failures.rbegin(); it != c.failures.rend(); ++it) {
            CmdRegister("TRY", mkStarts, [failure = *it](std::string_view) {
                CmdSetLastError(failure.first, failure.second);
                return false;
            });
        }
        EXPECT_EQ(Run("try"), (TLines{Error("This command failed: try"), Error(c.shown)})) << c.shown;
    }
}

// A semicolon splits commands with or without a blank after it. A # starts a comment even after
// leading blanks, and an empty line does nothing.
TEST_F(CommandProcessor, LinesSplitAtSemicolonsAndSkipComments) {
    CmdExecuteLine("SIGNAL Test\\A 1; SIGNAL Test\\A 2;SIGNAL Test\\A 3");
    CmdExecuteLine("# SIGNAL Test\\A 4");
    CmdExecuteLine("   # SIGNAL Test\\A 5");
    CmdExecuteLine("");
    EXPECT_EQ(Events(), (TEvents{{"TEST\\A", 1}, {"TEST\\A", 2}, {"TEST\\A", 3}}));
}

TEST_F(CommandProcessor, ScriptsRunLineByLineAndRunEachOther) {
    const std::uint32_t before = ConsoleTotal();
    // With echo on, each line of main.txt goes to the console as output, comments and the empty
    // line included. inner.txt sends tag 3.
    CmdRunScript("scripts\\main.txt", true);
    EXPECT_EQ(Events(),
              (TEvents{{"TEST\\SCRIPT", 1}, {"TEST\\SCRIPT", 2}, {"TEST\\SCRIPT", 3}, {"TEST\\SCRIPT", 4}}));
    TLines echoed;
    for (std::uint32_t n = before + 1; n <= ConsoleTotal(); ++n) echoed.push_back(ConsoleLine(n));
    EXPECT_EQ(echoed, (TLines{Output("# a start-up script for tests"),
                              Output("SIGNAL Test\\Script 1; SIGNAL Test\\Script 2"),
                              Output("RUN scripts\\inner.txt"), Output("  # an indented comment"), Output(""),
                              Output("SIGNAL Test\\Script 4")}))
        << "the inner script, run by RUN, is not echoed";

    // The mixed-case path still finds inner.txt.
    EXPECT_EQ(Run("run Scripts\\INNER.TXT"), TLines{});
    EXPECT_EQ(Events(), (TEvents{{"TEST\\SCRIPT", 3}}));
}

TEST_F(CommandProcessor, ScriptErrorsNameTheFile) {
    const auto errorOf = [](std::string_view file) {
        try {
            CmdRunScript(file, false);
        } catch (const EError& e) {
            return e.Text();
        }
        return std::string("no error");
    };
    // A missing file is reported with the script name before the reason.
    EXPECT_EQ(errorOf("scripts\\none.txt"), "error executing file script scripts\\none.txt - file not found");
    EXPECT_EQ(errorOf("scripts\\noobject.txt"),
              "error executing file script scripts\\noobject.txt - No object for property WIDTH");
    // noobject.txt sent tag 1 and then stopped at the line that failed.
    EXPECT_EQ(Events(), (TEvents{{"TEST\\SCRIPT", 1}})) << "a script stops at its error";

    // A script that runs itself is stopped at the nesting limit, with each level named.
    const std::string loop = errorOf("scripts\\loop.txt");
    const std::string level = "error executing file script scripts\\loop.txt - ";
    std::size_t levels = 0;
    // Searching again from at + 1 counts each prefix once. With one prefix per level, the count is
    // the limit plus one.
    for (std::size_t at = loop.find(level); at != std::string::npos; at = loop.find(level, at + 1)) ++levels;
    EXPECT_EQ(levels, static_cast<std::size_t>(kScriptNestingMax) + 1);
    EXPECT_TRUE(loop.ends_with("scripts nested deeper than 16")) << loop;
    // The nesting count is back to zero: a script runs again.
    EXPECT_EQ(errorOf("scripts\\inner.txt"), "no error");
}

// The attributes -1, 41000, 41001 and 55000 each have their own colour, while 0 and 7 share the
// same one.
TEST(ConsoleColours, ByAttribute) {
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{-1, 0xFFFF6060},    {41000, 0xFFA0FFF0},
                                                            {41001, 0xFFFFD040}, {55000, 0xFF80FF80},
                                                            {0, 0xFFB0B0B0},     {7, 0xFFB0B0B0}};
    for (const auto& [attribute, colour] : cases) EXPECT_EQ(ConsoleColour(attribute), colour) << attribute;
    // The % form of -1 is 32 ones in four groups of eight.
    EXPECT_EQ(FormatInt32(-1, '%'), "11111111 11111111 11111111 11111111");
}

} // namespace
} // namespace dm
