// The painter over the render device.
#include "engine2/Painter8.h"

#include "foundation/MyServis.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace dm {
namespace {

// Size of the default screen and clip rectangles whenever no texture is the render target.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// Turns a failed check into an EError whose text starts with "Assertion failed: ".
void Require(bool condition, const char* what) {
    if (!condition) throw EError(std::string("Assertion failed: ") + what);
}

struct TErrorEntry {
    std::int32_t code;
    std::string_view text;
};
// Adds n to a fixed base and reinterprets the sum as signed, so entries compare directly with the
// signed codes passed to DeviceErrorText.
constexpr std::int32_t D3dErr(std::uint32_t n) {
    return static_cast<std::int32_t>(0x88760000u + n);
}
constexpr TErrorEntry kDeviceErrors[] = {
    {kDeviceOk, "No error occurred."},
    {kDeviceFail, "An undetermined error occurred inside the Direct3D subsystem."},
    {kDeviceOutOfMemory, "Direct3D could not allocate sufficient memory to complete the call."},
    {kDeviceInvalidArg, "An invalid parameter was passed to the returning function"},
    {D3dErr(380), "Direct3D does not have enough display memory to perform the operation."},
    {D3dErr(2072), "The pixel format of the texture surface is not valid."},
    {D3dErr(2073), "The device does not support a specified texture-blending operation for color values."},
    {D3dErr(2074), "The device does not support a specified texture-blending argument for color values."},
    {D3dErr(2075),
     "The device does not support a specified texture-blending operation for the alpha channel."},
    {D3dErr(2076),
     "The device does not support a specified texture-blending argument for the alpha channel."},
    {D3dErr(2077), "The application is requesting more texture-filtering operations than the device"},
    {D3dErr(2078), "The current texture filters cannot be used together."},
    {D3dErr(2079), "The device does not support the specified texture factor value."},
    {D3dErr(2081), "The currently set render states cannot be used together."},
    {D3dErr(2082), "The device does not support the specified texture filter."},
    {D3dErr(2086),
     "The current textures cannot be used simultaneously. This generally occurs when a multitexture "
     "device requires that all palletized textures simultaneously enabled also share the same palette."},
    {D3dErr(2087), "Internal driver error."},
    {D3dErr(2150), "The requested item was not found."},
    {D3dErr(2151), "There is more data available than the specified buffer size can hold."},
    {D3dErr(2152),
     "The device is lost and cannot be restored at the current time, so rendering is not possible."},
    {D3dErr(2153), "The device cannot be reset."},
    {D3dErr(2154), "This device does not support the queried technique."},
    {D3dErr(2155), "The requested device type is not valid."},
    {D3dErr(2156),
     "The method call is invalid. For example, a method's parameter may have an invalid value."},
};

// Texel size of an image's texture (halfTexel is half of it).
float TexelU(const TDxManagedTexture& image) {
    // The manager stores half a texel. Doubling it gives one texel in texture units, which turns
    // pixel counts into u and v offsets.
    return 2 * image.halfTexelU;
}
float TexelV(const TDxManagedTexture& image) {
    return 2 * image.halfTexelV;
}

// Position, colour and texture coordinates vary; the remaining vertex fields are constant.
TTexturedVertex Vertex(float x, float y, std::uint32_t colour, float u, float v) {
    return {x, y, 0, 1, colour, 0, u, v};
}
TColorVertex Coloured(float x, float y, std::uint32_t colour) {
    return {x, y, 0, 1, colour, 0};
}

// Replaces the top byte of an ARGB colour. For example, 0x80FF0000 with alpha 0x40 gives
// 0x40FF0000.
std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha) {
    return (colour & 0xFFFFFF) | (alpha << 24);
}

} // namespace

// Linear search of kDeviceErrors; any code that is not listed gives "Unrecognized Error".
std::string_view DeviceErrorText(std::int32_t code) {
    for (const TErrorEntry& e : kDeviceErrors)
        if (e.code == code) return e.text;
    return "Unrecognized Error";
}

std::string DeviceErrorMessage(std::string_view context, std::int32_t code) {
    return std::string(context) + " DX method returned error: " + std::string(DeviceErrorText(code));
}

// Without ARGB texture support on the device, no effect texture is allocated here.
TDXPainter8::TDXPainter8(TRenderDevice& device, TDxTextureMan& manager)
    : device_(device), manager_(manager), fonts_(manager) {
    ResetState();
    if (device_.Caps().textureFormats.test(pfARGB))
        effect_ = manager_.AllocImage(256, 32, "effectTex", afOwnTexture, pfARGB, -1, -1);
}

TDXPainter8::~TDXPainter8() {
    if (effect_ != nullptr) manager_.FreeImage(effect_);
    LogDebug("Painter deleted");
}

void TDXPainter8::Reset() {
    LogDebug("Debug\\painter\\reset");
    ResetState();
}

// mode_ and filter_ are set to -1 first, so SetMode(1) and SetTexMode(1) do not skip as unchanged
// and really reach the device.
void TDXPainter8::ResetState() {
    mode_ = -1;
    filter_ = -1;
    SetMode(1);
    SetTexMode(1);
    mask_ = 15;
    maskDepth_ = 0;
    device_.SetColorMask(15);
    device_.SetStageOps(1, TStageOp::Disable, TStageOp::Disable);
    device_.SetStageOps(2, TStageOp::Disable, TStageOp::Disable);
    // Zeroed slots make the next Bind on every stage call the device.
    std::fill(std::begin(bound_), std::end(bound_), 0);
    targetDepth_ = 0;
    target_ = nullptr;
    painting_ = false;
    textColourFlag = false;
    screen_ = clip_ = {0, 0, kScreenWidth, kScreenHeight};
    clipDepth_ = 0;
    // A scissor of -1s differs from any real clip, so the next Visible sends the clip to the
    // device.
    scissor_ = {-1, -1, -1, -1};
}

