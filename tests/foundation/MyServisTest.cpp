// Tests of the service unit: log modes, groups and stamps, a failing log,
// the clock text, exception call sites, watched locks (re-entry, the wait
// limit with two real threads on the manual clock) and the thread registry
// with its liveness warnings.
#include "foundation/MyServis.h"

#include "foundation/Console.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dm {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Opens a fresh log for the test and reads it back.
class LogFile {
public:
    explicit LogFile(std::string_view name = "test.log", int mode = 1, std::string_view groups = "")
        : path_(test::TempDir() / name) {
        // The log is opened before the mode is set, so the "LogMode: ..." line that each mode
        // change writes lands at the top of this fresh file, where Lines() callers expect it.
        LogOpen(path_);
        LogSetMode(mode, groups);
    }
    // Only the mode is reset, to 1 with no groups; the file stays open, so later log lines go on
    // into it until another test opens a different one.
    ~LogFile() { LogSetMode(1, ""); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    std::string Text() const { return test::ReadText(path_); }

    // The lines after the file's date line, without their time stamps.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(Text());
        std::string line;
        std::getline(in, line); // the program file's date
        while (std::getline(in, line)) lines.push_back(line.size() >= 14 ? line.substr(14) : line);
        return lines;
    }

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Registers the calling thread for a scope.
class Registered {
public:
    // Each scope's registration is undone on leaving it, so a failing assertion cannot leave this
    // thread's name in the shared registry for later tests.
    explicit Registered(std::string_view name) { ThreadRegister(name); }
    ~Registered() { ThreadUnregister(); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
};

// Restores the section wait limit.
class TimeoutLimit {
public:
    // The old limit is read before the new one is set, and the destructor puts it back, so
    // TheWaitLimitIsASetting still sees the default whatever test ran before.
    explicit TimeoutLimit(std::int64_t ms) : old_(SectionTimeoutMs()) { SectionSetTimeoutMs(ms); }
    ~TimeoutLimit() { SectionSetTimeoutMs(old_); }
    TimeoutLimit(const TimeoutLimit&) = delete;
    TimeoutLimit& operator=(const TimeoutLimit&) = delete;

private:
    std::int64_t old_;
};

// Spins with yield and no time limit: a condition that never becomes true hangs the test instead
// of failing it.
void WaitUntil(const std::function<bool()>& condition) {
    while (!condition()) std::this_thread::yield();
}

// ---- Log --------------------------------------------------------------------------

struct ModeCase {
    int mode;
    const char* groups;
    // With mode 0 no LogMode line is written, so the expected list is then the whole file after
    // the date line.
    std::vector<std::string> expected; // after the LogMode line (when there is one)
};

// Group 0 shows in modes 1 and 2 only as a debug line in mode 2, unprefixed; other groups show as
// "[n] text" only when the group text enables them. With "3A" only groups 3 and 10 appear, so each
// character names one group by its hex digit ("A" is 10). With "*" or "x*", groups 3, 4, 10 and 15
// appear; 16 and -1 appear in no case.
TEST(LogTest, ModesAndGroupsChooseTheLinesWritten) {
    const std::vector<ModeCase> cases = {
        {1, "", {"W"}},
        {2, "", {"W", "D0"}},
        {2, "3A", {"W", "D0", "[3] D3", "[10] D10"}},
        {2, "*", {"W", "D0", "[3] D3", "[4] D4", "[10] D10", "[15] D15"}},
        {2, "x*", {"W", "D0", "[3] D3", "[4] D4", "[10] D10", "[15] D15"}},
        {0, "*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " \"" + c.groups + "\"");
        // Every case reopens the same file name, which clears what the case before it wrote.
        const LogFile log("modes.log", c.mode, c.groups);
        LogWrite("W");
        for (const int group : {0, 3, 4, 10, 15, 16, -1})
            LogDebug(std::string("D").append(std::to_string(group)), group);

        auto lines = log.Lines();
        // Mode 0 writes nothing at all, not even its own LogMode line, so there is nothing to
        // strip.
        if (c.mode != 0) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "LogMode: " + std::to_string(c.mode) + " " + c.groups);
            lines.erase(lines.begin());
        }
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(LogTest, OpenTruncatesAndEveryLineIsStampedWithUtcTime) {
    {
        const LogFile old("stamp.log");
        LogWrite("from an earlier run");
    }
    // The time is taken before and after the write, so the check still passes if a second boundary
    // falls between them.
    const std::time_t before = std::time(nullptr);
    const LogFile log("stamp.log");
    LogWrite("hello  world");
    const std::time_t after = std::time(nullptr);

    const std::string text = log.Text();
    EXPECT_THAT(text, Not(HasSubstr("earlier run")));
    std::istringstream in(text);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_FALSE(line.empty()); // the program file's date and time

    ASSERT_TRUE(std::getline(in, line)); // "LogMode: 1 "
    ASSERT_TRUE(std::getline(in, line));
    // The text follows the stamp verbatim, its double space included, after exactly two separating
    // spaces.
    const std::regex stamp(R"(^(\d\d):(\d\d):(\d\d)\.(\d\d\d)  hello  world$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, stamp)) << line;
    const int seconds = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
    // time_t counts seconds since the UTC epoch, so its remainder by a day's 86400 seconds is the
    // UTC time of day: 90061 gives 3661, which is 01:01:01.
    const auto utcSeconds = [](std::time_t t) { return static_cast<int>(t % 86400); };
    EXPECT_TRUE(seconds == utcSeconds(before) || seconds == utcSeconds(after)) << line;
}

TEST(LogTest, NoFileMeansNoOutputAndNoError) {
    // An empty name leaves the log without a file; writes and debug lines then do nothing rather
    // than throw.
    LogOpen("");
    EXPECT_TRUE(LogFileName().empty());
    EXPECT_NO_THROW(LogWrite("nowhere"));
    EXPECT_NO_THROW(LogDebug("nowhere", 0));
}

TEST(LogTest, AFailingFileIsReportedOnceAndNeverThrows) {
    ConsoleReset();
    const auto blocker = test::TempDir() / "blocker";
    // A folder left by step 180 of an earlier run is removed first, so a plain file can take its
    // name.
    std::filesystem::remove_all(blocker);
    test::WriteText(blocker, "a file where the log folder should be");
    // The parent of this path is a file, so the log file can never be created while the blocker
    // stays.
    const auto path = blocker / "game.log";
    // The console store logs too, so the report itself meets the failing file.
    ConsoleConfigure(true, false, false, "game.log", false, false);

    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(LogOpen(path));
    EXPECT_NO_THROW(LogSetMode(2, "*"));
    EXPECT_NO_THROW(LogWrite("lost"));
    EXPECT_NO_THROW(LogDebug("lost too", 3));
    const std::string errors = testing::internal::GetCapturedStderr();

    // Four calls each met the failing file, yet only one console line was added: the failure is
    // reported once, with attribute -1, and the same text went to stderr.
    EXPECT_EQ(ConsoleTotal(), 1u);
    EXPECT_THAT(ConsoleLine(1).text, HasSubstr(path.string()));
    EXPECT_EQ(ConsoleLine(1).attribute, -1);
    EXPECT_EQ(errors, ConsoleLine(1).text + "\n");

    // Later writes are still tried: once the folder can be made, lines arrive.
    std::filesystem::remove(blocker);
    // With a real folder in place, the next write succeeds without a new LogOpen, so the log keeps
    // retrying the same path.
    std::filesystem::create_directory(blocker);
    LogWrite("back again");
    EXPECT_THAT(test::ReadText(path), HasSubstr("back again"));

    // Global log and console state is put back so that later tests start with mode 1, no file and
    // an empty console.
    LogSetMode(1, "");
    LogOpen("");
    ConsoleReset();
}

TEST(LogTest, LinesFromManyThreadsNeverInterleave) {
    const LogFile log("threads.log");
    const std::string a(300, 'a');
    const std::string b(300, 'b');
    // Both threads write 300-character lines, long enough that an unguarded write could be split
    // by the other thread's output.
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) LogWrite(a);
    });
    for (int i = 0; i < 200; ++i) LogWrite(b);
    other.join();

