/*
 * Tests the tournament's model entities. The areas covered are lookup by ID in collections, player
 * name forms and normalisation, break time and team memberships with their sort order. The tests
 * also check entry captions, the country table and its sport-dependent codes, draw, event and
 * stage naming, and court occupancy. Objects are created through TTournament's collections and the
 * LeagueFixture helpers. Clearing or deleting an owner is checked to null the references to it,
 * and the OnSave and OnUpload callbacks are counted.
 */
#include "LeagueFixture.h"

#include "support/FixedClock.h"
#include "core/DateTime.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

namespace {

// Two courts share ID 7, and one court has ID 0, which lookup must never return.
TEST(Collection, ItemByIDRules) {
    TTournament t;
    TCourts& courts = t.Courts();
    TCourt* zero = courts.Add();
    zero->SetID(0);
    TCourt* first = courts.Add();
    first->SetID(7);
    TCourt* second = courts.Add();
    second->SetID(7);
    TCourt* third = courts.Add();
    third->SetID(9);
    EXPECT_EQ(courts.ItemByID(0), nullptr) << "ID 0 finds nothing even when an item has it";
    EXPECT_EQ(courts.ItemByID(8), nullptr);
    EXPECT_EQ(courts.ItemByID(7), first) << "the first in collection order wins";
    first->SetID(8);
    EXPECT_EQ(courts.ItemByID(7), second);
    EXPECT_EQ(courts.ItemByID(8), first);
    third->SetID(7);
    EXPECT_EQ(courts.ItemByID(7), second);
    first->SetID(7);
    EXPECT_EQ(courts.ItemByID(7), first) << "an earlier item taking the ID wins again";
    courts.Delete(first);
    EXPECT_EQ(courts.ItemByID(7), second);
    courts.Delete(second);
    EXPECT_EQ(courts.ItemByID(7), third);
    // After two deletions, the remaining items are renumbered, so the court that was third is now
    // at index 1.
    EXPECT_EQ(third->Index(), 1);
    EXPECT_EQ(courts.Count(), 2);
    TCourt* fresh = courts.Add();
    // A new item starts with ID -1, which, unlike 0, can be looked up.
    EXPECT_EQ(fresh->ID(), -1);
    EXPECT_EQ(courts.ItemByID(-1), fresh);
    courts.Clear();
    EXPECT_EQ(courts.ItemByID(9), nullptr);
}

TEST(Player, NameForms) {
    TTournament t;
    struct {
        const char* Name;
        const char16_t *Last, *First, *Middle;
        bool Asian;
        const char16_t *LF, *FL, *Initial;
    } cases[] = {
        {"full", u" Smith ", u"John", u"", false, u"Smith, John", u"John Smith", u"Smith, J"},
        {"no first name", u"Smith", u"", u"", false, u"Smith", u"Smith", u"Smith"},
        {"middle name", u"Berg", u"Anna", u"van", false, u"Berg, Anna van", u"Anna van Berg",
         u"Berg, A van"},
        {"asian", u"Yamada", u"Taro", u"", true, u"Yamada Taro", u"Yamada Taro", u"Yamada T."},
    };
    // The last name is trimmed. The "last, first middle" form puts the middle name after the first
    // name, and the initial form keeps only the first name's initial. Asian names put the last
    // name first, without a comma, in every form.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlayer* p = t.Players().Add();
        p->SetName(QString::fromUtf16(c.Last));
        p->SetFirstName(QString::fromUtf16(c.First));
        p->SetMiddleName(QString::fromUtf16(c.Middle));
        p->SetHasAsianName(c.Asian);
        EXPECT_EQ(p->GetLFName(), QString::fromUtf16(c.LF));
        EXPECT_EQ(p->GetFLName(), QString::fromUtf16(c.FL));
        EXPECT_EQ(p->GetFormatName(), QString::fromUtf16(c.LF));
        EXPECT_EQ(p->GetInitialName(), QString::fromUtf16(c.Initial));
    }
    // Name format 1 switches the format name to first name first, with a dotted initial.
    t.SetPlayerNameFormat(1);
    TPlayer* p = AddPlayer(t, QStringLiteral("Smith"), QStringLiteral("John"), 1);
    EXPECT_EQ(p->GetFormatName(), QStringLiteral("John Smith"));
    EXPECT_EQ(p->GetInitialName(), QStringLiteral("J. Smith"));
}

