// The benchmark snapshot generator lives in bench/ and is linked in from
// there; a build without benchmarks has no generator to test.
#if __has_include("SnapshotGenerator.h")

#include "SnapshotGenerator.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

// Generates and parses the small snapshot once for the whole suite. The pointers are static so
// that every test shares them, and TearDownTestSuite frees them.
struct SmallSnapshot : ::testing::Test {
    static void SetUpTestSuite() {
        Bytes = new QByteArray(SnapshotBytes(TSnapshotSize::Small));
        Xml = new TRZMCXml();
        Xml->LoadFromBytes(*Bytes);
    }
    static void TearDownTestSuite() {
        delete Xml;
        delete Bytes;
    }

    // Follows the Result, Tournament and given group levels, the layout the snapshot builders
    // produce.
    static TXMLNode* Group(QStringView id) {
        TXMLNode* result = Xml->GetGroup(Xml->XmlRoot(), u"Result");
        return Xml->GetGroup(Xml->GetGroup(result, u"Tournament"), id);
    }
    static int Int(const TXMLNode* n, QStringView id, int def = 0) {
        return Xml->GetItemAsInteger(n, id, def);
    }

    static inline QByteArray* Bytes = nullptr;
    static inline TRZMCXml* Xml = nullptr;
};

TEST_F(SmallSnapshot, IsAReplyThatSurvivesAParseWriteRoundTrip) {
    // Generating a second time must give the same bytes, and writing the parsed tree must give
    // them back unchanged.
    EXPECT_EQ(SnapshotBytes(TSnapshotSize::Small), *Bytes) << "not deterministic";
    EXPECT_EQ(Xml->SaveToBytes(), *Bytes);

    const TXMLNode* action = Xml->ActionNode();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(Xml->GetItemAsString(action, u"ID"), QStringLiteral("REPLY"));
    EXPECT_EQ(Xml->GetItemAsString(action, u"Action"), QStringLiteral("SENDTOURNAMENTINFO"));
    EXPECT_EQ(Int(action, u"Result"), 1);
    EXPECT_EQ(Xml->GetItemAsString(action, u"Unicode"), SnapshotTournamentCode());

    // Names with non-ASCII letters and markup characters read back decoded.
    QSet<QString> teams;
    for (const auto& t : Group(u"Teams")->Nodes())
        teams.insert(Xml->GetItemAsString(t, u"Name"));
    EXPECT_TRUE(teams.contains(QStringLiteral("Grün & Weiß II")));
    EXPECT_TRUE(teams.contains(QStringLiteral("LTC Łódź I")));
    // The raw bytes hold the name in UTF-8 with the ampersand escaped, while the parsed value
    // above is decoded.
    EXPECT_TRUE(Bytes->contains("Gr\xC3\xBCn &amp; Wei\xC3\x9F II"));
}

TEST_F(SmallSnapshot, ReferencesResolveAndRubbersHaveTheirSets) {
    const TSnapshotShape shape = SnapshotShape(TSnapshotSize::Small);
    const TXMLNode* matches = Group(u"Matches");
    const TXMLNode* rubbers = Group(u"PlayerMatches");
    ASSERT_TRUE(matches && rubbers);
    // The Matches group holds both the team matches and the position nodes.
    ASSERT_EQ(matches->Nodes().Count(), shape.TeamMatches + shape.PositionNodes);
    ASSERT_EQ(rubbers->Nodes().Count(), shape.Rubbers);

    // Per draw: the planning codes of its nodes.
    QHash<int, QSet<int>> plannings;
    QSet<int> matchIds;
    for (const auto& m : matches->Nodes()) {
        // Groups the planning codes by draw, so that the source references below can be checked
        // within one draw.
        plannings[Int(m, u"DrawID")].insert(Int(m, u"PlanningID"));
        matchIds.insert(Int(m, u"ID"));
    }
    for (const auto& m : matches->Nodes()) {
        const int planning = Int(m, u"PlanningID");
        SCOPED_TRACE(planning);
        // Planning codes that are multiples of 1000 are position nodes, which must carry a
        // ranking. All other nodes are team matches, which must have both sources in the same draw
        // and a planned time.
        if (planning % 1000 == 0) {
            EXPECT_GE(Int(m, u"Ranking"), 1);
            continue;
        }
        const QSet<int>& draw = plannings[Int(m, u"DrawID")];
        EXPECT_TRUE(draw.contains(Int(m, u"From1")));
        EXPECT_TRUE(draw.contains(Int(m, u"From2")));
        EXPECT_NE(Xml->GetItemAsDateTime(m, u"PlannedTime"), 0);
    }

    QHash<int, int> rubberCourt;
    for (const auto& r : rubbers->Nodes()) {
        EXPECT_TRUE(matchIds.contains(Int(r, u"TeamMatchID")));
        const TXMLNode* sets = Xml->GetGroup(r, u"Sets");
        ASSERT_NE(sets, nullptr);
        EXPECT_GE(sets->Nodes().Count(), 2);
        EXPECT_LE(sets->Nodes().Count(), 3);
        rubberCourt.insert(Int(r, u"ID"), Int(r, u"CourtID"));
    }

    // A court's current rubber is one that names that court.
    int busy = 0;
    for (const auto& c : Group(u"Courts")->Nodes()) {
        // The default of -1 makes a missing item fail the next check, while 0 means the court has
        // no current rubber.
        const int current = Int(c, u"SubMatchID", -1);
        ASSERT_GE(current, 0) << "every court carries SubMatchID";
        if (current == 0)
            continue;
        ++busy;
        EXPECT_EQ(rubberCourt.value(current), Int(c, u"ID"));
    }
    EXPECT_GT(busy, 0);
}

// The medium shape targets about 2,000 team matches with 8 rubbers each, and about 17 MB of output
// within 15%.
TEST(SnapshotGenerator, MediumHasTheAdvertisedSize) {
    const TSnapshotShape shape = SnapshotShape(TSnapshotSize::Medium);
    EXPECT_NEAR(shape.TeamMatches, 2000, 100);
    EXPECT_EQ(shape.Rubbers, 8 * shape.TeamMatches);
    const qsizetype bytes = SnapshotBytes(TSnapshotSize::Medium).size();
    EXPECT_NEAR(double(bytes), 17e6, 17e6 * 0.15);
}

} // namespace

#endif
