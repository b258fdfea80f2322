// A frame the game object read back from its device, as an opaque picture for
// comparisons with reference pictures. Relies on engine2/ImageFormats and
// platform/GLDevice (TArgbPicture).
#pragma once

#include "engine2/ImageFormats.h"
#include "platform/GLDevice.h"

#include <cstdint>

namespace dm::test {

// The frame's pixels with full alpha (the back buffer's alpha means nothing).
inline TArgbPicture FramePicture(const TBitmapImage& bitmap) {
    TArgbPicture picture{bitmap.Width(), bitmap.Height(), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bitmap.Raw().Row(y));
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = row[x] | 0xFF000000;
    }
    return picture;
}

} // namespace dm::test
