/*
 * Builds, once, the ordered list that maps each snapshot entity group onto a store table. Each
 * entry holds the group and child element names, the table, whether it has an ID key, its
 * item-to-column pairs with their kinds, how many leading columns its builder takes, and the
 * builder, which hands those values to the matching TRZMCXml Add call. Small factories make the
 * column descriptors, and small readers convert a row's QVariant values: NULL references read as 0
 * and money is scaled down from 1/10000 units. Entities returns the same vector on every call, and
 * only its static initializer runs Build.
 */
#include "planner/SnapshotTables.h"

#include "messaging/RZMCXml.h"

namespace SnapshotTables {
namespace {

// Every group, child, table, item and column name in the list passes through this Latin-1
// conversion of a literal.
QString S(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// The kind factories leave RefTable empty. Only Ref fills it, naming the table whose ID the column
// holds.
TItemColumn Int(const char* item, const char* column) {
    return {S(item), S(column), TItemKind::Int, {}};
}
TItemColumn Text(const char* item, const char* column) {
    return {S(item), S(column), TItemKind::Text, {}};
}
TItemColumn Bool(const char* item, const char* column) {
    return {S(item), S(column), TItemKind::Bool, {}};
}
TItemColumn Date(const char* item, const char* column) {
    return {S(item), S(column), TItemKind::DateTime, {}};
}
TItemColumn Money(const char* item, const char* column) {
    return {S(item), S(column), TItemKind::Money, {}};
}
TItemColumn Ref(const char* item, const char* column, const char* table) {
    return {S(item), S(column), TItemKind::Ref, S(table)};
}
// Every table with HasId set starts with this column: item "ID" in column "id", read as a plain
// integer.
TItemColumn Id() {
    return Int("ID", "id");
}

// Reads column i through RefValue, so a NULL value becomes 0 and any other value its toInt result.
// It serves plain integers as well as references.
int I(const QVariant* v, int i) {
    return RefValue(v[i]);
}
// A NULL column yields an empty string here, through QVariant::toString.
QString T(const QVariant* v, int i) {
    return v[i].toString();
}
// Money columns hold integers in 1/10000 units, so a stored 125000 is handed on as 12.5 and a NULL
// as 0.0.
double M(const QVariant* v, int i) {
    return double(v[i].toLongLong()) / 10000.0;
}

// The order of the push_back calls is the load order. Each table comes after every table its Ref
// columns name: for example courts after locations, draws after events, stages, locations and
// courts, and matches after draws, entries, links, courts, locations and officials.
std::vector<TEntityTable> Build() {
    std::vector<TEntityTable> e;
    // The builder gets the ID and the date as the REAL value of column 1. A NULL date reads as
    // 0.0, which the header's DateTime kind treats as none.
    e.push_back({S("TournamentDays"),
                 S("TournamentDay"),
                 S("tournament_days"),
                 true,
                 {Id(), Date("Date", "date")},
                 2,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddTournamentDay(t, I(v, 0), v[1].toDouble());
                 }});
    // BuilderItems is 7, so all seven columns reach AddScoringFormat, with IsDefault passed as a
    // bool.
    e.push_back({S("ScoringFormats"),
                 S("ScoringFormat"),
                 S("scoring_formats"),
                 true,
                 {Id(), Text("Name", "name"), Int("NumSets", "num_sets"),
                  Int("SetType", "set_type"), Int("LastSetType", "last_set_type"),
                  Int("Score", "score"), Bool("IsDefault", "is_default")},
                 7,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddScoringFormat(t, I(v, 0), T(v, 1), I(v, 2), I(v, 3), I(v, 4),
                                               I(v, 5), v[6].toBool());
                 }});
    // All three columns reach the builder. IsDefault is a 0/1 column converted with toBool.
    e.push_back({S("LeagueScoringFormats"),
                 S("LeagueScoringFormat"),
                 S("league_scoring_formats"),
                 true,
                 {Id(), Text("Name", "name"), Bool("IsDefault", "is_default")},
                 3,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddLeagueScoringFormat(t, I(v, 0), T(v, 1), v[2].toBool());
                 }});
    // Both Ref columns come through I, so a NULL reference reaches AddLeagueScoringFormatItem as
    // 0.
    e.push_back(
        {S("LeagueScoringFormatItems"),
         S("LeagueScoringFormatItem"),
         S("league_scoring_format_items"),
         true,
         {Id(), Ref("LeagueScoringFormatID", "league_scoring_format_id", "league_scoring_formats"),
          Int("MatchTypeID", "match_type_id"),
          Ref("ScoringFormatID", "scoring_format_id", "scoring_formats")},
         4,
         [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
             return x.AddLeagueScoringFormatItem(t, I(v, 0), I(v, 1), I(v, 2), I(v, 3));
         }});
    e.push_back({S("Locations"),
                 S("Location"),
                 S("locations"),
                 true,
                 {Id(), Text("Name", "name")},
                 2,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddLocation(t, I(v, 0), T(v, 1));
                 }});
    // BuilderItems 2 passes only ID and Name. LocationID is a column of the table, but AddCourt
    // does not receive it.
    e.push_back({S("Courts"),
                 S("Court"),
                 S("courts"),
                 true,
                 {Id(), Text("Name", "name"), Ref("LocationID", "location_id", "locations")},
                 2,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddCourt(t, I(v, 0), T(v, 1));
                 }});
    // Only ID and Name go to AddOfficial; FirstName and Country are carried as columns only.
    e.push_back(
        {S("Officials"),
         S("Official"),
         S("officials"),
         true,
         {Id(), Text("Name", "name"), Text("FirstName", "first_name"), Text("Country", "country")},
         2,
         [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
             return x.AddOfficial(t, I(v, 0), T(v, 1));
         }});
    e.push_back({S("Leagues"),
                 S("League"),
                 S("leagues"),
                 true,
                 {Id(), Text("Name", "name")},
                 2,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddLeague(t, I(v, 0), T(v, 1));
                 }});
    // Of eight columns, only ID and Name go to AddEvent. Fee is a Money column held in 1/10000
    // units.
    e.push_back(
        {S("Events"),
         S("Event"),
         S("events"),
         true,
         {Id(), Text("Name", "name"), Int("GameTypeID", "game_type_id"),
          Int("GenderID", "gender_id"), Money("Fee", "fee"),
          Ref("LeagueID", "league_id", "leagues"),
          Ref("LeagueScoringFormatID", "league_scoring_format_id", "league_scoring_formats"),
          Int("LeaguePlayFormat", "league_play_format")},
         2,
         [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
             return x.AddEvent(t, I(v, 0), T(v, 1));
         }});
    // AddStage receives the first five columns, up to DisplayOrder. The two scoring-format
    // references stay columns only.
    e.push_back({S("Stages"),
                 S("Stage"),
                 S("stages"),
                 true,
                 {Id(), Text("Name", "name"), Ref("EventID", "event_id", "events"),
                  Int("StageType", "stage_type"), Int("DisplayOrder", "display_order"),
                  Ref("ScoringFormat", "scoring_format_id", "scoring_formats"),
                  Ref("ScoringFormatCons", "scoring_format_cons_id", "scoring_formats")},
                 5,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddStage(t, I(v, 0), T(v, 1), I(v, 2), I(v, 3), I(v, 4));
                 }});
    // AddDraw receives ID, EventID and Name in that column order, so its second argument is the
    // event and its third the name.
    e.push_back(
        {S("Draws"),
         S("Draw"),
         S("draws"),
         true,
         {Id(), Ref("EventID", "event_id", "events"), Text("Name", "name"),
          Int("DrawTypeID", "draw_type_id"), Int("DrawSize", "draw_size"),
          Int("DrawEndSize", "draw_end_size"), Ref("StageID", "stage_id", "stages"),
          Int("ConsolationTypeID", "consolation_type_id"),
          Int("LastFeedInRound", "last_feed_in_round"), Int("PlayOffSize", "play_off_size"),
          Int("Position", "position"), Int("ConsolationPlayOffSize", "consolation_play_off_size"),
          Int("DisplayOrder", "display_order"), Ref("LocationID", "location_id", "locations"),
          Ref("CourtID", "court_id", "courts")},
         3,
         [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
             return x.AddDraw(t, I(v, 0), I(v, 1), T(v, 2));
         }});
    e.push_back(
        {S("Teams"),
         S("Team"),
         S("teams"),
         true,
         {Id(), Text("Name", "name"), Text("MemberID", "member_id"), Text("Country", "country")},
         2,
         [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
             return x.AddTeam(t, I(v, 0), T(v, 1));
         }});
    // BuilderItems is 1, so AddPlayer receives only the ID and every other item is a column only.
    e.push_back(
        {S("Players"),
         S("Player"),
         S("players"),
         true,
         {Id(), Text("MemberID", "member_id"), Text("Lastname", "last_name"),
          Text("Firstname", "first_name"), Int("GenderID", "gender_id"), Text("Country", "country"),
          Int("BackNr", "back_nr")},
         1,
         [](TRZMCXml& x, TXMLNode* t, const QVariant* v) { return x.AddPlayer(t, I(v, 0)); }});
    // HasId is false, so column 0 is the team reference rather than an ID, and the builder
    // receives the team and player IDs.
    e.push_back({S("TeamPlayers"),
                 S("TeamPlayer"),
                 S("team_players"),
                 false,
                 {Ref("TeamID", "team_id", "teams"), Ref("PlayerID", "player_id", "players"),
                  Int("Role", "role"), Int("PlayerOrder", "player_order")},
                 2,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddTeamPlayer(t, I(v, 0), I(v, 1));
                 }});
    // The amount goes through M, so a stored 500000 reaches AddPayment as 50.0.
    e.push_back({S("Payments"),
                 S("Payment"),
                 S("payments"),
                 true,
                 {Id(), Money("Amount", "amount"), Ref("PlayerID", "player_id", "players"),
                  Date("PaymentDate", "payment_date"), Int("PaymentType", "payment_type"),
                  Text("Code", "code")},
                 2,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddPayment(t, I(v, 0), M(v, 1));
                 }});
    e.push_back(
        {S("Entries"),
         S("Entry"),
         S("entries"),
         true,
         {Id(), Ref("EventID", "event_id", "events"), Ref("Player1ID", "player1_id", "teams")},
         3,
         [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
             return x.AddEntry(t, I(v, 0), I(v, 1), I(v, 2));
         }});
    // The builder gets ID, StageID and EntryID; the seeds and status are columns only.
    e.push_back({S("StageEntries"),
                 S("StageEntry"),
                 S("stage_entries"),
                 true,
                 {Id(), Ref("StageID", "stage_id", "stages"), Ref("EntryID", "entry_id", "entries"),
                  Int("Seed1", "seed1"), Int("Seed2", "seed2"), Int("SeedTB", "seed_tb"),
                  Int("Status", "status")},
                 3,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddStageEntry(t, I(v, 0), I(v, 1), I(v, 2));
                 }});
    // All four columns, including the text Name, reach AddLink.
    e.push_back({S("Links"),
                 S("Link"),
                 S("links"),
                 true,
                 {Id(), Ref("DrawID", "draw_id", "draws"), Int("Position", "position"),
                  Text("Name", "name")},
                 4,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddLink(t, I(v, 0), I(v, 1), I(v, 2), T(v, 3));
                 }});
    // The builder gets ID, DrawID and PlanningID. The two trailing strings set SetsTable and
    // SetsKey: the sets of a team match are rows of match_sets keyed by match_id, kept outside
    // this column list.
    e.push_back({S("Matches"),
                 S("Match"),
                 S("matches"),
                 true,
                 {Id(),
                  Ref("DrawID", "draw_id", "draws"),
                  Int("PlanningID", "planning"),
                  Ref("EntryID", "entry_id", "entries"),
                  Ref("LinkID", "link_id", "links"),
                  Int("DisplayOrder", "display_order"),
                  Int("MatchNr", "match_nr"),
                  Int("Round", "round"),
                  Text("RoundName", "round_name"),
                  Date("PlannedTime", "planned_time"),
                  Bool("ReverseHomeAway", "reverse_home_away"),
                  Ref("CourtID", "court_id", "courts"),
                  Ref("LocationID", "location_id", "locations"),
                  Int("Winner", "winner"),
                  Bool("ScoreSheetPrinted", "score_sheet_printed"),
                  Ref("Official1ID", "official1_id", "officials"),
                  Ref("Official2ID", "official2_id", "officials"),
                  Int("Duration", "duration"),
                  Int("ScoreStatus", "score_status"),
                  Int("Status", "status"),
                  Text("Note", "note"),
                  Int("Highlight", "highlight"),
                  Date("StartTime", "start_time"),
                  Int("Ranking", "ranking"),
                  Int("From1", "from1"),
                  Int("From2", "from2"),
                  Int("Team1PenaltyPoints", "team1_penalty_points"),
                  Int("Team2PenaltyPoints", "team2_penalty_points"),
                  Int("Team1PenaltyPointsRubbers", "team1_penalty_points_rubbers"),
                  Int("Team2PenaltyPointsRubbers", "team2_penalty_points_rubbers"),
                  Int("ShootOutWinner", "shoot_out_winner"),
                  Date("NoteTimeStamp", "note_time_stamp"),
                  Bool("MatchFormPrinted", "match_form_printed")},
                 3,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddMatch(t, I(v, 0), I(v, 1), I(v, 2));
                 },
                 S("match_sets"),
                 S("match_id")});
    // TeamMatchID refers to matches, so this entry follows Matches. Its sets live in
    // player_match_sets keyed by player_match_id.
    e.push_back({S("PlayerMatches"),
                 S("PlayerMatch"),
                 S("player_matches"),
                 true,
                 {Id(),
                  Ref("TeamMatchID", "team_match_id", "matches"),
                  Int("MatchTypeID", "match_type_id"),
                  Int("MatchTypeNo", "match_type_no"),
                  Ref("Team1Player1ID", "team1_player1_id", "players"),
                  Ref("Team1Player2ID", "team1_player2_id", "players"),
                  Ref("Team2Player1ID", "team2_player1_id", "players"),
                  Ref("Team2Player2ID", "team2_player2_id", "players"),
                  Ref("Team1Player3ID", "team1_player3_id", "players"),
                  Ref("Team2Player3ID", "team2_player3_id", "players"),
                  Int("Winner", "winner"),
                  Int("ScoreStatus", "score_status"),
                  Int("Duration", "duration"),
                  Int("Shuttles", "shuttles"),
                  Int("MatchOrder", "match_order"),
                  Bool("ScoreSheetPrinted", "score_sheet_printed"),
                  Ref("CourtID", "court_id", "courts"),
                  Date("StartTime", "start_time"),
                  Ref("Official1ID", "official1_id", "officials"),
                  Ref("Official2ID", "official2_id", "officials")},
                 4,
                 [](TRZMCXml& x, TXMLNode* t, const QVariant* v) {
                     return x.AddPlayerMatch(t, I(v, 0), I(v, 1), I(v, 2), I(v, 3));
                 },
                 S("player_match_sets"),
                 S("player_match_id")});
    return e;
}

} // namespace

// C++ runs a function-local static's initializer once, even when threads race on the first call.
// Every caller therefore gets a reference to the same vector for the rest of the program.
const std::vector<TEntityTable>& Entities() {
    static const std::vector<TEntityTable> entities = Build();
    return entities;
}

} // namespace SnapshotTables
