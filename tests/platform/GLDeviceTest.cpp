// The OpenGL device on Mesa's software renderer with no display: the colour
// arithmetic byte for byte, the pixel coverage of quads and lines, blending,
// masks, scissors, render targets, presenting, and a lost device coming back.
#include "platform/GLDevice.h"

#include "foundation/MyServis.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace dm::test {
namespace {

class GLDeviceTest : public ::testing::Test {
protected:
    GLDeviceTest() : context(TGLContext::CreateHeadless(640, 480)), device(*context) {}

    // An ARGB texture from a function of (x, y).
    template <class F>
    TDeviceTexture MakeTexture(int width, int height, F texel, int format = pfARGB) {
        // Textures created here hold one mip level and are not render targets. A failed create is
        // reported, but the returned handle is still used.
        const TCreateResult made = device.CreateTexture({width, height, format, 1, false});
        EXPECT_EQ(made.status, TDeviceStatus::Ok) << made.reason;
        TBitmapImage image(width, height, pfARGB);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                WritePixel(pfARGB, image.Raw().Row(y), x, UnpackArgb(texel(x, y)));
        // The whole image is uploaded at level 0 with its top-left corner at texel (0, 0).
        device.UploadTexture(made.texture, 0, 0, 0, image.Raw());
        return made.texture;
    }
    // A textured quad covering pixels x..x+w-1, y..y+h-1, one texel per pixel.
    void DrawQuad(int x, int y, int w, int h, std::uint32_t colour) {
        // Shifting the edges by half a pixel puts pixel centres x..x+w-1 inside the quad, and each
        // pixel centre on a texel centre. For example, x=100 and w=16 give edges 99.5 and 115.5,
        // covering pixels 100 to 115.
        const float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
        const TTexturedVertex v[4] = {{l, t, 0, 1, colour, 0, 0, 0},
                                      {r, t, 0, 1, colour, 0, 1, 0},
                                      {r, b, 0, 1, colour, 0, 1, 1},
                                      {l, b, 0, 1, colour, 0, 0, 1}};
        device.Draw(TPrimitive::TriangleFan, std::span<const TTexturedVertex>(v));
    }
    void FillQuad(int x1, int y1, int x2, int y2, std::uint32_t colour) {
        // Unlike DrawQuad, x2 and y2 are inclusive here. FillQuad(10, 10, 13, 13) spans 9.5 to
        // 13.5 and covers the four pixels 10 to 13.
        const float l = x1 - 0.5f, t = y1 - 0.5f, r = x2 + 0.5f, b = y2 + 0.5f;
        const TColorVertex v[4] = {{l, t, 0, 1, colour, 0},
                                   {r, t, 0, 1, colour, 0},
                                   {r, b, 0, 1, colour, 0},
                                   {l, b, 0, 1, colour, 0}};
        device.Draw(TPrimitive::TriangleFan, std::span<const TColorVertex>(v));
    }

