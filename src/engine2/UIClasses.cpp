// The controls, their trees and the module state under the "UI" section. See UIClasses.h.
#include "engine2/UIClasses.h"

#include "engine2/engineTools.h"
#include "foundation/EventMan.h"
#include "foundation/UDict.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/SdlInput.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_stdinc.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <exception>

namespace dm {

namespace {

// An event raised while a TUIGuard is held on this thread: it waits here until the outermost guard
// releases the lock, then goes to EventSignal with the same name and tag.
struct TPending {
    std::string name;
    std::int32_t tag;
};
// Each thread counts its own guard nesting and queues its own events, so only the outermost guard
// of a thread flushes, and only what that thread raised.
thread_local int tGuardDepth = 0;
thread_local std::vector<TPending> tPending;

// SDL hands out UTF-8 and a buffer the caller must free. The text is converted to CP1251 first,
// then the buffer is freed. A null result gives an empty string.
std::string SdlClipboard() {
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return {};
    std::string result = Utf8ToCp1251(text);
    SDL_free(text);
    return result;
}

// A fresh module on SDL's clipboard.
void ResetModule(TUIModule& m) {
    // Assigning a default module wipes every field: roots, focus, hot keys and the hooks. The
    // hooks are then set again, and the setter converts CP1251 text to UTF-8 before SDL gets it.
    m = TUIModule{};
    m.getClipboard = SdlClipboard;
    m.setClipboard = [](std::string_view text) { SDL_SetClipboardText(Cp1251ToUtf8(text).c_str()); };
}

// Built once, on first use, already fitted with the SDL clipboard hooks, so UI() never sees a
// module without them.
TUIModule& Module() {
    static TUIModule module = [] {
        TUIModule m;
        ResetModule(m);
        return m;
    }();
    return module;
}

// Every control of every tree, depth-first, parents before children.
template <class Fn>
void ForEachControl(TUIControl* c, const Fn& fn) {
    // Calls fn on c before walking c's children in vector order, so a parent is always visited
    // before its descendants.
    fn(c);
    for (const auto& child : c->Children()) ForEachControl(child.get(), fn);
}
// Runs the walk over each root in the order of UI().roots.
template <class Fn>
void ForEachControl(const Fn& fn) {
    for (const auto& root : UI().roots) ForEachControl(root.get(), fn);
}

// Under the default rounding mode Round(2.5) is 2 and Round(3.5) is 4, so halfway thumb and step
// values do not always round up.
int Round(double v) {
    return static_cast<int>(std::nearbyint(v)); // ties to even
}

// Nulls ref when it points at gone itself or at anything inside gone's subtree. IsWithin climbs
// from ref's target up to its root.
template <class T>
void ClearIfWithin(T*& ref, const TUIControl* gone) {
    if (ref != nullptr && ref->IsWithin(gone)) ref = nullptr;
}

// Starts at c itself, so a window is its own nearest window. Returns null when no ancestor is a
// TUIWindow.
TUIWindow* NearestWindow(TUIControl* c) {
    for (; c != nullptr; c = c->Parent())
        if (auto* w = dynamic_cast<TUIWindow*>(c)) return w;
    return nullptr;
}

} // namespace

// The four-iterator std::equal makes strings of different lengths unequal. Each byte is compared
// through tolower in the current C locale.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char l, char r) {
        return std::tolower(static_cast<unsigned char>(l)) == std::tolower(static_cast<unsigned char>(r));
    });
}

// The one "UI" section of the module, made on first call and shared by every guard.
TMyCriticalSection& UILock() {
    static TMyCriticalSection section("UI");
    return section;
}

// The lock is entered before the depth is counted, so the depth only ever counts guards that hold
// the lock.
TUIGuard::TUIGuard() {
    UILock().Enter();
    ++tGuardDepth;
}

// Declared noexcept(false) so that it may rethrow a handler's exception. An inner guard only
// leaves the lock, and the queue waits for the outermost one.
TUIGuard::~TUIGuard() noexcept(false) {
    if (--tGuardDepth > 0) {
        UILock().Leave();
        return;
    }
    // Moving from a vector leaves it valid but unspecified; clear() makes it empty, so events
    // raised by the handlers below start a fresh queue.
    std::vector<TPending> pending = std::move(tPending);
    tPending.clear();
    // The lock is left before any event goes out, so handlers run without the UI lock and may open
    // guards of their own.
    UILock().Leave();
    // Every event goes out even when a handler throws; the first exception then
    // reaches the caller, unless one is already on its way.
    std::exception_ptr first;
    for (const TPending& e : pending) {
        try {
            EventSignal(e.name, e.tag);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // Throwing from a destructor while another exception unwinds would call std::terminate, so the
    // stored exception is dropped in that case.
    if (first && std::uncaught_exceptions() == 0) std::rethrow_exception(first);
}

TUIModule& UI() {
    return Module();
}

// Under a guard the event is queued and goes out in raise order when the outermost guard ends;
// outside any guard it is sent at once.
void UISignal(std::string_view name, std::int32_t tag) {
    if (tGuardDepth > 0)
        tPending.push_back({std::string(name), tag});
    else
        EventSignal(name, tag);
}

// Destroys roots from the back until none is left. Each UIDestroy removes its root from the list,
// so the loop ends. ResetModule then clears all remaining state, hot keys and focus included.
void UIReset() {
    TUIGuard guard;
    while (!UI().roots.empty()) UIDestroy(UI().roots.back().get());
    ResetModule(UI());
}

// ---------------------------------------------------------------------------
// Trees

void UIAttach(std::unique_ptr<TUIControl> control, TUIControl* parent) {
    // Takes ownership of control. An order of 0 counts as unset and becomes the 1-based position
    // after insertion: a third child gets 3, a root gets 1. The parent must already be placed,
    // because globalRect is cached from the parent chain here.
    TUIGuard guard;
    TUIControl* c = control.get();
    c->parent_ = parent;
    if (parent != nullptr) {
        parent->children_.push_back(std::move(control));
        if (c->order == 0) c->order = static_cast<int>(parent->children_.size());
    } else {
        UI().roots.push_back(std::move(control));
        if (c->order == 0) c->order = 1;
    }
    c->globalRect = c->GetGlobalRect();
    // Only buttons and edit boxes take focus on their own, and only the first focusable one
    // attached while nothing is focused. SetFocus still declines a disabled or hidden control.
    const bool takesFocus = dynamic_cast<TUIButton*>(c) != nullptr || dynamic_cast<TUIEditBox*>(c) != nullptr;
    if (takesFocus && c->focusable && UI().focused == nullptr) c->SetFocus();
}

// A null control is ignored. Every module pointer and hot key that reaches into the subtree is
// cleared first, and every control outside it forgets references into it, so nothing points at
// freed controls afterwards.
void UIDestroy(TUIControl* control) {
    if (control == nullptr) return;
    TUIGuard guard;
    TUIModule& m = UI();
    ClearIfWithin(m.focused, control);
    ClearIfWithin(m.hover, control);
    ClearIfWithin(m.currentWindow, control);
    ClearIfWithin(m.modal, control);
    std::erase_if(m.modalStack, [&](const TUIControl* c) { return c->IsWithin(control); });
    ClearIfWithin(m.captured, control);
    ClearIfWithin(m.hint, control);
    ClearIfWithin(m.dragged, control);
    ClearIfWithin(m.createParent, control);
    if (m.selected != nullptr && m.selected->IsWithin(control)) {
        m.selected = nullptr;
        m.selectedName.clear();
    }
    std::erase_if(m.hotKeys, [&](const TUIHotKey& h) { return h.control->IsWithin(control); });
    ForEachControl([&](TUIControl* c) {
        if (!c->IsWithin(control)) c->ForgetReferences(control);
    });
    // The control is looked up among its own siblings, which for a root is the module's root list.
    auto& siblings = control->parent_ != nullptr ? control->parent_->children_ : m.roots;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == control; });
    // A control not found among its siblings is left as it is and not freed here.
    if (it == siblings.end()) return;
    std::unique_ptr<TUIControl> owned = std::move(*it);
    *it = std::move(siblings.back()); // the last one takes its place
    siblings.pop_back();
    // The control is freed only after it has left the list, so its destructor and its children's
    // run while it is no longer reachable from the tree.
    owned.reset();
}

