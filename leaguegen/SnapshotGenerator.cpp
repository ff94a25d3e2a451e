/*
 * Builds the league snapshot reply in three sizes as one TRZMCXml document, and reports each
 * size's shape and serialized bytes. TSnapshotBuilder writes every entity group under one
 * tournament node in a fixed order: settings, match days, scoring formats, venues with courts and
 * officials, leagues, events, stages and draws, then teams with players, payments, entries and
 * links, then one draw at a time with its position nodes and team matches, and last the courts'
 * current rubbers. A single TBenchRandom with a fixed seed makes every random choice, so the
 * output depends on that order of calls as much as on the seed. The builder also records court
 * slots, team rosters and ID counters, which later steps read back.
 */
#include "SnapshotGenerator.h"

#include "BenchRandom.h"

#include "core/DateTime.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using TRandom = TBenchRandom;

// The fixed seed of the one random sequence; every build starts here, so a size always yields the
// same bytes.
constexpr std::uint64_t kFirstState = 0x4F7256616E65ull;
constexpr int kTeamsPerDraw = 8;
constexpr int kDrawsPerEvent = 4;
constexpr int kCourtsPerLocation = 6;
constexpr int kMenPerTeam = 6;
constexpr int kWomenPerTeam = 4;
// 14 match days: each of the 8 teams meets the other 7 once at home and once away.
constexpr int kRounds = 2 * (kTeamsPerDraw - 1); // home and away
// 8 × 7 = 56 team matches per draw, which is also 14 rounds of 4 pairs.
constexpr int kMatchesPerDraw = kTeamsPerDraw * (kTeamsPerDraw - 1);

// Match types of the eight rubbers of a team match, in play order.
struct TRubberKind {
    int MatchType;
    int MatchTypeNo;
};
// Types 1 and 2 are singles and 3 to 5 doubles (Rubber tests MatchType >= 3); type 5 is the mixed
// one that takes a man and a woman.
constexpr TRubberKind kRubbers[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {5, 2}};
constexpr int kRubbersPerMatch = int(std::size(kRubbers));

// Names and texts from clubs all over the map, so the document carries
// two- and three-byte UTF-8 and every character that needs escaping.
const char16_t* const kLastNames[] = {
    u"Müller",   u"Schröder",   u"Kowalski",  u"Łukasiewicz", u"Nørgaard", u"Øre",
    u"Popescu",  u"Ştefănescu", u"Dvořák",    u"García",      u"Sørensen", u"O'Brien",
    u"Nakamura", u"日本",       u"山田",      u"Çelik",       u"Jansen",   u"Smith",
    u"Ångström", u"Żurawski",   u"Novák",     u"Lefèvre",     u"Björk",    u"Weiß",
    u"Brandt",   u"Fischer",    u"Kuznetsov", u"Lindqvist",   u"Moreau",   u"Van der Berg"};
const char16_t* const kMenFirst[] = {u"Łukasz", u"Ştefan",   u"Jürgen", u"Søren",  u"José",
                                     u"Håkon",  u"Jean-Luc", u"Tomáš",  u"Ólafur", u"太郎",
                                     u"Mehmet", u"Piotr",    u"Lars",   u"Max",    u"Thomas",
                                     u"Jonas",  u"Mikkel",   u"Radu",   u"Kenji",  u"Felix"};
const char16_t* const kWomenFirst[] = {u"Zoë",    u"Małgorzata", u"Ingrid", u"Chloé", u"Ana",
                                       u"Sigrún", u"Éva",        u"花子",   u"Ioana", u"Kateřina",
                                       u"Lea",    u"Maja",       u"Sofie",  u"Anna",  u"Yuki",
                                       u"Marta",  u"Clara",      u"Astrid", u"Elena", u"Nora"};
const char16_t* const kClubPrefixes[] = {u"TC", u"TV", u"SV",     u"LTC",
                                         u"TK", u"RC", u"Tennis", u"Klub Tenisowy"};
const char16_t* const kPlaces[] = {u"Köln",   u"Łódź",  u"Øresund",          u"Braşov", u"Malmö",
                                   u"Zürich", u"Århus", u"Kraków",           u"Plzeň",  u"Tōkyō",
                                   u"日本橋", u"Cluj",  u"Düsseldorf",       u"Gdańsk", u"Bergen",
                                   u"Nîmes",  u"Győr",  u"České Budějovice", u"Iaşi",   u"Münster"};
// A few clubs whose names need every escape the writer knows.
const char16_t* const kOddClubs[] = {u"Grün & Weiß", u"L'Étoile", u"\"Die Füchse\"", u"Smash <U18>",
                                     u"Ace > Fault & Co"};
const char16_t* const kRoman[] = {u"I", u"II", u"III", u"IV"};
const char16_t* const kCountries[] = {u"GER", u"POL", u"DEN", u"ROU", u"JPN",
                                      u"NOR", u"FRA", u"CZE", u"SWE", u"NED"};
const char16_t* const kEventKinds[] = {u"Mixed", u"Mixed 30+", u"Jugend U18", u"Mixed 50+"};
const char16_t* const kLevels[] = {u"Oberliga", u"Verbandsliga", u"Bezirksliga", u"Kreisliga",
                                   u"Kreisklasse"};
