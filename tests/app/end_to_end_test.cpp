// The desk, its sender and the real planner on loopback: a result entered in
// the player match dialog and a rubber put on a court reach the planner's
// database, and come back as entered after a refresh and after a restart of
// the desk.
#include "RealPlannerFixture.h"

#include "desk/CourtAssignment.h"
#include "desk/MainWindow.h"
#include "editing/PlayerMatch.h"
#include "editing/ScoreEditBox.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QTest>

#include <cmath>

namespace {

// What the planner's database holds for one rubber and its court.
struct TStored {
    QString Score;
    int Winner = -1;
    int CourtID = 0;
    double StartTime = 0;
    int CourtHolds = -1;
};

class EndToEnd : public RealPlannerFixture {
protected:
    TTournament& T() { return FDesk->Session().Tournament(); }

    TStored Stored(int rubberId, int courtId) const {
        const std::unique_ptr<TRZMCXml> x = Exported();
        TStored s;
        const auto child = [&](QStringView group, int id) { return Child(*x, group, id); };
        if (TXMLNode* r = child(u"PlayerMatches", rubberId)) {
            s.Winner = x->GetItemAsInteger(r, u"Winner");
            s.CourtID = x->GetItemAsInteger(r, u"CourtID");
            s.StartTime = x->GetItemAsDateTime(r, u"StartTime");
            if (TXMLNode* sets = x->GetGroup(r, u"Sets")) {
                QStringList parts;
                for (TXMLNode* set : sets->Nodes())
                    parts << QStringLiteral("%1-%2")
                                 .arg(x->GetItemAsInteger(set, u"T1"))
                                 .arg(x->GetItemAsInteger(set, u"T2"));
                s.Score = parts.join(QLatin1Char(' '));
            }
        }
        if (TXMLNode* c = child(u"Courts", courtId))
            s.CourtHolds = x->GetItemAsInteger(c, u"SubMatchID");
        return s;
    }
};

TEST_F(EndToEnd, AResultAndACourtReachThePlannerAndComeBackAfterARefreshAndARestart) {
    StartAgainstPlanner();
    ASSERT_TRUE(LoginWith(Password()));
    // A rubber of a scheduled team match, undecided and off court, and a free court.
    TSubMatch* onCourt = nullptr;
    TSubMatch* decided = nullptr;
    for (TMatch* m : T().ScheduledMatches().List()) {
        for (TSubMatch* s : m->SubMatches()) {
            if (s->Winner() != 0 || s->Court() || !s->Team1Player1() || !s->Team2Player1())
                continue;
            if (!onCourt)
                onCourt = s;
            else if (!decided)
                decided = s;
        }
    }
    TCourt* court = nullptr;
    for (TCourt* c : T().Courts())
        if (!court && !c->SubMatch())
            court = c;
    ASSERT_TRUE(onCourt && decided && court);
    const int onCourtId = onCourt->ID(), decidedId = decided->ID(), courtId = court->ID();

    // On court: the wall clock stands at the demo's 14:05:07.123.
    TCourtAssignment assignment(FDesk->Window());
    ASSERT_TRUE(assignment.SetMatchOnCourt(onCourt, court));
    const double start = onCourt->StartTime();
    EXPECT_NE(start, 0);

    // A result entered in the dialog.
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmPlayerMatch*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        const bool reversed = decided->Match()->ReverseHomeAway();
        const int home = reversed ? 2 : 1, away = reversed ? 1 : 2;
        for (auto [set, h, a] : {std::tuple{1, 21, 15}, std::tuple{2, 21, 18}}) {
            d->ScoreEditBox1()->SetScores(set, home == 1 ? 1 : 2, h);
            d->ScoreEditBox1()->SetScores(set, away == 1 ? 1 : 2, a);
        }
        d->SetWinnerIndex(1);
        d->Button2Click();
        return d->result();
    });
    EXPECT_TRUE(TfrmPlayerMatch::Edit(FDesk->Window(), decided));
    TDeskDialogs::SetDialogHandler({});
    const int winner = decided->Winner();
    const QString score = decided->Score();
    ASSERT_NE(winner, 0);

    // In the planner's database (the sender delivers within milliseconds;
    // the bound here only keeps a stuck test from hanging).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TStored r = Stored(decidedId, courtId);
            const TStored c = Stored(onCourtId, courtId);
            return r.Winner == winner && c.CourtID == courtId && c.CourtHolds == onCourtId;
        },
        10000));
    const TStored stored = Stored(onCourtId, courtId);
    EXPECT_NEAR(stored.StartTime, start, 1.0 / 86400000 * 2);
    EXPECT_EQ(Stored(decidedId, courtId).Score, QStringLiteral("21-15 21-18"));

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        TSubMatch* r = T().SubMatches().ItemByID(decidedId);
        TSubMatch* c = T().SubMatches().ItemByID(onCourtId);
        ASSERT_TRUE(r && c);
        EXPECT_EQ(r->Winner(), winner);
        EXPECT_EQ(r->Score(), score);
        ASSERT_TRUE(c->Court());
        EXPECT_EQ(c->Court()->ID(), courtId);
        EXPECT_EQ(T().Courts().ItemByID(courtId)->SubMatch(), c);
        EXPECT_NEAR(c->StartTime(), start, 1.0 / 86400000 * 2);
    };
    ASSERT_TRUE(FDesk->RefreshTournament());
    check("after a refresh");

    StartAgainstPlanner();
    ASSERT_TRUE(LoginWith(Password()));
    check("after a restart");
    EXPECT_EQ(FDesk->Session().PendingCount(), 0);
}

} // namespace
