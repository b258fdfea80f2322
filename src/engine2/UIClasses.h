// The UI toolkit's controls: every screen is a tree of them. The toolkit keeps
// the trees, finds the control under the mouse, keeps the keyboard focus, the
// modal control, hot keys, hints and per-control timers, and reports what
// happens as named events built from the control's name. Drawers only read the
// fields kept here. All module state lives under the "UI" section; events raised
// while it is held are signalled, in order, after the outermost guard leaves it,
// so no handler ever runs under it. Relies on EventMan, MyServis, UDict,
// platform/Clock and platform/CodePage (clipboard text).
#pragma once

#include "foundation/MyServis.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dm {

// Which events a control raises.
enum TUISignals : std::uint8_t { sgNone = 0, sgMajor = 1, sgAll = 2 };
// How a control takes part in the hit test.
enum TUITransparency : std::uint8_t { tmTransparent = 0, tmOpaque = 1, tmCustom = 2 };
// Button styles.
enum TUIButtonStyle : std::uint8_t { bsNormal = 0, bsSwitch = 1, bsItem = 2 };

inline constexpr std::int64_t kClickDebounceMs = 50;  // clicks closer than this raise nothing
inline constexpr std::int32_t kKeyPressTimerMs = 150; // a key-pressed button springs back after this
inline constexpr std::int64_t kQuickHintDelayMs = 250;
inline constexpr std::int64_t kQuickHintSpanMs = 5000; // quick hints apply this long after one showed
inline constexpr int kHintStayMargin = 8;
inline constexpr std::size_t kHotKeyCapacity = 1024;
inline constexpr std::size_t kPasteMax = 200;
inline constexpr std::int32_t kSmoothScrollTimerMs = 10;

// A rectangle, right and bottom exclusive.
struct TUIRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const TUIRect&) const = default;
};

// An optional hit-test shape for controls in custom transparency mode.
class TUIShape {
public:
    virtual ~TUIShape() = default;
    // Whether the local point belongs to the control.
    virtual bool Accepts(int x, int y) const = 0;
};

class TLargeImage;
class TDxManagedTexture;
class TUIWindow;
class TUIScrollBar;

// The base of all controls.
class TUIControl {
public:
    TUIControl(int x, int y, int width, int height);
    virtual ~TUIControl();
    TUIControl(const TUIControl&) = delete;
    TUIControl& operator=(const TUIControl&) = delete;

    // The class name events carry ("TUIButton" ...).
    virtual std::string_view ClassName() const { return "TUIControl"; }

    // The sibling after this one, cyclically (itself for a root).
    virtual TUIControl* NextSibling();
    // The sibling before this one, cyclically.
    virtual TUIControl* PrevSibling();
    virtual void MouseMove();
    virtual void MouseScroll(int delta);
    // button 1 left, 2 right, 3 middle.
    virtual void MouseButton(int button, bool down);
    // key is the scan code; returns true when not handled.
    virtual bool KeyEvent(int key, bool down, int shift);
    virtual void CharEvent(int ch, int scanCode);
    virtual void HotKey(int /*key*/, int /*shift*/) {}
    virtual void TimerEvent() {}
    virtual void LostFocus() {}
    virtual void SetFocus();
    // True when this control or one of its descendants has the focus.
    virtual bool HasFocus() const;
    // −1 keeps a dimension.
    virtual void Resize(int width, int height);
    virtual void SetScroll(int x, int y);
    // Asks the shape; false without one.
    virtual bool HitTest(int x, int y) const;
    // Drops every pointer this control keeps into the subtree of gone.
    virtual void ForgetReferences(const TUIControl* gone);

    // The topmost control under a screen point and whether the path to it is enabled.
    std::pair<TUIControl*, bool> ControlAt(int x, int y);
    TUIControl* GetRoot();
    bool VisibleInTree() const;
    bool EnabledInTree() const;
    TUIRect GetGlobalRect() const;
    // Whether this control is c or lies below it.
    bool IsWithin(const TUIControl* c) const;
    TUIControl* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<TUIControl>>& Children() const { return children_; }
    // Raises "UI\{name}\{what}" when the control's signals reach level.
    void Raise(TUISignals level, std::string_view what, std::int32_t tag) const;
    // Sorts the children by order, lowest first, in place; equal orders keep their places.
    void SortChildrenByOrder();