const char16_t* const kNotes[] = {u"Court 3 & 4 wet — moved <indoors>",
                                  u"Captain's note: \"Øre\" arrives late",
                                  u"Balls: Dunlop > Head; spare tubes at the desk",
                                  u"Spielbericht unterschrieben (Müller/Ştefan)",
                                  u"日本 team bus delayed 30'",
                                  u"Livestream 🎾 from court 1"};

// Reads the char16_t literal up to its terminating zero; every table below is made of such
// literals.
QString Str(const char16_t* s) {
    return QString::fromUtf16(s);
}

// The circle method: round r of a single round robin over n teams (n even);
// positions are 1-based, the first of each pair plays at home.
std::vector<std::pair<int, int>> RoundPairs(int n, int r) {
    // Example with n = 8 (m = 7): round 0 gives (1,8), (2,7), (3,6), (4,5); round 1 gives (8,2),
    // (3,1), (4,7), (5,6). Team n stays fixed and swaps home and away with the parity of r, while
    // the other seven rotate.
    std::vector<std::pair<int, int>> pairs;
    const int m = n - 1;
    // Team n is at home in odd rounds and away in even ones, which keeps its home games balanced.
    pairs.emplace_back(r % 2 ? n : r + 1, r % 2 ? r + 1 : n);
    for (int k = 1; k < n / 2; ++k)
        pairs.emplace_back((r + k) % m + 1, (r - k + m) % m + 1);
    return pairs;
}

// Writes one whole snapshot into a document. It is meant to be built once and have Build called
// once: Build sets FXml and FT, and the counters and vectors only ever grow.
class TSnapshotBuilder {
public:
    explicit TSnapshotBuilder(TSnapshotSize size)
        : FShape(SnapshotShape(size)), FRandom(kFirstState) {}

    std::unique_ptr<TRZMCXml> Build();

private:
    struct TTeam {
        int ID;
        // Equal to ID; stored apart because entries, stage entries and position nodes refer to the
        // entry rather than the team.
        int EntryID;
        // 0-based venue index, used to index FCourts; the document gets Location + 1.
        int Location;
        std::vector<int> Men, Women;
    };
    struct TCourtSlot {
        int ID;
        // The court's node, kept so that CurrentRubbers can append SubMatchID once every rubber
        // has been written.
        TXMLNode* Node;
        // 0 means that no rubber is under way on this court; TeamMatch sets it, and FreeCourt
        // reads it.
        int SubMatchID = 0;
    };

    void Settings();
    void Days();
    void ScoringFormats();
    void Venues();
    void Structure();
    void Teams();
    void Draw(int drawIndex);
    void TeamMatch(int drawId, int round, int home, int away, const TTeam& t1, const TTeam& t2,
                   bool inPlay);
    // Writes the rubber and returns the winner (1 or 2, 0 while it is played).
    int Rubber(int matchId, int order, const TTeam& t1, const TTeam& t2, TDateTime start,
               int courtId, bool inPlay);
    void TennisSets(TXMLNode* rubber, int winner, bool inPlay);
    void CurrentRubbers();

    // Match days are a week apart: round 1 falls on the season start and round 3 fourteen days
    // later.
    TDateTime RoundDay(int round) const { return FSeasonStart + 7.0 * (round - 1); }
    // Needs Venues to have filled FOfficials; it draws one random number.
    int AnyOfficial() { return FOfficials[size_t(FRandom.Below(int(FOfficials.size())))]; }
    TCourtSlot& PickCourt(int location) {
        // Any court of the venue, busy or not. Slots are laid out venue by venue, six to a venue,
        // so venue 2 owns indices 12 to 17.
        return FCourts[size_t(location * kCourtsPerLocation + FRandom.Below(kCourtsPerLocation))];
    }
    // A court of the venue without a current rubber, or nullptr.
    TCourtSlot* FreeCourt(int location) {
        for (int c = 0; c < kCourtsPerLocation; ++c) {
            TCourtSlot& slot = FCourts[size_t(location * kCourtsPerLocation + c)];
            if (slot.SubMatchID == 0)
                return &slot;
        }
        return nullptr;
    }

    const TSnapshotShape FShape;
    TRandom FRandom;
    // Not owned: it points into the document that Build returns to the caller.
    TRZMCXml* FXml = nullptr;
    // The Tournament group under Result; every Add call hangs its entity group here.
    TXMLNode* FT = nullptr;
    TDateTime FSeasonStart = DateTimeUtils::EncodeDate(2024, 4, 6);

    std::vector<TCourtSlot> FCourts;
    std::vector<int> FOfficials;
    std::vector<int> FEventIds, FStageIds, FDrawIds;
    std::vector<TTeam> FTeams;
    int FNextPlayer = 1;
    // Shared by position nodes and team matches, so draw 0 takes IDs 1–8 for positions and 9–64
    // for matches, and draw 1 starts at 65.
    int FNextMatch = 1;
    int FNextRubber = 1;
    // Counts team matches across all draws; DisplayOrder derives the per-draw number from it.
    int FMatchNr = 1;
};

