#pragma once

#include <QDate>
#include <QString>

// The desk's activity log: one time-stamped line per notable event,
// appended to the file named after the day the desk started. The file is
// opened and closed for every line; any error loses the line and nothing
// else, so logging can never stop the desk.
class TActivityLog {
public:
    TActivityLog() = default;
    explicit TActivityLog(const QString& fileName) : FFileName(fileName) {}

    // "<folder>/yyyymmdd.log".
    static QString FileNameFor(const QString& logFolder, const QDate& day);
    // "yyyy/mm/dd hh:nn:ss.zzz: " + message + CR LF, in the 8-bit code page.
    static QByteArray FormatLine(const QDateTime& at, const QString& message);

    const QString& FileName() const { return FFileName; }
    void WriteLog(const QString& message) const;

private:
    QString FFileName;
};
