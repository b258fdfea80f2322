// Reading pieces and effect recipes; see Score.h.
#include "Score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

namespace dm {

namespace {

// Each beat is split into four rows, so a bar of four beats takes 16 rows and the row is the
// smallest step a part can move by.
constexpr int kRowsPerBeat = 4;

// Splits on any run of whitespace by stream extraction. A blank line gives no words, so callers
// that read words[0] rely on Lines having dropped such lines.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The lines of a source with comments and blank lines dropped, numbered from 1.
std::vector<std::pair<int, std::string>> Lines(std::string_view text) {
    // Each pair holds a line's number in the source and its text, with any comment cut off;
    // callers pass the number to Fail.
    std::vector<std::pair<int, std::string>> lines;
    // Counts every physical line, dropped ones too, so an error names the line as it stands in the
    // source file.
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        // A last line with no newline has end == npos; removing the whole rest ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // A comment starts at a "#" that opens the line or follows a blank; in "f#4" it is a sharp.
        for (std::size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
            // Example: in "f#4 # loud" the first "#" follows 'f' and is kept, while the second
            // follows a blank, so the line becomes "f#4 ".
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line.erase(hash);
                break;
            }
        }
        // A line left with only blanks, tabs or a carriage return is dropped. A kept line's
        // trailing "\r" stays, and Words later discards it.
        if (line.find_first_not_of(" \t\r") != std::string::npos) lines.emplace_back(number, line);
    }
    return lines;
}

// Every parse error goes through here as a TScoreError that starts with "line N: ". Being noreturn
// lets callers such as KindOf end without a return.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw TScoreError("line " + std::to_string(line) + ": " + what);
}

double Number(int line, std::string_view text) {
    double value = 0;
    // from_chars ignores the locale and accepts no leading blank or '+'. The end check also
    // rejects trailing text such as "3x", and an empty text fails as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        Fail(line, "not a number: " + std::string(text));
    return value;
}

// Accepts "64" and "64.0" but not "2.5"; the bounds are inclusive.
int Whole(int line, std::string_view text, int low, int high) {
    const double value = Number(line, text);
    if (value != std::floor(value) || value < low || value > high)
        Fail(line, std::string(text) + " is not a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high));
    return static_cast<int>(value);
}

// The pitch class of a note letter with an optional sharp or flat, and what follows.
std::optional<std::pair<int, std::string_view>> PitchClass(std::string_view text) {
    // Indexed by letter - 'a', so 'c' is 0 and 'a' is 9.
    static constexpr int kClasses[] = {9, 11, 0, 2, 4, 5, 7}; // a..g
    if (text.empty()) return std::nullopt;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int pc = kClasses[letter - 'a'];
    text.remove_prefix(1);
    // A 'b' right after the letter is read as a flat, so "bb" is B flat and "bm" is B with "m"
    // left over.
    if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
        pc += text[0] == '#' ? 1 : -1;
        text.remove_prefix(1);
    }
    // Adding 12 before the modulo wraps "cb" (-1) to 11 and "b#" (12) to 0.
    return std::pair{(pc + 12) % 12, text};
}

// A MIDI note number from a name such as "c4", "f#3" or "bb5" (c4 = 60).
int Note(int line, std::string_view text) {
    const auto pc = PitchClass(text);
    // Exactly one octave digit, 0 to 8, must follow the pitch class.
    if (!pc || pc->second.size() != 1 || pc->second[0] < '0' || pc->second[0] > '8')
        Fail(line, "not a note: " + std::string(text));
    // Example: "a4" gives 9 + 12 * 5 = 69; "c0" gives 12.
    return pc->first + 12 * (pc->second[0] - '0' + 1);
}

struct TChord {
    int root = 0;               // pitch class
    std::vector<int> intervals; // above the root, ascending
};

