#pragma once

#include "core/DateTime.h"
#include "model/Country.h"
#include "model/LeagueFixture.h"
#include "model/Tournament.h"

#include <memory>
#include <vector>

// A small league for the desk's widgets: one poule of six teams (each with a
// country), two locations with two courts each, and team matches added by
// the tests. A won rubber counts one team point.
struct TDeskLeague {
    TDeskLeague() {
        T.InitSport(2, ttRacquetLeague);
        T.SetSubPointsType(0);
        T.SetPointsSubMatchWon(1);
        T.SetPointsSubMatchLost(0);
        InitCountries(T);
        Poule = std::make_unique<TTestPoule>(T, 6);
        const char* const names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
        const char* const countries[] = {"GER", "NED", "DEN", "FRA", "SWE", "AUT"};
        for (int i = 0; i < 6; ++i) {
            Poule->Teams[size_t(i)]->SetName(QString::fromLatin1(names[i]));
            Poule->Teams[size_t(i)]->SetCountry(
                T.Countries().FindKestroCode(QString::fromLatin1(countries[i])));
        }
        Hall = AddLocation(1, QStringLiteral("Hall"));
        Arena = AddLocation(2, QStringLiteral("Arena"));
        Courts.push_back(AddCourt(11, QStringLiteral("Court 1"), Hall));
        Courts.push_back(AddCourt(12, QStringLiteral("Court 2"), Hall));
        Courts.push_back(AddCourt(21, QStringLiteral("Court 1"), Arena));
        Courts.push_back(AddCourt(22, QString(), Arena));
    }

    TLocation* AddLocation(int id, const QString& name) {
        TLocation* l = T.Locations().Add();
        l->SetID(id);
        l->SetName(name);
        return l;
    }

    TCourt* AddCourt(int id, const QString& name, TLocation* location) {
        TCourt* c = T.Courts().Add();
        c->SetID(id);
        c->SetName(name);
        c->SetLocation(location);
        return c;
    }

    static TDateTime At(int day, int hour, int minute = 0) {
        return DateTimeUtils::EncodeDateTime(2024, 3, day, hour, minute, 0, 0);
    }

    // Team `home` against team `away` (1-based), at `time` (0: not
    // scheduled) in `location`.
    TMatch* Match(int home, int away, TDateTime time, TLocation* location) {
        TMatch* m = Poule->Match(home, away);
        m->SetPlayTime(time);
        m->SetLocation(location);
        m->SetRoundName(QStringLiteral("Round %1").arg(away - home));
        m->SetMatchNr(NextNr++);
        return m;
    }

    // Rubbers with the given winners (0 none yet).
    void Rubbers(TMatch* m, std::initializer_list<int> winners) {
        int n = 0;
        for (int w : winners) {
            ++n;
            TSubMatch* s = AddRubber(T, m, 1, n, m->ID() * 100 + n);
            s->SetWinner(w);
        }
    }

    TTournament T;
    std::unique_ptr<TTestPoule> Poule;
    TLocation* Hall = nullptr;
    TLocation* Arena = nullptr;
    std::vector<TCourt*> Courts;
    int NextNr = 1;
};
