// The custom style (see customstyle.h).
#include "screens/customstyle.h"

#include "engine2/Painter8.h"
#include "engine2/TextFonts.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "foundation/CmdProc.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace dm {
namespace {

// This is the same value as kWindowColour and draws pictures as stored.
constexpr std::uint32_t kAsStored = 0xFF808080;

// The kind decides how SetKey reads the value and which member pointer it uses.
enum class TKeyKind { Int, Opacity, Colour, Image, Assign, AlphaMode, Alignment, Underline };
struct TGroupKey {
    std::string_view name;
    TKeyKind kind;
    std::int32_t TCustomGroup::*number = nullptr;
    std::uint32_t TCustomGroup::*colour = nullptr;
};
// Assign searches this table for the exact upper-case key. Int and Image keys use the int member
// pointer and Colour keys the colour one. OPACITY is written directly by SetKey. The last four
// keys carry no pointer.
constexpr TGroupKey kGroupKeys[] = {
    {"WIDTH", TKeyKind::Int, &TCustomGroup::width},
    {"HEIGHT", TKeyKind::Int, &TCustomGroup::height},
    {"OFFSETX", TKeyKind::Int, &TCustomGroup::offsetX},
    {"OFFSETY", TKeyKind::Int, &TCustomGroup::offsetY},
    {"TEXTOFFSETX", TKeyKind::Int, &TCustomGroup::textOffsetX},
    {"TEXTOFFSETY", TKeyKind::Int, &TCustomGroup::textOffsetY},
    {"OPACITY", TKeyKind::Opacity, &TCustomGroup::opacity},
    {"TIMEUP", TKeyKind::Int, &TCustomGroup::timeUp},
    {"TIMEDOWN", TKeyKind::Int, &TCustomGroup::timeDown},
    {"IMAGE", TKeyKind::Image, &TCustomGroup::image},
    {"IMAGEOVER", TKeyKind::Image, &TCustomGroup::imageOver},
    {"IMAGEDOWN", TKeyKind::Image, &TCustomGroup::imageDown},
    {"IMAGEDEFAULT", TKeyKind::Image, &TCustomGroup::imageDefault},
    {"IMAGEFOCUSED", TKeyKind::Image, &TCustomGroup::imageFocused},
    {"IMAGEDISABLED", TKeyKind::Image, &TCustomGroup::imageDisabled},
    {"IMAGECOLOR", TKeyKind::Colour, nullptr, &TCustomGroup::imageColor},
    {"IMAGECOLOROVER", TKeyKind::Colour, nullptr, &TCustomGroup::imageColorOver},
    {"IMAGECOLORDOWN", TKeyKind::Colour, nullptr, &TCustomGroup::imageColorDown},
    {"COLOR", TKeyKind::Colour, nullptr, &TCustomGroup::color},
    {"COLOROVER", TKeyKind::Colour, nullptr, &TCustomGroup::colorOver},
    {"COLORDOWN", TKeyKind::Colour, nullptr, &TCustomGroup::colorDown},
    {"COLORFOCUSED", TKeyKind::Colour, nullptr, &TCustomGroup::colorFocused},
    {"COLORDISABLED", TKeyKind::Colour, nullptr, &TCustomGroup::colorDisabled},
    {"SHADOW", TKeyKind::Colour, nullptr, &TCustomGroup::shadow},
    {"SHADOWDISABLED", TKeyKind::Colour, nullptr, &TCustomGroup::shadowDisabled},
    {"GLOW", TKeyKind::Int, &TCustomGroup::glow},
    {"GLOWBOOST", TKeyKind::Int, &TCustomGroup::glowBoost},
    {"GLOWCOLOR", TKeyKind::Colour, nullptr, &TCustomGroup::glowColor},
    {"GLOWCOLOROVER", TKeyKind::Colour, nullptr, &TCustomGroup::glowColorOver},
    {"ASSIGN", TKeyKind::Assign},
    {"ALPHAMODE", TKeyKind::AlphaMode},
    {"ALIGNMENT", TKeyKind::Alignment},
    {"UNDERLINE", TKeyKind::Underline},
};

// Thrown for a bad number. Assign returns its text as the error message.
struct TBadValue {
    std::string text;
};

// The value is trimmed first: " 12 " gives 12, and "abc" gives "Invalid number - abc".
std::int32_t NumberOf(std::string_view value) {
    const auto number = ParseInt32(TrimText(value));
    if (!number) throw TBadValue{"Invalid number - " + std::string(TrimText(value))};
    return *number;
}

void SetKey(TCustomGroup& group, const TGroupKey& key, std::string_view value, TStyleImages& images) {
    // The trimmed, upper-cased word is used only by the word kinds.
    const std::string word = UpperCase(TrimText(value));
    switch (key.kind) {
    case TKeyKind::Int:
        group.*key.number = NumberOf(value);
        break;
    case TKeyKind::Opacity:
        // Above 255 the level would run into the colour's other bytes.
        group.opacity = std::clamp(NumberOf(value), 0, 255);
        break;
    case TKeyKind::Colour:
        // The number is parsed as a signed 32-bit value and then cast, so -1 becomes 0xFFFFFFFF.
        group.*key.colour = static_cast<std::uint32_t>(NumberOf(value));
        break;
    case TKeyKind::Image:
        // The index returned by images.Load goes into the int field. Drawing looks it up again
        // with images_.At.
        group.*key.number = images.Load(value);
        break;
    case TKeyKind::Assign:
        // Each ASSIGN appends a name, building a list like "OK,CANCEL,". Match tests control names
        // against that list.
        group.assign += word + ",";
        break;
    case TKeyKind::AlphaMode:
        // Any other word gives 0, which means no mask. For alignment, any other word gives 1,
        // which DrawButton treats as centred. For underline, any word but NO, including an empty
        // one, turns it on.
        group.alphaMode = word == "SKIP" ? 1 : word == "WRITE" ? 2 : 0;
        break;
    case TKeyKind::Alignment:
        group.alignment = word == "LEFT" ? 0 : word == "RIGHT" ? 2 : 1;
        break;
    case TKeyKind::Underline:
        group.underline = word != "NO";
        break;
    }
}

// What a control's cached match was made from.
struct TCustomMatch {
    // The cached match is reused only while the style object, generation_, name, styleInfo and
    // size are all unchanged.
    const TCustomStyleCls* style = nullptr;
    std::uint32_t generation = 0;
    std::string name, styleInfo;
    int width = 0, height = 0;
    int index = -1; // -1: no group applies
};

std::unique_ptr<TCustomStyleCls>& Instance() {
    // This static holds the one style. It is replaced and read under the UI guard.
    static std::unique_ptr<TCustomStyleCls> style;
    return style;
}

// Each of the three low bytes is doubled and capped at 255, and the top byte is kept. For example,
// 0x80406090 becomes 0x8080C0FF.
std::uint32_t DoubledColour(std::uint32_t c) {
    std::uint32_t out = c & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<std::uint32_t>(255, 2 * ((c >> shift) & 0xFF)) << shift;
    return out;
}

// Returns a const or mutable pointer to match the container, or null if no group has the trimmed,
// upper-cased name. Stored names are upper case already.
template <class Groups>
auto FindGroup(Groups& groups, std::string_view name) -> decltype(groups.data()) {
    const std::string upper = UpperCase(TrimText(name));
    const auto it =
        std::find_if(groups.begin(), groups.end(), [&](const TCustomGroup& g) { return g.name == upper; });
    return it != groups.end() ? &*it : nullptr;
}

} // namespace

