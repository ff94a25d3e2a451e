/*
 * Tests the update path. BuildUpdateMessage turns stored update entries into a SENDUPDATE request,
 * and EncodeValues and DecodeValues store each entry's values as JSON. Build sends an entry list
 * through the builder and parses the bytes back with ParseUpdate, so each check reads the message
 * as a receiver would. The tests fix the group order, the order and presence of items for each
 * kind, the round trip of stored values, and which damaged or old stored rows decode and which
 * throw EKestroError.
 */
#include "sync/UpdateMessage.h"

#include "SyncFixture.h"

#include "core/DateTime.h"
#include "core/KestroError.h"
#include "messaging/RZMCXml.h"

#include <gtest/gtest.h>

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Wraps values in a shared entry; only Values is set, and everything else keeps its defaults.
TUpdateEntryPtr Entry(TUpdateValues values) {
    auto e = std::make_shared<TUpdateEntry>();
    e->Values = std::move(values);
    return e;
}

// Serialises the message and parses it again, so checks see what survives the wire format rather
// than the tree in memory.
TUpdateRequest Build(const std::vector<TUpdateEntryPtr>& entries) {
    const std::unique_ptr<TRZMCXml> x = BuildUpdateMessage(S("pw"), S("CODE"), entries);
    return ParseUpdate(x->SaveToBytes());
}

// A rubber with only its head and tail items set; the layout cases add players, sets and the rest
// to copies of it.
TSubMatchValues Rubber() {
    TSubMatchValues r;
    r.ID = 802;
    r.TeamMatchID = 710;
    r.MatchTypeID = 3;
    r.MatchTypeNo = 1;
    r.Winner = 1;
    r.MatchOrder = 2;
    r.Duration = 45;
    return r;
}

TEST(UpdateMessage, EnvelopeAndGroupOrder) {
    TMatchValues m;
    m.ID = 710;
    TCourtValues c{11, S("Court 1"), 801};
    // Saved court first, then rubber, player, match: the groups still come
    // in the order matches, rubbers, courts, and the player has none.
    const TUpdateRequest r =
        Build({Entry(c), Entry(Rubber()), Entry(TPlayerValues{101}), Entry(m), Entry(m)});
    ASSERT_TRUE(r.Tournament);
    const TXMLNode* action = r.Xml->ActionNode();
    EXPECT_EQ(r.Xml->GetItemAsString(action, u"ID"), S("SENDUPDATE"));
    EXPECT_EQ(r.Xml->GetItemAsString(action, u"Password"), S("pw"));
    EXPECT_EQ(r.Xml->GetItemAsString(action, u"Unicode"), S("CODE"));
    EXPECT_EQ(r.Groups(), (QStringList{S("Matches"), S("PlayerMatches"), S("Courts")}));
    // The two saves of match 710 give two identical children, so duplicates are sent rather than
    // merged.
    ASSERT_EQ(r.Children(S("Matches")).size(), 2u);
    EXPECT_EQ(r.Children(S("Matches"))[0]->AsString(), r.Children(S("Matches"))[1]->AsString());
    // Each child carries its kind in an ID attribute.
    EXPECT_EQ(r.Children(S("Matches"))[0]->AttributeAsString(u"ID"), S("Match"));

    // A list holding only player entries still produces the Tournament node, with no groups in it.
    const TUpdateRequest empty = Build({Entry(TPlayerValues{101})});
    ASSERT_TRUE(empty.Tournament);
    EXPECT_TRUE(empty.Groups().isEmpty());
}

// A row of the layout tables: values in, item names out.
struct TLayoutCase {
    const char* Name;
    TUpdateValues Values;
    // The child's item names in the order they are sent.
    QStringList Items;
    // Expected "T1/T2/TB" per "Set" child ("TB" absent: -).
    QStringList Sets;
};

// Formats each child of the Sets group as T1/T2/TB, using - when TB is absent. Returns an empty
// list when the group is missing, as for values without scores.
QStringList SetTexts(const TUpdateRequest& r, const TXMLNode* child) {
    QStringList out;
    const TXMLNode* sets = r.Xml->GetGroup(child, u"Sets");
    if (!sets)
        return out;
    for (const TXMLNode* set : sets->Nodes()) {
        const QString tb = r.Xml->GetItem(set, u"TB")
                               ? QString::number(r.Xml->GetItemAsInteger(set, u"TB"))
                               : S("-");
        out << QStringLiteral("%1/%2/%3")
                   .arg(r.Xml->GetItemAsInteger(set, u"T1"))
                   .arg(r.Xml->GetItemAsInteger(set, u"T2"))
                   .arg(tb);
    }
    return out;
}

