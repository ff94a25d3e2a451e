/*
 * Tests the lenient XML reader and writer. Input is parsed from text, bytes, streams or files into
 * a tree of TXMLNode elements under Document(), and is written back in compact, indented or stream
 * form. The tests cover the parser's recovery from broken markup, the depth limit, entity escaping
 * and decoding, the detection of byte order marks and the code page, path lookups and typed
 * readers. Loads append to what is already in the tree, so each case uses a fresh document.
 */
#include "messaging/SimpleXML.h"

#include "core/KestroError.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The compact text of the document without the declaration line.
QString Body(const TSimpleXML& doc) {
    const QString s = doc.AsString();
    // Skips past the first CRLF, which ends the declaration line that AsString writes first.
    return s.mid(s.indexOf(QLatin1StringView("\r\n")) + 2);
}

} // namespace

TEST(SimpleXmlParse, ShapesOfTheScanner) {
    struct Case {
        const char* Name;
        const char* Input;
        const char* Compact; // what the compact writer gives back
    } cases[] = {
        {"empty pair", "<A></A>", "<A />"},
        {"self closing", "<A/>", "<A />"},
        {"text trimmed", "<A>  x y  </A>", "<A>x y</A>"},
        {"mismatched close", "<A><B>1</X></A>", "<A><B>1</B></A>"},
        {"text beside child dropped", "<A>hello<B/></A>", "<A><B /></A>"},
        {"cdata", "<A><![CDATA[x & y]]></A>", "<A>x & y</A>"},
        {"comment taken as text", "<A><!-- c --></A>", "<A>!-- c --</A>"},
        {"unclosed keeps what was built", "<A><B>1</B><C>", "<A><B>1</B><C /></A>"},
        {"no closing bracket", "<A><B", "<A />"},
        {"attributes", "<A x=\"1\" y='2' z=3 >t</A>", "<A x=\"1\" y=\"2\" z=\"3\">t</A>"},
        {"attribute with blanks", "<A  x = \"a b\"  y=\"\"/>", "<A x=\"a b\" y=\"\" />"},
        {"value with equals sign", "<A x=a=b/>", "<A x=\"a=\" />"},
        {"two top-level elements", "<A/><B/>", "<A /><B />"},
        {"stray close at top ends the parse", "<A/></Z><B/>", "<A />"},
        {"nothing", "", ""},
        {"no markup", "just text", ""},
    };
    // A fresh document per case is needed because a second load would append to the first one's
    // elements.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimpleXML doc;
        doc.LoadFromString(Q(c.Input));
        EXPECT_EQ(Body(doc), Q(c.Compact));
    }
}

TEST(SimpleXmlParse, ByteInputReadsTagsAsTheTextDoes) {
    // The byte reader works tags of up to 64 bytes out on bit masks when 64
    // bytes can be read from their start, copies a repeated tag from its
    // first element, and scans plainly otherwise: every way gives the tree
    // the text reader gives. Each tag appears twice, at the end of the input
    // and with room after it.
    std::vector<QByteArray> tags = {
        "A x=\"1\" y='2' z=3 ",
        "A  x = \"a b\"  y=\"\"",
        "A x=a=b",
        "A x=\"a\"b\" y=\"c\"",
        "A =\"v\" x=",
        "A=B x=1",
        "A\tx\x0b=\x0c\"1\" ",
        "A x=\"M\xC3\xBCller\" y=\"\xE2\x82\xAC\"",
        "ITEM ID=\"Team2Player1ID\" TYPE=\"Integer\"",
    };
    // The tag is "E a=\"" (5 bytes), then length - 8 'v' bytes, then "\" b" (3 bytes), so it is
    // exactly length bytes long. For example, length 64 gives 56 'v' and a 64-byte tag, and the
    // lengths 62 to 66 straddle one mask width.
    for (int length = 62; length <= 66; ++length) // across the 64-byte masks
        tags.push_back("E a=\"" + QByteArray(length - 8, 'v') + "\" b");
    for (const QByteArray& tag : tags) {
        for (const QByteArray& room : {QByteArray(), QByteArray(80, ' ')}) {
            SCOPED_TRACE(tag.toStdString() + (room.isEmpty() ? " at the end" : " with room"));
            // The tag appears once self-closed and once as an open tag that the </R> closes. With
            // no room after it, the second tag ends just before the end of the input.
            const QByteArray body = "<R><" + tag + "/><" + tag + "></R>" + room;
            TSimpleXML text, bytes;
            text.LoadFromString(QString::fromUtf8(body));
            // The byte path is given the byte order mark so that it reads the body as UTF-8, the
            // same characters the text path gets.
            bytes.LoadFromBytes("\xEF\xBB\xBF" + body);
            EXPECT_EQ(Body(bytes), Body(text));
            ASSERT_EQ(bytes.FindNode(u"R")->Nodes().Count(), 2);
        }
    }
    TSimpleXML doc;
    // The name and the attribute take 5 + 58 + 1 = 64 bytes up to the slash, so this element is
    // read from a single full mask.
    doc.LoadFromBytes("\xEF\xBB\xBF<R><E a=\"" + QByteArray(58, 'v') + "\"/>" +
                      QByteArray(80, ' '));
    const TXMLNode* e = doc.FindNode(u"R\\E"); // a 64-byte tag
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->AttributeAsString(u"a"), QString(58, QLatin1Char('v')));
}

