#include "sync/SnapshotLoader.h"

#include "messaging/RZMCXml.h"
#include "model/Country.h"
#include "model/Tournament.h"

#include <QHash>
#include <QStringView>

#include <atomic>
#include <cmath>
#include <span>
#include <vector>

namespace {

std::atomic<int> gSetting1005{0};
std::atomic<int> gSetting1006{0};

// One pass over an element's children finds every wanted ITEM (the first of
// each name, names compared in any ASCII case) and its "Sets" group; looking
// each item up on its own would walk the children once per item.
class TItems {
public:
    TItems(std::span<const QStringView> names) : FNames(names), FSlots(names.size()) {}

    void Read(const TXMLNode* element) {
        std::fill(FSlots.begin(), FSlots.end(), nullptr);
        FSets = nullptr;
        for (const TXMLNode* child : element->Nodes()) {
            const TXMLAttribute* id = child->FindAttribute(u"ID");
            if (!id)
                continue;
            const QStringView name = id->Value();
            if (child->Name().compare(u"ITEM", Qt::CaseInsensitive) == 0) {
                for (size_t i = 0; i < FNames.size(); ++i) {
                    if (FNames[i].size() == name.size() &&
                        FNames[i].compare(name, Qt::CaseInsensitive) == 0) {
                        if (!FSlots[i])
                            FSlots[i] = child;
                        break;
                    }
                }
            } else if (!FSets && child->Name().compare(u"GROUP", Qt::CaseInsensitive) == 0 &&
                       name.compare(u"Sets", Qt::CaseInsensitive) == 0) {
                FSets = child;
            }
        }
    }

    const TXMLNode* operator[](int i) const { return FSlots[size_t(i)]; }
    int Int(int i) const { return TXMLNode::TextAsInteger(FSlots[size_t(i)], 0); }
    bool Bool(int i) const { return TXMLNode::TextAsBoolean(FSlots[size_t(i)], false); }
    QString Str(int i) const { return FSlots[size_t(i)] ? FSlots[size_t(i)]->Text() : QString(); }
    TDateTime Date(int i) const { return TXMLNode::SubNodeAsDateTime(FSlots[size_t(i)], true); }
    double Float(int i, const TFormatSettings& fs) const {
        return TXMLNode::TextAsFloat(FSlots[size_t(i)], fs);
    }
    const TXMLNode* Sets() const { return FSets; }

private:
    std::span<const QStringView> FNames;
    std::vector<const TXMLNode*> FSlots;
    const TXMLNode* FSets = nullptr;
};

class TLoader {
public:
    TLoader(TTournament& t, const TRZMCXml& x, const TSnapshotLoader::THooks& hooks)
        : T(t), X(x), H(hooks), FS(x.LocalFormatSettings()) {}

    void Run();

private:
    const TXMLNode* Group(QStringView name) const { return X.GetGroup(FTournament, name); }
    void Log(const QString& line) const {
        if (H.OnLog)
            H.OnLog(line);
    }
    // The first few cases of a kind are logged one by one, the rest counted.
    void Problem(const QString& kind, const QString& line);

    std::int64_t Money(double value, const QString& what);
    TCountry* Country(const QString& code);
    void Scores(const TXMLNode* sets, bool withTiebreak, TScore& score) const;

    void Settings();
    void ApplySport(int sport);
    void Days();
    void ScoringFormats();
    void LeagueScoringFormats();
    void LeagueScoringFormatItems();
    void Locations();
    void Courts();
    void Officials();
    void Leagues();
    void Events();
    void Stages();
    void Draws();
    void Teams();
    void Players();
    void TeamPlayers();
    void Payments();
    void Entries();
    void StageEntries();
    void Links();
    void Matches();
    void SubMatches();
    void Sources();
    void CourtSubMatches();
    bool ReachesMatch(const TMatch* from, const TMatch* target);

