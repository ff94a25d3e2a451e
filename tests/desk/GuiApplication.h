#pragma once

#include "desk/MainWindow.h"

#include <QApplication>

// Widgets want a QApplication; gtest_main creates none. The first call
// creates one for the rest of the run, with the desk's font, so layouts and
// screenshots look as the desk does. Call it before any QCoreApplication.
inline void EnsureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvane-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    QApplication::setApplicationName(TfrmMain::Title());
    QApplication::setApplicationDisplayName(TfrmMain::Title());
    QApplication::setFont(TfrmMain::DeskFont());
}
