// The game's input from SDL events: scan codes, virtual keys, characters in any
// layout, the key state machine with auto-repeat on a virtual clock, mouse
// mapping into the logical screen and the packing of the event tags.
#include "engine/GameInput.h"
#include "engine/SdlEvents.h"
#include "platform/SdlInput.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using K = TWindowMessage::TKind;
using namespace test;

// Each case pairs a physical SDL scan code and a layout keycode with the DirectInput scan code and
// the virtual key expected for them. The two mappings read different inputs: the scan code follows
// only the key's position, while the virtual key follows the layout. The Q key typing A therefore
// gives 0x10 but 'A'.
TEST(SdlInput, KeysMapToDirectInputScanCodesAndVirtualKeys) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        int dik;
        int vk;
    };
    // A keycode that is not a Latin letter or digit leaves the virtual key to the physical
    // position, so the Cyrillic keycode on the semicolon key gives that key's own virtual key,
    // 186. A key with no counterpart maps to 0 in both columns.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 0x1E, 'A'},
        {SDL_SCANCODE_Q, SDLK_a, 0x10, 'A'},        // a layout with A where QWERTY has Q
        {SDL_SCANCODE_SEMICOLON, 0x436, 0x27, 186}, // a Cyrillic letter key keeps its place
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0x29, 192},
        {SDL_SCANCODE_1, SDLK_1, 0x02, '1'},
        {SDL_SCANCODE_F12, SDLK_F12, 0x58, 123},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x1C, 13},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x9C, 13},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x01, 27},
        {SDL_SCANCODE_UP, SDLK_UP, 0xC8, 38},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 0xD3, 46},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0x9D, 17},
        {SDL_SCANCODE_RALT, SDLK_RALT, 0xB8, 18},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, 0xDB, 91},
        {SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT, 0, 0}, // keys the game's keyboard lacks
    };
    for (const Case& c : cases) {
        // The key's SDL name labels any failure, so a broken row can be found in the output
        // without counting rows.
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(DikFromScancode(c.scancode), c.dik);
        EXPECT_EQ(VirtualKeyOf(c.scancode, c.keycode), c.vk);
    }
}

// Each sequence of events and the messages its last event makes.
TEST(SdlInput, KeyDownsGiveVirtualKeysAndTheControlCharactersSdlDoesNotType) {
    // The events in before only build up state, such as a held Ctrl. Only the messages that the
    // last event returns are compared.
    struct Case {
        const char* what;
        std::vector<SDL_Event> before;
        SDL_Event last;
        std::vector<TWindowMessage> expected;
    };
    const SDL_Event ctrl = Key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    const SDL_Event alt = Key(true, SDL_SCANCODE_RALT, SDLK_RALT);
    // The expected messages show the pattern. Backspace, Tab, both Enters and Escape give a Char
    // along with their KeyDown, because SDL sends no text for them. Ctrl with a letter gives the
    // letter's control character, its position in the alphabet: L gives 12, A gives 1, Z gives 26.
    // This holds even when the layout's keycode is Cyrillic. Holding right Alt alongside Ctrl
    // cancels this, Ctrl with a digit gives no Char, and a key up gives nothing.
    const Case cases[] = {
        {"letter", {}, Key(true, SDL_SCANCODE_A, SDLK_a), {{K::KeyDown, 'A', 0x1E}}},
        {"backspace",
         {},
         Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
         {{K::KeyDown, 8, 0x0E}, {K::Char, 8, 0x0E}}},
        {"tab", {}, Key(true, SDL_SCANCODE_TAB, SDLK_TAB), {{K::KeyDown, 9, 0x0F}, {K::Char, 9, 0x0F}}},
        {"enter",
         {},
         Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN),
         {{K::KeyDown, 13, 0x1C}, {K::Char, 13, 0x1C}}},
        {"keypad enter",
         {},
         Key(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER),
         {{K::KeyDown, 13, 0x9C}, {K::Char, 13, 0x9C}}},
        {"escape",
         {},
         Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
         {{K::KeyDown, 27, 0x01}, {K::Char, 27, 0x01}}},
        {"auto-repeat of backspace",
         {Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)},
         Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true),
         {{K::KeyDown, 8, 0x0E}, {K::Char, 8, 0x0E}}},
        {"ctrl+L", {ctrl}, Key(true, SDL_SCANCODE_L, SDLK_l), {{K::KeyDown, 'L', 0x26}, {K::Char, 12, 0x26}}},
        {"ctrl+A", {ctrl}, Key(true, SDL_SCANCODE_A, SDLK_a), {{K::KeyDown, 'A', 0x1E}, {K::Char, 1, 0x1E}}},
        {"ctrl+Z in a Cyrillic layout",
         {ctrl},
         Key(true, SDL_SCANCODE_Z, 0x44F),
         {{K::KeyDown, 'Z', 0x2C}, {K::Char, 26, 0x2C}}},
        {"AltGr is not ctrl", {ctrl, alt}, Key(true, SDL_SCANCODE_Q, SDLK_q), {{K::KeyDown, 'Q', 0x10}}},
        {"ctrl+digit", {ctrl}, Key(true, SDL_SCANCODE_1, SDLK_1), {{K::KeyDown, '1', 0x02}}},
        {"key up", {Key(true, SDL_SCANCODE_A, SDLK_a)}, Key(false, SDL_SCANCODE_A, SDLK_a), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh translator so that modifiers held in one case cannot leak
        // into the next.
        TSdlInput input;
        for (const SDL_Event& e : c.before) input.Translate(e);
        EXPECT_EQ(input.Translate(c.last), c.expected);
    }
}