TCustomStyleCls::TCustomStyleCls(std::string folder) : images_(folder), scroll_(LoadScrollImages(folder)) {}

const TCustomGroup* TCustomStyleCls::Group(std::string_view name) const {
    TUIGuard guard;
    return FindGroup(groups_, name);
}

// Returns an empty string on success, otherwise the message to report.
std::string TCustomStyleCls::Assign(std::string_view property, std::string_view value) {
    TUIGuard guard;
    const std::string prop = UpperCase(TrimText(property));
    const std::string noProperty = "No property: " + std::string(property);
    // Rejects an empty property and one that starts or ends with a backslash, such as "\WIDTH" or
    // "BTN\".
    if (prop.empty() || prop.front() == '\\' || prop.back() == '\\') return noProperty;
    const std::size_t slash = prop.find('\\');
    // The group name is the text before the first backslash and the key is the rest. So "BTN\A\B"
    // looks up key "A\B", which is not in the table.
    const std::string groupName = prop.substr(0, slash);
    TCustomGroup* existing = FindGroup(groups_, groupName);
    // Work is done on a copy, so a bad value leaves the stored group untouched.
    TCustomGroup group;
    if (existing != nullptr) group = *existing;
    try {
        if (slash == std::string::npos) {
            // A bare group name copies every field of the group named by the value.
            const TCustomGroup* source = FindGroup(groups_, value);
            if (source == nullptr) return "No such group to assign - " + std::string(TrimText(value));
            group = *source;
        } else {
            const std::string key = prop.substr(slash + 1);
            const auto* found = std::find_if(std::begin(kGroupKeys), std::end(kGroupKeys),
                                             [&](const TGroupKey& k) { return k.name == key; });
            if (found == std::end(kGroupKeys)) return noProperty;
            // A new group is refused before SetKey runs, so an IMAGE key for a refused group loads
            // nothing.
            if (existing == nullptr && groups_.size() >= kMaxCustomGroups)
                return "CustomStyle: out of style groups";
            SetKey(group, *found, value, images_);
        }
    } catch (const TBadValue& e) {
        return e.text;
    } catch (const TBaseException& e) {
        return e.Text();
    }
    group.name = groupName;
    if (existing != nullptr) {
        *existing = std::move(group);
    } else {
        // A bare-name copy into a new group reaches the limit check only here.
        if (groups_.size() >= kMaxCustomGroups) return "CustomStyle: out of style groups";
        groups_.push_back(std::move(group));
    }
    // Bumping the generation invalidates every control's cached match.
    ++generation_;
    return {};
}

