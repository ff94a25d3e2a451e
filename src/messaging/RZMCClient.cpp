// The client half of TRZMCBase: one request and one reply per connection,
// bounded as a whole and abandonable from another thread.
#include "messaging/RZMCBase.h"

#include "core/Clock.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 Slice = 100;
constexpr qint64 ProgressInterval = 50;

qint64 Now() {
    return TClock::Instance().MonotonicMs();
}

// What one exchange may still spend, shared by the lock wait, the connect and
// both messages; it also carries the caller's cancel and progress.
class TExchangeBudget final : public TWaitBudget {
public:
    enum class TPhase { Lock, Connect, Send, Receive };

    TExchangeBudget(qint64 start, const TRZMCLimits& limits, int timeout, TExchangeControl* control)
        : FStart(start), FGrace(qint64(std::max(timeout, 0)) * limits.ReplyGraceTimeouts),
          FMinRate(limits.MinReplyBytesPerSecond), FMaxMs(limits.MaxExchangeMs), FControl(control) {
    }

    // The rate rule fails once t - grace > received * 1000 / rate, so the last
    // moment the bytes so far buy is start + grace + received * 1000 / rate.
    qint64 DeadlineMs() const override {
        qint64 deadline = FMaxMs >= 0 ? FStart + FMaxMs : std::numeric_limits<qint64>::max();
        if (FMinRate > 0) {
            const qint64 bought = FReceived >= std::numeric_limits<qint64>::max() / 1000
                                      ? std::numeric_limits<qint64>::max() / 2
                                      : FReceived * 1000 / FMinRate;
            deadline = std::min(deadline, FStart + FGrace + bought);
        }
        return deadline == std::numeric_limits<qint64>::max() ? -1 : deadline;
    }

    bool Cancelled() const override { return FControl && FControl->Cancelled(); }

    void Received(qint64 bytes, qint64 total) override {
        FReceived += bytes;
        if (total >= 0)
            FBody += bytes;
        if (!FControl || !FControl->OnProgress)
            return;
        if (total >= 0 && FBody == total) {
            ReportWhole(total);
            return;
        }
        const qint64 now = Now();
        if (FLastReport < 0 || now - FLastReport >= ProgressInterval) {
            FLastReport = now;
            FControl->OnProgress(FBody, total);
        }
    }

    // The once-only report of a complete body; Received makes it as the
    // last byte comes, this covers the body with no bytes at all.
    void ReportWhole(qint64 total) {
        if (FWholeReported || !FControl || !FControl->OnProgress)
            return;
        FWholeReported = true;
        FControl->OnProgress(total, total);
    }

    // Throws when the exchange was cancelled or is out of time; otherwise
    // returns the time left (-1 for no limit).
    qint64 Check() const {
        if (Cancelled() || QThread::currentThread()->isInterruptionRequested())
            throw ETransportError(QStringLiteral("Cancelled"), TTransportErrorKind::Cancelled);
        const qint64 deadline = DeadlineMs();
        if (deadline < 0)
            return -1;
        const qint64 left = deadline - Now();
        if (left <= 0)
            throw ETransportError(QStringLiteral("The exchange's deadline passed"),
                                  TTransportErrorKind::DeadlinePassed);
        return left;
    }

    // The next wait slice before `until` (-1 for none) and the deadline.
    qint64 NextSlice(qint64 until) const {
        qint64 slice = Slice;
        const qint64 left = Check();
        if (left >= 0)
            slice = std::min(slice, left);
        if (until >= 0)
            slice = std::min(slice, until - Now());
        return std::max<qint64>(slice, 0);
    }

    qint64 Elapsed() const { return Now() - FStart; }
    qint64 ReceivedBytes() const { return FReceived; }
    TPhase Phase() const { return FPhase; }
    void SetPhase(TPhase phase) { FPhase = phase; }

private:
    const qint64 FStart;
    const qint64 FGrace;
    const qint64 FMinRate;
    const qint64 FMaxMs;
    TExchangeControl* const FControl;
    TPhase FPhase = TPhase::Lock;
    qint64 FReceived = 0; // every byte of the reply, length prefix included
    qint64 FBody = 0;
    qint64 FLastReport = -1;
    bool FWholeReported = false;
};

// FExchangeLock taken in slices, so the wait for another thread's exchange
// is cancellable and counts against this exchange's deadline.
class TExchangeLock {
public:
    TExchangeLock(QMutex& mutex, const TExchangeBudget& budget) {
        while (!mutex.tryLock(int(budget.NextSlice(-1)))) {
        }
        FMutex = &mutex;
    }
    ~TExchangeLock() { FMutex->unlock(); }
    TExchangeLock(const TExchangeLock&) = delete;
    TExchangeLock& operator=(const TExchangeLock&) = delete;

private:
    QMutex* FMutex = nullptr;
};

