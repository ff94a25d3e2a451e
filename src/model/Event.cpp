/*
 * Links leagues, events, stages and stage entries both ways through Relink, and takes each object
 * out of every list when it is destroyed. Referrers are detached through their own setters, last
 * first and on a snapshot. After that, the object's own pointers are cleared.
 */
#include "model/Event.h"

#include "model/Draw.h"
#include "model/Player.h"
#include "model/ScoringFormat.h"

TLeague::~TLeague() {
    ForEachReferrer(FEvents, [](TEvent* e) { e->SetLeague(nullptr); });
}

TEvent::~TEvent() {
    ForEachReferrer(FDraws, [](TDraw* d) { d->SetEvent(nullptr); });
    ForEachReferrer(FStages, [](TStage* s) { s->SetEvent(nullptr); });
    ForEachReferrer(FEntries, [](TEntry* e) { e->SetEvent(nullptr); });
    SetLeague(nullptr);
    SetLeagueScoringFormat(nullptr);
}

void TEvent::SetLeague(TLeague* value) {
    Relink(this, FLeague, value, &TLeague::FEvents);
}

void TEvent::SetLeagueScoringFormat(TLeagueScoringFormat* value) {
    Relink(this, FLeagueScoringFormat, value, &TLeagueScoringFormat::FEvents);
}

QString TEvent::FullName() const {
    // Example: league "Premier" with event "Men" gives "Premier Men"; league "Men" with event
    // "men" gives just "men".
    if (FLeague && FLeague->Name().compare(FName, Qt::CaseInsensitive) != 0)
        return FLeague->Name() + u' ' + FName;
    return FName;
}

TStage::~TStage() {
    ForEachReferrer(FDrawList, [](TDraw* d) { d->SetStage(nullptr); });
    ForEachReferrer(FStageEntryList, [](TStageEntry* se) { se->SetStage(nullptr); });
    SetEvent(nullptr);
    SetScoringFormat(nullptr);
    SetScoringFormatCons(nullptr);
}

void TStage::SetEvent(TEvent* value) {
    Relink(this, FEvent, value, &TEvent::FStages);
}

void TStage::SetDisplayOrder(int value) {
    // The stage type is read at this moment, so set it before the display order or the 9998/9999
    // rule is missed. Example: type 9999 with value 3 stores 9999.
    FDisplayOrder = FStageType == 9998 || FStageType == 9999 ? FStageType : value;
}

void TStage::SetScoringFormat(TScoringFormat* value) {
    Relink(this, FScoringFormat, value, &TScoringFormat::FStages);
}

void TStage::SetScoringFormatCons(TScoringFormat* value) {
    Relink(this, FScoringFormatCons, value, &TScoringFormat::FStagesCons);
}

TStageEntry::~TStageEntry() {
    // Leaves both the entry's list and the stage's list.
    SetEntry(nullptr);
    SetStage(nullptr);
}

void TStageEntry::SetEntry(TEntry* value) {
    Relink(this, FEntry, value, &TEntry::FStageEntries);
}

void TStageEntry::SetStage(TStage* value) {
    Relink(this, FStage, value, &TStage::FStageEntryList);
}
