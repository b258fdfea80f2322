// The game's texts are 8-bit Windows-1251, as its fonts are. These two routines
// are the only crossing to UTF-8, used at the platform edge: text input, the
// clipboard, window titles and terminal output.
#pragma once

#include <string>
#include <string_view>

namespace dm {

// Windows-1251 bytes to UTF-8. Every byte maps to one character.
std::string Cp1251ToUtf8(std::string_view text);

// UTF-8 to Windows-1251. Characters without a place in the code page, and bytes
// that are not valid UTF-8, become '?'.
std::string Utf8ToCp1251(std::string_view text);

} // namespace dm