TEST(SimpleXmlParse, DeclarationValuesAreKeptButStreamStaysUtf8) {
    TSimpleXML doc;
    // The declaration's version and encoding are stored and written back as given.
    doc.LoadFromString(u"<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?><A/>");
    EXPECT_EQ(doc.Version(), QStringLiteral("1.1"));
    EXPECT_EQ(doc.Encoding(), QStringLiteral("ISO-8859-1"));
    EXPECT_TRUE(doc.AsString().startsWith(
        QStringLiteral("<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?>\r\n")));
    // The stream form still writes UTF-8 with a byte order mark, whatever the declaration says.
    EXPECT_TRUE(doc.SaveToBytes().startsWith("\xEF\xBB\xBF<?xml"));
}

TEST(SimpleXmlParse, LoadAppendsAfterExistingElements) {
    TSimpleXML doc;
    doc.LoadFromString(u"<A/>");
    // The second load adds B beside A as another top-level element, with Document as its parent.
    doc.LoadFromString(u"<B/>");
    ASSERT_EQ(doc.Document()->Nodes().Count(), 2);
    EXPECT_EQ(doc.Document()->Nodes().Items(1)->Name(), QStringLiteral("B"));
    EXPECT_EQ(doc.Document()->Nodes().Items(1)->Parent(), doc.Document());
    EXPECT_EQ(doc.Document()->Nodes().Items(1)->Level(), 2);
    doc.Clear();
    EXPECT_EQ(doc.Document()->Nodes().Count(), 0);
}

TEST(SimpleXmlParse, NestingBeyondTheDepthLimitIsAnError) {
    // A million nested tags, far past the limit, are used to check that neither reader fails
    // before raising its own error.
    const int depth = 1000000;
    QString text;
    text.reserve(depth * 3 + 10);
    for (int i = 0; i < depth; ++i)
        text += QLatin1StringView("<a>");
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    for (const bool fromBytes : {false, true}) {
        SCOPED_TRACE(fromBytes ? "bytes" : "text");
        TSimpleXML doc;
        try {
            if (fromBytes)
                doc.LoadFromBytes(bytes);
            else
                doc.LoadFromString(text);
            FAIL() << "a cut document loaded without an error";
        } catch (const EParseError& e) {
            EXPECT_EQ(e.Kind(), TParseErrorKind::TooLarge);
            // Each "<a>" is 3 characters, so the error is reported at the start of tag MaxDepth +
            // 1. The byte input expects the same position despite its three-byte prefix.
            EXPECT_EQ(e.Position(), std::int64_t(TSimpleXML::MaxDepth) * 3);
        }
        // What was built stays a consistent tree, safe to walk and write.
        int levels = 0;
        // Walks first children down from Document. Every node that has a child counts once, so the
        // count equals the number of elements kept, which must be exactly MaxDepth.
        for (TXMLNode* n = doc.Document(); n->Nodes().Count() > 0; n = n->Nodes().Items(0))
            ++levels;
        EXPECT_EQ(levels, TSimpleXML::MaxDepth);
        EXPECT_FALSE(doc.AsString().isEmpty());
    }
    // Exactly at the limit is a whole document.
    QString deepest;
    // Exactly MaxDepth levels load without an error, so the limit is inclusive.
    for (int i = 0; i < TSimpleXML::MaxDepth; ++i)
        deepest += QLatin1StringView("<a>");
    TSimpleXML doc;
    EXPECT_NO_THROW(doc.LoadFromString(deepest));
}

