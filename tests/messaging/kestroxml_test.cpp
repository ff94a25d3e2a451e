/*
 * Exercises TKestroXml, a tree of GROUP and ITEM nodes with typed adders and readers, by writing
 * items under a fixture group and comparing their serialized text or reading them back. The adders
 * return the new node, or null when they write nothing. The readers look items up by ID and fall
 * back to a default when the item is missing or unreadable. Later cases load documents from
 * strings and streams and check that numbers are written and parsed without regard to the process
 * locale.
 */
#include "messaging/KestroXML.h"

#include "support/FixedClock.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each test starts from a fresh document whose root holds one group "R", so every item added below
// lands under that group.
class KestroXmlTest : public ::testing::Test {
protected:
    TKestroXml xml{1033};
    TXMLNode* root = xml.AddGroup(xml.XmlRoot(), Q("R"));

    // Returns a fixed marker instead of dereferencing when an adder wrote nothing, so a null
    // result fails as a readable mismatch rather than a crash.
    QString Written(const TXMLNode* n) const { return n ? n->AsString() : Q("(nothing)"); }
};

} // namespace

TEST_F(KestroXmlTest, ItemForms) {
    EXPECT_EQ(Written(xml.AddIntegerItem(root, Q("Hi"), 1)),
              Q("<ITEM ID=\"Hi\" TYPE=\"Integer\">1</ITEM>"));
    EXPECT_EQ(Written(xml.AddIntegerItem(root, Q("N"), -42)),
              Q("<ITEM ID=\"N\" TYPE=\"Integer\">-42</ITEM>"));
    EXPECT_EQ(Written(xml.AddStringItem(root, Q("S"), Q("a<b"))),
              Q("<ITEM ID=\"S\" TYPE=\"String\">a&lt;b</ITEM>"));
    EXPECT_EQ(Written(xml.AddBooleanItem(root, Q("B"), true)),
              Q("<ITEM ID=\"B\" TYPE=\"Bool\">true</ITEM>"));
    EXPECT_EQ(Written(xml.AddFloatItem(root, Q("F"), 2.5)),
              Q("<ITEM ID=\"F\" TYPE=\"Float\">2.5</ITEM>"));
    // A whole-valued float is written without a fractional part: 3.0 becomes "3".
    EXPECT_EQ(Written(xml.AddFloatItem(root, Q("G"), 3.0)),
              Q("<ITEM ID=\"G\" TYPE=\"Float\">3</ITEM>"));
    // A DateTime item holds a DATETIME child with every field, so midnight still writes H, M, S
    // and MS as zero.
    EXPECT_EQ(Written(xml.AddDateTimeItem(root, Q("Date"), DateTimeUtils::EncodeDate(2024, 3, 9))),
              Q("<ITEM ID=\"Date\" TYPE=\"DateTime\"><DATETIME Y=\"2024\" MM=\"3\" D=\"9\" "
                "H=\"0\" M=\"0\" S=\"0\" MS=\"0\" /></ITEM>"));
    EXPECT_EQ(Written(xml.AddTimeItem(root, Q("T"), 0)),
              Q("<ITEM ID=\"T\" TYPE=\"Time\"><TIME H=\"0\" M=\"0\" S=\"0\" MS=\"0\" /></ITEM>"));
    EXPECT_EQ(Written(xml.AddGroup(root, Q("G"))), Q("<GROUP ID=\"G\" />"));
}

