// Input routing of the UI toolkit: the game object's mouse, keyboard and
// activation events reach the controls under the mouse or with the focus, and
// hot keys. The handlers take the "UI" section and signal what they raise after
// leaving it. Relies on UIClasses, EventMan and engine/GameInput's tag packing.
#pragma once

#include <cstdint>
#include <string_view>

namespace dm {

// Routes one input event ("Mouse\Move", "KBD\KeyDown", "Kbd\Char", "Engine\ActivateWnd" ...).
void UIHandleInput(std::string_view name, std::int32_t tag);
// Registers UIHandleInput for "Mouse", "Kbd" and "Engine\ActivateWnd" (direct delivery).
void UIRegisterInput();
void UIUnregisterInput();

} // namespace dm
