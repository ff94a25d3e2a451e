#include "planner/PlannerSchema.h"

#include "planner/PlannerError.h"
#include "planner/PlannerSql.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Version 1. A later change to the layout is a new step below, never an
// edit of this one: files written by this step exist.
const char* const kVersion1[] = {
    "CREATE TABLE meta (id INTEGER PRIMARY KEY CHECK (id = 1), revision {bigint} NOT NULL)",
    "INSERT INTO meta (id, revision) VALUES (1, 0)",
    // The value keeps the item type it arrived with, so it goes out the same way.
    "CREATE TABLE settings (id INTEGER PRIMARY KEY, value_type TEXT NOT NULL, value{any})",
    "CREATE TABLE tournament_days (id INTEGER PRIMARY KEY, date {real} NOT NULL DEFAULT 0)",
    "CREATE TABLE scoring_formats (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " num_sets INTEGER NOT NULL DEFAULT 0, set_type INTEGER NOT NULL DEFAULT 0,"
    " last_set_type INTEGER NOT NULL DEFAULT 0, score INTEGER NOT NULL DEFAULT 0,"
    " is_default INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE league_scoring_formats (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " is_default INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE league_scoring_format_items (id INTEGER PRIMARY KEY,"
    " league_scoring_format_id INTEGER REFERENCES league_scoring_formats(id),"
    " scoring_format_id INTEGER REFERENCES scoring_formats(id),"
    " match_type_id INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE locations (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE courts (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " location_id INTEGER REFERENCES locations(id))",
    "CREATE TABLE officials (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " first_name TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE leagues (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '')",
    // Money in 1/10000 units.
    "CREATE TABLE events (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " game_type_id INTEGER NOT NULL DEFAULT 0, gender_id INTEGER NOT NULL DEFAULT 0,"
    " fee {bigint} NOT NULL DEFAULT 0, league_id INTEGER REFERENCES leagues(id),"
    " league_scoring_format_id INTEGER REFERENCES league_scoring_formats(id),"
    " league_play_format INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE stages (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " event_id INTEGER REFERENCES events(id), stage_type INTEGER NOT NULL DEFAULT 0,"
    " display_order INTEGER NOT NULL DEFAULT 0,"
    " scoring_format_id INTEGER REFERENCES scoring_formats(id),"
    " scoring_format_cons_id INTEGER REFERENCES scoring_formats(id))",
    "CREATE TABLE draws (id INTEGER PRIMARY KEY, event_id INTEGER REFERENCES events(id),"
    " name TEXT NOT NULL DEFAULT '', draw_type_id INTEGER NOT NULL DEFAULT 0,"
    " draw_size INTEGER NOT NULL DEFAULT 0, draw_end_size INTEGER NOT NULL DEFAULT 0,"
    " stage_id INTEGER REFERENCES stages(id), consolation_type_id INTEGER NOT NULL DEFAULT 0,"
    " last_feed_in_round INTEGER NOT NULL DEFAULT 0, play_off_size INTEGER NOT NULL DEFAULT 0,"
    " position INTEGER NOT NULL DEFAULT 0,"
    " consolation_play_off_size INTEGER NOT NULL DEFAULT 0,"
    " display_order INTEGER NOT NULL DEFAULT 0, location_id INTEGER REFERENCES locations(id),"
    " court_id INTEGER REFERENCES courts(id))",
    "CREATE TABLE teams (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " member_id TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE players (id INTEGER PRIMARY KEY, member_id TEXT NOT NULL DEFAULT '',"
    " last_name TEXT NOT NULL DEFAULT '', first_name TEXT NOT NULL DEFAULT '',"
    " gender_id INTEGER NOT NULL DEFAULT 0, country TEXT NOT NULL DEFAULT '',"
    " back_nr INTEGER NOT NULL DEFAULT 0)",
    // Team players have no ID of their own; the row ID keeps their order.
    "CREATE TABLE team_players (row_id {rowkey},"
    " team_id INTEGER NOT NULL REFERENCES teams(id),"
    " player_id INTEGER NOT NULL REFERENCES players(id), role INTEGER NOT NULL DEFAULT 0,"
    " player_order INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE payments (id INTEGER PRIMARY KEY, amount {bigint} NOT NULL DEFAULT 0,"
    " player_id INTEGER REFERENCES players(id), payment_date {real} NOT NULL DEFAULT 0,"
    " payment_type INTEGER NOT NULL DEFAULT 0, code TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE entries (id INTEGER PRIMARY KEY, event_id INTEGER REFERENCES events(id),"
    " player1_id INTEGER REFERENCES teams(id))",
    "CREATE TABLE stage_entries (id INTEGER PRIMARY KEY, stage_id INTEGER REFERENCES stages(id),"
    " entry_id INTEGER REFERENCES entries(id), seed1 INTEGER NOT NULL DEFAULT 0,"
    " seed2 INTEGER NOT NULL DEFAULT 0, seed_tb INTEGER NOT NULL DEFAULT 0,"
    " status INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE links (id INTEGER PRIMARY KEY, draw_id INTEGER REFERENCES draws(id),"
    " position INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE matches (id INTEGER PRIMARY KEY, draw_id INTEGER REFERENCES draws(id),"
    " planning INTEGER NOT NULL DEFAULT 0, entry_id INTEGER REFERENCES entries(id),"
    " link_id INTEGER REFERENCES links(id), display_order INTEGER NOT NULL DEFAULT 0,"
    " match_nr INTEGER NOT NULL DEFAULT 0, round INTEGER NOT NULL DEFAULT 0,"
    " round_name TEXT NOT NULL DEFAULT '', planned_time {real} NOT NULL DEFAULT 0,"
    " reverse_home_away INTEGER NOT NULL DEFAULT 0, court_id INTEGER REFERENCES courts(id),"
    " location_id INTEGER REFERENCES locations(id), winner INTEGER NOT NULL DEFAULT 0,"
    " score_sheet_printed INTEGER NOT NULL DEFAULT 0,"
    " official1_id INTEGER REFERENCES officials(id),"
    " official2_id INTEGER REFERENCES officials(id), duration INTEGER NOT NULL DEFAULT 0,"
    " score_status INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 0,"
    " note TEXT NOT NULL DEFAULT '', highlight INTEGER NOT NULL DEFAULT 0,"
    " start_time {real} NOT NULL DEFAULT 0, ranking INTEGER NOT NULL DEFAULT 0,"
    " from1 INTEGER NOT NULL DEFAULT 0, from2 INTEGER NOT NULL DEFAULT 0)",
    // The tie-break is -1 when the set has none.
    "CREATE TABLE match_sets (match_id INTEGER NOT NULL REFERENCES matches(id),"
    " set_no INTEGER NOT NULL CHECK (set_no BETWEEN 1 AND 7), t1 INTEGER NOT NULL,"
    " t2 INTEGER NOT NULL, tb INTEGER NOT NULL DEFAULT -1, PRIMARY KEY (match_id, set_no))"
    "{norowid}",
    "CREATE TABLE player_matches (id INTEGER PRIMARY KEY,"
    " team_match_id INTEGER REFERENCES matches(id), match_type_id INTEGER NOT NULL DEFAULT 0,"
    " match_type_no INTEGER NOT NULL DEFAULT 0,"
    " team1_player1_id INTEGER REFERENCES players(id),"
    " team1_player2_id INTEGER REFERENCES players(id),"
    " team2_player1_id INTEGER REFERENCES players(id),"
    " team2_player2_id INTEGER REFERENCES players(id), winner INTEGER NOT NULL DEFAULT 0,"
    " score_status INTEGER NOT NULL DEFAULT 0, duration INTEGER NOT NULL DEFAULT 0,"
    " shuttles INTEGER NOT NULL DEFAULT 0, match_order INTEGER NOT NULL DEFAULT 0,"
    " score_sheet_printed INTEGER NOT NULL DEFAULT 0, court_id INTEGER REFERENCES courts(id),"
    " start_time {real} NOT NULL DEFAULT 0, official1_id INTEGER REFERENCES officials(id),"
    " official2_id INTEGER REFERENCES officials(id))",
    "CREATE TABLE player_match_sets (player_match_id INTEGER NOT NULL"
    " REFERENCES player_matches(id), set_no INTEGER NOT NULL CHECK (set_no BETWEEN 1 AND 7),"
    " t1 INTEGER NOT NULL, t2 INTEGER NOT NULL, tb INTEGER NOT NULL DEFAULT -1,"
    " PRIMARY KEY (player_match_id, set_no)){norowid}",
    // The rubber now on each court; a court without a row is free.
    "CREATE TABLE court_rubbers (court_id INTEGER PRIMARY KEY REFERENCES courts(id),"
    " player_match_id INTEGER NOT NULL REFERENCES player_matches(id))",
    // Lookups the update path makes by reference.
    "CREATE INDEX player_matches_by_match ON player_matches(team_match_id)",
};

// Version 2: which rows each revision changed, so a cached snapshot can be
// brought up to date by reading only those rows again. Writers that do not
// record their changes (an import) leave a revision without rows, and the
// reader then builds the snapshot anew.
const char* const kVersion2[] = {
    "CREATE TABLE row_changes (revision {bigint} NOT NULL, table_name TEXT NOT NULL,"
    " row_id {bigint} NOT NULL, PRIMARY KEY (revision, table_name, row_id)){norowid}",
};

// Version 3: values the desk edits that the first layout had no place for.
// Added columns take their defaults in the rows already stored.
const char* const kVersion3[] = {
    "ALTER TABLE matches ADD COLUMN team1_penalty_points INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE matches ADD COLUMN team2_penalty_points INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE matches ADD COLUMN team1_penalty_points_rubbers INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE matches ADD COLUMN team2_penalty_points_rubbers INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE matches ADD COLUMN shoot_out_winner INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE matches ADD COLUMN note_time_stamp {real} NOT NULL DEFAULT 0",
    "ALTER TABLE matches ADD COLUMN match_form_printed INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE player_matches ADD COLUMN team1_player3_id INTEGER REFERENCES players(id)",
    "ALTER TABLE player_matches ADD COLUMN team2_player3_id INTEGER REFERENCES players(id)",
};

// Version 4: lookups of the live board. A day's team matches by their
// planned time, and the rubbers each side of a team match won without
// reading the rubbers' rows.
const char* const kVersion4[] = {
    "CREATE INDEX matches_by_time ON matches(planned_time)",
    "CREATE INDEX player_matches_by_match_winner ON player_matches(team_match_id, winner)",
};

template <size_t N>
void RunStep(QSqlDatabase& db, int version, const char* const (&statements)[N]) {
    const PlannerSql::TDialect& dialect = PlannerSql::TDialect::Of(db);
    try {
        dialect.BeginSchemaStep(db);
        // Another process may have taken the step while we waited for the lock.
        if (dialect.SchemaVersion(db) < version) {
            for (const char* s : statements)
                PlannerSql::Exec(db, dialect.Schema(s));
            dialect.SetSchemaVersion(db, version);
        }
        PlannerSql::Exec(db, QStringLiteral("COMMIT"));
    } catch (const EPlannerError& e) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw EPlannerError(QStringLiteral("Cannot prepare the database: %1").arg(e.Message()));
    }
}

