// Input routing of the UI toolkit and its console commands. See CommonUI.h.
#include "engine2/CommonUI.h"

#include "engine/GameInput.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dm {

namespace {

constexpr int kDumpScanCode = 31; // with Ctrl+Alt the UI state goes to the log
// Key compares the shift state for equality, so holding any extra modifier with these keys does
// not trigger the dump.
constexpr int kDumpShift = 10;
constexpr int kInputKey = 0; // its address identifies the input registrations

// The part of name after prefix and a backslash, when name starts with it.
bool After(std::string_view name, std::string_view prefix, std::string_view& rest) {
    // Requires the name to be longer than the prefix with a backslash right after it. "Mouse\Move"
    // gives "Move"; "Mouse" alone, or "MouseX\Move", gives false.
    if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix) ||
        name[prefix.size()] != '\\')
        return false;
    rest = name.substr(prefix.size() + 1);
    return true;
}

std::string ControlEvent(std::string_view what, const TUIControl& c) {
    // Builds for example "UI\onMouseOver\" + class name + "\" + control name.
    return "UI\\" + std::string(what) + "\\" + std::string(c.ClassName()) + "\\" + c.name;
}

// Finds the control under the mouse and tells the old and the new one.
void Rehover(TUIControl* oldControl, bool oldEnabled);

void MouseMoved(int mx, int my) {
    TUIModule& m = UI();
    // The previous position is saved before the early returns below, so a rejected move still
    // overwrites it with the current one.
    m.prevMouseX = m.mouseX;
    m.prevMouseY = m.mouseY;
    if (m.clippingMode != 0) {
        // Clamps into the clipping rectangle, whose right and bottom are exclusive.
        const int cx = std::clamp(mx, m.clipping.left, m.clipping.right - 1);
        const int cy = std::clamp(my, m.clipping.top, m.clipping.bottom - 1);
        // Modes 2 and 3 warp the pointer back when it left the rectangle; mode 2 then drops the
        // move, while other non-zero modes continue with the clamped point.
        if ((m.clippingMode == 2 || m.clippingMode == 3) && (cx != mx || cy != my) && m.warpMouse)
            m.warpMouse(cx, cy);
        if (m.clippingMode == 2 && (cx != mx || cy != my)) return;
        mx = cx;
        my = cy;
    }
    if (mx == m.mouseX && my == m.mouseY) return;
    m.mouseX = mx;
    m.mouseY = my;
    // The hint is hidden once the mouse leaves hintStay, unless the hint is transparent.
    if (m.hint != nullptr && m.hint->transpMode != tmTransparent && !m.hintStay.Contains(mx, my))
        m.hint->Hide();
    if (m.designer && m.dragged != nullptr) {
        // In designer mode, the dragged control follows the mouse by the same delta.
        m.dragged->x += m.mouseX - m.prevMouseX;
        m.dragged->y += m.mouseY - m.prevMouseY;
    }
    // The control under the old position is the one that may receive onMouseOut.
    const auto [oldControl, oldEnabled] = FindControlAt(m.prevMouseX, m.prevMouseY);
    Rehover(oldControl, oldEnabled);
}

void Rehover(TUIControl* oldControl, bool oldEnabled) {
    TUIModule& m = UI();
    const int mx = m.mouseX, my = m.mouseY;
    const auto [newControl, newEnabled] = FindControlAt(mx, my);
    // Only an enabled control becomes hover; a disabled one is found but not hovered.
    m.hover = newEnabled ? newControl : nullptr;
    if (newControl != nullptr) newControl->globalRect = newControl->GetGlobalRect();
    // The old control hears the move only if it was enabled; the new one hears it only when it is
    // a different control.
    if (oldControl != nullptr && oldEnabled) oldControl->MouseMove();
    if (newControl != nullptr && newControl != oldControl) newControl->MouseMove();
    // The moves above may have destroyed controls; look again before reading them.
    TUIControl* under = FindControlAt(mx, my).first;
    if (under != nullptr && under->cursor != m.cursor) {
        UISignal("UI\\Cursor\\OFF", m.cursor);
        UISignal("UI\\Cursor\\ON", under->cursor);
        m.cursor = under->cursor;
    } else if (under == nullptr && m.cursor != 0) {
        UISignal("UI\\Cursor\\OFF", m.cursor);
        m.cursor = 0;
    }
    // While the same control stays under the mouse, no over or out signals are sent and the
    // pending hint is kept.
    if (newControl == oldControl) return;
    if (oldControl != nullptr) UISignal(ControlEvent("onMouseOut", *oldControl), 0);
    if (newControl != nullptr) UISignal(ControlEvent("onMouseOver", *newControl), 0);
    // -1 means no hint is pending.
    m.pendingHintAt = -1;
    if (newControl != nullptr && !newControl->hint.empty()) {
        const std::int64_t now = ClockNowMs();
        // Within the quick-hints window the short delay replaces the control's own hintDelay.
        m.pendingHintAt = now + (now < m.quickHintsUntil ? kQuickHintDelayMs : newControl->hintDelay);
    }
}

