// Fuzz target of replay files: any bytes may be refused, but reading them must never
// crash, a replay that reads must write back as the very same bytes, and playing it
// must end with a result or a message, never a crash or a hang. Input that is not a
// replay file is also tried as the contents of one, sealed with a matching checksum,
// so that the fields behind the checksum and the playback get fuzzed too.
#include "duel/DuelReplay.h"
#include "platform/ByteCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace {

void Check(std::span<const std::uint8_t> file) {
    dm::TReplay replay;
    try {
        replay = dm::DecodeReplay(file);
    } catch (const dm::TDecodeError&) {
        return;
    }
    const std::vector<std::uint8_t> again = dm::EncodeReplay(replay);
    if (!std::equal(again.begin(), again.end(), file.begin(), file.end())) {
        std::fprintf(stderr, "a replay that reads does not write back as the same bytes\n");
        std::abort();
    }
    const dm::TPlaybackResult played = dm::PlayReplay(replay);
    if (played.error.empty() && played.actionsRun != replay.actions.size()) {
        std::fprintf(stderr, "a playback without error left actions out\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    constexpr std::string_view kMagic = "DMREPLAY";
    const bool file = size >= kMagic.size() &&
                      std::string_view(reinterpret_cast<const char*>(data), kMagic.size()) == kMagic;
    if (file) {
        Check(bytes);
    } else {
        Check(dm::SealReplayPayload(bytes));
    }
    return 0;
}
