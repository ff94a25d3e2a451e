/*
 * Provides the gtest fixture for tests that drive the desk's main window. SetUp adds the players,
 * team memberships and rubbers to the small league. It hooks the tournament's save callbacks, the
 * dialog message handler and the window's log into lists, then binds the window to the tournament
 * and selects team match M. Tests act on the window and compare Saves, Asked() and Log with the
 * texts they expect. TearDown clears the static message handler and resets the shared sport
 * settings, so later tests start from defaults.
 */
#pragma once

#include "DeskLeague.h"
#include "GuiApplication.h"

#include "support/FixedClock.h"

#include "desk/DeskDialogs.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchList.h"
#include "desk/SportSettings.h"
#include "model/Court.h"
#include "model/Player.h"
#include "model/SubMatch.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <vector>

// gtest uses this overload to print QString values in failed expectations, as quoted text rather
// than raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// The desk's window over the small league with one team match selected:
// Alpha (Anna Berg, Ben Adler) against Bravo (Carl Dorn, Dora Ernst), three
// rubbers (men's singles, women's singles, mixed doubles), and another team
// match whose rubber is on "Court 2" of the Hall. Every save, question and
// log line is recorded; questions are answered from `Answers` (Yes when it
// runs out).
class RubberWindow : public ::testing::Test {
public:
    // Runs once per suite, before any widget of the fixture is built.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        TTournament& t = L.T;
        // Sport 2 matches the league's InitSport(2, ...); TearDown puts the default settings back.
        SportSettings().Apply(2);
        // Both team matches are in the Hall at the same time, so Other's rubber on the Hall's
        // Court 2 is a busy court at M's own location.
        M = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
        Other = L.Match(3, 4, TDeskLeague::At(9, 19), L.Hall);
        Home = L.Poule->Teams[0];
        Away = L.Poule->Teams[1];
        // Arguments after the names are gender, player ID and order in the team; Anna is gender 2,
        // ID 1, first in Alpha.
        Anna = Member(Home, QStringLiteral("Berg"), QStringLiteral("Anna"), 2, 1, 1);
        Ben = Member(Home, QStringLiteral("Adler"), QStringLiteral("Ben"), 1, 2, 2);
        Carl = Member(Away, QStringLiteral("Dorn"), QStringLiteral("Carl"), 1, 3, 1);
        Dora = Member(Away, QStringLiteral("Ernst"), QStringLiteral("Dora"), 2, 4, 2);
        // Arguments are type, type number, rubber ID and match order; the IDs 801 to 803 and 901
        // are what the saves and log texts show.
        MS = Rubber(M, 1, 1, 801, 1);
        MS->SetTeam1Players(Ben, nullptr, nullptr);
        MS->SetTeam2Players(Carl, nullptr, nullptr);
        WS = Rubber(M, 2, 1, 802, 2);
        WS->SetTeam1Players(Anna, nullptr, nullptr);
        WS->SetTeam2Players(Dora, nullptr, nullptr);
        XD = Rubber(M, 5, 0, 803, 3);
        XD->SetTeam1Players(Anna, Ben, nullptr);
        XD->SetTeam2Players(Dora, Carl, nullptr);
        OnCourt = Rubber(Other, 1, 1, 901, 1);
        Court1 = L.Courts[0];
        Court2 = L.Courts[1];
        // Courts[3] is the Arena's unnamed court; it is named here so that questions and log lines
        // carry a readable name.
        Court3 = L.Courts[3];
        Court3->SetName(QStringLiteral("Court 3"));
        // Court and rubber point at each other, so both sides are set.
        Court2->SetSubMatch(OnCourt);
        OnCourt->SetCourt(Court2);
        OnCourt->SetStartTime(TDeskLeague::At(9, 19));