std::unique_ptr<TRZMCXml> TSnapshotBuilder::Build() {
    auto xml =
        std::make_unique<TRZMCXml>(QStringLiteral("REPLY"), QString(), SnapshotTournamentCode());
    FXml = xml.get();
    // The envelope asks the network stack for this machine's address; a fixed
    // one keeps the bytes the same everywhere.
    xml->ClientNode()->Nodes().Clear();
    xml->AddStringItem(xml->ClientNode(), QStringLiteral("IP"), QStringLiteral("192.0.2.17"));
    xml->AddActionResult(QStringLiteral("SENDTOURNAMENTINFO"), 1);
    TXMLNode* result = xml->AddGroup(xml->XmlRoot(), QStringLiteral("Result"));
    FT = xml->AddGroup(result, QStringLiteral("Tournament"));

    // The order matters twice over: Teams needs the IDs from Structure and Venues, Draw needs the
    // teams and courts, and CurrentRubbers must come after every draw has set its courts'
    // SubMatchID. Reordering the steps also shifts the random sequence for everything after them.
    Settings();
    Days();
    ScoringFormats();
    Venues();
    Structure();
    Teams();
    for (int d = 0; d < FShape.Draws; ++d)
        Draw(d);
    CurrentRubbers();
    return xml;
}

void TSnapshotBuilder::Settings() {
    TRZMCXml& x = *FXml;
    x.AddSetting(FT, 1000, SnapshotTournamentCode());
    x.AddSetting(FT, 1001, QStringLiteral("Mannschaftsmeisterschaften 2024 – Bezirk Süd-Øst"));
    x.AddSetting(FT, 1002, 3);
    x.AddSetting(FT, 1003, 0);
    x.AddSetting(FT, 1004, 0);
    x.AddSetting(FT, 1005, 1);
    x.AddSetting(FT, 1006, 0);
    x.AddSetting(FT, 1007, QStringLiteral("Tennisverband Süd & Łódź e.V."));
    x.AddSetting(FT, 1008, QStringLiteral("https://example.org/verband"));
    x.AddSetting(FT, 1091, QStringLiteral("https://example.org/liga?saison=2024&bezirk=süd"));
    x.AddSetting(FT, 1092, QStringLiteral("Köln"));
    x.AddSetting(FT, 1093, QStringLiteral("GER"));
    // No builder writes a date-valued setting: the item goes in by hand.
    TXMLNode* weekOf = x.AddGroup(x.GetGroup(FT, u"Settings"), QStringLiteral("Setting"));
    x.AddIntegerItem(weekOf, QStringLiteral("ID"), 1094);
    x.AddDateTimeItem(weekOf, QStringLiteral("Value"), FSeasonStart);
    x.AddSetting(FT, 1101, 1);
    x.AddSetting(FT, 1102, QStringLiteral("1,2,4,3,5"));
    x.AddSetting(FT, 1103, false);
    x.AddSetting(FT, 1104, 0);
    const std::pair<int, int> points[] = {
        {1111, 2}, {1112, 0}, {1113, 1}, {1114, 1}, {1115, 0}, {1116, 0}, {1121, 1},
        {1122, 1}, {1123, 1}, {1131, 0}, {1132, 0}, {1133, 0}, {1141, 0}, {1161, 0},
        {1162, 0}, {1163, 0}, {1164, 0}, {1165, 0}, {1166, 0}, {1167, 0}, {1301, 2}};
    for (const auto& [id, value] : points)
        x.AddSetting(FT, id, value);
    // Added after the known IDs, so the loader meets an unknown setting it must skip as well.
    x.AddSetting(FT, 1999, 0.25); // unknown to the desk: skipped by the loader
}

void TSnapshotBuilder::Days() {
    for (int r = 1; r <= kRounds; ++r)
        FXml->AddTournamentDay(FT, r, RoundDay(r));
}

void TSnapshotBuilder::ScoringFormats() {
    TRZMCXml& x = *FXml;
    x.AddScoringFormat(FT, 1, QStringLiteral("Best of 3 sets"), 3, 0, 0, 6, true);
    x.AddScoringFormat(FT, 2, QStringLiteral("2 sets + match tie-break"), 3, 0, 101, 6, false);
    x.AddScoringFormat(FT, 3, QStringLiteral("Fast4 (Jugend)"), 3, 109, 101, 4, false);
    x.AddLeagueScoringFormat(FT, 1, QStringLiteral("Standard"), true);
    x.AddLeagueScoringFormat(FT, 2, QStringLiteral("Doppel mit Match-Tiebreak"), false);
    x.AddLeagueScoringFormat(FT, 3, QStringLiteral("Jugend"), false);
    int id = 1;
    // Fifteen items with IDs (lsf − 1) × 5 + type. League format 3 uses scoring format 3
    // throughout, league format 2 uses format 2 for the doubles types 3–5, and every other pair
    // uses format 1.
    for (int lsf = 1; lsf <= 3; ++lsf)
        for (int type = 1; type <= 5; ++type) {
            const int format = lsf == 3 ? 3 : (lsf == 2 && type >= 3 ? 2 : 1);
            x.AddLeagueScoringFormatItem(FT, id++, lsf, type, format);
        }
}

