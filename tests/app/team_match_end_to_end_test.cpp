// The desk, its sender and the real planner on loopback: a team match
// decided in the team match dialog, with a changed line-up, reaches the
// planner's database and comes back exactly as entered after a refresh.
#include "RealPlannerFixture.h"

#include "desk/DeskDialogs.h"
#include "desk/MainWindow.h"
#include "editing/MatchProperties.h"
#include "editing/TeamCompositionGrid.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

class TeamMatchEndToEnd : public RealPlannerFixture {
protected:
    // The winner the planner's database holds for a team match, -1 for none.
    int StoredWinner(int matchId) const {
        // StoredWinner exports the planner's database on every call, so repeated polls see fresh
        // data; a match missing from the export gives -1.
        const std::unique_ptr<TRZMCXml> x = Exported();
        const TXMLNode* m = Child(*x, u"Matches", matchId);
        return m ? x->GetItemAsInteger(m, u"Winner") : -1;
    }

    TTournament& T() { return FDesk->Session().Tournament(); }
};

} // namespace

TEST_F(TeamMatchEndToEnd, ADecidedTeamMatchComesBackAsEnteredAfterARefresh) {
    StartAgainstPlanner();
    ASSERT_TRUE(LoginWith(Password()));

    // An undecided team match with an undecided singles rubber.
    TMatch* m = nullptr;
    int rubberIndex = -1;
    for (TMatch* candidate : T().ScheduledMatches()) {
        // Only the first undecided match with Player1 and Player3 set is kept: once m is set,
        // later candidates are skipped, and the rubberIndex < 0 check keeps that match's first
        // singles rubber.
        if (m || candidate->Winner() != 0 || !candidate->Player1() || !candidate->Player3())
            continue;
        for (int i = 0; i < candidate->SubMatches().Count(); ++i) {
            const TSubMatch* r = candidate->SubMatches()[i];
            if (rubberIndex < 0 && r->Winner() == 0 && !r->IsDoubles() && !r->IsTriples()) {
                m = candidate;
                rubberIndex = i;
            }
        }
    }
    ASSERT_NE(m, nullptr) << "the demo league has an undecided singles rubber";
    const int matchId = m->ID();
    const int rubberId = m->SubMatches()[rubberIndex]->ID();
    // chosenId stays zero until a click puts a different player into the rubber.
    int chosenId = 0;

    // Score, winner, penalty points, a note and another player in the singles.
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmMatchProperties*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        d->udPoints1()->setValue(5);
        d->udPoints2()->setValue(3);
        d->rgTeam1()->setChecked(true);
        d->udPenaltyPt(1)->setValue(2);
        d->udPenaltyPtR(2)->setValue(1);
        d->MatchMemo()->setPlainText(QStringLiteral("Floor wet at 19:00"));
        // Grid 1 holds the dialog's first team. Its tab is shown and pending events are processed
        // so that the cell rectangles are laid out before any click.
        TTeamCompositionGrid* grid = d->Grid(1);
        d->PageControl1()->setCurrentWidget(d->TabTeam1());
        QApplication::processEvents();
        const TSubMatch* r = m->SubMatches()[rubberIndex];
        const TPlayer* before = grid->Slot(rubberIndex, 1);
        // Rows 1 to PlayerCount list the players, and a click on column rubberIndex + 2 of a row
        // puts that player into the rubber. chosenId is set only when the slot shows the clicked
        // player, which also ends the loop.
        for (int row = 1; row <= grid->PlayerCount() && !chosenId; ++row) {
            TPlayer* p = grid->RowPlayer(row);
            if (p && p != before && r->IsGenderAllowed(p->Gender())) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->CellRect(rubberIndex + 2, row).center());
                if (grid->Slot(rubberIndex, 1) == p)
                    chosenId = p->ID();
            }
        }
        d->Button2Click();
        return d->result();
    });
    m->Properties();
    TDeskDialogs::SetDialogHandler({});
    ASSERT_NE(chosenId, 0) << "a click put another player into the singles";
    const bool reversed = m->ReverseHomeAway();
    // Reversing home and away puts the dialog's team 1 on the match's team 2.
    const int winner = reversed ? 2 : 1;
    ASSERT_EQ(m->Winner(), winner);

    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredWinner(matchId) == winner; }, 15000));
    // Everything sent: nothing waits in the outbox before the refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FDesk->Session().PendingCount() == 0; }, 15000));
    ASSERT_TRUE(FDesk->RefreshTournament());

    // The refresh reloads the tournament, so the match and the rubber are looked up again by ID.
    TMatch* again = T().Matches().ItemByID(matchId);
    ASSERT_NE(again, nullptr);
    const TSubMatch* rubber = T().SubMatches().ItemByID(rubberId);
    ASSERT_NE(rubber, nullptr);
    // The chosen player went into the dialog's team 1 slot, which is stored on team 2 of the
    // rubber when home and away are reversed.
    const TPlayer* stored = reversed ? rubber->Team2Player1() : rubber->Team1Player1();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ID(), chosenId);
    EXPECT_EQ(again->Note(), QStringLiteral("Floor wet at 19:00"));
    EXPECT_NE(again->NoteTimeStamp(), 0);

    // A new dialog loaded from the refreshed match must show each value as entered. Team 2 got no
    // penalty points, so its field shows 0, and the rubber penalty of 1 stays on team 2.
    TfrmMatchProperties d(&FDesk->Window());
    d.SetMatch(again);
    EXPECT_EQ(d.udPoints1()->value(), 5);
    EXPECT_EQ(d.udPoints2()->value(), 3);
    EXPECT_TRUE(d.rgTeam1()->isChecked());
    EXPECT_EQ(d.udPenaltyPt(1)->value(), 2);
    EXPECT_EQ(d.udPenaltyPt(2)->value(), 0);
    EXPECT_EQ(d.udPenaltyPtR(2)->value(), 1);
    EXPECT_EQ(d.MatchMemo()->toPlainText(), QStringLiteral("Floor wet at 19:00"));
    EXPECT_EQ(d.Grid(1)->Slot(rubberIndex, 1)->ID(), chosenId);
}
