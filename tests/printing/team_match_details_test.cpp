/*
 * Tests for the team match details sheet, built from a fixture tournament: a three-team league
 * poule, the Alpha v Bravo team match with four rubbers, a court in a hall, and a seeded home
 * entry. Each test generates a preview, reads the positioned text items of a page, and uses Row to
 * group them into lines, which are compared with what the sheet should show. A fixed clock is
 * installed per test and removed in TearDown. The printing fixture adds two more team matches and
 * watches the save callbacks, to check that the printed flag is set and saved only after a job the
 * printer accepted.
 */
#include "printing/TeamMatchDetails.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "desk/GuiApplication.h"
#include "model/LeagueFixture.h"
#include "model/Tournament.h"
#include "printing/ReportPrinting.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Rubber lines start this far apart per player line.
constexpr double PlayerLineMm = 5.3;

class TFixedClock : public TClock {
public:
    // Always returns the same instant, so any time the sheet prints does not change between runs.
    QDateTime CurrentDateTime() const override {
        return QDateTime(QDate(2024, 3, 9), QTime(18, 30));
    }
};

// A badminton league evening: Alpha (seeded 1) at home to Bravo, with a
// men's singles, a mixed doubles and a triples rubber, on a court of the hall.
struct TDetailsLeague {
    TDetailsLeague() {
        // Sets up the sport and league type that the rubber labels and score captions below are
        // derived from.
        T.InitSport(2, ttRacquetLeague);
        T.SetSubPointsType(0);
        // One team point per rubber won and none per rubber lost, which gives the "1-0" and "0-1"
        // points column.
        T.SetPointsSubMatchWon(1);
        T.SetPointsSubMatchLost(0);
        T.TournamentInformation().SetTournamentName(QStringLiteral("Northern Team League"));
        // A poule of three teams; its Match(home, away) looks up team matches by position.
        Poule = std::make_unique<TTestPoule>(T, 3);
        Poule->Event->SetName(QStringLiteral("Mixed Teams"));
        Poule->Draw->SetName(QStringLiteral("Division 1"));
        Poule->Teams[0]->SetName(QStringLiteral("Alpha"));
        Poule->Teams[1]->SetName(QStringLiteral("Bravo"));
        Poule->Teams[2]->SetName(QStringLiteral("Charlie"));
        TStage* stage = T.Stages().Add();
        Poule->Draw->SetStage(stage);
        // Seeding position 1's entry with seed 1 in the draw's stage is what makes the sheet show
        // "Alpha [1]".
        TStageEntry* seeded = T.StageEntries().Add();
        seeded->SetStage(stage);
        seeded->SetEntry(Poule->Positions[0]->Entry());
        seeded->SetSeed1(1);

        TLocation* hall = T.Locations().Add();
        hall->SetID(1);
        hall->SetName(QStringLiteral("Hall"));
        // Court "3" in location "Hall" prints as "Court 3 - Hall".
        Court = T.Courts().Add();
        Court->SetID(1);
        Court->SetName(QStringLiteral("3"));
        Court->SetLocation(hall);

        const char* const home[] = {"Adams", "Baker", "Clark"};
        const char* const away[] = {"Dixon", "Evans", "Foster"};
        for (int i = 0; i < 3; ++i) {
            Home[i] = AddPlayer(T, QString::fromLatin1(home[i]), QStringLiteral("H%1").arg(i + 1),
                                1, 10 + i);
            Away[i] = AddPlayer(T, QString::fromLatin1(away[i]), QStringLiteral("A%1").arg(i + 1),
                                1, 20 + i);
        }
        // Makes Adams a member of Alpha with player order 1 and member id M-17, which the
        // name-format test reads.
        TTeamPlayer* member = T.TeamPlayers().Add();
        member->SetTeam(Poule->Teams[0]);
        member->SetPlayer(Home[0]);
        member->SetPlayerOrder(1);
        Home[0]->SetMemberID(QStringLiteral("M-17"));

        // The team match between positions 1 and 2, Alpha at home to Bravo.
        Match = TeamMatch(1, 2);
        Match->SetPlayTime(DateTimeUtils::EncodeDateTime(2024, 3, 12, 19, 30, 0, 0));
        Match->SetCourt(Court);
        // Home wins the singles 2-0 with a 75-minute duration, printed as "(1:15)". Bravo wins the
        // doubles in three sets. Home wins the triples. The last rubber has no sets and no winner.
        // The tests expect the labels MS1, XD1, T1 and WS1 for these rubber types.
        Singles = Rubber(1, 1, 1, {Home[0]}, {Away[0]}, {{21, 15}, {21, 19}}, 1);
        Singles->SetDuration(75);
        Doubles = Rubber(5, 1, 2, {Home[1], Home[2]}, {Away[1], Away[2]},
                         {{18, 21}, {21, 17}, {19, 21}}, 2);
        Triples = Rubber(103, 1, 3, {Home[0], Home[1], Home[2]}, {Away[0], Away[1], Away[2]},
                         {{21, 10}, {21, 12}}, 1);
        Last = Rubber(2, 1, 4, {Home[2]}, {Away[2]}, {}, 0);
        Match->SetWinner(1);
    }

