#pragma once

#include "desk/MainWindow.h"

#include <QApplication>

// Widgets want a QApplication; gtest_main creates none. The first call
// creates one for the rest of the run, with the desk's font, so layouts and
// screenshots look as the desk does. Call it before any QCoreApplication.
// It is never destroyed: at exit, after main, Qt's own statics are already
// going and a QApplication torn down then crashes.
inline void EnsureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvane-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // As the program: a name, but no display name, which the platform
    // would append to every window title.
    QApplication::setApplicationName(TfrmMain::Title());
    QApplication::setFont(TfrmMain::DeskFont());
}