// ---- frame, targets, clipping ----

void TDXPainter8::BeginPaint(TDxManagedTexture* target) {
    // The offsets are refreshed on every call, nested ones too, before the early return.
    offsetX_ = drawOffsetX;
    offsetY_ = drawOffsetY;
    // Only the outermost BeginPaint pushes the target; nested calls only take the new offset.
    if (painting_) return;
    painting_ = true;
    // Saves the current target, clip, screen and offsets so that EndPaint's pop brings them back.
    PushRenderTarget();
    if (target != nullptr && target != target_) SetTargetToTexture(target);
}

void TDXPainter8::EndPaint() {
    if (!painting_) return;
    PopRenderTarget();
    painting_ = false;
}

void TDXPainter8::ResetTarget() {
    device_.SetRenderTarget(0);
    screen_ = clip_ = {0, 0, kScreenWidth, kScreenHeight};
    scissor_ = {-1, -1, -1, -1};
    target_ = nullptr;
}

void TDXPainter8::SetTargetToTexture(TDxManagedTexture* texture) {
    // Throws unless the texture exists and carries the tcRenderTarget capability.
    Require(texture != nullptr && (texture->caps & tcRenderTarget) != 0, "render target texture");
    // The texture is made online before it is set as the target.
    manager_.MakeOnline(texture);
    texture->SetAsRenderTarget();
    // The clip resets to the whole texture, while the offsets stay as they are.
    screen_ = clip_ = {0, 0, texture->width, texture->height};
    scissor_ = {-1, -1, -1, -1};
    // Switching target drops the record of bound textures, so the next draws bind again.
    std::fill(std::begin(bound_), std::end(bound_), 0);
    target_ = texture;
}

void TDXPainter8::PushRenderTarget() {
    // The stack has a fixed depth; one push too many throws.
    Require(targetDepth_ < kTargetStackDepth, "render target stack overflow");
    targetStack_[static_cast<std::size_t>(targetDepth_++)] = {target_, clip_, screen_, offsetX_, offsetY_};
}

void TDXPainter8::PopRenderTarget() {
    Require(targetDepth_ > 0, "render target stack empty");
    const TSavedTarget saved = targetStack_[static_cast<std::size_t>(--targetDepth_)];
    // A saved null target means the screen.
    if (saved.target != nullptr)
        SetTargetToTexture(saved.target);
    else
        ResetTarget();
    // The clip and offset in force before the push come back with the target.
    clip_ = saved.clip;
    screen_ = saved.screen;
    offsetX_ = saved.offsetX;
    offsetY_ = saved.offsetY;
}

// Only the colour is used; the other two arguments are ignored.
void TDXPainter8::Clear(std::uint32_t colour, int, float) {
    device_.Clear(colour);
}

void TDXPainter8::ResetClipping() {
    // Also empties the clip stack, so earlier SetClipping pushes are forgotten.
    clip_ = screen_;
    clipDepth_ = 0;
}

void TDXPainter8::SetClipping(const TRectI& rect) {
    // When the stack is full the call is ignored and the clip stays as it was.
    if (clipDepth_ >= kClipStackDepth) return;
    clipStack_[static_cast<std::size_t>(clipDepth_++)] = clip_;
    // Intersects the current clip with rect shifted by the offset. With clip {0,0,1024,768},
    // offset (10,20) and rect {0,0,100,50}, the result is {10,20,110,70}.
    clip_ = {std::max(clip_.left, rect.left + offsetX_), std::max(clip_.top, rect.top + offsetY_),
             std::min(clip_.right, rect.right + offsetX_), std::min(clip_.bottom, rect.bottom + offsetY_)};
}

void TDXPainter8::RestoreClipping() {
    // A restore with nothing pushed is ignored.
    if (clipDepth_ == 0) return;
    clip_ = clipStack_[static_cast<std::size_t>(--clipDepth_)];
}

// Pushes like SetClipping does, but opens the clip to the whole target; RestoreClipping undoes it.
void TDXPainter8::OverrideClipping() {
    if (clipDepth_ >= kClipStackDepth) return;
    clipStack_[static_cast<std::size_t>(clipDepth_++)] = clip_;
    clip_ = screen_;
}

// ---- device state ----

void TDXPainter8::SetMode(int mode) {
    // Only modes 0, 1, 2, 3 and 6 are accepted.
    if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 6)
        throw EError("Blending mode not supported");
    // The cached mode avoids a repeated device call.
    if (mode == mode_) return;
    mode_ = mode;
    device_.SetBlendMode(mode);
}

void TDXPainter8::SetTexMode(int mode) {
    if (mode < 0 || mode > 3) throw EError("Texturing filter is not supported");
    if (mode == filter_) return;
    filter_ = mode;
    device_.SetTextureFilter(mode);
}

