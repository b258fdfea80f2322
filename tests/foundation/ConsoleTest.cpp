// Tests of the message console store: the 256-line ring and its numbering,
// splitting at line feeds, over-long lines, forwarding to the log, standard
// output and the error box, and the echo of "DEBUG"/"ERROR" events.
#include "foundation/Console.h"

#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace dm {

// gtest finds this PrintTo by argument-dependent lookup, so a failed comparison of TConsoleLine
// values prints the text and the attribute instead of raw bytes.
void PrintTo(const TConsoleLine& line, std::ostream* out) {
    *out << '"' << line.text << "\"/" << line.attribute;
}

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every test starts from the store's start-up state and a fresh log in mode 1.
class ConsoleTest : public ::testing::Test {
protected:
    // The store is reset before the log is opened, so lines left by an earlier test neither count
    // nor reach this test's log file.
    void SetUp() override {
        ConsoleReset();
        LogOpen(test::TempDir() / "console.log");
        LogSetMode(1, "");
    }
    void TearDown() override {
        // The presenter, the stored lines, the event handlers and the log mode are shared by all
        // tests, so each one is put back to keep a presenter or an event echo from reaching the
        // next test.
        SetBoxPresenter(nullptr);
        ConsoleReset();
        EventReset();
        LogSetMode(1, "");
        LogOpen("");
    }

    static std::vector<TConsoleLine> Newest(std::uint32_t count) {
        std::vector<TConsoleLine> lines;
        const std::uint32_t total = ConsoleTotal();
        for (std::uint32_t n = total - count + 1; n <= total; ++n) lines.push_back(ConsoleLine(n));
        return lines;
    }
    static std::string LogText() { return test::ReadText(test::TempDir() / "console.log"); }
};

// After 300 puts into a 256-line ring, 300 - 256 = 44 of the oldest numbers (1 to 44) read as
// empty lines, while 45 to 300 keep their text and attribute. Number 0 and numbers past the total
// read as empty too.
TEST_F(ConsoleTest, TheRingKeepsTheLast256Messages) {
    for (int i = 1; i <= 300; ++i) ConsolePut(std::string("m").append(std::to_string(i)), false, i);
    EXPECT_EQ(ConsoleTotal(), 300u);
    EXPECT_EQ(ConsoleHeld(), 256u);
    for (std::uint32_t n = 1; n <= 44; ++n) EXPECT_EQ(ConsoleLine(n), TConsoleLine{}) << n;
    EXPECT_EQ(ConsoleLine(45), (TConsoleLine{"m45", 45}));
    EXPECT_EQ(ConsoleLine(299), (TConsoleLine{"m299", 299}));
    EXPECT_EQ(ConsoleLine(300), (TConsoleLine{"m300", 300}));
    EXPECT_EQ(ConsoleLine(301), TConsoleLine{});
    EXPECT_EQ(ConsoleLine(0), TConsoleLine{});
}

TEST_F(ConsoleTest, BeforeTheRingFillsEveryMessageIsThere) {
    // Numbering starts at 1, and asking for a number that has not been written yet gives an empty
    // line rather than an error.
    EXPECT_EQ(ConsoleLine(1), TConsoleLine{});
    ConsolePut("first", false, 0);
    ConsolePut("second", false, 0);
    EXPECT_EQ(ConsoleHeld(), 2u);
    EXPECT_EQ(ConsoleLine(1).text, "first");
    EXPECT_EQ(ConsoleLine(2).text, "second");
}

// One input text and the lines it must become after splitting.
struct SplitCase {
    const char* text;
    std::vector<std::string> lines;
};