TEST_F(KestroXmlTest, AddersThatWriteNothing) {
    // An empty string, a zero date, and values equal to the default passed as the fourth argument
    // are all skipped; the count check below confirms none of them reached the tree.
    EXPECT_EQ(xml.AddStringItem(root, Q("S"), QString()), nullptr);
    EXPECT_EQ(xml.AddDateTimeItem(root, Q("D"), 0), nullptr);
    EXPECT_EQ(xml.AddIntegerItem(root, Q("I"), 7, 7), nullptr);
    EXPECT_EQ(xml.AddBooleanItem(root, Q("B"), false, false), nullptr);
    EXPECT_EQ(xml.AddFloatItem(root, Q("F"), 1.5, 1.5), nullptr);
    EXPECT_EQ(root->Nodes().Count(), 0);
    // Passing false as the fourth argument forces the empty string to be written, and reading it
    // back still gives an empty string.
    EXPECT_NE(xml.AddStringItem(root, Q("S"), QString(), false), nullptr);
    EXPECT_EQ(xml.GetItemAsString(root, u"S"), QString());
    EXPECT_EQ(xml.GetItemAsDateTime(root, u"D"), 0);
}

TEST_F(KestroXmlTest, ReadersAndDefaults) {
    xml.AddStringItem(root, Q("Zero"), Q("0"));
    xml.AddStringItem(root, Q("Abc"), Q("abc"));
    xml.AddStringItem(root, Q("Big"), Q("99999999999"));
    xml.AddStringItem(root, Q("Upper"), Q("TRUE"));
    xml.AddStringItem(root, Q("One"), Q("1"));
    xml.AddStringItem(root, Q("Dup"), Q("first"));
    xml.AddStringItem(root, Q("dup"), Q("second"));
    xml.AddGroup(root, Q("Zero")); // groups are not items
    struct Case {
        const char16_t* Id;
        int Default;
        int Expected;
    } ints[] = {{u"Missing", -1, -1}, {u"Zero", -1, 0}, {u"Abc", -1, -1}, {u"Big", -1, -1}};
    for (const Case& c : ints) {
        SCOPED_TRACE(QString::fromUtf16(c.Id).toStdString());
        EXPECT_EQ(xml.GetItemAsInteger(root, c.Id, c.Default), c.Expected);
    }
    // Both the ID and the value "TRUE" match without regard to case, while "1" reads as false even
    // with a default of true, so a present value is never replaced by the default.
    EXPECT_TRUE(xml.GetItemAsBoolean(root, u"upper"));
    EXPECT_FALSE(xml.GetItemAsBoolean(root, u"One", true));
    EXPECT_TRUE(xml.GetItemAsBoolean(root, u"Missing", true));
    // With two IDs differing only in case, the lookup returns the one added first.
    EXPECT_EQ(xml.GetItemAsString(root, u"DUP"), Q("first"));
    EXPECT_TRUE(xml.NodeExists(root, u"zero"));
    EXPECT_FALSE(xml.NodeExists(root, u"Missing"));
    // GetGroup finds the group although an item with the same ID was added before it, again
    // ignoring case.
    EXPECT_NE(xml.GetGroup(root, u"ZERO"), nullptr);
    EXPECT_EQ(xml.GetItemAsFloat(root, u"Abc"), 0.0);
    // A null parent reads as the empty string instead of failing.
    EXPECT_EQ(xml.GetItemAsString(nullptr, u"Zero"), QString());
}