void MouseButtons(int flags, bool down) {
    TUIModule& m = UI();
    const auto [under, isEnabled] = FindControlAt(m.mouseX, m.mouseY);
    // In designer mode, button bit 2 down starts a drag of the control under the mouse, and up
    // ends it.
    if (m.designer && (flags & 2) != 0) m.dragged = down ? under : nullptr;
    if (under != nullptr && isEnabled) {
        // Flag bits 1, 2 and 4 map to buttons 1, 2 and 3.
        for (const auto& [flag, button] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{4, 3}}) {
            // A button's work may destroy the control; stop when it is gone.
            if ((flags & flag) != 0 && FindControlAt(m.mouseX, m.mouseY).first == under)
                under->MouseButton(button, down);
        }
    }
    // Pressing button bit 4 shows the name of the control under the mouse as a hint, or a fallback
    // text with a shorter time.
    if (down && (flags & 4) != 0) {
        TUIControl* now = FindControlAt(m.mouseX, m.mouseY).first;
        if (now != nullptr)
            ShowHint(now->name, now->GetRoot(), -1, -1, 5000);
        else
            ShowHint("No item available", nullptr, -1, -1, 500);
    }
}

// Whether every step from c up to the modal control is enabled and visible.
bool ReachesModal(const TUIControl* c, const TUIControl* modal) {
    // Walks up through the parents; a control outside the modal's subtree reaches null and returns
    // false.
    for (; c != nullptr; c = c->Parent()) {
        if (!c->enabled || !c->visible) return false;
        if (c == modal) return true;
    }
    return false;
}

void HotKeys(int scanCode, int shift) {
    const int key = VirtualKeyOfScanCode(scanCode);
    TUIModule& m = UI();
    // Matches are collected first, because a HotKey call may change m.hotKeys while it runs.
    std::vector<TUIControl*> firing;
    for (const TUIHotKey& h : m.hotKeys) {
        // Either an exact match, or every bit of a non-zero required shift is held: required 1
        // matches held 3, but required 0 matches only held 0.
        const bool shiftMatches = h.shift == shift || (h.shift != 0 && (h.shift & shift) == h.shift);
        // With no modal control, no hot key fires.
        if (h.key == key && shiftMatches && m.modal != nullptr && ReachesModal(h.control, m.modal))
            firing.push_back(h.control);
    }
    for (TUIControl* c : firing) {
        // An earlier hot key may have destroyed this control and its entries.
        const bool alive = std::any_of(m.hotKeys.begin(), m.hotKeys.end(),
                                       [&](const TUIHotKey& h) { return h.control == c; });
        if (alive) c->HotKey(key, shift);
    }
}

void LogState() {
    const TUIModule& m = UI();
    LogWrite("UI state");
    LogWrite(" mouse clipping: " + std::to_string(m.clippingMode) + " (" + std::to_string(m.clipping.left) +
             "," + std::to_string(m.clipping.top) + ":" + std::to_string(m.clipping.right) + "," +
             std::to_string(m.clipping.bottom) + ")");
    LogWrite(" Modal control: " + (m.modal != nullptr ? m.modal->name : std::string("none")));
}

void Key(int scanCode, int shift, bool down) {
    TUIModule& m = UI();
    if (down && scanCode == kDumpScanCode && shift == kDumpShift) LogState();
    TUIControl* focused = m.focused;
    // With nothing focused, every key-down goes to the hot keys.
    if (focused == nullptr) {
        if (down) HotKeys(scanCode, shift);
        return;
    }
    // A focused control that is disabled in its tree swallows the key, and no hot keys fire.
    if (!focused->EnabledInTree()) return;
    // Hot keys fire only on key-down and only when KeyEvent returns true.
    if (focused->KeyEvent(scanCode, down, shift) && down) HotKeys(scanCode, shift);
}

} // namespace

