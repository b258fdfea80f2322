// Input routing of the UI toolkit and its console commands. The game object's
// mouse, keyboard and activation events reach the controls under the mouse or
// with the focus, and hot keys. The console commands (for scripts such as
// "scripts\init.txt" and the console) choose a current control and a parent,
// create controls from creation defaults, read and write control attributes by
// name, give focus, bind hot keys and switch the layout designer. Input handlers
// and commands take the "UI" section and signal what they raise, and print what
// they print, after leaving it. Relies on UIClasses, CmdProc, EventMan, Console
// and engine/GameInput's tag packing.
#pragma once

#include <cstdint>
#include <string_view>

namespace dm {

// Routes one input event ("Mouse\Move", "KBD\KeyDown", "Kbd\Char", "Engine\ActivateWnd" ...).
void UIHandleInput(std::string_view name, std::int32_t tag);
// Registers UIHandleInput for "Mouse", "Kbd" and "Engine\ActivateWnd" (direct delivery).
void UIRegisterInput();
void UIUnregisterInput();

// Registers the console commands USE, USEPARENT, CREATE, DEFAULT, SETFOCUS,
// SETHOTKEY, attribute queries ("X?") and assignments ("X=5") with the command
// processor, and restores the creation defaults. Call once at start-up.
void UIRegisterCommands();

} // namespace dm
