/*
 * Keeps the process-wide clock pointer in an atomic that defaults to a static system clock.
 * Install swaps the pointer and Instance reads it. The base methods use Qt's wall clock and one
 * elapsed timer that starts on its first use.
 */
#include "core/Clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
const TClock kSystemClock;
std::atomic<const TClock*> gClock{&kSystemClock};
} // namespace

QDateTime TClock::CurrentDateTime() const {
    return QDateTime::currentDateTime();
}

qint64 TClock::MonotonicMs() const {
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

bool TClock::IsSystem() const {
    return this == &kSystemClock;
}

const TClock& TClock::Instance() {
    return *gClock.load(std::memory_order_acquire);
}

void TClock::Install(const TClock* clock) {
    // A null pointer restores the system clock.
    gClock.store(clock ? clock : &kSystemClock, std::memory_order_release);
}
