/*
 * Test helpers that build a small league inside a TTournament through its collections. TTestPoule
 * creates one event, one draw, and a team, an entry and a position node for each place. Its Match
 * method then adds team matches whose sources are two of those position nodes. AddPlayer,
 * AddRubber and SetSets add players, rubbers and scores on top of this.
 */
#pragma once

#include "model/Tournament.h"

#include <QString>

#include <vector>

// A round-robin poule: one position node per team (Planning = position x
// 1000, holding the team's entry) and team matches added on demand
// (Planning = row x 1000 + column).
struct TTestPoule {
    // IDs are derived from drawID. With drawID 1 and place 3, the team and the entry get ID 103,
    // and the position node gets ID 1003 and Planning 3000.
    explicit TTestPoule(TTournament& t, int teams, int drawType = 2, int drawID = 1) : T(t) {
        Event = t.Events().Add();
        Event->SetID(drawID);
        Event->SetName(QStringLiteral("Liga"));
        Draw = t.Draws().Add();
        Draw->SetID(drawID);
        Draw->SetName(QStringLiteral("Gruppe A"));
        Draw->SetDrawType(drawType);
        Draw->SetDrawSize(teams);
        Draw->SetEvent(Event);
        for (int p = 1; p <= teams; ++p) {
            TPlayer* team = t.Teams().Add();
            team->SetPlayerType(TPlayer::ptTeam);
            team->SetID(drawID * 100 + p);
            team->SetName(QStringLiteral("Team %1").arg(p));
            TEntry* entry = t.Entries().Add();
            entry->SetID(drawID * 100 + p);
            entry->SetEvent(Event);
            entry->SetPlayer1(team);
            TMatch* node = t.Matches().Add();
            node->SetID(drawID * 1000 + p);
            node->SetDraw(Draw);
            node->SetPlanning(p * 1000);
            node->SetEntry(entry);
            Teams.push_back(team);
            Positions.push_back(node);
        }
    }

    // Row and column are 1-based places that index Positions, so each must be between 1 and the
    // number of teams. An id of 0 takes the next automatic ID.
    TMatch* Match(int row, int column, int id = 0) {
        TMatch* m = T.Matches().Add();
        m->SetID(id ? id : ++NextID);
        m->SetDraw(Draw);
        m->SetPlanning(row * 1000 + column);
        m->SetSource1(Positions[size_t(row - 1)]);
        m->SetSource2(Positions[size_t(column - 1)]);
        return m;
    }

    TTournament& T;
    TEvent* Event = nullptr;
    TDraw* Draw = nullptr;
    std::vector<TPlayer*> Teams;
    std::vector<TMatch*> Positions;
    // NextID is incremented before use, so the first automatic match ID is 50001.
    int NextID = 50000;
};

inline TPlayer* AddPlayer(TTournament& t, const QString& last, const QString& first, int gender,
                          int id = -1) {
    TPlayer* p = t.Players().Add();
    p->SetID(id);
    p->SetName(last);
    p->SetFirstName(first);
    p->SetGender(gender);
    return p;
}

inline TSubMatch* AddRubber(TTournament& t, TMatch* match, int matchType, int matchTypeNo = 0,
                            int id = -1) {
    TSubMatch* s = t.SubMatches().Add();
    s->SetID(id);
    s->SetMatchType(matchType);
    s->SetMatchTypeNo(matchTypeNo);
    s->SetMatch(match);
    return s;
}

// Sets the entered and the calculated score at once, as the ranking refresh would.
inline void SetSets(TSubMatch* s, std::initializer_list<std::pair<int, int>> sets, int winner) {
    TScore score;
    int n = 1;
    for (auto [a, b] : sets)
        score.SetSet(n++, a, b);
    s->SetScoreArray(score);
    s->SetWinner(winner);
    s->InitCalcScore();
}
