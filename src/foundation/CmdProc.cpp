// The command processor's registry (commands newest last in a vector, walked
// backwards), its variable table and the built-in commands. Matching handlers
// are copied out under the lock and called after it is released, so handlers
// may register commands or run scripts themselves. The last error and the
// script nesting depth belong to the thread executing the command. Relies on
// MyServis, Console, EventMan, Structs and platform/Files.
#include "foundation/CmdProc.h"

#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Files.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace dm {
namespace {

// Scripts larger than 16 MiB are refused by ReadWholeFile.
constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;

// The handler is held through a shared_ptr so that CmdExecute can copy it out under the lock and
// still call it after a later registration or CmdReset has changed the vector.
struct TExecuter {
    std::string pattern; // upper case
    int matchKind = mkStarts;
    std::shared_ptr<const TCmdHandler> handler;
};

enum TVarKind : int { vkInt = 0, vkBool = 1, vkString = 2, vkObject = 3 };

// An int variable points at the caller's atomic, which must outlive its registration. An object
// variable keeps its handler instead.
struct TVariable {
    std::string name; // upper case
    int kind = vkInt;
    std::atomic<std::int32_t>* address = nullptr;
    std::shared_ptr<const TObjectHandler> object;
};

// A single mutex guards the executers, the variables and the current object.
struct TProcessor {
    TProcessor();
    std::mutex lock;
    std::vector<TExecuter> executers; // oldest first
    std::vector<TVariable> variables;
    std::string currentObject;
};

// The processor is a function-local static, so it is built on first use, and its constructor
// registers the built-in commands.
TProcessor& Proc() {
    static TProcessor processor;
    return processor;
}

// These are thread_local: each thread running commands has its own last error, rank and script
// depth.
thread_local std::string tLastError;
thread_local TCmdErrorRank tLastErrorRank = erUnknownName;
thread_local int tScriptDepth = 0;

std::string MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const TBaseException*>(&e)) return own->Text();
    return e.what();
}

// Any kind other than mkStarts and mkEnds is treated as "contains", so "=" matches any command
// with "=" anywhere in it.
bool Matches(std::string_view upperCommand, const TExecuter& executer) {
    switch (executer.matchKind) {
    case mkStarts:
        return upperCommand.starts_with(executer.pattern);
    case mkEnds:
        return upperCommand.ends_with(executer.pattern);
    default:
        return upperCommand.find(executer.pattern) != std::string_view::npos;
    }
}

// A copy of the variable named (upper case), if any.
std::optional<TVariable> FindVariable(std::string_view name) {
    // Returns a copy, so the caller can use it after the lock is released.
    TProcessor& proc = Proc();
    const std::lock_guard lock(proc.lock);
    for (const TVariable& variable : proc.variables) {
        if (variable.name == name) return variable;
    }
    return std::nullopt;
}

std::shared_ptr<const TObjectHandler> FindObject(std::string_view name) {
    const auto variable = FindVariable(name);
    // Returns nullptr both for an unknown name and for an int variable.
    return variable && variable->kind == vkObject ? variable->object : nullptr;
}

void SetCurrentObject(std::string name) {
    TProcessor& proc = Proc();
    const std::lock_guard lock(proc.lock);
    proc.currentObject = std::move(name);
}

void AddVariable(TVariable variable) {
    TProcessor& proc = Proc();
    const std::lock_guard lock(proc.lock);
    // A name that is registered again replaces the entry in place, so names stay unique. VarRemove
    // relies on this by stopping at the first match.
    for (TVariable& existing : proc.variables) {
        if (existing.name == variable.name) {
            existing = std::move(variable);
            return;
        }
    }
    proc.variables.push_back(std::move(variable));
}

