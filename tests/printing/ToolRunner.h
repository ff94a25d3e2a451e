/*
 * Helpers that run outside programs from tests. HaveTool looks a program up on the search path.
 * RunTool starts it, writes any input to its standard input, closes that channel and waits, then
 * returns the exit code and the UTF-8 decoded output.
 */
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Reading exports back with the tools a user would open them with.
struct TToolResult {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

inline bool HaveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

inline TToolResult RunTool(const QString& program, const QStringList& args,
                           const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    TToolResult r;
    if (!p.waitForStarted(10000)) {
        r.Err = p.errorString();
        return r;
    }
    if (!input.isEmpty())
        p.write(input);
    // Standard input is closed even when there is no input, so a program that reads it sees end of
    // file instead of waiting.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // A crashed program reports -1 here, whatever exitCode holds.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