    const auto lines = log.Lines();
    // 401 is the LogMode line plus 200 lines from each thread; the check from index 1 skips that
    // LogMode line.
    ASSERT_EQ(lines.size(), 401u);
    for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_TRUE(lines[i] == a || lines[i] == b) << i;
}

// ---- Clock --------------------------------------------------------------------------

TEST(ClockTextTest, ElapsedTextHasNoLeadingZeros) {
    // Neither seconds nor milliseconds are padded: 187045 ms is 3 min (180000), then 7045 ms,
    // which is 7 s and 45 ms, giving "3:7.45"; 1005 gives "0:1.5". Minutes do not roll into hours,
    // so 3600000 gives "60:0.0".
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0:0.0"},     {187045, "3:7.45"},  {59999, "0:59.999"},
        {60000, "1:0.0"}, {3600000, "60:0.0"}, {1005, "0:1.5"},
    };
    // While the manual clock lives, MsSinceStart returns exactly the value set, as each case
    // checks.
    TManualClock clock;
    for (const auto& [ms, text] : cases) {
        clock.Set(ms);
        EXPECT_EQ(MsSinceStart(), ms);
        EXPECT_EQ(ElapsedText(), text) << ms;
    }
}

// ---- Exceptions -----------------------------------------------------------------------

[[gnu::noinline]] void RaiseError(const char* text) {
    throw EError(text);
}
// The barriers keep the raise from becoming a tail jump, so each caller keeps its frame.
[[gnu::noinline]] void FirstCaller() {
    RaiseError("boom");
    asm volatile("" ::: "memory");
}
[[gnu::noinline]] void SecondCaller() {
    RaiseError("boom");
    asm volatile("" ::: "memory");
}

