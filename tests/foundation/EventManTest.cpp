// Tests of the event manager: delivery order over levels and registrations, name
// forms, the three deliveries across threads, queue overflow and its report,
// delayed events on a manual clock, links and link cycles, handlers that use the
// event manager themselves, exceptions, unsubscribing, and a two-thread stress run.
// Every recording handler also checks that it runs without the "EventMan" section.
#include "foundation/EventMan.h"

#include "foundation/MyServis.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <latch>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dm {
namespace {

// One recorded handler call: which recorder ran, the name it was handed, the tag and the thread it
// ran on, so tests can check order, name form and thread.
struct TCall {
    std::string who;
    std::string name;
    std::int32_t tag = 0;
    std::uint32_t thread = 0;
};

// Fixture that records handler calls into calls_ and overflow tags into overflowTags_. Both sit
// under mutex_ because direct handlers may run on a signalling thread, and the stress peers run on
// two threads at once.
class EventManTest : public testing::Test {
protected:
    void SetUp() override { EventReset(); }
    // Resetting here as well as in SetUp drops every registration whose handler captures this
    // before the fixture object is destroyed.
    void TearDown() override { EventReset(); }

    // A stable key per handler name.
    const void* KeyOf(const std::string& who) { return &keys_[who]; }

    // Subscribes a handler that records its calls under who.
    void Record(const std::string& who, std::string_view name, EventDelivery delivery) {
        // Using KeyOf(who) as the key makes every registration made under one who share a key, so
        // a single EventUnsubscribe(KeyOf(who)) removes all of them, as the unsubscribe test
        // relies on.
        EventSubscribe(name, KeyOf(who), Recorder(who), delivery);
    }

    // The recorder captures who by value and the fixture by pointer. The EventManHeldByMe check
    // asserts that the running thread does not hold the event manager's section while a handler
    // runs.
    EventHandler Recorder(const std::string& who) {
        return [this, who](std::string_view name, std::int32_t tag) {
            EXPECT_FALSE(EventManHeldByMe()) << who << " runs inside the section";
            const std::lock_guard lock(mutex_);
            calls_.push_back({who, std::string(name), tag, CurrentThreadId()});
        };
    }

    // Returns a copy taken under the lock, so callers can iterate while other threads keep
    // appending.
    std::vector<TCall> Calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

    std::vector<std::string> Whos() {
        std::vector<std::string> whos;
        for (const TCall& call : Calls()) whos.push_back(call.who);
        return whos;
    }

    std::vector<std::int32_t> Tags() {
        std::vector<std::int32_t> tags;
        for (const TCall& call : Calls()) tags.push_back(call.tag);
        return tags;
    }

    void ClearCalls() {
        const std::lock_guard lock(mutex_);
        calls_.clear();
    }

    // How many handlers each of `passes` EventProcessQueue calls ran.
    std::vector<std::size_t> ProcessPasses(int passes) {
        std::vector<std::size_t> sizes;
        for (int i = 0; i < passes; ++i) {
            const std::size_t before = Calls().size();
            EventProcessQueue();
            sizes.push_back(Calls().size() - before);
        }
        return sizes;
    }

    // Sends the log to this test's own file.
    void OpenLog() {
        // One log file per test, named after the running test, so counts taken from it see only
        // this test's lines.
        logFile_ = test::TempDir() /
                   (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
        LogOpen(logFile_);
        LogSetMode(1, "");
    }

    // Counts non-overlapping occurrences of text anywhere in the log, not lines. Each search
    // resumes just past the previous match, so "aa" occurs twice in "aaaa".
    int LogLinesWith(std::string_view text) const {
        const std::string log = test::ReadText(logFile_);
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++count;
        return count;
    }

    // How the overflow message names a handler.
    static std::string HandlerText(const void* key) {
        // Eight upper-case hex digits of the key's low 32 bits, plus room for the terminator; an
        // address ending in 12345678 gives "12345678".
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(key) & 0xFFFFFFFFu));
        return digits;
    }

    // Counts overflow events; their tags go to overflowTags_.
    void WatchOverflows() {
        // The watcher is direct, so it runs during the signal that overflowed even while the ring
        // it would otherwise queue into is full. Tests expect each tag to be the signalling
        // thread's id.
        EventSubscribe(
            kEventQueueOverflow, &overflowTags_,
            [this](std::string_view, std::int32_t tag) {
                const std::lock_guard lock(mutex_);
                overflowTags_.push_back(tag);
            },
            edDirect);
    }

