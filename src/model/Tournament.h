#pragma once

#include "core/DateTime.h"
#include "model/Country.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/MatchList.h"
#include "model/Player.h"
#include "model/ScoringFormat.h"
#include "model/SubMatch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

using TSport = int;

enum TTournamentType { ttRacquet = 0, ttRacquetLeague = 1, ttTeamSport = 2 };

enum TTournamentState { tsClosed = 0x1, tsOpen = 0x2, tsLoading = 0x4 };

// One rule of the standings order, by its ID in the planner.
struct TStandingRule {
    int ID = 0;
    QString Name;
    bool Active = false;
};

class TTournamentInformation {
public:
    const QString& TournamentName() const { return FTournamentName; }
    void SetTournamentName(const QString& value) { FTournamentName = value; }

private:
    QString FTournamentName;
};

// The rubber template of an event; held for the planner, unused by the desk.
class TEventSubMatch : public TCollectionItem {
public:
    int MatchType() const { return FMatchType; }
    void SetMatchType(int value) { FMatchType = value; }
    int MatchTypeNo() const { return FMatchTypeNo; }
    void SetMatchTypeNo(int value) { FMatchTypeNo = value; }

private:
    int FMatchType = 0;
    int FMatchTypeNo = 0;
};

using TEventSubMatches = TCollection<TEventSubMatch>;

// Defers classification: while open, ClassifyMatch only collects matches.
class TClassifyBatch {
public:
    bool IsOpen() const { return FUpdateCount > 0; }
    TMatchList MatchListSave;

private:
    friend class TTournament;
    int FUpdateCount = 0;
};

// Defers saves: while open, Save only collects each item once.
class TKestroTransaction {
public:
    bool IsOpen() const { return FUpdateCount > 0; }
    TMatchList MatchListSave;
    TSubMatchList SubMatchListSave;
    TPlayerList PlayerListSave;
    TCourtList CourtListSave;

private:
    friend class TTournament;
    int FUpdateCount = 0;
};

// One tournament as the desk downloads it: the collections that own every
// object, the settings, the three derived match lists with their filtered
// twins, and the events through which changes leave the model.
class TTournament {
public:
    TTournament();
    TTournament(const TTournament&) = delete;
    TTournament& operator=(const TTournament&) = delete;
    ~TTournament();

    // Collections.
    TMatches& Matches() { return FMatches; }
    TSubMatches& SubMatches() { return FSubMatches; }
    TPlayers& Players() { return FPlayers; }
    TPlayers& Teams() { return FTeams; }
    TTeamPlayers& TeamPlayers() { return FTeamPlayers; }
    TEntries& Entries() { return FEntries; }
    TStageEntries& StageEntries() { return FStageEntries; }
    TEvents& Events() { return FEvents; }
    TStages& Stages() { return FStages; }
    TLeagues& Leagues() { return FLeagues; }
    TDraws& Draws() { return FDraws; }
    TLinks& Links() { return FLinks; }
    TCourts& Courts() { return FCourts; }
    TLocations& Locations() { return FLocations; }
    TOfficials& Officials() { return FOfficials; }
    TCountries& Countries() { return FCountries; }
    TClubs& Clubs() { return FClubs; }
    TScoringFormats& ScoringFormats() { return FScoringFormats; }
    TLeagueScoringFormats& LeagueScoringFormats() { return FLeagueScoringFormats; }
    TLeagueScoringFormatItems& LeagueScoringFormatItems() { return FLeagueScoringFormatItems; }
    TEventSubMatches& EventSubMatches() { return FEventSubMatches; }
    TTournamentDays& TournamentDays() { return FTournamentDays; }
    TPayments& Payments() { return FPayments; }
    const TCourts& Courts() const { return FCourts; }

    // Derived lists: they reference matches, never own them.
    TMatchList& ScheduledMatches() { return FScheduledMatches; }
    TMatchList& UnscheduledMatches() { return FUnscheduledMatches; }
    TMatchList& FinishedMatches() { return FFinishedMatches; }
    TMatchList& FilteredScheduledMatches() { return FFilteredScheduledMatches; }
    TMatchList& FilteredUnscheduledMatches() { return FFilteredUnscheduledMatches; }
    TMatchList& FilteredFinishedMatches() { return FFilteredFinishedMatches; }
    TPlayerList& PlayersList() { return FPlayersList; }
    TPlayerList& TeamsList() { return FTeamsList; }

