// Transition and window effects, the modal stack and the UI dump (see stdEffects.h).
#include "engine/stdEffects.h"

#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace dm {
namespace {

// Used as the subscriber key in RegisterSceneEvents and as the only argument to
// UnregisterSceneEvents, so the unsubscribe removes exactly this registration.
constexpr int kShadowKey = 0; // its address identifies the shadow handler
// The low 24 bits of the colour under which the effects draw their texture; only window style 3
// builds its own grey instead.
constexpr std::uint32_t kPlainGrey = 0x808080;

// Uses TBaseException::Text() when the exception is of that type, and otherwise what(), so the
// logged message carries the engine's own text.
std::string MessageText(const std::exception& e) {
    const auto* own = dynamic_cast<const TBaseException*>(&e);
    return own != nullptr ? own->Text() : std::string(e.what());
}

// The first of the formats the device can render into, or 0; 0 too on the adapter that
// cannot use rendered textures.
int TargetFormat(std::initializer_list<int> wanted) {
    const TDxTextureMan* manager = TextureMan();
    if (manager == nullptr) return 0;
    const TDeviceCaps caps = manager->Device().Caps();
    std::string adapter = caps.adapterName;
    // Upper-cases the adapter name so the match below ignores case.
    for (char& c : adapter) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (adapter.find("RIVA TNT") != std::string::npos) return 0;
    // Formats are tried in the order given: with {pfARGB, pfXRGB}, XRGB is chosen only when the
    // device cannot render into ARGB.
    for (const int f : wanted)
        if (caps.targetFormats.test(static_cast<std::size_t>(f))) return f;
    return 0;
}

// Attaches effect to scene, logging when it replaces another.
template <class T>
T& Attach(TGameScene& scene, std::unique_ptr<T> effect) {
    if (scene.Effect() != nullptr) LogWrite("Scene already has an effect!");
    // The reference is taken before the move, because the unique_ptr is empty once SetEffect owns
    // the effect.
    T& attached = *effect;
    scene.SetEffect(std::move(effect));
    return attached;
}

// A render target of the given size (the effects clear it before each use); throws without a format.
TDxManagedTexture* MakeTarget(int width, int height, std::string_view name, int format) {
    // 0 is what TargetFormat returns when nothing fits, so callers can pass its result straight in
    // and let their catch turn the throw into skip.
    if (format == 0) throw EError("no render target format");
    // Each side is clamped to at least 1, so a root of zero width or height still gets a texture.
    return TextureMan()->AllocImage(std::max(width, 1), std::max(height, 1), name,
                                    afRenderTarget | afOwnTexture, format, -1, -1);
}

void FreeTarget(TDxManagedTexture*& texture) {
    // The pointer is nulled even when nothing was freed, so a later call from the destructor does
    // nothing.
    if (texture != nullptr && TextureMan() != nullptr) TextureMan()->FreeImage(texture);
    texture = nullptr;
}

// Fills the screen with a shade colour whose alpha is scaled by f / 255.
void FadedShade(TDXPainter8& painter, std::uint32_t shade, int f) {
    // A shade of 0 means no shade, and nothing is drawn.
    if (shade == 0) return;
    // Only the alpha byte is scaled. For example, shade 0x80000000 at f 128 gives 128 * 128 / 255
    // = 64, so the fill has alpha 0x40.
    const std::uint32_t alpha = (shade >> 24) * static_cast<std::uint32_t>(f) / 255;
    const TRectI screen = painter.ScreenRect();
    // ScreenRect is right and bottom exclusive, while FillRect includes its last pixel, hence the
    // - 1 on both.
    painter.FillRect(screen.left, screen.top, screen.right - 1, screen.bottom - 1,
                     (alpha << 24) | (shade & 0xFFFFFF));
}

// Activates a window root (its last focused control gets the focus back).
void ActivateRoot(TUIControl* root) {
    // Only TUIWindow roots are focused; any other kind of root keeps the focus where it is.
    if (root != nullptr && dynamic_cast<TUIWindow*>(root) != nullptr) root->SetFocus();
}

void LogModalStack() {
    LogDebug(ModalStackText());
}

std::string Hex8(const void* p) {
    char text[16];
    // The address is cut to 32 bits and printed as 8 hex digits; the 16-byte buffer holds them
    // with the terminator.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

// Writes three lines per control (class:name = address; order, enabled, visible and transpMode;
// x,y - width,height) and a blank line, then each child indented two more spaces.
void DumpControl(const TUIControl& c, const std::string& indent, std::string& out) {
    out += indent + std::string(c.ClassName()) + ":" + c.name + " = " + Hex8(&c) + "\n";
    out += indent + std::to_string(c.order) + " " + std::to_string(c.enabled ? 1 : 0) + " " +
           std::to_string(c.visible ? 1 : 0) + " " + std::to_string(c.transpMode) + "\n";
    out += indent + std::to_string(c.x) + "," + std::to_string(c.y) + " - " + std::to_string(c.width) + "," +
           std::to_string(c.height) + "\n\n";
    for (const auto& child : c.Children()) DumpControl(*child, indent + "  ", out);
}

} // namespace

// ---------------------------------------------------------------------------
// Transition

TTransitionEffect& TTransitionEffect::Start(TGameScene& newScene, std::int32_t durationMs,
                                            TGameScene& oldScene) {
    // The effect is attached first, so the returned reference is live before the scene's status
    // and z order change.
    TTransitionEffect& effect =
        Attach(newScene, std::make_unique<TTransitionEffect>(newScene, durationMs, oldScene));
    newScene.SetStatus(ssActive);
    // Swaps only when the old scene is not below. For example, old 5 and new 3 become old 3 and
    // new 5.
    if (oldScene.zOrder >= newScene.zOrder) std::swap(oldScene.zOrder, newScene.zOrder);
    return effect;
}

TTransitionEffect::TTransitionEffect(TGameScene& newScene, std::int32_t durationMs, TGameScene& oldScene)
    : TSceneEffect(newScene, durationMs), oldScene_(oldScene.Handle()) {
    // Without a usable target format the effect is marked skip at once, and the first Draw only
    // finishes.
    skip = TargetFormat({pfARGB, pfXRGB}) == 0;
}

TTransitionEffect::~TTransitionEffect() {
    FreeTarget(texture_);
}

void TTransitionEffect::Finish() {
    done = true;
    // The old scene is looked up by its handle and frozen only if it still exists.
    if (TGameScene* old = SceneFromTag(oldScene_)) old->SetStatus(ssFrozen);
    if (auto* ui = dynamic_cast<TUIScene*>(&Scene())) {
        TUIGuard guard;
        // The new scene's root is re-enabled only when the scene is activated; the old root,
        // disabled on the first frame, stays disabled.
        if (ui->Root() != nullptr && ui->activated) ui->Root()->enabled = true;
    }
}

void TTransitionEffect::Draw() {
    TDXPainter8* painter = ScenePainter();
    // Without a painter, or when skipping, the effect finishes on the first Draw; the status
    // changes made by Start still stand.
    if (skip || painter == nullptr) return Finish();
    if (!initialised) {
        // The first frame draws nothing: the old scene stops taking input and the target is made.
        initialised = true;
        // Disabling the old root keeps clicks from reaching the screen that is being faded out.
        if (auto* old = dynamic_cast<TUIScene*>(SceneFromTag(oldScene_))) {
            TUIGuard guard;
            if (old->Root() != nullptr) old->Root()->enabled = false;
        }
        try {
            TUIGuard guard;
            texture_ = MakeTarget(UI().screenWidth, UI().screenHeight, "TransEffect",
                                  TargetFormat({pfARGB, pfXRGB}));
        } catch (const std::exception& e) {
            LogDebug("ERROR: eff allocation - " + MessageText(e));
            // With skip set, the next Draw goes straight to Finish.
            skip = true;
            duration = 1;
        }
        lastDrawTimer = timer;
        return;
    }
    try {
        painter->BeginPaint(texture_);
        painter->Clear(0);
        Scene().RenderScene();
        painter->EndPaint();
        // Maps time to 0..255, rounded. For example, duration 500 and timer 250 give lround(127.5)
        // = 128; max(duration, 1) avoids a division by zero.
        int level = static_cast<int>(std::lround(timer * 255.0 / std::max(duration, 1)));
        // With duration 500, level reaches 256 from timer 501 on; Finish runs and the last frame
        // is still drawn at full opacity 255.
        if (level >= 256) {
            Finish();
            level = 255;
        }
        painter->BeginPaint(nullptr);
        FadedShade(*painter, Scene().shadeColour, level);
        // The new scene's picture is drawn with alpha equal to level, over the shade that has been
        // faded by the same amount.
        painter->DrawImage(0, 0, *texture_, static_cast<std::uint32_t>(level) << 24 | kPlainGrey);
        painter->EndPaint();
        lastDrawTimer = timer;
    } catch (const std::exception& e) {
        // Closes the paint that was open when the throw came; skip then makes the next Draw
        // finish.
        painter->EndPaint();
        LogWrite("TransEff error: " + MessageText(e));
        skip = true;
    }
}

// ---------------------------------------------------------------------------
// Window effects

std::string_view WindowEffectKindName(TWindowEffectKind kind) {
    // Any value other than the two show kinds names "Hide".
    switch (kind) {
    case wkShow:
        return "Show";
    case wkShowModal:
        return "ShowModal";
    default:
        return "Hide";
    }
}

std::string ModalStackText() {
    TUIGuard guard;
    const TUIModule& m = UI();
    std::string text = "ModalStack: ";
    // The stack is listed bottom first, then the current modal in parentheses. The count covers
    // the stack only: with stack A, B and modal C the text is "ModalStack: A > B > (C) #2".
    for (const TUIControl* c : m.modalStack) text += c->name + " > ";
    text += "(" + (m.modal != nullptr ? m.modal->name : std::string()) + ")";
    text += " #" + std::to_string(m.modalStack.size());
    return text;
}

TShowWindowEffect& TShowWindowEffect::Start(TUIScene& scene, int style, TWindowEffectKind kind,
                                            std::int32_t durationMs) {
    TShowWindowEffect& effect =
        Attach(scene, std::make_unique<TShowWindowEffect>(scene, style, kind, durationMs));
    TUIGuard guard;
    TUIModule& m = UI();
    // Both show kinds activate the scene at once; a hide leaves the status for Finish to freeze.
    if (kind != wkHide && scene.status != ssActive) scene.SetStatus(ssActive);
    TUIControl* root = scene.Root();
    if (root == nullptr) {
        // A scene never shown has no window to hide.
        effect.skip = true;
        return effect;
    }
    // A hidden root is disabled immediately, so it takes no input while it animates away.
    root->enabled = kind != wkHide;
    if (kind == wkShowModal) {
        scene.shadeColour = 0;
        m.hover = nullptr;
        if (m.modal != nullptr) {
            const TUIControl* top = m.modal->GetRoot();
            // Bits 16..23 of order are compared as a layer. In the same layer the root is lifted
            // just above the modal's root: top 0x00030005 and root 0x00030002 make the root
            // 0x00030006. Across layers the order is kept.
            const bool sameLayer = ((top->order >> 16) & 0xFF) == ((root->order >> 16) & 0xFF);
            if (sameLayer && root->order < top->order) root->order = top->order + 1;
        } else {
            // The shadow fade starts only when no window was modal before. The tag is duration *
            // 256 with a low byte of 255, for example 300 ms gives 77055; the hide sends a low
            // byte of 0.
            UISignal("UI\\SetGlobalShadow", durationMs * 256 + 255);
        }
        // The scene and its root both take the larger of the two z values.
        const int z = std::max(scene.zOrder, root->order);
        scene.zOrder = root->order = z;
        // The roots in z-order: the stack with the current modal control on top; the new root goes in
        // above every entry not higher than it, and the top becomes the modal control.
        std::vector<TUIControl*> all = m.modalStack;
        if (m.modal != nullptr) all.push_back(m.modal);
        // Removes the root if it was already in the stack or modal, so showing it again does not
        // list it twice.
        std::erase(all, root);
        std::size_t at = all.size();
        // Example: stack [A(5)], modal B(9), new root R(7). all = [A, B]; B's 9 > 7 moves at to 1;
        // A's 5 stops the loop. The result is [A, R, B], B stays modal, and the stack becomes [A,
        // R].
        while (at > 0 && all[at - 1]->order > root->order) {
            --at;
            LogDebug("ModalStack: insert");
        }
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), root);
        const bool onTop = all.back() == root;
        m.modal = all.back();
        all.pop_back();
        m.modalStack = std::move(all);
        // The new root is focused only when it ends up as the modal control.
        if (onTop) ActivateRoot(root);
        LogModalStack();
    } else if (kind == wkHide) {
        // Hover is dropped if it lies inside the root being hidden.
        if (m.hover != nullptr && m.hover->IsWithin(root)) m.hover = nullptr;
        scene.activated = false;
        if (root == m.modal) {
            m.modal = nullptr;
            if (!m.modalStack.empty()) {
                // Hiding the modal window makes the top of the stack modal and gives it the focus
                // back.
                m.modal = m.modalStack.back();
                m.modalStack.pop_back();
                ActivateRoot(m.modal);
            }
        } else if (const auto it = std::find(m.modalStack.begin(), m.modalStack.end(), root);
                   it != m.modalStack.end()) {
            // Wherever it lies: a hidden root left in the stack would later become the modal
            // control of an invisible window and take all input.
            LogDebug("ModalStack: unshift " + std::to_string(it - m.modalStack.begin()));
            m.modalStack.erase(it);
        }
        LogModalStack();
        // The global shadow fades out only once no modal window remains.
        if (m.modal == nullptr) UISignal("UI\\SetGlobalShadow", durationMs * 256);
    }
    return effect;
}

