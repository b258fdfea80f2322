// Writers for generated sound and music: four-channel tracker modules ("M.K."
// layout: 31 sample headers, an order list, 64-row patterns, 8-bit samples) and
// OGG Vorbis streams encoded with libvorbisenc. Used by the content tools and by
// the audio tests and benchmarks, which make their fixtures with them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr int kModuleChannels = 4;
inline constexpr int kModuleRowsPerPattern = 64;
inline constexpr int kModuleMaxSamples = 31;

// One instrument sample of a module: signed 8-bit data played at its note's period.
struct TModuleSample {
    std::vector<std::int8_t> data; // an odd length is padded with one zero
    int volume = 64;               // 0..64
    bool loop = false;             // loops the whole sample
};

// One cell of a pattern row; sample 0 is an empty cell.
struct TModuleNote {
    int sample = 0; // 1..31
    int period = 0; // Amiga period, e.g. 428 for the middle C
};

using TModuleRow = std::array<TModuleNote, kModuleChannels>;

// A module playing rows in order (a pattern per 64 rows, the last one padded).
// Throws std::invalid_argument beyond 31 samples or 128 patterns.
std::vector<std::uint8_t> WriteModule(std::string_view title, std::span<const TModuleSample> samples,
                                      std::span<const TModuleRow> rows);

// An OGG Vorbis stream of one channel at the given rate (quality -0.1..1).
// Throws std::runtime_error when the encoder refuses.
std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> mono, int rate, float quality = 0.4f);

} // namespace dm
