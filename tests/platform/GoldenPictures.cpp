// Reference pictures: PNG through libpng's simplified interface.
#include "platform/GoldenPictures.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <png.h>

namespace dm::test {

bool WritePng(const std::filesystem::path& path, const TArgbPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    // Setting the PNG format to BGRA lets the pixel words be passed as they are, with no
    // conversion.
    image.format = PNG_FORMAT_BGRA; // ARGB words are B, G, R, A in memory
    std::filesystem::create_directories(path.parent_path());
    // The picture is first written beside the target under a ".tmp" name, and renamed only once
    // writing succeeds. A failed write therefore leaves an existing reference as it was.
    const std::filesystem::path temp = path.string() + ".tmp";
    // A row stride of 0 tells libpng the rows are packed, width pixels each.
    const bool ok = png_image_write_to_file(&image, temp.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
    if (ok) std::filesystem::rename(temp, path);
    return ok;
}

TArgbPicture ReadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TArgbPicture picture;
    // An unreadable or missing file yields a picture of width 0 and height 0, which
    // CompareWithGolden reports as a size mismatch.
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
    // Setting the format after the header is read makes libpng convert whatever the file holds
    // into BGRA words.
    image.format = PNG_FORMAT_BGRA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // A failure while decoding the pixels also returns an empty picture, never a partly filled
    // one.
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) return {};
    return picture;
}

TArgbPicture Crop(const TArgbPicture& picture, int x, int y, int width, int height) {
    // Copies the width by height block whose top-left corner is at (x, y). The caller must keep
    // that block inside the picture.
    TArgbPicture part{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            part.pixels[static_cast<std::size_t>(row) * width + col] = picture.At(x + col, y + row);
    return part;
}

std::string CompareWithGolden(std::string_view name, const TArgbPicture& picture, int tolerance,
                              std::string_view folder) {
    const std::filesystem::path reference =
        SourcePath(std::string(folder) + "/" + std::string(name) + ".png");
    const char* update = std::getenv("DUELMOOR_UPDATE_GOLDEN");
    // Only the exact value "1" switches to writing references. The picture then becomes the new
    // reference, and the result is "" unless writing fails.
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        return WritePng(reference, picture) ? "" : "cannot write " + reference.string();
    }
    const TArgbPicture expected = ReadPng(reference);
    std::string verdict;
    TArgbPicture diff{picture.width, picture.height,
                      std::vector<std::uint32_t>(picture.pixels.size(), 0xFF000000)};
    if (expected.width != picture.width || expected.height != picture.height) {
        verdict = "no reference of the same size at " + reference.string();
    } else {
        int differing = 0, worst = 0;
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
            int channel = 0;
            // The four shifts cover all four bytes, so an alpha difference counts like a colour
            // difference. The pixel's score is its largest channel difference.
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((picture.pixels[i] >> shift) & 0xFF);
                const int b = static_cast<int>((expected.pixels[i] >> shift) & 0xFF);
                channel = std::max(channel, std::abs(a - b));
            }
            worst = std::max(worst, channel);
            if (channel > tolerance) {
                ++differing;
                diff.pixels[i] = 0xFFFF0000;
            } else {
                // Matching pixels show dimmed, so the differences stand out.
                diff.pixels[i] = 0xFF000000 | ((picture.pixels[i] >> 2) & 0x3F3F3F);
            }
        }
        if (differing == 0) return "";
        verdict = std::to_string(differing) + " pixels differ from " + reference.string() + " (worst by " +
                  std::to_string(worst) + ")";
    }
    // The drawn picture and its difference picture are saved under the scene's name in
    // "golden-failures" in the build folder.
    const std::filesystem::path out = BuildPath("golden-failures");
    WritePng(out / (std::string(name) + ".png"), picture);
    WritePng(out / (std::string(name) + ".diff.png"), diff);
    return verdict + "; drawn picture and difference in " + out.string();
}

} // namespace dm::test
