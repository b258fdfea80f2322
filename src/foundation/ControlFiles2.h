// Control files: text files (".ctl") of named, typed values in nested sections,
// loaded into one process-wide store and reached through key paths such as
// "duelmoor.ctl:\options\vidmode" (the file name without folder, ":", then "\"
// before each section and before the key; compared without regard to case).
// Files are loaded whole or not at all, shared by use count, written back in the
// same text form with their comments, and always written atomically. Every
// function is safe from any thread (the store is guarded by the "CtlFiles2"
// section). Relies on MyServis, Structs and platform/Files.
//
// Text form, line by line, each line stripped of characters <= 32 at both ends:
//   # or ; or nothing       a comment line, written back as it is
//   $Section name           opens a nested section, up to the matching $EndOfSection
//   $Include file           loads file as a control file of its own (a name without
//                           "\" is taken from the including file's folder)
//   name value              a value; its text decides the type: ON/OFF, integer,
//                           float, "(" list ")" (may span lines), else a string
//                           ("quoted", with doubled inner quotes)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// The type code of a key (CtlKeyType).
enum TCtlType : int {
    ctNone = 0,
    ctBool = 1,
    ctInt = 2,
    ctFloat = 3,
    ctString = 4,
    ctStringList = 5,
    ctSection = 6,
};

// The form CtlSave writes.
enum TCtlForm : int {
    cfEnciphered = 0, // not supported: saving in it fails
    cfText = 1,
    cfAsLoaded = 2, // always text, as every file is loaded from text
};

// ---- Files -----------------------------------------------------------------------

// Loads a control file and returns its handle (1, 2, ... never reused). fileName is
// a game path (found in the user root, then the data root) or an absolute path. A
// file already loaded from the same full path only gains a use. Throws EError
// "CTL2: Can't load control file: <full path>, exception: <cause>"; a failed load
// leaves nothing behind. A second file of the same name from another folder is
// refused, as both would answer to the same key paths.
int CtlLoad(std::string_view fileName);
// Loads text as the control file at fileName, without reading it from disk
// (defaults, tests); saving writes fileName. Otherwise as CtlLoad.
int CtlLoadFromText(std::string_view fileName, std::string_view text);
// Drops a use; at none the file, its keys and (through their own uses) the files
// it includes are freed. A handle that names no loaded file is ignored.
void CtlFree(int handle);
// Frees every loaded file (shutdown and tests).
void CtlFreeAll();
// Rewrites the file at its full path atomically, and its includes in their own
// form; on failure the old file stays. Throws EWarning
// "CTL2: Can't save control file: unknown, exception: <cause>".
void CtlSave(int handle, int form = cfAsLoaded);
// The text CtlSave writes for the file itself (EWarning as CtlSave).
std::string CtlSaveText(int handle);
// How many files are loaded.
std::size_t CtlLoadedCount();

// ---- Keys ------------------------------------------------------------------------
// Getters throw EWarning "CTL2: key does not exists or has inproper type - <path>".

// The type code of path (ctNone when missing).
int CtlKeyType(std::string_view path);
bool CtlGetBool(std::string_view path);
// An integer key, or a string key converted as ParseInt32 reads it (0 when no number).
std::int32_t CtlGetInt(std::string_view path);
// A string key, or an integer key as decimal text.
std::string CtlGetStr(std::string_view path);
double CtlGetFloat(std::string_view path);
std::vector<std::string> CtlGetList(std::string_view path);
// One item of a list; EWarning "CTL2: string index out of bounds" past its end.
std::string CtlGetListItem(std::string_view path, std::size_t index);
// The value when the key exists with exactly that type, else fallback; never throw.
bool CtlGetBoolDef(std::string_view path, bool fallback);
std::int32_t CtlGetIntDef(std::string_view path, std::int32_t fallback);
std::string CtlGetStrDef(std::string_view path, std::string_view fallback);

// The names (as written) of a section's values and subsections, in order; a
// file's own path ("x.ctl:") lists its top level.
std::vector<std::string> CtlListKeyNames(std::string_view sectionPath);
// The same names in one text, each preceded by a blank unless it is the
// section's very first item (so a section opening with a comment gives a leading blank).
std::string CtlListKeys(std::string_view sectionPath);

// Set a value, creating a missing key of that type (and the sections on the way)
// at the end of its parent. EWarning "CTL2: operation requires another type of key
// - <path>" for a key of another type, "CTL2: cannot create key - <path>" when it
// cannot be made (no such file, a value in the way, a name the text form cannot hold).
void CtlSetBool(std::string_view path, bool value);
void CtlSetInt(std::string_view path, std::int32_t value);
// Makes sure the section exists, creating each missing level at the end of its parent.
void CtlCreateSection(std::string_view path);

// ---- Settings ------------------------------------------------------------------------

// The settings file in the user root.
inline constexpr std::string_view kSettingsFile = "duelmoor.ctl";

// What LoadSettings did.
struct TSettingsLoad {
    int handle = 0;       // the loaded settings file
    bool created = false; // made from the defaults
    std::string error;    // why the user's file could not be used (shown to the player), or empty
};

// Loads "duelmoor.ctl" from the user root. When it is missing it is created from
// the shipped defaults (the data root's "duelmoor.ctl", else built-in ones) and
// saved there. When it cannot be read, it is kept beside as "duelmoor.ctl.bad", the
// error is returned, and the defaults take its place. Never throws: at worst the
// defaults are loaded in memory only.
TSettingsLoad LoadSettings();
// The built-in default settings text.
std::string_view DefaultSettingsText();

} // namespace dm
