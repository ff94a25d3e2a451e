/*
 * Shared helpers for the planner tests. They reduce an exported document to a comparable canonical
 * map, find groups and children in it, decide whether a store kind can be tested here, and create
 * and drop a throwaway database for each test. Every statement for the PostgreSQL test server goes
 * through OnTestServer, which registers a uniquely named connection, runs one statement and
 * removes the connection again. TTempDatabase asks StoreUnavailable before creating a server
 * database, so an unreachable server leaves an empty Address rather than a failure. Canonical
 * walks the Tournament groups, and CanonicalChild turns each child into sorted id=value text with
 * its sets appended in document order.
 */
#include "PlannerTestUtil.h"

#include "planner/PlannerSql.h"
#include "planner/PlannerStore.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace {

// Read both as a store address in OnTestServer and as a URL whose path TTempDatabase replaces.
const char* const kServerVariable = "ORVANE_TEST_POSTGRES";

// Runs `sql` outside any transaction on the test server's own database.
QString OnTestServer(const QString& sql) {
    // Each call gets a fresh connection name, so overlapping calls never share a registered
    // QSqlDatabase; the atomic keeps names distinct across threads.
    static std::atomic<int> counter{0};
    const QString connection = QStringLiteral("planner-test-admin-%1").arg(++counter);
    QString error;
    try {
        QSqlDatabase db = PlannerSql::Open(
            PlannerSql::TStoreAddress(qEnvironmentVariable(kServerVariable)), connection);
        QSqlQuery q(db);
        if (!q.exec(sql))
            error = q.lastError().text();
        // The query is released and the database closed before removeDatabase below, so the
        // connection is no longer in use when it is removed.
        q = QSqlQuery();
        db.close();
    } catch (const EPlannerError& e) {
        error = e.Message();
    }
    // Runs on both paths, so the named connection never outlives the call.
    QSqlDatabase::removeDatabase(connection);
    return error;
}

// Empty, "0" and any case of "false" all count as a default, so an item holding "FALSE" is left
// out of the canonical text just like a missing one.
bool IsDefault(const QString& text) {
    return text.isEmpty() || text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0;
}

QString ItemText(const TXMLNode* item) {
    // Dates are a child element; everything else is text.
    return item->Nodes().Count() > 0 ? item->Nodes().Items(0)->AsString() : item->Text();
}

// Example: items ID=5, Name=A and Seeded=0, plus a Sets group with 21-17 and 11-8 and no TB, give
// "ID=5;Name=A[21-17/-1][11-8/-1]".
QString CanonicalChild(const TRZMCXml& doc, const TXMLNode* child) {
    QStringList items;
    QString sets;
    for (int i = 0; i < child->Nodes().Count(); ++i) {
        const TXMLNode* n = child->Nodes().Items(i);
        const QString id = n->AttributeAsString(u"ID");
        // Groups never become items; only the one whose ID is Sets contributes, and any other
        // nested group is skipped whole by the continue.
        if (n->Name().compare(u"GROUP", Qt::CaseInsensitive) == 0) {
            if (id.compare(u"Sets", Qt::CaseInsensitive) == 0)
                for (int s = 0; s < n->Nodes().Count(); ++s) {
                    const TXMLNode* set = n->Nodes().Items(s);
                    // Sets keep their document order, unlike items, so reordered sets make two
                    // snapshots differ; a missing TB reads as -1.
                    sets += QStringLiteral("[%1-%2/%3]")
                                .arg(doc.GetItemAsInteger(set, u"T1"))
                                .arg(doc.GetItemAsInteger(set, u"T2"))
                                .arg(doc.GetItemAsInteger(set, u"TB", -1));
                }
            continue;
        }
        const QString text = ItemText(n);
        if (!IsDefault(text))
            items << id + u'=' + text;
    }
    items.sort();
    return items.join(u';') + sets;
}

} // namespace

// Null when the document has no root, no Result group, or no Tournament group under it.
TXMLNode* TournamentOf(const TRZMCXml& doc) {
    TXMLNode* result = doc.XmlRoot() ? doc.GetGroup(doc.XmlRoot(), u"Result") : nullptr;
    return result ? doc.GetGroup(result, u"Tournament") : nullptr;
}

