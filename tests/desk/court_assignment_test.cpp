/*
 * Tests the desk's court handling through the fixture window. SetMatchOnCourt is checked for its
 * chain of questions and for what it saves and logs. Other tests cover freeing a court from the
 * strip's popup and the playing time that records, table-tennis wording, clicks after a popup,
 * swapping home and away, and logging an edited winner. TableTennisFill checks how the first
 * rubber of a table-tennis tie fills the empty slots of the others. Each case resets courts,
 * answers and recorded lists first, then compares saves, questions and log lines with the texts it
 * expects.
 */
#include "RubberWindow.h"

#include "desk/CourtAssignment.h"
#include "desk/CourtOverview.h"
#include "desk/PlayerMatchEdit.h"
#include "model/Draw.h"
#include "model/Match.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <functional>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

constexpr auto Yes = TMessageAnswer::Yes;
constexpr auto No = TMessageAnswer::No;

using Courts = RubberWindow;

// A TDateTime difference is in days here, so minutes are divided by 1440: 30 minutes is about
// 0.0208 of a day.
TDateTime MinutesAgo(double minutes) {
    return TClock::Now() - minutes / 1440.0;
}

} // namespace

// The checks run busy, location, elsewhere; what the operator agreed to is
// logged only once the rubber really went on the court.
TEST_F(Courts, PuttingARubberOnACourt) {
    // Question asked when the target court already holds another rubber.
    const QString busy = S("Another match is already on this court. Do you want to put this "
                           "match on this court instead?");
    const TDateTime earlier = MinutesAgo(30);
    struct Case {
        const char* Name;
        // MS already on Court1 since `earlier`.
        bool OnCourt1;
        // Each target is a function of the fixture, because the court pointers exist only once
        // SetUp has run.
        std::function<TCourt*(Courts&)> Target;
        // The strip shows the Arena only.
        bool ArenaOnly;
        std::deque<TMessageAnswer> Answers;
        QStringList Asked;
        QStringList Saves;
        QStringList LogStarts;
        bool Moved;
    };
    const QString set = S("Set match on court ");
    // Rows that answer No, or are refused for the location, must leave no saves and no log. Rows
    // that succeed save the court, then the rubber. When MS leaves a court, that court is saved
    // empty before the target is saved.
    const Case cases[] = {
        {"free court",
         false,
         [](Courts& f) { return f.Court1; },
         false,
         {},
         {},
         {S("court 11 holds 801"), S("rubber 801")},
         {set + S("Court 1 Match[ID:801]")},
         true},
        {"busy court, yes",
         false,
         [](Courts& f) { return f.Court2; },
         false,
         {Yes},
         {busy},
         {S("court 12 holds 801"), S("rubber 801")},
         {set + S("Court 2 USER CONFIRMED OVERWRITE BUSY COURT"), set + S("Court 2 Match[ID:801]")},
         true},
        {"busy court, no",
         false,
         [](Courts& f) { return f.Court2; },
         false,
         {No},
         {busy},
         {},
         {},
         false},
        // The busy court is refused for its location after the question:
        // nothing is logged.
        {"busy court elsewhere",
         false,
         [](Courts& f) { return f.Court2; },
         true,
         {Yes},
         {busy, S("You cannot put this match on court Court 2 as it is on another location.")},
         {},
         {},
         false},
        {"its own court",
         true,
         [](Courts& f) { return f.Court1; },
         false,
         {Yes},
         {busy},
         {S("court 11 holds 0"), S("court 11 holds 801"), S("rubber 801")},
         {set + S("Court 1 USER CONFIRMED OVERWRITE BUSY COURT"), set + S("Court 1 Match[ID:801]")},
         true},
        {"from another court",
         true,
         [](Courts& f) { return f.Court3; },
         false,
         {Yes},
         {S("This match is scheduled for court Court 1. Are you sure you want to put this match "
            "on court Court 3 instead?")},
         {S("court 11 holds 0"), S("court 22 holds 801"), S("rubber 801")},
         {set + S("Court 3 USER CONFIRMED OVERWRITE MATCH SCHEDULED TO COURT Court 1"),
          set + S("Court 3 Match[ID:801]")},
         true},
        {"from another court, no",
         true,
         [](Courts& f) { return f.Court3; },
         false,
         {No},
         {S("This match is scheduled for court Court 1. Are you sure you want to put this match "
            "on court Court 3 instead?")},
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh state for each row.
        for (TCourt* court : L.Courts)
            court->SetSubMatch(nullptr);
        Court2->SetSubMatch(OnCourt);
        MS->SetCourt(nullptr);
        MS->SetStartTime(0);
        if (c.OnCourt1) {
            Court1->SetSubMatch(MS);
            MS->SetCourt(Court1);
            MS->SetStartTime(earlier);
        }
        // With the Arena shown, the Hall's Court 2 counts as another location; nullptr leaves the
        // location check passing.
        W.CourtOverview1()->SetLocation(c.ArenaOnly ? L.Arena : nullptr);
        Answers = c.Answers;
        Messages.clear();
        Saves.clear();
        Log.clear();
        TCourt* target = c.Target(*this);
        // Kept to prove that a refused move leaves the rubber's court unchanged.
        TCourt* before = MS->Court();

        EXPECT_EQ(W.CourtAssignment().SetMatchOnCourt(MS, target), c.Moved);
        EXPECT_EQ(Asked(), c.Asked);
        EXPECT_EQ(Saves, c.Saves);
        // An assertion, so the indexed loop below never reads past the end of either list.
        ASSERT_EQ(Log.size(), c.LogStarts.size());
        for (qsizetype i = 0; i < Log.size(); ++i)
            EXPECT_TRUE(Log[i].startsWith(c.LogStarts[i])) << Log[i].toStdString();
        if (c.Moved) {
            EXPECT_EQ(target->SubMatch(), MS);
            EXPECT_EQ(MS->Court(), target);
            // Even on its own court, with an earlier start, the start time becomes the current
            // clock time.
            EXPECT_EQ(MS->StartTime(), TClock::Now());
            EXPECT_EQ(Log.last(), set + target->Name() + QLatin1Char(' ') + MS->LogInfo());
            for (TCourt* court : L.Courts) {
                if (court != target) {
                    EXPECT_NE(court->SubMatch(), MS);
                }
            }
        } else {
            EXPECT_EQ(MS->Court(), before);
            EXPECT_EQ(MS->StartTime(), c.OnCourt1 ? earlier : 0);
        }
        // The rubber put off a busy court keeps its court and start and is not saved.
        EXPECT_EQ(OnCourt->Court(), Court2);
        EXPECT_EQ(OnCourt->StartTime(), TDeskLeague::At(9, 19));
    }
}

TEST_F(Courts, FreeCourtAsksSavesAndRecordsThePlayingTime) {
    // Court is a pointer to a fixture member, so each row picks its court once the fixture exists.
    // Expected rounding: 47.6 minutes gives 48 and 46.5 gives 46, halves going to the even minute.
    // A duration that is already set (12) stays as it is, and the rubber is then not saved; so is
    // a rubber with no start time.
    struct Case {
        const char* Name;
        TCourt* Courts::*Court;
        int Duration;      // before
        double OnCourtFor; // minutes; 0 for no start time
        TMessageAnswer Answer;
        QStringList Saves;
        int DurationAfter;
        const char* LogEnd;
    } cases[] = {
        {"47.6 minutes",
         &Courts::Court2,
         0,
         47.6,
         Yes,
         {S("court 12 holds 0"), S("rubber 901")},
         48,
         nullptr},
        {"a half goes to the even minute",
         &Courts::Court2,
         0,
         46.5,
         Yes,
         {S("court 12 holds 0"), S("rubber 901")},
         46,
         nullptr},
        {"a duration is kept",
         &Courts::Court2,
         12,
         47.6,
         Yes,
         {S("court 12 holds 0")},
         12,
         nullptr},
        {"no start time", &Courts::Court2, 0, 0, Yes, {S("court 12 holds 0")}, 0, nullptr},
        {"a free court", &Courts::Court1, 0, 0, Yes, {S("court 11 holds 0")}, 0, " - "},
        {"no", &Courts::Court2, 0, 47.6, No, {}, 0, nullptr},
    };
    TCourtOverview* strip = W.CourtOverview1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Court2->SetSubMatch(OnCourt);
        OnCourt->SetDuration(c.Duration);
        // A start time of 0 means the rubber has none.
        OnCourt->SetStartTime(c.OnCourtFor > 0 ? MinutesAgo(c.OnCourtFor) : 0);
        TCourt* court = this->*c.Court;
        Answers = {c.Answer};
        Messages.clear();
        Saves.clear();
        Log.clear();
        // "Free Court" from the popup of a right-click on the tile.
        const QPoint at = strip->ItemRect(court->Index()).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &menu);
        ASSERT_TRUE(W.PopupCourtoverview()->isVisible());
        ASSERT_TRUE(W.dxBarBtnMatchFreeCourt()->isEnabled());
        W.PopupCourtoverview()->hide();
        W.dxBarBtnMatchFreeCourt()->trigger();

        EXPECT_EQ(Asked(),
                  QStringList{S("Are you sure you want to clear court %1?").arg(court->Name())});
        // Clearing a court is asked as a confirmation, and the No row shows that answering No
        // leaves everything as it was.
        EXPECT_EQ(Messages.at(0).Kind, TMessageKind::Confirmation);
        EXPECT_EQ(Saves, c.Saves);
        EXPECT_EQ(OnCourt->Duration(), c.DurationAfter);
        if (c.Answer == No) {
            EXPECT_EQ(Court2->SubMatch(), OnCourt);
            EXPECT_TRUE(Log.isEmpty());
            continue;
        }
        EXPECT_EQ(court->SubMatch(), nullptr);
        EXPECT_EQ(OnCourt->Court(), Court2); // the rubber remembers where it played
        const QString tail = c.LogEnd ? S(c.LogEnd) : OnCourt->LogInfo();
        // A free court has no rubber to describe, so its log line ends in " - ".
        EXPECT_EQ(Log, QStringList{S("Clear court ") + court->Name() + QLatin1Char(' ') + tail});
    }
}

