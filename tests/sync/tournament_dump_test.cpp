/*
 * Tests DumpTournament, which writes a tournament as text lines with a head naming the list and
 * index, fields written as Name=value, and links written as #ID@index. It also tests
 * FirstDifferences, which reports where two dumps differ. TDumpLeague builds the desk league with
 * a team match, its rubber on a court and a later match, then settles it the way a load does. One
 * test checks whole lines, one checks that each single change shows up in the report, and one
 * checks the report's own format.
 */
#include "TournamentDump.h"

#include "desk/DeskLeague.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The desk's small league with one team match on a court, its rubber being
// played there, and a second, later team match; settled as a load leaves a
// tournament (standings refreshed, matches classified, playing flags set).
struct TDumpLeague : TDeskLeague {
    TDumpLeague() {
        // Anna and Bea become Players[0] and Players[1], and Twin becomes Players[2]; the expected
        // lines rely on this order.
        Anna = AddPlayer(T, S("Berg"), S("Anna"), 2, 301);
        Bea = AddPlayer(T, S("Cole"), S("Bea"), 2, 302);
        // Shares Anna's ID: the dump must still tell the two apart.
        Twin = AddPlayer(T, S("Dahl"), S("Cara"), 2, 301);
        Umpire = T.Officials().Add();
        Umpire->SetID(41);
        Umpire->SetName(S("Vogt"));
        Umpire->SetFirstName(S("Ida"));

        // TeamMatch and Later follow the six position nodes, so the dump shows them as #50001@6
        // and #50002@7.
        TeamMatch = Match(1, 2, At(5, 19, 30), Hall);
        TeamMatch->SetCourt(Courts[0]);
        TeamMatch->SetOfficial1(Umpire);
        Later = Match(3, 4, At(6, 10), Arena);

        Rubber = AddRubber(T, TeamMatch, 2, 1, 901);
        Rubber->SetTeam1Player1(Anna);
        Rubber->SetTeam2Player1(Bea);
        Rubber->SetCourt(Courts[0]);
        SetSets(Rubber, {{21, 15}, {19, 21}, {21, 18}}, 1);
        Courts[0]->SetSubMatch(Rubber);

        for (TDraw* d : T.Draws())
            d->CalculateRanking();
        T.ClassifyAllMatches();
        T.InitIsPlaying();
    }

    TPlayer* Anna = nullptr;
    TPlayer* Bea = nullptr;
    TPlayer* Twin = nullptr;
    TOfficial* Umpire = nullptr;
    TMatch* TeamMatch = nullptr;
    TMatch* Later = nullptr;
    TSubMatch* Rubber = nullptr;
};

// Matches the head followed by a space, so "Matches[6]" cannot match "Matches[60]". Returns the
// first such line, or an empty string when there is none.
QString LineOf(const QStringList& dump, const char* head) {
    const QString prefix = S(head) + u' ';
    for (const QString& line : dump)
        if (line.startsWith(prefix))
            return line;
    return QString();
}

