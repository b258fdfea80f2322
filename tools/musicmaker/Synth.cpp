// The instruments and effect layers; see Synth.h.
#include "Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <span>
#include <stdexcept>

namespace dm {

namespace {

// Full turn in radians; every phase step below is kTwoPi times cycles per sample.
constexpr double kTwoPi = 2 * std::numbers::pi;

// A fixed-seed white noise source, the same on every machine.
class TNoise {
public:
    // The low bit is forced on so a seed of 0 still gives a non-zero state; a shift-and-xor state
    // that reaches zero would stay zero for ever.
    explicit TNoise(std::uint32_t seed) : state_(seed | 1) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Divides the unsigned 32-bit state by 2^31 and subtracts 1, giving values in [-1, 1).
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

// The pole of a one-pole filter with that cut-off.
double Pole(double cutoff, int rate) {
    // Coefficient of y += pole * (x - y); for example 1000 Hz at 32000 gives 1 - exp(-0.196),
    // about 0.18, and higher cut-offs give a pole nearer 1.
    return 1 - std::exp(-kTwoPi * cutoff / rate);
}

double MidiHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12);
}

// Sets the pitch fields so that each note sounds at its own pitch when the sample,
// played at kSynthRate, sounds at hz.
void SetPitch(TXmInstrument& in, double hz) {
    // Worked value: hz = MidiHz(60), about 261.6, gives x of about 23.23, so relativeNote 23 and
    // finetune about 30 (0.23 of a semitone in 128ths).
    const double x = 12 * std::log2(440.0 * kSynthRate / (8363.0 * hz)) - 9;
    in.relativeNote = static_cast<int>(std::lround(x));
    // The leftover after rounding is in [-0.5, 0.5], so the clamp only guards the top end, where
    // 0.5 * 128 would give 64 and stays in range.
    in.finetune = std::clamp(static_cast<int>(std::lround((x - in.relativeNote) * 128)), -128, 127);
}

// A drum plays at the sample's own rate on C-4.
void SetUnpitched(TXmInstrument& in) {
    SetPitch(in, MidiHz(60));
}

// Keeps the values as the instrument's 16-bit sample, the loudest at about -1 dB.
void Store(TXmInstrument& in, const std::vector<double>& values) {
    // Starting from a tiny peak instead of 0 keeps the division below finite for an all-silent
    // sample, which then stores zeros.
    double peak = 1e-9;
    for (const double v : values) peak = std::max(peak, std::abs(v));
    in.data.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        in.data[i] = static_cast<std::int16_t>(std::lround(values[i] / peak * 29000));
}

std::size_t Samples(double seconds) {
    return static_cast<std::size_t>(seconds * kSynthRate);
}

// A plucked string (a delay line of one period, averaged each pass), from a soft
// noise burst; damping below 1 shortens the ring.
std::vector<double> Pluck(int period, double seconds, double damping, double brightness, std::uint32_t seed) {
    TNoise noise(seed);
    std::vector<double> line(static_cast<std::size_t>(period));
    double low = 0;
    const double a = std::clamp(brightness, 0.05, 1.0);
    // Each entry is noise smoothed by a one-pole low-pass of coefficient a, so lower brightness
    // gives a duller attack; the clamp keeps a in [0.05, 1].
    for (double& v : line) v = low += a * (noise.Next() - low);
    double mean = 0;
    for (const double v : line) mean += v / period;
    // The averaging below keeps any constant offset for ever, so the mean is removed to let the
    // string ring out to silence.
    for (double& v : line) v -= mean;
    std::vector<double> out(Samples(seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = i % line.size();
        const double next = line[(at + 1) % line.size()];
        out[i] = line[at];
        // The sample just played is replaced by the damped average of itself and its neighbour, so
        // high frequencies die first and the whole line shrinks by damping on every pass.
        line[at] = damping * 0.5 * (line[at] + next);
    }
    return out;
}

// Periodic voices of whole cycles over the loop: each voice a set of harmonics
// (amplitude by harmonic number) at cycles x (harmonic x (cycles + detune)), so the
// sum repeats exactly after length samples.
std::vector<double> Ensemble(std::size_t length, int cycles, std::span<const int> detunes,
                             const std::function<double(int)>& amplitude, int harmonics, std::uint32_t seed) {
    TNoise noise(seed);
    std::vector<double> out(length, 0.0);
    for (const int detune : detunes) {
        for (int h = 1; h <= harmonics; ++h) {
            const double amp = amplitude(h);
            if (amp < 1e-4) continue;
            // A random starting phase per harmonic stops all harmonics peaking together at sample
            // 0.
            const double phase = (noise.Next() + 1) * std::numbers::pi;
            // Harmonic h of a voice makes h * (cycles + detune) whole turns in length samples, so
            // sample length joins sample 0 without a click.
            const double step = kTwoPi * h * (cycles + detune) / static_cast<double>(length);
            for (std::size_t i = 0; i < length; ++i)
                out[i] += amp * std::sin(step * static_cast<double>(i) + phase);
        }
    }
    return out;
}

// A looped instrument of period samples per cycle: the whole sample is the loop.
TXmInstrument Looped(std::string_view name, int period, int cycles, std::span<const int> detunes,
                     const std::function<double(int)>& amplitude, double maxHz, std::uint32_t seed) {
    TXmInstrument in;
    in.name = name;
    const double hz = static_cast<double>(kSynthRate) / period;
    // Harmonics stop below maxHz; for strings hz is 32000 / 122, about 262.3, so 7000 Hz allows
    // 26.
    const int harmonics = std::max(1, static_cast<int>(maxHz / hz));
    const std::size_t length = static_cast<std::size_t>(period) * static_cast<std::size_t>(cycles);
    Store(in, Ensemble(length, cycles, detunes, amplitude, harmonics, seed));
    in.loopStart = 0;
    in.loopLength = in.data.size();
    // Tuned to the rounded period's frequency, not the note's, so the integer period costs no
    // pitch error.
    SetPitch(in, hz);
    return in;
}

int PeriodOf(double midi) {
    // Whole samples per cycle, so loops built from it hold exact cycles; MidiHz(60) gives
    // round(122.3) = 122.
    return static_cast<int>(std::lround(kSynthRate / MidiHz(midi)));
}

// A resonance bump of the given centre, width and height, for vowel and body colours.
double Bump(double hz, double centre, double width) {
    const double d = (hz - centre) / width;
    return std::exp(-d * d);
}

// Decaying partials (ratio to the fundamental, level, decay time in s) with a soft
// two-millisecond onset.
std::vector<double> Partials(double hz, double seconds, std::span<const std::array<double, 3>> partials) {
    std::vector<double> out(Samples(seconds), 0.0);
    for (const auto& [ratio, level, decay] : partials) {
        const double step = kTwoPi * hz * ratio / kSynthRate;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kSynthRate;
            // Each partial has its own exponential decay; higher partials are given shorter decays
            // in the tables so the tone darkens as it fades.
            out[i] += level * std::exp(-t / decay) * std::sin(step * static_cast<double>(i));
        }
    }
    const std::size_t onset = Samples(0.002);
    // A linear ramp over the first 64 samples (2 ms at 32000) keeps the sine start from clicking.
    for (std::size_t i = 0; i < onset && i < out.size(); ++i) out[i] *= static_cast<double>(i) / onset;
    return out;
}

// Filtered noise with an exponential decay: band between highPass and lowPass Hz.
std::vector<double> NoiseBurst(double seconds, double decay, double highPass, double lowPass,
                               std::uint32_t seed) {
    TNoise noise(seed);
    std::vector<double> out(Samples(seconds));
    const double lp = Pole(lowPass, kSynthRate), hp = Pole(highPass, kSynthRate);
    double low = 0, lowForHigh = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        low += lp * (noise.Next() - low);
        lowForHigh += hp * (low - lowForHigh);
        // The second filter follows the first, so low minus lowForHigh keeps what lies between
        // highPass and lowPass: a band-pass.
        out[i] = (low - lowForHigh) * std::exp(-static_cast<double>(i) / kSynthRate / decay);
    }
    return out;
}

