// SDL events to the game's window messages. SDL reports keys by place
// (scancode) and by meaning (keycode) and typed text as UTF-8; the game wants
// DirectInput scan codes, Windows virtual-key codes and Windows-1251 characters,
// including the control characters a Windows window receives as characters but
// SDL never sends as text (Backspace, Tab, Enter, Escape, Ctrl+letter).
#include "platform/SdlInput.h"

#include "platform/CodePage.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace dm {
namespace {

// One row of the key table: the SDL place of a key, its DirectInput code and its virtual key. A vk
// of 0 (the keypad's equals key) makes VirtualKeyOf report no virtual key. Rows may share codes:
// both backslash places give 0x2B and 220, and both Shifts give 16.
struct TKeyRow {
    SDL_Scancode scancode;
    std::uint8_t dik;
    std::int32_t vk;
};

// Every key the game's keyboard knows: SDL scancode, DirectInput code, virtual key.
constexpr TKeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 27},
    {SDL_SCANCODE_1, 0x02, '1'},
    {SDL_SCANCODE_2, 0x03, '2'},
    {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'},
    {SDL_SCANCODE_5, 0x06, '5'},
    {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'},
    {SDL_SCANCODE_8, 0x09, '8'},
    {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, 189},
    {SDL_SCANCODE_EQUALS, 0x0D, 187},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 8},
    {SDL_SCANCODE_TAB, 0x0F, 9},
    {SDL_SCANCODE_Q, 0x10, 'Q'},
    {SDL_SCANCODE_W, 0x11, 'W'},
    {SDL_SCANCODE_E, 0x12, 'E'},
    {SDL_SCANCODE_R, 0x13, 'R'},
    {SDL_SCANCODE_T, 0x14, 'T'},
    {SDL_SCANCODE_Y, 0x15, 'Y'},
    {SDL_SCANCODE_U, 0x16, 'U'},
    {SDL_SCANCODE_I, 0x17, 'I'},
    {SDL_SCANCODE_O, 0x18, 'O'},
    {SDL_SCANCODE_P, 0x19, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 219},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 221},
    {SDL_SCANCODE_RETURN, 0x1C, 13},
    {SDL_SCANCODE_LCTRL, 0x1D, 17},
    {SDL_SCANCODE_A, 0x1E, 'A'},
    {SDL_SCANCODE_S, 0x1F, 'S'},
    {SDL_SCANCODE_D, 0x20, 'D'},
    {SDL_SCANCODE_F, 0x21, 'F'},
    {SDL_SCANCODE_G, 0x22, 'G'},
    {SDL_SCANCODE_H, 0x23, 'H'},
    {SDL_SCANCODE_J, 0x24, 'J'},
    {SDL_SCANCODE_K, 0x25, 'K'},
    {SDL_SCANCODE_L, 0x26, 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, 186},
    {SDL_SCANCODE_APOSTROPHE, 0x28, 222},
    {SDL_SCANCODE_GRAVE, 0x29, 192},
    {SDL_SCANCODE_LSHIFT, 0x2A, 16},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 220},
    {SDL_SCANCODE_NONUSHASH, 0x2B, 220},
    {SDL_SCANCODE_Z, 0x2C, 'Z'},
    {SDL_SCANCODE_X, 0x2D, 'X'},
    {SDL_SCANCODE_C, 0x2E, 'C'},
    {SDL_SCANCODE_V, 0x2F, 'V'},
    {SDL_SCANCODE_B, 0x30, 'B'},
    {SDL_SCANCODE_N, 0x31, 'N'},
    {SDL_SCANCODE_M, 0x32, 'M'},
    {SDL_SCANCODE_COMMA, 0x33, 188},
    {SDL_SCANCODE_PERIOD, 0x34, 190},
    {SDL_SCANCODE_SLASH, 0x35, 191},
    {SDL_SCANCODE_RSHIFT, 0x36, 16},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 106},
    {SDL_SCANCODE_LALT, 0x38, 18},
    {SDL_SCANCODE_SPACE, 0x39, 32},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, 20},
    {SDL_SCANCODE_F1, 0x3B, 112},
    {SDL_SCANCODE_F2, 0x3C, 113},
    {SDL_SCANCODE_F3, 0x3D, 114},
    {SDL_SCANCODE_F4, 0x3E, 115},
    {SDL_SCANCODE_F5, 0x3F, 116},
    {SDL_SCANCODE_F6, 0x40, 117},
    {SDL_SCANCODE_F7, 0x41, 118},
    {SDL_SCANCODE_F8, 0x42, 119},
    {SDL_SCANCODE_F9, 0x43, 120},
    {SDL_SCANCODE_F10, 0x44, 121},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 144},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 145},
    {SDL_SCANCODE_KP_7, 0x47, 103},
    {SDL_SCANCODE_KP_8, 0x48, 104},
    {SDL_SCANCODE_KP_9, 0x49, 105},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 109},
    {SDL_SCANCODE_KP_4, 0x4B, 100},
    {SDL_SCANCODE_KP_5, 0x4C, 101},
    {SDL_SCANCODE_KP_6, 0x4D, 102},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 107},
    {SDL_SCANCODE_KP_1, 0x4F, 97},
    {SDL_SCANCODE_KP_2, 0x50, 98},
    {SDL_SCANCODE_KP_3, 0x51, 99},
    {SDL_SCANCODE_KP_0, 0x52, 96},
    {SDL_SCANCODE_KP_PERIOD, 0x53, 110},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 226},
    {SDL_SCANCODE_F11, 0x57, 122},
    {SDL_SCANCODE_F12, 0x58, 123},
    {SDL_SCANCODE_KP_EQUALS, 0x8D, 0},
    {SDL_SCANCODE_KP_ENTER, 0x9C, 13},
    {SDL_SCANCODE_RCTRL, 0x9D, 17},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5, 111},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7, 44},
    {SDL_SCANCODE_RALT, 0xB8, 18},
    {SDL_SCANCODE_PAUSE, 0xC5, 19},
    {SDL_SCANCODE_HOME, 0xC7, 36},
    {SDL_SCANCODE_UP, 0xC8, 38},
    {SDL_SCANCODE_PAGEUP, 0xC9, 33},
    {SDL_SCANCODE_LEFT, 0xCB, 37},
    {SDL_SCANCODE_RIGHT, 0xCD, 39},
    {SDL_SCANCODE_END, 0xCF, 35},
    {SDL_SCANCODE_DOWN, 0xD0, 40},
    {SDL_SCANCODE_PAGEDOWN, 0xD1, 34},
    {SDL_SCANCODE_INSERT, 0xD2, 45},
    {SDL_SCANCODE_DELETE, 0xD3, 46},
    {SDL_SCANCODE_LGUI, 0xDB, 91},
    {SDL_SCANCODE_RGUI, 0xDC, 92},
    {SDL_SCANCODE_APPLICATION, 0xDD, 93},
};

