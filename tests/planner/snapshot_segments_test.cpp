#include "planner/SnapshotSegments.h"

#include "PlannerTestUtil.h"
#include "SnapshotGenerator.h"
#include "messaging/GzipStream.h"
#include "planner/GzipPieces.h"
#include "planner/PlannerStore.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

namespace {

quint32 LittleEndian32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Inflates `member` with zlib itself and checks it is exactly one gzip
// member: the fixed header of the wire, the end of the deflate stream right
// before the trailer, and a trailer that matches the content.
QByteArray InflateOneMember(const QByteArray& member) {
    const QByteArray header("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x00", 10);
    EXPECT_EQ(member.left(10), header);
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.constData()));
    z.avail_in = uInt(member.size());
    QByteArray out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        out.resize(out.size() + 256 * 1024);
        const uInt room = 256 * 1024;
        z.next_out = reinterpret_cast<Bytef*>(out.data() + out.size() - room);
        z.avail_out = room;
        rc = inflate(&z, Z_NO_FLUSH);
        out.truncate(out.size() - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the member";
    if (member.size() >= 18) {
        EXPECT_EQ(
            LittleEndian32(member, member.size() - 8),
            quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size()))));
        EXPECT_EQ(LittleEndian32(member, member.size() - 4), quint32(out.size()));
    }
    // The desk's reader agrees.
    EXPECT_EQ(Gzip::Decompress(member), out);
    return out;
}

TEST(GzipPiecesTest, PiecesMakeOneMemberOfTheirTextsInOrder) {
    QByteArray noise(300 * 1024, '\0');
    quint32 x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    const QByteArray text = QByteArray("<GROUP ID=\"Match\">&amp;\r\n</GROUP>").repeated(5000);
    const struct {
        const char* Name;
        std::vector<QByteArray> Texts;
    } cases[] = {
        {"no piece", {}},
        {"one empty piece", {QByteArray()}},
        {"empty pieces between", {"a", {}, {}, "bc"}},
        {"incompressible beside text", {noise, text, noise.left(7)}},
        {"one byte", {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TDeflatedPiece> pieces;
        QByteArray whole;
        for (const QByteArray& t : c.Texts) {
            pieces.push_back(GzipPieces::Deflate(t, 1));
            whole += t;
        }
        EXPECT_EQ(InflateOneMember(GzipPieces::Member(pieces)), whole);
    }
}

// A "SENDUPDATE" as the desk writes it, with the IDs each entry must carry
// looked up in the store.
class TUpdate {
public:
    explicit TUpdate(TPlannerStore& store)
        : Xml(QStringLiteral("SENDUPDATE"), QStringLiteral("pw"), SnapshotTournamentCode()),
          FStore(store) {
        T = Xml.AddGroup(Xml.AddGroup(Xml.XmlRoot(), QStringLiteral("Update")),
                         QStringLiteral("Tournament"));
    }
    TXMLNode* Rubber(int id) {
        return Xml.AddPlayerMatch(T, id, Value("SELECT team_match_id FROM player_matches", id), 1,
                                  1);
    }
    TXMLNode* Match(int id) {
        return Xml.AddMatch(T, id, Value("SELECT draw_id FROM matches", id),
                            Value("SELECT planning FROM matches", id));
    }
    TXMLNode* Court(int id, int rubber, const QString& name = {}) {
        TXMLNode* c = Xml.AddCourt(T, id, name);
        Xml.AddIntegerItem(c, QStringLiteral("SubMatchID"), rubber);
        return c;
    }
    void Int(TXMLNode* n, const char* item, int v) {
        Xml.AddIntegerItem(n, QString::fromLatin1(item), v);
    }
    void Text(TXMLNode* n, const char* item, const QString& v) {
        Xml.AddStringItem(n, QString::fromLatin1(item), v);
    }

    TRZMCXml Xml;
    TXMLNode* T;

private:
    int Value(const char* select, int id) {
        QSqlQuery q(FStore.Database());
        q.prepare(QString::fromLatin1(select) + QStringLiteral(" WHERE id = ?"));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec() && q.next()) << select << " " << id;
        return q.value(0).toInt();
    }
    TPlannerStore& FStore;
};

int MaxId(TPlannerStore& store, const char* table) {
    QSqlQuery q(store.Database());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT MAX(id) FROM %1").arg(QString::fromLatin1(table))) &&
                q.next());
    return q.value(0).toInt();
}

