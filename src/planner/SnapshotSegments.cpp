#include "planner/SnapshotSegments.h"

#include "messaging/RZMCXml.h"
#include "planner/PlannerError.h"
#include "planner/PlannerSql.h"
#include "planner/PlannerStore.h"
#include "planner/SnapshotRows.h"
#include "planner/SnapshotTables.h"

#include <algorithm>
#include <climits>
#include <map>

using namespace PlannerSql;
using namespace SnapshotRows;
using namespace SnapshotTables;

namespace {

// An element no snapshot holds; the compact writer puts an empty one as
// "<NAME />". Element text and attribute values are escaped, so the tag
// cannot occur anywhere else in the text.
const QString kBreakName = QStringLiteral("ORVANESEGMENTBREAK");
const QByteArray kBreakTag = QByteArrayLiteral("<ORVANESEGMENTBREAK />");

bool IsCourts(const TEntityTable& e) {
    return e.Table == u"courts";
}

// What lies between the first break and the last one.
QByteArray BetweenBreaks(const QByteArray& text) {
    const qsizetype first = text.indexOf(kBreakTag);
    const qsizetype last = text.lastIndexOf(kBreakTag);
    if (first < 0 || last <= first)
        throw EPlannerError(QStringLiteral("A run of the snapshot was written without its bounds"));
    const qsizetype start = first + kBreakTag.size();
    return text.mid(start, last - start);
}

// Writes rows from `rows`, which stands on the first of them, until `limit`
// rows are written or the rows end; `more` tells which. Returns the text of
// the rows as it stands inside their group in the whole export.
QByteArray RenderRun(QSqlDatabase& db, const TEntityTable& e, TEntityReader& rows, int limit,
                     bool& more, qint64& firstKey, qint64& lastKey, int& count) {
    TRZMCXml x;
    // The builders look the group up under the node they are given, so
    // the document node stands in for the tournament.
    TXMLNode* top = x.XmlRoot();
    TXMLNode* group = x.AddGroup(top, e.Group);
    group->Nodes().Add(kBreakName);
    QHash<int, TXMLNode*> courts;
    firstKey = rows.Key();
    count = 0;
    do {
        TXMLNode* n = rows.Write(x, top);
        if (IsCourts(e))
            courts.insert(int(rows.Key()), n);
        lastKey = rows.Key();
        ++count;
        more = rows.Next();
    } while (more && count < limit);
    if (IsCourts(e))
        WriteCourtRubbers(db, x, courts, TKeyRange{firstKey, lastKey});
    group->Nodes().Add(kBreakName);
    return BetweenBreaks(x.SaveToBytes());
}

} // namespace

TSnapshotSegments::TSnapshotSegments(int level, int rowsPerRun)
    : FLevel(level), FRowsPerRun(std::max(1, rowsPerRun)) {}

void TSnapshotSegments::Clear() {
    FRuns.clear();
    FPieces.clear();
    FTableRuns.clear();
    FRevision = -1;
    FReply.clear();
    FLastPatched = 0;
}

