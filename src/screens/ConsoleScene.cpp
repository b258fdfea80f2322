// The console screen (see ConsoleScene.h).
#include "screens/ConsoleScene.h"

#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/SdlInput.h"

#include <algorithm>

namespace dm {
namespace {

constexpr std::string_view kInputName = "console\\input";
constexpr std::string_view kScrollName = "console\\scroll";
constexpr std::string_view kAreaName = "ConsoleMain";
constexpr std::uint32_t kWindowColour = 0x80202020;
constexpr std::uint32_t kInputColour = 0xFFE0FFD0;
constexpr std::uint32_t kBottomLineColour = 0x40FFFFFF;
constexpr int kMargin = 4;
constexpr int kScrollWidth = 12;
constexpr int kInputHeight = 20;
constexpr int kToggleScanCode = dikGrave; // the key left of 1
constexpr int kToggleKey = 0;             // its address identifies the toggle handler

// The descendant of root with this name (the caller holds the UI section).
template <class T>
T* Part(TUIControl* root, std::string_view partName) {
    // Searches depth first, the root before its children and each child's subtree before later
    // siblings. A control of the right name but another type yields null; the search then goes on
    // with that control's later siblings, and its own children are never searched.
    if (root == nullptr) return nullptr;
    if (SameName(root->name, partName)) return dynamic_cast<T*>(root);
    for (const auto& child : root->Children())
        if (T* found = Part<T>(child.get(), partName)) return found;
    return nullptr;
}

std::string ErrorText(const std::exception& e) {
    // Exceptions of the engine's own base class report their Text(); any other exception reports
    // what().
    const auto* own = dynamic_cast<const TBaseException*>(&e);
    return own != nullptr ? own->Text() : std::string(e.what());
}

} // namespace

// Updated 12 times a second and drawn above other scenes by its z order. The Enter handler is
// direct, so it runs in the thread that signals the event.
TConsoleScene::TConsoleScene() : TUIScene("CONSOLE", 0) {
    frequency = 12;
    zOrder = kConsoleZOrder;
    SetStatus(ssFrozen);
    EventSubscribe(
        "UI\\console\\input\\Enter", this, [this](std::string_view, std::int32_t) { OnEnter(); }, edDirect);
}

TConsoleScene::~TConsoleScene() {
    EventUnsubscribe(this);
}

std::unique_ptr<TUIControl> TConsoleScene::MakeRoot() {
    // 4 + 382 + 2 + 12 + 4 gives a client area of 404 pixels wide; the height is 4 + 462 + 4 + 20
    // + 4, or 494 pixels.
    const int clientWidth = kMargin + kConsoleAreaWidth + 2 + kScrollWidth + kMargin;
    const int clientHeight = kMargin + kConsoleAreaHeight + kMargin + kInputHeight + kMargin;
    auto window = std::make_unique<TUIWindow>(16, 16, clientWidth, clientHeight, false, "Console", "Console",
                                              kConsoleFont);
    window->color = kWindowColour;
    return window;
}

void TConsoleScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    auto* area = UICreate<TUIControl>(&root, kMargin, kMargin, kConsoleAreaWidth, kConsoleAreaHeight);
    area->name = kAreaName;
    auto* bar = UICreate<TUIScrollBar>(&root, kMargin + kConsoleAreaWidth + 2, kMargin, kScrollWidth,
                                       kConsoleAreaHeight, kScrollName, 0, 0, 0);
    // A page equals the visible area, so max - pageSize is the scroll position of the last page.
    bar->pageSize = kConsoleAreaHeight;
    // The integer steps run in this order: 16 × 100 / 120 is 13, and times 3 gives 39.
    bar->wheelStep = kConsoleLineHeight * 100 / 120 * 3; // three lines per wheel notch
    // The bar and the area are linked both ways: the bar moves the area, and the area knows its
    // bar.
    bar->LinkTo(area);
    area->vScrollBar = bar;
    UICreate<TUIEditBox>(&root, kMargin, kMargin + kConsoleAreaHeight + kMargin,
                         kConsoleAreaWidth + 2 + kScrollWidth, kInputHeight, kInputName, kConsoleFont,
                         kInputColour);
    // A newly built window opens on the newest lines.
    FollowStore(true);
}

void TConsoleScene::SetStatus(std::uint8_t value) {
    TUIScene::SetStatus(value);
    TUIGuard guard;
    FollowStore(true);
    // The input line only takes the focus while the scene is activated.
    if (auto* input = Part<TUIEditBox>(Root(), kInputName); input != nullptr && activated) SetFocusTo(input);
}