    TMatch* TeamMatch(int home, int away) { return Poule->Match(home, away); }

    TSubMatch* Rubber(int type, int typeNo, int order, std::initializer_list<TPlayer*> home,
                      std::initializer_list<TPlayer*> away,
                      std::initializer_list<std::pair<int, int>> sets, int winner,
                      TMatch* match = nullptr) {
        // Adds to the given match, or to Match when none is given, with ids numbered 1, 2, 3 and
        // so on.
        TSubMatch* s = AddRubber(T, match ? match : Match, type, typeNo, ++NextRubberID);
        s->SetMatchOrder(order);
        // Up to three players per side are copied in; unused slots stay null.
        TPlayer* h[3] = {};
        TPlayer* a[3] = {};
        std::copy(home.begin(), home.end(), h);
        std::copy(away.begin(), away.end(), a);
        s->SetTeam1Players(h[0], h[1], h[2]);
        s->SetTeam2Players(a[0], a[1], a[2]);
        SetSets(s, sets, winner);
        return s;
    }

    TTournament T;
    std::unique_ptr<TTestPoule> Poule;
    TCourt* Court = nullptr;
    TPlayer* Home[3] = {};
    TPlayer* Away[3] = {};
    TMatch* Match = nullptr;
    TSubMatch* Singles = nullptr;
    TSubMatch* Doubles = nullptr;
    TSubMatch* Triples = nullptr;
    TSubMatch* Last = nullptr;
    int NextRubberID = 0;
};

using TTexts = std::vector<TReportTextItem>;

const TReportTextItem* Find(const TTexts& texts, const QString& text) {
    for (const TReportTextItem& t : texts)
        if (t.Text == text)
            return &t;
    return nullptr;
}

int CountOf(const TTexts& texts, const QString& text) {
    return int(std::count_if(texts.begin(), texts.end(),
                             [&](const TReportTextItem& t) { return t.Text == text; }));
}

// The texts of the line `anchor` is on, left to right: those whose box holds
// the anchor's middle or whose middle lies in the anchor's box.
QStringList Row(const TTexts& texts, const QString& anchor) {
    // A missing anchor returns a single placeholder naming it, so the failing EXPECT shows which
    // line was not found.
    const TReportTextItem* a = Find(texts, anchor);
    if (!a)
        return {QStringLiteral("<no %1>").arg(anchor)};
    // Checks whether the vertical middle of other lies within box's top and bottom. Row tests both
    // directions, so a tall item and a short item on one line each join the other's row, and the
    // anchor matches itself.
    auto holds = [](const QRectF& box, const QRectF& other) {
        const double middle = other.center().y();
        return middle >= box.top() && middle <= box.bottom();
    };
    std::vector<const TReportTextItem*> row;
    for (const TReportTextItem& t : texts)
        if (holds(t.RectMm, a->RectMm) || holds(a->RectMm, t.RectMm))
            row.push_back(&t);
    // A stable sort keeps page order for items with the same left edge.
    std::stable_sort(row.begin(), row.end(),
                     [](auto* x, auto* y) { return x->RectMm.left() < y->RectMm.left(); });
    QStringList out;
    for (const TReportTextItem* t : row)
        out << t->Text;
    return out;
}