void TDXPainter8::SetMask(bool rgb, bool alpha) {
    // The previous mask is pushed; a push past the stack limit throws.
    Require(maskDepth_ < kMaskStackDepth - 1, "colour mask stack overflow");
    maskStack_[static_cast<std::size_t>(maskDepth_++)] = mask_;
    // Bits 0-2 are colour and bit 3 is alpha, so colour alone gives 7 and both give 15.
    mask_ = (rgb ? 7 : 0) | (alpha ? 8 : 0);
    device_.SetColorMask(mask_);
}

void TDXPainter8::ResetMask() {
    Require(maskDepth_ > 0, "colour mask stack empty");
    mask_ = maskStack_[static_cast<std::size_t>(--maskDepth_)];
    device_.SetColorMask(mask_);
}

// Sends the cached blend, filter and mask to the device regardless of cache, turns stage 1 off,
// and drops the binding and scissor caches so the next draws set them again.
void TDXPainter8::Restore() {
    device_.SetBlendMode(mode_);
    device_.SetTextureFilter(filter_);
    device_.SetColorMask(mask_);
    device_.SetStageOps(1, TStageOp::Disable, TStageOp::Disable);
    std::fill(std::begin(bound_), std::end(bound_), 0);
    scissor_ = {-1, -1, -1, -1};
}

// Passes straight to the device with no cache. DrawLayered and Restore turn stages off again
// afterwards.
void TDXPainter8::SetLayerOps(int stage, TStageOp colour, TStageOp alpha) {
    device_.SetStageOps(stage, colour, alpha);
}

// ---- helpers ----

bool TDXPainter8::Visible(const TRectI& box) {
    // The box is in target pixels with exclusive right and bottom edges. A box wholly outside the
    // clip returns false before any device call.
    if (box.right <= clip_.left || box.left >= clip_.right || box.bottom <= clip_.top ||
        box.top >= clip_.bottom)
        return false;
    // The scissor is sent only when the clip has changed since it was last sent.
    if (!(clip_ == scissor_)) {
        device_.SetScissor({clip_.left, clip_.top, clip_.right, clip_.bottom});
        scissor_ = clip_;
    }
    return true;
}

bool TDXPainter8::Visible(float x1, float y1, float x2, float y2) {
    // Floors the smaller ends and adds 1 to the floored larger ends. A line from (10.5,3) to
    // (2.2,8.9) gives {2,3,11,9}.
    return Visible(TRectI{static_cast<int>(std::floor(std::min(x1, x2))),
                          static_cast<int>(std::floor(std::min(y1, y2))),
                          static_cast<int>(std::floor(std::max(x1, x2))) + 1,
                          static_cast<int>(std::floor(std::max(y1, y2))) + 1});
}

void TDXPainter8::Bind(int stage, TDxManagedTexture& image) {
    // The device call is skipped only when the image is resident and its nonzero texture is
    // already bound on this stage.
    if (image.Resident() && image.deviceTexture == bound_[stage] && bound_[stage] != 0) return;
    // The image is made online before deviceTexture is read, since placing it is what provides its
    // texture.
    manager_.MakeOnline(&image);
    device_.BindTexture(stage, image.deviceTexture);
    bound_[stage] = image.deviceTexture;
}

void TDXPainter8::Quad(float l, float t, float r, float b, std::uint32_t colour, float u0, float v0, float u1,
                       float v1) {
    // Corners run clockwise from the top-left, in the order the triangle fan needs.
    const TTexturedVertex v[4] = {Vertex(l, t, colour, u0, v0), Vertex(r, t, colour, u1, v0),
                                  Vertex(r, b, colour, u1, v1), Vertex(l, b, colour, u0, v1)};
    device_.Draw(TPrimitive::TriangleFan, std::span<const TTexturedVertex>(v));
}

// ---- primitives ----

void TDXPainter8::DrawLine(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    x1 += offsetX_, x2 += offsetX_, y1 += offsetY_, y2 += offsetY_;
    if (!Visible(x1, y1, x2, y2)) return;
    const TColorVertex v[2] = {Coloured(x1, y1, colour), Coloured(x2, y2, colour)};
    device_.Draw(TPrimitive::LineList, std::span<const TColorVertex>(v));
}

