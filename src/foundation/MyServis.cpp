// The service unit: log file, clock text, watched re-entrant locks, the thread
// registry, exception call sites, message boxes and file blocks. All state is
// process-wide and built on first use (function-local statics), so any unit may
// use it during its own initialisation. Relies on platform/Clock and
// platform/Files, POSIX I/O, gettid and dladdr; reports a failing log through
// the console store.
#include "foundation/MyServis.h"

#include "foundation/Console.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unwind.h>
#include <vector>

namespace dm {
namespace fs = std::filesystem;

// ---- Call sites -----------------------------------------------------------------
namespace {

// A code address as 8 upper-case hex digits: the low 32 bits of its offset from
// the start of its module, so the value is the same on every run and can be
// given to addr2line.
std::string CallSiteText(std::uintptr_t address) {
    std::uintptr_t offset = address;
    Dl_info info{};
    if (address != 0 && dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fbase != nullptr) {
        offset = address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(offset & 0xFFFFFFFFu));
    return text;
}

constexpr int kCallSitesShown = 3;
constexpr int kFramesSearched = 32;

struct TUnwindWalk {
    std::array<std::uintptr_t, kFramesSearched> frames{};
    int count = 0;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* arg) {
    auto& walk = *static_cast<TUnwindWalk*>(arg);
    if (walk.count >= kFramesSearched) return _URC_END_OF_STACK;
    walk.frames[walk.count++] = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
    return _URC_NO_REASON;
}

// "[AAAAAAAA->BBBBBBBB->CCCCCCCC] ": the raising site and up to two callers,
// outermost first. The stack walk is anchored at the raiser's return address,
// so however many helper frames lie above it, they are never shown.
std::string CallChainPrefix(std::uintptr_t raiser) {
    TUnwindWalk walk;
    _Unwind_Backtrace(&CollectFrame, &walk);
    std::vector<std::uintptr_t> chain{raiser};
    const std::span<const std::uintptr_t> frames(walk.frames.data(), static_cast<std::size_t>(walk.count));
    const auto found = std::find(frames.begin(), frames.end(), raiser);
    if (found != frames.end()) {
        for (auto frame = found + 1; frame != frames.end() && chain.size() < kCallSitesShown; ++frame) {
            if (*frame != 0) chain.push_back(*frame);
        }
    }
    std::string prefix = "[";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) prefix += "->";
        prefix += CallSiteText(*it);
    }
    return prefix + "] ";
}

} // namespace

// ---- Exceptions -----------------------------------------------------------------

[[gnu::noinline]] TBaseException::TBaseException(std::string_view message)
    : std::runtime_error(
          CallChainPrefix(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))).append(message)),
      text_(message) {}

// ---- Log ------------------------------------------------------------------------
namespace {

constexpr std::string_view kGroupLetters = "123456789ABCDEF";

struct TLogState {
    std::mutex lock; // one line at a time, and the file name
    fs::path fileName;
    bool failureReported = false;
    std::atomic<int> mode{1};
    std::atomic<std::uint32_t> groups{0}; // bit n: group n switched on
};

TLogState& Log() {
    static TLogState state;
    return state;
}

// "hh:mm:ss.mmm  " of the current UTC time.
std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d  ", utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

// Appends the bytes to the file (opened and closed for this one line); on
// failure returns the system's reason.
std::string AppendToFile(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    std::string error;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    return error;
}

// Tells about the first failure of the current log file on standard error and in
// the console store. Called with no lock held: the console store logs in its turn
// (quietly, as the failure is already reported).
void ReportLogFailure(const fs::path& path, const std::string& reason) {
    const std::string text = "The log file " + path.string() + " cannot be written: " + reason;
    std::fprintf(stderr, "%s\n", text.c_str());
    ConsolePut(text, false, -1);
}

// Writes one line to the log file; never throws.
void WriteLogLine(std::string_view text) {
    std::string line;
    fs::path path;
    std::string error;
    {
        auto& log = Log();
        const std::lock_guard guard(log.lock);
        if (log.fileName.empty()) return;
        line.reserve(text.size() + 16);
        line.append(TimeStamp()).append(text).push_back('\n');
        error = AppendToFile(log.fileName, line);
        if (error.empty() || log.failureReported) return;
        log.failureReported = true;
        path = log.fileName;
    }
    ReportLogFailure(path, error);
}

// The program file's date and time, as short date and short time.
std::string ProgramFileDate() {
    struct stat info {};
    if (::stat("/proc/self/exe", &info) != 0) return "?";
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    char text[64];
    if (std::strftime(text, sizeof text, "%x %H:%M", &local) == 0) return "?";
    return text;
}

} // namespace

