/*
 * Keeps a draw's links to its event, stage, venue, court, nodes and qualifier links in step, and
 * names and classifies draws. Destruction detaches the nodes and links that point at the draw,
 * then drops the draw from every back-reference list. Save and Invalidate only forward to
 * tournament callbacks, and only when those are set.
 */
#include "model/Draw.h"

#include "model/Court.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

TDraw::~TDraw() {
    FRankingList.Clear();
    ForEachReferrer(FMatches, [](TMatch* m) { m->SetDraw(nullptr); });
    ForEachReferrer(FLinks, [](TLink* l) { l->SetSourceDraw(nullptr); });
    SetEvent(nullptr);
    SetStage(nullptr);
    SetLocation(nullptr);
    SetCourt(nullptr);
}

void TDraw::SetEvent(TEvent* value) {
    if (FEvent == value)
        return;
    // The old event is told before it loses the draw, and the new one after it gains it.
    if (FEvent)
        FEvent->UpdateStatus();
    Relink(this, FEvent, value, &TEvent::FDraws);
    if (FEvent)
        FEvent->UpdateStatus();
}

void TDraw::SetStage(TStage* value) {
    Relink(this, FStage, value, &TStage::FDrawList);
}

void TDraw::SetLocation(TLocation* value) {
    Relink(this, FLocation, value, &TLocation::FDraws);
}

void TDraw::SetCourt(TCourt* value) {
    Relink(this, FCourt, value, &TCourt::FDraws);
}

void TDraw::SetPrintModified(bool value) {
    // While the draw is loading nothing is stored or saved, so restoring fields never triggers
    // Save.
    if (FDrawLoading || FPrintModified == value)
        return;
    FPrintModified = value;
    Save();
}

bool TDraw::IsRoundRobinType(int drawType) {
    switch (drawType) {
    case 2:
    case 4:
    case 8:
    case 9:
    case 12:
    case 13:
    case 17:
        return true;
    default:
        return false;
    }
}

QString TDraw::DrawName() const {
    if (!FEvent)
        return QString();
    const QString fullName = FEvent->FullName();
    // Example: event "Div 1" with one draw gives "Div 1". With two draws, a draw named "Poule A"
    // gives "Div 1 - Poule A", while a draw named "div 1" gives just "div 1".
    if (FEvent->Draws().Count() < 2)
        return fullName;
    if (fullName.compare(FName, Qt::CaseInsensitive) != 0)
        return fullName + QStringLiteral(" - ") + FName;
    return FName;
}

void TDraw::Invalidate() {
    if (TTournament* t = Tournament(); t && t->OnInvalidateDraw)
        t->OnInvalidateDraw(this);
}

void TDraw::CalculateRanking() {
    for (TMatch* m : FMatches) {
        m->InitCalcScore();
        for (TSubMatch* s : m->SubMatches())
            s->InitCalcScore();
    }
}

void TDraw::Save() {
    if (TTournament* t = Tournament(); t && t->OnSaveDraw)
        t->OnSaveDraw(this);
}

TLink::~TLink() {
    ForEachReferrer(FMatches, [](TMatch* m) { m->SetLink(nullptr); });
    SetSourceDraw(nullptr);
}

void TLink::SetSourceDraw(TDraw* value) {
    Relink(this, FSourceDraw, value, &TDraw::FLinks);
}
