// The command processor: executes text commands typed into the console and
// script files such as "scripts\init.txt". Any unit registers commands by
// pattern; every registered command whose pattern matches runs (newest first)
// and the command counts as handled when one of them says so. Built in: SIGNAL,
// LINK, UNLINK, RUN, USE, queries ("name?") and assignments ("name=value") of
// named variables, among them objects that answer property reads and writes.
// Results and failures go to the console store. Safe from any thread; no
// handler runs while the processor's lock is held. Relies on MyServis, Console,
// EventMan, Structs and platform/Files.
//
// Numbers in commands and scripts: signed decimal, "$" hex or "0x" hex; values
// above 2^31 (ARGB colours) wrap into 32 bits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dm {

// Console attributes of messages, and their colours on the console screen.
inline constexpr std::int32_t kAttrImportant = -1;    // errors and important messages
inline constexpr std::int32_t kAttrCmdOutput = 41000; // command output
inline constexpr std::int32_t kAttrCmdError = 41001;  // command errors
inline constexpr std::int32_t kAttrCmdEcho = 55000;   // the echo of a typed command
// The ARGB colour of a console attribute.
std::uint32_t ConsoleColour(std::int32_t attribute);

// How a pattern matches the upper-case command.
enum TMatchKind : int {
    mkStarts = 0,   // the command starts with the pattern
    mkEnds = 1,     // the command ends with the pattern
    mkContains = 2, // the pattern occurs anywhere in it
};

// A command handler gets the stripped command as written and returns true when it
// handled it; it may explain a failure with CmdSetLastError.
using TCmdHandler = std::function<bool(std::string_view command)>;

// Registers a command (pattern compared in upper case); newer ones run first.
void CmdRegister(std::string_view pattern, int matchKind, TCmdHandler handler);
// Executes one command: strips it, runs every matching handler and, when none
// handled it, puts "This command failed: " + command and the last error, or
// "Unknown command - " + command, into the console. Throws EError only for a
// query of a property with no object (".WIDTH?" with no USE object, even when
// another handler answered it) and for script errors of RUN; a caller that must
// not end on a typed command (the console's input line) catches EError and shows
// its text as a console line.
void CmdExecute(std::string_view command);
// Executes a line: ignored when empty or starting with "#", else each piece
// between ";" in turn. A piece that throws (as CmdExecute) leaves the rest undone.
void CmdExecuteLine(std::string_view line);
// Executes a script file (a game path) line by line, echoing each line into the
// console first when echo is set. Any error throws EError
// "error executing file script <fileName> - <message>". Scripts run inside each
// other at most kScriptNestingMax deep.
void CmdRunScript(std::string_view fileName, bool echo);
inline constexpr int kScriptNestingMax = 16;

// How far a failing handler got with a command. When several handlers of one
// command fail, the error of the one that got furthest stands; of equals, the
// first one set (the newest handler's).
enum TCmdErrorRank : int {
    erUnknownName = 0, // the handler knows nothing by that name ("Unknown identifier")
    erUnresolved = 1,  // it took the form but found no object or no such member of it
    erFailed = 2,      // it knew what was meant, and that failed
};
// Explains why the command running on this thread failed, unless an error of a
// higher rank, or an earlier one of the same rank, was set since the command began.
void CmdSetLastError(std::string_view text, TCmdErrorRank rank = erFailed);
// The failure text of the command running on this thread (cleared before each command).
std::string CmdLastError();
// The current object chosen with USE, upper case (empty for none).
std::string CmdCurrentObject();

// An object's answer to a property read or write: nothing (the property is not
// known), a number (printed like an integer variable) or a text.
using TPropAnswer = std::variant<std::monostate, std::int32_t, std::string>;
// An object variable's handler: reads when value is empty, writes otherwise. On a
// write a non-empty text answer is the reason it failed.
using TObjectHandler = std::function<TPropAnswer(std::string_view object, std::string_view property,
                                                 std::optional<std::string_view> value)>;

// Registers an integer variable (replacing one of the same name); it must stay
// alive until removed. Atomic, as the console and scripts run on other threads
// than the ones reading it.
void VarRegisterInt(std::string_view name, std::atomic<std::int32_t>* address);
// Registers an object variable answering through handler.
void VarRegisterObject(std::string_view name, TObjectHandler handler);
// Removes a variable; the last one takes its place.
void VarRemove(std::string_view name);

// Reads the double-quoted text that opens at text[at] into out, a doubled quote
// standing for one, and leaves at past the closing quote. False when the quote
// is never closed.
bool CmdReadQuoted(std::string_view text, std::size_t& at, std::string& out);
// The arguments after a command word of wordLength characters: separated by
// blanks (characters of code 32 or below); double quotes group, a doubled quote
// inside stands for one. An unterminated quote ends the list (logged).
std::vector<std::string> CmdArguments(std::string_view command, std::size_t wordLength);

// An integer as a query prints it: mode ' ' decimal, '$' 8 hex digits, '%' 32
// binary digits in four groups of 8.
std::string FormatInt32(std::int32_t value, char mode);

// Forgets every registration and variable, then registers the built-in commands
// again (tests).
void CmdReset();

} // namespace dm
