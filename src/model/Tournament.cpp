/*
 * Keeps a tournament's owning collections, settings and three derived match lists (scheduled, not
 * scheduled, finished), each with a twin holding only matches that pass the location and court
 * filters. ClassListOf picks a match's list; ClassifyAllMatches, ClassifyMatch and ClassifyMatches
 * move matches into it and report changed lists through OnUpdateMatchList. Classification and save
 * batches share one counting scheme: begins raise a counter, commits lower it, and only the
 * outermost commit acts. Destructors of items call the Forget methods so no derived list, batch or
 * filter keeps a pointer to a dying object.
 */
#include "model/Tournament.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

TTournament::TTournament() {
    // The scheduled lists are read in playing order: matches at the same
    // time follow their order of play and match order, not their IDs.
    FScheduledMatches.SetMatchSort(msTimeMatchOrder);
    FFilteredScheduledMatches.SetMatchSort(msTimeMatchOrder);
}

TTournament::~TTournament() {
    // Clear runs while every member is alive; left to member destruction, the derived lists,
    // declared after the collections, would be destroyed first, and items detaching from them
    // would reach dead lists.
    Clear();
}

void TTournament::Clear() {
    // The derived lists go first: they hold only references, and every
    // match leaving them one by one would cost a search each.
    FLocationFilter = nullptr;
    // Both filters are reset directly rather than through their setters, so no rebuild or
    // notification runs while emptying.
    FCourtFilter = nullptr;
    for (TMatchList* list :
         {&FScheduledMatches, &FUnscheduledMatches, &FFinishedMatches, &FFilteredScheduledMatches,
          &FFilteredUnscheduledMatches, &FFilteredFinishedMatches})
        list->Clear();
    FPlayersList.Clear();
    FTeamsList.Clear();
    // Pending batch and transaction items are dropped, not committed, so no save event fires for
    // objects about to be destroyed.
    FClassifyBatch.MatchListSave.Clear();
    FKestroTransaction.MatchListSave.Clear();
    FKestroTransaction.SubMatchListSave.Clear();
    FKestroTransaction.PlayerListSave.Clear();
    FKestroTransaction.CourtListSave.Clear();

    // Matches and rubbers before the teams, players, draws and courts they
    // refer to; every item also detaches itself from what it points at.
    FPayments.Clear();
    FStageEntries.Clear();
    FEntries.Clear();
    FLinks.Clear();
    FMatches.Clear();
    FSubMatches.Clear();
    FClubs.Clear();
    FCountries.Clear();
    FEventSubMatches.Clear();
    FTeamPlayers.Clear();
    FTeams.Clear();
    FPlayers.Clear();
    FStages.Clear();
    FEvents.Clear();
    FLeagueScoringFormatItems.Clear();
    FLeagueScoringFormats.Clear();
    FScoringFormats.Clear();
    FDraws.Clear();
    FCourts.Clear();
    FLocations.Clear();
    FOfficials.Clear();
    FTournamentDays.Clear();
    FLeagues.Clear();
    // Only the status counters are reset here; the other settings stay as they are.
    ResetStatus();
}

// Rebuilds the seven rules with IDs 1 to 7 in this order, all inactive; SetStandingRules later
// reorders and activates them by these IDs.
void TTournament::BuildStandingRules() {
    static const char16_t* const names[] = {u"Points", u"Team matches", u"Rubbers", u"Sets",
                                            u"Games",  u"Head to head", u"Manual"};
    FRules.clear();
    int id = 1;
    for (const char16_t* name : names)
        FRules.append({id++, QString::fromUtf16(name), false});
}