TEST(Player, NormalisationOnSetting) {
    TTournament t;
    TPlayer* p = t.Players().Add();
    // Names and member IDs are trimmed of blanks and tabs when set.
    p->SetName(QStringLiteral("  o'brien-smith\t"));
    p->SetMemberID(QStringLiteral(" 0042 "));
    EXPECT_EQ(p->Name(), QStringLiteral("o'brien-smith"));
    EXPECT_EQ(p->MemberID(), QStringLiteral("0042"));
    // Last-name format 1 capitalises each part after an apostrophe or a hyphen, and first-name
    // format 2 upper-cases the whole name, including the Ó.
    t.SetLastNameFormat(1);
    t.SetFirstNameFormat(2);
    p->SetName(QStringLiteral("o'brien-smith"));
    p->SetFirstName(QStringLiteral(" józef "));
    EXPECT_EQ(p->Name(), QStringLiteral("O'Brien-Smith"));
    EXPECT_EQ(p->FirstName(), QStringLiteral("JÓZEF"));
    t.SetLastNameFormat(2);
    p->SetName(QStringLiteral("müller"));
    EXPECT_EQ(p->Name(), QStringLiteral("MüLLER")) << "only a to z are upper-cased";
    TPlayer* team = t.Teams().Add();
    team->SetPlayerType(TPlayer::ptTeam);
    t.SetLastNameFormat(1);
    // A team's name is only trimmed; format 1 does not recapitalise it.
    team->SetName(QStringLiteral(" TC blau-WEISS II "));
    EXPECT_EQ(team->Name(), QStringLiteral("TC blau-WEISS II"));
}

TEST(Player, BreakTime) {
    // With the clock fixed at 12:00, ten minutes off court gives 20, and thirty and a half minutes
    // gives 0.
    TFixedClock clock(QDateTime(QDate(2024, 4, 6), QTime(12, 0)));
    TTournament t;
    TPlayer* p = t.Players().Add();
    EXPECT_EQ(p->BreakTime(), 0) << "never on court";
    p->SetLastTimeOnCourt(DateTimeUtils::EncodeDateTime(2024, 4, 6, 11, 50, 0, 0));
    EXPECT_EQ(p->BreakTime(), 20);
    p->SetLastTimeOnCourt(DateTimeUtils::EncodeDateTime(2024, 4, 6, 11, 29, 30, 0));
    EXPECT_EQ(p->BreakTime(), 0);
}

TEST(Player, MembershipsAndTheirOrder) {
    TTournament t;
    TPlayer* team = t.Teams().Add();
    TPlayer* man9 = AddPlayer(t, QStringLiteral("Alt"), QString(), 1);
    TPlayer* man0 = AddPlayer(t, QStringLiteral("Aal"), QString(), 1);
    TPlayer* man1b = AddPlayer(t, QStringLiteral("berg"), QStringLiteral("Ole"), 1);
    TPlayer* man1a = AddPlayer(t, QStringLiteral("Berg"), QStringLiteral("Ann"), 1);
    TPlayer* woman = AddPlayer(t, QStringLiteral("Zett"), QString(), 2);
    TTeamPlayerList list;
    // Each membership goes into the tournament's list, and so into the team's own list, as well as
    // into the local list that is sorted below.
    auto add = [&](TPlayer* p, int order, int role) {
        TTeamPlayer* tp = t.TeamPlayers().Add();
        tp->SetTeam(team);
        tp->SetPlayer(p);
        tp->SetPlayerOrder(order);
        tp->SetRole(role);
        list.Add(tp);
        return tp;
    };
    add(woman, 1, 0);
    add(man0, 0, 4);
    add(man9, 9, 2);
    add(man1b, 1, 1);
    TTeamPlayer* last = add(man1a, 1, 1);
    EXPECT_EQ(last->Role(), 1);
    // Roles 0 and 4 count as players, and role 2 does not.
    EXPECT_TRUE(list.Items(0)->IsPlayer());
    EXPECT_TRUE(list.Items(1)->IsPlayer());
    EXPECT_FALSE(list.Items(2)->IsPlayer());

    // With no event, men come first, ordered by player order with order 0 placed last. Of the two
    // with order 1, man1a comes before man1b.
    list.SortGenderPlayerOrder(nullptr);
    auto order = [&] {
        QList<TPlayer*> r;
        for (TTeamPlayer* tp : list)
            r.append(tp->Player());
        return r;
    };
    EXPECT_EQ(order(), (QList<TPlayer*>{man1a, man1b, man9, man0, woman}));
    TEvent* mixed = t.Events().Add();
    mixed->SetGender(6);
    // A mixed event sorts by player order without grouping by gender, so the woman with order 1
    // follows the two men with order 1.
    list.SortGenderPlayerOrder(mixed);
    EXPECT_EQ(order(), (QList<TPlayer*>{man1a, man1b, woman, man9, man0}));

    EXPECT_EQ(team->TeamPlayers().Count(), 5);
    EXPECT_EQ(team->TeamPlayers().FindPlayer(man9)->PlayerOrder(), 9);
    EXPECT_EQ(t.TeamPlayers().ItemByTeamPlayer(team, man0)->Player(), man0);
    EXPECT_EQ(t.TeamPlayers().ItemByTeamPlayer(team, nullptr), nullptr);
    // Deleting the team clears the Team reference in its memberships.
    t.Teams().Delete(team);
    EXPECT_EQ(last->Team(), nullptr);
}