    std::vector<std::int32_t> OverflowTags() {
        const std::lock_guard lock(mutex_);
        return overflowTags_;
    }

    static std::int32_t MyThreadTag() { return static_cast<std::int32_t>(CurrentThreadId()); }

private:
    // std::map nodes never move when other keys are added, so &keys_[who] stays one address for
    // the fixture's life; the char only makes each node a distinct object.
    std::map<std::string, char> keys_;
    std::mutex mutex_;
    std::vector<TCall> calls_;
    std::vector<std::int32_t> overflowTags_;
    std::filesystem::path logFile_;
};

using Strings = std::vector<std::string>;

// ---- Delivery order and names ----------------------------------------------------

TEST_F(EventManTest, OwnLevelFirstThenEachPrefixNewestRegistrationFirst) {
    Record("root", "UI", edDirect);
    Record("duel-old", "UI\\SINGLEDUEL", edDirect);
    Record("duel-new", "UI\\SINGLEDUEL", edDirect);
    Record("click", "UI\\SINGLEDUEL\\BACK\\CLICK", edDirect);
    Record("sibling", "UI\\OTHER", edDirect);
    Record("longer-root", "UIX", edDirect);
    // One handler at two levels runs once per level.
    EventSubscribe("UI\\SingleDuel\\Back", KeyOf("twice"), Recorder("twice"), edDirect);
    EventSubscribe("UI", KeyOf("twice"), Recorder("twice"), edDirect);

    EventSignal("UI\\SingleDuel\\Back\\Click", 5);

    // Trace: the full name's level holds click; BACK holds twice; SINGLEDUEL holds duel-new before
    // duel-old, newest first; UI holds twice, added after root, then root. UI\OTHER is no prefix,
    // and UIX is not UI followed by a backslash. Every handler sees the signalled name in its own
    // case.
    EXPECT_EQ(Whos(), (Strings{"click", "twice", "duel-new", "duel-old", "twice", "root"}));
    for (const TCall& call : Calls()) {
        EXPECT_EQ(call.name, "UI\\SingleDuel\\Back\\Click");
        EXPECT_EQ(call.tag, 5);
    }
}

TEST_F(EventManTest, NamesMatchIgnoringCaseAndOneTrailingBackslash) {
    // kEventNameMax copies of 'L' followed by different tails. Names are cut to kEventNameMax
    // characters, so both become the same stem and match.
    const std::string longStem(kEventNameMax, 'L');
    struct TCase {
        std::string registered;
        std::string signalled;
        bool delivered;
    };
    const TCase cases[] = {
        {"UI\\SINGLEDUEL\\", "ui\\singleduel\\back\\click", true},
        {"ui\\SingleDuel", "UI\\SINGLEDUEL", true},
        {"Ui\\sInGlEdUeL\\", "uI\\SiNgLeDuEl", true},
        {"UI\\SINGLE", "UI\\SINGLEDUEL\\BACK", false},           // a prefix counts only at a backslash
        {"UI\\SINGLEDUEL\\BACK", "UI\\SINGLEDUEL", false},       // nothing travels upwards
        {"AB", "BA", false},                                     // same bucket, other name
        {longStem + "REGISTERED", longStem + "SIGNALLED", true}, // both cut to the same 127
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.registered + " <- " + c.signalled);
        // Each case starts from an empty manager, so only its single registration can answer.
        EventReset();
        ClearCalls();
        Record("h", c.registered, edDirect);
        EventSignal(c.signalled, 1);
        ASSERT_EQ(Calls().size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            // The handler is handed the signalled name with its case kept, cut to kEventNameMax
            // characters.
            EXPECT_EQ(Calls()[0].name, c.signalled.substr(0, kEventNameMax));
        }
    }
}

TEST_F(EventManTest, SameNameAndKeyTwiceIsOneRegistration) {
    Record("h", "Engine\\Cmd", edDirect);
    Record("h", "ENGINE\\CMD\\", edQueued); // ignored, delivery and all
    Record("h", "engine\\cmd", edDirectIfSameThread);
    Record("other", "Engine\\Cmd", edDirect);

    EventSignal("Engine\\Cmd\\Exit", 0);
    EventProcessQueue();

    // The later edQueued and edDirectIfSameThread subscriptions were dropped, so h stays direct
    // and the queue pass adds nothing. other, the newest registration, runs first.
    EXPECT_EQ(Whos(), (Strings{"other", "h"}));
}

