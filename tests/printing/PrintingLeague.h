#pragma once

#include "core/DateTime.h"
#include "model/Country.h"
#include "model/LeagueFixture.h"
#include "model/Tournament.h"

#include <memory>

// A table-tennis league for the printed reports: a tournament with its
// identity (name, city, country, both websites, club, three playing days),
// one event of a league in team play format 3 (players A, B and a doubles
// against X, Y and a doubles; best of five sets to 11), one poule of two
// teams from two countries whose players carry diacritics and a CJK name,
// and one team match at a table with officials, a fixture number and five
// rubbers (side 1 is home):
//   1  A - X    Müller - Gąsiorowski   11-7 9-11 11-5 11-8          side 1
//   2  B - Y    Wójcik - 王小明         0-11 11-9 8-11 11-13         side 2
//   3  DA - DX  both pairs              11-6 11-4 11-9               side 1
//   4  A - Y    Müller - 王小明         11-9 5-11 11-7 9-11 12-10    side 1
//   5  B - X    Wójcik - Gąsiorowski    not played
// Side 1 wins the team match. A won rubber counts one point.
struct TPrintingLeague {
    TPrintingLeague() {
        T.InitSport(3, ttRacquetLeague);
        T.SetSubPointsType(0);
        T.SetPointsSubMatchWon(1);
        T.SetPointsSubMatchLost(0);
        InitCountries(T);

        T.TournamentInformation().SetTournamentName(QStringLiteral("Nordsee Team Cup 2025"));
        T.SetCity(QStringLiteral("Kiel"));
        T.SetCountry(QStringLiteral("Germany"));
        T.SetClubName(QStringLiteral("TTC Kiel-Förde"));
        T.SetWebsite(QStringLiteral("www.ttc-kiel.example"));
        T.SetTournamentWebsite(QStringLiteral("cup.ttc-kiel.example"));
        for (int day : {14, 15, 16})
            AddDay(DateTimeUtils::EncodeDate(2025, 3, day));

        Scoring = T.ScoringFormats().Add();
        Scoring->SetID(1);
        Scoring->SetName(QStringLiteral("Best of 5"));
        Scoring->SetNumSets(5);
        Scoring->SetSetType(206);
        Scoring->SetLastSetType(206);
        Scoring->SetIsDefault(true);
        TLeagueScoringFormat* scheme = T.LeagueScoringFormats().Add();
        scheme->SetID(1);
        scheme->SetName(QStringLiteral("Table tennis"));
        for (int type : {1, 3}) {
            TLeagueScoringFormatItem* item = T.LeagueScoringFormatItems().Add();
            item->SetID(type);
            item->SetMatchType(type);
            item->SetScoringFormat(Scoring);
            item->SetLeagueScoringFormat(scheme);
        }

        Poule = std::make_unique<TTestPoule>(T, 2);
        Event = Poule->Event;
        TLeague* league = T.Leagues().Add();
        league->SetID(1);
        league->SetName(QStringLiteral("Nordsee-Liga"));
        Event->SetLeague(league);
        Event->SetName(QStringLiteral("Herren Oberliga"));
        Event->SetLeaguePlayFormat(3);
        Event->SetLeagueScoringFormat(scheme);
        Draw = Poule->Draw;
        Draw->SetName(QStringLiteral("Gruppe Nord"));
        Home = Poule->Teams[0];
        Home->SetName(QStringLiteral("TTV Grünwald"));
        Home->SetCountry(T.Countries().FindKestroCode(QStringLiteral("GER")));
        Away = Poule->Teams[1];
        Away->SetName(QStringLiteral("KS Łódź Bałuty"));
        Away->SetCountry(T.Countries().FindKestroCode(QStringLiteral("POL")));

        Mueller = AddPlayer(T, QStringLiteral("Müller"), QStringLiteral("Jürgen"), 1, 1001);
        Mueller->SetBackNr(7);
        Wojcik = AddPlayer(T, QStringLiteral("Wójcik"), QStringLiteral("Łukasz"), 1, 1002);
        Wojcik->SetBackNr(12);
        Gasiorowski =
            AddPlayer(T, QStringLiteral("Gąsiorowski"), QStringLiteral("Zbigniew"), 1, 2001);
        Gasiorowski->SetBackNr(3);
        Wang = AddPlayer(T, QStringLiteral("王"), QStringLiteral("小明"), 1, 2002);
        Wang->SetHasAsianName(true);
        Wang->SetBackNr(9);

        Table = T.Courts().Add();
        Table->SetID(3);
        Table->SetName(QStringLiteral("Table 3"));
        Umpire = AddOfficial(1, QStringLiteral("Ødegård"), QStringLiteral("Ingrid"));
        ServiceJudge = AddOfficial(2, QStringLiteral("Székely"), QStringLiteral("Pál"));

        Match = Poule->Match(1, 2, 500);
        Match->SetPlayTime(DateTimeUtils::EncodeDateTime(2025, 3, 15, 14, 30, 0, 0));
        Match->SetCourt(Table);
        Match->SetFixtureMatchNr(17);

        Rubbers[0] = Singles(1, Mueller, Gasiorowski, {{11, 7}, {9, 11}, {11, 5}, {11, 8}}, 1);
        Rubbers[1] = Singles(2, Wojcik, Wang, {{0, 11}, {11, 9}, {8, 11}, {11, 13}}, 2);
        Rubbers[2] = AddRubber(T, Match, 3, 1, 503);
        Rubbers[2]->SetMatchOrder(3);
        Rubbers[2]->SetTeam1Players(Mueller, Wojcik, nullptr);
        Rubbers[2]->SetTeam2Players(Gasiorowski, Wang, nullptr);
        SetSets(Rubbers[2], {{11, 6}, {11, 4}, {11, 9}}, 1);
        Rubbers[3] = Singles(4, Mueller, Wang, {{11, 9}, {5, 11}, {11, 7}, {9, 11}, {12, 10}}, 1);
        Rubbers[4] = Singles(5, Wojcik, Gasiorowski, {}, 0);
        Rubbers[0]->SetOfficial1(Umpire);
        Rubbers[0]->SetOfficial2(ServiceJudge);
        Match->SetWinner(1);
    }