bool IsBlank(char c) {
    // Every byte up to 32 counts as blank, control characters included. The unsigned cast keeps
    // bytes above 127 from becoming negative and being taken for blanks.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

// at starts on the opening quote. Inside the quotes, a doubled quote stands for one quote. Tracing
// `"a""b" c` from 0 gives out `a"b` and leaves at at 6, just past the closing quote. It returns
// false if the text ends first, with out holding what was read so far.
bool CmdReadQuoted(std::string_view text, std::size_t& at, std::string& out) {
    for (++at; at < text.size(); ++at) {
        if (text[at] != '"') {
            out += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
            out += '"';
            ++at;
        } else {
            ++at;
            return true;
        }
    }
    return false;
}

std::vector<std::string> CmdArguments(std::string_view command, std::size_t wordLength) {
    // The command word is skipped by its length, not by searching for it. "SIGNAL click 5" with a
    // length of 7 gives "click" and "5".
    const std::string_view text = command.substr(std::min(wordLength, command.size()));
    std::vector<std::string> args;
    for (std::size_t at = 0; at < text.size();) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        std::string arg;
        if (text[at] != '"') {
            while (at < text.size() && !IsBlank(text[at])) arg += text[at++];
        } else if (const std::size_t start = at; !CmdReadQuoted(text, at, arg)) {
            // At an unterminated quote the partial argument is dropped and splitting stops, so the
            // arguments already read are still returned.
            LogDebug("Warning! Unterminated string: " + std::string(text.substr(start)));
            break;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

namespace {

bool NeedArguments(const std::vector<std::string>& args, std::size_t count) {
    if (args.size() >= count) return true;
    CmdSetLastError("Not enough parameters");
    return false;
}

// Reads the optional tag argument; false (with the last error) when it is no number.
bool TagArgument(const std::vector<std::string>& args, std::size_t at, std::int32_t& tag) {
    // A missing tag leaves the caller's default in place: 0 for SIGNAL and -1 for LINK.
    if (args.size() <= at) return true;
    const auto number = ParseInt32(args[at]);
    if (!number) {
        CmdSetLastError("Invalid number - " + args[at]);
        return false;
    }
    tag = *number;
    return true;
}

bool SignalCommand(std::string_view command) {
    const auto args = CmdArguments(command, 7);
    std::int32_t tag = 0;
    if (!NeedArguments(args, 1) || !TagArgument(args, 1, tag)) return false;
    // The signal is sent before the argument count is checked. With more than 2 arguments the
    // command has still run, but it returns false without setting a last error.
    EventSignal(args[0], tag);
    return args.size() <= 2;
}

bool LinkCommand(std::string_view command) {
    const auto args = CmdArguments(command, 5);
    std::int32_t tag = -1;
    if (!NeedArguments(args, 2) || !TagArgument(args, 2, tag)) return false;
    EventLink(args[0], args[1], tag);
    return args.size() <= 3;
}

bool UnlinkCommand(std::string_view command) {
    const auto args = CmdArguments(command, 7);
    if (!NeedArguments(args, 2)) return false;
    EventUnlink(args[0], args[1]);
    return args.size() <= 2;
}

bool RunCommand(std::string_view command) {
    const auto args = CmdArguments(command, 4);
    if (!NeedArguments(args, 1)) return false;
    // The script runs without echo. Any EError it throws leaves CmdExecute to its caller.
    CmdRunScript(args[0], false);
    return args.size() == 1;
}

bool UseCommand(std::string_view command) {
    const auto args = CmdArguments(command, 4);
    if (!NeedArguments(args, 1)) return false;
    const std::string name = UpperCase(args[0]);
    // "USE NONE" clears the current object. An unknown name clears it as well, and then fails.
    if (name == "NONE") {
        SetCurrentObject({});
        return true;
    }
    if (FindObject(name) == nullptr) {
        SetCurrentObject({});
        CmdSetLastError("Unknown identifier", erUnknownName);
        return false;
    }
    SetCurrentObject(name);
    return true;
}

bool QueryCommand(std::string_view command) {
    // Drops the trailing "?" that made this command match. A leading "$" asks for hex output and
    // "%" for binary, so "$hp?" gives the name HP in mode '$'.
    std::string_view text = TrimText(command.substr(0, command.size() - 1));
    char mode = ' ';
    if (!text.empty() && (text.front() == '$' || text.front() == '%')) {
        mode = text.front();
        text = TrimText(text.substr(1));
    }
    if (text.empty()) {
        CmdSetLastError("Syntax error");
        return false;
    }
    const std::string name = UpperCase(text);
    std::string out;
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
        std::string object = name.substr(0, dot);
        const std::string property = name.substr(dot + 1);
        if (object.empty()) object = CmdCurrentObject();
        // Unlike the other failures here, this one throws instead of setting the last error.
        if (object.empty()) throw EError("No object for property " + property);
        const auto handler = FindObject(object);
        if (handler == nullptr) {
            CmdSetLastError("Unknown identifier", erUnknownName);
            return false;
        }
        // A value of std::nullopt means a read. An int answer is formatted in the chosen mode, a
        // string answer is printed as it is, and any other answer counts as unresolved.
        const TPropAnswer answer = (*handler)(object, property, std::nullopt);
        if (const auto* number = std::get_if<std::int32_t>(&answer)) {
            out = FormatInt32(*number, mode);
        } else if (const auto* reply = std::get_if<std::string>(&answer)) {
            out = *reply;
        } else {
            CmdSetLastError("Unknown identifier", erUnresolved);
            return false;
        }
    } else {
        const auto variable = FindVariable(name);
        if (!variable) {
            CmdSetLastError("Unknown identifier", erUnknownName);
            return false;
        }
        // A plain object name asked for without a property is a syntax error.
        if (variable->kind != vkInt) {
            CmdSetLastError("Syntax error");
            return false;
        }
        out = FormatInt32(variable->address->load(), mode);
    }
    ConsolePut(out, false, kAttrCmdOutput);
    return true;
}

bool AssignmentFailed(std::string_view message, TCmdErrorRank rank = erFailed) {
    CmdSetLastError("Syntax error. " + std::string(message), rank);
    return false;
}

// Sends a property write to an object; a non-empty reply is the reason it failed.
bool WriteProperty(const TObjectHandler& handler, std::string_view object, std::string_view property,
                   std::string_view value) {
    // Passing a value means a write. An int answer, or an empty string, counts as success.
    const TPropAnswer answer = handler(object, property, value);
    const auto* reply = std::get_if<std::string>(&answer);
    if (reply == nullptr || reply->empty()) return true;
    CmdSetLastError(*reply);
    return false;
}

// The text splits at its "=" into exactly two parts: a name and the value as written.
bool AssignCommand(std::string_view command) {
    // Exactly one "=" is allowed, so "a=b=c" is rejected. The value is kept untrimmed and passed
    // on as written.
    const std::size_t equals = command.find('=');
    if (equals == std::string_view::npos || command.find('=', equals + 1) != std::string_view::npos)
        return AssignmentFailed("Must be name=value");
    const std::string name = UpperCase(TrimText(command.substr(0, equals)));
    const std::string value(command.substr(equals + 1));
    if (name.empty()) return AssignmentFailed("Must be name=value");

    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
        std::string object = name.substr(0, dot);
        const std::string property = name.substr(dot + 1);
        if (object.empty()) object = CmdCurrentObject();
        if (object.empty()) return AssignmentFailed("No object for property " + property, erUnresolved);
        const auto handler = FindObject(object);
        if (handler == nullptr) return AssignmentFailed("Unknown identifier", erUnknownName);
        return WriteProperty(*handler, object, property, value);
    }

    // A plain name can update both an int variable and the current object's property of that name.
    // With variable HP and current object PLAYER, both get written. The write counts as handled if
    // either succeeds.
    bool handled = false;
    const auto variable = FindVariable(name);
    if (variable) {
        if (variable->kind != vkInt) return AssignmentFailed("Must be object.property=value");
        const auto number = ParseInt32(value);
        if (!number) return AssignmentFailed("Not a number - " + std::string(TrimText(value)));
        variable->address->store(*number);
        handled = true;
    }
    const std::string current = CmdCurrentObject();
    const auto handler = current.empty() ? nullptr : FindObject(current);
    if (handler != nullptr) {
        handled = WriteProperty(*handler, current, name, value) || handled;
    } else if (!variable) {
        return AssignmentFailed("Unknown identifier", erUnknownName);
    }
    return handled;
}

TProcessor::TProcessor() {
    // The built-ins go in first, so commands added later by CmdRegister come after them and are
    // tried before them.
    const auto add = [this](std::string_view pattern, int kind, bool (*handler)(std::string_view)) {
        executers.push_back({std::string(pattern), kind, std::make_shared<const TCmdHandler>(handler)});
    };
    add("SIGNAL ", mkStarts, SignalCommand);
    add("LINK ", mkStarts, LinkCommand);
    add("UNLINK ", mkStarts, UnlinkCommand);
    add("RUN ", mkStarts, RunCommand);
    add("?", mkEnds, QueryCommand);
    // Because "=" is matched with "contains", "SIGNAL a=b" reaches both SignalCommand and
    // AssignCommand.
    add("=", mkContains, AssignCommand);
    add("USE ", mkStarts, UseCommand);
}

} // namespace

std::uint32_t ConsoleColour(std::int32_t attribute) {
    switch (attribute) {
    // Attributes not listed here fall back to the default colour.
    case kAttrImportant:
        return 0xFFFF6060;
    case kAttrCmdOutput:
        return 0xFFA0FFF0;
    case kAttrCmdError:
        return 0xFFFFD040;
    case kAttrCmdEcho:
        return 0xFF80FF80;
    default:
        return 0xFFB0B0B0;
    }
}

void CmdRegister(std::string_view pattern, int matchKind, TCmdHandler handler) {
    TProcessor& proc = Proc();
    const std::lock_guard lock(proc.lock);
    // The pattern is stored in upper case because CmdExecute matches it against upper-cased text.
    proc.executers.push_back(
        {UpperCase(pattern), matchKind, std::make_shared<const TCmdHandler>(std::move(handler))});
}

void CmdExecute(std::string_view command) {
    const std::string text(TrimText(command));
    if (text.empty()) return;
    // The last error is cleared per command, so the report below reflects only this command's
    // handlers.
    tLastError.clear();
    const std::string upper = UpperCase(text);
    std::vector<std::shared_ptr<const TCmdHandler>> matching;
    {
        TProcessor& proc = Proc();
        const std::lock_guard lock(proc.lock);
        for (auto it = proc.executers.rbegin(); it != proc.executers.rend(); ++it) {
            if (Matches(upper, *it)) matching.push_back(it->handler);
        }
    }
    bool handled = false;
    // handled is placed after the || so that every matching handler runs, newest first. Exceptions
    // from handlers propagate to the caller.
    for (const auto& handler : matching) handled = (*handler)(text) || handled;
    if (handled) return;
    // Failures are reported only when no handler handled the command.
    if (!tLastError.empty()) {
        ConsolePut("This command failed: " + text, false, kAttrCmdError);
        ConsolePut(tLastError, false, kAttrCmdError);
    } else {
        ConsolePut("Unknown command - " + text, false, kAttrCmdError);
    }
}

void CmdExecuteLine(std::string_view line) {
    const std::string_view trimmed = TrimText(line);
    // "#" marks a comment only at the start of the line.
    if (trimmed.empty() || trimmed.front() == '#') return;
    for (std::size_t start = 0;;) {
        // The line is split at every ";", even inside quotes: `SIGNAL "a;b"` runs `SIGNAL "a` and
        // then `b"`. Empty pieces are ignored by CmdExecute.
        const std::size_t semicolon = trimmed.find(';', start);
        CmdExecute(
            trimmed.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start));
        if (semicolon == std::string_view::npos) return;
        start = semicolon + 1;
    }
}