TUIControl::TUIControl(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}

TUIControl::~TUIControl() {
    // Children go first, the last one first.
    while (!children_.empty()) children_.pop_back();
}

// The base clears its focus memory and scroll bar links; TUIScrollBar extends this to its linked
// control.
void TUIControl::ForgetReferences(const TUIControl* gone) {
    ClearIfWithin(lastFocused, gone);
    ClearIfWithin(hScrollBar, gone);
    ClearIfWithin(vScrollBar, gone);
}

// Stable, so children with equal order keep their current relative order.
void TUIControl::SortChildrenByOrder() {
    std::stable_sort(children_.begin(), children_.end(),
                     [](const auto& a, const auto& b) { return a->order < b->order; });
}

// True for c itself as well as for any ancestor equal to c; a control is always within itself.
bool TUIControl::IsWithin(const TUIControl* c) const {
    for (const TUIControl* p = this; p != nullptr; p = p->parent_)
        if (p == c) return true;
    return false;
}

// Events below the control's signals level are dropped. A control named "ok" raising Click sends
// "UI\ok\Click", through UISignal, so it is queued while a guard is held.
void TUIControl::Raise(TUISignals level, std::string_view what, std::int32_t tag) const {
    if (signals < level) return;
    UISignal("UI\\" + name + "\\" + std::string(what), tag);
}

namespace {
const std::vector<std::unique_ptr<TUIControl>>& SiblingsOf(const TUIControl* c) {
    return c->Parent() != nullptr ? c->Parent()->Children() : UI().roots;
}
// Returns the sibling count when c is not in the list.
std::size_t IndexOf(const TUIControl* c) {
    const auto& s = SiblingsOf(c);
    return static_cast<std::size_t>(
        std::find_if(s.begin(), s.end(), [&](const auto& p) { return p.get() == c; }) - s.begin());
}
} // namespace

// Wraps around: the last child's next sibling is the first. A root returns itself.
TUIControl* TUIControl::NextSibling() {
    if (parent_ == nullptr) return this;
    return parent_->children_[(IndexOf(this) + 1) % parent_->children_.size()].get();
}

// Adding n before subtracting 1 keeps the unsigned index from wrapping below zero. With 3
// children, index 0 gives (0 + 3 - 1) % 3 = 2, the last one.
TUIControl* TUIControl::PrevSibling() {
    if (parent_ == nullptr) return this;
    const std::size_t n = parent_->children_.size();
    return parent_->children_[(IndexOf(this) + n - 1) % n].get();
}

TUIControl* TUIControl::GetRoot() {
    TUIControl* c = this;
    while (c->parent_ != nullptr) c = c->parent_;
    return c;
}

// A control counts as visible only when it and every ancestor are visible; EnabledInTree below
// does the same with enabled.
bool TUIControl::VisibleInTree() const {
    for (const TUIControl* c = this; c != nullptr; c = c->parent_)
        if (!c->visible) return false;
    return true;
}

bool TUIControl::EnabledInTree() const {
    for (const TUIControl* c = this; c != nullptr; c = c->parent_)
        if (!c->enabled) return false;
    return true;
}