TEST_F(Courts, TableTennisAsksAboutTables) {
    // Sport 3 turns "court" into "table" in both the busy question and the clear question.
    SportSettings().Apply(3);
    Answers = {Yes, No};
    W.CourtAssignment().SetMatchOnCourt(MS, Court2);
    W.CourtAssignment().ClearCourt(Court2, true);
    EXPECT_EQ(Asked(), (QStringList{S("Another match is already on this table. Do you want to put "
                                      "this match on this table instead?"),
                                    S("Are you sure you want to clear table Court 2?")}));
}

// A click on a tile shows the team match and the rubber on it, even when
// the strip saw no mouse move since its popup menu closed.
TEST_F(Courts, AClickAfterThePopupActsOnTheTileUnderIt) {
    TCourtOverview* strip = W.CourtOverview1();
    const QPoint free = strip->ItemRect(Court1->Index()).center();
    QMouseEvent move(QEvent::MouseMove, free, strip->mapToGlobal(free), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, free, strip->mapToGlobal(free));
    QApplication::sendEvent(strip, &menu);
    W.PopupCourtoverview()->hide();

    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier,
                      strip->ItemRect(Court2->Index()).center());
    EXPECT_EQ(W.MatchLists()->SelectedMatch(), Other);
    EXPECT_EQ(List()->SelectedSubMatch(), OnCourt);
}