    // Empties every collection and list, matches and rubbers before what
    // they refer to; settings and events keep their values.
    void Clear();
    void InitSport(TSport sport, TTournamentType tournamentType);

    // Classification into the scheduled, not scheduled and finished lists.
    void ClassifyAllMatches();
    void ClassifyMatch(TMatch* match);
    void ClassifyMatches(const TMatchList& matches);
    // The list a match belongs in, or nullptr when it belongs in none.
    TMatchList* ClassListOf(const TMatch* match);
    bool PassesFilter(const TMatch* match) const;

    // nullptr = all locations / all courts. Setting a different value
    // rebuilds the filtered lists and notifies; the same value does nothing.
    TLocation* LocationFilter() const { return FLocationFilter; }
    void SetLocationFilter(TLocation* value);
    TCourt* CourtFilter() const { return FCourtFilter; }
    void SetCourtFilter(TCourt* value);

    void GetMatchesPerDay(const TTournamentDay* day, TMatchList& matchList);
    void InitIsPlaying();

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    bool IsUpdating() const { return FUpdateCount > 0; }

    // Batches the desk never opens; provided for callers that change many objects.
    TClassifyBatch& ClassifyBatch() { return FClassifyBatch; }
    void BeginClassifyBatch() { ++FClassifyBatch.FUpdateCount; }
    // At the outermost level, classifies the collected matches at once.
    void CommitClassifyBatch();
    TKestroTransaction& Transaction() { return FKestroTransaction; }
    void BeginTransaction() { ++FKestroTransaction.FUpdateCount; }
    // At the outermost level, hands the collected items to their save events.
    void CommitTransaction();
    // Around one operator action (a dialog's OK, a drop on a court, a swap):
    // the saves inside still reach their save events at once and in their
    // order; OnSaveAction(true) and OnSaveAction(false) mark where the
    // outermost action begins and ends, so the receiver can keep the whole
    // action together (one outbox transaction). Use TSaveAction.
    void BeginSaveAction();
    void EndSaveAction();

    const TTournamentInformation& TournamentInformation() const { return FTournamentInformation; }
    TTournamentInformation& TournamentInformation() { return FTournamentInformation; }
    TTournamentInformation& EventTournamentInformation(const TEvent*) {
        return FTournamentInformation;
    }
    void InitTournamentInformations() { FTournamentInformation = TTournamentInformation(); }

