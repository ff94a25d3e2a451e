/*
 * Keeps venues, courts and officials linked both ways and formats their names. Each setter goes
 * through Relink, which moves the object from the old target's back-reference list to the new
 * target's. Each destructor clears every referrer's pointer and its own links; locations and
 * courts first let the tournament forget them. A court's Save either queues it in an open
 * transaction or raises the save event. Delete raises the delete event before the collection
 * destroys the court.
 */
#include "model/Court.h"

#include "core/StrUtils.h"
#include "model/Country.h"
#include "model/Draw.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

TLocation::~TLocation() {
    if (TTournament* t = Tournament())
        t->ForgetLocation(this);
    ForEachReferrer(FCourts, [](TCourt* c) { c->SetLocation(nullptr); });
    ForEachReferrer(FMatches, [](TMatch* m) { m->SetLocation(nullptr); });
    ForEachReferrer(FDraws, [](TDraw* d) { d->SetLocation(nullptr); });
    ForEachReferrer(FClubs, [](TClub* c) { c->SetLocation(nullptr); });
    SetCountry(nullptr);
}

void TLocation::SetCountry(TCountry* value) {
    Relink(this, FCountry, value, &TCountry::FLocations);
}

TCourt::~TCourt() {
    if (TTournament* t = Tournament())
        t->ForgetCourt(this);
    // Clears the current rubber and team match, which removes this court from their occupied and
    // held lists.
    SetSubMatch(nullptr);
    SetMatch(nullptr);
    ForEachReferrer(FMatches, [](TMatch* m) { m->SetCourt(nullptr); });
    ForEachReferrer(FSubMatches, [](TSubMatch* s) { s->SetCourt(nullptr); });
    ForEachReferrer(FDraws, [](TDraw* d) { d->SetCourt(nullptr); });
    ForEachReferrer(FOrgMatches, [](TMatch* m) { m->SetOrgCourt(nullptr); });
    SetLocation(nullptr);
}

void TCourt::SetLocation(TLocation* value) {
    Relink(this, FLocation, value, &TLocation::FCourts);
}

void TCourt::SetSubMatch(TSubMatch* value) {
    Relink(this, FSubMatch, value, &TSubMatch::FOccupiedCourts);
}

void TCourt::SetMatch(TMatch* value) {
    Relink(this, FMatch, value, &TMatch::FHeldByCourts);
}

QString TCourt::GetFullName() const {
    if (FLocation)
        return FName + QStringLiteral(" - ") + FLocation->Name();
    return FName;
}

bool TCourt::Busy(TDateTime time) const {
    // Only team matches count, and only at an identical time value; rubbers are not checked.
    for (const TMatch* m : FMatches) {
        if (m->PlayTime() == time)
            return true;
    }
    return false;
}

void TCourt::Save() {
    TTournament* t = Tournament();
    if (!t)
        return;
    // Inside an open transaction the court is queued only once and no save event is raised.
    // Outside one, the event saves it at once. The upload event follows in either case.
    if (t->Transaction().IsOpen()) {
        if (!t->Transaction().CourtListSave.Contains(this))
            t->Transaction().CourtListSave.Add(this);
    } else if (t->OnSaveCourt) {
        t->OnSaveCourt(this);
    }
    if (t->OnUploadCourt)
        t->OnUploadCourt(this);
}

void TCourt::Delete() {
    if (TTournament* t = Tournament(); t && t->OnDeleteCourt)
        t->OnDeleteCourt(this);
    // The qualified call picks the collection's pointer overload. The court is destroyed inside
    // that call, so nothing may touch this afterwards. A court outside any collection is not
    // destroyed.
    if (auto* courts = static_cast<TCourts*>(Collection()))
        courts->TCollection<TCourt>::Delete(this);
}

TCourt* TCourts::FindSubMatch(int id) const {
    if (id == 0)
        return nullptr;
    for (TCourt* c : *this) {
        if (c->SubMatch() && c->SubMatch()->ID() == id)
            return c;
    }
    return nullptr;
}

TOfficial::~TOfficial() {
    // One official can hold both slots of a match, so each slot is checked.
    ForEachReferrer(FMatches, [this](TMatch* m) {
        if (m->Official1() == this)
            m->SetOfficial1(nullptr);
        if (m->Official2() == this)
            m->SetOfficial2(nullptr);
    });
    ForEachReferrer(FSubMatches, [this](TSubMatch* s) {
        if (s->Official1() == this)
            s->SetOfficial1(nullptr);
        if (s->Official2() == this)
            s->SetOfficial2(nullptr);
    });
    SetCountry(nullptr);
}

void TOfficial::SetCountry(TCountry* value) {
    Relink(this, FCountry, value, &TCountry::FOfficials);
}

QString TOfficial::GetLFName() const {
    // Example: Name Smith, first name Anna, middle name B gives "Smith, Anna B". With no first
    // name it gives "Smith B".
    QString r = TrimControl(FName).toString();
    const QString first = TrimControl(FFirstName).toString();
    const QString middle = TrimControl(FMiddleName).toString();
    if (!first.isEmpty())
        r += QStringLiteral(", ") + first;
    if (!middle.isEmpty())
        r += u' ' + middle;
    return r;
}

QString TOfficial::GetFLName() const {
    QString r;
    const QString first = TrimControl(FFirstName).toString();
    const QString middle = TrimControl(FMiddleName).toString();
    if (!first.isEmpty())
        r += first + u' ';
    if (!middle.isEmpty())
        r += middle + u' ';
    return r + TrimControl(FName).toString();
}