TShowWindowEffect::TShowWindowEffect(TUIScene& scene, int effectStyle, TWindowEffectKind effectKind,
                                     std::int32_t durationMs)
    : TSceneEffect(scene, durationMs), kind(effectKind), style(effectStyle), startShade(scene.shadeColour),
      scene_(scene) {
    {
        TUIGuard guard;
        // The name is captured now, so the console lines from the constructor and destructor match
        // even if the root changes later.
        rootName_ = scene.Root() != nullptr ? scene.Root()->name : scene.Name();
    }
    ConsolePut("WndEffStart(" + rootName_ + "," + std::to_string(kind) + "," + std::to_string(style) + ")",
               false, 0);
    // Unlike the transition, this effect falls back to pf4444 when pfARGB is missing.
    skip = TargetFormat({pfARGB, pf4444}) == 0;
}

TShowWindowEffect::~TShowWindowEffect() {
    FreeTarget(texture_);
    ConsolePut("WndEffDone(" + rootName_ + ")", false, 0);
}

void TShowWindowEffect::Finish() {
    // Only a hide freezes its scene when done; the show kinds keep the status that Start set.
    if (kind == wkHide && scene_.status != ssFrozen) scene_.SetStatus(ssFrozen);
    done = true;
}

TWindowFrame WindowEffectFrame(int style, int f, int x, int y, int w, int h) {
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    TWindowFrame r;
    const auto alphaColour = [](int alpha, std::uint32_t grey = kPlainGrey) {
        return static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24 | grey;
    };
    // Styles 0 and 1 keep the root's full rectangle and fade only the alpha, which equals f.
    if (style <= 1) {
        r = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(x + w),
             static_cast<double>(y + h), alphaColour(f)};
    } else if (style == 2) {
        // a runs from 0 to just under pi/2. For w 200 and h 100: at f 0, hw is 0 and hh is 2, so
        // nothing is drawn; at f 255, hw is 100 and hh is lround(0.9216 * 48) + 2 = 46.
        const double a = f * std::numbers::pi / 512;
        const double hw = std::lround(std::sqrt(std::sin(a)) * w / 2);
        const double hh = std::lround((1 - std::sqrt(std::cos(a))) * (h - 4) / 2) + 2;
        r = {cx - hw, cy - hh, cx + hw, cy + hh, alphaColour(f)};
    } else if (style == 3) {
        const int g = 255 - f;
        // Starts wide, flat, bright and transparent, and ends at the root's size. For w 200 and h
        // 100: at f 0, hh is 1, hw is 611, grey is 255 and alpha 0; at f 255, hh is 50, hw is 100,
        // grey is 0x80 and alpha 255.
        const double hh = std::lround(std::exp((f - 255) / 70.0) * h / 2);
        const double hw = std::lround(std::exp(g / 60.0 + 2) + w / 2.0 - 7);
        const auto c = static_cast<std::uint32_t>(std::min<long>(255, 0x80 + std::lround(0.9 * g)));
        r = {cx - hw, cy - hh, cx + hw, cy + hh,
             alphaColour(255 - std::clamp(260 - 2 * f, 0, 255), c << 16 | c << 8 | c)};
    } else {
        const double q = f / 256.0;
        // s runs from 0 to 1 as q goes from 0 to 1, and p smooths s with 3s² - 2s³, so p is about
        // 1 at f 255.
        const double s = -0.8 * q * q + 1.8 * q;
        const double p = 3 * s * s - 2 * s * s * s;
        // b is an offset from the edge: -64 at f 0, 36 at f 160, and 1 at f 255.
        long b = std::lround(36 - (f - 160) * (f - 160) / 256.0);
        if (style >= 8) b = std::lround(b / 3.0);
        const long P = std::lround(p * h), Q = std::lround(p * w);
        // Styles 4 and 8 move up, 5 and 9 move down, 6 and 10 move right, 7 and 11 move left;
        // styles from 8 on use a third of the offset.
        switch ((style - 4) % 4) {
        case 0: // upwards from the bottom edge
            r = {double(x), double(y + h - b - P), double(x + w), double(y + h - b)};
            break;
        case 1: // downwards
            r = {double(x), double(y + b), double(x + w), double(y + b + P)};
            break;
        case 2: // to the right
            r = {double(x + b), double(y), double(x + b + Q), double(y + h)};
            break;
        default: // to the left
            r = {double(x + w - b - Q), double(y), double(x + w - b), double(y + h)};
            break;
        }
        // 1.2 * f is clamped to 255 by alphaColour, so the picture is fully opaque from f 213 on.
        r.colour = alphaColour(static_cast<int>(std::lround(1.2 * f)));
    }
    return r;
}