// Returns the full what() text of the exception that the given function raises, or "nothing
// raised" if it returns normally.
std::string MessageOf(void (*raise)()) {
    try {
        raise();
    } catch (const TBaseException& e) {
        return e.what();
    }
    return "nothing raised";
}

TEST(ExceptionTest, MessageCarriesThreeCallSitesOutermostFirst) {
    // The message starts with three 8-digit upper-case hex call sites joined by "->", in brackets,
    // before the bare text.
    const std::regex format(R"(^\[([0-9A-F]{8})->([0-9A-F]{8})->([0-9A-F]{8})\] boom$)");
    // The two callers differ only in their frame, so the two messages must differ in the middle
    // site and agree in the innermost one.
    const std::string first = MessageOf(&FirstCaller);
    const std::string second = MessageOf(&SecondCaller);
    std::smatch a;
    std::smatch b;
    ASSERT_TRUE(std::regex_match(first, a, format)) << first;
    ASSERT_TRUE(std::regex_match(second, b, format)) << second;
    EXPECT_EQ(a[3], b[3]) << "the innermost site is the one raise in RaiseError";
    EXPECT_NE(a[2], b[2]) << "the middle site is the caller, which differs";
    EXPECT_EQ(first, MessageOf(&FirstCaller)) << "the same chain gives the same text";
}

TEST(ExceptionTest, EveryKindKeepsItsBareText) {
    // The pattern allows one to three call sites, so a shallower chain still passes; Text() must
    // be the bare text and what() must end with "] " and that text, even when the text is empty.
    const auto check = [](const TBaseException& e, const char* text) {
        EXPECT_EQ(e.Text(), text);
        EXPECT_THAT(std::string(e.what()),
                    ::testing::MatchesRegex(R"(\[[0-9A-F]{8}(->[0-9A-F]{8}){0,2}\] .*)"));
        EXPECT_TRUE(std::string_view(e.what()).ends_with(std::string("] ") + text));
    };
    check(TBaseException("base"), "base");
    check(EWarning("warning"), "warning");
    check(EError("error"), "error");
    check(EFatalError("fatal"), "fatal");
    check(EError(""), "");
}