const TCustomGroup* TCustomStyleCls::Match(TUIControl& control) {
    TUIGuard guard;
    // drawerCache is read as this style's TCustomMatch. An empty or stale one is rebuilt below.
    auto cache = std::static_pointer_cast<TCustomMatch>(control.drawerCache);
    if (!cache || cache->style != this || cache->generation != generation_ || cache->name != control.name ||
        cache->styleInfo != control.styleInfo || cache->width != control.width ||
        cache->height != control.height) {
        cache = std::make_shared<TCustomMatch>(TCustomMatch{
            this, generation_, control.name, control.styleInfo, control.width, control.height, -1});
        const std::string name = UpperCase(control.name), info = UpperCase(control.styleInfo);
        // The first group in order wins when it passes any of three tests: styleInfo names the
        // group, the group's assign list holds the control name, or the group has no assign list,
        // the control has no styleInfo, and the sizes are equal. For example, an unassigned 128×32
        // group matches any plain 128×32 control.
        for (std::size_t i = 0; i < groups_.size() && cache->index < 0; ++i) {
            const TCustomGroup& g = groups_[i];
            if ((!info.empty() && g.name == info) || NameListHolds(g.assign, name) ||
                (g.assign.empty() && info.empty() && g.width == control.width && g.height == control.height))
                cache->index = static_cast<int>(i);
        }
        control.drawerCache = cache;
    }
    // An index of -1 gives null, and Draw then uses the built-in look.
    return cache->index >= 0 ? &groups_[static_cast<std::size_t>(cache->index)] : nullptr;
}

void TCustomStyleCls::Draw(TDXPainter8& painter, TUIControl& control) {
    const TCustomGroup* group = Match(control);
    const bool masked = group != nullptr && group->alphaMode != 0;
    // SKIP (1) masks without writing and WRITE (2) masks with writing.
    if (masked) painter.SetMask(true, group->alphaMode == 2);
    // This object resets the mask on every return, including the throw for an edit box without an
    // image.
    struct TUnmask {
        TDXPainter8& painter;
        bool active;
        ~TUnmask() {
            if (active) painter.ResetMask();
        }
    } unmask{painter, masked};
    // Scroll bars always use the folder's scroll images, whether or not a group matched.
    if (auto* bar = dynamic_cast<TUIScrollBar*>(&control)) return DrawImageScrollBar(painter, *bar, scroll_);
    if (group == nullptr) return DrawBuiltIn(painter, control);
    if (auto* box = dynamic_cast<TUIEditBox*>(&control)) {
        TDxManagedTexture* picture = images_.At(group->image);
        if (picture == nullptr) throw EError("InpBox style has no image");
        // The picture is drawn offsetX and offsetY pixels left of and above the control.
        painter.DrawImage(control.globalRect.left - group->offsetX, control.globalRect.top - group->offsetY,
                          *picture, kAsStored);
        return DrawEditBox(painter, *box, false);
    }
    if (auto* button = dynamic_cast<TUIButton*>(&control)) return DrawButton(painter, *button, *group);
    DrawBuiltIn(painter, control);
}

