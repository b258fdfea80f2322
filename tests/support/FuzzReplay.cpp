// Replays a fuzz corpus as an ordinary test: every file of the folders (or the
// files) named on the command line goes to LLVMFuzzerTestOneInput, the same
// function the libFuzzer build runs. A crash or a sanitizer report fails it.
#include "platform/ProgramUsage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string program = fs::path(argv[0]).filename().string();
    const std::string usage = "usage: " + program + " CORPUS_FOLDER_OR_FILE...\n";
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(usage);
    if (argc < 2) return dm::ShowUsageError(program, "no corpus given", usage);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (dm::LooksLikeOption(argv[i]))
            return dm::ShowUsageError(program, std::string("unknown option ") + argv[i], usage);
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i])) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no corpus files found\n");
        return 1;
    }
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
