/*
 * Turns each entity group of the snapshot records into model objects of the cleared tournament,
 * one object per row, with fields read by their index in the group's schema. Cross references are
 * resolved by ID through ItemByID on collections filled by earlier groups, so a reader can only
 * link to groups that were read before it. The helpers share per-load state: Country caches
 * lookups by code, Problem counts content problems per kind, and Money and Scores turn
 * out-of-range values into 0 or no score and report them through Problem.
 */
#include "sync/SnapshotReader.h"

#include "model/Country.h"
#include "model/Tournament.h"

#include <algorithm>
#include <cmath>

// Every case is counted in FProblems, but only the first MaxLoggedPerKind of a kind reach the log:
// the pre-increment makes the tenth case read 10 and still log, while the eleventh is only
// counted.
void TSnapshotReader::Problem(const QString& kind, const QString& line) {
    if (++FProblems[kind] <= MaxLoggedPerKind)
        Log(line);
}

std::int64_t TSnapshotReader::Money(double value, const QString& what) {
    const double scaled = std::round(value * 10000.0);
    // 2^63 itself is out of range: the bound is exclusive.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0) {
        Problem(QStringLiteral("money"),
                QStringLiteral("Snapshot: %1 is out of range and was read as 0").arg(what));
        return 0;
    }
    // Here scaled is a whole number inside the int64 range, so the conversion keeps it exactly.
    return std::int64_t(scaled);
}

// Whatever FindKestroCode returns for a code is cached, a miss included, so a code absent from the
// country table is also searched only once per load.
TCountry* TSnapshotReader::Country(const QString& code) {
    // Players share a handful of countries; the table is searched once per code.
    auto it = FCountries.constFind(code);
    if (it != FCountries.cend())
        return *it;
    TCountry* c = T.Countries().FindKestroCode(code);
    FCountries.insert(code, c);
    return c;
}

