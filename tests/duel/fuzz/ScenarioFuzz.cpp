// Fuzz target of scenario files: any text may be refused, but reading and playing it
// must never crash or hang, a refusal leaves no position behind, and the position a
// played scenario ends in must read back as a scenario of its own and give the very
// same position (render after read is a fixed point) unless the actions took a
// player's life out of the readable range. Computer players take random
// legal actions, so the card rules run on whatever positions the files describe.
#include "duel/DuelScenario.h"
#include "duel/RandomComputer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Finding(const std::string& what, const dm::TScenarioOutcome& outcome) {
    std::fprintf(stderr, "%s\nerror: %s\nstate:\n%s", what.c_str(), outcome.error.c_str(),
                 outcome.state.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    dm::test::TRandomComputer computer;
    const dm::TScenarioOutcome played = dm::RunScenario(file, nullptr, &computer);
    if (!played.error.empty()) {
        if (!played.state.empty()) Finding("a refused scenario left a position", played);
        return 0;
    }
    const dm::TScenarioOutcome again = dm::RunScenario(played.state, nullptr, &computer);
    // A player's life is read within bounds that keep the rules' sums far from
    // overflowing; the actions may take it past them (and only it).
    if (again.error.find(": life must be a number from") != std::string::npos) return 0;
    if (!again.error.empty()) Finding("the position played to does not read back", again);
    if (again.state != played.state) Finding("the position read back differs:\n" + played.state, again);
    return 0;
}
