// Files as the game sees them. Game paths are written the old way
// ("images\Combat\panel", "Inf\netopt.dmr"): a backslash separates folders and
// each component is matched without regard to case. There are two roots: the
// read-only data root holds what ships, the user root everything the program
// writes; reads look in the user root first. Every write is atomic.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// A file that could not be read or written; the text names the file and the cause.
class TFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two roots, process-wide, set once at start-up (tests may set them again).
struct TRoots {
    std::filesystem::path data;
    std::filesystem::path user;
};

// Sets the roots explicitly.
void SetRoots(const TRoots& roots);
// The roots in force.
TRoots Roots();

// Works out the roots from the command line ("--data DIR", "--user DIR", which are
// removed from args), then the variables DUELMOOR_DATA and DUELMOOR_USER, then the
// defaults: share/duelmoor beside the program's bin folder when it exists (an
// installed program), else the data folder there (a build tree), and
// $XDG_DATA_HOME/duelmoor (or ~/.local/share/duelmoor). Throws std::invalid_argument
// when an option lacks its folder.
TRoots RootsFromCommandLine(std::vector<std::string>& args);

// Resolves a game path under root, matching each component without regard to
// case. Components that do not exist are kept as written, so the result is also
// the place to create a new file. An absolute game path ignores root.
std::filesystem::path ResolvePath(const std::filesystem::path& root, std::string_view gamePath);

// The existing file for a game path: the user root first, then the data root.
std::optional<std::filesystem::path> FindGameFile(std::string_view gamePath);

// Where the program writes a game path: always under the user root.
std::filesystem::path UserPath(std::string_view gamePath);

// Reads a whole file; throws TFileError. Files above maxBytes are refused.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path,
                                        std::uintmax_t maxBytes = 256u << 20);

// Writes a whole file atomically: a temporary file beside it, fsync, rename.
// Creates missing folders. On failure the old file is left as it was and
// TFileError is thrown.
void WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

// Writes a whole file atomically as WriteFileAtomic does, without waiting for the disk: for
// files rewritten often whose last version a power cut may lose (never half-written).
void WriteFileAtomicUnsynced(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

} // namespace dm