    // Settings.
    TSport Sport() const { return FSport; }
    // Only the code: for sports without a set-up of their own, whose defaults
    // and standings rules stay as they are.
    void SetSport(TSport sport) { FSport = sport; }
    int TournamentType() const { return FTournamentType; }
    void SetTournamentType(int value) { FTournamentType = value; }
    int NumSets() const { return FNumSets; }
    void SetNumSets(int value) { FNumSets = value; }
    int DefaultScore() const { return FDefaultScore; }
    void SetDefaultScore(int value) { FDefaultScore = value; }
    const QString& PointsName() const { return FPointsName; }
    void SetPointsName(const QString& value) { FPointsName = value; }
    int PointsType() const { return FPointsType; }
    void SetPointsType(int value) { FPointsType = value; }
    int SubPointsType() const { return FSubPointsType; }
    void SetSubPointsType(int value) { FSubPointsType = value; }
    int PointsMatchWon() const { return FPointsMatchWon; }
    void SetPointsMatchWon(int value) { FPointsMatchWon = value; }
    int PointsMatchLost() const { return FPointsMatchLost; }
    void SetPointsMatchLost(int value) { FPointsMatchLost = value; }
    int PointsMatchDraw() const { return FPointsMatchDraw; }
    void SetPointsMatchDraw(int value) { FPointsMatchDraw = value; }
    int PointsSubMatchWon() const { return FPointsSubMatchWon; }
    void SetPointsSubMatchWon(int value) { FPointsSubMatchWon = value; }
    int PointsSubMatchLost() const { return FPointsSubMatchLost; }
    void SetPointsSubMatchLost(int value) { FPointsSubMatchLost = value; }
    int PointsSubMatchDraw() const { return FPointsSubMatchDraw; }
    void SetPointsSubMatchDraw(int value) { FPointsSubMatchDraw = value; }
    // Team points for a set won or lost by 1, 2, or 3 and more.
    int PointsSetWon(int margin) const;
    void SetPointsSetWon(int margin, int value);
    int PointsSetLost(int margin) const;
    void SetPointsSetLost(int margin, int value);
    int PointsSetDraw() const { return FPointsSetDraw; }
    void SetPointsSetDraw(int value) { FPointsSetDraw = value; }
    int BonusPointsWon() const { return FBonusPointsWon; }
    void SetBonusPointsWon(int value) { FBonusPointsWon = value; }
    int BonusPointsDraw() const { return FBonusPointsDraw; }
    void SetBonusPointsDraw(int value) { FBonusPointsDraw = value; }
    int BonusPointsLost() const { return FBonusPointsLost; }
    void SetBonusPointsLost(int value) { FBonusPointsLost = value; }
    int BonusPointsRubbersWon() const { return FBonusPointsRubbersWon; }
    void SetBonusPointsRubbersWon(int value) { FBonusPointsRubbersWon = value; }
    int BonusPointsRubbersDraw() const { return FBonusPointsRubbersDraw; }
    void SetBonusPointsRubbersDraw(int value) { FBonusPointsRubbersDraw = value; }
    int BonusPointsRubbersLost() const { return FBonusPointsRubbersLost; }
    void SetBonusPointsRubbersLost(int value) { FBonusPointsRubbersLost = value; }
    int ShootoutBonus() const { return FShootoutBonus; }
    void SetShootoutBonus(int value) { FShootoutBonus = value; }
    bool NoLoserPointsWalkover() const { return FNoLoserPointsWalkover; }
    void SetNoLoserPointsWalkover(bool value) { FNoLoserPointsWalkover = value; }
    bool EnableBonusMatchSelection() const { return FEnableBonusMatchSelection; }
    void SetEnableBonusMatchSelection(bool value) { FEnableBonusMatchSelection = value; }
    int PointsBonusSubMatchWon() const { return FPointsBonusSubMatchWon; }
    void SetPointsBonusSubMatchWon(int value) { FPointsBonusSubMatchWon = value; }
    int PointsBonusSubMatchLost() const { return FPointsBonusSubMatchLost; }
    void SetPointsBonusSubMatchLost(int value) { FPointsBonusSubMatchLost = value; }
    int PointsBonusSubMatchDraw() const { return FPointsBonusSubMatchDraw; }
    void SetPointsBonusSubMatchDraw(int value) { FPointsBonusSubMatchDraw = value; }

    const QString& StandingRules() const { return FStandingRules; }
    // Stores the comma-separated rule IDs and puts those rules, active, in
    // front of the others.
    void SetStandingRules(const QString& value);
    const QList<TStandingRule>& Rules() const { return FRules; }