    TTournament& T;
    const TRZMCXml& X;
    const TSnapshotLoader::THooks& H;
    const TFormatSettings FS;
    const TXMLNode* FTournament = nullptr;
    QHash<QString, TCountry*> FCountries;
    QHash<QString, int> FProblems;
    std::vector<const TMatch*> FStack;
    QHash<const TMatch*, unsigned> FSeen;
    unsigned FStamp = 0;
};

constexpr int MaxLoggedPerKind = 10;

void TLoader::Problem(const QString& kind, const QString& line) {
    if (++FProblems[kind] <= MaxLoggedPerKind)
        Log(line);
}

std::int64_t TLoader::Money(double value, const QString& what) {
    const double scaled = std::round(value * 10000.0);
    // 2^63 itself is out of range: the bound is exclusive.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0) {
        Problem(QStringLiteral("money"),
                QStringLiteral("Snapshot: %1 is out of range and was read as 0").arg(what));
        return 0;
    }
    return std::int64_t(scaled);
}

TCountry* TLoader::Country(const QString& code) {
    // Players share a handful of countries; the table is searched once per code.
    auto it = FCountries.constFind(code);
    if (it != FCountries.cend())
        return *it;
    TCountry* c = T.Countries().FindKestroCode(code);
    FCountries.insert(code, c);
    return c;
}

void TLoader::Scores(const TXMLNode* sets, bool withTiebreak, TScore& score) const {
    score.Clear();
    if (!sets)
        return;
    static constexpr QStringView kNames[] = {u"T1", u"T2", u"TB"};
    TItems items(kNames);
    int setNr = 0;
    for (const TXMLNode* set : sets->Nodes()) {
        if (++setNr > TScore::MaxSets)
            break;
        items.Read(set);
        score.Set(setNr, TScore::Side1, items.Int(0));
        score.Set(setNr, TScore::Side2, items.Int(1));
        if (withTiebreak)
            score.Set(setNr, TScore::Tiebreak, TXMLNode::TextAsInteger(items[2], -1));
    }
}

// --- settings ---------------------------------------------------------------

void TLoader::ApplySport(int sport) {
    if (sport < 0 || sport > 16) {
        Problem(QStringLiteral("sport"),
                QStringLiteral("Snapshot: sport %1 is unknown; the sport stays %2")
                    .arg(sport)
                    .arg(T.Sport()));
        return;
    }
    switch (sport) {
    case 0:
    case 1:
    case 2:
    case 3: T.InitSport(sport, ttRacquetLeague); break;
    case 11: T.InitSport(sport, ttRacquet); break;
    default: {
        // No set-up of its own: only the code is taken, the rest stays.
        const QString rules = T.StandingRules();
        T.InitSport(sport, TTournamentType(T.TournamentType()));
        if (!rules.isEmpty())
            T.SetStandingRules(rules);
        break;
    }
    }
    if (H.OnSport)
        H.OnSport(sport);
}

void TLoader::Settings() {
    const TXMLNode* group = Group(u"Settings");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Value"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        const int id = s.Int(0);
        switch (id) {
        case 1000:
            if (H.OnTournamentCode)
                H.OnTournamentCode(s.Str(1));
            break;
        case 1001:
            T.TournamentInformation().SetTournamentName(s.Str(1));
            if (H.OnTournamentName)
                H.OnTournamentName();
            break;
        case 1002: T.SetTournamentType(s.Int(1)); break;
        case 1003: T.SetCheckInType(s.Int(1)); break;
        case 1004: ApplySport(s.Int(1)); break;
        case 1005: gSetting1005 = s.Int(1); break;
        case 1006: gSetting1006 = s.Int(1); break;
        case 1007:
            T.SetClubName(s.Str(1));
            if (H.OnClubName)
                H.OnClubName(T.ClubName());
            break;
        case 1008: T.SetWebsite(s.Str(1)); break;
        case 1091: T.SetTournamentWebsite(s.Str(1)); break;
        case 1092: T.SetCity(s.Str(1)); break;
        case 1093: T.SetCountry(s.Str(1)); break;
        case 1094: T.SetWeekOf(s.Date(1)); break;
        case 1101: T.SetPointsType(s.Int(1)); break;
        case 1102: T.SetStandingRules(s.Str(1)); break;
        case 1103: T.SetNoLoserPointsWalkover(s.Bool(1)); break;
        case 1104: T.SetSubPointsType(s.Int(1)); break;
        case 1111: T.SetPointsMatchWon(s.Int(1)); break;
        case 1112: T.SetPointsMatchLost(s.Int(1)); break;
        case 1113: T.SetPointsMatchDraw(s.Int(1)); break;
        case 1114: T.SetPointsSubMatchWon(s.Int(1)); break;
        case 1115: T.SetPointsSubMatchLost(s.Int(1)); break;
        case 1116: T.SetPointsSubMatchDraw(s.Int(1)); break;
        case 1121: T.SetPointsSetWon(1, s.Int(1)); break;
        case 1122: T.SetPointsSetWon(2, s.Int(1)); break;
        case 1123: T.SetPointsSetWon(3, s.Int(1)); break;
        case 1131: T.SetPointsSetLost(1, s.Int(1)); break;
        case 1132: T.SetPointsSetLost(2, s.Int(1)); break;
        case 1133: T.SetPointsSetLost(3, s.Int(1)); break;
        case 1141: T.SetPointsSetDraw(s.Int(1)); break;
        case 1161: T.SetBonusPointsWon(s.Int(1)); break;
        case 1162: T.SetBonusPointsDraw(s.Int(1)); break;
        case 1163: T.SetBonusPointsLost(s.Int(1)); break;
        case 1164: T.SetBonusPointsRubbersWon(s.Int(1)); break;
        case 1165: T.SetBonusPointsRubbersDraw(s.Int(1)); break;
        case 1166: T.SetBonusPointsRubbersLost(s.Int(1)); break;
        case 1167: T.SetShootoutBonus(s.Int(1)); break;
        case 1301: T.SetShowWomenFirst(s.Int(1)); break;
        default: break;
        }
    }
}