void TDXPainter8::FillPolygon(std::span<const TPointD> points, std::uint32_t colour) {
    // Fewer than three points draw nothing.
    if (points.size() < 3) return;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const TPointD& p : points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    if (!Visible(static_cast<float>(minX + offsetX_), static_cast<float>(minY + offsetY_),
                 static_cast<float>(maxX + offsetX_), static_cast<float>(maxY + offsetY_)))
        return;
    // ring holds the indices of the vertices still left; each ear found is cut off as one
    // triangle.
    std::vector<std::size_t> ring(points.size());
    std::iota(ring.begin(), ring.end(), 0);
    // True when the three signed areas do not have mixed signs, so a point on an edge or a corner
    // counts as inside.
    auto inside = [&](const TPointD& p, const TPointD& a, const TPointD& b, const TPointD& c) {
        auto side = [](const TPointD& u, const TPointD& v, const TPointD& w) {
            return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
        };
        const double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
    std::vector<TColorVertex> triangles;
    auto emit = [&](const TPointD& p) {
        triangles.push_back(
            Coloured(static_cast<float>(p.x + offsetX_), static_cast<float>(p.y + offsetY_), colour));
    };
    std::size_t i = 0, sinceEar = 0;
    while (ring.size() > 2) {
        const std::size_t n = ring.size();
        const TPointD& prev = points[ring[(i + n - 1) % n]];
        const TPointD& cur = points[ring[i % n]];
        const TPointD& next = points[ring[(i + 1) % n]];
        const double ax = cur.x - prev.x, ay = cur.y - prev.y, bx = next.x - cur.x, by = next.y - cur.y;
        // A corner qualifies only when its cross product is at least zero; collinear corners pass
        // as well.
        bool ear = ax * by - ay * bx >= 0;
        if (ear && n > 3) {
            // Any other remaining vertex inside the candidate triangle rejects it.
            for (std::size_t k = 0; k < n && ear; ++k) {
                const std::size_t idx = ring[k];
                if (idx == ring[(i + n - 1) % n] || idx == ring[i % n] || idx == ring[(i + 1) % n]) continue;
                if (inside(points[idx], prev, cur, next)) ear = false;
            }
        }
        if (ear) {
            emit(prev), emit(cur), emit(next);
            // Removes the ear's tip and keeps its two neighbours.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
            sinceEar = 0;
            if (n == 3) break;
            // Keeps i on the vertex that followed the removed tip. If the tip was the last entry,
            // i wraps to 0.
            i = i % (n - 1);
        } else {
            if (n == 3) break;
            // A whole pass with no ear: the polygon crosses itself or turns the wrong way.
            if (++sinceEar >= n) break;
            i = (i + 1) % n;
        }
    }
    // All triangles go to the device in one draw.
    if (!triangles.empty()) device_.Draw(TPrimitive::TriangleList, std::span<const TColorVertex>(triangles));
}

void TDXPainter8::Rect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    x1 += offsetX_, x2 += offsetX_, y1 += offsetY_, y2 += offsetY_;
    // The box is widened by one so that the right and bottom pixel lines count.
    if (!Visible(TRectI{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1}))
        return;
    const auto fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1), fx2 = static_cast<float>(x2),
               fy2 = static_cast<float>(y2);
    // Five vertices bring the strip back to the first corner, which closes the outline.
    const TColorVertex v[5] = {Coloured(fx1, fy1, colour), Coloured(fx2, fy1, colour),
                               Coloured(fx2, fy2, colour), Coloured(fx1, fy2, colour),
                               Coloured(fx1, fy1, colour)};
    device_.Draw(TPrimitive::LineStrip, std::span<const TColorVertex>(v));
}

void TDXPainter8::FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    // A fill is a shaded rectangle whose two colours are equal.
    ShadedRect(x1, y1, x2, y2, colour, colour, false);
}

void TDXPainter8::TexturedRect(int x1, int y1, int x2, int y2, TDxManagedTexture& image, float uA, float vA,
                               float uB, float vB, float uC, float vC, std::uint32_t colour) {
    x1 += offsetX_, x2 += offsetX_, y1 += offsetY_, y2 += offsetY_;
    // Unlike Rect, the corners are not sorted, so x1 <= x2 and y1 <= y2 are expected.
    if (!Visible(TRectI{x1, y1, x2 + 1, y2 + 1})) return;
    Bind(0, image);
    // Fractions of the image are mapped into its part of the texture. With uLeft 0.25 and uRight
    // 0.75, the value 0.5 becomes 0.5 and 1 becomes 0.75.
    const float du = image.uRight - image.uLeft, dv = image.vBottom - image.vTop;
    auto u = [&](float value) { return image.uLeft + value * du; };
    auto v = [&](float value) { return image.vTop + value * dv; };
    // Half a pixel outward on each side makes the quad cover pixels x1..x2 and y1..y2 inclusive.
    const float l = x1 - 0.5f, t = y1 - 0.5f, r = x2 + 0.5f, b = y2 + 0.5f;
    // The fourth corner completes a parallelogram as A + C - B. With A(0,0), B(1,0) and C(1,1), it
    // is (0,1).
    const TTexturedVertex q[4] = {Vertex(l, t, colour, u(uA), v(vA)), Vertex(r, t, colour, u(uB), v(vB)),
                                  Vertex(r, b, colour, u(uC), v(vC)),
                                  Vertex(l, b, colour, u(uA + uC - uB), v(vA + vC - vB))};
    device_.Draw(TPrimitive::TriangleFan, std::span<const TTexturedVertex>(q));
}

void TDXPainter8::ShadedRect(int x1, int y1, int x2, int y2, std::uint32_t colour1, std::uint32_t colour2,
                             bool vertical) {
    x1 += offsetX_, x2 += offsetX_, y1 += offsetY_, y2 += offsetY_;
    if (!Visible(TRectI{x1, y1, x2 + 1, y2 + 1})) return;
    const float l = x1 - 0.5f, t = y1 - 0.5f, r = x2 + 0.5f, b = y2 + 0.5f;
    // With vertical set, colour1 is at the top and colour2 at the bottom; otherwise they go left
    // to right.
    const TColorVertex v[4] = {Coloured(l, t, colour1), Coloured(r, t, vertical ? colour1 : colour2),
                               Coloured(r, b, colour2), Coloured(l, b, vertical ? colour2 : colour1)};
    device_.Draw(TPrimitive::TriangleFan, std::span<const TColorVertex>(v));
}

