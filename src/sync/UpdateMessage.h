#pragma once

#include "core/DateTime.h"
#include "model/Score.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class TCourt;
class TMatch;
class TPlayer;
class TRZMCXml;
class TSubMatch;

// The values one Save hands to the sender, copied on the main thread while
// the object is at hand. The update message is built from these copies
// alone: the sender never reads a model object, so a refresh may destroy
// every object while its changes are still on their way.

// A team match: what its "Match" group carries.
struct TMatchValues {
    int ID = 0;
    int DrawID = 0;
    int PlanningID = 0;
    TScore Scores;
    int Winner = 0;
    int ScoreStatus = 0;
    int Duration = 0;
    int Highlight = 0;
    QString Note;
    int Status = 0;
    bool ScoreSheetPrinted = false;
    bool ReverseHomeAway = false;
    // Empty when the official or court is not set.
    std::optional<int> Official1ID;
    std::optional<int> Official2ID;
    std::optional<int> CourtID;

    // Written after the items above, each always, so a server that does not
    // know them can pass them over and one that does can tell "none" from
    // "not sent". False for a change stored before the desk copied them: the
    // values below are then unknown (left at their defaults) and not sent.
    bool ExtrasKnown = true;
    int Team1PenaltyPoints = 0;
    int Team2PenaltyPoints = 0;
    int Team1PenaltyPointsRubbers = 0;
    int Team2PenaltyPointsRubbers = 0;
    int ShootOutWinner = 0;
    TDateTime NoteTimeStamp = 0;
    bool MatchFormPrinted = false;

    bool operator==(const TMatchValues&) const = default;
};

// A rubber: what its "PlayerMatch" group carries.
struct TSubMatchValues {
    int ID = 0;
    int TeamMatchID = 0;
    int MatchTypeID = 0;
    int MatchTypeNo = 0;
    // Team1Player1, Team1Player2, Team2Player1, Team2Player2; empty when the slot is.
    std::array<std::optional<int>, 4> PlayerIDs;
    TScore Scores;
    int Winner = 0;
    int MatchOrder = 0;
    int ScoreStatus = 0;
    int Duration = 0;
    std::optional<int> Official1ID;
    std::optional<int> Official2ID;
    std::optional<int> CourtID;

    // As for team matches: sent after the items above when known.
    bool ExtrasKnown = true;
    TDateTime StartTime = 0;
    // The third player of each side (triples); empty when the slot is.
    std::optional<int> Team1Player3ID;
    std::optional<int> Team2Player3ID;

    bool operator==(const TSubMatchValues&) const = default;
};

// A player or team. The update message has no group for players: a queued
// player travels in its batch and leaves the queue with it, and nothing of
// it reaches the server.
struct TPlayerValues {
    int ID = 0;

    bool operator==(const TPlayerValues&) const = default;
};

// A court: what its "Court" group carries.
struct TCourtValues {
    int ID = 0;
    QString Name;
    // The rubber on the court now; 0 when the court is free.
    int SubMatchID = 0;

    bool operator==(const TCourtValues&) const = default;
};

using TUpdateValues = std::variant<TMatchValues, TSubMatchValues, TPlayerValues, TCourtValues>;

// The queue an entry belongs to; the numbers are stored in the outbox.
enum class TUpdateKind : int { Match = 1, SubMatch = 2, Player = 3, Court = 4 };

TUpdateKind KindOf(const TUpdateValues& values);
int ObjectIDOf(const TUpdateValues& values);
// "match", "playermatch", "player", "court": for log lines.
QString KindName(TUpdateKind kind);

TMatchValues CopyMatch(const TMatch& match);
TSubMatchValues CopySubMatch(const TSubMatch& subMatch);
TPlayerValues CopyPlayer(const TPlayer& player);
TCourtValues CopyCourt(const TCourt& court);

// The stored form of the values in the outbox: compact JSON, so a refused
// entry can be read by a person. Decoding checks every value and throws
// EKestroError for anything that is not a value written by EncodeValues.
// A row stored before the extra items were copied has none of their keys
// and decodes with ExtrasKnown false; a row with some of them is damaged.
QByteArray EncodeValues(const TUpdateValues& values);
TUpdateValues DecodeValues(TUpdateKind kind, QByteArrayView data);

// One queued change: its values and where they are to be delivered.
struct TUpdateEntry {
    // Unique within this process; identifies the entry in the queues.
    quint64 Key = 0;
    // The outbox row; 0 while the entry exists only in memory.
    qint64 Seq = 0;
    // The server and tournament code the change was made for.
    QString Server;
    QString TournamentCode;
    TUpdateValues Values;
    // When it was saved (UTC); invalid when not known.
    QDateTime SavedAt;
};
using TUpdateEntryPtr = std::shared_ptr<const TUpdateEntry>;

// The "SENDUPDATE" message: the envelope with `password` and `tournamentCode`,
// a group "Update" under the root, "Tournament" inside it, and one child per
// entry in the entity groups "Matches", "PlayerMatches", "Courts" (in this
// order, each only when it has members, entries in the order given).
// The extra items of a team match or rubber follow its other items, every
// one of them written when known: a zero date-time as the zero date, an
// empty player slot as 0.
std::unique_ptr<TRZMCXml> BuildUpdateMessage(const QString& password, const QString& tournamentCode,
                                             const std::vector<TUpdateEntryPtr>& entries);
