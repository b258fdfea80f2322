// Picture readers and writers. libjpeg reports errors through a longjmp, so the
// JPEG work happens in small C-style functions that own no C++ objects. A
// warning (extraneous bytes before a marker, a truncated stream) does not stop a
// decode: other readers show such pictures too, so the picture loads and the
// first warning goes to the log.
#include "engine2/ImageCodecs.h"

#include "engine2/DirectText.h"
#include "foundation/MyServis.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace dm {
namespace {

// Reads a little-endian 16-bit value at the given offset without checking bounds, so every caller
// checks the data length first.
std::uint16_t U16At(TBytes d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
// Reads a little-endian 32-bit value; the DDS readers call it only after checking that the
// 128-byte header is present.
std::uint32_t U32At(TBytes d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// ---- TGA ----

struct TTgaHeader {
    // Fields of the 18-byte TGA header: id length at offset 0, colour map type 1, image type 2,
    // colour map origin 3, map length 5, map entry bits 7, width 12, height 14, bits per pixel 16,
    // descriptor 17.
    int idLength, colourMapType, imageType, mapFirst, mapLength, mapEntryBits, width, height, bpp, descriptor;
};

TTgaHeader TgaHeader(TBytes d) {
    if (d.size() < 18) throw EError("TGA file is truncated");
    // Each field is widened to int, so the later checks compare plain numbers; the 16-bit fields
    // cannot exceed 65535.
    return {d[0], d[1], d[2], U16At(d, 3), U16At(d, 5), d[7], U16At(d, 12), U16At(d, 14), d[16], d[17]};
}

// Any depth other than 8, 16 or 24 maps to ARGB; once CheckedTgaHeader has run, that can only be
// 32.
int TgaFormat(int bpp) {
    switch (bpp) {
    case 8:
        return pf8Bit;
    case 16:
        return pf1555;
    case 24:
        return pfRGB;
    default:
        return pfARGB;
    }
}

// Accepts image types 1 (colour-mapped), 2 (uncompressed true colour) and 10 (run-length true
// colour), and rejects everything else before any pixel memory is allocated.
TTgaHeader CheckedTgaHeader(TBytes d) {
    const TTgaHeader h = TgaHeader(d);
    if (h.imageType != 1 && h.imageType != 2 && h.imageType != 10) {
        throw EError("Unsupported TGA image type - " + std::to_string(h.imageType));
    }
    // Indexed images must be 8 bits per pixel; uncompressed true colour may be 16, 24 or 32;
    // run-length images only 24 or 32.
    const bool bppOk = h.imageType == 1   ? h.bpp == 8
                       : h.imageType == 2 ? (h.bpp == 16 || h.bpp == 24 || h.bpp == 32)
                                          : (h.bpp == 24 || h.bpp == 32);
    if (!bppOk) throw EError("Unsupported TGA bpp - " + std::to_string(h.bpp));
    if (h.colourMapType > 1)
        throw EError("Unsupported TGA palette type - " + std::to_string(h.colourMapType));
    // An indexed image cannot be decoded without a palette, so type 1 also requires colour map
    // type 1.
    if (h.imageType == 1 && h.colourMapType != 1) {
        throw EError("Unsupported TGA palette type - " + std::to_string(h.colourMapType));
    }
    // Indexed images need 24- or 32-bit palette entries, because DecodeTga copies them as RGB or
    // ARGB; true-colour files may also carry 15- or 16-bit maps, which are only skipped.
    if (h.colourMapType == 1 && h.mapEntryBits != 24 && h.mapEntryBits != 32 &&
        (h.imageType == 1 || (h.mapEntryBits != 15 && h.mapEntryBits != 16))) {
        throw EError("Unsupported TGA palette type - " + std::to_string(h.mapEntryBits));
    }
    // The size limit is checked before the zero check, so an oversized header reports "too large"
    // rather than invalid parameters.
    if (h.width > kMaxTgaSide || h.height > kMaxTgaSide) throw EError("TGA image is too large");
    if (h.width < 1 || h.height < 1) throw EError("Images: Invalid parameters in TBMI.Create");
    return h;
}

// ---- JPEG ----

struct TJpegError {
    // libjpeg's own error manager comes first, so the cinfo->err pointer it hands back can be cast
    // to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX]; // the first warning, empty when none
};

// Installed as error_exit: formats the message into the struct and jumps back to the setjmp point
// in RunJpegDecode or RunJpegEncode, since libjpeg must not return from a fatal error.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Keeps the first warning (level -1); trace messages (levels 0 and up) are dropped.
void JpegMessage(j_common_ptr cinfo, int level) {
    // Only the first warning is kept, so a stream with many bad markers still logs a single line.
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    if (level < 0 && error->warning[0] == 0) (*cinfo->err->format_message)(cinfo, error->warning);
}

// A plain C struct with fixed buffers, so a longjmp out of libjpeg skips no destructors.
struct TJpegJob {
    const std::uint8_t* data;
    std::size_t size;
    int width, height;
    std::uint8_t* pixels; // RGB rows (B, G, R), pitch bytes apart; null: header only
    std::size_t pitch;
    char message[JMSG_LENGTH_MAX]; // why the decode failed
    char warning[JMSG_LENGTH_MAX]; // the first warning of a decode that went on
};

// Reads the header, and the pixels when job->pixels is set. Owns no C++ objects.
bool RunJpegDecode(TJpegJob* job) {
    // cinfo and error live on this frame, and nothing here owns C++ resources that a longjmp would
    // leak.
    jpeg_decompress_struct cinfo;
    TJpegError error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegFail;
    error.pub.emit_message = JpegMessage;
    error.message[0] = 0;
    error.warning[0] = 0;
    job->warning[0] = 0;
    // A zero return means the first pass; a nonzero return arrives from JpegFail after a fatal
    // error, and the decompressor is destroyed before failure is reported.
    if (setjmp(error.jump)) {
        std::snprintf(job->message, sizeof job->message, "%s", error.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Caps libjpeg's working memory at 512 MiB.
    cinfo.mem->max_memory_to_use = 512l << 20;
    jpeg_mem_src(&cinfo, job->data, static_cast<unsigned long>(job->size));
    jpeg_read_header(&cinfo, TRUE);
    job->width = static_cast<int>(cinfo.image_width);
    job->height = static_cast<int>(cinfo.image_height);
    // With no target buffer, or with a side over kMaxImageSide, only the header is read;
    // ReadJpegInfo then throws for the oversized case.
    if (job->pixels == nullptr || job->width > kMaxImageSide || job->height > kMaxImageSide) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // Asks libjpeg for B, G, R byte order, the pfRGB layout this module allocates.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // Guards the row writes below: the buffer was sized from the header, so a different output
    // size or component count would overrun it.
    if (static_cast<int>(cinfo.output_width) != job->width ||
        static_cast<int>(cinfo.output_height) != job->height || cinfo.output_components != 3) {
        std::snprintf(job->message, sizeof job->message, "unexpected JPEG output");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Writes one scanline at a time at output_scanline times pitch, so padded rows are respected.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = job->pixels + cinfo.output_scanline * job->pitch;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // The warning is copied out only on success; a failed decode reports message alone.
    std::snprintf(job->warning, sizeof job->warning, "%s", error.warning);
    return true;
}

// Encoder counterpart of TJpegJob; out and outSize are filled by jpeg_mem_dest.
struct TJpegEncodeJob {
    const std::uint8_t* rows; // BGRX rows, pitch bytes apart
    std::size_t pitch;
    int width, height, quality;
    unsigned char* out;
    unsigned long outSize;
    char message[JMSG_LENGTH_MAX];
};

// Same setjmp pattern as the decoder; any libjpeg error arrives at the branch below.
bool RunJpegEncode(TJpegEncodeJob* job) {
    jpeg_compress_struct cinfo;
    TJpegError error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegFail;
    error.message[0] = 0;
    job->out = nullptr;
    job->outSize = 0;
    // On failure the partly written output buffer is freed and out is cleared, so the caller never
    // sees a half-written stream.
    if (setjmp(error.jump)) {
        std::snprintf(job->message, sizeof job->message, "%s", error.message);
        jpeg_destroy_compress(&cinfo);
        std::free(job->out);
        job->out = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows the buffer, storing its address and length into the job.
    jpeg_mem_dest(&cinfo, &job->out, &job->outSize);
    cinfo.image_width = static_cast<JDIMENSION>(job->width);
    cinfo.image_height = static_cast<JDIMENSION>(job->height);
    // Four bytes per input pixel with the fourth ignored, matching the pfXRGB rows EncodeJpeg
    // prepares.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(job->rows + cinfo.next_scanline * job->pitch);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ---- text images ----

std::vector<std::string> SplitLines(TBytes data) {
    // Starts with one empty line, so empty data gives one line, and a trailing newline gives an
    // empty last line; carriage returns are dropped.
    std::vector<std::string> lines(1);
    for (const std::uint8_t c : data) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back().push_back(static_cast<char>(c));
    }
    return lines;
}

// Splits on spaces and backspaces; repeated separators are skipped because empty tokens are not
// flushed.
std::vector<int> Numbers(const std::string& line) {
    std::vector<int> out;
    std::string token;
    const auto flush = [&] {
        if (token.empty()) return;
        // A token of up to six characters, digits only with an optional leading minus, keeps
        // std::stoi within range: the extremes are 999999 and -99999.
        if (token.size() > 6 || token.find_first_not_of("-0123456789") != std::string::npos || token == "-" ||
            token.find('-', 1) != std::string::npos) {
            throw EError("TXT: invalid image description");
        }
        out.push_back(std::stoi(token));
        token.clear();
    };
    for (const char c : line) {
        if (c == ' ' || c == '\b')
            flush();
        else
            token.push_back(c);
    }
    flush();
    return out;
}

// Needs at least three numbers; each is clamped to 0..255, so "300 -5 10" yields 255, 0 and 10.
TColor8 ColourLine(const std::string& line) {
    const std::vector<int> v = Numbers(line);
    if (v.size() < 3) throw EError("TXT: invalid image description");
    const auto channel = [](int x) { return static_cast<std::uint8_t>(std::clamp(x, 0, 255)); };
    // The three numbers are stored in reverse order into the colour, with alpha always opaque.
    return {channel(v[2]), channel(v[1]), channel(v[0]), 255};
}

} // namespace

// The order matters: the DDS magic and the JPEG start marker are tested before the looser TGA and
// text heuristics.
TImageKind DetectImageKind(TBytes d) {
    if (d.size() >= 4 && std::memcmp(d.data(), "DDS ", 4) == 0) return TImageKind::Dds;
    // A JPEG starts with its SOI marker; a TGA whose id field is 255 bytes long also starts with 255.
    if (d.size() >= 2 && d[0] == 0xFF && d[1] == 0xD8) return TImageKind::Jpeg;
    if (d.size() >= 18) {
        const int type = d[2];
        const int bpp = d[16];
        // A TGA has no magic, so it is recognised by a plausible image type, a standard depth, a
        // colour map type of 0 or 1 and a map length of at most 256.
        if (((type >= 1 && type <= 3) || (type >= 9 && type <= 11)) &&
            (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) && d[1] <= 1 && U16At(d, 5) <= 256) {
            return TImageKind::Tga;
        }
    }
    // Text descriptions begin with numbers, so five leading digits, spaces, backspaces or line
    // breaks mark one.
    if (d.size() >= 5 && std::all_of(d.begin(), d.begin() + 5, [](std::uint8_t c) {
            return (c >= '0' && c <= '9') || c == ' ' || c == 8 || c == '\n' || c == '\r';
        })) {
        return TImageKind::Text;
    }
    return TImageKind::Unknown;
}

// ---- TGA ----

TImageInfo ReadTgaInfo(TBytes data) {
    const TTgaHeader h = CheckedTgaHeader(data);
    return {TImageKind::Tga, h.width, h.height, TgaFormat(h.bpp), 1};
}

TBitmapImage DecodeTga(TBytes data) {
    const TTgaHeader h = CheckedTgaHeader(data);
    // Pixel data follows the header, the id field and the colour map.
    std::size_t at = 18 + static_cast<std::size_t>(h.idLength);
    const std::size_t entryBytes = (static_cast<std::size_t>(h.mapEntryBits) + 7) / 8;
    // Entry size rounds bits up to bytes: 15 or 16 bits take 2, 24 take 3, 32 take 4; with no map
    // the size is zero.
    const std::size_t mapBytes =
        h.colourMapType == 1 ? static_cast<std::size_t>(h.mapLength) * entryBytes : 0;
    if (at + mapBytes > data.size()) throw EError("TGA file is truncated");

    const int format = TgaFormat(h.bpp);
    // Palette indices start at mapFirst, so the table needs mapFirst + mapLength entries, for
    // example 0 + 256 = 256.
    const int entries = h.imageType == 1 ? h.mapFirst + h.mapLength : 0;
    if (entries > 256) throw EError("Too small palette!");
    // A 24-bit map gives an RGB palette of 3 bytes per entry; 32-bit maps give ARGB.
    TBitmapImage image(h.width, h.height, format, entries, h.mapEntryBits == 24 ? pkRGB : pkARGB);
    // The map is copied at the offset of its first entry; true-colour files merely skip theirs.
    if (h.imageType == 1 && mapBytes > 0) {
        const std::size_t kind = image.Raw().paletteKind == pkRGB ? 3 : 4;
        std::memcpy(image.Raw().palette + static_cast<std::size_t>(h.mapFirst) * kind, data.data() + at,
                    mapBytes);
    }
    at += mapBytes;

    const auto pixelBytes = static_cast<std::size_t>(h.bpp / 8);
    const std::size_t rowBytes = static_cast<std::size_t>(h.width) * pixelBytes;
    // Descriptor bit 0x20 marks rows stored top first; otherwise the first stored row is the
    // bottom one.
    const bool topFirst = (h.descriptor & 0x20) != 0;
    // With height 4 and bottom-first storage, stored row 0 goes to image row 3.
    const auto rowOf = [&](int n) { return image.Raw().Row(topFirst ? n : h.height - 1 - n); };

    if (h.imageType != 10) {
        if (rowBytes * static_cast<std::size_t>(h.height) > data.size() - at)
            throw EError("TGA file is truncated");
        for (int n = 0; n < h.height; ++n) {
            std::memcpy(rowOf(n), data.data() + at, rowBytes);
            at += rowBytes;
        }
    } else {
        // Run-length data is counted in pixels across the whole image, so a packet may span rows.
        const std::size_t total = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height);
        std::size_t done = 0;
        while (done < total) {
            if (at >= data.size()) throw EError("TGA file is truncated");
            const int header = data[at++];
            // The low seven bits hold count minus one: header 0x83 is a run of 4 copies of one
            // pixel, 0x03 is 4 literal pixels.
            const std::size_t count = static_cast<std::size_t>(header & 127) + 1;
            // A packet reaching past the last pixel is rejected instead of being written beyond
            // the image.
            if (count > total - done) throw EError("TGA run-length data is corrupt");
            const bool repeat = (header & 128) != 0;
            // A repeated packet stores one pixel; a literal packet stores count pixels.
            const std::size_t need = repeat ? pixelBytes : pixelBytes * count;
            if (need > data.size() - at) throw EError("TGA file is truncated");
            for (std::size_t i = 0; i < count; ++i, ++done) {
                // Each pixel's row and column come from its running index, so packets that wrap
                // rows land correctly.
                const int n = static_cast<int>(done / static_cast<std::size_t>(h.width));
                const std::size_t x = done % static_cast<std::size_t>(h.width);
                std::memcpy(rowOf(n) + x * pixelBytes, data.data() + at + (repeat ? 0 : i * pixelBytes),
                            pixelBytes);
            }
            at += need;
        }
    }

    // A 16-bit file without attribute bits in its descriptor has no alpha: its pixels are
    // opaque. A 32-bit file keeps its alpha whatever the descriptor says, since many
    // writers leave the attribute bits at 0.
    if ((h.descriptor & 15) == 0 && h.bpp == 16) {
        // Sets the top bit of the high byte of each little-endian 16-bit pixel, the alpha bit of
        // 1555.
        for (int y = 0; y < h.height; ++y) {
            std::uint8_t* row = image.Raw().Row(y);
            for (int x = 0; x < h.width; ++x) row[2 * x + 1] |= 0x80;
        }
    }
    return image;
}

void DecodeTgaInto(TBytes data, const TRawImage& target) {
    TBitmapImage image = DecodeTga(data);
    const TRawImage& src = image.Raw();
    // For an indexed source and target, the palette is copied first; the pixel indices then go
    // through ConvertRawImage.
    if (target.format == pf8Bit && src.format == pf8Bit) {
        if (target.palette == nullptr || target.paletteEntries < src.paletteEntries)
            throw EError("Too small palette!");
        // Each entry is rewritten in the target's kind, with RGB source entries given alpha 255.
        const int targetKind = target.paletteKind == pkRGB ? 3 : 4;
        for (int i = 0; i < src.paletteEntries; ++i) {
            const TColor8 c =
                src.paletteKind == pkRGB
                    ? TColor8{src.palette[i * 3], src.palette[i * 3 + 1], src.palette[i * 3 + 2], 255}
                    : TColor8{src.palette[i * 4], src.palette[i * 4 + 1], src.palette[i * 4 + 2],
                              src.palette[i * 4 + 3]};
            std::uint8_t* e = target.palette + i * targetKind;
            e[0] = c.b;
            e[1] = c.g;
            e[2] = c.r;
            if (targetKind == 4) e[3] = c.a;
        }
    }
    ConvertRawImage(src, target);
}

std::vector<std::uint8_t> EncodeTga32(const TRawImage& image, bool topFirst) {
    const int w = PixelWidth(image);
    const int h = PixelHeight(image);
    TBitmapImage argb(w, h, pfARGB);
    ConvertRawImage(image, argb.Raw());
    // An 18-byte header, zero except for the fields set below, followed by four bytes per pixel.
    std::vector<std::uint8_t> out(18 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    out[2] = 2;
    out[12] = static_cast<std::uint8_t>(w);
    out[13] = static_cast<std::uint8_t>(w >> 8);
    out[14] = static_cast<std::uint8_t>(h);
    out[15] = static_cast<std::uint8_t>(h >> 8);
    out[16] = 32;
    // 0x08 records 8 alpha bits; 0x20 adds top-first row order, matching the row order written
    // below.
    out[17] = topFirst ? 0x28 : 0x08;
    std::uint8_t* p = out.data() + 18;
    // Rows are written top first or bottom first to match the descriptor; width 300 is stored as
    // bytes 44 and 1.
    for (int n = 0; n < h; ++n) {
        std::memcpy(p, argb.Raw().Row(topFirst ? n : h - 1 - n), static_cast<std::size_t>(w) * 4);
        p += static_cast<std::size_t>(w) * 4;
    }
    return out;
}

// ---- DDS ----

TImageInfo ReadDdsInfo(TBytes data) {
    // 128 bytes cover the 4-byte "DDS " magic and the 124-byte header.
    if (data.size() < 128) throw EError("DDS file is truncated");
    if (std::memcmp(data.data(), "DDS ", 4) != 0) throw EError("image format not supported");
    // Height sits at offset 12, width at 16, the mip count at 28 and the four-character code at
    // 84.
    const std::uint32_t height = U32At(data, 12);
    const std::uint32_t width = U32At(data, 16);
    const std::uint32_t mips = U32At(data, 28);
    int format = pfNone;
    if (std::memcmp(data.data() + 84, "DXT1", 4) == 0)
        format = pfDXT1;
    else if (std::memcmp(data.data() + 84, "DXT2", 4) == 0)
        format = pfDXT2;
    else if (std::memcmp(data.data() + 84, "DXT3", 4) == 0)
        format = pfDXT3;
    else if (std::memcmp(data.data() + 84, "DXT5", 4) == 0)
        format = pfDXT5;
    else
        throw EError("image format not supported");
    if (width > static_cast<std::uint32_t>(kMaxImageSide) ||
        height > static_cast<std::uint32_t>(kMaxImageSide)) {
        throw EError("DDS image is too large");
    }
    if (width < 1 || height < 1) throw EError("Images: Invalid parameters in TBMI.Create");
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // The mip count is kept between 1 and the full chain for the size, so a count of 0 means one
    // level.
    const int levels =
        std::clamp(static_cast<int>(std::min<std::uint32_t>(mips, 64)), 1, FullMipLevels(w, h));
    // Only the top level is checked here; DecodeDdsLevel checks each level it reads.
    if (static_cast<std::uint64_t>(TextureBytes(w, h, format, 1)) > data.size() - 128) {
        throw EError("DDS file is truncated");
    }
    return {TImageKind::Dds, w, h, format, levels};
}

TBitmapImage DecodeDdsLevel(TBytes data, int level) {
    const TImageInfo info = ReadDdsInfo(data);
    if (level < 0 || level >= info.mipLevels)
        throw EError("DDS file has no mip level " + std::to_string(level));
    std::size_t offset = 128;
    // Skips the earlier levels, each halving the size down to 1.
    for (int before = 0; before < level; ++before) {
        offset += static_cast<std::size_t>(TextureBytes(std::max(1, info.width >> before),
                                                        std::max(1, info.height >> before), info.format, 1));
    }
    const int w = std::max(1, info.width >> level);
    const int h = std::max(1, info.height >> level);
    // DXT data is stored as 4×4 blocks, so a 10×6 level becomes a 3×2 grid of blocks, and its 5×3
    // mip a 2×1 grid.
    TBitmapImage blocks((w + 3) / 4, (h + 3) / 4, info.format);
    const std::size_t rowBytes = RowBytes(info.format, blocks.Width());
    // Testing offset against the size first keeps the following subtraction from wrapping.
    if (offset > data.size() || rowBytes * static_cast<std::size_t>(blocks.Height()) > data.size() - offset) {
        throw EError("DDS file is truncated");
    }
    for (int y = 0; y < blocks.Height(); ++y) {
        std::memcpy(blocks.Raw().Row(y), data.data() + offset + static_cast<std::size_t>(y) * rowBytes,
                    rowBytes);
    }
    return blocks;
}

// ---- JPEG ----

TImageInfo ReadJpegInfo(TBytes data) {
    // A null pixel pointer requests a header-only decode.
    TJpegJob job{data.data(), data.size(), 0, 0, nullptr, 0, {}, {}};
    if (!RunJpegDecode(&job)) throw EError(std::string("JPEG: ") + job.message);
    if (job.width > kMaxImageSide || job.height > kMaxImageSide) throw EError("JPEG image is too large");
    if (job.width < 1 || job.height < 1) throw EError("Images: Invalid parameters in TBMI.Create");
    return {TImageKind::Jpeg, job.width, job.height, pfRGB, 1};
}

TBitmapImage DecodeJpeg(TBytes data, std::optional<TBytes> alpha) {
    const TImageInfo info = ReadJpegInfo(data);
    TBitmapImage rgb(info.width, info.height, pfRGB);
    // Decodes straight into the RGB bitmap, whose pitch tells RunJpegDecode how far apart the rows
    // lie.
    TJpegJob job{data.data(), data.size(), 0, 0, rgb.Raw().pixels, static_cast<std::size_t>(rgb.Raw().pitch),
                 {},          {}};
    if (!RunJpegDecode(&job)) throw EError(std::string("JPEG: ") + job.message);
    if (job.warning[0] != 0) LogWrite(std::string("JPEG warning: ") + job.warning);
    if (!alpha) return rgb;

    // The alpha data holds one byte per pixel in row order, at least width × height bytes.
    const std::size_t count = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
    if (alpha->size() < count) throw EError("JPEG alpha file is too short");
    TBitmapImage argb(info.width, info.height, pfARGB);
    ConvertRawImage(rgb.Raw(), argb.Raw());
    for (int y = 0; y < info.height; ++y) {
        std::uint8_t* row = argb.Raw().Row(y);
        for (int x = 0; x < info.width; ++x) {
            // Alpha values are 5-bit, so larger bytes are clamped to 31.
            const int a =
                std::min<int>((*alpha)[static_cast<std::size_t>(y) * static_cast<std::size_t>(info.width) +
                                       static_cast<std::size_t>(x)],
                              31);
            // Widens 5 bits to 8: 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132, and 0 stays 0.
            row[4 * x + 3] = static_cast<std::uint8_t>(a * 8 + a / 4);
        }
    }
    return argb;
}

std::vector<std::uint8_t> EncodeJpeg(const TRawImage& image, int quality) {
    // Accepts the formats in the enum ranges pf555 to pf565 and pfRGB to pfARGB.
    if (image.pixels == nullptr || !((image.format >= pf555 && image.format <= pf565) ||
                                     (image.format >= pfRGB && image.format <= pfARGB))) {
        throw EError("Can't save JPEG: wrong pixel format!");
    }
    // Converting to pfXRGB gives the four-byte rows RunJpegEncode reads as BGRX.
    TBitmapImage rows(image.width, image.height, pfXRGB);
    ConvertRawImage(image, rows.Raw());
    TJpegEncodeJob job{rows.Raw().pixels,
                       static_cast<std::size_t>(rows.Raw().pitch),
                       image.width,
                       image.height,
                       std::clamp(quality, 1, 100),
                       nullptr,
                       0,
                       {}};
    if (!RunJpegEncode(&job)) throw EError(std::string("JPEG: ") + job.message);
    // The buffer from jpeg_mem_dest is malloc-allocated, so it is copied into the vector and
    // released with std::free.
    std::vector<std::uint8_t> out(job.out, job.out + job.outSize);
    std::free(job.out);
    return out;
}

// ---- text images ----

TTextImage ParseTextImage(TBytes data) {
    const std::vector<std::string> lines = SplitLines(data);
    if (lines.size() < 4) throw EError("TXT: invalid image description");
    const std::vector<int> size = Numbers(lines[0]);
    if (size.size() < 2) throw EError("TXT: invalid image description");
    if (size[0] > kMaxImageSide || size[1] > kMaxImageSide) throw EError("Text image is too large");
    if (size[0] < 1 || size[1] < 1) throw EError("Images: Invalid parameters in TBMI.Create");
    TTextImage image;
    image.width = size[0];
    image.height = size[1];
    image.fill = ColourLine(lines[1]);
    image.border = ColourLine(lines[2]);
    image.text = ColourLine(lines[3]);
    // At most 100 texts are read; a trailing position line with no text line after it is ignored,
    // so 7 lines give one text, as do 6.
    for (std::size_t i = 4; i + 1 < lines.size() && image.texts.size() < 100; i += 2) {
        const std::vector<int> at = Numbers(lines[i]);
        if (at.size() < 2) throw EError("TXT: invalid image description");
        image.texts.push_back({at[0], at[1], lines[i + 1]});
    }
    return image;
}

TBitmapImage RenderTextImage(const TTextImage& desc) {
    TBitmapImage image(desc.width, desc.height, pfARGB);
    TRawImage& raw = image.Raw();
    for (int y = 0; y < desc.height; ++y) {
        std::uint8_t* row = raw.Row(y);
        for (int x = 0; x < desc.width; ++x) {
            // The outermost one-pixel ring takes the border colour.
            const bool edge = x == 0 || y == 0 || x == desc.width - 1 || y == desc.height - 1;
            WritePixel(pfARGB, row, x, edge ? desc.border : desc.fill);
        }
    }
    // Fonts are only looked up when there is text, so a picture without text needs no fonts.
    if (desc.texts.empty()) return image;
    const auto first = TextImageFont(1);
    const auto second = TextImageFont(2);
    if (!first || !second) throw EError("TXT: undefined fonts");
    TSoftTextRenderer renderer;
    renderer.SetTarget(raw);
    renderer.SetColor(PackArgb(desc.text));
    for (const TTextImageText& t : desc.texts) {
        // A leading '!' selects font 1 and is not drawn; other texts use font 2.
        const bool useFirst = !t.text.empty() && t.text[0] == '!';
        const std::string_view text =
            useFirst ? std::string_view(t.text).substr(1) : std::string_view(t.text);
        renderer.SetFont(useFirst ? first : second);
        // The position is the text's horizontal centre: text 40 pixels wide at x 100 starts at 80.
        renderer.DrawText(t.x - renderer.TextWidth(text) / 2, t.y, text);
    }
    return image;
}

TBitmapImage DecodeImage(TBytes data, std::optional<TBytes> alpha) {
    // Only a JPEG uses the alpha data; every other kind ignores it.
    switch (DetectImageKind(data)) {
    case TImageKind::Tga:
        return DecodeTga(data);
    case TImageKind::Jpeg:
        return DecodeJpeg(data, alpha);
    case TImageKind::Text:
        return RenderTextImage(ParseTextImage(data));
    // Only the top mip level is decoded, and its blocks are converted to ARGB at full pixel size.
    case TImageKind::Dds: {
        const TImageInfo info = ReadDdsInfo(data);
        const TBitmapImage blocks = DecodeDdsLevel(data, 0);
        TBitmapImage argb(info.width, info.height, pfARGB);
        ConvertRawImage(blocks.Raw(), argb.Raw());
        return argb;
    }
    default:
        throw EError("image format not supported");
    }
}

} // namespace dm