void TDXPainter8::DrawImage(int x, int y, TDxManagedTexture& image, std::uint32_t colour) {
    x += offsetX_, y += offsetY_;
    if (!Visible(TRectI{x, y, x + image.width, y + image.height})) return;
    Bind(0, image);
    // The image is drawn at its natural size, shifted by half a pixel.
    Quad(x - 0.5f, y - 0.5f, x + image.width - 0.5f, y + image.height - 0.5f, colour, image.uLeft, image.vTop,
         image.uRight, image.vBottom);
}

void TDXPainter8::DrawImagePart(int x, int y, TDxManagedTexture& image, std::uint32_t colour,
                                const TRectI& part) {
    DrawImagePart90(x, y, image, colour, part, 0);
}

void TDXPainter8::DrawImagePart90(int x, int y, TDxManagedTexture& image, std::uint32_t colour,
                                  const TRectI& part, int turns) {
    x += offsetX_, y += offsetY_;
    // "& 3" also folds negative counts, so -1 becomes 3.
    turns &= 3;
    // abs allows a reversed part, while the texture coordinates still use part's edges as given.
    int w = std::abs(part.right - part.left), h = std::abs(part.bottom - part.top);
    // An odd number of turns swaps the width and height on screen.
    if (turns % 2 == 1) std::swap(w, h);
    if (!Visible(TRectI{x, y, x + w, y + h})) return;
    Bind(0, image);
    const float tu = TexelU(image), tv = TexelV(image);
    // Part edges in image pixels become texture coordinates through the texel size.
    const float u0 = image.uLeft + part.left * tu, u1 = image.uLeft + part.right * tu;
    const float v0 = image.vTop + part.top * tv, v1 = image.vTop + part.bottom * tv;
    // Texture corners top-left, top-right, bottom-right, bottom-left; a turn moves
    // each to the next screen corner clockwise.
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    const float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
    const float xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    TTexturedVertex q[4];
    for (int corner = 0; corner < 4; ++corner) {
        // Screen corner c takes texture corner (c - turns) mod 4. With one turn, the top-left
        // screen corner takes the bottom-left texture corner.
        const int from = (corner - turns + 4) % 4;
        q[corner] = Vertex(xs[corner], ys[corner], colour, us[from], vs[from]);
    }
    device_.Draw(TPrimitive::TriangleFan, std::span<const TTexturedVertex>(q));
}

void TDXPainter8::DrawScaled(float x1, float y1, float x2, float y2, TDxManagedTexture& image,
                             std::uint32_t colour) {
    x1 += offsetX_, x2 += offsetX_, y1 += offsetY_, y2 += offsetY_;
    // Reversed coordinates mean mirroring: the positions are put in order here and the texture
    // coordinates are swapped below.
    const bool mirrorX = x1 > x2, mirrorY = y1 > y2;
    if (mirrorX) std::swap(x1, x2);
    if (mirrorY) std::swap(y1, y2);
    // Adding 0.99 before flooring rounds the far edges up.
    if (!Visible(TRectI{static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
                        static_cast<int>(std::floor(x2 + 0.99f)), static_cast<int>(std::floor(y2 + 0.99f))}))
        return;
    Bind(0, image); // places the image: its texture coordinates are known from here on
    // The inset of half a texel puts the quad's corners on the centres of the image's edge texels.
    float u0 = image.uLeft + image.halfTexelU, u1 = image.uRight - image.halfTexelU;
    float v0 = image.vTop + image.halfTexelV, v1 = image.vBottom - image.halfTexelV;
    if (mirrorX) std::swap(u0, u1);
    if (mirrorY) std::swap(v0, v1);
    Quad(x1, y1, x2, y2, colour, u0, v0, u1, v1);
}

void TDXPainter8::DrawRotScaled(float x, float y, float scaleX, float scaleY, float angle,
                                TDxManagedTexture& image, std::uint32_t colour) {
    // Half extents from the centre of the corner pixels; a negative scale flips the image.
    const float hx = (image.width - 1) / 2.0f * scaleX, hy = (image.height - 1) / 2.0f * scaleY;
    const float cx = x + offsetX_ - 0.5f, cy = y + offsetY_ - 0.5f;
    // |hx| + |hy| bounds the rotated quad at any angle, so the square box around the centre is
    // enough for the visibility test.
    const float reach = std::fabs(hx) + std::fabs(hy);
    if (!Visible(TRectI{static_cast<int>(std::lround(cx - reach)), static_cast<int>(std::lround(cy - reach)),
                        static_cast<int>(std::lround(cx + reach)) + 1,
                        static_cast<int>(std::lround(cy + reach)) + 1}))
        return;
    Bind(0, image);
    const float c = std::cos(angle), s = std::sin(angle);
    const float u0 = image.uLeft + image.halfTexelU, u1 = image.uRight - image.halfTexelU;
    const float v0 = image.vTop + image.halfTexelV, v1 = image.vBottom - image.halfTexelV;
    const float px[4] = {-hx, hx, hx, -hx}, py[4] = {-hy, -hy, hy, hy};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    TTexturedVertex q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = Vertex(cx + px[i] * c - py[i] * s, cy + px[i] * s + py[i] * c, colour, us[i], vs[i]);
    device_.Draw(TPrimitive::TriangleFan, std::span<const TTexturedVertex>(q));
}

