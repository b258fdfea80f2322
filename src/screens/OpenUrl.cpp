// Opening web links (see OpenUrl.h).
#include "screens/OpenUrl.h"

#include "foundation/MyServis.h"
#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace dm {
namespace {

// This cap is used twice: ShortcutAddress cuts a found address to it, and IsWebAddress rejects
// anything longer.
constexpr std::size_t kMaxAddress = 1024;

// Each char is cast to unsigned char before tolower, because tolower is undefined for negative
// values other than EOF.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // This compares only the tail, so "Website.URL" matches ".url" on its last four characters.
    return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Launchers started and not yet reaped.
struct TLaunchers {
    // Children are kept here until a later SpawnProgram reaps them with waitpid, so ended
    // launchers do not stay as zombies.
    std::mutex mutex;
    std::vector<pid_t> running;
};

TLaunchers& Launchers() {
    static TLaunchers launchers;
    return launchers;
}

} // namespace

std::optional<std::string> ShortcutAddress(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        std::size_t at = std::min(line.find("http"), line.find("HTTP"));
        if (at != std::string_view::npos) {
            line = line.substr(at, kMaxAddress);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
            // Only the first line holding "http" is tried; if it is rejected, later lines are not
            // searched.
            if (!IsWebAddress(line)) return std::nullopt;
            return std::string(line);
        }
        // On the last line end equals the text size, so start passes the size and the loop ends.
        start = end + 1;
    }
    return std::nullopt;
}

bool IsWebAddress(std::string_view address) {
    std::size_t scheme = 0;
    if (StartsWithNoCase(address, "http://"))
        scheme = 7;
    else if (StartsWithNoCase(address, "https://"))
        scheme = 8;
    if (scheme == 0 || address.size() == scheme || address.size() > kMaxAddress) return false;
    // Rejects every byte up to space, which covers blanks and control characters, and DEL. Bytes
    // above 0x7F, such as UTF-8, are allowed.
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

bool SpawnProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return false;
    std::vector<char*> argv;
    // The pointers stay valid because arguments outlives the spawn call.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The lock covers both the reaping and the push, so concurrent calls cannot race on the list.
    std::scoped_lock lock(Launchers().mutex);
    auto& running = Launchers().running;
    // With WNOHANG, waitpid returns 0 while a child runs. It returns the pid once the child has
    // ended and is reaped, or -1 on an error; in both of those cases the entry is dropped.
    std::erase_if(running, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    pid_t pid = 0;
    // posix_spawnp looks argv[0] up on PATH, passes the current environment, and returns nonzero
    // when it fails. On failure no pid is recorded.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    running.push_back(pid);
    return true;
}

bool OpenShortcut(std::string_view nameOrAddress, const TProgramSpawner& spawn) {
    std::optional<std::string> address;
    // Only the ".url" suffix sends the name to a file lookup; any other text must already be a web
    // address.
    if (EndsWithNoCase(nameOrAddress, ".url")) {
        const std::optional<std::filesystem::path> file = FindGameFile(nameOrAddress);
        if (!file) {
            LogWrite("No shortcut " + std::string(nameOrAddress));
            return false;
        }
        // The file is read in binary so line ends arrive unchanged; ShortcutAddress then trims the
        // CR.
        std::ifstream in(*file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        address = ShortcutAddress(text.str());
        if (!address) {
            LogWrite("No web address in " + std::string(nameOrAddress) + "; nothing opened");
            return false;
        }
    } else if (IsWebAddress(nameOrAddress)) {
        address = std::string(nameOrAddress);
    } else {
        LogWrite("Not a web address, not opened: " + std::string(nameOrAddress));
        return false;
    }
    // The address is passed as xdg-open's one argument, not through a shell.
    if (!spawn({"xdg-open", *address})) {
        LogWrite("Could not start xdg-open for " + *address);
        return false;
    }
    LogWrite("Opening " + *address);
    return true;
}

} // namespace dm
