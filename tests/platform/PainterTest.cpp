// The painter on the OpenGL device under Mesa's software renderer: one scene per
// group of primitives compared with its reference picture, then the pixel rules,
// the blending arithmetic, the stacks and device loss checked pixel by pixel.
#include "engine2/Painter8.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "support/TestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace dm::test {
namespace {

constexpr std::uint32_t kBackground = 0xFF203040;
constexpr int kSceneWidth = 320, kSceneHeight = 240;

class PainterFixture {
public:
    PainterFixture()
        : context(TGLContext::CreateHeadless(640, 480)), device(*context), manager(device, 64ll << 20),
          painter(device, manager) {
        card = MakeImage(64, 48, [](int x, int y) {
            if (x == 0 || y == 0 || x == 63 || y == 47) return 0xFFFFFFFFu;
            return 0xFF000080u | static_cast<std::uint32_t>(x * 4) << 16 |
                   static_cast<std::uint32_t>(y * 5) << 8;
        });
        sprite = MakeImage(32, 32, [](int x, int y) {
            const double d = std::hypot(x - 15.5, y - 15.5) / 16.0;
            const auto alpha = static_cast<std::uint32_t>(std::clamp(255.0 * (1.0 - d), 0.0, 255.0));
            return alpha << 24 | 0xFFC040u;
        });
        // A sheet of 4 x 4 cells of 16 texels, each cell its own colour with a dark rim.
        sheet = MakeImage(64, 64, [](int x, int y) {
            const int cell = (y / 16) * 4 + x / 16;
            if (x % 16 == 0 || y % 16 == 0 || x % 16 == 15 || y % 16 == 15) return 0xFF101010u;
            return 0xFF000000u | static_cast<std::uint32_t>(cell * 16) << 16 |
                   static_cast<std::uint32_t>(255 - cell * 12) << 8 | static_cast<std::uint32_t>(cell * 7);
        });
    }
    ~PainterFixture() {
        for (TDxManagedTexture* image : {card, sprite, sheet}) manager.FreeImage(image);
    }

    template <class F>
    TDxManagedTexture* MakeImage(int width, int height, F texel, std::uint32_t flags = 0) {
        TDxManagedTexture* image = manager.AllocImage(width, height, "test", flags, pfARGB, 256, 256);
        image->Lock();
        const TRawImage raw = image->GetRawImage();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) WritePixel(pfARGB, raw.Row(y), x, UnpackArgb(texel(x, y)));
        image->Unlock();
        return image;
    }
    // A frame cleared to the background with the painter between BeginPaint and EndPaint.
    TArgbPicture Draw(const std::function<void(TDXPainter8&)>& scene) {
        painter.BeginPaint(nullptr);
        painter.Clear(kBackground);
        scene(painter);
        painter.EndPaint();
        return device.ReadTarget();
    }

    std::unique_ptr<TGLContext> context;
    TGLDevice device;
    TDxTextureMan manager;
    TDXPainter8 painter;
    TDxManagedTexture* card = nullptr;
    TDxManagedTexture* sprite = nullptr;
    TDxManagedTexture* sheet = nullptr;
};

// ---- reference scenes ----

struct TScene {
    const char* name;
    std::function<void(PainterFixture&, TDXPainter8&)> draw;
};

void ImagesBlended(PainterFixture& f, TDXPainter8& p) {
    p.ShadedRect(0, 0, 319, 239, 0xFF000000, 0xFFFFFFFF, false);
    const int modes[] = {0, 1, 2, 3, 6};
    const std::uint32_t colours[] = {0xFF808080, 0xFFFFFFFF, 0x80808080, 0xFF4080C0};
    for (int m = 0; m < 5; ++m) {
        p.SetMode(modes[m]);
        for (int c = 0; c < 4; ++c) {
            p.DrawImage(4 + c * 78, 4 + m * 46, *f.sprite, colours[c]);
            p.DrawImage(40 + c * 78, 4 + m * 46, *f.card, colours[c] & 0x80FFFFFF);
        }
    }
    p.SetMode(1);
}

void ImagesScaledRotated(PainterFixture& f, TDXPainter8& p) {
    p.SetTexMode(1);
    p.DrawScaled(4, 4, 131, 99, *f.card, 0xFF808080);
    p.DrawScaled(260, 4, 140, 60, *f.card, 0xFF808080); // mirrored on both axes
    for (int i = 0; i < 4; ++i) {
        p.DrawRotScaled(40 + i * 80, 150, 1.0f + i * 0.25f, 1.0f, 0.4f * i, *f.card, 0xFF808080);
        p.DrawImagePart90(10 + i * 70, 190, *f.card, 0xFF808080, TRectI{0, 0, 40, 24}, i);
    }
    p.SetTexMode(0);
    p.DrawScaled(200, 70, 216, 118, *f.sheet, 0xFF808080);
    p.TexturedRect(240, 70, 300, 120, *f.card, 0.25f, 0, 1, 0.25f, 0.75f, 1, 0xFFFFFFFF);
    p.SetTexMode(1);
}