void CmdRunScript(std::string_view fileName, bool echo) {
    const std::string prefix = "error executing file script " + std::string(fileName) + " - ";
    // The check comes before the increment, so at most kScriptNestingMax scripts can be active on
    // one thread.
    if (tScriptDepth >= kScriptNestingMax) {
        throw EError(prefix + "scripts nested deeper than " + std::to_string(kScriptNestingMax));
    }
    // The guard puts the depth back even when the script throws.
    struct TDepth {
        TDepth() { ++tScriptDepth; }
        ~TDepth() { --tScriptDepth; }
    } depth;
    try {
        const auto path = FindGameFile(fileName);
        if (!path) throw TFileError("file not found");
        const auto bytes = ReadWholeFile(*path, kMaxScriptBytes);
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // A UTF-8 byte order mark is skipped. A "\r" at the end of a line is stripped below, so
        // CRLF files work too.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (line.ends_with('\r')) line.remove_suffix(1);
            start = end + 1;
            if (echo) ConsolePut(line, false, kAttrCmdOutput);
            CmdExecuteLine(line);
        }
    } catch (const std::exception& e) {
        // A missing file, a read error and any exception from the script's commands are all
        // rethrown with this prefix, so nested scripts stack their prefixes.
        throw EError(prefix + MessageOf(e));
    }
}