void UIHandleInput(std::string_view name, std::int32_t tag) {
    // One guard covers the whole dispatch, including the control callbacks it makes.
    TUIGuard guard;
    TUIModule& m = UI();
    std::string_view rest;
    if (After(name, "Mouse", rest)) {
        std::string_view button;
        if (SameName(rest, "Move")) {
            MouseMoved(MouseTagX(tag), MouseTagY(tag));
        } else if (SameName(rest, "UpdatePos")) {
            // Re-runs the hover search with the current control as the old one, without moving the
            // mouse.
            Rehover(m.hover, m.hover != nullptr); // the mouse was held in a captured bar
        } else if (After(rest, "BtnDown", button)) {
            MouseButtons(tag, true);
        } else if (After(rest, "BtnUp", button)) {
            MouseButtons(tag, false);
        } else if (SameName(rest, "Scroll")) {
            const auto [under, isEnabled] = FindControlAt(m.mouseX, m.mouseY);
            if (under != nullptr && isEnabled) under->MouseScroll(tag);
        }
    } else if (After(name, "Kbd", rest)) {
        if (SameName(rest, "KeyDown") || SameName(rest, "KeyUp")) {
            // The low 16 bits of tag are the scan code and the high bits the shift state.
            Key(tag & 0xFFFF, tag >> 16, SameName(rest, "KeyDown"));
        } else if (SameName(rest, "Char")) {
            TUIControl* focused = m.focused;
            if (focused != nullptr && focused->EnabledInTree())
                focused->CharEvent(tag & 0xFF, (tag >> 8) & 0xFF);
        }
    } else if (SameName(name, "Engine\\ActivateWnd") && tag == 0) {
        // A tag of 0 clears the focus; any other tag is ignored.
        m.focused = nullptr;
    }
}

void UIRegisterInput() {
    // All three names share one key, so UIUnregisterInput removes every one of them.
    for (const std::string_view name : {"Mouse", "Kbd", "Engine\\ActivateWnd"})
        EventSubscribe(name, &kInputKey, UIHandleInput, edDirect);
}

void UIUnregisterInput() {
    EventUnsubscribe(&kInputKey);
}

// ---------------------------------------------------------------------------
// Console commands

namespace {

// What CREATE gives a new control. Kept apart from the "UI" section under a lock
// of its own, as DEFAULT runs without the section.
struct TCreateDefaults {
    std::int32_t x = 0, y = 0, width = 100, height = 20;
    std::int32_t hintDelay = 0, hintDuration = 0; // 0 keeps the control's own
    std::int32_t color = static_cast<std::int32_t>(0xFFFFFFFFu);
    std::int32_t background = static_cast<std::int32_t>(0x80000000u); // kept, used by nothing yet
    std::int32_t font = 1, style = 0, cursor = 0;
    std::string caption;
    std::uint8_t align = 0;
};

struct TDefaultsStore {
    std::mutex lock;
    TCreateDefaults values;
};

// A function-local static, built on its first use.
TDefaultsStore& DefaultsStore() {
    static TDefaultsStore store;
    return store;
}

// Returns a copy taken under the lock, so CreateCommand can read it before it takes the UI guard.
TCreateDefaults Defaults() {
    TDefaultsStore& store = DefaultsStore();
    const std::lock_guard lock(store.lock);
    return store.values;
}

enum TAttrKind { akInteger, akByte, akSwitch, akText, akSignals, akTranspMode, akAlign, akButtonStyle };

// A kind whose values have names: the names in value order, and the start of the
// error for a word that is none of them.
struct TNamedKind {
    std::span<const std::string_view> names;
    std::string_view expected;
};

// The position is the stored byte: "center" in any case is stored as 1.
constexpr std::string_view kSignalsNames[] = {"None", "Major", "All"};
constexpr std::string_view kTranspNames[] = {"Transparent", "Opaque"};
constexpr std::string_view kAlignNames[] = {"Left", "Center", "Right", "Justify"};
constexpr std::string_view kButtonStyleNames[] = {"Normal", "Switch", "Item"};

std::optional<TNamedKind> NamedKind(TAttrKind kind) {
    switch (kind) {
    case akSignals:
        return TNamedKind{kSignalsNames, "SendSignals type expected instead of "};
    case akTranspMode:
        return TNamedKind{kTranspNames, "TranspMode type expected instead of "};
    case akAlign:
        return TNamedKind{kAlignNames, "Alignment type expected instead of "};
    case akButtonStyle:
        return TNamedKind{kButtonStyleNames, "ButtonStyle type expected instead of "};
    default:
        return std::nullopt;
    }
}

// The value a name stands for, in any case.
std::optional<std::uint8_t> NamedValue(std::span<const std::string_view> names, std::string_view word) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameName(names[i], word)) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

