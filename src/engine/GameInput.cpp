// The key state machine and auto-repeat of the main loop's keyboard pass.
#include "engine/GameInput.h"

namespace dm {

std::vector<TKeyEvent> TKeyStates::Update(const std::array<bool, 256>& pressed, std::int32_t modifiers,
                                          std::int64_t nowMs) {
    std::vector<TKeyEvent> events;
    for (int code = 0; code < 256; ++code) {
        // The old pressed bit moves to bit 1 and this pass's key fills bit 0: a key going down
        // gives 1, staying down gives 3, letting go gives 2, then 0.
        const auto state = static_cast<std::uint8_t>(((states_[code] << 1) & 2) | (pressed[code] ? 1 : 0));
        states_[code] = state;
        if (state == ksPressed) {
            events.push_back({true, KeyTag(code, modifiers)});
            // Scanning upwards, the highest code pressed in a pass becomes the repeat key.
            repeatKey_ = code;
            repeatDue_ = nowMs + kKeyRepeatDelayMs;
        } else if (state == ksReleased) {
            events.push_back({false, KeyTag(code, modifiers)});
            if (repeatKey_ == code) repeatKey_ = -1;
        }
    }
    if (repeatKey_ >= 0 && nowMs >= repeatDue_) {
        events.push_back({true, KeyTag(repeatKey_, modifiers)});
        // A key pressed at 1000 repeats at 1400, 1480 and so on, with the modifiers of the current
        // pass.
        repeatDue_ = nowMs + kKeyRepeatRateMs;
    }
    return events;
}

} // namespace dm
