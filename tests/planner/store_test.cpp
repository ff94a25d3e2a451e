/*
 * Checks the planner store against each available database kind. A small generated league that is
 * imported and then exported must come back unchanged, and export must be a byte-stable fixed
 * point. Malformed snapshots are refused with a message naming the fault, while the revision and
 * the stored data stay as they were. The schema version is recorded, a newer database is refused,
 * and an older one is copied and then migrated. Parameterised fixtures give each test a fresh
 * temporary database. The migration tests also open SQLite files through raw Qt connections to lay
 * out older schemas, fill write-ahead logs and block copy paths before a TPlannerStore opens them.
 */
#include "planner/PlannerStore.h"

#include "PlannerTestUtil.h"
#include "SnapshotGenerator.h"
#include "planner/PlannerError.h"
#include "planner/PlannerSchema.h"
#include "planner/PlannerSql.h"
#include "planner/SnapshotFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The small generated league, imported once per test, on each store.
class StoreTest : public ::testing::TestWithParam<TStoreKind> {
protected:
    // The skip comes before the store is built, so a store kind that is not available never gets
    // connected to; db itself is already constructed by its member initializer at this point.
    void SetUp() override {
        SKIP_WITHOUT_STORE(GetParam());
        // The snapshot is kept as a member so the tests compare against exactly the document that
        // was imported, not against a rebuilt one.
        store = std::make_unique<TPlannerStore>(db.Address());
        snapshot = BuildSnapshot(TSnapshotSize::Small);
        store->Import(*snapshot);
    }

    // Declared before store, and members are destroyed in reverse order, so the store is always
    // torn down before its temporary database.
    TTempDatabase db{GetParam()};
    std::unique_ptr<TPlannerStore> store;
    std::unique_ptr<TRZMCXml> snapshot;
};

TEST_P(StoreTest, ExportGivesBackEverythingImported) {
    // Both sides go through the canonical form and are compared group by group, so a failure names
    // the group and the first differing row rather than just two unequal documents.
    const TCanonicalSnapshot in = Canonical(*snapshot);
    const TCanonicalSnapshot out = Canonical(*Exported(*store));
    ASSERT_EQ(in.keys(), out.keys());
    for (const QString& group : in.keys()) {
        SCOPED_TRACE(group.toStdString());
        // The sizes are asserted first, so the row loop below never indexes past the shorter side.
        ASSERT_EQ(in[group].size(), out[group].size());
        // Rows are converted to std::string so a failed comparison prints the text of both rows.
        for (qsizetype i = 0; i < in[group].size(); ++i)
            ASSERT_EQ(in[group][i].toStdString(), out[group][i].toStdString());
    }
    EXPECT_EQ(store->TournamentCode(), SnapshotTournamentCode());
    EXPECT_FALSE(store->IsEmpty());
}

// Parsing its own output into a second database and exporting again must give the same bytes; any
// ordering or formatting that depends on the store breaks this.
TEST_P(StoreTest, ExportIsAStableFixedPoint) {
    // Export, import the export, export again: byte for byte the same.
    const QByteArray first = SnapshotFile::Export(*store);
    // A separate database of the same kind, so importing the copy leaves the fixture's store
    // untouched.
    TTempDatabase other(GetParam());
    TPlannerStore copy(other.Address());
    copy.Import(*SnapshotFile::Parse(first));
    EXPECT_EQ(SnapshotFile::Export(copy), first);
}

// A fatal assertion here returns only from this helper, so the case then goes on with the unedited
// document.
void SetItem(TRZMCXml& d, TXMLNode* node, const QString& id, const QString& text) {
    TXMLNode* item = d.GetItem(node, id);
    ASSERT_NE(item, nullptr);
    item->SetText(text);
}