TEST_F(KestroXmlTest, DateTimeItemsRoundTrip) {
    const TDateTime when = DateTimeUtils::EncodeDateTime(2024, 3, 9, 12, 30, 5, 250);
    const TXMLNode* item = xml.AddDateTimeItem(root, Q("When"), when);
    const TXMLNode* stamp = item->Nodes().Items(0);
    EXPECT_EQ(stamp->Attributes().AsString(),
              Q("Y=\"2024\" MM=\"3\" D=\"9\" H=\"12\" M=\"30\" S=\"5\" MS=\"250\""));
    EXPECT_DOUBLE_EQ(xml.GetItemAsDateTime(root, u"When"), when);

    TKestroXml back;
    back.LoadFromString(u"<R><ITEM ID=\"T\" TYPE=\"DateTime\"><DATETIME Y=\"0\" MM=\"0\" D=\"0\" "
                        u"H=\"14\" M=\"5\" S=\"0\" MS=\"0\"/></ITEM>"
                        u"<ITEM ID=\"Bad\" TYPE=\"DateTime\"><DATETIME Y=\"2024\" MM=\"2\" "
                        u"D=\"30\"/></ITEM><ITEM ID=\"Tm\"><TIME H=\"9\" M=\"15\"/></ITEM></R>");
    const TXMLNode* r = back.XmlDoc().FindNode(u"R");
    // A stamp with year, month and day all zero reads as a bare time of day.
    EXPECT_DOUBLE_EQ(back.GetItemAsDateTime(r, u"T"), DateTimeUtils::EncodeTime(14, 5, 0, 0));
    // February 30 is not a date, so the whole item reads as zero.
    EXPECT_EQ(back.GetItemAsDateTime(r, u"Bad"), 0);
    // The fixed clock supplies today's date: a TIME item at 9:15 read while the clock says 1 May
    // 2024 becomes 1 May 2024 09:15.
    TFixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(back.GetItemAsTime(r, u"Tm"), DateTimeUtils::EncodeDateTime(2024, 5, 1, 9, 15, 0, 0));
}

TEST_F(KestroXmlTest, BinaryItems) {
    xml.AddBinaryItem(root, Q("U"), Q("Grüße"));
    EXPECT_EQ(xml.GetItemAsBinaryItemString(root, u"U"), Q("Grüße"));
    // 100 bytes encode to 136 Base64 characters, more than one line, so the first line break must
    // come right after the 76th character.
    QByteArray raw(100, 'x');
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    const TXMLNode* b = xml.AddBinaryItem(root, Q("B"), buffer);
    EXPECT_EQ(b->EncodedText().indexOf(Q("\r\n")), 76);
}

TEST(KestroXmlLoad, LoadersClearFirstAndReportEmptiness) {
    TKestroXml xml;
    xml.LoadFromString(u"<A/>");
    EXPECT_FALSE(xml.IsEmpty());
    // Loading replaces the previous tree instead of appending to it, leaving one top-level node.
    xml.LoadFromString(u"<B/>");
    EXPECT_EQ(xml.XmlDoc().Document()->Nodes().Count(), 1);
    // Text without any element leaves the document empty.
    xml.LoadFromString(u"no elements");
    EXPECT_TRUE(xml.IsEmpty());

    TKestroXml source;
    source.AddStringItem(source.AddGroup(source.XmlRoot(), Q("G")), Q("S"), Q("ü & ü"));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("junk"); // the writer starts at position 0 regardless
    source.SaveToStream(buffer);
    TKestroXml back;
    back.LoadFromStream(buffer); // reads from position 0
    // The escaped ampersand and the non-ASCII text survive the save and reload unchanged.
    EXPECT_EQ(back.GetItemAsString(back.XmlDoc().FindNode(u"GROUP"), u"S"), Q("ü & ü"));
}

TEST(KestroXmlLoad, NumbersIgnoreTheProcessLocale) {
    const QLocale saved;
    // German formatting uses a comma as the decimal mark and a dot for thousands, the reverse of
    // what the items must contain.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TKestroXml xml(1033);
    TXMLNode* g = xml.AddGroup(xml.XmlRoot(), Q("G"));
    xml.AddFloatItem(g, Q("F"), 1234.5);
    xml.AddStringItem(g, Q("T"), Q("1.234,5"));
    EXPECT_EQ(xml.GetItemAsString(g, u"F"), Q("1234.5"));
    EXPECT_DOUBLE_EQ(xml.GetItemAsFloat(g, u"F"), 1234.5);
    // Locale-formatted text is not accepted as a number, so it reads as 0.0 rather than 1234.5.
    EXPECT_EQ(xml.GetItemAsFloat(g, u"T"), 0.0);
    // Runs even after a failed EXPECT, so later tests see the original default locale.
    QLocale::setDefault(saved);
}
