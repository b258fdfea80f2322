// duelmoor-cardsheet: paints every card of the catalogue as the game paints it
// (picture, frame, cost, attack and life) with its name beneath, on the OpenGL
// device without a display, and writes the contact sheet as one PNG (a developer's
// overview of the painted cards). The sheet is larger than the frame, so it is
// painted in frame-sized tiles. Relies on card painting, the painter and the GL
// device, the game's fonts and card pictures in a data root, and cairo (PNG).
//
//   duelmoor-cardsheet DATA_ROOT SHEET.png
#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "platform/GLDevice.h"
#include "platform/ProgramUsage.h"
#include "screens/CardPaint.h"

#include <cairo.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace dm;

constexpr int kColumns = 16, kCellWidth = 112, kCellHeight = 146, kMargin = 8;
constexpr std::uint32_t kBackground = 0xFF1C2230, kNameColour = 0xFFD8D0C0;

// A card's name without its translation markers, in one line or, when too wide for
// its cell, in two split at the blank nearest the middle.
std::vector<std::string> NameLines(TDXPainter8& painter, std::string_view marked) {
    std::string name;
    for (const char c : marked)
        if (c != '^') name += c;
    if (painter.TextWidth(name, kFont14) <= kCellWidth - 6) return {name};
    std::size_t split = std::string::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto distance = [&](std::size_t at) {
            return at > name.size() / 2 ? at - name.size() / 2 : name.size() / 2 - at;
        };
        if (name[i] == ' ' && (split == std::string::npos || distance(i) < distance(split))) split = i;
    }
    if (split == std::string::npos) return {name};
    return {name.substr(0, split), name.substr(split + 1)};
}

// Paints the card of index i (0..223) in its cell of the sheet.
void PaintCell(TDXPainter8& painter, TCardPainter& cards, int i) {
    const CardId id = static_cast<CardId>(i + 1);
    const TCardInfo& card = CardInfo(id);
    const int x = kMargin + (i % kColumns) * kCellWidth + 14, y = kMargin + (i / kColumns) * kCellHeight + 16;
    cards.PaintCard(id, x, y, -1, 0, 255, 0, card.life, card.attack, card.cost);
    painter.SetFont(kFont14);
    int lineY = y + 100;
    for (const std::string& line : NameLines(painter, card.name)) {
        painter.TextOut(x + 42, lineY, kNameColour, line, taCentre);
        lineY += painter.FontHeight();
    }
}

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint32_t>& argb, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) row[x] = argb[static_cast<std::size_t>(y) * width + x] | 0xFF000000u;
    }
    cairo_surface_mark_dirty(surface);
    std::vector<std::uint8_t> png;
    const auto append = [](void* closure, const unsigned char* bytes, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), bytes, bytes + length);
        return CAIRO_STATUS_SUCCESS;
    };
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, append, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot encode the sheet as PNG");
    return png;
}

std::vector<std::uint8_t> PaintSheet() {
    const std::unique_ptr<TGLContext> context = TGLContext::CreateHeadless();
    TGLDevice device(*context);
    TDxTextureMan manager(device, 256ll << 20);
    SetTextureMan(&manager);
    std::vector<std::uint8_t> png;
    {
        TDXPainter8 painter(device, manager);
        if (LoadGameFonts(painter.Fonts()) != 6) throw std::runtime_error("the game's fonts did not load");
        TCardPainter cards(painter, ChooseFormatClasses(device.Caps()));
        cards.LoadCardPictures();
        const int rows = (kCardCount + kColumns - 1) / kColumns;
        const int width = 2 * kMargin + kColumns * kCellWidth, height = 2 * kMargin + rows * kCellHeight;
        std::vector<std::uint32_t> sheet(static_cast<std::size_t>(width) * height);
        for (int top = 0; top < height; top += kFrameHeight) {
            for (int left = 0; left < width; left += kFrameWidth) {
                painter.drawOffsetX = -left;
                painter.drawOffsetY = -top;
                painter.BeginPaint(nullptr);
                painter.Clear(kBackground);
                for (int i = 0; i < kCardCount; ++i) PaintCell(painter, cards, i);
                painter.EndPaint();
                const TArgbPicture tile = device.ReadTarget();
                for (int y = top; y < std::min(height, top + kFrameHeight); ++y)
                    for (int x = left; x < std::min(width, left + kFrameWidth); ++x)
                        sheet[static_cast<std::size_t>(y) * width + x] = tile.At(x - left, y - top);
            }
        }
        png = EncodePng(sheet, width, height);
    }
    SetTextureMan(nullptr);
    return png;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: duelmoor-cardsheet DATA_ROOT SHEET.png";
    if (HelpRequested(argc, argv)) return ShowHelp(kUsage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args)
        if (LooksLikeOption(arg))
            return ShowUsageError("duelmoor-cardsheet", "unknown argument " + arg, kUsage);
    if (args.size() != 2) return ShowUsageError("duelmoor-cardsheet", "expected two arguments", kUsage);
    try {
        // Only read from the data root: nothing is written there.
        SetRoots({args[0], args[0]});
        WriteFileAtomic(args[1], PaintSheet());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelmoor-cardsheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
