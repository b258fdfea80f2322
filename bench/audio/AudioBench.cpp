// The mixer's cost per second of rendered audio: 16 sample voices (resampled,
// panned, some sliding) and two musics overlapping as during a music change, a
// generated module fading out and a generated OGG stream fading in.
#include "BenchMain.h"
#include "audio/MusicChanger.h"
#include "audio/MusicSources.h"
#include "audiogen/AudioGen.h"

#include <cmath>
#include <numbers>

namespace dm {
namespace {

constexpr int kVoices = 16;
constexpr std::size_t kCallbackFrames = 1024; // what one output callback renders

std::vector<float> Tone(double hz, int rate, int frames) {
    std::vector<float> values(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        values[static_cast<std::size_t>(i)] =
            0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    return values;
}

// A four-channel module: a looping square wave in chords, a pattern of notes.
std::vector<std::uint8_t> MakeModule() {
    TModuleSample square;
    for (int i = 0; i < 32; ++i) square.data.push_back(static_cast<std::int8_t>(i < 16 ? 60 : -60));
    square.loop = true;
    std::vector<TModuleRow> rows(kModuleRowsPerPattern);
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (std::size_t r = 0; r < rows.size(); r += 2)
        for (int c = 0; c < kModuleChannels; ++c)
            rows[r][static_cast<std::size_t>(c)] = {1,
                                                    periods[(r / 2 + static_cast<std::size_t>(c) * 2) % 8]};
    return WriteModule("bench", std::span(&square, 1), rows);
}

void BM_MixOneSecond(benchmark::State& state) {
    TMixer mixer;
    TMusicChanger changer(mixer);
    const auto module = std::make_shared<TModuleSource>(MakeModule(), true);
    const auto stream =
        std::make_shared<TStreamSource>(EncodeOggVorbis(Tone(330, 44100, 3 * 44100), 44100), true);
    changer.Change(module, 75, TMusicTransition{}, 0);
    changer.Pass(0);
    // A change that keeps both pieces playing: the fade-out and the fade-in last longer than the run.
    changer.Change(stream, 75, {600000, 0, 600000}, 0);
    changer.Pass(0);

    const auto sample = std::make_shared<TSampleData>(TSampleData{22050, 1, Tone(440, 22050, 22050)});
    for (int i = 0; i < kVoices; ++i) {
        const TVoiceId id = mixer.PlaySample(
            {.data = sample, .volume = 60, .pan = i * 12 - 90, .frequency = 11025 + i * 2000, .loop = true});
        if (i % 2 == 0) mixer.Slide(id, 20, -i * 12 + 90, 30000, 600000);
    }
    std::vector<float> out(2 * kCallbackFrames);
    for (auto _ : state) {
        for (std::size_t done = 0; done < static_cast<std::size_t>(kMixRate); done += kCallbackFrames) {
            mixer.Render(out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["voices"] = kVoices;
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dm

DM_BENCHMARK_MAIN()
