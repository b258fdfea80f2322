// duelmoor-fontmaker: renders a TrueType font with FreeType into the game's
// software font format (".fnt"): one 4-bit anti-aliased cell per distinct glyph
// of the Windows-1251 codes 32..255, the cell index and advance of every code.
// The output depends only on the font file, the pixel size and FreeType, so the
// same inputs give the same bytes. Relies on platform/CodePage and platform/Files.
//
//   duelmoor-fontmaker FONT.ttf PIXELS OUT.fnt
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A rendered glyph: 8-bit coverage rows and where they sit.
struct TRendered {
    int left = 0; // columns from the pen to the first column
    int top = 0;  // rows above the baseline
    int width = 0;
    int rows = 0;
    int advance = 0; // pixels
    std::vector<std::uint8_t> coverage;
};

// The Unicode code point of a Windows-1251 byte.
std::uint32_t CodePoint(std::uint8_t code) {
    const std::string utf8 = dm::Cp1251ToUtf8(std::string(1, static_cast<char>(code)));
    const auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(utf8[i]));
    };
    if (utf8.size() == 1) return b(0);
    if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

class TFreeType {
public:
    TFreeType(const char* file, int pixels) {
        if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType does not start");
        if (FT_New_Face(library_, file, 0, &face_) != 0) {
            FT_Done_FreeType(library_);
            throw std::runtime_error(std::string("cannot open font ") + file);
        }
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) != 0) {
            FT_Done_Face(face_);
            FT_Done_FreeType(library_);
            throw std::runtime_error("cannot set the pixel size");
        }
    }
    ~TFreeType() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    TFreeType(const TFreeType&) = delete;
    TFreeType& operator=(const TFreeType&) = delete;

    bool Monospaced() const { return FT_IS_FIXED_WIDTH(face_); }

    // The glyph of a code point, or nothing (advance 0) when the font lacks it.
    TRendered Render(std::uint32_t codePoint) {
        TRendered out;
        const FT_UInt index = FT_Get_Char_Index(face_, codePoint);
        if (index == 0) return out;
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return out;
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        out.left = std::max(0, slot->bitmap_left);
        out.top = slot->bitmap_top;
        out.width = static_cast<int>(bitmap.width);
        out.rows = static_cast<int>(bitmap.rows);
        out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.rows));
        for (int y = 0; y < out.rows; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::copy(row, row + out.width,
                      out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
        }
        return out;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

std::vector<std::uint8_t> MakeFont(const char* file, int pixels) {
    TFreeType freeType(file, pixels);
    const bool monospaced = freeType.Monospaced();
    std::map<int, TRendered> glyphs;
    int above = 1;
    int below = 0;
    int cellWidth = 2;
    for (int code = 32; code < 256; ++code) {
        TRendered g = freeType.Render(CodePoint(static_cast<std::uint8_t>(code)));
        if (g.rows > 0) {
            above = std::max(above, g.top);
            below = std::max(below, g.rows - g.top);
        }
        cellWidth = std::max({cellWidth, g.left + g.width, g.advance});
        glyphs[code] = std::move(g);
    }
    cellWidth = (cellWidth + 1) / 2 * 2;
    const int cellHeight = above + below;
    if (cellWidth > 254 || cellHeight > 255) throw std::runtime_error("the cells are too large");
    const int rowBytes = cellWidth / 2;
    const std::size_t cellBytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(cellHeight);

    std::vector<std::uint8_t> out(480, 0);
    out[20] = static_cast<std::uint8_t>(cellHeight);
    out[21] = static_cast<std::uint8_t>(cellWidth);
    out[22] = 0;
    out[24] = static_cast<std::uint8_t>(cellBytes);
    out[25] = static_cast<std::uint8_t>(cellBytes >> 8);
    std::vector<std::vector<std::uint8_t>> cells;
    for (int code = 32; code < 256; ++code) {
        const TRendered& g = glyphs[code];
        std::vector<std::uint8_t> cell(cellBytes, 0);
        int inkRight = 0;
        for (int y = 0; y < g.rows; ++y) {
            const int row = above - g.top + y;
            if (row < 0 || row >= cellHeight) continue;
            for (int x = 0; x < g.width; ++x) {
                const int col = g.left + x;
                const int value = (g.coverage[static_cast<std::size_t>(y * g.width + x)] * 15 + 127) / 255;
                if (value == 0 || col >= cellWidth) continue;
                inkRight = std::max(inkRight, col + 1);
                cell[static_cast<std::size_t>(row * rowBytes + col / 2)] |=
                    static_cast<std::uint8_t>((col & 1) ? value << 4 : value);
            }
        }
        // Text output adds one pixel after every character, so the stored advance is one less.
        const int advance = g.advance == 0 ? 0 : std::max(g.advance - 1, inkRight);
        std::size_t index = 0;
        while (index < cells.size() && cells[index] != cell) ++index;
        if (index == cells.size()) {
            if (cells.size() == 256) throw std::runtime_error("more than 256 distinct glyphs");
            cells.push_back(cell);
        }
        out[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(index);
        out[static_cast<std::size_t>(224 + code)] = static_cast<std::uint8_t>(std::min(advance, 255));
    }
    // Monospaced faces keep one advance for all; digits always share one, so columns of numbers line up.
    const auto unify = [&](int first, int last) {
        int widest = 0;
        for (int code = first; code <= last; ++code)
            widest = std::max<int>(widest, out[static_cast<std::size_t>(224 + code)]);
        for (int code = first; code <= last; ++code) {
            if (out[static_cast<std::size_t>(224 + code)] != 0)
                out[static_cast<std::size_t>(224 + code)] = static_cast<std::uint8_t>(widest);
        }
    };
    if (monospaced) unify(32, 255);
    unify('0', '9');
    for (const auto& cell : cells) out.insert(out.end(), cell.begin(), cell.end());
    return out;
}

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kUsage = "usage: duelmoor-fontmaker FONT.ttf PIXELS OUT.fnt\n";
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    for (int i = 1; i < argc; ++i) {
        if (dm::LooksLikeOption(argv[i])) {
            return dm::ShowUsageError("duelmoor-fontmaker", std::string("unknown option ") + argv[i], kUsage);
        }
    }
    if (argc != 4) return dm::ShowUsageError("duelmoor-fontmaker", "needs three arguments", kUsage);
    try {
        const int pixels = std::stoi(argv[2]);
        if (pixels < 4 || pixels > 128) throw std::runtime_error("pixel size out of range");
        dm::WriteFileAtomic(argv[3], MakeFont(argv[1], pixels));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-fontmaker: %s\n", e.what());
        return 1;
    }
    return 0;
}
