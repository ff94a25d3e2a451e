#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class TRZMCXml;
class TXMLNode;

// Keys of changed rows by table name.
using TChangedRows = QHash<QString, std::vector<qint64>>;

// What one applied update touched.
struct TUpdateSummary {
    int Matches = 0;
    int PlayerMatches = 0;
    int Courts = 0;
    int Total() const { return Matches + PlayerMatches + Courts; }
};

// One connection to the planner's database file. A connection belongs to the
// thread that opened it: every server thread opens its own store on the same
// file. Writers are serialised (within the process by a lock, across
// processes by SQLite's write lock with a busy time-out), readers see the
// last committed state and never wait for a writer.
class TPlannerStore {
public:
    // Milliseconds a writer waits for another process's write to end.
    static constexpr int BusyTimeoutMs = 10000;
    // Revisions whose changed rows stay on record (see ChangedRows).
    static constexpr qint64 KeptChangeRevisions = 1024;

    // Opens the file, creating it when missing, and brings its schema up to
    // date. Throws EPlannerError.
    explicit TPlannerStore(const QString& fileName);
    ~TPlannerStore();
    TPlannerStore(const TPlannerStore&) = delete;
    TPlannerStore& operator=(const TPlannerStore&) = delete;

    const QString& FileName() const { return FFileName; }

    // No settings and no matches: nothing was ever imported or filled with the demo league.
    bool IsEmpty();
    // Setting 1000, empty when there is none.
    QString TournamentCode();
    // Grows with every committed change; snapshots are cached by it.
    qint64 Revision();

    // Replaces the whole tournament with the snapshot under the document's
    // Result > Tournament. All or nothing: a document that cannot be stored
    // completely (unknown references, values outside ValueBounds) raises
    // EPlannerRefusal naming what is wrong, and changes nothing.
    void Import(const TRZMCXml& document);
    // Writes the stored tournament under `tournament` with the snapshot
    // builders, from one consistent read; returns the revision it shows.
    qint64 Export(TRZMCXml& xml, TXMLNode* tournament);
    // The whole snapshot document: the "REPLY" to "SENDTOURNAMENTINFO".
    std::unique_ptr<TRZMCXml> ExportDocument(qint64* revision = nullptr);

    // Applies the team matches, rubbers and courts of a "SENDUPDATE" in one
    // transaction. An entry naming unknown IDs or carrying values that cannot
    // be stored raises EPlannerRefusal listing every such entry, and nothing
    // of the update is applied. A database that fails raises EPlannerError,
    // and nothing is applied either.
    TUpdateSummary ApplyUpdate(const TRZMCXml& request);
    // The rows that the revisions after `since`, up to `upTo`, changed; call
    // it inside the reader's transaction. Nothing when some revision in
    // between has no record: an import, or a revision older than the last
    // KeptChangeRevisions.
    std::optional<TChangedRows> ChangedRows(qint64 since, qint64 upTo);

    QSqlDatabase& Database() { return FDb; }

private:
    void BumpRevision();

    QString FFileName;
    QString FConnection;
    QSqlDatabase FDb;
};