using TField = std::variant<int*, std::uint32_t*, std::uint8_t*, bool*, std::string*>;

// One attribute of one control: how its value reads and where it is kept.
struct TAttribute {
    TAttrKind kind;
    TField field;
};

struct TAttrRow {
    std::string_view name;
    TAttrKind kind;
    TField field;
};

// Exact comparison; the names in rows are upper-case, so callers upper-case first.
std::optional<TAttribute> Pick(std::string_view name, std::initializer_list<TAttrRow> rows) {
    for (const TAttrRow& row : rows)
        if (row.name == name) return TAttribute{row.kind, row.field};
    return std::nullopt;
}

// The attribute an upper-case name means for control c (none needed for
// DESIGNER): the first row that fits the control's class wins. The caller holds
// the "UI" section.
std::optional<TAttribute> FindAttribute(TUIControl* c, std::string_view name) {
    // DESIGNER is a module switch and works without any control.
    if (name == "DESIGNER") return TAttribute{akSwitch, &UI().designer};
    if (c == nullptr) return std::nullopt;
    // The base rows are tried first, then Button, Image, Label, Window, EditBox and ScrollBar in
    // that order; the first match decides shared names such as COLOR, FONT and CAPTION.
    auto found = Pick(name, {{"X", akInteger, &c->x},
                             {"Y", akInteger, &c->y},
                             {"WIDTH", akInteger, &c->width},
                             {"HEIGHT", akInteger, &c->height},
                             {"ORDER", akInteger, &c->order},
                             {"SCROLLX", akInteger, &c->scrollX},
                             {"SCROLLY", akInteger, &c->scrollY},
                             {"HINTDELAY", akInteger, &c->hintDelay},
                             {"HINTDURATION", akInteger, &c->hintDuration},
                             {"VISIBLE", akSwitch, &c->visible},
                             {"ENABLED", akSwitch, &c->enabled},
                             {"ARIGHT", akSwitch, &c->anchorRight},
                             {"ABOTTOM", akSwitch, &c->anchorBottom},
                             {"ALEFT", akSwitch, &c->anchorLeft},
                             {"ATOP", akSwitch, &c->anchorTop},
                             {"STYLE", akByte, &c->style},
                             {"STYLEINFO", akText, &c->styleInfo},
                             {"NAME", akText, &c->name},
                             {"HINT", akText, &c->hint},
                             {"SIGNALS", akSignals, &c->signals},
                             {"TRANSPMODE", akTranspMode, &c->transpMode}});
    if (auto* b = dynamic_cast<TUIButton*>(c); !found && b != nullptr)
        found = Pick(name, {{"CAPTION", akText, &b->caption},
                            {"DEFAULT", akSwitch, &b->isDefault},
                            {"PRESSED", akSwitch, &b->pressed},
                            {"GROUP", akInteger, &b->group},
                            {"FONT", akInteger, &b->font},
                            {"BTNSTYLE", akButtonStyle, &b->btnStyle}});
    if (auto* i = dynamic_cast<TUIImage*>(c); !found && i != nullptr)
        found = Pick(name, {{"COLOR", akInteger, &i->color}});
    if (auto* l = dynamic_cast<TUILabel*>(c); !found && l != nullptr)
        found = Pick(name, {{"COLOR", akInteger, &l->color},
                            {"FONT", akInteger, &l->font},
                            {"TOPOFS", akInteger, &l->topOffset},
                            {"CAPTION", akText, &l->caption},
                            {"ALIGN", akAlign, &l->align}});
    if (auto* w = dynamic_cast<TUIWindow*>(c); !found && w != nullptr)
        found = Pick(name, {{"CAPTION", akText, &w->caption}});
    if (auto* e = dynamic_cast<TUIEditBox*>(c); !found && e != nullptr)
        found = Pick(name, {{"COLOR", akInteger, &e->color},
                            {"BACKGND", akInteger, &e->background},
                            {"FONT", akInteger, &e->font},
                            {"TEXT", akText, &e->text},
                            {"MAXLENGTH", akByte, &e->maxLength},
                            {"PASSWORD", akSwitch, &e->password},
                            {"NOBORDER", akSwitch, &e->noBorder}});
    if (auto* s = dynamic_cast<TUIScrollBar*>(c); !found && s != nullptr)
        found = Pick(name, {{"COLOR", akInteger, &s->color},
                            {"MIN", akInteger, &s->min},
                            {"MAX", akInteger, &s->max},
                            {"VALUE", akInteger, &s->value},
                            {"PAGESIZE", akInteger, &s->pageSize}});
    return found;
}