void TSnapshotBuilder::Venues() {
    TRZMCXml& x = *FXml;
    int courtId = 1;
    for (int l = 0; l < FShape.Locations; ++l) {
        const int locationId = l + 1;
        // Place names repeat after 20 venues, so from venue 20 on the index is appended, e.g.
        // venue 25 becomes kPlaces[5] plus " 25", which keeps the names unique.
        x.AddLocation(
            FT, locationId,
            QStringLiteral("Tennisanlage ") + Str(kPlaces[l % std::size(kPlaces)]) +
                (l >= int(std::size(kPlaces)) ? QStringLiteral(" %1").arg(l) : QString()));
        for (int c = 1; c <= kCourtsPerLocation; ++c) {
            // Court IDs run on across venues, so venue l owns IDs l × 6 + 1 to l × 6 + 6, in step
            // with the FCourts layout.
            TXMLNode* court = x.AddCourt(FT, courtId,
                                         c <= 4 ? QStringLiteral("Platz %1").arg(c)
                                                : QStringLiteral("Halle %1").arg(c - 4));
            x.AddIntegerItem(court, QStringLiteral("LocationID"), locationId);
            FCourts.push_back({courtId++, court});
        }
    }
    // Three officials per venue; the even and odd IDs alternate between the men's and women's
    // first names.
    const int officials = 3 * FShape.Locations;
    for (int o = 1; o <= officials; ++o) {
        TXMLNode* n = x.AddOfficial(FT, o, Str(FRandom.Pick(kLastNames)));
        x.AddStringItem(n, QStringLiteral("FirstName"),
                        Str(o % 2 ? FRandom.Pick(kMenFirst) : FRandom.Pick(kWomenFirst)));
        x.AddStringItem(n, QStringLiteral("Country"), Str(FRandom.Pick(kCountries)));
        FOfficials.push_back(o);
    }
}

void TSnapshotBuilder::Structure() {
    TRZMCXml& x = *FXml;
    // Eight events per league, rounded up: 9 events (Medium) give 2 leagues, and event 8 goes to
    // league 2 through e / 8 + 1.
    const int leagues = (FShape.Events + 7) / 8;
    for (int l = 1; l <= leagues; ++l)
        x.AddLeague(FT, l, QStringLiteral("Liga Süd %1 – Sommer 2024").arg(l));
    for (int e = 0; e < FShape.Events; ++e) {
        const int eventId = e + 1;
        // Kind and level repeat every 20 events, and the suffix e / 20 + 1 then tells them apart:
        // e = 1 is "Mixed 30+ Oberliga 1" and e = 21 is "Mixed 30+ Oberliga 2".
        const QString name = Str(kEventKinds[e % std::size(kEventKinds)]) + u' ' +
                             Str(kLevels[(e / std::size(kEventKinds)) % std::size(kLevels)]) +
                             QStringLiteral(" %1").arg(e / 20 + 1);
        TXMLNode* ev = x.AddEvent(FT, eventId, name);
        x.AddIntegerItem(ev, QStringLiteral("GameTypeID"), 3);
        x.AddIntegerItem(ev, QStringLiteral("GenderID"), 6);
        x.AddFloatItem(ev, QStringLiteral("Fee"), 120.5 + 10 * (e % 4));
        x.AddIntegerItem(ev, QStringLiteral("LeagueID"), e / 8 + 1);
        // e % 4 == 2 is the same index that picks "Jugend U18" as the kind, so youth events get
        // the youth league scoring format 3.
        x.AddIntegerItem(ev, QStringLiteral("LeagueScoringFormatID"), e % 4 == 2 ? 3 : 1);
        x.AddIntegerItem(ev, QStringLiteral("LeaguePlayFormat"), 1);
        FEventIds.push_back(eventId);

        // One stage per event, with the event's ID as its ID; FStageIds therefore mirrors
        // FEventIds.
        TXMLNode* st = x.AddStage(FT, eventId, QStringLiteral("Hauptrunde"), eventId, 2, 1);
        x.AddIntegerItem(st, QStringLiteral("ScoringFormat"), 1);
        x.AddIntegerItem(st, QStringLiteral("ScoringFormatCons"), 0);
        FStageIds.push_back(eventId);
    }
    for (int d = 0; d < FShape.Draws; ++d) {
        const int drawId = d + 1;
        // Four consecutive draws share an event; they are lettered A to D through d % 4.
        const int e = d / kDrawsPerEvent;
        TXMLNode* dr = x.AddDraw(FT, drawId, FEventIds[size_t(e)],
                                 QStringLiteral("Gruppe %1").arg(QChar(u'A' + d % kDrawsPerEvent)));
        // A double round robin: both legs sit in the first half of the grid
        // (home row, away column), where every cell is a real match. In a
        // single round robin (type 2) the second leg's cells would be the
        // mirror cells and count as no match at all.
        x.AddIntegerItem(dr, QStringLiteral("DrawTypeID"), 8);
        x.AddIntegerItem(dr, QStringLiteral("DrawSize"), kTeamsPerDraw);
        x.AddIntegerItem(dr, QStringLiteral("DrawEndSize"), 0);
        x.AddIntegerItem(dr, QStringLiteral("StageID"), FStageIds[size_t(e)]);
        x.AddIntegerItem(dr, QStringLiteral("ConsolationTypeID"), 0);
        x.AddIntegerItem(dr, QStringLiteral("LastFeedInRound"), 0);
        x.AddIntegerItem(dr, QStringLiteral("PlayOffSize"), 0);
        x.AddIntegerItem(dr, QStringLiteral("Position"), d % kDrawsPerEvent + 1);
        x.AddIntegerItem(dr, QStringLiteral("ConsolationPlayOffSize"), 0);
        x.AddIntegerItem(dr, QStringLiteral("DisplayOrder"), d % kDrawsPerEvent + 1);
        x.AddIntegerItem(dr, QStringLiteral("LocationID"), 0);
        x.AddIntegerItem(dr, QStringLiteral("CourtID"), 0);
        FDrawIds.push_back(drawId);
    }
}