TEST(UpdateMessage, ItemsInTheirOrderOptionalOnesOnlyWhenSet) {
    TMatchValues plain;
    plain.ID = 710;
    TMatchValues unknown = plain; // stored before the extra items were copied
    unknown.ExtrasKnown = false;
    TMatchValues full = plain;
    full.Note = S("Shuttles late");
    full.Official1ID = 5;
    full.Official2ID = 6;
    full.CourtID = 11;
    full.Scores.SetSet(1, 5, 3, -1);
    full.Scores.SetSet(3, 4, 5, 0); // set 2 unplayed: left out, set 3 moves up

    TSubMatchValues empty = Rubber();
    TSubMatchValues emptyUnknown = Rubber();
    emptyUnknown.ExtrasKnown = false;
    TSubMatchValues players = Rubber();
    // The slots run team 1 player 1, team 1 player 2, team 2 player 1, team 2 player 2; the empty
    // fourth slot is left out of the items.
    players.PlayerIDs = {101, 102, 105, std::nullopt};
    players.Team2Player3ID = 107;
    players.StartTime = DateTimeUtils::EncodeDateTime(2024, 3, 9, 19, 5, 0, 0);
    players.CourtID = 12;
    players.Official1ID = 7;
    players.Scores.SetSet(1, 21, 19, -1);
    // Set 2's third value 3 is sent as TB, while -1 in set 1 leaves TB out, giving 21/19/-.
    players.Scores.SetSet(2, 0, 21, 3);

    const QStringList matchHead = {S("ID"), S("DrawID"), S("PlanningID")};
    const QStringList matchTail = {S("Winner"), S("ScoreStatus"), S("Duration"), S("Highlight")};
    const QStringList matchFlags = {S("Status"), S("ScoreSheetPrinted"), S("ReverseHomeAway")};
    const QStringList rubberHead = {S("ID"), S("TeamMatchID"), S("MatchTypeID"), S("MatchTypeNo")};
    const QStringList rubberTail = {S("Winner"), S("MatchOrder"), S("ScoreStatus"), S("Duration")};
    // After all of the above, each always, so a server can tell "none" from
    // "not sent".
    const QStringList matchExtras = {
        S("Team1PenaltyPoints"),        S("Team2PenaltyPoints"), S("Team1PenaltyPointsRubbers"),
        S("Team2PenaltyPointsRubbers"), S("ShootOutWinner"),     S("NoteTimeStamp"),
        S("MatchFormPrinted")};
    const QStringList rubberExtras = {S("StartTime"), S("Team1Player3ID"), S("Team2Player3ID")};
    const TLayoutCase cases[] = {
        {"team match, nothing optional",
         plain,
         matchHead + matchTail + matchFlags + matchExtras,
         {}},
        {"team match stored without the extra items",
         unknown,
         matchHead + matchTail + matchFlags,
         {}},
        {"team match with everything",
         full,
         matchHead + QStringList{S("Sets")} + matchTail + QStringList{S("Note")} + matchFlags +
             QStringList{S("Official1ID"), S("Official2ID"), S("CourtID")} + matchExtras,
         {S("5/3/-"), S("4/5/0")}},
        {"rubber without players sends no player items but the third ones",
         empty,
         rubberHead + rubberTail + rubberExtras,
         {}},
        {"rubber stored without the extra items", emptyUnknown, rubberHead + rubberTail, {}},
        {"rubber with four players, sets, court and umpire",
         players,
         rubberHead +
             QStringList{S("Team1Player1ID"), S("Team1Player2ID"), S("Team2Player1ID"), S("Sets")} +
             rubberTail + QStringList{S("Official1ID"), S("CourtID")} + rubberExtras,
         {S("21/19/-"), S("0/21/3")}},
        {"court with a name",
         TCourtValues{11, S("Court 1"), 801},
         QStringList{S("ID"), S("Name"), S("SubMatchID")},
         {}},
        {"court without a name, freed",
         TCourtValues{11, QString(), 0},
         QStringList{S("ID"), S("SubMatchID")},
         {}},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case must give exactly one group holding one child.
        const TUpdateRequest r = Build({Entry(c.Values)});
        ASSERT_EQ(r.Groups().size(), 1);
        const std::vector<TXMLNode*> children = r.Children(r.Groups().first());
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(TUpdateRequest::ItemNames(children[0]), c.Items);
        EXPECT_EQ(SetTexts(r, children[0]), c.Sets);
    }
    // A freed court still sends SubMatchID, with the value 0.
    const TUpdateRequest freed = Build({Entry(TCourtValues{11, QString(), 0})});
    EXPECT_EQ(freed.Int(freed.Children(S("Courts"))[0], S("SubMatchID")), 0);

    // An empty slot and an empty date-time are sent, and read back as none.
    const TUpdateRequest r = Build({Entry(empty), Entry(players)});
    const std::vector<TXMLNode*> rubbers = r.Children(S("PlayerMatches"));
    // rubbers[0] is the empty rubber: its missing third player reads as 0, and its StartTime item
    // exists and holds 0.0.
    EXPECT_EQ(r.Int(rubbers[0], S("Team1Player3ID")), 0);
    ASSERT_NE(r.Xml->GetItem(rubbers[0], u"StartTime"), nullptr);
    EXPECT_EQ(r.Xml->GetItemAsDateTime(rubbers[0], u"StartTime"), 0.0);
    EXPECT_EQ(r.Int(rubbers[1], S("Team2Player3ID")), 107);
    EXPECT_EQ(r.Xml->GetItemAsDateTime(rubbers[1], u"StartTime"), players.StartTime);
}

