// The "Sound" events as other threads signal them: each form goes through the
// event manager to a sound system driven on a virtual clock, and the frames a
// pulled output renders show what the mixer plays. Malformed events are refused
// with a console line and change nothing.
#include "audio/SampleDecoders.h"
#include "audio/Sound.h"
#include "audio/SoundFixtures.h"
#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace dm {
namespace {

using namespace test;

// A sound system on a null output, run by the test thread: events signalled are
// handled when Signal runs the queue, as one pass of the sound thread does.
class SoundEvents : public testing::Test {
protected:
    void SetUp() override {
        ConsoleReset();
        WriteSoundFiles(SoundsCtl());
        Begin(SoundsCtl());
    }
    void TearDown() override { End(); }

    void Begin(const std::string& ctl, std::unique_ptr<TNullAudioOutput> output = nullptr) {
        End();
        EventReset();
        WriteFileAtomic(UserPath("sounds.ctl"), ctl);
        if (!output) output = std::make_unique<TNullAudioOutput>();
        output_ = output.get();
        sound_.emplace(std::move(output));
        sound_->Begin();
    }
    void End() {
        sound_.reset();
        CtlFreeAll();
        EventReset();
    }
    // Signals an event and runs the queue; returns the console lines it added.
    std::vector<std::string> Signal(std::string_view name, std::int32_t tag = 0) {
        const std::uint32_t before = ConsoleTotal();
        EventSignal(name, tag);
        sound_->ProcessEvents();
        std::vector<std::string> lines;
        for (std::uint32_t n = before + 1; n <= ConsoleTotal(); ++n) lines.push_back(ConsoleLine(n).text);
        return lines;
    }
    // One pass of 20 ms: the clock moves on, the pending music starts when due,
    // and the output renders the pass's frames.
    std::vector<float> Pass() {
        clock_.Advance(kSoundPassMs);
        sound_->StartDueMusic();
        return output_->Pull(FramesOf(kSoundPassMs));
    }
    // Passes for ms, one channel of their frames.
    std::vector<float> Passes(std::int64_t ms, int channel = 0) {
        std::vector<float> values;
        for (std::int64_t t = 0; t < ms; t += kSoundPassMs) {
            const std::vector<float> left = Channel(Pass(), channel);
            values.insert(values.end(), left.begin(), left.end());
        }
        return values;
    }

    TManualClock clock_{1000};
    TNullAudioOutput* output_ = nullptr;
    std::optional<TSoundSystem> sound_;
};

TEST_F(SoundEvents, PlayTakesItsVolumeAndPanFromTheEventTheTagAndTheOptions) {
    constexpr auto kPanByte = [](int pan) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(pan & 0xFF) << 24);
    };
    struct TCase {
        const char* event;
        std::int32_t tag;
        double left, right;
    } const cases[] = {
        {"Sound\\Play\\DC", 0, 0.5, 0.5},                        // as stored
        {"sound\\play\\dc", 0, 0.5, 0.5},                        // any case
        {"Sound\\Play\\Quiet", 0, 0.375, 0.375},                 // the default volume, 75
        {"Sound\\Play\\Left", 0, 0.5, 0.3},                      // the event's pan
        {"Sound\\Play\\DC,PAN=50", 0, 0.25, 0.5},                // the option's pan
        {"Sound\\Play\\DC, p = -100", 0, 0.5, 0.0},              // its short form
        {"Sound\\Play\\DC", 5 * (1 << 24) + 50, 0.2375, 0.25},   // tag: volume 50, pan 5
        {"Sound\\Play\\DC", kPanByte(-50) | 100, 0.5, 0.25},     // a negative pan in the tag applies
        {"Sound\\Play\\Quiet", kPanByte(20), 0.3, 0.375},        // tag volume 0: the event's
        {"Sound\\Play\\Left,P=0", kPanByte(50) | 100, 0.5, 0.5}, // the option wins over the tag
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.event);
        Begin(SoundsCtl());
        EXPECT_TRUE(Signal(c.event, c.tag).empty());
        const std::vector<float> frames = output_->Pull(100);
        EXPECT_NEAR(frames[2 * 50], c.left, 1e-5);
        EXPECT_NEAR(frames[2 * 50 + 1], c.right, 1e-5);
    }
}

