/*
 * Reads a planner snapshot, already parsed into a node tree, into a TTournament one entity group
 * at a time. TTreeItems picks the ITEM children of one row into slots by their ID attribute. Each
 * TTreeReader group method makes one object per row and turns IDs into links to objects that
 * earlier groups loaded, so the methods must run in reference order. Problem counts bad values per
 * kind, Money turns amounts into fixed-point integers, and Country caches lookups in FCountries
 * across all groups.
 */
#include "TreeSnapshotReader.h"

#include "model/Country.h"
#include "model/Tournament.h"

#include <algorithm>
#include <cmath>

// The slots are cleared first because one TTreeItems is reused row after row, and a field missing
// from this row must not keep the node from the previous row.
void TTreeItems::Read(const TXMLNode* element) {
    std::fill(FSlots.begin(), FSlots.end(), nullptr);
    FSets = nullptr;
    for (const TXMLNode* child : element->Nodes()) {
        // A child without an ID attribute can be neither a named item nor the Sets group, so it is
        // skipped.
        const TXMLAttribute* id = child->FindAttribute(u"ID");
        if (!id)
            continue;
        const QStringView name = id->Value();
        if (child->Name().compare(u"ITEM", Qt::CaseInsensitive) == 0) {
            for (size_t i = 0; i < FNames.size(); ++i) {
                // Comparing lengths first rejects most names cheaply; the name match itself
                // ignores case.
                if (FNames[i].size() == name.size() &&
                    FNames[i].compare(name, Qt::CaseInsensitive) == 0) {
                    // When an ID appears twice in one row, the first item is kept and later ones
                    // are ignored.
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

void TTreeReader::Problem(const QString& kind, const QString& line) {
    // Every problem is counted, but only the first MaxLoggedPerKind of each kind are logged, so a
    // snapshot with many bad values of one kind does not flood the log.
    if (++FProblems[kind] <= MaxLoggedPerKind)
        Log(line);
}

std::int64_t TTreeReader::Money(double value, const QString& what) {
    // Amounts become fixed-point integers with four decimal places: 12.3456 becomes 123456 and 7.5
    // becomes 75000.
    const double scaled = std::round(value * 10000.0);
    // 2^63 itself is out of range: the bound is exclusive.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0) {
        Problem(QStringLiteral("money"),
                QStringLiteral("Snapshot: %1 is out of range and was read as 0").arg(what));
        return 0;
    }
    return std::int64_t(scaled);
}

TCountry* TTreeReader::Country(const QString& code) {
    // Players share a handful of countries; the table is searched once per code.
    auto it = FCountries.constFind(code);
    if (it != FCountries.cend())
        return *it;
    TCountry* c = T.Countries().FindKestroCode(code);
    // A code that is not found is cached as well, so each unknown code is also searched only once.
    FCountries.insert(code, c);
    return c;
}

void TTreeReader::Scores(const TXMLNode* sets, bool withTiebreak, TScore& score) {
    // The score is cleared before the null check, so a match without a Sets group ends up with an
    // empty score.
    score.Clear();
    if (!sets)
        return;
    static constexpr QStringView kNames[] = {u"T1", u"T2", u"TB"};
    TTreeItems items(kNames);
    // Set numbers start at 1 and follow the order of the set rows.
    int setNr = 0;
    for (const TXMLNode* set : sets->Nodes()) {
        // Set rows beyond TScore::MaxSets are ignored without a log entry.
        if (++setNr > TScore::MaxSets)
            break;
        items.Read(set);
        // The planner's bound: beyond it a value is a fault, and sums of
        // points over sets and rubbers could overflow.
        const auto bounded = [this](int value, int none) {
            // The none argument is both the lowest value allowed and the value used in place of a
            // bad one. Games pass 0, so -3 or a value above MaxScore becomes 0. The tiebreak
            // passes -1, meaning no tiebreak, so 7 is kept and -5 becomes -1.
            if (value >= none && value <= MaxScore)
                return value;
            Problem(QStringLiteral("score"),
                    QStringLiteral("Snapshot: a set score of %1 is out of range (up to %2) and "
                                   "was read as %3")
                        .arg(value)
                        .arg(MaxScore)
                        .arg(none == 0 ? 0 : -1));
            return none == 0 ? 0 : -1;
        };
        score.Set(setNr, TScore::Side1, bounded(items.Int(0), 0));
        score.Set(setNr, TScore::Side2, bounded(items.Int(1), 0));
        if (withTiebreak)
            score.Set(setNr, TScore::Tiebreak, bounded(TXMLNode::TextAsInteger(items[2], -1), -1));
    }
}

// --- entity groups in reference order ----------------------------------------

void TTreeReader::Days() {
    static constexpr QStringView kNames[] = {u"ID", u"Date"};
    // Day IDs are stored exactly as the snapshot gives them; later groups can refer to days by
    // these IDs.
    EachItem(u"Tournamentdays", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TTournamentDay* d = T.TournamentDays().Add();
        d->SetID(s.Int(0));
        d->SetDate(s.Date(1));
    });
}

void TTreeReader::ScoringFormats() {
    static constexpr QStringView kNames[] = {u"ID",          u"Name",  u"NumSets",  u"SetType",
                                             u"LastSetType", u"Score", u"IsDefault"};
    EachItem(u"ScoringFormats", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TScoringFormat* f = T.ScoringFormats().Add();
        f->SetID(s.Int(0));
        f->SetName(s.Str(1));
        f->SetNumSets(s.Int(2));
        f->SetSetType(s.Int(3));
        f->SetLastSetType(s.Int(4));
        // The Score item goes through AssignScore and not a plain setter.
        f->AssignScore(s.Int(5));
        f->SetIsDefault(s.Bool(6));
    });
}

void TTreeReader::LeagueScoringFormats() {
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"IsDefault"};
    EachItem(u"LeagueScoringFormats", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TLeagueScoringFormat* f = T.LeagueScoringFormats().Add();
        f->SetID(s.Int(0));
        f->SetName(s.Str(1));
        f->SetIsDefault(s.Bool(2));
    });
}

