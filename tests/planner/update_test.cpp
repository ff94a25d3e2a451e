/*
 * Checks TPlannerStore::ApplyUpdate, the path by which a desk's SENDUPDATE document changes
 * rubbers, team matches and courts in an imported league. Each test builds a TUpdate, adds entries
 * under its Update/Tournament group with TRZMCXml's Add helpers, applies it to a store filled with
 * the small generated league, and reads the result back from a fresh export. The tests settle what
 * a sent entry overwrites and what it keeps. They also check that one bad entry refuses the whole
 * update without touching the revision or the data, that the refusal names every offending entry,
 * and that import and update accept the same value ranges.
 */
#include "planner/PlannerStore.h"

#include "PlannerTestUtil.h"
#include "core/DateTime.h"
#include "SnapshotGenerator.h"
#include "planner/PlannerError.h"
#include "planner/SnapshotFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A "SENDUPDATE" laid out as the desk's sender writes it.
struct TUpdate {
    // The root carries the snapshot's tournament code, so the update is addressed to the imported
    // league. T is the Tournament group under Update, and every entry below is added to it.
    TUpdate() : Xml(QStringLiteral("SENDUPDATE"), QStringLiteral("pw"), SnapshotTournamentCode()) {
        T = Xml.AddGroup(Xml.AddGroup(Xml.XmlRoot(), QStringLiteral("Update")),
                         QStringLiteral("Tournament"));
    }
    // The arguments go straight to AddPlayerMatch: rubber ID, owning team match ID, match type and
    // match type number.
    TXMLNode* Rubber(int id, int teamMatch, int type, int no) {
        return Xml.AddPlayerMatch(T, id, teamMatch, type, no);
    }
    TXMLNode* Match(int id, int draw, int planning) { return Xml.AddMatch(T, id, draw, planning); }
    // A court with an empty name whose SubMatchID names the rubber now on it; 0 leaves it without
    // one.
    TXMLNode* Court(int id, int rubber) {
        TXMLNode* c = Xml.AddCourt(T, id, QString());
        Xml.AddIntegerItem(c, QStringLiteral("SubMatchID"), rubber);
        return c;
    }
    TRZMCXml Xml;
    TXMLNode* T;
};

// On each store.
class UpdateTest : public ::testing::TestWithParam<TStoreKind> {
protected:
    // Each test starts from the same freshly imported small league in its own database.
    void SetUp() override {
        SKIP_WITHOUT_STORE(GetParam());
        store = std::make_unique<TPlannerStore>(db.Address());
        store->Import(*BuildSnapshot(TSnapshotSize::Small));
    }
    // The values a loader would read for one child of the exported snapshot.
    std::unique_ptr<TRZMCXml> Now() { return Exported(*store); }

    TTempDatabase db{GetParam()};
    std::unique_ptr<TPlannerStore> store;
};

