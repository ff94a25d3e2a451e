/*
 * Installs itself as the global clock while it lives; Advance moves wall time and monotonic time
 * together.
 */
#include "FixedClock.h"

TFixedClock::TFixedClock(QDateTime now) : FNow(std::move(now)) {
    TClock::Install(this);
}

TFixedClock::~TFixedClock() {
    TClock::Install(nullptr);
}

void TFixedClock::Advance(qint64 ms) {
    FNow = FNow.addMSecs(ms);
    FMonotonic += ms;
}