    std::string name;
    int x, y, width, height;
    int clientLeft = 0, clientTop = 0, clientRight = 0, clientBottom = 0;
    std::uint8_t transpMode = tmOpaque;
    std::unique_ptr<TUIShape> shape;
    int scrollX = 0, scrollY = 0;
    TUIScrollBar* hScrollBar = nullptr;
    TUIScrollBar* vScrollBar = nullptr;
    bool anchorRight = false, anchorBottom = false, anchorLeft = true, anchorTop = true;
    bool enabled = true, visible = true;
    int cursor = 0;
    int order = 0; // 0: the position among siblings once attached
    std::uint8_t style = 0;
    std::string styleInfo;
    bool focusable = false;
    std::string hint;
    std::int32_t hintDelay = 1000;
    std::int32_t hintDuration = 3000;
    std::int32_t timer = 0;
    TUIRect globalRect;
    std::uint8_t signals = sgNone;
    TUIControl* lastFocused = nullptr;
    int hoverLevel = 0;                // kept by the drawers: rises while hovered, falls after
    std::shared_ptr<void> drawerCache; // a drawer's own data for this control (a style's match)

private:
    friend void UIAttach(std::unique_ptr<TUIControl> control, TUIControl* parent);
    friend void UIDestroy(TUIControl* control);
    TUIControl* parent_ = nullptr;
    std::vector<std::unique_ptr<TUIControl>> children_;
};

class TUIImage : public TUIControl {
public:
    TUIImage(int x, int y, int width, int height, std::string_view name);
    std::string_view ClassName() const override { return "TUIImage"; }
    std::uint32_t color = 0xFF808080;
};

// A hint: shown over everything, hidden by its timer or a press on it.
class TUIHint : public TUIImage {
public:
    TUIHint(int x, int y, std::string_view text);
    std::string_view ClassName() const override { return "TUIHint"; }
    void MouseButton(int button, bool down) override;
    void TimerEvent() override;
    // Hides: no longer hit by the mouse; the drawer fades it from hiddenAt.
    void Hide();
    std::string text;
    int font = 1;
    std::int32_t spare = 0;
    std::int64_t createdOrHiddenAt = 0; // ms
    bool appearing = true;
    std::shared_ptr<TDxManagedTexture> picture; // drawn once by the drawer, freed with the hint
    int pictureWidth = 0, pictureHeight = 0;
};

class TUILabel : public TUIControl {
public:
    TUILabel(int x, int y, int width, int height, std::string_view name, std::string_view caption,
             std::uint32_t color, int font);
    std::string_view ClassName() const override { return "TUILabel"; }
    std::string caption;
    std::uint32_t color;
    std::uint8_t align = 0; // 0 left, 1 center, 2 right, 3 justify
    int font;
    int topOffset = 0;
};

class TUIButton : public TUIImage {
public:
    TUIButton(int x, int y, int width, int height, std::string_view name, std::string_view caption, int font);
    std::string_view ClassName() const override { return "TUIButton"; }
    void MouseMove() override;
    void MouseButton(int button, bool down) override;
    bool KeyEvent(int key, bool down, int shift) override;
    void HotKey(int key, int shift) override;
    void TimerEvent() override;
    virtual void SetPressed(bool value);

    std::string caption;
    bool isDefault = false;
    bool pressed = false;
    std::uint8_t btnStyle = bsNormal;
    std::int32_t group = 0;
    int font;
    std::int64_t lastClickAt = -kClickDebounceMs; // ms
    bool mouseOver = false;

private:
    void Click();
    void PressByKey();
};

