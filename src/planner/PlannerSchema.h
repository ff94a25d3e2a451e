#pragma once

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
void Migrate(QSqlDatabase& db, int target = CurrentVersion);

} // namespace PlannerSchema