// Maps a symbol such as "Am7" to root 9 and intervals {0, 3, 7, 10}. The text after the pitch
// class must match a quality exactly, and the empty quality is a major triad.
TChord Chord(int line, std::string_view text) {
    static const std::map<std::string, std::vector<int>, std::less<>> kQualities = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},       {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus", {0, 5, 7}},     {"sus2", {0, 2, 7}},    {"dim", {0, 3, 6}},
        {"5", {0, 7}},           {"add9", {0, 2, 4, 7}}, {"madd9", {0, 2, 3, 7}}};
    const auto pc = PitchClass(text);
    // std::less<> lets the string_view remainder be looked up without building a string. When
    // PitchClass fails, quality is end(), so pc is only read after the check below.
    const auto quality = pc ? kQualities.find(pc->second) : kQualities.end();
    if (quality == kQualities.end()) Fail(line, "not a chord: " + std::string(text));
    return {pc->first, quality->second};
}

bool InChord(const TChord& chord, int midi) {
    // The double modulo keeps notes below the root in 0..11; for example, root 9 and midi 48 give
    // 3.
    const int above = ((midi - chord.root) % 12 + 12) % 12;
    return std::find(chord.intervals.begin(), chord.intervals.end(), above) != chord.intervals.end();
}

// The n-th (from 1) chord tone at or above the lowest root at or above low.
int ToneFromRoot(const TChord& chord, int low, int n) {
    // Every quality includes interval 0, so a root is found within twelve steps and each octave
    // holds a chord tone. Example: C major with low 48 gives n = 1..4 as 48, 52, 55, 60; with low
    // 50 the count starts at 60.
    int midi = low;
    while ((midi - chord.root) % 12 != 0) ++midi;
    for (int found = 0;; ++midi) {
        if (InChord(chord, midi) && ++found == n) return midi;
    }
}

// The n-th (from 1) chord tone at or above low: close voicing that stays near low.
int ToneFromLow(const TChord& chord, int low, int n) {
    // Unlike ToneFromRoot, this starts counting at low itself, giving inversions. Example: C major
    // with low 50 gives 52, 55, 60.
    for (int midi = low, found = 0;; ++midi) {
        if (InChord(chord, midi) && ++found == n) return midi;
    }
}

enum class TKind { Melody, Pad, Bass, Arp, Drum };

// A pad sounds this many chord tones at once, each on its own channel next to the last.
constexpr int kPadVoices = 3;

struct TPart {
    int line = 0;
    std::string label;
    TKind kind = TKind::Melody;
    std::string instrument;
    // These ranges match the bounds that ReadPart checks. The default low of 48 is "c3" by Note's
    // formula.
    int volume = 48; // 0..64
    int pan = 0;     // -100..100
    int low = 48;    // lowest note of chords, basses and arpeggios; drums play it
    int shift = 0;   // semitones added to a melody
    // The text after the part line's colon. ReadPart may take it over from an earlier part with
    // the same label.
    std::string content;
};

struct TSection {
    std::string name;
    int bars = 0;
    // One list per bar; ChordAt shares a bar's rows evenly among its chords.
    std::vector<std::vector<TChord>> chords; // per bar
    std::vector<TPart> parts;
};

TKind KindOf(int line, std::string_view label) {
    std::string_view kind = label;
    while (!kind.empty() && std::isdigit(static_cast<unsigned char>(kind.back()))) kind.remove_suffix(1);
    if (kind == "melody") return TKind::Melody;
    if (kind == "pad") return TKind::Pad;
    if (kind == "bass") return TKind::Bass;
    if (kind == "arp") return TKind::Arp;
    if (kind == "drum") return TKind::Drum;
    Fail(line,
         "a part is melody, pad, bass, arp or drum (with an optional number), not " + std::string(label));
}

