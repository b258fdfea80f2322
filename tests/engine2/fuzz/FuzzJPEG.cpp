// Fuzz target of the JPEG reader with its ".raw" alpha file. An input is a JPEG
// stream, optionally followed by the bytes of its alpha file: libjpeg stops at
// the end-of-image marker, so whatever follows the last FF D9 is taken as the
// alpha file as well. Decoded pictures are converted the way the loader does
// and written again.
#include "engine2/ImageCodecs.h"
#include "foundation/MyServis.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// Pictures above this many pixels are only read to their header, so that time
// goes into finding faults rather than decoding filler of huge empty frames.
constexpr std::int64_t kMaxFuzzPixels = 1 << 20;

std::optional<dm::TBytes> AlphaAfterEnd(dm::TBytes bytes) {
    for (std::size_t i = bytes.size(); i >= 2; --i) {
        if (bytes[i - 2] == 0xFF && bytes[i - 1] == 0xD9) return bytes.subspan(i);
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const dm::TBytes bytes(data, size);
    try {
        const dm::TImageInfo info = dm::ReadJpegInfo(bytes);
        if (static_cast<std::int64_t>(info.width) * info.height > kMaxFuzzPixels) return 0;
    } catch (const dm::TBaseException&) {
        return 0;
    }
    try {
        const dm::TBitmapImage rgb = dm::DecodeJpeg(bytes);
        dm::TBitmapImage narrow(rgb.Width(), rgb.Height(), dm::pf565);
        dm::ConvertRawImage(rgb.Raw(), narrow.Raw());
        if (rgb.Width() * rgb.Height() <= 4096) (void)dm::EncodeJpeg(narrow.Raw(), 75);
    } catch (const dm::TBaseException&) {
    }
    if (const auto alpha = AlphaAfterEnd(bytes)) {
        try {
            const dm::TBitmapImage argb = dm::DecodeJpeg(bytes, *alpha);
            dm::TBitmapImage low(argb.Width(), argb.Height(), dm::pf4444);
            dm::ConvertRawImage(argb.Raw(), low.Raw());
        } catch (const dm::TBaseException&) {
        }
    }
    return 0;
}