TEST_F(Courts, SwapHomeAwaySavesEachSwapAndTwiceRestores) {
    QAction* swap = W.MatchLists()->dxBarBtnMatchSwapHomeAway();
    const QString match = QStringLiteral("match %1").arg(M->ID());
    swap->trigger();
    EXPECT_TRUE(M->ReverseHomeAway());
    EXPECT_EQ(Model()->index(0, PlayerMatchCells::colHome).data().toString(), S("Dorn, Carl"));
    EXPECT_GE(Saves.count(match), 1);
    const qsizetype afterFirst = Saves.size();
    swap->trigger();
    EXPECT_FALSE(M->ReverseHomeAway());
    EXPECT_EQ(Model()->index(0, PlayerMatchCells::colHome).data().toString(), S("Adler, Ben"));
    // The second swap causes exactly as many saves as the first, and the next line shows that all
    // of them are saves of the match.
    EXPECT_EQ(Saves.size(), 2 * afterFirst);
    EXPECT_EQ(Saves.count(match), Saves.size());

    // "Match Form" waits for printing; "Swap Home Away" works.
    W.MatchLists()->PopupTeamMatch()->popup(QPoint(0, 0));
    EXPECT_FALSE(W.MatchLists()->dxBarBtnMatchForm()->isEnabled());
    EXPECT_TRUE(swap->isEnabled());
    W.MatchLists()->PopupTeamMatch()->hide();
}