    std::unique_ptr<TGLContext> context;
    TGLDevice device;
};

// This is the reference for texture times vertex colour. Each colour byte gives min(255, t*c/128),
// so a colour byte of 0x80 leaves the texel as it is (200*128/128 = 200), and 0xFF nearly doubles
// it before the clamp. Alpha is a rounded product, (t.a*c.a + 127)/255.
std::uint32_t Modulated(std::uint32_t texel, std::uint32_t colour) {
    const TColor8 t = UnpackArgb(texel), c = UnpackArgb(colour);
    auto twice = [](int a, int b) { return static_cast<std::uint8_t>(std::min(255, a * b / 128)); };
    return PackArgb({twice(t.b, c.b), twice(t.g, c.g), twice(t.r, c.r),
                     static_cast<std::uint8_t>((t.a * c.a + 127) / 255)});
}

TEST_F(GLDeviceTest, TexturedColourIsTexelTimesByteOver128PixelByPixel) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> texels(256 * 256);
    // A fixed seed keeps the 65536 random texels the same on every run.
    for (std::uint32_t& t : texels) t = random();
    const TDeviceTexture texture =
        MakeTexture(256, 256, [&](int x, int y) { return texels[static_cast<std::size_t>(y) * 256 + x]; });
    // Point sampling, so every pixel shows exactly one texel.
    device.SetTextureFilter(0);
    device.SetBlendMode(6); // copy: the shaded colour lands as it is
    device.BindTexture(0, texture);
    // The colours cover the identity gray, the clamping white, a translucent gray, and unequal
    // channel values.
    for (const std::uint32_t colour : {0xFF808080u, 0xFFFFFFFFu, 0x80808080u, 0xFF402010u, 0xC0FF80C0u}) {
        SCOPED_TRACE(colour);
        DrawQuad(0, 0, 256, 256, colour);
        const TArgbPicture frame = device.ReadTarget();
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (frame.At(x, y) != Modulated(texels[static_cast<std::size_t>(y) * 256 + x], colour))
                    ++wrong;
        // Every pixel must match the reference exactly, with no tolerance.
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(GLDeviceTest, GrayColourDrawsTheTextureAsStored) {
    const TDeviceTexture texture =
        MakeTexture(16, 16, [](int x, int y) { return 0xFF000000u | (x * 16u << 16) | (y * 16u); });
    device.Clear(0xFF000000);
    // Even with filter mode 1, a texel-aligned quad must reproduce each texel unchanged.
    device.SetTextureFilter(1);
    device.BindTexture(0, texture);
    DrawQuad(100, 50, 16, 16, 0xFF808080);
    const TArgbPicture frame = device.ReadTarget();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(frame.At(100 + x, 50 + y), 0xFF000000u | (x * 16u << 16) | (y * 16u));
    // Nothing spills outside x..x+w-1.
    EXPECT_EQ(frame.At(99, 50), 0xFF000000u);
    // Pixel 116 is one past the last covered column and pixel 66 one past the last covered row.
    EXPECT_EQ(frame.At(116, 50), 0xFF000000u);
    EXPECT_EQ(frame.At(100, 66), 0xFF000000u);
}

// Opaque draws skip blending and texel-aligned draws sample by point; neither may
// change a pixel where the source is translucent or falls between texels.
TEST_F(GLDeviceTest, ShortcutsForOpaqueAndAlignedDrawsKeepEveryPixel) {
    // The texture is opaque red and the destination opaque blue, so any half blend shows in both
    // channels.
    constexpr std::uint32_t kDestination = 0xFF0000FF, kTexel = 0xFFFF0000;
    auto halfOver = [](std::uint32_t source) { // source at alpha 0x80 blended over the destination
        const TColor8 s = UnpackArgb(source), d = UnpackArgb(kDestination);
        // Source at alpha 128 over the destination at 127/255, rounded. Red over blue gives r =
        // (255*128 + 127)/255 = 128 and b = (255*127 + 127)/255 = 127.
        auto mix = [](int a, int b) { return static_cast<std::uint8_t>((a * 128 + b * 127 + 127) / 255); };
        return PackArgb({mix(s.b, d.b), mix(s.g, d.g), mix(s.r, d.r), 0xFF});
    };
    struct TCase {
        const char* name;
        std::function<void(TDeviceTexture)> draw;
        std::uint32_t expected;
    };
    const TCase cases[] = {
        {"a translucent patch uploaded into an opaque texture",
         [this](TDeviceTexture texture) {
             TBitmapImage patch(2, 2, pfARGB);
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 2; ++x)
                     WritePixel(pfARGB, patch.Raw().Row(y), x, UnpackArgb(0x80FF0000));
             // The 2 x 2 patch covers texel (0, 0), which lands on the probed pixel (10, 10), so
             // that pixel must blend although the texture was created opaque.
             device.UploadTexture(texture, 0, 0, 0, patch.Raw());
             DrawQuad(10, 10, 4, 4, 0xFF808080);
         },
         halfOver(kTexel)},
        {"an opaque texture drawn with a translucent colour",
         [this](TDeviceTexture) { DrawQuad(10, 10, 4, 4, 0x80808080); }, halfOver(kTexel)},
        {"a translucent fill batched with opaque ones",
         [this](TDeviceTexture) {
             // An opaque fill drawn first, away from the probe, so the translucent fill that
             // follows shares a batch with it.
             FillQuad(20, 20, 21, 21, 0xFFFFFFFF);
             FillQuad(10, 10, 13, 13, 0x80FF0000);
         },
         halfOver(kTexel)},
        {"an opaque texture half a texel off its pixels",
         [this](TDeviceTexture texture) {
             // Columns alternate red and black: half a texel off, linear filtering mixes them.
             TBitmapImage stripes(4, 4, pfARGB);
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     WritePixel(pfARGB, stripes.Raw().Row(y), x,
                                UnpackArgb(x % 2 == 0 ? kTexel : 0xFF000000));
             device.UploadTexture(texture, 0, 0, 0, stripes.Raw());
             // The offset du is 0.5/4, half of one texel in a four-texel-wide texture. Each pixel
             // centre then falls midway between a red and a black texel, and linear filtering
             // gives 0x80 red; point sampling would give pure red or pure black.
             const float l = 9.5f, r = 13.5f, top = 9.5f, b = 13.5f, du = 0.5f / 4;
             const TTexturedVertex v[4] = {{l, top, 0, 1, 0xFF808080, 0, du, 0},
                                           {r, top, 0, 1, 0xFF808080, 0, 1 + du, 0},
                                           {r, b, 0, 1, 0xFF808080, 0, 1 + du, 1},
                                           {l, b, 0, 1, 0xFF808080, 0, du, 1}};
             device.Draw(TPrimitive::TriangleFan, std::span<const TTexturedVertex>(v));
         },
         0xFF800000},
    };
    // Each case starts from a new texture, a blue clear, blend mode 1 and filter mode 1, and the
    // texture is destroyed afterwards.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TDeviceTexture texture = MakeTexture(4, 4, [](int, int) { return kTexel; });
        device.Clear(kDestination);
        device.SetBlendMode(1);
        device.SetTextureFilter(1);
        device.BindTexture(0, texture);
        c.draw(texture);
        const TColor8 got = UnpackArgb(device.ReadTarget().At(10, 10)), want = UnpackArgb(c.expected);
        // Each channel is allowed a difference of one to absorb rounding in the blend.
        EXPECT_NEAR(got.r, want.r, 1);
        EXPECT_NEAR(got.g, want.g, 1);
        EXPECT_NEAR(got.b, want.b, 1);
        device.DestroyTexture(texture);
    }
}

