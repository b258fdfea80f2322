// Drawing of the UI tree (see UIrender.h).
#include "engine2/UIrender.h"

#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/TextFonts.h"
#include "engine2/UIClasses.h"
#include "engine2/engineTools.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <set>

namespace dm {
namespace {

// Draws a tree of UI controls with a TDXPainter8. DrawUI stores the painter in a thread-local slot
// that UIPainter returns, then walks the tree through DrawControl. For each control, DrawControl
// uses a registered style drawer from the Drawers table or falls back to DrawBuiltIn's type
// dispatch, then clips and draws the children in sorted order. Hints are rendered once into their
// own texture and then faded by time. Text helpers translate text and cut it into pieces the
// painter can take, keeping \x01...\x02 runs whole. Colour helpers mix or shift ARGB channels, and
// cursor pictures and cursor-switch events are hooked into the image manager and event system.
std::array<TUIDrawer, kStyleSlots>& Drawers() {
    static std::array<TUIDrawer, kStyleSlots> drawers{};
    return drawers;
}

// Painter of the DrawUI call running on this thread, or null outside one; UIPainter returns it, so
// code called during drawing can reach the painter without a parameter.
thread_local TDXPainter8* tPainter = nullptr;

// Drawing errors repeat every frame: each distinct message goes to the log once.
void LogDrawingError(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    {
        const std::lock_guard lock(mutex);
        if (logged.size() >= 1024) logged.clear(); // texts that keep changing still reach the log
        // insert fails for a text already in the set, so a repeated message returns here; the log
        // write itself happens after the lock is released.
        if (!logged.insert(text).second) return;
    }
    LogWrite(text);
}

TRectI RectOf(const TUIRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Extracts the 8-bit channel at bit offset shift; e.g. Channel(0x80FF4020, 8) is 0x40.
std::uint32_t Channel(std::uint32_t colour, int shift) {
    return (colour >> shift) & 0xFF;
}

// Sets and resets the painter's colour mask around a scope.
struct TMaskScope {
    // When on is false the scope does nothing, and the destructor does not reset a mask it never
    // set.
    TMaskScope(TDXPainter8& p, bool on, bool rgb, bool alpha) : painter(p), active(on) {
        if (active) painter.SetMask(rgb, alpha);
    }
    ~TMaskScope() {
        if (active) painter.ResetMask();
    }
    TMaskScope(const TMaskScope&) = delete;
    TMaskScope& operator=(const TMaskScope&) = delete;
    TDXPainter8& painter;
    bool active;
};

// Narrows the clipping for a scope.
struct TClipScope {
    // Each SetClipping is paired with RestoreClipping in the destructor, so the clip is undone
    // even when drawing throws.
    TClipScope(TDXPainter8& p, const TRectI& rect) : painter(p) { painter.SetClipping(rect); }
    ~TClipScope() { painter.RestoreClipping(); }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;
    TDXPainter8& painter;
};

// A hint's picture has not been built yet: its size is not known before its first drawing.
bool AwaitsPicture(const TUIControl& c) {
    const auto* hint = dynamic_cast<const TUIHint*>(&c);
    return hint != nullptr && !hint->picture;
}

// Draws c and then, recursively, its children; an exception from one control's own drawing is
// logged and does not stop its children or siblings.
void DrawControl(TDXPainter8& painter, TUIControl& c) {
    // Invisible controls and controls with zero or negative size are skipped along with their
    // whole subtree; a hint without a picture is let through because DrawHint sets its size from
    // the picture it builds.
    if (!c.visible || ((c.width <= 0 || c.height <= 0) && !AwaitsPicture(c))) return;
    // globalRect is refreshed every frame here; the drawers and the child clip below read it
    // instead of recomputing it.
    c.globalRect = c.GetGlobalRect();
    {
        // A child must not punch alpha into an opaque parent.
        const TMaskScope mask(painter, c.Parent() != nullptr && c.Parent()->transpMode != tmTransparent, true,
                              false);
        try {
            // Style numbers outside the table fall back to slot 0; style 0, or a slot with no
            // drawer registered, gets the built-in look.
            const TUIDrawer& drawer = c.style < kStyleSlots ? Drawers()[c.style] : Drawers()[0];
            if (c.style == 0 || !drawer)
                DrawBuiltIn(painter, c);
            else
                drawer(painter, c);
        } catch (const std::exception& e) {
            // Engine exceptions supply their own Text(); any other std::exception gives what().
            const auto* own = dynamic_cast<const TBaseException*>(&e);
            LogDrawingError("Error drawing control " + c.name + " - " +
                            (own != nullptr ? own->Text() : e.what()));
        }
    }
    // A control without children opens no clip scope.
    if (c.Children().empty()) return;
    const TUIRect& g = c.globalRect;
    // Children are clipped to the client area, the global rect minus the client margins; e.g. left
    // 100, right 300, clientLeft 4 and clientRight 4 clip x to 104..296.
    const TClipScope clip(painter, {g.left + c.clientLeft, g.top + c.clientTop, g.right - c.clientRight,
                                    g.bottom - c.clientBottom});
    // Sorted every frame before drawing, so children later in the order are painted over earlier
    // ones.
    c.SortChildrenByOrder();
    for (const auto& child : c.Children()) DrawControl(painter, *child);
}

// ---- hints ----

// Draws the hint's picture once into its own render target.
void BuildHintPicture(TDXPainter8& painter, TUIHint& hint) {
    // Throws when no texture manager exists; DrawHint does not catch this, so the error reaches
    // DrawControl's handler and is logged.
    TDxTextureMan* manager = TextureMan();
    if (manager == nullptr) throw EError("no texture manager for the hint picture");
    // A hint font of 0 falls back to font 1.
    const int font = hint.font == 0 ? 1 : hint.font;
    painter.SetFont(font);
    const std::vector<std::string> lines = SplitLines(hint.text);
    const int lineHeight = painter.FontHeight();
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, LongTextWidth(painter, line));
    // Size example: two lines of height 14, the widest 90 pixels, give a 98 x 33 picture; the
    // extra pixels hold the frame and shadow.
    const int width = widest + 8;
    const int height = lineHeight * static_cast<int>(lines.size()) + 5;
    TDxManagedTexture* image = manager->AllocImage(
        width, height, "UI_HintImage", afRenderTarget | afOwnTexture | afPowerOfTwo, pfARGB, -1, -1);
    // The deleter returns the image to the same manager, so resetting hint.picture frees the
    // texture.
    hint.picture =
        std::shared_ptr<TDxManagedTexture>(image, [manager](TDxManagedTexture* t) { manager->FreeImage(t); });
    hint.pictureWidth = width;
    hint.pictureHeight = height;

    // Drawn without the drawing offset: the picture has its own coordinates.
    const int offsetX = painter.drawOffsetX, offsetY = painter.drawOffsetY;
    // The caller's render target is pushed before the painter targets the texture and popped after
    // drawing, so later drawing goes back to it.
    painter.PushRenderTarget();
    painter.drawOffsetX = painter.drawOffsetY = 0;
    painter.BeginPaint(nullptr);
    painter.SetTargetToTexture(image);
    painter.Clear(0);
    // The box stops 5 pixels short of the picture's right and bottom edges, leaving room for the
    // shadow.
    const int right = width - 5, bottom = height - 5;
    // Two half-transparent black rectangles offset by (3,4) and (4,3) form a shadow below and
    // right of the box drawn over them.
    painter.FillRect(3, 4, right + 3, bottom + 4, 0x80000000);
    painter.FillRect(4, 3, right + 4, bottom + 3, 0x80000000);
    painter.ShadedRect(0, 0, right, bottom, 0xFFFFFFD0, 0xFFE0E0A0, true);
    painter.Rect(0, 0, right, bottom, 0xFF000000);
    // Each line sits one lineHeight lower, 2 pixels in; e.g. the third line starts at y = 2 *
    // lineHeight + 1.
    for (std::size_t i = 0; i < lines.size(); ++i)
        DrawLongText(painter, 2, lineHeight * static_cast<int>(i) + 1, 0xD0000000, lines[i]);
    painter.PopRenderTarget();
    painter.drawOffsetX = offsetX, painter.drawOffsetY = offsetY;
}

void DrawHint(TDXPainter8& painter, TUIHint& hint) {
    const std::int64_t now = ClockNowMs();
    // The picture is built when missing or rebuilt when its texture content was lost.
    if (!hint.picture || hint.picture->ContentLost()) {
        const bool first = !hint.picture;
        hint.picture.reset();
        BuildHintPicture(painter, hint);
        // Only the first build places the hint, so a rebuild after lost content keeps the hint's
        // position.
        if (first) {
            PlaceHint(hint, hint.pictureWidth, hint.pictureHeight, UI().screenWidth);
        }
        // The control takes the picture's size, so later frames pass DrawControl's size check.
        hint.width = hint.pictureWidth;
        hint.height = hint.pictureHeight;
        hint.globalRect = hint.GetGlobalRect();
    }
    const int level = HintLevel(hint, now);
    // Once the fade-out level reaches 0 the picture is freed and the hint hidden; an appearing
    // hint is kept even at level 0.
    if (level <= 0 && !hint.appearing) {
        hint.picture.reset();
        hint.visible = false;
        return;
    }
    // Level 0..256 maps to alpha 0..255; e.g. level 128 gives 127 and level 256 gives 255.
    const auto alpha = static_cast<std::uint32_t>(255 * level / 256);
    // Clipping is overridden so the hint is not cut by its parent's client area, then restored
    // after the draw.
    painter.OverrideClipping();
    painter.DrawImagePart(hint.globalRect.left, hint.globalRect.top, *hint.picture, alpha << 24 | 0x808080,
                          {0, 0, hint.pictureWidth, hint.pictureHeight});
    painter.RestoreClipping();
}

// ---- the built-in look ----

int CaptionTop(TDXPainter8& painter, const TUIRect& g) {
    // Centres one font line vertically in g; e.g. top 10, bottom 40 and font height 14 give 10 + 8
    // = 18.
    return g.top + (g.bottom - g.top - painter.FontHeight()) / 2;
}

void DrawLabel(TDXPainter8& painter, TUILabel& label) {
    const TUIRect& g = label.globalRect;
    painter.SetFont(label.font);
    const TClipScope clip(painter, RectOf(g));
    // topOffset moves the caption up by that many pixels.
    const int y = g.top - label.topOffset;
    switch (label.align) {
    case taRight:
        // Right-aligned text is anchored at the rect's right edge, centred text at the rect's
        // middle.
        DrawLongText(painter, g.right, y, label.color, label.caption, taRight);
        break;
    case taCentre:
        DrawLongText(painter, g.left + label.width / 2, y, label.color, label.caption, taCentre);
        break;
    case taJustify:
        // Justified output goes through a single TextOut only when the caption fits the painter's
        // limit; a longer caption is drawn left-aligned in pieces.
        if (label.caption.size() <= static_cast<std::size_t>(kMaxTextOutChars))
            painter.TextOut(g.left, y, label.color, label.caption, taJustify, label.width);
        else
            DrawLongText(painter, g.left, y, label.color, label.caption);
        break;
    default:
        DrawLongText(painter, g.left, y, label.color, label.caption);
    }
}

void DrawCheckBox(TDXPainter8& painter, TUIButton& button) {
    const TUIRect& g = button.globalRect;
    const bool hovered = UI().hover == &button;
    const bool enabled = button.EnabledInTree();
    // The 15-pixel box is centred vertically; e.g. a height of 25 puts it 5 pixels below the top.
    const int bx = g.left, by = g.top + (button.height - 15) / 2;
    std::uint32_t light = hovered ? 0xFFFFFFFF : 0xFFE0E0E0, dark = hovered ? 0xFF606060 : 0xFF404040;
    // Disabled colours replace the hover colours.
    if (!enabled) light = 0xFFB0B0B0, dark = 0xFF808080;
    painter.FillRect(bx, by, bx + 14, by + 14, enabled ? 0xFF303838 : 0xFF606060);
    painter.BevelFrame(bx, by, bx + 14, by + 14, 3, dark, light);
    // The tick is drawn only for a pressed button with group 0; each stroke is doubled one pixel
    // lower to thicken it.
    if (button.group == 0 && button.pressed) {
        const std::uint32_t c = button.color;
        painter.DrawLine(bx + 3, by + 7, bx + 6, by + 10, c);
        painter.DrawLine(bx + 3, by + 8, bx + 6, by + 11, c);
        painter.DrawLine(bx + 6, by + 10, bx + 11, by + 4, c);
        painter.DrawLine(bx + 6, by + 11, bx + 11, by + 5, c);
    }
    painter.SetFont(button.font);
    const int y = CaptionTop(painter, g);
    if (enabled) {
        DrawLongText(painter, g.left + 20, y, hovered ? 0xFF300000 : 0xFF000000, button.caption);
    } else {
        // A disabled caption is drawn twice: a light copy one pixel down-right, then a greyed copy
        // over it.
        DrawLongText(painter, g.left + 21, y + 1, 0x60FFFFFF, button.caption);
        DrawLongText(painter, g.left + 20, y, MixColour(0xFF000000, 0xFFA0A0A0, 128), button.caption);
    }
}

void DrawPlainButton(TDXPainter8& painter, TUIButton& button) {
    const TUIRect& g = button.globalRect;
    const TUIModule& m = UI();
    const bool hovered = m.hover == &button;
    const bool enabled = button.EnabledInTree();
    std::uint32_t base = button.color;
    // The adjustments stack: hover lightens by 0x10, pressed darkens by 0x40, and disabled mixes
    // halfway with grey; e.g. 0xFF808080 hovered and pressed becomes 0xFF505050.
    if (hovered) base = ShiftColour(base, 0x10);
    if (button.pressed) base = ShiftColour(base, -0x40);
    if (!enabled) base = MixColour(base, 0xFFA0A0A0, 128);
    const int r = g.right - 1, b = g.bottom - 1;
    painter.ShadedRect(g.left, g.top, r, b, ShiftColour(base, 0x30), ShiftColour(base, -0x30), true);
    // Pressed swaps the bevel's two colours and passes 2 instead of 1.
    if (button.pressed)
        painter.BevelFrame(g.left, g.top, r, b, 2, 0xFF404040, 0xFFF0F0F0);
    else
        painter.BevelFrame(g.left, g.top, r, b, 1, 0xFFF0F0F0, 0xFF404040);
    // The focus mark goes on the focused button, or on the default button while no other button
    // holds focus; focus on a non-button control leaves the default marked.
    const bool otherFocused =
        m.focused != nullptr && m.focused != &button && dynamic_cast<TUIButton*>(m.focused);
    if (m.focused == &button || (button.isDefault && !otherFocused))
        painter.Rect(g.left + 2, g.top + 2, r - 2, b - 2, 0x80FFFF80);
    painter.SetFont(button.font);
    const TClipScope clip(painter, RectOf(g));
    const int x = g.left + button.width / 2, y = CaptionTop(painter, g);
    if (enabled) {
        DrawLongText(painter, x, y, hovered ? 0xFF300000 : 0xFF000000, button.caption, taCentre);
    } else {
        DrawLongText(painter, x + 1, y + 1, 0xFFFFFFFF, button.caption, taCentre);
        DrawLongText(painter, x, y, 0x80000000, button.caption, taCentre);
    }
}

void DrawWindow(TDXPainter8& painter, TUIWindow& window) {
    const TUIRect& g = window.globalRect;
    const int r = g.right - 1, b = g.bottom - 1;
    painter.FillRect(g.left, g.top, r, b, window.color);
    // The caption bar is the window colour mixed halfway with one colour for the current window
    // and another colour otherwise.
    const std::uint32_t bar =
        MixColour(window.color, UI().currentWindow == &window ? 0xFF8080E0 : 0xFFB0B0B0, 128);
    painter.FillRect(g.left, g.top, r, g.top + window.captionHeight - 1, bar);
    // cl..cb are the client area's inner edges; the inner bevel is drawn one pixel outside them.
    const int cl = g.left + window.clientLeft, ct = g.top + window.clientTop;
    const int cr = g.right - window.clientRight - 1, cb = g.bottom - window.clientBottom - 1;
    // Resizable windows also fill the left, right and bottom borders with the bar colour.
    if (window.resizable) {
        painter.FillRect(g.left, ct, cl - 1, b, bar);
        painter.FillRect(cr + 1, ct, r, b, bar);
        painter.FillRect(cl, cb + 1, cr, b, bar);
    }
    painter.BevelFrame(g.left, g.top, r, b, 2, 0xFFF0F0F0, 0xFF303030);
    painter.BevelFrame(cl - 1, ct - 1, cr + 1, cb + 1, 1, 0xFF606060, 0xFFF0F0F0);
    painter.SetFont(window.font);
    // Caption text is clipped to the caption bar and centred on the window's width.
    const TClipScope clip(painter, {g.left, g.top, g.right, g.top + window.captionHeight});
    const int x = g.left + window.width / 2;
    const int y = g.top + (window.captionHeight - painter.FontHeight()) / 2;
    // A dark copy one pixel down-right is drawn under the caption text.
    DrawLongText(painter, x + 1, y + 1, 0xB0000000, window.caption, taCentre);
    DrawLongText(painter, x, y, 0xFFFFFFD0, window.caption, taCentre);
}

void DrawSkinnedWindow(TDXPainter8& painter, TUISkinnedWindow& window) {
    if (window.background != nullptr)
        window.background->Draw(painter, window.globalRect.left, window.globalRect.top, window.color);
}

void DrawScrollBar(TDXPainter8& painter, TUIScrollBar& bar) {
    const TUIRect& g = bar.globalRect;
    const int r = g.right - 1, b = g.bottom - 1;
    const std::uint32_t dark = ShiftColour(bar.color, -0x50), light = ShiftColour(bar.color, 0x10);
    // The shading direction flag is the opposite of horizontal, so shading always runs across the
    // bar.
    painter.ShadedRect(g.left, g.top, r, b, dark, light, !bar.horizontal);
    painter.Rect(g.left, g.top, r, b, ShiftColour(bar.color, -0x70));
    const int length = bar.horizontal ? bar.width : bar.height;
    int from = 0, to = 0;
    // No thumb is drawn when the bar is disabled, shorter than 8 pixels, when the page covers the
    // whole range (e.g. min 0, max 10, pageSize 10), or when ThumbSpan reports no span; otherwise
    // from/to are offsets along the bar.
    if (!bar.EnabledInTree() || length < 8 || bar.pageSize >= bar.max - bar.min || !bar.ThumbSpan(from, to))
        return;
    const bool dragged = UI().captured == &bar;
    const std::uint32_t face = UI().hover == &bar ? ShiftColour(bar.color, 0x20) : bar.color;
    // Maps an along-bar span to a rect inset one pixel on both sides across the bar.
    const auto thumb = [&](int along1, int along2) {
        return bar.horizontal ? TRectI{g.left + along1, g.top + 1, g.left + along2, b - 1}
                              : TRectI{g.left + 1, g.top + along1, r - 1, g.top + along2};
    };
    // to is passed as to - 1, so the thumb's last pixel is one before to.
    const TRectI t = thumb(from, to - 1);
    painter.ShadedRect(t.left, t.top, t.right, t.bottom, ShiftColour(face, 0x30), ShiftColour(face, -0x30),
                       bar.horizontal);
    // While the bar holds the capture, the thumb gets a flat frame instead of a bevel.
    if (dragged)
        painter.Rect(t.left, t.top, t.right, t.bottom, 0xFF505050);
    else
        painter.BevelFrame(t.left, t.top, t.right, t.bottom, 1, 0xFFF0F0F0, 0xFF404040);
    // Two grip lines sit around the thumb's middle; e.g. span 20..60 gives middle 40 and lines at
    // 38 and 41, each inset 3 pixels from the thumb's edges across the bar.
    const int middle = (from + to) / 2;
    for (const int line : {middle - 2, middle + 1}) {
        const TRectI grip = thumb(line, line);
        if (bar.horizontal)
            painter.DrawLine(static_cast<float>(grip.left), static_cast<float>(grip.top + 3),
                             static_cast<float>(grip.left), static_cast<float>(grip.bottom - 3), 0xFF505050);
        else
            painter.DrawLine(static_cast<float>(grip.left + 3), static_cast<float>(grip.top),
                             static_cast<float>(grip.right - 3), static_cast<float>(grip.top), 0xFF505050);
    }
}

// Password boxes show one '*' per byte of text, so cursor and selection positions index the masked
// string.
std::string ShownText(const TUIEditBox& box) {
    return box.password ? std::string(box.text.size(), '*') : box.text;
}

} // namespace

// ---------------------------------------------------------------------------

void RegisterStyle(int index, TUIDrawer drawer) {
    // Slot 0 cannot be registered, because style 0 always selects the built-in look in
    // DrawControl.
    if (index < 1 || index >= kStyleSlots) throw EError("Assertion failed: style index");
    // DrawUI holds the same guard type for the whole tree walk.
    TUIGuard guard;
    Drawers()[static_cast<std::size_t>(index)] = std::move(drawer);
}

void DrawUI(TDXPainter8& painter, TUIControl& root) {
    TUIGuard guard;
    // The previous painter is restored on normal return and on exception, so nested DrawUI calls
    // on one thread each see their own painter.
    TDXPainter8* const outer = tPainter;
    tPainter = &painter;
    try {
        DrawControl(painter, root);
    } catch (...) {
        tPainter = outer;
        throw;
    }
    tPainter = outer;
}

TDXPainter8* UIPainter() {
    return tPainter;
}

void DrawBuiltIn(TDXPainter8& painter, TUIControl& c) {
    // Casts are tried in this order and the first match wins, so a control matching several types
    // gets the earliest drawer.
    if (auto* hint = dynamic_cast<TUIHint*>(&c)) return DrawHint(painter, *hint);
    if (auto* label = dynamic_cast<TUILabel*>(&c)) return DrawLabel(painter, *label);
    if (auto* button = dynamic_cast<TUIButton*>(&c)) {
        if (button->btnStyle == bsItem) return DrawCheckBox(painter, *button);
        return DrawPlainButton(painter, *button);
    }
    if (auto* skinned = dynamic_cast<TUISkinnedWindow*>(&c)) return DrawSkinnedWindow(painter, *skinned);
    if (auto* window = dynamic_cast<TUIWindow*>(&c)) return DrawWindow(painter, *window);
    if (auto* bar = dynamic_cast<TUIScrollBar*>(&c)) return DrawScrollBar(painter, *bar);
    if (auto* box = dynamic_cast<TUIEditBox*>(&c)) return DrawEditBox(painter, *box, true);
    // Only controls whose class name is exactly TUIImage are drawn here, from the image named
    // "images\\" plus the control's name; unmatched controls draw nothing.
    if (auto* image = dynamic_cast<TUIImage*>(&c); image != nullptr && image->ClassName() == "TUIImage") {
        TImageMan& images = ImageManager();
        images.DrawImageHandle(images.GetImageHandle("images\\" + image->name), image->globalRect.left,
                               image->globalRect.top, image->width, image->height, 0, 0, image->color);
    }
}

// With frame false only the text, selection and cursor are drawn, over whatever the caller
// painted.
void DrawEditBox(TDXPainter8& painter, TUIEditBox& box, bool frame) {
    const TUIRect& g = box.globalRect;
    const TUIModule& m = UI();
    if (frame) {
        if (!box.noBorder) painter.Rect(g.left, g.top, g.right - 1, g.bottom - 1, box.color);
        const int inset = box.noBorder ? 0 : 1;
        painter.FillRect(g.left + inset, g.top + inset, g.right - 1 - inset, g.bottom - 1 - inset,
                         m.hover == &box ? ShiftColour(box.background, 0x40) : box.background);
    }
    painter.SetFont(box.font);
    const std::string shown = ShownText(box);
    const auto prefixWidth = [&](int chars) {
        return LongTextWidth(painter, std::string_view(shown).substr(0, static_cast<std::size_t>(chars)));
    };
    const int length = static_cast<int>(shown.size());
    // cursorPos is clamped every frame, so text shortened elsewhere cannot leave the cursor past
    // the end.
    box.cursorPos = std::clamp(box.cursorPos, 0, length);
    // A pending click (clickX >= 0) puts the cursor at the first position whose prefix width
    // reaches clickX - 3 + scrollX; e.g. prefix widths 0, 7, 14 against 10 give position 2; clickX
    // is then cleared to -1.
    if (box.clickX >= 0) {
        int pos = 0;
        while (pos < length && prefixWidth(pos) < box.clickX - 3 + box.scrollX) ++pos;
        box.cursorPos = pos;
        box.clickX = -1;
    }
    // Keep the cursor inside the box.
    const int room = std::max(1, box.width - 6);
    const int cursorX = prefixWidth(box.cursorPos);
    // Scrolls so the cursor stays within room pixels of the visible start; e.g. cursorX 150, width
    // 100 (room 94) and scrollX 0 give scrollX 56.
    if (cursorX - box.scrollX > room) box.scrollX = cursorX - room;
    if (cursorX < box.scrollX) box.scrollX = cursorX;
    const int x = g.left + 3 - box.scrollX, y = CaptionTop(painter, g);
    const TClipScope clip(painter, RectOf(g));
    DrawLongText(painter, x, y, box.color, shown);
    const bool focused = m.focused == &box;
    // selStart is shifted down by one before clamping, so it is read as 1-based.
    const int selFrom = std::clamp(box.selStart - 1, 0, length);
    const int selTo = std::clamp(selFrom + box.selLength, 0, length);
    if (focused && selTo > selFrom) {
        const int x1 = x + prefixWidth(selFrom), x2 = x + prefixWidth(selTo);
        painter.FillRect(x1, g.top + 2, x2 - 1, g.bottom - 3, ShiftColour(box.color, -0x40));
        // The selected part is redrawn in black over the highlight.
        DrawLongText(painter, x1, y, 0xFF000000,
                     std::string_view(shown).substr(static_cast<std::size_t>(selFrom),
                                                    static_cast<std::size_t>(selTo - selFrom)));
    }
    // Blink: the cursor shows for the first 200 ms of every 360 ms counted from the last edit, so
    // it is visible right after typing.
    if (focused && (ClockNowMs() - box.lastEditAt) % 360 < 200) {
        const auto cx = static_cast<float>(x + cursorX);
        painter.DrawLine(cx, static_cast<float>(g.top + 2), cx, static_cast<float>(g.bottom - 3), box.color);
    }
}

// ---------------------------------------------------------------------------

namespace {

// Pieces of at most kMaxTextOutChars characters that keep inline-picture runs whole.
std::vector<std::string_view> TextPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    // Each pass takes the longest prefix within the limit that ends after a whole character or a
    // complete \x01...\x02 run.
    while (text.size() > static_cast<std::size_t>(kMaxTextOutChars)) {
        std::size_t cut = 0;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t next = i + 1;
            if (text[i] == '\x01') {
                const std::size_t end = text.find('\x02', i);
                // A \x01 without a closing \x02 runs to the end of the text.
                next = end == std::string_view::npos ? text.size() : end + 1;
            }
            if (next > static_cast<std::size_t>(kMaxTextOutChars)) break;
            cut = next;
            i = next;
        }
        if (cut == 0) return pieces; // a run longer than the painter draws: nothing more to show
        pieces.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    if (!text.empty()) pieces.push_back(text);
    return pieces;
}

} // namespace

