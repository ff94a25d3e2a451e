#pragma once

#include "messaging/RZMCXml.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TPlannerStore;

// The stores the planner runs on. The PostgreSQL one needs a server for the
// tests: ORVANE_TEST_POSTGRES names a database on it
// (postgresql://user@127.0.0.1:port/dbname, password in PGPASSWORD or the
// client's password file) on which the tests may create databases;
// scripts/test starts one of its own. Without it the PostgreSQL tests skip.
enum class TStoreKind { SQLite, PostgreSQL };

// Why tests of `kind` cannot run here; empty when they can.
QString StoreUnavailable(TStoreKind kind);
// For INSTANTIATE_TEST_SUITE_P over both stores.
inline constexpr TStoreKind kStores[] = {TStoreKind::SQLite, TStoreKind::PostgreSQL};
std::string StoreName(const ::testing::TestParamInfo<TStoreKind>& info);

// In a test or its SetUp: skips it, saying why, when `kind` cannot be had.
#define SKIP_WITHOUT_STORE(kind)                                                                   \
    do {                                                                                           \
        const QString why = StoreUnavailable(kind);                                                \
        if (!why.isEmpty())                                                                        \
            GTEST_SKIP() << why.toStdString();                                                     \
    } while (false)

// A fresh, empty database of its own and a temporary folder beside it: an
// SQLite file in the folder, or a PostgreSQL database created on the test
// server and dropped with everything still connected to it at the end.
// Address() is empty when the store cannot be had (see StoreUnavailable).
class TTempDatabase {
public:
    explicit TTempDatabase(TStoreKind kind = TStoreKind::SQLite);
    ~TTempDatabase();
    TTempDatabase(const TTempDatabase&) = delete;
    TTempDatabase& operator=(const TTempDatabase&) = delete;

    TStoreKind Kind() const { return FKind; }
    // What `--db` takes.
    const QString& Address() const { return FAddress; }

    QTemporaryDir Dir;

private:
    TStoreKind FKind;
    QString FAddress;
    QString FPostgresName;
};

// A snapshot reduced to what a reader can tell apart: per entity group
// (lower-cased), the sorted list of its children, each written as its items
// with default values (0, false, empty, no date) left out and its sets in
// order. Two snapshots a desk would load the same way compare equal.
using TCanonicalSnapshot = QMap<QString, QStringList>;
TCanonicalSnapshot Canonical(const TRZMCXml& doc);

// The Tournament group under Result, or nullptr.
TXMLNode* TournamentOf(const TRZMCXml& doc);
std::unique_ptr<TRZMCXml> Exported(TPlannerStore& store);

// The child of `group` (under Tournament) whose "ID" item is `id`.
TXMLNode* Child(const TRZMCXml& doc, const QString& group, int id);