TEST_F(SoundEvents, FrequencyFromTheTagAndSlidesFromTheOptions) {
    // Half the sample's rate halves the pitch.
    Signal("Sound\\Play\\Tone", 22050 << 8);
    EXPECT_NEAR(MeasureFrequency(Channel(output_->Pull(FramesOf(500)), 0), kMixRate), kToneHz / 2, 0.5);

    // The slide brings it back to the sample's own rate over 500 ms.
    Begin(SoundsCtl());
    Signal("Sound\\Play\\Tone,SLIDE=500,NF=44100", 22050 << 8);
    const std::vector<float> left = Channel(output_->Pull(FramesOf(700)), 0);
    EXPECT_NEAR(MeasureFrequency(std::span(left).subspan(0, FramesOf(20)), kMixRate), kToneHz / 2, 6);
    EXPECT_NEAR(MeasureFrequency(std::span(left).subspan(FramesOf(240), FramesOf(20)), kMixRate),
                kToneHz * 3 / 4, 6);
    EXPECT_NEAR(MeasureFrequency(std::span(left).subspan(FramesOf(550), FramesOf(100)), kMixRate), kToneHz,
                1);

    // The pan slides linearly from left to right over one second.
    Begin(SoundsCtl());
    Signal("Sound\\Play\\DC,PAN=-100,S=1000,NEWPAN=100");
    const std::vector<float> frames = output_->Pull(FramesOf(1000));
    for (const double at : {0.0, 0.25, 0.5, 0.75, 0.99}) {
        SCOPED_TRACE(at);
        const auto i = static_cast<std::size_t>(at * kMixRate);
        const double pan = -1 + 2 * at;
        EXPECT_NEAR(frames[2 * i], 0.5 * (pan > 0 ? 1 - pan : 1), 1e-3);
        EXPECT_NEAR(frames[2 * i + 1], 0.5 * (pan < 0 ? 1 + pan : 1), 1e-3);
    }

    // Without a slide time the new pan is not used.
    Begin(SoundsCtl());
    Signal("Sound\\Play\\DC,NP=100");
    EXPECT_NEAR(output_->Pull(FramesOf(500))[2 * FramesOf(490) + 1], 0.5, 1e-5);
}

TEST_F(SoundEvents, SetVolumeScalesSamplesAndMusicApart) {
    Signal("Sound\\SetVolume\\Sound", 50);
    Signal("Sound\\SetVolume\\Music", 20);
    EXPECT_EQ(sound_->SoundVolume(), 50);
    EXPECT_EQ(sound_->MusicVolume(), 20);
    Signal("Sound\\Play\\DC");
    EXPECT_NEAR(output_->Pull(10)[10], 0.25, 1e-5);

    Begin(SoundsCtl());
    Signal("Sound\\SetVolume\\Music", 20);
    Signal("Sound\\PlayMusic\\A");
    const std::vector<float> music = Passes(200);
    EXPECT_NEAR(ToneLevel(std::span(music).subspan(FramesOf(100), FramesOf(100)), kMusicAHz),
                0.2 * kMusicLevel, 0.01);
}

TEST_F(SoundEvents, TheStoredVolumesComeFromTheSettingsFile) {
    struct TCase {
        const char* options;
        int sound, music;
    } const cases[] = {
        {"  SoundVolume 40\n  MusicVolume 0\n", 40, 0},
        {"", kSoundDefaultVolume, kSoundDefaultVolume},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.options);
        const int settings = CtlLoadFromText("duelmoor.ctl", std::string("$Section Options\n") + c.options +
                                                                 "$EndOfSection\n");
        SoundSignalStoredVolumes();
        sound_->ProcessEvents();
        EXPECT_EQ(sound_->SoundVolume(), c.sound);
        EXPECT_EQ(sound_->MusicVolume(), c.music);
        CtlFree(settings);
    }
}

TEST_F(SoundEvents, SamplesLoadOnFirstUseAndClearCacheUnloadsThem) {
    EXPECT_FALSE(sound_->SampleLoaded("dc.wav"));
    Signal("Sound\\Play\\DC");
    EXPECT_TRUE(sound_->SampleLoaded("DC.WAV"));
    EXPECT_TRUE(Signal("Sound\\ClearCache\\Quiet").empty()); // the sample, whichever event names it
    EXPECT_FALSE(sound_->SampleLoaded("dc.wav"));
    // The voice keeps its data and plays on.
    EXPECT_NEAR(output_->Pull(100)[100], 0.5, 1e-5);
    Signal("Sound\\Play\\Quiet");
    EXPECT_TRUE(sound_->SampleLoaded("dc.wav"));
}