void LogOpen(const fs::path& fileName) {
    auto& log = Log();
    std::string error;
    {
        const std::lock_guard guard(log.lock);
        log.fileName = fileName;
        log.failureReported = false;
        try {
            WriteFileAtomic(fileName, ProgramFileDate() + "\n");
        } catch (const std::exception& e) {
            error = e.what();
            log.failureReported = true;
        }
    }
    if (!error.empty()) ReportLogFailure(fileName, error);
}

void LogSetMode(int mode, std::string_view groups) {
    auto& log = Log();
    log.mode.store(mode);
    LogWrite("LogMode: " + std::to_string(mode) + " " + std::string(groups));
    const bool all = groups.find('*') != std::string_view::npos;
    std::uint32_t bits = 0;
    for (std::size_t n = 1; n <= kGroupLetters.size(); ++n) {
        if (all || groups.find(kGroupLetters[n - 1]) != std::string_view::npos) bits |= 1u << n;
    }
    log.groups.store(bits);
}

void LogWrite(std::string_view text) {
    if (Log().mode.load() == 0) return;
    WriteLogLine(text);
}

void LogDebug(std::string_view text, int group) {
    auto& log = Log();
    if (log.mode.load() != 2) return;
    if (group == 0) {
        WriteLogLine(text);
        return;
    }
    if (group < 1 || group > static_cast<int>(kGroupLetters.size())) return;
    if ((log.groups.load() & (1u << group)) == 0) return;
    WriteLogLine("[" + std::to_string(group) + "] " + std::string(text));
}

fs::path LogFileName() {
    auto& log = Log();
    const std::lock_guard guard(log.lock);
    return log.fileName;
}

// ---- Clock ----------------------------------------------------------------------

std::int64_t MsSinceStart() {
    return ClockNowMs();
}

std::string ElapsedText() {
    const std::int64_t ms = MsSinceStart();
    return std::to_string(ms / 60000) + ":" + std::to_string(ms / 1000 % 60) + "." +
           std::to_string(ms % 1000);
}

// ---- Registry of sections and threads -------------------------------------------

struct TMyCriticalSection::TState {
    // One thread waiting to enter.
    struct TWaiter {
        std::uint32_t thread = 0;
        std::uintptr_t site = 0;
        std::int64_t deadline = 0;
    };
    std::mutex lock; // guards the hand-over of ownership and the waiters
    std::condition_variable released;
    std::vector<TWaiter> waiting;        // in the order they came
    std::atomic<std::uint32_t> owner{0}; // thread id, 0 when free
    std::atomic<std::uint32_t> recursion{0};
    std::atomic<std::uintptr_t> pendingCaller{0};
    std::atomic<std::uintptr_t> ownerLocation{0};
    std::atomic<std::uint32_t> pendingThread{0};
    std::atomic<std::int64_t> deadline{0};
    std::atomic<std::uint32_t> waiters{0};
};

// Lets the unit reach a section's private state.
struct TSectionAccess {
    static TMyCriticalSection::TState& State(TMyCriticalSection& section) { return *section.state_; }
    static const TMyCriticalSection::TState& State(const TMyCriticalSection& section) {
        return *section.state_;
    }
    static void EnterFrom(TMyCriticalSection& section, std::uintptr_t site);
};