void TTreeReader::LeagueScoringFormatItems() {
    static constexpr QStringView kNames[] = {u"ID", u"LeagueScoringFormatID", u"ScoringFormatID",
                                             u"MatchTypeID"};
    // Both links are looked up by ID, so this group must load after ScoringFormats and
    // LeagueScoringFormats.
    EachItem(u"LeagueScoringFormatItems", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TLeagueScoringFormatItem* i = T.LeagueScoringFormatItems().Add();
        i->SetID(s.Int(0));
        i->SetLeagueScoringFormat(T.LeagueScoringFormats().ItemByID(s.Int(1)));
        i->SetScoringFormat(T.ScoringFormats().ItemByID(s.Int(2)));
        i->SetMatchType(s.Int(3));
    });
}

void TTreeReader::Locations() {
    static constexpr QStringView kNames[] = {u"ID", u"Name"};
    EachItem(u"Locations", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TLocation* l = T.Locations().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
    });
}

void TTreeReader::Courts() {
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"LocationID"};
    // Courts link to locations, so Locations must load first.
    EachItem(u"Courts", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TCourt* c = T.Courts().Add();
        c->SetID(s.Int(0));
        c->SetName(s.Str(1));
        c->SetLocation(T.Locations().ItemByID(s.Int(2)));
    });
}

void TTreeReader::Officials() {
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"FirstName", u"Country"};
    // The country code goes through the Country cache, as it does for teams and players.
    EachItem(u"Officials", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TOfficial* o = T.Officials().Add();
        o->SetID(s.Int(0));
        o->SetName(s.Str(1));
        o->SetFirstName(s.Str(2));
        o->SetCountry(Country(s.Str(3)));
    });
}

void TTreeReader::Leagues() {
    static constexpr QStringView kNames[] = {u"ID", u"Name"};
    EachItem(u"Leagues", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TLeague* l = T.Leagues().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
    });
}

void TTreeReader::Events() {
    static constexpr QStringView kNames[] = {u"ID",
                                             u"Name",
                                             u"GameTypeID",
                                             u"GenderID",
                                             u"Fee",
                                             u"LeagueID",
                                             u"LeagueScoringFormatID",
                                             u"LeaguePlayFormat"};
    // The fee passes through Money with the event ID in its message, which is why SetID runs
    // before SetFee.
    EachItem(u"Events", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TEvent* e = T.Events().Add();
        e->SetID(s.Int(0));
        e->SetName(s.Str(1));
        e->SetEventType(s.Int(2));
        e->SetGender(s.Int(3));
        e->SetFee(Money(s.Float(4, FS), QStringLiteral("the fee of event %1").arg(e->ID())));
        e->SetLeague(T.Leagues().ItemByID(s.Int(5)));
        e->SetLeagueScoringFormat(T.LeagueScoringFormats().ItemByID(s.Int(6)));
        e->SetLeaguePlayFormat(s.Int(7));
    });
}

void TTreeReader::Stages() {
    static constexpr QStringView kNames[] = {
        u"ID",           u"Name",          u"EventID",          u"StageType",
        u"DisplayOrder", u"ScoringFormat", u"ScoringFormatCons"};
    // Stages refer to events and to two scoring formats, so Events and ScoringFormats must load
    // before them.
    EachItem(u"Stages", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TStage* st = T.Stages().Add();
        st->SetID(s.Int(0));
        st->SetName(s.Str(1));
        st->SetEvent(T.Events().ItemByID(s.Int(2)));
        st->SetStageType(s.Int(3));
        st->SetDisplayOrder(s.Int(4));
        st->SetScoringFormat(T.ScoringFormats().ItemByID(s.Int(5)));
        st->SetScoringFormatCons(T.ScoringFormats().ItemByID(s.Int(6)));
    });
}

