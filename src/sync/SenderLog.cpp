#include "sync/SenderLog.h"

#include "core/Clock.h"
#include "core/Cp1252.h"

#include <QFile>

QByteArray TSenderLog::FormatLine(const QString& message) {
    QString line =
        TClock::Instance().CurrentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
    if (!message.isEmpty())
        line += QStringLiteral(": ") + message;
    line += QStringLiteral("\r\n");
    QByteArray bytes;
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
    if (FBatch == 0 || --FBatch > 0)
        return;
    if (!FPending.isEmpty())
        Append(FPending);
    FPending.clear();
}

void TSenderLog::Append(const QByteArray& bytes) {
    if (FFileName.isEmpty())
        return;
    QFile file(FFileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}
