#pragma once

#include "core/DateTime.h"
#include "model/Collection.h"
#include "model/MatchList.h"
#include "model/Score.h"

#include <QList>
#include <QString>

#include <memory>

class TCourt;
class TDraw;
class TEntry;
class TLink;
class TLocation;
class TOfficial;
class TPlayer;
class TScoringFormat;

// A slot of the order of play that a match is placed in.
struct TOrderOfPlayItem {
    int Planning = 0;
    int RoundNr = 0;
};

// The standings record of a round-robin position node.
class TEntryStats {
public:
    int ManualRanking() const { return FManualRanking; }
    void SetManualRanking(int value) { FManualRanking = value; }

private:
    int FManualRanking = 0;
};

// A node of a draw: a position holding a team entry, or a team match
// between the teams its two source nodes deliver. Side 1 is always the
// team of Source1; ReverseHomeAway only changes what is shown as home.
class TMatch : public TCollectionItem {
public:
    TMatch();
    ~TMatch() override;

    // Source walks (playability, reclassification, clearing) stop at this
    // depth, so a bad chain of sources cannot recurse without end.
    static constexpr int MaxSourceDepth = 64;

    TDraw* Draw() const { return FDraw; }
    void SetDraw(TDraw* value);
    // Position code: position x 1000 for a round-robin position node,
    // row x 1000 + column for a match; above 100000 a consolation node.
    int Planning() const { return FPlanning; }
    void SetPlanning(int value) { FPlanning = value; }
    TMatch* Source1() const { return FSource1; }
    void SetSource1(TMatch* value);
    TMatch* Source2() const { return FSource2; }
    void SetSource2(TMatch* value);
    TMatch* WinnerTo() const { return FWinnerTo; }
    void SetWinnerTo(TMatch* value);
    TMatch* LoserTo() const { return FLoserTo; }
    void SetLoserTo(TMatch* value);
    TEntry* Entry() const { return FEntry; }
    void SetEntry(TEntry* value);
    TLink* Link() const { return FLink; }
    void SetLink(TLink* value);
    // A node's own name, where the planner gives one (elimination positions).
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }

    const TScore& Scores() const { return FScores; }
    int GetScores(int setNr, int playerNr) const { return FScores.Get(setNr, playerNr); }
    // A changed value marks the draw as modified for printing.
    void SetScores(int setNr, int playerNr, int value);
    void SetScoreArray(const TScore& value);
    const TScore& CalcScores() const { return FCalcScores; }
    int GetCalcScores(int setNr, int playerNr) const { return FCalcScores.Get(setNr, playerNr); }
    void SetCalcScores(int setNr, int playerNr, int value) {
        FCalcScores.Set(setNr, playerNr, value);
    }

    int Winner() const { return FWinner; }
    void SetWinner(int value);
    int ScoreStatus() const { return FScoreStatus; }
    void SetScoreStatus(int value);
    int Status() const { return FStatus; }
    void SetStatus(int value) { FStatus = value; }
    TDateTime PlayTime() const { return FPlayTime; }
    // Keeps the previous time in PrevPlayTime (see UpdatePreviousPlayTime).
    void SetPlayTime(TDateTime value);
    TDateTime PrevPlayTime() const { return FPrevPlayTime; }
    void SetPrevPlayTime(TDateTime value) { FPrevPlayTime = value; }
    bool UpdatePreviousPlayTime() const { return FUpdatePreviousPlayTime; }
    void SetUpdatePreviousPlayTime(bool value) { FUpdatePreviousPlayTime = value; }
    TDateTime OrgPlayTime() const { return FOrgPlayTime; }
    void SetOrgPlayTime(TDateTime value) { FOrgPlayTime = value; }
    TCourt* OrgCourt() const { return FOrgCourt; }
    void SetOrgCourt(TCourt* value);
    TDateTime StartTime() const { return FStartTime; }
    void SetStartTime(TDateTime value) { FStartTime = value; }
    TDateTime EndTime() const { return FEndTime; }
    void SetEndTime(TDateTime value) { FEndTime = value; }
    int Duration() const { return FDuration; }
    // Minutes; 1000 and more are stored as 999.
    void SetDuration(int value) { FDuration = value >= 1000 ? 999 : value; }
    TCourt* Court() const { return FCourt; }
    void SetCourt(TCourt* value);
    TLocation* Location() const { return FLocation; }
    void SetLocation(TLocation* value);
    TOfficial* Official1() const { return FOfficial1; }
    void SetOfficial1(TOfficial* value);
    TOfficial* Official2() const { return FOfficial2; }
    void SetOfficial2(TOfficial* value);
    int MatchNr() const { return FMatchNr; }
    void SetMatchNr(int value) { FMatchNr = value; }
    int FixtureMatchNr() const { return FFixtureMatchNr; }
    void SetFixtureMatchNr(int value) { FFixtureMatchNr = value; }
    // Display order within a time slot.
    int MatchOrder() const { return FMatchOrder; }
    void SetMatchOrder(int value) { FMatchOrder = value; }
    int RoundNr() const { return FRoundNr; }
    void SetRoundNr(int value) { FRoundNr = value; }
    const QString& RoundName() const { return FRoundName; }
    void SetRoundName(const QString& value) { FRoundName = value; }
    bool ReverseHomeAway() const { return FReverseHomeAway; }
    void SetReverseHomeAway(bool value) { FReverseHomeAway = value; }
    int Highlight() const { return FHighlight; }
    void SetHighlight(int value) { FHighlight = value; }
    const QString& Note() const { return FNote; }
    void SetNote(const QString& value) { FNote = value; }
    TDateTime NoteTimeStamp() const { return FNoteTimeStamp; }
    void SetNoteTimeStamp(TDateTime value) { FNoteTimeStamp = value; }
    bool ScoreSheetPrinted() const { return FScoreSheetPrinted; }
    void SetScoreSheetPrinted(bool value) { FScoreSheetPrinted = value; }
    bool MatchFormPrinted() const { return FMatchFormPrinted; }
    void SetMatchFormPrinted(bool value) { FMatchFormPrinted = value; }
    bool CompositionPrinted() const { return FCompositionPrinted; }
    void SetCompositionPrinted(bool value) { FCompositionPrinted = value; }
    int Shuttles() const { return FShuttles; }
    void SetShuttles(int value) { FShuttles = value; }
    int Team1PenaltyPoints() const { return FTeam1PenaltyPoints; }
    void SetTeam1PenaltyPoints(int value) { FTeam1PenaltyPoints = value; }
    int Team2PenaltyPoints() const { return FTeam2PenaltyPoints; }
    void SetTeam2PenaltyPoints(int value) { FTeam2PenaltyPoints = value; }
    int Team1PenaltyPointsRubbers() const { return FTeam1PenaltyPointsRubbers; }
    void SetTeam1PenaltyPointsRubbers(int value) { FTeam1PenaltyPointsRubbers = value; }
    int Team2PenaltyPointsRubbers() const { return FTeam2PenaltyPointsRubbers; }
    void SetTeam2PenaltyPointsRubbers(int value) { FTeam2PenaltyPointsRubbers = value; }
    int ShootOutWinner() const { return FShootOutWinner; }
    void SetShootOutWinner(int value) { FShootOutWinner = value; }
    TScoringFormat* ScoringFormat() const { return FScoringFormat; }
    void SetScoringFormat(TScoringFormat* value);
    bool Modified() const { return FModified; }
    // Setting it marks the draw as modified for printing.
    void SetModified(bool value);
    const QString& ForeignID() const { return FForeignID; }
    void SetForeignID(const QString& value) { FForeignID = value; }
    const QString& Code() const { return FCode; }
    void SetCode(const QString& value) { FCode = value; }
    int Livescore() const { return FLivescore; }
    void SetLivescore(int value) { FLivescore = value; }
    const QList<TOrderOfPlayItem>& OrderOfPlayItems() const { return FOrderOfPlayItems; }
    void SetOrderOfPlayItems(const QList<TOrderOfPlayItem>& value) { FOrderOfPlayItems = value; }

    // The rubbers, in the order they were attached.
    TSubMatchList& SubMatches() { return FSubMatches; }
    const TSubMatchList& SubMatches() const { return FSubMatches; }
    TEntryStats* EntryStats() const { return FEntryStats.get(); }
    TEntryStats* AddRankingStats();

    // Participants.
    TEntry* Entry1() const;
    TEntry* Entry2() const;
    TPlayer* Player1() const;
    TPlayer* Player2() const;
    TPlayer* Player3() const;
    TPlayer* Player4() const;
    // Display names of the home and the away team.
    QString Team1(bool showCountry, bool shortName, bool showSeed) const;
    QString Team2(bool showCountry, bool shortName, bool showSeed) const;
    // The court's location, else the match's, else the draw court's, else the draw's.
    TLocation* CalcLocation() const;
    QString MatchNrStr() const;
    QString PlayTimeAsString() const;

    // State.
    bool IsMatch() const;
    bool IsPlayable() const;
    bool IsBye() const;
    bool IsLoser() const;
    // A node with sources that can no longer deliver any team.
    bool IsByeWinner() const;
    bool IsConsolation() const { return FPlanning > 100000; }
    // 2 for a consolation node, 1 otherwise.
    int MatchDrawType() const { return IsConsolation() ? 2 : 1; }
    bool Completed() const;
    // Where the derived lists put it: a result or a score status.
    bool IsFinished() const { return FWinner != 0 || FScoreStatus != 0; }
    bool SubMatchesComplete() const;
    bool SubMatchesFinished() const;
    bool SubMatchesInProgress() const;
    bool TeamMatchCompleted() const;
    bool SubMatchOnCourt() const;
    bool SetPlayed(int setNr) const { return setNr <= 7 && FScores.SetPlayed(setNr); }

    // Result figures summed over the rubbers.
    int TeamSetsFor() const;
    int TeamSetsAgainst() const;
    int TeamGamesFor() const;
    int TeamGamesAgainst() const;
    int TeamSetSaldo() const { return TeamSetsFor() - TeamSetsAgainst(); }
    int TeamGameSaldo() const { return TeamGamesFor() - TeamGamesAgainst(); }
    // The team score counted from the rubbers; 0 when the node is not a real match.
    int Team1CalcScore() const;
    int Team2CalcScore() const;
    struct TTeamScore {
        int Score1 = 0;
        int Score2 = 0;
    };
    TTeamScore CalculateTeamScore() const;

    QString Score() const { return ScoreText(false); }
    QString ReverseScore() const { return ScoreText(true); }
    // Explicit format, else the stage's, else the tournament's default.
    TScoringFormat* GetMatchScoringFormat() const;
    // The other leg of a round robin (the mirror cell), where the draw type has one.
    TMatch* GetReverseMatch() const;

    // Changes.
    void Save();
    void ProcessWinner();
    void SwapHomeAway();
    void ClearScore();
    void Properties();
    void CacheUpdate();
    void InitCalcScore();
    // Raises the delete event, then removes and destroys the node.
    void Delete();