// The line reads "LABEL INSTRUMENT key=value ... : content". Settings left out go back to their
// defaults, but notes are inherited from an earlier part of the section with the same label, so a
// part can be restated with a new instrument or volume without repeating its notes.
TPart ReadPart(int line, const std::string& text, const TSection& section) {
    const std::size_t colon = text.find(':');
    const std::vector<std::string> words = Words(text.substr(0, colon));
    if (words.empty()) Fail(line, "a part opens with its name");
    TPart part;
    part.line = line;
    part.label = words[0];
    part.kind = KindOf(line, part.label);
    const auto inherited = std::find_if(section.parts.begin(), section.parts.end(),
                                        [&](const TPart& p) { return p.label == part.label; });
    if (inherited != section.parts.end()) part.content = inherited->content;
    if (words.size() < 2) Fail(line, "a part names its instrument");
    part.instrument = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        if (eq == std::string::npos) Fail(line, "expected key=value, not " + words[i]);
        const std::string key = words[i].substr(0, eq);
        const std::string_view value = std::string_view(words[i]).substr(eq + 1);
        if (key == "vol")
            part.volume = Whole(line, value, 0, 64);
        else if (key == "pan")
            part.pan = Whole(line, value, -100, 100);
        else if (key == "low")
            part.low = Note(line, value);
        else if (key == "shift")
            part.shift = Whole(line, value, -36, 36);
        else
            Fail(line, "unknown part setting " + key);
    }
    // A colon always replaces the inherited content, even when nothing follows it.
    if (colon != std::string::npos) part.content = text.substr(colon + 1);
    // A pad plays the section's chords and so needs no content; every other kind must have some.
    if (part.content.find_first_not_of(" \t\r") == std::string::npos && part.kind != TKind::Pad)
        Fail(line, "the part " + part.label + " has no notes or rhythm");
    return part;
}

// Channels are given to part labels in order of first use; a pad takes three.
struct TLayout {
    // Channels are assigned once per label across the whole piece, so a part keeps the same
    // channel in every pattern.
    std::map<std::string, int> firstChannel;
    int channels = 0;
    std::vector<std::string> instruments;

    void Add(const TPart& part) {
        if (!firstChannel.count(part.label)) {
            firstChannel[part.label] = channels;
            // A pad reserves kPadVoices adjacent channels starting at its first channel.
            channels += part.kind == TKind::Pad ? kPadVoices : 1;
        }
        if (std::find(instruments.begin(), instruments.end(), part.instrument) == instruments.end())
            instruments.push_back(part.instrument);
    }
    // Numbers instruments from 1 in order of first use, matching the order in which ReadPiece asks
    // for them.
    int Instrument(const std::string& name) const {
        return static_cast<int>(std::find(instruments.begin(), instruments.end(), name) -
                                instruments.begin()) +
               1;
    }
};

struct TPiece {
    std::string title;
    int tempo = 100;
    int beats = 4;
    // Multiplies every note's volume before the clamp to 0..64.
    double gain = 1;
    std::vector<TSection> sections;
    std::vector<std::string> order;
    // Kept so that an unknown name in the order can be reported at its line.
    int orderLine = 0;
};