TEST(Entry, Captions) {
    TTournament t;
    TCountry* den = t.Countries().AddCountry(52, QStringLiteral("Denmark"), QStringLiteral("DEN"),
                                             QStringLiteral("DEN"), QStringLiteral("DNK"));
    TEntry* e = t.Entries().Add();
    TPlayer* a = AddPlayer(t, QStringLiteral("Hansen"), QStringLiteral("Jens"), 1);
    a->SetCountry(den);
    e->SetPlayer1(a);
    // Caption(true) appends the country code. Partner wanted, with no second player, appends a
    // placeholder.
    EXPECT_EQ(e->Caption(true), QStringLiteral("Hansen, Jens (DEN)"));
    e->SetPartnerWanted(true);
    EXPECT_EQ(e->Caption(false), QStringLiteral("Hansen, Jens+<Partner Wanted>"));
    e->SetPlayer2(AddPlayer(t, QStringLiteral("Berg"), QStringLiteral("Lis"), 2));
    EXPECT_EQ(e->InitialCaption(true), QStringLiteral("Hansen, J (DEN)+Berg, L"));
    // Clearing the countries nulls every player's reference to them.
    t.Countries().Clear();
    EXPECT_EQ(a->Country(), nullptr) << "a rebuilt country table leaves no stale country";
}

TEST(Countries, TheDesksTable) {
    TTournament t;
    // Fills the table so that each country's ID and image index equal its position plus one.
    InitCountries(t);
    TCountries& c = t.Countries();
    ASSERT_EQ(c.Count(), 238);
    for (int i = 0; i < c.Count(); ++i) {
        EXPECT_EQ(c.Items(i)->ID(), i + 1);
        EXPECT_EQ(c.Items(i)->ImageIndex(), i + 1);
    }
    // The lookup takes only the ISO code, ignores letter case, and does not trim.
    EXPECT_EQ(c.FindKestroCode(QStringLiteral("ned"))->Name(), QStringLiteral("Netherlands"));
    EXPECT_EQ(c.FindKestroCode(QStringLiteral("NLD")), nullptr) << "only the ISO code";
    EXPECT_EQ(c.FindKestroCode(QStringLiteral(" NED")), nullptr) << "compared unchanged";
    EXPECT_EQ(c.FindKestroCode(QStringLiteral("  ")), nullptr);
    EXPECT_EQ(c.ItemByID(2)->ISOCode(), QStringLiteral("ANT"));
    EXPECT_EQ(c.FindKestroCode(QStringLiteral("ANT"))->Name(),
              QStringLiteral("Antigua and Barbuda"));
    // The ISO code and the country code can differ, and some entries have no ISO code.
    EXPECT_EQ(c.FindKestroCode(QStringLiteral("ROM"))->Code(), QStringLiteral("ROU"));
    EXPECT_EQ(c.ItemByID(57)->ISOCode(), QString());
    EXPECT_EQ(c.ItemByID(161)->Code(), QStringLiteral("SLO"));
    EXPECT_EQ(c.ItemByID(209)->Code(), QStringLiteral("ANU"));

    // The table is built before the new tournament's sport is read, so the
    // sport of the previous load decides.
    t.InitSport(3, ttRacquetLeague);
    InitCountries(t);
    EXPECT_EQ(c.Count(), 238);
    EXPECT_EQ(c.ItemByID(161)->Code(), QStringLiteral("SVN"));
    EXPECT_EQ(c.ItemByID(209)->Code(), QStringLiteral("AIA"));
}