// Splits on '~', one line per tilde plus one; e.g. "a~~b" gives "a", "", "b", and an empty text
// gives one empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tilde = text.find('~', start);
        // On the last line, npos as the length takes the rest of the text.
        lines.emplace_back(text.substr(start, tilde == std::string_view::npos ? tilde : tilde - start));
        if (tilde == std::string_view::npos) return lines;
        start = tilde + 1;
    }
}

int LongTextWidth(TDXPainter8& painter, std::string_view text) {
    // Text is translated first, so the width matches what DrawLongText draws; over the limit the
    // width is the sum of the pieces.
    const std::string translated = TranslateText(text);
    if (translated.size() <= static_cast<std::size_t>(kMaxTextOutChars))
        return painter.TextWidth(translated, 0);
    int width = 0;
    for (const std::string_view piece : TextPieces(translated)) width += painter.TextWidth(piece, 0);
    return width;
}

void DrawLongText(TDXPainter8& painter, int x, int y, std::uint32_t colour, std::string_view text,
                  int align) {
    const std::string translated = TranslateText(text);
    // Short text goes to TextOut with the painter's own alignment; longer text is aligned here by
    // the total width and then drawn piece by piece.
    if (translated.size() <= static_cast<std::size_t>(kMaxTextOutChars)) {
        painter.TextOut(x, y, colour, translated, align);
        return;
    }
    const int width = LongTextWidth(painter, translated);
    // e.g. a total width of 300 centred at x 400 starts at 250; right-aligned it would start at
    // 100.
    if (align == taCentre) x -= width / 2;
    if (align == taRight) x -= width;
    for (const std::string_view piece : TextPieces(translated)) {
        painter.TextOut(x, y, colour, piece);
        x += painter.TextWidth(piece, 0);
    }
}