// Linear search through kKeys that returns the first row with this scancode, or nullptr for any
// key the table does not list. It runs once or twice per key event.
const TKeyRow* RowOf(SDL_Scancode scancode) {
    for (const TKeyRow& row : kKeys) {
        if (row.scancode == scancode) return &row;
    }
    return nullptr;
}

// The control character a Windows window receives for a key, or 0.
int ControlCharacter(SDL_Scancode scancode, SDL_Keycode keycode, std::int32_t modifiers) {
    // Keyed on the place, not the meaning, so these characters come on every layout and with any
    // modifiers; Ctrl+Enter still gives 13.
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    default:
        break;
    }
    // Ctrl with Alt is AltGr, which types ordinary text.
    if ((modifiers & (kmCtrl | kmAlt)) != kmCtrl) return 0;
    // The layout's Latin letter wins when it has one: SDLK_c − SDLK_a + 1 = 3, so Ctrl+C gives 3
    // even on a layout that puts C on another key.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return keycode - SDLK_a + 1;
    // Layouts whose letter keys have no Latin keycode fall back to the key's place; SDL numbers
    // the scancodes A to Z in a row, so the key at place A gives 1.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return scancode - SDL_SCANCODE_A + 1;
    return 0;
}

// The byte length of the UTF-8 sequence a lead byte starts (1 for stray bytes).
std::size_t Utf8Length(unsigned char lead) {
    // Thresholds on the lead byte: 0xD0 gives 2 and 0xE2 gives 3. Continuation bytes (0x80–0xBF)
    // and ASCII give 1, so a stray byte is stepped over alone and the scan never stalls.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

// 0 marks a key the table lacks; KeyEvent then leaves the pressed table and lastScan_ alone on key
// down.
std::uint8_t DikFromScancode(SDL_Scancode scancode) {
    const TKeyRow* row = RowOf(scancode);
    return row != nullptr ? row->dik : 0;
}

std::int32_t VirtualKeyOf(SDL_Scancode scancode, SDL_Keycode keycode) {
    // Letters by meaning: on a layout where the key at place Q means 'a', this gives 'A' (65).
    // Every other keycode goes to the table by place.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    const TKeyRow* row = RowOf(scancode);
    return row != nullptr ? row->vk : 0;
}

// Example: with render {128, 0, 896, 768} (width 768) and logical width 1024, client x 512 gives
// (512 − 128) × 1024 / 768 = 512. A render size of 0 or less returns the plain offset, so nothing
// is divided by zero. Points left of the render rectangle come out negative.
void MapToLogical(int clientX, int clientY, const TWindowRect& render, int logicalWidth, int logicalHeight,
                  int& x, int& y) {
    const auto scale = [](int client, int origin, int size, int logical) {
        if (size <= 0) return client - origin;
        return static_cast<int>(std::lround(static_cast<double>(client - origin) * logical / size));
    };
    x = scale(clientX, render.left, render.Width(), logicalWidth);
    y = scale(clientY, render.top, render.Height(), logicalHeight);
}

// The inverse of MapToLogical: with the same rectangle, logical x 512 gives 128 + 512 × 768 / 1024
// = 512. A logical size of 0 or less returns the origin plus the point unscaled.
void MapToClient(int x, int y, const TWindowRect& render, int logicalWidth, int logicalHeight, int& clientX,
                 int& clientY) {
    const auto scale = [](int point, int origin, int size, int logical) {
        if (logical <= 0) return origin + point;
        return origin + static_cast<int>(std::lround(static_cast<double>(point) * size / logical));
    };
    clientX = scale(x, render.left, render.Width(), logicalWidth);
    clientY = scale(y, render.top, render.Height(), logicalHeight);
}

// Takes effect for later mouse events only. The defaults (render 0,0–1024,768 over a 1024×768
// logical screen) map points to themselves.
void TSdlInput::SetMapping(const TWindowRect& render, int logicalWidth, int logicalHeight) {
    render_ = render;
    logicalWidth_ = logicalWidth;
    logicalHeight_ = logicalHeight;
}

// A bit is set when either side's key is down. It reads the table by DirectInput code, the index
// KeyEvent writes.
std::int32_t KeyModifiers(const std::array<bool, 256>& pressed) {
    std::int32_t bits = 0;
    if (pressed[dikLeftShift] || pressed[dikRightShift]) bits |= kmShift;
    if (pressed[dikLeftControl] || pressed[dikRightControl]) bits |= kmCtrl;
    if (pressed[dikLeftAlt] || pressed[dikRightAlt]) bits |= kmAlt;
    if (pressed[dikLeftWin] || pressed[dikRightWin]) bits |= kmWin;
    return bits;
}

std::int32_t TSdlInput::Modifiers() const {
    return KeyModifiers(pressed_);
}

// Copies before clearing, so a key that went down and up between two reads is true in exactly one
// read. Every key-down sets tapped_, auto-repeat too.
std::array<bool, 256> TSdlInput::ReadKeyboard() {
    std::array<bool, 256> keys = pressed_;
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = keys[i] || tapped_[i];
    tapped_ = {};
    return keys;
}

std::vector<TWindowMessage> TSdlInput::Translate(const SDL_Event& event) {
    using K = TWindowMessage::TKind;
    std::vector<TWindowMessage> out;
    switch (event.type) {
    case SDL_QUIT:
        out.push_back({K::Close});
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back({K::Activate, 1});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A foreground keyboard reads nothing while the window is inactive.
            pressed_.fill(false);
            tapped_.fill(false);
            out.push_back({K::Activate, 0});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back({K::Close});
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back({K::Resize, event.window.data1, event.window.data2});
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        KeyEvent(event.key, out);
        break;
    case SDL_TEXTINPUT:
        TextEvent(event.text.text, out);
        break;
    case SDL_MOUSEMOTION: {
        int x = 0, y = 0;
        // Uses the mapping of the last SetMapping. A pointer over the bars beside the render
        // rectangle gives positions outside the logical screen: client x 0 with left 128 gives
        // −171.
        MapToLogical(event.motion.x, event.motion.y, render_, logicalWidth_, logicalHeight_, x, y);
        out.push_back({K::MouseMove, x, y});
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = 0;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT:
            button = 1;
            break;
        case SDL_BUTTON_RIGHT:
            button = 2;
            break;
        case SDL_BUTTON_MIDDLE:
            button = 3;
            break;
        default:
            // Other buttons (the side buttons) make no message; the empty vector is returned at
            // once.
            return out;
        }
        out.push_back({event.type == SDL_MOUSEBUTTONDOWN ? K::ButtonDown : K::ButtonUp, button});
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Smooth wheels report parts of a notch; they add up to whole steps of the delta.
        float notches = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // A notch adds 120. Example: preciseY 0.004 gives 0.48, which truncates to 0 and is kept
        // in wheelRest_ until later events bring the sum to a whole step. FLIPPED events are
        // negated first, so both directions get the same sign.
        const float total = wheelRest_ + notches * 120.0f;
        // Truncation toward zero keeps the rest's sign: −30.5 gives a delta of −30 and a rest of
        // −0.5.
        const auto delta = static_cast<std::int32_t>(std::trunc(total));
        wheelRest_ = total - static_cast<float>(delta);
        if (delta != 0) out.push_back({K::Wheel, delta});
        break;
    }
    default:
        break;
    }
    return out;
}

