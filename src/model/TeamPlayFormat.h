#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TMatch;
class TPlayer;

// The player and match labels of the table-tennis match form for one of
// the six team play formats, and the players the first three rubbers name.
class TTeamPlayFormat {
public:
    // Clears everything and fills it for `playFormat`; a team match with
    // fewer than three rubbers gives empty player entries.
    void Init(int playFormat, TMatch* match);

    TMatch* Match() const { return FMatch; }
    int PlayFormat() const { return FPlayFormat; }
    int NumPlayers() const { return FNumPlayers; }
    int NumMatches() const { return FNumMatches; }
    const QStringList& TeamLabelsHome() const { return FTeamLabelsHome; }
    const QStringList& TeamLabelsAway() const { return FTeamLabelsAway; }
    const QStringList& MatchLabelsHome() const { return FMatchLabelsHome; }
    const QStringList& MatchLabelsAway() const { return FMatchLabelsAway; }
    // Home first players, home second players, away first, away second.
    const QList<TPlayer*>& Players1() const { return FPlayers1; }
    const QList<TPlayer*>& Players2() const { return FPlayers2; }
    const QList<TPlayer*>& Players3() const { return FPlayers3; }
    const QList<TPlayer*>& Players4() const { return FPlayers4; }

    // The labels of the match at zero-based `matchNr`; "-" past a list's end.
    void MatchLabels(int matchNr, QString& m1, QString& m2) const;
    // The labels of the player line at one-based `lineNr`; "-" outside a list.
    void PlayerLabels(int lineNr, QString& p1, QString& p2) const;

private:
    void AddPlayers(int homeRubber, int awayRubber);

    TMatch* FMatch = nullptr;
    int FPlayFormat = 0;
    int FNumPlayers = 0;
    int FNumMatches = 0;
    QStringList FTeamLabelsHome, FTeamLabelsAway, FMatchLabelsHome, FMatchLabelsAway;
    QList<TPlayer*> FPlayers1, FPlayers2, FPlayers3, FPlayers4;
};