// Each ancestor adds its position and client offset and subtracts its scroll. A child at (10, 5)
// in a root at (100, 50) with clientLeft 2, clientTop 20 and scrollY 30 gets left 112 and top 45.
// A control's own scroll does not move its own rect.
TUIRect TUIControl::GetGlobalRect() const {
    TUIRect r{x, y, x + width, y + height};
    for (const TUIControl* p = parent_; p != nullptr; p = p->parent_) {
        const int dx = p->x + p->clientLeft - p->scrollX;
        const int dy = p->y + p->clientTop - p->scrollY;
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    return r;
}

// Returns the deepest control under the point and whether every control on the path to it is
// enabled. A hidden control, or a point outside it, gives null.
std::pair<TUIControl*, bool> TUIControl::ControlAt(int px, int py) {
    if (!visible) return {nullptr, false};
    const TUIRect r = GetGlobalRect();
    if (!r.Contains(px, py)) return {nullptr, false};
    // visible is already known true here, so the flag is this control's own enabled state.
    const bool path = enabled && visible;
    std::vector<TUIControl*> hits; // no fixed limit on overlapping children
    for (const auto& child : children_)
        if (child->visible && child->GetGlobalRect().Contains(px, py)) hits.push_back(child.get());
    // Children are tried from the highest order down, and ties keep vector order, so a hint with
    // order 1000 or a window with order 100 is tested before ordinary siblings.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const TUIControl* a, const TUIControl* b) { return a->order > b->order; });
    for (TUIControl* child : hits) {
        const auto [found, childPath] = child->ControlAt(px, py);
        // The path flag stays true only when this control and every control down to the one found
        // are enabled.
        if (found != nullptr) return {found, path && childPath};
    }
    // The shape is asked in coordinates relative to the control's top-left corner. A transparent
    // control returns null, so the point falls through to whatever lies beneath.
    if (transpMode == tmCustom && HitTest(px - r.left, py - r.top)) return {this, path};
    return {transpMode == tmOpaque ? this : nullptr, path};
}

// Without a shape, nothing counts as a hit.
bool TUIControl::HitTest(int px, int py) const {
    return shape != nullptr && shape->Accepts(px, py);
}

// True when the focused control is this one or any of its descendants.
bool TUIControl::HasFocus() const {
    return UI().focused != nullptr && UI().focused->IsWithin(this);
}

void TUIControl::MouseMove() {
    Raise(sgAll, "MsMove", 0);
}

// With a vertical bar the value moves by -delta * wheelStep / 100 in integer division; delta 120
// with wheelStep 50 moves it by -60. Without a bar the wheel goes up to the parent.
void TUIControl::MouseScroll(int delta) {
    Raise(sgAll, "MsScroll", delta);
    if (vScrollBar != nullptr)
        vScrollBar->MoveRel(-delta * vScrollBar->wheelStep / 100, false);
    else if (parent_ != nullptr)
        parent_->MouseScroll(delta);
}

// A press focuses the control first, so the Focus events are raised before MsBtnDown.
void TUIControl::MouseButton(int button, bool down) {
    if (down && enabled && focusable) SetFocus();
    Raise(sgAll, down ? "MsBtnDown" : "MsBtnUp", button);
}

// Returning false means the key was consumed. Key 15 going down moves focus along the tree. Any
// other key raises KeyDown with the shift state in the high byte: key 30 with shift 2 sends 542.
bool TUIControl::KeyEvent(int key, bool down, int shift) {
    if (down && key == 15) {
        FocusNext(this);
        return false;
    }
    if (down) Raise(sgAll, "KeyDown", key + shift * 256);
    return true;
}

// The character goes in the low byte and the scan code above it.
void TUIControl::CharEvent(int ch, int scanCode) {
    Raise(sgAll, "Char", ch + scanCode * 256);
}

void TUIControl::SetFocus() {
    SetFocusTo(this);
}

// A negative size keeps the current one. Children move by anchors and are changed directly,
// without a call to their Resize, so grandchildren stay where they are. When the width grows by
// 20, a child anchored left and right widens by 20, and a child anchored only right moves 20 and
// keeps its width. Sizes never go below 0.
void TUIControl::Resize(int newWidth, int newHeight) {
    if (newWidth < 0) newWidth = width;
    if (newHeight < 0) newHeight = height;
    const int dw = newWidth - width;
    const int dh = newHeight - height;
    width = newWidth;
    height = newHeight;
    for (const auto& c : children_) {
        if (!c->anchorLeft) {
            c->x += dw;
            c->width -= dw;
        }
        if (!c->anchorTop) {
            c->y += dh;
            c->height -= dh;
        }
        if (c->anchorRight) c->width += dw;
        if (c->anchorBottom) c->height += dh;
        c->width = std::max(c->width, 0);
        c->height = std::max(c->height, 0);
    }
    // The scroll bars' page sizes follow the new size of the control.
    if (hScrollBar != nullptr) hScrollBar->pageSize = width;
    if (vScrollBar != nullptr) vScrollBar->pageSize = height;
}

// The offsets are written first. Bars linked to this control then clamp the value and write the
// clamped value back into scrollX or scrollY.
void TUIControl::SetScroll(int sx, int sy) {
    scrollX = sx;
    scrollY = sy;
    if (hScrollBar != nullptr) hScrollBar->SetValue(sx, false);
    if (vScrollBar != nullptr) vScrollBar->SetValue(sy, false);
}

// ---------------------------------------------------------------------------
// Module operations

TUIControl* FindControl(std::string_view name) {
    // The first match in a depth-first walk from the first root wins, compared without case.
    TUIGuard guard;
    TUIControl* found = nullptr;
    ForEachControl([&](TUIControl* c) {
        if (found == nullptr && SameName(c->name, name)) found = c;
    });
    return found;
}

// With a modal root set, only that root is searched. Among several roots hit, the one with the
// highest order wins, and on equal order the earlier root is kept. Hits whose path is not fully
// enabled are skipped, so the second value is true exactly when a control was found.
std::pair<TUIControl*, bool> FindControlAt(int px, int py) {
    TUIGuard guard;
    TUIControl* best = nullptr;
    int bestOrder = 0;
    for (const auto& root : UI().roots) {
        if (UI().modal != nullptr && root.get() != UI().modal) continue;
        const auto [found, path] = root->ControlAt(px, py);
        if (found == nullptr || !path) continue;
        if (best == nullptr || root->order > bestOrder) {
            best = found;
            bestOrder = root->order;
        }
    }
    return {best, best != nullptr && best->enabled};
}

namespace {
// The control after c in a depth-first walk of its tree, wrapping at the end.
TUIControl* WalkNext(TUIControl* c) {
    // Preorder successor. A last node climbs to the next sibling of an ancestor, or wraps to the
    // root. For root R with children A (child A1) and B the walk runs R, A, A1, B, R.
    if (!c->Children().empty()) return c->Children().front().get();
    for (TUIControl* p = c; p != nullptr; p = p->Parent()) {
        if (p->Parent() == nullptr) return p; // back at the root: start over
        const auto& s = p->Parent()->Children();
        const std::size_t i = IndexOf(p);
        if (i + 1 < s.size()) return s[i + 1].get();
    }
    return c;
}
} // namespace

// The walk stops when it comes back to from, so with no other candidate the focus stays as it is.
// Only the tree of from is searched, and only each candidate's own flags are checked.
void FocusNext(TUIControl* from) {
    TUIGuard guard;
    for (TUIControl* c = WalkNext(from); c != from; c = WalkNext(c)) {
        if (c->enabled && c->visible && c->focusable) {
            c->SetFocus();
            return;
        }
    }
}

// Refused when c itself is disabled or hidden. The old control gets Focus 0 and LostFocus, and a
// captured scroll bar loses its capture too. The old control is remembered as lastFocused on its
// nearest window, or on its root.
void SetFocusTo(TUIControl* c) {
    TUIGuard guard;
    if (!c->enabled || !c->visible) return;
    TUIModule& m = UI();
    if (TUIControl* old = m.focused; old != nullptr) {
        old->Raise(sgAll, "Focus", 0);
        old->LostFocus();
        if (m.captured != nullptr) m.captured->LostFocus();
        if (TUIWindow* w = NearestWindow(old))
            w->lastFocused = old;
        else
            old->GetRoot()->lastFocused = old;
    }
    m.focused = nullptr;
    TUIWindow* window = NearestWindow(c);
    m.currentWindow = window;
    // A window never holds focus itself. It passes focus to its last focused control or its first
    // focusable child, and focused stays null when there is neither.
    if (window == c) {
        TUIControl* next = window->lastFocused;
        if (next == nullptr) {
            for (const auto& child : window->Children())
                if (child->focusable) {
                    next = child.get();
                    break;
                }
        }
        if (next != nullptr && next != c) next->SetFocus();
        return;
    }
    m.focused = c;
    c->Raise(sgAll, "Focus", 1);
}

// A coordinate of -1 places the hint at the mouse and keeps it while the mouse stays within
// kHintStayMargin of that point. An explicit position keeps it over a 4000 x 4000 area instead.
void ShowHint(std::string_view text, TUIControl* control, int hx, int hy, std::int32_t duration) {
    TUIGuard guard;
    TUIModule& m = UI();
    const std::string shown = Translate(text);
    if (hx == -1 || hy == -1) {
        hx = m.mouseX;
        hy = m.mouseY;
        m.hintStay = {hx - kHintStayMargin, hy - kHintStayMargin, hx + kHintStayMargin, hy + kHintStayMargin};
    } else {
        m.hintStay = {0, 0, 4000, 4000};
    }
    // Without a control, the hint goes on the root under the point, or else on the first visible
    // root.
    if (control == nullptr) {
        if (TUIControl* under = FindControlAt(hx, hy).first) control = under->GetRoot();
        for (const auto& root : m.roots)
            if (control == nullptr && root->visible) control = root.get();
    }
    // The old hint is destroyed even when no new one can be placed; UIDestroy also clears m.hint.
    if (m.hint != nullptr) UIDestroy(m.hint);
    if (control == nullptr) return;
    const TUIRect r = control->GetGlobalRect();
    // The screen point is turned into the control's client space, the inverse of GetGlobalRect.
    // With hx 300, left 100, clientLeft 2 and no scroll, the child x is 198, and 198 + 100 + 2
    // gives back 300.
    TUIHint* hint = UICreate<TUIHint>(control, hx - r.left - control->clientLeft + control->scrollX,
                                      hy - r.top - control->clientTop + control->scrollY, shown);
    // The duration runs on the hint's timer; its TimerEvent hides the hint.
    hint->timer = duration;
    m.hint = hint;
}

void AddHotKey(TUIControl* control, int key, int shift) {
    TUIGuard guard;
    auto& table = UI().hotKeys;
    // Once the table holds kHotKeyCapacity entries, new keys are dropped without notice; an exact
    // duplicate is dropped too.
    if (table.size() >= kHotKeyCapacity) return;
    if (std::any_of(table.begin(), table.end(), [&](const TUIHotKey& h) {
            return h.control == control && h.key == key && h.shift == shift;
        }))
        return;
    table.push_back({control, key, shift});
}

void RemoveHotKey(TUIControl* control, int key, int shift) {
    TUIGuard guard;
    auto& table = UI().hotKeys;
    const auto it = std::find_if(table.begin(), table.end(), [&](const TUIHotKey& h) {
        // A key of 0 matches any key and shift of that control. Only the first matching entry goes
        // per call.
        return h.control == control && (key == 0 || (h.key == key && h.shift == shift));
    });
    if (it != table.end()) table.erase(it);
}

// Built once: each code that DikFromScancode gives is mapped to the virtual key of the first SDL
// scancode that yields it. Codes outside 0..255 and codes that are not mapped give 0.
int VirtualKeyOfScanCode(int scanCode) {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
            const auto code = static_cast<SDL_Scancode>(sc);
            const std::uint8_t dik = DikFromScancode(code);
            if (dik != 0 && t[dik] == 0) t[dik] = VirtualKeyOf(code, SDLK_UNKNOWN);
        }
        return t;
    }();
    return scanCode >= 0 && scanCode < 256 ? table[static_cast<std::size_t>(scanCode)] : 0;
}