// A plain function cannot capture, so its count lives in a global that the test resets itself.
int gPlainCalls = 0;
void PlainHandler(std::string_view, std::int32_t) {
    ++gPlainCalls;
}

TEST_F(EventManTest, PlainFunctionIsItsOwnKey) {
    gPlainCalls = 0;
    EventSubscribe("Sound\\Play", &PlainHandler, edDirect);
    // The function pointer overload keys the registration by the function's address, so this same
    // name in another case is a duplicate and the signal counts one call.
    EventSubscribe("SOUND\\PLAY", &PlainHandler, edDirect);
    EventSignal("Sound\\Play\\Menu", 0);
    EXPECT_EQ(gPlainCalls, 1);

    EventUnsubscribe(reinterpret_cast<const void*>(&PlainHandler));
    EventSignal("Sound\\Play\\Menu", 0);
    EXPECT_EQ(gPlainCalls, 1);
}

// ---- Deliveries across threads ---------------------------------------------------

TEST_F(EventManTest, DeliveriesRunOnTheRightThreadAtTheRightTime) {
    struct TCase {
        EventDelivery delivery;
        bool fromOtherThread;
        bool runsDuringSignal; // on the signalling thread
        bool runsInOwnersQueue;
    };
    // Expected per delivery: edQueued always waits for the subscribing thread's queue; edDirect
    // runs inside EventSignal on whatever thread signals; edDirectIfSameThread runs directly only
    // when the subscriber's own thread signals, and otherwise is queued for the subscriber.
    const TCase cases[] = {
        {edQueued, false, false, true},
        {edQueued, true, false, true},
        {edDirect, false, true, false},
        {edDirect, true, true, false},
        {edDirectIfSameThread, false, true, false},
        {edDirectIfSameThread, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "delivery " << int(c.delivery) << (c.fromOtherThread ? " from other" : " from own"));
        EventReset();
        ClearCalls();
        Record("h", "Net\\Data", c.delivery);

        std::uint32_t signaller = CurrentThreadId();
        if (c.fromOtherThread) {
            std::thread([&] {
                // Written by the helper thread; the join orders this write before the reads below.
                signaller = CurrentThreadId();
                EventSignal("Net\\Data", 7);
                // This pass on the signalling thread must run nothing, which the count check below
                // confirms for the queued cases.
                EventProcessQueue(); // the other thread's queue holds nothing of ours
            }).join();
        } else {
            EventSignal("Net\\Data", 7);
        }
        ASSERT_EQ(Calls().size(), c.runsDuringSignal ? 1u : 0u);
        if (c.runsDuringSignal) {
            EXPECT_EQ(Calls()[0].thread, signaller);
        }

        // The main thread subscribed, so its own pass runs whatever was queued for it, on its own
        // thread.
        EventProcessQueue();
        ASSERT_EQ(Calls().size(), (c.runsDuringSignal || c.runsInOwnersQueue) ? 1u : 0u);
        if (c.runsInOwnersQueue) {
            EXPECT_EQ(Calls()[0].thread, CurrentThreadId());
            EXPECT_EQ(Calls()[0].name, "Net\\Data");
            EXPECT_EQ(Calls()[0].tag, 7);
        }
    }
}

// ---- Overflow ----------------------------------------------------------------------

TEST_F(EventManTest, SeventyQueuedEventsLoseTheFirstSevenAndReportEach) {
    // 70 queued signals go into a ring that keeps 63. The seven oldest are lost, and each loss
    // raises one direct overflow report tagged with the signaller's thread id and logs one line
    // naming the event and the handler key. The 63 that remain drain at 20 per pass (20, 20, 20,
    // 3, then 0) and carry tags 8 through 70.
    OpenLog();
    WatchOverflows();
    Record("q", "Test", edQueued);

    for (int i = 1; i <= 70; ++i) EventSignal("Test", i);

    EXPECT_EQ(Calls().size(), 0u);
    EXPECT_EQ(OverflowTags(), std::vector<std::int32_t>(7, MyThreadTag()));
    EXPECT_EQ(
        LogLinesWith("EventMan: thread queue overflow, event: Test, handler: " + HandlerText(KeyOf("q"))), 7);

    EXPECT_EQ(ProcessPasses(5), (std::vector<std::size_t>{20, 20, 20, 3, 0}));
    std::vector<std::int32_t> expected;
    for (int i = 8; i <= 70; ++i) expected.push_back(i);
    EXPECT_EQ(Tags(), expected);
}