class TeamMatchDetails : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        // The clock is installed before each preview and removed in TearDown so it never reaches
        // other tests.
        TClock::Install(&FClock);
        // The list starts with the one team match, so a preview has one page unless a test adds
        // more.
        List.Add(L.Match);
    }
    void TearDown() override {
        TReportPrinting::SetPrinterFactory(nullptr);
        TReportPrinting::SetDialogHandler(nullptr);
        TClock::Install(nullptr);
    }

    // The texts of every page of a preview run.
    std::vector<TTexts> Preview() {
        // A new report per call, so changes made to L between previews are picked up.
        TqrTeamMatchDetails report(L.T);
        report.Init(&List);
        report.GenerateAll();
        std::vector<TTexts> pages;
        for (int i = 0; i < report.QRPrinter().PageCount(); ++i)
            pages.push_back(report.QRPrinter().Page(i).Texts);
        return pages;
    }
    TTexts FirstPage() {
        const std::vector<TTexts> pages = Preview();
        return pages.empty() ? TTexts{} : pages.front();
    }
    QString Name(int side, int slot) const {
        // Side 1 is home and side 2 away; slot is 1-based.
        return (side == 1 ? L.Home : L.Away)[slot - 1]->GetFormatName();
    }

    TFixedClock FClock;
    TDetailsLeague L;
    TMatchList List;
};

TEST_F(TeamMatchDetails, PrintsTheSheetOfATeamMatch) {
    const TTexts page = FirstPage();
    EXPECT_EQ(Row(page, QStringLiteral("Mixed Teams")), QStringList{QStringLiteral("Mixed Teams")});
    EXPECT_EQ(Row(page, QStringLiteral("Division 1")), QStringList{QStringLiteral("Division 1")});
    // The head line is home team, a "-" separator, then away team.
    EXPECT_EQ(
        Row(page, QStringLiteral("-")),
        (QStringList{QStringLiteral("Alpha [1]"), QStringLiteral("-"), QStringLiteral("Bravo")}));
    const QString date = DateTimeUtils::FormatLongWeekdayDate(L.Match->PlayTime()) +
                         QLatin1Char(' ') + DateTimeUtils::FormatTime(L.Match->PlayTime());
    EXPECT_EQ(Row(page, date), (QStringList{date, QStringLiteral("Court 3 - Hall")}));
    EXPECT_EQ(
        Row(page, QStringLiteral("Score")),
        (QStringList{QStringLiteral("Event"), QStringLiteral("Alpha [1]"), QStringLiteral("Bravo"),
                     QStringLiteral("Score"), QStringLiteral("Points")}));

    // One line per rubber in playing order: order, type, players, score,
    // duration, team points.
    EXPECT_EQ(Row(page, Name(1, 1)),
              (QStringList{QStringLiteral("1"), QStringLiteral("MS1"), Name(1, 1), Name(2, 1),
                           L.Singles->Score(), QStringLiteral("(1:15)"), QStringLiteral("1-0")}));
    // The doubles has no duration, so that line has no time item, and Bravo's win gives 0-1.
    EXPECT_EQ(Row(page, Name(1, 2)),
              (QStringList{QStringLiteral("2"), QStringLiteral("XD1"), Name(1, 2), Name(2, 2),
                           L.Doubles->Score(), QStringLiteral("0-1")}));

    // The result: the winner without his seed, scores counted from the rubbers.
    EXPECT_EQ(Row(page, QStringLiteral("Winner:")),
              (QStringList{QStringLiteral("Winner:"), QStringLiteral("Alpha"),
                           QStringLiteral("Match Score:"), QStringLiteral("2-1")}));
    EXPECT_EQ(Row(page, QStringLiteral("Ref:")), QStringList{QStringLiteral("Ref:")});
    EXPECT_EQ(Row(page, QStringLiteral("MC")), QStringList{QStringLiteral("MC")});
    // The seeded name appears in the head, in the column heading and in the signature box.
    EXPECT_EQ(CountOf(page, QStringLiteral("Alpha [1]")), 3) << "head, column and signature box";
}