void TDXPainter8::BevelFrame(int x1, int y1, int x2, int y2, int width, std::uint32_t light,
                             std::uint32_t dark) {
    Require(width >= 1 && width <= 3, "bevel width 1..3");
    x1 += offsetX_, x2 += offsetX_, y1 += offsetY_, y2 += offsetY_;
    if (!Visible(TRectI{x1, y1, x2 + 1, y2 + 1})) return;
    std::vector<TColorVertex> lines;
    // Ring 0 is the innermost and the last ring is the outermost; light goes along the top and
    // left, dark along the right and bottom.
    for (int ring = 0; ring < width; ++ring) {
        const int shrink = width - 1 - ring;
        const auto l = static_cast<float>(x1 + shrink), t = static_cast<float>(y1 + shrink),
                   r = static_cast<float>(x2 - shrink), b = static_cast<float>(y2 - shrink);
        const TColorVertex ringLines[8] = {
            Coloured(l, t + 1, light), Coloured(l, b, light), Coloured(l, t, light),    Coloured(r, t, light),
            Coloured(r, b, dark),      Coloured(r, t, dark),  Coloured(r - 1, b, dark), Coloured(l, b, dark)};
        lines.insert(lines.end(), std::begin(ringLines), std::end(ringLines));
        // Each ring outward changes the alpha. Light 255 gives 159 and then 111, while dark moves
        // toward 255, so 128 gives 159.
        light = WithAlpha(light, (light >> 24) / 2 + 32);
        dark = WithAlpha(dark, (3 * (dark >> 24) + 255) / 4);
    }
    device_.Draw(TPrimitive::LineList, std::span<const TColorVertex>(lines));
}

void TDXPainter8::DrawParticles(int x, int y, std::span<TParticle> particles, TDxManagedTexture& image,
                                int cellSize, float focus) {
    if (particles.size() > static_cast<std::size_t>(kMaxParticles))
        particles = particles.first(kMaxParticles);
    // Testing the clip itself only sends the scissor when needed; an empty span draws nothing.
    if (particles.empty() || !Visible(clip_)) return;
    std::vector<std::size_t> order(particles.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting runs only when some particle has depth. The stable sort draws in increasing z and
    // keeps the input order for equal z.
    const bool deep =
        std::any_of(particles.begin(), particles.end(), [](const TParticle& p) { return p.z != 0; });
    if (deep)
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return particles[a].z < particles[b].z; });
    Bind(0, image);
    const float ox = static_cast<float>(x + offsetX_), oy = static_cast<float>(y + offsetY_);
    const float tu = TexelU(image), tv = TexelV(image);
    std::vector<TTexturedVertex> vertices;
    vertices.reserve(order.size() * 6);
    for (const std::size_t index : order) {
        TParticle& p = particles[index];
        // The clamp keeps focus + z at 0.01 or more, and it is written back into the caller's
        // particle.
        p.z = std::max(p.z, 0.01f - focus);
        // Perspective scale: with focus 100 and z 100, k is 0.5, which halves both the offset from
        // the origin and the size.
        const float k = focus / (focus + p.z);
        const float cx = k * p.x + ox, cy = k * p.y + oy;
        const float half = k * (static_cast<float>(cellSize) * 0.353555f * p.scale);
        // frame packs the column in bits 0-7, the row in 8-15, the cells wide in 16-19 and high in
        // 20-23 (0 counts as 1), with bit 24 for mirroring. 0x01110203 is column 3, row 2, 1x1,
        // mirrored.
        const int column = static_cast<int>(p.frame & 0xFF), row = static_cast<int>((p.frame >> 8) & 0xFF);
        const int w = std::max(1, static_cast<int>((p.frame >> 16) & 0xF));
        const int h = std::max(1, static_cast<int>((p.frame >> 20) & 0xF));
        // Half a texel inside the cell edges on each side.
        float u0 = image.uLeft + (column * cellSize + 0.5f) * tu,
              u1 = image.uLeft + ((column + w) * cellSize - 0.5f) * tu;
        const float v0 = image.vTop + (row * cellSize + 0.5f) * tv,
                    v1 = image.vTop + ((row + h) * cellSize - 0.5f) * tv;
        if ((p.frame & (1u << 24)) != 0) std::swap(u0, u1);
        const float hx = w * half, hy = h * half;
        const float c = std::cos(p.angle), s = std::sin(p.angle);
        const float px[4] = {-hx, hx, hx, -hx}, py[4] = {-hy, -hy, hy, hy};
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        TTexturedVertex q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = Vertex(cx + px[i] * c - py[i] * s, cy + px[i] * s + py[i] * c, p.colour, us[i], vs[i]);
        // Two triangles per particle, so a single triangle-list draw covers them all.
        for (const int i : {0, 1, 2, 0, 2, 3}) vertices.push_back(q[i]);
    }
    device_.Draw(TPrimitive::TriangleList, std::span<const TTexturedVertex>(vertices));
}

void TDXPainter8::DrawLines3D(int x, int y, std::span<TPoint3D> starts, std::span<TPoint3D> ends,
                              float focus) {
    // Pairs run up to the shorter span, capped at kMaxParticles.
    std::size_t count = std::min({starts.size(), ends.size(), static_cast<std::size_t>(kMaxParticles)});
    if (count == 0 || !Visible(clip_)) return;
    const float ox = static_cast<float>(x + offsetX_), oy = static_cast<float>(y + offsetY_);
    auto project = [&](TPoint3D& p) {
        // The same depth clamp as for particles, also written back into the caller's points.
        p.z = std::max(p.z, 0.01f - focus);
        const float k = focus / (focus + p.z);
        return Coloured(k * p.x + ox, k * p.y + oy, p.colour);
    };
    std::vector<TColorVertex> lines;
    lines.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back(project(starts[i]));
        lines.push_back(project(ends[i]));
    }
    device_.Draw(TPrimitive::LineList, std::span<const TColorVertex>(lines));
}

