// The mixer core on sample voices: exact output at full volume, gains and pans,
// slides that are linear to the frame, pitch changes measured in the output,
// loops and voice handles.
#include "audio/Mixer.h"

#include "audio/AudioTestKit.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::Channel;
using test::MakeSample;
using test::MeasureFrequency;
using test::RenderFrames;
using test::Sine;

std::vector<float> Noise(std::size_t frames) {
    std::vector<float> values(frames);
    std::uint32_t x = 12345;
    for (float& v : values) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<float>(x >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }
    return values;
}

TEST(Mixer, FullVolumeCentredSampleComesOutAsStored) {
    struct TCase {
        int channels;
        std::size_t block; // render block size: the output must not depend on it
    };
    for (const TCase c : {TCase{1, 882}, TCase{1, 1}, TCase{1, 7}, TCase{2, 882}, TCase{2, 333}}) {
        SCOPED_TRACE(testing::Message() << "channels " << c.channels << " block " << c.block);
        const std::vector<float> stored = Noise(3000 * c.channels);
        TMixer mixer;
        const TVoiceId id = mixer.PlaySample({.data = MakeSample(stored, kMixRate, c.channels)});
        const std::vector<float> out = RenderFrames(mixer, 3100, c.block);
        for (std::size_t i = 0; i < 3000; ++i) {
            ASSERT_EQ(out[2 * i], stored[i * c.channels]) << i;
            ASSERT_EQ(out[2 * i + 1], stored[i * c.channels + c.channels - 1]) << i;
        }
        for (std::size_t i = 2 * 3000; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
        EXPECT_FALSE(mixer.IsPlaying(id));
    }
}

TEST(Mixer, VolumePanAndBusesScaleEachSide) {
    struct TCase {
        int volume, pan, soundBus, musicBus;
        float left, right;
    };
    const TCase cases[] = {
        {100, 0, 100, 100, 0.5f, 0.5f},    {50, 0, 100, 100, 0.25f, 0.25f},
        {100, -100, 100, 100, 0.5f, 0.0f}, {100, 100, 100, 100, 0.0f, 0.5f},
        {100, 50, 100, 100, 0.25f, 0.5f},  {100, -25, 100, 100, 0.5f, 0.375f},
        {100, 0, 50, 100, 0.25f, 0.25f},   {100, 0, 100, 0, 0.5f, 0.5f}, // the music bus leaves samples alone
        {0, 0, 100, 100, 0.0f, 0.0f},      {150, 300, 100, 100, 0.0f, 0.5f}, // out of range: clamped
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan << " buses "
                                        << c.soundBus << "/" << c.musicBus);
        TMixer mixer;
        mixer.SetBusVolume(TBus::Sound, c.soundBus);
        mixer.SetBusVolume(TBus::Music, c.musicBus);
        mixer.PlaySample(
            {.data = MakeSample(std::vector<float>(100, 0.5f)), .volume = c.volume, .pan = c.pan});
        const std::vector<float> out = RenderFrames(mixer, 10);
        EXPECT_FLOAT_EQ(out[10], c.left);
        EXPECT_FLOAT_EQ(out[11], c.right);
    }
}

