// The push server's path from received bytes to reply, without a socket.
// The first byte picks the form: framed bytes as they come off the wire, or
// the rest compressed first so the envelope checks see well-formed members.
// Whatever reply comes back must be a REPLY that carries no credentials.
#include "messaging/RZMCBase.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

TRZMCBase& Desk() {
    // Lives until exit on purpose: its threads must not be torn down by
    // static destruction after the fuzzer's own.
    static TRZMCBase* desk = [] {
        auto* d = new TRZMCBase;
        d->SetPassword(QStringLiteral("s3cret"));
        d->SetTournamentCode(QStringLiteral("T-CODE"));
        d->SetOnReceiveData([](TRZMCBase*, const QString& action, TRZMCXml&, TRZMCXml& out) {
            if (action == u"FAIL")
                throw EKestroError(QStringLiteral("handler failed"));
            out.AddActionData(QStringLiteral("Handled"), action);
        });
        TRZMCLimits limits;
        limits.MaxPushInflatedSize = 1 << 20;
        d->SetLimits(limits);
        return d;
    }();
    return *desk;
}

void CheckReply(const QByteArray& body) {
    TRZMCXml reply;
    reply.LoadFromBytes(Gzip::Decompress(body));
    // An unreadable document is answered with an empty member.
    if (!reply.XmlRoot())
        return;
    const TXMLNode* action = reply.ActionNode();
    if (!action || reply.GetItemAsString(action, u"ID") != u"REPLY" ||
        reply.NodeExists(action, u"Password") || reply.NodeExists(action, u"Unicode"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray body;
    if (data[0] & 1) {
        body = Gzip::Compress(rest);
    } else {
        QBuffer wire;
        wire.setData(rest);
        wire.open(QIODevice::ReadOnly);
        try {
            body = RZMCFraming::ReadMessage(wire, Desk().Limits().MaxPushMessageSize, {100, -1});
        } catch (const ETransportError&) {
            return 0;
        }
    }
    if (const std::optional<QByteArray> reply = Desk().AnswerPush(body))
        CheckReply(*reply);
    return 0;
}