TEST_F(EventManTest, OverflowEventQueuedToTheFullQueueDoesNotRecurse) {
    OpenLog();
    WatchOverflows();
    Record("q", "Test", edQueued);
    Record("errors", "Error", edQueued); // the overflow event lands in the same full ring

    for (int i = 1; i <= 70; ++i) EventSignal("Test", i);

    // Each of the last 7 events overflows once, and its report overflows once more
    // (logged, not signalled again).
    EXPECT_EQ(OverflowTags().size(), 7u);
    EXPECT_EQ(LogLinesWith("EventMan: thread queue overflow, event: Test, handler: "), 7);
    EXPECT_EQ(
        LogLinesWith("EventMan: thread queue overflow, event: Error\\EventMan\\QueueOverflow, handler: " +
                     HandlerText(KeyOf("errors"))),
        7);

    // The 63 kept entries mix 56 Test events with the 7 queued copies of the overflow reports,
    // which reach errors because their name falls under the Error prefix.
    EXPECT_EQ(ProcessPasses(5), (std::vector<std::size_t>{20, 20, 20, 3, 0}));
    int errors = 0;
    for (const TCall& call : Calls()) errors += call.who == "errors";
    EXPECT_EQ(errors, 7);
}

// Seventeen delayed signals: the 16th is kept but reported, and the 17th is reported and dropped.
// That gives two overflow reports and two log lines; after the due time all 16 kept events run in
// one pass.
TEST_F(EventManTest, DelayedListWarnsFromTheSixteenthAndDropsPastIt) {
    OpenLog();
    WatchOverflows();
    TManualClock clock(100);
    Record("q", "Later", edQueued);

    for (int i = 1; i <= 17; ++i) EventSignalDelayed("Later", 10, i);

    EXPECT_EQ(OverflowTags(), std::vector<std::int32_t>(2, MyThreadTag()));
    EXPECT_EQ(LogLinesWith("EventMan: thread delayed queue overflow, event: Later, handler: " +
                           HandlerText(KeyOf("q"))),
              2);
    // The due time is 100 + 10 = 110, so advancing the clock to 111 makes every delayed event due.
    clock.Advance(11);
    EXPECT_EQ(ProcessPasses(2), (std::vector<std::size_t>{16, 0}));
}

// ---- Delayed events ------------------------------------------------------------------

TEST_F(EventManTest, DelayedEventRunsOnlyAfterItsDueTimeAtAnyClockValue) {
    // 64-bit time: no surprise where a 32-bit tick count would turn negative or wrap.
    for (const std::int64_t start : {std::int64_t{0}, (std::int64_t{1} << 31) - 500,
                                     (std::int64_t{1} << 32) - 500, std::int64_t{1} << 40}) {
        SCOPED_TRACE(start);
        EventReset();
        ClearCalls();
        TManualClock clock(start);
        Record("queued", "Later", edQueued);
        Record("direct", "Later", edDirect);

        // Due at start + 1000: at start + 999 the queued handler still waits, and at start + 1001
        // it runs, while the direct handler already ran at signal time.
        EventSignalDelayed("Later", 1000, 9);
        EXPECT_EQ(Whos(), (Strings{"direct"})); // direct handlers do not wait

        clock.Advance(999);
        EventProcessQueue();
        EXPECT_EQ(Whos(), (Strings{"direct"}));

        clock.Advance(2);
        EventProcessQueue();
        EXPECT_EQ(Whos(), (Strings{"direct", "queued"}));
    }
}

TEST_F(EventManTest, QueueRunsRingFirstThenDueDelayedInDueOrderTwentyAtMost) {
    TManualClock clock(0);
    Record("q", "Work", edQueued);
    EventSignalDelayed("Work", 300, 1300);
    EventSignalDelayed("Work", 100, 1100);
    EventSignalDelayed("Work", 5000, 9999); // not due
    EventSignalDelayed("Work", 200, 1200);
    for (int i = 1; i <= 10; ++i) EventSignalDelayed("Work", 400, 1400);
    for (int i = 1; i <= 15; ++i) EventSignal("Work", i);
    // At 401 the events due at 100, 200 and 300 and the ten due at 400 are ready; the one due at
    // 5000 is not.
    clock.Advance(401);

    // Trace: 15 ring events plus 13 due delayed events make 28. The first pass runs the 15 ring
    // events, then 5 delayed ones in due order (1100, 1200, 1300, then two 1400s); the second runs
    // the remaining 8, and the third none. Due order differs from signal order here, since 1300
    // was signalled first.
    EXPECT_EQ(ProcessPasses(3), (std::vector<std::size_t>{20, 8, 0}));
    const std::vector<std::int32_t> tags = Tags();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(tags[i], i + 1);
    EXPECT_EQ(std::vector<std::int32_t>(tags.begin() + 15, tags.begin() + 18),
              (std::vector<std::int32_t>{1100, 1200, 1300}));

    clock.Advance(5000);
    EXPECT_EQ(ProcessPasses(1), (std::vector<std::size_t>{1}));
    EXPECT_EQ(Tags().back(), 9999);
}

