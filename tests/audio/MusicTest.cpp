// Music voices: a generated module and a generated OGG stream play through the
// mixer, a stream loops by the loop-position rule, and each kind of music change
// overlaps and fades the two pieces with its timings.
#include "audio/AudioTestKit.h"
#include "audio/MusicChanger.h"
#include "audio/MusicSources.h"
#include "audiogen/AudioGen.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::Channel;
using test::MeasureFrequency;
using test::RenderFrames;
using test::Rms;
using test::Sine;

std::span<const float> Window(const std::vector<float>& values, double fromSeconds, double seconds) {
    return std::span<const float>(values).subspan(static_cast<std::size_t>(fromSeconds * kMixRate),
                                                  static_cast<std::size_t>(seconds * kMixRate));
}

TEST(MusicSources, ModulePlaysAndLoops) {
    TMixer mixer;
    const auto module = std::make_shared<TModuleSource>(test::MakeTestModule(), true);
    const TVoiceId id = mixer.PlayMusic(module, 100);
    // One pass of the pattern lasts 64 rows x 6 ticks x 20 ms = 7.68 s; render past it.
    const std::vector<float> left = Channel(RenderFrames(mixer, 9 * kMixRate), 0);
    EXPECT_GT(Rms(Window(left, 0.1, 1)), 0.01);
    EXPECT_GT(Rms(Window(left, 7.8, 1)), 0.01);
    EXPECT_TRUE(mixer.IsPlaying(id));
}

TEST(MusicSources, StreamPlaysAtItsOwnRate) {
    // A 441 Hz tone stored at 22050 frames per second comes out at 441 Hz at the mixer's rate.
    const std::vector<float> tone = Sine(441, 22050, 22050);
    TMixer mixer;
    const TVoiceId id =
        mixer.PlayMusic(std::make_shared<TStreamSource>(EncodeOggVorbis(tone, 22050), false), 100);
    const std::vector<float> left = Channel(RenderFrames(mixer, kMixRate + kMixRate / 10), 0);
    EXPECT_NEAR(Rms(Window(left, 0.1, 0.8)), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(MeasureFrequency(Window(left, 0.1, 0.8), kMixRate), 441, 1);
    EXPECT_FALSE(mixer.IsPlaying(id)); // it ended
}

// 0.4 s of silence, then 0.4 s of tone; loops after the first go on from 0.4 s.
TEST(MusicSources, StreamLoopsToItsLoopPositionFromTheSecondEnd) {
    std::vector<float> piece(kMixRate * 4 / 10, 0.0f);
    const std::vector<float> tone = Sine(441, kMixRate, kMixRate * 4 / 10);
    piece.insert(piece.end(), tone.begin(), tone.end());
    const auto stream = std::make_shared<TStreamSource>(EncodeOggVorbis(piece, kMixRate), true, 400);
    TMixer mixer;
    mixer.PlayMusic(stream, 100);
    const std::vector<float> left = Channel(RenderFrames(mixer, 3 * kMixRate), 0);
    // Intro, first loop from the start, then only the looped part.
    const bool toneExpected[] = {false, true, false, true, true, true, true};
    for (std::size_t i = 0; i < std::size(toneExpected); ++i) {
        SCOPED_TRACE(i);
        const double level = Rms(Window(left, 0.4 * i + 0.05, 0.3));
        if (toneExpected[i])
            EXPECT_GT(level, 0.3);
        else
            EXPECT_LT(level, 0.01);
    }
    EXPECT_EQ(stream->EndsSeen(), 5); // at 0.8, 1.6, 2.0, 2.4 and 2.8 s
    mixer.PlayMusic(stream, 100);     // playing again starts from the start, counting anew
    EXPECT_EQ(stream->EndsSeen(), 0);
    EXPECT_LT(Rms(Window(Channel(RenderFrames(mixer, kMixRate / 2), 0), 0.05, 0.3)), 0.01);
}

TEST(MusicSources, BytesThatAreNoMusicAreRefused) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, {'O', 'g', 'g', 'S', 0, 2}, std::vector<std::uint8_t>(3000, 0x55)};
    for (const auto& bytes : inputs) {
        EXPECT_THROW(TModuleSource(bytes, true), TAudioError);
        EXPECT_THROW(TStreamSource(bytes, true), TAudioError);
    }
}

// A music of constant frames, so the mix shows each piece's level directly.
class TConstantSource : public IMusicSource {
public:
    TConstantSource(float left, float right) : left_(left), right_(right) {}
    int Rate() const override { return kMixRate; }
    std::size_t Read(std::span<float> out) override {
        for (std::size_t i = 0; i + 1 < out.size(); i += 2) out[i] = left_, out[i + 1] = right_;
        return out.size() / 2;
    }
    void Rewind() override {}

private:
    float left_, right_;
};