// ---- Critical sections ------------------------------------------------------------------

// The dump line of one section ("<n>) <name> ..."), or empty.
std::string DumpLineOf(const std::string& logText, const std::string& name) {
    // The log collects every dump since it was opened, so only the latest "CRITICAL SECTIONS:"
    // block is searched.
    const auto last = logText.rfind("CRITICAL SECTIONS:");
    if (last == std::string::npos) return {};
    std::istringstream in(logText.substr(last));
    std::string line;
    // The name goes into the pattern unescaped, so it is matched as a regular expression; the
    // section names used here are plain letters.
    const std::regex entry("^ [0-9]+\\) " + name + " .*");
    while (std::getline(in, line)) {
        if (std::regex_match(line, entry)) return line;
    }
    return {};
}

// The section counts entries by its owner: after Enter plus TSectionLock the dump shows LOCKED 2,
// after that lock ends LOCKED 1, and only the final Leave lets the other thread in.
TEST(SectionTest, ReentryCountsAndOnlyTheLastLeaveLetsOthersIn) {
    const LogFile log("reentry.log");
    const Registered me("Tester");
    TMyCriticalSection section("TestReentry");

    section.Enter();
    {
        const TSectionLock again(section);
        EXPECT_TRUE(section.HeldByMe());
        SectionDump();
        EXPECT_THAT(
            DumpLineOf(log.Text(), "TestReentry"),
            ::testing::MatchesRegex(R"( [0-9]+\) TestReentry LOCKED 2 AT: [0-9A-F]{8} OWNED BY Tester)"));
    }

    std::atomic<bool> entered{false};
    // This thread is never registered, so the dump names it "unknown(<id>)". Its wait time is
    // negative because it is measured against its deadline; the timeout test shows "time 1" one
    // millisecond past that deadline.
    std::thread other([&] {
        EXPECT_FALSE(section.HeldByMe());
        const TSectionLock lock(section);
        entered = true;
    });
    // The dump is taken only once the other thread is known to be queued, so its PENDING entry is
    // sure to appear.
    WaitUntil([&] { return section.HasWaiter(); });
    SectionDump();
    EXPECT_THAT(DumpLineOf(log.Text(), "TestReentry"),
                ::testing::MatchesRegex(R"( [0-9]+\) TestReentry LOCKED 1 AT: [0-9A-F]{8} OWNED BY Tester)"
                                        R"( PENDING FROM unknown\([0-9]+\) AT:[0-9A-F]{8} time -[0-9]+)"));
    EXPECT_FALSE(entered);

    // This Leave drops the count from 1 to 0, which is what lets the blocked thread in; join then
    // waits for it to take and release the section.
    section.Leave();
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_FALSE(section.HeldByMe());
    SectionDump();
    EXPECT_THAT(DumpLineOf(log.Text(), "TestReentry"),
                ::testing::MatchesRegex(R"( [0-9]+\) TestReentry FREE)"));
}

TEST(SectionTest, LeavingALockHeldByAnotherThreadIsRefused) {
    const LogFile log("strayleave.log");
    TMyCriticalSection section("TestStray");
    const TSectionLock lock(section);
    // join makes sure the refused Leave and its log line happen before the checks below, which
    // expect the section still held here.
    std::thread([&] { section.Leave(); }).join();
    EXPECT_TRUE(section.HeldByMe());
    EXPECT_THAT(log.Text(), HasSubstr("Section TestStray left by"));
}

