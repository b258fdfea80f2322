// The console screen: a movable window over every other screen that shows the
// message console store, newest line at the bottom, each line in the colour of
// its attribute, and takes commands in an input line. Whatever a typed line
// raises (a failing script, a query with no object, a failing event handler)
// ends as a console line; only the exit command ends the game. Relies on
// EngineCls (TUIScene), the UI toolkit, the painter, the console store and the
// command processor.
#pragma once

#include "engine/EngineCls.h"

#include <cstdint>

namespace dm {

class TUIEditBox;
class TUIScrollBar;

inline constexpr int kConsoleLineHeight = 16;
inline constexpr int kConsoleAreaWidth = 382;
inline constexpr int kConsoleAreaHeight = 462;
inline constexpr int kConsoleFont = 5; // the courier font's painter slot
inline constexpr std::int32_t kConsoleZOrder = 0xFF0000;

class TConsoleScene : public TUIScene {
public:
    // Created frozen; registers the input line's Enter handler.
    TConsoleScene();
    ~TConsoleScene() override;

    // As a UI scene; also scrolls to the bottom and gives the input line the focus.
    void SetStatus(std::uint8_t status) override;
    // As a UI scene; follows the console store (a new message jumps the view to the bottom).
    bool ProcessScene() override;
    std::string_view ClassName() const override { return "TConsoleScene"; }

    // Frozen to active and back (the Windows key with the key left of 1).
    void Toggle();
    // What Enter in the input line does with its text: echo, execute, report any error as a line.
    static void ExecuteTyped(std::string_view line);

protected:
    std::unique_ptr<TUIControl> MakeRoot() override;
    void BuildUI(TUIControl& root) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void OnEnter();
    // Takes the store's size into the scroll bar; with bottom set, shows the newest lines.
    void FollowStore(bool bottom);

    std::uint32_t seenTotal_ = 0;
};

// Registers the direct handler of "KBD\KeyDown" that toggles console with the Windows key
// and the key left of 1; Unregister removes it.
void RegisterConsoleToggle(TConsoleScene& console);
void UnregisterConsoleToggle();

} // namespace dm
