// Game-path resolution over std::filesystem and atomic writes over POSIX
// (mkstemp, fsync, rename; the folder is synced so the rename survives a crash).
#include "platform/Files.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace dm {
namespace fs = std::filesystem;
namespace {

std::mutex gRootsLock;
TRoots gRoots;

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A folder's entries by their lower-case names; among names that differ only in case the
// smallest, so the choice never depends on directory order.
using TFolderIndex = std::map<std::string, std::string>;

TFolderIndex IndexFolder(const fs::path& dir) {
    TFolderIndex index;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        auto [place, added] = index.try_emplace(LowerCase(entry), entry);
        if (!added && entry < place->second) place->second = std::move(entry);
    }
    return index;
}

// Listings of folders that have not changed for a while, so that looking up many names in
// the shipped data (every picture tries several extensions) lists each folder once. A folder
// changed in the last two seconds is listed afresh each time: its time stamp may not move
// again when a file is added within the same clock tick.
struct TFolderCache {
    std::mutex lock;
    std::map<fs::path, std::pair<fs::file_time_type, std::shared_ptr<const TFolderIndex>>> folders;
};

TFolderCache& FolderCache() {
    static TFolderCache cache;
    return cache;
}

std::shared_ptr<const TFolderIndex> FolderIndex(const fs::path& dir) {
    std::error_code ec;
    const fs::file_time_type changed = fs::last_write_time(dir, ec);
    if (ec) return std::make_shared<const TFolderIndex>();
    TFolderCache& cache = FolderCache();
    {
        const std::lock_guard hold(cache.lock);
        const auto found = cache.folders.find(dir);
        if (found != cache.folders.end() && found->second.first == changed) return found->second.second;
    }
    auto index = std::make_shared<const TFolderIndex>(IndexFolder(dir));
    if (fs::file_time_type::clock::now() - changed > std::chrono::seconds(2)) {
        const std::lock_guard hold(cache.lock);
        cache.folders.insert_or_assign(dir, std::pair(changed, index));
    }
    return index;
}

// The entry of dir whose name equals name ignoring case; exact matches win.
std::optional<std::string> MatchEntry(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (fs::exists(dir / name, ec)) return name;
    const std::shared_ptr<const TFolderIndex> index = FolderIndex(dir);
    const auto found = index->find(LowerCase(name));
    if (found == index->end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> SplitGamePath(std::string_view gamePath) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : gamePath) {
        if (c == '\\' || c == '/') {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    return parts;
}

// An installed program finds its data in <prefix>/share/duelmoor, a program of a build
// tree in the build's data folder; both lie beside the program's bin folder.
fs::path DefaultDataRoot() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "data";
    const fs::path prefix = exe.parent_path().parent_path();
    const fs::path installed = prefix / "share" / "duelmoor";
    if (fs::is_directory(installed, ec)) return installed;
    return prefix / "data";
}

fs::path DefaultUserRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return fs::path(xdg) / "duelmoor";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".local/share/duelmoor";
}

std::string ErrnoText(const fs::path& path, const char* action) {
    return std::string("cannot ") + action + " " + path.string() + ": " + std::strerror(errno);
}

// Closes the descriptor and removes the temporary file unless released.
struct TTempFile {
    int fd = -1;
    std::string name;
    ~TTempFile() {
        if (fd >= 0) close(fd);
        if (!name.empty()) unlink(name.c_str());
    }
};

void SyncFolder(const fs::path& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

} // namespace

void SetRoots(const TRoots& roots) {
    const std::lock_guard lock(gRootsLock);
    gRoots = roots;
}

TRoots Roots() {
    const std::lock_guard lock(gRootsLock);
    return gRoots;
}

TRoots RootsFromCommandLine(std::vector<std::string>& args) {
    TRoots roots{DefaultDataRoot(), DefaultUserRoot()};
    if (const char* v = std::getenv("DUELMOOR_DATA"); v != nullptr && *v != 0) roots.data = v;
    if (const char* v = std::getenv("DUELMOOR_USER"); v != nullptr && *v != 0) roots.user = v;
    for (std::size_t i = 0; i < args.size();) {
        fs::path* target = args[i] == "--data" ? &roots.data : args[i] == "--user" ? &roots.user : nullptr;
        if (target == nullptr) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a folder");
        *target = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    return roots;
}

fs::path ResolvePath(const fs::path& root, std::string_view gamePath) {
    const bool absolute = !gamePath.empty() && (gamePath[0] == '/' || gamePath[0] == '\\');
    fs::path result = absolute ? fs::path("/") : root;
    bool matching = true;
    for (const std::string& part : SplitGamePath(gamePath)) {
        if (matching) {
            if (const auto found = MatchEntry(result, part)) {
                result /= *found;
                continue;
            }
            matching = false;
        }
        result /= part;
    }
    return result;
}

std::optional<fs::path> FindGameFile(std::string_view gamePath) {
    const TRoots roots = Roots();
    for (const fs::path* root : {&roots.user, &roots.data}) {
        if (root->empty()) continue;
        const fs::path candidate = ResolvePath(*root, gamePath);
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

fs::path UserPath(std::string_view gamePath) {
    return ResolvePath(Roots().user, gamePath);
}

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path, std::uintmax_t maxBytes) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) throw TFileError("cannot read " + path.string() + ": " + ec.message());
    if (size > maxBytes) throw TFileError("cannot read " + path.string() + ": file too large");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        throw TFileError("cannot read " + path.string());
    }
    return bytes;
}

namespace {

void WriteReplacing(const fs::path& path, std::span<const std::uint8_t> bytes, bool sync) {
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw TFileError("cannot create folder " + dir.string() + ": " + ec.message());

    TTempFile temp;
    temp.name = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    temp.fd = mkstemp(temp.name.data());
    if (temp.fd < 0) {
        temp.name.clear();
        throw TFileError(ErrnoText(path, "write"));
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(temp.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw TFileError(ErrnoText(path, "write"));
        done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file 0600; saved files are ordinary user files.
    fchmod(temp.fd, 0644);
    if (sync && fsync(temp.fd) != 0) throw TFileError(ErrnoText(path, "write"));
    if (close(temp.fd) != 0) {
        temp.fd = -1;
        throw TFileError(ErrnoText(path, "write"));
    }
    temp.fd = -1;
    if (rename(temp.name.c_str(), path.c_str()) != 0) throw TFileError(ErrnoText(path, "replace"));
    temp.name.clear();
    if (sync) SyncFolder(dir);
}

} // namespace

void WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    WriteReplacing(path, bytes, true);
}

void WriteFileAtomicUnsynced(const fs::path& path, std::span<const std::uint8_t> bytes) {
    WriteReplacing(path, bytes, false);
}

void WriteFileAtomic(const fs::path& path, std::string_view text) {
    WriteFileAtomic(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

} // namespace dm