// Encoding and then decoding each kind must give equal values, including edge values: markup and
// non-ASCII text in the note, a court ID of 0 that is set rather than absent, 2147483647, a
// negative player ID, and a time stamp with an added 1e-12.
TEST(UpdateMessage, StoredValuesRoundTrip) {
    TMatchValues m;
    m.ID = 710;
    m.DrawID = 501;
    m.PlanningID = 1002;
    m.Scores.SetSet(2, 3, 4, 7);
    m.Note = S("Ünïcode & <markup>");
    m.ScoreSheetPrinted = true;
    m.CourtID = 0; // set, though to a court with ID 0
    m.Team1PenaltyPoints = -2;
    m.Team2PenaltyPointsRubbers = 9999;
    m.ShootOutWinner = 2;
    m.NoteTimeStamp = DateTimeUtils::EncodeDateTime(2024, 3, 9, 19, 42, 17, 250) + 1e-12;
    m.MatchFormPrinted = true;
    // With ExtrasKnown false the extras are zeroed, so the decoded row, which carries none of
    // them, compares equal.
    TMatchValues unknown = m;
    unknown.ExtrasKnown = false;
    unknown.Team1PenaltyPoints = 0;
    unknown.Team2PenaltyPointsRubbers = 0;
    unknown.ShootOutWinner = 0;
    unknown.NoteTimeStamp = 0;
    unknown.MatchFormPrinted = false;
    TSubMatchValues r = Rubber();
    r.PlayerIDs[3] = -1;
    r.Official2ID = 2147483647;
    r.StartTime = -693593.75; // before the epoch: days count down, the time away from zero
    r.Team1Player3ID = 103;
    TSubMatchValues rubberUnknown = Rubber();
    rubberUnknown.ExtrasKnown = false;
    const TUpdateValues values[] = {
        m, unknown, r, rubberUnknown, TPlayerValues{-1}, TCourtValues{11, S("Court 1"), 0}};
    for (const TUpdateValues& v : values) {
        // The variant index names the kind in a failing trace.
        SCOPED_TRACE(int(v.index()));
        EXPECT_EQ(DecodeValues(KindOf(v), EncodeValues(v)), v);
    }
}