TPiece ParsePiece(std::string_view text) {
    TPiece piece;
    TSection* section = nullptr;
    for (const auto& [line, content] : Lines(text)) {
        const std::vector<std::string> words = Words(content);
        // Lines keeps only lines with visible text, so words is not empty here.
        const std::string& key = words[0];
        if (key == "title") {
            // Skips "title" and the one character after it. std::min keeps a bare "title" line at
            // the end of the text, which gives an empty title. Example: "title Night Watch" gives
            // "Night Watch".
            piece.title = content.substr(std::min(content.size(), content.find("title") + 6));
        } else if (key == "tempo" && words.size() == 2) {
            piece.tempo = Whole(line, words[1], 32, 255);
        } else if (key == "beats" && words.size() == 2) {
            // The bar limit of each section and every pattern's rows per bar come from beats, so a
            // change after a section was opened would make them disagree.
            if (section) Fail(line, "beats is set before the first section");
            piece.beats = Whole(line, words[1], 2, 8);
        } else if (key == "gain" && words.size() == 2) {
            piece.gain = Number(line, words[1]);
        } else if (key == "order") {
            piece.order.assign(words.begin() + 1, words.end());
            piece.orderLine = line;
        } else if (key == "section" && words.size() == 3) {
            if (std::any_of(piece.sections.begin(), piece.sections.end(),
                            [&](const TSection& s) { return s.name == words[1]; }))
                Fail(line, "a second section named " + words[1]);
            piece.sections.push_back(
                {words[1], Whole(line, words[2], 1, 256 / (kRowsPerBeat * piece.beats)), {}, {}});
            section = &piece.sections.back();
        } else if (!section) {
            Fail(line, "unknown setting " + key);
        } else if (key == "use" && words.size() == 2) {
            // Searches all sections but the one being read, so a section cannot use itself. Later
            // lines then change or mute what was copied.
            const auto from = std::find_if(piece.sections.begin(), piece.sections.end() - 1,
                                           [&](const TSection& s) { return s.name == words[1]; });
            if (from == piece.sections.end() - 1) Fail(line, "no earlier section " + words[1]);
            section->chords = from->chords;
            section->parts = from->parts;
        } else if (key == "mute" && words.size() == 2) {
            // The part's channel is then silenced at the section's start, because TPatternWriter
            // gives a note-off to every label the section does not use.
            std::erase_if(section->parts, [&](const TPart& p) { return p.label == words[1]; });
        } else if (key == "chords") {
            section->chords.clear();
            // The rest of the line is split at "|" into bars. Lines drops the empty ones, so "C |
            // | G" makes two bars, and every chord error is reported at this line.
            std::string bars = content.substr(content.find("chords") + 6);
            std::replace(bars.begin(), bars.end(), '|', '\n');
            for (const auto& [unused, bar] : Lines(bars)) {
                section->chords.emplace_back();
                for (const std::string& symbol : Words(bar))
                    section->chords.back().push_back(Chord(line, symbol));
            }
        } else {
            TPart part = ReadPart(line, content, *section);
            const auto same = std::find_if(section->parts.begin(), section->parts.end(),
                                           [&](const TPart& p) { return p.label == part.label; });
            // A part restated in the same section keeps its place in the list, and therefore its
            // place in the order of writing.
            if (same != section->parts.end())
                *same = part;
            else
                section->parts.push_back(part);
        }
    }
    for (const TSection& s : piece.sections) {
        // Every section needs exactly one bar of chords per bar, even when no part of it reads
        // chords.
        if (static_cast<int>(s.chords.size()) != s.bars)
            throw TScoreError("section " + s.name + ": " + std::to_string(s.chords.size()) +
                              " bars of chords for " + std::to_string(s.bars) + " bars");
    }
    if (piece.order.empty()) throw TScoreError("the piece has no order of sections");
    return piece;
}

// Writes a section's pattern: every part's notes, and a note-off on each channel the
// section leaves silent so that nothing rings on from the section before.
class TPatternWriter {
public:
    // rowsPerBar_ is declared before rows_, so it is set first and rows_ can use it. The cells run
    // row by row, one for each channel in the layout.
    TPatternWriter(const TPiece& piece, const TSection& section, const TLayout& layout)
        : piece_(piece), section_(section), layout_(layout), rowsPerBar_(kRowsPerBeat * piece.beats),
          rows_(section.bars * rowsPerBar_), cells_(static_cast<std::size_t>(rows_ * layout.channels)) {}

    std::vector<TXmCell> Write() {
        // firstChannel is keyed by label, so KindOf on the label tells whether the channel group
        // to silence is one or three wide.
        for (const auto& [label, channel] : layout_.firstChannel) {
            const bool used = std::any_of(section_.parts.begin(), section_.parts.end(),
                                          [&](const TPart& p) { return p.label == label; });
            if (!used) {
                const bool pad = KindOf(0, label) == TKind::Pad;
                for (int v = 0; v < (pad ? kPadVoices : 1); ++v) Cell(0, channel + v).note = kXmNoteOff;
            }
        }
        for (const TPart& part : section_.parts) {
            switch (part.kind) {
            case TKind::Melody:
                WriteMelody(part);
                break;
            case TKind::Pad:
                WritePad(part);
                break;
            default:
                WriteRhythm(part);
                break;
            }
        }
        // The cells are moved out, so each writer's Write is called once, as ReadPiece does.
        return std::move(cells_);
    }

private:
    TXmCell& Cell(int row, int channel) {
        // The row must be below rows_ and the channel below the layout's channel count.
        return cells_[static_cast<std::size_t>(row * layout_.channels + channel)];
    }