// A sine whose pitch falls from high to low Hz with the given time constant.
std::vector<double> Thump(double seconds, double high, double low, double sweep, double decay) {
    std::vector<double> out(Samples(seconds));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSynthRate;
        // Phase is accumulated from the current frequency rather than computed as frequency times
        // time, so the glide from high to low is smooth.
        phase += kTwoPi * (low + (high - low) * std::exp(-t / sweep)) / kSynthRate;
        out[i] = std::sin(phase) * std::exp(-t / decay);
    }
    return out;
}

void Add(std::vector<double>& to, const std::vector<double>& from, double level) {
    // The target grows with zeros so a longer layer is never cut off.
    if (to.size() < from.size()) to.resize(from.size(), 0.0);
    for (std::size_t i = 0; i < from.size(); ++i) to[i] += level * from[i];
}

// Envelope of a struck or plucked sound: full level held, a short fade after the
// note-off.
void Struck(TXmInstrument& in, int fadeout) {
    // Envelope points are (tick, volume 0..64); sustaining at point 1 holds full volume until
    // note-off, then fadeout takes over.
    in.envelope = {{0, 64}, {1, 64}};
    in.sustainPoint = 1;
    in.fadeout = fadeout;
}

// Envelope of a held sound: rise over attack ticks to 64, settle to level, hold.
void Held(TXmInstrument& in, int attack, int level, int fadeout) {
    // An attack of 0 or 1 starts at full volume; strings with attack 14 give 0 at tick 0, 64 at
    // 14, then 60 at 20, held there.
    in.envelope = {{0, attack > 1 ? 0 : 64}, {std::max(attack, 1), 64}, {std::max(attack, 1) + 6, level}};
    in.sustainPoint = 2;
    in.fadeout = fadeout;
}