// --- entity groups in reference order ----------------------------------------

void TLoader::Days() {
    const TXMLNode* group = Group(u"Tournamentdays");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Date"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TTournamentDay* d = T.TournamentDays().Add();
        d->SetID(s.Int(0));
        d->SetDate(s.Date(1));
    }
}

void TLoader::ScoringFormats() {
    const TXMLNode* group = Group(u"ScoringFormats");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID",          u"Name",  u"NumSets",  u"SetType",
                                             u"LastSetType", u"Score", u"IsDefault"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TScoringFormat* f = T.ScoringFormats().Add();
        f->SetID(s.Int(0));
        f->SetName(s.Str(1));
        f->SetNumSets(s.Int(2));
        f->SetSetType(s.Int(3));
        f->SetLastSetType(s.Int(4));
        f->AssignScore(s.Int(5));
        f->SetIsDefault(s.Bool(6));
    }
}

void TLoader::LeagueScoringFormats() {
    const TXMLNode* group = Group(u"LeagueScoringFormats");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"IsDefault"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TLeagueScoringFormat* f = T.LeagueScoringFormats().Add();
        f->SetID(s.Int(0));
        f->SetName(s.Str(1));
        f->SetIsDefault(s.Bool(2));
    }
}

void TLoader::LeagueScoringFormatItems() {
    const TXMLNode* group = Group(u"LeagueScoringFormatItems");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"LeagueScoringFormatID", u"ScoringFormatID",
                                             u"MatchTypeID"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TLeagueScoringFormatItem* i = T.LeagueScoringFormatItems().Add();
        i->SetID(s.Int(0));
        i->SetLeagueScoringFormat(T.LeagueScoringFormats().ItemByID(s.Int(1)));
        i->SetScoringFormat(T.ScoringFormats().ItemByID(s.Int(2)));
        i->SetMatchType(s.Int(3));
    }
}

void TLoader::Locations() {
    const TXMLNode* group = Group(u"Locations");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Name"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TLocation* l = T.Locations().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
    }
}

void TLoader::Courts() {
    const TXMLNode* group = Group(u"Courts");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"LocationID"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TCourt* c = T.Courts().Add();
        c->SetID(s.Int(0));
        c->SetName(s.Str(1));
        c->SetLocation(T.Locations().ItemByID(s.Int(2)));
    }
}

void TLoader::Officials() {
    const TXMLNode* group = Group(u"Officials");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"FirstName", u"Country"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TOfficial* o = T.Officials().Add();
        o->SetID(s.Int(0));
        o->SetName(s.Str(1));
        o->SetFirstName(s.Str(2));
        o->SetCountry(Country(s.Str(3)));
    }
}

void TLoader::Leagues() {
    const TXMLNode* group = Group(u"Leagues");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Name"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TLeague* l = T.Leagues().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
    }
}

