// duelmoor-image: reads a picture through the game's own loaders and writes it as
// an uncompressed 32-bit TGA with its rows top first. IN may lack its extension
// (".dds", ".tga", ".jpg", ".txt" are tried in that order); a JPEG takes its alpha
// from a ".raw" file beside it; text images are drawn with the game's first two
// fonts from the data root. On failure the loader's error is printed on one line
// and the exit code is 1. Relies on engine2 (ImageCodecs, engineTools, DirectText).
//
//   duelmoor-image IN OUT.tga
#include "engine2/DirectText.h"
#include "engine2/ImageCodecs.h"
#include "engine2/engineTools.h"
#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    constexpr std::string_view kUsage = "usage: duelmoor-image [--data DIR] IN OUT.tga\n";
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        dm::SetRoots(dm::RootsFromCommandLine(args));
    } catch (const std::exception& e) {
        return dm::ShowUsageError("duelmoor-image", e.what(), kUsage);
    }
    for (const std::string& arg : args) {
        if (dm::LooksLikeOption(arg))
            return dm::ShowUsageError("duelmoor-image", "unknown option " + arg, kUsage);
    }
    if (args.size() != 2)
        return dm::ShowUsageError("duelmoor-image", "needs a picture and an output file", kUsage);
    const std::string in = std::filesystem::absolute(args[0]).string();
    const int first = dm::LoadSoftFont("fonts\\vyrean16.fnt");
    const int second = dm::LoadSoftFont("fonts\\vyrean24.fnt");
    dm::SetTextImageFonts(first, second);
    try {
        const dm::TImageFile file = dm::ReadImageFile(in);
        const dm::TBitmapImage image =
            file.alpha ? dm::DecodeImage(file.bytes, dm::TBytes(*file.alpha)) : dm::DecodeImage(file.bytes);
        dm::WriteFileAtomic(args[1], dm::EncodeTga32(image.Raw(), true));
    } catch (const dm::TBaseException& e) {
        std::printf("%s - Loading failed: %s\n", args[0].c_str(), e.Text().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::printf("%s - Loading failed: %s\n", args[0].c_str(), e.what());
        return 1;
    }
    return 0;
}