void TTournament::InitSport(TSport sport, TTournamentType tournamentType) {
    FSport = sport;
    FTournamentType = tournamentType;
    // The rules are emptied for every type but rebuilt only for a racquet league, so other types
    // end with no rules.
    FRules.clear();
    struct TDefaults {
        const char16_t* PointsName;
        int NumSets;
        int DefaultScore;
    };
    const TDefaults* d = nullptr;
    static const TDefaults games{u"Games", 3, 6}, squash{u"Points", 5, 11},
        badminton{u"Points", 3, 21}, tableTennis{u"Points", 7, 11}, legs{u"Legs", 5, 6};
    switch (sport) {
    case 0:
        d = &games;
        break;
    case 1:
        d = &squash;
        break;
    case 2:
        d = &badminton;
        break;
    case 3:
        d = &tableTennis;
        break;
    case 11:
        d = &legs;
        break;
    default:
        break;
    }
    // An unhandled sport code leaves points name, set count and default score unchanged; for
    // example code 3 sets "Points", 7 sets and a score of 11.
    if (d) {
        FPointsName = QString::fromUtf16(d->PointsName);
        FNumSets = d->NumSets;
        FDefaultScore = d->DefaultScore;
    }
    if (tournamentType == ttRacquetLeague)
        BuildStandingRules();
}

int TTournament::PointsSetWon(int margin) const {
    // The margin is clamped to 1..3 and shifted to an index, so margin 0 or below uses slot 0 and
    // margin 5 uses slot 2, the "3 and more" slot.
    return FPointsSetWon[std::clamp(margin, 1, 3) - 1];
}

void TTournament::SetPointsSetWon(int margin, int value) {
    FPointsSetWon[std::clamp(margin, 1, 3) - 1] = value;
}

int TTournament::PointsSetLost(int margin) const {
    return FPointsSetLost[std::clamp(margin, 1, 3) - 1];
}

void TTournament::SetPointsSetLost(int margin, int value) {
    FPointsSetLost[std::clamp(margin, 1, 3) - 1] = value;
}

// ---------------------------------------------------------------------------
// Classification

TMatchList* TTournament::ClassListOf(const TMatch* match) {
    // A finished match goes to the finished list whatever its play time; otherwise a play time of
    // 0 means not scheduled.
    if (!match || !match->IsMatch() || !match->IsPlayable())
        return nullptr;
    if (match->IsFinished())
        return &FFinishedMatches;
    return match->PlayTime() != 0 ? &FScheduledMatches : &FUnscheduledMatches;
}

TMatchList* TTournament::FilteredTwin(TMatchList* list) {
    if (list == &FScheduledMatches)
        return &FFilteredScheduledMatches;
    if (list == &FUnscheduledMatches)
        return &FFilteredUnscheduledMatches;
    if (list == &FFinishedMatches)
        return &FFilteredFinishedMatches;
    return nullptr;
}

bool TTournament::PassesFilter(const TMatch* match) const {
    // A null filter lets every match through, so with both filters unset the twins mirror their
    // source lists.
    return (!FLocationFilter || match->CalcLocation() == FLocationFilter) &&
           (!FCourtFilter || match->Court() == FCourtFilter);
}

void TTournament::NotifyLists(bool finished, bool scheduled, bool unscheduled) {
    // Only the three unfiltered lists are passed to the event; listeners of the filtered twins are
    // reached through these same calls.
    if (!OnUpdateMatchList)
        return;
    if (finished)
        OnUpdateMatchList(&FFinishedMatches);
    if (scheduled)
        OnUpdateMatchList(&FScheduledMatches);
    if (unscheduled)
        OnUpdateMatchList(&FUnscheduledMatches);
}

void TTournament::RebuildFilteredLists() {
    for (TMatchList* list : {&FScheduledMatches, &FUnscheduledMatches, &FFinishedMatches}) {
        TMatchList* twin = FilteredTwin(list);
        // Each twin is cleared and refilled by walking its source in order, so it keeps the
        // source's sort without sorting again.
        twin->Clear();
        for (TMatch* m : *list) {
            if (PassesFilter(m))
                twin->Add(m);
        }
    }
    NotifyLists(true, true, true);
}

