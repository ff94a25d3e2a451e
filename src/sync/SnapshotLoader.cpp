/*
 * Fills a tournament from a planner snapshot. The reader clears it, then reads each group of rows
 * in an order where every referenced object is loaded before the rows that point to it. Settings
 * rows are dispatched by a numeric key, and matches and rubbers are built field by field. Source
 * links between matches are set in a second pass over the match rows, with a cycle check. Optional
 * hooks are told of some changes as they happen, and problems are counted per kind, with a summary
 * logged at the end.
 */
#include "sync/SnapshotLoader.h"

#include "model/Tournament.h"
#include "sync/SnapshotReader.h"

#include <QPair>

#include <atomic>

namespace {

// Set by the settings rows of a load and read through the static getters. They stay 0 until a load
// sets them and keep their value across later loads that lack the row.
std::atomic<int> gSetting1005{0};
std::atomic<int> gSetting1006{0};

} // namespace

// --- settings ---------------------------------------------------------------

void TSnapshotReader::ApplySport(int sport) {
    // Codes outside 0 to 16 are reported and change nothing; the OnSport hook is not called for
    // them.
    if (sport < 0 || sport > 16) {
        Problem(QStringLiteral("sport"),
                QStringLiteral("Snapshot: sport %1 is unknown; the sport stays %2")
                    .arg(sport)
                    .arg(T.Sport()));
        return;
    }
    switch (sport) {
    // Codes 0 to 3 get the ttRacquetLeague set-up and 11 the ttRacquet one, both through
    // InitSport.
    case 0:
    case 1:
    case 2:
    case 3:
        T.InitSport(sport, ttRacquetLeague);
        break;
    case 11:
        T.InitSport(sport, ttRacquet);
        break;
    default:
        // No set-up of its own: only the code is taken; the defaults and the
        // standings rules stay as they are.
        T.SetSport(sport);
        break;
    }
    // Called only after the sport is taken, so the hook sees the new code.
    if (H.OnSport)
        H.OnSport(sport);
}

void TSnapshotReader::Settings() {
    // Column 0 of each row is the setting key and column 1 its value. Keys not listed are ignored,
    // and a key that appears twice ends with the value of its last row.
    Each(TSnapshotGroup::Settings, [&](const TSnapshotRow& s) {
        const int id = s.Int(0);
        switch (id) {
        case 1000:
            // Each hook is optional and checked before the call.
            if (H.OnTournamentCode)
                H.OnTournamentCode(s.Str(1));
            break;
        case 1001:
            T.TournamentInformation().SetTournamentName(s.Str(1));
            if (H.OnTournamentName)
                H.OnTournamentName();
            break;
        case 1002:
            T.SetTournamentType(s.Int(1));
            break;
        case 1003:
            T.SetCheckInType(s.Int(1));
            break;
        case 1004:
            ApplySport(s.Int(1));
            break;
        case 1005:
            gSetting1005 = s.Int(1);
            break;
        case 1006:
            gSetting1006 = s.Int(1);
            break;
        case 1007:
            T.SetClubName(s.Str(1));
            // The hook gets the club name as read back after it is set.
            if (H.OnClubName)
                H.OnClubName(T.ClubName());
            break;
        case 1008:
            T.SetWebsite(s.Str(1));
            break;
        case 1091:
            T.SetTournamentWebsite(s.Str(1));
            break;
        case 1092:
            T.SetCity(s.Str(1));
            break;
        case 1093:
            T.SetCountry(s.Str(1));
            break;
        case 1094:
            T.SetWeekOf(s.Date(1));
            break;
        case 1101:
            T.SetPointsType(s.Int(1));
            break;
        case 1102:
            T.SetStandingRules(s.Str(1));
            break;
        case 1103:
            T.SetNoLoserPointsWalkover(s.Bool(1));
            break;
        case 1104:
            T.SetSubPointsType(s.Int(1));
            break;
        case 1111:
            T.SetPointsMatchWon(s.Int(1));
            break;
        case 1112:
            T.SetPointsMatchLost(s.Int(1));
            break;
        case 1113:
            T.SetPointsMatchDraw(s.Int(1));
            break;
        case 1114:
            T.SetPointsSubMatchWon(s.Int(1));
            break;
        case 1115:
            T.SetPointsSubMatchLost(s.Int(1));
            break;
        case 1116:
            T.SetPointsSubMatchDraw(s.Int(1));
            break;
        case 1121:
            T.SetPointsSetWon(1, s.Int(1));
            break;
        case 1122:
            T.SetPointsSetWon(2, s.Int(1));
            break;
        case 1123:
            T.SetPointsSetWon(3, s.Int(1));
            break;
        case 1131:
            T.SetPointsSetLost(1, s.Int(1));
            break;
        case 1132:
            T.SetPointsSetLost(2, s.Int(1));
            break;
        case 1133:
            T.SetPointsSetLost(3, s.Int(1));
            break;
        case 1141:
            T.SetPointsSetDraw(s.Int(1));
            break;
        case 1161:
            T.SetBonusPointsWon(s.Int(1));
            break;
        case 1162:
            T.SetBonusPointsDraw(s.Int(1));
            break;
        case 1163:
            T.SetBonusPointsLost(s.Int(1));
            break;
        case 1164:
            T.SetBonusPointsRubbersWon(s.Int(1));
            break;
        case 1165:
            T.SetBonusPointsRubbersDraw(s.Int(1));
            break;
        case 1166:
            T.SetBonusPointsRubbersLost(s.Int(1));
            break;
        case 1167:
            T.SetShootoutBonus(s.Int(1));
            break;
        case 1301:
            T.SetShowWomenFirst(s.Int(1));
            break;
        default:
            break;
        }
    });
}