void TLoader::Events() {
    const TXMLNode* group = Group(u"Events");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID",       u"Name",
                                             u"GameTypeID", u"GenderID",
                                             u"Fee",      u"LeagueID",
                                             u"LeagueScoringFormatID", u"LeaguePlayFormat"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TEvent* e = T.Events().Add();
        e->SetID(s.Int(0));
        e->SetName(s.Str(1));
        e->SetEventType(s.Int(2));
        e->SetGender(s.Int(3));
        e->SetFee(Money(s.Float(4, FS), QStringLiteral("the fee of event %1").arg(e->ID())));
        e->SetLeague(T.Leagues().ItemByID(s.Int(5)));
        e->SetLeagueScoringFormat(T.LeagueScoringFormats().ItemByID(s.Int(6)));
        e->SetLeaguePlayFormat(s.Int(7));
    }
}

void TLoader::Stages() {
    const TXMLNode* group = Group(u"Stages");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID",           u"Name",          u"EventID",
                                             u"StageType",    u"DisplayOrder",  u"ScoringFormat",
                                             u"ScoringFormatCons"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TStage* st = T.Stages().Add();
        st->SetID(s.Int(0));
        st->SetName(s.Str(1));
        st->SetEvent(T.Events().ItemByID(s.Int(2)));
        st->SetStageType(s.Int(3));
        st->SetDisplayOrder(s.Int(4));
        st->SetScoringFormat(T.ScoringFormats().ItemByID(s.Int(5)));
        st->SetScoringFormatCons(T.ScoringFormats().ItemByID(s.Int(6)));
    }
}

void TLoader::Draws() {
    const TXMLNode* group = Group(u"Draws");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {
        u"ID",       u"Name",           u"EventID",         u"DrawTypeID",
        u"DrawSize", u"DrawEndSize",    u"StageID",         u"ConsolationTypeID",
        u"LastFeedInRound", u"PlayOffSize", u"Position",    u"ConsolationPlayOffSize",
        u"DisplayOrder",    u"LocationID",  u"CourtID"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TDraw* d = T.Draws().Add();
        d->SetID(s.Int(0));
        d->SetName(s.Str(1));
        d->SetEvent(T.Events().ItemByID(s.Int(2)));
        d->SetDrawType(s.Int(3));
        d->SetDrawSize(s.Int(4));
        d->SetDrawEndSize(s.Int(5));
        d->SetStage(T.Stages().ItemByID(s.Int(6)));
        d->SetConsolation(s.Int(7));
        d->SetLastFeedInRound(s.Int(8));
        d->SetPlayOffSize(s.Int(9));
        d->SetPosition(s.Int(10));
        d->SetConsolationPlayOffSize(s.Int(11));
        d->SetDisplayOrder(s.Int(12));
        d->SetLocation(T.Locations().ItemByID(s.Int(13)));
        d->SetCourt(T.Courts().ItemByID(s.Int(14)));
    }
}

void TLoader::Teams() {
    const TXMLNode* group = Group(u"Teams");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"MemberID", u"Name", u"Country"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TPlayer* p = T.Teams().Add();
        p->SetPlayerType(TPlayer::ptTeam);
        p->SetID(s.Int(0));
        p->SetMemberID(s.Str(1));
        p->SetName(s.Str(2));
        p->SetCountry(Country(s.Str(3)));
    }
}

void TLoader::Players() {
    const TXMLNode* group = Group(u"Players");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID",       u"MemberID", u"Lastname", u"Firstname",
                                             u"GenderID", u"Country",  u"BackNr"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TPlayer* p = T.Players().Add();
        p->SetPlayerType(TPlayer::ptPlayer);
        p->SetID(s.Int(0));
        p->SetMemberID(s.Str(1));
        p->SetName(s.Str(2));
        p->SetFirstName(s.Str(3));
        p->SetGender(s.Int(4));
        p->SetCountry(Country(s.Str(5)));
        p->SetBackNr(s.Int(6));
    }
}

void TLoader::TeamPlayers() {
    const TXMLNode* group = Group(u"TeamPlayers");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"PlayerID", u"TeamID", u"Role", u"PlayerOrder"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TPlayer* player = T.Players().ItemByID(s.Int(0));
        TPlayer* team = T.Teams().ItemByID(s.Int(1));
        if (!player || !team)
            continue;
        TTeamPlayer* tp = T.TeamPlayers().Add();
        tp->SetPlayer(player);
        tp->SetTeam(team);
        tp->SetRole(s.Int(2));
        tp->SetPlayerOrder(s.Int(3));
    }
}