        // Each save appends a short text, so tests check both which objects were saved and in what
        // order.
        t.OnSaveMatch = [this](TMatch* m) {
            Saves.push_back(QStringLiteral("match %1").arg(m->ID()));
        };
        t.OnSaveSubMatch = [this](TSubMatch* s) {
            Saves.push_back(QStringLiteral("rubber %1").arg(s->ID()));
        };
        t.OnSavePlayer = [this](TPlayer* p) {
            Saves.push_back(QStringLiteral("player %1").arg(p->ID()));
        };
        t.OnSaveCourt = [this](TCourt* c) {
            // A court save records the rubber the court holds at that moment, or 0 when it is
            // empty, which shows whether the court was being filled or cleared.
            Saves.push_back(QStringLiteral("court %1 holds %2")
                                .arg(c->ID())
                                .arg(c->SubMatch() ? c->SubMatch()->ID() : 0));
        };
        // Every request is recorded. Questions that are not Yes/No get Ok; Yes/No questions take
        // the next queued answer, or Yes once the queue is empty.
        TDeskDialogs::SetMessageHandler([this](const TMessageRequest& request) {
            Messages.push_back(request);
            if (request.Buttons != TMessageButtons::YesNo)
                return TMessageAnswer::Ok;
            if (Answers.empty())
                return TMessageAnswer::Yes;
            const TMessageAnswer a = Answers.front();
            Answers.pop_front();
            return a;
        });
        W.OnWriteLog = [this](const QString& line) { Log << line; };

        W.SetTournament(&t);
        W.SetupMatchColumns();
        // The list-count hook is in place before ClassifyAllMatches runs, so list updates it
        // reports reach the window's counts.
        t.OnUpdateMatchList = [this](TMatchList* list) { W.UpdateMatchListCount(list); };
        t.ClassifyAllMatches();
        t.InitIsPlaying();
        W.FillLocationCombo();
        W.RefreshCourtOverview();
        // The fixed size gives the court strip a known width; processEvents lets showing and
        // layout finish before a match is selected.
        W.resize(1074, 700);
        W.show();
        QApplication::processEvents();
        SelectTeamMatch(M);
        // Cleared last so tests see only the saves that their own actions cause.
        Saves.clear();
    }

    void TearDown() override {
        // The handler is static and captures this fixture, so it must be removed before the
        // fixture goes away.
        TDeskDialogs::SetMessageHandler({});
        SportSettings() = TSportSettings();
    }

    TPlayer* Member(TPlayer* team, const QString& last, const QString& first, int gender, int id,
                    int order) {
        TPlayer* p = AddPlayer(L.T, last, first, gender, id);
        TTeamPlayer* tp = L.T.TeamPlayers().Add();
        tp->SetTeam(team);
        tp->SetPlayer(p);
        tp->SetPlayerOrder(order);
        return p;
    }

    TSubMatch* Rubber(TMatch* m, int type, int typeNo, int id, int order) {
        TSubMatch* s = AddRubber(L.T, m, type, typeNo, id);
        s->SetMatchOrder(order);
        return s;
    }

    void SelectTeamMatch(TMatch* m) {
        // The row comes from the source model of the first match list; the tab is switched to that
        // list before the row is selected.
        const int row = W.MatchLists()->Model(0)->Source()->IndexOf(m);
        W.MatchLists()->SetTab(0);
        W.MatchLists()->List(0)->SelectItem(row);
        // Lets the selection reach the player match list before a test reads it.
        QApplication::processEvents();
    }

    TPlayerMatchList* List() { return W.PlayerMatchList(); }
    TPlayerMatchModel* Model() { return W.PlayerMatchList()->Model(); }

    // The message texts asked, in order.
    QStringList Asked() const {
        QStringList texts;
        for (const TMessageRequest& r : Messages)
            texts << r.Text;
        return texts;
    }

    // Declared first, so it is built before the league and window and torn down after them.
    TFixedClock Clock{QDateTime(QDate(2024, 3, 9), QTime(19, 30))};
    TDeskLeague L;
    TfrmMain W;
    TMatch* M = nullptr;
    TMatch* Other = nullptr;
    TPlayer* Home = nullptr;
    TPlayer* Away = nullptr;
    TPlayer *Anna = nullptr, *Ben = nullptr, *Carl = nullptr, *Dora = nullptr;
    TSubMatch *MS = nullptr, *WS = nullptr, *XD = nullptr, *OnCourt = nullptr;
    TCourt* Court1 = nullptr;
    TCourt* Court2 = nullptr;
    // In the Arena; Court1 and Court2 are in the Hall.
    TCourt* Court3 = nullptr;
    QStringList Saves;
    QStringList Log;
    std::vector<TMessageRequest> Messages;
    std::deque<TMessageAnswer> Answers;
};