// Empty when there is no Tournament group. Keys are lower-cased group IDs, so IDs that differ only
// in case share one list; children are sorted so their document order does not matter.
TCanonicalSnapshot Canonical(const TRZMCXml& doc) {
    TCanonicalSnapshot out;
    const TXMLNode* t = TournamentOf(doc);
    if (!t)
        return out;
    for (int g = 0; g < t->Nodes().Count(); ++g) {
        const TXMLNode* group = t->Nodes().Items(g);
        QStringList& children = out[group->AttributeAsString(u"ID").toLower()];
        for (int c = 0; c < group->Nodes().Count(); ++c)
            children << CanonicalChild(doc, group->Nodes().Items(c));
        children.sort();
    }
    return out;
}

std::unique_ptr<TRZMCXml> Exported(TPlannerStore& store) {
    return store.ExportDocument();
}

// Returns the first child whose integer ID item equals id; a missing group leaves g null, so the
// loop never runs and nullptr comes back.
TXMLNode* Child(const TRZMCXml& doc, const QString& group, int id) {
    const TXMLNode* g = doc.GetGroup(TournamentOf(doc), group);
    for (int i = 0; g && i < g->Nodes().Count(); ++i)
        if (doc.GetItemAsInteger(g->Nodes().Items(i), u"ID") == id)
            return g->Nodes().Items(i);
    return nullptr;
}

QString StoreUnavailable(TStoreKind kind) {
    if (kind == TStoreKind::SQLite)
        return {};
    if (qEnvironmentVariableIsEmpty(kServerVariable))
        return QStringLiteral("PostgreSQL tests skipped: %1 names no test server (scripts/test "
                              "starts one of its own)")
            .arg(QLatin1StringView(kServerVariable));
    // Asked once: a server that is not there fails every test the same way.
    static const QString why = [] {
        // The lambda runs only on the first call that gets this far; later calls return the same
        // answer even if the server comes or goes.
        const QString error = OnTestServer(QStringLiteral("SELECT 1"));
        return error.isEmpty() ? QString()
                               : QStringLiteral("PostgreSQL tests skipped: the test server %1 "
                                                "cannot be reached: %2")
                                     .arg(qEnvironmentVariable(kServerVariable), error);
    }();
    return why;
}

std::string StoreName(const ::testing::TestParamInfo<TStoreKind>& info) {
    return info.param == TStoreKind::SQLite ? "SQLite" : "PostgreSQL";
}

// SQLite puts the file in Dir, so it goes away with the object. PostgreSQL creates a database
// named from the process id and a counter (the third in process 4242 is orvane_test_4242_3), and
// the address is the server URL with its path swapped.
TTempDatabase::TTempDatabase(TStoreKind kind) : FKind(kind) {
    if (kind == TStoreKind::SQLite) {
        FAddress = Dir.filePath(QStringLiteral("planner.db"));
        return;
    }
    // When the server cannot be had, FAddress and FPostgresName stay empty and the destructor does
    // nothing.
    if (!StoreUnavailable(kind).isEmpty())
        return;
    static std::atomic<int> counter{0};
    const QString name =
        QStringLiteral("orvane_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    const QString error = OnTestServer(QStringLiteral("CREATE DATABASE %1").arg(name));
    if (!error.isEmpty()) {
        ADD_FAILURE() << "cannot create a test database: " << error.toStdString();
        return;
    }
    // Set only after CREATE succeeded, so the destructor drops only a database this object made.
    FPostgresName = name;
    QUrl url(qEnvironmentVariable(kServerVariable));
    url.setPath(u'/' + name);
    FAddress = url.toString();
}

// WITH (FORCE) drops the database even while store connections are still open on it. A failed drop
// is reported as a test failure, not thrown from the destructor.
TTempDatabase::~TTempDatabase() {
    if (FPostgresName.isEmpty())
        return;
    const QString error =
        OnTestServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FPostgresName));
    if (!error.isEmpty())
        ADD_FAILURE() << "cannot drop the test database: " << error.toStdString();
}
