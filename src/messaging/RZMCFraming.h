#pragma once

#include "core/KestroError.h"

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

enum class TTransportErrorKind {
    ConnectFailed,  // no connection to the peer
    Timeout,        // one wait on the peer lasted too long
    DeadlinePassed, // the message or the whole exchange ran out of time
    Cancelled,      // given up on request (a cancel, or the thread asked to stop)
    Closed,         // the peer or the device ended before the message did
    TooLarge,       // a declared length beyond what we accept
    WriteFailed,    // the device refused our bytes
};

// A message that could not be sent or received. The text names what failed,
// never what was in the message.
class ETransportError : public EKestroError {
public:
    ETransportError(const QString& message, TTransportErrorKind kind)
        : EKestroError(message), FKind(kind) {}
    TTransportErrorKind Kind() const { return FKind; }

private:
    TTransportErrorKind FKind;
};

// What an exchange of several messages may spend on them as a whole, for a
// caller that wants more than fixed limits: a deadline that moves as bytes
// arrive, a way to give up from outside, and word of what was read.
class TWaitBudget {
public:
    virtual ~TWaitBudget() = default;
    // The time by which the exchange must be over, on TClock's monotonic
    // scale; -1 for none. Asked again before every slice of a wait and after
    // every read, so it may move as bytes arrive.
    virtual qint64 DeadlineMs() const = 0;
    // Asked as often; true gives up at once.
    virtual bool Cancelled() const = 0;
    // `bytes` more of a message being read have arrived. `total` is the
    // announced body length, -1 while the length prefix itself is read; once
    // the prefix is in this is called with 0 bytes and the total.
    virtual void Received(qint64 bytes, qint64 total) = 0;
};

// How long one message may keep us waiting.
struct TWaitLimits {
    // For each wait on the peer; every byte that arrives starts a new wait.
    int WaitMs = 3000;
    // For the whole message, on TClock's monotonic scale; -1 for none. A peer
    // trickling single bytes cannot stretch a message past it.
    qint64 DeadlineMs = -1;
    // Not owned; nullptr for none.
    TWaitBudget* Budget = nullptr;
};

// A message on the wire is a 4-byte big-endian length and that many bytes.
// These helpers work on any QIODevice, so framing is tested on in-memory
// devices as well as on sockets. Waits are sliced so a thread asked to stop,
// or a cancelled budget, gives up within a tenth of a second.
namespace RZMCFraming {

inline constexpr int PrefixSize = 4;
// A declared length above this is refused before anything is allocated for it.
inline constexpr qint64 DefaultMaxMessageSize = qint64(64) << 20;
// The prefix is unsigned, but lengths of 2^31 and more are not supported.
inline constexpr qint64 MaxSupportedLength = 0x7FFFFFFF;

QByteArray LengthPrefix(quint32 length);
// Writes prefix and body; on a socket, returns once every byte is on its way.
void WriteMessage(QIODevice& device, QByteArrayView body, const TWaitLimits& limits);
// Reads one message. Memory grows with the bytes that actually arrive, not
// with the declared length.
QByteArray ReadMessage(QIODevice& device, qint64 maxSize, const TWaitLimits& limits);

} // namespace RZMCFraming
