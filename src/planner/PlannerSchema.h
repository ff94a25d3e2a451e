#pragma once

class QSqlDatabase;

// The relational store of one tournament: a table per entity group of the
// snapshot, foreign keys between them, and a "meta" row with the revision
// that every committed change increases.
namespace PlannerSchema {

// The version this build writes; PRAGMA user_version records it per file.
inline constexpr int CurrentVersion = 2;

// Brings a fresh or older database up to CurrentVersion, one step per
// version, each in its own transaction. Throws EPlannerError for a file
// written by a newer build or a step that fails.
void Migrate(QSqlDatabase& db);

} // namespace PlannerSchema
