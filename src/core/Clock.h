#pragma once

#include "core/DateTime.h"

#include <QDateTime>

// The one source of "now". Production code asks TClock::Instance(); tests
// install a clock of their own so time stamps, time-outs and printed dates are
// repeatable.
class TClock {
public:
    virtual ~TClock() = default;
    // Local wall-clock time.
    virtual QDateTime CurrentDateTime() const;
    // Milliseconds on a monotonic scale, for time-outs and intervals.
    virtual qint64 MonotonicMs() const;

    // Whether this is the system's own clock (no test clock installed).
    bool IsSystem() const;

    static const TClock& Instance();
    // Installs a clock (not owned); nullptr restores the system clock. Call it
    // before other threads start asking.
    static void Install(const TClock* clock);

    static TDateTime Now() { return DateTimeUtils::FromQDateTime(Instance().CurrentDateTime()); }
    static TDateTime Today() { return DateTimeUtils::DateOf(Now()); }
};
