// The message console store: a ring of the last 256 lines under the "Console"
// section, and the forwarding of each message to the log, standard output
// (converted to UTF-8) and the error box. Only the ring is touched under the
// section; logging, printing and boxes happen after it is left, so a box
// presenter or a failing log can never block other writers. Relies on
// MyServis, EventMan (event echoes) and platform/CodePage.
#include "foundation/Console.h"

#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/CodePage.h"

#include <array>
#include <cstdio>

namespace dm {
namespace {

constexpr std::uint32_t kRingLines = 256;
constexpr std::size_t kMaxLineLength = 255;

struct TSwitches {
    bool keep = true;
    bool toLog = false;
    bool toStdout = false;
    bool popupErrors = false;
    bool echoDebug = false;
    bool echoErrors = false;
};

struct TConsoleState {
    TMyCriticalSection section{"Console"};
    std::array<TConsoleLine, kRingLines> lines;
    std::uint32_t total = 0;
    std::uint32_t held = 0;
    std::uint32_t overflow = 0;
    std::uint32_t writePos = 0;
    TSwitches switches;
    bool startupEchoes = false; // the "DEBUG" and "ERROR" echoes are registered
};

TConsoleState& State() {
    static TConsoleState state;
    return state;
}

// Identify the echo registrations, so that repeating one is ignored and a reset removes them.
constexpr char kPlainEchoKey = 'p';
constexpr char kImportantEchoKey = 'i';

void StoreLineLocked(TConsoleState& state, std::string_view text, std::int32_t attribute) {
    if (text.size() > kMaxLineLength) return;
    auto& line = state.lines[state.writePos];
    line.text.assign(text);
    line.attribute = attribute;
    state.writePos = (state.writePos + 1) % kRingLines;
    ++state.total;
    if (state.held == kRingLines) {
        ++state.overflow;
    } else {
        ++state.held;
    }
}

// Stores each piece between line feeds as its own line; a piece that ended at a
// line feed loses its carriage return (any final control character).
void StoreTextLocked(TConsoleState& state, std::string_view text, std::int32_t attribute) {
    for (;;) {
        const std::size_t feed = text.find('\n');
        if (feed == std::string_view::npos) {
            StoreLineLocked(state, text, attribute);
            return;
        }
        std::string_view piece = text.substr(0, feed);
        if (!piece.empty() && static_cast<unsigned char>(piece.back()) < 32) piece.remove_suffix(1);
        StoreLineLocked(state, piece, attribute);
        text.remove_prefix(feed + 1);
    }
}

void EchoEvent(bool important, std::string_view name, std::int32_t tag) {
    bool enabled = false;
    {
        auto& state = State();
        const TSectionLock lock(state.section);
        enabled = important ? state.switches.echoErrors : state.switches.echoDebug;
    }
    if (!enabled) return;
    ConsolePut(ElapsedText() + " Evt: " + std::string(name) + " - " + std::to_string(tag), important,
               important ? -1 : 0);
}

} // namespace

void ConsoleConfigure(bool keep, bool toStdout, bool popupErrors, std::string_view logFileName,
                      bool echoErrorEvents, bool echoDebugEvents) {
    bool registerEchoes = false;
    {
        auto& state = State();
        const TSectionLock lock(state.section);
        state.switches =
            TSwitches{keep, !logFileName.empty(), toStdout, popupErrors, echoDebugEvents, echoErrorEvents};
        registerEchoes = !state.startupEchoes;
        state.startupEchoes = true;
    }
    if (registerEchoes) {
        ConsoleEchoEvents("DEBUG", false);
        ConsoleEchoEvents("ERROR", true);
    }
}

void ConsoleSetPopupErrors(bool on) {
    auto& state = State();
    const TSectionLock lock(state.section);
    state.switches.popupErrors = on;
}

bool ConsolePopupErrors() {
    auto& state = State();
    const TSectionLock lock(state.section);
    return state.switches.popupErrors;
}

void ConsolePut(std::string_view text, bool important, std::int32_t attribute) {
    TSwitches switches;
    {
        auto& state = State();
        const TSectionLock lock(state.section);
        switches = state.switches;
        if (switches.keep) StoreTextLocked(state, text, attribute);
    }
    if (switches.toLog) {
        if (important) {
            LogWrite(text);
        } else {
            LogDebug(text, 0);
        }
    }
    if (switches.toStdout) {
        const std::string line = Cp1251ToUtf8(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (important && switches.popupErrors) ErrorBox(text);
}

void ConsoleImportant(std::string_view text, std::int32_t attribute) {
    ConsolePut(text, true, attribute);
}

TConsoleLine ConsoleLine(std::uint32_t n) {
    auto& state = State();
    const TSectionLock lock(state.section);
    if (n == 0 || n > state.total || n <= state.total - state.held) return {};
    const std::uint32_t back = state.total - n + 1; // 1 for the newest line
    return state.lines[(state.writePos + kRingLines - back) % kRingLines];
}

std::uint32_t ConsoleTotal() {
    auto& state = State();
    const TSectionLock lock(state.section);
    return state.total;
}

std::uint32_t ConsoleHeld() {
    auto& state = State();
    const TSectionLock lock(state.section);
    return state.held;
}

void ConsoleEchoEvents(std::string_view prefix, bool important) {
    const void* const key = important ? &kImportantEchoKey : &kPlainEchoKey;
    EventSubscribe(
        prefix, key,
        [important](std::string_view name, std::int32_t tag) { EchoEvent(important, name, tag); }, edDirect);
}

void ConsoleReset() {
    {
        auto& state = State();
        const TSectionLock lock(state.section);
        state.lines.fill(TConsoleLine{});
        state.total = state.held = state.overflow = state.writePos = 0;
        state.switches = TSwitches{};
        state.startupEchoes = false;
    }
    EventUnsubscribe(&kPlainEchoKey);
    EventUnsubscribe(&kImportantEchoKey);
}

} // namespace dm