    int ShowWomenFirst() const { return FShowWomenFirst; }
    // A new non-zero value re-orders the partners of every entry and rubber.
    void SetShowWomenFirst(int value);
    bool ShowPartnersAlpha() const { return FShowPartnersAlpha; }
    void SetShowPartnersAlpha(bool value) { FShowPartnersAlpha = value; }
    int PlayerNameFormat() const { return FPlayerNameFormat; }
    void SetPlayerNameFormat(int value) { FPlayerNameFormat = value; }
    int LastNameFormat() const { return FLastNameFormat; }
    void SetLastNameFormat(int value) { FLastNameFormat = value; }
    int FirstNameFormat() const { return FFirstNameFormat; }
    void SetFirstNameFormat(int value) { FFirstNameFormat = value; }
    bool Show0_0() const { return FShow0_0; }
    void SetShow0_0(bool value) { FShow0_0 = value; }
    bool ShowPlayerOrder() const { return FShowPlayerOrder; }
    void SetShowPlayerOrder(bool value) { FShowPlayerOrder = value; }
    bool ShowReportMemberID() const { return FShowReportMemberID; }
    void SetShowReportMemberID(bool value) { FShowReportMemberID = value; }
    bool UseBackNr() const { return FUseBackNr; }
    void SetUseBackNr(bool value) { FUseBackNr = value; }
    // Minutes of rest a player is due after a rubber.
    int PlayerBreakTime() const { return FPlayerBreakTime; }
    void SetPlayerBreakTime(int value) { FPlayerBreakTime = value; }
    const QString& ClubName() const { return FClubName; }
    void SetClubName(const QString& value) { FClubName = value; }
    const QString& Website() const { return FWebsite; }
    void SetWebsite(const QString& value) { FWebsite = value; }
    const QString& TournamentWebsite() const { return FTournamentWebsite; }
    void SetTournamentWebsite(const QString& value) { FTournamentWebsite = value; }
    const QString& City() const { return FCity; }
    void SetCity(const QString& value) { FCity = value; }
    const QString& Country() const { return FCountry; }
    void SetCountry(const QString& value) { FCountry = value; }
    TDateTime WeekOf() const { return FWeekOf; }
    void SetWeekOf(TDateTime value) { FWeekOf = value; }
    int CheckInType() const { return FCheckInType; }
    void SetCheckInType(int value) { FCheckInType = value; }
    // Path of the logo file, and the logo kept in memory as image file bytes.
    const QString& Logo() const { return FLogo; }
    void SetLogo(const QString& value) { FLogo = value; }
    const QByteArray& LogoPicture() const { return FLogoPicture; }
    void SetLogoPicture(const QByteArray& value) { FLogoPicture = value; }

    int State() const { return FState; }
    void SetState(int value) { FState = value; }
    int StatusUpdate1() const { return FStatusUpdate1; }
    int StatusUpdate2() const { return FStatusUpdate2; }
    void ResetStatus() {
        FStatusUpdate1 = 0;
        FStatusUpdate2 = 0;
    }

    // Events; an unassigned one is skipped.
    std::function<void(TMatch*)> OnMatchProperties;
    std::function<void(TMatchList*)> OnUpdateMatchList;
    std::function<void(TMatch*)> OnSaveMatch;
    std::function<void(TMatch*)> OnDeleteMatch;
    std::function<void(TSubMatch*)> OnSaveSubMatch;
    std::function<void(TSubMatch*)> OnDeleteSubMatch;
    std::function<void(TPlayer*)> OnSavePlayer;
    std::function<void(TPlayer*)> OnDeletePlayer;
    std::function<void(TCourt*)> OnSaveCourt;
    std::function<void(TCourt*)> OnDeleteCourt;
    std::function<void(bool begin)> OnSaveAction;
    std::function<void(TTeamPlayer*)> OnSaveTeamPlayer;
    std::function<void(TScoringFormat*)> OnSaveScoringFormat;
    std::function<void(TDraw*)> OnSaveDraw;
    std::function<void(TDraw*)> OnInvalidateDraw;
    // A result changed since CacheUpdate.
    std::function<void(TMatch*)> OnUploadMatch;
    std::function<void(TSubMatch*)> OnUploadSubMatch;
    std::function<void(TCourt*)> OnUploadCourt;
    std::function<void()> OnTournamentStatusChanged;

private:
    friend class TMatch;
    friend class TSubMatch;
    friend class TPlayer;
    friend class TCourt;
    friend class TLocation;

    void RebuildFilteredLists();
    void NotifyLists(bool finished, bool scheduled, bool unscheduled);
    TMatchList* FilteredTwin(TMatchList* list);
    // Called by destructors so no list keeps a pointer to a dying object.
    void ForgetMatch(TMatch* match);
    void ForgetSubMatch(TSubMatch* subMatch);
    void ForgetPlayer(TPlayer* player);
    void ForgetCourt(TCourt* court);
    void ForgetLocation(TLocation* location);
    void BuildStandingRules();

