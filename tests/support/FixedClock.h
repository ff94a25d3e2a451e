#pragma once

#include "core/Clock.h"

#include <atomic>

// A clock that stands still until told otherwise; installs itself for the
// lifetime of the object.
class TFixedClock : public TClock {
public:
    explicit TFixedClock(QDateTime now);
    ~TFixedClock() override;

    QDateTime CurrentDateTime() const override { return FNow; }
    qint64 MonotonicMs() const override { return FMonotonic.load(); }

    void SetNow(QDateTime now) { FNow = std::move(now); }
    void Advance(qint64 ms);

private:
    QDateTime FNow;
    std::atomic<qint64> FMonotonic{0};
};