// ---------------------------------------------------------------------------
// Per frame

void UIFrameUpkeep() {
    // Plain TUIControl roots at the origin are stretched to the screen each frame.
    TUIGuard guard;
    TUIModule& m = UI();
    for (const auto& root : m.roots)
        if (root->ClassName() == "TUIControl" && root->x == 0 && root->y == 0) {
            root->width = m.screenWidth;
            root->height = m.screenHeight;
        }
    // Focus is dropped without Focus events when the control is hidden or disabled anywhere up its
    // tree, or lies outside the modal root's tree.
    if (m.focused != nullptr && (!m.focused->VisibleInTree() || !m.focused->EnabledInTree() ||
                                 (m.modal != nullptr && m.focused->GetRoot() != m.modal->GetRoot())))
        m.focused = nullptr;
    // A captured scroll bar is released under the same conditions, and the mouse clipping is
    // turned off.
    if (TUIScrollBar* bar = m.captured; bar != nullptr && (!bar->VisibleInTree() || !bar->EnabledInTree() ||
                                                           (m.modal != nullptr && !bar->IsWithin(m.modal)))) {
        bar->LostFocus();
        m.captured = nullptr;
        m.clippingMode = 0;
    }
    const auto [under, isEnabled] = FindControlAt(m.mouseX, m.mouseY);
    // hover is null when the control under the mouse is not enabled along its path.
    m.hover = isEnabled ? under : nullptr;
}

// Each running timer counts down by the elapsed time. A timer of 50 with 16 ms elapsed becomes 34;
// with 60 ms elapsed it becomes 0 and fires. Due controls are collected first, so timers restarted
// by TimerEvent wait for the next pass.
void UIProcessTimers(std::int64_t elapsedMs) {
    TUIGuard guard;
    std::vector<TUIControl*> due;
    ForEachControl([&](TUIControl* c) {
        if (c->timer <= 0) return;
        if (c->timer > elapsedMs) {
            c->timer -= static_cast<std::int32_t>(elapsedMs);
        } else {
            c->timer = 0;
            due.push_back(c);
        }
    });
    // A timer's work may destroy controls (a hint); skip those already gone.
    for (TUIControl* c : due) {
        bool alive = false;
        ForEachControl([&](TUIControl* k) { alive = alive || k == c; });
        if (alive) c->TimerEvent();
    }
}

// Fires only when pendingHintAt lies in (previous frame, now], so each scheduled time shows at
// most one hint.
void UIProcessHints(std::int64_t previousFrameMs, std::int64_t nowMs) {
    TUIGuard guard;
    TUIModule& m = UI();
    if (m.pendingHintAt <= previousFrameMs || m.pendingHintAt > nowMs) return;
    TUIControl* c = m.hover;
    if (c == nullptr || c->hint.empty()) return;
    ShowHint(c->hint, nullptr, -1, -1, c->hintDuration);
    // The stay area set by ShowHint is replaced by the hovered control's rect, and the quick-hint
    // period begins.
    m.hintStay = c->GetGlobalRect();
    m.quickHintsUntil = nowMs + kQuickHintSpanMs;
    UISignal("UI\\onHint\\" + std::string(c->ClassName()) + "\\" + c->name, 0);
}