TEST(SimpleXmlText, EscapingAndDecoding) {
    struct Case {
        const char* Name;
        QString Value;
        const char* Stored;
    } cases[] = {
        {"markup characters", Q("a<b & \"c\" 'd' >"),
         "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;"},
        {"control character", QString(QChar(1)), "&#x0001;"},
        {"surrogate pair passes", QString::fromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80"},
        {"lone surrogate", QString(QChar(0xDC00)), "&#xDC00;"},
        {"noncharacter", QString(QChar(0xFFFE)), "&#xFFFE;"},
        {"typed entity text", Q("&lt;"), "&amp;lt;"},
        {"plain", Q("Müller"), "Müller"},
        {"line breaks", Q("a\r\nb\tc"), "a\r\nb\tc"},
    };
    // SetText stores markup characters as named entities. It stores control characters, lone
    // surrogates and noncharacters as four-digit hex references, and passes surrogate pairs and
    // line breaks through. Text decodes the stored form back to the original value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXMLNode node;
        node.SetText(c.Value);
        EXPECT_EQ(node.EncodedText(), Q(c.Stored));
        EXPECT_EQ(node.Text(), c.Value); // every text survives the round trip
    }
}

// Numeric references decode only when they are complete and name a code point from 1 to 0x10FFFF.
// The five named entities decode only in lower case, one level deep, and everything else stays
// literal.
TEST(SimpleXmlText, DecodingLeavesInvalidReferencesAlone) {
    struct Case {
        const char* Stored;
        QString Text;
    } cases[] = {
        {"&#x41;&#66;", Q("AB")},
        {"&#x1F600;", QString::fromUtf16(u"\U0001F600")},
        {"&#x;", Q("&#x;")},
        {"&#0;", Q("&#0;")},
        {"&#x110000;", Q("&#x110000;")},
        {"&#x41", Q("&#x41")},
        {"&amp;amp;", Q("&amp;")},
        {"&AMP; &unknown;", Q("&AMP; &unknown;")},
        {"&", Q("&")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        TXMLNode node;
        node.SetEncodedText(Q(c.Stored));
        EXPECT_EQ(node.Text(), c.Text);
    }
}

TEST(SimpleXmlWrite, CompactAndIndentedForms) {
    TSimpleXML doc;
    TXMLNode* root = doc.Document()->Nodes().Add(QStringLiteral("R"));
    root->Attributes().AddAttribute(QStringLiteral("V"), QStringLiteral("1.0"));
    root->Nodes().Add(QStringLiteral("E"));
    TXMLNode* t = root->Nodes().Add(QStringLiteral("T"), QStringLiteral("a&b"));
    t->Attributes().AddAttribute(QStringLiteral("n"), 5);
    t->Attributes().AddAttribute(QStringLiteral("b"), true);
    // The compact form puts a space before "/>", writes attributes in the order added, renders
    // ints and booleans as text, and adds no line break after the root.
    EXPECT_EQ(doc.AsString(), Q("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<R V=\"1.0\"><E /><T n=\"5\" b=\"true\">a&amp;b</T></R>"));
    // The indented form uses one space per level, writes "<E/>" without a space, and ends every
    // line with CRLF, the last one included.
    EXPECT_EQ(doc.AsFormattedString(),
              Q("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                "<R V=\"1.0\">\r\n <E/>\r\n <T n=\"5\" b=\"true\">a&amp;b</T>\r\n</R>\r\n"));
    EXPECT_EQ(root->Attributes().AsString(), Q("V=\"1.0\""));
}

TEST(SimpleXmlWrite, StreamFormEndsEveryLineWithCrLf) {
    TSimpleXML doc;
    doc.Document()->Nodes().Add(QStringLiteral("A"), Q("x\ny\rz\r\nü"));
    const QByteArray bytes = doc.SaveToBytes();
    // LF, CR and CRLF in text all become CRLF in the stream form, and a CRLF follows the root.
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<A>x\r\ny\r\nz\r\n\xC3\xBC</A>\r\n"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToStream(buffer);
    EXPECT_EQ(buffer.data(), bytes);
}

TEST(SimpleXmlRead, ByteOrderMarksAndCodePage) {
    // Every case expects CRLF, so a bare LF or CR read from input is normalised to CRLF.
    const QString expected = Q("Müller\r\nA");
    struct Case {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"utf-8", QByteArray("\xEF\xBB\xBF<A>M\xC3\xBCller\nA</A>")},
        {"utf-8 with invalid bytes elsewhere",
         QByteArray("\xEF\xBB\xBF<B>\xFF</B><A>M\xC3\xBCller\nA</A>")},
        {"cp1252", QByteArray("<A>M\xFCller\rA</A>")},
        {"utf-16le",
         QByteArray::fromHex("fffe3c0041003e004d00fc006c006c00650072000a0041003c002f0041003e00")},
        {"utf-16be", QByteArray::fromHex(
                         "feff003c0041003e004d00fc006c006c00650072000d000a0041003c002f0041003e")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimpleXML doc;
        QBuffer buffer;
        buffer.setData(c.Bytes);
        buffer.open(QIODevice::ReadOnly);
        doc.LoadFromStream(buffer);
        const TXMLNode* a = doc.FindNode(u"A");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Text(), expected);
    }
    // DecodeBytes maps the 0x80–0x9F block as code page 1252 does, to printable characters rather
    // than control codes.
    EXPECT_EQ(SimpleXml::DecodeBytes(QByteArray("\x80\x9F")), QString::fromUtf16(u"\u20AC\u0178"));
}