// Compares whole lines, so adding, removing or reformatting any field makes this test fail.
TEST(TournamentDump, HoldsEveryFieldOfATeamMatchAndItsRubber) {
    TDumpLeague league;
    const QStringList dump = DumpTournament(league.T);

    // Nodes 1001..1006 are the positions; the team match is the seventh node.
    const double playTime = TDeskLeague::At(5, 19, 30);
    EXPECT_EQ(LineOf(dump, "Matches[6]"),
              S("Matches[6] ID=50001 Draw=#1@0 Planning=1002 Source1=#1001@0 Source2=#1002@1 "
                "WinnerTo=- LoserTo=- Entry=- Link=- Name=null "
                "Scores=[0:0:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1] "
                "CalcScores=[0:0:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1] "
                "Winner=0 ScoreStatus=0 Status=0 PlayTime=") +
                  QString::number(playTime, 'g', 17) +
                  S(" PrevPlayTime=0 UpdatePreviousPlayTime=1 OrgPlayTime=0 OrgCourt=- StartTime=0 "
                    "EndTime=0 Duration=0 Court=#11@0 Location=#1@0 Official1=#41@0 Official2=- "
                    "MatchNr=1 FixtureMatchNr=0 MatchOrder=0 RoundNr=0 RoundName=\"Round 1\" "
                    "ReverseHomeAway=0 Highlight=0 Note=null NoteTimeStamp=0 ScoreSheetPrinted=0 "
                    "MatchFormPrinted=0 CompositionPrinted=0 Shuttles=0 Team1PenaltyPoints=0 "
                    "Team2PenaltyPoints=0 Team1PenaltyPointsRubbers=0 Team2PenaltyPointsRubbers=0 "
                    "ShootOutWinner=0 ScoringFormat=- Modified=1 ForeignID=null Code=null "
                    "Livescore=0 OrderOfPlayItems=[] ManualRanking=- SubMatches=[#901@0]"));
    EXPECT_EQ(LineOf(dump, "SubMatches[0]"),
              S("SubMatches[0] ID=901 Match=#50001@6 MatchID=50001 Team1Player1=#301@0 "
                "Team1Player2=- Team1Player3=- Team2Player1=#302@1 Team2Player2=- "
                "Team2Player3=- Scores=[21:15:-1,19:21:-1,21:18:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1] "
                "CalcScores=[21:15:-1,19:21:-1,21:18:-1,0:0:-1,0:0:-1,0:0:-1,0:0:-1] Winner=1 "
                "ScoreStatus=0 Walkover=0 Retired=0 MatchType=2 MatchTypeNo=1 MatchOrder=0 "
                "Duration=0 Shuttles=0 StartTime=0 EndTime=0 ResultEntered=0 Court=#11@0 "
                "Official1=- Official2=- ScoringFormat=- ScoreSheetPrinted=0 Team1BonusMatch=0 "
                "Team2BonusMatch=0 Livescore=0 Code=null"));
    // What the load derives: the court's current rubber, the playing flags
    // and the classified, time-ordered list.
    EXPECT_TRUE(LineOf(dump, "Courts[0]").contains(S(" SubMatch=#901@0 ")));
    // Players[0] is Anna, in the rubber on court 11; Players[2] is Twin, who is in no rubber.
    EXPECT_TRUE(LineOf(dump, "Players[0]").contains(S(" IsPlaying=1 ")));
    EXPECT_TRUE(LineOf(dump, "Players[2]").contains(S(" IsPlaying=0 ")));
    // The later match is at index 1 of the scheduled list, which is ordered by time.
    EXPECT_EQ(LineOf(dump, "ScheduledMatches[1]"), S("ScheduledMatches[1] Match=#50002@7"));
}

