// Worker slots. A worker's fields change only under "ROZazo8_RA"; events are
// signalled and threads joined after the section is left, because a worker needs
// the section to finish and handlers may start workers of their own.
#include "engine/CustomThread.h"

#include "foundation/EventMan.h"
#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace dm {
namespace {

// Shared by every TAsyncWorkers and incremented before use, so ids start at 1.
std::atomic<std::uint32_t> lastId{0};

// Eight digits plus the terminating zero fill the buffer exactly; snprintf pads with leading
// zeros, so 26 becomes "0000001A".
std::string Hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Uses the engine's own message text for a TBaseException and what() for any other standard
// exception.
std::string ExceptionText(const std::exception& e) {
    const auto* own = dynamic_cast<const TBaseException*>(&e);
    return own != nullptr ? own->Text() : std::string(e.what());
}

} // namespace

// Codes are numbered in order of first use across the process; the static mutex lets workers and
// the main loop ask at the same time.
std::string AsyncRoutineCode(TAsyncRoutine routine) {
    static std::mutex mutex;
    static std::map<TAsyncRoutine, std::uint32_t> codes;
    const std::lock_guard lock(mutex);
    // The candidate number is computed before insertion, and try_emplace keeps an entry that
    // already exists: the first routine gets 1, the second 2, and a routine seen before keeps its
    // old number.
    const auto [it, added] = codes.try_emplace(routine, static_cast<std::uint32_t>(codes.size() + 1));
    return Hex8(it->second);
}

std::string AsyncDoneEvent(TAsyncRoutine routine) {
    return "engine\\thread\\done\\" + AsyncRoutineCode(routine);
}

TCustomThread::TCustomThread(std::uint32_t id_, TAsyncRoutine routine_, std::int32_t parameter_,
                             std::string name_, std::int64_t deadline_)
    : id(id_), routine(routine_), parameter(parameter_), name(std::move(name_)), deadline(deadline_) {}

TCustomThread::~TCustomThread() {
    if (thread_.joinable()) thread_.join();
}

TAsyncWorkers::TAsyncWorkers() = default;

TAsyncWorkers::~TAsyncWorkers() {
    Stop();
}

std::uint32_t TAsyncWorkers::RunAsync(TAsyncRoutine routine, std::int32_t parameter, std::string_view name,
                                      double timeLimitSeconds) {
    const std::string code = AsyncRoutineCode(routine);
    std::unique_ptr<TCustomThread> previous; // freed after the section is left
    std::uint32_t id = 0;
    std::int64_t deadline = kAsyncNoLimit;
    int chosen = -1;
    {
        const TSectionLock lock(section_);
        const std::int64_t now = ClockNowMs();
        // A slot that never held a worker wins first, the lowest such one, since the loop stops
        // once a slot is chosen.
        for (int slot = 0; slot < kAsyncSlots && chosen < 0; ++slot) {
            if (!slots_[slot]) chosen = slot;
        }
        // Else the slot whose worker ended first; a worker past its time limit whose
        // routine has not returned yet keeps its slot.
        if (chosen < 0) {
            for (int slot = 0; slot < kAsyncSlots; ++slot) {
                // Reached only when every slot holds a worker, so the dereference always has an
                // object behind it.
                const TCustomThread& w = *slots_[slot];
                // Only a worker whose body is fully done and whose finish time lies strictly
                // before now qualifies. With finish times 1000 in slot 3 and 900 in slot 7 at now
                // 1200, slot 7 is chosen.
                if (w.running || !w.ended || w.finishTime >= now) continue;
                if (chosen < 0 || w.finishTime < slots_[chosen]->finishTime) chosen = slot;
            }
        }
        if (chosen < 0) throw EError("Can't start new thread - no free handles!");
        // Seconds become whole milliseconds from now: a limit of 2.5 s at now 10000 gives a
        // deadline of 12500.
        if (timeLimitSeconds > 0) deadline = now + std::llround(timeLimitSeconds * 1000);
        id = ++lastId;
        previous = std::move(slots_[chosen]);
        slots_[chosen] = std::make_unique<TCustomThread>(
            id, routine, parameter, "RA_" + (name.empty() ? code : std::string(name)), deadline);
        TCustomThread& worker = *slots_[chosen];
        // The lambda captures the worker by reference. The object lives on the heap behind the
        // slot's pointer, so its address stays the same when that pointer later moves into
        // previous or into Stop's local array.
        worker.thread_ = std::thread([this, &worker] { Body(worker); });
    }
    LogDebug("New thread, pos=" + std::to_string(chosen + 1) + ", id=" + std::to_string(id) +
                 ", func=" + code + ", time: " + std::to_string(deadline),
             8);
    return id;
}

