#pragma once

#include "planner/PlannerSql.h"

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
    // The revision the update committed; 0 when it changed nothing.
    qint64 Revision = 0;
    int Total() const { return Matches + PlayerMatches + Courts; }
};

// One connection to the planner's database: an SQLite file, or a PostgreSQL
// database that several planner processes may serve at once. A connection
// belongs to the thread that opened it: every server thread opens its own
// store on the same database. Writers are serialised (within the process by
// a lock, across processes and connections by the database: SQLite's write
// lock, PostgreSQL's lock on the revision row, which every write transaction
// takes first), so revisions follow the order of the commits without gaps.
// Readers see one committed state and never wait for a writer.
class TPlannerStore {
public:
    // Revisions whose changed rows stay on record (see ChangedRows).
    static constexpr qint64 KeptChangeRevisions = 1024;

    // Opens the database, creating an SQLite file when missing, and brings
    // its schema up to date. Throws EPlannerError.
    explicit TPlannerStore(const PlannerSql::TStoreAddress& address);
    ~TPlannerStore();
    TPlannerStore(const TPlannerStore&) = delete;
    TPlannerStore& operator=(const TPlannerStore&) = delete;

    const PlannerSql::TStoreAddress& Address() const { return FAddress; }
    PlannerSql::TEngine Engine() const { return FAddress.Engine(); }

    // False once the connection to the database is lost (a PostgreSQL
    // server that restarted): the store is then of no further use, and a
    // new one connects again.
    bool IsConnected();

    // No settings and no matches: nothing was ever imported or filled with the demo league.
    bool IsEmpty();
    // Setting 1000, empty when there is none.
    QString TournamentCode();
    // Grows by one with every committed change, whichever process made it;
    // snapshots are cached by it.
    qint64 Revision();

    // Replaces the whole tournament with the snapshot under the document's
    // Result > Tournament. All or nothing: a document that cannot be stored
    // completely (unknown references, values outside ValueBounds) raises
    // EPlannerRefusal naming what is wrong, and changes nothing. A conflict
    // with another connection is retried (PlannerSql::Retrying).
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
    // The first statement of every write transaction; returns the new revision.
    qint64 BumpRevision();

    PlannerSql::TStoreAddress FAddress;
    QString FConnection;
    QSqlDatabase FDb;
};
