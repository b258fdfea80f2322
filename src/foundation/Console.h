// The message console store: a ring of the last 256 messages that the console
// screen shows, which also forwards messages to the log, to standard output or
// to an error box. Guarded by its own "Console" section. Relies on MyServis and
// EventMan (for echoing events).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dm {

// One stored message.
struct TConsoleLine {
    std::string text;
    std::int32_t attribute = 0;
    bool operator==(const TConsoleLine&) const = default;
};

// Sets the switches; logging to the file is on when logFileName is not empty. The first call
// also registers the echoes of "DEBUG" (plain) and "ERROR" (important) events.
void ConsoleConfigure(bool keep, bool toStdout, bool popupErrors, std::string_view logFileName,
                      bool echoErrorEvents, bool echoDebugEvents);
// Switches showing important messages in an error box on or off, and reads that switch.
void ConsoleSetPopupErrors(bool on);
bool ConsolePopupErrors();
// Stores, logs, prints and shows a message as the switches say.
void ConsolePut(std::string_view text, bool important, std::int32_t attribute);
// ConsolePut(text, true, attribute).
void ConsoleImportant(std::string_view text, std::int32_t attribute);
// The n-th message since start (1-based); empty when gone from the ring or not there yet.
TConsoleLine ConsoleLine(std::uint32_t n);
// Messages added in total.
std::uint32_t ConsoleTotal();
// Messages held (at most 256).
std::uint32_t ConsoleHeld();
// Echoes events below prefix into the store (important ones with attribute -1).
void ConsoleEchoEvents(std::string_view prefix, bool important);
// Back to the state at start-up (tests).
void ConsoleReset();

} // namespace dm
