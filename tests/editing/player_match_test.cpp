/*
 * Drives the player match dialog, TfrmPlayerMatch, through its widgets and keys, and checks what
 * reaches the rubbers, players and courts when it stores. Each test opens the dialog on one rubber
 * with Open, fills it with Pick, TypeScore, Type and Key, and ends it with OK, PageDown or PageUp,
 * the previous and next buttons, or Cancel. The dialog's questions appear in Messages and are
 * answered in order from the queued Answers, and every object written appears in Saves, so a test
 * can show that nothing was written when a question was declined. The parameterised suites
 * describe each case as a struct with a Name, which PrintTo and the name generators use.
 */
#include "PlayerMatchFixture.h"

#include "model/Match.h"

#include <functional>

namespace {

// Turns a UTF-8 literal into a QString for comparison with widget texts and Saves entries.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------------------
// Storing

TEST_F(PlayerMatchDialog, EnterStoresPlayersScoreWinnerAndOfficialsInSaveOrder) {
    // The mixed doubles, on Court 1 for 47.6 minutes, no players yet; its
    // service judge and shuttles are not shown but must survive.
    XD->SetTeam1Players(nullptr, nullptr, nullptr);
    XD->SetTeam2Players(nullptr, nullptr, nullptr);
    XD->SetOfficial2(Jo);
    XD->SetShuttles(7);
    // The court holds the rubber beforehand, so storing the result must free it.
    Court1->SetSubMatch(XD);
    XD->SetCourt(Court1);
    // Started 47.6 minutes before the test clock's now; the stored duration rounds that to 48.
    XD->SetStartTime(Now() - Minutes(47.6));
    Saves.clear();
    Open(XD);
    // The second home box is shown only for a pairs rubber, and the picks below need it.
    ASSERT_TRUE(D->HomeTeamPlayer2()->isVisible());

    // Berg goes into slot 1 and Adler into slot 2; the stored check expects Anna, then Ben.
    Pick(D->HomeTeamPlayer1(), "Berg");
    Pick(D->HomeTeamPlayer2(), "Adler");
    Pick(D->AwayTeamPlayer1(), "Ernst");
    Pick(D->AwayTeamPlayer2(), "Dorn");
    // The umpire pick is stored as Official1, while the Official2 set before opening must stay Jo.
    Pick(D->cbUmpire(), "Ument");
    EXPECT_EQ(D->ScoreEditBox1()->T1P1Name(), S("Berg, Anna"));
    EXPECT_EQ(D->ScoreEditBox1()->T2P2Name(), S("Dorn, Carl"));
    // Games 21-15 and 21-18 both go to side 1, so the winner follows the score with no click.
    TypeScore("21 15 21 18");
    EXPECT_EQ(D->WinnerIndex(), 1);
    // Tab leaves the box; Enter anywhere else is OK.
    Key(Qt::Key_Tab);
    EXPECT_FALSE(D->ScoreEditBox1()->EditBox()->hasFocus());
    Key(Qt::Key_Return);

    EXPECT_EQ(D->result(), QDialog::Accepted);
    // On failure, the texts of the questions asked are printed joined.
    EXPECT_TRUE(Messages.empty()) << Asked().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(XD->Team1Player1(), Anna);
    EXPECT_EQ(XD->Team1Player2(), Ben);
    EXPECT_EQ(XD->Team2Player1(), Dora);
    EXPECT_EQ(XD->Team2Player2(), Carl);
    EXPECT_EQ(XD->GetScores(1, 1), 21);
    EXPECT_EQ(XD->GetScores(1, 2), 15);
    EXPECT_EQ(XD->GetScores(2, 1), 21);
    EXPECT_EQ(XD->GetScores(2, 2), 18);
    // No third game was typed, so game 3 stays 0.
    EXPECT_EQ(XD->GetScores(3, 1), 0);
    EXPECT_EQ(XD->Winner(), 1);
    EXPECT_EQ(XD->Official1(), Uma);
    EXPECT_EQ(XD->Official2(), Jo);
    EXPECT_EQ(XD->Shuttles(), 7);
    EXPECT_EQ(XD->Court(), Court1);
    // Ended now, after 47.6 minutes on court: 48.
    EXPECT_DOUBLE_EQ(XD->EndTime(), Now());
    EXPECT_EQ(XD->Duration(), 48);
    // All four players get the end time as their last time on court.
    for (TPlayer* p : {Anna, Ben, Carl, Dora})
        EXPECT_DOUBLE_EQ(p->LastTimeOnCourt(), Now()) << p->GetLFName().toStdString();
    EXPECT_EQ(Court1->SubMatch(), nullptr);
    // The players in the order they are saved (player 4 before player 3), then the rubber, then
    // the freed court now holding 0.
    EXPECT_EQ(Saves, QStringList({S("player 1"), S("player 2"), S("player 4"), S("player 3"),
                                  S("rubber 803"), S("court 11 holds 0")}));
}

// Opened, a result needs only the keyboard: Tab from the players to the
// score, the games separated by spaces, Tab out of the box, Enter.
TEST_F(PlayerMatchDialog, AResultTakesOnlyTheKeyboard) {
    Open(MS);
    // Focus starts on the first home player; Tab goes to the first away player and then straight
    // into the score box.
    EXPECT_TRUE(D->HomeTeamPlayer1()->hasFocus());
    Key(Qt::Key_Tab);
    EXPECT_TRUE(D->AwayTeamPlayer1()->hasFocus());
    Key(Qt::Key_Tab);
    ASSERT_TRUE(D->ScoreEditBox1()->EditBox()->hasFocus());
    Type("21 10 21 12");
    Key(Qt::Key_Tab);
    // Tab out of the score box lands on the status combo, where Return is OK.
    EXPECT_TRUE(D->cbScoreStatus()->hasFocus());
    Key(Qt::Key_Return);
    EXPECT_EQ(D->result(), QDialog::Accepted);
    EXPECT_EQ(MS->Winner(), 1);
    EXPECT_EQ(MS->GetScores(2, 2), 12);
}

namespace {

// One duration case: minutes on court before opening, a duration typed in (0 types none), the
// winner before opening, and what the store must produce.
struct TStamp {
    const char* Name;
    double MinutesOnCourt; // 0: never went on court
    int TypedDuration;
    int WinnerBefore;
    int ExpectedDuration;
    // Whether the end time and the players' last time on court become now, with two player saves.
    bool Stamped;
};

// Prints only the case name, so gtest shows a failing case by name rather than by its bytes.
void PrintTo(const TStamp& c, std::ostream* os) {
    *os << c.Name;
}

} // namespace

class DurationAndTimes : public PlayerMatchDialog, public ::testing::WithParamInterface<TStamp> {};

// Times come from the clock; only the first store that decides the rubber
// stamps them, and a duration typed in wins.
TEST_P(DurationAndTimes, FollowTheClockOnTheFirstDecidingStore) {
    const TStamp& c = GetParam();
    // With 0 minutes no start time is set, as for a rubber that never went on court.
    if (c.MinutesOnCourt > 0)
        MS->SetStartTime(Now() - Minutes(c.MinutesOnCourt));
    MS->SetWinner(c.WinnerBefore);
    // The end time is cleared, so any end time seen after OK comes from this store.
    MS->SetEndTime(0);
    Open(MS);
    TypeScore("21 10 21 12");
    if (c.TypedDuration) {
        // selectAll makes the typed digits replace the spin box value instead of being added to
        // it.
        D->udDuration()->setFocus();
        D->udDuration()->selectAll();
        QTest::keyClicks(D->udDuration(), QString::number(c.TypedDuration));
    }
    Saves.clear();
    ClickOk();
    ASSERT_EQ(D->result(), QDialog::Accepted);
    EXPECT_EQ(MS->Duration(), c.ExpectedDuration);
    EXPECT_DOUBLE_EQ(MS->EndTime(), c.Stamped ? Now() : 0.0);
    EXPECT_DOUBLE_EQ(Ben->LastTimeOnCourt(), c.Stamped ? Now() : 0.0);
    // The singles rubber has two players, so two player saves appear exactly when times are
    // stamped.
    EXPECT_EQ(Saves.filter(S("player")).size(), c.Stamped ? 2 : 0);
}

// 47.6 rounds to 48; 46.5 goes to 46, the even neighbour, not 47; a typed 30 wins over the clock;
// never on court gives duration 0 but still stamps; a rubber already won stamps nothing and keeps
// duration 0.
INSTANTIATE_TEST_SUITE_P(
    PlayerMatch, DurationAndTimes,
    ::testing::Values(TStamp{"OnCourtFor47_6Minutes", 47.6, 0, 0, 48, true},
                      TStamp{"HalfAMinuteToTheEvenNeighbour", 46.5, 0, 0, 46, true},
                      TStamp{"TypedDurationWins", 47.6, 30, 0, 30, true},
                      TStamp{"NeverOnCourt", 0, 0, 0, 0, true},
                      TStamp{"AlreadyDecidedStampsNothing", 47.6, 0, 1, 0, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Checking before storing

namespace {

struct TCheckCase {
    const char* Name;
    // Set before opening; type 2 takes the 19-17 game without asking.
    int PointsType;
    const char* Keys;
    // The status chosen after typing, by its caption ("" keeps the normal one).
    const char* Status;
    std::vector<TMessageAnswer> Answers;
    // The expected questions in order, each compared by text, kind and buttons.
    std::vector<TMessageRequest> Expected;
    bool Stored;
};

void PrintTo(const TCheckCase& c, std::ostream* os) {
    *os << c.Name;
}

} // namespace

class ScoreCheck : public PlayerMatchDialog, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(ScoreCheck, AsksForLevelOneAndRefusesLevelTwo) {
    const TCheckCase& c = GetParam();
    L.T.SetPointsType(c.PointsType);
    Open(MS);
    TypeScore(c.Keys);
    // An empty Status skips the pick, since its first character is the terminator.
    if (*c.Status)
        Pick(D->cbScoreStatus(), c.Status);
    // Answers are queued in the order the questions will come.
    Answers.assign(c.Answers.begin(), c.Answers.end());
    ClickOk();

    ASSERT_EQ(Messages.size(), c.Expected.size()) << Asked().join(QLatin1Char('|')).toStdString();
    for (size_t i = 0; i < Messages.size(); ++i) {
        EXPECT_EQ(Messages[i].Text, c.Expected[i].Text);
        EXPECT_EQ(Messages[i].Kind, c.Expected[i].Kind);
        EXPECT_EQ(Messages[i].Buttons, c.Expected[i].Buttons);
    }
    EXPECT_EQ(D->result() == QDialog::Accepted, c.Stored);
    EXPECT_EQ(D->isVisible(), !c.Stored);
    // HasScore shows whether the score reached the rubber.
    EXPECT_EQ(MS->HasScore(), c.Stored);
    EXPECT_EQ(Saves.isEmpty(), !c.Stored);
}

// The yes/no warning that points type 0 raises for game 2 typed as 19-17.
const TMessageRequest IncompleteGame2{
    TMessageKind::Warning, TMessageButtons::YesNo,
    S("Please check the score in game 2.\r\rClick yes to save.\r\nClick no to edit.")};

INSTANTIATE_TEST_SUITE_P(
    PlayerMatch, ScoreCheck,
    ::testing::Values(
        TCheckCase{"IncompleteSetNoKeepsEditing",
                   0,
                   "21 15 19 17",
                   "",
                   {TMessageAnswer::No},
                   {IncompleteGame2},
                   false},
        TCheckCase{"IncompleteSetYesStores",
                   0,
                   "21 15 19 17",
                   "",
                   {TMessageAnswer::Yes},
                   {IncompleteGame2},
                   true},
        TCheckCase{"PointsTypeTwoTakesItSilently", 2, "21 15 19 17", "", {}, {}, true},
        TCheckCase{"ScoreWithWalkoverRefused",
                   0,
                   "21 15 21 18",
                   "w",
                   {},
                   {{TMessageKind::Error, TMessageButtons::Ok,
                     S("You have entered a score, but also selected a walkover status.\r")}},
                   false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlayerMatchDialog, AnIncompleteSetIsMarked) {
    Open(MS);
    TypeScore("21 15 19 17");
    // Only game 2, the 19-17 game, is marked, not game 1 at 21-15; games are counted from 1.
    EXPECT_FALSE(D->ScoreEditBox1()->IsSetMarked(1));
    EXPECT_TRUE(D->ScoreEditBox1()->IsSetMarked(2));
}

namespace {

struct TQuestionCase {
    const char* Name;
    // Which rubber, and what the operator changes before OK.
    std::function<TSubMatch*(PlayerMatchDialog&)> Rubber;
    // Text to pick in home slots 1 and 2; nullptr leaves that slot as it opened.
    const char* HomePicks[2];
    std::vector<TMessageAnswer> Answers;
    std::vector<QString> Asked;
    bool Stored;
};

void PrintTo(const TQuestionCase& c, std::ostream* os) {
    *os << c.Name;
}

} // namespace

class PlayerQuestions : public PlayerMatchDialog,
                        public ::testing::WithParamInterface<TQuestionCase> {
public:
    // Reached by the case lambdas, which get the fixture as PlayerMatchDialog and cast it back.
    TSubMatch* Ms() { return MS; }
    TSubMatch* Xd() { return XD; }
};

TEST_P(PlayerQuestions, AreAskedBeforeAnythingIsWritten) {
    const TQuestionCase& c = GetParam();
    TSubMatch* r = c.Rubber(*this);
    // Side 1's first player before opening, to show that a declined question leaves it unchanged.
    const TPlayer* before = r->Team1Player1();
    Open(r);
    for (int slot = 1; slot <= 2; ++slot) {
        if (c.HomePicks[slot - 1])
            Pick(D->PlayerCombo(1, slot), c.HomePicks[slot - 1]);
    }
    TypeScore("21 15 21 18");
    Answers.assign(c.Answers.begin(), c.Answers.end());
    ClickOk();

    // The texts asked must equal the expected list exactly and in order.
    EXPECT_EQ(Asked(), QStringList(c.Asked.begin(), c.Asked.end()));
    EXPECT_EQ(D->result() == QDialog::Accepted, c.Stored);
    EXPECT_EQ(r->Winner(), c.Stored ? 1 : 0);
    if (!c.Stored) {
        EXPECT_EQ(r->Team1Player1(), before);
        EXPECT_TRUE(Saves.isEmpty());
    }
}

// The question asked when a home slot is left empty; Alpha is the home team shown.
const QString NoPlayerAlpha = S("No player is selected for Alpha. Continue?");

// SamePlayerTwice queues no answer: the duplicate is refused outright and nothing is stored.
INSTANTIATE_TEST_SUITE_P(
    PlayerMatch, PlayerQuestions,
    ::testing::Values(
        TQuestionCase{"NoPlayerNo",
                      [](PlayerMatchDialog& f) { return static_cast<PlayerQuestions&>(f).Ms(); },
                      {"<", nullptr},
                      {TMessageAnswer::No},
                      {NoPlayerAlpha},
                      false},
        TQuestionCase{"NoPlayerYes",
                      [](PlayerMatchDialog& f) { return static_cast<PlayerQuestions&>(f).Ms(); },
                      {"<", nullptr},
                      {TMessageAnswer::Yes},
                      {NoPlayerAlpha},
                      true},
        TQuestionCase{"MissingDoublesPartner",
                      [](PlayerMatchDialog& f) { return static_cast<PlayerQuestions&>(f).Xd(); },
                      {nullptr, "<"},
                      {TMessageAnswer::No},
                      {NoPlayerAlpha},
                      false},
        TQuestionCase{"SamePlayerTwice",
                      [](PlayerMatchDialog& f) { return static_cast<PlayerQuestions&>(f).Xd(); },
                      {"Berg", "Berg"},
                      {},
                      {S("You have selected the same player twice for Alpha.")},
                      false}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Walking the list

TEST_F(PlayerMatchDialog, PageDownAndUpStoreAndWalkTheListStayingOnAFailure) {
    Open(MS);
    TypeScore("21 10 21 12");
    // PageDown stores this rubber and moves to the next one, with the first home player focused
    // and an empty score.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(MS->Winner(), 1);
    EXPECT_EQ(D->SubMatch(), WS);
    EXPECT_EQ(List()->SelectedSubMatch(), WS);
    EXPECT_TRUE(D->HomeTeamPlayer1()->hasFocus());
    EXPECT_EQ(D->ScoreEditBox1()->T1P1Name(), S("Berg, Anna"));
    EXPECT_TRUE(D->ScoreEditBox1()->IsEmpty());

    // A result that cannot be stored keeps the rubber and the row.
    TypeScore("21 15 21 18");
    // A score together with a walkover cannot be stored, so PageDown shows the error and stays.
    Pick(D->cbScoreStatus(), "w");
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Asked(), QStringList{S("You have entered a score, but also selected a walkover "
                                     "status.\r")});
    EXPECT_EQ(D->SubMatch(), WS);
    EXPECT_EQ(List()->SelectedSubMatch(), WS);
    EXPECT_FALSE(WS->HasScore());

    // Home in the status combo goes back to its first entry before the next try.
    D->cbScoreStatus()->setFocus();
    Key(Qt::Key_Home);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(WS->Winner(), 1);
    EXPECT_EQ(D->SubMatch(), XD);
    EXPECT_TRUE(D->HomeTeamPlayer2()->isVisible());

    // The last row: stored, and it stays on screen.
    TypeScore("15 21 10 21");
    D->HomeTeamPlayer1()->setFocus();
    // On the last row PageDown stores but has no next rubber to move to.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(XD->Winner(), 2);
    EXPECT_EQ(D->SubMatch(), XD);
    EXPECT_EQ(List()->SelectedSubMatch(), XD);

    // The previous button walks back like PageUp; back on the first rubber, its stored winner is
    // loaded again.
    QTest::mouseClick(D->btnPrevious(), Qt::LeftButton);
    EXPECT_EQ(D->SubMatch(), WS);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(D->SubMatch(), MS);
    EXPECT_EQ(List()->SelectedSubMatch(), MS);
    EXPECT_EQ(D->WinnerIndex(), 1);
}

TEST_F(PlayerMatchDialog, CancelKeepsWhatTheWalkStored) {
    Open(MS);
    TypeScore("21 10 21 12");
    QTest::mouseClick(D->btnNext(), Qt::LeftButton);
    TypeScore("21 15 21 18");
    // Button1 cancels: the score typed for the second rubber is dropped, while the first rubber,
    // stored by the next button, keeps its two player saves and its rubber save.
    QTest::mouseClick(D->Button1(), Qt::LeftButton);
    EXPECT_EQ(D->result(), QDialog::Rejected);
    EXPECT_EQ(MS->Winner(), 1);
    EXPECT_EQ(MS->GetScores(2, 2), 12);
    EXPECT_FALSE(WS->HasScore());
    EXPECT_EQ(Saves, QStringList({S("player 2"), S("player 3"), S("rubber 801")}));
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(PlayerMatchDialog, AReversedTeamMatchIsShownAndStoredTheOtherWayRound) {
    M->SetReverseHomeAway(true);
    // Stored 4-9 in game 1 is shown with 9 first, because the sides are swapped on screen.
    MS->SetScores(1, 1, 4);
    MS->SetScores(1, 2, 9);
    Open(MS);
    EXPECT_EQ(D->lblTeam1()->text(), S("Bravo"));
    EXPECT_EQ(D->lblTeam2()->text(), S("Alpha"));
    EXPECT_EQ(D->ScoreEditBox1()->T1P1Name(), S("Dorn, Carl"));
    EXPECT_EQ(D->ScoreEditBox1()->Scores(1, 1), 9);
    // The home box lists the players of the stored away team.
    EXPECT_EQ(D->HomeTeamPlayer1()->currentText(), S("Dorn, Carl (1)"));

    // The top side wins 21-15 21-18.
    TypeScore("21 15 21 18");
    EXPECT_EQ(D->WinnerIndex(), 1);
    ClickOk();
    ASSERT_EQ(D->result(), QDialog::Accepted);
    // The top side's 21-15 is stored as 15-21 with winner 2, and the players go back to their
    // stored sides.
    EXPECT_EQ(MS->GetScores(1, 2), 21);
    EXPECT_EQ(MS->GetScores(1, 1), 15);
    EXPECT_EQ(MS->Winner(), 2);
    EXPECT_EQ(MS->Team1Player1(), Ben);
    EXPECT_EQ(MS->Team2Player1(), Carl);
}

namespace {

struct TListCase {
    const char* Name;
    int Rubber; // 0 MS, 1 WS, 2 XD
    // The expected entries of both home boxes: <None> first, then the players sorted by name.
    QStringList Home;
    bool Pairs;
};

void PrintTo(const TListCase& c, std::ostream* os) {
    *os << c.Name;
}

} // namespace

class PlayerLists : public PlayerMatchDialog, public ::testing::WithParamInterface<TListCase> {};

TEST_P(PlayerLists, FollowTheGendersTheMatchTypeAllowsSorted) {
    const TListCase& c = GetParam();
    TSubMatch* const rubbers[] = {MS, WS, XD};
    Open(rubbers[c.Rubber]);
    EXPECT_EQ(Items(D->HomeTeamPlayer1()), c.Home);
    EXPECT_EQ(Items(D->HomeTeamPlayer2()), c.Home);
    EXPECT_EQ(D->HomeTeamPlayer2()->isVisible(), c.Pairs);
    EXPECT_EQ(D->AwayTeamPlayer2()->isVisible(), c.Pairs);
    // The score box switches to doubles together with the second player boxes.
    EXPECT_EQ(D->ScoreEditBox1()->Doubles(), c.Pairs);
}

// The men's rubber lists only Adler, the women's lists Berg and Zeta, and the mixed lists all
// three.
INSTANTIATE_TEST_SUITE_P(
    PlayerMatch, PlayerLists,
    ::testing::Values(
        TListCase{"MenOnly", 0, {S("<None>"), S("Adler, Ben (2)")}, false},
        TListCase{"WomenOnly", 1, {S("<None>"), S("Berg, Anna (1)"), S("Zeta, Eva")}, false},
        TListCase{"MixedListsEveryone",
                  2,
                  {S("<None>"), S("Adler, Ben (2)"), S("Berg, Anna (1)"), S("Zeta, Eva")},
                  true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlayerMatchDialog, AStatusItCannotShowLeavesTheWinnerAlone) {
    // Status 4 is not one of the combo's entries, so the combo shows no selection.
    WS->SetScoreStatus(4);
    Open(WS);
    EXPECT_EQ(D->cbScoreStatus()->currentIndex(), -1);
    TypeScore("21 10 21 12");
    // With such a status the winner does not follow the typed score, and OK keeps both status 4
    // and winner 0.
    EXPECT_EQ(D->WinnerIndex(), 0);
    ClickOk();
    ASSERT_EQ(D->result(), QDialog::Accepted);
    EXPECT_EQ(WS->ScoreStatus(), 4);
    EXPECT_EQ(WS->Winner(), 0);
}

TEST_F(PlayerMatchDialog, ChangingTheCourtFreesTheOldOne) {
    // Court and rubber are linked both ways before opening.
    Court1->SetSubMatch(MS);
    MS->SetCourt(Court1);
    Open(MS);
    EXPECT_EQ(D->cbCourt()->currentText(), S("Court 1"));
    Pick(D->cbCourt(), "Court 3");
    ClickOk();
    ASSERT_EQ(D->result(), QDialog::Accepted);
    EXPECT_EQ(MS->Court(), Court3);
    EXPECT_EQ(Court1->SubMatch(), nullptr);
    // Two saves only: the rubber and the one court that now holds nothing.
    EXPECT_EQ(Saves, QStringList({S("rubber 801"), S("court 11 holds 0")}));
}

TEST_F(PlayerMatchDialog, EditRunsTheDialogAndTellsWhetherItStored) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // Receives the dialog that Edit runs, checks its type, title and rubber, clicks Button2 or
        // Button1, and returns its result.
        TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
            auto* d = qobject_cast<TfrmPlayerMatch*>(&dialog);
            EXPECT_NE(d, nullptr);
            // A dialog of another type fails the check above and is rejected, so Edit still
            // returns.
            if (!d)
                return int(QDialog::Rejected);
            EXPECT_EQ(d->windowTitle(), S("Player Match"));
            EXPECT_EQ(d->SubMatch(), WS);
            QTest::mouseClick(ok ? d->Button2() : d->Button1(), Qt::LeftButton);
            return d->result();
        });
        // Edit must return true after Button2 and false after Button1.
        EXPECT_EQ(TfrmPlayerMatch::Edit(W, WS), ok);
        // Cleared so the handler does not outlive this test.
        TDeskDialogs::SetDialogHandler({});
    }
}
