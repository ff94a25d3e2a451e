#pragma once

#include <QByteArray>
#include <QString>

// The sender log: one time-stamped line per object handed to the sender
// ("Saved match 12"). The file is opened and closed per line so another
// program may read or remove it at any time; every error is ignored and
// the line lost. Used on the main thread only.
class TSenderLog {
public:
    explicit TSenderLog(QString fileName) : FFileName(std::move(fileName)) {}

    const QString& FileName() const { return FFileName; }

    // "yyyy/MM/dd hh:mm:ss.zzz: message" (the time stamp alone for an empty
    // message), CR LF, in Windows-1252 ("?" for what it cannot hold).
    void Log(const QString& message);
    // Between these, lines are collected and written with one opening of
    // the file: a snapshot load may hand thousands of rubbers over at once.
    void BeginBatch() { ++FBatch; }
    void EndBatch();

    static QByteArray FormatLine(const QString& message);

private:
    void Append(const QByteArray& bytes);

    QString FFileName;
    int FBatch = 0;
    QByteArray FPending;
};