// Each case edits a fresh small league and must be refused with an EPlannerError whose message
// contains Expected. After every refusal the revision must be unchanged, and at the end the export
// must match the one taken before. A failed import is therefore all-or-nothing.
TEST_P(StoreTest, MalformedImportChangesNothingAndSaysWhy) {
    struct TCase {
        const char* Name;
        std::function<void(TRZMCXml&)> Edit;
        const char* Expected;
    };
    // Expected is matched as a substring, and some entries hold only the start of the message,
    // such as "PlayerMatch 7: has", so the wording after it is free to change.
    const TCase cases[] = {
        {"reference to an unknown draw",
         [](TRZMCXml& d) {
             // Points the match's DrawID at 999, which the message reports as naming nothing in
             // the draws table.
             SetItem(d, Child(d, QStringLiteral("Matches"), 20), QStringLiteral("DrawID"),
                     QStringLiteral("999"));
         },
         "Match 20: DrawID 999 names nothing in \"draws\""},
        {"duplicate ID",
         [](TRZMCXml& d) {
             // Gives a second player the ID 1, so two players share it.
             SetItem(d, Child(d, QStringLiteral("Players"), 2), QStringLiteral("ID"),
                     QStringLiteral("1"));
         },
         "Player 1: appears twice"},
        {"integer item that is no integer",
         [](TRZMCXml& d) {
             SetItem(d, Child(d, QStringLiteral("PlayerMatches"), 5), QStringLiteral("MatchTypeID"),
                     QStringLiteral("x1"));
         },
         "PlayerMatch 5: MatchTypeID \"x1\" is not an integer"},
        {"bool item that is no bool",
         [](TRZMCXml& d) {
             SetItem(d, Child(d, QStringLiteral("ScoringFormats"), 1), QStringLiteral("IsDefault"),
                     QStringLiteral("yes"));
         },
         "ScoringFormat 1: IsDefault"},
        {"eight sets",
         [](TRZMCXml& d) {
             // Eight sets are added on top of any the rubber already holds, which puts it over the
             // set limit.
             TXMLNode* m = Child(d, QStringLiteral("PlayerMatches"), 7);
             for (int i = 0; i < 8; ++i)
                 d.AddSet(m, 1, 0, -1);
         },
         "PlayerMatch 7: has"},
        {"current rubber that does not exist",
         [](TRZMCXml& d) {
             SetItem(d, Child(d, QStringLiteral("Courts"), 2), QStringLiteral("SubMatchID"),
                     QStringLiteral("777777"));
         },
         "SubMatchID 777777"},
        {"no Result group",
         [](TRZMCXml& d) { d.GetGroup(d.XmlRoot(), u"Result")->SetName(QStringLiteral("Other")); },
         "no group \"Tournament\" inside \"Result\""},
    };
    // One baseline is taken before the loop, so every case is checked against the same untouched
    // state.
    const QByteArray before = SnapshotFile::Export(*store);
    const qint64 revision = store->Revision();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh document for each case, so edits never pile up from one case to the next.
        auto doc = BuildSnapshot(TSnapshotSize::Small);
        c.Edit(*doc);
        try {
            store->Import(*doc);
            // ADD_FAILURE rather than FAIL, so the remaining cases still run when one is wrongly
            // imported.
            ADD_FAILURE() << "imported";
        } catch (const EPlannerError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Expected)))
                << e.Message().toStdString();
        }
        EXPECT_EQ(store->Revision(), revision);
    }
    EXPECT_EQ(SnapshotFile::Export(*store), before);
}

// Runs once per entry of kStores, with test names from StoreName; unavailable kinds are skipped in
// SetUp.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::ValuesIn(kStores), StoreName);

// Half of a valid document must fail to parse with a message giving a line. A well-formed document
// lacking the expected structure parses, but the import refuses it and the store stays empty.
TEST(SnapshotFileTest, TruncatedOrForeignDocumentsAreRefusedWithAPosition) {
    const QByteArray good = SnapshotBytes(TSnapshotSize::Small);
    EXPECT_NO_THROW(SnapshotFile::Parse(good));
    try {
        SnapshotFile::Parse(good.left(good.size() / 2));
        ADD_FAILURE() << "a truncated document parsed";
    } catch (const EPlannerError& e) {
        EXPECT_TRUE(e.Message().contains(u"line")) << e.Message().toStdString();
    }
    // No store kind is passed here, so the database is TTempDatabase's default.
    TTempDatabase db;
    TPlannerStore store(db.Address());
    auto foreign = SnapshotFile::Parse("<?xml version=\"1.0\"?><other/>");
    EXPECT_THROW(store.Import(*foreign), EPlannerError);
    EXPECT_TRUE(store.IsEmpty());
}

