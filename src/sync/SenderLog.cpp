/*
 * Formats sender-log lines with a time stamp, encodes them in Windows-1252, and either writes them
 * to the file at once or holds them while a batch is open. Nested BeginBatch calls count up, and
 * only the outermost EndBatch writes what was held.
 */
#include "sync/SenderLog.h"

#include "core/Clock.h"
#include "core/Cp1252.h"

#include <QFile>

#include <limits>

QByteArray TSenderLog::FormatLine(const QString& message) {
    QString line;
    // With the system clock, a cached per-second text is used; any other clock is formatted in
    // full each time.
    const TClock& clock = TClock::Instance();
    if (clock.IsSystem()) {
        // A load can log thousands of lines within a second: the local date
        // and time to the second are worked out once for all of them.
        struct TSecond {
            qint64 Second = std::numeric_limits<qint64>::min();
            QString Text;
        };
        // thread_local keeps one cache per thread.
        thread_local TSecond last;
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        // This rounds down even before the epoch: ms = -1 gives (-1 - 999) / 1000 = -1 and milli
        // 999. ms = 1234567 gives second 1234 and milli 567, written as the digits 5, 6, 7.
        const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
        if (second != last.Second) {
            last.Second = second;
            last.Text = QDateTime::fromMSecsSinceEpoch(second * 1000)
                            .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss."));
        }
        const int milli = int(ms - second * 1000);
        line = last.Text;
        line += QChar(u'0' + milli / 100);
        line += QChar(u'0' + milli / 10 % 10);
        line += QChar(u'0' + milli % 10);
    } else {
        line = clock.CurrentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
    }
    if (!message.isEmpty())
        line += QStringLiteral(": ") + message;
    line += QStringLiteral("\r\n");
    QByteArray bytes;
    // If the whole line fails to encode, each UTF-16 unit is tried alone and any unit that fails
    // becomes "?", so the rest of the line survives.
    if (!EncodeCp1252(line, bytes)) {
        bytes.clear();
        for (const QChar c : line) {
            QByteArray one;
            bytes += EncodeCp1252(QStringView(&c, 1), one) ? one : QByteArray("?");
        }
    }
    return bytes;
}

void TSenderLog::Log(const QString& message) {
    const QByteArray line = FormatLine(message);
    if (FBatch > 0)
        FPending += line;
    else
        Append(line);
}

void TSenderLog::EndBatch() {
    // An EndBatch without a BeginBatch does nothing, and inner ends only count down.
    if (FBatch == 0 || --FBatch > 0)
        return;
    if (!FPending.isEmpty())
        Append(FPending);
    FPending.clear();
}

// A failed open drops the bytes without a report.
void TSenderLog::Append(const QByteArray& bytes) {
    if (FFileName.isEmpty())
        return;
    QFile file(FFileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}