TEST(Draw, NamesAndSettings) {
    TTournament t;
    TLeague* league = t.Leagues().Add();
    league->SetName(QStringLiteral("Oberliga"));
    TEvent* e = t.Events().Add();
    e->SetName(QStringLiteral("OBERLIGA"));
    e->SetLeague(league);
    // The league name is put before the event name unless the two are equal, ignoring case.
    EXPECT_EQ(e->FullName(), QStringLiteral("OBERLIGA"));
    e->SetName(QStringLiteral("Herren"));
    EXPECT_EQ(e->FullName(), QStringLiteral("Oberliga Herren"));

    TDraw* a = t.Draws().Add();
    a->SetName(QStringLiteral("Gruppe A"));
    // A draw without an event has no draw name. The sole draw of an event takes the event's full
    // name, and with several draws each gets "event - draw", unless a draw's name equals the
    // event's full name, ignoring case.
    EXPECT_EQ(a->DrawName(), QString());
    a->SetEvent(e);
    EXPECT_EQ(a->DrawName(), QStringLiteral("Oberliga Herren"));
    TDraw* b = t.Draws().Add();
    b->SetName(QStringLiteral("oberliga herren"));
    b->SetEvent(e);
    EXPECT_EQ(a->DrawName(), QStringLiteral("Oberliga Herren - Gruppe A"));
    EXPECT_EQ(b->DrawName(), QStringLiteral("oberliga herren"));

    // A position of 0 is stored as 1.
    a->SetPosition(0);
    EXPECT_EQ(a->Position(), 1);
    for (int type : {2, 4, 8, 9, 12, 13, 17})
        EXPECT_TRUE(TDraw::IsRoundRobinType(type)) << type;
    for (int type : {0, 1, 3, 18, 20})
        EXPECT_TRUE(!TDraw::IsRoundRobinType(type)) << type;

    TStage* stage = t.Stages().Add();
    // Stage type 9999 fixes the display order at 9999, whatever is set.
    stage->SetStageType(9999);
    stage->SetDisplayOrder(3);
    EXPECT_EQ(stage->DisplayOrder(), 9999);
    stage->SetStageType(1);
    stage->SetDisplayOrder(3);
    EXPECT_EQ(stage->DisplayOrder(), 3);

    int drawSaves = 0;
    t.OnSaveDraw = [&](TDraw*) { ++drawSaves; };
    // While the draw is loading, the modified flag is not set. Afterwards, two sets in a row fire
    // OnSaveDraw only once.
    a->SetDrawLoading(true);
    a->SetPrintModified(true);
    EXPECT_FALSE(a->PrintModified());
    a->SetDrawLoading(false);
    a->SetPrintModified(true);
    a->SetPrintModified(true);
    EXPECT_EQ(drawSaves, 1);

    // Clearing the leagues nulls the event's league, and the full name falls back to the event
    // name.
    t.Leagues().Clear();
    EXPECT_EQ(e->League(), nullptr);
    EXPECT_EQ(e->FullName(), QStringLiteral("Herren"));
}

TEST(Court, NamesOccupancyAndLookup) {
    TTournament t;
    TLocation* hall = t.Locations().Add();
    hall->SetName(QStringLiteral("Halle Nord"));
    TCourt* court = t.Courts().Add();
    court->SetName(QStringLiteral("Platz 1"));
    EXPECT_EQ(court->GetFullName(), QStringLiteral("Platz 1"));
    court->SetLocation(hall);
    EXPECT_EQ(court->GetFullName(), QStringLiteral("Platz 1 - Halle Nord"));
    EXPECT_EQ(hall->Courts().First(), court);

    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    m->SetPlayTime(45000.5);
    m->SetCourt(court);
    // The court counts as busy at its match's play time and not at another time.
    EXPECT_TRUE(court->Busy(45000.5));
    EXPECT_FALSE(court->Busy(45000.25));

    TSubMatch* s = AddRubber(t, m, 1, 1, 0);
    court->SetSubMatch(s);
    // A court pointing at the rubber is not enough; the rubber's own court decides OnCourt.
    EXPECT_FALSE(s->OnCourt()) << "assigned to another court";
    s->SetCourt(court);
    EXPECT_TRUE(s->OnCourt());
    EXPECT_TRUE(m->SubMatchOnCourt());
    // Lookup by rubber ID 0 never finds a court.
    EXPECT_EQ(t.Courts().FindSubMatch(0), nullptr) << "even with a rubber of ID 0 on court";
    s->SetID(55);
    EXPECT_EQ(t.Courts().FindSubMatch(55), court);

    int saves = 0, uploads = 0;
    t.OnSaveCourt = [&](TCourt*) { ++saves; };
    t.OnUploadCourt = [&](TCourt*) { ++uploads; };
    // A single Save fires both the save callback and the upload callback once.
    court->Save();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(uploads, 1);
}

} // namespace