void TDXPainter8::DrawBand(int x, int y, const TRectI& texRect, TDxManagedTexture& image,
                           std::span<TBandPoint> points) {
    if (points.size() > static_cast<std::size_t>(kMaxParticles)) points = points.first(kMaxParticles);
    if (points.empty()) return;
    // An unmarked last point is made the end of an open strip.
    if ((points.back().flags & (kBandOpenEnd | kBandClosed)) == 0) points.back().flags |= kBandOpenEnd;
    const float ox = static_cast<float>(x + offsetX_), oy = static_cast<float>(y + offsetY_);
    Bind(0, image); // the texel size is known once the image is placed
    const float tu = TexelU(image), tv = TexelV(image);
    const float uL = (texRect.left + 0.5f) * tu, uR = (texRect.right - 0.5f) * tu;
    std::vector<TTexturedVertex> pairs(points.size() * 2);
    std::vector<TTexturedVertex> triangles;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    std::size_t first = 0;
    // Open strips end at a point marked kBandOpenEnd or kBandClosed. A strip whose first point is
    // marked kBandClosed runs to the next kBandClosed point and then joins back to its start.
    while (first < points.size()) {
        const bool closed = (points[first].flags & kBandClosed) != 0;
        if (closed) points[first].flags &= ~kBandClosed; // the strip's closing point is found by its own mark
        std::size_t last = first;
        while (last + 1 < points.size() &&
               (points[last].flags & (closed ? kBandClosed : kBandOpenEnd | kBandClosed)) == 0)
            ++last;
        // An open strip that ran into a closed mark stops before it, because that point starts the
        // next closed strip.
        if (!closed && (points[last].flags & kBandClosed) != 0 && last > first) --last;
        for (std::size_t i = first; i <= last; ++i) {
            const TBandPoint& p = points[i];
            // At an open strip's ends the point stands in for its missing neighbour, so the
            // direction comes from one side only.
            const TBandPoint& prev = i > first ? points[i - 1] : (closed ? points[last] : p);
            const TBandPoint& next = i < last ? points[i + 1] : (closed ? points[first] : p);
            const float dx = next.x - prev.x, dy = next.y - prev.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // The normal is perpendicular to the neighbours' direction and scaled by halfWidth.
            // With dx 10, dy 0 and halfWidth 3, it is (0,-3). Coincident neighbours give zero
            // width.
            const float nx = length > 0.001f ? p.halfWidth * dy / length : 0;
            const float ny = length > 0.001f ? -p.halfWidth * dx / length : 0;
            // The low byte of flags selects a texel row below texRect.top.
            const float v = (texRect.top + 0.5f + static_cast<float>(p.flags & 0xFF)) * tv;
            const float px = p.x + ox, py = p.y + oy;
            pairs[2 * i] = Vertex(px - nx, py - ny, p.colour, uL, v);
            pairs[2 * i + 1] = Vertex(px + nx, py + ny, p.colour, uR, v);
            minX = std::min({minX, px - std::fabs(nx)}), maxX = std::max({maxX, px + std::fabs(nx)});
            minY = std::min({minY, py - std::fabs(ny)}), maxY = std::max({maxY, py + std::fabs(ny)});
        }
        // Each segment joins pairs i and j with two triangles; closed strips also add the segment
        // from the last point back to the first.
        for (std::size_t i = first; i <= last; ++i) {
            if (i == last && !closed) break;
            const std::size_t j = i == last ? first : i + 1;
            for (const std::size_t k : {2 * i, 2 * i + 1, 2 * j, 2 * i + 1, 2 * j + 1, 2 * j})
                triangles.push_back(pairs[k]);
        }
        first = last + 1;
    }
    // Visibility is known only after the vertices exist, so it is tested last, after the image has
    // already been bound.
    if (triangles.empty() || !Visible(minX, minY, maxX, maxY)) return;
    device_.Draw(TPrimitive::TriangleList, std::span<const TTexturedVertex>(triangles));
}

