// The command-line manners every program of the build keeps: "--help" prints the
// usage on stdout and the program ends with status 0; an argument it does not take
// prints the reason and the usage on stderr and it ends with status 2. Every message
// ends in a newline. Header-only, so programs without the platform library (the
// benchmarks of the network core) keep them too.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dm {

// The exit status of a command line the program does not take.
inline constexpr int kBadUsageStatus = 2;

// Whether "--help" is among the arguments after the program's name.
inline bool HelpRequested(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") return true;
    }
    return false;
}

// Whether an argument is an option (begins with "-") that no program takes in place
// of a file name.
inline bool LooksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg.front() == '-';
}

namespace detail {
inline void WriteLine(std::FILE* out, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
    if (text.empty() || text.back() != '\n') std::fputc('\n', out);
}
} // namespace detail

// Prints the usage on stdout; returns 0, the status of a program asked for it.
inline int ShowHelp(std::string_view usage) {
    detail::WriteLine(stdout, usage);
    std::fflush(stdout);
    return 0;
}

// Prints "program: reason" and the usage on stderr; returns kBadUsageStatus.
inline int ShowUsageError(std::string_view program, std::string_view reason, std::string_view usage) {
    detail::WriteLine(stderr, std::string(program) + ": " + std::string(reason));
    detail::WriteLine(stderr, usage);
    return kBadUsageStatus;
}

} // namespace dm
