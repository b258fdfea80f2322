// The main style, the menu style, style pictures and the game's cursors (see styles.h).
#include "screens/styles.h"

#include "engine/rozazo8.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "engine2/engineTools.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace dm {
namespace {

// Colour passed with each picture the main style draws untinted; the hover tint below keeps its
// lower 24 bits and puts the hover level in the top byte instead.
constexpr std::uint32_t kAsStored = 0xFF808080;

// ---- buttons.def ----

enum class TKeyKind { Int, Colour, Image, Assign };
// Int and Image keys write through number, Colour keys through colour, and ASSIGN uses neither
// pointer.
struct TDefKey {
    std::string_view name;
    TKeyKind kind;
    std::int32_t TButtonStyle::*number = nullptr;
    std::uint32_t TButtonStyle::*colour = nullptr;
};
// Searched linearly for an exact match, so the names must stay upper case: each line is
// upper-cased before its key is looked up.
constexpr TDefKey kDefKeys[] = {
    {"WIDTH", TKeyKind::Int, &TButtonStyle::width},
    {"HEIGHT", TKeyKind::Int, &TButtonStyle::height},
    {"OFFSETX", TKeyKind::Int, &TButtonStyle::offsetX},
    {"OFFSETY", TKeyKind::Int, &TButtonStyle::offsetY},
    {"TEXTOFFSETX", TKeyKind::Int, &TButtonStyle::textOffsetX},
    {"TEXTOFFSETY", TKeyKind::Int, &TButtonStyle::textOffsetY},
    {"OPACITY", TKeyKind::Int, &TButtonStyle::opacity},
    {"TIMEUP", TKeyKind::Int, &TButtonStyle::timeUp},
    {"TIMEDOWN", TKeyKind::Int, &TButtonStyle::timeDown},
    {"COLOR", TKeyKind::Colour, nullptr, &TButtonStyle::color},
    {"COLOROVER", TKeyKind::Colour, nullptr, &TButtonStyle::colorOver},
    {"COLORDOWN", TKeyKind::Colour, nullptr, &TButtonStyle::colorDown},
    {"COLORFOCUSED", TKeyKind::Colour, nullptr, &TButtonStyle::colorFocused},
    {"COLORDISABLED", TKeyKind::Colour, nullptr, &TButtonStyle::colorDisabled},
    {"SHADOW", TKeyKind::Colour, nullptr, &TButtonStyle::shadow},
    {"SHADOWDISABLED", TKeyKind::Colour, nullptr, &TButtonStyle::shadowDisabled},
    {"IMAGE", TKeyKind::Image, &TButtonStyle::image},
    {"IMAGEOVER", TKeyKind::Image, &TButtonStyle::imageOver},
    {"IMAGEDOWN", TKeyKind::Image, &TButtonStyle::imageDown},
    {"IMAGEDEFAULT", TKeyKind::Image, &TButtonStyle::imageDefault},
    {"IMAGEFOCUSED", TKeyKind::Image, &TButtonStyle::imageFocused},
    {"IMAGEDISABLED", TKeyKind::Image, &TButtonStyle::imageDisabled},
    {"ASSIGN", TKeyKind::Assign},
};

// Thrown only inside parsing and caught in ParseButtonStyles, which turns it into an EError
// carrying the line number.
struct TSyntaxError {
    std::string message;
};

// The error text quotes the trimmed value, so "WIDTH = abc" reports "invalid number - ABC" (the
// line was upper-cased first).
std::int32_t NumberOf(std::string_view value) {
    const auto number = ParseInt32(TrimText(value));
    if (!number) throw TSyntaxError{"invalid number - " + std::string(TrimText(value))};
    return *number;
}

// Colours are parsed as signed 32-bit numbers and converted, so "COLOR = -1" stores 0xFFFFFFFF;
// each ASSIGN line appends to the list, so several lines add up to one list.
void SetKey(TButtonStyle& style, std::string_view key, std::string_view value,
            const std::function<int(std::string_view)>& loadImage) {
    const auto* found = std::find_if(std::begin(kDefKeys), std::end(kDefKeys),
                                     [&](const TDefKey& k) { return k.name == key; });
    if (found == std::end(kDefKeys)) throw TSyntaxError{"unknown identifier - " + std::string(key)};
    switch (found->kind) {
    case TKeyKind::Int:
        style.*found->number = NumberOf(value);
        break;
    case TKeyKind::Colour:
        style.*found->colour = static_cast<std::uint32_t>(NumberOf(value));
        break;
    case TKeyKind::Image:
        // The trimmed value goes to loadImage, which returns the 1-based picture index stored in
        // the field.
        style.*found->number = loadImage(TrimText(value));
        break;
    case TKeyKind::Assign:
        style.assign += std::string(TrimText(value)) + ",";
        break;
    }
}

// ---- the main style ----

struct TMainStyle {
    // Image values of buttons.def load from this folder through the parse callback in
    // LoadButtonStyles.
    TStyleImages images{"images\\StyleMain\\"};
    std::vector<TButtonStyle> styles;
    TScrollImages scroll;
};

// Null until LoadButtonStyles swaps a finished style in under the UI lock; DrawMainStyle checks
// for null and falls back to the built-in look.
std::unique_ptr<TMainStyle>& MainStyle() {
    static std::unique_ptr<TMainStyle> style;
    return style;
}

// Index 0 (not set) or one past the list yields nullptr from At, so the picture is simply skipped.
void DrawPicture(TDXPainter8& painter, const TStyleImages& images, int index, int x, int y,
                 std::uint32_t colour) {
    if (TDxManagedTexture* picture = images.At(index)) painter.DrawImage(x, y, *picture, colour);
}

bool Hovered(const TUIControl& c) {
    return UI().hover == &c;
}

// Pictures stack in a fixed order, base or disabled, then down, default, focused and finally the
// hover picture, so later layers cover earlier ones.
void DrawMainButton(TDXPainter8& painter, TUIButton& button, const TButtonStyle& def,
                    const TStyleImages& images) {
    const TUIRect& g = button.globalRect;
    const bool enabled = button.EnabledInTree();
    const bool focused = UI().focused == &button;
    // The level is stored in the button so it carries from frame to frame.
    button.hoverLevel =
        StepHoverLevel(button.hoverLevel, Hovered(button), def.opacity, def.timeUp, def.timeDown);
    const int level = button.hoverLevel;
    // Pictures sit offsetX/offsetY up and left of the control, letting a picture reach outside the
    // control's rectangle.
    const int px = g.left - def.offsetX, py = g.top - def.offsetY;
    // A disabled button keeps its base picture only when no disabled picture is defined; otherwise
    // the disabled picture replaces it.
    if (enabled || def.imageDisabled == 0) DrawPicture(painter, images, def.image, px, py, kAsStored);
    if (!enabled) DrawPicture(painter, images, def.imageDisabled, px, py, kAsStored);
    if (button.pressed) DrawPicture(painter, images, def.imageDown, px, py, kAsStored);
    if (button.isDefault) DrawPicture(painter, images, def.imageDefault, px, py, kAsStored);
    if (focused) DrawPicture(painter, images, def.imageFocused, px, py, kAsStored);
    // The hover picture's alpha is the hover level, e.g. level 128 gives 0x80808080; it is not
    // drawn while pressed.
    if (!button.pressed && level > 0)
        DrawPicture(painter, images, def.imageOver, px, py,
                    static_cast<std::uint32_t>(level) << 24 | 0x808080);

    // Colour precedence: definition colour or the button's own, then focus, then disabled, then
    // the hover mix, and pressed last so colorDown wins over everything.
    std::uint32_t colour = def.color != 0 ? def.color : button.color;
    std::uint32_t shadow = def.shadow;
    if (focused && !button.pressed && def.colorFocused != 0) colour = def.colorFocused;
    if (!enabled) {
        if (def.colorDisabled != 0) colour = def.colorDisabled;
        shadow = def.shadowDisabled;
    }
    if (def.colorOver != 0) colour = MixColour(colour, def.colorOver, level);
    if (button.pressed && def.colorDown != 0) colour = def.colorDown;

    painter.SetFont(button.font);
    // Text is clipped 4 pixels in from the sides and 2 from top and bottom.
    painter.SetClipping({g.left + 4, g.top + 2, g.right - 4, g.bottom - 2});
    painter.textColourFlag = true;
    // Restores the flag and clipping on every exit, including an exception from DrawLongText.
    struct TRestore {
        TDXPainter8& painter;
        ~TRestore() {
            painter.textColourFlag = false;
            painter.RestoreClipping();
        }
    } restore{painter};
    const int fontHeight = painter.FontHeight();
    const int p = button.pressed ? 1 : 0;
    // Item buttons put text 24 pixels in from the left edge at the top; others centre it, e.g.
    // width 100, height 30, font 14: x = left + 50, y = top + 8, plus one pixel each way while
    // pressed.
    int x = g.left + 24 + def.textOffsetX, y = g.top + def.textOffsetY, align = 0;
    if (button.btnStyle != bsItem) {
        x = g.left + button.width / 2 + def.textOffsetX + p;
        y = g.top + (button.height - fontHeight) / 2 + def.textOffsetY + p;
        align = 1;
    }
    if (shadow != 0) {
        // ShadowOffset(14) is 1, so the shadow is drawn one pixel right and down, before the
        // caption so the caption covers it.
        const int s = ShadowOffset(fontHeight);
        DrawLongText(painter, x + s, y + s, shadow, button.caption, align);
    }
    DrawLongText(painter, x, y, colour, button.caption, align);
}

// Scroll bars are tested first, then edit boxes, then buttons; anything else, or a control no
// definition matches, gets the built-in look.
void DrawMainStyle(TDXPainter8& painter, TUIControl& c) {
    const TMainStyle* style = MainStyle().get();
    if (style == nullptr) return DrawBuiltIn(painter, c);
    if (auto* bar = dynamic_cast<TUIScrollBar*>(&c)) return DrawImageScrollBar(painter, *bar, style->scroll);
    if (auto* box = dynamic_cast<TUIEditBox*>(&c)) {
        const TButtonStyle* def = MatchButtonStyle(style->styles, c);
        if (def == nullptr) return DrawBuiltIn(painter, c);
        TDxManagedTexture* picture = style->images.At(def->image);
        // A matching edit-box definition must name an IMAGE; unlike buttons, a missing one is an
        // error rather than a skipped layer.
        if (picture == nullptr) throw EError("InpBox style has no image");
        painter.DrawImage(c.globalRect.left - def->offsetX, c.globalRect.top - def->offsetY, *picture,
                          kAsStored);
        return DrawEditBox(painter, *box, false);
    }
    if (auto* button = dynamic_cast<TUIButton*>(&c)) {
        const TButtonStyle* def = MatchButtonStyle(style->styles, c);
        if (def == nullptr) return DrawBuiltIn(painter, c);
        return DrawMainButton(painter, *button, *def, style->images);
    }
    DrawBuiltIn(painter, c);
}

// ---- the menu style ----

constexpr int kMenuSlots = 6;
// Each of the six slots owns 20 points of one 120-point spring, so neighbouring buttons' waves run
// into each other.
constexpr int kSpringPoints = 20;

struct TMenuStyle {
    TDxManagedTexture* first = nullptr;
    TDxManagedTexture* middle = nullptr;
    TDxManagedTexture* last = nullptr;
    TDxManagedTexture* highlight = nullptr;
    std::array<double, kMenuSlots * kSpringPoints> spring{}, previous{};
    std::array<bool, kMenuSlots> wasPressed{};