void CmdSetLastError(std::string_view text, TCmdErrorRank rank) {
    // The first error of a command is kept unless a later one has a strictly higher rank.
    if (!tLastError.empty() && rank <= tLastErrorRank) return;
    tLastError = text;
    tLastErrorRank = rank;
}

std::string CmdLastError() {
    return tLastError;
}

std::string CmdCurrentObject() {
    TProcessor& proc = Proc();
    const std::lock_guard lock(proc.lock);
    return proc.currentObject;
}

void VarRegisterInt(std::string_view name, std::atomic<std::int32_t>* address) {
    if (address == nullptr) throw EError("VarRegisterInt: no variable given for " + std::string(name));
    AddVariable({UpperCase(name), vkInt, address, nullptr});
}

void VarRegisterObject(std::string_view name, TObjectHandler handler) {
    AddVariable(
        {UpperCase(name), vkObject, nullptr, std::make_shared<const TObjectHandler>(std::move(handler))});
}

void VarRemove(std::string_view name) {
    const std::string upper = UpperCase(name);
    TProcessor& proc = Proc();
    const std::lock_guard lock(proc.lock);
    auto& variables = proc.variables;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (variables[i].name != upper) continue;
        // The last entry is moved into the gap. Order does not matter, because AddVariable keeps
        // names unique.
        if (i + 1 != variables.size()) variables[i] = std::move(variables.back());
        variables.pop_back();
        return;
    }
}