// Rubber 1 belongs to team match 9 of draw 1 (planning 1008 in the generated league).
TEST_P(UpdateTest, AppliesRubbersTeamMatchesAndCourtsAsSent) {
    // The planning ID is read from the stored match, so the update sends back exactly what is
    // stored, not a guessed value.
    auto before = Now();
    const TXMLNode* m9 = Child(*before, QStringLiteral("Matches"), 9);
    const int planning = before->GetItemAsInteger(m9, u"PlanningID");

    TUpdate u;
    TXMLNode* r = u.Rubber(1, 9, 3, 2);
    u.Xml.AddIntegerItem(r, QStringLiteral("Team1Player1ID"), 3);
    u.Xml.AddIntegerItem(r, QStringLiteral("Team2Player1ID"), 12);
    // Three sets: the 0:0 set in the middle keeps its place, and -1 stands for no tie-break.
    u.Xml.AddSet(r, 21, 15, -1);
    u.Xml.AddSet(r, 0, 0, -1);
    // Only the third set carries a tie-break, 5, which is checked further down through its TB
    // item.
    u.Xml.AddSet(r, 7, 6, 5);
    u.Xml.AddIntegerItem(r, QStringLiteral("Winner"), 2);
    u.Xml.AddIntegerItem(r, QStringLiteral("MatchOrder"), 4);
    u.Xml.AddIntegerItem(r, QStringLiteral("ScoreStatus"), 0);
    u.Xml.AddIntegerItem(r, QStringLiteral("Duration"), 33);
    u.Xml.AddIntegerItem(r, QStringLiteral("CourtID"), 3);
    TXMLNode* m = u.Match(9, 1, planning);
    u.Xml.AddIntegerItem(m, QStringLiteral("Winner"), 1);
    // A non-ASCII letter and XML markup characters, which must be escaped on the way in and come
    // back unchanged.
    u.Xml.AddStringItem(m, QStringLiteral("Note"), QStringLiteral("Ø & <b>"));
    u.Xml.AddBooleanItem(m, QStringLiteral("ReverseHomeAway"), true);
    // Court 3 gets rubber 1, and court 4 is emptied by sending 0.
    u.Court(3, 1);
    u.Court(4, 0);

    // The summary counts applied entries by kind: one rubber, one team match and two courts.
    const TUpdateSummary s = store->ApplyUpdate(u.Xml);
    EXPECT_EQ(s.PlayerMatches, 1);
    EXPECT_EQ(s.Matches, 1);
    EXPECT_EQ(s.Courts, 2);

    auto after = Now();
    const TRZMCXml& x = *after;
    const TXMLNode* rubber = Child(x, QStringLiteral("PlayerMatches"), 1);
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"MatchTypeID"), 3);
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"MatchTypeNo"), 2);
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"Team1Player1ID"), 3);
    // Slots the desk left out are empty now, as are officials it did not send.
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"Team1Player2ID"), 0);
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"Official1ID"), 0);
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"Winner"), 2);
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"CourtID"), 3);
    // The n-th child of "Sets" is set n, tie-break included.
    const TXMLNode* sets = x.GetGroup(rubber, u"Sets");
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->Nodes().Count(), 3);
    EXPECT_EQ(x.GetItemAsInteger(sets->Nodes().Items(0), u"T1"), 21);
    EXPECT_EQ(x.GetItemAsInteger(sets->Nodes().Items(1), u"T1"), 0);
    // The third argument is what GetItemAsInteger returns when the item is absent, so -1 on the
    // first set means it has no TB item.
    EXPECT_EQ(x.GetItemAsInteger(sets->Nodes().Items(2), u"TB", -1), 5);
    EXPECT_EQ(x.GetItemAsInteger(sets->Nodes().Items(0), u"TB", -1), -1);

    const TXMLNode* match = Child(x, QStringLiteral("Matches"), 9);
    EXPECT_EQ(x.GetItemAsString(match, u"Note"), QStringLiteral("Ø & <b>"));
    EXPECT_TRUE(x.GetItemAsBoolean(match, u"ReverseHomeAway"));
    EXPECT_EQ(x.GetGroup(match, u"Sets"), nullptr); // none were sent
    // What the update does not carry is kept.
    EXPECT_EQ(x.GetItemAsInteger(match, u"MatchNr"), before->GetItemAsInteger(m9, u"MatchNr"));
    // The courts hold exactly what was sent, including the 0 that empties court 4.
    EXPECT_EQ(x.GetItemAsInteger(Child(x, QStringLiteral("Courts"), 3), u"SubMatchID"), 1);
    EXPECT_EQ(x.GetItemAsInteger(Child(x, QStringLiteral("Courts"), 4), u"SubMatchID"), 0);
}

