// Short-lived worker threads of the game object: a screen hands over a routine
// and a 32-bit parameter, gets an id back, and later polls the result by id or
// waits for the event that announces the routine's end. 16 slots, guarded by
// the "ROZazo8_RA" section. Nothing is ever killed: a worker past its time limit
// is reported (result -1 and its events) and asked to stop through its stop
// token; its slot stays taken until the routine really returns. Relies on
// foundation (log, sections, thread registry, events) and platform/Clock.
#pragma once

#include "foundation/MyServis.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace dm {

// A worker's routine: takes the parameter, returns the result. Long routines
// poll stop and return early once it is requested (time limit passed, or the game stops).
using TAsyncRoutine = std::int32_t (*)(std::int32_t parameter, std::stop_token stop);

inline constexpr int kAsyncSlots = 16;
// AsyncResult of an id that no slot holds (reused slot or unknown id).
inline constexpr std::int32_t kAsyncUnknown = -2;
// The deadline of a worker started without a time limit.
inline constexpr std::int64_t kAsyncNoLimit = std::numeric_limits<std::int64_t>::max();

// The routine's code as 8 hexadecimal digits: a number given to each routine at
// its first use, the same for every worker that runs it.
std::string AsyncRoutineCode(TAsyncRoutine routine);
// The event signalled when a worker running routine ends: "engine\thread\done\" + code.
std::string AsyncDoneEvent(TAsyncRoutine routine);

// One worker: the thread and what it runs.
class TCustomThread {
public:
    TCustomThread(std::uint32_t id, TAsyncRoutine routine, std::int32_t parameter, std::string name,
                  std::int64_t deadline);
    // Joins the thread (only freed once its routine has returned).
    ~TCustomThread();
    TCustomThread(const TCustomThread&) = delete;
    TCustomThread& operator=(const TCustomThread&) = delete;

    const std::uint32_t id;
    const TAsyncRoutine routine;
    const std::int32_t parameter;
    const std::string name; // "RA_" + the name given, or "RA_" + the routine's code
    const std::int64_t deadline;
    // The fields below change under "ROZazo8_RA".
    bool running = true;
    bool timedOut = false;
    bool ended = false; // the thread body is done: the object may be freed
    std::int64_t finishTime = 0;
    std::int32_t result = 0;

private:
    friend class TAsyncWorkers;
    std::stop_source stop_;
    std::thread thread_;
};

// The worker slots.
class TAsyncWorkers {
public:
    TAsyncWorkers();
    // Stops every worker (see Stop).
    ~TAsyncWorkers();
    TAsyncWorkers(const TAsyncWorkers&) = delete;
    TAsyncWorkers& operator=(const TAsyncWorkers&) = delete;

    // Starts routine(parameter) on a worker and returns its id; a time limit of 0 or
    // less is none. EError "Can't start new thread - no free handles!" when no slot is free.
    std::uint32_t RunAsync(TAsyncRoutine routine, std::int32_t parameter, std::string_view name = {},
                           double timeLimitSeconds = 0);
    // 0 while the worker runs, its result once it ended (-1 past its time limit),
    // kAsyncUnknown when no slot holds the id.
    std::int32_t AsyncResult(std::uint32_t id) const;
    // The main loop's watchdog: reports every running worker past its deadline.
    void Watch();
    // Asks every worker to stop, waits up to 10 x 50 ms, logs those still running and waits for them.
    void Stop();

private:
    void Body(TCustomThread& worker);

    mutable TMyCriticalSection section_{"ROZazo8_RA"};
    std::array<std::unique_ptr<TCustomThread>, kAsyncSlots> slots_;
};

} // namespace dm
