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

// Every scene frame is cleared to this colour first, so tests can tell untouched pixels from drawn
// ones.
constexpr std::uint32_t kBackground = 0xFF203040;
// Only this top-left area of the frame is compared with the reference pictures.
constexpr int kSceneWidth = 320, kSceneHeight = 240;

class PainterFixture {
public:
    // Each fixture owns a headless 640 x 480 context, its device, a texture manager sized 64 <<
    // 20, and a painter over both. The members are built in the order they are declared.
    PainterFixture()
        : context(TGLContext::CreateHeadless(640, 480)), device(*context), manager(device, 64ll << 20),
          painter(device, manager) {
        // The card has a one-texel white rim, so a shifted or clipped edge shows in the picture.
        card = MakeImage(64, 48, [](int x, int y) {
            if (x == 0 || y == 0 || x == 63 || y == 47) return 0xFFFFFFFFu;
            return 0xFF000080u | static_cast<std::uint32_t>(x * 4) << 16 |
                   static_cast<std::uint32_t>(y * 5) << 8;
        });
        sprite = MakeImage(32, 32, [](int x, int y) {
            // Alpha falls off with the distance from the centre, reaching 0 at a radius of 16
            // texels, so the corners are fully transparent.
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
        // Frees the three shared images before the manager and device are destroyed.
        for (TDxManagedTexture* image : {card, sprite, sheet}) manager.FreeImage(image);
    }

    template <class F>
    TDxManagedTexture* MakeImage(int width, int height, F texel, std::uint32_t flags = 0) {
        TDxManagedTexture* image = manager.AllocImage(width, height, "test", flags, pfARGB, 256, 256);
        // Texels can be written only between Lock and Unlock; Unlock comes last, after every row
        // is filled.
        image->Lock();
        const TRawImage raw = image->GetRawImage();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) WritePixel(pfARGB, raw.Row(y), x, UnpackArgb(texel(x, y)));
        image->Unlock();
        return image;
    }
    // A frame cleared to the background with the painter between BeginPaint and EndPaint.
    TArgbPicture Draw(const std::function<void(TDXPainter8&)>& scene) {
        // Drawing happens between BeginPaint and EndPaint, and the frame is read back only after
        // EndPaint.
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
    // The gradient backdrop lets every blend mode be seen against dark and light destinations
    // alike.
    p.ShadedRect(0, 0, 319, 239, 0xFF000000, 0xFFFFFFFF, false);
    const int modes[] = {0, 1, 2, 3, 6};
    const std::uint32_t colours[] = {0xFF808080, 0xFFFFFFFF, 0x80808080, 0xFF4080C0};
    for (int m = 0; m < 5; ++m) {
        p.SetMode(modes[m]);
        for (int c = 0; c < 4; ++c) {
            p.DrawImage(4 + c * 78, 4 + m * 46, *f.sprite, colours[c]);
            // Masking with 0x80FFFFFF keeps only the top bit of alpha, so both opaque and half
            // colours draw the card at alpha 0x80.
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
    // The sheet is drawn with the other texture mode, then mode 1 is set again at the end.
    p.DrawScaled(200, 70, 216, 118, *f.sheet, 0xFF808080);
    // The texture coordinates pick an inner part of the card, from u 0.25 to 0.75.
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
    // The clip areas nest, and each RestoreClipping pops one of them.
    p.SetClipping({20, 20, 300, 220});
    p.FillRect(0, 0, 319, 239, 0xFF404040);
    p.SetClipping({40, 40, 150, 120});
    p.DrawScaled(0, 0, 200, 160, *f.card, 0xFF808080);
    p.RestoreClipping();
    p.drawOffsetX = 150, p.drawOffsetY = 100;
    // A changed drawOffset takes effect only at BeginPaint. Clip rectangles and coordinates after
    // this call are relative to (150, 100).
    p.BeginPaint(nullptr); // latches the new offset
    p.SetClipping({0, 0, 100, 80});
    p.DrawImage(60, 50, *f.card, 0xFF808080); // clipped at the right and bottom
    p.Rect(-10, -10, 20, 20, 0xFFFF00FF);     // clipped at the top left
    p.RestoreClipping();
    p.drawOffsetX = p.drawOffsetY = 0;
    p.BeginPaint(nullptr);
    // The clip here is the first one, which ends at 300, 220, so nothing of this rectangle shows.
    p.FillRect(400, 400, 500, 500, 0xFFFFFFFF); // wholly outside: nothing
    p.RestoreClipping();
}

void RenderTargets(PainterFixture& f, TDXPainter8& p) {
    TDxManagedTexture* target =
        f.manager.AllocImage(64, 64, "target", afRenderTarget | afOwnTexture, pfARGB, -1, -1);
    p.PushRenderTarget();
    p.SetTargetToTexture(target);
    // The target is cleared to fully transparent, so its untouched pixels blend away when it is
    // drawn back onto the frame.
    p.Clear(0x00000000);
    p.FillRect(0, 0, 31, 31, 0xFFFF0000);
    p.FillRect(32, 32, 63, 63, 0x800000FF);
    p.DrawImage(16, 16, *f.sprite, 0xFF808080);
    // Drawing goes back to the frame, so the target texture can be sampled from here on.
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
    // The second layer samples the sheet with scale factors of 2, over the card.
    TTextureLayer base{f.card}, swirl{f.sheet, 2, 0, 0, 2, 0, 0};
    p.SetLayerOps(1, TStageOp::Modulate2X, TStageOp::Modulate);
    p.DrawLayered(10, 160, 137, 231, 0xFF808080, base, &swirl, nullptr);
    TTextureLayer plain{f.card};
    // With no second layer, DrawLayered must behave like a plain image draw.
    p.DrawLayered(160, 160, 223, 207, 0xFF808080, plain, nullptr, nullptr);
    f.manager.FreeImage(target);
}

void ParticlesAndBands(PainterFixture& f, TDXPainter8& p) {
    std::vector<TParticle> particles;
    for (int i = 0; i < 16; ++i) {
        // Column i % 4 goes in the low byte and row i / 4 in the next byte up, with bit 24 set for
        // particle 5 alone.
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
    // The font comes from the build folder's data. An ASSERT failure returns from this function
    // and ends the scene early.
    const std::vector<std::uint8_t> bytes = ReadBytes(BuildPath("data/fonts/vyrean16.fnt"));
    const int soft = LoadSoftFontBytes(bytes, "vyrean16");
    ASSERT_NE(soft, 0);
    // The loaded soft font is turned into a device font; its texture is freed when the scene ends.
    const int font = p.Fonts().PrepareFont(soft);
    ASSERT_NE(font, 0);
    p.SetFont(font);
    p.TextOut(10, 10, 0xFFFFFFFF, "The quick brown fox");
    p.TextOut(310, 40, 0xFFFFD040, "right aligned", taRight);
    p.TextOut(160, 70, 0xFF80FF80, "centred, spaced", taCentre, 2);
    // The flag is reset straight after the one line drawn with it, so the other lines keep the
    // usual colour handling.
    p.textColourFlag = true;
    p.TextOut(10, 100, 0xFF808080, "unhalved colour");
    p.textColourFlag = false;
    // The effect set in slot 0 applies only to TextOutEx.
    p.textEffects[0] = {true, 1.0f, 2, 2, 0xFFFF4000, 0, 0, 2.0f};
    p.TextOutEx(20, 140, 0xFFFFFFFF, "Glowing words");
    // Only the part of the text left of x 100 may show.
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

void PrintTo(const TScene& scene, std::ostream* out) {
    *out << scene.name;
}

class PainterScenes : public ::testing::TestWithParam<TScene> {};

TEST_P(PainterScenes, MatchReferencePicture) {
    PainterFixture f;
    // Each scene gets its own fixture, so no painter state carries over from one scene to the
    // next.
    const TArgbPicture frame = f.Draw([&](TDXPainter8& p) { GetParam().draw(f, p); });
    EXPECT_EQ(CompareWithGolden(GetParam().name, Crop(frame, 0, 0, kSceneWidth, kSceneHeight)), "");
}

// The scene names become the test names and also the names of the reference files.
INSTANTIATE_TEST_SUITE_P(Golden, PainterScenes, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pixel rules ----

struct TCoverageCase {
    const char* what;
    std::function<void(PainterFixture&, TDXPainter8&)> draw;
    std::function<bool(int x, int y)> covered;
};

// Both corners are inclusive.
bool InBox(int x, int y, int x1, int y1, int x2, int y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}
bool OnOutline(int x, int y, int x1, int y1, int x2, int y2) {
    return InBox(x, y, x1, y1, x2, y2) && (x == x1 || x == x2 || y == y1 || y == y2);
}

// Each case clears to black and draws in opaque white, so a pixel counts as covered exactly when
// it is no longer black. All 128 x 128 pixels are checked against the expected set.
TEST(PainterPixels, ShapesCoverExactlyTheirPixels) {
    const TCoverageCase cases[] = {
        {"FillRect covers both corners", [](auto&, auto& p) { p.FillRect(10, 10, 20, 15, 0xFFFFFFFF); },
         [](int x, int y) { return InBox(x, y, 10, 10, 20, 15); }},
        {"DrawImage covers x..x+w-1", [](auto& f, auto& p) { p.DrawImage(30, 40, *f.card, 0xFFFFFFFF); },
         [](int x, int y) { return InBox(x, y, 30, 40, 93, 87); }},
        {"Rect closes its corners", [](auto&, auto& p) { p.Rect(5, 5, 12, 9, 0xFFFFFFFF); },
         [](int x, int y) { return OnOutline(x, y, 5, 5, 12, 9); }},
        {"BevelFrame rings", [](auto&, auto& p) { p.BevelFrame(40, 5, 60, 20, 2, 0xFFFFFFFF, 0xFFFFFFFF); },
         [](int x, int y) { return OnOutline(x, y, 40, 5, 60, 20) || OnOutline(x, y, 41, 6, 59, 19); }},
        {"vertical line has both ends", [](auto&, auto& p) { p.DrawLine(3, 50, 3, 60, 0xFFFFFFFF); },
         [](int x, int y) { return x == 3 && y >= 50 && y <= 60; }},
        {"reversed horizontal line", [](auto&, auto& p) { p.DrawLine(20, 70, 10, 70, 0xFFFFFFFF); },
         [](int x, int y) { return y == 70 && x >= 10 && x <= 20; }},
        {"DrawScaled covers x1..x2-1",
         [](auto& f, auto& p) { p.DrawScaled(100, 100, 110, 105, *f.card, 0xFFFFFFFF); },
         [](int x, int y) { return InBox(x, y, 100, 100, 109, 104); }},
        {"clip cuts a partly visible rectangle",
         [](auto&, auto& p) {
             // The clip's right and bottom edges are exclusive, so the rectangle from 10 to 20
             // keeps x 10..14 and y 10..11.
             p.SetClipping({0, 0, 15, 12});
             p.FillRect(10, 10, 20, 15, 0xFFFFFFFF);
             p.RestoreClipping();
         },
         [](int x, int y) { return InBox(x, y, 10, 10, 14, 11); }},
    };
    PainterFixture f;
    for (const TCoverageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TArgbPicture frame = f.Draw([&](TDXPainter8& p) {
            p.Clear(0xFF000000);
            c.draw(f, p);
        });
        int wrong = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if ((frame.At(x, y) != 0xFF000000) != c.covered(x, y)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    // A diagonal line draws its first and its last pixel.
    const TArgbPicture frame = f.Draw([](TDXPainter8& p) { p.DrawLine(0, 70, 10, 75, 0xFFFFFFFF); });
    EXPECT_EQ(frame.At(0, 70), 0xFFFFFFFFu);
    EXPECT_EQ(frame.At(10, 75), 0xFFFFFFFFu);
    EXPECT_EQ(frame.At(11, 75), kBackground);
}

std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

TEST(PainterPixels, BlendingModesCombineSourceAndDestination) {
    const TColor8 dst{60, 120, 200, 255};
    const TColor8 src{100, 200, 30, 96};
    // Mode 1 blends by source alpha, with rounding. For blue: (100*96 + 60*159 + 127)/255 = 75.
    const auto mix = [](int s, int d, int sa) { return Clamp((s * sa + d * (255 - sa) + 127) / 255); };
    // Add puts the alpha-weighted source onto the destination. For blue, (100*96 + 127)/255 = 38,
    // plus 60, gives 98.
    const auto add = [](int s, int d, int sa) { return Clamp((s * sa + 127) / 255 + d); };
    // Subtract takes the destination from the weighted source, clamping at 0. For blue, 38 - 60
    // gives 0.
    const auto sub = [](int s, int d, int sa) { return Clamp((s * sa + 127) / 255 - d); };
    const struct {
        int mode;
        std::function<std::uint8_t(int, int, int)> channel;
    } cases[] = {
        {0, [](int s, int, int) { return Clamp(s); }}, {1, mix}, {2, add}, {3, sub},
        {6, [](int s, int, int) { return Clamp(s); }},
    };
    PainterFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const TArgbPicture frame = f.Draw([&](TDXPainter8& p) {
            // The destination is copied in first with mode 6, so only the second fill blends.
            p.SetMode(6);
            p.FillRect(0, 0, 9, 9, PackArgb(dst));
            p.SetMode(c.mode);
            p.FillRect(0, 0, 9, 9, PackArgb(src));
            p.SetMode(1);
        });
        const TColor8 got = UnpackArgb(frame.At(5, 5));
        EXPECT_NEAR(got.r, c.channel(src.r, dst.r, src.a), 1);
        EXPECT_NEAR(got.g, c.channel(src.g, dst.g, src.a), 1);
        EXPECT_NEAR(got.b, c.channel(src.b, dst.b, src.a), 1);
    }
}

TEST(PainterPixels, ColourMaskWritesOnlyTheChosenChannels) {
    PainterFixture f;
    const TArgbPicture frame = f.Draw([](TDXPainter8& p) {
        p.SetMode(6);
        p.FillRect(0, 0, 9, 9, 0xFF102030);
        p.SetMask(false, true);
        p.FillRect(0, 0, 4, 9, 0x40FFFFFF);
        p.ResetMask();
        p.SetMask(true, false);
        p.FillRect(5, 0, 9, 9, 0x40A0B0C0);
        p.ResetMask();
        p.SetMode(1);
    });
    // The first mask left the colour and wrote only the new alpha of 0x40, since mode 6 copies
    // unblended.
    EXPECT_EQ(frame.At(2, 2), 0x40102030u);
    // The second mask wrote the colour but kept the opaque alpha already there.
    EXPECT_EQ(frame.At(7, 2), 0xFFA0B0C0u);
}

TEST(PainterState, StacksAndRefusedModes) {
    PainterFixture f;
    TDXPainter8& p = f.painter;
    // Of the 20 pushes, only those for i = 0..14 are kept, so the top clip is the one for i = 14.
    for (int i = 0; i < 20; ++i) p.SetClipping({i, i, 1000 - i, 700 - i});
    EXPECT_EQ(p.GetClipping(), (TRectI{14, 14, 986, 686})) << "the 16th and later SetClipping are ignored";
    for (int i = 0; i < 14; ++i) p.RestoreClipping();
    EXPECT_EQ(p.GetClipping(), (TRectI{0, 0, 1000, 700}));
    p.RestoreClipping();
    p.RestoreClipping(); // ignored at depth 0
    // Below all pushed clips lies the full 1024 x 768 frame, and further restores leave it in
    // place.
    EXPECT_EQ(p.GetClipping(), (TRectI{0, 0, 1024, 768}));

    // Modes 4 and 5 and texture mode 4 are refused with an EError.
    EXPECT_THROW(p.SetMode(4), EError);
    EXPECT_THROW(p.SetMode(5), EError);
    EXPECT_THROW(p.SetTexMode(4), EError);
    // The mask stack starts with one entry already in it, so only kMaskStackDepth - 1 more fit
    // before SetMask throws.
    for (int i = 0; i < kMaskStackDepth - 1; ++i) p.SetMask(true, true);
    EXPECT_THROW(p.SetMask(true, true), EError) << "at most 15 nested masks";
    EXPECT_THROW(p.PopRenderTarget(), EError);
    for (int i = 0; i < kTargetStackDepth; ++i) p.PushRenderTarget();
    EXPECT_THROW(p.PushRenderTarget(), EError);
    // A bevel width of 4 is refused.
    EXPECT_THROW(p.BevelFrame(0, 0, 9, 9, 4, 0, 0), EError);
}

TEST(PainterState, PoppedTargetBringsBackClipAndOffset) {
    PainterFixture f;
    TDXPainter8& p = f.painter;
    TDxManagedTexture* target =
        f.manager.AllocImage(32, 32, "rt", afRenderTarget | afOwnTexture, pfARGB, -1, -1);
    p.SetClipping({10, 10, 50, 50});
    p.PushRenderTarget();
    p.SetTargetToTexture(target);
    // A new texture target resets the clip to that texture's full size.
    EXPECT_EQ(p.GetClipping(), (TRectI{0, 0, 32, 32}));
    p.PopRenderTarget();
    EXPECT_EQ(p.GetClipping(), (TRectI{10, 10, 50, 50}));
    // After the pop, the current target is nullptr, which is the frame itself.
    EXPECT_EQ(p.CurrentTarget(), nullptr);
    f.manager.FreeImage(target);
}

TEST(PainterDevice, ErrorTexts) {
    EXPECT_EQ(DeviceErrorText(kDeviceOk), "No error occurred.");
    EXPECT_EQ(DeviceErrorText(kDeviceLost),
              "The device is lost and cannot be restored at the current time, so rendering is not possible.");
    // Unknown codes get a fixed fallback text.
    EXPECT_EQ(DeviceErrorText(12345), "Unrecognized Error");
    EXPECT_EQ(DeviceErrorMessage("Create VB partbuf", kDeviceOutOfMemory),
              "Create VB partbuf DX method returned error: Direct3D could not allocate sufficient memory to "
              "complete the call.");
}

TEST(PainterDevice, EverythingComesBackAfterALostDevice) {
    PainterFixture f;
    const auto scene = [&](TDXPainter8& p) {
        p.DrawImage(10, 10, *f.card, 0xFF808080);
        p.DrawScaled(100, 10, 200, 90, *f.sheet, 0xFF808080);
    };
    // The reference picture is taken before the loss, and the redraw must match it pixel for
    // pixel.
    const TArgbPicture before = f.Draw(scene);
    f.device.SimulateLoss();
    EXPECT_TRUE(f.device.Lost());
    // While the device is lost, Present does nothing and returns false.
    EXPECT_FALSE(f.device.Present({0, 0, 640, 480}));
    // What the game object does on a lost device: release, reset, redraw.
    f.manager.ReleaseAll();
    f.device.Reset();
    f.painter.Reset();
    const TArgbPicture after = f.Draw(scene);
    EXPECT_EQ(after.pixels, before.pixels);
}

TEST(PainterDevice, PresentScalesTheFrameIntoTheRenderRectangle) {
    PainterFixture f;
    f.Draw([](TDXPainter8& p) {
        // The left half of the 1024 x 768 frame is red and the right half blue.
        p.FillRect(0, 0, 511, 767, 0xFFFF0000);
        p.FillRect(512, 0, 1023, 767, 0xFF0000FF);
    });
    // The rectangle is given as left, top, right, bottom; the frame is scaled to 640 x 360 between
    // rows 60 and 420.
    ASSERT_TRUE(f.device.Present({0, 60, 640, 420})); // 640 x 360 in a 640 x 480 window
    const TArgbPicture window = f.device.ReadWindow();
    EXPECT_EQ(window.At(100, 30), 0xFF000000u) << "black above the picture";
    // Window x 100 maps to frame x 160, inside the red half; window x 500 maps to frame x 800,
    // inside the blue half.
    EXPECT_EQ(window.At(100, 200), 0xFFFF0000u);
    EXPECT_EQ(window.At(500, 419), 0xFF0000FFu);
    // Row 420 is the rectangle's exclusive bottom edge, so it is already black.
    EXPECT_EQ(window.At(500, 420), 0xFF000000u) << "black below the picture";
}

TEST(PainterDevice, PresentAtFullSizeShowsTheFramePixelForPixel) {
    PainterFixture f;
    const TArgbPicture frame = f.Draw([&](TDXPainter8& p) {
        p.DrawImage(5, 7, *f.card, 0xFF808080);
        p.DrawImage(700, 600, *f.sheet, 0xFF808080);
        p.FillRect(1020, 760, 1023, 767, 0xFFFFFF00);
    });
    ASSERT_TRUE(f.device.Present({0, 0, 640, 480})); // leaves a scaled picture behind
    // Resizing the window to the frame size lets the second Present map one frame pixel to one
    // window pixel. It must overwrite everything the scaled Present left.
    f.context->Resize(kFrameWidth, kFrameHeight);
    ASSERT_TRUE(f.device.Present({0, 0, kFrameWidth, kFrameHeight}));
    EXPECT_TRUE(f.device.ReadWindow().pixels == frame.pixels);
}

TEST(PainterDevice, ImagesOfOneTextureAndStateShareADrawCall) {
    PainterFixture f;
    f.Draw([&](TDXPainter8& p) {
        for (int i = 0; i < 60; ++i) p.DrawImage(i * 10, (i % 6) * 40, *f.card, 0xFF808080);
        // The second run alternates between the card and the sprite, which would break a batch
        // unless both sit in one texture.
        for (int i = 0; i < 60; ++i) p.DrawImage(i * 10, 300, i % 2 ? *f.card : *f.sprite, 0xFF808080);
    });
    f.device.Present({0, 0, 640, 480});
    // The clear, then both runs: every image here lies in the same atlas.
    EXPECT_LE(f.device.LastFrameDrawCalls(), 2);
}

} // namespace
} // namespace dm::test