// ---------------------------------------------------------------------------
// Images and hints

TUIImage::TUIImage(int x, int y, int width, int height, std::string_view controlName)
    : TUIControl(x, y, width, height) {
    name = controlName;
}

// Order 1000 puts the hint ahead of its siblings when ControlAt sorts children for hit testing.
TUIHint::TUIHint(int x, int y, std::string_view hintText) : TUIImage(x, y, 0, 0, "hint"), text(hintText) {
    order = 1000;
    createdOrHiddenAt = ClockNowMs();
}

// The hint is not destroyed. It only lets the mouse through, stops appearing, and records when it
// was hidden.
void TUIHint::Hide() {
    transpMode = tmTransparent;
    appearing = false;
    createdOrHiddenAt = ClockNowMs();
}

// Any press on the hint hides it, after the base raises the event.
void TUIHint::MouseButton(int button, bool down) {
    TUIImage::MouseButton(button, down);
    if (down) Hide();
}

void TUIHint::TimerEvent() {
    Hide();
}

TUILabel::TUILabel(int x, int y, int width, int height, std::string_view controlName, std::string_view text,
                   std::uint32_t textColor, int textFont)
    : TUIControl(x, y, width, height), caption(text), color(textColor), font(textFont) {
    // With signals at sgMajor, Raise drops every event whose level is above that.
    name = controlName;
    signals = sgMajor;
}

// ---------------------------------------------------------------------------
// Buttons

TUIButton::TUIButton(int x, int y, int width, int height, std::string_view controlName, std::string_view text,
                     int textFont)
    : TUIImage(x, y, width, height, controlName), caption(text), font(textFont) {
    color = 0xFFC0D0D0;
    signals = sgMajor;
}

// A click within kClickDebounceMs of the last one is dropped entirely, sound included. Otherwise
// the sound plays, Click carries the pressed state, and onButtonClick follows.
void TUIButton::Click() {
    const std::int64_t now = ClockNowMs();
    if (now - lastClickAt < kClickDebounceMs) return;
    lastClickAt = now;
    UISignal("Sound\\Play\\ButtonClick", 0);
    Raise(sgMajor, "Click", pressed ? 1 : 0);
    if (signals >= sgMajor) UISignal("UI\\onButtonClick\\" + name, 0);
}

// A normal button signals Down or Up only when its state changes. Other styles signal Switch on
// every set to true, even when already pressed.
void TUIButton::SetPressed(bool value) {
    if (btnStyle == bsNormal) {
        if (value != pressed && signals >= sgMajor)
            UISignal(std::string(value ? "UI\\onButtonDown\\" : "UI\\onButtonUp\\") + name, 0);
    } else if (value && signals >= sgMajor) {
        UISignal("UI\\onButtonSwitch\\" + name, 0);
    }
    pressed = value;
}

// mouseOver holds the last state, so Over, Out and the hover sound fire once per transition. A
// held normal button leaving the mouse is released without a click.
void TUIButton::MouseMove() {
    TUIImage::MouseMove();
    const bool over = UI().hover == this;
    if (over != mouseOver) UISignal(std::string(over ? "UI\\onButtonOver\\" : "UI\\onButtonOut\\") + name, 0);
    if (over && !mouseOver) UISignal("Sound\\Play\\ButtonHover", 0);
    mouseOver = over;
    if (btnStyle == bsNormal && pressed && !over) SetPressed(false);
}

// Only button 1 acts. A normal button presses on down and clicks on up only if still pressed, so
// dragging off cancels the click.
void TUIButton::MouseButton(int button, bool down) {
    TUIImage::MouseButton(button, down);
    if (button != 1) return;
    if (btnStyle == bsNormal) {
        if (down) {
            SetPressed(true);
        } else if (pressed) {
            Click();
            SetPressed(false);
        }
        return;
    }
    if (!down) return;
    // Grouped buttons of other styles release every sibling with the same group under the same
    // parent, then press this one; ungrouped ones toggle. This path raises Click without the
    // debounce or sound of Click().
    if (group != 0 && Parent() != nullptr) {
        for (const auto& sibling : Parent()->Children())
            if (auto* b = dynamic_cast<TUIButton*>(sibling.get());
                b != nullptr && b != this && b->group == group)
                b->SetPressed(false);
        SetPressed(true);
    } else {
        SetPressed(!pressed);
    }
    Raise(sgMajor, "Click", pressed ? 1 : 0);
}

// The button is pressed and clicked at once; its timer releases a normal button after
// kKeyPressTimerMs.
void TUIButton::PressByKey() {
    SetPressed(true);
    Click();
    timer = kKeyPressTimerMs;
}

bool TUIButton::KeyEvent(int key, bool down, int shift) {
    // Key codes 28 and 57 press the button and consume the key; the rest go to the base.
    if (down && (key == 28 || key == 57)) {
        PressByKey();
        return false;
    }
    return TUIImage::KeyEvent(key, down, shift);
}

void TUIButton::HotKey(int, int) {
    PressByKey();
}

void TUIButton::TimerEvent() {
    if (btnStyle == bsNormal) SetPressed(false);
}

// ---------------------------------------------------------------------------
// Windows

namespace {
// A resizable window's 5-pixel border matches the 5-pixel grip width used by FrameHitTest.
int BorderOf(bool resizable) {
    return resizable ? 5 : 2;
}
} // namespace

TUIWindow::TUIWindow(int x, int y, int clientWidth, int clientHeight, bool canResize,
                     std::string_view controlName, std::string_view text, int textFont)
    : TUIImage(x, y, clientWidth, clientHeight, controlName), caption(text), font(textFont),
      resizable(canResize) {
    color = 0xFFBCB8B0;
    order = 100;
    // The arguments give the client size; the outer size adds the borders and the caption. A
    // resizable 200 x 100 client with a caption height of 20 gives 210 x 125.
    const int border = BorderOf(resizable);
    clientLeft = clientRight = clientBottom = border;
    clientTop = captionHeight;
    width = clientWidth + 2 * border;
    height = clientHeight + captionHeight + border;
}

