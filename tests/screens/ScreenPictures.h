// What the tests that draw whole screens on the OpenGL device share: a fresh UI
// toolkit, command processor and console over the 1024 x 768 screen, with the game's
// button looks and the UI commands of the start-up script. Relies on the UI toolkit,
// the command processor, the console and the styles.
#pragma once

#include "engine/EngineCls.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "screens/styles.h"

namespace dm::test {

// Starts the screens' world afresh, drawing with painter.
inline void PrepareScreenPictures(TDXPainter8& painter) {
    SetScenePainter(&painter);
    UIReset();
    CmdReset();
    ConsoleReset();
    {
        TUIGuard guard;
        UI().screenWidth = 1024;
        UI().screenHeight = 768;
    }
    LoadButtonStyles();
    UIRegisterCommands();
}

} // namespace dm::test
