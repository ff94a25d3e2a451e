/*
 * Holds the fixed table the snapshot reader and loader share. For each entity group it gives the
 * group's name, the items read from each element with the kind each is read as, and whether the
 * element's "Sets" group is read too. Each group's items sit in a constexpr array, and kGroups
 * gathers them into one array indexed by TSnapshotGroup, so its entries must follow that enum's
 * order exactly. SnapshotGroupInfo is the only way out of the namespace: it indexes kGroups by the
 * enum value and returns a reference to static data that lives as long as the program. Two static
 * asserts tie the match and rubber arrays to the MatchField and RubberField enums.
 */
#include "sync/SnapshotSchema.h"

#include <array>

namespace {

using K = TSnapshotFieldKind;

// Value is Any, so both its text and its date reading are kept and the loader picks one once it
// knows which setting the row is.
constexpr TSnapshotField kSettings[] = {{u"ID", K::Int}, {u"Value", K::Any}};
// Date items go through SubNodeAsDateTime with a time alone allowed, so a day with only a time
// still reads.
constexpr TSnapshotField kDays[] = {{u"ID", K::Int}, {u"Date", K::Date}};
// IsDefault is read as a boolean, and every other item here except Name is read as an integer.
constexpr TSnapshotField kScoringFormats[] = {
    {u"ID", K::Int},          {u"Name", K::Str},  {u"NumSets", K::Int},   {u"SetType", K::Int},
    {u"LastSetType", K::Int}, {u"Score", K::Int}, {u"IsDefault", K::Bool}};
constexpr TSnapshotField kLeagueScoringFormats[] = {
    {u"ID", K::Int}, {u"Name", K::Str}, {u"IsDefault", K::Bool}};
// The three IDs after ID name rows of groups that come earlier in kGroups, so those rows are
// already loaded when these are read.
constexpr TSnapshotField kLeagueScoringFormatItems[] = {{u"ID", K::Int},
                                                        {u"LeagueScoringFormatID", K::Int},
                                                        {u"ScoringFormatID", K::Int},
                                                        {u"MatchTypeID", K::Int}};
// Locations come before Courts and Draws in kGroups, and both of those name a LocationID.
constexpr TSnapshotField kLocations[] = {{u"ID", K::Int}, {u"Name", K::Str}};
// SubMatchID is read in a later pass, once the rubbers exist.
constexpr TSnapshotField kCourts[] = {
    {u"ID", K::Int}, {u"Name", K::Str}, {u"LocationID", K::Int}, {u"SubMatchID", K::Int}};
// Officials are listed before Matches and PlayerMatches, whose Official1ID and Official2ID items
// point at them.
constexpr TSnapshotField kOfficials[] = {
    {u"ID", K::Int}, {u"Name", K::Str}, {u"FirstName", K::Str}, {u"Country", K::Str}};
constexpr TSnapshotField kLeagues[] = {{u"ID", K::Int}, {u"Name", K::Str}};
// Fee is the only Float item here and is read with TextAsFloat, so a missing fee reads through
// that reader rather than as 0 from TextAsInteger.
constexpr TSnapshotField kEvents[] = {{u"ID", K::Int},
                                      {u"Name", K::Str},
                                      {u"GameTypeID", K::Int},
                                      {u"GenderID", K::Int},
                                      {u"Fee", K::Float},
                                      {u"LeagueID", K::Int},
                                      {u"LeagueScoringFormatID", K::Int},
                                      {u"LeaguePlayFormat", K::Int}};
// ScoringFormat and ScoringFormatCons are read as plain integers, like every other ID-like item in
// this table.
constexpr TSnapshotField kStages[] = {{u"ID", K::Int},
                                      {u"Name", K::Str},
                                      {u"EventID", K::Int},
                                      {u"StageType", K::Int},
                                      {u"DisplayOrder", K::Int},
                                      {u"ScoringFormat", K::Int},
                                      {u"ScoringFormatCons", K::Int}};
// Draws carry fifteen items, and CourtID and LocationID point at groups listed earlier in kGroups.
constexpr TSnapshotField kDraws[] = {{u"ID", K::Int},
                                     {u"Name", K::Str},
                                     {u"EventID", K::Int},
                                     {u"DrawTypeID", K::Int},
                                     {u"DrawSize", K::Int},
                                     {u"DrawEndSize", K::Int},
                                     {u"StageID", K::Int},
                                     {u"ConsolationTypeID", K::Int},
                                     {u"LastFeedInRound", K::Int},
                                     {u"PlayOffSize", K::Int},
                                     {u"Position", K::Int},
                                     {u"ConsolationPlayOffSize", K::Int},
                                     {u"DisplayOrder", K::Int},
                                     {u"LocationID", K::Int},
                                     {u"CourtID", K::Int}};
// MemberID is read as a string, not an integer, for both teams and players.
constexpr TSnapshotField kTeams[] = {
    {u"ID", K::Int}, {u"MemberID", K::Str}, {u"Name", K::Str}, {u"Country", K::Str}};
// BackNr is read as an integer, so a missing one reads as 0.
constexpr TSnapshotField kPlayers[] = {
    {u"ID", K::Int},       {u"MemberID", K::Str}, {u"Lastname", K::Str}, {u"Firstname", K::Str},
    {u"GenderID", K::Int}, {u"Country", K::Str},  {u"BackNr", K::Int}};
// The only group without an ID item of its own. A row is the pair of PlayerID and TeamID, with
// Role and PlayerOrder as its values.
constexpr TSnapshotField kTeamPlayers[] = {
    {u"PlayerID", K::Int}, {u"TeamID", K::Int}, {u"Role", K::Int}, {u"PlayerOrder", K::Int}};
// Amount is read as a Float and PaymentDate as a Date, both with the readers named for those
// kinds.
constexpr TSnapshotField kPayments[] = {{u"ID", K::Int},          {u"PlayerID", K::Int},
                                        {u"Amount", K::Float},    {u"PaymentDate", K::Date},
                                        {u"PaymentType", K::Int}, {u"Code", K::Str}};
// Of the entry's players only Player1ID is read.
constexpr TSnapshotField kEntries[] = {
    {u"ID", K::Int}, {u"EventID", K::Int}, {u"Player1ID", K::Int}};
// Seed1, Seed2 and SeedTB are read as integers, so an unseeded entry reads 0 in each when the item
// is missing.
constexpr TSnapshotField kStageEntries[] = {
    {u"ID", K::Int},    {u"EntryID", K::Int}, {u"StageID", K::Int}, {u"Seed1", K::Int},
    {u"Seed2", K::Int}, {u"SeedTB", K::Int},  {u"Status", K::Int}};
// Position is read alongside DrawID, so a link is placed at a numbered slot of its draw.
constexpr TSnapshotField kLinks[] = {
    {u"ID", K::Int}, {u"Name", K::Str}, {u"DrawID", K::Int}, {u"Position", K::Int}};
// In the order of MatchField.
constexpr TSnapshotField kMatches[] = {{u"ID", K::Int},
                                       {u"DrawID", K::Int},
                                       {u"PlanningID", K::Int},
                                       {u"EntryID", K::Int},
                                       {u"LinkID", K::Int},
                                       {u"DisplayOrder", K::Int},
                                       {u"MatchNr", K::Int},
                                       {u"Round", K::Int},
                                       {u"RoundName", K::Str},
                                       {u"PlannedTime", K::Date},
                                       {u"ReverseHomeAway", K::Bool},
                                       {u"CourtID", K::Int},
                                       {u"LocationID", K::Int},
                                       {u"Winner", K::Int},
                                       {u"ScoreSheetPrinted", K::Bool},
                                       {u"Official1ID", K::Int},
                                       {u"Official2ID", K::Int},
                                       {u"Duration", K::Int},
                                       {u"ScoreStatus", K::Int},
                                       {u"Status", K::Int},
                                       {u"Note", K::Str},
                                       {u"Highlight", K::Int},
                                       {u"StartTime", K::Date},
                                       {u"Ranking", K::Int},
                                       {u"From1", K::Int},
                                       {u"From2", K::Int},
                                       {u"Team1PenaltyPoints", K::Int},
                                       {u"Team2PenaltyPoints", K::Int},
                                       {u"Team1PenaltyPointsRubbers", K::Int},
                                       {u"Team2PenaltyPointsRubbers", K::Int},
                                       {u"ShootOutWinner", K::Int},
                                       {u"NoteTimeStamp", K::Date},
                                       {u"MatchFormPrinted", K::Bool}};
// In the order of RubberField.
constexpr TSnapshotField kPlayerMatches[] = {{u"ID", K::Int},
                                             {u"TeamMatchID", K::Int},
                                             {u"Team1Player1ID", K::Int},
                                             {u"Team1Player2ID", K::Int},
                                             {u"Team2Player1ID", K::Int},
                                             {u"Team2Player2ID", K::Int},
                                             {u"Winner", K::Int},
                                             {u"ScoreStatus", K::Int},
                                             {u"Duration", K::Int},
                                             {u"Shuttles", K::Int},
                                             {u"MatchTypeID", K::Int},
                                             {u"MatchTypeNo", K::Int},
                                             {u"MatchOrder", K::Int},
                                             {u"ScoreSheetPrinted", K::Bool},
                                             {u"CourtID", K::Int},
                                             {u"StartTime", K::Date},
                                             {u"Official1ID", K::Int},
                                             {u"Official2ID", K::Int},
                                             {u"Team1Player3ID", K::Int},
                                             {u"Team2Player3ID", K::Int}};

// Sized by TSnapshotGroup::Count and read by enum value, so a new group needs its enumerator at
// the same position before Count. Only Matches and PlayerMatches have HasSets true. Every group
// comes after the groups whose IDs its items name, except the courts' SubMatchID, which is read in
// a later pass.
constexpr std::array<TSnapshotGroupInfo, size_t(TSnapshotGroup::Count)> kGroups = {{
    {u"Settings", kSettings, false},
    {u"Tournamentdays", kDays, false},
    {u"ScoringFormats", kScoringFormats, false},
    {u"LeagueScoringFormats", kLeagueScoringFormats, false},
    {u"LeagueScoringFormatItems", kLeagueScoringFormatItems, false},
    {u"Locations", kLocations, false},
    {u"Courts", kCourts, false},
    {u"Officials", kOfficials, false},
    {u"Leagues", kLeagues, false},
    {u"Events", kEvents, false},
    {u"Stages", kStages, false},
    {u"Draws", kDraws, false},
    {u"Teams", kTeams, false},
    {u"Players", kPlayers, false},
    {u"TeamPlayers", kTeamPlayers, false},
    {u"Payments", kPayments, false},
    {u"Entries", kEntries, false},
    {u"StageEntries", kStageEntries, false},
    {u"Links", kLinks, false},
    {u"Matches", kMatches, true},
    {u"PlayerMatches", kPlayerMatches, true},
}};

// MatchFormPrinted is the last MatchField enumerator, 32, so kMatches must hold 33 items. This
// catches an added or dropped item but not two swapped ones.
static_assert(std::size(kMatches) == MatchField::MatchFormPrinted + 1);
// Team2Player3ID is the last RubberField enumerator, 19, so kPlayerMatches must hold 20 items. As
// with matches, the order is checked only by eye.
static_assert(std::size(kPlayerMatches) == RubberField::Team2Player3ID + 1);

} // namespace

// The index is not checked, so group must be a real group and not Count. The reference points into
// static data and never dangles.
const TSnapshotGroupInfo& SnapshotGroupInfo(TSnapshotGroup group) {
    return kGroups[size_t(group)];
}
