// Records the events signalled below a few roots, as "name tag" lines, for the
// engine's tests. Handlers are direct, so events of every thread are seen.
#pragma once

#include "foundation/EventMan.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace dm {

class TEventLog {
public:
    explicit TEventLog(std::initializer_list<const char*> roots = {"KBD", "Mouse", "Engine", "UI", "Error",
                                                                   "Debug"}) {
        for (const char* root : roots) {
            EventSubscribe(
                root, this,
                [this](std::string_view name, std::int32_t tag) {
                    const std::lock_guard lock(mutex_);
                    lines_.push_back(std::string(name) + " " + std::to_string(tag));
                },
                edDirect);
        }
    }
    ~TEventLog() { EventUnsubscribe(this); }
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    // The lines so far, forgetting them.
    std::vector<std::string> Take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }
    std::vector<std::string> Lines() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    bool Seen(std::string_view line) {
        const std::lock_guard lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    // Waits up to 2 s of real time for a line another thread signals.
    bool WaitFor(std::string_view line) {
        for (int i = 0; i < 2000 && !Seen(line); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Seen(line);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace dm
