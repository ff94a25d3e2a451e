/*
 * Builds and searches the tournament's country list, and cuts every link to a country as it is
 * destroyed. InitCountries empties the collection and then adds one country per table record
 * through AddCountry. FindKestroCode scans the countries in collection order.
 */
#include "model/Country.h"

#include "core/StrUtils.h"
#include "countrydata/CountryTable.h"
#include "model/Court.h"
#include "model/Player.h"
#include "model/Tournament.h"

TCountry::~TCountry() {
    // Each referrer's SetCountry unhooks it from this country. ForEachReferrer works on a
    // snapshot, so a referrer may leave this list while the loop runs.
    ForEachReferrer(FPlayers, [](TPlayer* p) { p->SetCountry(nullptr); });
    ForEachReferrer(FOfficials, [](TOfficial* o) { o->SetCountry(nullptr); });
    ForEachReferrer(FClubs, [](TClub* c) { c->SetCountry(nullptr); });
    ForEachReferrer(FLocations, [](TLocation* l) { l->SetCountry(nullptr); });
}

TCountry* TCountries::FindKestroCode(const QString& kestroCode) const {
    if (TrimControl(kestroCode).isEmpty())
        return nullptr;
    for (TCountry* c : *this) {
        if (c->KestroCode().compare(kestroCode, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

TCountry* TCountries::AddCountry(int id, const QString& name, const QString& kestroCode,
                                 const QString& code, const QString& isoCode) {
    TCountry* c = Add();
    c->SetID(id);
    c->SetName(name);
    c->SetKestroCode(kestroCode);
    c->SetCode(code);
    c->SetISOCode(isoCode);
    // The image index is the country's ID, so ID 5 shows image 5.
    c->SetImageIndex(id);
    return c;
}

void InitCountries(TTournament& tournament) {
    TCountries& countries = tournament.Countries();
    countries.Clear();
    for (const TCountryRecord& r : CountryTable())
        countries.AddCountry(r.ID, r.Name, r.KestroCode, r.CodeForSport(tournament.Sport()),
                             r.ISOCode);
}