// The value as a query prints it; mode '$' or '%' prints numbers in hex or base 2.
std::string FormatAttribute(const TAttribute& a, char mode) {
    if (const auto kind = NamedKind(a.kind)) {
        // A value without a name prints as its number: SIGNALS 5 prints "5".
        const std::uint8_t value = *std::get<std::uint8_t*>(a.field);
        return value < kind->names.size() ? std::string(kind->names[value]) : std::to_string(value);
    }
    if (const auto* v = std::get_if<int*>(&a.field)) return FormatInt32(**v, mode);
    if (const auto* v = std::get_if<std::uint32_t*>(&a.field))
        return FormatInt32(static_cast<std::int32_t>(**v), mode);
    if (const auto* v = std::get_if<std::uint8_t*>(&a.field)) return FormatInt32(**v, mode);
    // Switches print as ON or OFF.
    if (const auto* v = std::get_if<bool*>(&a.field)) return **v ? "ON" : "OFF";
    return *std::get<std::string*>(a.field);
}

// Writes an assigned value; the reason when it cannot be read.
std::optional<std::string> WriteAttribute(const TAttribute& a, std::string_view value) {
    // The trimmed word is used for parsing, but text attributes take the raw value, blanks
    // included.
    const std::string word(TrimText(value));
    const std::string quoted = "\"" + word + "\"";
    switch (a.kind) {
    case akText:
        *std::get<std::string*>(a.field) = value;
        return std::nullopt;
    case akSwitch:
        *std::get<bool*>(a.field) = UpperCase(word) == "ON";
        return std::nullopt;
    case akInteger: {
        const auto number = ParseInt32(word);
        if (!number) return "Number expected instead of " + quoted;
        if (auto* const* field = std::get_if<int*>(&a.field))
            **field = *number;
        else
            *std::get<std::uint32_t*>(a.field) = static_cast<std::uint32_t>(*number);
        return std::nullopt;
    }
    case akByte: {
        const auto number = ParseInt32(word);
        // Bytes must be between 0 and 255; 256 is refused with an error.
        if (!number || *number < 0 || *number > 255) return "Byte expected instead of " + quoted;
        *std::get<std::uint8_t*>(a.field) = static_cast<std::uint8_t>(*number);
        return std::nullopt;
    }
    default: {
        // Only the four named kinds reach this branch, so NamedKind always has a value here.
        const TNamedKind kind = *NamedKind(a.kind);
        const auto named = NamedValue(kind.names, word);
        if (!named) return std::string(kind.expected) + quoted;
        *std::get<std::uint8_t*>(a.field) = *named;
        return std::nullopt;
    }
    }
}

// Records the error and returns false, so a command can return it directly.
bool Failed(std::string_view text, TCmdErrorRank rank = erFailed) {
    CmdSetLastError(text, rank);
    return false;
}

// The control of that name; an empty name names none.
TUIControl* FindNamed(std::string_view name) {
    // An empty name is never looked up.
    return name.empty() ? nullptr : FindControl(name);
}

void Select(TUIControl* c) {
    TUIModule& m = UI();
    m.selected = c;
    // Stored upper-case so Target can compare it with upper-case command text.
    m.selectedName = c != nullptr ? UpperCase(c->name) : std::string();
}

// The control and attribute an upper-case "name.attribute" or "attribute" means.
struct TTarget {
    TUIControl* control;
    std::string attribute;
    bool named; // a name other than the current control's was given
};

