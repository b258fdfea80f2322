// Worker threads: slot use and reuse, results and end events, the watchdog on a
// manual clock, and shutdown while workers still run. The workers are real
// threads held at gates the tests open.
#include "engine/CustomThread.h"

#include "engine/EventLog.h"
#include "engine/HeadlessWindow.h"
#include "engine/rozazo8.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace dm {
namespace {

// Gates the routines wait at, by parameter.
std::array<std::atomic<bool>, 64> gates;

void OpenGate(std::int32_t n) {
    gates[static_cast<std::size_t>(n)] = true;
}

void CloseGates() {
    for (auto& gate : gates) gate = false;
}

// Waits at its gate (or until asked to stop), then returns parameter + 100.
std::int32_t Gated(std::int32_t parameter, std::stop_token stop) {
    while (!gates[static_cast<std::size_t>(parameter)] && !stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return parameter + 100;
}

// Waits at its gate whatever happens.
std::int32_t Stubborn(std::int32_t parameter, std::stop_token) {
    while (!gates[static_cast<std::size_t>(parameter)])
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return parameter + 200;
}

std::int32_t ReturnsZero(std::int32_t, std::stop_token) {
    return 0;
}

std::int32_t Throws(std::int32_t, std::stop_token) {
    throw EError("no connection");
}

// Waits in real time until worker id no longer reads as running.
std::int32_t WaitResult(const TAsyncWorkers& workers, std::uint32_t id) {
    for (int i = 0; i < 2000 && workers.AsyncResult(id) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return workers.AsyncResult(id);
}

// Starts a worker once a slot is free: a worker that has given its result may still
// be on its way out of its thread for a moment.
std::uint32_t StartWhenFree(TAsyncWorkers& workers, TAsyncRoutine routine, std::int32_t parameter) {
    for (int i = 0;; ++i) {
        try {
            return workers.RunAsync(routine, parameter);
        } catch (const EError&) {
            if (i == 2000) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

class Workers : public testing::Test {
protected:
    void SetUp() override { CloseGates(); }
    TManualClock clock_{1000};
    TEventLog events_{"Engine\\thread\\done", "Error\\Thread TimeOut"};
};

TEST_F(Workers, SlotsRunOutAndTheEarliestEndedIsReused) {
    TAsyncWorkers workers;
    std::vector<std::uint32_t> ids;
    for (int n = 0; n < kAsyncSlots; ++n) ids.push_back(workers.RunAsync(Gated, n));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.back() - ids.front(), static_cast<std::uint32_t>(kAsyncSlots - 1)) << "ids count up by one";
    try {
        workers.RunAsync(Gated, 20);
        FAIL() << "a seventeenth worker started";
    } catch (const EError& e) {
        EXPECT_EQ(e.Text(), "Can't start new thread - no free handles!");
    }

    clock_.Set(2000);
    OpenGate(5);
    EXPECT_EQ(WaitResult(workers, ids[5]), 105);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_THROW(workers.RunAsync(Gated, 21), EError) << "a worker that ended this very tick is not reused";
    clock_.Set(3000);
    OpenGate(3);
    EXPECT_EQ(WaitResult(workers, ids[3]), 103);

    clock_.Set(4000);
    const std::uint32_t first = StartWhenFree(workers, Gated, 21);
    EXPECT_EQ(workers.AsyncResult(ids[5]), kAsyncUnknown) << "the worker that ended first gave up its slot";
    EXPECT_EQ(workers.AsyncResult(ids[3]), 103);
    EXPECT_EQ(workers.AsyncResult(first), 0);
    StartWhenFree(workers, Gated, 22);
    EXPECT_EQ(workers.AsyncResult(ids[3]), kAsyncUnknown);
    EXPECT_THROW(workers.RunAsync(Gated, 23), EError);
    EXPECT_EQ(workers.AsyncResult(0), kAsyncUnknown);
    EXPECT_EQ(workers.AsyncResult(ids.back() + 100), kAsyncUnknown);
    EXPECT_TRUE(events_.WaitFor(AsyncDoneEvent(Gated) + " 105"));
    EXPECT_TRUE(events_.WaitFor(AsyncDoneEvent(Gated) + " 103"));
    workers.Stop();
    EXPECT_EQ(workers.AsyncResult(first), kAsyncUnknown) << "stopping empties the slots";
}

TEST_F(Workers, ResultsAndEndEventsOfEveryKindOfRoutine) {
    struct Case {
        const char* what;
        TAsyncRoutine routine;
        std::int32_t result; // what AsyncResult gives once it ended (0 reads as running)
        std::int32_t tag;
    };
    const Case cases[] = {
        {"a result", Gated, 107, 107},
        {"zero looks like running", ReturnsZero, 0, 0},
        {"a failure is -1, not running for ever", Throws, -1, -1},
    };
    TAsyncWorkers workers;
    OpenGate(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t id = workers.RunAsync(c.routine, 7);
        EXPECT_TRUE(events_.WaitFor(AsyncDoneEvent(c.routine) + " " + std::to_string(c.tag)));
        EXPECT_EQ(workers.AsyncResult(id), c.result);
    }
    EXPECT_NE(AsyncRoutineCode(Gated), AsyncRoutineCode(Throws));
    EXPECT_EQ(AsyncRoutineCode(Gated).size(), 8u);
    EXPECT_EQ(AsyncDoneEvent(Gated), "engine\\thread\\done\\" + AsyncRoutineCode(Gated));
}

TEST_F(Workers, APassedTimeLimitIsReportedAndTheSlotWaitsForTheRoutine) {
    TAsyncWorkers workers;
    // These routines ignore a stop request; whatever fails, they are let go before the workers stop.
    const std::shared_ptr<void> release(nullptr, [](void*) {
        for (int n = 1; n <= 3; ++n) OpenGate(n);
    });
    const std::uint32_t limited = workers.RunAsync(Stubborn, 1, "Limited", 2);
    const std::uint32_t unlimited = workers.RunAsync(Stubborn, 2, {}, 0);
    const std::uint32_t negative = workers.RunAsync(Stubborn, 3, {}, -5);
    clock_.Advance(2000);
    workers.Watch();
    EXPECT_EQ(workers.AsyncResult(limited), 0) << "the deadline itself is not past";
    clock_.Advance(1);
    workers.Watch();
    EXPECT_EQ(workers.AsyncResult(limited), -1);
    const std::string code = AsyncRoutineCode(Stubborn);
    EXPECT_EQ(events_.Lines(),
              (std::vector<std::string>{"Engine\\thread\\done\\" + code + " -1", "Error\\Thread TimeOut 0"}));
    clock_.Advance(1000000);
    workers.Watch();
    EXPECT_EQ(workers.AsyncResult(unlimited), 0);
    EXPECT_EQ(workers.AsyncResult(negative), 0);
    EXPECT_EQ(events_.Lines().size(), 2u) << "reported once";

    // Fill the other slots: the timed-out worker still runs, so its slot is not free.
    for (int n = 3; n < kAsyncSlots; ++n) workers.RunAsync(Gated, 10 + n);
    clock_.Advance(10);
    EXPECT_THROW(workers.RunAsync(Gated, 40), EError);
    OpenGate(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the routine returns
    clock_.Advance(1);
    StartWhenFree(workers, Gated, 40);
    EXPECT_EQ(workers.AsyncResult(limited), kAsyncUnknown) << "its slot was taken once the routine returned";
    EXPECT_EQ(events_.Lines().size(), 2u) << "the late return signals nothing more";
}

// The game object's workers, started from several threads, one past its time limit
// while the main loop runs; stopping the game ends every worker.
TEST(GameObjectWorkers, StartedFromSeveralThreadsAndStoppedCleanly) {
    CloseGates();
    SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
    TManualClock clock(1000);
    TEventLog events{"Engine\\thread\\done", "Error\\Thread TimeOut"};
    TGraphics graphics{std::make_unique<THeadlessWindow>(),
                       [](TDxTextureMan&, TRenderDevice&) { return std::make_unique<TRecordingPainter>(); }};
    TROZazo8 game(20, std::move(graphics));
    game.ChangeSettings(TGameSettings{});
    const bool started = game.StartUp();
    ASSERT_TRUE(started);

    constexpr int kStarters = 4;
    std::array<std::uint32_t, kStarters * 2> ids{};
    {
        std::vector<std::jthread> starters;
        for (int t = 0; t < kStarters; ++t) {
            starters.emplace_back([&game, &ids, t] {
                ids[t * 2] = game.RunAsync(Gated, t * 2, "Quick");
                ids[t * 2 + 1] = game.RunAsync(Gated, t * 2 + 1, {}, t == 0 ? 2 : 0);
            });
        }
    }
    std::vector<std::uint32_t> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "every id is new";

    for (int t = 0; t < kStarters; ++t) OpenGate(t * 2);
    for (int t = 0; t < kStarters; ++t)
        EXPECT_TRUE(events.WaitFor(AsyncDoneEvent(Gated) + " " + std::to_string(100 + t * 2)));
    clock.Advance(2001);
    game.LoopPass();
    EXPECT_EQ(game.AsyncResult(ids[1]), -1) << "past its time limit";
    EXPECT_TRUE(events.WaitFor("Engine\\thread\\done\\" + AsyncRoutineCode(Gated) + " -1"));
    EXPECT_TRUE(events.WaitFor("Error\\Thread TimeOut 0"));
    for (int t = 1; t < kStarters; ++t) EXPECT_EQ(game.AsyncResult(ids[t * 2 + 1]), 0);

    // The gated workers never open: Stop asks them to end and they do.
    game.Stop();
    for (const std::uint32_t id : ids) EXPECT_EQ(game.AsyncResult(id), kAsyncUnknown);
    game.ShutDown(started);
    EXPECT_FALSE(game.Running());
}

} // namespace
} // namespace dm
