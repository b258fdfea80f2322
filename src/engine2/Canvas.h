// What the painter offers to the image and text code of this folder: drawing
// images and glyph triangles, the clip test, and the painter's text settings.
// The painter implements it; tests record the calls. Relies on DxImages8 and
// RenderDevice (vertex layout).
#pragma once

#include "engine2/DxImages8.h"
#include "engine2/RenderDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace dm {

class TImageMan;

// One of the painter's four glow effects of TextOutEx.
struct TTextEffect {
    bool enabled = false;
    float blur = 0;
    std::int32_t rx = 0, ry = 0;
    std::uint32_t colour = 0;
    float offsetX = 0, offsetY = 0;
    float boost = 0;
};

// Called for each glyph vertex; returns the vertex colour.
using TDrawTextHook = std::function<std::uint32_t(std::uint32_t colour, float x, float y)>;

// The painter's state that text output reads.
struct TTextSettings {
    int offsetX = 0, offsetY = 0; // the drawing offset
    bool textColourFlag = false;  // when clear the text colour's RGB is halved
    const std::array<std::uint8_t, 256>* charMap = nullptr;
    int symbolImage = 0; // image-manager handle of the special-symbol sheet
    TDrawTextHook hook;
    std::array<TTextEffect, 4> effects{};
    bool argbTextures = true;    // the device has 32-bit ARGB textures
    TImageMan* images = nullptr; // inline pictures and symbols are drawn through it
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    // An image at natural size with its top-left pixel at (x, y) (offset added by the painter).
    virtual void DrawImage(int x, int y, TDxManagedTexture& image, std::uint32_t colour) = 0;
    // A part of an image (image pixels, right and bottom exclusive) at natural size.
    virtual void DrawImagePart(int x, int y, TDxManagedTexture& image, std::uint32_t colour,
                               const TRectI& part) = 0;

    virtual const TTextSettings& TextSettings() const = 0;
    // Whether a screen rectangle (right and bottom exclusive) overlaps the clip rectangle.
    virtual bool ClipVisible(const TRectI& box) const = 0;
    // Glyph triangles (six vertices a glyph) textured from a font texture, in one call.
    virtual void DrawGlyphs(TDxManagedTexture& fontTexture, std::span<const TTexturedVertex> vertices) = 0;
    // The painter's effect texture, at least width x height pixels (see GrowEffectTexture).
    virtual TDxManagedTexture* EffectTexture(int width, int height) = 0;
};

} // namespace dm
