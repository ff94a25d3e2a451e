/*
 * Tests the message envelope class end to end. The constructor builds a Header with a Version
 * group, an Action group and a Client group. SaveToBytes writes that tree, and LoadFromBytes or
 * LoadFromString parse it back and locate the root, Action, Header and Client parts again, even
 * after a load that throws. The Action adders write items into the Action group and throw when
 * there is none. The snapshot builders nest Settings, Courts, TeamPlayers, Matches and
 * PlayerMatches groups under a parent.
 */
#include "messaging/RZMCXml.h"

#include "core/KestroError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Converts UTF-8 literals so that non-ASCII test text reaches QString unchanged.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(Envelope, LoginRequestBytes) {
    TRZMCXml login(Q("LOGIN"), Q("secret"), QString());
    const QByteArray bytes = login.SaveToBytes();
    // The expected start is the byte order mark, then the declaration, then the whole tree in
    // compact form on one line, which is why only two CRLF pairs occur in the output.
    const QByteArray opening =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<KESTROXML VERSION=\"1.0\"><GROUP ID=\"Header\"><GROUP ID=\"Version\"><ITEM ID=\"Hi\" "
        "TYPE=\"Integer\">1</ITEM><ITEM ID=\"Lo\" TYPE=\"Integer\">1</ITEM></GROUP></GROUP>"
        "<GROUP ID=\"Action\"><ITEM ID=\"ID\" TYPE=\"String\">LOGIN</ITEM>";
    EXPECT_TRUE(bytes.startsWith(opening)) << bytes.constData();
    EXPECT_TRUE(bytes.endsWith("</KESTROXML>\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 2); // the declaration line and the one element line

    // The Action group holds exactly ID and Password.
    const TXMLNode* action = login.ActionNode();
    // Only two items appear because the empty third constructor argument adds no Unicode item.
    ASSERT_EQ(action->Nodes().Count(), 2);
    EXPECT_EQ(login.GetItemAsString(action, u"Password"), Q("secret"));
    EXPECT_FALSE(login.NodeExists(action, u"Unicode"));
    // The Client IP item is filled by the constructor itself, from the local address.
    EXPECT_FALSE(login.GetItemAsString(login.ClientNode(), u"IP").isEmpty());
}

TEST(Envelope, ParsesBackToTheSameTree) {
    TRZMCXml sent(Q("SENDUPDATE"), Q("pw"), Q("CODE-1"));
    // Each AddActionData overload writes its own type; the empty string is checked below to have
    // written no item at all.
    sent.AddActionData(Q("Flag"), true);
    sent.AddActionData(Q("Count"), 3);
    sent.AddActionData(Q("Empty"), QString());
    TRZMCXml received;
    received.LoadFromBytes(sent.SaveToBytes());
    ASSERT_NE(received.ActionNode(), nullptr);
    // Equal text after a save and load means the parse rebuilt the tree exactly.
    EXPECT_EQ(received.AsUnicodeString(), sent.AsUnicodeString());
    EXPECT_EQ(received.GetItemAsString(received.ActionNode(), u"Unicode"), Q("CODE-1"));
    EXPECT_EQ(received.GetItemAsInteger(received.ActionNode(), u"Count"), 3);
    EXPECT_FALSE(received.NodeExists(received.ActionNode(), u"Empty"));
    EXPECT_EQ(received.GetItemAsInteger(
                  received.GetGroup(received.HeaderNode(), u"Version"), u"Lo"), 1);
    EXPECT_EQ(received.XmlRoot()->AttributeAsString(u"VERSION"), Q("1.0"));
}

TEST(Envelope, AfterLoadFindsTheRootInAnyCase) {
    TRZMCXml msg;
    // Lower-case root, group and attribute names are still matched, so the parts are found in any
    // ASCII case.
    msg.LoadFromString(u"<kestroxml><group id=\"action\"><item id=\"id\">PING</item></group></kestroxml>");
    ASSERT_NE(msg.ActionNode(), nullptr);
    EXPECT_EQ(msg.GetItemAsString(msg.ActionNode(), u"ID"), Q("PING"));
    // This document has no Header group, so HeaderNode stays null rather than pointing anywhere.
    EXPECT_EQ(msg.HeaderNode(), nullptr);

    // With a root of any other name, none of the parts is found, even though an Action group is
    // present.
    msg.LoadFromString(u"<OTHER><GROUP ID=\"Action\"/></OTHER>");
    EXPECT_EQ(msg.XmlRoot(), nullptr);
    EXPECT_EQ(msg.ActionNode(), nullptr);
    EXPECT_EQ(msg.ClientNode(), nullptr);
}

// A load that throws (a document nested past the depth limit) still finds
// the parts again: nothing may point into the elements the load cleared.
TEST(Envelope, AFailedLoadLeavesNoStaleParts) {
    TRZMCXml msg(Q("PING"), Q("pw"), QString());
    QString deep;
    // Using <= builds MaxDepth + 1 opening tags, one past the limit, so the load must throw.
    for (int i = 0; i <= TSimpleXML::MaxDepth; ++i)
        deep += Q("<a>");
    EXPECT_THROW(msg.LoadFromString(deep), EParseError);
    EXPECT_EQ(msg.XmlRoot(), nullptr);
    EXPECT_EQ(msg.ActionNode(), nullptr);
    EXPECT_EQ(msg.HeaderNode(), nullptr);
    EXPECT_EQ(msg.ClientNode(), nullptr);

    // Cut below a whole Action group: the group is found in what was read.
    EXPECT_THROW(msg.LoadFromString(Q("<KESTROXML><GROUP ID=\"Action\"/>") + deep), EParseError);
    EXPECT_NE(msg.ActionNode(), nullptr);
    EXPECT_EQ(msg.ActionNode()->Parent(), msg.XmlRoot());
}

TEST(Envelope, ResultAdders) {
    TRZMCXml reply(Q("REPLY"), QString(), QString());
    // The three-argument form writes the Action, Result and Message items; ResultCode is written
    // only by its own adder.
    reply.AddActionResult(Q("SENDUPDATE"), 2, Q("Unknown match 7"));
    const TXMLNode* a = reply.ActionNode();
    EXPECT_EQ(reply.GetItemAsString(a, u"Action"), Q("SENDUPDATE"));
    EXPECT_EQ(reply.GetItemAsInteger(a, u"Result"), 2);
    EXPECT_EQ(reply.GetItemAsString(a, u"Message"), Q("Unknown match 7"));
    reply.AddActionResultCode(5);
    EXPECT_EQ(reply.GetItemAsInteger(a, u"ResultCode"), 5);

    // Every adder of the Action group refuses a message without one, the
    // data adders included (even for an empty string, which writes nothing).
    TRZMCXml noAction;
    // The document has a root and a Header but no Action group.
    noAction.LoadFromString(u"<KESTROXML><GROUP ID=\"Header\"/></KESTROXML>");
    EXPECT_EQ(noAction.ActionNode(), nullptr);
    // The text is taken before the adders run so that the check after the loop proves a refused
    // adder writes nothing.
    const QString before = noAction.AsUnicodeString();
    const struct {
        const char* Name;
        std::function<void()> Add;
    } adders[] = {
        {"result", [&] { noAction.AddActionResult(Q("PING"), 1); }},
        {"result and message", [&] { noAction.AddActionResult(Q("PING"), 2, Q("m")); }},
        {"result code", [&] { noAction.AddActionResultCode(1); }},
        {"string data", [&] { noAction.AddActionData(Q("S"), Q("x")); }},
        {"empty string data", [&] { noAction.AddActionData(Q("S"), QString()); }},
        {"integer data", [&] { noAction.AddActionData(Q("I"), 7); }},
        {"boolean data", [&] { noAction.AddActionData(Q("B"), true); }},
    };
    // Every adder must throw EKestroError with the same message; ADD_FAILURE catches one that
    // returns normally.
    for (const auto& a : adders) {
        SCOPED_TRACE(a.Name);
        try {
            a.Add();
            ADD_FAILURE() << "expected an error";
        } catch (const EKestroError& e) {
            EXPECT_EQ(e.Message(), Q("No Action Node"));
        }
    }
    EXPECT_EQ(noAction.AsUnicodeString(), before);
}

TEST(Envelope, LocalAddressIsDottedIPv4) {
    const QString ip = TRZMCXml::LocalIPv4Address();
    // Only the three dots are checked, so any dotted IPv4 address passes.
    EXPECT_EQ(ip.count(u'.'), 3) << ip.toStdString();
}

TEST(SnapshotBuilders, GroupsAndItemLayouts) {
    TRZMCXml x(Q("REPLY"), QString(), QString());
    TXMLNode* result = x.AddGroup(x.XmlRoot(), Q("Result"));
    TXMLNode* t = x.AddGroup(result, Q("Tournament"));
    x.AddSetting(t, 1001, Q("Spring League"));
    // The string form of AddSetting writes a Value item even when it is empty, unlike the court
    // name checked below.
    x.AddSetting(t, 1008, QString()); // the string form writes even an empty value
    x.AddSetting(t, 1004, 3);
    x.AddSetting(t, 1103, true);
    x.AddSetting(t, 1200, 0.5);
    x.AddCourt(t, 1, Q("Court 1"));
    x.AddCourt(t, 2, QString());
    x.AddTeamPlayer(t, 10, 20);
    TXMLNode* m = x.AddMatch(t, 5, 6, 1001);
    // A tiebreak of -1 writes no TB item, while 0 writes one. The -1 default in the later read
    // makes a returned 0 prove that the item exists.
    x.AddSet(m, 21, 19, -1);
    x.AddSet(m, 30, 29, 0);
    x.AddPlayerMatch(t, 9, 5, 1, 2);

    // Collects the IDs of the tournament's child groups in order. Each builder creates its
    // container group on its first call, so the order follows the first calls above.
    const QStringList groups = [&] {
        QStringList g;
        for (const auto& n : t->Nodes())
            g << n->AttributeAsString(u"ID");
        return g;
    }();
    EXPECT_EQ(groups, (QStringList{Q("Settings"), Q("Courts"), Q("TeamPlayers"), Q("Matches"),
                                   Q("PlayerMatches")}));
    const TXMLNode* settings = x.GetGroup(t, u"Settings");
    ASSERT_EQ(settings->Nodes().Count(), 5);
    // Items(1) is the second setting, whose empty Value is written as a self-closing item.
    EXPECT_EQ(settings->Nodes().Items(1)->AsString(),
              Q("<GROUP ID=\"Setting\"><ITEM ID=\"ID\" TYPE=\"Integer\">1008</ITEM>"
                "<ITEM ID=\"Value\" TYPE=\"String\" /></GROUP>"));
    // Items(3) is the boolean setting, whose value is stored as the text "true".
    EXPECT_EQ(x.GetItemAsString(settings->Nodes().Items(3), u"Value"), Q("true"));
    EXPECT_EQ(x.GetGroup(t, u"Courts")->Nodes().Items(1)->Nodes().Count(), 1); // no empty Name
    EXPECT_EQ(x.GetGroup(t, u"TeamPlayers")->Nodes().Items(0)->AsString(),
              Q("<GROUP ID=\"TeamPlayer\"><ITEM ID=\"TeamID\" TYPE=\"Integer\">10</ITEM>"
                "<ITEM ID=\"PlayerID\" TYPE=\"Integer\">20</ITEM></GROUP>"));
    const TXMLNode* sets = x.GetGroup(m, u"Sets");
    ASSERT_EQ(sets->Nodes().Count(), 2);
    EXPECT_FALSE(x.NodeExists(sets->Nodes().Items(0), u"TB"));
    EXPECT_EQ(x.GetItemAsInteger(sets->Nodes().Items(1), u"TB", -1), 0);
    const TXMLNode* rubber = x.GetGroup(t, u"PlayerMatches")->Nodes().Items(0);
    // The player match was added with team match 5 and match type number 2, and both read back
    // from their items.
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"MatchTypeNo"), 2);
    EXPECT_EQ(x.GetItemAsInteger(rubber, u"TeamMatchID"), 5);
}