// A date-time item also for 0, as the desk sends its extra items: the zero
// date, which reads as 0 (AddDateTimeItem would leave the item out).
void AddDate(TRZMCXml& x, TXMLNode* node, const char* item, TDateTime value) {
    // Non-zero values go through the library helper; only zero needs the hand-built item below.
    if (value != 0) {
        x.AddDateTimeItem(node, QString::fromLatin1(item), value);
        return;
    }
    // Builds the item by hand as an ITEM of TYPE DateTime with a DATETIME child whose attributes
    // spell the zero date.
    TXMLNode* i = node->Nodes().Add(QStringLiteral("ITEM"));
    i->Attributes().AddAttribute(QStringLiteral("ID"), QString::fromLatin1(item));
    i->Attributes().AddAttribute(QStringLiteral("TYPE"), QStringLiteral("DateTime"));
    TXMLNode* d = i->Nodes().Add(QStringLiteral("DATETIME"));
    const std::pair<const char*, int> parts[] = {{"Y", 1899}, {"MM", 12}, {"D", 30}, {"H", 0},
                                                 {"M", 0},    {"S", 0},   {"MS", 0}};
    for (const auto& [name, v] : parts)
        d->Attributes().AddAttribute(QString::fromLatin1(name), v);
}

// The items added after the first layout are written only when sent: a
// desk that knows them sends every one, one that does not leaves what is
// stored alone.
TEST_P(UpdateTest, ExtraItemsAreWrittenWhenSentAndKeptWhenLeftOut) {
    // The note time carries milliseconds, so the check sees whether the full precision is stored.
    const TDateTime noted = DateTimeUtils::EncodeDateTime(2024, 3, 9, 19, 42, 17, 250);
    const TDateTime started = DateTimeUtils::EncodeDateTime(2024, 3, 9, 19, 0, 0, 0);
    // With extras false the entries carry only their IDs. Otherwise every extra item is sent with
    // the given values. ShootOutWinner takes points % 3, so 2 stays 2 and 0 stays 0.
    // MatchFormPrinted is true only for non-zero points, and StartTime is 0 whenever time is 0.
    auto update = [&](bool extras, int points, TDateTime time, int player) {
        TUpdate u;
        TXMLNode* m = u.Match(9, 1, 1008);
        TXMLNode* r = u.Rubber(1, 9, 3, 2);
        if (extras) {
            for (const char* item : {"Team1PenaltyPoints", "Team2PenaltyPoints",
                                     "Team1PenaltyPointsRubbers", "Team2PenaltyPointsRubbers"})
                u.Xml.AddIntegerItem(m, QString::fromLatin1(item), points);
            u.Xml.AddIntegerItem(m, QStringLiteral("ShootOutWinner"), points % 3);
            AddDate(u.Xml, m, "NoteTimeStamp", time);
            u.Xml.AddBooleanItem(m, QStringLiteral("MatchFormPrinted"), points != 0);
            AddDate(u.Xml, r, "StartTime", time == 0 ? 0 : started);
            u.Xml.AddIntegerItem(r, QStringLiteral("Team1Player3ID"), player);
            u.Xml.AddIntegerItem(r, QStringLiteral("Team2Player3ID"), player);
        }
        store->ApplyUpdate(u.Xml);
    };
    // Every extra item as "name=value", as the snapshot carries it now.
    auto stored = [&] {
        // Each call exports anew, so it reflects the store as it is after the last update.
        auto x = Now();
        const TXMLNode* m = Child(*x, QStringLiteral("Matches"), 9);
        const TXMLNode* r = Child(*x, QStringLiteral("PlayerMatches"), 1);
        QStringList out;
        for (const char* item :
             {"Team1PenaltyPoints", "Team2PenaltyPoints", "Team1PenaltyPointsRubbers",
              "Team2PenaltyPointsRubbers", "ShootOutWinner", "MatchFormPrinted"})
            out << QString::fromLatin1(item) + u'=' +
                       x->GetItemAsString(m, QString::fromLatin1(item));
        // Printed with 17 significant digits, so times that differ only in the milliseconds still
        // give different text.
        out << QStringLiteral("NoteTimeStamp=%1")
                   .arg(x->GetItemAsDateTime(m, u"NoteTimeStamp"), 0, 'g', 17);
        out << QStringLiteral("StartTime=%1")
                   .arg(x->GetItemAsDateTime(r, u"StartTime"), 0, 'g', 17);
        for (const char* item : {"Team1Player3ID", "Team2Player3ID"})
            out << QString::fromLatin1(item) + u'=' +
                       x->GetItemAsString(r, QString::fromLatin1(item));
        return out.join(u' ');
    };
    // The first update sets every extra item to a non-zero value.
    update(true, 2, noted, 4);
    const QString set = stored();
    EXPECT_EQ(set, QStringLiteral("Team1PenaltyPoints=2 Team2PenaltyPoints=2 "
                                  "Team1PenaltyPointsRubbers=2 Team2PenaltyPointsRubbers=2 "
                                  "ShootOutWinner=2 MatchFormPrinted=true NoteTimeStamp=%1 "
                                  "StartTime=%2 Team1Player3ID=4 Team2Player3ID=4")
                       .arg(noted, 0, 'g', 17)
                       .arg(started, 0, 'g', 17));
    // Entries without the extra items must leave every stored value exactly as the first update
    // left it.
    update(false, 0, 0, 0);
    EXPECT_EQ(stored(), set);
    // Zero values sent are written: the snapshot then leaves the items out.
    update(true, 0, 0, 0);
    // The zero values were written: the export leaves those items out, so their text reads empty,
    // while the two dates read 0.
    EXPECT_EQ(stored(), QStringLiteral("Team1PenaltyPoints= Team2PenaltyPoints= "
                                       "Team1PenaltyPointsRubbers= Team2PenaltyPointsRubbers= "
                                       "ShootOutWinner= MatchFormPrinted= NoteTimeStamp=0 "
                                       "StartTime=0 Team1Player3ID= Team2Player3ID="));
}

