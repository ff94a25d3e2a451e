#pragma once

#include "core/DateTime.h"
#include "model/Collection.h"
#include "model/MatchList.h"

#include <QString>

class TClub;
class TCountry;
class TDraw;

// A venue.
class TLocation : public TCollectionItem {
public:
    ~TLocation() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    TCountry* Country() const { return FCountry; }
    void SetCountry(TCountry* value);
    const QString& Address() const { return FAddress; }
    void SetAddress(const QString& value) { FAddress = value; }
    const QString& PostalCode() const { return FPostalCode; }
    void SetPostalCode(const QString& value) { FPostalCode = value; }
    const QString& City() const { return FCity; }
    void SetCity(const QString& value) { FCity = value; }

    const TCourtList& Courts() const { return FCourts; }
    // Matches placed here directly.
    const TMatchList& Matches() const { return FMatches; }

private:
    friend class TCourt;
    friend class TMatch;
    friend class TDraw;
    friend class TClub;

    QString FName, FAddress, FPostalCode, FCity;
    TCountry* FCountry = nullptr;
    TCourtList FCourts;
    TMatchList FMatches;
    TRefList<TDraw> FDraws;
    TRefList<TClub> FClubs;
};

using TLocations = TCollection<TLocation>;

class TCourt : public TCollectionItem {
public:
    ~TCourt() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    TLocation* Location() const { return FLocation; }
    void SetLocation(TLocation* value);
    // The rubber being played on the court now; nullptr when free.
    TSubMatch* SubMatch() const { return FSubMatch; }
    void SetSubMatch(TSubMatch* value);
    // A team match on the court as a whole (not used by a league desk).
    TMatch* Match() const { return FMatch; }
    void SetMatch(TMatch* value);
    int SortOrder() const { return FSortOrder; }
    void SetSortOrder(int value) { FSortOrder = value; }

    // Team matches and rubbers assigned to the court.
    const TMatchList& Matches() const { return FMatches; }
    const TSubMatchList& SubMatches() const { return FSubMatches; }

    // "name - location" when the court has a location.
    QString GetFullName() const;
    // Whether a team match assigned to the court is planned at exactly `time`.
    bool Busy(TDateTime time) const;
    void Save();
    // Raises the delete event, then removes and destroys the court.
    void Delete();

private:
    friend class TMatch;
    friend class TSubMatch;
    friend class TDraw;

    QString FName;
    TLocation* FLocation = nullptr;
    TSubMatch* FSubMatch = nullptr;
    TMatch* FMatch = nullptr;
    int FSortOrder = 0;
    TMatchList FMatches;
    TSubMatchList FSubMatches;
    TRefList<TDraw> FDraws;
    TRefList<TMatch> FOrgMatches;
};

class TCourts : public TCollection<TCourt> {
public:
    using TCollection::TCollection;
    // nullptr for ID 0; else the first court whose current rubber has that ID.
    TCourt* FindSubMatch(int id) const;
};

// An umpire or service judge.
class TOfficial : public TCollectionItem {
public:
    ~TOfficial() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& FirstName() const { return FFirstName; }
    void SetFirstName(const QString& value) { FFirstName = value; }
    const QString& MiddleName() const { return FMiddleName; }
    void SetMiddleName(const QString& value) { FMiddleName = value; }
    TCountry* Country() const { return FCountry; }
    void SetCountry(TCountry* value);

    const TMatchList& Matches() const { return FMatches; }
    const TSubMatchList& SubMatches() const { return FSubMatches; }

    QString GetFLName() const;
    QString GetLFName() const;

private:
    friend class TMatch;
    friend class TSubMatch;

    QString FName, FFirstName, FMiddleName;
    TCountry* FCountry = nullptr;
    TMatchList FMatches;
    TSubMatchList FSubMatches;
};

using TOfficials = TCollection<TOfficial>;

// A playing day.
class TTournamentDay : public TCollectionItem {
public:
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime value) { FDate = value; }

private:
    TDateTime FDate = 0;
};

using TTournamentDays = TCollection<TTournamentDay>;
