// The team match dialog over the small league: what it proposes, how it
// stores a reversed match, and the questions that keep it open.
#include "desk/RubberWindow.h"

#include "core/DateTime.h"
#include "desk/KestroComboBoxEx.h"
#include "editing/MatchProperties.h"
#include "model/Match.h"
#include "model/Tournament.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// A fixture on RubberWindow that opens TfrmMatchProperties for M and wraps the dialog's buttons.
class MatchProperties : public RubberWindow {
protected:
    // The dialog is released first, before the base fixture tears down what it was built on.
    void TearDown() override {
        D.reset();
        RubberWindow::TearDown();
    }

    // Each call replaces the dialog from a previous call, so a test can open it again; events are
    // processed so that the dialog is shown and laid out before its widgets are read.
    TfrmMatchProperties& Open() {
        D = std::make_unique<TfrmMatchProperties>(&W, &W);
        D->SetMatch(M);
        D->show();
        QApplication::processEvents();
        return *D;
    }
    // Ben's and Anna's side win the singles, Bravo the doubles: 2-1.
    void DecideRubbers() {
        // Winners 1, 1 and 2 give a calculated score of 2-1, which the next test asserts.
        MS->SetWinner(1);
        WS->SetWinner(1);
        XD->SetWinner(2);
    }
    // The tests rely on Button2 accepting the dialog and on Button3 storing while leaving it open;
    // both are clicked with the mouse so the dialog's own handlers run.
    void ClickOk() { QTest::mouseClick(D->Button2(), Qt::LeftButton); }
    void ClickApply() { QTest::mouseClick(D->Button3(), Qt::LeftButton); }

    // Held here so that TearDown decides when the dialog is destroyed.
    std::unique_ptr<TfrmMatchProperties> D;
};

TEST_F(MatchProperties, ProposesTheCalculatedScoreOnlyWhenNoneIsEntered) {
    DecideRubbers();
    ASSERT_EQ(M->Team1CalcScore(), 2);
    ASSERT_EQ(M->Team2CalcScore(), 1);
    Open();
    // No score is stored, so the spin boxes show the calculated 2-1 and the hint stays hidden.
    EXPECT_EQ(D->udPoints1()->value(), 2);
    EXPECT_EQ(D->udPoints2()->value(), 1);
    EXPECT_FALSE(D->lblCalcScore()->isVisible());

    // Any other value shows the hint; typing the calculated score hides it.
    D->udPoints2()->setValue(2);
    // 2-2 differs from the calculated 2-1, so the label appears and shows the calculation.
    EXPECT_TRUE(D->lblCalcScore()->isVisible());
    EXPECT_EQ(D->lblCalcScore()->text(), QStringLiteral("Calculated score is 2-1"));
    D->udPoints2()->setValue(1);
    EXPECT_FALSE(D->lblCalcScore()->isVisible());

    // An entered score is kept as it is.
    M->SetScores(1, 1, 5);
    M->SetScores(1, 2, 3);
    Open();
    EXPECT_EQ(D->udPoints1()->value(), 5);
    EXPECT_EQ(D->udPoints2()->value(), 3);
    EXPECT_TRUE(D->lblCalcScore()->isVisible());
}

