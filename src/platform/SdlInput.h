// The game window's input as the game reads it: SDL events become the window
// messages the main loop handles (activation, close, resize, key down with its
// Windows virtual-key code, characters in Windows-1251, mouse moves in logical
// screen coordinates, buttons, wheel) plus the keyboard as a 256-entry table of
// DirectInput scan codes. A pure step function: tests feed it SDL_Event values.
// Relies on SDL2's event types only (no video subsystem) and CodePage.
#pragma once

#include <SDL2/SDL_events.h>
#include <array>
#include <cstdint>
#include <vector>

namespace dm {

// A few DirectInput scan codes the game looks at by name.
enum : std::uint8_t {
    dikEscape = 0x01,
    dikTab = 0x0F,
    dikReturn = 0x1C,
    dikLeftControl = 0x1D,
    dikA = 0x1E,
    dikLeftShift = 0x2A,
    dikGrave = 0x29,
    dikRightShift = 0x36,
    dikLeftAlt = 0x38,
    dikF1 = 0x3B,
    dikF8 = 0x42,
    dikF9 = 0x43,
    dikF12 = 0x58,
    dikNumpadEnter = 0x9C,
    dikRightControl = 0x9D,
    dikRightAlt = 0xB8,
    dikLeftWin = 0xDB,
    dikRightWin = 0xDC,
};

// Modifier bits of the keyboard tags.
enum : std::int32_t { kmShift = 1, kmCtrl = 2, kmAlt = 4, kmWin = 8 };

// The DirectInput scan code of an SDL scancode (0 for keys it does not have).
std::uint8_t DikFromScancode(SDL_Scancode scancode);
// The Windows virtual-key code of a key (0 when it has none): letters follow the
// layout's Latin letter when it has one, else the key's place; other keys their place.
std::int32_t VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode keycode);

// Modifier bits (kmShift...) of a table of pressed keys.
std::int32_t KeyModifiers(const std::array<bool, 256>& pressed);

// A rectangle of the window (right and bottom exclusive) the logical screen is shown in.
struct TWindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TWindowRect&) const = default;
};

// A point of the window's client area in logical screen coordinates:
// (client − render origin) × logical size / render size, rounded.
void MapToLogical(int clientX, int clientY, const TWindowRect& render, int logicalWidth, int logicalHeight,
                  int& x, int& y);
// A logical screen point in the window's client area: render origin + point × render size /
// logical size, rounded (the way back of MapToLogical).
void MapToClient(int x, int y, const TWindowRect& render, int logicalWidth, int logicalHeight, int& clientX,
                 int& clientY);

// One window message as the main loop handles it.
struct TWindowMessage {
    enum class TKind {
        Activate,   // a: 1 active, 0 inactive
        Close,      // the window was closed or the program asked to quit
        Resize,     // a, b: the client area's new width and height
        KeyDown,    // a: virtual-key code, b: scan code (also for auto-repeat)
        Char,       // a: Windows-1251 character code, b: scan code of the key that typed it
        MouseMove,  // a, b: logical screen position
        ButtonDown, // a: 1 left, 2 right, 3 middle
        ButtonUp,   // a: as ButtonDown
        Wheel,      // a: signed delta, 120 a notch
    };
    TKind kind = TKind::Close;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const TWindowMessage&) const = default;
};

// Turns SDL events into window messages and keeps the keyboard's state.
class TSdlInput {
public:
    // The logical screen and the part of the window it is shown in (mouse mapping).
    void SetMapping(const TWindowRect& render, int logicalWidth, int logicalHeight);
    // The messages one event makes (often none).
    std::vector<TWindowMessage> Translate(const SDL_Event& event);
    // Pressed keys by DirectInput scan code, as the keyboard device reports them.
    const std::array<bool, 256>& Pressed() const { return pressed_; }
    // The keys for one read of the keyboard: pressed now, or pressed at some time
    // since the last read, so a tap shorter than a loop pass is still seen.
    std::array<bool, 256> ReadKeyboard();
    // Modifier bits (kmShift...) of the pressed keys.
    std::int32_t Modifiers() const;

private:
    void KeyEvent(const SDL_KeyboardEvent& key, std::vector<TWindowMessage>& out);
    void TextEvent(const char* utf8, std::vector<TWindowMessage>& out);

    std::array<bool, 256> pressed_{};
    std::array<bool, 256> tapped_{}; // went down since the last ReadKeyboard
    std::uint8_t lastScan_ = 0;      // scan code of the last key down, for characters
    TWindowRect render_{0, 0, 1024, 768};
    int logicalWidth_ = 1024;
    int logicalHeight_ = 768;
    float wheelRest_ = 0; // part of a notch not yet reported
};

} // namespace dm