// Blends all four channels, alpha included, taking level/256 of to; e.g. level 128 of 0xFF000000
// and 0xFFFFFFFF gives 0xFF7F7F7F.
std::uint32_t MixColour(std::uint32_t from, std::uint32_t to, int level) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto mixed = (static_cast<std::uint32_t>(level) * Channel(to, shift) +
                            static_cast<std::uint32_t>(256 - level) * Channel(from, shift)) /
                           256;
        // Each result is capped at 255, so it cannot spill into the next channel.
        out |= std::min<std::uint32_t>(mixed, 255) << shift;
    }
    return out;
}

// Alpha is kept and each of the three lower channels moves by amount, clamped to 0..255; e.g.
// 0xFF10F080 shifted by 0x20 gives 0xFF30FFA0.
std::uint32_t ShiftColour(std::uint32_t colour, int amount) {
    std::uint32_t out = colour & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |=
            static_cast<std::uint32_t>(std::clamp(static_cast<int>(Channel(colour, shift)) + amount, 0, 255))
            << shift;
    return out;
}

// Moves level towards opacity while hovered, or towards 0 otherwise, by opacity * 20 / time per
// call; e.g. opacity 200 and timeUp 400 step by 10. A time of 0 or less counts as 1.
int StepHoverLevel(int level, bool hovered, int opacity, int timeUp, int timeDown) {
    const auto step = [&](int time) {
        return static_cast<int>(std::lround(static_cast<double>(opacity) * 20 / std::max(1, time)));
    };
    if (hovered) return std::min(opacity, level + step(timeUp));
    return std::max(0, level - step(timeDown));
}

