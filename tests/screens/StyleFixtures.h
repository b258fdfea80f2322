// Small pictures and style files the style tests write into their fresh user
// folder: 32-bit TGA pictures drawn from a texel function, the main style's
// "buttons.def" with its pictures, the menu pictures, the scroll-bar pictures
// and the cursors, and the loading of a painter font from the build's fonts.
#pragma once

#include "engine2/DirectText.h"
#include "engine2/Painter8.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dm::test {

// Writes an uncompressed, top-down 32-bit TGA into the user folder (game path without extension).
inline void WriteTga(const std::string& gamePath, int width, int height,
                     const std::function<std::uint32_t(int x, int y)>& texel) {
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<std::uint8_t>(width), bytes[13] = static_cast<std::uint8_t>(width >> 8);
    bytes[14] = static_cast<std::uint8_t>(height), bytes[15] = static_cast<std::uint8_t>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // 8 alpha bits, rows from the top
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = texel(x, y);
            for (const int shift : {0, 8, 16, 24}) bytes.push_back(static_cast<std::uint8_t>(c >> shift));
        }
    std::string path = gamePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    WriteBytes(TempDir() / "user" / (path + ".tga"), bytes);
}

inline std::uint32_t Argb(int a, int r, int g, int b) {
    const auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A rounded plate with a vertical gradient from top to bottom and a darker rim.
inline void WritePlate(const std::string& gamePath, int width, int height, std::uint32_t top,
                       std::uint32_t bottom, int radius = 6) {
    WriteTga(gamePath, width, height, [=](int x, int y) {
        const int cx = std::clamp(x, radius, width - 1 - radius),
                  cy = std::clamp(y, radius, height - 1 - radius);
        const double d = std::hypot(x - cx, y - cy);
        if (d > radius) return 0u;
        const double t = static_cast<double>(y) / std::max(1, height - 1);
        const auto mix = [&](int shift) {
            return static_cast<int>(((top >> shift) & 0xFF) * (1 - t) + ((bottom >> shift) & 0xFF) * t);
        };
        const double rim =
            d > radius - 1.5 || x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 0.55 : 1.0;
        const int alpha = d > radius - 1 ? static_cast<int>(255 * (radius - d)) : 255;
        return Argb(alpha, static_cast<int>(mix(16) * rim), static_cast<int>(mix(8) * rim),
                    static_cast<int>(mix(0) * rim));
    });
}

// The main style's files: buttons.def (ASSIGN=OK, a 120 x 28 size match, an edit box
// of 160 x 24) with its pictures, and the scroll-bar pictures of folder.
inline void WriteScrollPictures(const std::string& folder) {
    WriteTga(folder + "scrolltex", 16, 64, [](int x, int y) {
        const int shade = 150 + ((y / 4) % 2) * 30 - std::abs(x - 8) * 6;
        return Argb(255, shade - 40, shade - 20, shade + 20);
    });
    WritePlate(folder + "scroll_top", 16, 10, 0xFFC0D0FF, 0xFF6070A0, 4);
    WritePlate(folder + "scroll_bottom", 16, 10, 0xFF6070A0, 0xFF303850, 4);
}

inline void WriteMainStyle() {
    WritePlate("images/stylemain/okbtn", 128, 36, 0xFF705838, 0xFF382818, 10);
    WritePlate("images/stylemain/okover", 128, 36, 0xFFF0D080, 0xFFA07020, 10);
    WritePlate("images/stylemain/okdown", 128, 36, 0xFF403020, 0xFF201810, 10);
    WritePlate("images/stylemain/plain", 120, 28, 0xFF506070, 0xFF283038, 8);
    WritePlate("images/stylemain/plainover", 120, 28, 0xFF8090A0, 0xFF405060, 8);
    WritePlate("images/stylemain/plainoff", 120, 28, 0xFF606060, 0xFF404040, 8);
    WritePlate("images/stylemain/inpbox", 168, 32, 0xFF202830, 0xFF101418, 6);
    WriteScrollPictures("images/stylemain/");
    WriteText(TempDir() / "user/images/stylemain/buttons.def",
              "# the test's main style\n"
              "BEGIN\n"
              "  assign = OK\n"
              "  offsetx = 4\n  offsety = 4\n"
              "  opacity = 200\n  timeup = 100\n  timedown = 50\n"
              "  image = okbtn\n  imageover = okover\n  imagedown = okdown,LOW\n"
              "  color = $FF604020\n  colorover = $FF7F7F60\n  shadow = $80000000\n"
              "END\n"
              "BEGIN\n"
              "  width = 120\n  height = 28\n"
              "  opacity = 255\n  timeup = 1\n  timedown = 1\n"
              "  image = plain\n  imageover = plainover\n  imagedisabled = plainoff\n"
              "  color = $FF6F6F6F\n  colordisabled = $FF404040\n"
              "END\n"
              "BEGIN\n"
              "  width = 160\n  height = 24\n"
              "  offsetx = 4\n  offsety = 4\n  image = inpbox\n"
              "END\n");
}

inline void WriteMenuStyle() {
    WritePlate("images/styleMenu/firstbtn", 200, 140, 0xFF504070, 0xFF281838, 14);
    WritePlate("images/styleMenu/btn", 180, 64, 0xFF504070, 0xFF281838, 12);
    WritePlate("images/styleMenu/lastbtn", 182, 66, 0xFF604878, 0xFF201030, 12);
    WriteTga("images/styleMenu/highlight", 180, 50, [](int x, int y) {
        const double dx = (x - 90) / 90.0, dy = (y - 25) / 25.0;
        const double v = std::max(0.0, 1 - dx * dx - dy * dy);
        return Argb(static_cast<int>(200 * v), 255, 230, 160);
    });
}

// A painter font from the build's generated fonts; 0 when it cannot be made.
inline int LoadTestFont(TDXPainter8& painter, const char* name = "vyrean16") {
    const std::vector<std::uint8_t> bytes = ReadBytes(BuildPath(std::string("data/fonts/") + name + ".fnt"));
    const int soft = LoadSoftFontBytes(bytes, name);
    return soft != 0 ? painter.Fonts().PrepareFont(soft) : 0;
}

} // namespace dm::test
