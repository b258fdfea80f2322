// The picture file formats: detection, and readers for TGA (types 1, 2 and 10),
// DDS (DXT1/2/3/5), JPEG (through libjpeg, with the ".raw" alpha file) and text
// images (a generated placeholder picture described in text); writers for JPEG
// and 32-bit TGA. Every reader checks each size against the data before it reads
// and reports a bad file with an EError; nothing is read outside the given bytes.
// Relies on ImageFormats, DirectText (text images) and foundation/MyServis.
#pragma once

#include "engine2/ImageFormats.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dm {

using TBytes = std::span<const std::uint8_t>;

// Sides above this are refused by the JPEG, DDS and text-image readers (TGA: 4096).
inline constexpr int kMaxImageSide = 8192;
inline constexpr int kMaxTgaSide = 4096;

enum class TImageKind { Unknown, Dds, Jpeg, Tga, Text };

// The kind of a picture file from its first bytes.
TImageKind DetectImageKind(TBytes data);

// What a header says: the picture's size in pixels and its own pixel format.
struct TImageInfo {
    TImageKind kind = TImageKind::Unknown;
    int width = 0;
    int height = 0;
    int format = pfNone;
    int mipLevels = 1;
};

// ---- TGA ----
// Reads and checks the header ("Unsupported TGA image type - ", "... palette type - ",
// "... bpp - ", "TGA image is too large", "TGA file is truncated").
TImageInfo ReadTgaInfo(TBytes data);
// Decodes into the file's own format: 8-bit (with palette), 1555, RGB or ARGB.
TBitmapImage DecodeTga(TBytes data);
// Decodes into an existing image, copying the smaller of both sizes and converting
// ("Too small palette!", "No conversion to 8bit palette in loader!").
void DecodeTgaInto(TBytes data, const TRawImage& target);
// An uncompressed 32-bit TGA of an image (converted as needed): rows top first
// (descriptor 0x28) or bottom first (descriptor 8).
std::vector<std::uint8_t> EncodeTga32(const TRawImage& image, bool topFirst);

// ---- DDS ----
TImageInfo ReadDdsInfo(TBytes data);
// The blocks of mip level `level` (sizes in blocks); "DDS file is truncated" when short.
TBitmapImage DecodeDdsLevel(TBytes data, int level);

// ---- JPEG ----
TImageInfo ReadJpegInfo(TBytes data);
// Decodes to RGB, or with an alpha file (one byte 0..31 per pixel) to ARGB with
// alpha a * 8 + a / 4 ("JPEG alpha file is too short").
TBitmapImage DecodeJpeg(TBytes data, std::optional<TBytes> alpha = std::nullopt);
// Compresses an image of format 4..6 or 8..10 ("Can't save JPEG: wrong pixel format!").
std::vector<std::uint8_t> EncodeJpeg(const TRawImage& image, int quality);

// ---- text images ----
struct TTextImageText {
    int x = 0, y = 0;
    std::string text;
};
struct TTextImage {
    int width = 0, height = 0;
    TColor8 fill, border, text;
    std::vector<TTextImageText> texts; // at most 100
};
// Reads a description ("TXT: invalid image description", "Text image is too large").
TTextImage ParseTextImage(TBytes data);
// Draws it as ARGB with the text-image fonts ("TXT: undefined fonts").
TBitmapImage RenderTextImage(const TTextImage& image);

// Any picture in the file's own format (for DDS: level 0 decoded to ARGB).
TBitmapImage DecodeImage(TBytes data, std::optional<TBytes> alpha = std::nullopt);

} // namespace dm