void TSnapshotSegments::Rebuild(TPlannerStore& store) {
    Clear();
    try {
        QSqlDatabase& db = store.Database();
        const std::vector<TEntityTable>& entities = Entities();
        TTransaction transaction(db, TTransaction::TMode::Read);
        const qint64 revision = store.Revision();

        // The document without the rows of its entity groups: a break where
        // they go. Its text is cut there into the pieces around the runs.
        TXMLNode* tournament = nullptr;
        std::unique_ptr<TRZMCXml> frame = NewSnapshotDocument(tournament);
        WriteSettings(db, *frame, tournament);

        std::vector<std::vector<TRun>> runs(entities.size());
        std::vector<std::vector<TDeflatedPiece>> pieces(entities.size());
        for (size_t t = 0; t < entities.size(); ++t) {
            const TEntityTable& e = entities[t];
            TEntityReader rows(db, e);
            bool more = rows.Next();
            if (!more)
                continue; // no rows, no group
            frame->AddGroup(tournament, e.Group)->Nodes().Add(kBreakName);
            while (more) {
                TRun run;
                run.Table = int(t);
                const QByteArray text =
                    RenderRun(db, e, rows, FRowsPerRun, more, run.FirstKey, run.LastKey, run.Rows);
                runs[t].push_back(run);
                pieces[t].push_back(GzipPieces::Deflate(text, FLevel));
            }
        }

        const QByteArray frameText = frame->SaveToBytes();
        frame.reset();
        transaction.Commit();

        FTableRuns.assign(entities.size(), {0, 0});
        qsizetype from = 0;
        auto addFrameText = [&](qsizetype to) {
            FRuns.push_back(TRun{});
            FPieces.push_back(GzipPieces::Deflate(
                QByteArrayView(frameText.constData() + from, to - from), FLevel));
        };
        for (size_t t = 0; t < entities.size(); ++t) {
            if (runs[t].empty())
                continue;
            const qsizetype at = frameText.indexOf(kBreakTag, from);
            if (at < 0)
                throw EPlannerError(QStringLiteral("The snapshot's frame lost a group"));
            addFrameText(at);
            from = at + kBreakTag.size();
            FTableRuns[t] = {FRuns.size(), FRuns.size() + runs[t].size()};
            for (size_t i = 0; i < runs[t].size(); ++i) {
                FRuns.push_back(runs[t][i]);
                FPieces.push_back(std::move(pieces[t][i]));
            }
        }
        if (frameText.indexOf(kBreakTag, from) >= 0)
            throw EPlannerError(QStringLiteral("The snapshot's frame has a group too many"));
        addFrameText(frameText.size());
        FReply = GzipPieces::Member(FPieces);
        FRevision = revision;
    } catch (...) {
        Clear();
        throw;
    }
}

bool TSnapshotSegments::Patch(TPlannerStore& store) {
    if (FRevision < 0)
        return false;
    try {
        QSqlDatabase& db = store.Database();
        const std::vector<TEntityTable>& entities = Entities();
        TTransaction transaction(db, TTransaction::TMode::Read);
        const qint64 revision = store.Revision();
        if (revision == FRevision) {
            FLastPatched = 0;
            return true;
        }
        const std::optional<TChangedRows> changed = store.ChangedRows(FRevision, revision);
        if (!changed)
            return false;

        // The runs holding a changed row, in order.
        std::vector<size_t> touched;
        for (auto it = changed->cbegin(); it != changed->cend(); ++it) {
            const auto table =
                std::find_if(entities.begin(), entities.end(),
                             [&](const TEntityTable& e) { return e.Table == it.key(); });
            if (table == entities.end())
                return false;
            const auto [begin, end] = FTableRuns[size_t(table - entities.begin())];
            for (const qint64 key : it.value()) {
                const auto after = std::upper_bound(
                    FRuns.begin() + qsizetype(begin), FRuns.begin() + qsizetype(end), key,
                    [](qint64 k, const TRun& run) { return k < run.FirstKey; });
                if (after == FRuns.begin() + qsizetype(begin) || key > (after - 1)->LastKey)
                    return false; // a row no run holds: the rows are not what they were
                touched.push_back(size_t(after - 1 - FRuns.begin()));
            }
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

        std::vector<TDeflatedPiece> fresh;
        fresh.reserve(touched.size());
        for (const size_t index : touched) {
            const TRun& run = FRuns[index];
            const TEntityTable& e = entities[size_t(run.Table)];
            TEntityReader rows(db, e, TKeyRange{run.FirstKey, run.LastKey});
            if (!rows.Next())
                return false;
            TRun now = run;
            bool more = false;
            const QByteArray text =
                RenderRun(db, e, rows, INT_MAX, more, now.FirstKey, now.LastKey, now.Rows);
            if (now.FirstKey != run.FirstKey || now.LastKey != run.LastKey || now.Rows != run.Rows)
                return false;
            fresh.push_back(GzipPieces::Deflate(text, FLevel));
        }
        transaction.Commit();

        for (size_t i = 0; i < touched.size(); ++i)
            FPieces[touched[i]] = std::move(fresh[i]);
        FReply = GzipPieces::Member(FPieces);
        FRevision = revision;
        FLastPatched = int(touched.size());
        return true;
    } catch (...) {
        // Pieces may have been replaced without the reply: start over.
        Clear();
        throw;
    }
}
