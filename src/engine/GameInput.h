// The keyboard as the main loop reads it: a state per DirectInput scan code
// (up, just pressed, held, just released) advanced once per loop pass from the
// keys pressed at that moment, with auto-repeat of the last key pressed; and the
// packing of key, character and mouse values into event tags. Pure: time comes
// in as a number, so tests run it on a virtual clock. Relies on nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace dm {

// Key states: 0 up, 1 just pressed, 3 held, 2 just released.
enum : std::uint8_t { ksUp = 0, ksPressed = 1, ksReleased = 2, ksHeld = 3 };

inline constexpr std::int64_t kKeyRepeatDelayMs = 400; // first repeat after a key goes down
inline constexpr std::int64_t kKeyRepeatRateMs = 80;   // later repeats

// The tag of "KBD\KeyDown" and "KBD\KeyUp": scan code + 65536 × modifier bits.
constexpr std::int32_t KeyTag(int scanCode, std::int32_t modifiers) {
    return scanCode + 65536 * modifiers;
}
// The tag of "Kbd\Char": character code (low byte) + 256 × the key's scan code.
constexpr std::int32_t CharTag(int character, int scanCode) {
    return (character & 0xFF) + 256 * scanCode;
}
// The tag of "Mouse\Move": y in the high and x in the low signed 16-bit half,
// so positions left of or above the screen survive.
constexpr std::int32_t MouseTag(int x, int y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                     static_cast<std::uint16_t>(x));
}
constexpr int MouseTagX(std::int32_t tag) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(tag) & 0xFFFF);
}
constexpr int MouseTagY(std::int32_t tag) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(tag) >> 16);
}

// One key event of a pass.
struct TKeyEvent {
    bool down = true;     // "KBD\KeyDown" (also a repeat) or "KBD\KeyUp"
    std::int32_t tag = 0; // KeyTag
    bool operator==(const TKeyEvent&) const = default;
};

class TKeyStates {
public:
    // Advances every key from the pressed table and the time of this pass and
    // returns the events in order: downs and ups by scan code, then a due repeat.
    std::vector<TKeyEvent> Update(const std::array<bool, 256>& pressed, std::int32_t modifiers,
                                  std::int64_t nowMs);
    // The state of a key (ksUp...).
    std::uint8_t State(int scanCode) const { return states_[scanCode & 0xFF]; }
    bool JustPressed(int scanCode) const { return State(scanCode) == ksPressed; }

private:
    std::array<std::uint8_t, 256> states_{};
    int repeatKey_ = -1;
    std::int64_t repeatDue_ = 0;
};

} // namespace dm