void TLoader::Payments() {
    const TXMLNode* group = Group(u"Payments");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID",          u"PlayerID",    u"Amount",
                                             u"PaymentDate", u"PaymentType", u"Code"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TPayment* p = T.Payments().Add();
        p->SetID(s.Int(0));
        p->SetPlayer(T.Players().ItemByID(s.Int(1)));
        p->SetAmount(
            Money(s.Float(2, FS), QStringLiteral("the amount of payment %1").arg(p->ID())));
        p->SetPaymentDate(s.Date(3));
        p->SetPaymentType(s.Int(4));
        p->SetCode(s.Str(5));
    }
}

void TLoader::Entries() {
    const TXMLNode* group = Group(u"Entries");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"EventID", u"Player1ID"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TEntry* e = T.Entries().Add();
        e->SetID(s.Int(0));
        e->SetEvent(T.Events().ItemByID(s.Int(1)));
        // A league entry is a team.
        e->SetPlayer1(T.Teams().ItemByID(s.Int(2)));
    }
}

void TLoader::StageEntries() {
    const TXMLNode* group = Group(u"StageEntries");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID",    u"EntryID", u"StageID", u"Seed1",
                                             u"Seed2", u"SeedTB",  u"Status"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TStageEntry* e = T.StageEntries().Add();
        e->SetID(s.Int(0));
        e->SetEntry(T.Entries().ItemByID(s.Int(1)));
        e->SetStage(T.Stages().ItemByID(s.Int(2)));
        e->SetSeed1(s.Int(3));
        e->SetSeed2(s.Int(4));
        e->SetSeedTB(s.Int(5));
        e->SetStatus(s.Int(6));
    }
}

void TLoader::Links() {
    const TXMLNode* group = Group(u"Links");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"DrawID", u"Position"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TLink* l = T.Links().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
        l->SetSourceDraw(T.Draws().ItemByID(s.Int(2)));
        l->SetSourceRanking(s.Int(3));
    }
}

namespace M {
enum {
    ID, DrawID, PlanningID, EntryID, LinkID, DisplayOrder, MatchNr, Round, RoundName, PlannedTime,
    ReverseHomeAway, CourtID, LocationID, Winner, ScoreSheetPrinted, Official1ID, Official2ID,
    Duration, ScoreStatus, Status, Note, Highlight, StartTime, Ranking, From1, From2
};
constexpr QStringView kNames[] = {
    u"ID",          u"DrawID",      u"PlanningID",      u"EntryID",     u"LinkID",
    u"DisplayOrder", u"MatchNr",    u"Round",           u"RoundName",   u"PlannedTime",
    u"ReverseHomeAway", u"CourtID", u"LocationID",      u"Winner",      u"ScoreSheetPrinted",
    u"Official1ID", u"Official2ID", u"Duration",        u"ScoreStatus", u"Status",
    u"Note",        u"Highlight",   u"StartTime",       u"Ranking",     u"From1",
    u"From2"};
} // namespace M

void TLoader::Matches() {
    const TXMLNode* group = Group(u"Matches");
    if (!group)
        return;
    TItems s(M::kNames);
    TScore score;
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TMatch* m = T.Matches().Add();
        m->SetID(s.Int(M::ID));
        m->SetDraw(T.Draws().ItemByID(s.Int(M::DrawID)));
        m->SetPlanning(s.Int(M::PlanningID));
        m->SetEntry(T.Entries().ItemByID(s.Int(M::EntryID)));
        m->SetLink(T.Links().ItemByID(s.Int(M::LinkID)));
        m->SetMatchOrder(s.Int(M::DisplayOrder));
        m->SetFixtureMatchNr(s.Int(M::MatchNr));
        m->SetMatchNr(s.Int(M::MatchNr));
        m->SetRoundNr(s.Int(M::Round));
        m->SetRoundName(s.Str(M::RoundName));
        m->SetPlayTime(s.Date(M::PlannedTime));
        m->SetReverseHomeAway(s.Bool(M::ReverseHomeAway));
        m->SetCourt(T.Courts().ItemByID(s.Int(M::CourtID)));
        m->SetLocation(T.Locations().ItemByID(s.Int(M::LocationID)));
        m->SetWinner(s.Int(M::Winner));
        m->SetScoreSheetPrinted(s.Bool(M::ScoreSheetPrinted));
        m->SetOfficial1(T.Officials().ItemByID(s.Int(M::Official1ID)));
        m->SetOfficial2(T.Officials().ItemByID(s.Int(M::Official2ID)));
        m->SetDuration(s.Int(M::Duration));
        m->SetScoreStatus(s.Int(M::ScoreStatus));
        m->SetStatus(s.Int(M::Status));
        m->SetNote(s.Str(M::Note));
        m->SetHighlight(s.Int(M::Highlight));
        m->SetStartTime(s.Date(M::StartTime));
        // A round-robin position node keeps its manual place in the standings.
        if (m->Draw() && m->Draw()->IsRoundRobin() && m->Planning() % 1000 == 0)
            m->AddRankingStats()->SetManualRanking(s.Int(M::Ranking));
        Scores(s.Sets(), false, score);
        m->SetScoreArray(score);
    }
}

