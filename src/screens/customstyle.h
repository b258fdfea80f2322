// The custom style: button and edit-box looks whose groups are defined by
// console assignments (in the start-up scripts) to the command-processor object
// "CustomStyle", such as "CustomStyle.Big\IMAGE=bigbtn" or the same written
// "CustomStyle\Big\IMAGE=bigbtn". A group applies to a control named in its
// ASSIGN list, to a control whose STYLEINFO is the group's name, or by size; the
// match is kept per control until a group changes. Groups and matches live under
// the "UI" lock. Relies on styles (pictures, image scroll bars), UIrender,
// UIClasses, the painter and foundation/CmdProc.
#pragma once

#include "screens/styles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr std::size_t kMaxCustomGroups = 120;

// One group of the custom style. Image fields are 1-based indexes into the style's
// pictures (0 none); colours of 0 are not set.
struct TCustomGroup {
    std::string name; // upper case
    std::int32_t width = 0, height = 0, offsetX = 0, offsetY = 0, textOffsetX = 0, textOffsetY = 0;
    std::int32_t opacity = 255, timeUp = 0, timeDown = 0;
    std::int32_t image = 0, imageOver = 0, imageDown = 0, imageDefault = 0, imageFocused = 0,
                 imageDisabled = 0;
    std::uint32_t imageColor = 0xFF808080, imageColorOver = 0xFF808080, imageColorDown = 0xFF808080;
    std::uint32_t color = 0, colorOver = 0, colorDown = 0, colorFocused = 0, colorDisabled = 0;
    std::uint32_t shadow = 0, shadowDisabled = 0;
    std::int32_t glow = 0, glowBoost = 0;
    std::uint32_t glowColor = 0, glowColorOver = 0;
    std::string assign;         // upper-case control names, each followed by ","
    std::uint8_t alphaMode = 0; // 0 as drawn, 1 colour only ("SKIP"), 2 colour and alpha ("WRITE")
    std::uint8_t alignment = 3; // 0 left, 1 centre, 2 right; 3 (unset) is drawn centred
    bool underline = false;
};

// The command object "CustomStyle": its groups, their pictures and image scroll bars.
class TCustomStyleCls {
public:
    // folder: where the pictures are ("images\StyleMain\"); loads its scroll-bar pictures.
    explicit TCustomStyleCls(std::string folder);
    // Applies property ("GROUP\KEY" or "GROUP") = value; returns "" or the error text.
    std::string Assign(std::string_view property, std::string_view value);
    // The group of that name, or nullptr.
    const TCustomGroup* Group(std::string_view name) const;
    // The first group that applies to a control, or nullptr (kept in the control until a group changes).
    const TCustomGroup* Match(TUIControl& control);
    // Draws a control in the custom style.
    void Draw(TDXPainter8& painter, TUIControl& control);

private:
    void DrawButton(TDXPainter8& painter, TUIButton& button, const TCustomGroup& group);

    TStyleImages images_;
    TScrollImages scroll_;
    std::vector<TCustomGroup> groups_;
    std::uint32_t generation_ = 1; // changes whenever a group does, so cached matches renew
};

// Makes the custom style from folder's pictures, registers its drawer at index and the command
// object "CustomStyle" (and the "CustomStyle\..." spelling of its assignments).
void InitCustomStyle(std::string_view folder, int index);
// The style InitCustomStyle made (nullptr before).
TCustomStyleCls* CustomStyle();

} // namespace dm