// Set numbers are 1-based in the order of the row's sets, and the score is cleared first so
// nothing from an earlier use remains. Sides must lie in 0..MaxScore and the tie-break in
// -1..MaxScore: a side of 12000 is logged and read as 0, and a tie-break of -5 is logged and read
// as -1. The tie-break is written only when withTiebreak is set.
void TSnapshotReader::Scores(std::span<const TSnapshotSet> sets, bool withTiebreak, TScore& score) {
    score.Clear();
    int setNr = 0;
    for (const TSnapshotSet& set : sets) {
        ++setNr;
        // The planner's bound: beyond it a value is a fault, and sums of
        // points over sets and rubbers could overflow.
        const auto bounded = [this](int value, int none) {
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
        score.Set(setNr, TScore::Side1, bounded(set.T1, 0));
        score.Set(setNr, TScore::Side2, bounded(set.T2, 0));
        if (withTiebreak)
            score.Set(setNr, TScore::Tiebreak, bounded(set.TB, -1));
    }
}

// --- entity groups in reference order ----------------------------------------

void TSnapshotReader::Days() {
    Each(TSnapshotGroup::Days, [&](const TSnapshotRow& s) {
        TTournamentDay* d = T.TournamentDays().Add();
        d->SetID(s.Int(0));
        d->SetDate(s.Date(1));
    });
}

void TSnapshotReader::ScoringFormats() {
    Each(TSnapshotGroup::ScoringFormats, [&](const TSnapshotRow& s) {
        TScoringFormat* f = T.ScoringFormats().Add();
        f->SetID(s.Int(0));
        f->SetName(s.Str(1));
        f->SetNumSets(s.Int(2));
        f->SetSetType(s.Int(3));
        f->SetLastSetType(s.Int(4));
        f->AssignScore(s.Int(5));
        f->SetIsDefault(s.Bool(6));
    });
}

void TSnapshotReader::LeagueScoringFormats() {
    Each(TSnapshotGroup::LeagueScoringFormats, [&](const TSnapshotRow& s) {
        TLeagueScoringFormat* f = T.LeagueScoringFormats().Add();
        f->SetID(s.Int(0));
        f->SetName(s.Str(1));
        f->SetIsDefault(s.Bool(2));
    });
}

void TSnapshotReader::LeagueScoringFormatItems() {
    Each(TSnapshotGroup::LeagueScoringFormatItems, [&](const TSnapshotRow& s) {
        TLeagueScoringFormatItem* i = T.LeagueScoringFormatItems().Add();
        i->SetID(s.Int(0));
        // Both references resolve only if their groups were loaded before this one: the league
        // scoring format and the scoring format are looked up by ID.
        i->SetLeagueScoringFormat(T.LeagueScoringFormats().ItemByID(s.Int(1)));
        i->SetScoringFormat(T.ScoringFormats().ItemByID(s.Int(2)));
        i->SetMatchType(s.Int(3));
    });
}

void TSnapshotReader::Locations() {
    Each(TSnapshotGroup::Locations, [&](const TSnapshotRow& s) {
        TLocation* l = T.Locations().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
    });
}

void TSnapshotReader::Courts() {
    Each(TSnapshotGroup::Courts, [&](const TSnapshotRow& s) {
        TCourt* c = T.Courts().Add();
        c->SetID(s.Int(0));
        c->SetName(s.Str(1));
        c->SetLocation(T.Locations().ItemByID(s.Int(2)));
    });
}

void TSnapshotReader::Officials() {
    Each(TSnapshotGroup::Officials, [&](const TSnapshotRow& s) {
        TOfficial* o = T.Officials().Add();
        o->SetID(s.Int(0));
        o->SetName(s.Str(1));
        o->SetFirstName(s.Str(2));
        o->SetCountry(Country(s.Str(3)));
    });
}

void TSnapshotReader::Leagues() {
    Each(TSnapshotGroup::Leagues, [&](const TSnapshotRow& s) {
        TLeague* l = T.Leagues().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
    });
}

void TSnapshotReader::Events() {
    Each(TSnapshotGroup::Events, [&](const TSnapshotRow& s) {
        TEvent* e = T.Events().Add();
        e->SetID(s.Int(0));
        e->SetName(s.Str(1));
        e->SetEventType(s.Int(2));
        e->SetGender(s.Int(3));
        // The ID was set on the line above, so the log line names the event whose fee was out of
        // range; such a fee is stored as 0.
        e->SetFee(Money(s.Float(4), QStringLiteral("the fee of event %1").arg(e->ID())));
        e->SetLeague(T.Leagues().ItemByID(s.Int(5)));
        e->SetLeagueScoringFormat(T.LeagueScoringFormats().ItemByID(s.Int(6)));
        e->SetLeaguePlayFormat(s.Int(7));
    });
}

void TSnapshotReader::Stages() {
    Each(TSnapshotGroup::Stages, [&](const TSnapshotRow& s) {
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

void TSnapshotReader::Draws() {
    Each(TSnapshotGroup::Draws, [&](const TSnapshotRow& s) {
        TDraw* d = T.Draws().Add();
        d->SetID(s.Int(0));
        d->SetName(s.Str(1));
        d->SetEvent(T.Events().ItemByID(s.Int(2)));
        d->SetDrawType(s.Int(3));
        d->SetDrawSize(s.Int(4));
        d->SetDrawEndSize(s.Int(5));
        // Stage, location and court resolve only against groups already loaded, so the Stages,
        // Locations and Courts rows must come before the draws.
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

void TSnapshotReader::Teams() {
    Each(TSnapshotGroup::Teams, [&](const TSnapshotRow& s) {
        TPlayer* p = T.Teams().Add();
        // Teams and players share TPlayer, so only the player type tells a team row from a player
        // row.
        p->SetPlayerType(TPlayer::ptTeam);
        p->SetID(s.Int(0));
        p->SetMemberID(s.Str(1));
        p->SetName(s.Str(2));
        p->SetCountry(Country(s.Str(3)));
    });
}

void TSnapshotReader::Players() {
    Each(TSnapshotGroup::Players, [&](const TSnapshotRow& s) {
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

void TSnapshotReader::TeamPlayers() {
    Each(TSnapshotGroup::TeamPlayers, [&](const TSnapshotRow& s) {
        TPlayer* player = T.Players().ItemByID(s.Int(0));
        TPlayer* team = T.Teams().ItemByID(s.Int(1));
        // Unlike the other groups, a membership whose player or team doesn't resolve is dropped
        // whole instead of being added with a missing reference, so every TTeamPlayer that is
        // added has both.
        if (!player || !team)
            return;
        TTeamPlayer* tp = T.TeamPlayers().Add();
        tp->SetPlayer(player);
        tp->SetTeam(team);
        tp->SetRole(s.Int(2));
        tp->SetPlayerOrder(s.Int(3));
    });
}

void TSnapshotReader::Payments() {
    Each(TSnapshotGroup::Payments, [&](const TSnapshotRow& s) {
        TPayment* p = T.Payments().Add();
        p->SetID(s.Int(0));
        p->SetPlayer(T.Players().ItemByID(s.Int(1)));
        // As with event fees, the ID is set first so a money problem names this payment.
        p->SetAmount(Money(s.Float(2), QStringLiteral("the amount of payment %1").arg(p->ID())));
        p->SetPaymentDate(s.Date(3));
        p->SetPaymentType(s.Int(4));
        p->SetCode(s.Str(5));
    });
}

void TSnapshotReader::Entries() {
    Each(TSnapshotGroup::Entries, [&](const TSnapshotRow& s) {
        TEntry* e = T.Entries().Add();
        e->SetID(s.Int(0));
        e->SetEvent(T.Events().ItemByID(s.Int(1)));
        // A league entry is a team.
        e->SetPlayer1(T.Teams().ItemByID(s.Int(2)));
    });
}

void TSnapshotReader::StageEntries() {
    Each(TSnapshotGroup::StageEntries, [&](const TSnapshotRow& s) {
        TStageEntry* e = T.StageEntries().Add();
        e->SetID(s.Int(0));
        // Entries and Stages must both be loaded before stage entries for these references to
        // resolve.
        e->SetEntry(T.Entries().ItemByID(s.Int(1)));
        e->SetStage(T.Stages().ItemByID(s.Int(2)));
        e->SetSeed1(s.Int(3));
        e->SetSeed2(s.Int(4));
        e->SetSeedTB(s.Int(5));
        e->SetStatus(s.Int(6));
    });
}

void TSnapshotReader::Links() {
    Each(TSnapshotGroup::Links, [&](const TSnapshotRow& s) {
        TLink* l = T.Links().Add();
        l->SetID(s.Int(0));
        l->SetName(s.Str(1));
        // The source draw resolves only if Draws was read earlier; the source ranking is kept as a
        // plain number.
        l->SetSourceDraw(T.Draws().ItemByID(s.Int(2)));
        l->SetSourceRanking(s.Int(3));
    });
}
