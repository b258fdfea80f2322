// The painter: the only way anything reaches the screen. Screens, controls and
// effects draw through it in screen pixels with ARGB colours, onto the frame or a
// render-target texture. It keeps the clip, colour-mask and target stacks, adds
// the drawing offset, tests each primitive against the clip rectangle, caches
// device state, and turns every primitive into vertices for the render device
// (which gathers them into few draw calls). Textured colour is 2 x vertex x texel,
// so 0xFF808080 draws an image as stored. Filled shapes and images put their
// vertices at x1 - 0.5 .. x2 + 0.5; lines use the integer coordinates. Used on the
// render thread only. Relies on RenderDevice, DxImages8 (images), TextFonts
// (fonts and text) and Canvas (what the text code draws through).
#pragma once

#include "engine2/Canvas.h"
#include "engine2/DxImages8.h"
#include "engine2/RenderDevice.h"
#include "engine2/TextFonts.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dm {

inline constexpr int kMaxParticles = 5000;
inline constexpr int kClipStackDepth = 15;
inline constexpr int kMaskStackDepth = 16;
inline constexpr int kTargetStackDepth = 10;

#pragma pack(push, 1)
// A particle: frame bits 0-7 column, 8-15 row of the top-left cell, 16-19 width and
// 20-23 height in cells (0 means 1), bit 24 mirrors horizontally.
struct TParticle {
    float x = 0, y = 0, z = 0;
    std::uint32_t colour = 0;
    float scale = 1, angle = 0;
    std::uint32_t frame = 0;
};
struct TPoint3D {
    float x = 0, y = 0, z = 0;
    std::uint32_t colour = 0;
};
// A band point: flags bits 0-7 texture row, bit 25 ends an open strip, bit 26 marks
// the first and the last point of a closed strip.
struct TBandPoint {
    float x = 0, y = 0, z = 0;
    std::uint32_t colour = 0;
    float halfWidth = 0;
    std::uint32_t spare = 0;
    std::uint32_t flags = 0;
};
#pragma pack(pop)
static_assert(sizeof(TParticle) == 28 && sizeof(TPoint3D) == 16 && sizeof(TBandPoint) == 28);

inline constexpr std::uint32_t kBandOpenEnd = 1u << 25;
inline constexpr std::uint32_t kBandClosed = 1u << 26;

struct TPointD {
    double x = 0, y = 0;
};

// One texture layer of DrawLayered: an image and the matrix taking the rectangle's
// unit coordinates (s, t) to u = a s + c t + tx, v = b s + d t + ty. With clamp the
// layer samples only its own image, whose edge texels then repeat outward.
struct TTextureLayer {
    TDxManagedTexture* image = nullptr;
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool clamp = false;
};

// The description of a device result code; "Unrecognized Error" for unknown codes.
std::string_view DeviceErrorText(std::int32_t code);
// context + " DX method returned error: " + the code's description.
std::string DeviceErrorMessage(std::string_view context, std::int32_t code);

// Device result codes (the values the original graphics interface used).
enum : std::int32_t {
    kDeviceOk = 0,
    kDeviceFail = static_cast<std::int32_t>(0x80004005),
    kDeviceOutOfMemory = static_cast<std::int32_t>(0x8007000E),
    kDeviceInvalidArg = static_cast<std::int32_t>(0x80070057),
    kDeviceLost = static_cast<std::int32_t>(0x88760868),
    kDeviceNotReset = static_cast<std::int32_t>(0x88760869),
    kDeviceInvalidCall = static_cast<std::int32_t>(0x8876086C),
};

class TDXPainter8 : public TCanvas {
public:
    TDXPainter8(TRenderDevice& device, TDxTextureMan& manager);
    ~TDXPainter8() override;
    TDXPainter8(const TDXPainter8&) = delete;
    TDXPainter8& operator=(const TDXPainter8&) = delete;

    // Sets the painter up again after the device was reset.
    void Reset();

    // ---- frame, targets, clipping ----
    // Latches DrawOffset; the outermost call saves the target and switches to `target` (nullptr: the frame).
    void BeginPaint(TDxManagedTexture* target);
    void EndPaint();
    bool Painting() const { return painting_; }
    void ResetTarget();
    void SetTargetToTexture(TDxManagedTexture* texture);
    void PushRenderTarget();
    void PopRenderTarget();
    // Clears the whole target (there is no depth or stencil buffer to clear).
    void Clear(std::uint32_t colour, int stencil = -1, float z = -1.0f);
    void ResetClipping();
    TRectI GetClipping() const { return clip_; }
    void SetClipping(const TRectI& rect);
    void RestoreClipping();
    void OverrideClipping();
    TRectI ScreenRect() const { return screen_; }
    TDxManagedTexture* CurrentTarget() const { return target_; }