void TSnapshotBuilder::Teams() {
    TRZMCXml& x = *FXml;
    FTeams.resize(size_t(FShape.Teams));
    for (int t = 0; t < FShape.Teams; ++t) {
        TTeam& team = FTeams[size_t(t)];
        team.ID = t + 1;
        // Two teams per club; a club plays at one of the venues.
        const int club = t / 2;
        // Clubs are spread over the venues in turn; with 2 venues (Small), clubs 0, 2, 4 play at
        // venue 0.
        team.Location = club % FShape.Locations;
        QString clubName;
        // Clubs 5, 28, 51 and so on take the names with XML special characters, cycling through
        // the five of them.
        if (club % 23 == 5)
            clubName = Str(kOddClubs[size_t(club / 23) % std::size(kOddClubs)]);
        else
            clubName = Str(kClubPrefixes[size_t(club) % std::size(kClubPrefixes)]) + u' ' +
                       Str(kPlaces[size_t(club / 3) % std::size(kPlaces)]);
        // Club names from the tables repeat, so clubs from 60 on get a number: club 130 gets " 3".
        if (club >= 60)
            clubName += QStringLiteral(" %1").arg(club / 60 + 1);
        TXMLNode* n =
            x.AddTeam(FT, team.ID, clubName + u' ' + Str(kRoman[size_t(t % 2 + (club % 3 == 2))]));
        x.AddStringItem(n, QStringLiteral("MemberID"),
                        QStringLiteral("V%1-%2").arg(club, 5, 10, QChar(u'0')).arg(t % 2 + 1));
        x.AddStringItem(n, QStringLiteral("Country"),
                        Str(kCountries[size_t(club) % std::size(kCountries)]));
    }
    for (TTeam& team : FTeams) {
        // Ten players per team, six men first and then four women, numbered across the whole
        // league; BackNr is 1 to 10 within the team.
        for (int p = 0; p < kMenPerTeam + kWomenPerTeam; ++p) {
            const bool man = p < kMenPerTeam;
            const int id = FNextPlayer++;
            TXMLNode* n = x.AddPlayer(FT, id);
            x.AddStringItem(n, QStringLiteral("MemberID"),
                            QStringLiteral("%1").arg(10000000 + id * 7));
            x.AddStringItem(n, QStringLiteral("Lastname"), Str(FRandom.Pick(kLastNames)));
            x.AddStringItem(n, QStringLiteral("Firstname"),
                            Str(man ? FRandom.Pick(kMenFirst) : FRandom.Pick(kWomenFirst)));
            x.AddIntegerItem(n, QStringLiteral("GenderID"), man ? 1 : 2);
            x.AddStringItem(n, QStringLiteral("Country"), Str(FRandom.Pick(kCountries)));
            x.AddIntegerItem(n, QStringLiteral("BackNr"), p + 1);
            (man ? team.Men : team.Women).push_back(id);
        }
    }
    for (const TTeam& team : FTeams) {
        int order = 1;
        // Men come before women in the order, and the first player of each team gets Role 1.
        for (const auto* list : {&team.Men, &team.Women})
            for (int playerId : *list) {
                TXMLNode* n = x.AddTeamPlayer(FT, team.ID, playerId);
                x.AddIntegerItem(n, QStringLiteral("Role"), order == 1 ? 1 : 0);
                x.AddIntegerItem(n, QStringLiteral("PlayerOrder"), order++);
            }
    }
    for (int p = 0; p < FShape.Teams; ++p) {
        TXMLNode* n =
            x.AddPayment(FT, p + 1, 120.5 + 10 * ((p / kTeamsPerDraw / kDrawsPerEvent) % 4));
        // Always a man, since Men is filled with six players before this loop.
        x.AddIntegerItem(n, QStringLiteral("PlayerID"), FTeams[size_t(p)].Men.front());
        x.AddDateTimeItem(n, QStringLiteral("PaymentDate"), FSeasonStart - 30 + p % 20);
        x.AddIntegerItem(n, QStringLiteral("PaymentType"), 1 + p % 3);
        x.AddStringItem(n, QStringLiteral("Code"), QStringLiteral("RE-2024/%1").arg(p + 1));
    }
    for (int t = 0; t < FShape.Teams; ++t) {
        TTeam& team = FTeams[size_t(t)];
        team.EntryID = t + 1;
        // The same t / 8 / 4 that Draw uses (draw t / 8, event draw / 4), so each team enters the
        // event of its own group.
        const int eventId = FEventIds[size_t(t / kTeamsPerDraw / kDrawsPerEvent)];
        x.AddEntry(FT, team.EntryID, eventId, team.ID);
    }
    for (int t = 0; t < FShape.Teams; ++t) {
        const int stageId = FStageIds[size_t(t / kTeamsPerDraw / kDrawsPerEvent)];
        TXMLNode* n = x.AddStageEntry(FT, t + 1, stageId, FTeams[size_t(t)].EntryID);
        x.AddIntegerItem(n, QStringLiteral("Seed1"),
                         t % kTeamsPerDraw < 2 ? t % kTeamsPerDraw + 1 : 0);
        x.AddIntegerItem(n, QStringLiteral("Seed2"), 0);
        x.AddIntegerItem(n, QStringLiteral("SeedTB"), 0);
        x.AddIntegerItem(n, QStringLiteral("Status"), 0);
    }
    // The top two of every group qualify onwards; see the position nodes.
    int linkId = 1;
    // Two links per draw, IDs d × 2 + place, which Draw relies on when it refers to a group of the
    // previous event.
    for (int d = 0; d < FShape.Draws; ++d)
        for (int place = 1; place <= 2; ++place)
            x.AddLink(
                FT, linkId++, FDrawIds[size_t(d)], place,
                QStringLiteral("%1. Gruppe %2").arg(place).arg(QChar(u'A' + d % kDrawsPerEvent)));
}