// SQLite's VACUUM INTO reads one consistent state of the database, the
// part still in its write-ahead log included, which copying the file by
// hand would miss. The copy is written under a name of its own, made
// durable and only then renamed, so a file under the copy's name is always
// whole; several planners opening the file together each write their own.
void KeepCopy(QSqlDatabase& db, const QString& copy) {
    QTemporaryFile partial(copy + QStringLiteral(".XXXXXX"));
    try {
        // VACUUM INTO takes an empty file in place of a missing one.
        if (!partial.open())
            throw EPlannerError(partial.errorString());
        QSqlQuery q = PlannerSql::Prepare(db, QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(partial.fileName());
        PlannerSql::Exec(q);
        if (::fsync(partial.handle()) != 0 ||
            std::rename(QFile::encodeName(partial.fileName()).constData(),
                        QFile::encodeName(copy).constData()) != 0)
            throw EPlannerError(QString::fromLocal8Bit(std::strerror(errno)));
        partial.setAutoRemove(false);
        // The rename itself lasts once the folder is on disk too.
        const int folder =
            ::open(QFile::encodeName(QFileInfo(copy).absolutePath()).constData(), O_RDONLY);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    } catch (const EPlannerError& e) {
        throw EPlannerError(QStringLiteral("Cannot keep a copy of the database in %1 before "
                                           "migrating it, so it is left as it is: %2")
                                .arg(copy, e.Message()));
    }
}

} // namespace

