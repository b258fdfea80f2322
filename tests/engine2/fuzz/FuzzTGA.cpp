// Fuzz target of the TGA reader: decoding in the file's own format, into 8-bit
// and 16-bit images, and writing the result again.
#include "engine2/ImageCodecs.h"
#include "foundation/MyServis.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const dm::TBytes bytes(data, size);
    try {
        const dm::TBitmapImage image = dm::DecodeTga(bytes);
        (void)dm::EncodeTga32(image.Raw(), true);
    } catch (const dm::TBaseException&) {
    }
    try {
        dm::TBitmapImage indexed(5, 4, dm::pf8Bit, 256);
        dm::DecodeTgaInto(bytes, indexed.Raw());
    } catch (const dm::TBaseException&) {
    }
    try {
        dm::TBitmapImage wide(7, 2, dm::pf565);
        dm::DecodeTgaInto(bytes, wide.Raw());
    } catch (const dm::TBaseException&) {
    }
    return 0;
}
