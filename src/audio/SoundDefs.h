// The texts of sound: sound event definitions of "sounds.ctl" ("file,VOL=60,PAN=-20"),
// the options of a play request ("Challenged,PAN=50,S=300,NP=-50") and the
// overrides packed into a play event's tag. Pure functions; the sound system
// applies what they return. Relies on foundation (EError, number syntax).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dm {

inline constexpr int kSoundDefaultVolume = 75; // of sound events, music and the two buses

// One sound event as "sounds.ctl" defines it.
struct TSoundEventDef {
    std::string file; // upper case, relative to the folder "audio"
    int volume = kSoundDefaultVolume;
    int pan = 0;
};

// Reads a definition (the key's value, taken in upper case): the file name, then
// optional "VOL=n" and "PAN=n" items, comma-separated (double quotes group).
// Throws EError "Error in sound event definition: " + what is wrong.
TSoundEventDef ParseSoundEventDef(std::string_view value);

// What follows "PLAY\" in a play event: the event name and its options.
struct TPlayRequest {
    std::string event;
    std::optional<int> pan;     // "PAN" / "P"
    int slideMs = 0;            // "SLIDE" / "S"
    std::optional<int> newPan;  // "NEWPAN" / "NP"
    std::optional<int> newFreq; // "NEWFREQ" / "NF"
};

// Reads a play request (upper case). Returns why it is refused, or an empty text.
std::string ParsePlayRequest(std::string_view text, TPlayRequest& request);

// The overrides a play event's tag packs.
struct TPlayTag {
    int volume = 0;         // bits 0..7; 0 = the event's volume
    int frequency = 0;      // bits 8..23; 0 = the sample's own
    std::optional<int> pan; // bits 24..31 as a signed byte, when they are not all zero
};

TPlayTag UnpackPlayTag(std::int32_t tag);

} // namespace dm