// Each case puts a valid rubber change and a valid court change ahead of its bad entry. The whole
// update must still be refused, and after all the cases the revision and the export must be
// unchanged.
TEST_P(UpdateTest, AnEntryThatCannotBeAppliedRefusesTheWholeUpdate) {
    const QByteArray before = SnapshotFile::Export(*store);
    const qint64 revision = store->Revision();
    struct TCase {
        const char* Name;
        std::function<void(TUpdate&)> Bad;
        const char* Expected;
    };
    // As in the import cases, Expected is a substring of the refusal message.
    const TCase cases[] = {
        {"unknown rubber", [](TUpdate& u) { u.Rubber(999999, 9, 1, 1); },
         "PlayerMatch 999999: no such rubber"},
        {"unknown team match", [](TUpdate& u) { u.Match(888888, 1, 1002); },
         "Match 888888: no such team match"},
        {"unknown court", [](TUpdate& u) { u.Court(5555, 0); }, "Court 5555: no such court"},
        {"rubber of another team match", [](TUpdate& u) { u.Rubber(1, 10, 1, 1); },
         "PlayerMatch 1: TeamMatchID differs"},
        {"team match of another draw", [](TUpdate& u) { u.Match(9, 2, 0); },
         "Match 9: DrawID differs"},
        {"unknown player",
         [](TUpdate& u) {
             u.Xml.AddIntegerItem(u.Rubber(2, 9, 1, 2), QStringLiteral("Team2Player1ID"), 424242);
         },
         "PlayerMatch 2: Team2Player1ID 424242 names nothing in \"players\""},
        {"unknown third player",
         [](TUpdate& u) {
             u.Xml.AddIntegerItem(u.Rubber(2, 9, 1, 2), QStringLiteral("Team1Player3ID"), 424243);
         },
         "PlayerMatch 2: Team1Player3ID 424243 names nothing in \"players\""},
        {"penalty points that are no number",
         [](TUpdate& u) {
             u.Xml.AddStringItem(u.Match(9, 1, 1008), QStringLiteral("Team2PenaltyPoints"),
                                 QStringLiteral("two"));
         },
         "Team2PenaltyPoints \"two\" is not an integer"},
        {"court holding an unknown rubber", [](TUpdate& u) { u.Court(1, 31337); },
         "Court 1: SubMatchID 31337 names nothing in \"player_matches\""},
        {"winner out of range",
         [](TUpdate& u) {
             u.Xml.AddIntegerItem(u.Rubber(2, 9, 1, 2), QStringLiteral("Winner"), 9);
         },
         "Winner 9 is out of range"},
        {"winner that is no number",
         [](TUpdate& u) {
             // Text that starts with a digit is still not an integer; the refusal quotes the whole
             // text.
             u.Xml.AddStringItem(u.Rubber(2, 9, 1, 2), QStringLiteral("Winner"),
                                 QStringLiteral("2; DROP TABLE"));
         },
         "Winner \"2; DROP TABLE\" is not an integer"},
        {"negative score", [](TUpdate& u) { u.Xml.AddSet(u.Rubber(2, 9, 1, 2), -3, 6, -1); },
         "T1 -3 is out of range"},
        {"eight sets",
         [](TUpdate& u) {
             // Eight sets are one more than the seven the message names as the limit.
             TXMLNode* r = u.Rubber(2, 9, 1, 2);
             for (int i = 0; i < 8; ++i)
                 u.Xml.AddSet(r, 6, 0, -1);
         },
         "8 sets, at most 7"},
        {"huge note",
         [](TUpdate& u) {
             // 5000 characters, well past the 4000 that the range test below shows a note may
             // hold.
             u.Xml.AddStringItem(u.Match(9, 1, 1008), QStringLiteral("Note"), QString(5000, u'x'));
         },
         "Note is longer than"},
        {"entry without ID",
         [](TUpdate& u) {
             // Adds a Court entry with no ID item to the Courts group that u.Court(2, 3) created
             // earlier in the loop; the refusal can only name it by "Court #".
             u.Xml.AddGroup(u.Xml.GetGroup(u.T, u"Courts"), QStringLiteral("Court"));
         },
         "Court #"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUpdate u;
        // A valid change ahead of the bad one must not be applied either.
        TXMLNode* good = u.Rubber(3, 9, 2, 1);
        u.Xml.AddIntegerItem(good, QStringLiteral("Winner"), 1);
        // Court 2 is set to hold rubber 3, the same rubber the valid entry above changes.
        u.Court(2, 3);
        c.Bad(u);
        try {
            store->ApplyUpdate(u.Xml);
            ADD_FAILURE() << "applied";
        } catch (const EPlannerError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Expected)))
                << e.Message().toStdString();
        }
    }
    // Checked once after all the cases, which only holds if no refused update changed anything.
    EXPECT_EQ(store->Revision(), revision);
    EXPECT_EQ(SnapshotFile::Export(*store), before);
}