void TAsyncWorkers::Body(TCustomThread& worker) {
    // A failed registration does not stop the routine; it only skips the matching ThreadUnregister
    // at the end.
    bool registered = true;
    try {
        ThreadRegister(worker.name);
    } catch (const std::exception& e) {
        registered = false;
        LogWrite("RunAsync: " + worker.name + " is not in the thread registry - " + ExceptionText(e));
    }
    std::int32_t result = -1;
    try {
        result = worker.routine(worker.parameter, worker.stop_.get_token());
    } catch (const std::exception& e) {
        // -1, not "still running": pollers would otherwise wait for ever.
        LogWrite("RunAsync: failure - " + ExceptionText(e));
    }
    bool reported = false;
    {
        const TSectionLock lock(section_);
        worker.finishTime = ClockNowMs();
        // When Watch has already reported this worker, it has set result to -1 and signalled; the
        // late result must not overwrite that.
        reported = worker.timedOut;
        if (!reported) worker.result = result;
        // finishTime, result and running change together under the section, so AsyncResult and
        // Watch never see a mix of old and new values.
        worker.running = false;
    }
    if (reported) {
        LogWrite("RunAsync: " + worker.name + " ended after its time limit; its result " +
                 std::to_string(result) + " is dropped");
    } else {
        // Signalled outside the section because an event handler may call RunAsync, which takes
        // it.
        EventSignal(AsyncDoneEvent(worker.routine), result);
    }
    if (registered) ThreadUnregister();
    const TSectionLock lock(section_);
    // Set last and under the section: from here on RunAsync may reuse the slot and Stop may free
    // the object, so nothing after this touches the worker.
    worker.ended = true;
}

std::int32_t TAsyncWorkers::AsyncResult(std::uint32_t id) const {
    const TSectionLock lock(section_);
    for (const auto& worker : slots_) {
        if (worker && worker->id == id) return worker->running ? 0 : worker->result;
    }
    return kAsyncUnknown;
}

void TAsyncWorkers::Watch() {
    std::vector<TAsyncRoutine> expired;
    {
        const TSectionLock lock(section_);
        const std::int64_t now = ClockNowMs();
        for (const auto& worker : slots_) {
            // A worker with no limit carries kAsyncNoLimit, which no clock value exceeds, so it is
            // never reported.
            if (!worker || !worker->running || worker->deadline >= now) continue;
            LogWrite(ElapsedText() + " ALERT: thread terminated by timeout, " +
                     AsyncRoutineCode(worker->routine) + ", curtime: " + std::to_string(now));
            // This only asks; the routine ends when it next polls its token. Clearing running
            // makes AsyncResult return -1 at once and keeps the worker from being reported again
            // on the next pass. ended stays false, so the slot stays taken.
            worker->stop_.request_stop();
            worker->result = -1;
            worker->timedOut = true;
            worker->running = false;
            expired.push_back(worker->routine);
        }
    }
    // One pair of events for each expired worker, sent after the section is left for the same
    // reason as in Body.
    for (const TAsyncRoutine routine : expired) {
        EventSignal("Engine\\thread\\done\\" + AsyncRoutineCode(routine), -1);
        EventSignal("Error\\Thread TimeOut", 0);
    }
}

void TAsyncWorkers::Stop() {
    // Takes the section for each check only, so workers can finish Body between checks.
    const auto allEnded = [this] {
        const TSectionLock lock(section_);
        for (const auto& worker : slots_) {
            if (worker && !worker->ended) return false;
        }
        return true;
    };
    {
        const TSectionLock lock(section_);
        for (const auto& worker : slots_) {
            if (worker) worker->stop_.request_stop();
        }
    }
    // Real time even under a test's manual clock: the workers are real threads.
    for (int check = 0; check < 10 && !allEnded(); ++check) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::array<std::unique_ptr<TCustomThread>, kAsyncSlots> workers;
    {
        const TSectionLock lock(section_);
        for (const auto& worker : slots_) {
            if (worker && !worker->ended)
                LogWrite("RunAsync: " + worker->name + " does not end; waiting for it");
        }
        // The swap empties every slot under the section. The local array is freed when the
        // function returns, outside the section, and each destructor joins its thread.
        workers.swap(slots_);
    }
    // Freeing a worker joins its thread, which takes the section on its way out.
}

} // namespace dm