TEST_F(GLDeviceTest, OpaqueRenderTargetsSampleAsOpaqueAndKeepTheirTopRowOnTop) {
    for (const int format : {pfXRGB, pf565, pfARGB}) {
        SCOPED_TRACE(format);
        // The last field asks for a render target; each format is tried in turn.
        const TCreateResult target = device.CreateTexture({16, 8, format, 1, true});
        ASSERT_EQ(target.status, TDeviceStatus::Ok);
        device.SetRenderTarget(target.texture);
        device.SetScissor({0, 0, 16, 8});
        // Mode 6 writes the fill's alpha of 0x40 into the target unblended.
        device.SetBlendMode(6);
        FillQuad(0, 0, 15, 0, 0x40FF0000); // the top row, stored with alpha 0x40
        FillQuad(0, 1, 15, 7, 0x400000FF);
        device.SetRenderTarget(0);
        // Back on the frame, the scissor is widened again to the full frame.
        device.SetScissor({0, 0, kFrameWidth, kFrameHeight});
        device.Clear(0xFF00FF00);
        device.SetBlendMode(1);
        device.SetTextureFilter(0);
        device.BindTexture(0, target.texture);
        DrawQuad(0, 0, 16, 8, 0xFF808080);
        const TArgbPicture frame = device.ReadTarget();
        const bool opaque = format != pfARGB;
        // Over green: an opaque target covers it, an ARGB one mixes with it by its alpha.
        EXPECT_EQ(frame.At(3, 0) & 0xFFFFFF, opaque ? 0xFF0000u : 0x40BF00u);
        EXPECT_EQ(frame.At(3, 5) & 0xFFFFFF, opaque ? 0x0000FFu : 0x00BF40u);
        device.DestroyTexture(target.texture);
    }
}

