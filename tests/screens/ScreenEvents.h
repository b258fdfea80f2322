// Event helpers of the screen tests that drive scenes through their queued handlers
// on the test's own thread. Relies on the event manager.
#pragma once

#include "foundation/EventMan.h"

#include <cstdint>
#include <string_view>

namespace dm::test {

// Handles the queued events, and those they signal in turn, a few rounds deep.
inline void Settle() {
    for (int pass = 0; pass < 4; ++pass) EventProcessQueue();
}

// Signals an event and handles what follows.
inline void Signal(std::string_view name, std::int32_t tag = 0) {
    EventSignal(name, tag);
    Settle();
}

} // namespace dm::test