TTarget Target(std::string_view text) {
    TUIModule& m = UI();
    // The last dot splits the text: "A.B.X" gives name "A.B" and attribute "X".
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return {m.selected, std::string(TrimText(text)), false};
    const std::string_view name = TrimText(text.substr(0, dot));
    std::string attribute(TrimText(text.substr(dot + 1)));
    // Naming the selected control, or giving an empty name, counts as not named and keeps the
    // selection.
    if (name.empty() || name == m.selectedName) return {m.selected, std::move(attribute), false};
    return {FindNamed(name), std::move(attribute), true};
}

// Takes a leading "$" or "%" off text into mode.
void TakeMode(std::string& text, char& mode) {
    // Only a leading "$" or "%" counts; any other first character leaves mode unchanged.
    if (text.empty() || (text.front() != '$' && text.front() != '%')) return;
    mode = text.front();
    text = TrimText(std::string_view(text).substr(1));
}

// Reads "attribute?" or "name.attribute?" into out.
bool Query(std::string_view command, std::string& out) {
    // Drops the final "?" that the command was matched on.
    std::string text = UpperCase(TrimText(command.substr(0, command.size() - 1)));
    char mode = ' ';
    TakeMode(text, mode);
    TTarget target = Target(text);
    // The mode may also follow the dot: "W.$X?" works as well as "$W.X?".
    if (mode == ' ') TakeMode(target.attribute, mode);
    // An error for a given name is ranked as an unknown name; otherwise the target is unresolved.
    if (target.control == nullptr && target.attribute != "DESIGNER")
        return Failed("No object selected!", target.named ? erUnknownName : erUnresolved);
    // SELF reports the class and name of the target instead of an attribute.
    if (target.attribute == "SELF") {
        out = "Selected object is " + std::string(target.control->ClassName()) + "(" + target.control->name +
              ")";
        return true;
    }
    const auto attribute = FindAttribute(target.control, target.attribute);
    if (!attribute) return Failed("Invalid attribute - " + target.attribute, erUnresolved);
    out = FormatAttribute(*attribute, mode);
    return true;
}

bool QueryCommand(std::string_view command) {
    std::string out;
    {
        TUIGuard guard;
        // The guard is released before the console write.
        if (!Query(command, out)) return false;
    }
    ConsolePut(out, false, kAttrCmdOutput);
    return true;
}

// Splits an assignment at its "=" signs. Blanks and control characters before a
// part are skipped; a part that opens with a double quote runs to the closing one.
std::vector<std::string> AssignmentParts(std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;; ++at) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= 32) ++at;
        std::string part;
        if (at < text.size() && text[at] == '"') {
            // An unterminated quote ends the split early; the caller then sees the wrong number of
            // parts.
            if (const std::size_t start = at; !CmdReadQuoted(text, at, part)) {
                LogDebug("Warning! Unterminated string: " + std::string(text.substr(start)));
                return parts;
            }
        }
        while (at < text.size() && text[at] != '=') part += text[at++];
        parts.push_back(std::move(part));
        // "a=" gives "a" and an empty value, while "a=b=c" gives three parts and fails.
        if (at == text.size()) return parts;
    }
}

bool AssignFailed(std::string_view message, TCmdErrorRank rank = erFailed) {
    return Failed("Syntax error. " + std::string(message), rank);
}

bool AssignCommand(std::string_view command) {
    const auto parts = AssignmentParts(command);
    if (parts.size() != 2) return AssignFailed("Must be name=value");
    TUIGuard guard;
    const TTarget target = Target(UpperCase(TrimText(parts[0])));
    const auto attribute = FindAttribute(target.control, target.attribute);
    if (!attribute) {
        if (target.control != nullptr)
            return AssignFailed("Wrong attribute name - " + target.attribute, erUnresolved);
        // With no control, the message depends on whether a name was given.
        return AssignFailed("No object", target.named ? erUnknownName : erUnresolved);
    }
    if (const auto error = WriteAttribute(*attribute, parts[1])) return AssignFailed(*error);
    // A transparent label is never hovered, so it could not show the hint.
    if (auto* label = dynamic_cast<TUILabel*>(target.control);
        label != nullptr && target.attribute == "HINT" && label->transpMode == tmTransparent)
        label->transpMode = tmOpaque;
    // Re-selecting refreshes selectedName after a NAME assignment.
    if (target.control != nullptr && target.control == UI().selected) Select(target.control);
    return true;
}

bool UseCommand(std::string_view command) {
    const auto args = CmdArguments(command, 4);
    TUIGuard guard;
    // No argument or "NONE" clears the selection.
    const bool none = args.empty() || UpperCase(args[0]) == "NONE";
    Select(none ? nullptr : FindNamed(args[0]));
    return true;
}

