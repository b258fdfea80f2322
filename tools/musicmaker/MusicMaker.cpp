// duelmoor-musicmaker: makes the game's music and sound effects from their readable
// sources. Every "NAME.txt" of the source folder but "effects.txt" is a piece and
// becomes "NAME.xm"; "effects.txt" holds the effect recipes, each of which becomes
// the WAV file it names. The output is the same, byte for byte, for the same
// sources. Relies on Score, Synth, audiogen and platform/Files (atomic writes).
//
//   duelmoor-musicmaker SOURCES_DIR AUDIO_DIR
#include "Score.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Make(const fs::path& sources, const fs::path& audio) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(sources))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    fs::create_directories(audio);
    std::map<std::string, dm::TXmInstrument, std::less<>> made; // each instrument is made once
    const auto instrument = [&made](std::string_view name) -> dm::TXmInstrument {
        auto it = made.find(name);
        if (it == made.end()) it = made.emplace(std::string(name), dm::MakeInstrument(name)).first;
        return it->second;
    };
    for (const fs::path& file : files) {
        try {
            if (file.filename() == "effects.txt") {
                for (const dm::TEffectRecipe& effect : dm::ReadEffects(ReadText(file))) {
                    const std::vector<float> values = dm::RenderEffect(effect.layers, effect.peak);
                    dm::WriteFileAtomic(audio / effect.file, dm::EncodeWave(values, dm::kEffectRate));
                }
            } else {
                const dm::TXmSong song = dm::ReadPiece(ReadText(file), instrument);
                fs::path out = audio / file.filename();
                dm::WriteFileAtomic(out.replace_extension(".xm"), dm::WriteExtendedModule(song));
            }
        } catch (const dm::TScoreError& e) {
            throw std::runtime_error(file.filename().string() + ", " + e.what());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-musicmaker SOURCES_DIR AUDIO_DIR";
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    for (int i = 1; i < argc; ++i) {
        if (dm::LooksLikeOption(argv[i]))
            return dm::ShowUsageError("duelmoor-musicmaker", std::string("unknown argument ") + argv[i],
                                      kUsage);
    }
    if (argc != 3) return dm::ShowUsageError("duelmoor-musicmaker", "expected two folders", kUsage);
    try {
        Make(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-musicmaker: %s\n", e.what());
        return 1;
    }
    return 0;
}