// ---- Links -----------------------------------------------------------------------------

TEST_F(EventManTest, LinkForwardsEverythingAtOrBelowItsSourceUnderTheTargetName) {
    struct TCase {
        std::int32_t linkTag;
        std::int32_t expectedTag;
    };
    // A link tag of -1 passes the signalled tag (7) through; any other tag, here 42, replaces it.
    for (const TCase c : {TCase{-1, 7}, TCase{42, 42}}) {
        SCOPED_TRACE(c.linkTag);
        EventReset();
        ClearCalls();
        Record("target", "Tgt", edDirect);
        EventLink("Src\\", "Tgt\\Sub", c.linkTag);

        EventSignal("src\\Below", 7);
        ASSERT_EQ(Calls().size(), 1u);
        // The link matched "src\Below" under the source "Src\" despite the case and the trailing
        // backslash, and the target name arrives upper-cased.
        EXPECT_EQ(Calls()[0].name, "TGT\\SUB");
        EXPECT_EQ(Calls()[0].tag, c.expectedTag);
    }
}

TEST_F(EventManTest, LinksRunAfterTheirLevelsHandlersAndBeforeShorterPrefixes) {
    Record("src-x", "Src\\X", edDirect);
    Record("src", "Src", edDirect);
    Record("t1", "T1", edDirect);
    Record("t2", "T2", edDirect);
    EventLink("Src", "T1", -1);
    EventLink("Src\\X", "T2", -1);

    EventSignal("Src\\X", 0);

    // At each level the level's handlers run first, then its links. Src\X gives src-x, then t2
    // through its link; the shorter prefix Src then gives src, then t1.
    EXPECT_EQ(Whos(), (Strings{"src-x", "t2", "src", "t1"}));
}

TEST_F(EventManTest, LinkCarriesTheDelay) {
    TManualClock clock(0);
    Record("target", "Tgt", edQueued);
    EventLink("Src", "Tgt", -1);

    // The queued target gets the forwarded event only once the original delay of 100 has passed:
    // not at 50, but at 101.
    EventSignalDelayed("Src", 100, 3);
    clock.Advance(50);
    EventProcessQueue();
    EXPECT_TRUE(Calls().empty());
    clock.Advance(51);
    EventProcessQueue();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].name, "TGT");
}

TEST_F(EventManTest, UnlinkRemovesEveryLinkBetweenTheNamesInAnyCase) {
    Record("target", "Tgt", edDirect);
    Record("kept", "Kept", edDirect);
    EventLink("Src", "Tgt", -1);
    EventLink("SRC", "tgt", 5);
    EventLink("Src", "Kept", -1);

    EventSignal("Src", 1);
    // Both Src-to-Tgt links stay, so target runs twice; kept, linked last, runs first.
    EXPECT_EQ(Whos(), (Strings{"kept", "target", "target"}));

    ClearCalls();
    // One call removes both links whatever the case of either name and whatever tag each carries;
    // the Src-to-Kept link survives.
    EventUnlink("sRc", "TGT");
    EventSignal("Src", 1);
    EXPECT_EQ(Whos(), (Strings{"kept"}));
}