// A plucked string instrument sounding the given note when played at its own rate.
TXmInstrument Plucked(std::string_view name, int midi, double seconds, double damping, double brightness,
                      std::uint32_t seed, int fadeout) {
    TXmInstrument in;
    in.name = name;
    // Playing the whole noise line once per pass makes the string's period the line length.
    const int period = PeriodOf(midi);
    Store(in, Pluck(period, seconds, damping, brightness, seed));
    SetPitch(in, static_cast<double>(kSynthRate) /
                     (period - 0.5)); // the averaging shortens the loop by half a sample
    Struck(in, fadeout);
    return in;
}

TXmInstrument Bell() {
    TXmInstrument in;
    in.name = "bell";
    const double hz = MidiHz(72);
    static constexpr std::array<std::array<double, 3>, 5> kPartials = {
        {{1, 1, 1.4}, {2, 0.22, 0.7}, {3, 0.1, 0.45}, {4.07, 0.06, 0.3}, {5.43, 0.04, 0.2}}};
    Store(in, Partials(hz, 2.4, kPartials));
    SetPitch(in, hz);
    Struck(in, 700);
    return in;
}

TXmInstrument Strings() {
    // Voices of 255, 256 and 257 cycles over the loop: the outer ones are about 6.8 cents flat and
    // sharp, which gives the section its beating.
    static constexpr int kDetunes[] = {-1, 0, 1};
    TXmInstrument in = Looped(
        "strings", PeriodOf(60), 256, kDetunes,
        [](int h) { return 1.0 / h / std::sqrt(1 + std::pow(h * 262.0 / 2200, 2)); }, 7000, 21);
    Held(in, 14, 60, 500);
    return in;
}