void Sql(TPlannerStore& store, const QString& sql) {
    QSqlQuery q(store.Database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
}

// The small league with runs of five rows, so updates land in the first,
// middle and last run of a group and several runs per update.
class SnapshotSegmentsTest : public ::testing::TestWithParam<TStoreKind> {
protected:
    static constexpr int RowsPerRun = 5;

    void SetUp() override {
        SKIP_WITHOUT_STORE(GetParam());
        store = std::make_unique<TPlannerStore>(db.Address());
        store->Import(*BuildSnapshot(TSnapshotSize::Small));
        segments.Rebuild(*store);
    }
    QByteArray Whole() { return store->ExportDocument()->SaveToBytes(); }

    TTempDatabase db{GetParam()};
    std::unique_ptr<TPlannerStore> store;
    TSnapshotSegments segments{1, RowsPerRun};
};

TEST_P(SnapshotSegmentsTest, PatchedReplyIsTheWholeExportAfterEveryUpdate) {
    EXPECT_EQ(InflateOneMember(segments.Reply()), Whole());
    const int lastRubber = MaxId(*store, "player_matches");
    const int lastMatch = MaxId(*store, "matches");
    const int lastCourt = MaxId(*store, "courts");
    const QString surrogates = QString::fromUtf16(u"\U0001F3F8 \xD800 lone");
    struct TCase {
        const char* Name;
        std::function<void(TUpdate&)> Fill;
        int Updates = 1; // applied back to back before the patch
    };
    const TCase cases[] = {
        {"rubber with sets, tie-break, players and court",
         [](TUpdate& u) {
             TXMLNode* r = u.Rubber(1);
             u.Xml.AddSet(r, 21, 15, -1);
             u.Xml.AddSet(r, 0, 0, -1);
             u.Xml.AddSet(r, 7, 6, 5);
             u.Int(r, "Team1Player1ID", 3);
             u.Int(r, "Winner", 2);
             u.Int(r, "Duration", 33);
             u.Int(r, "CourtID", 3);
         }},
        {"rubbers at the ends of their group, largest values",
         [&](TUpdate& u) {
             for (const int id : {1, RowsPerRun, RowsPerRun + 1, lastRubber}) {
                 TXMLNode* r = u.Rubber(id);
                 for (int s = 0; s < 7; ++s)
                     u.Xml.AddSet(r, 9999, 0, s % 2 ? 9999 : -1);
                 u.Int(r, "Winner", 3);
                 u.Int(r, "MatchOrder", 9999);
                 u.Int(r, "Duration", 100000);
             }
         }},
        {"rubber cleared: no sets, nothing set", [](TUpdate& u) { u.Rubber(1); }},
        {"team matches with notes of every kind",
         [&](TUpdate& u) {
             const QString notes[] = {QStringLiteral("line\r\nbreak\rlone CR\nlone LF\r"),
                                      QStringLiteral("Ø & <b> \"quoted\" 'single' ]]>"), surrogates,
                                      QString(4000, u'x'), QString()};
             int id = 1;
             for (const QString& note : notes) {
                 TXMLNode* m = u.Match(id);
                 u.Text(m, "Note", note);
                 u.Xml.AddSet(m, 3, 1, -1);
                 u.Int(m, "Winner", 1);
                 u.Int(m, "CourtID", 2);
                 u.Xml.AddBooleanItem(m, QStringLiteral("ReverseHomeAway"), true);
                 id = id == 1 ? lastMatch : id - 1;
             }
         }},
        {"the extra items of a team match and of rubbers in two runs",
         [&](TUpdate& u) {
             TXMLNode* m = u.Match(lastMatch);
             u.Int(m, "Team1PenaltyPoints", 3);
             u.Int(m, "Team2PenaltyPoints", 1);
             u.Int(m, "Team1PenaltyPointsRubbers", 2);
             u.Int(m, "Team2PenaltyPointsRubbers", 9999);
             u.Int(m, "ShootOutWinner", 2);
             u.Xml.AddDateTimeItem(m, QStringLiteral("NoteTimeStamp"), 45360.8125);
             u.Xml.AddBooleanItem(m, QStringLiteral("MatchFormPrinted"), true);
             for (const int id : {RowsPerRun, RowsPerRun + 1}) {
                 TXMLNode* r = u.Rubber(id);
                 u.Xml.AddDateTimeItem(r, QStringLiteral("StartTime"), 45360.75 + id / 1440.0);
                 u.Int(r, "Team1Player3ID", 3);
                 u.Int(r, "Team2Player3ID", 12);
             }
         }},
        {"the extra items cleared",
         [&](TUpdate& u) {
             TXMLNode* m = u.Match(lastMatch);
             for (const char* item :
                  {"Team1PenaltyPoints", "Team2PenaltyPoints", "Team1PenaltyPointsRubbers",
                   "Team2PenaltyPointsRubbers", "ShootOutWinner"})
                 u.Int(m, item, 0);
             u.Xml.AddBooleanItem(m, QStringLiteral("MatchFormPrinted"), false);
             TXMLNode* r = u.Rubber(RowsPerRun);
             u.Int(r, "Team1Player3ID", 0);
             u.Int(r, "Team2Player3ID", 0);
         }},
        {"courts taken, freed and renamed",
         [&](TUpdate& u) {
             u.Court(1, 2, QStringLiteral("Centre Court é"));
             u.Court(lastCourt, 1);
             u.Court(2, 0);
         }},
        {"several updates before one patch",
         [&](TUpdate& u) {
             u.Int(u.Rubber(lastRubber), "Winner", 1);
             u.Court(1, 0, surrogates);
         },
         3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < c.Updates; ++i) {
            TUpdate u(*store);
            c.Fill(u);
            if (i > 0) // a different change each time, to the same rows
                u.Int(u.Rubber(2 + i), "Duration", i);
            ASSERT_GT(store->ApplyUpdate(u.Xml).Total(), 0);
        }
        ASSERT_TRUE(segments.Patch(*store));
        EXPECT_EQ(segments.Revision(), store->Revision());
        // Only the runs holding the rows, not the whole.
        EXPECT_GT(segments.LastPatched(), 0);
        EXPECT_LE(segments.LastPatched(), 8);
        EXPECT_EQ(InflateOneMember(segments.Reply()), Whole());
    }
    const int pieces = segments.Pieces();
    ASSERT_TRUE(segments.Patch(*store)); // nothing new: nothing to do
    EXPECT_EQ(segments.LastPatched(), 0);
    EXPECT_EQ(segments.Pieces(), pieces);
}

TEST_P(SnapshotSegmentsTest, WhatPatchingCannotFollowIsLeftToARebuild) {
    struct TCase {
        const char* Name;
        std::function<void(TPlannerStore&)> Change;
    };
    const TCase cases[] = {
        {"an import", [](TPlannerStore& s) { s.Import(*BuildSnapshot(TSnapshotSize::Small)); }},
        {"an update whose record is gone",
         [](TPlannerStore& s) {
             TUpdate u(s);
             u.Int(u.Rubber(1), "Winner", 2);
             s.ApplyUpdate(u.Xml);
             Sql(s, QStringLiteral("DELETE FROM row_changes"));
         }},
        {"a noted row no run holds",
         [](TPlannerStore& s) {
             Sql(s, QStringLiteral("INSERT INTO courts (id, name) VALUES (100000, 'New')"));
             Sql(s, QStringLiteral("UPDATE meta SET revision = revision + 1"));
             Sql(s, QStringLiteral("INSERT INTO row_changes SELECT revision, 'courts', 100000"
                                   " FROM meta"));
         }},
        {"a run that lost a row",
         [](TPlannerStore& s) {
             Sql(s, QStringLiteral("DELETE FROM court_rubbers WHERE court_id = 2"));
             Sql(s, QStringLiteral("UPDATE draws SET court_id = NULL WHERE court_id = 2"));
             Sql(s, QStringLiteral("UPDATE matches SET court_id = NULL WHERE court_id = 2"));
             Sql(s, QStringLiteral("UPDATE player_matches SET court_id = NULL"
                                   " WHERE court_id = 2"));
             Sql(s, QStringLiteral("DELETE FROM courts WHERE id = 2"));
             Sql(s, QStringLiteral("UPDATE meta SET revision = revision + 1"));
             Sql(s, QStringLiteral("INSERT INTO row_changes SELECT revision, 'courts', 3"
                                   " FROM meta"));
         }},
        {"a table no run is cut from",
         [](TPlannerStore& s) {
             Sql(s, QStringLiteral("UPDATE meta SET revision = revision + 1"));
             Sql(s, QStringLiteral("INSERT INTO row_changes SELECT revision, 'settings', 1000"
                                   " FROM meta"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        segments.Rebuild(*store);
        const QByteArray held = segments.Reply();
        const qint64 revision = segments.Revision();
        c.Change(*store);
        ASSERT_GT(store->Revision(), revision);
        EXPECT_FALSE(segments.Patch(*store));
        // What was held is still held, whole and consistent.
        EXPECT_EQ(segments.Revision(), revision);
        EXPECT_EQ(segments.Reply(), held);
        segments.Rebuild(*store);
        EXPECT_EQ(InflateOneMember(segments.Reply()), Whole());
    }
}

TEST_P(SnapshotSegmentsTest, ChangeRecordsAreKeptForALimitedNumberOfRevisions) {
    auto update = [&](int duration) {
        TUpdate u(*store);
        u.Int(u.Rubber(1), "Duration", duration);
        store->ApplyUpdate(u.Xml);
    };
    update(1);
    const qint64 first = store->Revision();
    for (qint64 i = 1; i < TPlannerStore::KeptChangeRevisions; ++i)
        update(int(i % 100 + 2));
    EXPECT_TRUE(store->ChangedRows(first - 1, store->Revision()).has_value());
    update(7);
    EXPECT_FALSE(store->ChangedRows(first - 1, store->Revision()).has_value());
    EXPECT_TRUE(store->ChangedRows(first, store->Revision()).has_value());
    QSqlQuery q(store->Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM row_changes")) && q.next());
    EXPECT_EQ(q.value(0).toLongLong(), TPlannerStore::KeptChangeRevisions);
}

INSTANTIATE_TEST_SUITE_P(Stores, SnapshotSegmentsTest, ::testing::ValuesIn(kStores), StoreName);

} // namespace
