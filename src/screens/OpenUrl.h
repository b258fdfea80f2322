// Opening the game's web links ("website.url" and plain addresses) in the desktop's
// browser. Only http and https addresses are opened, by starting "xdg-open" with the
// address as its one argument, never through a shell; a shortcut file without such
// an address opens nothing and says so in the log. Relies on platform/Files, the log
// and POSIX process spawning.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Starts a program with these arguments (the first is the program) and returns
// whether it started.
using TProgramSpawner = std::function<bool(const std::vector<std::string>& arguments)>;

// The address in a shortcut file's text: from "http" or "HTTP" in the first line that
// holds either, at most 1024 characters, without the line end; nothing when no line
// holds one or it is not an http or https address.
std::optional<std::string> ShortcutAddress(std::string_view text);
// Whether an address may be opened: http:// or https:// (any case), then at least one
// character, and no blank or control character.
bool IsWebAddress(std::string_view address);

// Starts the program through posix_spawnp, without a shell; earlier launchers that
// have ended are reaped.
bool SpawnProgram(const std::vector<std::string>& arguments);

// Opens a shortcut (a name ending in ".url", any case, read as a game file) or an
// address; false, with a log line, when nothing was opened.
bool OpenShortcut(std::string_view nameOrAddress, const TProgramSpawner& spawn = SpawnProgram);

} // namespace dm