TEST(SectionTest, AWaitPastTheLimitEndsInAFatalErrorWithADump) {
    const LogFile log("timeout.log");
    // The manual clock starts at 5000 and the limit is 50 ms, so the waiter, queued at 5000, is
    // due at 5050.
    TManualClock clock(5000);
    const TimeoutLimit limit(50);
    const Registered me("Checker");
    TMyCriticalSection section("TestTimeout");

    section.Enter();
    std::promise<void> waiterRegistered;
    std::thread waiter([&] {
        const Registered waiterName("Waiter");
        // The waiter registers its name before it blocks, so the dump names it "Waiter" instead of
        // "unknown(...)".
        waiterRegistered.set_value();
        const TSectionLock lock(section);
    });
    waiterRegistered.get_future().wait();
    WaitUntil([&] { return section.HasWaiter(); });

    // At 5000 nothing is late; at 5050 the wait equals the limit, which does not count; at 5051 it
    // is 1 ms over, which is the "time 1" in the dump.
    EXPECT_NO_THROW(SectionCheckTimeouts());
    clock.Advance(50);
    EXPECT_NO_THROW(SectionCheckTimeouts()) << "at the deadline itself the waiter is not late yet";
    clock.Advance(1);
    try {
        SectionCheckTimeouts();
        ADD_FAILURE() << "no fatal error";
    } catch (const EFatalError& e) {
        EXPECT_EQ(e.Text(), "Critical section timeout occured, see log");
    }
    const std::string text = log.Text();
    // Checker both holds the section and runs the check.
    EXPECT_THAT(text, HasSubstr("  Timeout for: TestTimeout thread: Checker\n"));
    EXPECT_THAT(DumpLineOf(text, "TestTimeout"),
                ::testing::MatchesRegex(R"( [0-9]+\) TestTimeout LOCKED 1 AT: [0-9A-F]{8} OWNED BY Checker)"
                                        R"( PENDING FROM Waiter AT:[0-9A-F]{8} time 1)"));

    // A deadline a million ms old is taken for a stale reading and ignored.
    clock.Advance(1000000);
    EXPECT_NO_THROW(SectionCheckTimeouts());

    // Once the waiter has the section and has left it, stepping the clock back to 5051 shows that
    // a served wait no longer counts.
    section.Leave();
    waiter.join();
    clock.Advance(-1000000);
    EXPECT_NO_THROW(SectionCheckTimeouts()) << "the waiter got in, so nobody is late";
}

TEST(SectionTest, EveryWaiterStaysWatchedWhileAnotherGetsIn) {
    const LogFile log("twowaiters.log");
    TManualClock clock(5000);
    const TimeoutLimit limit(50);
    const Registered me("Checker");
    TMyCriticalSection section("TestTwoWaiters");

    section.Enter();
    std::promise<void> letGo;
    const std::shared_future<void> go = letGo.get_future().share();
    std::atomic<int> inside{0};
    // Both threads run this body; only the one that gets in first blocks on the shared future,
    // keeping the section while the other still waits.
    const auto waiter = [&] {
        const TSectionLock lock(section);
        if (++inside == 1) go.wait(); // the first one in holds on
    };
    std::thread first(waiter); // waits from 5000: due at 5050
    WaitUntil([&] { return section.WaiterCount() == 1; });
    clock.Advance(20);
    std::thread second(waiter); // waits from 5020: due at 5070
    WaitUntil([&] { return section.WaiterCount() == 2; });
    clock.Advance(10);
    section.Leave(); // one of them gets in at 5030 and holds on
    WaitUntil([&] { return inside.load() == 1; });

    clock.Advance(10);
    // At 5040 the deadlines of 5050 and 5070 are both still ahead.
    EXPECT_NO_THROW(SectionCheckTimeouts()) << "nobody is late at 5040";
    clock.Advance(60);
    // At 5100 the thread still waiting is past its own deadline whichever one it is, so its entry
    // stayed watched after the other one got in.
    EXPECT_THROW(SectionCheckTimeouts(), EFatalError) << "the one still waiting is late at 5100";
    letGo.set_value();
    first.join();
    second.join();
    EXPECT_NO_THROW(SectionCheckTimeouts()) << "both got in";
}

