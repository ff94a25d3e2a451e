#pragma once

#include "app/DeskApp.h"

#include <QString>
#include <QStringList>

// What the desk program does before its window exists: read the command
// line (no display needed, so "--help" and a wrong option work anywhere)
// and set up the application object once there is one.
struct TDeskCommandLine {
    enum TAction {
        Run,      // start the desk with Options
        ShowHelp, // print Text to standard output, exit 0
        Refuse,   // print Text to standard error, exit UsageError
    };
    static constexpr int UsageError = 2;

    TAction Action = Run;
    QString Text;
    TDeskOptions Options;

    // `arguments` as the program got them, the program itself first. Qt's
    // own options (-platform, -style, ...) are left to the application
    // object, which reads them from the same line later.
    static TDeskCommandLine Parse(const QStringList& arguments);
};

namespace DeskProgram {

// The application's name and font. No display name is set: the platform
// would append it to every window title, and captions read exactly as
// the desk sets them.
void SetupApplication();

} // namespace DeskProgram