// Each malformed row must throw EKestroError: bad JSON, something other than an object, a missing
// or wrongly typed item, a fraction, 4294967296 (2^32), data of another kind, or an unknown kind.
TEST(UpdateMessage, DamagedStoredValuesAreRefusedWithAReason) {
    const QByteArray good = EncodeValues(TCourtValues{11, S("Court 1"), 801});
    const struct {
        const char* Name;
        TUpdateKind Kind;
        QByteArray Data;
    } cases[] = {
        {"not JSON", TUpdateKind::Court, "{\"ID\":11,"},
        {"an array", TUpdateKind::Court, "[1,2]"},
        {"empty", TUpdateKind::Court, ""},
        {"missing item", TUpdateKind::Court, "{\"ID\":11,\"Name\":\"x\"}"},
        {"fraction", TUpdateKind::Court, "{\"ID\":11.5,\"Name\":\"x\",\"SubMatchID\":0}"},
        {"too large", TUpdateKind::Court, "{\"ID\":4294967296,\"Name\":\"x\",\"SubMatchID\":0}"},
        {"wrong type", TUpdateKind::Court, "{\"ID\":\"11\",\"Name\":\"x\",\"SubMatchID\":0}"},
        {"a court read as a match", TUpdateKind::Match, good},
        {"unknown kind", TUpdateKind(9), good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(DecodeValues(c.Kind, c.Data), EKestroError);
    }
    // Six sets instead of seven.
    QByteArray data = EncodeValues(Rubber());
    // Removes the last [0,0,-1] from the Sets array, leaving six sets; decoding needs exactly
    // seven.
    data.replace(",[0,0,-1]]", "]");
    EXPECT_THROW(DecodeValues(TUpdateKind::SubMatch, data), EKestroError);

    // The extra items come all together or not at all.
    QByteArray partial = EncodeValues(TMatchValues{});
    // Dropping one extra item leaves only part of the extras, which is refused.
    partial.replace("\"ShootOutWinner\":0,", "");
    EXPECT_THROW(DecodeValues(TUpdateKind::Match, partial), EKestroError);
    TSubMatchValues third = Rubber();
    third.ExtrasKnown = false;
    QByteArray thirdOnly = EncodeValues(third);
    // Adding a single extra item to a row stored without extras is refused as well.
    thirdOnly.replace("}", ",\"Team1Player3ID\":103}");
    EXPECT_THROW(DecodeValues(TUpdateKind::SubMatch, thirdOnly), EKestroError);
    QByteArray badDate = EncodeValues(Rubber());
    // A date item must be a number; a string is refused.
    badDate.replace("\"StartTime\":0", "\"StartTime\":\"today\"");
    EXPECT_THROW(DecodeValues(TUpdateKind::SubMatch, badDate), EKestroError);
}

// Rows written to the outbox before the extra items were copied.
TEST(UpdateMessage, AnOldStoredRowStillDecodes) {
    const QByteArray match =
        "{\"CourtID\":11,\"DrawID\":501,\"Duration\":40,\"Highlight\":0,\"ID\":710,"
        "\"Note\":\"late\",\"PlanningID\":1002,\"ReverseHomeAway\":false,"
        "\"ScoreSheetPrinted\":true,\"ScoreStatus\":0,\"Sets\":[[3,1,-1],[0,0,-1],[0,0,-1],"
        "[0,0,-1],[0,0,-1],[0,0,-1],[0,0,-1]],\"Status\":2,\"Winner\":1}";
    const QByteArray rubber =
        "{\"Duration\":45,\"ID\":802,\"MatchOrder\":2,\"MatchTypeID\":3,\"MatchTypeNo\":1,"
        "\"ScoreStatus\":0,\"Sets\":[[21,19,-1],[0,0,-1],[0,0,-1],[0,0,-1],[0,0,-1],[0,0,-1],"
        "[0,0,-1]],\"TeamMatchID\":710,\"Team1Player1ID\":101,\"Winner\":1}";
    // A row without the extras decodes with ExtrasKnown false instead of failing.
    const auto m = std::get<TMatchValues>(DecodeValues(TUpdateKind::Match, match));
    EXPECT_FALSE(m.ExtrasKnown);
    EXPECT_EQ(m.Note, S("late"));
    EXPECT_EQ(m.CourtID, 11);
    const auto r = std::get<TSubMatchValues>(DecodeValues(TUpdateKind::SubMatch, rubber));
    EXPECT_FALSE(r.ExtrasKnown);
    EXPECT_EQ(r.PlayerIDs[0], 101);
    EXPECT_EQ(r.Scores.Get(1, TScore::Side1), 21);
    // Stored again, it stays an old row.
    EXPECT_EQ(DecodeValues(TUpdateKind::Match, EncodeValues(m)), TUpdateValues(m));
}

} // namespace
