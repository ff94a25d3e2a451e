/*
 * Writes stored change values back into a loaded tournament and counts how many were applied.
 * TApplier picks a handler by the kind of values; each handler looks the object up by ID and skips
 * the change with a log line when it is missing. IDs the values refer to (officials, courts,
 * players, rubbers) are looked up the same way, and an unknown one leaves that reference empty
 * with a log line rather than failing the change. Player values are never applied.
 */
#include "sync/PendingApply.h"

#include "model/Court.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <optional>

namespace {

class TApplier {
public:
    TApplier(TTournament& t, const std::function<void(const QString&)>& log) : T(t), FLog(log) {}

    bool Apply(const TUpdateValues& values) {
        return std::visit([this](const auto& v) { return On(v); }, values);
    }

private:
    template <class TList>
    auto* Find(TList& list, const std::optional<int>& id, const char* what, int owner) {
        using TItem = std::remove_pointer_t<decltype(list.ItemByID(0))>;
        if (!id)
            return static_cast<TItem*>(nullptr);
        TItem* item = list.ItemByID(*id);
        if (!item)
            Log(QStringLiteral("Pending change of %1: %2 %3 is not in the tournament; left empty")
                    .arg(owner)
                    .arg(QLatin1StringView(what))
                    .arg(*id));
        return item;
    }

    bool On(const TMatchValues& v) {
        TMatch* m = T.Matches().ItemByID(v.ID);
        if (!m)
            return Missing("team match", v.ID);
        // A team match never moves to another draw from the desk; the draw
        // stays the loaded one.
        m->SetPlanning(v.PlanningID);
        m->SetScoreArray(v.Scores);
        m->SetWinner(v.Winner);
        m->SetScoreStatus(v.ScoreStatus);
        m->SetDuration(v.Duration);
        m->SetHighlight(v.Highlight);
        m->SetNote(v.Note);
        m->SetStatus(v.Status);
        m->SetScoreSheetPrinted(v.ScoreSheetPrinted);
        m->SetReverseHomeAway(v.ReverseHomeAway);
        m->SetOfficial1(Find(T.Officials(), v.Official1ID, "official", v.ID));
        m->SetOfficial2(Find(T.Officials(), v.Official2ID, "official", v.ID));
        // The court is replaced even when the values have none, leaving the match without a court.
        m->SetCourt(Find(T.Courts(), v.CourtID, "court", v.ID));
        // A change stored before these were copied leaves the loaded ones.
        if (v.ExtrasKnown) {
            m->SetTeam1PenaltyPoints(v.Team1PenaltyPoints);
            m->SetTeam2PenaltyPoints(v.Team2PenaltyPoints);
            m->SetTeam1PenaltyPointsRubbers(v.Team1PenaltyPointsRubbers);
            m->SetTeam2PenaltyPointsRubbers(v.Team2PenaltyPointsRubbers);
            m->SetShootOutWinner(v.ShootOutWinner);
            m->SetNoteTimeStamp(v.NoteTimeStamp);
            m->SetMatchFormPrinted(v.MatchFormPrinted);
        }
        return true;
    }

    bool On(const TSubMatchValues& v) {
        TSubMatch* s = T.SubMatches().ItemByID(v.ID);
        if (!s)
            return Missing("rubber", v.ID);
        s->SetMatchType(v.MatchTypeID);
        s->SetMatchTypeNo(v.MatchTypeNo);
        TPlayer* p[4];
        // Indices 0 and 1 are team 1's players, 2 and 3 team 2's.
        for (int i = 0; i < 4; ++i)
            p[i] = Find(T.Players(), v.PlayerIDs[size_t(i)], "player", v.ID);
        // A change stored before the third players were copied leaves the
        // loaded ones.
        TPlayer* third1 =
            v.ExtrasKnown ? Find(T.Players(), v.Team1Player3ID, "player", v.ID) : s->Team1Player3();
        TPlayer* third2 =
            v.ExtrasKnown ? Find(T.Players(), v.Team2Player3ID, "player", v.ID) : s->Team2Player3();
        // Both teams are set between BeginUpdatePlayers and EndUpdatePlayers, as one update.
        s->BeginUpdatePlayers();
        s->SetTeam1Players(p[0], p[1], third1);
        s->SetTeam2Players(p[2], p[3], third2);
        s->EndUpdatePlayers();
        s->SetScoreArray(v.Scores);
        s->SetWinner(v.Winner);
        s->SetMatchOrder(v.MatchOrder);
        s->SetScoreStatus(v.ScoreStatus);
        s->SetDuration(v.Duration);
        s->SetOfficial1(Find(T.Officials(), v.Official1ID, "official", v.ID));
        s->SetOfficial2(Find(T.Officials(), v.Official2ID, "official", v.ID));
        s->SetCourt(Find(T.Courts(), v.CourtID, "court", v.ID));
        if (v.ExtrasKnown)
            s->SetStartTime(v.StartTime);
        return true;
    }

    // Player values carry nothing to apply, so they never count as applied.
    bool On(const TPlayerValues&) { return false; }

    bool On(const TCourtValues& v) {
        TCourt* c = T.Courts().ItemByID(v.ID);
        if (!c)
            return Missing("court", v.ID);
        // An empty name leaves the court's current name.
        if (!v.Name.isEmpty())
            c->SetName(v.Name);
        // Rubber 0 means the court is free: nullopt makes Find return nullptr with no log line,
        // and the court's rubber is cleared.
        const std::optional<int> rubber =
            v.SubMatchID != 0 ? std::optional<int>(v.SubMatchID) : std::nullopt;
        c->SetSubMatch(Find(T.SubMatches(), rubber, "rubber", v.ID));
        return true;
    }

    bool Missing(const char* what, int id) {
        Log(QStringLiteral("Pending change of %1 %2 skipped: it is not in the tournament")
                .arg(QLatin1StringView(what))
                .arg(id));
        return false;
    }

    void Log(const QString& line) {
        if (FLog)
            FLog(line);
    }

    TTournament& T;
    // Holds a reference to the caller's function, so a TApplier must not outlive the Apply call
    // that made it.
    const std::function<void(const QString&)>& FLog;
};

} // namespace

// Entries are applied in the given order, so a later change to an object overwrites an earlier
// one. Example: three entries, one for a player and one for a rubber not in the tournament, return
// 1.
int PendingApply::Apply(TTournament& tournament, const std::vector<TUpdateEntryPtr>& entries,
                        const std::function<void(const QString& line)>& log) {
    TApplier applier(tournament, log);
    int applied = 0;
    for (const TUpdateEntryPtr& e : entries)
        if (applier.Apply(e->Values))
            ++applied;
    return applied;
}