// Three bad entries in one update must all appear in the single refusal, so checking does not stop
// at the first one.
TEST_P(UpdateTest, EveryOffendingEntryIsNamed) {
    TUpdate u;
    u.Rubber(999991, 9, 1, 1);
    u.Rubber(999992, 9, 1, 1);
    u.Court(77777, 0);
    try {
        store->ApplyUpdate(u.Xml);
        FAIL() << "applied";
    } catch (const EPlannerError& e) {
        for (const char* who : {"PlayerMatch 999991", "PlayerMatch 999992", "Court 77777"})
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(who)))
                << e.Message().toStdString();
    }
}

// Sets the item's text, adding the item when the node has none.
void SetItem(TRZMCXml& x, TXMLNode* node, const QString& item, const QString& text) {
    // An absent item is added as a string item, so its text reaches the store unconverted whatever
    // type the item normally has.
    if (TXMLNode* n = x.GetItem(node, item))
        n->SetText(text);
    else
        x.AddStringItem(node, item, text);
}

// The first child of `group` in the snapshot, or with `withSets` the first
// holding a set.
TXMLNode* FirstChild(const TRZMCXml& doc, const QString& group, bool withSets) {
    // Returns nullptr when the group is missing, or when withSets is given and no child holds a
    // non-empty Sets group.
    const TXMLNode* g = doc.GetGroup(TournamentOf(doc), group);
    for (int i = 0; g && i < g->Nodes().Count(); ++i) {
        TXMLNode* child = g->Nodes().Items(i);
        const TXMLNode* sets = doc.GetGroup(child, u"Sets");
        if (!withSets || (sets && sets->Nodes().Count() > 0))
            return child;
    }
    return nullptr;
}

