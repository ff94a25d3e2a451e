/*
 * Records the time of the operator's last key press through an application-wide event filter. Idle
 * combines that time with what is open or held at the moment of asking. The filter never consumes
 * an event.
 */
#include "app/OperatorIdle.h"

#include "core/Clock.h"
#include "desk/DeskDialogs.h"

#include <QApplication>
#include <QEvent>

#include <limits>

TOperatorIdle::TOperatorIdle(QObject* parent)
    : QObject(parent), FLastKey(std::numeric_limits<qint64>::min() / 2) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TOperatorIdle::~TOperatorIdle() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TOperatorIdle::Idle() const {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        TDeskDialogs::OpenCount() > 0 || QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    return TClock::Instance().MonotonicMs() - FLastKey >= FQuietMs;
}

bool TOperatorIdle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        FLastKey = TClock::Instance().MonotonicMs();
    return QObject::eventFilter(watched, event);
}