void TTournament::ClassifyAllMatches() {
    // Each list is refilled and sorted as if cleared, appended to in
    // collection order and sorted with its own key.
    TMatchList::TSortedFill finished(FFinishedMatches);
    TMatchList::TSortedFill scheduled(FScheduledMatches);
    TMatchList::TSortedFill unscheduled(FUnscheduledMatches);
    for (TMatch* m : FMatches) {
        TMatchList* list = ClassListOf(m);
        if (list == &FFinishedMatches)
            finished.Add(m);
        else if (list == &FScheduledMatches)
            scheduled.Add(m);
        else if (list == &FUnscheduledMatches)
            unscheduled.Add(m);
    }
    finished.Finish();
    scheduled.Finish();
    unscheduled.Finish();
    // The sorted fills rebuild only the three main lists, so the twins are derived from them
    // afterwards.
    RebuildFilteredLists();
    NotifyLists(true, true, true);
}

void TTournament::ClassifyMatch(TMatch* match) {
    if (!match)
        return;
    // While a batch is open the match is only recorded once; no list changes and nothing is
    // notified until the outermost commit.
    if (FClassifyBatch.IsOpen()) {
        if (!FClassifyBatch.MatchListSave.Contains(match))
            FClassifyBatch.MatchListSave.Add(match);
        return;
    }
    // Only the list the match leaves and the one it enters change; it goes
    // in at its sorted place, so the rest of the list is not re-sorted.
    const bool lostFinished = FFinishedMatches.Remove(match) >= 0;
    const bool lostScheduled = FScheduledMatches.Remove(match) >= 0;
    const bool lostUnscheduled = FUnscheduledMatches.Remove(match) >= 0;
    if (lostFinished)
        FFilteredFinishedMatches.Remove(match);
    if (lostScheduled)
        FFilteredScheduledMatches.Remove(match);
    if (lostUnscheduled)
        FFilteredUnscheduledMatches.Remove(match);
    TMatchList* target = ClassListOf(match);
    if (target) {
        target->InsertSorted(match);
        if (PassesFilter(match))
            FilteredTwin(target)->InsertSorted(match);
    }
    // For example a scheduled match that finishes notifies both the finished and the scheduled
    // list, and nothing else.
    NotifyLists(lostFinished || target == &FFinishedMatches,
                lostScheduled || target == &FScheduledMatches,
                lostUnscheduled || target == &FUnscheduledMatches);
}

