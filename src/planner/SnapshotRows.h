#pragma once

#include "planner/PlannerSql.h"

#include <QHash>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class TRZMCXml;
class TXMLNode;

namespace SnapshotTables {
struct TEntityTable;
}

// The store's rows written back as snapshot elements, through the snapshot
// builders. The whole export and the segmented reply (which renders runs of
// rows on their own) share these, so both write the same bytes.
namespace SnapshotRows {

// Inclusive range of keys ("id", or "row_id" for tables without an ID).
struct TKeyRange {
    qint64 First = 0;
    qint64 Last = 0;
};

// The "REPLY" to "SENDTOURNAMENTINFO" without its content: the envelope
// and an empty Result > Tournament group, returned in `tournament`.
std::unique_ptr<TRZMCXml> NewSnapshotDocument(TXMLNode*& tournament);

// "Settings" under `tournament`.
void WriteSettings(QSqlDatabase& db, TRZMCXml& x, TXMLNode* tournament);

// The rows of one entity table in key order, with their sets, one at a time.
// Must be used inside a read transaction when several readers are to agree.
class TEntityReader {
public:
    TEntityReader(QSqlDatabase& db, const SnapshotTables::TEntityTable& e,
                  std::optional<TKeyRange> keys = std::nullopt);
    ~TEntityReader();
    TEntityReader(const TEntityReader&) = delete;
    TEntityReader& operator=(const TEntityReader&) = delete;

    // Moves to the next row; false past the last.
    bool Next();
    qint64 Key() const { return FKey; }
    // The current row as a new child of its group under `tournament`.
    TXMLNode* Write(TRZMCXml& x, TXMLNode* tournament);

private:
    class TSetCursor;

    const SnapshotTables::TEntityTable& FTable;
    QSqlQuery FQuery;
    std::vector<QVariant> FValues;
    qint64 FKey = 0;
    std::unique_ptr<TSetCursor> FSets;
};

// The courts' current rubbers: "SubMatchID" for each court in `courts` (by
// ID) whose ID lies in `keys` (all when not given).
void WriteCourtRubbers(QSqlDatabase& db, TRZMCXml& x, const QHash<int, TXMLNode*>& courts,
                       std::optional<TKeyRange> keys = std::nullopt);

} // namespace SnapshotRows