// Resizable windows add 1 near the left edge, 2 near the top, 4 near the right and 8 near the
// bottom, so a bottom-right corner gives 12. Inside the caption the result is 16, inside the body
// 32, and outside 0. cursorId is -3 at a corner, -2 on a left or right edge and -1 on a top or
// bottom edge.
int TUIWindow::FrameHitTest(int px, int py, int& cursorId) const {
    cursorId = 0;
    if (px < 0 || py < 0 || px >= width || py >= height) return 0;
    int code = 0;
    if (resizable) {
        if (px < 5) code += 1;
        if (py < 5) code += 2;
        if (px + 5 >= width) code += 4;
        if (py + 5 >= height) code += 8;
    }
    const bool horizontalEdge = (code & 5) != 0;
    const bool verticalEdge = (code & 10) != 0;
    if (horizontalEdge && verticalEdge)
        cursorId = -3;
    else if (horizontalEdge)
        cursorId = -2;
    else if (verticalEdge)
        cursorId = -1;
    if (code == 0 && py < captionHeight) code = 16;
    return code == 0 ? 32 : code;
}

void TUIWindow::MouseMove() {
    TUIImage::MouseMove();
    const TUIModule& m = UI();
    // While dragging, the caption moves the window by the mouse delta, and the edges resize it.
    if (dragging) {
        const int dx = m.mouseX - m.prevMouseX;
        const int dy = m.mouseY - m.prevMouseY;
        if (frameCode == 16) {
            x += dx;
            y += dy;
        } else {
            int w = width, h = height;
            if (frameCode & 4) w += dx;
            if (frameCode & 8) h += dy;
            if (frameCode & 1) w -= dx;
            if (frameCode & 2) h -= dy;
            const int oldW = width, oldH = height;
            Resize(std::max(w, 0), std::max(h, 0)); // a negative size would keep the old one
            // Shifting x and y by the actual size change keeps the opposite edge still even after
            // clamping. If a left drag of 10 is clamped to 4 more pixels, x moves only 4.
            if (frameCode & 1) x -= width - oldW;
            if (frameCode & 2) y -= height - oldH;
        }
        return;
    }
    const TUIRect r = GetGlobalRect();
    // When not dragging, the frame area under the mouse is kept, so a press later acts on the area
    // last hovered.
    frameCode = FrameHitTest(m.mouseX - r.left, m.mouseY - r.top, cursor);
}

void TUIWindow::MouseButton(int button, bool down) {
    TUIImage::MouseButton(button, down);
    if (button != 1) return;
    // A press on the caption or an edge starts a drag; any release of button 1 ends it.
    if (down && frameCode != 0 && frameCode != 32) dragging = true;
    if (!down) dragging = false;
}

void TUIWindow::LostFocus() {
    dragging = false;
}

void TUIWindow::SetFocus() {
    SetFocusTo(this);
}

void TUIWindow::Resize(int w, int h) {
    // Only non-negative sizes are clamped, so -1 still passes through and keeps the current size.
    if (w >= 0) w = std::clamp(w, minWidth, maxWidth);
    if (h >= 0) h = std::clamp(h, minHeight, maxHeight);
    TUIImage::Resize(w, h);
}

TUISkinnedWindow::TUISkinnedWindow(std::string_view controlName, std::string_view text, bool canMove)
    : TUIWindow(0, 0, 0, 0, false, controlName, text, 1) {
    // A skinned window has no border or client offsets, and its size stays 0 until a background is
    // set.
    movable = canMove;
    clientLeft = clientTop = clientRight = clientBottom = 0;
    width = height = 0;
}

TUISkinnedWindow::~TUISkinnedWindow() = default;

// The window takes the picture's size; a null picture keeps the current size.
void TUISkinnedWindow::SetBackground(std::unique_ptr<TLargeImage> picture) {
    background = std::move(picture);
    if (background != nullptr) {
        width = background->Width();
        height = background->Height();
    }
}

int TUISkinnedWindow::FrameHitTest(int px, int py, int& cursorId) const {
    cursorId = 0;
    if (px < 0 || py < 0 || px >= width || py >= height) return 0;
    // Only pixels the skin accepts act as a caption, and only when movable. There are no resize
    // edges and no edge cursor.
    return movable && skin != nullptr && skin->Accepts(px, py) ? 16 : 32;
}

// ---------------------------------------------------------------------------
// Scroll bars

TUIScrollBar::TUIScrollBar(int x, int y, int width, int height, std::string_view controlName, int minimum,
                           int maximum, int startValue)
    : TUIControl(x, y, width, height), min(minimum), max(maximum), value(startValue),
      horizontal(width > height) {
    // A bar wider than it is tall is horizontal. The animation target starts at the value.
    name = controlName;
    target = value;
}

void TUIScrollBar::ForgetReferences(const TUIControl* gone) {
    TUIControl::ForgetReferences(gone);
    // The bar also forgets a linked control that is being destroyed.
    ClearIfWithin(linked, gone);
}

// Linking alone moves nothing. Scroll offsets are written only while the control's hScrollBar or
// vScrollBar points back at this bar.
void TUIScrollBar::LinkTo(TUIControl* control) {
    linked = control;
}

// The upper bound max - pageSize is applied first and min last. With 0..100 and page 30, 90
// becomes 70 and -5 becomes 0.
void TUIScrollBar::SetValue(int v, bool smooth) {
    // An empty range (the page covers it all) leaves MIN.
    v = std::max(std::min(v, max - pageSize), min);
    // A smooth move only sets the target and takes its first step at once; later steps come from
    // the timer.
    if (smooth) {
        target = v;
        smoothScrolling = true;
        TimerEvent();
        return;
    }
    // A direct set always signals Changed, even when the value did not change.
    value = v;
    UISignal("UI\\" + name + "\\Changed", v);
    if (linked != nullptr) {
        if (linked->hScrollBar == this) linked->scrollX = v;
        if (linked->vScrollBar == this) linked->scrollY = v;
    }
}

// While animating, the move counts from the target, so quick wheel steps add up instead of
// restarting from the current value.
void TUIScrollBar::MoveRel(int delta, bool smooth) {
    SetValue((smoothScrolling ? target : value) + delta, smooth);
}

void TUIScrollBar::TimerEvent() {
    if (!smoothScrolling) return;
    const int d = target - value;
    // The step is sqrt(|d|)/2 + 0.5 + |d|/20, rounded and capped at |d|. For d = 100 that is 10.5,
    // rounded to 10; for d = 4 it is 1.7, so 2; for d = 1 it is 1.05, so 1.
    const double step = std::sqrt(std::abs(d)) / 2 + 0.5 + std::abs(d) / 20.0;
    const int before = value;
    const int next = d == 0 ? value : value + (d > 0 ? 1 : -1) * std::min(Round(step), std::abs(d));
    if (next != value) {
        value = next;
        UISignal("UI\\" + name + "\\Changed", value);
        if (linked != nullptr) {
            if (linked->hScrollBar == this) linked->scrollX = value;
            if (linked->vScrollBar == this) linked->scrollY = value;
        }
    }
    // The animation stops when the target is reached or a step made no progress; otherwise the
    // timer is armed again.
    if (d == 0 || value == before) {
        smoothScrolling = false;
        return;
    }
    timer = kSmoothScrollTimerMs;
}

