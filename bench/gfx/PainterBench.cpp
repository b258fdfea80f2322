// A duel-like frame through the painter on the OpenGL device with no display: a
// full-screen background, 40 panels (filled and outlined), 60 card pictures of 60
// different images spread over atlases, and 1,500 glyphs in 50 texts of 30
// characters. Each iteration draws, presents and waits for GL to finish; the
// counters give draw calls per frame. Run with LP_NUM_THREADS to choose Mesa's
// rasteriser threads.
#include "BenchMain.h"
#include "engine2/Painter8.h"
#include "platform/GLDevice.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace dm;

std::filesystem::path DataPath(const std::string& relative) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data" / relative;
}

template <class F>
TDxManagedTexture* MakeImage(TDxTextureMan& manager, int width, int height, std::uint32_t flags, F texel) {
    TDxManagedTexture* image = manager.AllocImage(width, height, "bench", flags, pfARGB, 512, 512);
    image->Lock();
    const TRawImage raw = image->GetRawImage();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) WritePixel(pfARGB, raw.Row(y), x, UnpackArgb(texel(x, y)));
    image->Unlock();
    return image;
}

void DuelFrame(benchmark::State& state) {
    auto context = TGLContext::CreateHeadless(1024, 768);
    TGLDevice device(*context);
    TDxTextureMan manager(device, 128ll << 20);
    TDXPainter8 painter(device, manager);
    TDxManagedTexture* background = MakeImage(manager, 1024, 768, afOwnTexture, [](int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x / 4) << 16 |
               static_cast<std::uint32_t>(y / 3) << 8 | 0x40;
    });
    std::vector<TDxManagedTexture*> cards;
    for (int i = 0; i < 60; ++i) {
        cards.push_back(MakeImage(manager, 96, 128, 0, [i](int x, int y) {
            return 0xFF000000u | static_cast<std::uint32_t>((x * 2 + i * 4) & 0xFF) << 16 |
                   static_cast<std::uint32_t>((y * 2) & 0xFF) << 8 | static_cast<std::uint32_t>(i * 4);
        }));
    }
    std::ifstream in(DataPath("fonts/vyrean16.fnt"), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int font = painter.Fonts().PrepareFont(LoadSoftFontBytes(bytes, "vyrean16"));
    if (font == 0) {
        state.SkipWithError("no font: build the dm_fonts target");
        return;
    }
    painter.SetFont(font);
    const std::string line = "Strike the foe for 3 damage!!";

    for (auto _ : state) {
        painter.BeginPaint(nullptr);
        painter.DrawImage(0, 0, *background, 0xFF808080);
        for (int i = 0; i < 40; ++i) {
            const int x = (i % 8) * 126 + 4, y = (i / 8) * 150 + 4;
            painter.FillRect(x, y, x + 118, y + 140, 0xA0202020);
            painter.Rect(x, y, x + 118, y + 140, 0xFFC0A060);
        }
        for (int i = 0; i < 60; ++i)
            painter.DrawImage((i % 10) * 100 + 8, (i / 10) * 124 + 8, *cards[static_cast<std::size_t>(i)],
                              0xFF808080);
        for (int i = 0; i < 50; ++i) painter.TextOut(10 + (i % 4) * 250, 20 + (i / 4) * 56, 0xFFFFFFFF, line);
        painter.EndPaint();
        device.Present({0, 0, 1024, 768});
        device.Finish();
    }
    state.counters["draw_calls"] = device.LastFrameDrawCalls();
    painter.Fonts().FreeFontTexture(font);
    for (TDxManagedTexture* card : cards) manager.FreeImage(card);
    manager.FreeImage(background);
}
BENCHMARK(DuelFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime() // the rasteriser works on its own threads: the calling thread is mostly waiting
    ->MinTime(3.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

DM_BENCHMARK_MAIN()