// A double-click edits the rubber through the dialog's hook; what changed
// is judged for that rubber alone and logged by concatenation.
TEST_F(Courts, AnEditedWinnerIsLoggedAndFreesTheCourt) {
    // A description holding "%" is written as it is.
    L.Poule->Event->SetName(S("Liga 100%1 %d"));
    Court1->SetSubMatch(MS);
    MS->SetCourt(Court1);
    // Without a dialog the double-click does nothing.
    W.PlayerMatchEdit().Edit(MS);
    EXPECT_TRUE(Log.isEmpty());

    int opened = 0;
    // Stands in for the dialog: it sets and saves MS's winner, and also changes WS. The WS change
    // must not be logged, because only the edited rubber is compared.
    W.OnEditPlayerMatch = [&](TSubMatch* r) {
        ++opened;
        // The dialog stores a winner (and walks on to the next rubber).
        r->SetWinner(1);
        r->Save();
        WS->SetWinner(2);
        return true;
    };
    List()->SelectSubMatch(MS);
    emit List()->EditSubMatch(List()->SelectedSubMatch());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Court1->SubMatch(), nullptr);
    EXPECT_TRUE(Saves.contains(S("court 11 holds 0")));
    // The rubber is saved before the court is freed and saved.
    EXPECT_EQ(Saves.indexOf(S("rubber 801")), 0);
    // old:0 is the winner before the edit, which was none.
    EXPECT_EQ(Log, (QStringList{S("Match winner updated (old:0)") + MS->LogInfo(),
                                S("Court free by match winner (Court:Court 1)") + MS->LogInfo()}));
    EXPECT_TRUE(MS->LogInfo().contains(S("Liga 100%1 %d")));

    // Cancel with nothing changed logs nothing.
    Log.clear();
    // Returning false is a cancel.
    W.OnEditPlayerMatch = [](TSubMatch*) { return false; };
    W.PlayerMatchEdit().Edit(MS);
    EXPECT_TRUE(Log.isEmpty());
}

// Table tennis: after the first rubber of a tie between two-player teams,
// the empty slots of the others are filled from the two teams.
class TableTennisFill : public RubberWindow {
protected:
    // Adds a table-tennis tie between the first two teams: rubber 1 (type 101) is Ben against
    // Carl, singles 2 to 4 are empty, and one doubles (type 102) is empty. SortPlayOrder puts the
    // list in match order, the order the loop in the next test walks.
    void SetUp() override {
        RubberWindow::SetUp();
        L.T.SetSport(3);
        L.T.SetShowPartnersAlpha(false);
        TT = L.Poule->Match(1, 2);
        First = Rubber(TT, 101, 1, 1001, 1);
        First->SetTeam1Players(Ben, nullptr, nullptr);
        First->SetTeam2Players(Carl, nullptr, nullptr);
        for (int no = 2; no <= 4; ++no)
            Singles[no] = Rubber(TT, 101, no, 1000 + no, no);
        Doubles = Rubber(TT, 102, 1, 1005, 5);
        TT->SubMatches().SortPlayOrder();
        Saves.clear();
    }
    TMatch* TT = nullptr;
    TSubMatch* First = nullptr;
    TSubMatch* Singles[5] = {};
    TSubMatch* Doubles = nullptr;
};

