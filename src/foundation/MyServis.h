// The lowest layer of the program: the log file with its debug groups, the
// millisecond clock, named re-entrant locks that remember their holder and
// waiters, the registry of long-running threads with liveness warnings, the
// exception classes, message boxes and file blocks. Everything here is
// process-wide and may be used from any thread. Relies on platform/Clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dm {

// ---- Exceptions --------------------------------------------------------------
// Messages read "[AAAAAAAA->BBBBBBBB] text": up to three call sites of the raising
// chain, outermost first, then the text. What() of the standard class gives that.

// Base of the program's own exceptions.
class TBaseException : public std::runtime_error {
public:
    explicit TBaseException(std::string_view message);
    // The text without the call-site prefix.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};
// A recoverable problem.
class EWarning : public TBaseException {
public:
    // Always inlined so that the call sites recorded are the raiser's, not this constructor's.
    [[gnu::always_inline]] explicit EWarning(std::string_view message) : TBaseException(message) {}
};
// An operation that failed.
class EError : public TBaseException {
public:
    // Always inlined so that the call sites recorded are the raiser's, not this constructor's.
    [[gnu::always_inline]] explicit EError(std::string_view message) : TBaseException(message) {}
};
// A state the program cannot go on from.
class EFatalError : public TBaseException {
public:
    // Always inlined so that the call sites recorded are the raiser's, not this constructor's.
    [[gnu::always_inline]] explicit EFatalError(std::string_view message) : TBaseException(message) {}
};

// ---- Log ---------------------------------------------------------------------

// Sets the log file, truncates it and writes the program file's date and time.
void LogOpen(const std::filesystem::path& fileName);
// Sets the mode (0 off, 1 normal, 2 debug) and the debug groups ("123456789ABCDEF", "*" all).
void LogSetMode(int mode, std::string_view groups);
// A normal log line. Never throws: the first I/O failure is reported once.
void LogWrite(std::string_view text);
// A debug line of group 0..15 (0 always passes in debug mode).
void LogDebug(std::string_view text, int group = 0);
// The log file in use (empty when none).
std::filesystem::path LogFileName();

// ---- Clock -------------------------------------------------------------------

// Milliseconds since start-up (the replaceable clock of platform/Clock).
std::int64_t MsSinceStart();
// MsSinceStart as "m:s.ms" without leading zeros (187045 ms read as "3:7.45").
std::string ElapsedText();

// ---- Critical sections ---------------------------------------------------------

// A named re-entrant lock that records its holder and waiters, so that a lock
// waited on for too long ends the program with a dump of who holds what.
// Constructing it registers it (SectionInit), destroying it unregisters it (SectionDone).
class TMyCriticalSection {
public:
    explicit TMyCriticalSection(std::string_view name);
    ~TMyCriticalSection();
    TMyCriticalSection(const TMyCriticalSection&) = delete;
    TMyCriticalSection& operator=(const TMyCriticalSection&) = delete;

    // Enters, recording the call site and the wait (SectionEnter).
    void Enter();
    // Leaves (SectionLeave).
    void Leave();
    // Whether the calling thread holds it.
    bool HeldByMe() const;
    // Whether another thread is waiting to enter (diagnostics and tests).
    bool HasWaiter() const;
    // How many threads are waiting to enter (diagnostics and tests).
    int WaiterCount() const;
    const std::string& Name() const { return name_; }

private:
    friend struct TSectionAccess;
    std::string name_;
    struct TState;
    std::unique_ptr<TState> state_; // kept out of the header so the lock stays private
};

// RAII: holds a section for a scope.
class TSectionLock {
public:
    // Always inlined so that the section records the caller's site, not this constructor's.
    [[gnu::always_inline]] explicit TSectionLock(TMyCriticalSection& section) : section_(section) {
        section_.Enter();
    }
    ~TSectionLock() { section_.Leave(); }
    TSectionLock(const TSectionLock&) = delete;
    TSectionLock& operator=(const TSectionLock&) = delete;

private:
    TMyCriticalSection& section_;
};

void SectionEnter(TMyCriticalSection& section);
void SectionLeave(TMyCriticalSection& section);
// Writes the state of every registered section to the log.
void SectionDump();
// Throws EFatalError "Critical section timeout occured, see log" when a waiter is past its limit.
void SectionCheckTimeouts();
// The wait limit in ms (1500 by default; larger under sanitizers).
void SectionSetTimeoutMs(std::int64_t ms);
std::int64_t SectionTimeoutMs();

// ---- Thread registry -----------------------------------------------------------

// Registers the calling thread (EError "Threads array overflow" past 100).
void ThreadRegister(std::string_view name);
// Unregisters the calling thread (EError "No threads to unreg" on an empty table; a thread
// that is not registered is logged and ignored).
void ThreadUnregister();
// Records the calling thread's liveness and warns about silent ones.
void ThreadPing();
// The registered name of a thread id, or "unknown(<id>)".
std::string ThreadNameOf(std::uint32_t id);
// ThreadNameOf of the calling thread.
std::string CurrentThreadName();
// The calling thread's 32-bit system id.
std::uint32_t CurrentThreadId();

// ---- Message boxes -------------------------------------------------------------
// Headless (the default, and always in tests) they go to standard error and the
// log and never block; the game window installs a desktop presenter.

enum class TBoxStyle { Info, Error, YesNo, OkCancel };
// Returns the button pressed: 1 OK/Yes, 0 Cancel/No (headless: 1).
int MessageBoxText(std::string_view text, std::string_view caption, TBoxStyle style);
void InfoBox(std::string_view text, std::string_view caption);
void ErrorBox(std::string_view text);
// Installs the presenter of boxes (nullptr restores the headless one).
using TBoxPresenter = int (*)(std::string_view text, std::string_view caption, TBoxStyle style);
void SetBoxPresenter(TBoxPresenter presenter);

// ---- File blocks ---------------------------------------------------------------

// Reads buffer.size() bytes at offset; throws TFileError.
void ReadFileBlock(const std::filesystem::path& fileName, std::span<std::uint8_t> buffer,
                   std::uint64_t offset);
// Writes the bytes at offset, creating the file when missing; throws TFileError.
void WriteFileBlock(const std::filesystem::path& fileName, std::span<const std::uint8_t> buffer,
                    std::uint64_t offset);

} // namespace dm