private:
    friend class TCourt;
    friend class TSubMatch;
    friend class TTournament;

    void RelinkNode(TMatch*& field, TMatch* value);
    int DeliverableTeams(int depth, unsigned stamp) const;
    QString SideName(const TMatch* source, bool showCountry, bool shortName, bool showSeed) const;
    QString ScoreText(bool reverse) const;
    QString ResultKey() const;
    void MarkDrawModified();
    void ClearScoreFrom(int depth);
    void CollectFollowers(TMatchList& into) const;

    // What classification and the time sorts read comes first, so a walk
    // over thousands of matches touches few cache lines of each.
    TDraw* FDraw = nullptr;
    TMatch* FSource1 = nullptr;
    TMatch* FSource2 = nullptr;
    TMatch* FLoserTo = nullptr;
    TEntry* FEntry = nullptr;
    TLink* FLink = nullptr;
    TCourt* FCourt = nullptr;
    TDateTime FPlayTime = 0;
    int FPlanning = 0;
    int FWinner = 0;
    int FScoreStatus = 0;
    int FMatchOrder = 0;
    int FMatchNr = 0;
    int FRoundNr = 0;
    QList<TOrderOfPlayItem> FOrderOfPlayItems;
    TLocation* FLocation = nullptr;
    TMatch* FWinnerTo = nullptr;
    QString FName;
    TScore FScores;
    TScore FCalcScores;
    int FStatus = 0;
    TDateTime FPrevPlayTime = 0;
    bool FUpdatePreviousPlayTime = true;
    TDateTime FOrgPlayTime = 0;
    TCourt* FOrgCourt = nullptr;
    TDateTime FStartTime = 0;
    TDateTime FEndTime = 0;
    int FDuration = 0;
    TOfficial* FOfficial1 = nullptr;
    TOfficial* FOfficial2 = nullptr;
    int FFixtureMatchNr = 0;
    QString FRoundName;
    bool FReverseHomeAway = false;
    int FHighlight = 0;
    QString FNote;
    TDateTime FNoteTimeStamp = 0;
    bool FScoreSheetPrinted = false;
    bool FMatchFormPrinted = false;
    bool FCompositionPrinted = false;
    int FShuttles = 0;
    int FTeam1PenaltyPoints = 0;
    int FTeam2PenaltyPoints = 0;
    int FTeam1PenaltyPointsRubbers = 0;
    int FTeam2PenaltyPointsRubbers = 0;
    int FShootOutWinner = 0;
    TScoringFormat* FScoringFormat = nullptr;
    bool FModified = false;
    QString FForeignID;
    QString FCode;
    int FLivescore = 0;
    QString FCacheKey;
    TSubMatchList FSubMatches;
    std::unique_ptr<TEntryStats> FEntryStats;
    // Nodes naming this one as a source, winner or loser destination.
    TRefList<TMatch> FReferrers;
    // Courts holding this team match as their current one.
    TRefList<TCourt> FHeldByCourts;
    // Memo of DeliverableTeams within one walk.
    mutable unsigned FWalkStamp = 0;
    mutable int FWalkValue = 0;
};

class TMatches : public TCollection<TMatch> {
public:
    using TCollection::TCollection;
    // nullptr when the ID is blank after trimming; else the first match
    // whose ForeignID equals it unchanged, ignoring case.
    TMatch* ItemByForeignID(const QString& foreignID) const;
    // The first match (in collection order) of the draw with that ID and
    // that planning; nullptr when the planning is 0 or less.
    TMatch* MatchByDrawPlanning(int drawID, int planning) const;
};