TEST_F(ConsoleTest, TextIsSplitAtLineFeeds) {
    // In the cases shown, a carriage return or a tab directly before a line feed is not kept, a
    // trailing line feed yields a final empty line, and an empty text still yields one empty line.
    const std::vector<SplitCase> cases = {
        {"a\r\nb", {"a", "b"}},
        {"a\n", {"a", ""}},
        {"x\ry", {"x\ry"}},         // a carriage return not before a line feed stays
        {"\r\n\r\n", {"", "", ""}}, //
        {"a\t\nb\r", {"a", "b\r"}}, // the last piece keeps its final character
        {"", {""}},
        {"one\ntwo\nthree", {"one", "two", "three"}},
    };
    for (const auto& c : cases) {
        ConsolePut(c.text, false, 5);
        std::vector<TConsoleLine> expected;
        for (const auto& line : c.lines) expected.push_back({line, 5});
        // Each case adds its lines after those of the previous cases, so only the newest lines are
        // compared.
        EXPECT_EQ(Newest(static_cast<std::uint32_t>(c.lines.size())), expected)
            << testing::PrintToString(c.text);
    }
    // The cases yield 2 + 2 + 1 + 3 + 2 + 1 + 3 = 14 lines in all.
    EXPECT_EQ(ConsoleTotal(), 14u);
}

TEST_F(ConsoleTest, OverlongLinesAreDroppedButStillLogged) {
    // The fourth argument names the log; the first turns on keeping lines in the store, as the
    // standard output test shows by passing false.
    ConsoleConfigure(true, false, false, "game.log", false, false);
    const std::string longest(255, 'x');
    const std::string tooLong(256, 'y');
    ConsolePut(longest, true, 1);
    ConsolePut(tooLong, true, 2);
    // The 256-character piece between the two line feeds is dropped from the store alone, so this
    // put adds two lines and the total is 1 + 0 + 2 = 3.
    ConsolePut("before\n" + tooLong + "\nafter", true, 3);

    EXPECT_EQ(ConsoleTotal(), 3u);
    EXPECT_EQ(ConsoleLine(1).text, longest);
    EXPECT_EQ(ConsoleLine(2), (TConsoleLine{"before", 3}));
    EXPECT_EQ(ConsoleLine(3), (TConsoleLine{"after", 3}));
    // Log entries are written as two spaces, the text and a line feed, and the dropped line still
    // gets one.
    EXPECT_THAT(LogText(), HasSubstr("  " + tooLong + "\n"));
}

TEST_F(ConsoleTest, ImportantMessagesGoToTheLogOthersOnlyInDebugMode) {
    ConsoleConfigure(true, false, false, "game.log", false, false);
    ConsolePut("plain in mode 1", false, 0);
    ConsoleImportant("important in mode 1", 0);
    // In mode 2, ordinary lines are logged as well; in mode 1, only lines passed through
    // ConsoleImportant reach the log.
    LogSetMode(2, "");
    ConsolePut("plain in mode 2", false, 0);

    const std::string log = LogText();
    EXPECT_THAT(log, Not(HasSubstr("plain in mode 1")));
    EXPECT_THAT(log, HasSubstr("  important in mode 1\n"));
    EXPECT_THAT(log, HasSubstr("  plain in mode 2\n"));

    // Without a log file name nothing is forwarded to the log.
    ConsoleConfigure(true, false, false, "", false, false);
    ConsoleImportant("kept only", 0);
    EXPECT_THAT(LogText(), Not(HasSubstr("kept only")));
    // The line is still kept in the store even though it is not logged.
    EXPECT_EQ(ConsoleLine(ConsoleTotal()).text, "kept only");
}

TEST_F(ConsoleTest, StandardOutputGetsUtf8AndKeepingCanBeOff) {
    // Keeping is off and standard output is on: each line is printed as UTF-8 followed by a line
    // feed, and nothing is counted in the store.
    ConsoleConfigure(false, true, false, "", false, false);
    testing::internal::CaptureStdout();
    ConsolePut("\xCF\xF0\xE8\xE2\xE5\xF2 one\ntwo", false, 0); // "Привет" in Windows-1251
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Привет one\ntwo\n");
    EXPECT_EQ(ConsoleTotal(), 0u);
}

