#pragma once

#include "sync/UpdateMessage.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <vector>

// The durable half of the sender's queues: one SQLite row per queued change
// with the server and tournament code it belongs to (never the password).
// A row is written before Save returns and deleted only once the server has
// accepted it; a row the server refused stays, marked with the server's
// message. Survives crashes and power cuts (WAL, full sync).
//
// A TOutbox is one connection and belongs to the thread that opened it; the
// main thread and the sender thread each open their own on the same file.
// Every method throws EKestroError when the database fails.
class TOutbox {
public:
    // Milliseconds a writer waits for the other connection's write to end.
    static constexpr int BusyTimeoutMs = 5000;

    // Opens (creating when missing) the file and its table.
    explicit TOutbox(const QString& fileName);
    ~TOutbox();
    TOutbox(const TOutbox&) = delete;
    TOutbox& operator=(const TOutbox&) = delete;

    const QString& FileName() const { return FFileName; }

    // Writes the entries in one transaction and gives each its row number
    // (Seq), in order. On failure nothing is written and no Seq is set.
    void Add(std::vector<TUpdateEntry*>& entries);

    // A row waiting for delivery.
    struct TPending {
        TUpdateEntry Entry;
        // Set when the stored values cannot be read: the row is then to be
        // set aside (MarkRejected) rather than delivered.
        QString Unreadable;
    };
    // Every row not refused, in the order written (Key left 0).
    std::vector<TPending> Pending();

    // Deletes the rows in one transaction (Seq 0 is skipped).
    void Delete(const std::vector<qint64>& seqs);
    // Sets a row aside as refused, with the reason.
    void MarkRejected(qint64 seq, const QString& message);
    // Makes a refused row wait for delivery again. False when no refused
    // row has this number.
    bool Unreject(qint64 seq);

    int PendingCount();
    int RejectedCount();

    // A refused row, for whoever looks into what was set aside.
    struct TRejected {
        qint64 Seq = 0;
        TUpdateKind Kind = TUpdateKind::Match;
        int ObjectID = 0;
        QString Server;
        QString TournamentCode;
        QString Message;
        QByteArray Values;
        QDateTime SavedAt;
    };
    std::vector<TRejected> Rejected();

    // For tests: the next `count` writes of this kind, on any connection,
    // fail as a full disk would (EKestroError, nothing written).
    enum class TFault { Delete, MarkRejected };
    static void InjectFaults(TFault fault, int count);

private:
    void Exec(const QString& sql);

    QString FFileName;
    QString FConnection;
    QSqlDatabase FDb;
};