// On each store.
class SchemaTest : public ::testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override { SKIP_WITHOUT_STORE(GetParam()); }
    TTempDatabase db{GetParam()};
};

TEST_P(SchemaTest, VersionIsRecordedAndANewerDatabaseIsRefused) {
    {
        // The inner scope closes this store before the database is reopened below.
        TPlannerStore store(db.Address());
        const PlannerSql::TDialect& dialect = PlannerSql::TDialect::Of(store.Database());
        EXPECT_EQ(dialect.SchemaVersion(store.Database()), PlannerSchema::CurrentVersion);
        QSqlQuery q(store.Database());
        ASSERT_TRUE(q.exec(
            GetParam() == TStoreKind::SQLite
                ? QStringLiteral("PRAGMA user_version = %1").arg(PlannerSchema::CurrentVersion + 1)
                : QStringLiteral("UPDATE planner_schema SET version = %1")
                      .arg(PlannerSchema::CurrentVersion + 1)));
    }
    try {
        // A temporary that is destroyed at once; only whether its constructor throws matters.
        TPlannerStore{db.Address()};
        ADD_FAILURE() << "opened";
    } catch (const EPlannerError& e) {
        EXPECT_TRUE(e.Message().contains(u"newer planner")) << e.Message().toStdString();
    }
}

// Planners starting together on a new database: one of them lays out the
// schema, the others wait for it and find it done.
TEST_P(SchemaTest, ConnectionsOpeningANewDatabaseTogetherLayItOutOnce) {
    // Four threads open their own store on the same new database at the same moment. Each must
    // succeed and see an empty store at revision 0, and afterwards the schema must stand at the
    // current version.
    constexpr int Connections = 4;
    std::atomic<int> opened{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < Connections; ++i)
        threads.emplace_back(QThread::create([&] {
            try {
                TPlannerStore store(db.Address());
                if (store.IsEmpty() && store.Revision() == 0)
                    ++opened;
            } catch (const EPlannerError& e) {
                ADD_FAILURE() << e.Message().toStdString();
            }
        }));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        t->wait();
    // Counts only the threads that opened without throwing and saw an empty store.
    EXPECT_EQ(opened.load(), Connections);
    TPlannerStore store(db.Address());
    EXPECT_EQ(PlannerSql::TDialect::Of(store.Database()).SchemaVersion(store.Database()),
              PlannerSchema::CurrentVersion);
}

INSTANTIATE_TEST_SUITE_P(Stores, SchemaTest, ::testing::ValuesIn(kStores), StoreName);

