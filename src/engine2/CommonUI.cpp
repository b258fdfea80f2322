// Input routing of the UI toolkit. See CommonUI.h.
#include "engine2/CommonUI.h"

#include "engine/GameInput.h"
#include "engine2/UIClasses.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/Clock.h"

#include <algorithm>
#include <string>

namespace dm {

namespace {

constexpr int kDumpScanCode = 31; // with Ctrl+Alt the UI state goes to the log
constexpr int kDumpShift = 10;
constexpr int kInputKey = 0; // its address identifies the input registrations

// The part of name after prefix and a backslash, when name starts with it.
bool After(std::string_view name, std::string_view prefix, std::string_view& rest) {
    if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix) ||
        name[prefix.size()] != '\\')
        return false;
    rest = name.substr(prefix.size() + 1);
    return true;
}

std::string ControlEvent(std::string_view what, const TUIControl& c) {
    return "UI\\" + std::string(what) + "\\" + std::string(c.ClassName()) + "\\" + c.name;
}

// Finds the control under the mouse and tells the old and the new one.
void Rehover(TUIControl* oldControl, bool oldEnabled);

void MouseMoved(int mx, int my) {
    TUIModule& m = UI();
    m.prevMouseX = m.mouseX;
    m.prevMouseY = m.mouseY;
    if (m.clippingMode != 0) {
        const int cx = std::clamp(mx, m.clipping.left, m.clipping.right - 1);
        const int cy = std::clamp(my, m.clipping.top, m.clipping.bottom - 1);
        if ((m.clippingMode == 2 || m.clippingMode == 3) && (cx != mx || cy != my) && m.warpMouse)
            m.warpMouse(cx, cy);
        if (m.clippingMode == 2 && (cx != mx || cy != my)) return;
        mx = cx;
        my = cy;
    }
    if (mx == m.mouseX && my == m.mouseY) return;
    m.mouseX = mx;
    m.mouseY = my;
    if (m.hint != nullptr && m.hint->transpMode != tmTransparent && !m.hintStay.Contains(mx, my))
        m.hint->Hide();
    if (m.designer && m.dragged != nullptr) {
        m.dragged->x += m.mouseX - m.prevMouseX;
        m.dragged->y += m.mouseY - m.prevMouseY;
    }
    const auto [oldControl, oldEnabled] = FindControlAt(m.prevMouseX, m.prevMouseY);
    Rehover(oldControl, oldEnabled);
}

void Rehover(TUIControl* oldControl, bool oldEnabled) {
    TUIModule& m = UI();
    const int mx = m.mouseX, my = m.mouseY;
    const auto [newControl, newEnabled] = FindControlAt(mx, my);
    m.hover = newEnabled ? newControl : nullptr;
    if (newControl != nullptr) newControl->globalRect = newControl->GetGlobalRect();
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
    if (newControl == oldControl) return;
    if (oldControl != nullptr) UISignal(ControlEvent("onMouseOut", *oldControl), 0);
    if (newControl != nullptr) UISignal(ControlEvent("onMouseOver", *newControl), 0);
    m.pendingHintAt = -1;
    if (newControl != nullptr && !newControl->hint.empty()) {
        const std::int64_t now = ClockNowMs();
        m.pendingHintAt = now + (now < m.quickHintsUntil ? kQuickHintDelayMs : newControl->hintDelay);
    }
}

void MouseButtons(int flags, bool down) {
    TUIModule& m = UI();
    const auto [under, isEnabled] = FindControlAt(m.mouseX, m.mouseY);
    if (m.designer && (flags & 2) != 0) m.dragged = down ? under : nullptr;
    if (under != nullptr && isEnabled) {
        for (const auto& [flag, button] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{4, 3}}) {
            // A button's work may destroy the control; stop when it is gone.
            if ((flags & flag) != 0 && FindControlAt(m.mouseX, m.mouseY).first == under)
                under->MouseButton(button, down);
        }
    }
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
    for (; c != nullptr; c = c->Parent()) {
        if (!c->enabled || !c->visible) return false;
        if (c == modal) return true;
    }
    return false;
}

void HotKeys(int scanCode, int shift) {
    const int key = VirtualKeyOfScanCode(scanCode);
    TUIModule& m = UI();
    std::vector<TUIControl*> firing;
    for (const TUIHotKey& h : m.hotKeys) {
        const bool shiftMatches = h.shift == shift || (h.shift != 0 && (h.shift & shift) == h.shift);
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
    if (focused == nullptr) {
        if (down) HotKeys(scanCode, shift);
        return;
    }
    if (!focused->EnabledInTree()) return;
    if (focused->KeyEvent(scanCode, down, shift) && down) HotKeys(scanCode, shift);
}

} // namespace

void UIHandleInput(std::string_view name, std::int32_t tag) {
    TUIGuard guard;
    TUIModule& m = UI();
    std::string_view rest;
    if (After(name, "Mouse", rest)) {
        std::string_view button;
        if (SameName(rest, "Move")) {
            MouseMoved(MouseTagX(tag), MouseTagY(tag));
        } else if (SameName(rest, "UpdatePos")) {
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
            Key(tag & 0xFFFF, tag >> 16, SameName(rest, "KeyDown"));
        } else if (SameName(rest, "Char")) {
            TUIControl* focused = m.focused;
            if (focused != nullptr && focused->EnabledInTree())
                focused->CharEvent(tag & 0xFF, (tag >> 8) & 0xFF);
        }
    } else if (SameName(name, "Engine\\ActivateWnd") && tag == 0) {
        m.focused = nullptr;
    }
}

void UIRegisterInput() {
    for (const std::string_view name : {"Mouse", "Kbd", "Engine\\ActivateWnd"})
        EventSubscribe(name, &kInputKey, UIHandleInput, edDirect);
}

void UIUnregisterInput() {
    EventUnsubscribe(&kInputKey);
}

} // namespace dm