// Kept in a function-local static so that RecordBox, which has to be a plain function pointer
// without captures, can record into it.
std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}
// Records "caption: text" and returns 1; its put lands after the message that triggered it.
int RecordBox(std::string_view text, std::string_view caption, TBoxStyle) {
    Boxes().push_back(std::string(caption) + ": " + std::string(text));
    // A presenter may log or use the store itself: the store must not be held here.
    ConsolePut("from the presenter", false, 0);
    return 1;
}

TEST_F(ConsoleTest, OnlyImportantMessagesPopUpAndOnlyWhenAsked) {
    Boxes().clear();
    SetBoxPresenter(&RecordBox);
    // This comes before boxes are turned on in the configuration, so it must not pop up.
    ConsoleImportant("no boxes yet", 0);
    ConsoleConfigure(true, false, true, "", false, false);
    ConsolePut("not important", false, 0);
    ConsoleImportant("Disk full", -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error: Disk full"});
    // The presenter's own line is the newest, so the box was shown after "Disk full" was stored
    // and without deadlocking on the store.
    EXPECT_EQ(ConsoleLine(ConsoleTotal()).text, "from the presenter");
}

TEST_F(ConsoleTest, EventsAreEchoedWhileTheirSwitchIsOn) {
    TManualClock clock(187045);
    // The fifth switch echoes "ERROR" events, so the DEBUG event that follows is not stored. An
    // echoed line is a time prefix, "Evt:", the event name, " - " and the value, and ERROR lines
    // take attribute -1.
    ConsoleConfigure(true, false, false, "", true, false);
    EventSignal("ERROR\\Net\\Lost", 7);
    EventSignal("DEBUG\\Loader", 3);
    ASSERT_EQ(ConsoleTotal(), 1u);
    EXPECT_EQ(ConsoleLine(1), (TConsoleLine{"3:7.45 Evt: ERROR\\Net\\Lost - 7", -1}));

    // Now only the sixth switch is on, and ConsoleEchoEvents adds the "Engine" events, so the
    // DEBUG and Engine lines are stored with attribute 0 and the ERROR event is not. That gives 1
    // + 2 = 3 lines.
    ConsoleConfigure(true, false, false, "", false, true);
    ConsoleEchoEvents("Engine", false);
    EventSignal("DEBUG\\Loader", 3);
    EventSignal("Engine\\Cmd\\Exit", 0);
    EventSignal("ERROR\\Net\\Lost", 8);
    EXPECT_EQ(Newest(2), (std::vector<TConsoleLine>{{"3:7.45 Evt: DEBUG\\Loader - 3", 0},
                                                    {"3:7.45 Evt: Engine\\Cmd\\Exit - 0", 0}}));
    EXPECT_EQ(ConsoleTotal(), 3u);
}

TEST_F(ConsoleTest, ConfiguringTwiceEchoesEachEventOnce) {
    // Configuring again must not register the echo a second time, or the one ERROR event would be
    // stored twice.
    ConsoleConfigure(true, false, false, "", true, true);
    ConsoleConfigure(true, false, false, "", true, true);
    EventSignal("ERROR", 1);
    EXPECT_EQ(ConsoleTotal(), 1u);
}

TEST_F(ConsoleTest, WritersOnManyThreadsLoseNothing) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 500; ++i) ConsolePut(std::string("w").append(std::to_string(t)), false, t);
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(ConsoleTotal(), 1500u);
    EXPECT_EQ(ConsoleHeld(), 256u);
    for (std::uint32_t n = 1245; n <= 1500; ++n) {
        const auto line = ConsoleLine(n);
        // Each text must match its own attribute, which shows that a line's text and attribute are
        // written together and never mixed between threads.
        EXPECT_EQ(line.text, std::string("w").append(std::to_string(line.attribute)));
    }
}

} // namespace
} // namespace dm
