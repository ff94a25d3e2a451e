/*
 * Seeds an empty store with the demo league for sports 0, 2 and 3 and checks the exported
 * document. Each run first shows that DemoLeague::Populate refuses a store that already holds
 * data. It then gathers every group's child IDs, so that each nonzero reference item named in
 * kTargets can be looked up in its target group. The rest checks the settings and the counts of
 * days, locations, courts, events, teams and players. It also checks the round-robin coding of the
 * Matches group, that exactly one court holds a rubber, and the rubber types for each sport.
 */
#include "planner/DemoLeague.h"

#include "PlannerTestUtil.h"
#include "planner/PlannerStore.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Which group an "...ID" item refers to.
const QHash<QString, QString> kTargets = {
    {QStringLiteral("LeagueScoringFormatID"), QStringLiteral("LeagueScoringFormats")},
    {QStringLiteral("ScoringFormatID"), QStringLiteral("ScoringFormats")},
    {QStringLiteral("LocationID"), QStringLiteral("Locations")},
    {QStringLiteral("LeagueID"), QStringLiteral("Leagues")},
    {QStringLiteral("EventID"), QStringLiteral("Events")},
    {QStringLiteral("StageID"), QStringLiteral("Stages")},
    {QStringLiteral("DrawID"), QStringLiteral("Draws")},
    {QStringLiteral("CourtID"), QStringLiteral("Courts")},
    {QStringLiteral("TeamID"), QStringLiteral("Teams")},
    {QStringLiteral("PlayerID"), QStringLiteral("Players")},
    {QStringLiteral("EntryID"), QStringLiteral("Entries")},
    {QStringLiteral("LinkID"), QStringLiteral("Links")},
    {QStringLiteral("TeamMatchID"), QStringLiteral("Matches")},
    {QStringLiteral("SubMatchID"), QStringLiteral("PlayerMatches")},
    {QStringLiteral("Official1ID"), QStringLiteral("Officials")},
    {QStringLiteral("Official2ID"), QStringLiteral("Officials")},
    {QStringLiteral("Team1Player1ID"), QStringLiteral("Players")},
    {QStringLiteral("Team1Player2ID"), QStringLiteral("Players")},
    {QStringLiteral("Team2Player1ID"), QStringLiteral("Players")},
    {QStringLiteral("Team2Player2ID"), QStringLiteral("Players")},
    {QStringLiteral("Team1Player3ID"), QStringLiteral("Players")},
    {QStringLiteral("Team2Player3ID"), QStringLiteral("Players")},
};

// The parameter is the sport number passed to DemoLeague::Populate; Settings entry 1004 must echo
// it.
class DemoTest : public ::testing::TestWithParam<int> {};

