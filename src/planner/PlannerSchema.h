#pragma once

#include <QString>

class QSqlDatabase;

// The relational store of one tournament: a table per entity group of the
// snapshot, foreign keys between them, and a "meta" row with the revision
// that every committed change increases.
namespace PlannerSchema {

// The version this build writes; the database records it (SQLite in its
// user_version, PostgreSQL in the table planner_schema).
inline constexpr int CurrentVersion = 4;

// Brings a fresh or older database up to `target` (CurrentVersion but for
// tests that need a file as an older build wrote it), one step per version,
// each in its own transaction, which one connection of any process at a
// time takes. Throws EPlannerError for a database written by a newer build
// or a step that fails.
//
// An SQLite file an older build wrote is first copied whole to
// CopyBeforeMigration(file, target), so that an upgrade that goes wrong
// can be taken back with the older planner; without that copy nothing is
// migrated (EPlannerError). A new file is not copied, and neither is a
// PostgreSQL database: its administrator backs it up with the server's own
// tools.
void Migrate(QSqlDatabase& db, int target = CurrentVersion);

// "planner.db.before-schema-4": the copy of `databaseFile` kept before it
// was migrated to schema `version`.
QString CopyBeforeMigration(const QString& databaseFile, int version);

} // namespace PlannerSchema
