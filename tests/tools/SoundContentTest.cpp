// The shipped sounds and music, read as the game reads them: "sounds.ctl" names
// every sound and music the game signals; every sample decodes and starts and ends
// in silence; every piece decodes, plays at least a minute at an even loudness
// without clipping or silent stretches and loops without a jump; and the music
// maker makes the same bytes again from the same sources.
#include "audio/MusicSources.h"
#include "audio/SampleDecoders.h"
#include "foundation/ControlFiles2.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace dm {
namespace {

namespace fs = std::filesystem;

// Each test starts with the game's file roots set to the built data folder and a user folder under
// the test's temporary directory, and with sounds.ctl loaded from its text; TearDown frees that
// handle, so every test sees a fresh load.
class ShippedSounds : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::BuildPath("data"), test::TempDir() / "user"});
        const auto path = FindGameFile("sounds.ctl");
        // A fatal failure in SetUp skips the test body, so no test runs against a missing
        // sounds.ctl.
        ASSERT_TRUE(path);
        handle_ = CtlLoadFromText("sounds.ctl", test::ReadText(*path));
    }
    void TearDown() override { CtlFree(handle_); }

    // A missing file records a non-fatal failure and yields an empty vector, so the caller's
    // decode or comparison fails on that file while its loop goes on with the others.
    static std::vector<std::uint8_t> AudioFile(const std::string& name) {
        const auto path = FindGameFile("audio\\" + name);
        if (!path) {
            ADD_FAILURE() << "no file audio\\" << name;
            return {};
        }
        return test::ReadBytes(*path);
    }

    // Music name -> file, from the sections of "Music".
    static std::map<std::string, std::string> Musics() {
        std::map<std::string, std::string> musics;
        for (const std::string& name : CtlListKeyNames("sounds.ctl:\\Music")) {
            const std::string key = "sounds.ctl:\\Music\\" + name;
            // Only type-6 keys count as music sections, the same type the first test demands of
            // each named piece; other entries under Music are skipped.
            if (CtlKeyType(key) == 6) musics[name] = CtlGetStr(key + "\\file");
        }
        return musics;
    }

private:
    int handle_ = 0;
};

// Turns an RMS level on the -1..1 scale into decibels of full scale; for example, 0.112 gives
// about -19 dB. The 1e-12 keeps pure silence finite at -240 dB rather than minus infinity.
double Decibels(double rms) {
    return 20 * std::log10(rms + 1e-12);
}

// The names are a fixed list, so each absent event or piece fails under its own name: every event
// must be a type-4 key and every piece a type-6 section.
TEST_F(ShippedSounds, EveryNameTheGameSignalsIsDefined) {
    const char* const events[] = {"Challenged",   "CardSacrificed",   "PrivateMsg",      "button6",
                                  "SpellCasted",  "CreatureSummoned", "CreatureAttacks", "AbilityUsed",
                                  "AttackDamage", "SpellDamage",      "EffectDamage",    "CreatureDies",
                                  "Healing",      "PowerUp",          "PowerDown",       "CardDrawn",
                                  "TurnStarts",   "Refused",          "Victory",         "Defeat",
                                  "ButtonClick",  "ButtonHover",      "WindowOpen",      "WindowClose"};
    for (const char* event : events)
        EXPECT_EQ(CtlKeyType(std::string("sounds.ctl:\\SoundEvents\\") + event), 4) << event;
    const char* const musics[] = {"Menu", "Combat1", "Combat2", "Combat3", "Combat4", "Win1",
                                  "Win2", "Win3",    "Combat",  "Win",     "Final"};
    for (const char* music : musics)
        EXPECT_EQ(CtlKeyType(std::string("sounds.ctl:\\Music\\") + music), 6) << music;
    EXPECT_EQ(CtlGetStr("sounds.ctl:\\Settings\\PreloadSamples"), "ALL");
}

TEST_F(ShippedSounds, EverySampleDecodesAndStartsAndEndsInSilence) {
    const std::vector<std::string> events = CtlListKeyNames("sounds.ctl:\\SoundEvents");
    ASSERT_FALSE(events.empty());
    for (const std::string& event : events) {
        SCOPED_TRACE(event);
        const std::string definition = CtlGetStr("sounds.ctl:\\SoundEvents\\" + event);
        // The file is the part of the definition before the first comma; with no comma, find gives
        // npos and substr keeps the whole string.
        const std::string file = definition.substr(0, definition.find(','));
        const TSampleData sample = DecodeSample(AudioFile(file));
        ASSERT_GT(sample.Frames(), 0u);
        // The peak must be above 0.25 and below 0.9, the first and last values must be under 0.01,
        // and the sample must be shorter than three seconds, e.g. under 132300 frames at 44100 Hz.
        float peak = 0;
        for (const float v : sample.samples) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.25f);
        EXPECT_LT(peak, 0.9f); // headroom: several sounds play at once
        EXPECT_LT(std::abs(sample.samples.front()), 0.01f);
        EXPECT_LT(std::abs(sample.samples.back()), 0.01f);
        EXPECT_LT(sample.Frames(), static_cast<std::size_t>(3 * sample.rate));
    }
}