void TTournament::ClassifyMatches(const TMatchList& matches) {
    if (matches.IsEmpty())
        return;
    if (FClassifyBatch.IsOpen()) {
        for (TMatch* m : matches)
            ClassifyMatch(m);
        return;
    }
    // A set makes each removal test a lookup, and null entries are skipped; duplicates in the
    // input collapse here and again in placed below.
    QSet<const TMatch*> batch;
    for (TMatch* m : matches) {
        if (m)
            batch.insert(m);
    }
    TMatchList* lists[] = {&FFinishedMatches, &FScheduledMatches, &FUnscheduledMatches};
    bool changed[3] = {false, false, false};
    auto inBatch = [&batch](const TMatch* m) { return batch.contains(m); };
    for (int i = 0; i < 3; ++i) {
        // A list counts as changed only when RemoveIf reports at least one removal; gaining a
        // match marks it changed further down.
        changed[i] = lists[i]->RemoveIf(inBatch) > 0;
        FilteredTwin(lists[i])->RemoveIf(inBatch);
    }
    QSet<const TMatch*> placed;
    for (TMatch* m : matches) {
        if (!m || placed.contains(m))
            continue;
        placed.insert(m);
        TMatchList* target = ClassListOf(m);
        if (!target)
            continue;
        // Matches are appended unsorted and each changed list, with its twin, is sorted once after
        // the loop instead of per insertion.
        target->Add(m);
        if (PassesFilter(m))
            FilteredTwin(target)->Add(m);
        for (int i = 0; i < 3; ++i) {
            if (lists[i] == target)
                changed[i] = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (changed[i]) {
            lists[i]->Sort();
            FilteredTwin(lists[i])->Sort();
        }
    }
    NotifyLists(changed[0], changed[1], changed[2]);
}

void TTournament::CommitClassifyBatch() {
    // A commit with no open batch does nothing; with two begins the first commit only lowers the
    // count to 1 and the second classifies.
    if (FClassifyBatch.FUpdateCount == 0 || --FClassifyBatch.FUpdateCount > 0)
        return;
    // The saved matches are copied out and the batch list emptied before classifying, so the batch
    // is empty again before any notification runs.
    TMatchList collected;
    for (TMatch* m : FClassifyBatch.MatchListSave)
        collected.Add(m);
    FClassifyBatch.MatchListSave.Clear();
    ClassifyMatches(collected);
}

void TTournament::BeginSaveAction() {
    // Only the outermost begin raises the event, and only the end that brings the count back to
    // zero closes it; an unmatched end is ignored.
    if (FSaveAction++ == 0 && OnSaveAction)
        OnSaveAction(true);
}

void TTournament::EndSaveAction() {
    if (FSaveAction > 0 && --FSaveAction == 0 && OnSaveAction)
        OnSaveAction(false);
}

void TTournament::CommitTransaction() {
    if (FKestroTransaction.FUpdateCount == 0 || --FKestroTransaction.FUpdateCount > 0)
        return;
    // The four lists are copied and emptied before any event runs, so handlers that save or delete
    // items do not change what is being iterated.
    const QList<TPlayer*> players = FKestroTransaction.PlayerListSave.List();
    const QList<TSubMatch*> subMatches = FKestroTransaction.SubMatchListSave.List();
    const QList<TMatch*> matches = FKestroTransaction.MatchListSave.List();
    const QList<TCourt*> courts = FKestroTransaction.CourtListSave.List();
    FKestroTransaction.PlayerListSave.Clear();
    FKestroTransaction.SubMatchListSave.Clear();
    FKestroTransaction.MatchListSave.Clear();
    FKestroTransaction.CourtListSave.Clear();
    // The order of one edit: players, rubbers, team matches, courts.
    if (OnSavePlayer)
        for (TPlayer* p : players)
            OnSavePlayer(p);
    if (OnSaveSubMatch)
        for (TSubMatch* s : subMatches)
            OnSaveSubMatch(s);
    if (OnSaveMatch)
        for (TMatch* m : matches)
            OnSaveMatch(m);
    if (OnSaveCourt)
        for (TCourt* c : courts)
            OnSaveCourt(c);
}

void TTournament::SetLocationFilter(TLocation* value) {
    // Setting the current value again returns early, so no rebuild or notification happens.
    if (FLocationFilter == value)
        return;
    FLocationFilter = value;
    RebuildFilteredLists();
}

void TTournament::SetCourtFilter(TCourt* value) {
    if (FCourtFilter == value)
        return;
    FCourtFilter = value;
    RebuildFilteredLists();
}

void TTournament::GetMatchesPerDay(const TTournamentDay* day, TMatchList& matchList) {
    matchList.Clear();
    if (!day)
        return;
    // Only the calendar date is compared, so any play time that day matches; unscheduled matches
    // are never included, and the result is sorted with matchList's own sort.
    const TDateTime date = DateTimeUtils::DateOf(day->Date());
    for (TMatchList* list : {&FScheduledMatches, &FFinishedMatches}) {
        for (TMatch* m : *list) {
            if (DateTimeUtils::DateOf(m->PlayTime()) == date)
                matchList.Add(m);
        }
    }
    matchList.Sort();
}

void TTournament::InitIsPlaying() {
    // Every player and team is reset first, so only those found on a court below end marked as
    // playing.
    for (TPlayer* p : FPlayers)
        p->SetIsPlaying(false);
    for (TPlayer* p : FTeams)
        p->SetIsPlaying(false);
    for (TCourt* c : FCourts) {
        // For a match on a court, the players of the entries behind both sources are marked;
        // missing sources, entries or players are skipped.
        if (const TMatch* m = c->Match()) {
            for (const TMatch* source : {m->Source1(), m->Source2()}) {
                const TEntry* e = source ? source->Entry() : nullptr;
                if (!e)
                    continue;
                if (e->Player1())
                    e->Player1()->SetIsPlaying(true);
                if (e->Player2())
                    e->Player2()->SetIsPlaying(true);
            }
        }
        if (const TSubMatch* s = c->SubMatch()) {
            // Each rubber side is scanned for up to three player slots, empty slots being skipped.
            for (int side = 1; side <= 2; ++side) {
                for (int slot = 1; slot <= 3; ++slot) {
                    if (TPlayer* p = s->Player(side, slot))
                        p->SetIsPlaying(true);
                }
            }
        }
    }
}

void TTournament::SetShowWomenFirst(int value) {
    const bool changed = value != FShowWomenFirst;
    FShowWomenFirst = value;
    // The value is stored even when it is 0 or unchanged, but reordering runs only for a new
    // non-zero value; setting 0 does not restore an earlier order.
    if (!changed || value == 0)
        return;
    for (TEntry* e : FEntries)
        e->ShowWomenFirst();
    for (TSubMatch* s : FSubMatches)
        s->OrderPartners();
}

void TTournament::SetStandingRules(const QString& value) {
    // Every rule is made inactive first, so rules not named in the string end up inactive.
    FStandingRules = value;
    for (TStandingRule& rule : FRules)
        rule.Active = false;
    QList<TStandingRule> ordered;
    QSet<int> taken;
    for (const QString& part : value.split(u',')) {
        bool ok = false;
        // A part that is not a number becomes ID 0, which none of the IDs 1 to 7 built by
        // BuildStandingRules matches; for "3, 1,3,x" rules 3 and 1 come first and active, the
        // repeated 3 and the "x" are skipped.
        int id = part.trimmed().toInt(&ok);
        if (!ok)
            id = 0;
        if (taken.contains(id))
            continue;
        for (const TStandingRule& rule : FRules) {
            if (rule.ID == id) {
                ordered.append({rule.ID, rule.Name, true});
                taken.insert(id);
                break;
            }
        }
    }
    // The rules not named keep their current relative order behind the named ones, inactive.
    for (const TStandingRule& rule : FRules) {
        if (!taken.contains(rule.ID))
            ordered.append(rule);
    }
    FRules = ordered;
}

// ---------------------------------------------------------------------------
// Objects going away

void TTournament::ForgetMatch(TMatch* match) {
    auto same = [match](const TMatch* m) { return m == match; };
    // Every occurrence is removed from each list, including the pending classification and save
    // batches.
    for (TMatchList* list :
         {&FScheduledMatches, &FUnscheduledMatches, &FFinishedMatches, &FFilteredScheduledMatches,
          &FFilteredUnscheduledMatches, &FFilteredFinishedMatches, &FClassifyBatch.MatchListSave,
          &FKestroTransaction.MatchListSave})
        list->RemoveIf(same);
}

void TTournament::ForgetSubMatch(TSubMatch* subMatch) {
    FKestroTransaction.SubMatchListSave.RemoveIf(
        [subMatch](const TSubMatch* s) { return s == subMatch; });
}

void TTournament::ForgetPlayer(TPlayer* player) {
    auto same = [player](const TPlayer* p) { return p == player; };
    FPlayersList.RemoveIf(same);
    FTeamsList.RemoveIf(same);
    FKestroTransaction.PlayerListSave.RemoveIf(same);
}

void TTournament::ForgetCourt(TCourt* court) {
    FKestroTransaction.CourtListSave.RemoveIf([court](const TCourt* c) { return c == court; });
    // The court filter is reset through its setter, so the filtered lists are rebuilt and notified
    // without the court.
    if (FCourtFilter == court)
        SetCourtFilter(nullptr);
}

void TTournament::ForgetLocation(TLocation* location) {
    if (FLocationFilter == location)
        SetLocationFilter(nullptr);
}