    // One frame of the spring: a damped wave along the points, the first end held, the last free.
    void Step() {
        std::array<double, kMenuSlots * kSpringPoints> next{};
        const std::size_t n = spring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const double left = i > 0 ? spring[i - 1] : 0;
            const double right = i + 1 < n ? spring[i + 1] : 0;
            const double damping = i + 1 < n ? 0.99 : 0.995;
            next[i] = (2 * spring[i] - previous[i]) * damping + (left + right) * 0.005;
        }
        previous = spring;
        spring = next;
    }
    // The slot's middle point, e.g. slot 2 gives 2 * 20 + 10 = 50; it is both where presses push
    // and where the shift is read.
    static std::size_t PointOf(int slot) {
        return static_cast<std::size_t>(slot * kSpringPoints + kSpringPoints / 2);
    }
};

std::unique_ptr<TMenuStyle>& MenuStyle() {
    static std::unique_ptr<TMenuStyle> style;
    return style;
}

// The control's index among its parent's children; a control without a parent or not found counts
// as slot 0 and so also steps the spring.
int SlotOf(const TUIControl& c) {
    const TUIControl* parent = c.Parent();
    if (parent == nullptr) return 0;
    const auto& children = parent->Children();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == &c) return static_cast<int>(i);
    return 0;
}