TEST_F(MatchProperties, CalculatePicksTheWinnerFromTheCalculatedScore) {
    struct Case {
        const char* Name;
        int W1, W2, W3; // rubber winners
        bool Reversed;
        int Expected; // winner button
    };
    // Expected is the winner button: 0 for none, 1 and 2 for the sides shown, 3 for a level score.
    // Winners 1, 1, 2 give 2-1 to stored side 1; shown reversed, that side appears second, so the
    // answer is 2.
    const Case cases[] = {
        {"none decided", 0, 0, 0, false, 0},
        {"home ahead", 1, 1, 2, false, 1},
        {"home ahead shown reversed", 1, 1, 2, true, 2},
        {"level", 1, 2, 0, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MS->SetWinner(c.W1);
        WS->SetWinner(c.W2);
        XD->SetWinner(c.W3);
        M->SetReverseHomeAway(c.Reversed);
        Open();
        // 7 makes the entered points differ from the calculation; after Button4 the hint must be
        // hidden, so the points have to be back at the calculated score.
        D->udPoints1()->setValue(7);
        QTest::mouseClick(D->Button4(), Qt::LeftButton);
        EXPECT_EQ(D->WinnerIndex(), c.Expected);
        EXPECT_FALSE(D->lblCalcScore()->isVisible());
    }
}

// Home and away swapped on the screen: what the operator enters for the
// displayed team 1 belongs to the match's second team.
TEST_F(MatchProperties, AReversedMatchIsStoredWithSidesSwappedBack) {
    M->SetReverseHomeAway(true);
    // Status 1 is listed as w.o. in the status combo.
    M->SetScoreStatus(1);
    M->SetShootOutWinner(1);
    Open();
    EXPECT_EQ(D->edtTeam1()->text(), M->Team1(false, false, true));
    EXPECT_EQ(D->rgTeam1()->text(), M->Team1(false, false, true));
    EXPECT_EQ(D->cbScoreStatus()->currentText(), QStringLiteral("w.o."));
    // The shoot-out winner is the stored side 1, shown second.
    EXPECT_EQ(D->cbShootout()->currentIndex(), 2);
    // The shoot-out combo holds its value but is not shown.
    EXPECT_FALSE(D->cbShootout()->isVisible());

    // Back to the first status, so the points below stand as a plain score.
    D->cbScoreStatus()->setCurrentIndex(0);
    D->udPoints1()->setValue(5);
    D->udPoints2()->setValue(3);
    // On the button's mark: a click beside its text misses it.
    QTest::mouseClick(D->rgTeam1(), Qt::LeftButton, {}, QPoint(6, D->rgTeam1()->height() / 2));
    // Penalties are entered per displayed side: 2 for displayed side 1 belongs to stored team 2,
    // and 4 rubber penalty points for displayed side 2 belong to stored team 1.
    D->udPenaltyPt(1)->setValue(2);
    D->udPenaltyPtR(2)->setValue(4);
    ClickOk();
    EXPECT_EQ(D->result(), QDialog::Accepted);
    // The displayed 5-3 is stored as 3-5, and the displayed winner 1 is stored as winner 2.
    EXPECT_EQ(M->GetScores(1, 2), 5);
    EXPECT_EQ(M->GetScores(1, 1), 3);
    EXPECT_EQ(M->Winner(), 2);
    EXPECT_EQ(M->Team2PenaltyPoints(), 2);
    EXPECT_EQ(M->Team1PenaltyPoints(), 0);
    EXPECT_EQ(M->Team1PenaltyPointsRubbers(), 4);
    EXPECT_EQ(M->ScoreStatus(), 0);
    // The shoot-out winner was already in stored sides and comes back unchanged.
    EXPECT_EQ(M->ShootOutWinner(), 1);
    EXPECT_TRUE(Messages.empty());
    // A save for this match, named by its ID, is expected among the saves.
    EXPECT_TRUE(Saves.contains(QStringLiteral("match %1").arg(M->ID())));

    // Opened again, it shows exactly what was entered.
    Open();
    EXPECT_EQ(D->udPoints1()->value(), 5);
    EXPECT_EQ(D->udPoints2()->value(), 3);
    EXPECT_TRUE(D->rgTeam1()->isChecked());
    EXPECT_EQ(D->udPenaltyPt(1)->value(), 2);
    EXPECT_EQ(D->udPenaltyPtR(2)->value(), 4);
}

TEST_F(MatchProperties, QuestionsComeBeforeAnythingIsStored) {
    const QString noScore =
        QStringLiteral("You have selected a winner but did enter a score or a status for the "
                       "match.\r\nClick yes to save\r\nClick no to edit.");
    const QString contradicted = QStringLiteral("Please check the selected winner.");
    struct Case {
        const char* Name;
        int P1, P2, Winner, Status;
        TMessageAnswer Answer;
        const QString* Asked; // nullptr: no question
        bool Stored;
    };
    // Each case sets points, winner and status and queues Answer; when Asked is null no question
    // is expected and the answer stays unused. For example, 5-3 with winner 2 asks to check the
    // winner, and No keeps the dialog open with nothing stored.
    const Case cases[] = {
        {"winner without score, No", 0, 0, 1, 0, TMessageAnswer::No, &noScore, false},
        {"winner without score, Yes", 0, 0, 1, 0, TMessageAnswer::Yes, &noScore, true},
        {"winner without score but w.o.", 0, 0, 1, 1, TMessageAnswer::No, nullptr, true},
        {"winner against the score, No", 5, 3, 2, 0, TMessageAnswer::No, &contradicted, false},
        {"winner against the score, Yes", 5, 3, 2, 0, TMessageAnswer::Yes, &contradicted, true},
        {"winner as the score says", 5, 3, 1, 0, TMessageAnswer::No, nullptr, true},
        {"no winner", 0, 0, 0, 0, TMessageAnswer::No, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The match is reset every time, so a stored case cannot carry its winner, scores or court
        // into the next one.
        M->SetScores(1, 1, 0);
        M->SetScores(1, 2, 0);
        M->SetWinner(0);
        M->SetScoreStatus(0);
        M->SetCourt(Court1);
        Open();
        D->udPoints1()->setValue(c.P1);
        D->udPoints2()->setValue(c.P2);
        D->SetWinnerIndex(c.Winner);
        D->cbScoreStatus()->setCurrentIndex(D->cbScoreStatus()->findData(c.Status));
        // Every case also changes the court, which shows whether anything at all was written.
        D->cbCourt()->SetItemIndex(
            D->cbCourt()->findText(QStringLiteral("Court 3"), Qt::MatchStartsWith));
        Messages.clear();
        Saves.clear();
        // One answer per case, because each case asks at most one question.
        Answers = {c.Answer};
        ClickOk();
        ASSERT_EQ(Messages.size(), c.Asked ? 1u : 0u);
        if (c.Asked) {
            EXPECT_TRUE(Messages[0].Text.startsWith(*c.Asked)) << Messages[0].Text.toStdString();
        }
        EXPECT_EQ(D->result() == QDialog::Accepted, c.Stored);
        EXPECT_EQ(D->isVisible(), !c.Stored);
        // A declined question changes nothing, not even the court, and
        // sends nothing.
        EXPECT_EQ(M->Winner(), c.Stored ? c.Winner : 0);
        EXPECT_EQ(M->Court(), c.Stored ? Court3 : Court1);
        EXPECT_EQ(Saves.isEmpty(), !c.Stored);
    }
}

TEST_F(MatchProperties, EveryApplyAfterANoteEditStampsTheNote) {
    Open();
    // Apply with no edit to the note leaves the stamp at 0.
    ClickApply();
    EXPECT_EQ(M->NoteTimeStamp(), 0) << "no edit, no stamp";

    // The memo sits on a tab page; that page is made current so the memo can take focus and keys.
    D->PageControl1()->setCurrentWidget(D->MatchMemo()->parentWidget());
    D->MatchMemo()->setFocus();
    QTest::keyClicks(D->MatchMemo(), QStringLiteral("Shuttles late"));
    QTest::mouseClick(D->chkHighlight(), Qt::LeftButton);
    ClickApply();
    EXPECT_TRUE(D->isVisible()) << "Apply keeps the dialog open";
    EXPECT_EQ(M->Note(), QStringLiteral("Shuttles late"));
    EXPECT_EQ(M->Highlight(), 1);
    // The expected stamp is the test clock's current time, converted to TDateTime.
    const TDateTime first = DateTimeUtils::FromQDateTime(Clock.CurrentDateTime());
    EXPECT_DOUBLE_EQ(M->NoteTimeStamp(), first);
    EXPECT_FALSE(D->lblMemoTimeStamp()->text().isEmpty());

    // After the test clock moves on, a second Apply with no further typing must still stamp a
    // later time.
    Clock.Advance(60 * 1000);
    ClickApply();
    EXPECT_GT(M->NoteTimeStamp(), first);
}

TEST_F(MatchProperties, ShowsCourtsWithLocationsAndTheBusyOne) {
    // The other team match plays at the same time on Court 2.
    Other->SetCourt(Court2);
    M->SetCourt(Court1);
    Open();
    TKestroComboBoxEx* courts = D->cbCourt();
    // The list starts with a <None> entry, and each court is shown with its location after a dash.
    EXPECT_EQ(courts->itemText(0), QStringLiteral("<None>"));
    EXPECT_EQ(courts->ItemIndex(), courts->findText(QStringLiteral("Court 1 - Hall")));
    EXPECT_GE(courts->findText(QStringLiteral("Court 3 - Arena")), 0);
    // The image the combo draws for an item (its image role).
    const auto image = [courts](const TCourt* c) {
        for (int i = 0; i < courts->count(); ++i) {
            if (courts->ItemObject<TCourt>(i) == c)
                return courts->itemData(i, Qt::UserRole + 2).toInt();
        }
        return -2;
    };
    // CourtIconIndex is the icon for a free court; a court busy at the match's time shows the next
    // index.
    const int free = SportSettings().CourtIconIndex;
    EXPECT_EQ(image(Court1), free + 1) << "M itself is on Court 1 at its play time";
    EXPECT_EQ(image(Court2), free + 1);
    // Nothing holds Court3 at that time, so it keeps the free icon.
    EXPECT_EQ(image(Court3), free);
}

TEST_F(MatchProperties, BalanceCaptionsFollowTheSport) {
    struct Case {
        int Sport;
        const char* Sets;
        const char* Games;
    };
    // Sport 0 reads Sets and Games; sports 2, 3 and 9 read Games and Points.
    const Case cases[] = {{0, "Sets Score:", "Games Score:"},
                          {2, "Games Score:", "Points Score:"},
                          {3, "Games Score:", "Points Score:"},
                          {9, "Games Score:", "Points Score:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sport);
        L.T.SetSport(c.Sport);
        Open();
        EXPECT_EQ(D->Label9()->text(), QString::fromLatin1(c.Sets));
        EXPECT_EQ(D->Label10()->text(), QString::fromLatin1(c.Games));
    }
}

} // namespace