// A smaller, brighter string section for tunes: a quicker bow and a gentle vibrato.
TXmInstrument Violins() {
    static constexpr int kDetunes[] = {-1, 1};
    TXmInstrument in = Looped(
        "violins", PeriodOf(67), 256, kDetunes,
        [](int h) { return 1.0 / h / std::sqrt(1 + std::pow(h * 392.0 / 3000, 2)); }, 8000, 26);
    Held(in, 5, 58, 800);
    in.vibratoDepth = 3;
    in.vibratoRate = 5;
    in.vibratoSweep = 30;
    return in;
}

TXmInstrument Choir() {
    static constexpr int kDetunes[] = {-1, 0, 1};
    // The frequency the loop will sound at, used so the vowel bumps sit at fixed Hz, not at fixed
    // harmonic numbers.
    const double hz = static_cast<double>(kSynthRate) / PeriodOf(57);
    TXmInstrument in = Looped(
        "choir", PeriodOf(57), 256, kDetunes,
        [hz](int h) {
            const double f = h * hz;
            // Three vowel-like peaks plus a small 1/h floor, all tilted down by 1/h.
            return (Bump(f, 700, 180) + 0.45 * Bump(f, 1150, 200) + 0.2 * Bump(f, 2500, 300) + 0.15 / h) / h *
                   2;
        },
        5000, 22);
    Held(in, 18, 58, 450);
    return in;
}

TXmInstrument Brass() {
    static constexpr int kDetunes[] = {0, 1};
    const double hz = static_cast<double>(kSynthRate) / PeriodOf(57);
    TXmInstrument in = Looped(
        "brass", PeriodOf(57), 512, kDetunes,
        [hz](int h) { return std::pow(h, -0.9) * (0.5 + Bump(h * hz, 1200, 700)) / (1 + h * hz / 4000); },
        6000, 23);
    Held(in, 3, 52, 1200);
    return in;
}

TXmInstrument Bass() {
    static constexpr int kDetunes[] = {0};
    static constexpr double kLevels[] = {1.0, 0.5, 0.22, 0.1, 0.05, 0.02};
    TXmInstrument in = Looped(
        "bass", PeriodOf(36), 16, kDetunes, [](int h) { return h <= 6 ? kLevels[h - 1] : 0.0; }, 2000, 24);
    // A quick drop from 64 to 44 by tick 8, easing to 36 by tick 40, then held until note-off.
    in.envelope = {{0, 64}, {8, 44}, {40, 36}};
    in.sustainPoint = 2;
    in.fadeout = 2400;
    return in;
}

// A flute: a breathy onset, then a steady tone whose whole cycles loop.
TXmInstrument Flute() {
    TXmInstrument in;
    in.name = "flute";
    const int period = PeriodOf(72);
    const double hz = static_cast<double>(kSynthRate) / period;
    // The onset is a whole number of cycles lasting about 0.12 s: period 61 gives hz about 524.6
    // and 62 cycles, 3782 samples.
    const std::size_t onset = static_cast<std::size_t>(period) * static_cast<std::size_t>(hz * 0.12);
    const std::size_t loop = static_cast<std::size_t>(period) * 64;
    std::vector<double> out(onset + loop, 0.0);
    static constexpr double kLevels[] = {1.0, 0.3, 0.12, 0.05};
    for (int h = 1; h <= 4; ++h) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += kLevels[h - 1] * std::sin(kTwoPi * h * static_cast<double>(i) / period);
    }
    // The 0.1 s breath is 3200 samples, so it ends before the loop starts at onset and the loop
    // repeats only the steady tone.
    const std::vector<double> breath = NoiseBurst(0.1, 0.03, hz, hz * 3, 25);
    Add(out, breath, 0.5);
    Store(in, out);
    in.loopStart = onset;
    in.loopLength = loop;
    SetPitch(in, hz);
    Held(in, 3, 56, 1300);
    in.vibratoDepth = 3;
    in.vibratoRate = 6;
    in.vibratoSweep = 40;
    return in;
}