std::string FormatInt32(std::int32_t value, char mode) {
    const auto bits = static_cast<std::uint32_t>(value);
    // "$" gives 8 upper-case hex digits of the 32 bits, so -1 gives "FFFFFFFF".
    if (mode == '$') {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out(8, '0');
        for (int i = 0; i < 8; ++i) out[7 - i] = kHex[(bits >> (4 * i)) & 15];
        return out;
    }
    // "%" gives 32 binary digits in groups of 8 separated by spaces, so 5 gives "00000000 00000000
    // 00000000 00000101". Any other mode gives decimal.
    if (mode == '%') {
        std::string out;
        for (int i = 31; i >= 0; --i) {
            out += ((bits >> i) & 1) != 0 ? '1' : '0';
            if (i % 8 == 0 && i != 0) out += ' ';
        }
        return out;
    }
    return std::to_string(value);
}

void CmdReset() {
    // A fresh processor is built outside the lock to get the built-in list. All registered
    // commands, variables and the current object are then dropped. The thread-local errors and
    // depth are left as they are.
    TProcessor fresh;
    TProcessor& proc = Proc();
    const std::lock_guard lock(proc.lock);
    proc.executers = std::move(fresh.executers);
    proc.variables.clear();
    proc.currentObject.clear();
}

} // namespace dm