TEST_P(DemoTest, SeedsOnlyAnEmptyDatabaseAndEveryReferenceResolves) {
    TTempDatabase db;
    TPlannerStore store(db.Address());
    const TDateTime today = DateTimeUtils::EncodeDate(2025, 3, 8);
    // Populate succeeds only on an empty store; a second call must return false and leave Revision
    // unchanged, so nothing was written.
    ASSERT_TRUE(DemoLeague::Populate(store, GetParam(), today));
    const qint64 revision = store.Revision();
    EXPECT_FALSE(DemoLeague::Populate(store, GetParam(), today)) << "never on a filled database";
    EXPECT_EQ(store.Revision(), revision);

    auto doc = Exported(store);
    const TRZMCXml& x = *doc;
    const TXMLNode* t = TournamentOf(x);
    // Maps each group's ID attribute to the set of ID items of its children, e.g. Players to 96
    // numbers. It is built in full before any reference is checked, so references to groups that
    // come later still resolve.
    QHash<QString, QSet<int>> ids;
    for (int g = 0; g < t->Nodes().Count(); ++g) {
        const TXMLNode* group = t->Nodes().Items(g);
        for (int c = 0; c < group->Nodes().Count(); ++c)
            ids[group->AttributeAsString(u"ID")].insert(
                x.GetItemAsInteger(group->Nodes().Items(c), u"ID"));
    }
    for (int g = 0; g < t->Nodes().Count(); ++g) {
        const TXMLNode* group = t->Nodes().Items(g);
        for (int c = 0; c < group->Nodes().Count(); ++c) {
            const TXMLNode* child = group->Nodes().Items(c);
            for (int i = 0; i < child->Nodes().Count(); ++i) {
                const QString item = child->Nodes().Items(i)->AttributeAsString(u"ID");
                // Only items listed in kTargets count as references; several names, such as
                // Official1ID and Official2ID, point into the same group.
                if (!kTargets.contains(item))
                    continue;
                const int ref = x.GetItemAsInteger(child, item);
                // Zero means no reference and is not checked.
                if (ref != 0) {
                    EXPECT_TRUE(ids[kTargets[item]].contains(ref))
                        << group->AttributeAsString(u"ID").toStdString() << " "
                        << item.toStdString() << " " << ref;
                }
            }
        }
    }

    // Settings the desk shows.
    QHash<int, QString> settings;
    const TXMLNode* sg = x.GetGroup(t, u"Settings");
    for (int i = 0; i < sg->Nodes().Count(); ++i)
        settings[x.GetItemAsInteger(sg->Nodes().Items(i), u"ID")] =
            x.GetItemAsString(sg->Nodes().Items(i), u"Value");
    // Every listed setting must be present; only the value of 1004 is checked.
    for (int id : {1000, 1001, 1004, 1007, 1008, 1092, 1093, 1104, 1111})
        EXPECT_TRUE(settings.contains(id)) << id;
    EXPECT_EQ(settings[1004].toInt(), GetParam());
    EXPECT_EQ(ids[QStringLiteral("TournamentDays")].size(), 3);
    EXPECT_EQ(ids[QStringLiteral("Locations")].size(), 2);
    EXPECT_EQ(ids[QStringLiteral("Courts")].size(), 8);
    EXPECT_EQ(ids[QStringLiteral("Events")].size(), 2);
    EXPECT_EQ(ids[QStringLiteral("Teams")].size(), 12);
    EXPECT_EQ(ids[QStringLiteral("Players")].size(), 96);

    // Round robin: six position nodes and fifteen team matches per draw, coded as the desk expects.
    const TXMLNode* matches = x.GetGroup(t, u"Matches");
    // Per-draw counts of position nodes, team matches, matches with a winner and matches without a
    // planned time.
    QHash<int, int> positions, ties, winners, unplanned;
    for (int i = 0; i < matches->Nodes().Count(); ++i) {
        const TXMLNode* m = matches->Nodes().Items(i);
        const int draw = x.GetItemAsInteger(m, u"DrawID");
        const int planning = x.GetItemAsInteger(m, u"PlanningID");
        // A PlanningID that is a multiple of 1000 marks a draw position, which must hold an entry.
        if (planning % 1000 == 0) {
            ++positions[draw];
            EXPECT_NE(x.GetItemAsInteger(m, u"EntryID"), 0);
            continue;
        }
        // Any other PlanningID codes a pairing as row times 1000 plus column. For example, 2005
        // gives r 2 and c 5, so From1 must be 2000 and From2 5000, the position nodes of those two
        // rows. Requiring r below c and c at most 6 allows exactly the 15 pairs of six teams.
        const int r = planning / 1000, c = planning % 1000;
        EXPECT_LT(r, c);
        EXPECT_LE(c, 6);
        EXPECT_EQ(x.GetItemAsInteger(m, u"From1"), r * 1000);
        EXPECT_EQ(x.GetItemAsInteger(m, u"From2"), c * 1000);
        ++ties[draw];
        winners[draw] += x.GetItemAsInteger(m, u"Winner") != 0;
        unplanned[draw] += x.GetItemAsDateTime(m, u"PlannedTime") == 0;
    }
    for (int draw : {1, 2}) {
        EXPECT_EQ(positions[draw], 6);
        EXPECT_EQ(ties[draw], 15);
        // Some but not all ties have a winner, and exactly one has no planned time.
        EXPECT_GT(winners[draw], 0);
        EXPECT_LT(winners[draw], 15);
        EXPECT_EQ(unplanned[draw], 1); // the "Not Scheduled" list is not empty
    }
    const TXMLNode* draw = Child(x, QStringLiteral("Draws"), 1);
    EXPECT_EQ(x.GetItemAsInteger(draw, u"DrawTypeID"), 2);

    // One rubber on a court.
    int onCourt = 0;
    const TXMLNode* courts = x.GetGroup(t, u"Courts");
    for (int i = 0; i < courts->Nodes().Count(); ++i)
        onCourt += x.GetItemAsInteger(courts->Nodes().Items(i), u"SubMatchID") != 0;
    EXPECT_EQ(onCourt, 1);

    // Rubber types of the sport.
    QSet<int> types;
    const TXMLNode* rubbers = x.GetGroup(t, u"PlayerMatches");
    for (int i = 0; i < rubbers->Nodes().Count(); ++i)
        types.insert(x.GetItemAsInteger(rubbers->Nodes().Items(i), u"MatchTypeID"));
    // Sport 2 must use match types 1 to 5. Sport 3 must have 150 rubbers, five for each of the 2 ×
    // 15 ties. Sport 0 gets no rubber check.
    if (GetParam() == 2) {
        EXPECT_EQ(types, (QSet<int>{1, 2, 3, 4, 5}));
    } else if (GetParam() == 3) {
        EXPECT_EQ(rubbers->Nodes().Count(), 30 * 5);
    }
}

// Runs the test once for each of sports 0, 2 and 3, named Sport0, Sport2 and Sport3.
INSTANTIATE_TEST_SUITE_P(Sports, DemoTest, ::testing::Values(0, 2, 3),
                         [](const auto& info) { return "Sport" + std::to_string(info.param); });

} // namespace
