#pragma once

#include "core/DateTime.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <memory>

class TPlannerStore;

// One of the board's data views and what it was asked for.
struct TBoardQuery {
    enum class TView { Courts, Today, Match };
    TView View = TView::Courts;
    // Courts: the location whose courts to show; 0 shows every court.
    int Location = 0;
    // Today: the day asked for; null takes the planner's own date, or the
    // tournament day with matches nearest to it.
    QDate Date;
    // Match: the team match's ID.
    int Match = 0;
};

// A view as JSON, and the revision of the store it shows.
struct TBoardReply {
    qint64 Revision = 0;
    // Names the view and its parameters ("courts-2", "today-2026-12-13",
    // "match-7"): letters, digits and dashes only, so it goes into an ETag as
    // it is.
    QString Key;
    // Empty when there is nothing to show: a team match that does not exist.
    QByteArray Json;
    // The same as one gzip member, when it was asked for.
    QByteArray Gzip;
};

// Builds what the board shows from the planner's store, and nothing more: the
// names, clubs, countries, scores, courts and times a scoreboard shows. No
// query here reads notes, fees, payments, officials, member IDs or the
// tournament code, so no reply can carry them.
//
// Each view is read in one read transaction with a handful of queries (the
// league's names, which only an import changes, are read once: see
// TBoardLeague) and kept with the revision it shows: the many boards polling the same view
// cost one build per change. While desks save results several times a
// second, a view is built again at most every `rebuildMs` (on the planner's
// monotonic clock); until then the boards get the view as it was, whose
// revision and ETag say which it is.
class TBoardData {
public:
    // Views kept at once; beyond it the cache starts over.
    static constexpr int MaxCached = 64;
    // zlib's fastest: a view is compressed once and sent to every board.
    static constexpr int GzipLevel = 1;

    // Reads through `store`, which stays the caller's and belongs to the
    // caller's thread like this object.
    explicit TBoardData(TPlannerStore& store, int rebuildMs = 0);
    ~TBoardData();
    TBoardData(const TBoardData&) = delete;
    TBoardData& operator=(const TBoardData&) = delete;

    qint64 Revision();
    // The key `query` has when `today` is the planner's date.
    static QString KeyOf(const TBoardQuery& query, TDateTime today);

    // The view as of `revision`, the store's as the caller just read it,
    // or as of an earlier one within the rebuild interval: kept, or built
    // and kept; compressed too when `gzip`. Throws EPlannerError when the
    // store fails.
    TBoardReply Get(const TBoardQuery& query, TDateTime today, qint64 revision, bool gzip = false);
    // Built from the store, never from the cache of views.
    TBoardReply Build(const TBoardQuery& query, TDateTime today);

private:
    class TReader;

    struct TKept {
        qint64 Revision = 0;
        qint64 BuiltMs = 0;
        QByteArray Json;
        QByteArray Gzip;
    };

    TPlannerStore& FStore;
    const int FRebuildMs;
    std::unique_ptr<TReader> FReader;
    std::unique_ptr<QSqlQuery> FRevisionQuery;
    QHash<QString, TKept> FCache;
};