void TDXPainter8::DrawLayered(int x1, int y1, int x2, int y2, std::uint32_t colour, TTextureLayer& base,
                              TTextureLayer* layer1, TTextureLayer* layer2) {
    Require(base.image != nullptr, "layered base image");
    x1 += offsetX_, x2 += offsetX_, y1 += offsetY_, y2 += offsetY_;
    if (!Visible(TRectI{x1, y1, x2 + 1, y2 + 1})) return;
    TTextureLayer* layers[3] = {&base, layer1, layer2};
    for (int stage = 0; stage < 3; ++stage) {
        TTextureLayer* layer = layers[stage];
        if (layer == nullptr || layer->image == nullptr) continue;
        Bind(stage, *layer->image); // places the image: its area in the texture is known from here on
        const TDxManagedTexture& im = *layer->image;
        // Clamps sampling to the image's own area within the texture.
        if (layer->clamp) device_.SetStageClamp(stage, TTexArea{im.uLeft, im.vTop, im.uRight, im.vBottom});
        // The transform, given in image fractions, is rescaled into the image's texture area in
        // place, which changes the caller's layer.
        if (im.uLeft != 0 || im.vTop != 0 || im.uRight != 1 || im.vBottom != 1) {
            const float du = im.uRight - im.uLeft, dv = im.vBottom - im.vTop;
            layer->a *= du, layer->c *= du, layer->tx = layer->tx * du + im.uLeft;
            layer->b *= dv, layer->d *= dv, layer->ty = layer->ty * dv + im.vTop;
        }
    }
    auto uv = [&](const TTextureLayer* layer, float s, float t, float& u, float& v) {
        if (layer == nullptr) return;
        // u = a*s + c*t + tx and v = b*s + d*t + ty, with s and t running from 0 to 1 across the
        // rectangle.
        u = layer->a * s + layer->c * t + layer->tx;
        v = layer->b * s + layer->d * t + layer->ty;
    };
    const float xs[4] = {x1 - 0.5f, x2 + 0.5f, x2 + 0.5f, x1 - 0.5f},
                ys[4] = {y1 - 0.5f, y1 - 0.5f, y2 + 0.5f, y2 + 0.5f};
    const float ss[4] = {0, 1, 1, 0}, ts[4] = {0, 0, 1, 1};
    TLayeredVertex q[4];
    for (int i = 0; i < 4; ++i) {
        // Stages without a layer keep texture coordinates of 0.
        q[i] = {xs[i], ys[i], 0, 1, colour, 0, 0, 0, 0, 0, 0, 0};
        uv(layers[0], ss[i], ts[i], q[i].u0, q[i].v0);
        uv(layers[1], ss[i], ts[i], q[i].u1, q[i].v1);
        uv(layers[2], ss[i], ts[i], q[i].u2, q[i].v2);
    }
    device_.Draw(TPrimitive::TriangleFan, std::span<const TLayeredVertex>(q));
    // Undoes the clamps, turns stages 1 and 2 off and unbinds their textures, so that later
    // single-texture draws start from stage 0 alone.
    for (int stage = 0; stage < 3; ++stage)
        if (layers[stage] != nullptr && layers[stage]->clamp) device_.SetStageClamp(stage, std::nullopt);
    device_.SetStageOps(1, TStageOp::Disable, TStageOp::Disable);
    device_.SetStageOps(2, TStageOp::Disable, TStageOp::Disable);
    for (int stage = 1; stage < 3; ++stage) {
        device_.BindTexture(stage, 0);
        bound_[stage] = 0;
    }
}

// ---- text ----

int TDXPainter8::TextWidth(std::string_view text, int font) const {
    return fonts_.TextWidth(text, font, TextSettings());
}

// The text code places everything with the offset already added, and the pieces
// it draws back through this painter (effect pictures, inline pictures) must not
// get it a second time: the offset goes into the position and is zero meanwhile.
template <class F>
void TDXPainter8::WithOffsetIn(int x, int y, F&& draw) {
    // Restoring in a destructor brings the offsets back even when drawing throws.
    struct TRestore {
        TDXPainter8& painter;
        int x, y;
        ~TRestore() { painter.offsetX_ = x, painter.offsetY_ = y; }
    } restore{*this, offsetX_, offsetY_};
    offsetX_ = offsetY_ = 0;
    // With offset (10,5), text at (3,4) reaches the text code as (13,9) while both offsets are 0.
    draw(x + restore.x, y + restore.y);
}

void TDXPainter8::TextOut(int x, int y, std::uint32_t colour, std::string_view text, int align, int spacing) {
    // The layout reads the glyphs' place in the font texture: place it first.
    if (const auto font = fonts_.Font(fonts_.CurrentFont()); font && font->texture)
        manager_.MakeOnline(font->texture.get());
    WithOffsetIn(x, y, [&](int sx, int sy) { fonts_.TextOut(*this, sx, sy, colour, text, align, spacing); });
}

void TDXPainter8::TextOutEx(int x, int y, std::uint32_t colour, std::string_view text, int align,
                            int spacing) {
    WithOffsetIn(x, y,
                 [&](int sx, int sy) { fonts_.TextOutEx(*this, sx, sy, colour, text, align, spacing); });
}

const TTextSettings& TDXPainter8::TextSettings() const {
    // settings_ is refreshed on every call, so the returned reference always holds the values of
    // the latest call.
    settings_.offsetX = offsetX_;
    settings_.offsetY = offsetY_;
    settings_.textColourFlag = textColourFlag;
    settings_.charMap = charMap;
    settings_.symbolImage = symbolImage;
    settings_.effects = textEffects;
    settings_.argbTextures = device_.Caps().textureFormats.test(pfARGB);
    settings_.images = images;
    return settings_;
}

bool TDXPainter8::ClipVisible(const TRectI& box) const {
    // The same test as Visible, but it never touches the scissor and so can be const.
    return !(box.right <= clip_.left || box.left >= clip_.right || box.bottom <= clip_.top ||
             box.top >= clip_.bottom);
}

void TDXPainter8::DrawGlyphs(TDxManagedTexture& fontTexture, std::span<const TTexturedVertex> vertices) {
    // Called for its scissor update; it fails only when the clip is outside itself.
    if (!Visible(clip_)) return;
    Bind(0, fontTexture);
    device_.Draw(TPrimitive::TriangleList, vertices);
}

TDxManagedTexture* TDXPainter8::EffectTexture(int width, int height) {
    // GrowEffectTexture may hand back another texture, so effect_ always tracks the one returned.
    effect_ = GrowEffectTexture(manager_, effect_, width, height);
    return effect_;
}

} // namespace dm