QString PlannerSchema::CopyBeforeMigration(const QString& databaseFile, int version) {
    return databaseFile + QStringLiteral(".before-schema-%1").arg(version);
}

void PlannerSchema::Migrate(QSqlDatabase& db, int target) {
    const PlannerSql::TDialect& dialect = PlannerSql::TDialect::Of(db);
    const int version = dialect.SchemaVersion(db);
    if (version > CurrentVersion)
        throw EPlannerError(QStringLiteral("The database was written by a newer planner "
                                           "(schema version %1, this one knows %2)")
                                .arg(version)
                                .arg(CurrentVersion));
    if (dialect.Engine == PlannerSql::TEngine::SQLite && version >= 1 && version < target &&
        QFileInfo(db.databaseName()).isFile()) {
        const QString copy = CopyBeforeMigration(db.databaseName(), target);
        KeepCopy(db, copy);
        qInfo().noquote() << QStringLiteral("orvane-planner: migrating %1 from schema version %2 "
                                            "to %3; the database as it was is kept in %4")
                                 .arg(db.databaseName())
                                 .arg(version)
                                 .arg(target)
                                 .arg(copy);
    }
    if (version < 1 && target >= 1)
        RunStep(db, 1, kVersion1);
    if (version < 2 && target >= 2)
        RunStep(db, 2, kVersion2);
    if (version < 3 && target >= 3)
        RunStep(db, 3, kVersion3);
    if (version < 4 && target >= 4)
        RunStep(db, 4, kVersion4);
}
