// duelmoor-icon: paints the game's desktop icon (ArtIcon) and writes it as a PNG
// file of SIZE x SIZE pixels (default 256), for the installed desktop entry.
// Relies on cairo and platform/Files (atomic writes).
//
//   duelmoor-icon OUT.png [SIZE]
#include "ArtIcon.h"
#include "ArtParts.h"
#include "platform/ProgramUsage.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-icon OUT.png [SIZE]   (SIZE 16 to 1024, default 256)";
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    for (int i = 1; i < argc; ++i) {
        if (dm::LooksLikeOption(argv[i])) {
            return dm::ShowUsageError("duelmoor-icon", std::string("unknown argument ") + argv[i], kUsage);
        }
    }
    if (argc != 2 && argc != 3)
        return dm::ShowUsageError("duelmoor-icon", "expected one or two arguments", kUsage);
    int size = 256;
    if (argc == 3) {
        std::size_t used = 0;
        try {
            size = std::stoi(argv[2], &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || argv[2][used] != 0 || size < 16 || size > 1024) {
            return dm::ShowUsageError("duelmoor-icon", std::string("bad size ") + argv[2], kUsage);
        }
    }
    try {
        const dm::art::TSurface icon = dm::art::PaintGameIcon(size);
        dm::art::WritePng(argv[1], icon);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
