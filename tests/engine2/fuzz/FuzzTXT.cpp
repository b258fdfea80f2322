// Fuzz target of text images: parsing the description and drawing small ones
// with a tiny built-in font.
#include "engine2/DirectText.h"
#include "engine2/ImageCodecs.h"
#include "foundation/MyServis.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A font of 4 x 4 cells: every code from 33 on shares one filled square.
std::vector<std::uint8_t> SquareFont() {
    std::vector<std::uint8_t> font(480 + 2 * 8, 0);
    font[20] = 4;
    font[21] = 4;
    font[24] = 8;
    for (int code = 33; code < 256; ++code) {
        font[static_cast<std::size_t>(code)] = 1;
        font[static_cast<std::size_t>(224 + code)] = 4;
    }
    font[224 + 32] = 2;
    for (int i = 0; i < 8; ++i) font[480 + 8 + static_cast<std::size_t>(i)] = 0xFF;
    return font;
}

const bool kFontsReady = [] {
    const int handle = dm::LoadSoftFontBytes(SquareFont(), "square");
    dm::SetTextImageFonts(handle, handle);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)kFontsReady;
    try {
        const dm::TTextImage image = dm::ParseTextImage(dm::TBytes(data, size));
        if (image.width * image.height <= (1 << 18)) (void)dm::RenderTextImage(image);
    } catch (const dm::TBaseException&) {
    }
    return 0;
}