    TTournamentDay* AddDay(TDateTime date) {
        TTournamentDay* d = T.TournamentDays().Add();
        d->SetID(T.TournamentDays().Count());
        d->SetDate(date);
        return d;
    }

    TOfficial* AddOfficial(int id, const QString& last, const QString& first) {
        TOfficial* o = T.Officials().Add();
        o->SetID(id);
        o->SetName(last);
        o->SetFirstName(first);
        return o;
    }

    // A men's singles at `order` in the play order, side 1 against side 2.
    TSubMatch* Singles(int order, TPlayer* side1, TPlayer* side2,
                       std::initializer_list<std::pair<int, int>> sets, int winner) {
        TSubMatch* s = AddRubber(T, Match, 1, order, 500 + order);
        s->SetMatchOrder(order);
        s->SetTeam1Player1(side1);
        s->SetTeam2Player1(side2);
        SetSets(s, sets, winner);
        return s;
    }

    TTournament T;
    std::unique_ptr<TTestPoule> Poule;
    TEvent* Event = nullptr;
    TDraw* Draw = nullptr;
    TScoringFormat* Scoring = nullptr;
    TPlayer* Home = nullptr;
    TPlayer* Away = nullptr;
    TPlayer* Mueller = nullptr;
    TPlayer* Wojcik = nullptr;
    TPlayer* Gasiorowski = nullptr;
    TPlayer* Wang = nullptr;
    TCourt* Table = nullptr;
    TOfficial* Umpire = nullptr;
    TOfficial* ServiceJudge = nullptr;
    TMatch* Match = nullptr;
    TSubMatch* Rubbers[5] = {};
};
