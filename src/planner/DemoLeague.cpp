/*
 * Builds, for a sport number and a date, a document describing a demo league: settings, three
 * match days, scoring formats, venues with courts, officials, two divisions of teams with players
 * and payments, and a single round-robin schedule of team matches with their rubbers. TBuilder
 * fills one TRZMCXml in a fixed order: Settings, days, Formats, Venues, Teams, then one Division
 * pass per division. Each Division pass calls TeamMatch per tie, and TeamMatch calls PlayersOf and
 * Sets per rubber. Winners, set counts and scores come from a generator seeded by the sport, so
 * one sport and date give the same league each time, apart from the tournament UUID. Populate
 * imports the result into a store only when the store is empty.
 */
#include "planner/DemoLeague.h"

#include "messaging/RZMCXml.h"
#include "planner/PlannerStore.h"

#include <QUuid>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace DemoLeague {
namespace {

// Teams() walks kCities by team index, so kTeamsPerDivision * kDivisions must not exceed the
// twelve cities listed.
constexpr int kTeamsPerDivision = 6;
constexpr int kDivisions = 2;
constexpr int kPlayersPerTeam = 8;
constexpr int kCourtsPerVenue = 4;
// A single round robin of n teams (n even) needs n - 1 rounds, so six teams play five rounds of
// three ties each.
constexpr int kRounds = kTeamsPerDivision - 1;

// splitmix64, so the league is the same on every machine.
class TRandom {
public:
    explicit TRandom(std::uint64_t start) : FState(start) {}
    // Returns a value in [0, n), so n must be positive. Each call advances the state, so adding,
    // removing or reordering any call changes every later draw and thus the whole demo league.
    int Below(int n) {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return int((z ^ (z >> 31)) % std::uint64_t(n));
    }
    // Both ends are included. For example, Between(25, 75) is 25 + Below(51).
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

private:
    std::uint64_t FState;
};

const char16_t* const kMen[] = {u"Łukasz", u"Jørgen", u"Mathias", u"Rasmus", u"Kenji",  u"Tomáš",
                                u"Anders", u"Viktor", u"Wei",     u"Ravi",   u"Pierre", u"Jonas",
                                u"Miguel", u"Søren",  u"Ahmet",   u"Lars",   u"Ondřej", u"Kristian",
                                u"Mads",   u"Stefan", u"João",    u"Emil",   u"Gábor",  u"Timo"};
const char16_t* const kWomen[] = {u"Zoë",    u"Małgorzata", u"Ingrid", u"Chloé",   u"Ana",
                                  u"Sigrún", u"Éva",        u"Yuki",   u"Ioana",   u"Kateřina",
                                  u"Lea",    u"Maja",       u"Sofie",  u"Mette",   u"Priya",
                                  u"Léa",    u"Agnieszka",  u"Hanna",  u"Camille", u"Inês"};
const char16_t* const kLast[] = {
    u"Müller",    u"Nowak",     u"Jensen", u"Dvořák",    u"García",    u"Sørensen", u"O'Brien",
    u"Nakamura",  u"Çelik",     u"Jansen", u"Ångström",  u"Lefèvre",   u"Björk",    u"Weiß",
    u"Kowalczyk", u"Rossi",     u"Novák",  u"Petersen",  u"Fernández", u"Horváth",  u"Nielsen",
    u"Schneider", u"Tanaka",    u"Dubois", u"Lindqvist", u"Popescu",   u"Kumar",    u"Virtanen",
    u"Janssens",  u"Øvergaard", u"Szabó",  u"Costa"};
struct TCity {
    const char16_t* Name;
    const char16_t* Country;
};
const TCity kCities[] = {{u"Aarhus", u"DEN"}, {u"Łódź", u"POL"},    {u"Göteborg", u"SWE"},
                         {u"Brno", u"CZE"},   {u"Köln", u"GER"},    {u"Lyon", u"FRA"},
                         {u"Porto", u"POR"},  {u"Utrecht", u"NED"}, {u"Tampere", u"FIN"},
                         {u"Graz", u"AUT"},   {u"Basel", u"SUI"},   {u"Odense", u"DEN"}};

// Turns a null-terminated UTF-16 literal from the tables into a QString.
QString Str(const char16_t* s) {
    return QString::fromUtf16(s);
}

// A rubber of the team match: type, number within the type, players per side.
struct TRubberKind {
    int MatchType;
    int MatchTypeNo;
    bool Doubles;
};

struct TSport {
    const char16_t* Prefix;
    const char16_t* CourtWord;
    const char16_t* Name;
    int Men; // of the eight players of a team
    // The list order is the rubbers' MatchOrder within every tie. It also fixes which rubbers
    // count as finished or current in the tie that is under way.
    std::vector<TRubberKind> Rubbers;
};

// Sport 0 and sport 3 have their own layouts. Every other value, sport 2 included, gets the
// badminton layout.
TSport SportLayout(int sport) {
    switch (sport) {
    case 0:
        return {u"TC",
                u"Court",
                u"Regional Tennis League",
                4,
                {{1, 1, false},
                 {1, 2, false},
                 {2, 1, false},
                 {2, 2, false},
                 {3, 1, true},
                 {5, 1, true}}};
    case 3:
        // Play format 1: A-X, B-Y, C-Z, A-Y, B-X, all singles.
        return {
            u"TTC",
            u"Table",
            u"Regional Table Tennis League",
            4,
            {{101, 1, false}, {101, 2, false}, {101, 3, false}, {101, 4, false}, {101, 5, false}}};
    default:
        return {u"BC",
                u"Court",
                u"Regional Badminton League",
                5,
                {{3, 1, true},
                 {3, 2, true},
                 {4, 1, true},
                 {1, 1, false},
                 {1, 2, false},
                 {1, 3, false},
                 {2, 1, false},
                 {5, 1, true}}};
    }
}

// The circle method: round r (0-based) of a single round robin of n teams,
// as pairs of 1-based positions.
std::vector<std::pair<int, int>> RoundPairs(int n, int r) {
    // Position n stays fixed and plays r + 1. The others pair around the circle modulo m = n - 1.
    // For example, with n = 6 and r = 1 the pairs are (2,6), (3,1) and (4,5). r must lie in [0, n
    // - 2].
    std::vector<std::pair<int, int>> pairs;
    const int m = n - 1;
    pairs.emplace_back(r + 1, n);
    for (int k = 1; k < n / 2; ++k)
        pairs.emplace_back((r + k) % m + 1, (r - k + m) % m + 1);
    return pairs;
}

// Owns no document. Build creates it and sets FX and FT, which every other member then writes
// through, so the other members may only run from inside Build.
class TBuilder {
public:
    TBuilder(int sport, TDateTime today)
        : FSport(sport), FLayout(SportLayout(sport)), FToday(today), FRandom(0xD3E0 + sport) {}

