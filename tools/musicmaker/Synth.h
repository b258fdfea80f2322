// The instruments of the game's music and the voice of its sound effects, made by
// synthesis: plucked strings, bells, bowed and sung pads, a flute, brass, basses
// and drums, each as an extended-module instrument with its pitch, loop and volume
// envelope; and the layers of a sound-effect recipe mixed into one mono signal.
// Everything is computed from fixed formulas and a fixed-seed noise generator, so
// the same names give the same bytes. Relies on audiogen for TXmInstrument.
#pragma once

#include "audiogen/AudioGen.h"

#include <string>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr int kSynthRate = 32000;  // sample rate of the instruments
inline constexpr int kEffectRate = 44100; // sample rate of the sound effects

// The instrument of that name ("harp", "strings", "kick", ...); throws
// std::invalid_argument for a name it does not know.
TXmInstrument MakeInstrument(std::string_view name);

// The names MakeInstrument knows, for error messages.
std::string InstrumentNames();

// One layer of a sound effect: a tone, a noise or a plucked string with pitch and
// filter glides and an attack-decay envelope. Times in seconds, pitches in Hz.
struct TEffectLayer {
    std::string kind = "tone"; // tone, noise, pluck, bell
    std::string wave = "sine"; // for tones: sine, triangle, saw, square
    double start = 0, duration = 0.2, attack = 0.005;
    double freqFrom = 440, freqTo = 440;      // tone, pluck and bell pitch; glides exponentially
    double cutFrom = 0, cutTo = 0;            // low-pass cut-off, 0 = open
    double highPass = 0;                      // high-pass cut-off, 0 = none
    double volume = 0.5;                      // peak level of the layer
    double vibratoRate = 0, vibratoDepth = 0; // Hz, semitones
};

// The layers mixed, from silence to silence, at kEffectRate and scaled so that the
// loudest value is peak.
std::vector<float> RenderEffect(const std::vector<TEffectLayer>& layers, double peak);

} // namespace dm
