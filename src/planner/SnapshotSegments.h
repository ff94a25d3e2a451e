#pragma once

#include "planner/GzipPieces.h"

#include <QByteArray>

#include <utility>
#include <vector>

class TPlannerStore;

// The compressed snapshot reply, kept as pieces so that a change costs only
// the pieces it touches. Every entity group is cut into runs of rows in key
// order, each run rendered on its own with the same builders and writer as
// the whole export; the text around and between the groups makes the other
// pieces. Laid side by side the pieces' texts are byte for byte the stream
// form of the whole export, and the reply is one ordinary gzip member.
//
// Updates only rewrite existing rows (and their sets and courts' rubbers,
// which are written inside their owner's element), so a run always holds the
// same rows: after an update the runs holding the rows the store noted as
// changed are read and compressed again, and nothing else is. Anything else
// (an import, a revision with no record of its rows, a run that no longer
// holds the rows it held) is left to a whole rebuild.
//
// Not thread-safe: one owner thread, with its own store connection.
class TSnapshotSegments {
public:
    static constexpr int DefaultRowsPerRun = 256;

    explicit TSnapshotSegments(int level, int rowsPerRun = DefaultRowsPerRun);

    // Reads the whole tournament in one read transaction. Throws
    // EPlannerError; nothing is held afterwards then.
    void Rebuild(TPlannerStore& store);
    // Catches up with the store's revision by reading again only the runs
    // whose rows changed. False, holding what it held, when that cannot be
    // done safely (see above): the caller rebuilds. Throws EPlannerError on
    // a database error; nothing is held afterwards then.
    bool Patch(TPlannerStore& store);

    // -1 while nothing is held.
    qint64 Revision() const { return FRevision; }
    // The gzip member of the reply as of Revision().
    const QByteArray& Reply() const { return FReply; }
    int Pieces() const { return int(FPieces.size()); }
    // Runs compressed again by the last successful Patch.
    int LastPatched() const { return FLastPatched; }

private:
    // Rows FirstKey..LastKey of one entity table; Table is -1 for the text
    // between runs.
    struct TRun {
        int Table = -1;
        qint64 FirstKey = 0;
        qint64 LastKey = 0;
        int Rows = 0;
    };

    void Clear();

    const int FLevel;
    const int FRowsPerRun;
    std::vector<TRun> FRuns; // one per piece
    std::vector<TDeflatedPiece> FPieces;
    // Per entity table, its runs as [begin, end) in FRuns.
    std::vector<std::pair<size_t, size_t>> FTableRuns;
    qint64 FRevision = -1;
    QByteArray FReply;
    int FLastPatched = 0;
};