TEST(SimpleXmlRead, WrittenFilesReadBackInEveryEncoding) {
    QTemporaryDir dir;
    TSimpleXML doc;
    TXMLNode* a = doc.Document()->Nodes().Add(QStringLiteral("A"));
    a->Nodes().Add(QStringLiteral("B"), Q("Ştefan & €"));
    for (TXmlEncoding e : {TXmlEncoding::UTF8, TXmlEncoding::UTF16LE, TXmlEncoding::UTF16BE}) {
        for (bool formatted : {false, true}) {
            const QString file = dir.filePath(QStringLiteral("f.xml"));
            // Each encoding is written in both compact and indented form to the same file,
            // overwriting the last one.
            ASSERT_TRUE(doc.SaveToFile(file, e, formatted));
            TSimpleXML back;
            ASSERT_TRUE(back.LoadFromFile(file));
            EXPECT_EQ(back.Document()->NodeAsString(u"A\\B"), Q("Ştefan & €"));
            TSimpleXML explicitly;
            // Giving the encoding explicitly must read the same tree as detection does.
            ASSERT_TRUE(explicitly.LoadFromFile(file, e));
            EXPECT_EQ(Body(explicitly), Body(doc));
        }
    }
    TSimpleXML missing;
    // A missing file makes LoadFromFile return false rather than throw.
    EXPECT_FALSE(missing.LoadFromFile(dir.filePath(QStringLiteral("none.xml"))));
}

TEST(SimpleXmlLookup, PathsAndPredicates) {
    TSimpleXML doc;
    doc.LoadFromString(u"<R><GROUP ID=\"a\"><ITEM ID=\"x\">1</ITEM></GROUP>"
                       u"<GROUP ID=\"b\"><ITEM ID=\"x\">2</ITEM></GROUP><group id=\"C\"/></R>");
    // Lookup names match in any ASCII case, so "r" finds the R element.
    const TXMLNode* r = doc.FindNode(u"r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SelectSingleNode(u"GROUP[@ID=\"b\"]/ITEM")->Text(), Q("2"));
    // An empty predicate value matches the first GROUP, whatever its ID.
    EXPECT_EQ(r->SelectSingleNode(u"GROUP[@ID=\"\"]/ITEM")->Text(), Q("1"));
    // Both the element name and the attribute value in a predicate match regardless of ASCII case.
    EXPECT_EQ(r->SelectSingleNode(u"GROUP[@ID=\"c\"]"), r->Nodes().Items(2));
    EXPECT_EQ(r->SelectSingleNode(u"GROUP[@ID=\"z\"]"), nullptr);
    EXPECT_EQ(r->FindNode(u"GROUP\\ITEM")->Text(), Q("1"));
    // FindNode separates steps only with backslashes and follows direct children from the start
    // node, so a slash or a skipped level finds nothing.
    EXPECT_EQ(r->FindNode(u"GROUP/ITEM"), nullptr);
    EXPECT_EQ(r->FindNode(u"item"), nullptr);
    EXPECT_EQ(r->FindNode(u"group\\item")->Text(), Q("1")); // names in any ASCII case
    // The GROUP with ID b is found, but it has no text, so the integer read gives 0.
    EXPECT_EQ(r->NodeAsInteger(u"GROUP", u"ID", u"b"), 0);  // a group has no text
    EXPECT_EQ(doc.FindAttributeAsString(u"R\\GROUP", u"id"), Q("a"));

    TXMLNodeList list;
    // FindNodeName collects matches at any depth, in document order.
    doc.FindNodeName(u"item", list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1)->Text(), Q("2"));
}

