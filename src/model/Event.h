/*
 * Declares leagues, events, stages and stage entries as collection items that point at each other.
 * Each pointer field with a setter is mirrored by a back-reference list on its target. The target
 * exposes that list read-only and lets only its friend classes change it. The setters and
 * destructors in Event.cpp keep both sides matching. Events group draws, stages and entries;
 * stages carry scoring formats; stage entries pair one entry with one stage and its seeds.
 */
#pragma once

#include "model/Collection.h"

#include <QString>

#include <cstdint>

class TDraw;
class TEntry;
class TEvent;
class TLeagueScoringFormat;
class TScoringFormat;
class TStage;
class TStageEntry;

// Its FEvents list is filled by TEvent::SetLeague, and destroying a league clears each event's
// league.
class TLeague : public TCollectionItem {
public:
    ~TLeague() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const TRefList<TEvent>& Events() const { return FEvents; }

private:
    friend class TEvent;
    QString FName;
    TRefList<TEvent> FEvents;
};

using TLeagues = TCollection<TLeague>;

// A competition (a league division).
class TEvent : public TCollectionItem {
public:
    ~TEvent() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    int EventType() const { return FEventType; }
    void SetEventType(int value) { FEventType = value; }
    int Gender() const { return FGender; }
    void SetGender(int value) { FGender = value; }
    // Fixed point, four decimals.
    std::int64_t Fee() const { return FFee; }
    // Takes the same fixed-point form, so 125000 means 12.5.
    void SetFee(std::int64_t value) { FFee = value; }
    TLeague* League() const { return FLeague; }
    void SetLeague(TLeague* value);
    TLeagueScoringFormat* LeagueScoringFormat() const { return FLeagueScoringFormat; }
    void SetLeagueScoringFormat(TLeagueScoringFormat* value);
    int LeaguePlayFormat() const { return FLeaguePlayFormat; }
    void SetLeaguePlayFormat(int value) { FLeaguePlayFormat = value; }
    int SortOrder() const { return FSortOrder; }
    void SetSortOrder(int value) { FSortOrder = value; }
    int EventStatus() const { return FEventStatus; }

    // Draws and stages land in these lists through their own SetEvent, and entries through TEntry.
    // None of them is owned here.
    const TRefList<TDraw>& Draws() const { return FDraws; }
    const TRefList<TStage>& Stages() const { return FStages; }
    const TRefList<TEntry>& Entries() const { return FEntries; }

    // The event name, preceded by the league's name when that differs.
    QString FullName() const;
    // The progress figures are the planner's business; the desk keeps none.
    void UpdateStatus() {}

private:
    // These friends reach the private lists below when they link to or unlink from an event.
    friend class TDraw;
    friend class TStage;
    friend class TEntry;

    QString FName;
    int FEventType = 0;
    int FGender = 0;
    std::int64_t FFee = 0;
    TLeague* FLeague = nullptr;
    TLeagueScoringFormat* FLeagueScoringFormat = nullptr;
    int FLeaguePlayFormat = 0;
    int FSortOrder = 0;
    int FEventStatus = 0;
    TRefList<TDraw> FDraws;
    TRefList<TStage> FStages;
    TRefList<TEntry> FEntries;
};

using TEvents = TCollection<TEvent>;

// Belongs to one event and holds the draws and stage entries that point at it, plus its scoring
// formats.
class TStage : public TCollectionItem {
public:
    ~TStage() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    TEvent* Event() const { return FEvent; }
    void SetEvent(TEvent* value);
    int StageType() const { return FStageType; }
    // Does not recompute the display order; see SetDisplayOrder for the call order it needs.
    void SetStageType(int value) { FStageType = value; }
    int DisplayOrder() const { return FDisplayOrder; }
    // Stage types 9998 and 9999 keep their own number as display order.
    void SetDisplayOrder(int value);
    TScoringFormat* ScoringFormat() const { return FScoringFormat; }
    void SetScoringFormat(TScoringFormat* value);
    // The format of consolation matches.
    TScoringFormat* ScoringFormatCons() const { return FScoringFormatCons; }
    // Moves the stage between the FStagesCons lists of the scoring formats, which are separate
    // from the main format's FStages.
    void SetScoringFormatCons(TScoringFormat* value);

    const TRefList<TDraw>& DrawList() const { return FDrawList; }
    const TRefList<TStageEntry>& StageEntryList() const { return FStageEntryList; }

private:
    friend class TDraw;
    friend class TStageEntry;

    QString FName;
    TEvent* FEvent = nullptr;
    int FStageType = 0;
    int FDisplayOrder = 0;
    TScoringFormat* FScoringFormat = nullptr;
    TScoringFormat* FScoringFormatCons = nullptr;
    // Back references filled by TDraw::SetStage and TStageEntry::SetStage.
    TRefList<TDraw> FDrawList;
    TRefList<TStageEntry> FStageEntryList;
};

using TStages = TCollection<TStage>;

// Pairs one entry with one stage. It keeps no back-reference lists of its own, so its destructor
// only leaves its entry's and its stage's lists.
class TStageEntry : public TCollectionItem {
public:
    ~TStageEntry() override;

    TEntry* Entry() const { return FEntry; }
    void SetEntry(TEntry* value);
    TStage* Stage() const { return FStage; }
    void SetStage(TStage* value);
    int Seed1() const { return FSeed1; }
    void SetSeed1(int value) { FSeed1 = value; }
    int Seed2() const { return FSeed2; }
    void SetSeed2(int value) { FSeed2 = value; }
    int SeedTB() const { return FSeedTB; }
    void SetSeedTB(int value) { FSeedTB = value; }
    int Status() const { return FStatus; }
    void SetStatus(int value) { FStatus = value; }

private:
    TEntry* FEntry = nullptr;
    TStage* FStage = nullptr;
    int FSeed1 = 0;
    int FSeed2 = 0;
    int FSeedTB = 0;
    int FStatus = 0;
};

using TStageEntries = TCollection<TStageEntry>;
