// The program's time: a 64-bit monotonic millisecond clock counted from start-up.
// Tests replace it with a manual clock so that nothing they check depends on
// real time; every timed rule in the program reads time through here.
#pragma once

#include <cstdint>

namespace dm {

// Milliseconds since the program started (or the manual clock's value).
std::int64_t ClockNowMs();

// The low 32 bits of ClockNowMs(), for the places that keep 32-bit tick counts.
std::uint32_t ClockTick32();

// Sleeps for real time; under a manual clock it only yields, so tests never wait.
void ClockSleepMs(std::int64_t ms);

// Switches the whole process to a manual clock that stands still until advanced.
// Restores the real clock when it goes out of scope. One at a time.
class TManualClock {
public:
    explicit TManualClock(std::int64_t startMs = 0);
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;

    // Moves the clock forward by ms (may be 0).
    void Advance(std::int64_t ms);
    // Sets the clock to an absolute value.
    void Set(std::int64_t ms);
    // The current value.
    std::int64_t Now() const;
};

} // namespace dm
