// Fuzz target of the control-file reader and writer. Any text may fail to load,
// but it must never crash or hang, and once a file has been saved the saved form
// must load again and save to the very same text (save after load is a fixed point).
#include "foundation/ControlFiles2.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kFileName = "/nonexistent-duelmoor-fuzz/fuzz.ctl";

// Includes that would leave the empty roots (absolute or climbing game paths)
// could read any file of the machine: such inputs are not run.
bool IncludesOutside(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = dm::TrimText(text.substr(start, end - start));
        start = end + 1;
        if (!dm::UpperCase(line.substr(0, 8)).starts_with("$INCLUDE")) continue;
        const std::size_t gap = line.find_first_of(" \t");
        const std::string_view value = gap == std::string_view::npos ? "" : dm::TrimText(line.substr(gap));
        if (value.starts_with('/') || value.starts_with('\\') || value.find("..") != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Reads every key below a section through the public getters.
void ReadAll(const std::string& section, int depth) {
    if (depth > 8) return;
    for (const std::string& name : dm::CtlListKeyNames(section)) {
        const std::string key = section + "\\" + name;
        switch (dm::CtlKeyType(key)) {
        case dm::ctSection:
            ReadAll(key, depth + 1);
            break;
        case dm::ctStringList:
            (void)dm::CtlGetList(key);
            break;
        default:
            (void)dm::CtlGetStrDef(key, "");
            (void)dm::CtlGetIntDef(key, 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dm::fuzz::UseEmptyRoots();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (IncludesOutside(text)) return 0;
    std::string saved;
    try {
        const int handle = dm::CtlLoadFromText(kFileName, text);
        ReadAll("fuzz.ctl:", 0);
        saved = dm::CtlSaveText(handle);
    } catch (const dm::EError&) {
        if (dm::CtlLoadedCount() != 0) std::abort(); // a failed load must leave nothing behind
        return 0;
    }
    dm::CtlFreeAll();
    // The saved form must always load; an exception escaping here is a finding.
    const int again = dm::CtlLoadFromText(kFileName, saved);
    if (dm::CtlSaveText(again) != saved) std::abort();
    dm::CtlFreeAll();
    return 0;
}
