// duelmoor-steptable: makes the loading screen's step table "Inf\Steps.dmr" from a
// readable list of weights ("WHAT: WEIGHT" per line, "#" comments, at most 100
// steps, each weight 0..100000): 101 little-endian int32 values, the total first.
// Relies on the step table codec of screens/LoadingSteps and platform/Files.
//
//   duelmoor-steptable STEPS.txt OUT.dmr
#include "platform/Files.h"
#include "platform/ProgramUsage.h"
#include "screens/LoadingSteps.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// The table of a weights list; throws std::runtime_error naming the line at fault.
dm::TStepTable ReadWeights(std::istream& in) {
    dm::TStepTable table{};
    int steps = 0, lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        const auto fail = [lineNumber](const std::string& why) {
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": " + why);
        };
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
        const std::size_t colon = line.rfind(':');
        if (colon == std::string::npos) fail("expected WHAT: WEIGHT");
        const std::size_t first = line.find_first_not_of(' ', colon + 1);
        const std::size_t end = line.find_last_not_of(" \r") + 1;
        int weight = -1;
        if (first == std::string::npos ||
            std::from_chars(line.data() + first, line.data() + end, weight).ptr != line.data() + end ||
            weight < 0 || weight > 100000)
            fail("the weight must be a number from 0 to 100000");
        if (++steps > dm::kLoadingSteps) fail("more than 100 steps");
        table[steps] = weight;
        table[0] += weight;
    }
    if (table[0] <= 0) throw std::runtime_error("the weights add up to nothing");
    return table;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-steptable STEPS.txt OUT.dmr";
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    for (int i = 1; i < argc; ++i) {
        if (dm::LooksLikeOption(argv[i]))
            return dm::ShowUsageError("duelmoor-steptable", std::string("unknown argument ") + argv[i],
                                      kUsage);
    }
    if (argc != 3) return dm::ShowUsageError("duelmoor-steptable", "expected two arguments", kUsage);
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error("cannot read the file");
        dm::WriteFileAtomic(argv[2], dm::EncodeStepTable(ReadWeights(in)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