// The default limit is 1500 ms; in a build with DUELMOOR_SANITIZED defined only a larger value is
// required.
TEST(SectionTest, TheWaitLimitIsASetting) {
#ifdef DUELMOOR_SANITIZED
    EXPECT_GT(SectionTimeoutMs(), 1500);
#else
    EXPECT_EQ(SectionTimeoutMs(), 1500);
#endif
    const TimeoutLimit limit(42);
    EXPECT_EQ(SectionTimeoutMs(), 42);
}

// ---- Thread registry ---------------------------------------------------------------------

TEST(ThreadRegistryTest, HundredSlotsThenOverflowAndUnregisterOnEmpty) {
    // One thread registers 100 times; each call takes a slot, so the table fills without any other
    // thread.
    for (int i = 0; i < 100; ++i) ThreadRegister("Slot" + std::to_string(i));
    try {
        ThreadRegister("OneTooMany");
        ADD_FAILURE() << "the 101st registration was taken";
    } catch (const EError& e) {
        EXPECT_EQ(e.Text(), "Threads array overflow");
    }
    // After all the registrations the thread's name is still the one it got first.
    EXPECT_EQ(CurrentThreadName(), "Slot0");
    // Each unregister frees one of the 100 slots; one more on the empty table raises "No threads
    // to unreg".
    for (int i = 0; i < 100; ++i) ThreadUnregister();
    try {
        ThreadUnregister();
        ADD_FAILURE() << "unregistering on an empty table passed";
    } catch (const EError& e) {
        EXPECT_EQ(e.Text(), "No threads to unreg");
    }
}

TEST(ThreadRegistryTest, AStrangerUnregisteringIsIgnoredAndLogged) {
    const LogFile log("stranger.log");
    ThreadRegister("Owner");
    // This thread was never registered: its unregister is logged and ignored without throwing, and
    // the owner's registration is left alone.
    std::thread([] { EXPECT_NO_THROW(ThreadUnregister()); }).join();
    EXPECT_THAT(log.Text(), HasSubstr("is not registered, unregister ignored"));
    EXPECT_EQ(CurrentThreadName(), "Owner");
    EXPECT_NO_THROW(ThreadUnregister()) << "the stranger must not have lowered the count";
}

TEST(ThreadRegistryTest, NamesAndIds) {
    // An id with no registration is named "unknown(<id>)".
    EXPECT_EQ(ThreadNameOf(1234), "unknown(1234)");
    const auto me = CurrentThreadId();
    // CurrentThreadId is the kernel's thread id from gettid, not std::thread::id.
    EXPECT_EQ(me, static_cast<std::uint32_t>(::syscall(SYS_gettid)));
    EXPECT_EQ(CurrentThreadName(), "unknown(" + std::to_string(me) + ")");

    const LogFile log("names.log", 2);
    {
        const Registered named("ControlThread");
        EXPECT_EQ(ThreadNameOf(me), "ControlThread");
        std::uint32_t otherId = 0;
        // A second thread gets an id of its own, distinct from the registered one.
        std::thread([&] { otherId = CurrentThreadId(); }).join();
        EXPECT_NE(otherId, me);
    }
    const auto lines = log.Lines();
    // Both registering and unregistering are written to the log, by name and kernel id.
    EXPECT_THAT(lines, ::testing::Contains("Thread ID:" + std::to_string(me) + " named ControlThread"));
    EXPECT_THAT(lines, ::testing::Contains("Thread ControlThread unregistered"));
}

