/*
 * Scoring formats hold the set count, set types and a fixed score, and stages, matches,
 * sub-matches and league items point to them. Destroying a format sets each of those pointers to
 * null through the referrer's setter. SetTypeForSet picks the last-set type for the final counted
 * set, and SetScore turns a set type into the score that wins it. The collections find a default
 * format, creating one when empty, and league formats map match types to formats through items
 * linked both ways.
 */
#include "model/ScoringFormat.h"

#include "model/Event.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

TScoringFormat::~TScoringFormat() {
    // Each referrer's setter gets null, so no stage, match, sub-match or league item keeps a
    // pointer to the destroyed format.
    ForEachReferrer(FStages, [](TStage* s) { s->SetScoringFormat(nullptr); });
    ForEachReferrer(FStagesCons, [](TStage* s) { s->SetScoringFormatCons(nullptr); });
    ForEachReferrer(FMatches, [](TMatch* m) { m->SetScoringFormat(nullptr); });
    ForEachReferrer(FSubMatches, [](TSubMatch* s) { s->SetScoringFormat(nullptr); });
    ForEachReferrer(FLeagueScoringFormatItems,
                    [](TLeagueScoringFormatItem* i) { i->SetScoringFormat(nullptr); });
}

int TScoringFormat::SetTypeForSet(int setNum) const {
    // Only set number CountedSetsOf(FNumSets) uses the last-set type. If that is 3, set 3 uses
    // FLastSettype, and sets 1, 2 and any later set use FSettype.
    return setNum == CountedSetsOf(FNumSets) ? FLastSettype : FSettype;
}

int TScoringFormat::SetScore(int setNum) const {
    // Type 999 returns the format's own FScore and 1000 returns 0. Any unlisted type, including 0,
    // falls back to the tournament's DefaultScore, or 0 without a tournament.
    switch (SetTypeForSet(setNum)) {
    case 101:
    case 106:
    case 110:
        return 10;
    case 102:
        return 1;
    case 103:
    case 107:
    case 112:
        return 7;
    case 104:
    case 109:
    case 111:
    case 114:
        return 4;
    case 105:
        return 6;
    case 108:
        return 8;
    case 113:
        return 15;
    case 204:
        return 9;
    case 206:
        return 11;
    case 299:
        return 21;
    case 351:
        return 16;
    case 999:
        return FScore;
    case 1000:
        return 0;
    default: {
        const TTournament* t = Tournament();
        return t ? t->DefaultScore() : 0;
    }
    }
}

void TScoringFormat::MakeDefault() {
    // Clears and saves every other flagged format first, so at most one stays default. If the
    // collection is not a TScoringFormats, only this flag is set.
    if (auto* formats = dynamic_cast<TScoringFormats*>(Collection())) {
        for (TScoringFormat* f : *formats) {
            if (f != this && f->FIsDefault) {
                f->FIsDefault = false;
                f->Save();
            }
        }
    }
    FIsDefault = true;
    Save();
}

void TScoringFormat::Save() {
    // Saving only hands the format to the tournament's OnSaveScoringFormat callback and does
    // nothing without a tournament or callback.
    if (TTournament* t = Tournament(); t && t->OnSaveScoringFormat)
        t->OnSaveScoringFormat(this);
}

TScoringFormat* TScoringFormats::DefaultScoring() {
    // A flagged format comes first. Otherwise the first item is returned without being flagged,
    // and only an empty collection gets a new saved "Default".
    for (TScoringFormat* f : *this) {
        if (f->IsDefault())
            return f;
    }
    if (Count() > 0)
        return Items(0);
    TScoringFormat* f = Add();
    f->SetName(QStringLiteral("Default"));
    f->SetIsDefault(true);
    f->Save();
    return f;
}

TScoringFormat* TScoringFormats::ItemByName(const QString& name) const {
    for (TScoringFormat* f : *this) {
        // Case-insensitive; the first match wins.
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    }
    return nullptr;
}

TScoringFormat* TScoringFormats::ItemByType(int numSets, int setType, int lastSetType) const {
    for (TScoringFormat* f : *this) {
        if (f->NumSets() == numSets && f->SetType() == setType && f->LastSetType() == lastSetType)
            return f;
    }
    return nullptr;
}

TLeagueScoringFormat::~TLeagueScoringFormat() {
    ForEachReferrer(FEvents, [](TEvent* e) { e->SetLeagueScoringFormat(nullptr); });
    ForEachReferrer(FItems,
                    [](TLeagueScoringFormatItem* i) { i->SetLeagueScoringFormat(nullptr); });
}

TScoringFormat* TLeagueScoringFormat::MatchTypeScoringFormat(int matchType) const {
    // The first item with the match type wins; null when none matches.
    for (TLeagueScoringFormatItem* item : FItems) {
        if (item->MatchType() == matchType)
            return item->ScoringFormat();
    }
    return nullptr;
}

TLeagueScoringFormat* TLeagueScoringFormats::DefaultScoring() {
    for (TLeagueScoringFormat* f : *this) {
        if (f->IsDefault())
            return f;
    }
    if (Count() > 0)
        return Items(0);
    // Unlike TScoringFormats::DefaultScoring, the new format is not passed to Save.
    TLeagueScoringFormat* f = Add();
    f->SetName(QStringLiteral("Default"));
    f->SetIsDefault(true);
    return f;
}

TLeagueScoringFormatItem::~TLeagueScoringFormatItem() {
    // Unlinks from both owners through the setters, so neither owner's list keeps this item.
    SetScoringFormat(nullptr);
    SetLeagueScoringFormat(nullptr);
}

void TLeagueScoringFormatItem::SetScoringFormat(TScoringFormat* value) {
    Relink(this, FScoringFormat, value, &TScoringFormat::FLeagueScoringFormatItems);
}

void TLeagueScoringFormatItem::SetLeagueScoringFormat(TLeagueScoringFormat* value) {
    Relink(this, FLeagueScoringFormat, value, &TLeagueScoringFormat::FItems);
}