    // Collections, in the order they are built.
    TEntries FEntries{this};
    TLinks FLinks{this};
    TMatches FMatches{this};
    TSubMatches FSubMatches{this};
    TClubs FClubs{this};
    TCountries FCountries{this};
    TPlayers FPlayers{this};
    TPlayers FTeams{this};
    TTeamPlayers FTeamPlayers{this};
    TEvents FEvents{this};
    TStages FStages{this};
    TStageEntries FStageEntries{this};
    TLeagues FLeagues{this};
    TDraws FDraws{this};
    TCourts FCourts{this};
    TLocations FLocations{this};
    TOfficials FOfficials{this};
    TScoringFormats FScoringFormats{this};
    TLeagueScoringFormats FLeagueScoringFormats{this};
    TLeagueScoringFormatItems FLeagueScoringFormatItems{this};
    TEventSubMatches FEventSubMatches{this};
    TTournamentDays FTournamentDays{this};
    TPayments FPayments{this};

    TMatchList FScheduledMatches;
    TMatchList FUnscheduledMatches;
    TMatchList FFinishedMatches;
    TMatchList FFilteredScheduledMatches;
    TMatchList FFilteredUnscheduledMatches;
    TMatchList FFilteredFinishedMatches;
    TPlayerList FPlayersList;
    TPlayerList FTeamsList;

    TLocation* FLocationFilter = nullptr;
    TCourt* FCourtFilter = nullptr;

    TSport FSport = 0;
    int FTournamentType = ttRacquet;
    int FNumSets = 5;
    int FDefaultScore = 0;
    QString FPointsName;
    int FPointsType = 0;
    int FSubPointsType = 0;
    int FPointsMatchWon = 3;
    int FPointsMatchLost = 0;
    int FPointsMatchDraw = 1;
    int FPointsSubMatchWon = 2;
    int FPointsSubMatchLost = 0;
    int FPointsSubMatchDraw = 1;
    int FPointsSetWon[3] = {2, 2, 2};
    int FPointsSetLost[3] = {0, 0, 0};
    int FPointsSetDraw = 1;
    int FBonusPointsWon = 0;
    int FBonusPointsDraw = 0;
    int FBonusPointsLost = 0;
    int FBonusPointsRubbersWon = 0;
    int FBonusPointsRubbersDraw = 0;
    int FBonusPointsRubbersLost = 0;
    int FShootoutBonus = 0;
    bool FNoLoserPointsWalkover = false;
    bool FEnableBonusMatchSelection = false;
    int FPointsBonusSubMatchWon = 0;
    int FPointsBonusSubMatchLost = 0;
    int FPointsBonusSubMatchDraw = 0;
    QString FStandingRules;
    QList<TStandingRule> FRules;

    int FShowWomenFirst = 0;
    bool FShowPartnersAlpha = true;
    int FPlayerNameFormat = 0;
    int FLastNameFormat = 0;
    int FFirstNameFormat = 0;
    bool FShow0_0 = false;
    bool FShowPlayerOrder = false;
    bool FShowReportMemberID = false;
    bool FUseBackNr = false;
    int FPlayerBreakTime = 30;
    QString FClubName, FWebsite, FTournamentWebsite, FCity, FCountry, FLogo;
    TDateTime FWeekOf = 0;
    int FCheckInType = 0;
    QByteArray FLogoPicture;
    TTournamentInformation FTournamentInformation;

    int FUpdateCount = 0;
    int FState = 0;
    int FStatusUpdate1 = 0;
    int FStatusUpdate2 = 0;
    TClassifyBatch FClassifyBatch;
    TKestroTransaction FKestroTransaction;
    int FSaveAction = 0;
};

// One operator action on `tournament` for the length of a scope.
class TSaveAction {
public:
    explicit TSaveAction(TTournament* tournament) : FTournament(tournament) {
        if (FTournament)
            FTournament->BeginSaveAction();
    }
    ~TSaveAction() {
        if (FTournament)
            FTournament->EndSaveAction();
    }
    TSaveAction(const TSaveAction&) = delete;
    TSaveAction& operator=(const TSaveAction&) = delete;

private:
    TTournament* const FTournament;
};