    const TChord& ChordAt(int row) const {
        // Example with 16 rows per bar: with two chords, rows 0-7 take the first and rows 8-15 the
        // second. With three chords, (row * 3) / 16 gives rows 0-5, 6-10 and 11-15.
        const auto& bar = section_.chords[static_cast<std::size_t>(row / rowsPerBar_)];
        // A reference into the section is returned, so WritePad can compare chords by address.
        return bar[static_cast<std::size_t>((row % rowsPerBar_) * static_cast<int>(bar.size()) /
                                            rowsPerBar_)];
    }

    // The weight of a note by where it falls: full on the bar, a little less on the
    // other beats, less again between them, so tunes and accompaniments breathe.
    double Accent(int row) const {
        if (row % rowsPerBar_ == 0) return 1.0;
        // Example with 4 beats: row 0 gives 1.0, row 4 gives 0.9 and row 2 gives 0.78.
        return row % kRowsPerBeat == 0 ? 0.9 : 0.78;
    }

    void Play(const TPart& part, int row, int channel, int midi, double level, int pan) {
        // The module's notes 1..96 match MIDI 12..107; anything outside fails.
        const int note = midi - 11; // the module's C-0 is MIDI 12
        if (note < 1 || note > 96) Fail(part.line, "a note out of the module's range in part " + part.label);
        TXmCell& cell = Cell(row, channel);
        cell.note = note;
        cell.instrument = layout_.Instrument(part.instrument);
        // Example: volume 48, gain 1 and a melody note on a beat at level 0.95 give round(45.6) =
        // 46.
        cell.volume = std::clamp(static_cast<int>(std::lround(part.volume * piece_.gain * level)), 0, 64);
        // Integer division truncates toward zero: pan -100 gives 1, 0 gives 128, 50 gives 191 and
        // 100 gives 255.
        cell.panning = std::clamp(128 + pan * 127 / 100, 0, 255);
    }

    void WriteMelody(const TPart& part) {
        const int channel = layout_.firstChannel.at(part.label);
        // length carries over from token to token. A token such as "e4:8" sets it to 8 rows for
        // itself and the tokens after it, and it starts at one beat.
        int row = 0, length = 4;
        for (const std::string& token : Words(part.content)) {
            if (token == "|") {
                // A "|" is only a check that the notes before it filled whole bars; it takes no
                // rows.
                if (row % rowsPerBar_ != 0) Fail(part.line, "a bar of " + part.label + " ends off the beat");
                continue;
            }
            const std::size_t colon = token.find(':');
            if (colon != std::string::npos)
                length = Whole(part.line, std::string_view(token).substr(colon + 1), 1, 256);
            const std::string note = token.substr(0, colon);
            // Checked before anything is written, so a note that would run over the section's end
            // fails the piece.
            if (row + length > rows_) Fail(part.line, "the part " + part.label + " runs past its section");
            // "r" silences the channel; "-" leaves the cells empty so the note before rings on,
            // but still takes the length's rows.
            if (note == "r")
                Cell(row, channel).note = kXmNoteOff;
            else if (note != "-")
                Play(part, row, channel, Note(part.line, note) + part.shift, 0.5 + 0.5 * Accent(row),
                     part.pan);
            row += length;
        }
        // Stops the last note at the section's end unless the notes already fill it.
        if (row < rows_) Cell(row, channel).note = kXmNoteOff;
    }

    void WritePad(const TPart& part) {
        const int channel = layout_.firstChannel.at(part.label);
        std::vector<int> sounding(kPadVoices, -1);
        for (int row = 0; row < rows_; ++row) {
            // Voices are only worked out where ChordAt returns a different chord object, that is,
            // at a chord change or at a new bar.
            if (row > 0 && &ChordAt(row) == &ChordAt(row - 1)) continue;
            for (int v = 0; v < kPadVoices; ++v) {
                const int midi = ToneFromLow(ChordAt(row), part.low, v + 1);
                // A voice that keeps its pitch over a change is not struck again. Example with low
                // 48, going from C to Am: C gives 48, 52, 55 and Am gives 48, 52, 57, so only the
                // third voice moves.
                if (midi == sounding[static_cast<std::size_t>(v)]) continue;
                sounding[static_cast<std::size_t>(v)] = midi;
                // The three voices are spread 45 to the left, centre and 45 to the right around
                // the part's pan.
                Play(part, row, channel + v, midi, 1.0, std::clamp(part.pan + (v - 1) * 45, -100, 100));
            }
        }
    }