// A window: drag by the caption, resize by the frame when resizable; it
// remembers which descendant had the focus.
class TUIWindow : public TUIImage {
public:
    // The size given is the client size.
    TUIWindow(int x, int y, int clientWidth, int clientHeight, bool resizable, std::string_view name,
              std::string_view caption, int font);
    std::string_view ClassName() const override { return "TUIWindow"; }
    void MouseMove() override;
    void MouseButton(int button, bool down) override;
    void LostFocus() override;
    void SetFocus() override;
    void Resize(int width, int height) override;
    // The frame code at a local point (0 outside, 1/2/4/8 edges, 16 caption, 32 client) and its cursor.
    virtual int FrameHitTest(int x, int y, int& cursorId) const;

    std::string caption;
    int font;
    int captionHeight = 24;
    bool fresh = true;
    bool movable = true;
    bool resizable;
    int minWidth = 32, minHeight = 32, maxWidth = 1600, maxHeight = 1200;
    bool dragging = false;
    int frameCode = 0;
};

// A window drawn from a picture, shaped by a hit-test shape, with no borders.
class TUISkinnedWindow : public TUIWindow {
public:
    TUISkinnedWindow(std::string_view name, std::string_view caption, bool movable);
    ~TUISkinnedWindow() override;
    std::string_view ClassName() const override { return "TUISkinnedWindow"; }
    // 16 (drag) over the points the shape accepts when movable; 32 elsewhere inside; 0 outside.
    int FrameHitTest(int x, int y, int& cursorId) const override;
    // Takes the picture and its size.
    void SetBackground(std::unique_ptr<TLargeImage> picture);

    std::unique_ptr<TUIShape> skin;
    std::unique_ptr<TLargeImage> background;
};

class TUIEditBox : public TUIControl {
public:
    TUIEditBox(int x, int y, int width, int height, std::string_view name, int font, std::uint32_t color);
    std::string_view ClassName() const override { return "TUIEditBox"; }
    void MouseMove() override;
    void MouseButton(int button, bool down) override;
    bool KeyEvent(int key, bool down, int shift) override;
    void CharEvent(int ch, int scanCode) override;
    void SetFocus() override;

    std::string text; // Windows-1251
    int font;
    std::uint32_t color;
    std::uint32_t background = 0;
    int cursorPos = 0;
    std::uint8_t maxLength = 240;
    bool password = false;
    bool noBorder = false;
    int selStart = 1; // 1-based
    int selLength = 0;
    std::int64_t lastEditAt = 0; // ms
    int clickX = -1;
    bool mouseSelecting = false;

private:
    void Clamp();
    std::string Selected() const;
    void DeleteSelection();
    void MoveCursor(int to, bool select);
    int StepRight(int from, bool word) const;
    int StepLeft(int from, bool word) const;
    void Paste();
    void Changed();
};

class TUIScrollBar : public TUIControl {
public:
    TUIScrollBar(int x, int y, int width, int height, std::string_view name, int min, int max, int value);
    std::string_view ClassName() const override { return "TUIScrollBar"; }
    void MouseMove() override;
    void MouseButton(int button, bool down) override;
    void TimerEvent() override;
    void LostFocus() override;
    void ForgetReferences(const TUIControl* gone) override;
    virtual void SetValue(int value, bool smooth);
    virtual void MoveRel(int delta, bool smooth);
    // Mirrors the value into the control's scroll offset from now on.
    virtual void LinkTo(TUIControl* control);

    // The thumb's start and end along the bar; false when the range is empty (no thumb).
    bool ThumbSpan(int& from, int& to) const;

    int min, max, value;
    int pageSize = 0;
    int wheelStep = 1;
    std::uint32_t color = 0xFFB0B0B0;
    bool horizontal;
    bool thumbUnderMouse = false;
    TUIControl* linked = nullptr;
    int dragOffset = -1;
    int target = 0;
    bool smoothScrolling = false;

private:
    int MouseAlong() const;
    int BarStart() const;
    int Length() const { return horizontal ? width : height; }
    void Press(bool again);
};

// One hot-key entry.
struct TUIHotKey {
    TUIControl* control = nullptr;
    int key = 0;   // virtual-key code
    int shift = 0; // modifier bits (1 Shift, 2 Ctrl, 4 Alt)
};