// A value that an import takes must be one that an update of the same
// object takes too, and the other way round: the desk sends back what it
// was given, and a stored value that updates refuse blocks the object.
TEST_P(UpdateTest, ImportAndUpdateAgreeOnTheRangeOfEveryValue) {
    // Each case writes one value into the first object of a group, or into its first set when
    // InSet is true, and imports the result. It then sends the same value in an update for the
    // same ID. Both must accept it, or both must refuse it, as Valid says, and the import's
    // refusal must name the table, row and column.
    struct TCase {
        const char* Name;
        const char* Group;
        const char* Item;
        bool InSet;
        QString Value;
        bool Valid;
        // In the import's refusal; %1 is the object's ID.
        const char* Where;
    };
    // 4001 characters, one more than the longest note and court name that are accepted.
    const QString longText(4001, u'n');
    // Most limits are tested in pairs: one value just past the edge, refused, and one at the edge,
    // accepted.
    const TCase cases[] = {
        {"team match status too high", "Matches", "Status", false, QStringLiteral("10000"), false,
         "table matches, row %1, column status"},
        {"team match status at its top", "Matches", "Status", false, QStringLiteral("9999"), true,
         nullptr},
        {"negative team match duration", "Matches", "Duration", false, QStringLiteral("-1"), false,
         "table matches, row %1, column duration"},
        {"team match winner 4", "Matches", "Winner", false, QStringLiteral("4"), false,
         "table matches, row %1, column winner"},
        {"team match winner 3", "Matches", "Winner", false, QStringLiteral("3"), true, nullptr},
        {"negative highlight", "Matches", "Highlight", false, QStringLiteral("-1"), false,
         "table matches, row %1, column highlight"},
        {"team match score status too high", "Matches", "ScoreStatus", false,
         QStringLiteral("10000"), false, "table matches, row %1, column score_status"},
        {"note too long", "Matches", "Note", false, longText, false,
         "table matches, row %1, column note"},
        {"note at its longest", "Matches", "Note", false, longText.left(4000), true, nullptr},
        {"negative match type", "PlayerMatches", "MatchTypeID", false, QStringLiteral("-1"), false,
         "table player_matches, row %1, column match_type_id"},
        {"match type number too high", "PlayerMatches", "MatchTypeNo", false,
         QStringLiteral("10000"), false, "table player_matches, row %1, column match_type_no"},
        {"negative match order", "PlayerMatches", "MatchOrder", false, QStringLiteral("-1"), false,
         "table player_matches, row %1, column match_order"},
        {"rubber duration too long", "PlayerMatches", "Duration", false, QStringLiteral("100001"),
         false, "table player_matches, row %1, column duration"},
        {"rubber duration at its longest", "PlayerMatches", "Duration", false,
         QStringLiteral("100000"), true, nullptr},
        {"negative rubber score status", "PlayerMatches", "ScoreStatus", false,
         QStringLiteral("-1"), false, "table player_matches, row %1, column score_status"},
        {"rubber winner 4", "PlayerMatches", "Winner", false, QStringLiteral("4"), false,
         "table player_matches, row %1, column winner"},
        {"team match set score too high", "Matches", "T1", true, QStringLiteral("10000"), false,
         "table match_sets, row %1 set 1, column t1"},
        {"negative rubber set score", "PlayerMatches", "T2", true, QStringLiteral("-1"), false,
         "table player_match_sets, row %1 set 1, column t2"},
        {"tie-break below none", "PlayerMatches", "TB", true, QStringLiteral("-2"), false,
         "table player_match_sets, row %1 set 1, column tb"},
        {"no tie-break", "PlayerMatches", "TB", true, QStringLiteral("-1"), true, nullptr},
        {"court name too long", "Courts", "Name", false, longText, false,
         "table courts, row %1, column name"},
        {"negative penalty points", "Matches", "Team1PenaltyPoints", false, QStringLiteral("-1"),
         false, "table matches, row %1, column team1_penalty_points"},
        {"penalty points at their top", "Matches", "Team2PenaltyPoints", false,
         QStringLiteral("9999"), true, nullptr},
        {"rubber penalty points too high", "Matches", "Team1PenaltyPointsRubbers", false,
         QStringLiteral("10000"), false,
         "table matches, row %1, column team1_penalty_points_rubbers"},
        {"negative rubber penalty points", "Matches", "Team2PenaltyPointsRubbers", false,
         QStringLiteral("-5"), false, "table matches, row %1, column team2_penalty_points_rubbers"},
        {"shoot-out winner 3", "Matches", "ShootOutWinner", false, QStringLiteral("3"), false,
         "table matches, row %1, column shoot_out_winner"},
        {"shoot-out winner 2", "Matches", "ShootOutWinner", false, QStringLiteral("2"), true,
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString group = QString::fromLatin1(c.Group);
        const QString item = QString::fromLatin1(c.Item);

        // A fresh document for each case, so only one value differs from the generated league.
        auto doc = BuildSnapshot(TSnapshotSize::Small);
        TXMLNode* child = FirstChild(*doc, group, c.InSet);
        ASSERT_NE(child, nullptr);
        // The ID is read before the edit, so the expected location can be filled in with it.
        const int id = doc->GetItemAsInteger(child, u"ID");
        SetItem(*doc, c.InSet ? doc->GetGroup(child, u"Sets")->Nodes().Items(0) : child, item,
                c.Value);
        QString importError;
        try {
            store->Import(*doc);
        } catch (const EPlannerError& e) {
            importError = e.Message();
        }

        TUpdate u;
        TXMLNode* entry = nullptr;
        // The team match entry sends back its stored DrawID and PlanningID, and the rubber its
        // stored TeamMatchID, because an update with different ones is refused for that reason
        // alone.
        if (group == u"Matches")
            entry = u.Match(id, doc->GetItemAsInteger(child, u"DrawID"),
                            doc->GetItemAsInteger(child, u"PlanningID"));
        else if (group == u"PlayerMatches")
            entry = u.Rubber(id, doc->GetItemAsInteger(child, u"TeamMatchID"), 1, 1);
        else
            entry = u.Court(id, 0);
        // For set values, a 0:0 set without a tie-break is added and the item under test is then
        // overwritten in it.
        SetItem(u.Xml, c.InSet ? u.Xml.AddSet(entry, 0, 0, -1) : entry, item, c.Value);
        QString updateError;
        try {
            store->ApplyUpdate(u.Xml);
        } catch (const EPlannerError& e) {
            updateError = e.Message();
        }

        // Messages are cut to 300 characters, so a refusal that quotes a 4001-character value
        // stays readable.
        EXPECT_EQ(importError.isEmpty(), c.Valid) << importError.left(300).toStdString();
        EXPECT_EQ(updateError.isEmpty(), c.Valid) << updateError.left(300).toStdString();
        // Only the import's message is checked for the location.
        if (c.Where) {
            EXPECT_TRUE(importError.contains(QString::fromLatin1(c.Where).arg(id)))
                << importError.left(300).toStdString();
        }
    }
}

// Runs once per entry of kStores, with test names from StoreName; unavailable kinds are skipped in
// SetUp.
INSTANTIATE_TEST_SUITE_P(Stores, UpdateTest, ::testing::ValuesIn(kStores), StoreName);

} // namespace