// Each Char carries the code-page byte in its first field and, in its second, the scan code of the
// key pressed just before the text.
TEST(SdlInput, TextInAnyLayoutArrivesAsWindows1251WithTheKeysScanCode) {
    struct Case {
        const char* what;
        SDL_Scancode key;
        const char* utf8;
        std::vector<TWindowMessage> expected;
    };
    // A question mark typed by the user stays a Char. A character the code page cannot hold gives
    // no message at all, rather than a placeholder. A text event with several characters gives one
    // Char for each, all tagged with the same key.
    const Case cases[] = {
        {"Latin", SDL_SCANCODE_A, "a", {{K::Char, 'a', 0x1E}}},
        {"Cyrillic zhe on the semicolon key", SDL_SCANCODE_SEMICOLON, "\xD0\xB6", {{K::Char, 0xE6, 0x27}}},
        {"capital Yo", SDL_SCANCODE_GRAVE, "\xD0\x81", {{K::Char, 0xA8, 0x29}}},
        {"Ukrainian i", SDL_SCANCODE_S, "\xD1\x96", {{K::Char, 0xB3, 0x1F}}},
        {"a question mark stays", SDL_SCANCODE_SLASH, "?", {{K::Char, '?', 0x35}}},
        {"a character the code page lacks is left out", SDL_SCANCODE_A, "\xE4\xB8\xAD", {}},
        {"several characters at once",
         SDL_SCANCODE_B,
         "\xD0\xB8x",
         {{K::Char, 0xE8, 0x30}, {K::Char, 'x', 0x30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSdlInput input;
        // The keycode is SDLK_UNKNOWN here, so only the scan code of this key down can reach the
        // Char messages that follow.
        input.Translate(Key(true, c.key, SDLK_UNKNOWN));
        EXPECT_EQ(input.Translate(Text(c.utf8)), c.expected);
    }
    // Text under modifiers: Ctrl+L was typed as its control character, Alt+X is no character,
    // AltGr (right Alt) types.
    const struct {
        SDL_Scancode modifier;
        SDL_Scancode key;
        const char* utf8;
        bool typed;
    } held[] = {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_L, "l", false},
                {SDL_SCANCODE_LALT, SDL_SCANCODE_X, "x", false},
                {SDL_SCANCODE_RALT, SDL_SCANCODE_A, "\xC4\x85", false}, // a with ogonek: not in the code page
                {SDL_SCANCODE_RALT, SDL_SCANCODE_E, "\xE2\x82\xAC", true}}; // euro sign
    // Each case presses a modifier, then a key, then sends text, and only the count of resulting
    // messages is checked.
    for (const auto& h : held) {
        TSdlInput input;
        input.Translate(Key(true, h.modifier, SDLK_UNKNOWN));
        input.Translate(Key(true, h.key, SDLK_UNKNOWN));
        // Ctrl+L already produced its control character at key down, so its text must not be typed
        // a second time. Left Alt suppresses text. Right Alt lets text through unless the code
        // page lacks the character.
        EXPECT_EQ(input.Translate(Text(h.utf8)).size(), h.typed ? 1u : 0u) << h.utf8;
    }
    // And the character's tag.
    EXPECT_EQ(CharTag(0xE6, 0x27), 0x27E6);
}

TEST(SdlInput, WindowEventsAndTheWheel) {
    TSdlInput input;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Both SDL_QUIT and a window close request become the same Close message.
    EXPECT_EQ(input.Translate(quit), (std::vector<TWindowMessage>{{K::Close}}));
    EXPECT_EQ(input.Translate(Window(SDL_WINDOWEVENT_CLOSE)), (std::vector<TWindowMessage>{{K::Close}}));
    EXPECT_EQ(input.Translate(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1600, 900)),
              (std::vector<TWindowMessage>{{K::Resize, 1600, 900}}));
    EXPECT_EQ(input.Translate(Window(SDL_WINDOWEVENT_FOCUS_GAINED)),
              (std::vector<TWindowMessage>{{K::Activate, 1}}));

    // Left Shift is pressed so that the focus loss below has a held key to clear.
    input.Translate(Key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
    EXPECT_TRUE(input.Pressed()[dikLeftShift]);
    EXPECT_EQ(input.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST)),
              (std::vector<TWindowMessage>{{K::Activate, 0}}));
    // Losing focus resets the pressed table, so Shift reads as up even though no key up event ever
    // arrived.
    EXPECT_FALSE(input.Pressed()[dikLeftShift]) << "keys read as up while the window is inactive";

    // One wheel notch is worth 120, so -2 gives -240. A flipped wheel event, the second argument,
    // inverts the sign.
    EXPECT_EQ(input.Translate(Wheel(1)), (std::vector<TWindowMessage>{{K::Wheel, 120}}));
    EXPECT_EQ(input.Translate(Wheel(-2)), (std::vector<TWindowMessage>{{K::Wheel, -240}}));
    EXPECT_EQ(input.Translate(Wheel(1, true)), (std::vector<TWindowMessage>{{K::Wheel, -120}}));
    // Parts of a notch add up.
    EXPECT_TRUE(input.Translate(Wheel(0.004f)).empty());
    EXPECT_TRUE(input.Translate(Wheel(0.004f)).empty());
    EXPECT_EQ(input.Translate(Wheel(0.004f)), (std::vector<TWindowMessage>{{K::Wheel, 1}}));

    // SDL's middle button becomes button 3 and the right button becomes button 2. Extra buttons
    // such as X1 produce nothing.
    EXPECT_EQ(input.Translate(Button(true, SDL_BUTTON_MIDDLE)),
              (std::vector<TWindowMessage>{{K::ButtonDown, 3}}));
    EXPECT_EQ(input.Translate(Button(false, SDL_BUTTON_RIGHT)),
              (std::vector<TWindowMessage>{{K::ButtonUp, 2}}));
    EXPECT_TRUE(input.Translate(Button(false, SDL_BUTTON_X1)).empty());
}

