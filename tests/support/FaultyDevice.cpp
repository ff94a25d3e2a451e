/*
 * Serves a fixed byte array through QIODevice's unbuffered read path, with three optional limits
 * set by the factories or setters: a chunk size capping each transfer, a fail point after which
 * reads and writes return -1 with an error string, and a close point after which input ends as
 * from a closed peer. FRead is the read position, and writes collect in FWritten.
 */
#include "FaultyDevice.h"

#include <algorithm>
#include <cstring>

TFaultyDevice::TFaultyDevice(QByteArray input) : FInput(std::move(input)) {
    // Unbuffered, so every read() reaches readData and the faults show.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

std::unique_ptr<TFaultyDevice> TFaultyDevice::FailsAfter(qint64 bytes, QByteArray input) {
    auto d = std::make_unique<TFaultyDevice>(std::move(input));
    d->SetFailAfter(bytes);
    return d;
}

std::unique_ptr<TFaultyDevice> TFaultyDevice::OneByteAtATime(QByteArray input) {
    auto d = std::make_unique<TFaultyDevice>(std::move(input));
    d->SetChunkSize(1);
    return d;
}

std::unique_ptr<TFaultyDevice> TFaultyDevice::ClosesAfter(qint64 bytes, QByteArray input) {
    auto d = std::make_unique<TFaultyDevice>(std::move(input));
    d->SetCloseAt(bytes);
    return d;
}

// A non-positive chunk size means no cap; with chunk 1, a request for 8 bytes gets 1.
qint64 TFaultyDevice::Room(qint64 want) const {
    if (FChunkSize > 0)
        want = std::min(want, FChunkSize);
    return want;
}

qint64 TFaultyDevice::bytesAvailable() const {
    const qint64 end = FCloseAt >= 0 ? std::min<qint64>(FCloseAt, FInput.size()) : FInput.size();
    // Input left before the close point, never below zero, plus whatever QIODevice itself holds.
    return std::max<qint64>(0, end - FRead) + QIODevice::bytesAvailable();
}

qint64 TFaultyDevice::readData(char* data, qint64 maxSize) {
    if (FFailAfter >= 0 && FRead >= FFailAfter) {
        setErrorString(QStringLiteral("Injected read failure"));
        return -1;
    }
    qint64 end = FInput.size();
    if (FCloseAt >= 0)
        end = std::min(end, FCloseAt);
    if (FFailAfter >= 0)
        end = std::min(end, FFailAfter);
    // With input 10, close at 4 and FRead 4, n is 0, so the read returns -1 as end of data.
    const qint64 n = std::min(Room(maxSize), end - FRead);
    if (n <= 0)
        return FCloseAt >= 0 ? -1 : 0; // a closed peer, or simply nothing more yet
    std::memcpy(data, FInput.constData() + FRead, size_t(n));
    FRead += n;
    ++FReads;
    return n;
}

qint64 TFaultyDevice::writeData(const char* data, qint64 maxSize) {
    qint64 n = Room(maxSize);
    if (FFailAfter >= 0) {
        if (FWritten.size() >= FFailAfter) {
            setErrorString(QStringLiteral("Injected write failure"));
            return -1;
        }
        // A write that reaches the fail point is cut short: fail point 5 with 3 bytes already
        // written accepts 2 of them.
        n = std::min(n, FFailAfter - FWritten.size());
    }
    FWritten.append(data, n);
    return n;
}
