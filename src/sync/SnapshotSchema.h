#pragma once

#include <QStringView>

#include <span>

// What the desk reads of a snapshot: the entity groups under Result >
// Tournament and, for each, the items taken from every element and how each
// is read. The reader of the reply's stream and the loader share it, so a
// value is read the one way the loader uses it.

enum class TSnapshotGroup : int {
    Settings,
    Days,
    ScoringFormats,
    LeagueScoringFormats,
    LeagueScoringFormatItems,
    Locations,
    Courts,
    Officials,
    Leagues,
    Events,
    Stages,
    Draws,
    Teams,
    Players,
    TeamPlayers,
    Payments,
    Entries,
    StageEntries,
    Links,
    Matches,
    PlayerMatches,
    Count
};

// How an item's text becomes a value, as TXMLNode's readers make it: Int
// (TextAsInteger, 0 when missing), Bool (TextAsBoolean), Str (Text), Date
// (SubNodeAsDateTime with a time alone allowed), Float (TextAsFloat), and
// Any, kept as text and date for a value whose meaning depends on another.
enum class TSnapshotFieldKind : quint8 { Int, Bool, Str, Date, Float, Any };

struct TSnapshotField {
    QStringView Name;
    TSnapshotFieldKind Kind;
};

struct TSnapshotGroupInfo {
    QStringView Name; // the group's "ID"
    std::span<const TSnapshotField> Fields;
    bool HasSets; // its elements' "Sets" group is read too
};

const TSnapshotGroupInfo& SnapshotGroupInfo(TSnapshotGroup group);

// Items of a set in a "Sets" group; TB is -1 when missing.
namespace SetItem {
enum { T1, T2, TB };
}

// The fields of the team matches and the rubbers, in their schema's order.
namespace MatchField {
enum {
    ID,
    DrawID,
    PlanningID,
    EntryID,
    LinkID,
    DisplayOrder,
    MatchNr,
    Round,
    RoundName,
    PlannedTime,
    ReverseHomeAway,
    CourtID,
    LocationID,
    Winner,
    ScoreSheetPrinted,
    Official1ID,
    Official2ID,
    Duration,
    ScoreStatus,
    Status,
    Note,
    Highlight,
    StartTime,
    Ranking,
    From1,
    From2,
    Team1PenaltyPoints,
    Team2PenaltyPoints,
    Team1PenaltyPointsRubbers,
    Team2PenaltyPointsRubbers,
    ShootOutWinner,
    NoteTimeStamp,
    MatchFormPrinted
};
}

namespace RubberField {
enum {
    ID,
    TeamMatchID,
    Team1Player1ID,
    Team1Player2ID,
    Team2Player1ID,
    Team2Player2ID,
    Winner,
    ScoreStatus,
    Duration,
    Shuttles,
    MatchTypeID,
    MatchTypeNo,
    MatchOrder,
    ScoreSheetPrinted,
    CourtID,
    StartTime,
    Official1ID,
    Official2ID,
    Team1Player3ID,
    Team2Player3ID
};
}