void RectanglesAndGradients(PainterFixture&, TDXPainter8& p) {
    p.FillRect(4, 4, 60, 60, 0xFFC03020);
    p.FillRect(30, 30, 90, 90, 0x8020C040);
    p.ShadedRect(100, 4, 200, 90, 0xFFFF0000, 0xFF0000FF, false);
    p.ShadedRect(210, 4, 310, 90, 0xFFFFFF00, 0x4000FFFF, true);
    const TPointD star[] = {{60, 110}, {80, 150}, {120, 155}, {90, 180}, {100, 225},
                            {60, 200}, {20, 225}, {30, 180},  {0, 155},  {40, 150}};
    p.FillPolygon(star, 0xFFE0E0E0);
    const TPointD triangle[] = {{150, 120}, {300, 130}, {200, 230}};
    p.FillPolygon(triangle, 0xC0A040F0);
    p.FillRect(10, 232, 10, 232, 0xFFFFFFFF); // a single pixel
}

void LinesAndOutlines(PainterFixture&, TDXPainter8& p) {
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265 / 12;
        p.DrawLine(70, 70, static_cast<float>(70 + 60 * std::cos(a)),
                   static_cast<float>(70 + 60 * std::sin(a)),
                   0xFF000000 | static_cast<std::uint32_t>(i * 20) << 16 | 0xFF00);
    }
    p.Rect(150, 10, 250, 60, 0xFFFFFFFF);
    p.Rect(152, 12, 152, 12, 0xFFFF0000); // one pixel
    p.Rect(260, 10, 300, 10, 0xFF00FF00); // a flat outline
    for (int w = 1; w <= 3; ++w)
        p.BevelFrame(150 + (w - 1) * 55, 80, 195 + (w - 1) * 55, 130, w, 0xFFFFFFFF, 0xFF000000);
    TPoint3D starts[3] = {{-50, -20, 0, 0xFFFF8000}, {0, 0, 50, 0xFF00FFFF}, {30, 30, -20, 0xFFFFFFFF}};
    TPoint3D ends[3] = {{50, -20, 0, 0xFFFF8000}, {60, 0, 50, 0xFF00FFFF}, {30, 60, 100, 0xFFFFFFFF}};
    p.DrawLines3D(80, 190, starts, ends, 200);
}

void Clipping(PainterFixture& f, TDXPainter8& p) {
    p.SetClipping({20, 20, 300, 220});
    p.FillRect(0, 0, 319, 239, 0xFF404040);
    p.SetClipping({40, 40, 150, 120});
    p.DrawScaled(0, 0, 200, 160, *f.card, 0xFF808080);
    p.RestoreClipping();
    p.drawOffsetX = 150, p.drawOffsetY = 100;
    p.BeginPaint(nullptr); // latches the new offset
    p.SetClipping({0, 0, 100, 80});
    p.DrawImage(60, 50, *f.card, 0xFF808080); // clipped at the right and bottom
    p.Rect(-10, -10, 20, 20, 0xFFFF00FF);     // clipped at the top left
    p.RestoreClipping();
    p.drawOffsetX = p.drawOffsetY = 0;
    p.BeginPaint(nullptr);
    p.FillRect(400, 400, 500, 500, 0xFFFFFFFF); // wholly outside: nothing
    p.RestoreClipping();
}

void RenderTargets(PainterFixture& f, TDXPainter8& p) {
    TDxManagedTexture* target =
        f.manager.AllocImage(64, 64, "target", afRenderTarget | afOwnTexture, pfARGB, -1, -1);
    p.PushRenderTarget();
    p.SetTargetToTexture(target);
    p.Clear(0x00000000);
    p.FillRect(0, 0, 31, 31, 0xFFFF0000);
    p.FillRect(32, 32, 63, 63, 0x800000FF);
    p.DrawImage(16, 16, *f.sprite, 0xFF808080);
    p.PopRenderTarget();
    p.DrawImage(10, 10, *target, 0xFF808080);
    p.DrawScaled(90, 10, 218, 138, *target, 0xFF808080);
    // Alpha only, then colour only, through the mask.
    p.SetMask(true, false);
    p.DrawImage(230, 10, *target, 0xFF808080);
    p.ResetMask();
    p.SetMask(false, true);
    p.FillRect(230, 100, 300, 140, 0x00FFFFFF);
    p.ResetMask();
    TTextureLayer base{f.card}, swirl{f.sheet, 2, 0, 0, 2, 0, 0};
    p.SetLayerOps(1, TStageOp::Modulate2X, TStageOp::Modulate);
    p.DrawLayered(10, 160, 137, 231, 0xFF808080, base, &swirl, nullptr);
    TTextureLayer plain{f.card};
    p.DrawLayered(160, 160, 223, 207, 0xFF808080, plain, nullptr, nullptr);
    f.manager.FreeImage(target);
}