TEST(SimpleXmlLookup, TypedReaders) {
    TSimpleXML doc;
    doc.LoadFromString(
        u"<R><I>42</I><N>abc</N><F>2.5</F><C>1.23456</C><B>TRUE</B><B1>1</B1>"
        u"<D><DATETIME Y=\"2024\" MM=\"3\" D=\"9\" H=\"12\" M=\"30\" S=\"5\" MS=\"250\"/></D>"
        u"<T><DATETIME Y=\"0\" MM=\"0\" D=\"0\" H=\"14\" M=\"5\"/></T>"
        u"<X><DATETIME Y=\"2024\" MM=\"13\" D=\"1\"/></X>"
        u"<W Y=\"0\" MM=\"0\" D=\"0\" H=\"8\"/><NEG><DATETIME Y=\"-1\" MM=\"1\" "
        u"D=\"1\"/></NEG></R>");
    const TXMLNode* r = doc.FindNode(u"R");
    EXPECT_EQ(r->NodeAsInteger(u"I"), 42);
    // Non-numeric and missing items both read as 0.
    EXPECT_EQ(r->NodeAsInteger(u"N"), 0);
    EXPECT_EQ(r->NodeAsInteger(u"Missing"), 0);
    EXPECT_DOUBLE_EQ(r->NodeAsFloat(u"F"), 2.5);
    // The currency reader scales by 10,000 and rounds: 1.23456 gives 12346.
    EXPECT_EQ(r->NodeAsCurrency(u"C"), 12346);
    EXPECT_TRUE(r->NodeAsBoolean(u"B"));
    // Only the text "true", in any case, reads as true; "1" does not.
    EXPECT_FALSE(r->NodeAsBoolean(u"B1"));
    const TDateTime d = r->NodeAsDateTime(u"D");
    EXPECT_DOUBLE_EQ(d, DateTimeUtils::EncodeDateTime(2024, 3, 9, 12, 30, 5, 250));
    // The path-only date reader returns 0 when the DATETIME holds no date, as here with year,
    // month and day all 0.
    EXPECT_EQ(r->NodeAsDateTime(u"T"), 0); // the path-only form needs a date
    // Passing true to SubNodeAsDateTime accepts a DATETIME that holds only a time.
    EXPECT_DOUBLE_EQ(r->FindNode(u"T")->SubNodeAsDateTime(r->FindNode(u"T"), true),
                     DateTimeUtils::EncodeTime(14, 5, 0, 0));
    // Month 13 is an invalid date, so the reader returns 0.
    EXPECT_EQ(r->NodeAsDateTime(u"X"), 0);
    EXPECT_EQ(r->NodeAsDateTime(u"NEG"), 0); // -1 read as 65535
    // The attributes sit on W itself. A zero date here gives 1 January 2000 with the stored hour.
    EXPECT_DOUBLE_EQ(r->NodeAsDateTime_WithoutSubNode(u"W"),
                     DateTimeUtils::EncodeDateTime(2000, 1, 1, 8, 0, 0, 0));
}

TEST(SimpleXmlParse, SharedWordsOutliveTheirDocumentAndStayBounded) {
    QString name, value, text;
    {
        TSimpleXML doc;
        doc.LoadFromBytes(QByteArray("\xEF\xBB\xBF<ITEM ID=\"Name\">abc</ITEM>"));
        const TXMLNode* item = doc.FindNode(u"ITEM");
        // The copied strings must stay readable after the document that parsed them is destroyed
        // at the end of this block.
        name = item->Name();
        value = item->AttributeAsString(u"ID");
        text = item->EncodedText();
    }
    EXPECT_EQ(name, Q("ITEM"));
    EXPECT_EQ(value, Q("Name"));
    EXPECT_EQ(text, Q("abc"));

    // Far more distinct words than the shared pool keeps: every one still
    // reads back as written.
    QString many = Q("<R>");
    // Builds 20,000 elements, each with its own distinct name, attribute name and attribute value.
    for (int i = 0; i < 20000; ++i)
        many += QStringLiteral("<E%1 a%1=\"v%1\"/>").arg(i);
    many += Q("</R>");
    TSimpleXML doc;
    doc.LoadFromString(many);
    const TXMLNode* r = doc.FindNode(u"R");
    ASSERT_EQ(r->Nodes().Count(), 20000);
    // Checks the first element, the last one and a neighbouring pair in between.
    for (int i : {0, 4095, 4096, 19999}) {
        const TXMLNode* e = r->Nodes().Items(i);
        EXPECT_EQ(e->Name(), QStringLiteral("E%1").arg(i));
        EXPECT_EQ(e->Attributes().Items(0).Name(), QStringLiteral("a%1").arg(i));
        EXPECT_EQ(e->Attributes().Items(0).Value(), QStringLiteral("v%1").arg(i));
    }
}