// Key up only clears the table and sends nothing. Key down (auto-repeat too) sends KeyDown and
// then Char, in that order. Modifiers are read after the table is updated, but a modifier key's
// own keycode is never a letter, so it types no control character.
void TSdlInput::KeyEvent(const SDL_KeyboardEvent& key, std::vector<TWindowMessage>& out) {
    const std::uint8_t dik = DikFromScancode(key.keysym.scancode);
    if (key.type == SDL_KEYUP) {
        pressed_[dik] = false;
        return;
    }
    // An unknown key leaves the tables and lastScan_ alone. It still sends KeyDown when its
    // keycode is a Latin letter.
    if (dik != 0) {
        pressed_[dik] = true;
        tapped_[dik] = true;
        // SDL_TEXTINPUT names no key, so TextEvent tags each of its characters with this code.
        lastScan_ = dik;
    }
    const std::int32_t vk = VirtualKeyOf(key.keysym.scancode, key.keysym.sym);
    if (vk != 0) out.push_back({TWindowMessage::TKind::KeyDown, vk, dik});
    const int control = ControlCharacter(key.keysym.scancode, key.keysym.sym, Modifiers());
    if (control != 0) out.push_back({TWindowMessage::TKind::Char, control, dik});
}

void TSdlInput::TextEvent(const char* utf8, std::vector<TWindowMessage>& out) {
    // Ctrl+letter came as its control character with the key; some desktops also
    // send the letter as text, which a Windows window would not receive. Nor does
    // it receive Alt+key as a character (the right Alt is AltGr, which types).
    if ((Modifiers() & (kmCtrl | kmAlt)) == kmCtrl) return;
    // Only the left Alt blocks text. The right Alt alone passes, and so does Ctrl with Alt, which
    // the first test let through.
    if (pressed_[dikLeftAlt] && (Modifiers() & kmCtrl) == 0) return;
    // strnlen is bounded by the event's fixed text array, so the read stops at its end even
    // without a terminator.
    const std::string_view text(utf8, strnlen(utf8, sizeof(SDL_TextInputEvent::text)));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length =
            std::min(Utf8Length(static_cast<unsigned char>(text[at])), text.size() - at);
        const std::string_view one = text.substr(at, length);
        at += length;
        // Each character is converted alone, so an unknown one drops only itself. The one != "?"
        // test keeps a question mark that was really typed.
        const std::string converted = Utf8ToCp1251(one);
        // A character the code page lacks is left out rather than typed as '?'.
        if (converted.size() != 1 || (converted[0] == '?' && one != "?")) continue;
        // The cast to unsigned char makes bytes from 0x80 up codes 128–255, not negative numbers.
        out.push_back({TWindowMessage::TKind::Char, static_cast<unsigned char>(converted[0]), lastScan_});
    }
}

} // namespace dm
