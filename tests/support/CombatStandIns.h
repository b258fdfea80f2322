// Stand-ins for the combat screen's worker and pacer, shared by its tests and its
// benchmark: actions run at once on the calling thread and the duel log's animation
// steps call back instead of waiting. Relies only on the combat screen's interfaces,
// so programs without GoogleTest use it too.
#pragma once

#include "screens/CombatScreen.h"

#include <cstdint>
#include <functional>

namespace dm::test {

// Runs each action at once, in place of a worker.
class TInstantRunner : public ICombatRunner {
public:
    bool Start(std::function<void()> routine) override {
        routine();
        return true;
    }
    bool Running() const override { return false; }
};

// Calls onStep at every step of a line's animation; never waits.
class TStepPacer : public IDuelPacer {
public:
    void WaitUntil(std::int64_t) override {
        if (onStep) onStep();
    }
    std::function<void()> onStep;
};

} // namespace dm::test
