#pragma once

#include "core/KestroError.h"

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

enum class TTransportErrorKind {
    ConnectFailed, // no connection to the peer
    Timeout,       // the peer kept us waiting too long
    Closed,        // the peer or the device ended before the message did
    TooLarge,      // a declared length beyond what we accept
    WriteFailed,   // the device refused our bytes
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

// How long one message may keep us waiting.
struct TWaitLimits {
    // For each wait on the peer; every byte that arrives starts a new wait.
    int WaitMs = 3000;
    // For the whole message, on TClock's monotonic scale; -1 for none. A peer
    // trickling single bytes cannot stretch a message past it.
    qint64 DeadlineMs = -1;
};

// A message on the wire is a 4-byte big-endian length and that many bytes.
// These helpers work on any QIODevice, so framing is tested on in-memory
// devices as well as on sockets. Waits are sliced so a thread asked to stop
// gives up within a tenth of a second.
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
