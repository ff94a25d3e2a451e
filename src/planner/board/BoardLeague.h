#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

class QSqlDatabase;

// A name and country as the board shows them, each already a JSON string.
struct TBoardShown {
    QByteArray Name;
    QByteArray Country;
};

struct TBoardDraw {
    QByteArray Name; // JSON string
    int Type = 0;
    int Size = 0;
    int Court = 0;
    int Location = 0;
};

// What the board shows of a league that only an import changes: the
// tournament's name and sport, the teams on the draws' positions, the draws,
// the venues and the players, with names and country codes ready to write.
// The update path changes team matches, rubbers and courts only, so views
// built after an update read just those and take the names from here. An
// import leaves its revision without recorded rows, and that is how a kept
// league knows it has to be read again.
class TBoardLeague {
public:
    // Whether the league as kept still holds at `revision`; inside the
    // caller's read transaction. Throws EPlannerError.
    bool HoldsAt(QSqlDatabase& db, qint64 revision) const;
    // Reads it all, as of the caller's read transaction at `revision`.
    // Throws EPlannerError.
    void Load(QSqlDatabase& db, qint64 revision);

    const QByteArray& Tournament() const { return FTournament; }
    int Sport() const { return FSport; }
    // The team on a draw's position (or the qualifier link that fills it);
    // nothing for a node that is no position.
    const TBoardShown* Team(int draw, int planning) const;
    const TBoardShown* Player(int id) const;
    const TBoardDraw* Draw(int id) const;
    // The venue's name as a JSON string; "" for none.
    const QByteArray& Location(int id) const;
    // The venues that have courts, in ID order.
    const std::vector<int>& Venues() const { return FVenues; }

    // The code a scoreboard shows for a stored country (empty for one the
    // country table does not know), as the desk finds it.
    static QString ShownCountry(const QString& stored, int sport);

private:
    qint64 FRevision = -1;
    QByteArray FTournament;
    int FSport = 0;
    QHash<quint64, TBoardShown> FTeams;
    QHash<int, TBoardShown> FPlayers;
    QHash<int, TBoardDraw> FDraws;
    QHash<int, QByteArray> FLocations;
    std::vector<int> FVenues;
    QByteArray FNoName = QByteArrayLiteral("\"\"");
};