namespace M = MatchField;

void TSnapshotReader::Matches() {
    TScore score;
    Each(TSnapshotGroup::Matches, [&](const TSnapshotRow& s) {
        // Each row adds a new match. Draw, entry, link, court, location and officials are looked
        // up by ID among objects loaded by earlier steps of Run.
        TMatch* m = T.Matches().Add();
        m->SetID(s.Int(M::ID));
        m->SetDraw(T.Draws().ItemByID(s.Int(M::DrawID)));
        m->SetPlanning(s.Int(M::PlanningID));
        m->SetEntry(T.Entries().ItemByID(s.Int(M::EntryID)));
        m->SetLink(T.Links().ItemByID(s.Int(M::LinkID)));
        m->SetMatchOrder(s.Int(M::DisplayOrder));
        // The single match-number column fills both the fixture number and the match number.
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
        m->SetTeam1PenaltyPoints(s.Int(M::Team1PenaltyPoints));
        m->SetTeam2PenaltyPoints(s.Int(M::Team2PenaltyPoints));
        m->SetTeam1PenaltyPointsRubbers(s.Int(M::Team1PenaltyPointsRubbers));
        m->SetTeam2PenaltyPointsRubbers(s.Int(M::Team2PenaltyPointsRubbers));
        m->SetShootOutWinner(s.Int(M::ShootOutWinner));
        m->SetNoteTimeStamp(s.Date(M::NoteTimeStamp));
        m->SetMatchFormPrinted(s.Bool(M::MatchFormPrinted));
        // A round-robin position node keeps its manual place in the standings.
        if (m->Draw() && m->Draw()->IsRoundRobin() && m->Planning() % 1000 == 0)
            m->AddRankingStats()->SetManualRanking(s.Int(M::Ranking));
        // One score buffer is reused for every row; Scores fills it before SetScoreArray takes it.
        Scores(s.Sets(), false, score);
        m->SetScoreArray(score);
    });
}

namespace R = RubberField;

void TSnapshotReader::SubMatches() {
    TScore score;
    Each(TSnapshotGroup::PlayerMatches, [&](const TSnapshotRow& s) {
        TSubMatch* r = T.SubMatches().Add();
        r->SetID(s.Int(R::ID));
        // The team match is looked up by ID, which needs Matches to have run first.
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
        r->SetTeam1Players(T.Players().ItemByID(s.Int(R::Team1Player1ID)),
                           T.Players().ItemByID(s.Int(R::Team1Player2ID)),
                           T.Players().ItemByID(s.Int(R::Team1Player3ID)));
        r->SetTeam2Players(T.Players().ItemByID(s.Int(R::Team2Player1ID)),
                           T.Players().ItemByID(s.Int(R::Team2Player2ID)),
                           T.Players().ItemByID(s.Int(R::Team2Player3ID)));
        r->EndUpdatePlayers();
    });
}