void TCustomStyleCls::DrawButton(TDXPainter8& painter, TUIButton& button, const TCustomGroup& g) {
    const TUIRect& r = button.globalRect;
    const TUIModule& m = UI();
    const bool enabled = button.EnabledInTree();
    const bool hovered = m.hover == &button;
    const bool focused = m.focused == &button;
    const bool pressed = button.pressed;
    int& level = button.hoverLevel;
    // button.hoverLevel persists between frames. Disabled buttons drop to 0. Below one, timeUp
    // jumps straight to opacity and timeDown straight to 0. Otherwise StepHoverLevel moves the
    // level.
    if (!enabled)
        level = 0;
    else if (hovered)
        level = g.timeUp < 1 ? g.opacity : StepHoverLevel(level, true, g.opacity, g.timeUp, g.timeDown);
    else
        level = g.timeDown < 1 ? 0 : StepHoverLevel(level, false, g.opacity, g.timeUp, g.timeDown);

    const int px = r.left - g.offsetX, py = r.top - g.offsetY;
    const auto picture = [&](int index, std::uint32_t colour) {
        if (TDxManagedTexture* image = images_.At(index)) painter.DrawImage(px, py, *image, colour);
    };
    const bool animated = g.timeUp != 0 || g.timeDown != 0;
    // The base image is skipped when a disabled image replaces it, when a still image over it is
    // fully hovered, or when a pressed image replaces it.
    if ((enabled || g.imageDisabled == 0) && !(hovered && level >= 1 && !animated) &&
        !(pressed && g.imageDown != 0))
        picture(g.image, pressed ? g.imageColorDown : MixColour(g.imageColor, g.imageColorOver, level));
    if (!enabled) picture(g.imageDisabled, g.imageColor);
    if (pressed) picture(g.imageDown, g.imageColorDown);
    if (button.isDefault) picture(g.imageDefault, g.imageColor);
    if (focused) picture(g.imageFocused, g.imageColor);
    if (enabled && level > 0 && !pressed)
        picture(g.imageOver,
                animated ? static_cast<std::uint32_t>(level) << 24 | 0x808080 : g.imageColorOver);

    // Later rules win: group or button colour, then focused, then disabled, then mixed toward
    // colorOver by level, then colorDown when pressed.
    std::uint32_t colour = g.color != 0 ? g.color : button.color;
    std::uint32_t shadow = g.shadow;
    if (focused && !pressed && g.colorFocused != 0) colour = g.colorFocused;
    if (!enabled) {
        if (g.colorDisabled != 0) colour = g.colorDisabled;
        shadow = g.shadowDisabled;
    }
    if (level > 0 && g.colorOver != 0) colour = MixColour(colour, g.colorOver, level);
    if (pressed && g.colorDown != 0) colour = g.colorDown;

    // The caption: lines cut at "~", clipped to the button less 4 and 2 pixels.
    const std::vector<std::string> lines = SplitLines(TranslateText(button.caption));
    painter.SetFont(button.font);
    const int fontHeight = painter.FontHeight();
    const int count = static_cast<int>(lines.size());
    const int p = pressed ? 1 : 0;
    // Item buttons put the text 24 pixels in from the left at the top. Others centre it
    // vertically: height 32, font 14, one line gives r.top + 9. A press shifts the text by 1
    // pixel.
    int x = r.left + 24 + g.textOffsetX, y = r.top + g.textOffsetY, align = taLeft;
    if (button.btnStyle != bsItem) {
        y = r.top + g.textOffsetY + (button.height - fontHeight * count) / 2 + p;
        align = g.alignment == 0 ? taLeft : g.alignment == 2 ? taRight : taCentre;
        // The anchor is at one sixth of the width for left, seven eighths for right and half for
        // centre.
        const int anchor = align == taLeft    ? r.left + button.width / 6
                           : align == taRight ? r.left + button.width * 7 / 8
                                              : r.left + button.width / 2;
        x = anchor + g.textOffsetX + p;
    }
    painter.SetClipping({r.left + 4, r.top + 2, r.right - 4, r.bottom - 2});
    painter.textColourFlag = true;
    // This restores the colour flag, the four text effects and the clipping on every return,
    // including the glow path's early one.
    struct TRestore {
        TDXPainter8& painter;
        std::array<TTextEffect, 4> effects;
        ~TRestore() {
            painter.textColourFlag = false;
            painter.textEffects = effects;
            painter.RestoreClipping();
        }
    } restore{painter, painter.textEffects};

    if (g.glow > 0) {
        TTextEffect glow;
        glow.enabled = true;
        // For example, glow 25 gives a blur of 2.5 and a radius of 25 / 20 = 1. The glow path
        // draws no shadow and no underline.
        glow.blur = static_cast<float>(g.glow) / 10;
        glow.rx = glow.ry = g.glow / 20;
        glow.colour = hovered ? g.glowColorOver : g.glowColor;
        glow.boost = g.glowBoost != 0 ? static_cast<float>(g.glowBoost) / 10 : 0;
        painter.textEffects = {glow, TTextEffect{}, TTextEffect{}, TTextEffect{}};
        for (int i = 0; i < count; ++i)
            painter.TextOutEx(x, y + fontHeight * i, colour, lines[static_cast<std::size_t>(i)], align);
        return;
    }
    const int shadowShift = ShadowOffset(fontHeight);
    const auto drawLine = [&](const std::string& line, int lx, int ly, std::uint32_t c) {
        DrawLongText(painter, lx, ly, c, line, align);
        if (!g.underline || line.empty()) return;
        const int width = LongTextWidth(painter, line);
        // The underline sits 0.96 font heights below the line top. It spans the measured width
        // according to the alignment: centred at lx 100 with width 60, it runs from 70 to 130.
        const int uy = ly + static_cast<int>(std::lround(fontHeight * 0.96));
        const int from = align == taLeft ? lx : align == taCentre ? lx - width / 2 : lx - width;
        const int to = align == taLeft ? lx + width : align == taCentre ? lx + width / 2 : lx;
        painter.DrawLine(static_cast<float>(from), static_cast<float>(uy), static_cast<float>(to),
                         static_cast<float>(uy), DoubledColour(c));
    };
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const int ly = y + fontHeight * i;
        // The shadow is drawn first, so the text covers it.
        if (shadow != 0) drawLine(line, x + shadowShift, ly + shadowShift, shadow);
        drawLine(line, x, ly, colour);
    }
}

