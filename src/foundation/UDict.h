// The translation dictionary. Texts the player sees carry marked pieces
// ("^Player^"); an optional "language.dic" maps each piece to its translation,
// and a piece without one is shown as written, without the carets. Loading and
// lookups are safe from any thread. Relies on MyServis and platform/Files.
//
// "language.dic", line by line: "LANGUAGEID=<number>" sets the language id; an
// entry line holds four carets, "^key^ = ^translation^" (the text between the
// second and third caret, and outside the carets, is ignored). A key may end in
// "`" and a hint for translators, which is not shown when it has no translation.
// A file whose lines start with the UTF-8 byte-order mark is read as UTF-8 and
// turned into the 8-bit code page of the fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dm {

// Clears the table and reads "language.dic" when it exists.
void DictLoad();
// Clears the table and reads the entries from the text of a dictionary file.
void DictLoadText(std::string_view content);
// The translation of key; else the part before its first backquote; else key.
std::string DictLookup(std::string_view key);
// Replaces every "^key^" in text by DictLookup(key).
std::string Translate(std::string_view text);
// Translate("^" + text + "^").
std::string TranslateWhole(std::string_view text);
// The language id of the loaded file (0 when none).
std::int32_t DictLanguageId();
// Whether the loaded file was UTF-8 (marked by a byte-order mark).
bool DictIsUtf8();
// How many entries are loaded.
std::size_t DictEntryCount();

} // namespace dm
