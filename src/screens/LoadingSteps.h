// The progress of the loading screen: start-up and long loaders call LoadingStep()
// after each piece of work; the bar grows by the weight a table gives that step.
// The weights come from "Inf\Steps.dmr", measured on an earlier run: every run
// records how long each of its steps took in a table of the same form, written to
// "Inf\Steps.out" after each step, which becomes the next version's "Inf\Steps.dmr".
// Relies on platform/ByteCodec, platform/Files, the clock and the log.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

// Steps counted at most; later steps change nothing.
inline constexpr int kLoadingSteps = 100;
// The bar's full length in pixels.
inline constexpr int kProgressBarWidth = 237;
// A step table: entry 0 the total, entries 1..100 the weights (or durations) of the steps.
using TStepTable = std::array<std::int32_t, kLoadingSteps + 1>;
inline constexpr std::size_t kStepTableSize = sizeof(std::int32_t) * (kLoadingSteps + 1);
static_assert(kStepTableSize == 404);
inline constexpr std::string_view kStepsFile = "Inf\\Steps.dmr";
inline constexpr std::string_view kMeasuredStepsFile = "Inf\\Steps.out";

// The 404 bytes of a table.
std::vector<std::uint8_t> EncodeStepTable(const TStepTable& table);
// A table from 404 bytes; throws TDecodeError when the bytes are not exactly a table.
TStepTable DecodeStepTable(std::span<const std::uint8_t> bytes);

// The steps of one run, on a clock the caller passes in.
class TLoadingSteps {
public:
    // One step at time nowMs; the first call reads the weights and starts the clock.
    // Returns the measured table when this call counted a step (to be written out).
    std::optional<TStepTable> Step(std::int64_t nowMs);
    // The bar's length in pixels: progress × 237 div total, within 0..237.
    int BarWidth() const;

    int Steps() const { return steps_; }

private:
    bool started_ = false;
    TStepTable weights_{};
    TStepTable measured_{};
    int steps_ = 0;
    std::int64_t progress_ = 0;
    std::int64_t lastMs_ = 0;
};

// The weights of "Inf\Steps.dmr"; a missing or unusable table (also one whose total
// is not above 0) gives the total 100 and no weights, so the bar stays empty.
TStepTable ReadStepWeights();

// One step of the process-wide loading progress, then a 10 ms pause; writes the
// measured table to "Inf\Steps.out".
void LoadingStep();
// The process-wide bar length in pixels (for the loading screen's drawer).
int LoadingBarWidth();

} // namespace dm
