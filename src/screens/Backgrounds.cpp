// The animated backgrounds (see Backgrounds.h).
#include "screens/Backgrounds.h"

#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "engine2/engineTools.h"
#include "foundation/CmdProc.h"
#include "foundation/MyServis.h"
#include "platform/Clock.h"
#include "screens/styles.h"

#include <atomic>
#include <cmath>

namespace dm {
namespace {

// The pictures and the console variables; loaded once at start-up.
struct TBackgrounds {
    // Null until LoadBackgrounds and after FreeBackgrounds. The texture manager frees them.
    TDxManagedTexture* abstract1 = nullptr;
    TDxManagedTexture* abstract2 = nullptr;
    TDxManagedTexture* vyreanMage = nullptr;
    TDxManagedTexture* blueWind = nullptr;
    TDxManagedTexture* light = nullptr;
    // The console variables write these through the pointers LoadBackgrounds registers. An index
    // of 1 picks abstract1 and any other value abstract2. The colour is passed to the painter as
    // it stands.
    std::atomic<std::int32_t> index{1};
    std::atomic<std::int32_t> colour{static_cast<std::int32_t>(0xFF808080)};
    bool loaded = false;
};

// A function-local static, built on the first call and shared by every function here.
TBackgrounds& Backgrounds() {
    static TBackgrounds backgrounds;
    return backgrounds;
}

// Drawing before LoadBackgrounds, or after FreeBackgrounds has nulled a picture, throws EError
// here rather than using a null texture.
TDxManagedTexture& Loaded(TDxManagedTexture* texture) {
    if (texture == nullptr) throw EError("Backgrounds are not loaded");
    return *texture;
}

void DrawDrift(TDXPainter8& painter, int x1, int y1, int x2, int y2, std::uint32_t nowMs) {
    TBackgrounds& b = Backgrounds();
    // The index is read anew every frame, so a console change shows on the next frame.
    TDxManagedTexture& texture = Loaded(b.index.load() == 1 ? b.abstract1 : b.abstract2);
    const TDriftCorners c = DriftCorners(nowMs);
    painter.TexturedRect(x1, y1, x2, y2, texture, static_cast<float>(c.u1), static_cast<float>(c.v1),
                         static_cast<float>(c.u2), static_cast<float>(c.v2), static_cast<float>(c.u3),
                         static_cast<float>(c.v3), static_cast<std::uint32_t>(b.colour.load()));
}

// The square (0.5 − b, 0.5 − b)–(0.5 + b, 0.5 + b) of the texture over the whole screen.
void DrawZoomed(TDXPainter8& painter, TDxManagedTexture& texture, double b, std::uint32_t colour) {
    // Always fills 0,0–1023,767, whatever rectangle DrawBackground was given. b = 0.5 shows the
    // whole texture (0 to 1); b = 0.25 shows 0.25 to 0.75.
    const auto lo = static_cast<float>(0.5 - b), hi = static_cast<float>(0.5 + b);
    painter.TexturedRect(0, 0, 1023, 767, texture, lo, lo, hi, lo, hi, hi, colour);
}

void DrawWind(TDXPainter8& painter, std::uint32_t nowMs) {
    TBackgrounds& bg = Backgrounds();
    TDxManagedTexture& wind = Loaded(bg.blueWind);
    // p runs from 0 to 1 every 8000 ms, and so does a = log2(1 + p). The outer layer's b falls
    // from 0.5 to 0.25, a twofold zoom. The inner layer's b/2 falls from 0.25 to 0.125 while it
    // fades out. At the wrap the outer layer jumps back to 0.5 under an inner layer that is then
    // opaque at 0.25, where the outer layer just was, so the loop shows no seam.
    const double p = std::fmod(nowMs / 8000.0, 1.0);
    const double a = std::log2(1 + p);
    const double b = 0.5 - a / 4;
    DrawZoomed(painter, wind, b, 0xFF606060);
    // p = 0 gives alpha 255; p = 0.5 gives a ≈ 0.585 and alpha ≈ 106.
    const auto alpha = static_cast<std::uint32_t>(std::lround((1 - a) * 255));
    DrawZoomed(painter, wind, b / 2, alpha << 24 | 0x606060);
    painter.DrawScaled(256, 160, 768, 608, Loaded(bg.light), 0x60808080);
}

} // namespace

TDriftCorners DriftCorners(std::uint32_t nowMs) {
    // e grows by 1 every 24 s. The half-size h swings between 0.10 and 0.38, the angle between −3
    // and 3 radians, and the centre within 0.5 ± 0.14 on each axis.
    const double e = nowMs / 24000.0;
    const double h = std::sin(2 * e) * 0.14 + 0.24;
    const double theta = 3 * std::sin(e / 2);
    // o and r are the corner offset (h, h) turned by theta. At nowMs 0: h = 0.24, theta = 0 and
    // the centre is (0.5, 0.5), so the corners are (0.26, 0.26), (0.74, 0.26) and (0.74, 0.74).
    const double o = h * std::cos(theta) - h * std::sin(theta);
    const double r = h * std::sin(theta) + h * std::cos(theta);
    const double uc = 0.5 + 0.07 * std::sin(2.2 * e) + 0.07 * std::sin(e);
    const double vc = 0.5 + 0.07 * std::sin(2.6 * e) + 0.07 * std::sin(1.7 * e);
    return {uc - o, vc - r, uc + r, vc - o, uc + o, vc + r};
}

void LoadBackgrounds() {
    TBackgrounds& b = Backgrounds();
    // The loaded flag turns a second call into a no-op, so the variables are not registered twice.
    if (b.loaded) return;
    const TFormatClasses formats = StyleFormats();
    b.abstract1 = LoadImageFromFile("images\\bgtextures\\abstract1", -1, -1, formats.trueColorLow);
    b.abstract2 = LoadImageFromFile("images\\bgtextures\\abstract2", -1, -1, formats.trueColorLow);
    b.vyreanMage = LoadImageFromFile("images\\bgtextures\\vyreanmage", 512, 512, formats.trueColorLow);
    b.blueWind = LoadImageFromFile("images\\bgtextures\\bluewind", 512, 512, formats.trueColorLow);
    b.light = LoadImageFromFile("images\\bgtextures\\light", 512, 512, formats.trueColorAlpha);
    VarRegisterInt("bg1Index", &b.index);
    VarRegisterInt("bg1Color", &b.colour);
    b.loaded = true;
}

void FreeBackgrounds() {
    TBackgrounds& b = Backgrounds();
    if (!b.loaded) return;
    VarRemove("bg1Index");
    VarRemove("bg1Color");
    // Each freed pointer is nulled, so a later draw throws through Loaded instead of using a freed
    // texture.
    if (TDxTextureMan* manager = TextureMan())
        for (TDxManagedTexture** t : {&b.abstract1, &b.abstract2, &b.vyreanMage, &b.blueWind, &b.light}) {
            if (*t != nullptr) manager->FreeImage(*t);
            *t = nullptr;
        }
    b.loaded = false;
}

// Kinds 1 and 2 draw over the given rectangle; kind 3 ignores it.
void DrawBackground(TDXPainter8& painter, int kind, int x1, int y1, int x2, int y2, std::uint32_t nowMs) {
    switch (kind) {
    case kBgCombat:
        return DrawDrift(painter, x1, y1, x2, y2, nowMs);
    case kBgDeckEditor:
        return painter.DrawScaled(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                  static_cast<float>(y2), Loaded(Backgrounds().vyreanMage), 0xFF808080);
    case kBgLeague:
        return DrawWind(painter, nowMs);
    default:
        throw EWarning("Incorrect background type index");
    }
}

// The same drawing at ClockTick32's tick.
void DrawBackground(TDXPainter8& painter, int kind, int x1, int y1, int x2, int y2) {
    DrawBackground(painter, kind, x1, y1, x2, y2, ClockTick32());
}

} // namespace dm