// The toolkit's module state. Read and change it only under a TUIGuard.
struct TUIModule {
    std::vector<std::unique_ptr<TUIControl>> roots; // in creation order
    TUIControl* focused = nullptr;                  // FocusedControl
    TUIControl* hover = nullptr;                    // HoverControl
    TUIWindow* currentWindow = nullptr;
    TUIControl* modal = nullptr; // ModalControl
    // The roots that were modal before the current one, lowest z-order first (window effects keep it).
    std::vector<TUIControl*> modalStack;
    TUIScrollBar* captured = nullptr;
    int clippingMode = 0; // MouseClipping: 0 off, 1 clamp, 2 warp and drop, 3 warp and clamp
    TUIRect clipping;
    int mouseX = 0, mouseY = 0, prevMouseX = 0, prevMouseY = 0;
    TUIHint* hint = nullptr;
    TUIRect hintStay;
    std::int64_t pendingHintAt = -1;
    std::int64_t quickHintsUntil = 0;
    int cursor = 0;
    TUIControl* dragged = nullptr; // designer mode
    bool designer = false;
    TUIControl* selected = nullptr;     // the console commands' current control
    std::string selectedName;           // its name in upper case
    TUIControl* createParent = nullptr; // where the console's CREATE puts new controls
    std::vector<TUIHotKey> hotKeys;     // HotKeyTable
    int screenWidth = 1024, screenHeight = 768;
    // Moves the system cursor to a logical point (mouse clipping modes 2 and 3).
    std::function<void(int, int)> warpMouse;
    // The clipboard in Windows-1251; SDL's clipboard unless replaced (tests).
    std::function<std::string()> getClipboard;
    std::function<void(std::string_view)> setClipboard;
};

// The "UI" section.
TMyCriticalSection& UILock();
// Holds the UI section for a scope; when the outermost guard of a thread ends,
// the events raised meanwhile are signalled after the section is left.
class TUIGuard {
public:
    TUIGuard();
    // Rethrows the first exception a handler of the released events threw.
    ~TUIGuard() noexcept(false);
    TUIGuard(const TUIGuard&) = delete;
    TUIGuard& operator=(const TUIGuard&) = delete;
};
// The module state (the caller holds a TUIGuard).
TUIModule& UI();
// Signals an event, after the UI section is left when the caller holds it.
void UISignal(std::string_view name, std::int32_t tag);
// Destroys every tree and resets the module state, SDL's clipboard included (tests and shutdown).
void UIReset();

// Hands a new control to its parent (or to the roots when parent is null).
void UIAttach(std::unique_ptr<TUIControl> control, TUIControl* parent);
// Creates a control of class T under parent; the tree owns it.
template <class T, class... A>
T* UICreate(TUIControl* parent, A&&... args) {
    TUIGuard guard;
    auto control = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = control.get();
    UIAttach(std::move(control), parent);
    return raw;
}
// Destroys a control with its children and clears every reference to them.
void UIDestroy(TUIControl* control);

// Whether two control or event names are equal without regard to case.
bool SameName(std::string_view a, std::string_view b);
// Depth-first over the roots, names compared without regard to case.
TUIControl* FindControl(std::string_view name);
// The control under a point among the roots, and whether it is enabled.
std::pair<TUIControl*, bool> FindControlAt(int x, int y);
// Gives the focus to the next enabled, visible, focusable control after from.
void FocusNext(TUIControl* from);
// Moves the focus (the rules of TUIControl::SetFocus).
void SetFocusTo(TUIControl* c);
// Shows a hint; x or y −1 places it at the mouse.
void ShowHint(std::string_view text, TUIControl* control, int x, int y, std::int32_t duration);
void AddHotKey(TUIControl* control, int key, int shift);
// Removes the first entry of control: every key when key is 0, else only key and shift.
void RemoveHotKey(TUIControl* control, int key, int shift);
// The virtual-key code of a keyboard scan code (0 when it has none).
int VirtualKeyOfScanCode(int scanCode);

// Per-frame work the scene runs: upkeep, then timers, then hints.
void UIFrameUpkeep();
void UIProcessTimers(std::int64_t elapsedMs);
void UIProcessHints(std::int64_t previousFrameMs, std::int64_t nowMs);

} // namespace dm