// Each case changes one thing on a fresh league, and the report against an unchanged league's dump
// must mention that change. Two unchanged leagues must first give an empty report, which shows the
// dump is deterministic.
TEST(TournamentDump, ChangingAnyOneFieldChangesTheDump) {
    using TLeague = TDumpLeague;
    struct TCase {
        const char* Name;
        std::function<void(TLeague&)> Change;
        // Part of what FirstDifferences reports for the change.
        const char* Reported;
    };
    // The fragments show the report's form: list and field, then first | second. Strings are
    // quoted with escapes, so a trailing space, an empty string against null and a line break all
    // show. A link into a list other than the field's own carries the list name, as in
    // #102@1/Teams.
    const TCase cases[] = {
        {"a team's name", [](TLeague& l) { l.Poule->Teams[0]->SetName(S("Alpine")); },
         R"(Teams[0]: Name: "Alpha" | "Alpine")"},
        {"a trailing space", [](TLeague& l) { l.TeamMatch->SetRoundName(S("Round 1 ")); },
         R"(RoundName: "Round 1" | "Round 1 ")"},
        {"an empty note where there was none", [](TLeague& l) { l.TeamMatch->SetNote(QStringLiteral("")); },
         R"(Note: null | "")"},
        {"a line break", [](TLeague& l) { l.Later->SetNote(S("late\nstart")); },
         R"(Note: null | "late\nstart")"},
        {"a tie-break of a rubber", [](TLeague& l) { l.Rubber->SetScores(2, 3, 9); },
         "Scores: [21:15:-1,19:21:-1"},
        {"the court of a team match", [](TLeague& l) { l.TeamMatch->SetCourt(l.Courts[1]); },
         "Court: #11@0 | #12@1"},
        {"a source", [](TLeague& l) { l.TeamMatch->SetSource2(l.Poule->Positions[2]); },
         "Source2: #1002@1 | #1003@2"},
        {"the planned time by its least step",
         [](TLeague& l) {
             const double t = l.Later->PlayTime();
             // nextafter gives the next larger double, the smallest possible change, which only
             // the 17-digit output can reveal.
             l.Later->SetPlayTime(std::nextafter(t, std::numeric_limits<double>::infinity()));
         },
         "PlayTime: "},
        {"a player for another with the same ID",
         [](TLeague& l) { l.Rubber->SetTeam1Player1(l.Twin); }, "Team1Player1: #301@0 | #301@2"},
        {"a team in a player's place",
         [](TLeague& l) { l.Rubber->SetTeam2Player1(l.Poule->Teams[1]); },
         "Team2Player1: #302@1 | #102@1/Teams"},
        {"a court's current rubber", [](TLeague& l) { l.Courts[0]->SetSubMatch(nullptr); },
         "Courts[0]: SubMatch: #901@0 | -"},
        {"a manual ranking",
         [](TLeague& l) { l.Poule->Positions[0]->AddRankingStats()->SetManualRanking(2); },
         "ManualRanking: - | 2"},
        {"the order of a classified list",
         [](TLeague& l) { l.T.ScheduledMatches().Exchange(0, 1); },
         "ScheduledMatches[0]: Match: #50001@6 | #50002@7"},
        {"the location filter", [](TLeague& l) { l.T.SetLocationFilter(l.Arena); },
         "LocationFilter: - | #2@1"},
        {"a court more", [](TLeague& l) { l.AddCourt(23, S("Court 3"), l.Arena); },
         "Courts: Count: 4 | 5"},
    };
    const QStringList base = DumpTournament(TLeague().T);
    ASSERT_EQ(FirstDifferences(base, DumpTournament(TLeague().T)), QString());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLeague changed;
        c.Change(changed);
        // 50 caps the report at the first 50 differing lines.
        const QString report = FirstDifferences(base, DumpTournament(changed.T), 50);
        EXPECT_TRUE(report.contains(S(c.Reported))) << report.toStdString();
    }
}

// When lines share a head, the report names only the changed field. Where the second line has a
// field the first lacks, both whole lines are shown instead. Lines past max are left out.
TEST(TournamentDump, FirstDifferencesNamesLinesAndFields) {
    const QStringList a{S("Head A=1 B=\"x y\""), S("Same"), S("Odd A=1"), S("Gone")};
    const QStringList b{S("Head A=1 B=\"x z\""), S("Same"), S("Odd A=1 C=2")};
    const QString report = FirstDifferences(a, b, 2);
    // The first and third strings differ, and the fourth exists only in a, which makes 3; only the
    // first 2 are detailed.
    EXPECT_TRUE(report.startsWith(S("3 differing lines (4 lines against 3), the first 2")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(S(R"(line 1 Head: B: "x y" | "x z")"))) << report.toStdString();
    EXPECT_TRUE(report.contains(S("line 3:\n    first:  Odd A=1\n    second: Odd A=1 C=2")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(S("Gone"))); // past `max`
    // Without a max, the line that exists only in the first list is reported.
    EXPECT_TRUE(FirstDifferences(a, a.mid(0, 3)).contains(S("line 4, only in the first: Gone")));
}

} // namespace