// The rectangle holds the left, top, right and bottom of the picture inside the window. A client
// point is scaled from that span onto the 1024×768 logical screen.
TEST(SdlInput, MouseMapsIntoTheLogicalScreen) {
    struct Case {
        const char* what;
        TWindowRect render;
        int clientX, clientY;
        int x, y;
    };
    // Worked examples: in the 1600×900 case, x 800 gives (800−200)×1024/1200 = 512 and y 450 gives
    // 450×768/900 = 384. With bars, x 0 gives −128×1024/768 ≈ −170.67, which becomes −171, so the
    // result is not truncated toward zero. Points outside the picture keep their negative values.
    const Case cases[] = {
        {"picture at its own size", {0, 0, 1024, 768}, 300, 200, 300, 200},
        {"centred with bars", {128, 0, 896, 768}, 512, 10, 512, 10},
        {"left edge of the picture", {128, 0, 896, 768}, 128, 0, 0, 0},
        {"left of the picture", {128, 0, 896, 768}, 0, 0, -171, 0},
        {"window resized to 1600x900", {200, 0, 1400, 900}, 1400, 900, 1024, 768},
        {"middle of the resized window", {200, 0, 1400, 900}, 800, 450, 512, 384},
        {"shrunk popup", {0, 0, 800, 600}, 400, 300, 512, 384},
        {"captured mouse above the window", {0, 0, 1024, 768}, 20, -30, 20, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSdlInput input;
        // SetMapping must come before the motion event, because the translation uses the rectangle
        // stored here.
        input.SetMapping(c.render, 1024, 768);
        EXPECT_EQ(input.Translate(Motion(c.clientX, c.clientY)),
                  (std::vector<TWindowMessage>{{K::MouseMove, c.x, c.y}}));
    }
}

// Pressed() shows only the current state, while ReadKeyboard() also reports keys that went down
// since the previous read. A press and release between two reads is therefore seen exactly once.
TEST(SdlInput, AKeyTappedBetweenTwoReadsIsReadOnce) {
    TSdlInput input;
    input.Translate(Key(true, SDL_SCANCODE_LALT, SDLK_LALT));
    input.Translate(Key(true, SDL_SCANCODE_F12, SDLK_F12));
    input.Translate(Key(false, SDL_SCANCODE_F12, SDLK_F12));
    input.Translate(Key(false, SDL_SCANCODE_LALT, SDLK_LALT));
    // Both F12 and Alt are already up again, so the live table shows nothing.
    EXPECT_FALSE(input.Pressed()[dikF12]);
    const std::array<bool, 256> first = input.ReadKeyboard();
    EXPECT_TRUE(first[dikF12]);
    // The latched read also keeps Alt, so the modifiers taken from it still say Alt. This is what
    // lets Alt+F12 be recognised after both keys are released.
    EXPECT_EQ(KeyModifiers(first), kmAlt);
    // Reading clears the latch, so a second read without a new press no longer shows F12.
    EXPECT_FALSE(input.ReadKeyboard()[dikF12]);

    // Through the key states: one down, one up.
    TKeyStates keys;
    input.Translate(Key(true, SDL_SCANCODE_F12, SDLK_F12));
    input.Translate(Key(false, SDL_SCANCODE_F12, SDLK_F12));
    // A latched tap arrives at the state machine as pressed on one pass and as up on the next,
    // giving exactly one down and one up event.
    EXPECT_EQ(keys.Update(input.ReadKeyboard(), 0, 0), (std::vector<TKeyEvent>{{true, dikF12}}));
    EXPECT_EQ(keys.Update(input.ReadKeyboard(), 0, 10), (std::vector<TKeyEvent>{{false, dikF12}}));
}

// MouseTag packs x into the low 16 bits and y into the high 16 bits, as 65536×200+300 shows.
// Reading back must restore the sign of each half, including −1, −171 and the extremes −32768 and
// 32767.
TEST(GameInput, MouseTagsKeepSignedHalves) {
    const int points[][2] = {{0, 0}, {512, 384}, {1023, 767}, {-1, 0}, {0, -1}, {-171, 900}, {-32768, 32767}};
    for (const auto& p : points) {
        const std::int32_t tag = MouseTag(p[0], p[1]);
        EXPECT_EQ(MouseTagX(tag), p[0]);
        EXPECT_EQ(MouseTagY(tag), p[1]);
    }
    EXPECT_EQ(MouseTag(300, 200), 65536 * 200 + 300);
}

// Runs the state machine in passes every stepMs from 0 to endMs, with the key
// held from downMs to upMs, and returns (time, event) pairs.
std::vector<std::pair<std::int64_t, TKeyEvent>> HoldKey(int code, std::int64_t downMs, std::int64_t upMs,
                                                        std::int64_t endMs, std::int64_t stepMs) {
    // A fresh state machine for each call means that repeat timing depends only on the arguments.
    TKeyStates keys;
    std::vector<std::pair<std::int64_t, TKeyEvent>> seen;
    for (std::int64_t t = 0; t <= endMs; t += stepMs) {
        std::array<bool, 256> pressed{};
        // The key reads as pressed from downMs up to, but not including, upMs. The pass at upMs
        // therefore produces the release.
        pressed[code] = t >= downMs && t < upMs;
        for (const TKeyEvent& e : keys.Update(pressed, 0, t)) seen.emplace_back(t, e);
    }
    return seen;
}

// With 10 ms passes and the key going down at 100, repeats fall at 500, 580, 660 and 740. The next
// one would be due at 820, after the key went up at 780.
TEST(GameInput, HeldKeyRepeatsAfter400ThenEvery80Ms) {
    using E = std::pair<std::int64_t, TKeyEvent>;
    const std::int32_t a = dikA;
    // In the slow loop, the first repeat is due at 400 and fires on the pass at 450. The next is
    // due at 530, fires at 600, and then 680 fires at 750. The one due at 830 is beaten by the
    // release at 900.
    EXPECT_EQ(HoldKey(a, 100, 780, 1000, 10), (std::vector<E>{{100, {true, a}},
                                                              {500, {true, a}},
                                                              {580, {true, a}},
                                                              {660, {true, a}},
                                                              {740, {true, a}},
                                                              {780, {false, a}}}));
    // A slow loop repeats at the first pass past each due time, counting on from there.
    EXPECT_EQ(HoldKey(a, 0, 900, 1000, 150),
              (std::vector<E>{
                  {0, {true, a}}, {450, {true, a}}, {600, {true, a}}, {750, {true, a}}, {900, {false, a}}}));
    // A tap gives one down and one up.
    EXPECT_EQ(HoldKey(a, 0, 20, 1000, 20), (std::vector<E>{{0, {true, a}}, {20, {false, a}}}));
}

// The tags carry the modifiers held at the moment of each event. Shift's own down event is already
// tagged with kmShift.
TEST(GameInput, StatesModifiersAndTheRepeatKey) {
    TKeyStates keys;
    TSdlInput input;
    input.Translate(Key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
    EXPECT_EQ(keys.Update(input.Pressed(), input.Modifiers(), 0),
              (std::vector<TKeyEvent>{{true, KeyTag(dikLeftShift, kmShift)}}));
    input.Translate(Key(true, SDL_SCANCODE_A, SDLK_a));
    // 0x1001E is A's scan code 0x1E with the Shift modifier carried above the low 16 bits.
    EXPECT_EQ(keys.Update(input.Pressed(), input.Modifiers(), 5), (std::vector<TKeyEvent>{{true, 0x1001E}}));
    // A key is ksPressed on the pass where it goes down and becomes ksHeld on the next pass, as
    // the check at 10 ms shows.
    EXPECT_EQ(keys.State(dikA), ksPressed);
    EXPECT_TRUE(keys.JustPressed(dikA));

    EXPECT_TRUE(keys.Update(input.Pressed(), input.Modifiers(), 10).empty());
    EXPECT_EQ(keys.State(dikA), ksHeld);

    // Releasing Shift, which is not the repeat key, leaves A repeating, now without the modifier.
    input.Translate(Key(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
    EXPECT_EQ(keys.Update(input.Pressed(), input.Modifiers(), 20),
              (std::vector<TKeyEvent>{{false, KeyTag(dikLeftShift, 0)}}));
    // A went down at 5, so its first repeat is due at 405. The pass at 404 is still one
    // millisecond early.
    EXPECT_TRUE(keys.Update(input.Pressed(), input.Modifiers(), 404).empty());
    // The repeat carries no modifier now, because Shift was released at 20.
    EXPECT_EQ(keys.Update(input.Pressed(), input.Modifiers(), 405), (std::vector<TKeyEvent>{{true, dikA}}));

    // A second key takes the repeat over; releasing the first no longer stops it.
    input.Translate(Key(true, SDL_SCANCODE_B, SDLK_b));
    // B is 0x30, and pressing it makes B the repeat key. Its first repeat is due 400 ms later, at
    // 810.
    EXPECT_EQ(keys.Update(input.Pressed(), input.Modifiers(), 410), (std::vector<TKeyEvent>{{true, 0x30}}));
    input.Translate(Key(false, SDL_SCANCODE_A, SDLK_a));
    // Releasing A no longer affects the repeat, since A has stopped being the repeat key.
    EXPECT_EQ(keys.Update(input.Pressed(), input.Modifiers(), 420), (std::vector<TKeyEvent>{{false, dikA}}));
    EXPECT_EQ(keys.State(dikA), ksReleased);
    // A was ksReleased on the pass where it went up and becomes ksUp on the following pass.
    EXPECT_EQ(keys.Update(input.Pressed(), input.Modifiers(), 810), (std::vector<TKeyEvent>{{true, 0x30}}));
    EXPECT_EQ(keys.State(dikA), ksUp);

    // Windows key and Ctrl together.
    input.Translate(Key(true, SDL_SCANCODE_RGUI, SDLK_RGUI));
    input.Translate(Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL));
    // The right-hand Windows key and the right-hand Ctrl both count, and their modifier flags
    // combine.
    EXPECT_EQ(input.Modifiers(), kmWin | kmCtrl);
}

} // namespace
} // namespace dm
