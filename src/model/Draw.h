#pragma once

#include "model/Collection.h"
#include "model/MatchList.h"

#include <QString>

class TCourt;
class TEvent;
class TLink;
class TLocation;
class TStage;

// A poule or bracket: the nodes of one draw of a stage.
class TDraw : public TCollectionItem {
public:
    ~TDraw() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    TEvent* Event() const { return FEvent; }
    void SetEvent(TEvent* value);
    TStage* Stage() const { return FStage; }
    void SetStage(TStage* value);
    int DrawType() const { return FDrawType; }
    void SetDrawType(int value) { FDrawType = value; }
    int DrawSize() const { return FDrawSize; }
    void SetDrawSize(int value) { FDrawSize = value; }
    int DrawEndSize() const { return FDrawEndSize; }
    void SetDrawEndSize(int value) { FDrawEndSize = value; }
    int Consolation() const { return FConsolation; }
    void SetConsolation(int value) { FConsolation = value; }
    int LastFeedInRound() const { return FLastFeedInRound; }
    void SetLastFeedInRound(int value) { FLastFeedInRound = value; }
    int PlayOffSize() const { return FPlayOffSize; }
    void SetPlayOffSize(int value) { FPlayOffSize = value; }
    int ConsolationPlayOffSize() const { return FConsolationPlayOffSize; }
    void SetConsolationPlayOffSize(int value) { FConsolationPlayOffSize = value; }
    int Position() const { return FPosition; }
    // 0 and less are stored as 1.
    void SetPosition(int value) { FPosition = value <= 0 ? 1 : value; }
    int DisplayOrder() const { return FDisplayOrder; }
    void SetDisplayOrder(int value) { FDisplayOrder = value; }
    // Default venue and court of the draw's matches.
    TLocation* Location() const { return FLocation; }
    void SetLocation(TLocation* value);
    TCourt* Court() const { return FCourt; }
    void SetCourt(TCourt* value);
    bool PrintModified() const { return FPrintModified; }
    // Ignored while the draw is loading or when unchanged; otherwise stored and saved.
    void SetPrintModified(bool value);
    bool DrawLoading() const { return FDrawLoading; }
    void SetDrawLoading(bool value) { FDrawLoading = value; }

    // Every node of the draw.
    const TMatchList& Matches() const { return FMatches; }
    const TRefList<TLink>& Links() const { return FLinks; }
    // Position nodes in standings order.
    const TMatchList& RankingList() const { return FRankingList; }

    // Round-robin types are 2, 4, 8, 9, 12, 13 and 17; all others are elimination.
    static bool IsRoundRobinType(int drawType);
    bool IsRoundRobin() const { return IsRoundRobinType(FDrawType); }
    bool IsElimination() const { return !IsRoundRobin(); }
    // The name the desk shows: the event's full name for a lone draw,
    // otherwise "event - draw" unless the draw is named like the event.
    QString DrawName() const;
    void Invalidate();
    // The desk shows no standings: this refreshes the calculated scores of
    // every node of the draw and of their rubbers, which the figures read.
    void CalculateRanking();
    void Save();

private:
    friend class TMatch;
    friend class TLink;

    QString FName;
    TEvent* FEvent = nullptr;
    TStage* FStage = nullptr;
    int FDrawType = 0;
    int FDrawSize = 0;
    int FDrawEndSize = 0;
    int FConsolation = 0;
    int FLastFeedInRound = 0;
    int FPlayOffSize = 0;
    int FConsolationPlayOffSize = 0;
    int FPosition = 1;
    int FDisplayOrder = 0;
    TLocation* FLocation = nullptr;
    TCourt* FCourt = nullptr;
    TMatchList FMatches;
    TRefList<TLink> FLinks;
    TMatchList FRankingList;
    bool FPrintModified = false;
    bool FDrawLoading = false;
};

using TDraws = TCollection<TDraw>;

// A qualifier link: the team finishing at SourceRanking in SourceDraw.
class TLink : public TCollectionItem {
public:
    ~TLink() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    QString GetName() const { return FName; }
    TDraw* SourceDraw() const { return FSourceDraw; }
    void SetSourceDraw(TDraw* value);
    int SourceRanking() const { return FSourceRanking; }
    void SetSourceRanking(int value) { FSourceRanking = value; }
    // The nodes this link will fill.
    const TMatchList& Matches() const { return FMatches; }

private:
    friend class TMatch;

    QString FName;
    TDraw* FSourceDraw = nullptr;
    int FSourceRanking = 0;
    TMatchList FMatches;
};

using TLinks = TCollection<TLink>;