TEST_F(EventManTest, LinkCyclesEndAtTheDepthLimitAndAreLoggedOnce) {
    OpenLog();
    Record("a", "A", edDirect);
    Record("b", "B", edDirect);
    EventLink("A", "B", -1);
    EventLink("B", "A", -1);

    EventSignal("A", 0);
    EventSignal("A", 0);

    int a = 0;
    int b = 0;
    for (const TCall& call : Calls()) (call.who == "a" ? a : b)++;
    // With an even depth limit D, each signal runs D + 1 handlers, alternating from a, so a runs
    // D/2 + 1 times and b D/2 times. For D = 8 that is 5 and 4 per signal, doubled over two
    // signals; the depth line is logged only once across both.
    EXPECT_EQ(a, 2 * (kEventLinkDepthMax / 2 + 1));
    EXPECT_EQ(b, 2 * (kEventLinkDepthMax / 2));
    EXPECT_EQ(LogLinesWith("EventMan: links nested more than 8 deep"), 1);

    // A target below its own source loops too; a new link logs again.
    ClearCalls();
    Record("ui", "UI", edDirect);
    EventLink("UI", "UI\\Loop", -1);
    EventSignal("UI\\X", 0);
    int ui = 0;
    for (const TCall& call : Calls()) ui += call.who == "ui";
    // UI\X reaches level UI, whose link targets UI\Loop, which again falls under UI. Each hop runs
    // ui once more until the depth limit, giving D + 1 runs, and this new cycle adds a second log
    // line.
    EXPECT_EQ(ui, kEventLinkDepthMax + 1);
    EXPECT_EQ(LogLinesWith("EventMan: links nested more than 8 deep"), 2);
}

// ---- Handlers that use the event manager ---------------------------------------------