[[noreturn]] void ConnectFailed(const QString& why) {
    throw ETransportError(why, TTransportErrorKind::ConnectFailed);
}

QString TimeoutText(int timeout) {
    return QStringLiteral("no connection within the time-out (%1 ms)").arg(timeout);
}

// The addresses of `name`. A literal address needs no lookup; a name is
// looked up on a thread of its own, because the resolver blocks and cannot be
// interrupted: an abandoned exchange stops waiting and the lookup ends alone.
QList<QHostAddress> Resolve(const QString& name, qint64 until, int timeout,
                            const TExchangeBudget& budget) {
    QHostAddress literal;
    if (literal.setAddress(name))
        return {literal};
    auto lookup = std::make_shared<std::promise<QHostInfo>>();
    std::future<QHostInfo> done = lookup->get_future();
    std::thread([lookup, name] { lookup->set_value(QHostInfo::fromName(name)); }).detach();
    for (;;) {
        const qint64 slice = budget.NextSlice(until);
        if (done.wait_for(std::chrono::milliseconds(slice)) == std::future_status::ready)
            break;
        if (Now() >= until)
            ConnectFailed(TimeoutText(timeout));
    }
    const QHostInfo info = done.get();
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        ConnectFailed(QStringLiteral("host not found"));
    return info.addresses();
}

#ifdef Q_OS_UNIX

QString ErrnoText(int error) {
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("connection refused");
    case ENETUNREACH:
        return QStringLiteral("network unreachable");
    case EHOSTUNREACH:
        return QStringLiteral("host unreachable");
    case ETIMEDOUT:
        return QStringLiteral("connection timed out");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Owns a descriptor until it is handed on.
struct TDescriptor {
    int Fd = -1;
    ~TDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Release() { return std::exchange(Fd, -1); }
};

// A non-blocking connect polled in slices: QAbstractSocket's own wait gives
// up the attempt when it times out, so it cannot be woken to look at a cancel
// and then go on. Returns the connected descriptor, or -1 with `error` set
// (empty when the time ran out).
int ConnectTo(const QHostAddress& address, quint16 port, qint64 until,
              const TExchangeBudget& budget, QString& error) {
    error.clear();
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof(bytes));
        if (!address.scopeId().isEmpty()) {
            bool numeric = false;
            const uint scope = address.scopeId().toUInt(&numeric);
            in6->sin6_scope_id =
                numeric ? scope : ::if_nametoindex(address.scopeId().toLocal8Bit().constData());
        }
        length = sizeof(sockaddr_in6);
    } else {
        error = QStringLiteral("unsupported address");
        return -1;
    }
    TDescriptor fd{::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (fd.Fd < 0) {
        error = ErrnoText(errno);
        return -1;
    }
    if (::connect(fd.Fd, reinterpret_cast<sockaddr*>(&storage), length) == 0)
        return fd.Release();
    if (errno != EINPROGRESS) {
        error = ErrnoText(errno);
        return -1;
    }
    for (;;) {
        if (Now() >= until)
            return -1;
        pollfd p{fd.Fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, int(budget.NextSlice(until)));
        if (n < 0 && errno != EINTR) {
            error = ErrnoText(errno);
            return -1;
        }
        if (n <= 0)
            continue;
        int soError = 0;
        socklen_t soLength = sizeof(soError);
        if (::getsockopt(fd.Fd, SOL_SOCKET, SO_ERROR, &soError, &soLength) != 0)
            soError = errno;
        if (soError != 0) {
            error = ErrnoText(soError);
            return -1;
        }
        return fd.Release();
    }
}

void Connect(QTcpSocket& socket, const TRZMCEndpoint& to, int timeout,
             const TExchangeBudget& budget) {
    const qint64 until = Now() + std::max(timeout, 0);
    const QList<QHostAddress> addresses = Resolve(to.ServerName, until, timeout, budget);
    QString error;
    // Each address in turn within the one time-out, as a name with an IPv6
    // and an IPv4 address may listen on only one of them.
    for (const QHostAddress& address : addresses) {
        if (Now() >= until) {
            error.clear();
            break;
        }
        const int fd = ConnectTo(address, quint16(to.ServerPort), until, budget, error);
        if (fd < 0)
            continue;
        if (!socket.setSocketDescriptor(fd, QAbstractSocket::ConnectedState)) {
            ::close(fd);
            ConnectFailed(socket.errorString());
        }
        return;
    }
    ConnectFailed(error.isEmpty() ? TimeoutText(timeout) : error);
}

#else