// A database as the build before the extra team match and rubber columns
// wrote it (version 2), filled with the small league, opens as the current
// version with every row and value it held.
TEST(SchemaMigrationTest, AnOlderDatabaseIsMigratedOnOpenAndKeepsItsData) {
    // A current database is filled and trimmed to what version 2 can hold, and its export and
    // revision are recorded. A version 2 SQLite file is then laid out and given every row through
    // ATTACH. Opening it with TPlannerStore must migrate it and keep the same export and revision.
    TTempDatabase current;
    TCanonicalSnapshot held;
    qint64 revision = 0;
    {
        TPlannerStore store(current.Address());
        store.Import(*BuildSnapshot(TSnapshotSize::Small));
        // What a version 2 file can hold: the league without the values of
        // the new columns.
        QSqlQuery q(store.Database());
        // Without these zeroes and NULLs the held export would contain values that a version 2
        // file cannot carry, and the comparison after migration would fail.
        ASSERT_TRUE(q.exec(
            QStringLiteral("UPDATE matches SET team1_penalty_points = 0, team2_penalty_points = 0,"
                           " team1_penalty_points_rubbers = 0, team2_penalty_points_rubbers = 0,"
                           " shoot_out_winner = 0, note_time_stamp = 0, match_form_printed = 0")));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "UPDATE player_matches SET team1_player3_id = NULL, team2_player3_id = NULL")));
        held = Canonical(*Exported(store));
        revision = store.Revision();
    }

    TTempDatabase old;
    {
        // A named connection inside its own scope: every QSqlDatabase and QSqlQuery is destroyed
        // before removeDatabase, which Qt needs so that no live handle refers to the connection.
        const QString connection = QStringLiteral("schema-test-v2");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(old.Address());
            ASSERT_TRUE(db.open());
            // Lays out the schema only as far as version 2.
            PlannerSchema::Migrate(db, 2);
            QSqlQuery q(db);
            ASSERT_TRUE(
                q.exec(QStringLiteral("ATTACH DATABASE '%1' AS full").arg(current.Address())));
            // Empties meta before the copy, so afterwards it holds only the rows copied from the
            // current file.
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM meta")));
            QStringList tables;
            ASSERT_TRUE(
                q.exec(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table'")));
            while (q.next())
                tables << q.value(0).toString();
            for (const QString& table : tables) {
                QStringList columns;
                QSqlQuery info(db);
                // The column list is taken from the version 2 table, so columns that exist only in
                // the current file are left behind.
                ASSERT_TRUE(info.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(table)));
                while (info.next())
                    columns << info.value(1).toString();
                const QString list = columns.join(u',');
                // %2 appears twice, so the insert and the select use the same column list in the
                // same order.
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM full.%1")
                                       .arg(table, list)))
                    << table.toStdString();
            }
            // Guards against a copy that moved no rows and so would prove nothing.
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM main.player_matches")) &&
                        q.next());
            ASSERT_GT(q.value(0).toInt(), 0);
            // Ends the active SELECT before DETACH runs on the same connection.
            q.finish();
            ASSERT_TRUE(q.exec(QStringLiteral("DETACH DATABASE full")));
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Opening the version 2 file is what triggers the migration.
    TPlannerStore migrated(old.Address());
    QSqlQuery q(migrated.Database());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), PlannerSchema::CurrentVersion);
    EXPECT_EQ(migrated.Revision(), revision);
    const TCanonicalSnapshot now = Canonical(*Exported(migrated));
    ASSERT_EQ(now.keys(), held.keys());
    for (const QString& group : held.keys()) {
        SCOPED_TRACE(group.toStdString());
        EXPECT_EQ(now[group], held[group]);
    }
    // The new columns take values like the others.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE matches SET shoot_out_winner = 2 WHERE id = 9")));
    ASSERT_TRUE(
        q.exec(QStringLiteral("UPDATE player_matches SET team2_player3_id = 5 WHERE id = 1")));
    // The export must read the two new columns back once they have been written.
    auto x = Exported(migrated);
    EXPECT_EQ(x->GetItemAsInteger(Child(*x, QStringLiteral("Matches"), 9), u"ShootOutWinner"), 2);
    EXPECT_EQ(x->GetItemAsInteger(Child(*x, QStringLiteral("PlayerMatches"), 1), u"Team2Player3ID"),
              5);
}

// A connection of its own to an SQLite file, as an older build or another
// process holds it.
struct TRawConnection {
    // The static counter gives each connection its own name, so several can be open at once, even
    // on the same file. EXPECT is used instead of ASSERT because gtest's fatal assertions cannot
    // be used inside a constructor.
    explicit TRawConnection(const QString& file) {
        static int counter = 0;
        Name = QStringLiteral("schema-test-raw-%1").arg(++counter);
        Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        Db.setDatabaseName(file);
        EXPECT_TRUE(Db.open());
    }
    // The handle is closed and then replaced by an empty one before removeDatabase, so no
    // QSqlDatabase still refers to the named connection.
    ~TRawConnection() {
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Name);
    }
    // Returns the first column of the first row. When the query fails or yields no row, the
    // failure is recorded and the value returned is not valid.
    QVariant Value(const QString& sql) {
        QSqlQuery q(Db);
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0);
    }
    QString Name;
    QSqlDatabase Db;
};

// AllEntries also lists directories, so a directory with the copy's name counts as a copy here.
QStringList CopiesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList({QStringLiteral("*.before-schema-*")}, QDir::AllEntries);
}

