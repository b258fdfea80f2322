// Decoding whole sample files into memory: RIFF WAVE (8- and 16-bit PCM, 32-bit
// float) and OGG Vorbis, one or two channels. Bad input raises a clear error and
// yields nothing. Relies on Mixer.h for TSampleData and MusicSources.h for the
// OGG decoder and TAudioError.
#pragma once

#include "audio/Mixer.h"

#include <cstdint>
#include <span>

namespace dm {

// The sample a WAV or OGG file holds, told apart by its first bytes.
// Throws TAudioError for anything else, an unsupported layout or a cut file.
TSampleData DecodeSample(std::span<const std::uint8_t> bytes);

} // namespace dm
