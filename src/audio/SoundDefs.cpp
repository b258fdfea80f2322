// The texts of sound; see SoundDefs.h.
#include "audio/SoundDefs.h"

#include "foundation/MyServis.h"
#include "foundation/Structs.h"

#include <vector>

namespace dm {

namespace {

// One "NAME=value" item; value is empty and hasValue false for an item without "=".
struct TItem {
    std::string name;
    std::string value;
    bool hasValue = false;
};

// Splits at commas outside double quotes; quotes group and are dropped, blanks around items too.
std::vector<TItem> SplitItems(std::string_view text) {
    // pieces starts with one empty piece. Empty text therefore yields one empty item, and a
    // trailing comma yields an empty last item. Example: A,"B,C"=1 gives the pieces A and B,C=1.
    std::vector<std::string> pieces(1);
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            // An unmatched quote groups the rest of the text into the last piece.
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    std::vector<TItem> items;
    for (const std::string& piece : pieces) {
        TItem item;
        // Only the first '=' splits, so X=1=2 has the value 1=2. Without '=', substr(0, npos)
        // takes the whole piece as the name.
        const std::size_t eq = piece.find('=');
        item.hasValue = eq != std::string::npos;
        item.name = TrimText(std::string_view(piece).substr(0, eq));
        if (item.hasValue) item.value = TrimText(std::string_view(piece).substr(eq + 1));
        items.push_back(std::move(item));
    }
    return items;
}

// The item's number, or a refusal text.
std::string ReadNumber(const TItem& item, int& number) {
    if (!item.hasValue) return item.name + " has no value";
    const std::optional<std::int32_t> value = ParseInt32(item.value);
    // On failure number is left untouched, and the caller throws or returns the text.
    if (!value) return item.name + " is not a number: " + item.value;
    number = *value;
    return {};
}

} // namespace

TSoundEventDef ParseSoundEventDef(std::string_view value) {
    const auto fail = [&](const std::string& why) {
        throw EError("Error in sound event definition: " + why + " in " + std::string(value));
    };
    TSoundEventDef def;
    // Prepending "FILE=" turns the leading file name into an item of its own. BOOM.WAV,VOL=60
    // becomes FILE=BOOM.WAV and VOL=60. An item named twice keeps its last value.
    for (const TItem& item : SplitItems("FILE=" + std::string(value))) {
        const std::string name = UpperCase(item.name);
        std::string why;
        if (name == "FILE") {
            def.file = UpperCase(item.value);
        } else if (name == "VOL") {
            why = ReadNumber(item, def.volume);
        } else if (name == "PAN") {
            why = ReadNumber(item, def.pan);
        } else {
            why = "unknown setting " + item.name;
        }
        if (!why.empty()) fail(why);
    }
    // An empty value, or an empty FILE item, gives no file and is refused.
    if (def.file.empty()) fail("no sample file");
    return def;
}

std::string ParsePlayRequest(std::string_view text, TPlayRequest& request) {
    // Reset first, so options from an earlier request never carry over.
    request = {};
    const std::size_t comma = text.find(',');
    // The event name ends at the first comma; quotes do not protect it.
    request.event = UpperCase(TrimText(text.substr(0, comma)));
    if (request.event.empty()) return "no sound event named";
    if (comma == std::string_view::npos) return {};
    for (const TItem& item : SplitItems(text.substr(comma + 1))) {
        const std::string name = UpperCase(item.name);
        int number = 0;
        // Every option must have a numeric value. The number is checked before the name, so an
        // unknown option with a bad value reports the number.
        std::string why = ReadNumber(item, number);
        if (!why.empty()) return why;
        if (name == "PAN" || name == "P") {
            // An option given twice keeps its last value.
            request.pan = number;
        } else if (name == "SLIDE" || name == "S") {
            request.slideMs = number;
        } else if (name == "NEWPAN" || name == "NP") {
            request.newPan = number;
        } else if (name == "NEWFREQ" || name == "NF") {
            request.newFreq = number;
        } else {
            return "unknown option " + item.name;
        }
    }
    return {};
}

// Example: tag 0x00AC4464 gives volume 100, frequency 44100 and no pan. Tag 0xEC000050, which is
// negative as int32, gives volume 80 and pan -20.
TPlayTag UnpackPlayTag(std::int32_t tag) {
    const auto bits = static_cast<std::uint32_t>(tag);
    TPlayTag unpacked;
    unpacked.volume = static_cast<int>(bits & 0xFF);
    unpacked.frequency = static_cast<int>((bits >> 8) & 0xFFFF);
    // Compared unsigned, so that a negative pan (a negative tag) applies too.
    if (bits >= 0x1000000) unpacked.pan = static_cast<std::int8_t>(bits >> 24);
    return unpacked;
}

} // namespace dm