void TSnapshotBuilder::Draw(int drawIndex) {
    TRZMCXml& x = *FXml;
    const int drawId = FDrawIds[size_t(drawIndex)];
    // The draw's eight teams sit consecutively in FTeams, from drawIndex × 8 on.
    const TTeam* teams = &FTeams[size_t(drawIndex * kTeamsPerDraw)];

    // Position nodes: the team placed there and its final standing.
    std::array<int, kTeamsPerDraw> ranking;
    for (int i = 0; i < kTeamsPerDraw; ++i)
        ranking[size_t(i)] = i + 1;
    // Fisher–Yates shuffle, so each draw ends with a random permutation of the places 1 to 8.
    for (int i = kTeamsPerDraw - 1; i > 0; --i)
        std::swap(ranking[size_t(i)], ranking[size_t(FRandom.Below(i + 1))]);
    for (int pos = 1; pos <= kTeamsPerDraw; ++pos) {
        // Position nodes are matches with Position pos × 1000; team matches name them through
        // From1 and From2.
        TXMLNode* n = x.AddMatch(FT, FNextMatch++, drawId, pos * 1000);
        x.AddIntegerItem(n, QStringLiteral("EntryID"), teams[pos - 1].EntryID);
        // Positions 1 and 2 are filled through the links of the matching
        // group of the previous event.
        if (pos <= 2 && drawIndex >= kDrawsPerEvent)
            x.AddIntegerItem(n, QStringLiteral("LinkID"), (drawIndex - kDrawsPerEvent) * 2 + pos);
        x.AddIntegerItem(n, QStringLiteral("DisplayOrder"), pos);
        x.AddIntegerItem(n, QStringLiteral("Ranking"), ranking[size_t(pos - 1)]);
    }

    // Double round robin; the last match day is being played right now.
    for (int round = 1; round <= kRounds; ++round) {
        // Rounds 8–14 reuse the pairings of rounds 1–7 with home and away swapped, so every pair
        // meets once on each side.
        const int r = (round - 1) % (kTeamsPerDraw - 1);
        const bool second = round > kTeamsPerDraw - 1;
        for (const auto& [a, b] : RoundPairs(kTeamsPerDraw, r)) {
            const int home = second ? b : a;
            const int away = second ? a : b;
            TeamMatch(drawId, round, home, away, teams[home - 1], teams[away - 1],
                      round == kRounds);
        }
    }
}

