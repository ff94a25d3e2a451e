#include "messaging/RZMCFraming.h"

#include "core/Clock.h"

#include <QAbstractSocket>
#include <QIODevice>
#include <QThread>

#include <algorithm>

namespace {

constexpr qint64 WaitSlice = 100;
// The body grows by at least this much at a time, and geometrically beyond.
constexpr qint64 ReadStep = 256 * 1024;

qint64 Now() {
    return TClock::Instance().MonotonicMs();
}

enum class TWaitFor { Read, Write };

// The earlier of the message's own deadline and the budget's; -1 for none.
qint64 DeadlineOf(const TWaitLimits& limits) {
    qint64 deadline = limits.DeadlineMs;
    if (limits.Budget) {
        const qint64 budget = limits.Budget->DeadlineMs();
        if (budget >= 0 && (deadline < 0 || budget < deadline))
            deadline = budget;
    }
    return deadline;
}

// Gives up when asked to or when the deadline has come; otherwise returns
// the time left to it (-1 for no deadline).
qint64 CheckGoOn(const TWaitLimits& limits, qint64 now) {
    if ((limits.Budget && limits.Budget->Cancelled()) ||
        QThread::currentThread()->isInterruptionRequested())
        throw ETransportError(QStringLiteral("Stopped while waiting on the connection"),
                              TTransportErrorKind::Cancelled);
    const qint64 deadline = DeadlineOf(limits);
    if (deadline < 0)
        return -1;
    if (deadline - now <= 0)
        throw ETransportError(QStringLiteral("The deadline for the message passed"),
                              TTransportErrorKind::DeadlinePassed);
    return deadline - now;
}

// Blocks until `device` has more to read (or has written some of its
// buffer). `since` is when the current wait began.
void Wait(QIODevice& device, TWaitFor what, qint64 since, const TWaitLimits& limits) {
    const bool reading = what == TWaitFor::Read;
    auto* socket = qobject_cast<QAbstractSocket*>(&device);
    for (;;) {
        const qint64 now = Now();
        const qint64 toDeadline = CheckGoOn(limits, now);
        qint64 remaining = since + limits.WaitMs - now;
        if (remaining <= 0)
            throw ETransportError(reading ? QStringLiteral("Timed out waiting for the message")
                                          : QStringLiteral("Timed out sending the message"),
                                  TTransportErrorKind::Timeout);
        if (toDeadline >= 0)
            remaining = std::min(remaining, toDeadline);
        const int slice = int(std::min(remaining, WaitSlice));
        if (reading ? device.waitForReadyRead(slice) : device.waitForBytesWritten(slice))
            return;
        if (reading && device.bytesAvailable() > 0)
            return;
        // A device that is not a socket cannot wait: what it has not given
        // by now it will never give.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            if (reading)
                throw ETransportError(
                    QStringLiteral("Connection closed before the whole message arrived"),
                    TTransportErrorKind::Closed);
            throw ETransportError(QStringLiteral("Connection closed while sending the message"),
                                  TTransportErrorKind::WriteFailed);
        }
    }
}

// `total` is passed on to the budget: the announced body length, or -1
// while the prefix is read.
void ReadExactly(QIODevice& device, char* dest, qint64 count, const TWaitLimits& limits,
                 qint64 total) {
    qint64 done = 0;
    qint64 since = Now();
    while (done < count) {
        const qint64 got = device.read(dest + done, count - done);
        if (got > 0) {
            done += got;
            since = Now();
            // A peer that keeps the data flowing never makes us wait, so
            // the budget is asked here as well.
            if (limits.Budget) {
                limits.Budget->Received(got, total);
                CheckGoOn(limits, since);
            }
        } else if (got < 0) {
            throw ETransportError(
                QStringLiteral("Connection closed before the whole message arrived"),
                TTransportErrorKind::Closed);
        } else {
            Wait(device, TWaitFor::Read, since, limits);
        }
    }
}

void WriteAll(QIODevice& device, QByteArrayView data, const TWaitLimits& limits) {
    qint64 done = 0;
    qint64 since = Now();
    while (done < data.size()) {
        const qint64 n = device.write(data.data() + done, data.size() - done);
        if (n < 0)
            throw ETransportError(
                QStringLiteral("Cannot write the message: %1").arg(device.errorString()),
                TTransportErrorKind::WriteFailed);
        if (n == 0) {
            Wait(device, TWaitFor::Write, since, limits);
            continue;
        }
        done += n;
        since = Now();
    }
}

} // namespace

namespace RZMCFraming {

QByteArray LengthPrefix(quint32 length) {
    const char bytes[PrefixSize] = {char(length >> 24), char((length >> 16) & 0xFF),
                                    char((length >> 8) & 0xFF), char(length & 0xFF)};
    return QByteArray(bytes, PrefixSize);
}

void WriteMessage(QIODevice& device, QByteArrayView body, const TWaitLimits& limits) {
    if (body.size() > MaxSupportedLength)
        throw ETransportError(QStringLiteral("A message of %1 bytes cannot be sent").arg(body.size()),
                              TTransportErrorKind::TooLarge);
    // Two writes rather than one copy of a body that may be megabytes long.
    WriteAll(device, LengthPrefix(quint32(body.size())), limits);
    WriteAll(device, body, limits);
    if (auto* socket = qobject_cast<QAbstractSocket*>(&device)) {
        qint64 since = Now();
        while (socket->bytesToWrite() > 0) {
            const qint64 before = socket->bytesToWrite();
            Wait(device, TWaitFor::Write, since, limits);
            if (socket->bytesToWrite() < before)
                since = Now();
        }
    }
}

QByteArray ReadMessage(QIODevice& device, qint64 maxSize, const TWaitLimits& limits) {
    uchar prefix[PrefixSize];
    ReadExactly(device, reinterpret_cast<char*>(prefix), PrefixSize, limits, -1);
    const qint64 length = qint64(prefix[0]) << 24 | qint64(prefix[1]) << 16 |
                          qint64(prefix[2]) << 8 | qint64(prefix[3]);
    if (length > maxSize || length > MaxSupportedLength)
        throw ETransportError(QStringLiteral("A message of %1 bytes exceeds the limit of %2 bytes")
                                  .arg(length)
                                  .arg(std::min(maxSize, MaxSupportedLength)),
                              TTransportErrorKind::TooLarge);
    if (limits.Budget)
        limits.Budget->Received(0, length);
    QByteArray body;
    qint64 done = 0;
    while (done < length) {
        const qint64 step = std::min(length - done, std::max(ReadStep, done));
        body.resize(done + step);
        ReadExactly(device, body.data() + done, step, limits, length);
        done += step;
    }
    return body;
}

} // namespace RZMCFraming