// Gives the thumb's pixel span along the bar; 10 pixels are kept out of the track as the least
// thumb length. For 0..100, value 20, page 30 and length 110 it gives 20 to 60. An empty range
// gives false.
bool TUIScrollBar::ThumbSpan(int& from, int& to) const {
    const int range = max - min;
    if (range <= 0) return false;
    const int track = Length() - 10;
    from = Round(static_cast<double>(value - min) / range * track);
    to = 10 + Round(std::min(1.0, static_cast<double>(value - min + pageSize) / range) * track);
    return true;
}

int TUIScrollBar::BarStart() const {
    const TUIRect r = GetGlobalRect();
    return horizontal ? r.left : r.top;
}

int TUIScrollBar::MouseAlong() const {
    return horizontal ? UI().mouseX : UI().mouseY;
}

void TUIScrollBar::MouseMove() {
    TUIControl::MouseMove();
    int from = 0, to = 0;
    if (!ThumbSpan(from, to)) {
        thumbUnderMouse = false;
        return;
    }
    const int along = MouseAlong() - BarStart();
    thumbUnderMouse = along >= from && along < to;
    // A dragOffset of -1 marks a fresh capture, so the grab point inside the thumb is recorded and
    // kept under the mouse during the drag.
    if (dragOffset == -1) dragOffset = along - from;
    if (UI().captured != this || Length() <= 10) return;
    // The mouse position maps to a value over the full range; SetValue then clamps it to max -
    // pageSize.
    const double f =
        std::clamp(static_cast<double>(MouseAlong() - dragOffset - BarStart()) / (Length() - 10), 0.0, 1.0);
    const int v = Round((max - min) * f + min);
    if (v != value) SetValue(v, false);
}

void TUIScrollBar::Press(bool again) {
    TUIModule& m = UI();
    // A press on the thumb, while nothing else holds the capture, captures the mouse and clips it
    // to the bar.
    if (thumbUnderMouse && m.captured == nullptr) {
        m.captured = this;
        dragOffset = -1;
        m.clippingMode = 1;
        m.clipping = GetGlobalRect();
        return;
    }
    int from = 0, to = 0;
    if (again || !ThumbSpan(from, to) || Length() <= 10) return;
    // A press on the track jumps the thumb near the mouse. MouseMove then refreshes
    // thumbUnderMouse so that the second Press can start a drag.
    const double f =
        std::clamp(static_cast<double>(MouseAlong() - BarStart() - 5) / (Length() - 10), 0.0, 1.0);
    SetValue(min + Round((max - min - pageSize) * f), false);
    MouseMove();
    Press(true); // once: a thumb that did not land under the mouse does not start a drag
}

void TUIScrollBar::MouseButton(int button, bool down) {
    TUIControl::MouseButton(button, down);
    if (button != 1) return;
    TUIModule& m = UI();
    if (down) {
        Press(false);
    } else if (m.captured == this) {
        m.captured = nullptr;
        m.clippingMode = 0;
        UISignal("Mouse\\UpdatePos", 0);
    }
}

void TUIScrollBar::LostFocus() {
    TUIModule& m = UI();
    if (m.captured == this) m.captured = nullptr;
    // Clipping is turned off even when another bar holds the capture.
    m.clippingMode = 0;
}

} // namespace dm

namespace dm {

// ---------------------------------------------------------------------------
// Edit boxes

namespace {
// Scan codes the edit box handles, in the same code space as KeyEvent's key.
enum : int {
    kScBackspace = 14,
    kScC = 46,
    kScV = 47,
    kScInsert = 82,
    kScDelete = 83,
    kScHome = 199,
    kScLeft = 203,
    kScRight = 205,
    kScEnd = 207,
    kScInsertExt = 210,
    kScDeleteExt = 211,
};
// An inline-picture run starts with character 1 and ends with character 2, as InlinePicture builds
// it. Cursor steps and deletes treat the run as one unit.
constexpr char kInlineOpen = 1;
constexpr char kInlineClose = 2;

// Every byte of 128 and up counts as a word character, so all upper-half CP1251 characters do;
// digits do not.
bool IsWordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 128 || std::isalpha(u) != 0;
}
} // namespace

TUIEditBox::TUIEditBox(int x, int y, int width, int height, std::string_view controlName, int textFont,
                       std::uint32_t textColor)
    : TUIControl(x, y, width, height), font(textFont), color(textColor) {
    name = controlName;
    focusable = true;
    signals = sgMajor;
}

// cursorPos is 0-based in 0..len, and selStart is 1-based in 1..len+1. With text "abc", selStart 5
// and selLength 3 become 4 and 0.
void TUIEditBox::Clamp() {
    const int len = static_cast<int>(text.size());
    cursorPos = std::clamp(cursorPos, 0, len);
    selStart = std::clamp(selStart, 1, len + 1);
    selLength = std::clamp(selLength, 0, len + 1 - selStart);
}

std::string TUIEditBox::Selected() const {
    return text.substr(static_cast<std::size_t>(selStart - 1), static_cast<std::size_t>(selLength));
}

void TUIEditBox::Changed() {
    lastEditAt = ClockNowMs();
    Raise(sgAll, "changed", 0);
}

// The cursor goes to where the selection began. Callers raise Changed themselves, where they do.
void TUIEditBox::DeleteSelection() {
    text.erase(static_cast<std::size_t>(selStart - 1), static_cast<std::size_t>(selLength));
    cursorPos = selStart - 1;
    selLength = 0;
}

// A plain step skips a whole inline run, or goes to the end if the run is not closed. A word step
// skips the rest of the word and then the gap: in "ab, cd", from 0 it reaches 4.
int TUIEditBox::StepRight(int from, bool word) const {
    const int len = static_cast<int>(text.size());
    if (from >= len) return len;
    if (!word) {
        if (text[static_cast<std::size_t>(from)] == kInlineOpen) {
            const std::size_t close = text.find(kInlineClose, static_cast<std::size_t>(from));
            return close == std::string::npos ? len : static_cast<int>(close) + 1;
        }
        return from + 1;
    }
    int p = from;
    while (p < len && IsWordChar(text[static_cast<std::size_t>(p)])) ++p;
    while (p < len && !IsWordChar(text[static_cast<std::size_t>(p)])) ++p;
    return p;
}

