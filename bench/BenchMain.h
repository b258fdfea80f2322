// The main() of every benchmark program: Google Benchmark's own flags ("--help"
// lists them), and any other argument refused with the usage, as every program of
// the build does (platform/ProgramUsage.h).
#pragma once

#include "platform/ProgramUsage.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace dm::bench {

// Runs the registered benchmarks as the command line asks; returns the exit status.
inline int RunBenchmarks(int argc, char** argv) {
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    const std::string usage =
        "usage: " + program +
        " [--benchmark_filter=REGEX] [--benchmark_repetitions=N] [other --benchmark_ flags]\n"
        "  --help lists the flags\n";
    // Prints the flags and ends the program for "--help"; takes away the flags it knows.
    benchmark::Initialize(&argc, argv);
    if (argc > 1) return ShowUsageError(program, "unknown argument " + std::string(argv[1]), usage);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace dm::bench

// Defines main() of a benchmark program.
#define DM_BENCHMARK_MAIN()                                                                                  \
    int main(int argc, char** argv) {                                                                        \
        return dm::bench::RunBenchmarks(argc, argv);                                                         \
    }