TEST_F(ShippedSounds, EveryPiecePlaysAMinuteEvenlyAndLoopsWithoutAJump) {
    const auto musics = Musics();
    ASSERT_FALSE(musics.empty());
    // A set, so a file shared by several sections is decoded and measured once.
    std::set<std::string> files;
    for (const auto& [name, file] : musics) {
        const std::string key = "sounds.ctl:\\Music\\" + name;
        // Every piece must loop from its start, since an unset LoopPos reads as 0; volume defaults
        // to 75 and must lie in 1..100.
        EXPECT_TRUE(CtlGetBoolDef(key + "\\loop", false)) << name;
        EXPECT_EQ(CtlGetIntDef(key + "\\LoopPos", 0), 0) << name;
        const int volume = CtlGetIntDef(key + "\\volume", 75);
        EXPECT_TRUE(volume > 0 && volume <= 100) << name;
        files.insert(file);
    }
    std::vector<double> levels;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = AudioFile(file);
        // Its length, from a cheap pass at a low rate to its end.
        constexpr int kProbeRate = 8000;
        std::size_t probed = 0;
        {
            // Read is called until it returns 0, so probed counts every frame of one pass at 8000
            // Hz.
            TModuleSource source(bytes, false, kProbeRate);
            std::vector<float> block(2 * 4096);
            while (const std::size_t n = source.Read(block)) probed += n;
        }
        // Scales the probed frame count to the mix rate and rounds to the nearest frame; 60 s
        // probed is 480000 frames, which becomes exactly 60 * kMixRate.
        const auto frames =
            static_cast<std::size_t>(std::llround(static_cast<double>(probed) * kMixRate / kProbeRate));
        EXPECT_GE(frames, static_cast<std::size_t>(60 * kMixRate));
        // Then once through and half a second into the next pass.
        TModuleSource looping(bytes, true);
        // Room for one full pass plus half a second, at two interleaved floats per frame.
        std::vector<float> out(2 * (frames + kMixRate / 2));
        for (std::size_t got = 0; got < out.size() / 2;) {
            const std::size_t n = looping.Read(std::span<float>(out).subspan(2 * got));
            // A Read of 0 here means the looping source stopped, which fails the file at once.
            ASSERT_GT(n, 0u) << "a looping piece ended";
            got += n;
        }
        const std::span<const float> once(out.data(), 2 * frames);
        double sum = 0, largestJump = 0;
        float peak = 0;
        for (std::size_t i = 0; i < once.size(); ++i) {
            peak = std::max(peak, std::abs(once[i]));
            sum += once[i] * once[i];
            if (i >= 2)
                largestJump = std::max(largestJump, static_cast<double>(std::abs(once[i] - once[i - 2])));
        }
        EXPECT_LT(peak, 0.9f);
        levels.push_back(Decibels(std::sqrt(sum / static_cast<double>(once.size()))));
        // Each whole second must be above -40 dB; a trailing part-second is not checked, so a 60.5
        // s piece checks seconds 0 to 59.
        for (std::size_t from = 0; from + kMixRate <= frames; from += kMixRate) {
            double second = 0;
            for (std::size_t i = 2 * from; i < 2 * (from + kMixRate); ++i) second += once[i] * once[i];
            EXPECT_GT(Decibels(std::sqrt(second / (2 * kMixRate))), -40)
                << "silent from " << from / kMixRate << " s";
        }
        // The join (20 ms either side) jumps no more than the piece does anywhere, and the
        // half second after it is not silent.
        double joinJump = 0, after = 0;
        // The window runs kMixRate / 50 frames (20 ms) either side of the loop point; the piece is
        // at least a minute long, so i - 2 is never negative.
        for (std::size_t i = 2 * (frames - kMixRate / 50); i < 2 * (frames + kMixRate / 50); ++i)
            joinJump = std::max(joinJump, static_cast<double>(std::abs(out[i] - out[i - 2])));
        for (std::size_t i = 2 * frames; i < out.size(); ++i) after += out[i] * out[i];
        EXPECT_LE(joinJump, largestJump);
        EXPECT_GT(Decibels(std::sqrt(after / static_cast<double>(out.size() - 2 * frames))), -40);
    }
    // Even loudness: every piece near -19 dB of full scale, within 2 dB of each other.
    const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GT(*quietest, -22.0);
    EXPECT_LT(*loudest, -16.0);
    // For example, levels of -20.5 and -18.9 pass all three bounds: both are inside -22..-16 and
    // they differ by 1.6 dB.
    EXPECT_LT(*loudest - *quietest, 2.0);
}

TEST_F(ShippedSounds, TheMusicMakerMakesTheSameBytesAgain) {
    const fs::path tool = test::BuildPath("bin/duelmoor-musicmaker");
    const fs::path sources = test::SourcePath("data/sound");
    for (const char* run : {"first", "second"}) {
        const std::string command = "\"" + tool.string() + "\" \"" + sources.string() + "\" \"" +
                                    (test::TempDir() / run).string() + "\"";
        // The tool runs twice into the separate folders first and second; a non-zero exit status
        // stops the test.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(test::TempDir() / "first")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<std::uint8_t> first = test::ReadBytes(entry.path());
        EXPECT_EQ(first, test::ReadBytes(test::TempDir() / "second" / entry.path().filename()));
        EXPECT_EQ(first, AudioFile(entry.path().filename().string())); // what the build shipped
        ++compared;
    }
    // Besides matching file by file, the tool must make as many files as the built audio folder
    // holds, so no shipped file is left without a maker.
    EXPECT_EQ(compared,
              std::distance(fs::directory_iterator(test::BuildPath("data/audio")), fs::directory_iterator()));
}

} // namespace
} // namespace dm