// The copy holds the database as the older build left it, including what is
// still in its write-ahead log only (a copy of the file itself would lose
// that); a new database is laid out without one.
TEST(SchemaMigrationTest, AnOlderDatabaseIsCopiedWholeBeforeItIsMigrated) {
    // One version below the current, so opening it needs exactly one migration step.
    const int older = PlannerSchema::CurrentVersion - 1;
    TTempDatabase old;
    {
        // Stays open while the planner migrates, so nothing is checkpointed.
        TRawConnection writer(old.Address());
        // The writer lays out the older schema and then keeps its connection open while the
        // planner migrates.
        PlannerSchema::Migrate(writer.Db, older);
        EXPECT_EQ(writer.Value(QStringLiteral("PRAGMA journal_mode = WAL")).toString(), u"wal");
        // With automatic checkpoints switched off, the inserted rows stay in the -wal file and are
        // not written into the main file.
        writer.Value(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        QSqlQuery q(writer.Db);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO locations (id, name) VALUES (1, 'Hall 1'),"
                                          " (2, 'Hall 2')")));
        // Proves the log really holds data that a plain file copy would miss.
        ASSERT_GT(QFileInfo(old.Address() + QStringLiteral("-wal")).size(), 0);

        TPlannerStore migrated(old.Address());
        EXPECT_EQ(PlannerSql::TDialect::Of(migrated.Database()).SchemaVersion(migrated.Database()),
                  PlannerSchema::CurrentVersion);
    }
    // The path under which the copy for the current version is kept, used to know the expected
    // file name.
    const QString copy =
        PlannerSchema::CopyBeforeMigration(old.Address(), PlannerSchema::CurrentVersion);
    // Exactly one entry matches the copy pattern, and it is this copy.
    EXPECT_EQ(CopiesIn(old.Dir), QStringList{QFileInfo(copy).fileName()});
    {
        TRawConnection kept(copy);
        // A sound file, still at the older version, and holding the two rows that were only in the
        // log, shows that the copy took the log in as well.
        EXPECT_EQ(kept.Value(QStringLiteral("PRAGMA integrity_check")).toString(), u"ok");
        EXPECT_EQ(kept.Value(QStringLiteral("PRAGMA user_version")).toInt(), older);
        EXPECT_EQ(kept.Value(QStringLiteral("SELECT group_concat(name, ',') FROM"
                                            " (SELECT name FROM locations ORDER BY id)"))
                      .toString(),
                  u"Hall 1,Hall 2");
    }
    // Opened again at the current version: nothing more to keep.
    TPlannerStore{old.Address()};
    // The second open finds the current version and adds no further copy.
    EXPECT_EQ(CopiesIn(old.Dir).size(), 1);

    TTempDatabase fresh;
    // A new database is laid out from nothing and gets no copy.
    TPlannerStore{fresh.Address()};
    EXPECT_TRUE(CopiesIn(fresh.Dir).isEmpty());
}

// A non-empty directory stands at the copy's path, so the copy cannot be put in place. Opening
// must throw with the copy's path in the message, and the database must stay at the older version.
TEST(SchemaMigrationTest, WithoutItsCopyTheDatabaseIsNotMigrated) {
    const int older = PlannerSchema::CurrentVersion - 1;
    TTempDatabase old;
    {
        TRawConnection writer(old.Address());
        PlannerSchema::Migrate(writer.Db, older);
    }
    // Something in the copy's place that a rename cannot replace.
    const QString copy =
        PlannerSchema::CopyBeforeMigration(old.Address(), PlannerSchema::CurrentVersion);
    // mkpath creates a subdirectory inside, so the directory at the copy's path is not empty.
    ASSERT_TRUE(QDir().mkpath(QDir(copy).filePath(QStringLiteral("occupied"))));
    try {
        TPlannerStore{old.Address()};
        ADD_FAILURE() << "opened";
    } catch (const EPlannerError& e) {
        EXPECT_TRUE(e.Message().contains(copy)) << e.Message().toStdString();
    }
    TRawConnection check(old.Address());
    // Read through a raw connection, so the check does not depend on the store opening it.
    EXPECT_EQ(check.Value(QStringLiteral("PRAGMA user_version")).toInt(), older);
    // No half-written copy is left beside it.
    EXPECT_EQ(CopiesIn(old.Dir), QStringList{QFileInfo(copy).fileName()});
}

} // namespace
