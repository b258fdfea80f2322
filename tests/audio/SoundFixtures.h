// Fixtures of the sound system tests: sample and music files written into the
// test's user folder under "audio", a "sounds.ctl" naming them, and measurements
// of the frames a pulled output renders.
#pragma once

#include "audio/AudioTestKit.h"
#include "platform/AudioOutput.h"
#include "platform/Files.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace dm::test {

inline constexpr float kDcLevel = 0.5f;    // the level of "dc.wav"
inline constexpr double kToneHz = 441;     // the tone of "tone.wav"
inline constexpr double kMusicAHz = 400;   // the tone of the music "A"
inline constexpr double kMusicBHz = 1000;  // the tone of the music "B"
inline constexpr float kMusicLevel = 0.5f; // the amplitude of both

// Sound events and music over the files WriteSoundFiles writes. preload is the
// "PreloadSamples" line (empty: none).
inline std::string SoundsCtl(std::string_view preload = "") {
    std::string text = "$Section Settings\n";
    if (!preload.empty()) text += "  PreloadSamples \"" + std::string(preload) + "\"\n";
    text += "$EndOfSection\n"
            "$Section SoundEvents\n"
            "  DC \"dc.wav,VOL=100\"\n"
            "  Quiet \"dc.wav\"\n"
            "  Left \"Dc.Wav, VOL=100, PAN=-40\"\n"
            "  Tone \"tone.wav,vol=100\"\n"
            "  Missing \"missing.wav\"\n"
            "  NotAnEvent 12\n"
            "$EndOfSection\n"
            "$Section Music\n"
            "  $Section A\n    file \"a.ogg\"\n    loop ON\n    volume 100\n  $EndOfSection\n"
            "  $Section B\n    file \"b.OGG\"\n    loop ON\n    volume 100\n  $EndOfSection\n"
            "  $Section Intro\n    file \"intro.ogg\"\n    loop ON\n    LoopPos 400\n    volume 100\n"
            "  $EndOfSection\n"
            "  $Section Mod\n    file \"tune.mod\"\n    loop ON\n    lib \"shared.xm\"\n  $EndOfSection\n"
            "  $Section Mod2\n    file \"tune.mod\"\n    lib \"SHARED.XM\"\n  $EndOfSection\n"
            "  $Section Broken\n    file \"garbage.mod\"\n  $EndOfSection\n"
            "  Stray 1\n"
            "$EndOfSection\n";
    return text;
}

// Writes "sounds.ctl" and the files it names (all but "missing.wav") to the user root.
inline void WriteSoundFiles(std::string_view ctl) {
    WriteFileAtomic(UserPath("sounds.ctl"), ctl);
    const std::vector<float> dc(kMixRate, kDcLevel);
    WriteFileAtomic(UserPath("audio\\dc.wav"), EncodeWavFloat(dc, 1, kMixRate));
    WriteFileAtomic(UserPath("audio\\tone.wav"),
                    EncodeWavFloat(Sine(kToneHz, kMixRate, kMixRate), 1, kMixRate));
    WriteFileAtomic(UserPath("audio\\a.ogg"),
                    EncodeOggVorbis(Sine(kMusicAHz, kMixRate, kMixRate, kMusicLevel), kMixRate));
    WriteFileAtomic(UserPath("audio\\b.ogg"),
                    EncodeOggVorbis(Sine(kMusicBHz, kMixRate, kMixRate, kMusicLevel), kMixRate));
    // 0.4 s of silence, then 0.4 s of tone.
    std::vector<float> intro(kMixRate * 4 / 10, 0.0f);
    const std::vector<float> tone = Sine(kMusicAHz, kMixRate, kMixRate * 4 / 10, kMusicLevel);
    intro.insert(intro.end(), tone.begin(), tone.end());
    WriteFileAtomic(UserPath("audio\\intro.ogg"), EncodeOggVorbis(intro, kMixRate));
    WriteFileAtomic(UserPath("audio\\tune.mod"), MakeTestModule());
    WriteFileAtomic(UserPath("audio\\garbage.mod"), std::string_view("no module at all"));
}

// The amplitude of the hz component of values (a whole number of cycles fits best).
inline double ToneLevel(std::span<const float> values, double hz) {
    std::complex<double> sum;
    for (std::size_t i = 0; i < values.size(); ++i)
        sum += static_cast<double>(values[i]) * std::polar(1.0, -2 * std::numbers::pi * hz * i / kMixRate);
    return values.empty() ? 0.0 : 2 * std::abs(sum) / values.size();
}

// The frames of ms milliseconds.
inline std::size_t FramesOf(std::int64_t ms) {
    return static_cast<std::size_t>(ms * kMixRate / 1000);
}

} // namespace dm::test
