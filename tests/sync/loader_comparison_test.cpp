// The desk reads a snapshot reply as a stream; the tree-walking loader it
// replaced (TTreeSnapshotLoader) is the yardstick. Both must build exactly
// the same tournament from the same bytes, with the same log lines and
// saves, whatever the bytes hold.
#include "LoaderComparison.h"
#include "SyncFixture.h"

#include "SnapshotGenerator.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray Replaced(QByteArray text, const char* find, const char* with, bool all) {
    const qsizetype at = text.indexOf(find);
    if (at < 0)
        return {};
    if (all)
        return text.replace(find, with);
    return text.replace(at, qsizetype(qstrlen(find)), with);
}

} // namespace

// Every input of the fuzzers' corpora (the kept one under fuzz/corpus and,
// where fuzzing ran here, the working one under fuzz-corpus), loaded one
// after the other into the same two tournaments, as the snapshot fuzzer does.
TEST(LoaderComparison, FuzzCorpora) {
    struct TCorpus {
        const char* Folder;
        bool Kept; // in the repository, so never missing
    };
    int files = 0, failures = 0;
    for (const char* fuzzer : {"snapshot_load", "xml_load", "planner_request", "push_decode"}) {
        for (const TCorpus corpus :
             {TCorpus{"/fuzz/corpus/", true}, TCorpus{"/fuzz-corpus/", false}}) {
            const QDir dir(QStringLiteral(ORVANE_SOURCE_DIR) + QLatin1StringView(corpus.Folder) +
                           QLatin1StringView(fuzzer));
            const QStringList names = dir.entryList(QDir::Files, QDir::Name);
            if (corpus.Kept)
                EXPECT_FALSE(names.isEmpty()) << corpus.Folder << fuzzer;
            TLoaderComparison pair;
            for (const QString& name : names) {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const QString diff = pair.Load(f.readAll());
                ++files;
                if (!diff.isEmpty() && ++failures <= 5)
                    ADD_FAILURE() << fuzzer << "/" << name.toStdString() << ":\n"
                                  << diff.toStdString();
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << files << " inputs";
}

TEST(LoaderComparison, GeneratedLeagues) {
    for (TSnapshotSize size : AllSnapshotSizes) {
        SCOPED_TRACE(SnapshotSizeName(size));
        TLoaderComparison pair;
        const QByteArray text = SnapshotBytes(size);
        EXPECT_EQ(pair.Load(text), QString());
        // A second load replaces the first.
        EXPECT_EQ(pair.Load(text), QString());
        EXPECT_GT(pair.Streamed().SubMatches().Count(), 0);
    }
}

// The small league of the sync tests with one thing changed in its text:
// the corners of the reader's rules for elements, items, texts and tags.
TEST(LoaderComparison, EditedTexts) {
    const QByteArray base = SyncFixture::Reply()->SaveToBytes();
    struct TEdit {
        const char* Find;
        const char* With;
        bool All;
    };
    const TEdit edits[] = {
        // Texts: references, CDATA, markup declarations, comments, line breaks.
        {">Adams<", ">A&amp;d&#228;ms &#x1F3BE;&lt;<", false},
        {">Adams<", "><![CDATA[Ad<ams]]><", false},
        {">Adams<", "><![CDATA[]]><", false},
        {">Adams<", "><!-- note -->Adams<", false},
        {">Adams<", ">  <!---->  <", false},
        {">Adams<", ">Ad\r\nams\r<", false},
        {">Adams<", ">\t \n<", false},
        {">801<", ">&#56;01<", false},
        {">801<", "> 801 <", false},
        {">801<", ">+801<", false},
        {">801<", ">0000000000801<", false},
        {">801<", ">99999999999<", false},
        {">801<", ">8&#x30;1<", false},
        {"<ITEM ID=\"MatchNr\"", "<ITEM ID=\"ReverseHomeAway\">tRuE</ITEM><ITEM ID=\"MatchNr\"",
         false},
        {"<ITEM ID=\"MatchNr\"",
         "<ITEM ID=\"ReverseHomeAway\">tr&#117;e</ITEM><ITEM ID=\"MatchNr\"", false},
        {"<ITEM ID=\"MatchNr\"",
         "<ITEM ID=\"ReverseHomeAway\">\xC5\xA3rue</ITEM><ITEM ID=\"MatchNr\"", false},
        // Items: case, doubles, missing IDs, self-closing, nested elements.
        {"<ITEM ID=\"Lastname\"", "<item id=\"LASTNAME\"", false},
        {"<ITEM ID=\"Lastname\"", "<ITEM ID=\"Lastname\"/><ITEM ID=\"Lastname\"", false},
        {"<ITEM ID=\"Lastname\"", "<ITEM NAME=\"x\" ID=\"Lastname\"", false},
        {"<ITEM ID=\"Lastname\"", "<ITEM", false},
        {"<ITEM ID=\"CourtID\"", "<ITEM ID=\"CourtID\"><X/></ITEM><ITEM ID=\"CourtID\"", true},
        {"<ITEM ID=\"Team1Player1ID\"", "<ITEM ID=\"Team1Player1ID\" ID=\"Winner\"", false},
        {"<ITEM ID=\"PlanningID\"", "<ITEM ID=\"\xC5\xBFets\"/><ITEM ID=\"PlanningID\"", false},
        {"ID=\"Sets\"",
         "ID=\"\xC5\xBF"
         "ets\"",
         false},
        {"ID=\"Sets\"", "ID=\"SETS\"", true},
        {"<GROUP ID=\"Sets\">", "<GROUP ID=\"Sets\"/><GROUP ID=\"Sets\">", false},
        {"ID=\"T1\"", "ID=\"t1\"", true},
        {"ID=\"TB\"", "ID=\"Tb\"", true},
        // Attributes: quoting and spacing the tag parser allows.
        {"<ITEM ID=\"Lastname\"", "<ITEM  ID = 'Lastname' ", false},
        {"<ITEM ID=\"Lastname\"", "<ITEM ID=Lastname ", false},
        {"<ITEM ID=\"Lastname\"", "<ITEM ID=\"Last=name\"", false},
        {"<ITEM ID=\"Lastname\"",
         "<ITEM ID=\"Lastname\" TYPE=\"String\" "
         "A=\"0123456789012345678901234567890123456789012345678901234567890123456789\"",
         false},
        // Dates: the first child counts, whatever its name.
        {"<DATETIME ", "<X Y=\"1\"/><DATETIME ", false},
        {"<DATETIME ", "<datetime MS=\"999\" ", false},
        {"Y=\"2024\"", "Y=\"70000\"", false},
        {"H=\"14\"", "H=\"25\"", false},
        // Groups: doubles, case, empty, order.
        {"<GROUP ID=\"Players\">", "<GROUP ID=\"Players\"/><GROUP ID=\"Players\">", false},
        {"<GROUP ID=\"Players\">", "<GROUP ID=\"players\">", false},
        {"<GROUP ID=\"Matches\">", "<group ID=\"Matches\">", false},
        {"<GROUP ID=\"Tournament\">", "<GROUP ID=\"Tournament\"/><GROUP ID=\"Tournament\">", false},
        {"<GROUP ID=\"Result\">", "<GROUP ID=\"Result\"></GROUP><GROUP ID=\"Result\">", false},
        {"<GROUP ID=\"Result\">", "<GROUP ID=\"Resul\">", false},
        {"<GROUP ID=\"Tournament\">", "<GROUP ID=\"Tournamen\">", false},
        // Structure: declarations, closing tags of other names, a cut text.
        {"<GROUP ID=\"Result\">", "<?xml version=\"2.0\"?><GROUP ID=\"Result\">", false},
        {"</ITEM>", "</X>", false},
        {"</GROUP>", "", false},
        {"<KESTROXML", "</Z><KESTROXML", false},
        {"<KESTROXML", "<KESTROXML/><KESTROXML", false},
        {"<KESTROXML", "<kestroxml", false},
    };
    int index = 0;
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(index++);
        SCOPED_TRACE(edit.With);
        const QByteArray text = Replaced(base, edit.Find, edit.With, edit.All);
        ASSERT_FALSE(text.isEmpty()) << "not in the league's text: " << edit.Find;
        EXPECT_EQ(TLoaderComparison().Load(text), QString());
    }
    // The text cut at every tenth byte.
    for (qsizetype cut = 0; cut < base.size(); cut += 10) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(TLoaderComparison().Load(base.first(cut)), QString());
    }
}

TEST(LoaderComparison, EncodingsAndDepth) {
    const QByteArray base = SyncFixture::Reply()->SaveToBytes();
    ASSERT_TRUE(base.startsWith("\xEF\xBB\xBF"));
    const QByteArray body = base.sliced(3);
    QByteArray utf16le("\xFF\xFE", 2);
    const QString decoded = QString::fromUtf8(body);
    utf16le.append(reinterpret_cast<const char*>(decoded.utf16()), decoded.size() * 2);
    QByteArray deep = base;
    deep.insert(deep.indexOf("<GROUP ID=\"Players\">"), QByteArray("<A>").repeated(1200));
    const QByteArray inputs[] = {
        body,                                           // no mark: read as Windows-1252
        utf16le,                                        // UTF-16 with its mark
        base + QByteArray("\xFF"),                      // not UTF-8 after all
        Replaced(base, ">Adams<", ">Ad\xE9ms<", false), // a Latin-1 byte in UTF-8
        deep,                                           // nested too deep: both fail
        QByteArray(),
    };
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.left(40).toStdString());
        EXPECT_EQ(TLoaderComparison().Load(input), QString());
    }
}
