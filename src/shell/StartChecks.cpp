// Start-up checks over std::filesystem, the installation id over the control
// files, and desktop boxes over SDL's message boxes (which need no SDL_Init).
#include "shell/StartChecks.h"

#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "foundation/MyServis.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <random>

namespace dm {
namespace fs = std::filesystem;
namespace {

// The control-file key for the installation id; EnsureInstallationId reads and writes it.
constexpr std::string_view kUidKey = "duelmoor.ctl:\\UID";
// GraphicsFailureText looks for console lines that start with this prefix, and cuts the prefix off
// the text it quotes.
constexpr std::string_view kGlobalError = "Global error: ";

// Writes "caption: text" to stderr and the log first, so the message is kept even when no box can
// appear. It then converts both strings from code page 1251 to UTF-8 for SDL. It returns 1 for
// Yes/OK (the return key) and 0 for No/Cancel (escape). A failed box, or one closed with no button
// (pressed < 0), counts as 1.
int DesktopBox(std::string_view text, std::string_view caption, TBoxStyle style) {
    std::string line(caption);
    line.append(": ").append(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    LogWrite(line);
    const std::string title = Cp1251ToUtf8(caption), message = Cp1251ToUtf8(text);
    // Only the YesNo and OkCancel styles get the second button. Every other style shows a single
    // OK.
    const bool question = style == TBoxStyle::YesNo || style == TBoxStyle::OkCancel;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, style == TBoxStyle::YesNo ? "Yes" : "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, style == TBoxStyle::YesNo ? "No" : "Cancel"},
    };
    const SDL_MessageBoxData box{
        style == TBoxStyle::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
        nullptr,
        title.c_str(),
        message.c_str(),
        question ? 2 : 1,
        buttons,
        nullptr,
    };
    int pressed = 1;
    // Without a display the box cannot appear; stderr and the log have the text.
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return 1;
    return pressed;
}

// Shows the error box and passes the exit code on, so a check can refuse with a single return.
int Refuse(const std::string& text, int code) {
    ErrorBox(text);
    return code;
}

} // namespace

// The error_code overloads make a failed lookup count as "not there" instead of throwing. The
// folder is tested first, so a missing root gets the "missing" text and not the "incomplete" one.
std::string DataRootProblem(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return "The game's data folder " + root.string() + " is missing.";
    if (!fs::is_regular_file(ResolvePath(root, kSettingsFile), ec)) {
        return "The game's data folder " + root.string() + " is incomplete: it has no " +
               std::string(kSettingsFile) + ".";
    }
    return {};
}

std::string UserRootProblem(const fs::path& root) {
    const fs::path probe = root / ".write-test";
    try {
        // Writes an empty probe file. Only TFileError is turned into a problem text; any other
        // exception leaves this function.
        WriteFileAtomic(probe, std::string_view());
    } catch (const TFileError& e) {
        return std::string("The game cannot write into its user folder ") + root.string() + ": " + e.what();
    }
    std::error_code ec;
    // The write has already shown that the folder is writable, so a failed removal is not
    // reported.
    fs::remove(probe, ec);
    return {};
}

int CheckUserRoot() {
    const fs::path root = Roots().user;
    const std::string problem = UserRootProblem(root);
    if (problem.empty()) return kExitOk;
    return Refuse(problem + "\nFree it, or name another folder with --user DIR.", kExitUserRootNotWritable);
}

int CheckDataRoot() {
    const std::string problem = DataRootProblem(Roots().data);
    if (problem.empty()) return kExitOk;
    return Refuse(problem + "\nReinstall the game, or name its data folder with --data DIR.", kExitNoData);
}

std::string GraphicsFailureText() {
    const std::uint32_t total = ConsoleTotal(), held = ConsoleHeld();
    for (std::uint32_t n = total; n > total - held; --n) {
        const std::string text = ConsoleLine(n).text;
        if (!text.starts_with(kGlobalError)) continue;
        if (text.find("OpenGL 3.3") == std::string::npos) break;
        return "Duelmoor needs OpenGL 3.3, which this computer's graphics do not offer.\n(" +
               text.substr(kGlobalError.size()) + ")";
    }
    return "Failed to run game with these settings, please try something else...";
}

std::int32_t EnsureInstallationId(int settingsHandle) {
    // A value of 0 is read as "no id yet", and 0 is also the default when the key is missing.
    std::int32_t id = CtlGetIntDef(kUidKey, 0);
    if (id != 0) return id;
    std::random_device seed;
    std::mt19937 random(seed());
    // Eight digits, and never 0, so the next start reads the stored id as set.
    id = std::uniform_int_distribution<std::int32_t>(10'000'000, 99'999'999)(random);
    try {
        CtlSetInt(kUidKey, id);
        CtlSave(settingsHandle);
    } catch (const TBaseException& e) {
        LogWrite("Installation id not stored: " + e.Text());
    }
    return id;
}

void UseDesktopBoxes() {
    SetBoxPresenter(&DesktopBox);
}

} // namespace dm
