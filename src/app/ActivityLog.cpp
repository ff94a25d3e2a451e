/*
 * Builds the day's log file name, turns each message into one time-stamped line in the 8-bit code
 * page, and appends it by opening and closing the file on each call.
 */
#include "app/ActivityLog.h"

#include "core/Clock.h"
#include "core/Cp1252.h"

#include <QDir>
#include <QFile>

QString TActivityLog::FileNameFor(const QString& logFolder, const QDate& day) {
    return QDir(logFolder).filePath(day.toString(QStringLiteral("yyyyMMdd")) +
                                    QStringLiteral(".log"));
}

QByteArray TActivityLog::FormatLine(const QDateTime& at, const QString& message) {
    const QString text = at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")) +
                         QStringLiteral(": ") + message + QStringLiteral("\r\n");
    QByteArray bytes;
    if (EncodeCp1252(text, bytes))
        return bytes;
    // Characters the code page lacks become '?', one byte each.
    bytes.clear();
    // Encoding one character at a time means an unmappable character costs only its own byte; each
    // half of a surrogate pair is tried on its own.
    for (const QChar c : text) {
        QByteArray one;
        bytes += EncodeCp1252(QStringView(&c, 1), one) ? one : QByteArray(1, '?');
    }
    return bytes;
}

void TActivityLog::WriteLog(const QString& message) const {
    if (FFileName.isEmpty())
        return;
    QFile file(FFileName);
    // A file that cannot be opened loses the line silently; Append keeps the day's earlier lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(FormatLine(TClock::Instance().CurrentDateTime(), message));
}