// Matches upperName as a whole comma-terminated item; e.g. "AB," in "XAB,AB," fails at index 1 and
// matches at 4, where a comma precedes it. A last item without a trailing comma never matches.
bool NameListHolds(std::string_view list, std::string_view upperName) {
    const std::string item = std::string(upperName) + ",";
    for (std::size_t at = list.find(item); at != std::string_view::npos; at = list.find(item, at + 1))
        if (at == 0 || list[at - 1] == ',') return true;
    return false;
}

// ---- hints ----

void PlaceHint(TUIHint& hint, int width, int height, int screenWidth) {
    // A hint that fits with 2 pixels to spare moves 4 right; otherwise it shifts left by its
    // overflow; e.g. left 700, width 150 and screen 800 move x left by 50.
    const TUIRect g = hint.GetGlobalRect();
    if (g.left + width + 2 < screenWidth)
        hint.x += 4;
    else
        hint.x -= g.left + width - screenWidth;
    // The hint goes above its position by height + 4 when that stays on screen, otherwise 20 below
    // it.
    if (g.top - height - 4 >= 0)
        hint.y -= height + 4;
    else
        hint.y += 20;
}

int HintLevel(const TUIHint& hint, std::int64_t now) {
    // Appearing hints rise by 2 per ms up to 256 (full after 128 ms); fading hints fall by 1 per 2
    // ms from 256 (gone after 512 ms). Negative elapsed time counts as 0.
    const std::int64_t since = std::max<std::int64_t>(0, now - hint.createdOrHiddenAt);
    if (hint.appearing) return static_cast<int>(std::min<std::int64_t>(256, 2 * since));
    return static_cast<int>(std::max<std::int64_t>(0, 256 - since / 2));
}

