#pragma once

#include "core/DateTime.h"
#include "model/Collection.h"
#include "model/Score.h"

#include <QString>

class TCourt;
class TMatch;
class TOfficial;
class TPlayer;
class TScoringFormat;

// A player match (rubber) of a team match: singles, doubles or triples
// between players of the two teams. Side 1 is the team of the team match's
// Source1, whatever is displayed as home.
class TSubMatch : public TCollectionItem {
public:
    ~TSubMatch() override;

    // Match types and their abbreviations ("MS", "XD", ...); empty for unknown codes.
    static QString MatchTypeAbbreviation(int matchType);
    static bool IsDoublesType(int matchType);
    static bool IsTriplesType(int matchType) { return matchType == 103; }
    static int PlayersPerTeamOf(int matchType);

    TMatch* Match() const { return FMatch; }
    // Moves the rubber to the new team match's list and records its ID.
    void SetMatch(TMatch* value);
    int MatchID() const { return FMatchID; }

    TPlayer* Team1Player1() const { return FPlayers[0][0]; }
    TPlayer* Team1Player2() const { return FPlayers[0][1]; }
    TPlayer* Team1Player3() const { return FPlayers[0][2]; }
    TPlayer* Team2Player1() const { return FPlayers[1][0]; }
    TPlayer* Team2Player2() const { return FPlayers[1][1]; }
    TPlayer* Team2Player3() const { return FPlayers[1][2]; }
    // Side 1..2, slot 1..3.
    TPlayer* Player(int side, int slot) const;
    void SetTeam1Player1(TPlayer* value) { SetPlayer(1, 1, value); }
    void SetTeam1Player2(TPlayer* value) { SetPlayer(1, 2, value); }
    void SetTeam1Player3(TPlayer* value) { SetPlayer(1, 3, value); }
    void SetTeam2Player1(TPlayer* value) { SetPlayer(2, 1, value); }
    void SetTeam2Player2(TPlayer* value) { SetPlayer(2, 2, value); }
    void SetTeam2Player3(TPlayer* value) { SetPlayer(2, 3, value); }
    // Re-orders the partners afterwards unless a player update is open.
    void SetPlayer(int side, int slot, TPlayer* value);
    void SetTeam1Players(TPlayer* p1, TPlayer* p2, TPlayer* p3);
    void SetTeam2Players(TPlayer* p1, TPlayer* p2, TPlayer* p3);
    void BeginUpdatePlayers() { ++FUpdatePlayers; }
    // Closing the outermost update re-orders the partners once.
    void EndUpdatePlayers();

    // The players as displayed: side 2 is home when the team match is reversed.
    TPlayer* HomeTeamPlayer1() const { return Player(HomeSide(), 1); }
    TPlayer* HomeTeamPlayer2() const { return Player(HomeSide(), 2); }
    TPlayer* HomeTeamPlayer3() const { return Player(HomeSide(), 3); }
    TPlayer* AwayTeamPlayer1() const { return Player(3 - HomeSide(), 1); }
    TPlayer* AwayTeamPlayer2() const { return Player(3 - HomeSide(), 2); }
    TPlayer* AwayTeamPlayer3() const { return Player(3 - HomeSide(), 3); }

    // The rank of the player in its first team; 0 without one.
    static int PlayerOrder(const TPlayer* player);
    // "%d: ", empty for rank 0.
    static QString PlayerOrderAsString(const TPlayer* player);

    const TScore& Scores() const { return FScores; }
    int GetScores(int setNr, int playerNr) const { return FScores.Get(setNr, playerNr); }
    void SetScores(int setNr, int playerNr, int value) { FScores.Set(setNr, playerNr, value); }
    void SetScoreArray(const TScore& value) { FScores = value; }
    const TScore& CalcScores() const { return FCalcScores; }
    int GetCalcScores(int setNr, int playerNr) const { return FCalcScores.Get(setNr, playerNr); }
    void SetCalcScores(int setNr, int playerNr, int value) {
        FCalcScores.Set(setNr, playerNr, value);
    }

