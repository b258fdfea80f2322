// The game's own looks of buttons, edit boxes, scroll bars and skinned windows:
// the main style (style 2) drawn from the pictures and definitions of
// "images\stylemain\buttons.def", the animated main-menu buttons (style 1), the
// picture lists and image scroll bars the custom style shares, and the game's
// mouse cursors. Drawers run under the "UI" lock like every drawer. Relies on
// engine2 (UIrender, UIClasses, the painter, image loading), foundation (errors,
// numbers) and the game object for the cursors.
#pragma once

#include "engine2/DxImages8.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dm {

class TDXPainter8;
class TDxManagedTexture;
class TROZazo8;
class TUIButton;
class TUIControl;
class TUIScrollBar;

// One button or edit-box definition of "buttons.def". Image fields are 1-based indexes into
// the style's picture list (0 none); colours of 0 are not set.
struct TButtonStyle {
    std::int32_t width = 0, height = 0, offsetX = 0, offsetY = 0, textOffsetX = 0, textOffsetY = 0;
    std::int32_t opacity = 0, timeUp = 0, timeDown = 0;
    std::int32_t image = 0, imageOver = 0, imageDown = 0, imageDefault = 0, imageFocused = 0,
                 imageDisabled = 0;
    std::uint32_t color = 0, colorOver = 0, colorDown = 0, colorFocused = 0, colorDisabled = 0;
    std::uint32_t shadow = 0, shadowDisabled = 0;
    std::string assign; // upper-case control names, each followed by ","
};

// A style's pictures by name, each loaded once from its folder and referred to by its
// 1-based place in the list.
class TStyleImages {
public:
    explicit TStyleImages(std::string folder) : folder_(std::move(folder)) {}
    // The index of "NAME" or "NAME,LOW" (the latter loads in the low-memory alpha class).
    int Load(std::string_view value);
    // The picture at a 1-based index; nullptr for 0 or an index out of the list.
    TDxManagedTexture* At(int index) const;
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::vector<std::pair<std::string, TDxManagedTexture*>> images_;
};

// The texture format classes for the device of the process-wide texture manager.
TFormatClasses StyleFormats();
// Loads a picture in the class style pictures use (low: the low-memory alpha class).
TDxManagedTexture* LoadStylePicture(std::string_view name, bool low = false);

// The three pictures of an image scroll bar: the thumb's texture and its two 10-pixel caps.
struct TScrollImages {
    TDxManagedTexture* texture = nullptr;
    TDxManagedTexture* top = nullptr;
    TDxManagedTexture* bottom = nullptr;
};
// Loads folder + "scrolltex", "scroll_top" and "scroll_bottom".
TScrollImages LoadScrollImages(std::string_view folder);
// A vertical scroll bar with an image thumb (horizontal ones get the built-in look).
void DrawImageScrollBar(TDXPainter8& painter, TUIScrollBar& bar, const TScrollImages& images);
// How far a caption's shadow lies from it in a font of that height.
int ShadowOffset(int fontHeight);

// Reads the text of a "buttons.def" file; image values go through loadImage, which returns
// their index. Errors: EError "Buttons: syntax error - " + message + " at line " + number.
std::vector<TButtonStyle> ParseButtonStyles(std::string_view text,
                                            const std::function<int(std::string_view)>& loadImage);
// The first definition that applies to a control: its name in ASSIGN, or for definitions
// without ASSIGN its size; nullptr when none does.
const TButtonStyle* MatchButtonStyle(const std::vector<TButtonStyle>& styles, const TUIControl& control);

// Reads "images\stylemain\buttons.def" and the scroll-bar pictures, then registers style 2.
void LoadButtonStyles();
// Loads the menu buttons' pictures from "images\styleMenu\" and registers style 1.
void InitMenuStyle();

// Registers the "cursors\" drawer drawing with the game's painter, the game's five cursors
// and the "UI\Cursor" handler that switches them.
void InitCursors(TROZazo8& game);

} // namespace dm