void TShowWindowEffect::DrawFrame(int f) {
    TDXPainter8& painter = *ScenePainter();
    painter.BeginPaint(nullptr);
    // Draw order: the scene's start shade faded by f, then the scene's shadow, then the root's
    // picture.
    FadedShade(painter, startShade, f);
    scene_.DrawShadow(painter);
    const TWindowFrame r = WindowEffectFrame(style, f, savedX, savedY, savedWidth, savedHeight);
    if (style <= 1) {
        // Styles 0 and 1 draw the texture unscaled at the root's saved place.
        painter.DrawImage(savedX, savedY, *texture_, r.colour);
    } else if (r.right > r.left && r.bottom > r.top) {
        // The painter's rectangles include their last pixel.
        painter.DrawScaled(static_cast<float>(r.left), static_cast<float>(r.top),
                           static_cast<float>(r.right - 1), static_cast<float>(r.bottom - 1), *texture_,
                           r.colour);
    }
    painter.EndPaint();
}

void TShowWindowEffect::Draw() {
    TDXPainter8* painter = ScenePainter();
    // A missing painter or root makes the effect skip, and it finishes below without drawing.
    if (painter == nullptr) skip = true;
    TUIControl* root = nullptr;
    {
        TUIGuard guard;
        root = scene_.Root();
        if (root == nullptr) skip = true;
    }
    if (!initialised && !skip) {
        initialised = true;
        // Sent once, on the first frame, for example "UI\onEffect\ShowModal\" followed by the
        // scene name.
        EventSignal("UI\\onEffect\\" + std::string(WindowEffectKindName(kind)) + "\\" + scene_.Name(), 0);
        {
            TUIGuard guard;
            // The on-screen place is captured once; each frame moves the root to 0,0 to render it
            // and then puts it back.
            savedX = root->x;
            savedY = root->y;
            savedWidth = root->width;
            savedHeight = root->height;
        }
        try {
            texture_ = MakeTarget(savedWidth, savedHeight, "WndEffect", TargetFormat({pfARGB, pf4444}));
        } catch (const std::exception& e) {
            LogDebug("ERROR: eff allocation - " + MessageText(e));
            skip = true;
            duration = 1;
        }
    }
    // Also reached on the first frame when allocating the texture failed.
    if (skip) return Finish();
    const auto putBack = [&] {
        TUIGuard guard;
        root->x = savedX;
        root->y = savedY;
    };
    try {
        {
            TUIGuard guard;
            // The root is placed at the origin so it renders at the texture's top-left corner.
            root->x = root->y = 0;
        }
        painter->BeginPaint(texture_);
        painter->Clear(0, -1, -1.0f);
        // offscreen is set only while the scene processes and renders into the texture, and the
        // catch clears it again.
        scene_.offscreen = true;
        scene_.ProcessScene();
        scene_.RenderScene();
        scene_.offscreen = false;
        painter->EndPaint();
        // Restores the root's place, so input and layout see the real position between frames.
        putBack();
    } catch (const std::exception& e) {
        scene_.offscreen = false;
        painter->EndPaint();
        putBack();
        LogWrite("WndEff error: " + MessageText(e));
        skip = true;
        return Finish();
    }
    int f = static_cast<int>(std::lround(timer * 255.0 / std::max(duration, 1)));
    // finished is taken before the clamp, so the final frame is still drawn at f 255.
    const bool finished = f > 255;
    f = std::min(f, 255);
    // A hide plays the animation backwards, from 255 down to 0.
    if (kind == wkHide) f = 255 - f;
    DrawFrame(f);
    if (finished) Finish();
}

// ---------------------------------------------------------------------------
// Events and the dump

void RegisterSceneEvents() {
    // Direct delivery: the tag reaches SetGlobalShadow unchanged.
    EventSubscribe(
        "UI\\SetGlobalShadow", &kShadowKey, [](std::string_view, std::int32_t tag) { SetGlobalShadow(tag); },
        edDirect);
}

void UnregisterSceneEvents() {
    EventUnsubscribe(&kShadowKey);
}

std::string DumpUIText() {
    TUIGuard guard;
    const TUIModule& m = UI();
    // "Hooked" prints the captured control.
    std::string out = "Modal: " + Hex8(m.modal) + "\nFocused: " + Hex8(m.focused) +
                      "\nHooked: " + Hex8(m.captured) + "\n\n";
    for (const auto& root : m.roots) DumpControl(*root, "", out);
    return out;
}

void DumpUI() {
    // Written atomically to "UIdata.log" in the user folder.
    WriteFileAtomic(UserPath("UIdata.log"), DumpUIText());
}

} // namespace dm
