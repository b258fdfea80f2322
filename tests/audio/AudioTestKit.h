// Helpers of the sound tests: generated signals and a module, offline rendering and
// measurements taken from the rendered frames.
#pragma once

#include "audio/Mixer.h"
#include "audiogen/AudioGen.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

namespace dm::test {

// A mono sample from the given values.
inline std::shared_ptr<const TSampleData> MakeSample(std::vector<float> values, int rate = kMixRate,
                                                     int channels = 1) {
    auto data = std::make_shared<TSampleData>();
    data->rate = rate;
    data->channels = channels;
    data->samples = std::move(values);
    return data;
}

// frames values of a sine of the given frequency at the given rate.
inline std::vector<float> Sine(double hz, int rate, std::size_t frames, float amplitude = 0.5f) {
    std::vector<float> values(frames);
    for (std::size_t i = 0; i < frames; ++i)
        values[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    return values;
}

// Renders frames stereo frames in blocks of the given size.
inline std::vector<float> RenderFrames(TMixer& mixer, std::size_t frames, std::size_t block = 882) {
    std::vector<float> out(2 * frames);
    for (std::size_t done = 0; done < frames; done += block) {
        const std::size_t n = std::min(block, frames - done);
        mixer.Render(std::span<float>(out).subspan(2 * done, 2 * n));
    }
    return out;
}

// One channel (0 left, 1 right) of interleaved stereo frames.
inline std::vector<float> Channel(std::span<const float> stereo, int channel) {
    std::vector<float> values(stereo.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = stereo[2 * i + channel];
    return values;
}

// The frequency of a tone, from its upward zero crossings (interpolated between frames).
inline double MeasureFrequency(std::span<const float> values, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (values[i - 1] < 0 && values[i] >= 0) {
            const double at = (i - 1) + values[i - 1] / (values[i - 1] - values[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// A one-pattern module: a looping 32-byte square wave, a note every 16 rows on channel 1.
inline std::vector<std::uint8_t> MakeTestModule() {
    TModuleSample square;
    for (int i = 0; i < 32; ++i) square.data.push_back(i < 16 ? 100 : -100);
    square.loop = true;
    std::vector<TModuleRow> rows(kModuleRowsPerPattern);
    for (std::size_t r = 0; r < rows.size(); r += 16) rows[r][0] = {1, 428};
    return WriteModule("mixer test", std::span(&square, 1), rows);
}

// Root mean square of values.
inline double Rms(std::span<const float> values) {
    double sum = 0;
    for (const float v : values) sum += static_cast<double>(v) * v;
    return values.empty() ? 0.0 : std::sqrt(sum / values.size());
}

} // namespace dm::test