TXmInstrument Drum(std::string_view name, std::vector<double> values, int fadeout) {
    TXmInstrument in;
    in.name = name;
    Store(in, values);
    // Drums are tuned so C-4 plays the sample unchanged.
    SetUnpitched(in);
    Struck(in, fadeout);
    return in;
}

TXmInstrument Kick() {
    std::vector<double> out = Thump(0.45, 140, 45, 0.035, 0.2);
    Add(out, NoiseBurst(0.01, 0.003, 200, 3000, 31), 0.4);
    return Drum("kick", out, 3000);
}

TXmInstrument Snare() {
    std::vector<double> out = NoiseBurst(0.35, 0.09, 500, 7000, 32);
    Add(out, Thump(0.15, 230, 180, 0.05, 0.05), 0.7);
    return Drum("snare", out, 3000);
}

TXmInstrument Timpani() {
    TXmInstrument in;
    in.name = "timpani";
    const double hz = MidiHz(43);
    static constexpr std::array<std::array<double, 3>, 4> kPartials = {
        {{1, 1, 0.9}, {1.5, 0.45, 0.6}, {1.98, 0.3, 0.45}, {2.44, 0.15, 0.3}}};
    std::vector<double> out = Partials(hz, 1.8, kPartials);
    Add(out, NoiseBurst(0.05, 0.012, 60, 1200, 33), 0.6);
    Store(in, out);
    SetPitch(in, hz);
    Struck(in, 1200);
    return in;
}

using TMaker = TXmInstrument (*)();

// Built once on first use; std::less<> lets find take the string_view directly.
const std::map<std::string, TMaker, std::less<>>& Makers() {
    static const std::map<std::string, TMaker, std::less<>> kMakers = {
        {"harp", [] { return Plucked("harp", 60, 2.6, 0.9985, 0.5, 11, 900); }},
        {"pizz", [] { return Plucked("pizz", 55, 0.9, 0.992, 0.35, 12, 2000); }},
        {"bell", Bell},
        {"strings", Strings},
        {"violins", Violins},
        {"choir", Choir},
        {"brass", Brass},
        {"bass", Bass},
        {"flute", Flute},
        {"kick", Kick},
        {"snare", Snare},
        {"timpani", Timpani},
        {"tom", [] { return Drum("tom", Thump(0.6, 160, 85, 0.08, 0.22), 2000); }},
        {"hat", [] { return Drum("hat", NoiseBurst(0.12, 0.03, 6000, 12000, 34), 4000); }},
        {"shaker", [] { return Drum("shaker", NoiseBurst(0.12, 0.04, 3000, 8000, 35), 4000); }},
        {"cymbal", [] { return Drum("cymbal", NoiseBurst(2.0, 0.6, 3500, 9000, 36), 600); }},
    };
    return kMakers;
}

} // namespace

TXmInstrument MakeInstrument(std::string_view name) {
    const auto it = Makers().find(name);
    // The message lists the unknown name only; InstrumentNames gives the known ones.
    if (it == Makers().end()) throw std::invalid_argument("unknown instrument " + std::string(name));
    return it->second();
}

