// Fuzz target of the command processor's line parser: every line of the input
// is executed as a console line against the built-in commands, an integer
// variable and an object. Nothing may crash; the only exception a command may
// raise is the program's own (a property query with no object). RUN is left
// out: it would read script files.
#include "foundation/CmdProc.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "fuzz/FuzzSupport.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::atomic<std::int32_t> gNumber{0};

dm::TPropAnswer Board(std::string_view, std::string_view property, std::optional<std::string_view> value) {
    if (value) return property == "BAD" ? dm::TPropAnswer(std::string("refused")) : dm::TPropAnswer();
    if (property == "WIDTH") return 640;
    if (property == "TITLE") return std::string("board");
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dm::fuzz::UseEmptyRoots();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (dm::UpperCase(text).find("RUN") != std::string::npos) return 0;
    dm::EventReset();
    dm::CmdReset();
    dm::VarRegisterInt("Number", &gNumber);
    dm::VarRegisterObject("Board", Board);
    dm::CmdRegister("ECHO ", dm::mkStarts, [](std::string_view command) {
        dm::CmdSetLastError(command);
        return command.size() % 2 == 0;
    });
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        try {
            dm::CmdExecuteLine(text.substr(start, end - start));
        } catch (const dm::EError&) {
        }
        start = end + 1;
    }
    return 0;
}