// Without reversal: singles 2 is Anna against Dora (both other players), 3 is Ben against Dora,
// and 4 is Anna against Carl. With reversal, 3 and 4 swap sides. The doubles is always Anna and
// Ben against Carl and Dora, in team order, because partners are not sorted by name here.
TEST_F(TableTennisFill, SinglesGetTheSameOrTheOtherPlayerAndTheDoublesBoth) {
    struct Case {
        bool Reversed;
        // Home and away player of singles 2, 3 and 4.
        TPlayer* TableTennisFill::*Expected[3][2];
    } cases[] = {
        {false,
         {{&TableTennisFill::Anna, &TableTennisFill::Dora},
          {&TableTennisFill::Ben, &TableTennisFill::Dora},
          {&TableTennisFill::Anna, &TableTennisFill::Carl}}},
        {true,
         {{&TableTennisFill::Anna, &TableTennisFill::Dora},
          {&TableTennisFill::Anna, &TableTennisFill::Carl},
          {&TableTennisFill::Ben, &TableTennisFill::Dora}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reversed);
        // Every rubber except the first is emptied before each row, so each fill starts from empty
        // slots.
        for (TSubMatch* s : TT->SubMatches()) {
            if (s != First) {
                s->SetTeam1Players(nullptr, nullptr, nullptr);
                s->SetTeam2Players(nullptr, nullptr, nullptr);
            }
        }
        TT->SetReverseHomeAway(c.Reversed);
        Saves.clear();
        TPlayerMatchEdit::FillTableTennisPlayers(First);
        for (int no = 2; no <= 4; ++no) {
            SCOPED_TRACE(no);
            EXPECT_EQ(Singles[no]->Team1Player1(), this->*c.Expected[no - 2][0]);
            EXPECT_EQ(Singles[no]->Team2Player1(), this->*c.Expected[no - 2][1]);
            EXPECT_EQ(Singles[no]->Team1Player2(), nullptr);
        }
        EXPECT_EQ(Doubles->Team1Player1(), Anna);
        EXPECT_EQ(Doubles->Team1Player2(), Ben);
        EXPECT_EQ(Doubles->Team2Player1(), Carl);
        EXPECT_EQ(Doubles->Team2Player2(), Dora);
        // Every other rubber is saved once; the first one not at all.
        EXPECT_EQ(Saves, (QStringList{S("rubber 1002"), S("rubber 1003"), S("rubber 1004"),
                                      S("rubber 1005")}));
    }
}

TEST_F(TableTennisFill, ADoublesSideIsWrittenInOneUpdate) {
    // Partners sorted by name, and a stray player already in the second
    // slot who sorts before both: set one slot at a time, the first would
    // be pushed into the second slot and then overwritten.
    L.T.SetShowPartnersAlpha(true);
    // Abel sorts before both Adler and Berg, which is what would make setting one slot at a time
    // lose a player.
    Doubles->SetTeam1Player2(AddPlayer(L.T, S("Abel"), S("Aaron"), 1, 60));
    TPlayerMatchEdit::FillTableTennisPlayers(First);
    EXPECT_EQ(Doubles->Team1Player1(), Ben);  // Adler
    EXPECT_EQ(Doubles->Team1Player2(), Anna); // Berg
}

// The fill runs only when the dialog returns true and only for the tie's first rubber. Adding Cid
// as Alpha's third member stops the home side from being filled, while Bravo, still two players,
// gets Dora in singles 2.
TEST_F(TableTennisFill, OnlyAfterOKAndOnlyFromTheFirstRubber) {
    W.OnEditPlayerMatch = [](TSubMatch*) { return false; };
    W.PlayerMatchEdit().Edit(First);
    EXPECT_EQ(Singles[2]->Team1Player1(), nullptr);
    W.OnEditPlayerMatch = [](TSubMatch*) { return true; };
    W.PlayerMatchEdit().Edit(Singles[3]);
    EXPECT_EQ(Singles[2]->Team1Player1(), nullptr);
    W.PlayerMatchEdit().Edit(First);
    EXPECT_EQ(Singles[2]->Team1Player1(), Anna);
    // A team of three takes no part.
    Singles[2]->SetTeam1Players(nullptr, nullptr, nullptr);
    Member(Home, S("Cole"), S("Cid"), 1, 70, 3);
    W.PlayerMatchEdit().Edit(First);
    EXPECT_EQ(Singles[2]->Team1Player1(), nullptr);
    EXPECT_EQ(Singles[2]->Team2Player1(), Dora);
}