bool UseParentCommand(std::string_view command) {
    const auto args = CmdArguments(command, 10);
    const std::string name = args.empty() ? std::string() : args[0];
    TUIGuard guard;
    TUIControl* parent = FindNamed(name);
    // a missing parent is forgotten rather than kept, so a script's following CREATE lines
    // fail instead of putting their controls into the window named before
    UI().createParent = parent;
    if (parent == nullptr) return Failed("Object not found - " + name);
    return true;
}

// A new control of an upper-case class name, from the defaults; null for an unknown class.
std::unique_ptr<TUIControl> NewControl(std::string_view upperClass, std::string_view name,
                                       const TCreateDefaults& d) {
    // The signed default carries the colour bits; it is cast back to unsigned here.
    const auto color = static_cast<std::uint32_t>(d.color);
    if (upperClass == "UIBUTTON")
        return std::make_unique<TUIButton>(d.x, d.y, d.width, d.height, name, d.caption, d.font);
    if (upperClass == "UIIMAGE") return std::make_unique<TUIImage>(d.x, d.y, d.width, d.height, name);
    if (upperClass == "UIEDITBOX")
        return std::make_unique<TUIEditBox>(d.x, d.y, d.width, d.height, name, d.font, color);
    if (upperClass == "UILABEL") {
        auto label = std::make_unique<TUILabel>(d.x, d.y, d.width, d.height, name, d.caption, color, d.font);
        label->align = d.align;
        // New labels are transparent, which is why setting HINT makes a label opaque.
        label->transpMode = tmTransparent;
        return label;
    }
    if (upperClass == "UICONTROL") {
        auto control = std::make_unique<TUIControl>(d.x, d.y, d.width, d.height);
        control->name = name;
        return control;
    }
    return nullptr;
}

bool CreateCommand(std::string_view command) {
    const auto args = CmdArguments(command, 7);
    // The defaults are read before the UI guard is taken.
    const TCreateDefaults d = Defaults();
    TUIGuard guard;
    TUIControl* parent = UI().createParent;
    if (parent == nullptr)
        return Failed("No object selected, use \"UseParent\" to select parent object first!");
    if (args.size() != 2) return Failed("Must have 2 parameters");
    // An existing control of that name is just selected, and the command succeeds without creating
    // anything.
    if (TUIControl* existing = FindNamed(args[1])) {
        Select(existing);
        return true;
    }
    auto control = NewControl(UpperCase(args[0]), args[1], d);
    if (control == nullptr) return Failed("Unknown class - " + args[0]);
    // The style default is cut to a byte: 300 becomes 44.
    control->style = static_cast<std::uint8_t>(d.style);
    control->cursor = d.cursor;
    if (d.hintDelay != 0) control->hintDelay = d.hintDelay;
    if (d.hintDuration != 0) control->hintDuration = d.hintDuration;
    // The raw pointer is kept because UIAttach takes ownership of the control.
    TUIControl* created = control.get();
    UIAttach(std::move(control), parent);
    Select(created);
    return true;
}

bool DefaultCommand(std::string_view command) {
    constexpr std::size_t kWord = 7; // "DEFAULT"
    // "DEFAULT=ON" and "DEFAULT?" name the button attribute: the attribute commands take them.
    if (command.size() > kWord && static_cast<unsigned char>(command[kWord]) > 32) return false;
    const auto args = CmdArguments(command, kWord);
    const auto incorrect = [&] {
        return Failed("Incorrect command - " + std::string(TrimText(command.substr(kWord))));
    };
    // A bare DEFAULT fails as an incorrect command.
    if (args.empty()) return incorrect();
    const std::string key = UpperCase(args[0]);
    const std::string value = args.size() > 1 ? args[1] : std::string();
    TDefaultsStore& store = DefaultsStore();
    const std::lock_guard lock(store.lock);
    TCreateDefaults& d = store.values;
    if (key == "CAPTION") {
        d.caption = value;
        return true;
    }
    if (key == "ALIGN") {
        // An unknown alignment name falls back to 0, the first name in kAlignNames ("Left"),
        // without an error.
        d.align = NamedValue(kAlignNames, value).value_or(0);
        return true;
    }
    const std::pair<std::string_view, std::int32_t*> numbers[] = {{"X", &d.x},
                                                                  {"Y", &d.y},
                                                                  {"WIDTH", &d.width},
                                                                  {"HEIGHT", &d.height},
                                                                  {"HINTDELAY", &d.hintDelay},
                                                                  {"HINTDURATION", &d.hintDuration},
                                                                  {"COLOR", &d.color},
                                                                  {"BACKGND", &d.background},
                                                                  {"FONT", &d.font},
                                                                  {"CURSOR", &d.cursor},
                                                                  {"STYLE", &d.style}};
    for (const auto& [name, field] : numbers) {
        if (name != key) continue;
        const auto number = ParseInt32(value);
        // A known key with a value that is not a number fails, and the default is left unchanged.
        if (!number) return incorrect();
        *field = *number;
        return true;
    }
    return incorrect();
}