    void WriteRhythm(const TPart& part) {
        std::string pattern;
        for (const char c : part.content)
            if (c != ' ' && c != '\t' && c != '|' && c != '\r') pattern += c;
        if (pattern.empty()) Fail(part.line, "the part " + part.label + " has no rhythm");
        const int channel = layout_.firstChannel.at(part.label);
        for (int row = 0; row < rows_; ++row) {
            // The pattern repeats from the section's first row whatever its length, so a
            // 12-character pattern in 16-row bars drifts across the bar lines.
            const char c = pattern[static_cast<std::size_t>(row) % pattern.size()];
            if (c == '.') continue;
            if (c == '-') {
                Cell(row, channel).note = kXmNoteOff;
            } else if (part.kind == TKind::Drum) {
                // A drum hit always plays the part's low note, at a level set by its letter.
                const double level = c == 'x' ? 1.0 : c == 'o' ? 0.6 : c == 'g' ? 0.35 : -1;
                if (level < 0) Fail(part.line, std::string("a drum hit is x, o or g, not ") + c);
                Play(part, row, channel, part.low, level, part.pan);
            } else {
                if (c < '1' || c > '9') Fail(part.line, std::string("a chord tone is 1 to 9, not ") + c);
                // A digit counts chord tones from the root, not scale degrees. Example: "3" over C
                // major with low 48 is 55, and digits past the chord's size climb into higher
                // octaves.
                Play(part, row, channel, ToneFromRoot(ChordAt(row), part.low, c - '0'), Accent(row),
                     part.pan);
            }
        }
    }

    const TPiece& piece_;
    const TSection& section_;
    const TLayout& layout_;
    int rowsPerBar_;
    int rows_;
    std::vector<TXmCell> cells_;
};

} // namespace

TXmSong ReadPiece(std::string_view text, const std::function<TXmInstrument(std::string_view)>& instrument) {
    const TPiece piece = ParsePiece(text);
    TLayout layout;
    // The layout is built from all sections before any pattern is written, so channel and
    // instrument numbers agree in every pattern.
    for (const TSection& section : piece.sections)
        for (const TPart& part : section.parts) layout.Add(part);
    if (layout.channels < 1 || layout.channels > 32) throw TScoreError("a piece uses 1 to 32 channels");
    TXmSong song;
    song.title = piece.title;
    song.channels = layout.channels;
    song.tempo = piece.tempo;
    for (const std::string& name : layout.instruments) {
        // Instruments are requested once each, in the order TLayout::Instrument numbers them.
        try {
            song.instruments.push_back(instrument(name));
        } catch (const std::invalid_argument& e) {
            // An unknown instrument is reported together with the list of known names.
            throw TScoreError(std::string(e.what()) + " (known: " + InstrumentNames() + ")");
        }
    }
    for (const TSection& section : piece.sections)
        song.patterns.push_back(TPatternWriter(piece, section, layout).Write());
    for (const std::string& name : piece.order) {
        const auto it = std::find_if(piece.sections.begin(), piece.sections.end(),
                                     [&](const TSection& s) { return s.name == name; });
        if (it == piece.sections.end()) Fail(piece.orderLine, "no section " + name);
        // A section may appear in the order any number of times.
        song.order.push_back(static_cast<int>(it - piece.sections.begin()));
    }
    return song;
}

namespace {

// "a" or "a..b" as a glide from a to b.
std::pair<double, double> Range(int line, std::string_view text) {
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        const double value = Number(line, text);
        return {value, value};
    }
    // Example: "880..220" gives a glide from 880 down to 220. For vib the pair is the rate and the
    // depth, not a glide.
    return {Number(line, text.substr(0, dots)), Number(line, text.substr(dots + 2))};
}

