// Monotonic clock over std::chrono::steady_clock, with a process-wide manual
// override for tests. The override is a pair of atomics so that any thread
// may read the time while a test advances it.
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace dm {
namespace {

using Steady = std::chrono::steady_clock;

const Steady::time_point gStart = Steady::now();
std::atomic<bool> gManual{false};
std::atomic<std::int64_t> gManualNow{0};

} // namespace

std::int64_t ClockNowMs() {
    if (gManual.load(std::memory_order_acquire)) return gManualNow.load(std::memory_order_acquire);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - gStart).count();
}

std::uint32_t ClockTick32() {
    return static_cast<std::uint32_t>(ClockNowMs());
}

void ClockSleepMs(std::int64_t ms) {
    if (gManual.load(std::memory_order_acquire) || ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TManualClock::TManualClock(std::int64_t startMs) {
    gManualNow.store(startMs, std::memory_order_release);
    gManual.store(true, std::memory_order_release);
}

TManualClock::~TManualClock() {
    gManual.store(false, std::memory_order_release);
}

void TManualClock::Advance(std::int64_t ms) {
    gManualNow.fetch_add(ms, std::memory_order_acq_rel);
}

void TManualClock::Set(std::int64_t ms) {
    gManualNow.store(ms, std::memory_order_release);
}

std::int64_t TManualClock::Now() const {
    return gManualNow.load(std::memory_order_acquire);
}

} // namespace dm
