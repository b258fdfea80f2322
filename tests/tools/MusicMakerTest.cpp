// The music maker's reading of pieces and recipes: notes, chords and rhythms land in
// the right cells, the written module plays for the length its rows give, each
// instrument sounds at the pitch of its note, and faulty sources are refused with
// the line named.
#include "Score.h"
#include "Synth.h"
#include "audio/MusicSources.h"

#include <functional>
#include <gtest/gtest.h>

namespace dm {
namespace {

// Passes MakeInstrument so that the instrument names written in a piece turn into built
// instruments.
TXmSong Read(std::string_view text) {
    return ReadPiece(text, MakeInstrument);
}

// Frames a non-looping module plays until it ends.
std::vector<float> RenderWhole(const TXmSong& song) {
    // The song goes through the module writer and is then played back, so the test covers the
    // written bytes and not just the in-memory song.
    const std::vector<std::uint8_t> bytes = WriteExtendedModule(song);
    TModuleSource source(bytes, false);
    std::vector<float> out;
    std::vector<float> block(2 * 4096);
    // Read fills the block with interleaved stereo and returns a frame count, so 2 * frames floats
    // are kept; a count of 0 ends the piece.
    while (const std::size_t frames = source.Read(block))
        out.insert(out.end(), block.begin(), block.begin() + 2 * frames);
    return out;
}

// The fundamental of the left channel from 0.2 s on, by autocorrelation: the first
// peak that comes within 10 % of the highest one (so a strong overtone or a
// period's multiple does not win).
double Fundamental(const std::vector<float>& stereo, int rate) {
    // from is 0.2 s in frames, for example 9600 at a rate of 48000, and at that rate lags 20..1200
    // cover about 2400 Hz down to 40 Hz; stereo must hold at least from + window + maxLag frames.
    const std::size_t from = static_cast<std::size_t>(rate / 5), window = 8192, maxLag = 1200;
    std::vector<double> r(maxLag + 1, 0.0);
    // Lags below 20 are left at 0, so the lag-0 self-correlation, which would always be the
    // highest, never takes part.
    for (std::size_t lag = 20; lag <= maxLag; ++lag)
        for (std::size_t i = 0; i < window; ++i)
            r[lag] += stereo[2 * (from + i)] * stereo[2 * (from + i + lag)];
    const double highest = *std::max_element(r.begin(), r.end());
    // Starting at 21 and stopping before maxLag keeps r[lag - 1] and r[lag + 1] inside the
    // computed range.
    for (std::size_t lag = 21; lag < maxLag; ++lag) {
        if (r[lag] > 0.9 * highest && r[lag] > r[lag - 1] && r[lag] >= r[lag + 1]) {
            // A parabola through the three values around the peak gives a fractional offset: for
            // values 8, 10 and 9 the shift is (8 - 9) / (2 * (8 - 20 + 9)) = 1/6, toward the
            // higher neighbour.
            const double shift = (r[lag - 1] - r[lag + 1]) / (2 * (r[lag - 1] - 2 * r[lag] + r[lag + 1]));
            // Frequency is rate over the period in frames, for example 44100 / 100.23 ≈ 440 Hz.
            return rate / (static_cast<double>(lag) + shift);
        }
    }
    // No qualifying peak gives 0, which then fails the caller's ratio check.
    return 0;
}

// Expects read to refuse its source with a message holding the given words.
template <typename TRead>
void ExpectRefused(const TRead& read, const std::string& words) {
    // Only a TScoreError is caught, so any other exception escapes and fails the test; the message
    // only has to contain the words, not equal them.
    try {
        read();
        ADD_FAILURE() << "accepted";
    } catch (const TScoreError& e) {
        EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
}

TEST(MusicMaker, PartsLandInTheirCellsAndTheModulePlaysItsRows) {
    const TXmSong song = Read(R"(title Cells
tempo 120
section s 1
chords C Am
melody harp vol=40 : c4:4 r:4 e4:8
pad    strings vol=20 low=c4
bass   bass vol=30 low=c2 : 1.......3.......
drum   kick vol=64 : x...o...g.......
order s s
)");
    // The three pad voices carry the root, third and fifth of each chord, one channel each.
    ASSERT_EQ(song.channels, 6); // melody, three pad voices, bass, drum
    EXPECT_EQ(song.order, (std::vector<int>{0, 0}));
    ASSERT_EQ(song.patterns.size(), 1u);
    const auto cell = [&](int row, int channel) {
        // Cells are stored row by row, channel by channel, so the index is row * 6 + channel.
        return song.patterns[0][static_cast<std::size_t>(row * 6 + channel)];
    };
    struct TExpected {
        int row, channel, note, volume;
    };
    const TExpected expected[] = {
        {0, 0, 49, 40}, {4, 0, kXmNoteOff, -1}, {8, 0, 53, 38}, // C-4, a rest, E-4 on a weaker beat
        {0, 1, 49, 20}, {0, 2, 53, 20},         {0, 3, 56, 20}, // C E G from c4
        {8, 1, 0, -1},  {8, 2, 0, -1},          {8, 3, 58, 20}, // Am keeps C and E, G moves to A
        {0, 4, 25, 30}, {8, 4, 41, 27},                         // C-2, then the fifth of Am from A-2
        {0, 5, 37, 64}, {4, 5, 37, 38},         {8, 5, 37, 22}, // full, soft and ghost hits
        {12, 5, 0, -1},
    };
    for (const TExpected& e : expected) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << " channel " << e.channel);
        EXPECT_EQ(cell(e.row, e.channel).note, e.note);
        EXPECT_EQ(cell(e.row, e.channel).volume, e.volume);
    }
    // Two passes of 16 rows of 6 ticks at 120 beats a minute (a row is 1/8 s): 4 s.
    EXPECT_NEAR(static_cast<double>(RenderWhole(song).size() / 2) / kMixRate, 4.0, 0.15);
}

TEST(MusicMaker, InstrumentsSoundAtTheirNotesPitch) {
    for (const char* name :
         {"harp", "pizz", "bell", "strings", "violins", "choir", "brass", "bass", "flute"}) {
        SCOPED_TRACE(name);
        // The bass plays a2 at 110 Hz and the others play a4 at 440 Hz; a length of 16 fills the
        // one-bar section.
        const bool low = std::string_view(name) == "bass";
        const TXmSong song = Read(std::string("title P\ntempo 120\nsection s 1\nchords A\nmelody ") + name +
                                  " vol=64 : " + (low ? "a2:16" : "a4:16") + "\norder s\n");
        const double expected = low ? 110 : 440;
        // A ratio within 0.006 of 1 is about 10 cents, since 2^(10/1200) ≈ 1.0058.
        EXPECT_NEAR(Fundamental(RenderWhole(song), kMixRate) / expected, 1.0, 0.006); // about 10 cents
    }
}

TEST(MusicMaker, FaultySourcesAreRefusedNamingTheLine) {
    const std::string head = "title F\ntempo 120\nsection s 1\nchords C\n";
    const struct {
        std::string text, message;
    } cases[] = {
        {head + "melody harp : c4:4 d4:4 e4:4 | f4:4\norder s\n",
         "line 5: a bar of melody ends off the beat"},
        {head + "melody harp : c4:32\norder s\n", "line 5: the part melody runs past its section"},
        {head + "melody kazoo : c4:16\norder s\n", "unknown instrument kazoo"},
        {head + "melody harp : h4:16\norder s\n", "line 5: not a note: h4"},
        {head + "melody harp : c9:16\norder s\n", "line 5: not a note: c9"},
        {head + "melody harp : b8:16\norder s\n", "line 5: a note out of the module's range"},
        {head + "melody harp vol=65 : c4:16\norder s\n", "line 5: 65 is not a whole number from 0 to 64"},
        {head + "voice harp : c4:16\norder s\n", "line 5: a part is melody, pad, bass, arp or drum"},
        {head + "drum kick : x..y\norder s\n", "line 5: a drum hit is x, o or g, not y"},
        {head + "arp harp : 1.0.\norder s\n", "line 5: a chord tone is 1 to 9, not 0"},
        {head + "bass bass\norder s\n", "line 5: the part bass has no notes or rhythm"},
        {"title F\nsection s 2\nchords C\norder s\n", "section s: 1 bars of chords for 2 bars"},
        {"title F\nsection s 1\nchords Cq\norder s\n", "line 3: not a chord: Cq"},
        {head + "pad strings\norder s t\n", "line 6: no section t"},
        {head + "pad strings\n", "the piece has no order of sections"},
        {"title F\nsection s 1\nuse t\n", "line 3: no earlier section t"},
        {"tempo 20\n", "line 1: 20 is not a whole number from 32 to 255"},
        {head + ": c4:16\norder s\n", "line 5: a part opens with its name"},
        {head + "drum kick : | |\norder s\n", "line 5: the part drum has no rhythm"},
        {head + "section s 1\n", "line 5: a second section named s"},
        {head + "beats 3\n", "line 5: beats is set before the first section"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused([&] { Read(c.text); }, c.message);
    }
}

TEST(MusicMaker, SongsOutsideTheModuleFormatAreRefused) {
    // The smallest song the writer accepts: 2 channels, one instrument of 100 zero samples and one
    // pattern of 4 rows (2 * 4 cells).
    const auto valid = [] {
        TXmSong song;
        song.channels = 2;
        TXmInstrument in;
        in.data.assign(100, 0);
        song.instruments.push_back(in);
        song.patterns.push_back(std::vector<TXmCell>(2 * 4));
        return song;
    };
    EXPECT_NO_THROW(WriteExtendedModule(valid()));
    const std::function<void(TXmSong&)> faults[] = {
        [](TXmSong& s) { s.channels = 33; },
        [](TXmSong& s) { s.patterns[0].pop_back(); },                 // half a row
        [](TXmSong& s) { s.patterns[0].assign(2 * 257, TXmCell{}); }, // 257 rows
        [](TXmSong& s) { s.patterns[0][0].volume = 65; },
        [](TXmSong& s) { s.patterns[0][0].note = kXmNoteOff + 1; },
        [](TXmSong& s) { s.order = {1}; },                                                     // no pattern 1
        [](TXmSong& s) { s.instruments[0].loopStart = 60, s.instruments[0].loopLength = 41; }, // past the end
        [](TXmSong& s) {
            // Thirteen envelope points is a count the writer must refuse.
            s.instruments[0].envelope.assign(13, {0, 64});
        },
        [](TXmSong& s) { s.instruments[0].relativeNote = 96; },
        [](TXmSong& s) { s.instruments[0].sustainPoint = 0; }, // no envelope to hold in
        [](TXmSong& s) { s.instruments.clear(); },
    };
    // Each fault is applied to a fresh valid() song, so only one rule is broken at a time.
    for (std::size_t i = 0; i < std::size(faults); ++i) {
        SCOPED_TRACE(i);
        TXmSong song = valid();
        faults[i](song);
        EXPECT_THROW(WriteExtendedModule(song), std::invalid_argument);
    }
}

TEST(MusicMaker, EffectRecipesRenderFromSilenceToSilenceAtTheirPeak) {
    const std::vector<TEffectRecipe> effects = ReadEffects(R"(# two effects
effect a.wav peak=0.5
tone wave=saw freq=440..880 dur=0.2 cut=3000 vol=0.5
noise start=0.1 dur=0.3 hp=500 vol=0.2
effect b.wav
bell freq=1000 dur=0.4
)");
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].file, "a.wav");
    ASSERT_EQ(effects[0].layers.size(), 2u);
    // A freq=440..880 range becomes a sweep whose end lands in freqTo.
    EXPECT_DOUBLE_EQ(effects[0].layers[0].freqTo, 880);
    // Effect b gives no peak=, so it gets 0.8.
    EXPECT_DOUBLE_EQ(effects[1].peak, 0.8);
    const std::vector<float> values = RenderEffect(effects[0].layers, effects[0].peak);
    // The length is where the last layer ends: the noise starts at 0.1 s and lasts 0.3 s, ending
    // at 0.4 s, after the tone's 0.2 s.
    EXPECT_EQ(values.size(), static_cast<std::size_t>(0.4 * kEffectRate));
    float peak = 0;
    for (const float v : values) peak = std::max(peak, std::abs(v));
    // The loudest sample is scaled to exactly the requested peak of 0.5.
    EXPECT_FLOAT_EQ(peak, 0.5f);
    // The first sample is exactly silent, and the last only has to come within 1e-3 of silence.
    EXPECT_EQ(values.front(), 0.0f);
    EXPECT_NEAR(values.back(), 0.0f, 1e-3);

    // Each bad text is refused, and the message names its line where a line is at fault.
    for (const auto& [text, message] : std::initializer_list<std::pair<const char*, const char*>>{
             {"tone freq=440\n", "line 1: a layer before the first effect"},
             {"effect a.wav\nchord freq=440\n", "line 2: a layer is tone, noise, pluck or bell"},
             {"effect a.wav\ntone dur=0\n", "line 2: a layer's times, pitches or cut-offs are out of range"},
             {"effect a.wav\ntone cut=0..300\n",
              "line 2: a layer's times, pitches or cut-offs are out of range"},
             {"effect a.wav peak=2\ntone\n", "line 1: the peak is above 0, at most 1"},
             {"effect a.wav\n", "the effect a.wav has no layers"},
             {"effect ../a.wav\ntone\n", "line 1: an effect's file is a plain name ending in .wav"},
             {"effect a.ogg\ntone\n", "line 1: an effect's file is a plain name ending in .wav"},
         }) {
        SCOPED_TRACE(text);
        ExpectRefused([&] { ReadEffects(text); }, message);
    }
}

} // namespace
} // namespace dm