void TTreeReader::Draws() {
    static constexpr QStringView kNames[] = {u"ID",
                                             u"Name",
                                             u"EventID",
                                             u"DrawTypeID",
                                             u"DrawSize",
                                             u"DrawEndSize",
                                             u"StageID",
                                             u"ConsolationTypeID",
                                             u"LastFeedInRound",
                                             u"PlayOffSize",
                                             u"Position",
                                             u"ConsolationPlayOffSize",
                                             u"DisplayOrder",
                                             u"LocationID",
                                             u"CourtID"};
    // Draws refer to events, stages, locations and courts, which must all be loaded before this
    // group.
    EachItem(u"Draws", kNames, [&](const TTreeItems& s, const TXMLNode*) {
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
    });
}

void TTreeReader::Teams() {
    static constexpr QStringView kNames[] = {u"ID", u"MemberID", u"Name", u"Country"};
    // Teams are TPlayer objects of team type, but they live in the separate Teams list, where
    // Entries and TeamPlayers look them up.
    EachItem(u"Teams", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TPlayer* p = T.Teams().Add();
        p->SetPlayerType(TPlayer::ptTeam);
        p->SetID(s.Int(0));
        p->SetMemberID(s.Str(1));
        p->SetName(s.Str(2));
        p->SetCountry(Country(s.Str(3)));
    });
}

void TTreeReader::Players() {
    static constexpr QStringView kNames[] = {u"ID",       u"MemberID", u"Lastname", u"Firstname",
                                             u"GenderID", u"Country",  u"BackNr"};
    EachItem(u"Players", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TPlayer* p = T.Players().Add();
        p->SetPlayerType(TPlayer::ptPlayer);
        p->SetID(s.Int(0));
        p->SetMemberID(s.Str(1));
        p->SetName(s.Str(2));
        p->SetFirstName(s.Str(3));
        p->SetGender(s.Int(4));
        p->SetCountry(Country(s.Str(5)));
        p->SetBackNr(s.Int(6));
    });
}

void TTreeReader::TeamPlayers() {
    // This group is walked by hand instead of with EachItem so that rows with unknown links can be
    // skipped before any object is created. A snapshot without the group adds no team players.
    const TXMLNode* group = Group(u"TeamPlayers");
    if (!group)
        return;
    static constexpr QStringView kNames[] = {u"PlayerID", u"TeamID", u"Role", u"PlayerOrder"};
    TTreeItems s(kNames);
    for (const TXMLNode* child : group->Nodes()) {
        s.Read(child);
        TPlayer* player = T.Players().ItemByID(s.Int(0));
        TPlayer* team = T.Teams().ItemByID(s.Int(1));
        // A row is dropped when its player or its team is not found, so no team player is left
        // with a missing side.
        if (!player || !team)
            continue;
        TTeamPlayer* tp = T.TeamPlayers().Add();
        tp->SetPlayer(player);
        tp->SetTeam(team);
        tp->SetRole(s.Int(2));
        tp->SetPlayerOrder(s.Int(3));
    }
}

void TTreeReader::Payments() {
    static constexpr QStringView kNames[] = {u"ID",          u"PlayerID",    u"Amount",
                                             u"PaymentDate", u"PaymentType", u"Code"};
    // As with event fees, the ID is set first because the Money message names the payment by it.
    EachItem(u"Payments", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TPayment* p = T.Payments().Add();
        p->SetID(s.Int(0));
        p->SetPlayer(T.Players().ItemByID(s.Int(1)));
        p->SetAmount(
            Money(s.Float(2, FS), QStringLiteral("the amount of payment %1").arg(p->ID())));
        p->SetPaymentDate(s.Date(3));
        p->SetPaymentType(s.Int(4));
        p->SetCode(s.Str(5));
    });
}

void TTreeReader::Entries() {
    static constexpr QStringView kNames[] = {u"ID", u"EventID", u"Player1ID"};
    // Entries must load after Events and Teams.
    EachItem(u"Entries", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TEntry* e = T.Entries().Add();
        e->SetID(s.Int(0));
        e->SetEvent(T.Events().ItemByID(s.Int(1)));
        // A league entry is a team.
        e->SetPlayer1(T.Teams().ItemByID(s.Int(2)));
    });
}

void TTreeReader::StageEntries() {
    static constexpr QStringView kNames[] = {u"ID",    u"EntryID", u"StageID", u"Seed1",
                                             u"Seed2", u"SeedTB",  u"Status"};
    // Stage entries link to entries and stages, so both groups must already be loaded.
    EachItem(u"StageEntries", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TStageEntry* e = T.StageEntries().Add();
        e->SetID(s.Int(0));
        e->SetEntry(T.Entries().ItemByID(s.Int(1)));
        e->SetStage(T.Stages().ItemByID(s.Int(2)));
        e->SetSeed1(s.Int(3));
        e->SetSeed2(s.Int(4));
        e->SetSeedTB(s.Int(5));
        e->SetStatus(s.Int(6));
    });
}

void TTreeReader::Links() {
    static constexpr QStringView kNames[] = {u"ID", u"Name", u"DrawID", u"Position"};
    // The link's Position item is stored as the source ranking within its source draw.
    EachItem(u"Links", kNames, [&](const TTreeItems& s, const TXMLNode*) {
        TLink* l = T.Links().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
        l->SetSourceDraw(T.Draws().ItemByID(s.Int(2)));
        l->SetSourceRanking(s.Int(3));
    });
}