bool SetFocusCommand(std::string_view command) {
    constexpr std::string_view kWord = "SETFOCUS";
    const std::string text = UpperCase(command);
    TUIGuard guard;
    TUIControl* c = UI().selected;
    if (text.size() > kWord.size()) {
        // "W.SETFOCUS" has its dot at index 1, and Target of "W." names W with an empty attribute;
        // without a prefix the selected control is used.
        const std::size_t dot = text.size() - kWord.size() - 1;
        if (text[dot] != '.') return Failed("Syntax error, object not specified!");
        c = Target(std::string_view(text).substr(0, dot + 1)).control;
    }
    if (c == nullptr) return Failed("No object!");
    if (!c->focusable) return Failed("This object can't have focus!");
    c->SetFocus();
    return true;
}

bool SetHotKeyCommand(std::string_view command) {
    constexpr std::size_t kWord = 9; // "SETHOTKEY"
    constexpr std::pair<std::string_view, int> kNamedKeys[] = {{"ENTER", 13},  {"SPACE", 32}, {"ESC", 27},
                                                               {"SHIFT", 256}, {"CTRL", 512}, {"ALT", 1024}};
    // Takes the text after SETHOTKEY; a shorter command gives an empty key list.
    const std::string keys = UpperCase(TrimText(command.substr(std::min(kWord, command.size()))));
    TUIGuard guard;
    TUIControl* c = UI().selected;
    if (c == nullptr) return Failed("no object selected");
    int sum = 0;
    for (std::size_t start = 0;;) {
        // Parts between plus signs are summed: "CTRL+65" gives 577, which becomes key 65 and shift
        // 2.
        const std::size_t plus = std::min(keys.find('+', start), keys.size());
        const std::string_view part = TrimText(std::string_view(keys).substr(start, plus - start));
        const auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                        [&](const auto& k) { return k.first == part; });
        const auto number = named != std::end(kNamedKeys) ? named->second : ParseInt32(part);
        // An empty part, as in "A+", is not a number and fails the whole command.
        if (!number) return Failed("Unknown key - " + std::string(part));
        sum += *number;
        if (plus == keys.size()) break;
        start = plus + 1;
    }
    // A sum of 0 removes every hot key of the selected control.
    if (sum != 0)
        AddHotKey(c, sum & 0xFF, sum / 256);
    else
        std::erase_if(UI().hotKeys, [c](const TUIHotKey& h) { return h.control == c; });
    return true;
}

} // namespace

void UIRegisterCommands() {
    {
        TDefaultsStore& store = DefaultsStore();
        const std::lock_guard lock(store.lock);
        // Registering also resets the CREATE defaults.
        store.values = {};
    }
    // The trailing blanks make "USE " not match the start of "USEPARENT".
    CmdRegister("USE ", mkStarts, UseCommand);
    CmdRegister("USEPARENT ", mkStarts, UseParentCommand);
    CmdRegister("CREATE ", mkStarts, CreateCommand);
    // Registered without a blank, so DefaultCommand itself declines forms like "DEFAULT=ON" and
    // "DEFAULT?".
    CmdRegister("DEFAULT", mkStarts, DefaultCommand);
    // Matched at the end, so both "SETFOCUS" and "name.SETFOCUS" reach it.
    CmdRegister("SETFOCUS", mkEnds, SetFocusCommand);
    CmdRegister("SETHOTKEY", mkStarts, SetHotKeyCommand);
    CmdRegister("?", mkEnds, QueryCommand);
    CmdRegister("=", mkContains, AssignCommand);
}

} // namespace dm