namespace {

constexpr std::size_t kMaxSections = 100;
constexpr std::size_t kThreadSlots = 100;
#ifdef DUELMOOR_SANITIZED
constexpr std::int64_t kDefaultSectionTimeoutMs = 10000; // sanitizers slow every hold down
#else
constexpr std::int64_t kDefaultSectionTimeoutMs = 1500;
#endif
constexpr std::int64_t kStaleDeadlineMs = 1000000;
constexpr std::int64_t kWarningRepeatMs = 300;
constexpr std::int64_t kDumpAfterSilenceMs = 1000;
constexpr std::uint32_t kPingsBeforeJudged = 10;

struct TThreadInfo {
    std::uint32_t id = 0; // 0: the slot is free
    std::string name;
    std::uint32_t pingCount = 0;
    std::int64_t firstPing = 0;
    std::int64_t lastPing = 0;
    std::int64_t lastWarning = 0;
    std::int64_t averageInterval = 0;
    pthread_t handle{};
};

// The unit's own lock and the two tables it guards. A plain mutex: it is never
// held while logging or calling anything outside this unit.
struct TRegistry {
    std::mutex lock;
    std::vector<TMyCriticalSection*> sections;
    std::array<TThreadInfo, kThreadSlots> threads;
    std::size_t threadCount = 0;
    std::atomic<std::int64_t> sectionTimeoutMs{kDefaultSectionTimeoutMs};
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

std::string NameOfLocked(const TRegistry& registry, std::uint32_t id) {
    if (id != 0) {
        for (const auto& slot : registry.threads) {
            if (slot.id == id) return slot.name;
        }
    }
    return "unknown(" + std::to_string(id) + ")";
}

std::string DumpTextLocked(const TRegistry& registry) {
    const std::int64_t now = ClockNowMs();
    std::string text = "CRITICAL SECTIONS:";
    int index = 0;
    for (const TMyCriticalSection* section : registry.sections) {
        const auto& state = TSectionAccess::State(*section);
        text += "\n " + std::to_string(++index) + ") " + section->Name() + " ";
        const std::uint32_t owner = state.owner.load();
        if (owner == 0) {
            text += "FREE";
            continue;
        }
        text += "LOCKED " + std::to_string(state.recursion.load()) +
                " AT: " + CallSiteText(state.ownerLocation.load()) + " OWNED BY " +
                NameOfLocked(registry, owner);
        const std::uintptr_t pending = state.pendingCaller.load();
        if (pending != 0) {
            text += " PENDING FROM " + NameOfLocked(registry, state.pendingThread.load()) +
                    " AT:" + CallSiteText(pending) + " time " + std::to_string(now - state.deadline.load());
        }
    }
    return text;
}

} // namespace

// ---- Critical sections ------------------------------------------------------------

TMyCriticalSection::TMyCriticalSection(std::string_view name)
    : name_(name), state_(std::make_unique<TState>()) {
    bool registered = false;
    {
        auto& registry = Registry();
        const std::lock_guard guard(registry.lock);
        if (registry.sections.size() < kMaxSections) {
            registry.sections.push_back(this);
            registered = true;
        }
    }
    // A lock beyond the table still works; it is only not watched.
    if (!registered) LogWrite("Sections array overflow: " + name_ + " is not watched");
}

TMyCriticalSection::~TMyCriticalSection() {
    auto& registry = Registry();
    const std::lock_guard guard(registry.lock);
    auto& sections = registry.sections;
    const auto it = std::find(sections.begin(), sections.end(), this);
    if (it != sections.end()) {
        *it = sections.back();
        sections.pop_back();
    }
}

void TSectionAccess::EnterFrom(TMyCriticalSection& section, std::uintptr_t site) {
    auto& state = *section.state_;
    const std::uint32_t me = CurrentThreadId();
    if (state.owner.load() == me) {
        // Entering again never waits, so it leaves any other thread's wait record alone.
        state.recursion.fetch_add(1);
        state.ownerLocation.store(site);
        return;
    }
    std::uintptr_t none = 0;
    state.pendingCaller.compare_exchange_strong(none, site);
    std::unique_lock hold(state.lock);
    if (state.owner.load() != 0) {
        std::int64_t noDeadline = 0;
        state.deadline.compare_exchange_strong(noDeadline, ClockNowMs() + SectionTimeoutMs());
        state.pendingThread.store(me);
        state.waiting.push_back({me, site, ClockNowMs() + SectionTimeoutMs()});
        state.waiters.fetch_add(1);
        state.released.wait(hold, [&state] { return state.owner.load() == 0; });
        state.waiters.fetch_sub(1);
        std::erase_if(state.waiting,
                      [me](const TMyCriticalSection::TState::TWaiter& w) { return w.thread == me; });
    }
    state.owner.store(me);
    state.recursion.store(1);
    state.ownerLocation.store(site);
    // The wait record passes to the longest waiting thread left, so that every
    // waiter stays watched by the time limit.
    if (state.waiting.empty()) {
        state.pendingCaller.store(0);
        state.pendingThread.store(0);
        state.deadline.store(0);
    } else {
        const auto& next = state.waiting.front();
        state.pendingCaller.store(next.site);
        state.pendingThread.store(next.thread);
        state.deadline.store(next.deadline);
    }
}

[[gnu::noinline]] void TMyCriticalSection::Enter() {
    TSectionAccess::EnterFrom(*this, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

void TMyCriticalSection::Leave() {
    auto& state = *state_;
    if (state.owner.load() != CurrentThreadId()) {
        // Leaving a lock one does not hold would hand it to nobody; refuse and say so.
        LogWrite("Section " + name_ + " left by " + CurrentThreadName() + ", which does not hold it");
        return;
    }
    state.pendingCaller.store(0);
    state.ownerLocation.store(0);
    if (state.recursion.fetch_sub(1) != 1) return;
    {
        const std::lock_guard hold(state.lock);
        state.owner.store(0);
    }
    state.released.notify_one();
}

bool TMyCriticalSection::HeldByMe() const {
    return state_->owner.load() == CurrentThreadId();
}

bool TMyCriticalSection::HasWaiter() const {
    return state_->waiters.load() != 0;
}

int TMyCriticalSection::WaiterCount() const {
    return static_cast<int>(state_->waiters.load());
}

[[gnu::noinline]] void SectionEnter(TMyCriticalSection& section) {
    TSectionAccess::EnterFrom(section, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

void SectionLeave(TMyCriticalSection& section) {
    section.Leave();
}

void SectionDump() {
    std::string text;
    {
        auto& registry = Registry();
        const std::lock_guard guard(registry.lock);
        text = DumpTextLocked(registry);
    }
    LogWrite(text);
}

void SectionCheckTimeouts() {
    std::string late;
    {
        auto& registry = Registry();
        const std::lock_guard guard(registry.lock);
        const std::int64_t now = ClockNowMs();
        for (const TMyCriticalSection* section : registry.sections) {
            const std::int64_t deadline = TSectionAccess::State(*section).deadline.load();
            const bool stale = now >= kStaleDeadlineMs && deadline <= now - kStaleDeadlineMs;
            if (deadline != 0 && deadline < now && !stale) {
                late = section->Name();
                break;
            }
        }
    }
    if (late.empty()) return;
    LogWrite("Timeout for: " + late + " thread: " + CurrentThreadName());
    SectionDump();
    ClockSleepMs(100); // lets the log settle; only yields under a manual clock
    throw EFatalError("Critical section timeout occured, see log");
}

void SectionSetTimeoutMs(std::int64_t ms) {
    Registry().sectionTimeoutMs.store(ms);
}

std::int64_t SectionTimeoutMs() {
    return Registry().sectionTimeoutMs.load();
}

// ---- Thread registry ---------------------------------------------------------------

void ThreadRegister(std::string_view name) {
    const std::uint32_t me = CurrentThreadId();
    {
        auto& registry = Registry();
        const std::lock_guard guard(registry.lock);
        if (registry.threadCount >= kThreadSlots) throw EError("Threads array overflow");
        auto& slot = *std::find_if(registry.threads.begin(), registry.threads.end(),
                                   [](const TThreadInfo& info) { return info.id == 0; });
        slot = TThreadInfo{};
        slot.id = me;
        slot.name = name;
        slot.handle = pthread_self();
        ++registry.threadCount;
    }
    // The system keeps at most 15 characters; the name only helps debuggers.
    pthread_setname_np(pthread_self(), std::string(name.substr(0, 15)).c_str());
    LogDebug("Thread ID:" + std::to_string(me) + " named " + std::string(name), 0);
}

void ThreadUnregister() {
    const std::uint32_t me = CurrentThreadId();
    std::string name;
    {
        auto& registry = Registry();
        const std::lock_guard guard(registry.lock);
        if (registry.threadCount == 0) throw EError("No threads to unreg");
        const auto slot = std::find_if(registry.threads.begin(), registry.threads.end(),
                                       [me](const TThreadInfo& info) { return info.id == me; });
        if (slot != registry.threads.end()) {
            name = slot->name;
            *slot = TThreadInfo{};
            --registry.threadCount;
        }
    }
    if (name.empty()) {
        // Counting down for a stranger would let the table overflow silently later.
        LogWrite("Thread " + std::to_string(me) + " is not registered, unregister ignored");
        return;
    }
    LogDebug("Thread " + name + " unregistered", 0);
}

void ThreadPing() {
    const std::uint32_t me = CurrentThreadId();
    std::vector<std::string> warnings;
    bool dump = false;
    {
        auto& registry = Registry();
        const std::lock_guard guard(registry.lock);
        const std::int64_t now = ClockNowMs();
        bool ownSeen = false;
        for (auto& slot : registry.threads) {
            if (slot.id == 0) continue;
            if (slot.id == me && !ownSeen) {
                ownSeen = true;
                if (++slot.pingCount == 1) {
                    slot.firstPing = now;
                } else {
                    slot.averageInterval = (now - slot.lastPing + 7 * slot.averageInterval) / 8;
                }
                slot.lastPing = now;
                continue;
            }
            const std::int64_t silence = now - slot.lastPing;
            if (slot.pingCount > kPingsBeforeJudged && silence > 2 * slot.averageInterval + 100 &&
                now > slot.lastWarning + kWarningRepeatMs) {
                warnings.push_back("Thread " + slot.name + " does not respond for " +
                                   std::to_string(silence));
                dump = dump || silence > kDumpAfterSilenceMs;
                slot.lastWarning = now;
            }
        }
    }
    for (const auto& warning : warnings) LogWrite(warning);
    if (dump) SectionDump();
}

std::string ThreadNameOf(std::uint32_t id) {
    auto& registry = Registry();
    const std::lock_guard guard(registry.lock);
    return NameOfLocked(registry, id);
}

std::string CurrentThreadName() {
    return ThreadNameOf(CurrentThreadId());
}

std::uint32_t CurrentThreadId() {
    thread_local const auto id = static_cast<std::uint32_t>(::gettid());
    return id;
}

// ---- Message boxes -------------------------------------------------------------------
namespace {

// Headless: never blocks; the text goes to standard error and the log, and the
// answer is the first button.
int HeadlessBox(std::string_view text, std::string_view caption, TBoxStyle) {
    std::string line(caption);
    line.append(": ").append(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    LogWrite(line);
    return 1;
}

std::atomic<TBoxPresenter>& Presenter() {
    static std::atomic<TBoxPresenter> presenter{&HeadlessBox};
    return presenter;
}

} // namespace

int MessageBoxText(std::string_view text, std::string_view caption, TBoxStyle style) {
    return Presenter().load()(text, caption, style);
}

void InfoBox(std::string_view text, std::string_view caption) {
    MessageBoxText(text, caption, TBoxStyle::Info);
}

void ErrorBox(std::string_view text) {
    MessageBoxText(text, "Error", TBoxStyle::Error);
}

void SetBoxPresenter(TBoxPresenter presenter) {
    Presenter().store(presenter != nullptr ? presenter : &HeadlessBox);
}

// ---- File blocks -----------------------------------------------------------------------
namespace {

// Closes a descriptor when the scope ends.
class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::string BlockError(const fs::path& path, const char* action, std::uint64_t offset, std::size_t size,
                       const char* reason) {
    return std::string("cannot ") + action + " " + std::to_string(size) + " bytes at " +
           std::to_string(offset) + " in " + path.string() + ": " + reason;
}

} // namespace

void ReadFileBlock(const fs::path& fileName, std::span<std::uint8_t> buffer, std::uint64_t offset) {
    const TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw TFileError(BlockError(fileName, "read", offset, buffer.size(), std::strerror(errno)));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got =
            ::pread(fd.Get(), buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw TFileError(BlockError(fileName, "read", offset, buffer.size(), std::strerror(errno)));
        if (got == 0)
            throw TFileError(BlockError(fileName, "read", offset, buffer.size(), "past the end of the file"));
        done += static_cast<std::size_t>(got);
    }
}

void WriteFileBlock(const fs::path& fileName, std::span<const std::uint8_t> buffer, std::uint64_t offset) {
    // The block is patched into a copy that replaces the file atomically, so a
    // failed write never leaves the file half changed.
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    if (fs::exists(fileName, ec)) bytes = ReadWholeFile(fileName);
    constexpr std::uint64_t kLimit = 256u << 20;
    if (offset > kLimit || buffer.size() > kLimit - offset) {
        throw TFileError(BlockError(fileName, "write", offset, buffer.size(), "the file would be too large"));
    }
    const auto end = static_cast<std::size_t>(offset + buffer.size());
    if (bytes.size() < end) bytes.resize(end, 0);
    std::copy(buffer.begin(), buffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    WriteFileAtomic(fileName, bytes);
}

} // namespace dm