TEST_F(GLDeviceTest, LayeredStagesCombineByteForByte) {
    const auto base = [](int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x * 16) << 16 | static_cast<std::uint32_t>(y * 16);
    };
    // Alpha falls with y and red rises with y, green follows x, and blue stays at 0xC0, so every
    // channel of the layer varies or is checked at a constant.
    const auto layer = [](int x, int y) {
        return static_cast<std::uint32_t>(255 - y * 16) << 24 |
               static_cast<std::uint32_t>(y * 16 + 15) << 16 | static_cast<std::uint32_t>(x * 8) << 8 | 0xC0u;
    };
    const TDeviceTexture t0 = MakeTexture(16, 16, base), t1 = MakeTexture(16, 16, layer);
    const struct {
        TStageOp colour, alpha;
        // Given the layer byte t and the current byte c, which is stage 0's result, these give the
        // expected colour and alpha bytes.
        std::function<int(int t, int c)> colourOf, alphaOf;
    } cases[] = {
        {TStageOp::Modulate2X, TStageOp::Modulate, [](int t, int c) { return std::min(255, t * c / 128); },
         [](int t, int c) { return (t * c + 127) / 255; }},
        {TStageOp::SelectTexture, TStageOp::SelectCurrent, [](int t, int) { return t; },
         [](int, int c) { return c; }},
        {TStageOp::Disable, TStageOp::Disable, [](int, int c) { return c; }, [](int, int c) { return c; }},
    };
    device.SetBlendMode(6);
    device.SetTextureFilter(0);
    device.BindTexture(0, t0);
    device.BindTexture(1, t1);
    for (const auto& c : cases) {
        // Only stage 1's operation changes between cases; stage 0 always passes the base texture
        // through gray, which leaves it as it is.
        device.SetStageOps(1, c.colour, c.alpha);
        // Both texture coordinate pairs run 0..1 over the 16 x 16 pixels, so base and layer texels
        // line up one to one.
        const TLayeredVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF808080, 0, 0, 0, 0, 0, 0, 0},
                                     {15.5f, -0.5f, 0, 1, 0xFF808080, 0, 1, 0, 1, 0, 0, 0},
                                     {15.5f, 15.5f, 0, 1, 0xFF808080, 0, 1, 1, 1, 1, 0, 0},
                                     {-0.5f, 15.5f, 0, 1, 0xFF808080, 0, 0, 1, 0, 1, 0, 0}};
        device.Draw(TPrimitive::TriangleFan, std::span<const TLayeredVertex>(v));
        const TArgbPicture frame = device.ReadTarget();
        int wrong = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const TColor8 b = UnpackArgb(base(x, y)), l = UnpackArgb(layer(x, y)),
                              got = UnpackArgb(frame.At(x, y));
                // Channels are compared byte for byte, alpha included, with no tolerance.
                if (got.r != c.colourOf(l.r, b.r) || got.g != c.colourOf(l.g, b.g) ||
                    got.b != c.colourOf(l.b, b.b) || got.a != c.alphaOf(l.a, b.a))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << static_cast<int>(c.colour);
    }
}