TEffectLayer ReadLayer(int line, const std::vector<std::string>& words) {
    TEffectLayer layer;
    // The layer's line starts with its kind, followed by key=value settings.
    layer.kind = words[0];
    if (layer.kind != "tone" && layer.kind != "noise" && layer.kind != "pluck" && layer.kind != "bell")
        Fail(line, "a layer is tone, noise, pluck or bell, not " + layer.kind);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        if (eq == std::string::npos) Fail(line, "expected key=value, not " + words[i]);
        const std::string key = words[i].substr(0, eq);
        const std::string_view value = std::string_view(words[i]).substr(eq + 1);
        if (key == "wave") {
            layer.wave = value;
            if (layer.wave != "sine" && layer.wave != "triangle" && layer.wave != "saw" &&
                layer.wave != "square")
                Fail(line, "a wave is sine, triangle, saw or square");
        } else if (key == "start")
            layer.start = Number(line, value);
        else if (key == "dur")
            layer.duration = Number(line, value);
        else if (key == "attack")
            layer.attack = Number(line, value);
        else if (key == "vol")
            layer.volume = Number(line, value);
        else if (key == "hp")
            layer.highPass = Number(line, value);
        else if (key == "freq")
            std::tie(layer.freqFrom, layer.freqTo) = Range(line, value);
        else if (key == "cut")
            std::tie(layer.cutFrom, layer.cutTo) = Range(line, value);
        else if (key == "vib")
            std::tie(layer.vibratoRate, layer.vibratoDepth) = Range(line, value);
        else
            Fail(line, "unknown layer setting " + key);
    }
    // The cut's two ends must be both above zero or neither. The attack must be above zero and end
    // before the layer does.
    if (layer.start < 0 || layer.duration <= 0.01 || layer.duration > 5 || layer.attack <= 0 ||
        layer.attack >= layer.duration || layer.freqFrom <= 0 || layer.freqTo <= 0 || layer.cutFrom < 0 ||
        (layer.cutFrom > 0) != (layer.cutTo > 0))
        Fail(line, "a layer's times, pitches or cut-offs are out of range");
    return layer;
}

} // namespace

std::vector<TEffectRecipe> ReadEffects(std::string_view text) {
    std::vector<TEffectRecipe> effects;
    // "effect FILE [peak=N]" opens a recipe, and each line after it adds a layer to that recipe
    // until the next effect line.
    for (const auto& [line, content] : Lines(text)) {
        const std::vector<std::string> words = Words(content);
        if (words[0] == "effect") {
            if (words.size() < 2 || words.size() > 3) Fail(line, "expected: effect FILE [peak=N]");
            const std::string& file = words[1];
            // The name must be at least one character plus ".wav" and contain no "/", "\" or ":",
            // so the WAV lands directly in the output folder it is joined to.
            if (file.size() < 5 || file.find_first_of("/\\:") != std::string::npos ||
                file.compare(file.size() - 4, 4, ".wav") != 0)
                Fail(line, "an effect's file is a plain name ending in .wav, not " + file);
            // The peak is 0.8 unless a peak= word follows.
            effects.push_back({words[1], 0.8, {}});
            if (words.size() == 3) {
                // rfind at position 0 tests whether the word starts with "peak=".
                if (words[2].rfind("peak=", 0) != 0) Fail(line, "expected peak=N");
                effects.back().peak = Number(line, std::string_view(words[2]).substr(5));
                if (effects.back().peak <= 0 || effects.back().peak > 1)
                    Fail(line, "the peak is above 0, at most 1");
            }
        } else if (effects.empty()) {
            Fail(line, "a layer before the first effect");
        } else {
            effects.back().layers.push_back(ReadLayer(line, words));
        }
    }
    // Checked only after the whole text is read, so an effect line followed directly by another
    // effect fails here.
    for (const TEffectRecipe& effect : effects)
        if (effect.layers.empty()) throw TScoreError("the effect " + effect.file + " has no layers");
    return effects;
}

} // namespace dm