void DrawMenuStyle(TDXPainter8& painter, TUIControl& c) {
    auto* button = dynamic_cast<TUIButton*>(&c);
    TMenuStyle* style = MenuStyle().get();
    if (button == nullptr || button->btnStyle != bsNormal || style == nullptr) return DrawBuiltIn(painter, c);
    const int slot = SlotOf(c);
    // The spring only moves in frames where slot 0 is drawn.
    if (slot == 0) style->Step(); // once a frame: the first button starts each pass
    const bool inSpring = slot < kMenuSlots;
    if (inSpring) {
        const std::size_t point = TMenuStyle::PointOf(slot);
        // Only the frame a press starts adds 1 to the slot's point; wasPressed keeps a held button
        // from pushing every frame.
        if (button->pressed && !style->wasPressed[static_cast<std::size_t>(slot)]) style->spring[point] += 1;
        style->wasPressed[static_cast<std::size_t>(slot)] = button->pressed;
    }
    // The picture shifts sideways by a third of the spring height, rounded half away from zero,
    // e.g. 1.5 gives 1; buttons past slot 5 never shift.
    const int shift =
        inSpring ? static_cast<int>(std::lround(style->spring[TMenuStyle::PointOf(slot)] / 3)) : 0;
    const TUIRect& g = button->globalRect;
    TDxManagedTexture* picture = style->middle;
    int px = g.left - 8, py = g.top - 32;
    // Slot 0 and slot 5 use their own pictures and offsets; every other slot uses the middle
    // picture.
    if (slot == 0) picture = style->first, px = g.left - 18, py = g.top - 107;
    if (slot == kMenuSlots - 1) picture = style->last, px = g.left - 9, py = g.top - 33;
    if (picture != nullptr)
        painter.DrawImage(px + shift, py, *picture, button->pressed ? 0xFF707070 : kAsStored);

    // Hover rises 20 a frame up to 140 and falls 3 a frame, so fading in takes 7 frames and fading
    // out 47.
    button->hoverLevel =
        Hovered(*button) ? std::min(140, button->hoverLevel + 20) : std::max(0, button->hoverLevel - 3);
    const int level = button->hoverLevel;
    if (!button->pressed && level > 0 && style->highlight != nullptr)
        painter.DrawImage(g.left - 10, g.top - 10, *style->highlight,
                          static_cast<std::uint32_t>(level) << 24 | 0x808080);
    painter.SetFont(button->font);
    const int y = g.top + (button->height - painter.FontHeight()) / 2;
    // The caption brightens with hover by at most 140 / 3 = 46.
    DrawLongText(painter, g.left + button->width / 2, y, ShiftColour(button->color, level / 3),
                 button->caption, 1);
}

} // namespace

