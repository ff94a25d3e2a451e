#pragma once

#include "model/Collection.h"

#include <QString>

class TClub;
class TLocation;
class TOfficial;
class TPlayer;
class TTournament;

// A country of the desk's own table. The server names countries by their
// KestroCode; Code is what the desk shows after names.
class TCountry : public TCollectionItem {
public:
    ~TCountry() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& Code() const { return FCode; }
    void SetCode(const QString& value) { FCode = value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value) { FImageIndex = value; }
    const QString& ISOCode() const { return FISOCode; }
    void SetISOCode(const QString& value) { FISOCode = value; }
    const QString& KestroCode() const { return FKestroCode; }
    void SetKestroCode(const QString& value) { FKestroCode = value; }

private:
    friend class TPlayer;
    friend class TOfficial;
    friend class TClub;
    friend class TLocation;

    QString FName;
    QString FCode;
    int FImageIndex = 0;
    QString FISOCode;
    QString FKestroCode;
    // Everything that names this country, so none is left pointing at it.
    TRefList<TPlayer> FPlayers;
    TRefList<TOfficial> FOfficials;
    TRefList<TClub> FClubs;
    TRefList<TLocation> FLocations;
};

class TCountries : public TCollection<TCountry> {
public:
    using TCollection::TCollection;

    // nullptr for a code that is blank after trimming; otherwise the first
    // country whose KestroCode equals the code as given, ignoring case.
    TCountry* FindKestroCode(const QString& kestroCode) const;
    TCountry* AddCountry(int id, const QString& name, const QString& kestroCode,
                         const QString& code, const QString& isoCode);
};

// Rebuilds the tournament's countries from the desk's table, in ID order.
// Slovenia's and Anguilla's displayed codes follow the tournament's sport as
// it stands when the table is built.
void InitCountries(TTournament& tournament);