// ---- cursors ----

int GameCursorOf(int controlCursor) {
    // Unlisted control cursor values map to 0, which RegisterCursorSwitch ignores.
    switch (controlCursor) {
    case -3:
        return 13;
    case -2:
        return 12;
    case -1:
        return 11;
    case 2:
        return 2;
    default:
        return 0;
    }
}

namespace {

struct TCursorPicture {
    std::string_view name;
    int hotX, hotY;
};
// Known cursor sub-names with their hot-spot offsets; the offset is subtracted from the draw
// position so the hot spot lands on the pointer.
constexpr TCursorPicture kCursorPictures[] = {
    {"DEFAULT", 0, 1}, {"HAND", 5, 0}, {"RESIZENS", 4, 6}, {"RESIZEWE", 6, 4}, {"RESIZEALL", 7, 7},
};

struct TCursorImage {
    TDxManagedTexture* picture = nullptr;
    int hotX = 0, hotY = 0;
};

// Only the address of this constant is used, as the key for both subscribing and unsubscribing.
const int kCursorSwitchKey = 0;

} // namespace

void RegisterCursorDrawer(std::function<TDXPainter8*()> painter) {
    ImageManager().RegisterDrawer(
        "cursors\\",
        [](int, TImgDescriptor& image) {
            // The loader rejects sub-names missing from kCursorPictures and stores the loaded
            // picture with its hot spot in image.data.
            const auto* known =
                std::find_if(std::begin(kCursorPictures), std::end(kCursorPictures),
                             [&](const TCursorPicture& c) { return c.name == image.subName; });
            if (known == std::end(kCursorPictures)) throw EError("no such cursor - " + image.name);
            auto data = std::make_shared<TCursorImage>();
            // substr(8) drops the leading "cursors\\" (eight characters) from the image name.
            data->picture = LoadImageFromFile("images\\cursors\\" + image.name.substr(8));
            data->hotX = known->hotX;
            data->hotY = known->hotY;
            image.data = data;
        },
        [painter = std::move(painter)](const TImgDescriptor& image, int x, int y, int, int, int, int,
                                       std::uint32_t colour) {
            // The cast relies on the loader above having stored a TCursorImage in image.data.
            const auto* data = static_cast<const TCursorImage*>(image.data.get());
            // The painter is fetched through the callback on each draw; without a callback,
            // painter or picture nothing is drawn.
            TDXPainter8* p = painter ? painter() : nullptr;
            if (data == nullptr || data->picture == nullptr || p == nullptr) return;
            p->DrawImage(x - data->hotX, y - data->hotY, *data->picture, colour);
        });
}

void RegisterCursorSwitch(std::function<void(int id, bool on)> switchCursor) {
    EventSubscribe(
        "UI\\Cursor", &kCursorSwitchKey,
        [switchCursor = std::move(switchCursor)](std::string_view name, std::int32_t tag) {
            const int id = GameCursorOf(tag);
            // A tag that maps to 0 is ignored; the switch is on when the event name ends in 'N' or
            // 'n', and off otherwise, including for an empty name.
            if (id != 0) switchCursor(id, !name.empty() && (name.back() == 'N' || name.back() == 'n'));
        },
        edDirect);
}

// Removes the subscription made by RegisterCursorSwitch, found by the same key address.
void UnregisterCursorSwitch() {
    EventUnsubscribe(&kCursorSwitchKey);
}

} // namespace dm