// Whether `target` is `from` or one of its sources, however deep. Sources
// are only ever set here, after this check, so the walk always ends.
bool TSnapshotReader::ReachesMatch(const TMatch* from, const TMatch* target) {
    if (from == target)
        return true;
    // Nearly every source is a position node, which has no sources itself.
    if (!from->Source1() && !from->Source2())
        return false;
    // A new stamp marks every node unseen without clearing FSeen. A node whose entry equals FStamp
    // was already visited in this walk, so a source shared by two nodes is walked once.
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

void TSnapshotReader::Sources() {
    if (!R.Table(TSnapshotGroup::Matches))
        return;
    // The first node of each draw and planning in collection order, as a
    // search of the draw's own list would find it.
    QHash<QPair<int, int>, TMatch*> byPlanning;
    // When two nodes share a draw and a planning, the first one in collection order wins.
    for (TMatch* m : T.Matches()) {
        if (m->Draw() && m->Planning() > 0) {
            const QPair<int, int> key(m->Draw()->ID(), m->Planning());
            if (!byPlanning.contains(key))
                byPlanning.insert(key, m);
        }
    }
    Each(TSnapshotGroup::Matches, [&](const TSnapshotRow& s) {
        // This is a second pass over the match rows. All matches exist by now, so a source may
        // come later in the rows than the match that names it.
        TMatch* m = T.Matches().ItemByID(s.Int(M::ID));
        if (!m || !m->Draw())
            return;
        for (int side = 1; side <= 2; ++side) {
            const int planning = s.Int(side == 1 ? M::From1 : M::From2);
            // A planning of 0 or less means no source on that side.
            TMatch* source = planning > 0
                                 ? byPlanning.value(QPair<int, int>(m->Draw()->ID(), planning))
                                 : nullptr;
            // Example: if A already lists B as a source and B's row names A, ReachesMatch(A, B)
            // finds B. A is then left out as B's source and the problem is reported.
            if (source && ReachesMatch(source, m)) {
                Problem(QStringLiteral("cycle"),
                        QStringLiteral("Snapshot: match %1 would have itself as a source through "
                                       "\"From%2\" %3; that source was left out")
                            .arg(m->ID())
                            .arg(side)
                            .arg(planning));
                source = nullptr;
            }
            // The source is set on both sides of every match that has a draw, null included.
            if (side == 1)
                m->SetSource1(source);
            else
                m->SetSource2(source);
        }
    });
}

void TSnapshotReader::CourtSubMatches() {
    // Column 0 is the court's ID and column 3 the rubber it holds. This runs after SubMatches so
    // the rubber can be found, and a court not loaded is skipped.
    Each(TSnapshotGroup::Courts, [&](const TSnapshotRow& s) {
        if (TCourt* c = T.Courts().ItemByID(s.Int(0)))
            c->SetSubMatch(T.SubMatches().ItemByID(s.Int(3)));
    });
}

void TSnapshotReader::Run() {
    // The filters are kept as IDs across Clear and looked up again by ID at the end; -1 means no
    // filter.
    const int locationFilter = T.LocationFilter() ? T.LocationFilter()->ID() : -1;
    const int courtFilter = T.CourtFilter() ? T.CourtFilter()->ID() : -1;

    T.Clear();
    T.InitTournamentInformations();
    InitCountries(T);
    if (H.OnCleared)
        H.OnCleared();

    // A reply without these groups still leaves a cleared tournament, which is classified and has
    // its playing state set below.
    if (!R.HasResult())
        Log(QStringLiteral("Snapshot: the reply has no \"Result\" group; the tournament is empty"));
    else if (!R.HasTournament())
        Log(QStringLiteral("Snapshot: the reply has no \"Tournament\" group; the tournament is "
                           "empty"));
    if (R.HasTournament()) {
        // The big collections are sized once instead of growing.
        const auto rows = [this](TSnapshotGroup group) {
            const TSnapshotTable* table = R.Table(group);
            return table ? table->Count() : 0;
        };
        T.Players().Reserve(rows(TSnapshotGroup::Players));
        T.TeamPlayers().Reserve(rows(TSnapshotGroup::TeamPlayers));
        T.Matches().Reserve(rows(TSnapshotGroup::Matches));
        T.SubMatches().Reserve(rows(TSnapshotGroup::PlayerMatches));
        // The order matters, because each step looks up by ID objects loaded by the steps before
        // it. For example, courts and officials come before matches, and matches before rubbers.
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
        // Rankings are computed once all matches and their sources are in place.
        for (TDraw* d : T.Draws())
            d->CalculateRanking();
    }
    T.ClassifyAllMatches();
    T.InitIsPlaying();

    // A filter whose location or court is not in the new snapshot ends as none.
    T.SetLocationFilter(locationFilter < 1 ? nullptr : T.Locations().ItemByID(locationFilter));
    T.SetCourtFilter(courtFilter < 1 ? nullptr : T.Courts().ItemByID(courtFilter));

    // For each kind counted past MaxLoggedPerKind, one line gives how many more problems there
    // were.
    for (auto it = FProblems.cbegin(); it != FProblems.cend(); ++it)
        if (it.value() > MaxLoggedPerKind)
            Log(QStringLiteral("Snapshot: %1 more problems of the kind above (%2)")
                    .arg(it.value() - MaxLoggedPerKind)
                    .arg(it.key()));
}

void TSnapshotLoader::Load(TTournament& tournament, const TSnapshotRecords& snapshot,
                           const THooks& hooks) {
    // A new reader is made for each load, so its visit stamps and problem counts belong to that
    // load alone.
    TSnapshotReader(tournament, snapshot, hooks).Run();
}

void TSnapshotLoader::Load(TTournament& tournament, const TRZMCXml& reply, const THooks& hooks) {
    // The reply is turned into records first, then loaded like the other overload.
    Load(tournament, TSnapshotRecords::FromReply(reply), hooks);
}

// The value from the most recent load that had this setting, or 0 before any.
int TSnapshotLoader::Setting1005() {
    return gSetting1005;
}

int TSnapshotLoader::Setting1006() {
    return gSetting1006;
}
