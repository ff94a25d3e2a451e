/*
 * Tests rubbers, the sub-matches of a team match, all built on one two-team poule whose match 1-2
 * has ID 77. The fixture records each rubber passed to OnSaveSubMatch, so a test can count saves
 * step by step. The tests cover type names and player counts, partner order, home and away swaps,
 * team points and game counts, sorting by play order, team membership checks, logging, saving and
 * clearing, and the team play format built from a match's rubbers.
 */
#include "LeagueFixture.h"

#include "model/TeamPlayFormat.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

namespace {

class Rubbers : public ::testing::Test {
protected:
    // poule is built from t in the initialiser list. This works because t is declared first and
    // therefore constructed first.
    Rubbers() : poule(t, 2) {
        m = poule.Match(1, 2, 77);
        // Every rubber save is appended here in order, so tests clear the list and count the saves
        // of one step.
        t.OnSaveSubMatch = [this](TSubMatch* s) { saved.append(s); };
    }
    TTournament t;
    TTestPoule poule;
    TMatch* m = nullptr;
    QList<TSubMatch*> saved;
};

TEST_F(Rubbers, MatchTypes) {
    struct {
        int Type, No;
        const char16_t* Name;
        int Players;
    } cases[] = {{1, 2, u"MS2", 1}, {5, 0, u"XD", 2},   {5, 2, u"XD2", 2}, {17, 1, u"QD1", 2},
                 {103, 0, u"T", 3}, {101, 3, u"S3", 1}, {42, 0, u"", 1},   {42, 4, u"4", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        TSubMatch* s = AddRubber(t, m, c.Type, c.No);
        EXPECT_EQ(s->GetMatchTypeName(), QString::fromUtf16(c.Name));
        EXPECT_EQ(s->NumPlayersPerTeam(), c.Players);
    }
    TSubMatch* ws = AddRubber(t, m, 2);
    // Type 2 allows gender 2 but not 1, type 3 refuses gender 2, and type 5 accepts gender 1.
    EXPECT_FALSE(ws->IsGenderAllowed(1));
    EXPECT_TRUE(ws->IsGenderAllowed(2));
    TSubMatch* md = AddRubber(t, m, 3);
    EXPECT_FALSE(md->IsGenderAllowed(2));
    EXPECT_TRUE(AddRubber(t, m, 5)->IsGenderAllowed(1));
    // ItemByMatchType finds a rubber by both type and number. Type 0 with number 0 finds none.
    EXPECT_EQ(m->SubMatches().ItemByMatchType(1, 2)->GetMatchTypeName(), QStringLiteral("MS2"));
    EXPECT_EQ(m->SubMatches().ItemByMatchType(0, 0), nullptr);
    // MatchID is the ID of the team match, 77 from the fixture.
    EXPECT_EQ(ws->MatchID(), 77);
}

TEST_F(Rubbers, MixedDoublesPartnerOrder) {
    TPlayer* man = AddPlayer(t, QStringLiteral("Adams"), QString(), 1);
    TPlayer* woman = AddPlayer(t, QStringLiteral("Zorn"), QString(), 2);
    TPlayer* unknown = AddPlayer(t, QStringLiteral("Berg"), QString(), 0);
    // The fifth argument gives the rubber a server ID. A rubber without one is never saved, as the
    // next test notes, so here saved can count the exchanges.
    TSubMatch* xd = AddRubber(t, m, 5, 1, 900);
    struct {
        const char* Name;
        int ShowWomenFirst;
        // ShowWomenFirst 1 puts the gender-2 partner first, 2 puts gender 1 first, and 0 keeps the
        // given order. Gender 0 goes before a man when women come first but stays behind a woman.
        TPlayer *First, *Second, *ExpectedFirst;
    } cases[] = {
        {"off: left alone", 0, man, woman, man},
        {"women first", 1, man, woman, woman},
        {"women first, already", 1, woman, man, woman},
        {"men first", 2, woman, man, man},
        {"unknown second goes before a man when women first", 1, man, unknown, unknown},
        {"unknown second stays behind a woman when women first", 1, woman, unknown, woman},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        t.SetShowWomenFirst(c.ShowWomenFirst);
        // Cleared per case, so each case counts only its own save.
        saved.clear();
        xd->SetTeam2Players(c.First, c.Second, nullptr);
        EXPECT_EQ(xd->Team2Player1(), c.ExpectedFirst);
        EXPECT_EQ(saved.size(), c.First == c.ExpectedFirst ? 0 : 1) << "saved when exchanged";
    }
}

TEST_F(Rubbers, OtherDoublesAreOrderedByNameWithoutAccents) {
    TPlayer* oerstedt = AddPlayer(t, QStringLiteral("Ørsted"), QStringLiteral("Ib"), 1);
    TPlayer* oberg = AddPlayer(t, QStringLiteral("ÖBERG"), QStringLiteral("Max"), 1);
    TPlayer* obergA = AddPlayer(t, QStringLiteral("Oberg"), QStringLiteral("Anton"), 1);
    TPlayer* zeller = AddPlayer(t, QStringLiteral("Zeller"), QString(), 1);
    TSubMatch* md = AddRubber(t, m, 3);
    md->SetTeam1Players(zeller, oberg, nullptr);
    // With partner ordering on, team 1's pair is put in surname order: ÖBERG goes before Zeller.
    EXPECT_EQ(md->Team1Player1(), oberg);
    md->SetTeam1Players(oberg, obergA, nullptr);
    EXPECT_EQ(md->Team1Player1(), obergA) << "Ö compares as O; first names break the tie";
    // Ø has no decomposition, so it sorts as its own letter after Z.
    md->SetTeam1Players(oerstedt, zeller, nullptr);
    EXPECT_EQ(md->Team1Player1(), zeller);
    EXPECT_TRUE(saved.isEmpty()) << "a rubber without server ID is not saved";
    // With partner ordering off, the pair keeps the given order, Ørsted first.
    t.SetShowPartnersAlpha(false);
    md->SetTeam1Players(oerstedt, obergA, nullptr);
    EXPECT_EQ(md->Team1Player1(), oerstedt);
}

TEST_F(Rubbers, PartnersAreOrderedOnceAtTheEndOfAnUpdate) {
    TPlayer* b = AddPlayer(t, QStringLiteral("B"), QString(), 1);
    TPlayer* a = AddPlayer(t, QStringLiteral("A"), QString(), 1);
    TSubMatch* md = AddRubber(t, m, 3, 1, 901);
    // Begin and End nest. Only the outer EndUpdatePlayers orders the partners and saves, so B
    // still leads after the inner End, and A leads with one save after the outer one.
    md->BeginUpdatePlayers();
    md->BeginUpdatePlayers();
    md->SetTeam1Player1(b);
    md->SetTeam1Player2(a);
    md->EndUpdatePlayers();
    EXPECT_EQ(md->Team1Player1(), b);
    md->EndUpdatePlayers();
    EXPECT_EQ(md->Team1Player1(), a);
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(a->SubMatches().Count(), 1);
    // After the reorder, Team1Player1 is A, so clearing it drops the rubber from A's list only.
    md->SetTeam1Player1(nullptr);
    EXPECT_EQ(a->SubMatches().Count(), 0);
    EXPECT_EQ(b->SubMatches().Count(), 1);
}

TEST_F(Rubbers, HomeAndAwayPlayersSwapWhenReversed) {
    TPlayer* p1 = AddPlayer(t, QStringLiteral("One"), QString(), 1);
    TPlayer* p2 = AddPlayer(t, QStringLiteral("Two"), QString(), 1);
    TSubMatch* s = AddRubber(t, m, 1);
    s->SetTeam1Player1(p1);
    s->SetTeam2Player1(p2);
    EXPECT_EQ(s->HomeTeamPlayer1(), p1);
    // Reversing home and away on the team match swaps which team counts as home for its rubbers.
    // Team 1 and team 2 themselves stay as set.
    m->SetReverseHomeAway(true);
    EXPECT_EQ(s->HomeTeamPlayer1(), p2);
    EXPECT_EQ(s->AwayTeamPlayer1(), p1);
}

TEST_F(Rubbers, TeamPointsBySubPointsType) {
    TSubMatch* s = AddRubber(t, m, 1);
    // The sets are 6-5 4-6 6-3, and the last argument makes side 1 the winner.
    SetSets(s, {{6, 5}, {4, 6}, {6, 3}}, 1);
    struct {
        int SubPointsType;
        int Points1, Points2;
    } cases[] = {
        {0, 2, 0}, {1, 2 + 0 + 2, 0 + 2 + 0}, {4, 16, 14}, {999, 2 + 0 + 2, 1 + 2 + 0}, {5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SubPointsType);
        t.SetSubPointsType(c.SubPointsType);
        EXPECT_EQ(s->TeamPoints1(), c.Points1);
        EXPECT_EQ(s->TeamPoints2(), c.Points2);
    }
    t.SetSubPointsType(0);
    // A draw under type 0 gives both sides PointsSubMatchDraw. With bonus selection on, the bonus
    // rubber adds PointsBonusSubMatchDraw to side 2's draw points, 1 + 5.
    s->SetWinner(3);
    EXPECT_EQ(s->TeamPoints1(), t.PointsSubMatchDraw());
    EXPECT_EQ(s->TeamPoints2(), t.PointsSubMatchDraw());
    t.SetEnableBonusMatchSelection(true);
    t.SetPointsBonusSubMatchDraw(5);
    s->SetTeam2BonusMatch(true);
    EXPECT_EQ(s->TeamPoints1(), 1);
    EXPECT_EQ(s->TeamPoints2(), 1 + 5);
}

TEST_F(Rubbers, GamesCountMatchTiebreaksAsOneGame) {
    TScoringFormat* f = t.ScoringFormats().Add();
    f->SetNumSets(3);
    f->SetSetType(0);
    f->SetLastSetType(101);
    TSubMatch* s = AddRubber(t, m, 1);
    s->SetScoringFormat(f);
    // The type-101 last set, 10-7, counts as a single game for its winner and none for the loser.
    // That gives 6+3+1 for and 4+6 against, and two sets to one.
    SetSets(s, {{6, 4}, {3, 6}, {10, 7}}, 1);
    EXPECT_EQ(s->GamesFor(), 6 + 3 + 1);
    EXPECT_EQ(s->GamesAgainst(), 4 + 6);
    EXPECT_EQ(s->SetsFor(), 2);
    EXPECT_EQ(s->SetsAgainst(), 1);
}

TEST_F(Rubbers, SortPlayOrderKeepsTeamMatchesTogether) {
    TMatch* other = poule.Match(2, 1, 70);
    TSubMatchList list;
    TSubMatch* xd = AddRubber(t, m, 5, 1);
    TSubMatch* ms = AddRubber(t, m, 1, 1);
    TSubMatch* ws = AddRubber(t, m, 2, 1);
    TSubMatch* late = AddRubber(t, m, 2, 2);
    late->SetMatchOrder(1);
    TSubMatch* first = AddRubber(t, other, 102, 1);
    for (TSubMatch* s : {late, xd, ms, first, ws})
        list.Add(s);
    list.SortPlayOrder();
    // The rubber of match 70 comes first and the rubbers of match 77 stay together after it.
    // Within match 77, late goes last as the only one with MatchOrder 1. The rest follow type
    // order, which depends on the sport: 2, 1, 5 by default, then 1, 2, 5 after InitSport(2).
    EXPECT_EQ(list.List(), (QList<TSubMatch*>{first, ws, ms, xd, late}));
    t.InitSport(2, ttRacquetLeague); // men's rubbers first
    list.SortPlayOrder();
    EXPECT_EQ(list.List(), (QList<TSubMatch*>{first, ms, ws, xd, late}));
}

TEST_F(Rubbers, CheckTeamPlayersAddsMissingMemberships) {
    TPlayer* member = AddPlayer(t, QStringLiteral("Member"), QString(), 1);
    TPlayer* guest = AddPlayer(t, QStringLiteral("Guest"), QString(), 1);
    TTeamPlayer* tp = t.TeamPlayers().Add();
    tp->SetTeam(poule.Teams[0]);
    tp->SetPlayer(member);
    tp->SetPlayerOrder(3);
    int saves = 0;
    t.OnSaveTeamPlayer = [&](TTeamPlayer*) { ++saves; };
    TSubMatch* s = AddRubber(t, m, 3);
    s->SetTeam1Players(member, guest, nullptr);
    s->SetTeam2Players(guest, nullptr, nullptr);
    // Every rubber player without a team membership gets one, saved once each. Guest plays for
    // both teams, so two saves, while member already belongs to team 1. The second call finds
    // nothing left to add.
    s->CheckTeamPlayers();
    EXPECT_EQ(saves, 2);
    EXPECT_NE(t.TeamPlayers().ItemByTeamPlayer(poule.Teams[0], guest), nullptr);
    EXPECT_NE(t.TeamPlayers().ItemByTeamPlayer(poule.Teams[1], guest), nullptr);
    s->CheckTeamPlayers();
    EXPECT_EQ(saves, 2);
    // Member, with order 3, prints 3: and a space. The guest's added memberships print nothing.
    EXPECT_EQ(TSubMatch::PlayerOrderAsString(member), QStringLiteral("3: "));
    EXPECT_EQ(TSubMatch::PlayerOrderAsString(guest), QString());
}

TEST_F(Rubbers, SaveLogAndClear) {
    TPlayer* a = AddPlayer(t, QStringLiteral("Abel"), QStringLiteral("Ann"), 2);
    TPlayer* b = AddPlayer(t, QStringLiteral("Baker"), QStringLiteral("Bo"), 2);
    TPlayer* c = AddPlayer(t, QStringLiteral("Cole"), QStringLiteral("Cy"), 2);
    TSubMatch* s = AddRubber(t, m, 4, 1, 31);
    s->SetTeam1Players(a, b, nullptr);
    s->SetTeam2Player1(c);
    SetSets(s, {{6, 1}, {6, 2}}, 1);
    // The log line holds the server ID, the event and team names, the rubber code, the players in
    // first-name-surname form, the score and the winner, with this exact spacing.
    EXPECT_EQ(s->LogInfo(), QStringLiteral("Match[ID:31] Liga Team 1-Team 2 - WD1  "
                                           "Ann Abel/Bo Baker-Cy Cole [Score:6-1 6-2][Winner:1]"));
    int uploads = 0;
    t.OnUploadSubMatch = [&](TSubMatch*) { ++uploads; };
    // After CacheUpdate, a changed winner makes Save call OnUploadSubMatch once.
    s->CacheUpdate();
    s->SetWinner(2);
    s->Save();
    EXPECT_EQ(uploads, 1);
    TCourt* court = t.Courts().Add();
    s->SetCourt(court);
    // Clear drops the players, winner, court and sets. It also takes the rubber out of the court's
    // and the players' lists.
    s->Clear();
    EXPECT_EQ(s->Team1Player1(), nullptr);
    EXPECT_EQ(s->Winner(), 0);
    EXPECT_EQ(s->Court(), nullptr);
    EXPECT_TRUE(court->SubMatches().IsEmpty());
    EXPECT_TRUE(a->SubMatches().IsEmpty());
    EXPECT_FALSE(s->HasScore());
}

TEST_F(Rubbers, TeamPlayFormats) {
    TPlayer* h[3];
    TPlayer* a[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = AddPlayer(t, QStringLiteral("H%1").arg(i), QString(), 1);
        a[i] = AddPlayer(t, QStringLiteral("A%1").arg(i), QString(), 1);
    }
    for (int i = 0; i < 2; ++i) {
        TSubMatch* s = AddRubber(t, m, 101, i + 1);
        s->SetTeam1Player1(h[i]);
        s->SetTeam2Player1(a[i]);
    }
    TTeamPlayFormat format;
    // Format 1 has three player lines and five matches. Player line i is read from rubber i, home
    // player into Players1 and away player into Players3.
    format.Init(1, m);
    EXPECT_EQ(format.NumPlayers(), 3);
    EXPECT_EQ(format.NumMatches(), 5);
    // Only two rubbers: the third line is empty rather than read past the list.
    EXPECT_EQ(format.Players1(), (QList<TPlayer*>{h[0], h[1], nullptr}));
    EXPECT_EQ(format.Players3(), (QList<TPlayer*>{a[0], a[1], nullptr}));
    EXPECT_EQ(format.Players2(), (QList<TPlayer*>{nullptr, nullptr, nullptr}));
    QString p1, p2;
    // Players 0 and 4 lie outside the three lines and give dashes. Match 5 also gives dashes here.
    format.PlayerLabels(1, p1, p2);
    EXPECT_EQ(p1 + p2, QStringLiteral("AX"));
    format.PlayerLabels(4, p1, p2);
    EXPECT_EQ(p1 + p2, QStringLiteral("--"));
    format.PlayerLabels(0, p1, p2);
    EXPECT_EQ(p1 + p2, QStringLiteral("--"));
    format.MatchLabels(3, p1, p2);
    EXPECT_EQ(p1 + p2, QStringLiteral("AY"));
    format.MatchLabels(5, p1, p2);
    EXPECT_EQ(p1 + p2, QStringLiteral("--"));

    m->SetReverseHomeAway(true);
    // With home and away reversed, format 2 fills Players1 from team 2's players and Players3 from
    // team 1's, the latter in reverse rubber order, and pads each list to four.
    format.Init(2, m);
    EXPECT_EQ(format.Players1(), (QList<TPlayer*>{a[0], a[1], nullptr, nullptr}));
    EXPECT_EQ(format.Players3(), (QList<TPlayer*>{h[1], h[0], nullptr, nullptr}));
    // Init with no match still sets up the labels. Player 3 of format 5 is CZ, and player 5 gives
    // dashes.
    format.Init(5, nullptr);
    format.PlayerLabels(5, p1, p2);
    EXPECT_EQ(p1 + p2, QStringLiteral("--"));
    format.PlayerLabels(3, p1, p2);
    EXPECT_EQ(p1 + p2, QStringLiteral("CZ"));
    // Unknown format 9 leaves no players and empty lines.
    format.Init(9, m);
    EXPECT_EQ(format.NumPlayers(), 0);
    EXPECT_TRUE(format.Players1().isEmpty());
}

} // namespace
