// What keeps the game from starting, found before anything is drawn: a data root
// that is not there, a user root that cannot be written, graphics that do not run
// (no OpenGL 3.3, or a video mode the desktop refuses). Each is logged and shown in
// an error box, and the program ends with the exit code named for it. Also the
// installation id kept in the settings file, and the desktop's message boxes.
// Relies on platform/Files, foundation (log, console store, boxes, control files)
// and SDL (boxes only).
#pragma once

#include "platform/ProgramUsage.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace dm {

// The game program's exit codes.
enum TExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,                 // an error ended the game (or the developer switch)
    kExitBadUsage = kBadUsageStatus, // a command line the program does not take
    kExitNoGraphics = 3,             // the game object could not run (no OpenGL 3.3, a refused mode)
    kExitNoData = 4,                 // the data root is missing
    kExitUserRootNotWritable = 5,    // the user root cannot be written
};

// Why root cannot serve as the data root (it must be a folder holding the shipped
// "duelmoor.ctl"), or empty.
std::string DataRootProblem(const std::filesystem::path& root);
// Why nothing can be written under root: it is created when missing, and a probe
// file is written into it and removed. Empty when writable.
std::string UserRootProblem(const std::filesystem::path& root);

// Checks the roots in force; on a problem shows it in an error box (which also
// logs it) and returns its exit code, else kExitOk.
int CheckUserRoot();
int CheckDataRoot();

// The text of the box shown when the game object would not run, chosen by the
// cause the main thread left in the console store.
std::string GraphicsFailureText();

// The installation id "duelmoor.ctl:\UID": when it is 0 or missing it becomes a
// random number from 10,000,000 to 99,999,999 and the file is saved. A failure
// to store or save it is logged and the game goes on. Returns the id.
std::int32_t EnsureInstallationId(int settingsHandle);

// Shows message boxes on the desktop as well as on stderr and in the log (for the
// windowed game; without a display only the latter two remain).
void UseDesktopBoxes();

} // namespace dm