// ---------------------------------------------------------------------------

int TStyleImages::Load(std::string_view value) {
    // "Btn , low" becomes name "BTN" loaded in the low class; names are compared after this, so a
    // later "BTN" reuses the same entry whatever class it was loaded in.
    std::string name = UpperCase(TrimText(value));
    bool low = false;
    if (const std::size_t comma = name.find(','); comma != std::string::npos) {
        low = TrimText(std::string_view(name).substr(comma + 1)) == "LOW";
        name = std::string(TrimText(std::string_view(name).substr(0, comma)));
    }
    for (std::size_t i = 0; i < images_.size(); ++i)
        if (images_[i].first == name) return static_cast<int>(i) + 1;
    images_.emplace_back(name, LoadStylePicture(folder_ + name, low));
    // The new picture's 1-based index is the list's size after the push.
    return static_cast<int>(images_.size());
}

TDxManagedTexture* TStyleImages::At(int index) const {
    // Indexes are 1-based, so index n reads element n - 1.
    if (index < 1 || index > static_cast<int>(images_.size())) return nullptr;
    return images_[static_cast<std::size_t>(index) - 1].second;
}

// Throws EError when no texture manager exists, so style pictures cannot load before it.
TFormatClasses StyleFormats() {
    TDxTextureMan* manager = TextureMan();
    if (manager == nullptr) throw EError("no texture manager for style pictures");
    return ChooseFormatClasses(manager->Device().Caps());
}

