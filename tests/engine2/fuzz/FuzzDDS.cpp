// Fuzz target of the DDS reader: the header, every mip level, and the software
// DXT decoding of small pictures.
#include "engine2/ImageCodecs.h"
#include "foundation/MyServis.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const dm::TBytes bytes(data, size);
    try {
        const dm::TImageInfo info = dm::ReadDdsInfo(bytes);
        for (int level = 0; level < info.mipLevels; ++level) (void)dm::DecodeDdsLevel(bytes, level);
        if (info.width * info.height <= (1 << 20)) (void)dm::DecodeImage(bytes);
    } catch (const dm::TBaseException&) {
    }
    return 0;
}
