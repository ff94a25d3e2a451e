#pragma once

#include "model/Collection.h"

#include <QString>

class TEvent;
class TLeagueScoringFormatItem;
class TMatch;
class TStage;
class TSubMatch;

// How the sets of a match are played: how many, of which type, to what score.
//
// NumSets comes from the planner unchecked while a score holds seven sets,
// so every set loop runs over 1..SetCount() (at most 7) and a NumSets below
// 1 counts as 1.
class TScoringFormat : public TCollectionItem {
public:
    ~TScoringFormat() override;

    static int CountedSetsOf(int numSets) { return numSets < 1 ? 1 : numSets; }
    static int SetCountOf(int numSets) {
        const int n = CountedSetsOf(numSets);
        return n > 7 ? 7 : n;
    }
    static int SetsToWinOf(int numSets) {
        const int n = CountedSetsOf(numSets);
        return n == 1 ? 1 : n / 2 + 1;
    }

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    // As the planner sent it; use SetCount() to loop over sets.
    int NumSets() const { return FNumSets; }
    void SetNumSets(int value) { FNumSets = value; }
    int SetCount() const { return SetCountOf(FNumSets); }
    int SetType() const { return FSettype; }
    void SetSetType(int value) { FSettype = value; }
    int LastSetType() const { return FLastSettype; }
    void SetLastSetType(int value) { FLastSettype = value; }
    // The winning score of set type 999. (SetScore is the winning score of a set.)
    int Score() const { return FScore; }
    void AssignScore(int value) { FScore = value; }
    bool IsDefault() const { return FIsDefault; }
    void SetIsDefault(bool value) { FIsDefault = value; }

    int NumSetsToWin() const { return SetsToWinOf(FNumSets); }
    int SetTypeForSet(int setNum) const;
    // The score that wins set `setNum`, by its set type.
    int SetScore(int setNum) const;
    // Makes this the only default format, saving each format it changes.
    void MakeDefault();
    void Save();

    const TRefList<TStage>& Stages() const { return FStages; }
    const TRefList<TStage>& StagesCons() const { return FStagesCons; }
    const TRefList<TLeagueScoringFormatItem>& LeagueScoringFormatItems() const {
        return FLeagueScoringFormatItems;
    }

private:
    friend class TStage;
    friend class TMatch;
    friend class TSubMatch;
    friend class TLeagueScoringFormatItem;

    QString FName;
    int FNumSets = 0;
    int FSettype = 0;
    int FLastSettype = 0;
    int FScore = 0;
    bool FIsDefault = false;
    TRefList<TStage> FStages;
    TRefList<TStage> FStagesCons;
    TRefList<TMatch> FMatches;
    TRefList<TSubMatch> FSubMatches;
    TRefList<TLeagueScoringFormatItem> FLeagueScoringFormatItems;
};

class TScoringFormats : public TCollection<TScoringFormat> {
public:
    using TCollection::TCollection;
    // The first default format, else the first one, else a new saved one
    // named "Default".
    TScoringFormat* DefaultScoring();
    TScoringFormat* ItemByName(const QString& name) const;
    TScoringFormat* ItemByType(int numSets, int setType, int lastSetType) const;
};

class TLeagueScoringFormat : public TCollectionItem {
public:
    ~TLeagueScoringFormat() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    bool IsDefault() const { return FIsDefault; }
    void SetIsDefault(bool value) { FIsDefault = value; }

    // The scoring format of the first item for that match type, or nullptr.
    TScoringFormat* MatchTypeScoringFormat(int matchType) const;

    const TRefList<TEvent>& Events() const { return FEvents; }
    const TRefList<TLeagueScoringFormatItem>& LeagueScoringFormatItems() const { return FItems; }

private:
    friend class TEvent;
    friend class TLeagueScoringFormatItem;

    QString FName;
    bool FIsDefault = false;
    TRefList<TEvent> FEvents;
    TRefList<TLeagueScoringFormatItem> FItems;
};

class TLeagueScoringFormats : public TCollection<TLeagueScoringFormat> {
public:
    using TCollection::TCollection;
    // The first default scheme, else the first one, else a new one named "Default".
    TLeagueScoringFormat* DefaultScoring();
};

// One scoring format per match type within a league scoring format.
class TLeagueScoringFormatItem : public TCollectionItem {
public:
    ~TLeagueScoringFormatItem() override;

    int MatchType() const { return FMatchType; }
    void SetMatchType(int value) { FMatchType = value; }
    TScoringFormat* ScoringFormat() const { return FScoringFormat; }
    void SetScoringFormat(TScoringFormat* value);
    TLeagueScoringFormat* LeagueScoringFormat() const { return FLeagueScoringFormat; }
    void SetLeagueScoringFormat(TLeagueScoringFormat* value);

private:
    friend class TScoringFormat;
    friend class TLeagueScoringFormat;

    int FMatchType = 0;
    TScoringFormat* FScoringFormat = nullptr;
    TLeagueScoringFormat* FLeagueScoringFormat = nullptr;
};

using TLeagueScoringFormatItems = TCollection<TLeagueScoringFormatItem>;