// The mirror of StepRight: in "ab, cd" a word step from 4 reaches 0. A close character without an
// open one steps back only one.
int TUIEditBox::StepLeft(int from, bool word) const {
    if (from <= 0) return 0;
    if (!word) {
        if (text[static_cast<std::size_t>(from - 1)] == kInlineClose) {
            const std::size_t open = text.rfind(kInlineOpen, static_cast<std::size_t>(from - 1));
            return open == std::string::npos ? from - 1 : static_cast<int>(open);
        }
        return from - 1;
    }
    int p = from;
    while (p > 0 && !IsWordChar(text[static_cast<std::size_t>(p - 1)])) --p;
    while (p > 0 && IsWordChar(text[static_cast<std::size_t>(p - 1)])) --p;
    return p;
}

// The anchor is the cursor when nothing is selected. It is the selection's far end when the cursor
// sits at its start, and its start otherwise. From cursor 5 with no selection, shift-left gives
// selStart 5 and length 1: the 0-based character 4.
void TUIEditBox::MoveCursor(int to, bool select) {
    if (select) {
        // The end of the selection away from the cursor stays put.
        const int anchor = selLength == 0              ? cursorPos
                           : cursorPos == selStart - 1 ? selStart - 1 + selLength
                                                       : selStart - 1;
        selStart = std::min(anchor, to) + 1;
        selLength = std::abs(anchor - to);
    } else {
        selLength = 0;
    }
    cursorPos = to;
}

void TUIEditBox::Paste() {
    std::string pasted;
    // Without a getter, the paste is empty, but the selection is still deleted and Changed is
    // still raised.
    for (const char c : UI().getClipboard ? UI().getClipboard() : std::string()) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) pasted += c; // control characters would start inline items
        if (pasted.size() == kPasteMax) break;
    }
    if (selLength > 0) DeleteSelection();
    // The subtraction is guarded so the unsigned room cannot wrap. With maxLength 10 and 8
    // characters present, pasting "hello" inserts only "he", left selected with the cursor after
    // it.
    const std::size_t room = maxLength > text.size() ? maxLength - text.size() : 0;
    pasted.resize(std::min(pasted.size(), room));
    text.insert(static_cast<std::size_t>(cursorPos), pasted);
    selStart = cursorPos + 1;
    selLength = static_cast<int>(pasted.size());
    cursorPos += selLength;
    Changed();
}

bool TUIEditBox::KeyEvent(int key, bool down, int shift) {
    // Clamp runs first because the fields may have been set from outside since the last event.
    Clamp();
    // The base has already moved the focus for key 15, so the box does no more with it.
    if (!TUIControl::KeyEvent(key, down, shift)) return false;
    if (!down) return true;
    // Bit 1 of shift is Shift and bit 2 is Ctrl. Handled keys return false; unhandled ones return
    // true.
    const bool withShift = (shift & 1) != 0;
    const bool withCtrl = (shift & 2) != 0;
    const auto copy = [&] {
        if (selLength > 0 && UI().setClipboard) UI().setClipboard(Selected());
    };
    switch (key) {
    case kScLeft:
        MoveCursor(StepLeft(cursorPos, withCtrl), withShift);
        break;
    case kScRight:
        MoveCursor(StepRight(cursorPos, withCtrl), withShift);
        break;
    case kScHome:
        MoveCursor(0, withShift);
        break;
    case kScEnd:
        MoveCursor(static_cast<int>(text.size()), withShift);
        break;
    case kScBackspace:
        if (selLength > 0) {
            DeleteSelection();
        } else if (cursorPos > 0) {
            const int from = StepLeft(cursorPos, false);
            text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(cursorPos - from));
            cursorPos = from;
        } else {
            break;
        }
        Changed();
        break;
    case kScDelete:
    case kScDeleteExt:
        if (selLength > 0) {
            // Shift+Delete copies the selection before deleting it.
            if (withShift) copy();
            DeleteSelection();
        } else if (cursorPos < static_cast<int>(text.size())) {
            const int to = StepRight(cursorPos, false);
            text.erase(static_cast<std::size_t>(cursorPos), static_cast<std::size_t>(to - cursorPos));
        } else {
            break;
        }
        Changed();
        break;
    case kScInsert:
    case kScInsertExt:
        // Ctrl+Insert copies and Shift+Insert pastes; a plain Insert is left to others.
        if (withCtrl)
            copy();
        else if (withShift)
            Paste();
        else
            return true;
        break;
    case kScC:
        if (!withCtrl) return true;
        copy();
        break;
    case kScV:
        if (!withCtrl) return true;
        Paste();
        break;
    default:
        return true;
    }
    return false;
}

void TUIEditBox::CharEvent(int ch, int scanCode) {
    Clamp();
    TUIControl::CharEvent(ch, scanCode);
    // Enter and Escape only raise events and insert nothing.
    if (ch == 13) {
        Raise(sgMajor, "Enter", 0);
        return;
    }
    if (ch == 27) {
        Raise(sgMajor, "Escape", 0);
        return;
    }
    const bool printable = ch >= 32 && ch != 127;
    // Typing over a selection replaces it without checking maxLength, and only stamps lastEditAt
    // instead of raising Changed.
    if (printable && selLength > 0) {
        DeleteSelection();
        text.insert(text.begin() + cursorPos, static_cast<char>(ch));
        ++cursorPos;
        lastEditAt = ClockNowMs();
        return;
    }
    // The character is inserted only while there is room. Changed is raised for every other
    // character, inserted or not.
    if (printable && text.size() < maxLength) {
        text.insert(text.begin() + cursorPos, static_cast<char>(ch));
        ++cursorPos;
    }
    Changed();
}

void TUIEditBox::MouseButton(int button, bool down) {
    TUIControl::MouseButton(button, down);
    if (!down) return;
    // The press position is stored relative to the box's left edge, the selection is cleared, and
    // mouse selection starts; leaving hover in MouseMove ends it.
    clickX = UI().mouseX - GetGlobalRect().left;
    selLength = 0;
    mouseSelecting = true;
}

void TUIEditBox::MouseMove() {
    TUIControl::MouseMove();
    if (UI().hover != this) mouseSelecting = false;
}

void TUIEditBox::SetFocus() {
    TUIControl::SetFocus();
    // All text is selected, with the cursor at the end, only when SetFocusTo actually gave focus
    // to this box.
    if (UI().focused != this) return;
    selStart = 1;
    selLength = static_cast<int>(text.size());
    cursorPos = static_cast<int>(text.size());
}

} // namespace dm
