/*
 * Turns the options record into its 146 bytes and back, loads it from the options file at
 * start-up, and keeps the record in force behind a mutex. ReadOptions goes through
 * ReadOptionsFile, which finds the file, reads it and decodes it. Any failure installs the
 * defaults and writes them with WriteOptions. DecodeOptions reads the fields in exactly the order
 * EncodeOptions writes them and range-checks the numbers as it goes. GameOptions and
 * SetGameOptions copy the whole record under the lock, so callers edit a copy and set it back.
 */
#include "screens/Options.h"

#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/Files.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace dm {
namespace {

std::mutex optionsLock;
TGameOptions current; // guarded by optionsLock

// Fail is given the offset where the value began, so the message points at the field, not past it.
void CheckRange(const TByteReader& in, std::size_t at, std::int32_t value, std::int32_t low,
                std::int32_t high, std::string_view what) {
    if (value < low || value > high) {
        in.Fail(at, std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) +
                        ".." + std::to_string(high));
    }
}

std::int32_t RangedI32(TByteReader& in, std::int32_t low, std::int32_t high, std::string_view what) {
    // The offset is taken before I32 advances the reader. For example, a bad music volume is
    // reported at offset 4 and face1 at offset 8.
    const std::size_t at = in.Offset();
    const std::int32_t value = in.I32();
    CheckRange(in, at, value, low, high, what);
    return value;
}

// Why the options file cannot be used, or "" when it can; fills options when it can.
std::string ReadOptionsFile(TGameOptions& options) {
    const auto path = FindGameFile(kOptionsFile);
    if (!path) return "is missing";
    try {
        // Caps the read at 1u << 20 bytes. Errors from reading and from decoding both land in the
        // catch below as a reason string.
        options = DecodeOptions(ReadWholeFile(*path, 1u << 20));
        return "";
    } catch (const std::exception& e) {
        return std::string("cannot be used (") + e.what() + ")";
    }
}

} // namespace

TGameOptions DefaultOptions() {
    TGameOptions options;
    options.name1.Set(Translate("^Player^"));
    options.spareName.Set(Translate("^Player1^"));
    options.name2.Set(Translate("^Player2^"));
    return options;
}

std::vector<std::uint8_t> EncodeOptions(const TGameOptions& options) {
    // The write order must match DecodeOptions: 5 ints (20 bytes), 3 names, 1 pad byte, the level
    // (4), 4 bools and 18 reserved bytes, 146 in all.
    TByteWriter out(kGameOptionsSize);
    out.I32(options.soundVolume);
    out.I32(options.musicVolume);
    out.I32(options.face1);
    out.I32(options.spareFace);
    out.I32(options.face2);
    out.Short(options.name1);
    out.Short(options.spareName);
    out.Short(options.name2);
    out.U8(options.padding);
    out.I32(options.computerLevel);
    out.Bool(options.ShowDescSpells);
    out.Bool(options.ShowDescCreatures);
    out.Bool(options.AutoEndTurn);
    out.Bool(options.rememberLogin);
    out.Bytes(options.reserved);
    return out.Take();
}

TGameOptions DecodeOptions(std::span<const std::uint8_t> bytes) {
    // the record is read whole from the front; bytes after it are not looked at
    TByteReader in(bytes.first(std::min(bytes.size(), kGameOptionsSize)), "options file");
    TGameOptions options;
    options.soundVolume = RangedI32(in, 0, kMaxVolume, "sound volume");
    options.musicVolume = RangedI32(in, 0, kMaxVolume, "music volume");
    options.face1 = RangedI32(in, 1, kShippedFaces, "face of player 1");
    // spareFace is stored without a range check, unlike the two faces the setup uses.
    options.spareFace = in.I32();
    options.face2 = RangedI32(in, 1, kShippedFaces, "face of player 2");
    in.Short(options.name1);
    in.Short(options.spareName);
    in.Short(options.name2);
    options.padding = in.U8();
    options.computerLevel = RangedI32(in, 1, kMaxComputerLevel, "computer level");
    options.ShowDescSpells = in.Bool();
    options.ShowDescCreatures = in.Bool();
    options.AutoEndTurn = in.Bool();
    options.rememberLogin = in.Bool();
    in.Bytes(options.reserved);
    return options;
}

void ReadOptions() {
    TGameOptions options;
    const std::string fault = ReadOptionsFile(options);
    if (fault.empty()) {
        SetGameOptions(options);
        return;
    }
    LogWrite(std::string(kOptionsFile) + " " + fault + "; the default options are used and written");
    // The defaults are installed before WriteOptions because WriteOptions encodes GameOptions(),
    // not an argument.
    SetGameOptions(DefaultOptions());
    WriteOptions();
}

bool WriteOptions() {
    try {
        // The file is read through FindGameFile but always written to UserPath, so the written
        // copy is the one at the user root.
        WriteFileAtomic(UserPath(kOptionsFile), EncodeOptions(GameOptions()));
        return true;
    } catch (const std::exception& e) {
        LogWrite(std::string("Cannot write the options: ") + e.what());
        return false;
    }
}

TGameOptions GameOptions() {
    const std::lock_guard hold(optionsLock);
    // Returns a copy, so later SetGameOptions calls do not change what a caller already holds.
    return current;
}

void SetGameOptions(const TGameOptions& options) {
    const std::lock_guard hold(optionsLock);
    current = options;
}

} // namespace dm
