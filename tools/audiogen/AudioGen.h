// Writers for generated sound and music: four-channel tracker modules ("M.K."
// layout: 31 sample headers, an order list, 64-row patterns, 8-bit samples),
// multi-channel extended modules (16-bit samples, volume envelopes, per-note
// volume and panning), 16-bit PCM WAV files and OGG Vorbis streams encoded with
// libvorbisenc. Used by the content tools and by the audio tests and benchmarks,
// which make their fixtures with them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// One instrument of an extended module: a 16-bit sample, its pitch and its volume
// envelope. The note C-4 plays the sample at 8363 Hz shifted by relativeNote
// semitones and finetune 128ths of a semitone.
struct TXmInstrument {
    std::string name;
    std::vector<std::int16_t> data;
    std::size_t loopStart = 0;  // in samples
    std::size_t loopLength = 0; // 0 = no loop
    int volume = 64;            // 0..64
    int relativeNote = 0;       // -96..95
    int finetune = 0;           // -128..127
    // Volume envelope points (tick, level 0..64); empty = none, so a note-off cuts.
    std::vector<std::pair<int, int>> envelope;
    int sustainPoint = -1; // the envelope holds here until the note-off; -1 = none
    int fadeout = 0;       // volume fade per tick after the note-off (0..4095)
    int vibratoDepth = 0;  // automatic vibrato, 0..15
    int vibratoRate = 0;   // 0..63
    int vibratoSweep = 0;  // ticks to reach full depth
};

inline constexpr int kXmNoteOff = 97;

// One cell of an extended-module pattern; note 0 is an empty cell.
struct TXmCell {
    int note = 0;       // 1..96 (1 = C-0, 49 = C-4) or kXmNoteOff
    int instrument = 0; // 1-based; 0 = none
    int volume = -1;    // 0..64; -1 = the sample's own
    int panning = -1;   // 0..255; -1 = unchanged
};

// A song of extended-module patterns played in order and repeated from the start.
struct TXmSong {
    std::string title;
    int channels = 8; // 1..32
    int speed = 6;    // ticks per row
    int tempo = 125;  // beats per minute of four rows at speed 6
    std::vector<TXmInstrument> instruments;
    std::vector<std::vector<TXmCell>> patterns; // each rows x channels cells, 1..256 rows
    std::vector<int> order;                     // pattern numbers played; empty = each once
};

// An extended module ("Extended Module: ", version 1.04) with the linear frequency
// table. Throws std::invalid_argument for a song outside the format's limits.
std::vector<std::uint8_t> WriteExtendedModule(const TXmSong& song);

// A RIFF WAVE file of one channel of 16-bit PCM; values beyond -1..1 are clipped.
std::vector<std::uint8_t> EncodeWave(std::span<const float> mono, int rate);

// An OGG Vorbis stream of one channel at the given rate (quality -0.1..1).
// Throws std::runtime_error when the encoder refuses.
std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> mono, int rate, float quality = 0.4f);

} // namespace dm