namespace R {
enum {
    ID, TeamMatchID, Team1Player1ID, Team1Player2ID, Team2Player1ID, Team2Player2ID, Winner,
    ScoreStatus, Duration, Shuttles, MatchTypeID, MatchTypeNo, MatchOrder, ScoreSheetPrinted,
    CourtID, StartTime, Official1ID, Official2ID
};
constexpr QStringView kNames[] = {
    u"ID",          u"TeamMatchID", u"Team1Player1ID",    u"Team1Player2ID", u"Team2Player1ID",
    u"Team2Player2ID", u"Winner",   u"ScoreStatus",       u"Duration",       u"Shuttles",
    u"MatchTypeID", u"MatchTypeNo", u"MatchOrder",        u"ScoreSheetPrinted", u"CourtID",
    u"StartTime",   u"Official1ID", u"Official2ID"};
} // namespace R

void TLoader::SubMatches() {
    const TXMLNode* group = Group(u"PlayerMatches");
    if (!group)
        return;
    TItems s(R::kNames);
    TScore score;
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TSubMatch* r = T.SubMatches().Add();
        r->SetID(s.Int(R::ID));
        r->SetMatch(T.Matches().ItemByID(s.Int(R::TeamMatchID)));
        r->SetWinner(s.Int(R::Winner));
        r->SetScoreStatus(s.Int(R::ScoreStatus));
        r->SetDuration(s.Int(R::Duration));
        r->SetShuttles(s.Int(R::Shuttles));
        r->SetMatchType(s.Int(R::MatchTypeID));
        r->SetMatchTypeNo(s.Int(R::MatchTypeNo));
        r->SetMatchOrder(s.Int(R::MatchOrder));
        r->SetScoreSheetPrinted(s.Bool(R::ScoreSheetPrinted));
        r->SetCourt(T.Courts().ItemByID(s.Int(R::CourtID)));
        r->SetStartTime(s.Date(R::StartTime));
        r->SetOfficial1(T.Officials().ItemByID(s.Int(R::Official1ID)));
        r->SetOfficial2(T.Officials().ItemByID(s.Int(R::Official2ID)));
        Scores(s.Sets(), true, score);
        r->SetScoreArray(score);
        // The players come last: putting the partners in order may save the
        // rubber, and what is saved then must be the whole rubber, with the
        // match type that decides the order.
        r->BeginUpdatePlayers();
        r->SetTeam1Player1(T.Players().ItemByID(s.Int(R::Team1Player1ID)));
        r->SetTeam1Player2(T.Players().ItemByID(s.Int(R::Team1Player2ID)));
        r->SetTeam2Player1(T.Players().ItemByID(s.Int(R::Team2Player1ID)));
        r->SetTeam2Player2(T.Players().ItemByID(s.Int(R::Team2Player2ID)));
        r->EndUpdatePlayers();
    }
}

// Whether `target` is `from` or one of its sources, however deep. Sources
// are only ever set here, after this check, so the walk always ends.
bool TLoader::ReachesMatch(const TMatch* from, const TMatch* target) {
    if (from == target)
        return true;
    // Nearly every source is a position node, which has no sources itself.
    if (!from->Source1() && !from->Source2())
        return false;
    ++FStamp;
    FStack.clear();
    FStack.push_back(from);
    while (!FStack.empty()) {
        const TMatch* m = FStack.back();
        FStack.pop_back();
        if (m == target)
            return true;
        unsigned& seen = FSeen[m];
        if (seen == FStamp)
            continue;
        seen = FStamp;
        for (const TMatch* s : {m->Source1(), m->Source2()})
            if (s)
                FStack.push_back(s);
    }
    return false;
}