TDxManagedTexture* LoadStylePicture(std::string_view name, bool low) {
    const TFormatClasses formats = StyleFormats();
    return LoadImageFromFile(name, 512, 512, low ? formats.trueColorAlphaLow : formats.trueColorAlpha);
}

TScrollImages LoadScrollImages(std::string_view folder) {
    const std::string base(folder);
    return {LoadStylePicture(base + "scrolltex"), LoadStylePicture(base + "scroll_top"),
            LoadStylePicture(base + "scroll_bottom")};
}

// Only vertical bars with all three pictures use the image look; the others go to the built-in
// drawer.
void DrawImageScrollBar(TDXPainter8& painter, TUIScrollBar& bar, const TScrollImages& images) {
    if (bar.horizontal || images.texture == nullptr || images.top == nullptr || images.bottom == nullptr)
        return DrawBuiltIn(painter, bar);
    const TUIRect& g = bar.globalRect;
    const int r = g.right - 1, b = g.bottom - 1;
    painter.ShadedRect(g.left, g.top, r, b, ShiftColour(bar.color, -0x60), ShiftColour(bar.color, -0x20),
                       false);
    int from = 0, to = 0;
    // The shaded track is always drawn, but the thumb is skipped when the bar is disabled, the
    // page covers the whole range, or ThumbSpan gives no span.
    if (!bar.EnabledInTree() || bar.pageSize >= bar.max - bar.min || !bar.ThumbSpan(from, to)) return;
    const std::uint32_t colour = Hovered(bar) ? 0xFFA0A0A0 : kAsStored;
    const int top = g.top + from, bottom = g.top + to; // bottom exclusive
    const auto x1 = static_cast<float>(g.left), x2 = static_cast<float>(g.right);
    // The body lies between the two 10-pixel caps; a thumb of 20 pixels or less shows caps only.
    const int bodyTop = top + 10, bodyBottom = bottom - 10;
    if (bodyBottom > bodyTop) {
        // The texture slides with the thumb's length: a short thumb shows the middle of it.
        const float share =
            std::min(1.0f, static_cast<float>(bodyBottom - bodyTop) / std::max(1, images.texture->height));
        const float v0 = 0.5f - share / 2, v1 = 0.5f + share / 2;
        painter.TexturedRect(g.left, bodyTop, r, bodyBottom - 1, *images.texture, 0, v0, 1, v0, 1, v1,
                             colour);
    }
    painter.DrawScaled(x1, static_cast<float>(top), x2, static_cast<float>(top + 10), *images.top, colour);
    painter.DrawScaled(x1, static_cast<float>(bottom - 10), x2, static_cast<float>(bottom), *images.bottom,
                       colour);
}

// Integer division: heights 10 to 21 give 1 and 22 to 33 give 2.
int ShadowOffset(int fontHeight) {
    return (fontHeight - 10) / 12 + 1;
}