// A thread that pinged 11 times at 20 ms and fell silent, watched by the
// calling thread pinging every 10 ms on the manual clock.
TEST(ThreadRegistryTest, ASilentThreadIsReportedThenRepeatedAtMostEvery300Ms) {
    const LogFile log("liveness.log");
    TManualClock clock(10000);
    std::promise<void> pinged;
    std::promise<void> release;
    std::thread silent([&] {
        const Registered name("Silent");
        for (int i = 0; i < 11; ++i) {
            // The silent thread moves the shared clock itself, 20 ms before each ping after the
            // first, so its last ping is at 10200.
            if (i > 0) clock.Advance(20);
            ThreadPing();
        }
        pinged.set_value();
        release.get_future().wait();
    });
    // The watcher starts moving the clock only after the silent thread is done with it, so the two
    // never move it at once.
    pinged.get_future().wait();
    const std::int64_t lastPing = clock.Now(); // 10200
    const Registered watcher("Watcher");

    std::vector<std::int64_t> reports; // the silence at each warning
    std::vector<std::int64_t> dumpsAt;
    std::size_t seen = 0;
    // Silence runs from 0 to 1600 ms in 10 ms steps; in this test the warnings appear at the
    // watcher's ping.
    for (std::int64_t silence = 0; silence <= 1600; silence += 10) {
        clock.Set(lastPing + silence);
        ThreadPing();
        const auto lines = log.Lines();
        // seen carries over between rereads, so each log line is looked at once however often the
        // file is read.
        for (; seen < lines.size(); ++seen) {
            const std::string& line = lines[seen];
            if (line.starts_with("Thread Silent does not respond for ")) {
                reports.push_back(silence);
                EXPECT_EQ(line, "Thread Silent does not respond for " + std::to_string(silence));
            }
            if (line == "CRITICAL SECTIONS:") dumpsAt.push_back(silence);
        }
    }
    release.set_value();
    silent.join();

    // The average interval settles at 13 ms, so silence beyond 2 * 13 + 100 is reported.
    ASSERT_FALSE(reports.empty());
    // 2 * 13 + 100 is 126, so 130 is the first 10 ms step that passes it.
    EXPECT_EQ(reports.front(), 130);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        // Repeats come more than 300 ms after the one before and by the next 10 ms step: 130 plus
        // 300 is 430, which is not past 300, so the next is 440, then 750, 1060 and 1370.
        EXPECT_GT(reports[i] - reports[i - 1], 300);
        EXPECT_LE(reports[i] - reports[i - 1], 310);
    }
    EXPECT_EQ(reports, (std::vector<std::int64_t>{130, 440, 750, 1060, 1370}));
    // The first report past 1000 ms of silence, at 1060, is the first to come with a dump of the
    // critical sections.
    EXPECT_EQ(dumpsAt, (std::vector<std::int64_t>{1060, 1370})) << "a dump once the silence passes 1000 ms";
}

// Ten pings and then 5000 ms of silence bring no warning, while the eleven pings in the test above
// do.
TEST(ThreadRegistryTest, AThreadIsJudgedOnlyAfterItsEleventhPing) {
    const LogFile log("fewpings.log");
    TManualClock clock(10000);
    std::promise<void> pinged;
    std::promise<void> release;
    std::thread rare([&] {
        const Registered name("Rare");
        for (int i = 0; i < 10; ++i) {
            if (i > 0) clock.Advance(20);
            ThreadPing();
        }
        pinged.set_value();
        release.get_future().wait();
    });
    pinged.get_future().wait();
    const Registered watcher("Watcher");
    clock.Advance(5000);
    ThreadPing();
    release.set_value();
    rare.join();
    EXPECT_THAT(log.Text(), Not(HasSubstr("does not respond")));
}

// ---- Message boxes and file blocks ---------------------------------------------------------

