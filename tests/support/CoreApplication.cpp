/*
 * Creates one QCoreApplication with static arguments, which outlive it; later calls find it and
 * return.
 */
#include "CoreApplication.h"

#include <QCoreApplication>

void EnsureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "orvane-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