    // ---- device state ----
    void SetMode(int mode);    // 0, 1, 2, 3 or 6, else "Blending mode not supported"
    void SetTexMode(int mode); // 0..3, else "Texturing filter is not supported"
    void SetMask(bool rgb, bool alpha);
    void ResetMask();
    // Re-applies the painter's state after other code touched the device.
    void Restore();
    // How texture stage 1 or 2 combines in the next DrawLayered.
    void SetLayerOps(int stage, TStageOp colour, TStageOp alpha);

    // ---- primitives ----
    void DrawLine(float x1, float y1, float x2, float y2, std::uint32_t colour);
    void FillPolygon(std::span<const TPointD> points, std::uint32_t colour);
    void Rect(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void TexturedRect(int x1, int y1, int x2, int y2, TDxManagedTexture& image, float uA, float vA, float uB,
                      float vB, float uC, float vC, std::uint32_t colour);
    void ShadedRect(int x1, int y1, int x2, int y2, std::uint32_t colour1, std::uint32_t colour2,
                    bool vertical);
    void DrawImage(int x, int y, TDxManagedTexture& image, std::uint32_t colour) override;
    void DrawImagePart(int x, int y, TDxManagedTexture& image, std::uint32_t colour,
                       const TRectI& part) override;
    void DrawImagePart90(int x, int y, TDxManagedTexture& image, std::uint32_t colour, const TRectI& part,
                         int turns);
    void DrawScaled(float x1, float y1, float x2, float y2, TDxManagedTexture& image, std::uint32_t colour);
    void DrawRotScaled(float x, float y, float scaleX, float scaleY, float angle, TDxManagedTexture& image,
                       std::uint32_t colour);
    void BevelFrame(int x1, int y1, int x2, int y2, int width, std::uint32_t light, std::uint32_t dark);
    void DrawParticles(int x, int y, std::span<TParticle> particles, TDxManagedTexture& image, int cellSize,
                       float focus);
    void DrawLines3D(int x, int y, std::span<TPoint3D> starts, std::span<TPoint3D> ends, float focus);
    void DrawBand(int x, int y, const TRectI& texRect, TDxManagedTexture& image,
                  std::span<TBandPoint> points);
    void DrawLayered(int x1, int y1, int x2, int y2, std::uint32_t colour, TTextureLayer& base,
                     TTextureLayer* layer1, TTextureLayer* layer2);

    // ---- fonts and text ----
    TFontTable& Fonts() { return fonts_; }
    void SetFont(int handle) { fonts_.SetFont(handle); }
    int TextWidth(std::string_view text, int font) const;
    int FontHeight() const { return fonts_.FontHeight(); }
    void TextOut(int x, int y, std::uint32_t colour, std::string_view text, int align = 0, int spacing = 0);
    void TextOutEx(int x, int y, std::uint32_t colour, std::string_view text, int align = 0, int spacing = 0);

    // ---- settings the text code reads ----
    int drawOffsetX = 0, drawOffsetY = 0; // latched at BeginPaint
    bool textColourFlag = false;
    std::array<TTextEffect, 4> textEffects{};
    const std::array<std::uint8_t, 256>* charMap = nullptr;
    int symbolImage = 0;
    TImageMan* images = nullptr;

    // ---- TCanvas ----
    const TTextSettings& TextSettings() const override;
    bool ClipVisible(const TRectI& box) const override;
    void DrawGlyphs(TDxManagedTexture& fontTexture, std::span<const TTexturedVertex> vertices) override;
    TDxManagedTexture* EffectTexture(int width, int height) override;

private:
    struct TSavedTarget {
        TDxManagedTexture* target = nullptr;
        TRectI clip, screen;
        int offsetX = 0, offsetY = 0;
    };

    // Whether a box (right and bottom exclusive, offset applied) overlaps the clip;
    // sets the device scissor to the clip when it does.
    bool Visible(const TRectI& box);
    bool Visible(float x1, float y1, float x2, float y2);
    void Bind(int stage, TDxManagedTexture& image);
    void Quad(float l, float t, float r, float b, std::uint32_t colour, float u0, float v0, float u1,
              float v1);
    void ResetState();
    template <class F>
    void WithOffsetIn(int x, int y, F&& draw);

    TRenderDevice& device_;
    TDxTextureMan& manager_;
    TFontTable fonts_;
    mutable TTextSettings settings_;
    TRectI screen_{0, 0, 1024, 768};
    TRectI clip_{0, 0, 1024, 768};
    TRectI scissor_{-1, -1, -1, -1};
    std::array<TRectI, kClipStackDepth> clipStack_{};
    int clipDepth_ = 0;
    std::array<int, kMaskStackDepth> maskStack_{};
    int maskDepth_ = 0;
    int mask_ = 15;
    std::array<TSavedTarget, kTargetStackDepth> targetStack_{};
    int targetDepth_ = 0;
    TDxManagedTexture* target_ = nullptr;
    int mode_ = 1, filter_ = 1;
    TDeviceTexture bound_[3] = {0, 0, 0};
    int offsetX_ = 0, offsetY_ = 0; // working copy of DrawOffset
    bool painting_ = false;
    TDxManagedTexture* effect_ = nullptr;
};

} // namespace dm