void Connect(QTcpSocket& socket, const TRZMCEndpoint& to, int timeout, const TExchangeBudget&) {
    socket.connectToHost(to.ServerName, quint16(to.ServerPort));
    if (!socket.waitForConnected(timeout))
        ConnectFailed(socket.error() == QAbstractSocket::SocketTimeoutError ? TimeoutText(timeout)
                                                                            : socket.errorString());
}

#endif

// One request and one reply on a connection of its own; the socket belongs
// to the calling thread and is gone when the exchange is.
QByteArray Exchange(const TRZMCEndpoint& to, QByteArrayView request, int timeout, qint64 maxReply,
                    TExchangeBudget& budget) {
    if (to.ServerPort <= 0 || to.ServerPort > 65535)
        ConnectFailed(QStringLiteral("no server port"));
    QTcpSocket socket;
    budget.SetPhase(TExchangeBudget::TPhase::Connect);
    Connect(socket, to, timeout, budget);
    const TWaitLimits limits{timeout, -1, &budget};
    budget.SetPhase(TExchangeBudget::TPhase::Send);
    RZMCFraming::WriteMessage(socket, request, limits);
    budget.SetPhase(TExchangeBudget::TPhase::Receive);
    QByteArray reply = RZMCFraming::ReadMessage(socket, maxReply, limits);
    budget.ReportWhole(reply.size());
    socket.disconnectFromHost();
    return reply;
}

// Why a transport error ended the exchange, in the outcome's terms.
void Classify(const ETransportError& e, const TExchangeBudget& budget, int timeout,
              TSendOutcome& out) {
    switch (e.Kind()) {
    case TTransportErrorKind::ConnectFailed:
        out.Failure = TSendFailure::NoConnection;
        out.Detail = e.Message();
        return;
    case TTransportErrorKind::Cancelled:
        out.Failure = TSendFailure::Cancelled;
        return;
    case TTransportErrorKind::DeadlinePassed:
        out.Failure = TSendFailure::TooSlow;
        out.Detail = QStringLiteral("deadline passed after %1 ms (%2 bytes received)")
                         .arg(budget.Elapsed())
                         .arg(budget.ReceivedBytes());
        return;
    case TTransportErrorKind::TooLarge:
        out.Failure = TSendFailure::TooLarge;
        out.Detail = e.Message();
        return;
    case TTransportErrorKind::Timeout:
        out.Failure = TSendFailure::NoReply;
        out.Detail =
            budget.Phase() == TExchangeBudget::TPhase::Send
                ? QStringLiteral("request not taken within the time-out (%1 ms)").arg(timeout)
                : QStringLiteral("no reply within the time-out (%1 ms)").arg(timeout);
        return;
    case TTransportErrorKind::Closed:
    case TTransportErrorKind::WriteFailed:
        out.Failure = TSendFailure::NoReply;
        out.Detail = budget.Phase() == TExchangeBudget::TPhase::Send
                         ? QStringLiteral("connection closed while sending the request")
                         : QStringLiteral("connection closed before the whole reply arrived");
        return;
    }
    out.Failure = TSendFailure::NoReply;
    out.Detail = e.Message();
}

void Fail(TSendOutcome& out, TSendFailure failure, const QString& detail) {
    out.Failure = failure;
    out.Detail = detail;
}

} // namespace

QString TSendOutcome::Describe(const TRZMCEndpoint& to) const {
    QString cause;
    switch (Failure) {
    case TSendFailure::None:
        cause = QStringLiteral("accepted");
        break;
    case TSendFailure::NoConnection:
        cause = Detail.isEmpty() ? QStringLiteral("no connection") : Detail;
        break;
    case TSendFailure::NoReply:
        cause = Detail.isEmpty() ? QStringLiteral("no reply") : Detail;
        break;
    case TSendFailure::TooSlow:
        cause = QStringLiteral("reply too slow");
        if (!Detail.isEmpty())
            cause += QStringLiteral(", ") + Detail;
        break;
    case TSendFailure::Cancelled:
        cause = QStringLiteral("cancelled");
        break;
    case TSendFailure::Malformed:
        cause = QStringLiteral("malformed reply");
        if (!Detail.isEmpty())
            cause += QStringLiteral(" (%1)").arg(Detail);
        break;
    case TSendFailure::TooLarge:
        cause = QStringLiteral("reply too large");
        if (!Detail.isEmpty())
            cause += QStringLiteral(" (%1)").arg(Detail);
        break;
    case TSendFailure::Result:
        cause = Message.isEmpty() ? QStringLiteral("result %1").arg(Result)
                                  : QStringLiteral("result %1: %2").arg(Result).arg(Message);
        break;
    }
    return QStringLiteral("server %1 port %2: %3").arg(to.ServerName).arg(to.ServerPort).arg(cause);
}