// Definitions keep file order, which MatchButtonStyle relies on since the first match wins.
std::vector<TButtonStyle> ParseButtonStyles(std::string_view text,
                                            const std::function<int(std::string_view)>& loadImage) {
    std::vector<TButtonStyle> styles;
    std::optional<TButtonStyle> open;
    int lineNumber = 0, openedAt = 0;
    try {
        // "<=" lets a last line without a newline be read; text ending in a newline adds an empty
        // line, which is skipped.
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string line = UpperCase(TrimText(text.substr(start, end - start)));
            start = end + 1;
            ++lineNumber;
            if (line.empty() || line.front() == '#') continue;
            if (line == "BEGIN") {
                if (open) throw TSyntaxError{"nested definition"};
                open.emplace();
                openedAt = lineNumber;
            } else if (line == "END") {
                if (!open) throw TSyntaxError{"unexpected end"};
                // A finished definition gets timeUp and timeDown of at least 1 and opacity clamped
                // to 0..255.
                open->timeUp = std::max(1, open->timeUp);
                open->timeDown = std::max(1, open->timeDown);
                open->opacity = std::clamp(open->opacity, 0, 255);
                styles.push_back(std::move(*open));
                open.reset();
            } else {
                const std::size_t equals = line.find('=');
                // A line that is not BEGIN or END and has no "=" is reported as an unknown
                // identifier.
                if (equals == std::string::npos) throw TSyntaxError{"unknown identifier - " + line};
                const std::string key(TrimText(std::string_view(line).substr(0, equals)));
                if (!open) throw TSyntaxError{"no definition open for " + key};
                SetKey(*open, key, std::string_view(line).substr(equals + 1), loadImage);
            }
        }
        if (open) {
            // An unclosed definition is reported at its BEGIN line, not at the end of the file.
            lineNumber = openedAt;
            throw TSyntaxError{"definition not ended"};
        }
    } catch (const TSyntaxError& e) {
        throw EError("Buttons: syntax error - " + e.message + " at line " + std::to_string(lineNumber));
    }
    return styles;
}

// Names are upper-cased to compare with the upper-case ASSIGN list; definitions without ASSIGN
// need an exact width and height match.
const TButtonStyle* MatchButtonStyle(const std::vector<TButtonStyle>& styles, const TUIControl& control) {
    const std::string name = UpperCase(control.name);
    for (const TButtonStyle& style : styles) {
        if (style.assign.empty() ? style.width == control.width && style.height == control.height
                                 : NameListHolds(style.assign, name))
            return &style;
    }
    return nullptr;
}

// The style is built completely before the lock is taken, so a drawer never sees it half loaded;
// the lambda captures the unique_ptr by reference, which holds because parsing finishes before the
// move.
void LoadButtonStyles() {
    auto style = std::make_unique<TMainStyle>();
    const std::string file = "images\\stylemain\\buttons.def";
    const auto path = FindGameFile(file);
    if (!path) throw EError(file + " not found");
    const std::vector<std::uint8_t> bytes = ReadWholeFile(*path, 1u << 20);
    style->styles =
        ParseButtonStyles(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                          [&](std::string_view value) { return style->images.Load(value); });
    style->scroll = LoadScrollImages("images\\stylemain\\");
    {
        TUIGuard guard;
        MainStyle() = std::move(style);
    }
    // The drawer is registered only after the style is in place; if loading throws, style 2 is
    // never registered.
    RegisterStyle(2, DrawMainStyle);
}

// DrawMenuStyle skips any of these pictures that came back null, but the first three share one
// slot-based placement.
void InitMenuStyle() {
    auto style = std::make_unique<TMenuStyle>();
    style->first = LoadStylePicture("images\\styleMenu\\firstbtn");
    style->middle = LoadStylePicture("images\\styleMenu\\btn");
    style->last = LoadStylePicture("images\\styleMenu\\lastbtn");
    style->highlight = LoadStylePicture("images\\styleMenu\\highlight");
    {
        TUIGuard guard;
        MenuStyle() = std::move(style);
    }
    RegisterStyle(1, DrawMenuStyle);
}

// Both lambdas keep a reference to game, so game must outlive these registrations; the cursor
// drawer gets nullptr while the game has no painter.
void InitCursors(TROZazo8& game) {
    RegisterCursorDrawer([&game]() -> TDXPainter8* {
        TFramePainter* painter = game.Painter();
        return painter != nullptr ? painter->Canvas() : nullptr;
    });
    game.RegisterCursor(1, 1, "cursors\\default");
    game.RegisterCursor(2, 5, "cursors\\hand");
    game.RegisterCursor(11, 6, "cursors\\resizeNS");
    game.RegisterCursor(12, 6, "cursors\\resizeWE");
    game.RegisterCursor(13, 6, "cursors\\resizeAll");
    RegisterCursorSwitch([&game](int id, bool on) { game.SetCursorOn(id, on); });
}

} // namespace dm