// Volume and pan move by the same amount every frame, from the frame of the call.
TEST(Mixer, SlidesAreLinearToTheFrame) {
    struct TCase {
        const char* name;
        int volume, pan;                          // at the start
        int slideVolume, slidePan, ms;            // the slide
        double (*left)(double), (*right)(double); // expected sides at fraction t of the slide
    };
    const TCase cases[] = {
        {"volume down", 100, 0, 0, kPanUnchanged, 1000, [](double t) { return 1 - t; },
         [](double t) { return 1 - t; }},
        {"volume up", 20, 0, 80, kPanUnchanged, 250, [](double t) { return 0.2 + 0.6 * t; },
         [](double t) { return 0.2 + 0.6 * t; }},
        {"pan left to right", 100, -100, kVolumeUnchanged, 100, 500,
         [](double t) { return t < 0.5 ? 1.0 : 2 - 2 * t; }, [](double t) { return t < 0.5 ? 2 * t : 1.0; }},
        {"both", 100, 0, 50, -100, 200, [](double t) { return 1 - 0.5 * t; },
         [](double t) { return (1 - 0.5 * t) * (1 - t); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMixer mixer;
        const TVoiceId id = mixer.PlaySample({.data = MakeSample(std::vector<float>(64, 1.0f)),
                                              .volume = c.volume,
                                              .pan = c.pan,
                                              .loop = true});
        RenderFrames(mixer, 100);
        mixer.Slide(id, c.slideVolume, c.slidePan, kFreqUnchanged, c.ms);
        const std::size_t frames = static_cast<std::size_t>(c.ms) * kMixRate / 1000;
        const std::vector<float> out = RenderFrames(mixer, frames + 500, 441);
        for (std::size_t i = 0; i < frames + 500; ++i) {
            const double t = std::min(1.0, static_cast<double>(i) / frames);
            ASSERT_NEAR(out[2 * i], c.left(t), 1e-5) << i;
            ASSERT_NEAR(out[2 * i + 1], c.right(t), 1e-5) << i;
        }
        EXPECT_TRUE(mixer.IsPlaying(id));
    }
}

TEST(Mixer, StoppingSlideEndsTheVoiceWithTheSlide) {
    TMixer mixer;
    const TVoiceId id = mixer.PlaySample({.data = MakeSample(std::vector<float>(64, 1.0f)), .loop = true});
    mixer.Slide(id, 0, kPanUnchanged, 0, 100, true);
    RenderFrames(mixer, 4409);
    EXPECT_TRUE(mixer.IsPlaying(id));
    RenderFrames(mixer, 1);
    EXPECT_FALSE(mixer.IsPlaying(id));
}

// The pitch is measured in the output from the zero crossings of a looping sine:
// a 441 Hz tone stored at 22050 frames per second.
TEST(Mixer, FrequencyShiftsThePitch) {
    const auto sine = MakeSample(Sine(441, 22050, 22050), 22050); // 441 whole periods: loops seamlessly
    struct TCase {
        int playFrequency; // 0: the sample's own
        int setFrequency;  // set after the start; kFreqUnchanged: none
        double hz;
    };
    const TCase cases[] = {
        {0, kFreqUnchanged, 441},
        {44100, kFreqUnchanged, 882},
        {11025, kFreqUnchanged, 220.5},
        {33075, kFreqUnchanged, 661.5},
        {0, 44100, 882},
        {44100, 0, 441},                 // 0 set: back to its own rate
        {70000, kFreqUnchanged, 1310.7}, // frequencies are 16-bit: 65535 at most
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "play " << c.playFrequency << " set " << c.setFrequency);
        TMixer mixer;
        const TVoiceId id = mixer.PlaySample({.data = sine, .frequency = c.playFrequency, .loop = true});
        mixer.SetAttributes(id, kVolumeUnchanged, kPanUnchanged, c.setFrequency);
        const std::vector<float> left = Channel(RenderFrames(mixer, kMixRate), 0);
        EXPECT_NEAR(MeasureFrequency(left, kMixRate), c.hz, c.hz * 0.002);
    }
}

TEST(Mixer, FrequencySlideRaisesThePitchGradually) {
    TMixer mixer;
    const TVoiceId id = mixer.PlaySample({.data = MakeSample(Sine(441, 22050, 22050), 22050), .loop = true});
    mixer.Slide(id, kVolumeUnchanged, kPanUnchanged, 44100, 1000);
    const std::vector<float> left = Channel(RenderFrames(mixer, 2 * kMixRate), 0);
    const auto tenth = [&](std::size_t from) {
        return MeasureFrequency(std::span<const float>(left).subspan(from, kMixRate / 10), kMixRate);
    };
    // The mean pitch of a tenth of a second: 441 Hz rising linearly to 882 Hz over the second.
    EXPECT_NEAR(tenth(0), 441 * 1.05, 5);
    EXPECT_NEAR(tenth(kMixRate / 2), 441 * 1.55, 5);
    EXPECT_NEAR(tenth(9 * kMixRate / 10), 441 * 1.95, 5);
    EXPECT_NEAR(tenth(kMixRate + kMixRate / 2), 882, 2);
}

// A looping voice plays the whole sample once more after its first end, then
// goes on from the loop position at every later end.
TEST(Mixer, LoopRestartsAtTheStartThenAtTheLoopPosition) {
    std::vector<float> ramp(10);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    struct TCase {
        std::size_t loopFrame;
        std::vector<float> expected; // after the first two passes over the whole sample
    };
    const TCase cases[] = {
        {6, {6, 7, 8, 9, 6, 7, 8, 9, 6, 7}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {9, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // past the end: the start
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.loopFrame);
        TMixer mixer;
        mixer.PlaySample({.data = MakeSample(ramp), .loop = true, .loopFrame = c.loopFrame});
        std::vector<float> expected = ramp;
        expected.insert(expected.end(), ramp.begin(), ramp.end());
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Channel(RenderFrames(mixer, 30, 4), 0), expected);
    }
}

// Across the jump back the output moves no more than a sine's own steps do:
// the resampler interpolates from the last frame into the loop position.
TEST(Mixer, LoopJumpHasNoClick) {
    // 10 periods of 100 frames; later loops go on from frame 300, a period boundary.
    const auto sample = MakeSample(Sine(441, kMixRate, 1000, 1.0f));
    for (const int frequency : {0, 30000, 61000}) {
        SCOPED_TRACE(frequency);
        TMixer mixer;
        mixer.PlaySample({.data = sample, .frequency = frequency, .loop = true, .loopFrame = 300});
        const std::vector<float> left = Channel(RenderFrames(mixer, 20000), 0);
        const double ratio = frequency == 0 ? 1.0 : frequency / static_cast<double>(kMixRate);
        const double largestStep = 2 * std::numbers::pi / 100 * ratio; // the sine's steepest slope per frame
        double worst = 0;
        for (std::size_t i = 1; i < left.size(); ++i)
            worst = std::max(worst, std::abs(double(left[i] - left[i - 1])));
        EXPECT_LE(worst, largestStep * 1.001);
        EXPECT_GT(worst, largestStep * 0.9); // it did play
    }
}

TEST(Mixer, StaleHandlesReachNoVoice) {
    TMixer mixer;
    const auto dc = MakeSample(std::vector<float>(100000, 0.5f));
    const TVoiceId first = mixer.PlaySample({.data = dc});
    mixer.Stop(first);
    const TVoiceId second = mixer.PlaySample({.data = dc});
    EXPECT_EQ(second.slot, first.slot);
    EXPECT_FALSE(mixer.IsPlaying(first));
    mixer.SetAttributes(first, 0, kPanUnchanged, kFreqUnchanged); // must not touch the new voice
    mixer.Stop(first);
    EXPECT_TRUE(mixer.IsPlaying(second));
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 1)[0], 0.5f);
    EXPECT_FALSE(mixer.PlaySample({}).Valid());
    EXPECT_FALSE(mixer.PlaySample({.data = MakeSample({})}).Valid());
}

TEST(Mixer, FullPoolTakesTheOldestVoice) {
    TMixer mixer;
    const auto dc = MakeSample(std::vector<float>(100000, 0.01f));
    std::vector<TVoiceId> ids;
    for (int i = 0; i < kSampleVoices; ++i) ids.push_back(mixer.PlaySample({.data = dc}));
    const TVoiceId extra = mixer.PlaySample({.data = dc});
    EXPECT_EQ(extra.slot, ids.front().slot);
    EXPECT_FALSE(mixer.IsPlaying(ids.front()));
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_TRUE(mixer.IsPlaying(ids[i]));
    EXPECT_NEAR(RenderFrames(mixer, 1)[0], 0.01f * kSampleVoices, 1e-5);
}

// Unloading a sample while it plays leaves the voice its data.
TEST(Mixer, VoiceKeepsItsSampleWhenTheOwnerDropsIt) {
    TMixer mixer;
    auto data = MakeSample(std::vector<float>(1000, 0.25f));
    const TVoiceId id = mixer.PlaySample({.data = data});
    data.reset();
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 500)[998], 0.25f);
    EXPECT_TRUE(mixer.IsPlaying(id));
}

} // namespace
} // namespace dm