TEST_F(TeamMatchDetails, DrawLineIsBlankWhenItRepeatsTheOnlyDrawsEvent) {
    struct Case {
        const char* Name;
        const char* DrawName;
        bool SecondDraw;
        int DrawNameCount; // texts equal to the draw's name
    } const cases[] = {
        {"same name, other case", "MIXED TEAMS", false, 0},
        {"same name", "Mixed Teams", false, 1}, // the event line only
        {"same name, two draws", "Mixed Teams", true, 2},
        {"own name", "Division 1", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh league per case, since each case renames the draw or adds one.
        TDetailsLeague league;
        league.Poule->Draw->SetName(QString::fromLatin1(c.DrawName));
        if (c.SecondDraw) {
            TDraw* other = league.T.Draws().Add();
            other->SetID(2);
            other->SetName(QStringLiteral("Division 2"));
            other->SetEvent(league.Poule->Event);
        }
        TMatchList list;
        list.Add(league.Match);
        TqrTeamMatchDetails report(league.T);
        report.Init(&list);
        report.GenerateAll();
        ASSERT_GE(report.QRPrinter().PageCount(), 1);
        EXPECT_EQ(CountOf(report.QRPrinter().Page(0).Texts, QString::fromLatin1(c.DrawName)),
                  c.DrawNameCount);
    }
}

TEST_F(TeamMatchDetails, DurationPrintsHoursAndMinutes) {
    const std::pair<int, const char*> cases[] = {
        {75, "(1:15)"}, {59, "(0:59)"}, {600, "(10:00)"}, {0, nullptr}};
    for (auto [minutes, expected] : cases) {
        SCOPED_TRACE(minutes);
        L.Singles->SetDuration(minutes);
        const QStringList row = Row(FirstPage(), Name(1, 1));
        if (expected)
            EXPECT_TRUE(row.contains(QString::fromLatin1(expected)))
                << row.join(u'|').toStdString();
        else
            EXPECT_EQ(row.size(), 6) << row.join(u'|').toStdString();
    }
}

TEST_F(TeamMatchDetails, MatchScoreFallsBackToTheCalculatedScore) {
    // Stored score first; without one the rubbers' count; without either nothing.
    EXPECT_EQ(Row(FirstPage(), QStringLiteral("Match Score:")).last(), QStringLiteral("2-1"));
    // A stored score of 5 and 4 takes precedence over the 2-1 count from the rubbers.
    L.Match->SetScores(1, 1, 5);
    L.Match->SetScores(1, 2, 4);
    EXPECT_EQ(Row(FirstPage(), QStringLiteral("Match Score:")).last(), QStringLiteral("5-4"));
    L.Match->SetScores(1, 1, 0);
    L.Match->SetScores(1, 2, 0);
    // With the stored scores cleared and no sets left on any rubber, there is nothing to count.
    // The Match Score line keeps only its caption, and Winner shows no team.
    for (TSubMatch* s : {L.Singles, L.Doubles, L.Triples})
        SetSets(s, {}, 0);
    L.Match->SetWinner(0);
    const TTexts page = FirstPage();
    EXPECT_EQ(Row(page, QStringLiteral("Match Score:")).last(), QStringLiteral("Match Score:"));
    EXPECT_EQ(Row(page, QStringLiteral("Winner:")).size(), 2) << "no winner yet";
}

TEST_F(TeamMatchDetails, BalanceCaptionsFollowTheSport) {
    struct Case {
        int Sport;
        const char* Sets;
        const char* Games;
    } const cases[] = {
        {0, "Sets Score:", "Games Score:"},   {1, "Games Score:", "Points Score:"},
        {2, "Games Score:", "Points Score:"}, {3, "Games Score:", "Points Score:"},
        {11, "Game Score:", "Point Score:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sport);
        // The sets and games captions change with the sport. Exactly three captions end in
        // "Score:", sorted top to bottom.
        L.T.SetSport(c.Sport);
        const TTexts page = FirstPage();
        std::vector<const TReportTextItem*> captions;
        for (const TReportTextItem& t : page)
            if (t.Text.endsWith(QStringLiteral("Score:")))
                captions.push_back(&t);
        std::sort(captions.begin(), captions.end(),
                  [](auto* a, auto* b) { return a->RectMm.top() < b->RectMm.top(); });
        ASSERT_EQ(captions.size(), 3u);
        EXPECT_EQ(captions[0]->Text, QStringLiteral("Match Score:"));
        EXPECT_EQ(captions[1]->Text, QString::fromLatin1(c.Sets));
        EXPECT_EQ(captions[2]->Text, QString::fromLatin1(c.Games));
    }
}

TEST_F(TeamMatchDetails, ReversedTeamMatchSwapsTeamsPlayersAndPairs) {
    // In a reversed match, Bravo heads the sheet, each rubber lists Bravo's player first with the
    // score reversed, and the points and match score are read from Bravo's side. The winner is
    // still Alpha.
    L.Match->SetReverseHomeAway(true);
    const TTexts page = FirstPage();
    EXPECT_EQ(
        Row(page, QStringLiteral("-")),
        (QStringList{QStringLiteral("Bravo"), QStringLiteral("-"), QStringLiteral("Alpha [1]")}));
    EXPECT_EQ(
        Row(page, Name(2, 1)),
        (QStringList{QStringLiteral("1"), QStringLiteral("MS1"), Name(2, 1), Name(1, 1),
                     L.Singles->ReverseScore(), QStringLiteral("(1:15)"), QStringLiteral("0-1")}));
    EXPECT_EQ(Row(page, QStringLiteral("Winner:")),
              (QStringList{QStringLiteral("Winner:"), QStringLiteral("Alpha"),
                           QStringLiteral("Match Score:"), QStringLiteral("1-2")}));
    const QString sets =
        QStringLiteral("%1-%2").arg(L.Match->TeamSetsAgainst()).arg(L.Match->TeamSetsFor());
    ASSERT_NE(L.Match->TeamSetsFor(), L.Match->TeamSetsAgainst());
    EXPECT_EQ(Row(page, QStringLiteral("Games Score:")).last(), sets);
}

TEST_F(TeamMatchDetails, RubberLineIsAsHighAsItsPlayersAndTheWinnersAreBold) {
    const TTexts page = FirstPage();
    // Returns the top of the nth item with that text. A missing item is reported and gives 0.
    auto top = [&](const QString& text, int nth = 0) {
        int seen = 0;
        for (const TReportTextItem& t : page)
            if (t.Text == text && seen++ == nth)
                return t.RectMm.top();
        ADD_FAILURE() << "no " << text.toStdString();
        return 0.0;
    };
    const double singles = top(QStringLiteral("MS1"));
    const double doubles = top(QStringLiteral("XD1"));
    const double triples = top(QStringLiteral("T1"));
    const double last = top(QStringLiteral("WS1"));
    // Each rubber line is as high as its side's player count, so tops step by 1, 2 and then 3
    // player lines.
    EXPECT_NEAR(doubles - singles, 1 * PlayerLineMm, 0.05);
    EXPECT_NEAR(triples - doubles, 2 * PlayerLineMm, 0.05);
    EXPECT_NEAR(last - triples, 3 * PlayerLineMm, 0.05);
    // The triples' third players sit on the third line of its band.
    EXPECT_NEAR(top(Name(1, 3), 1) - triples, 2 * PlayerLineMm, 0.05);

    // Home won the triples: its first two players bold, the third regular,
    // the losers regular. The unplayed last rubber has no bold name.
    std::map<QString, bool> bold;
    // Collects the items from the triples' top down through its third line. Texts repeated further
    // down the page fall outside this band.
    for (const TReportTextItem& t : page)
        if (std::abs(t.RectMm.top() - triples) < 2 * PlayerLineMm + 0.1 &&
            t.RectMm.top() >= triples - 0.1)
            bold[t.Text] = t.Font.Bold;
    EXPECT_TRUE(bold[Name(1, 1)]);
    EXPECT_TRUE(bold[Name(1, 2)]);
    EXPECT_FALSE(bold[Name(1, 3)]);
    EXPECT_FALSE(bold[Name(2, 1)]);
    EXPECT_FALSE(bold[Name(2, 2)]);
    // Every item on the unplayed last rubber's first line must be regular weight.
    for (const TReportTextItem& t : page) {
        if (std::abs(t.RectMm.top() - last) < 0.1) {
            EXPECT_FALSE(t.Font.Bold) << t.Text.toStdString();
        }
    }
}

TEST_F(TeamMatchDetails, EveryTeamMatchHasAPageWithItsResultAtTheFoot) {
    // A second team match, Charlie at home to Alpha, with one singles that Alpha wins.
    TMatch* second = L.TeamMatch(3, 1);
    L.Rubber(1, 1, 1, {L.Home[0]}, {L.Away[0]}, {{21, 5}, {21, 5}}, 2, second);
    List.Add(second);
    const std::vector<TTexts> pages = Preview();
    // One page per team match in the list.
    ASSERT_EQ(pages.size(), 2u);
    // Above the page footer (7.4) at the bottom margin (12.7): 297 - 20.1 - 41.5 + 2.1.
    for (const TTexts& page : pages) {
        const TReportTextItem* winner = Find(page, QStringLiteral("Winner:"));
        ASSERT_NE(winner, nullptr);
        EXPECT_NEAR(winner->RectMm.top(), 237.5, 0.3);
    }
    // The second page's head shows Charlie first, as the home team.
    EXPECT_EQ(
        Row(pages[1], QStringLiteral("-")),
        (QStringList{QStringLiteral("Charlie"), QStringLiteral("-"), QStringLiteral("Alpha [1]")}));
}

TEST_F(TeamMatchDetails, PlayerNamesTakeMemberIdAndPlayerOrderWhenAsked) {
    // Adams has member id M-17 and rank 1 in Alpha; Dixon has neither.
    struct Case {
        bool MemberID;
        bool Order;
        QString Home;
        QString Away;
    } const cases[] = {
        {false, false, Name(1, 1), Name(2, 1)},
        {true, false, Name(1, 1) + QStringLiteral(" (M-17)"), Name(2, 1)},
        {false, true, QStringLiteral("1: ") + Name(1, 1), Name(2, 1)},
        {true, true, QStringLiteral("1: ") + Name(1, 1) + QStringLiteral(" (M-17)"), Name(2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.MemberID << c.Order);
        L.T.SetShowReportMemberID(c.MemberID);
        L.T.SetShowPlayerOrder(c.Order);
        const QStringList row = Row(FirstPage(), QStringLiteral("MS1"));
        ASSERT_GE(row.size(), 4);
        EXPECT_EQ(row[2], c.Home);
        EXPECT_EQ(row[3], c.Away);
    }
}

// The printed flag goes to the server only for a job the printer took.
class TeamMatchDetailsPrinting : public TeamMatchDetails {
protected:
    // The list ends up with three matches: the fixture's match, one already marked printed, and
    // one not yet printed. Saves counts saves per match, and Actions records "(" when a save
    // action begins and ")" when it ends.
    void SetUp() override {
        TeamMatchDetails::SetUp();
        ASSERT_TRUE(Dir.isValid());
        Printed = L.TeamMatch(2, 3);
        Printed->SetMatchFormPrinted(true);
        List.Add(Printed);
        Unprinted = L.TeamMatch(3, 1);
        List.Add(Unprinted);
        L.T.OnSaveMatch = [this](TMatch* m) { ++Saves[m]; };
        L.T.OnSaveAction = [this](bool begin) { Actions += QChar(begin ? u'(' : u')'); };
    }
    void UsePdfPrinter(const QString& fileName) {
        TReportPrinting::SetPrinterFactory([fileName] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(fileName);
            return p;
        });
    }
    void Answer(bool accept) {
        TReportPrinting::SetDialogHandler([this, accept](QPrinter*) {
            ++Dialogs;
            return accept;
        });
    }
    // Leaves out Printed, whose flag was already true before the run.
    bool NoneChanged() const {
        return L.Match->MatchFormPrinted() == false && Unprinted->MatchFormPrinted() == false &&
               Saves.empty() && Actions.isEmpty();
    }

    QTemporaryDir Dir;
    TMatch* Printed = nullptr;
    TMatch* Unprinted = nullptr;
    std::map<TMatch*, int> Saves;
    QString Actions;
    int Dialogs = 0;
};

TEST_F(TeamMatchDetailsPrinting, PreviewLeavesTheFlagAlone) {
    TqrTeamMatchDetails report(L.T);
    report.Init(&List);
    report.GenerateAll();
    // One preview page per listed team match, and previewing alone changes nothing.
    EXPECT_EQ(report.QRPrinter().PageCount(), 3);
    EXPECT_TRUE(NoneChanged());
    EXPECT_FALSE(report.IsPrinted());
}

TEST_F(TeamMatchDetailsPrinting, CancelledDialogLeavesTheFlagAlone) {
    UsePdfPrinter(Dir.filePath(QStringLiteral("cancelled.pdf")));
    Answer(false);
    TqrTeamMatchDetails report(L.T);
    report.Init(&List);
    EXPECT_EQ(report.Print(nullptr), TQRPrintResult::Cancelled);
    // The dialog appeared once, and its cancel left every flag and save untouched.
    EXPECT_EQ(Dialogs, 1);
    EXPECT_TRUE(NoneChanged());
    EXPECT_FALSE(report.IsPrinted());
}

TEST_F(TeamMatchDetailsPrinting, FailedJobLeavesTheFlagAlone) {
    // The output folder does not exist, so the job fails after the dialog is accepted.
    UsePdfPrinter(Dir.filePath(QStringLiteral("no-such-folder/job.pdf")));
    Answer(true);
    TqrTeamMatchDetails report(L.T);
    report.Init(&List);
    QString error;
    EXPECT_EQ(report.Print(nullptr, &error), TQRPrintResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(NoneChanged());
    EXPECT_FALSE(report.IsPrinted());
}

TEST_F(TeamMatchDetailsPrinting, AcceptedJobMarksAndSavesEachUnprintedMatchOnce) {
    const QString file = Dir.filePath(QStringLiteral("job.pdf"));
    UsePdfPrinter(file);
    Answer(true);
    TqrTeamMatchDetails report(L.T);
    report.Init(&List);
    // Previewing first changes nothing; only the accepted print below does.
    report.GenerateAll(); // the preview first, as the operator sees it
    EXPECT_TRUE(NoneChanged());

    ASSERT_EQ(report.Print(nullptr), TQRPrintResult::Printed);
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_TRUE(report.IsPrinted());
    EXPECT_TRUE(L.Match->MatchFormPrinted());
    EXPECT_TRUE(Unprinted->MatchFormPrinted());
    // The two matches printed here are each flagged and saved once. The match flagged before is
    // not saved again.
    EXPECT_EQ(Saves, (std::map<TMatch*, int>{{L.Match, 1}, {Unprinted, 1}}))
        << "the match printed before is not sent again";
    // All saves happen inside one begin/end action pair.
    EXPECT_EQ(Actions, QStringLiteral("()")) << "one action, so one outbox transaction";

    // Printing again sends nothing new.
    Saves.clear();
    Actions.clear();
    // Every match is already flagged, so a second print saves nothing and opens no action.
    ASSERT_EQ(report.Print(nullptr), TQRPrintResult::Printed);
    EXPECT_TRUE(Saves.empty());
    EXPECT_TRUE(Actions.isEmpty());
}

TEST_F(TeamMatchDetails, RendersTheFixtureSheet) {
    // Dates and times as an operator's desk shows them, not the C locale's.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    struct TRestore {
        QLocale Locale;
        ~TRestore() { QLocale::setDefault(Locale); }
    } restore{previous};
    L.T.SetShowPlayerOrder(true);
    L.T.SetShowReportMemberID(true);
    TqrTeamMatchDetails report(L.T);
    report.Init(&List);
    report.GenerateAll();
    ASSERT_GE(report.QRPrinter().PageCount(), 1);
    // 150 dots per inch.
    const QSize size(qRound(210 / 25.4 * 150), qRound(297 / 25.4 * 150));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Page 0 is painted over the whole image with antialiasing, so the saved PNG shows the
        // sheet as the desk would.
        report.QRPrinter().RenderPage(painter, 0, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR);
    // The screenshot folder is created if it is absent; the save must succeed.
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(image.save(dir + QStringLiteral("/team-match-details-fixture.png")));
}

} // namespace