void TSnapshotBuilder::TeamMatch(int drawId, int round, int home, int away, const TTeam& t1,
                                 const TTeam& t2, bool inPlay) {
    TRZMCXml& x = *FXml;
    const int id = FNextMatch++;
    // Odd home positions start at 10:00 and even ones at 14:00 on the match day.
    const TDateTime planned = RoundDay(round) + (home % 2 ? 10.0 : 14.0) / 24.0;
    // Matches run at a desk carry courts and start times; the others had
    // their results typed in afterwards. The rubber under way of a match in
    // play holds a court when one is free.
    const bool atDesk = inPlay || FRandom.Percent(40);
    // Only the match in play asks for a free court; when none is free its current rubber gets
    // court 0.
    TCourtSlot* playing = inPlay ? FreeCourt(t1.Location) : nullptr;
    const int courtId = inPlay   ? (playing ? playing->ID : 0)
                        : atDesk ? PickCourt(t1.Location).ID
                                 : 0;

    TXMLNode* m = x.AddMatch(FT, id, drawId, home * 1000 + away);
    // FMatchNr counts only team matches, 56 per draw, so this yields 1–56 again in every draw.
    x.AddIntegerItem(m, QStringLiteral("DisplayOrder"), (FMatchNr - 1) % kMatchesPerDraw + 1);
    x.AddIntegerItem(m, QStringLiteral("MatchNr"), FMatchNr++);
    x.AddIntegerItem(m, QStringLiteral("Round"), round);
    x.AddStringItem(m, QStringLiteral("RoundName"), QStringLiteral("%1. Spieltag").arg(round));
    x.AddDateTimeItem(m, QStringLiteral("PlannedTime"), planned);
    x.AddBooleanItem(m, QStringLiteral("ReverseHomeAway"), FRandom.Percent(3), false);
    x.AddIntegerItem(m, QStringLiteral("CourtID"), courtId, 0);
    x.AddIntegerItem(m, QStringLiteral("LocationID"), t1.Location + 1);

    // The rubbers decide the result, so they are played before the result
    // items are written; they land in their own entity group either way.
    int won1 = 0, won2 = 0;
    for (int r = 0; r < kRubbersPerMatch; ++r) {
        // Rubbers 0–3 start at the planned time and 4–7 two hours later, each with up to 19 random
        // minutes added; away from the desk the start is 0.
        const TDateTime start =
            atDesk ? planned + (r / 4) * 2.0 / 24.0 + FRandom.Below(20) / 1440.0 : 0;
        const bool current = inPlay && r == kRubbersPerMatch - 1;
        // Earlier rubbers of a match in play, like all rubbers at the desk, take any random court
        // of the home venue, which may already be marked busy.
        const int court = current ? courtId : atDesk ? PickCourt(t1.Location).ID : 0;
        const int winner = Rubber(id, r, t1, t2, start, court, current);
        if (current && playing)
            playing->SubMatchID = FNextRubber - 1; // the rubber just written
        won1 += winner == 1;
        won2 += winner == 2;
    }
    // With eight rubbers a 4–4 draw is possible and is written as 3; a match in play has no winner
    // yet.
    const int winner = inPlay ? 0 : won1 > won2 ? 1 : won2 > won1 ? 2 : 3;
    x.AddIntegerItem(m, QStringLiteral("Winner"), winner, 0);
    x.AddBooleanItem(m, QStringLiteral("ScoreSheetPrinted"), !inPlay && FRandom.Percent(80), false);
    x.AddIntegerItem(m, QStringLiteral("Official1ID"), FRandom.Percent(15) ? AnyOfficial() : 0, 0);
    x.AddIntegerItem(m, QStringLiteral("Official2ID"), FRandom.Percent(5) ? AnyOfficial() : 0, 0);
    x.AddIntegerItem(m, QStringLiteral("Duration"), inPlay ? 0 : FRandom.Between(240, 420), 0);
    x.AddIntegerItem(m, QStringLiteral("ScoreStatus"), !inPlay && FRandom.Percent(1) ? 14 : 0, 0);
    x.AddIntegerItem(m, QStringLiteral("Status"), inPlay ? 1 : 2, 0);
    if (FRandom.Percent(4)) {
        x.AddStringItem(m, QStringLiteral("Note"), Str(FRandom.Pick(kNotes)));
        x.AddDateTimeItem(m, QStringLiteral("NoteTimeStamp"), planned + 1.0 / 24.0);
    }
    x.AddIntegerItem(m, QStringLiteral("Highlight"), FRandom.Percent(5) ? 1 : 0, 0);
    x.AddDateTimeItem(m, QStringLiteral("StartTime"), planned + FRandom.Below(15) / 1440.0);
    // A few finished matches with penalties, a shoot-out and a printed form,
    // picked by ID so the random sequence (and the rest of the league)
    // stays as it was.
    if (!inPlay && id % 61 == 0) {
        x.AddIntegerItem(m, QStringLiteral("Team1PenaltyPoints"), 1 + id % 3);
        x.AddIntegerItem(m, QStringLiteral("Team2PenaltyPointsRubbers"), 2);
        x.AddIntegerItem(m, QStringLiteral("ShootOutWinner"), 1 + id % 2);
        x.AddBooleanItem(m, QStringLiteral("MatchFormPrinted"), true);
    }
    // The match's only set holds the rubbers won by each side, e.g. 5–3.
    x.AddSet(m, won1, won2, -1);
    // From1 and From2 name the position nodes of the two teams (pos × 1000), matching this match's
    // own home × 1000 + away.
    x.AddIntegerItem(m, QStringLiteral("From1"), home * 1000);
    x.AddIntegerItem(m, QStringLiteral("From2"), away * 1000);
}

int TSnapshotBuilder::Rubber(int matchId, int order, const TTeam& t1, const TTeam& t2,
                             TDateTime start, int courtId, bool inPlay) {
    TRZMCXml& x = *FXml;
    // order is 0 to 7, and TeamMatch passes exactly those values.
    const TRubberKind kind = kRubbers[order];
    const int id = FNextRubber++;
    // Distinct players of the wanted gender; mixed doubles take one of each.
    auto pick = [this](const TTeam& t, int type, int slot) {
        const bool man = type == 1 || type == 3 || (type == 5 && slot == 0);
        const std::vector<int>& pool = man ? t.Men : t.Women;
        // Slot 0 gets index 0 or 2 and slot 1 index 1 or 3, so partners in a doubles never repeat;
        // indices stay below 4, which fits both the six men and the four women.
        return pool[size_t((FRandom.Below(2) * 2 + slot) % int(pool.size()))];
    };
    const bool doubles = kind.MatchType >= 3;

    TXMLNode* n = x.AddPlayerMatch(FT, id, matchId, kind.MatchType, kind.MatchTypeNo);
    x.AddIntegerItem(n, QStringLiteral("Team1Player1ID"), pick(t1, kind.MatchType, 0));
    if (doubles)
        x.AddIntegerItem(n, QStringLiteral("Team1Player2ID"), pick(t1, kind.MatchType, 1));
    x.AddIntegerItem(n, QStringLiteral("Team2Player1ID"), pick(t2, kind.MatchType, 0));
    if (doubles)
        x.AddIntegerItem(n, QStringLiteral("Team2Player2ID"), pick(t2, kind.MatchType, 1));
    // The winner of a finished rubber is random, 1 or 2; TeamMatch counts these to decide the team
    // match.
    const int winner = inPlay ? 0 : 1 + FRandom.Below(2);
    x.AddIntegerItem(n, QStringLiteral("Winner"), winner, 0);
    x.AddIntegerItem(n, QStringLiteral("ScoreStatus"), !inPlay && FRandom.Percent(2) ? 2 : 0, 0);
    x.AddIntegerItem(n, QStringLiteral("Duration"), inPlay ? 0 : FRandom.Between(55, 170), 0);
    // New balls taken during the rubber.
    x.AddIntegerItem(n, QStringLiteral("Shuttles"), FRandom.Percent(20) ? FRandom.Between(1, 3) : 0,
                     0);
    x.AddIntegerItem(n, QStringLiteral("MatchOrder"), order + 1);
    x.AddBooleanItem(n, QStringLiteral("ScoreSheetPrinted"), !inPlay && FRandom.Percent(25), false);
    x.AddIntegerItem(n, QStringLiteral("CourtID"), courtId, 0);
    x.AddDateTimeItem(n, QStringLiteral("StartTime"), start);
    x.AddIntegerItem(n, QStringLiteral("Official1ID"), FRandom.Percent(10) ? AnyOfficial() : 0, 0);
    x.AddIntegerItem(n, QStringLiteral("Official2ID"), FRandom.Percent(3) ? AnyOfficial() : 0, 0);
    TennisSets(n, winner, inPlay);
    return winner;
}