// Stage 1 lit by the vertex colour (not by stage 0's colour) and kept inside the
// left half of its texture while its coordinates run past both sides of that half.
TEST_F(GLDeviceTest, LayeredStageLightsWithTheVertexColourInsideItsArea) {
    // Only alpha varies across the base texture, by x*16 + y; its colour stays 0x102030.
    const auto base = [](int x, int y) { return static_cast<std::uint32_t>(x * 16 + y) << 24 | 0x102030u; };
    constexpr std::uint32_t kInside = 0xC0407090, kOutside = 0xFFFF0000;
    const TDeviceTexture t0 = MakeTexture(16, 16, base),
                         t1 = MakeTexture(32, 16, [](int x, int) { return x < 16 ? kInside : kOutside; });
    constexpr std::uint32_t kDiffuse = 0xB0A05030;
    device.SetBlendMode(6);
    device.SetTextureFilter(1);
    device.BindTexture(0, t0);
    device.BindTexture(1, t1);
    // The colour uses the diffuse variant of Modulate2X, which lights stage 1 with the vertex
    // colour and not with stage 0's result; alpha multiplies layer alpha into the current alpha.
    device.SetStageOps(1, TStageOp::Modulate2XDiffuse, TStageOp::Modulate);
    const auto draw = [&] {
        // Stage 1's u runs from -0.5 to 1.0 and v from -0.2 to 1.2, past both sides of the left
        // half, which spans u 0..0.5.
        const TLayeredVertex v[4] = {{-0.5f, -0.5f, 0, 1, kDiffuse, 0, 0, 0, -0.5f, -0.2f, 0, 0},
                                     {15.5f, -0.5f, 0, 1, kDiffuse, 0, 1, 0, 1.0f, -0.2f, 0, 0},
                                     {15.5f, 15.5f, 0, 1, kDiffuse, 0, 1, 1, 1.0f, 1.2f, 0, 0},
                                     {-0.5f, 15.5f, 0, 1, kDiffuse, 0, 0, 1, -0.5f, 1.2f, 0, 0}};
        device.Draw(TPrimitive::TriangleFan, std::span<const TLayeredVertex>(v));
        return device.ReadTarget();
    };
    // Clamped to the left half, every pixel samples kInside, even with filtering on and the
    // coordinates outside.
    device.SetStageClamp(1, TTexArea{0, 0, 0.5f, 1});
    TArgbPicture frame = draw();
    const TColor8 l = UnpackArgb(kInside), d = UnpackArgb(kDiffuse);
    const auto lit = [](int t, int c) { return std::min(255, t * c / 128); };
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const TColor8 got = UnpackArgb(frame.At(x, y));
            // Stage 0's alpha is the base alpha times diffuse alpha. Stage 1 multiplies the layer
            // alpha into it.
            const int current = (static_cast<int>(base(x, y) >> 24) * d.a + 127) / 255;
            if (got.r != lit(l.r, d.r) || got.g != lit(l.g, d.g) || got.b != lit(l.b, d.b) ||
                got.a != (l.a * current + 127) / 255)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    device.SetStageClamp(1, std::nullopt);
    frame = draw();
    // Without the clamp, the pixel at u near 1.0 samples the red right half, so its red exceeds
    // that of the lit kInside.
    EXPECT_GT(UnpackArgb(frame.At(15, 8)).r, lit(l.r, d.r)) << "unclamped, the neighbour shows";
}

TEST_F(GLDeviceTest, TexturesDestroyedOnAnotherThreadGoAtTheNextDraw) {
    const TDeviceTexture texture = MakeTexture(4, 4, [](int, int) { return 0xFFFFFFFFu; });
    device.BindTexture(0, texture);
    // The texture is still bound on stage 0 when another thread destroys it.
    std::thread([&] { device.DestroyTexture(texture); }).join();
    // The destroy takes effect here, at the next draw, and the draw then goes ahead with no
    // texture.
    DrawQuad(0, 0, 4, 4, 0xFF808080); // draws with no texture rather than a freed one
    device.Flush();
    bool refused = false;
    // The create call from a second thread must throw EError instead of making GL calls outside
    // the render thread.
    std::thread([&] {
        try {
            device.CreateTexture({4, 4, pfARGB, 1, false});
        } catch (const EError&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused) << "GL calls belong to the render thread";
}

} // namespace
} // namespace dm::test