    std::unique_ptr<TRZMCXml> Build();

private:
    struct TTeam {
        int ID = 0, EntryID = 0;
        std::vector<int> Men, Women;
    };

    void Settings();
    void Formats();
    void Venues();
    void Teams();
    void Division(int division);
    void TeamMatch(int division, int round, int home, int away, int matchNr);
    // The sets of a finished rubber or team match won by `winner`.
    void Sets(TXMLNode* n, int winner, int formatId);
    std::pair<int, int> PlayersOf(const TTeam& t, const TRubberKind& k, int round, int slot) const;

    // Rounds 1–2 fall on day 1, rounds 3–4 on day 2, and round 5 on day 3. Day 2 is `FToday`, and
    // the other days are a week before and after. This must match the AddTournamentDay loop in
    // Build.
    TDateTime Day(int round) const {
        const int day = round <= 2 ? 1 : round <= 4 ? 2 : 3;
        return FToday + 7.0 * (day - 2);
    }

    const int FSport;
    const TSport FLayout;
    const TDateTime FToday;
    TRandom FRandom;
    // Non-owning pointer into the document that Build returns. FT is the "Tournament" group inside
    // it that everything is added to.
    TRZMCXml* FX = nullptr;
    TXMLNode* FT = nullptr;
    // Filled by Teams() and read by position in Division and TeamMatch. Index 0 of a division is
    // draw position 1.
    std::array<std::vector<TTeam>, kDivisions> FTeams;
    // Shared by the position records and the ties of both divisions. Division 0 uses IDs 1–6 for
    // positions and 7–21 for ties, and division 1 uses 22–42.
    int FNextMatch = 1;
    int FNextRubber = 1;
    // Ensures that at most one rubber is put on a court.
    bool FCourtTaken = false;
};

std::unique_ptr<TRZMCXml> TBuilder::Build() {
    auto xml = std::make_unique<TRZMCXml>(QStringLiteral("REPLY"), QString(), QString());
    FX = xml.get();
    xml->AddActionResult(QStringLiteral("SENDTOURNAMENTINFO"), 1);
    FT = xml->AddGroup(xml->AddGroup(xml->XmlRoot(), QStringLiteral("Result")),
                       QStringLiteral("Tournament"));
    // Order matters: TeamMatch looks up the "Courts" group made in Venues, and Division reads the
    // teams stored by Teams().
    Settings();
    for (int d = 1; d <= 3; ++d)
        xml->AddTournamentDay(FT, d, FToday + 7.0 * (d - 2));
    Formats();
    Venues();
    Teams();
    for (int d = 0; d < kDivisions; ++d)
        Division(d);
    return xml;
}

void TBuilder::Settings() {
    TRZMCXml& x = *FX;
    // A fresh UUID on every call. It is the only part of the output that does not repeat from one
    // call to the next.
    x.AddSetting(FT, 1000, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    x.AddSetting(FT, 1001, Str(FLayout.Name) + QStringLiteral(" – Demo Season"));
    x.AddSetting(FT, 1002, 1);
    x.AddSetting(FT, 1003, 0);
    x.AddSetting(FT, 1004, FSport);
    x.AddSetting(FT, 1007, QStringLiteral("Nordøst Sports Federation"));
    x.AddSetting(FT, 1008, QStringLiteral("https://league.example.org"));
    x.AddSetting(FT, 1092, QStringLiteral("Aarhus"));
    x.AddSetting(FT, 1093, QStringLiteral("DEN"));
    x.AddSetting(FT, 1101, 1);
    x.AddSetting(FT, 1102, QStringLiteral("1,2,3"));
    x.AddSetting(FT, 1103, false);
    x.AddSetting(FT, 1104, 0);
    // Two points for a won tie, one for a draw; one team point per rubber.
    const std::pair<int, int> points[] = {{1111, 2}, {1112, 0}, {1113, 1},
                                          {1114, 1}, {1115, 0}, {1116, 0}};
    for (const auto& [id, value] : points)
        x.AddSetting(FT, id, value);
    x.AddSetting(FT, 1301, FSport == 2 ? 2 : 1);
}

void TBuilder::Formats() {
    TRZMCXml& x = *FX;
    // Match types are collected in first-seen order. For badminton this gives 3, 4, 1, 2, 5, and
    // those become format items 1 to 5.
    QList<int> types;
    for (const TRubberKind& k : FLayout.Rubbers)
        if (!types.contains(k.MatchType))
            types << k.MatchType;
    switch (FSport) {
    case 0:
        x.AddScoringFormat(FT, 1, QStringLiteral("Best of 3 sets"), 3, 0, 0, 6, true);
        x.AddScoringFormat(FT, 2, QStringLiteral("2 sets + match tie-break"), 3, 0, 101, 6, false);
        break;
    case 3:
        x.AddScoringFormat(FT, 1, QStringLiteral("Best of 5 games to 11"), 5, 0, 0, 11, true);
        break;
    default:
        x.AddScoringFormat(FT, 1, QStringLiteral("Best of 3 games to 21"), 3, 0, 0, 21, true);
        break;
    }
    x.AddLeagueScoringFormat(FT, 1, QStringLiteral("League standard"), true);
    int id = 1;
    // For tennis, the doubles and mixed types (3 and above) use scoring format 2 with the match
    // tie-break. TeamMatch makes the same choice per rubber from `Doubles`.
    for (int type : types)
        x.AddLeagueScoringFormatItem(FT, id++, 1, type, FSport == 0 && type >= 3 ? 2 : 1);
}

void TBuilder::Venues() {
    TRZMCXml& x = *FX;
    const QString venues[] = {QStringLiteral("Riverside Sports Hall"),
                              QStringLiteral("Søndergade Arena")};
    // Court IDs run on across venues: 1–4 at venue 1 and 5–8 at venue 2. TeamMatch relies on this
    // when it picks a division's first court and indexes the "Courts" group by `court - 1`.
    int court = 1;
    for (int v = 0; v < 2; ++v) {
        x.AddLocation(FT, v + 1, venues[v]);
        for (int c = 1; c <= kCourtsPerVenue; ++c) {
            TXMLNode* n =
                x.AddCourt(FT, court++, QStringLiteral("%1 %2").arg(Str(FLayout.CourtWord)).arg(c));
            x.AddIntegerItem(n, QStringLiteral("LocationID"), v + 1);
        }
    }
    const char16_t* const officials[][3] = {{u"Hansen", u"Birgit", u"DEN"},
                                            {u"Wójcik", u"Paweł", u"POL"},
                                            {u"Moreau", u"Céline", u"FRA"},
                                            {u"Berg", u"Åsa", u"SWE"}};
    int id = 1;
    for (const auto& o : officials) {
        TXMLNode* n = x.AddOfficial(FT, id++, Str(o[0]));
        x.AddStringItem(n, QStringLiteral("FirstName"), Str(o[1]));
        x.AddStringItem(n, QStringLiteral("Country"), Str(o[2]));
    }
    // There are four officials, with IDs 1–4. TeamMatch draws Official1ID from exactly that range.
    x.AddLeague(FT, 1, Str(FLayout.Name));
}

void TBuilder::Teams() {
    TRZMCXml& x = *FX;
    for (int d = 0; d < kDivisions; ++d) {
        const int eventId = d + 1;
        TXMLNode* ev = x.AddEvent(FT, eventId, QStringLiteral("Division %1").arg(d + 1));
        x.AddIntegerItem(ev, QStringLiteral("GameTypeID"), 3);
        x.AddIntegerItem(ev, QStringLiteral("GenderID"), 6);
        x.AddFloatItem(ev, QStringLiteral("Fee"), d == 0 ? 180.0 : 150.0);
        x.AddIntegerItem(ev, QStringLiteral("LeagueID"), 1);
        x.AddIntegerItem(ev, QStringLiteral("LeagueScoringFormatID"), 1);
        x.AddIntegerItem(ev, QStringLiteral("LeaguePlayFormat"), FSport == 3 ? 1 : 0);
        TXMLNode* st = x.AddStage(FT, eventId, QStringLiteral("Regular season"), eventId, 2, 1);
        x.AddIntegerItem(st, QStringLiteral("ScoringFormat"), 1);
        TXMLNode* dr = x.AddDraw(FT, eventId, eventId, QStringLiteral("Division %1").arg(d + 1));
        x.AddIntegerItem(dr, QStringLiteral("DrawTypeID"), 2);
        x.AddIntegerItem(dr, QStringLiteral("DrawSize"), kTeamsPerDivision);
        x.AddIntegerItem(dr, QStringLiteral("StageID"), eventId);
        x.AddIntegerItem(dr, QStringLiteral("Position"), 1);
        x.AddIntegerItem(dr, QStringLiteral("DisplayOrder"), 1);
        x.AddIntegerItem(dr, QStringLiteral("LocationID"), d + 1);
    }
    // Player IDs run across all teams, so team index i holds players 8i + 1 to 8i + 8.
    int player = 1;
    for (int d = 0; d < kDivisions; ++d)
        for (int t = 0; t < kTeamsPerDivision; ++t) {
            const int index = d * kTeamsPerDivision + t;
            TTeam team;
            team.ID = team.EntryID = index + 1;
            const TCity& city = kCities[index];
            TXMLNode* n = x.AddTeam(FT, team.ID, Str(FLayout.Prefix) + u' ' + Str(city.Name));
            x.AddStringItem(n, QStringLiteral("MemberID"),
                            QStringLiteral("T-%1").arg(1000 + team.ID));
            x.AddStringItem(n, QStringLiteral("Country"), Str(city.Country));
            for (int p = 0; p < kPlayersPerTeam; ++p, ++player) {
                // The first `Men` players of a team are men and the rest are women. PlayersOf
                // depends on these pool sizes, for example four men and four women for tennis.
                const bool man = p < FLayout.Men;
                TXMLNode* pn = x.AddPlayer(FT, player);
                x.AddStringItem(pn, QStringLiteral("MemberID"),
                                QStringLiteral("%1").arg(40000 + player * 13));
                // Names come from the player ID rather than the generator, so they do not use up
                // any random draws. For example, player 1 gets kLast[11] and kMen[7].
                x.AddStringItem(pn, QStringLiteral("Lastname"),
                                Str(kLast[(player * 11) % std::size(kLast)]));
                x.AddStringItem(pn, QStringLiteral("Firstname"),
                                man ? Str(kMen[(player * 7) % std::size(kMen)])
                                    : Str(kWomen[(player * 5) % std::size(kWomen)]));
                x.AddIntegerItem(pn, QStringLiteral("GenderID"), man ? 1 : 2);
                // Every fifth player takes the country of the city three teams on. For example,
                // player 5 (team index 0) gets kCities[3].Country.
                x.AddStringItem(pn, QStringLiteral("Country"),
                                player % 5 == 0 ? Str(kCities[(index + 3) % 12].Country)
                                                : Str(city.Country));
                x.AddIntegerItem(pn, QStringLiteral("BackNr"), p + 1);
                (man ? team.Men : team.Women).push_back(player);
            }
            FTeams[size_t(d)].push_back(std::move(team));
        }
    for (const auto& division : FTeams)
        for (const TTeam& team : division) {
            int order = 1;
            // Men are listed before women, so PlayerOrder 1 and the captain role go to the team's
            // first man.
            for (const auto* list : {&team.Men, &team.Women})
                for (int id : *list) {
                    TXMLNode* n = x.AddTeamPlayer(FT, team.ID, id);
                    // The first player captains the team.
                    x.AddIntegerItem(n, QStringLiteral("Role"), order == 1 ? 1 : 0);
                    x.AddIntegerItem(n, QStringLiteral("PlayerOrder"), order++);
                }
            // Team IDs 1–6 are division 1, so the amounts repeat each event's Fee. The payer is
            // the first man.
            TXMLNode* pay = x.AddPayment(FT, team.ID, team.ID <= kTeamsPerDivision ? 180.0 : 150.0);
            x.AddIntegerItem(pay, QStringLiteral("PlayerID"), team.Men.front());
            // Payment dates fall 39 to 28 days before `today`, one day later per team ID.
            x.AddDateTimeItem(pay, QStringLiteral("PaymentDate"), FToday - 40 + team.ID);
            x.AddIntegerItem(pay, QStringLiteral("PaymentType"), 1);
            x.AddStringItem(pay, QStringLiteral("Code"), QStringLiteral("FEE-%1").arg(team.ID));
        }
    for (int d = 0; d < kDivisions; ++d)
        for (const TTeam& team : FTeams[size_t(d)]) {
            // EntryID equals the team ID, and the event and stage IDs are both the division
            // number.
            x.AddEntry(FT, team.EntryID, d + 1, team.ID);
            x.AddStageEntry(FT, team.EntryID, d + 1, team.EntryID);
        }
}

void TBuilder::Division(int division) {
    TRZMCXml& x = *FX;
    const int drawId = division + 1;
    // One record per draw position carries that position's entry, with the value `pos * 1000`.
    // Ties later point back to it through From1 and From2.
    for (int pos = 1; pos <= kTeamsPerDivision; ++pos) {
        TXMLNode* n = x.AddMatch(FT, FNextMatch++, drawId, pos * 1000);
        x.AddIntegerItem(n, QStringLiteral("EntryID"),
                         FTeams[size_t(division)][size_t(pos - 1)].EntryID);
        x.AddIntegerItem(n, QStringLiteral("DisplayOrder"), pos);
    }
    int matchNr = 1;
    // Each pair is stored lower position first, so `home` is always the smaller position. matchNr
    // runs 1–15 within each division.
    for (int round = 1; round <= kRounds; ++round)
        for (const auto& [a, b] : RoundPairs(kTeamsPerDivision, round - 1))
            TeamMatch(division, round, std::min(a, b), std::max(a, b), matchNr++);
}

std::pair<int, int> TBuilder::PlayersOf(const TTeam& t, const TRubberKind& k, int round,
                                        int slot) const {
    // Pairs and singles players rotate from round to round, within gender.
    auto pick = [&](const std::vector<int>& pool, int i) {
        // The offset by `round` rotates who plays each line. For example, in a four-man pool,
        // index 0 is man 2 in round 1 and man 3 in round 2.
        return pool[size_t((i + round) % int(pool.size()))];
    };
    const int n = k.MatchTypeNo - 1;
    switch (k.MatchType) {
    case 1:
        // Men's singles no. 1 and no. 2 take lines n + slot. Because the away side is also passed
        // round + 1, its players differ from the home side's on the same line.
        return {pick(t.Men, n + slot), 0};
    case 2:
        return {pick(t.Women, n), 0};
    case 3:
        // Doubles no. k takes men 2(k-1) and 2(k-1)+1 of the rotated pool. Mixed takes man 3 and
        // woman 2.
        return {pick(t.Men, 2 * n), pick(t.Men, 2 * n + 1)};
    case 4:
        return {pick(t.Women, 0), pick(t.Women, 1)};
    case 5:
        return {pick(t.Men, 3), pick(t.Women, 2)};
    default: {
        // Table tennis: three nominated players, A B C against X Y Z, then
        // A-Y and B-X (the away order shifts for rubbers 4 and 5).
        static const int home[] = {0, 1, 2, 0, 1};
        static const int away[] = {0, 1, 2, 1, 0};
        const int line = slot == 0 ? home[n % 5] : away[n % 5];
        std::vector<int> all = t.Men;
        all.insert(all.end(), t.Women.begin(), t.Women.end());
        return {pick(all, line), 0};
    }
    }
}

void TBuilder::Sets(TXMLNode* n, int winner, int formatId) {
    TRZMCXml& x = *FX;
    const int toWin = FSport == 3 ? 3 : 2;
    // The loser takes 0 to toWin-1 sets, so a tennis or badminton rubber runs 2–3 sets and a table
    // tennis rubber 3–5.
    const int lost = FRandom.Below(toWin); // sets the loser takes
    const int total = toWin + lost;
    std::vector<int> order;
    for (int i = 0; i < lost; ++i)
        order.push_back(3 - winner);
    // The winner's other sets are inserted at random among the loser's sets, and the final set is
    // appended for the winner. For example, toWin 2 and lost 1 gives W L W or L W W.
    for (int i = 0; i < toWin - 1; ++i)
        order.insert(order.begin() + FRandom.Below(int(order.size()) + 1), winner);
    order.push_back(winner); // the winner takes the last set
    for (int s = 0; s < total; ++s) {
        int hi = 0, lo = 0, tb = -1;
        // Only the third set when it is the last one, which means the sets stood 1–1. In tennis
        // format 2 it is played as a match tie-break to 10, with the loser on 0–8.
        const bool decider = s == total - 1 && s == 2;
        if (FSport == 0 && decider && formatId == 2) {
            hi = 10;
            lo = FRandom.Below(9);
        } else if (FSport == 0) {
            // One draw in six gives 7-5, one in six gives 7-6 with tie-break loser points 2–5, and
            // the rest give 6 against 0–4. `tb` stays -1 when there was no tie-break.
            const int kind = FRandom.Below(6);
            hi = kind == 0 ? 7 : kind == 1 ? 7 : 6;
            lo = kind == 0 ? 5 : kind == 1 ? 6 : FRandom.Below(5);
            if (kind == 1)
                tb = FRandom.Between(2, 5);
        } else {
            const int c = FSport == 3 ? 11 : 21;
            // One game in five goes to extra points (22-20 or 12-10). Otherwise the loser scores
            // c/3 to c-2, for example 7–19 when c is 21.
            if (FRandom.Below(5) == 0) {
                hi = c + 1;
                lo = c - 1;
            } else {
                hi = c;
                lo = FRandom.Between(c / 3, c - 2);
            }
        }
        // `order` names the side that won each set, so the high score goes to that side's column.
        const bool side1 = order[size_t(s)] == 1;
        x.AddSet(n, side1 ? hi : lo, side1 ? lo : hi, tb);
    }
}

void TBuilder::TeamMatch(int division, int round, int home, int away, int matchNr) {
    TRZMCXml& x = *FX;
    const TTeam& t1 = FTeams[size_t(division)][size_t(home - 1)];
    const TTeam& t2 = FTeams[size_t(division)][size_t(away - 1)];
    const int id = FNextMatch++;
    // Rounds 1 and 2 are match day 1, which is fully played. Ties on later days get no players or
    // results unless they are in play.
    const bool played = round <= 2;
    // The first tie of the first division on the second match day is on.
    const bool inPlay = round == 3 && division == 0 && matchNr == 7;
    // Rounds 1, 3 and 5 are set 10/24 of a day after their day's value, and rounds 2 and 4 at
    // 14/24.
    const TDateTime planned = Day(round) + ((round % 2 || round == 5) ? 10.0 : 14.0) / 24.0;
    const int venue = division + 1;
    // The first court of the division's venue: court 1 for division 0, court 5 for division 1.
    const int court = (division * kCourtsPerVenue) + 1;

    // Stores home*1000 + away, for example 2005 for positions 2 and 5. From1 and From2 below
    // repeat the 2000 and 5000 given to those positions in Division.
    TXMLNode* m = x.AddMatch(FT, id, division + 1, home * 1000 + away);
    x.AddIntegerItem(m, QStringLiteral("DisplayOrder"), matchNr);
    x.AddIntegerItem(m, QStringLiteral("MatchNr"), matchNr);
    x.AddIntegerItem(m, QStringLiteral("Round"), round);
    x.AddStringItem(m, QStringLiteral("RoundName"), QStringLiteral("Round %1").arg(round));
    // The last tie of each division is not yet given a time, so a new user
    // sees the "Not Scheduled" list at work too.
    const bool unscheduled = round == kRounds && matchNr == kRounds * (kTeamsPerDivision / 2);
    if (!unscheduled)
        x.AddDateTimeItem(m, QStringLiteral("PlannedTime"), planned);
    x.AddIntegerItem(m, QStringLiteral("LocationID"), venue);
    if (inPlay) {
        x.AddIntegerItem(m, QStringLiteral("CourtID"), court);
        x.AddIntegerItem(m, QStringLiteral("Status"), 1);
        x.AddDateTimeItem(m, QStringLiteral("StartTime"), planned);
    }

    int won1 = 0, won2 = 0, order = 0;
    for (const TRubberKind& k : FLayout.Rubbers) {
        ++order;
        const int rid = FNextRubber++;
        const int format = FSport == 0 && k.Doubles ? 2 : 1;
        TXMLNode* r = x.AddPlayerMatch(FT, rid, id, k.MatchType, k.MatchTypeNo);
        const auto [a1, a2] = PlayersOf(t1, k, round, 0);
        // The away side is given round + 1, so its rotation is one step ahead of the home side's.
        const auto [b1, b2] = PlayersOf(t2, k, round + 1, 1);
        if (played || inPlay) {
            x.AddIntegerItem(r, QStringLiteral("Team1Player1ID"), a1);
            x.AddIntegerItem(r, QStringLiteral("Team1Player2ID"), a2, 0);
            x.AddIntegerItem(r, QStringLiteral("Team2Player1ID"), b1);
            x.AddIntegerItem(r, QStringLiteral("Team2Player2ID"), b2, 0);
        }
        x.AddIntegerItem(r, QStringLiteral("MatchOrder"), order);
        // In the live tie, rubbers 1–3 are finished and rubber 4 is on court. Any later rubbers
        // get neither players' results nor a court.
        const bool done = played || (inPlay && order <= 3);
        const bool current = inPlay && order == 4;
        if (done) {
            // Every rubber draw happens in a fixed order (winner, duration, official, sets).
            // Changing that order shifts every later score in the league.
            const int winner = 1 + FRandom.Below(2);
            (winner == 1 ? won1 : won2)++;
            x.AddIntegerItem(r, QStringLiteral("Winner"), winner);
            x.AddIntegerItem(r, QStringLiteral("Duration"), FRandom.Between(25, 75));
            x.AddDateTimeItem(r, QStringLiteral("StartTime"), planned + (order - 1) / 48.0);
            // About one finished rubber in four gets an official, chosen from IDs 1–4.
            if (FRandom.Below(4) == 0)
                x.AddIntegerItem(r, QStringLiteral("Official1ID"), 1 + FRandom.Below(4));
            Sets(r, winner, format);
        } else if (current && !FCourtTaken) {
            // The live rubber gets a fixed score of 4-3 in tennis or 9-7 otherwise. The court
            // record is tagged with the rubber's ID.
            FCourtTaken = true;
            x.AddIntegerItem(r, QStringLiteral("CourtID"), court);
            x.AddDateTimeItem(r, QStringLiteral("StartTime"), planned + 1.0 / 24.0);
            x.AddIntegerItem(r, QStringLiteral("Official1ID"), 1);
            x.AddSet(r, FSport == 0 ? 4 : 9, FSport == 0 ? 3 : 7, -1);
            // Read in the second pass over "Courts".
            TXMLNode* courts = x.GetGroup(FT, u"Courts");
            // Court IDs were added in order from 1, so item `court - 1` is that court's node.
            x.AddIntegerItem(courts->Nodes().Items(court - 1), QStringLiteral("SubMatchID"), rid);
        }
    }
    if (played) {
        // A tie with equal rubbers won, which is possible with tennis's six or badminton's eight
        // rubbers, gets winner 3.
        x.AddIntegerItem(m, QStringLiteral("Winner"), won1 > won2 ? 1 : won2 > won1 ? 2 : 3);
        x.AddIntegerItem(m, QStringLiteral("Status"), 2);
        x.AddBooleanItem(m, QStringLiteral("ScoreSheetPrinted"), true);
        x.AddBooleanItem(m, QStringLiteral("MatchFormPrinted"), true);
        x.AddIntegerItem(m, QStringLiteral("Duration"), FRandom.Between(150, 240));
        x.AddDateTimeItem(m, QStringLiteral("StartTime"), planned);
        // The tie's set stores the rubber tally, for example 4-2. For the live tie this covers
        // only its three finished rubbers.
        x.AddSet(m, won1, won2, -1);
    } else if (inPlay) {
        x.AddSet(m, won1, won2, -1);
    }
    x.AddIntegerItem(m, QStringLiteral("From1"), home * 1000);
    x.AddIntegerItem(m, QStringLiteral("From2"), away * 1000);
}

} // namespace

// Sport 2 uses the default badminton layout in SportLayout. The layout's point of difference in
// Settings is ID 1301.
bool IsSupportedSport(int sport) {
    return sport == 0 || sport == 2 || sport == 3;
}

std::unique_ptr<TRZMCXml> Build(int sport, TDateTime today) {
    return TBuilder(sport, today).Build();
}

bool Populate(TPlannerStore& store, int sport, TDateTime today) {
    // A non-empty store is left unchanged and no league is built.
    if (!store.IsEmpty())
        return false;
    store.Import(*Build(sport, today));
    return true;
}

} // namespace DemoLeague