bool TRZMCBase::SendXml(const TRZMCXml& AData, TRZMCXml& AReturnData) {
    return SendXml(Endpoint(), AData, AReturnData, nullptr, nullptr);
}

bool TRZMCBase::SendXml(const TRZMCEndpoint& to, const TRZMCXml& AData, TRZMCXml& AReturnData) {
    return SendXml(to, AData, AReturnData, nullptr, nullptr);
}

bool TRZMCBase::SendXml(const TRZMCEndpoint& to, const TRZMCXml& AData, TRZMCXml& AReturnData,
                        TSendOutcome* outcome, TExchangeControl* control) {
    const auto read = [](QByteArrayView xml) {
        TRZMCXml reply;
        reply.LoadFromBytes(xml);
        TRZMCReplyHead head;
        head.HasRoot = reply.XmlRoot() != nullptr;
        const TXMLNode* action = reply.ActionNode();
        head.HasAction = action != nullptr;
        if (action) {
            head.ID = reply.GetItemAsString(action, u"ID");
            head.Result = reply.GetItemAsInteger(action, u"Result");
            head.Message = reply.GetItemAsString(action, u"Message");
        }
        return head;
    };
    // A snapshot reply is tens of megabytes: the checked copy is dropped
    // first and the caller's message is loaded from the same bytes, which
    // gives the same tree as a round trip through its text at half the
    // peak memory. The bytes loaded once, so they load again.
    return Transact(to, AData, outcome, control, read,
                    [&AReturnData](const QByteArray& xml) { AReturnData.LoadFromBytes(xml); });
}

bool TRZMCBase::SendXml(const TRZMCEndpoint& to, const TRZMCXml& AData, const TReplyReader& read,
                        TSendOutcome* outcome, TExchangeControl* control) {
    return Transact(to, AData, outcome, control, read, nullptr);
}

bool TRZMCBase::Transact(const TRZMCEndpoint& to, const TRZMCXml& AData, TSendOutcome* outcome,
                         TExchangeControl* control, const TReplyReader& read,
                         const std::function<void(const QByteArray& xml)>& keep) {
    const qint64 start = Now();
    TSendOutcome local;
    TSendOutcome& out = outcome ? *outcome : local;
    out = TSendOutcome();
    const int timeout = Timeout();
    const TRZMCLimits limits = Limits();
    TExchangeBudget budget(start, limits, timeout, control);
    try {
        QByteArray xml;
        {
            const QByteArray request = Gzip::Compress(AData.SaveToBytes());
            QByteArray answer;
            {
                // Only the connection itself is serialised; compressing and
                // parsing run alongside another thread's exchange.
                TExchangeLock exchange(FExchangeLock, budget);
                answer = Exchange(to, request, timeout, limits.MaxMessageSize, budget);
            }
            // A caller who gave up does not wait for the inflating either.
            if (budget.Cancelled()) {
                out.Failure = TSendFailure::Cancelled;
                return false;
            }
            try {
                xml = Gzip::Decompress(answer, limits.MaxInflatedSize);
            } catch (const EGzipError& e) {
                Fail(out,
                     e.Kind() == TParseErrorKind::TooLarge ? TSendFailure::TooLarge
                                                           : TSendFailure::Malformed,
                     e.Message());
                return false;
            }
        }
        if (budget.Cancelled()) {
            out.Failure = TSendFailure::Cancelled;
            return false;
        }
        TRZMCReplyHead head;
        try {
            head = read(xml);
        } catch (const EParseError& e) {
            // Cut at the depth limit: not the document that was sent.
            Fail(out, TSendFailure::Malformed, e.Message());
            return false;
        }
        if (!head.HasRoot) {
            Fail(out, TSendFailure::Malformed, QStringLiteral("no envelope"));
            return false;
        }
        if (!head.HasAction) {
            Fail(out, TSendFailure::Malformed, QStringLiteral("no Action group"));
            return false;
        }
        if (head.ID != u"REPLY") {
            Fail(out, TSendFailure::Malformed, QStringLiteral("not a REPLY"));
            return false;
        }
        out.Result = head.Result;
        out.Message = head.Message;
        if (keep)
            keep(xml);
        if (out.Result != 1)
            out.Failure = TSendFailure::Result;
        return out.Result == 1;
    } catch (const ETransportError& e) {
        Classify(e, budget, timeout, out);
    } catch (const std::bad_alloc&) {
        Fail(out, TSendFailure::TooLarge, QStringLiteral("out of memory"));
    } catch (const std::exception& e) {
        Fail(out, TSendFailure::NoReply, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
