// duelmoor-seedtable: writes the seed table "indexes.dat" that single and hotseat duels
// draw their duel seeds from: COUNT distinct non-zero 32-bit seeds, little-endian, one per
// 4-byte record. The seeds come from a fixed generator, so every installation ships the
// same table and a seed's position names the same duel everywhere.
// Relies on platform/Files (atomic write).
//
//   duelmoor-seedtable COUNT OUT.dat
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-seedtable COUNT(1..1000000) OUT.dat";
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    for (int i = 1; i < argc; ++i) {
        if (dm::LooksLikeOption(argv[i])) {
            return dm::ShowUsageError("duelmoor-seedtable", std::string("unknown argument ") + argv[i],
                                      kUsage);
        }
    }
    int count = 0;
    if (argc != 3 ||
        std::from_chars(argv[1], argv[1] + std::char_traits<char>::length(argv[1]), count).ec !=
            std::errc() ||
        count < 1 || count > 1000000) {
        return dm::ShowUsageError("duelmoor-seedtable", "expected a count from 1 to 1000000 and a file",
                                  kUsage);
    }
    std::uint64_t state = 0x6475656C6D6F6F72ull; // fixed for all installations
    auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    };
    std::unordered_set<std::uint32_t> used;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(count) * 4);
    while (used.size() < static_cast<std::size_t>(count)) {
        const std::uint32_t seed = next();
        if (seed == 0 || !used.insert(seed).second) continue;
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(seed >> shift));
    }
    try {
        dm::WriteFileAtomic(argv[2], bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-seedtable: %s\n", e.what());
        return 1;
    }
    return 0;
}