// ---------------------------------------------------------------------------

void InitCustomStyle(std::string_view folder, int index) {
    // The style is built outside the guard and swapped in under it.
    auto style = std::make_unique<TCustomStyleCls>(std::string(folder));
    {
        TUIGuard guard;
        Instance() = std::move(style);
    }
    // The drawer looks up the current style on every call, so a later InitCustomStyle changes what
    // it draws. With no style it draws nothing.
    RegisterStyle(index, [](TDXPainter8& painter, TUIControl& control) {
        if (TCustomStyleCls* custom = CustomStyle()) custom->Draw(painter, control);
    });
    VarRegisterObject("CustomStyle",
                      [](std::string_view, std::string_view property, std::optional<std::string_view> value) {
                          TCustomStyleCls* custom = CustomStyle();
                          // Reads (no value) get an empty answer. Writes get Assign's message,
                          // which is empty on success.
                          if (!value || custom == nullptr) return TPropAnswer();
                          return TPropAnswer(custom->Assign(property, *value));
                      });
    // The same assignment written as a path: "CustomStyle\group\key=value".
    CmdRegister("CUSTOMSTYLE\\", mkStarts, [](std::string_view command) {
        TCustomStyleCls* custom = CustomStyle();
        const std::size_t equals = command.find('=');
        if (custom == nullptr || equals == std::string_view::npos) return false;
        const std::string reply =
            custom->Assign(TrimText(command.substr(12, equals - 12)), command.substr(equals + 1));
        if (reply.empty()) return true;
        CmdSetLastError(reply);
        return false;
    });
}

TCustomStyleCls* CustomStyle() {
    // The pointer is read under the guard that also covers its replacement.
    TUIGuard guard;
    return Instance().get();
}

} // namespace dm
