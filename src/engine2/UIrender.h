// Drawing of the UI tree: the drawer table indexed by a control's style, the
// built-in look (style 0) of every control class, the hint picture with its
// placement and fading, and the mouse cursors' pictures. Scenes call DrawUI with
// their root under the "UI" lock; the image styles of the screens register
// their drawers here. Relies on UIClasses, Painter8, TextFonts, the image
// manager and the process-wide texture manager (hint pictures).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

class TDXPainter8;
class TUIControl;
class TUIEditBox;
class TUIHint;

// A drawer: draws one control (not its children) at its global rectangle.
using TUIDrawer = std::function<void(TDXPainter8& painter, TUIControl& control)>;

inline constexpr int kStyleSlots = 41; // style 0 is built in, 1..40 are registered

// Puts a drawer at index 1..40 ("Assertion failed: style index" otherwise); nullptr empties it.
void RegisterStyle(int index, TUIDrawer drawer);
// Draws a control and its visible descendants with the drawer of each one's style.
void DrawUI(TDXPainter8& painter, TUIControl& root);
// The built-in look of every control class (style 0; styles fall back to it).
void DrawBuiltIn(TDXPainter8& painter, TUIControl& control);
// The built-in edit box; without frame its border and background are left to the style.
void DrawEditBox(TDXPainter8& painter, TUIEditBox& box, bool frame);
// The painter DrawUI draws with on this thread (nullptr outside it), for the image-manager
// drawers of TUIImage controls.
TDXPainter8* UIPainter();

// ---- pieces the styles share ----

// A text of any length in the current font: pieces longer than the painter draws at once
// are drawn one after the other. align 0 left, 1 centre, 2 right (at x).
void DrawLongText(TDXPainter8& painter, int x, int y, std::uint32_t colour, std::string_view text,
                  int align = 0);
// A text cut at each "~" into its lines.
std::vector<std::string> SplitLines(std::string_view text);
// The width of such a text in the current font.
int LongTextWidth(TDXPainter8& painter, std::string_view text);
// Each channel (level × to + (256 − level) × from) / 256, alpha included.
std::uint32_t MixColour(std::uint32_t from, std::uint32_t to, int level);
// Adds (or with a negative amount takes) the same amount from red, green and blue, saturating.
std::uint32_t ShiftColour(std::uint32_t colour, int amount);
// One frame of a button's hover level: up by rnd(opacity × 20 / timeUp) while hovered, down by
// rnd(opacity × 20 / timeDown) otherwise, kept within 0..opacity.
int StepHoverLevel(int level, bool hovered, int opacity, int timeUp, int timeDown);
// Whether a name list of the style files ("OK,CANCEL,") holds name (upper case) as a whole item.
bool NameListHolds(std::string_view list, std::string_view upperName);

// ---- hints ----

// Places a hint whose picture is width × height next to its anchor point (its global
// position): 4 pixels right of it when it fits left of the screen's right edge, else
// ending at that edge; above it when there is room, else 20 pixels below.
void PlaceHint(TUIHint& hint, int width, int height, int screenWidth);
// The hint's fade level 0..256 at now (ms).
int HintLevel(const TUIHint& hint, std::int64_t now);

// ---- cursors ----

// The game cursor a control's cursor id stands for ("UI\Cursor" tags): −3 → 13, −2 → 12,
// −1 → 11, 2 → 2; 0 for ids with no cursor.
int GameCursorOf(int controlCursor);
// Registers the image-manager drawer "cursors\": "cursors\default", "hand", "resizeNS",
// "resizeWE" and "resizeAll" load "images\cursors\" + the name and draw at the mouse point
// moved by the picture's hot spot, with the painter the function gives.
void RegisterCursorDrawer(std::function<TDXPainter8*()> painter);
// Registers a direct handler for "UI\Cursor": ON and OFF events switch the game cursor of the
// tag through switchCursor(id, on).
void RegisterCursorSwitch(std::function<void(int id, bool on)> switchCursor);
void UnregisterCursorSwitch();

} // namespace dm