void TSnapshotBuilder::TennisSets(TXMLNode* rubber, int winner, bool inPlay) {
    TRZMCXml& x = *FXml;
    // A set won by `side`: 6-x, 7-5, or 7-6 with the tie-break loser's points.
    auto set = [&](int side) {
        // 70% of sets are 6–0 to 6–4, 10% are 7–5 and 20% are 7–6, where tb carries the tie-break
        // loser's points, from 0 to 8.
        int w = 6, l = FRandom.Below(5), tb = -1;
        const int kind = FRandom.Below(10);
        if (kind == 0) {
            w = 7;
            l = 5;
        } else if (kind <= 2) {
            w = 7;
            l = 6;
            tb = FRandom.Between(0, 8);
        }
        x.AddSet(rubber, side == 1 ? w : l, side == 1 ? l : w, tb);
    };
    if (inPlay) {
        // One set each and the decider under way.
        const int first = 1 + FRandom.Below(2);
        set(first);
        set(3 - first);
        // The decider's games so far, each side between 0 and 4.
        x.AddSet(rubber, FRandom.Below(5), FRandom.Below(5), -1);
        return;
    }
    // 80% of finished rubbers are won in straight sets; the rest go to a match tie-break after one
    // set each.
    if (FRandom.Percent(80)) {
        set(winner);
        set(winner);
        return;
    }
    const int first = FRandom.Percent(50) ? winner : 3 - winner;
    set(first);
    set(3 - first);
    // The decider is a match tie-break to 10.
    const int lo = FRandom.Below(9);
    // lo is 0 to 8, so the winner's count comes out as 10 in every case; lo = 8 gives 10–8, a
    // two-point margin.
    const int hi = lo >= 8 ? lo + 2 : 10;
    x.AddSet(rubber, winner == 1 ? hi : lo, winner == 1 ? lo : hi, -1);
}

void TSnapshotBuilder::CurrentRubbers() {
    // Read by the loader in a second pass over "Courts", once every rubber exists.
    for (const TCourtSlot& c : FCourts)
        FXml->AddIntegerItem(c.Node, QStringLiteral("SubMatchID"), c.SubMatchID);
}

} // namespace

TSnapshotShape SnapshotShape(TSnapshotSize size) {
    TSnapshotShape s;
    // Every other figure follows from the number of draws: Small gives 1 event, 16 teams, 2
    // venues, 12 courts, 112 team matches and 896 rubbers; Medium gives 9 events, 288 teams, 18
    // venues and 2016 team matches.
    switch (size) {
    case TSnapshotSize::Small:
        s.Draws = 2;
        break;
    case TSnapshotSize::Medium:
        s.Draws = 36;
        break;
    case TSnapshotSize::Large:
        s.Draws = 179;
        break;
    }
    s.Events = (s.Draws + kDrawsPerEvent - 1) / kDrawsPerEvent;
    s.Teams = s.Draws * kTeamsPerDraw;
    // Sixteen teams (eight clubs) per venue, but at least two venues; for Small, 16 / 2 / 8 = 1 is
    // raised to 2.
    s.Locations = std::max(2, s.Teams / 2 / 8);
    s.Courts = s.Locations * kCourtsPerLocation;
    s.Players = s.Teams * (kMenPerTeam + kWomenPerTeam);
    s.TeamMatches = s.Draws * kMatchesPerDraw;
    s.PositionNodes = s.Teams;
    s.Rubbers = s.TeamMatches * kRubbersPerMatch;
    return s;
}

const char* SnapshotSizeName(TSnapshotSize size) {
    switch (size) {
    case TSnapshotSize::Small:
        return "Small";
    case TSnapshotSize::Medium:
        return "Medium";
    case TSnapshotSize::Large:
        return "Large";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

TSnapshotSize SnapshotSizeNamed(std::string_view name) {
    // Any name other than "Small" or "Medium", an unknown one included, yields Large.
    return name == "Small"    ? TSnapshotSize::Small
           : name == "Medium" ? TSnapshotSize::Medium
                              : TSnapshotSize::Large;
}

QString SnapshotTournamentCode() {
    return QStringLiteral("7C1E2A94-5B3D-4F60-9A8E-2D4C6B1F0E37");
}

std::unique_ptr<TRZMCXml> BuildSnapshot(TSnapshotSize size) {
    return TSnapshotBuilder(size).Build();
}

QByteArray SnapshotBytes(TSnapshotSize size) {
    // Builds a new document on each call and keeps none; the fixed seed makes repeated calls
    // return the same bytes.
    return BuildSnapshot(size)->SaveToBytes();
}