TEST_F(EventManTest, HandlersMaySignalSubscribeLinkAndUnsubscribe) {
    // Signal from inside: the inner event is delivered before the outer handler returns.
    EventSubscribe(
        "Outer", KeyOf("outer"),
        [this](std::string_view, std::int32_t) {
            // Calling a recorder directly, not through the event manager, marks the outer
            // handler's start and end in calls_.
            Recorder("outer-begin")("", 0);
            EventSignal("Inner", 0);
            Recorder("outer-end")("", 0);
        },
        edDirect);
    Record("inner", "Inner", edDirect);
    EventSignal("Outer", 0);
    EXPECT_EQ(Whos(), (Strings{"outer-begin", "inner", "outer-end"}));

    // Subscribe from inside: the same level has been collected already, a shorter prefix has not.
    EventReset();
    ClearCalls();
    EventSubscribe(
        "Ev\\Sub", KeyOf("adder"),
        [this](std::string_view, std::int32_t) {
            Record("same-level", "Ev\\Sub", edDirect);
            Record("prefix", "Ev", edDirect);
        },
        edDirect);
    EventSignal("Ev\\Sub", 0);
    EXPECT_EQ(Whos(), (Strings{"prefix"}));
    ClearCalls();
    // On the second signal both earlier registrations are present. adder runs again, but its
    // repeated subscriptions with the same name and key are ignored, so each recorder runs once.
    EventSignal("Ev\\Sub", 0);
    EXPECT_EQ(Whos(), (Strings{"same-level", "prefix"}));

    // Link from inside: links of a level are read after its handlers ran.
    EventReset();
    ClearCalls();
    EventSubscribe(
        "Src", KeyOf("linker"), [](std::string_view, std::int32_t) { EventLink("Src", "Tgt", -1); },
        edDirect);
    Record("target", "Tgt", edDirect);
    EventSignal("Src", 0);
    // The link that linker adds during the walk is found when Src's links are read, which happens
    // after Src's handlers, so target runs within this same signal.
    EXPECT_EQ(Whos(), (Strings{"target"}));

    // Unsubscribe from inside: a handler found at the same level no longer runs.
    EventReset();
    ClearCalls();
    Record("later", "Ev", edDirect);
    EventSubscribe(
        "Ev", KeyOf("remover"), [this](std::string_view, std::int32_t) { EventUnsubscribe(KeyOf("later")); },
        edDirect);
    // remover, the newest registration, runs first and removes later before its turn; remover
    // records nothing, so no call is seen.
    EventSignal("Ev", 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventManTest, HandlerThatUnsubscribesItselfKeepsItsCapturesUntilItReturns) {
    for (const EventDelivery delivery : {edDirect, edQueued}) {
        SCOPED_TRACE(int(delivery));
        EventReset();
        auto text = std::make_shared<std::string>("still here");
        std::string seen;
        EventSubscribe(
            "Self", &seen,
            [text, &seen](std::string_view, std::int32_t) {
                EventUnsubscribe(&seen);
                seen = *text; // the captured pointer must still be alive
            },
            delivery);
        // After this reset the handler's captured copy is the last owner of the string, so the
        // closure must outlive the handler's own unsubscribe call. For edDirect the queue pass
        // then has nothing left to run.
        text.reset();
        EventSignal("Self", 0);
        EventProcessQueue();
        EXPECT_EQ(seen, "still here");
    }
}

TEST_F(EventManTest, NoHandlerRunsInsideTheSectionSoItMayWaitForOtherThreads) {
    // Each handler waits for another thread that uses the event manager; had the
    // walk kept the section, that thread would block and so would the handler.
    const auto waitsForOtherThread = [this](const std::string& who) {
        return [this, who](std::string_view, std::int32_t) {
            // The helper thread signals, links and subscribes, all of which take the event
            // manager's section; the join would never return if this thread held it.
            ASSERT_FALSE(EventManHeldByMe());
            std::thread([] {
                EventSignal("Elsewhere", 0);
                EventLink("Nowhere", "Elsewhere", -1);
                EventSubscribe(
                    "Elsewhere", nullptr, [](std::string_view, std::int32_t) {}, edDirect);
            }).join();
            Recorder(who)("", 0);
        };
    };
    EventSubscribe("Own", KeyOf("own"), waitsForOtherThread("own"), edDirect);
    EventSubscribe("Target", KeyOf("link-target"), waitsForOtherThread("link-target"), edDirect);
    EventSubscribe("Queued", KeyOf("queued"), waitsForOtherThread("queued"), edQueued);
    EventLink("Linked", "Target", -1);
    EventLink("Target", "Own", -1);

    EventSignal("Linked", 0);
    EventSignal("Queued", 0);
    EventProcessQueue();

    // Linked has no handlers, and its link reaches Target (link-target), whose own link reaches
    // Own (own). queued runs only in the pass.
    EXPECT_EQ(Whos(), (Strings{"link-target", "own", "queued"}));
}

// ---- Exceptions -------------------------------------------------------------------------

TEST_F(EventManTest, DirectHandlerExceptionReachesTheSignallerAndLeavesTheSectionFree) {
    Record("after", "Boom", edDirect);
    EventSubscribe(
        "Boom", KeyOf("thrower"), [](std::string_view, std::int32_t) { throw std::runtime_error("boom"); },
        edDirect);

    // thrower, the newest registration, runs first, and its exception leaves EventSignal before
    // after is reached.
    EXPECT_THROW(EventSignal("Boom", 0), std::runtime_error);
    EXPECT_FALSE(EventManHeldByMe());
    EXPECT_TRUE(Calls().empty()); // the walk stopped at the exception

    Record("other", "Other", edDirect);
    // A signal from another thread completes, so the section was released while the exception
    // unwound.
    std::thread([] { EventSignal("Other", 1); }).join();
    EXPECT_EQ(Whos(), (Strings{"other"}));
}

TEST_F(EventManTest, QueuedHandlerExceptionLosesNoOtherTakenEvent) {
    OpenLog();
    EventSubscribe(
        "Work", KeyOf("thrower"),
        [](std::string_view, std::int32_t tag) {
            if (tag > 0) throw std::runtime_error("failed " + std::to_string(tag));
        },
        edQueued);
    Record("q", "Work", edQueued);
    EventSignal("Work", 1);
    EventSignal("Work", 2);
    EventSignal("Work", 0);

    try {
        // One pass takes all six queued calls, thrower then q for each signal. By the time "failed
        // 1" reaches the caller, q has run for all three signals, and the second failure appears
        // only in the log.
        EventProcessQueue();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed 1");
    }
    EXPECT_EQ(Tags(), (std::vector<std::int32_t>{1, 2, 0}));
    EXPECT_EQ(LogLinesWith("failed 2"), 1);
    // Nothing that the failed pass took is left to run again.
    EXPECT_EQ(ProcessPasses(1), (std::vector<std::size_t>{0}));
}

// ---- Unsubscribe and reset ---------------------------------------------------------------

TEST_F(EventManTest, UnsubscribeRemovesTheKeysRegistrationsAndWaitingEvents) {
    TManualClock clock(0);
    Record("gone", "A", edQueued);
    Record("gone", "B", edDirect);
    Record("gone", "C", edDirectIfSameThread);
    Record("kept", "A", edQueued);
    EventSignal("A", 1);
    EventSignalDelayed("A", 10, 2);
    std::thread([] { EventSignal("C", 3); }).join();

    // Removes gone's three registrations and its waiting events: the ring A event with tag 1, the
    // delayed A event with tag 2, and the C event with tag 3, which was queued because C was
    // signalled from another thread. kept's copies of tags 1 and 2 remain.
    EventUnsubscribe(KeyOf("gone"));
    EventSignal("B", 4);
    EventSignal("C", 5);
    clock.Advance(11);
    EventProcessQueue();

    // B and C now find no handler, so only kept's two A events run: the ring one, then the delayed
    // one once due.
    EXPECT_EQ(Whos(), (Strings{"kept", "kept"}));
    EXPECT_EQ(Tags(), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(EventManTest, EventOfAKeyUnsubscribedEarlierInTheSamePassDoesNotRun) {
    Record("victim", "Close", edQueued);
    EventSubscribe(
        "Close", KeyOf("closer"),
        [this](std::string_view, std::int32_t) { EventUnsubscribe(KeyOf("victim")); }, edQueued);
    EventSignal("Close", 0); // queues closer, then victim

    // closer runs first and removes victim, so victim's event, already taken in this pass, is
    // skipped.
    EventProcessQueue();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventManTest, ResetForgetsRegistrationsLinksAndQueues) {
    Record("q", "A", edQueued);
    Record("d", "B", edDirect);
    EventLink("C", "B", -1);
    EventSignal("A", 0);

    // Reset also drops the A event already queued, so nothing runs below.
    EventReset();
    EventSignal("A", 0);
    EventSignal("B", 0);
    EventSignal("C", 0);
    EventProcessQueue();
    EXPECT_TRUE(Calls().empty());
}

// ---- Two threads under load -------------------------------------------------------------

TEST_F(EventManTest, TwoThreadsExchangeThousandsOfQueuedEventsWithoutLoss) {
    constexpr int kTotal = 3000;
    // A thread's ring holds at most the peer's unanswered pings plus answers to its
    // own: 2 x 24 stays below the 63 a ring holds.
    constexpr int kWindow = 24;
    WatchOverflows();
    // Both peers subscribe before either sends a ping; a ping signalled earlier would find no
    // handler and be lost.
    std::latch subscribed(2);

    struct TPeerResult {
        int pings = 0;
        int pongs = 0;
        bool inOrder = true;
        bool ownThreadOnly = true;
    };
    // Each peer answers pings on its own Ping name with a pong to the other's Pong name, and
    // counts the pongs it receives. The two counters double as registration keys, and tags must
    // arrive as 0, 1, 2 and so on, in order, on the subscribing thread only.
    const auto peer = [&](const std::string own, const std::string other, TPeerResult& result) {
        const std::uint32_t self = CurrentThreadId();
        EventSubscribe(
            own + "\\Ping", &result.pings,
            [&, other, self](std::string_view, std::int32_t tag) {
                result.inOrder &= tag == result.pings;
                result.ownThreadOnly &= CurrentThreadId() == self;
                ++result.pings;
                EventSignal(other + "\\Pong", tag);
            },
            edQueued);
        EventSubscribe(
            own + "\\Pong", &result.pongs,
            [&, self](std::string_view, std::int32_t tag) {
                result.inOrder &= tag == result.pongs;
                result.ownThreadOnly &= CurrentThreadId() == self;
                ++result.pongs;
            },
            edQueued);
        subscribed.arrive_and_wait();

        int sent = 0;
        while (result.pongs < kTotal || result.pings < kTotal) {
            while (sent < kTotal && sent - result.pongs < kWindow) EventSignal(other + "\\Ping", sent++);
            // Runs this thread's queued pings and pongs; the loop ends only when all kTotal pings
            // were answered and all kTotal pongs received.
            EventProcessQueue();
            std::this_thread::yield();
        }
        EventUnsubscribe(&result.pings);
        EventUnsubscribe(&result.pongs);
    };

    TPeerResult left;
    TPeerResult right;
    std::thread a(peer, "Left", "Right", std::ref(left));
    std::thread b(peer, "Right", "Left", std::ref(right));
    a.join();
    b.join();

    for (const TPeerResult* result : {&left, &right}) {
        EXPECT_EQ(result->pings, kTotal);
        EXPECT_EQ(result->pongs, kTotal);
        EXPECT_TRUE(result->inOrder);
        EXPECT_TRUE(result->ownThreadOnly);
    }
    // No ring overflowed during the exchange, so no event was lost.
    EXPECT_TRUE(OverflowTags().empty());
}

} // namespace
} // namespace dm