TEST_F(SoundEvents, PreloadSamplesLoadsAllNoneOrTheListed) {
    struct TCase {
        const char* preload;
        bool dc, tone;
    } const cases[] = {
        {"", false, false},
        {"NONE", false, false},
        {"all", true, true},
        {"tone.wav, missing.wav,other.wav", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.preload);
        Begin(SoundsCtl(c.preload));
        EXPECT_EQ(sound_->SampleLoaded("dc.wav"), c.dc);
        EXPECT_EQ(sound_->SampleLoaded("tone.wav"), c.tone);
    }
}

TEST_F(SoundEvents, UnknownNamesAndMissingFilesAreToldAndPlayNothing) {
    const struct {
        const char* event;
        const char* line;
    } cases[] = {
        {"Sound\\Play\\Nothing", "SOUND: sound event not found - NOTHING"},
        {"Sound\\Play\\NotAnEvent", "SOUND: sound event not found - NOTANEVENT"}, // only string keys count
        {"Sound\\CLEARCACHE\\Nothing", "SOUND: sound event not found - NOTHING"},
        {"Sound\\PlayMusic\\Nothing", "SOUND: music not found - NOTHING"},
        {"Sound\\PlayMusic\\Broken", "SOUND: music not found - BROKEN"}, // a music that did not load
        {"Sound\\Play\\Missing", "Warning: cannot load sample MISSING.WAV - no file audio\\MISSING.WAV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(Signal(c.event), std::vector<std::string>{c.line});
        sound_->StartDueMusic();
        EXPECT_EQ(Rms(output_->Pull(1000)), 0.0);
    }
}

TEST_F(SoundEvents, MalformedEventsAreRefusedAndChangeNothing) {
    Signal("Sound\\SetVolume\\Music", 0);
    Signal("Sound\\PlayMusic\\A");
    Pass();
    ASSERT_EQ(sound_->PlayingMusic(), "A");
    const struct {
        const char* event;
        std::int32_t tag;
    } cases[] = {
        {"Sound\\Play\\", 0},
        {"Sound\\Play\\,PAN=5", 0},
        {"Sound\\Play\\DC,PAN=left", 0},
        {"Sound\\Play\\DC,PAN", 0},
        {"Sound\\Play\\DC,LOUD=3", 0},
        {"Sound\\Play\\DC,S=100,NF=", 0},
        {"Sound\\SetVolume\\Voice", 50},
        {"Sound\\SetVolume", 50},
        {"Sound\\PlayMusic\\B", 5},
        {"Sound\\PlayMusic\\B", -1},
        {"Sound\\PlayMusic\\", 0},
        {"Sound\\Jump\\DC", 0},
        {"Sound", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        const std::vector<std::string> lines = Signal(c.event, c.tag);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("SOUND: refused ")) << lines[0];
        EXPECT_EQ(Rms(Passes(100)), 0.0);
        EXPECT_EQ(sound_->PlayingMusic(), "A");
        EXPECT_EQ(sound_->PendingMusic(), "");
        EXPECT_EQ(sound_->SoundVolume(), 100);
        EXPECT_EQ(sound_->MusicVolume(), 0);
    }
}

// "A" plays; the change to "B" with kind k fades "A" out, starts "B" after the
// kind's delay and fades it in, as the music level of each tone shows.
TEST_F(SoundEvents, PlayMusicUsesTheTimingsOfItsKind) {
    struct TCase {
        int kind, fadeOut, delay, fadeIn;
    } const cases[] = {
        {0, 1200, 1000, 0}, {1, 400, 300, 0}, {2, 2500, 3000, 0}, {3, 2000, 800, 2000}, {4, 2500, 2000, 2000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        Begin(SoundsCtl());
        Signal("Sound\\PlayMusic\\A", 0);
        EXPECT_EQ(sound_->PendingMusic(), "A");
        Passes(200); // nothing was playing: "A" starts on the next pass, without the delay
        EXPECT_EQ(sound_->PlayingMusic(), "A");
        Signal("Sound\\PlayMusic\\B", c.kind);
        EXPECT_EQ(sound_->PlayingMusic(), "");
        const std::vector<float> mix = Passes(std::max(c.fadeOut, c.delay + c.fadeIn) + 200);
        EXPECT_EQ(sound_->PlayingMusic(), "B");
        const auto level = [&](double ms, double hz) {
            return ToneLevel(std::span(mix).subspan(FramesOf(static_cast<std::int64_t>(ms)), FramesOf(100)),
                             hz);
        };
        // "A" halfway through its fade-out (the window's middle), and gone after it.
        EXPECT_NEAR(level(c.fadeOut / 2.0 - 50, kMusicAHz), kMusicLevel / 2, 0.03);
        EXPECT_NEAR(level(c.fadeOut + 20, kMusicAHz), 0, 0.01);
        // "B" silent before its delay, then at full volume at once or halfway through its fade-in.
        EXPECT_NEAR(level(c.delay - 120, kMusicBHz), 0, 0.01);
        if (c.fadeIn > 0) {
            EXPECT_NEAR(level(c.delay + c.fadeIn / 2.0 - 50, kMusicBHz), kMusicLevel / 2, 0.03);
        }
        EXPECT_NEAR(level(c.delay + c.fadeIn + 20, kMusicBHz), kMusicLevel, 0.03);
    }
}

TEST_F(SoundEvents, NoneFadesOutAndStartsNothing) {
    Signal("Sound\\PlayMusic\\A");
    Pass();
    Signal("Sound\\PlayMusic\\None", 1);
    const std::vector<float> mix = Passes(1000);
    EXPECT_EQ(sound_->PlayingMusic(), "");
    EXPECT_EQ(sound_->PendingMusic(), "");
    EXPECT_GT(ToneLevel(std::span(mix).subspan(0, FramesOf(100)), kMusicAHz), 0.2);
    EXPECT_EQ(Rms(std::span(mix).subspan(FramesOf(400))), 0.0);
}

TEST_F(SoundEvents, AStreamGoesOnFromItsLoopPositionFromItsSecondEnd) {
    // 0.4 s of silence and 0.4 s of tone: the first end goes back to the start, later
    // ends to 400 ms, so from 1.6 s on only the tone plays.
    Signal("Sound\\PlayMusic\\Intro");
    const std::vector<float> mix = Passes(2400);
    const bool tone[] = {false, true, false, true, true, true};
    for (std::size_t i = 0; i < std::size(tone); ++i) {
        SCOPED_TRACE(i);
        const double level =
            ToneLevel(std::span(mix).subspan(FramesOf(400 * i + 50), FramesOf(300)), kMusicAHz);
        EXPECT_NEAR(level, tone[i] ? kMusicLevel : 0, 0.03);
    }
}

TEST_F(SoundEvents, ModulesPlayAndAnInstrumentLibraryIsToldOnce) {
    int notes = 0;
    for (std::uint32_t n = 1; n <= ConsoleTotal(); ++n)
        notes += ConsoleLine(n).text ==
                 "SOUND: instrument library shared.xm is not supported; MOD plays on its own "
                 "instruments";
    EXPECT_EQ(notes, 1);
    Signal("Sound\\PlayMusic\\Mod2");
    EXPECT_GT(Rms(Passes(500)), 0.01);
}

TEST_F(SoundEvents, TheWavOutputKeepsWhatWasPlayed) {
    const std::filesystem::path file = UserPath("out.wav");
    Begin(SoundsCtl(), std::make_unique<TWavFileOutput>(file));
    Signal("Sound\\Play\\Left");
    output_->Pull(FramesOf(100));
    End();
    const TSampleData kept = DecodeSample(ReadBytes(file));
    EXPECT_EQ(kept.rate, kMixRate);
    ASSERT_EQ(kept.channels, 2);
    ASSERT_EQ(kept.Frames(), FramesOf(100));
    EXPECT_FLOAT_EQ(kept.samples[200], 0.5f);
    EXPECT_FLOAT_EQ(kept.samples[201], 0.3f);
}

TEST(SoundDefinitions, EventDefinitionsAreReadOrRefusedWithTheirFault) {
    const TSoundEventDef def = ParseSoundEventDef("\"A,B.WAV\",VOL=60,PAN=-5");
    EXPECT_EQ(def.file, "A,B.WAV");
    EXPECT_EQ(def.volume, 60);
    EXPECT_EQ(def.pan, -5);
    EXPECT_EQ(ParseSoundEventDef("X.WAV").volume, kSoundDefaultVolume);
    for (const char* bad : {"X.WAV,VOL=LOUD", "X.WAV,PAN", "X.WAV,SPEED=3", "", ",VOL=5"}) {
        SCOPED_TRACE(bad);
        try {
            ParseSoundEventDef(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EError& e) {
            EXPECT_TRUE(e.Text().starts_with("Error in sound event definition: ")) << e.Text();
        }
    }
}

TEST(SoundDefinitions, ABadDefinitionStopsTheStart) {
    WriteSoundFiles("$Section SoundEvents\n  Bad \"x.wav,VOL=much\"\n$EndOfSection\n");
    TSoundSystem sound(std::make_unique<TNullAudioOutput>());
    EXPECT_THROW(sound.Begin(), EError);
    sound.End();
    CtlFreeAll();
}

} // namespace
} // namespace dm