struct BoxCall {
    std::string text;
    std::string caption;
    TBoxStyle style;
};
// A function-local static holds the calls, since the presenter is a plain function pointer with no
// state of its own.
std::vector<BoxCall>& BoxCalls() {
    static std::vector<BoxCall> calls;
    return calls;
}
// Always answers 0, which the OkCancel call below must pass back unchanged.
int RecordBox(std::string_view text, std::string_view caption, TBoxStyle style) {
    BoxCalls().push_back({std::string(text), std::string(caption), style});
    return 0;
}

TEST(MessageBoxTest, HeadlessBoxesGoToStderrAndTheLogAndAPresenterTakesOver) {
    const LogFile log("boxes.log");
    testing::internal::CaptureStderr();
    // With no presenter set, the box goes to stderr as "caption: text" and to the log, and this
    // YesNo box answers 1.
    EXPECT_EQ(MessageBoxText("Overwrite?", "Deck", TBoxStyle::YesNo), 1);
    // ErrorBox uses "Error" as its caption.
    ErrorBox("Disk full");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Deck: Overwrite?\nError: Disk full\n");
    EXPECT_THAT(log.Lines(), ::testing::IsSupersetOf({"Deck: Overwrite?", "Error: Disk full"}));

    BoxCalls().clear();
    // While set, the presenter receives every box with its caption and style; setting nullptr
    // brings back the headless output.
    SetBoxPresenter(&RecordBox);
    InfoBox("Saved", "League");
    ErrorBox("Bad deck");
    EXPECT_EQ(MessageBoxText("Quit?", "Duel", TBoxStyle::OkCancel), 0);
    SetBoxPresenter(nullptr);
    ASSERT_EQ(BoxCalls().size(), 3u);
    EXPECT_EQ(BoxCalls()[0].caption, "League");
    EXPECT_EQ(BoxCalls()[0].style, TBoxStyle::Info);
    EXPECT_EQ(BoxCalls()[1].caption, "Error");
    EXPECT_EQ(BoxCalls()[1].style, TBoxStyle::Error);
    EXPECT_EQ(BoxCalls()[2].text, "Quit?");
}

TEST(FileBlockTest, BlocksAreWrittenInPlaceAndReadBack) {
    const auto path = test::TempDir() / "blocks" / "save.dat";
    const std::vector<std::uint8_t> head = {1, 2, 3, 4};
    const std::vector<std::uint8_t> tail = {9, 9};
    WriteFileBlock(path, head, 0); // creates the file (and its folder)
    WriteFileBlock(path, tail, 6); // beyond the end: the gap is zero
    WriteFileBlock(path, std::vector<std::uint8_t>{7}, 1);
    // Offset 6 is past the 4-byte end, so bytes 4 and 5 are zero-filled; the one-byte write at
    // offset 1 replaces the 2 in place.
    EXPECT_EQ(test::ReadBytes(path), (std::vector<std::uint8_t>{1, 7, 3, 4, 0, 0, 9, 9}));

    std::vector<std::uint8_t> buffer(3);
    // Three bytes from offset 2 are 3, 4 and the zero from the gap.
    ReadFileBlock(path, buffer, 2);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{3, 4, 0}));
}

TEST(FileBlockTest, FailuresRaiseAndChangeNothing) {
    const auto path = test::TempDir() / "short.dat";
    test::WriteBytes(path, {1, 2, 3});
    std::vector<std::uint8_t> buffer(4);
    // Four bytes cannot be read from a 3-byte file.
    EXPECT_THROW(ReadFileBlock(path, buffer, 0), TFileError) << "a block past the end";
    EXPECT_THROW(ReadFileBlock(test::TempDir() / "missing.dat", buffer, 0), TFileError);
    // A path inside a plain file cannot be created.
    EXPECT_THROW(WriteFileBlock(path / "inside", buffer, 0), TFileError);
    // The offset is 2^40 bytes, one tebibyte.
    EXPECT_THROW(WriteFileBlock(path, buffer, std::uint64_t{1} << 40), TFileError);
    // None of the failed calls changed the 3-byte file.
    EXPECT_EQ(test::ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

} // namespace
} // namespace dm