void TConsoleScene::Toggle() {
    SetStatus(status == ssActive ? ssFrozen : ssActive);
}

bool TConsoleScene::ProcessScene() {
    const bool redraw = TUIScene::ProcessScene();
    TUIGuard guard;
    // Only a change in the store's total jumps the view to the bottom. Otherwise the current
    // position is just kept within range.
    FollowStore(ConsoleTotal() != seenTotal_);
    return redraw;
}

void TConsoleScene::FollowStore(bool bottom) {
    auto* bar = Part<TUIScrollBar>(Root(), kScrollName);
    // Recorded even when the bar is missing, so the next ProcessScene does not jump again for the
    // same lines.
    seenTotal_ = ConsoleTotal();
    if (bar == nullptr) return;
    bar->min = 0;
    // The range covers every held line: with 100 held lines it is 1600 pixels, and the bottom
    // position is 1600 - 462 = 1138.
    bar->max = kConsoleLineHeight * static_cast<int>(ConsoleHeld());
    if (bottom) {
        bar->SetValue(bar->max - bar->pageSize, false);
    } else {
        bar->SetValue(bar->value, false); // back into a range that may have changed
    }
}

void TConsoleScene::RenderAfterUI(TDXPainter8& painter) {
    TUIGuard guard;
    const TUIControl* area = Part<TUIControl>(Root(), kAreaName);
    if (area == nullptr || !area->VisibleInTree()) return;
    const TUIRect r = area->GetGlobalRect();
    const std::uint32_t total = ConsoleTotal();
    const std::uint32_t held = ConsoleHeld();
    painter.SetClipping(TRectI{r.left, r.top, r.right, r.bottom});
    painter.SetFont(kConsoleFont);
    // Fewer lines than the area holds sit at its bottom, under the input line's eye.
    const int top =
        r.top + std::max(0, (r.bottom - r.top) - static_cast<int>(held) * kConsoleLineHeight) - area->scrollY;
    for (std::uint32_t i = 0; i < held; ++i) {
        const int y = top + static_cast<int>(i) * kConsoleLineHeight;
        // Lines wholly above or below the area are skipped; lines that are partly visible are
        // drawn and clipped.
        if (y + kConsoleLineHeight <= r.top || y >= r.bottom) continue;
        const TConsoleLine line = ConsoleLine(total - held + 1 + i);
        painter.TextOut(r.left + 2, y, ConsoleColour(line.attribute), line.text);
    }
    painter.RestoreClipping();
    // Just below the area, so it never crosses the newest line.
    painter.DrawLine(static_cast<float>(r.left), static_cast<float>(r.bottom),
                     static_cast<float>(r.right - 1), static_cast<float>(r.bottom), kBottomLineColour);
}

void TConsoleScene::ExecuteTyped(std::string_view line) {
    // The echo goes first, so any error line appears after the command that raised it.
    ConsolePut(line, false, kAttrCmdEcho);
    // A typed line never ends the game through an error: whatever it raises is shown.
    try {
        CmdExecuteLine(line);
    } catch (const std::exception& e) {
        ConsolePut(ErrorText(e), false, kAttrCmdError);
    } catch (...) {
        ConsolePut("Unknown error", false, kAttrCmdError);
    }
}

void TConsoleScene::OnEnter() {
    std::string text;
    {
        TUIGuard guard;
        // The text is copied and the UI section is released before executing, so the command runs
        // without that section held.
        if (auto* input = Part<TUIEditBox>(Root(), kInputName)) text = input->text;
    }
    ExecuteTyped(text);
    TUIGuard guard;
    // The command may have changed the tree: look the input line up again.
    if (auto* input = Part<TUIEditBox>(Root(), kInputName)) {
        input->text.clear();
        input->cursorPos = 0;
        input->selStart = 1;
        input->selLength = 0;
    }
}

void RegisterConsoleToggle(TConsoleScene& console) {
    EventSubscribe(
        "KBD\\KeyDown", &kToggleKey,
        [&console](std::string_view, std::int32_t tag) {
            // The tag holds the scan code in its low 16 bits and the modifier mask above them. The
            // toggle needs the grave key together with the Windows modifier bit.
            if ((tag & 0xFFFF) == kToggleScanCode && ((tag >> 16) & kmWin) != 0) console.Toggle();
        },
        edDirect);
}

void UnregisterConsoleToggle() {
    // Removes only the handler subscribed under kToggleKey's address.
    EventUnsubscribe(&kToggleKey);
}

} // namespace dm