std::string InstrumentNames() {
    std::string names;
    // Map order, so the names come out sorted and separated by ", ".
    for (const auto& [name, maker] : Makers()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

namespace {

double Wave(std::string_view wave, double phase) {
    const double s = std::sin(phase);
    // asin of a sine is a straight-line zigzag between -pi/2 and pi/2, scaled to [-1, 1].
    if (wave == "triangle") return std::asin(s) * 2 / std::numbers::pi;
    // tanh(3 sin) flattens the peaks into a rounded square without the harsh edges of a sign
    // function.
    if (wave == "square") return std::tanh(3 * s);
    if (wave == "saw") {
        double v = 0;
        // Eight harmonics at 1/h approximate a sawtooth; the 0.6 brings the peak back near 1.
        for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) / h;
        return v * 0.6;
    }
    return s;
}

// The attack-then-decay shape of a layer at time t.
double Envelope(const TEffectLayer& layer, double t) {
    if (t < layer.attack) return t / layer.attack;
    const double fade = std::min(0.005, layer.duration / 4);
    const double tail = layer.duration - t < fade ? (layer.duration - t) / fade : 1.0;
    // After the attack the level falls by exp(-4.5), to about 1 %, by the end of the layer; the
    // last 5 ms (or quarter of the layer, if shorter) ramp linearly to 0.
    return std::exp(-4.5 * (t - layer.attack) / std::max(layer.duration - layer.attack, 1e-3)) * tail;
}

void RenderLayer(const TEffectLayer& layer, std::vector<double>& out, std::uint32_t seed) {
    // Layers are placed by start time and may overlap; the mix grows to the end of the latest
    // layer.
    const auto first = static_cast<std::size_t>(layer.start * kEffectRate);
    const auto count = static_cast<std::size_t>(layer.duration * kEffectRate);
    if (out.size() < first + count) out.resize(first + count, 0.0);
    TNoise noise(seed);
    const double hp = layer.highPass > 0 ? Pole(layer.highPass, kEffectRate) : 0;
    double phase = 0, low = 0, lowForHigh = 0;
    std::vector<double> line;
    if (layer.kind == "pluck")
        line.resize(static_cast<std::size_t>(std::max(2.0, std::round(kEffectRate / layer.freqFrom))));
    for (double& v : line) v = noise.Next();
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kEffectRate;
        const double along = t / layer.duration;
        // Exponential glide: from 200 to 800 Hz, halfway through the layer gives 200 * 4^0.5 = 400
        // Hz.
        double hz = layer.freqFrom * std::pow(layer.freqTo / layer.freqFrom, along);
        if (layer.vibratoDepth > 0)
            hz *= std::pow(2.0, layer.vibratoDepth / 12 * std::sin(kTwoPi * layer.vibratoRate * t));
        phase += kTwoPi * hz / kEffectRate;
        double v = 0;
        if (layer.kind == "noise") {
            v = noise.Next();
        } else if (layer.kind == "pluck") {
            const std::size_t at = i % line.size();
            v = line[at];
            line[at] = 0.996 * 0.5 * (line[at] + line[(at + 1) % line.size()]);
        } else if (layer.kind == "bell") {
            v = std::sin(phase) + 0.3 * std::exp(-t / 0.15) * std::sin(2.76 * phase) +
                0.12 * std::exp(-t / 0.08) * std::sin(5.4 * phase);
        } else {
            v = Wave(layer.wave, phase);
        }
        if (layer.cutFrom > 0) {
            const double cut = layer.cutFrom * std::pow(layer.cutTo / layer.cutFrom, along);
            // The cut-off glides like the pitch and is capped at 0.45 of the rate; the low-pass
            // runs before the high-pass.
            low += Pole(std::min(cut, kEffectRate * 0.45), kEffectRate) * (v - low);
            v = low;
        }
        if (hp > 0) {
            lowForHigh += hp * (v - lowForHigh);
            v -= lowForHigh;
        }
        out[first + i] += layer.volume * Envelope(layer, t) * v;
    }
}

} // namespace

std::vector<float> RenderEffect(const std::vector<TEffectLayer>& layers, double peak) {
    std::vector<double> mixed;
    // Each layer gets its own seed, 41, 42 and so on, so two noise layers in one effect differ
    // while the same recipe always renders the same.
    std::uint32_t seed = 41;
    for (const TEffectLayer& layer : layers) RenderLayer(layer, mixed, seed++);
    double loudest = 1e-9;
    for (const double v : mixed) loudest = std::max(loudest, std::abs(v));
    std::vector<float> out(mixed.size());
    // Normalised so the loudest value equals peak, whatever the layer volumes; an empty or silent
    // mix stays at zero.
    for (std::size_t i = 0; i < mixed.size(); ++i) out[i] = static_cast<float>(mixed[i] / loudest * peak);
    return out;
}

} // namespace dm
