// SDL events built for tests, as the window system would deliver them.
#pragma once

#include <SDL2/SDL_events.h>
#include <cstring>

namespace dm::test {

inline SDL_Event Key(bool down, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // The key event's type is filled in as well, matching the event type.
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    return e;
}

inline SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // At most size - 1 bytes are copied, and e{} zero-fills the buffer, so the text is always
    // terminated. Longer input is cut off.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

inline SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event Window(SDL_WindowEventID id, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

inline SDL_Event Wheel(float notches, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = notches;
    // The integer y is truncated toward zero, so 1.5 notches give y = 1 and -0.5 give 0, while
    // preciseY keeps the fraction.
    e.wheel.y = static_cast<int>(notches);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event Button(bool down, int button) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // The button number is narrowed to Uint8, which is SDL's field type.
    e.button.button = static_cast<Uint8>(button);
    return e;
}

} // namespace dm::test
