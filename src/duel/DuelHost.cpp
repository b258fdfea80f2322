// The host links that need the platform, and the do-nothing host.
#include "duel/DuelHost.h"

#include "platform/Clock.h"

namespace dm {

std::int64_t TPlatformDuelClock::NowMs() {
    return ClockNowMs();
}

void TPlatformDuelPacer::WaitUntil(std::int64_t deadlineMs) {
    // One sleep: under a manual clock it only yields, so tests never hang here.
    const std::int64_t now = ClockNowMs();
    if (now < deadlineMs) ClockSleepMs(deadlineMs - now);
}

TDuelHost NullDuelHost() {
    // Stateless, so one of each serves every duel.
    static IDuelClock clock;
    static IDuelPacer pacer;
    static IDuelLogSink log;
    static IDuelEventSink events;
    static IDuelNetSink net;
    return {&clock, &pacer, &log, &events, &net};
}

} // namespace dm