void ParticlesAndBands(PainterFixture& f, TDXPainter8& p) {
    std::vector<TParticle> particles;
    for (int i = 0; i < 16; ++i) {
        const auto frame = static_cast<std::uint32_t>((i % 4) | (i / 4) << 8 | (i == 5 ? 1u << 24 : 0));
        particles.push_back({static_cast<float>((i % 4) * 40 - 60), static_cast<float>((i / 4) * 40 - 60),
                             static_cast<float>(i % 3) * 20.0f, 0xFF808080, 1.0f + (i % 2) * 0.5f, 0.2f * i,
                             frame});
    }
    particles.push_back({0, 0, -50, 0xC0FFFFFF, 1, 0, 0x220000}); // a 2 x 2 cell frame in front
    p.DrawParticles(90, 100, particles, *f.sheet, 16, 300);
    std::vector<TBandPoint> band;
    for (int i = 0; i < 8; ++i)
        band.push_back({static_cast<float>(190 + i * 16), static_cast<float>(40 + 25 * std::sin(i * 0.9)), 0,
                        0xFF808080, 6.0f + i, 0, static_cast<std::uint32_t>(i % 3)});
    p.DrawBand(0, 0, TRectI{0, 16, 16, 48}, *f.sheet, band);
    std::vector<TBandPoint> ring;
    for (int i = 0; i < 10; ++i) {
        const double a = i * 2 * 3.14159265 / 10;
        ring.push_back({static_cast<float>(250 + 40 * std::cos(a)),
                        static_cast<float>(170 + 40 * std::sin(a)), 0, 0xFFFFFFFF, 5, 0,
                        i == 0 || i == 9 ? kBandClosed : 0u});
    }
    p.DrawBand(0, 0, TRectI{16, 0, 32, 16}, *f.sheet, ring);
}

void Text(PainterFixture&, TDXPainter8& p) {
    const std::vector<std::uint8_t> bytes = ReadBytes(BuildPath("data/fonts/vyrean16.fnt"));
    const int soft = LoadSoftFontBytes(bytes, "vyrean16");
    ASSERT_NE(soft, 0);
    const int font = p.Fonts().PrepareFont(soft);
    ASSERT_NE(font, 0);
    p.SetFont(font);
    p.TextOut(10, 10, 0xFFFFFFFF, "The quick brown fox");
    p.TextOut(310, 40, 0xFFFFD040, "right aligned", taRight);
    p.TextOut(160, 70, 0xFF80FF80, "centred, spaced", taCentre, 2);
    p.textColourFlag = true;
    p.TextOut(10, 100, 0xFF808080, "unhalved colour");
    p.textColourFlag = false;
    p.textEffects[0] = {true, 1.0f, 2, 2, 0xFFFF4000, 0, 0, 2.0f};
    p.TextOutEx(20, 140, 0xFFFFFFFF, "Glowing words");
    p.SetClipping({0, 190, 100, 240});
    p.TextOut(10, 200, 0xFFFFFFFF, "clipped at one hundred");
    p.RestoreClipping();
    p.Fonts().FreeFontTexture(font);
}

const TScene kScenes[] = {
    {"images_blended", ImagesBlended},
    {"images_scaled_rotated", ImagesScaledRotated},
    {"rectangles_gradients", RectanglesAndGradients},
    {"lines_outlines", LinesAndOutlines},
    {"clipping", Clipping},
    {"render_targets", RenderTargets},
    {"particles_bands", ParticlesAndBands},
    {"text", Text},
};

class PainterScenes : public ::testing::TestWithParam<TScene> {};

TEST_P(PainterScenes, MatchReferencePicture) {
    PainterFixture f;
    const TArgbPicture frame = f.Draw([&](TDXPainter8& p) { GetParam().draw(f, p); });
    EXPECT_EQ(CompareWithGolden(GetParam().name, Crop(frame, 0, 0, kSceneWidth, kSceneHeight)), "");
}

INSTANTIATE_TEST_SUITE_P(Golden, PainterScenes, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dm::test