    int Winner() const { return FWinner; }
    void SetWinner(int value) { FWinner = value; }
    int ScoreStatus() const { return FScoreStatus; }
    void SetScoreStatus(int value) { FScoreStatus = value; }
    bool Walkover() const { return FWalkover; }
    void SetWalkover(bool value) { FWalkover = value; }
    bool Retired() const { return FRetired; }
    void SetRetired(bool value) { FRetired = value; }
    int MatchType() const { return FMatchType; }
    void SetMatchType(int value) { FMatchType = value; }
    int MatchTypeNo() const { return FMatchTypeNo; }
    void SetMatchTypeNo(int value) { FMatchTypeNo = value; }
    int MatchOrder() const { return FMatchOrder; }
    void SetMatchOrder(int value) { FMatchOrder = value; }
    int Duration() const { return FDuration; }
    void SetDuration(int value) { FDuration = value; }
    int Shuttles() const { return FShuttles; }
    void SetShuttles(int value) { FShuttles = value; }
    TDateTime StartTime() const { return FStartTime; }
    void SetStartTime(TDateTime value) { FStartTime = value; }
    TDateTime EndTime() const { return FEndTime; }
    void SetEndTime(TDateTime value) { FEndTime = value; }
    TDateTime ResultEntered() const { return FResultEntered; }
    void SetResultEntered(TDateTime value) { FResultEntered = value; }
    // The court the rubber is or was assigned to.
    TCourt* Court() const { return FCourt; }
    void SetCourt(TCourt* value);
    TOfficial* Official1() const { return FOfficial1; }
    void SetOfficial1(TOfficial* value);
    TOfficial* Official2() const { return FOfficial2; }
    void SetOfficial2(TOfficial* value);
    TScoringFormat* ScoringFormat() const { return FScoringFormat; }
    void SetScoringFormat(TScoringFormat* value);
    bool ScoreSheetPrinted() const { return FScoreSheetPrinted; }
    void SetScoreSheetPrinted(bool value) { FScoreSheetPrinted = value; }
    bool Team1BonusMatch() const { return FTeam1BonusMatch; }
    void SetTeam1BonusMatch(bool value) { FTeam1BonusMatch = value; }
    bool Team2BonusMatch() const { return FTeam2BonusMatch; }
    void SetTeam2BonusMatch(bool value) { FTeam2BonusMatch = value; }
    int Livescore() const { return FLivescore; }
    void SetLivescore(int value) { FLivescore = value; }
    const QString& Code() const { return FCode; }
    void SetCode(const QString& value) { FCode = value; }

    QString Score() const { return ScoreText(false); }
    QString ReverseScore() const { return ScoreText(true); }
    bool SetPlayed(int setNr) const { return setNr <= 7 && FScores.SetPlayed(setNr); }
    bool HasScore() const { return FScores.HasScore(); }
    bool Completed() const { return FWinner != 0 || FScoreStatus == 4 || FScoreStatus == 9; }
    // Every slot the match type needs is filled on both sides.
    bool PlayersComplete() const;
    // Sets won by side 1 / side 2 in the calculated score.
    int SetsFor() const { return SetsWon(1); }
    int SetsAgainst() const { return SetsWon(2); }
    int GamesFor() const { return Games(1); }
    int GamesAgainst() const { return Games(2); }
    // Team points of side 1 / side 2 by the tournament's SubPointsType.
    int TeamPoints1() const { return TeamPoints(1); }
    int TeamPoints2() const { return TeamPoints(2); }
    // The rubber is the one its court is playing now.
    bool OnCourt() const;

    // Explicit format, else the event's league scoring format for the match
    // type, else the tournament's default.
    TScoringFormat* GetMatchScoringFormat() const;
    // The abbreviation, followed by MatchTypeNo when that is non-zero ("MS2").
    QString GetMatchTypeName() const;
    bool IsDoubles() const { return IsDoublesType(FMatchType); }
    bool IsTriples() const { return IsTriplesType(FMatchType); }
    int NumPlayersPerTeam() const { return PlayersPerTeamOf(FMatchType); }
    bool IsGenderAllowed(int gender) const;

    // Puts the partners of each side in the order the tournament shows them.
    void OrderPartners();
    // Adds a missing team membership for every player placed on a side.
    void CheckTeamPlayers();
    void InitCalcScore();
    // Remembers the result key, so the next Save can tell a changed result.
    void CacheUpdate();
    void Save();
    void Clear();
    QString LogInfo() const;
    // Raises the delete event, then removes and destroys the rubber.
    void Delete();

private:
    friend class TCourt;
    friend class TMatch;
    friend class TPlayer;

    int HomeSide() const;
    QString ScoreText(bool reverse) const;
    QString ResultKey() const;
    int SetsWon(int side) const;
    int Games(int side) const;
    int TeamPoints(int side) const;
    bool OrderSide(int side, int showWomenFirst, bool alpha);

    TMatch* FMatch = nullptr;
    int FMatchID = 0;
    TPlayer* FPlayers[2][3] = {};
    TScore FScores;
    TScore FCalcScores;
    int FWinner = 0;
    int FScoreStatus = 0;
    bool FWalkover = false;
    bool FRetired = false;
    int FMatchType = 0;
    int FMatchTypeNo = 0;
    int FMatchOrder = 0;
    int FDuration = 0;
    int FShuttles = 0;
    TDateTime FStartTime = 0;
    TDateTime FEndTime = 0;
    TDateTime FResultEntered = 0;
    TCourt* FCourt = nullptr;
    TOfficial* FOfficial1 = nullptr;
    TOfficial* FOfficial2 = nullptr;
    TScoringFormat* FScoringFormat = nullptr;
    bool FScoreSheetPrinted = false;
    bool FTeam1BonusMatch = false;
    bool FTeam2BonusMatch = false;
    int FUpdatePlayers = 0;
    int FLivescore = 0;
    QString FCode;
    QString FCacheKey;
    // Courts whose current rubber this is.
    TRefList<TCourt> FOccupiedCourts;
};

class TSubMatches : public TCollection<TSubMatch> {
public:
    using TCollection::TCollection;
};