// The old piece plays on the left only, the new one on the right only. The changer
// runs every 20 ms, as the sound loop does, on a virtual clock.
TEST(MusicChanger, EachKindFadesAndOverlapsWithItsTimings) {
    constexpr std::int64_t kPassMs = 20;
    constexpr std::int64_t kChangeMs = 1000;
    constexpr double kNewVolume = 0.75;
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        const TMusicTransition t = MusicTransition(kind).value();
        TMixer mixer;
        TMusicChanger changer(mixer);
        const auto oldPiece = std::make_shared<TConstantSource>(1.0f, 0.0f);
        changer.Change(oldPiece, 100, TMusicTransition{}, 0);
        const std::int64_t endMs = kChangeMs + std::max(t.fadeOutMs, t.delayMs + t.fadeInMs) + 200;
        std::vector<float> mix;
        TVoiceId oldVoice;
        for (std::int64_t now = 0; now < endMs; now += kPassMs) {
            if (now == kChangeMs) {
                oldVoice = changer.Current();
                changer.Change(std::make_shared<TConstantSource>(0.0f, 1.0f), 75, t, now);
            }
            changer.Pass(now);
            const std::vector<float> pass = RenderFrames(mixer, kPassMs * kMixRate / 1000);
            mix.insert(mix.end(), pass.begin(), pass.end());
        }
        bool overlapped = false;
        for (std::int64_t ms = 0; ms < endMs; ms += 10) {
            SCOPED_TRACE(testing::Message() << ms << " ms");
            const auto frame = static_cast<std::size_t>(ms * kMixRate / 1000);
            const double since = static_cast<double>(ms - kChangeMs);
            const double oldLevel = since < 0 ? 1.0 : std::max(0.0, 1.0 - since / t.fadeOutMs);
            double newLevel = 0;
            if (since >= t.delayMs) {
                newLevel = t.fadeInMs == 0
                               ? kNewVolume
                               : 0.01 + (kNewVolume - 0.01) * std::min(1.0, (since - t.delayMs) / t.fadeInMs);
            }
            ASSERT_NEAR(mix[2 * frame], oldLevel, 1e-4);
            ASSERT_NEAR(mix[2 * frame + 1], newLevel, 1e-4);
            overlapped = overlapped || (oldLevel > 0 && newLevel > 0);
        }
        EXPECT_EQ(overlapped, t.delayMs < t.fadeOutMs);
        EXPECT_FALSE(mixer.IsPlaying(oldVoice)); // stopped at the end of its fade
        EXPECT_TRUE(mixer.IsPlaying(changer.Current()));
    }
    EXPECT_FALSE(MusicTransition(-1));
    EXPECT_FALSE(MusicTransition(5));
}

// One decoder feeds one voice: playing a music again, even while it fades out,
// restarts it on its own voice instead of reading it from two.
TEST(MusicChanger, ChangingToTheFadingMusicRestartsItOnItsVoice) {
    const TMusicTransition t = MusicTransition(1).value();
    TMixer mixer;
    TMusicChanger changer(mixer);
    const auto piece = std::make_shared<TConstantSource>(0.5f, 0.5f);
    changer.Change(piece, 100, t, 0);
    changer.Pass(0);
    const TVoiceId first = changer.Current();
    RenderFrames(mixer, kMixRate / 10);
    changer.Change(piece, 100, t, 100);
    for (std::int64_t now = 100; now <= 400; now += 20) {
        changer.Pass(now);
        RenderFrames(mixer, 882);
    }
    EXPECT_EQ(changer.Current().slot, first.slot);
    EXPECT_FALSE(mixer.IsPlaying(first));
    EXPECT_TRUE(mixer.IsPlaying(changer.Current()));
    // Past the old fade-out, at full volume, from one voice.
    RenderFrames(mixer, kMixRate);
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 1)[0], 0.5f);
}

TEST(MusicChanger, StartsAtOnceWhenNothingPlaysAndStopsOnNone) {
    const TMusicTransition slow = MusicTransition(2).value();
    TMixer mixer;
    TMusicChanger changer(mixer);
    changer.Change(std::make_shared<TConstantSource>(0.5f, 0.5f), 100, slow, 500);
    changer.Pass(499);
    EXPECT_FALSE(changer.Current().Valid());
    changer.Pass(500); // no delay: nothing was playing
    const TVoiceId voice = changer.Current();
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 1)[0], 0.5f);

    changer.Change(nullptr, 0, slow, 520);
    changer.Pass(10000);
    EXPECT_FALSE(changer.HasPending());
    EXPECT_FALSE(changer.Current().Valid());
    RenderFrames(mixer, static_cast<std::size_t>(slow.fadeOutMs) * kMixRate / 1000);
    EXPECT_FALSE(mixer.IsPlaying(voice));
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 1)[0], 0.0f);
}

} // namespace
} // namespace dm
