/*
 * Tracks loading progress for the whole process. LoadingStep advances one shared TLoadingSteps
 * under a mutex, using the program clock, then writes the measured durations outside the lock and
 * pauses 10 ms. LoadingBarWidth reads the same object under the same lock for the drawer. The
 * first step only reads the weights and starts the clock. Each later step adds its weight to the
 * progress and records the milliseconds since the previous step. Tables are stored as 101
 * consecutive 32-bit values through the byte codec.
 */
#include "screens/LoadingSteps.h"

#include "foundation/MyServis.h"
#include "platform/ByteCodec.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace dm {

std::vector<std::uint8_t> EncodeStepTable(const TStepTable& table) {
    TByteWriter out(kStepTableSize);
    for (const std::int32_t value : table) out.I32(value);
    return out.Take();
}

TStepTable DecodeStepTable(std::span<const std::uint8_t> bytes) {
    TByteReader in(bytes, "step table");
    TStepTable table{};
    for (std::int32_t& value : table) value = in.I32();
    // A table followed by extra bytes is rejected here rather than truncated.
    in.ExpectEnd();
    return table;
}

TStepTable ReadStepWeights() {
    // Setting the total to 100 with all weights at zero keeps BarWidth from dividing by zero, and
    // the bar stays at 0 pixels.
    TStepTable empty{};
    empty[0] = kLoadingSteps;
    const auto path = FindGameFile(kStepsFile);
    if (!path) return empty;
    try {
        const TStepTable table = DecodeStepTable(ReadWholeFile(*path, 1u << 10));
        // A total of 0 or below would make BarWidth divide by zero or flip its sign, so such a
        // table falls back to the empty one.
        if (table[0] > 0) return table;
        LogWrite(std::string(kStepsFile) + ": the total is not above 0");
    } catch (const std::exception& e) {
        LogWrite(std::string(kStepsFile) + ": " + e.what());
    }
    return empty;
}

std::optional<TStepTable> TLoadingSteps::Step(std::int64_t nowMs) {
    // The first call counts no step and returns nothing, so nothing is written until a real step
    // has a duration.
    if (!started_) {
        started_ = true;
        weights_ = ReadStepWeights();
        lastMs_ = nowMs;
        return std::nullopt;
    }
    // Stops at 100 steps so that steps_ never indexes past the 101-entry tables.
    if (steps_ >= kLoadingSteps) return std::nullopt;
    ++steps_;
    progress_ += weights_[steps_];
    // A clock that moved backwards counts as 0. For example, last 1000 and now 1250 records 250 ms
    // for this step and adds 250 to entry 0.
    const auto took = static_cast<std::int32_t>(std::clamp<std::int64_t>(nowMs - lastMs_, 0, INT32_MAX));
    lastMs_ = nowMs;
    measured_[steps_] = took;
    // The running total saturates at INT32_MAX instead of wrapping.
    measured_[0] =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{measured_[0]} + took, INT32_MAX));
    return measured_;
}

int TLoadingSteps::BarWidth() const {
    if (!started_) return 0;
    // The product is 64-bit. For example, progress 50 of total 100 gives 50 × 237 / 100 = 118
    // pixels.
    const std::int64_t bar = progress_ * kProgressBarWidth / weights_[0];
    return static_cast<int>(std::clamp<std::int64_t>(bar, 0, kProgressBarWidth));
}

namespace {

std::mutex loadingLock;
TLoadingSteps loading; // guarded by loadingLock

} // namespace

void LoadingStep() {
    std::optional<TStepTable> measured;
    {
        // The lock covers only the step, so the file write and the pause do not block
        // LoadingBarWidth.
        const std::lock_guard hold(loadingLock);
        measured = loading.Step(MsSinceStart());
    }
    if (measured) {
        try {
            // a developer's measurement rewritten at every step: losing the last one to a
            // power cut is harmless, waiting for the disk 36 times is not
            WriteFileAtomicUnsynced(UserPath(kMeasuredStepsFile), EncodeStepTable(*measured));
        } catch (const std::exception& e) {
            LogWrite(e.what());
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int LoadingBarWidth() {
    const std::lock_guard hold(loadingLock);
    return loading.BarWidth();
}

} // namespace dm