void TLoader::Sources() {
    const TXMLNode* group = Group(u"Matches");
    if (!group)
        return;
    // The first node of each draw and planning in collection order, as a
    // search of the draw's own list would find it.
    QHash<QPair<int, int>, TMatch*> byPlanning;
    for (TMatch* m : T.Matches()) {
        if (m->Draw() && m->Planning() > 0) {
            const QPair<int, int> key(m->Draw()->ID(), m->Planning());
            if (!byPlanning.contains(key))
                byPlanning.insert(key, m);
        }
    }
    static constexpr QStringView kNames[] = {u"ID", u"From1", u"From2"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TMatch* m = T.Matches().ItemByID(s.Int(0));
        if (!m || !m->Draw())
            continue;
        for (int side = 1; side <= 2; ++side) {
            const int planning = s.Int(side);
            TMatch* source = planning > 0 ? byPlanning.value(QPair<int, int>(m->Draw()->ID(),
                                                                             planning))
                                          : nullptr;
            if (source && ReachesMatch(source, m)) {
                Problem(QStringLiteral("cycle"),
                        QStringLiteral("Snapshot: match %1 would have itself as a source through "
                                       "\"From%2\" %3; that source was left out")
                            .arg(m->ID())
                            .arg(side)
                            .arg(planning));
                source = nullptr;
            }
            if (side == 1)
                m->SetSource1(source);
            else
                m->SetSource2(source);
        }
    }
}

void TLoader::CourtSubMatches() {
    const TXMLNode* group = Group(u"Courts");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"ID", u"SubMatchID"};
    TItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        if (TCourt* c = T.Courts().ItemByID(s.Int(0)))
            c->SetSubMatch(T.SubMatches().ItemByID(s.Int(1)));
    }
}

void TLoader::Run() {
    const int locationFilter = T.LocationFilter() ? T.LocationFilter()->ID() : -1;
    const int courtFilter = T.CourtFilter() ? T.CourtFilter()->ID() : -1;

    T.Clear();
    T.InitTournamentInformations();
    InitCountries(T);
    if (H.OnCleared)
        H.OnCleared();

    const TXMLNode* result = X.XmlRoot() ? X.GetGroup(X.XmlRoot(), u"Result") : nullptr;
    FTournament = result ? X.GetGroup(result, u"Tournament") : nullptr;
    if (!result)
        Log(QStringLiteral("Snapshot: the reply has no \"Result\" group; the tournament is empty"));
    else if (!FTournament)
        Log(QStringLiteral("Snapshot: the reply has no \"Tournament\" group; the tournament is "
                           "empty"));
    if (FTournament) {
        Settings();
        Days();
        ScoringFormats();
        LeagueScoringFormats();
        LeagueScoringFormatItems();
        Locations();
        Courts();
        Officials();
        Leagues();
        Events();
        Stages();
        Draws();
        Teams();
        Players();
        TeamPlayers();
        Payments();
        Entries();
        StageEntries();
        Links();
        Matches();
        SubMatches();
        Sources();
        CourtSubMatches();
        for (TDraw* d : T.Draws())
            d->CalculateRanking();
    }
    T.ClassifyAllMatches();
    T.InitIsPlaying();

    T.SetLocationFilter(locationFilter < 1 ? nullptr : T.Locations().ItemByID(locationFilter));
    T.SetCourtFilter(courtFilter < 1 ? nullptr : T.Courts().ItemByID(courtFilter));

    for (auto it = FProblems.cbegin(); it != FProblems.cend(); ++it)
        if (it.value() > MaxLoggedPerKind)
            Log(QStringLiteral("Snapshot: %1 more problems of the kind above (%2)")
                    .arg(it.value() - MaxLoggedPerKind)
                    .arg(it.key()));
}

} // namespace

void TSnapshotLoader::Load(TTournament& tournament, const TRZMCXml& reply, const THooks& hooks) {
    TLoader(tournament, reply, hooks).Run();
}

int TSnapshotLoader::Setting1005() {
    return gSetting1005;
}

int TSnapshotLoader::Setting1006() {
    return gSetting1006;
}
