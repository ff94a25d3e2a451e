/*
 * Implements the draw node. Each TMatch links to its sources, its destinations, its draw, its
 * entry and its court through setters that pass the target's back-list to Relink. The destructor
 * clears the links it holds and those that others hold to it. Display helpers build team and
 * location text from these links. The state queries classify a node by walking its source chain
 * under a shared walk stamp, so each node is worked out once per question. Score, winner and time
 * setters mark the owning draw as modified for printing, and team-match figures are summed from
 * the attached rubbers.
 */
#include "model/Match.h"

#include "core/StrUtils.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/Player.h"
#include "model/ScoringFormat.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <climits>

namespace {

// Each playability question is one walk; nodes remember their answer for
// the walk they were last visited in.
unsigned gWalkStamp = 0;
// Marks a node that is still being walked, kept apart from any count a walk returns.
constexpr int kWalking = INT_MIN;

// Skips 0 when the counter wraps: a node never visited keeps FWalkStamp 0, so stamp 0 would make
// it look already answered.
unsigned NextWalkStamp() {
    if (++gWalkStamp == 0)
        ++gWalkStamp;
    return gWalkStamp;
}

QString DateTimeText(TDateTime t) {
    return DateTimeUtils::FormatDate(t) + u' ' + DateTimeUtils::FormatTime(t);
}

} // namespace

TMatch::TMatch() = default;

// Order matters: first the others stop pointing here (the tournament, courts holding it, nodes
// naming it as source or destination, rubbers), then this node drops its own links.
TMatch::~TMatch() {
    if (TTournament* t = Tournament())
        t->ForgetMatch(this);
    ForEachReferrer(FHeldByCourts, [](TCourt* c) { c->SetMatch(nullptr); });
    ForEachReferrer(FReferrers, [this](TMatch* m) {
        // A referrer may name this node in more than one field, for example as both WinnerTo and
        // LoserTo, so every field is checked.
        for (TMatch** field : {&m->FSource1, &m->FSource2, &m->FWinnerTo, &m->FLoserTo}) {
            if (*field == this)
                m->RelinkNode(*field, nullptr);
        }
    });
    ForEachReferrer(FSubMatches, [](TSubMatch* s) { s->SetMatch(nullptr); });
    // Own node links go through RelinkNode, so the targets' FReferrers lists are handled too.
    RelinkNode(FSource1, nullptr);
    RelinkNode(FSource2, nullptr);
    RelinkNode(FWinnerTo, nullptr);
    RelinkNode(FLoserTo, nullptr);
    SetDraw(nullptr);
    SetEntry(nullptr);
    SetLink(nullptr);
    SetCourt(nullptr);
    SetOrgCourt(nullptr);
    SetLocation(nullptr);
    SetOfficial1(nullptr);
    SetOfficial2(nullptr);
    SetScoringFormat(nullptr);
}

// Every node field uses FReferrers as the back-list on the target, which is what lets the
// destructor find the nodes pointing here.
void TMatch::RelinkNode(TMatch*& field, TMatch* value) {
    ::Relink(this, field, value, &TMatch::FReferrers);
}

void TMatch::SetDraw(TDraw* value) {
    if (FDraw == value)
        return;
    // The old draw's ranking list is not touched by Relink, so the node is removed from it here.
    // An unchanged draw returns early and keeps its ranking entry.
    if (FDraw)
        FDraw->FRankingList.Remove(this);
    Relink(this, FDraw, value, &TDraw::FMatches);
}

void TMatch::SetSource1(TMatch* value) {
    RelinkNode(FSource1, value);
}
void TMatch::SetSource2(TMatch* value) {
    RelinkNode(FSource2, value);
}
void TMatch::SetWinnerTo(TMatch* value) {
    RelinkNode(FWinnerTo, value);
}
void TMatch::SetLoserTo(TMatch* value) {
    RelinkNode(FLoserTo, value);
}

void TMatch::SetEntry(TEntry* value) {
    Relink(this, FEntry, value, &TEntry::FMatches);
}

void TMatch::SetLink(TLink* value) {
    Relink(this, FLink, value, &TLink::FMatches);
}

void TMatch::SetOrgCourt(TCourt* value) {
    Relink(this, FOrgCourt, value, &TCourt::FOrgMatches);
}

void TMatch::SetCourt(TCourt* value) {
    Relink(this, FCourt, value, &TCourt::FMatches);
}

void TMatch::SetLocation(TLocation* value) {
    Relink(this, FLocation, value, &TLocation::FMatches);
}

void TMatch::SetOfficial1(TOfficial* value) {
    Relink(this, FOfficial1, value, &TOfficial::FMatches);
}

void TMatch::SetOfficial2(TOfficial* value) {
    Relink(this, FOfficial2, value, &TOfficial::FMatches);
}

void TMatch::SetScoringFormat(TScoringFormat* value) {
    Relink(this, FScoringFormat, value, &TScoringFormat::FMatches);
}

void TMatch::MarkDrawModified() {
    if (FDraw)
        FDraw->SetPrintModified(true);
}

// The draw is marked only on a real change, so rewriting the same score leaves the print state
// alone. SetCalcScores never marks it.
void TMatch::SetScores(int setNr, int playerNr, int value) {
    if (FScores.Get(setNr, playerNr) == value)
        return;
    FScores.Set(setNr, playerNr, value);
    MarkDrawModified();
}

void TMatch::SetScoreArray(const TScore& value) {
    if (FScores == value)
        return;
    FScores = value;
    MarkDrawModified();
}

// Goes through SetModified, which flags both this node and its draw.
void TMatch::SetWinner(int value) {
    if (FWinner == value)
        return;
    FWinner = value;
    SetModified(true);
}

void TMatch::SetScoreStatus(int value) {
    if (FScoreStatus == value)
        return;
    FScoreStatus = value;
    SetModified(true);
}

// While UpdatePreviousPlayTime is set, a non-zero old time becomes PrevPlayTime. A new time equal
// to the kept previous one clears it. Example: with updating off and PrevPlayTime 10:00, moving
// the match back to 10:00 sets PrevPlayTime to 0.
void TMatch::SetPlayTime(TDateTime value) {
    if (FPlayTime == value)
        return;
    // A zero old time means no time was planned, so it is not kept.
    if (FPlayTime != 0 && FUpdatePreviousPlayTime)
        FPrevPlayTime = FPlayTime;
    FPlayTime = value;
    if (FPlayTime == FPrevPlayTime)
        FPrevPlayTime = 0;
    SetModified(true);
}

// Clearing the flag leaves the draw's print flag as it is.
void TMatch::SetModified(bool value) {
    FModified = value;
    if (value)
        MarkDrawModified();
}

// Created on the first call and owned by the node; later calls return the same record.
TEntryStats* TMatch::AddRankingStats() {
    if (!FEntryStats)
        FEntryStats = std::make_unique<TEntryStats>();
    return FEntryStats.get();
}

TEntry* TMatch::Entry1() const {
    return FSource1 ? FSource1->Entry() : nullptr;
}
TEntry* TMatch::Entry2() const {
    return FSource2 ? FSource2->Entry() : nullptr;
}
// Players 1 and 2 come from side 1's entry, and 3 and 4 from side 2's. A side without an entry
// gives nullptr.
TPlayer* TMatch::Player1() const {
    return Entry1() ? Entry1()->Player1() : nullptr;
}
TPlayer* TMatch::Player2() const {
    return Entry1() ? Entry1()->Player2() : nullptr;
}
TPlayer* TMatch::Player3() const {
    return Entry2() ? Entry2()->Player1() : nullptr;
}
TPlayer* TMatch::Player4() const {
    return Entry2() ? Entry2()->Player2() : nullptr;
}

// Takes the first case that applies: the source's entry with its seed, its link name, a bye's own
// name, a loser node's name and time, Bye for a source no team can reach, both candidate teams as
// "A or B", and lastly "Winner #n" with its time.
QString TMatch::SideName(const TMatch* source, bool showCountry, bool shortName,
                         bool showSeed) const {
    if (!source)
        return QString();
    auto caption = [&](const TEntry* e) {
        return shortName ? e->InitialCaption(showCountry) : e->Caption(showCountry);
    };
    if (const TEntry* entry = source->Entry()) {
        QString text = caption(entry);
        const TStage* stage = FDraw ? FDraw->Stage() : nullptr;
        if (showSeed && stage) {
            // The first stage entry for this draw's stage with a positive first seed is shown;
            // seed 3 gives "Name [3]".
            for (const TStageEntry* se : entry->StageEntries()) {
                if (se->Stage() == stage && se->Seed1() > 0) {
                    text += QStringLiteral(" [%1]").arg(se->Seed1());
                    break;
                }
            }
        }
        return text;
    }
    if (source->Link())
        return source->Link()->GetName();
    if (source->IsBye())
        return source->Name();
    // Checked before the general bye-winner case, so a loser node keeps its own name while a team
    // can still reach it.
    if (source->IsLoser()) {
        if (source->IsByeWinner())
            return QStringLiteral("Bye");
        QString text = source->Name();
        if (source->PlayTime() != 0)
            text += QStringLiteral(" - ") + DateTimeText(source->PlayTime());
        return text;
    }
    if (source->IsByeWinner())
        return QStringLiteral("Bye");
    const TMatch* s1 = source->Source1();
    const TMatch* s2 = source->Source2();
    // Both teams are known only when both of the source's own sources hold entries. Otherwise the
    // text refers to the source's match number.
    if (s1 && s2 && s1->Entry() && s2->Entry())
        return caption(s1->Entry()) + QStringLiteral(" or ") + caption(s2->Entry());
    // Match number 12 with no time gives "Winner #12"; number 0 leaves only "Winner ".
    QString text = QStringLiteral("Winner %1").arg(source->MatchNrStr());
    if (source->PlayTime() != 0)
        text += QStringLiteral(" - ") + DateTimeText(source->PlayTime());
    return text;
}

QString TMatch::Team1(bool showCountry, bool shortName, bool showSeed) const {
    // Only the text is swapped; players and scores still follow Source1 and Source2.
    return SideName(FReverseHomeAway ? FSource2 : FSource1, showCountry, shortName, showSeed);
}

QString TMatch::Team2(bool showCountry, bool shortName, bool showSeed) const {
    return SideName(FReverseHomeAway ? FSource1 : FSource2, showCountry, shortName, showSeed);
}

TLocation* TMatch::CalcLocation() const {
    if (FCourt && FCourt->Location())
        return FCourt->Location();
    if (FLocation)
        return FLocation;
    if (FDraw && FDraw->Court() && FDraw->Court()->Location())
        return FDraw->Court()->Location();
    return FDraw ? FDraw->Location() : nullptr;
}

// 0 means unnumbered and gives an empty string; 7 gives "#7".
QString TMatch::MatchNrStr() const {
    return FMatchNr == 0 ? QString() : QStringLiteral("#%1").arg(FMatchNr);
}

// Appends the first order-of-play slot's planning, so slot 4 adds " #4".
QString TMatch::PlayTimeAsString() const {
    QString text = TrimControl(DateTimeText(FPlayTime)).toString();
    if (!FOrderOfPlayItems.isEmpty())
        text += QStringLiteral(" #%1").arg(FOrderOfPlayItems.first().Planning);
    return text;
}

// A node needs two sources, a draw, and must not be a loser destination. For the listed draw types
// only the cell where Source1's planning is not above Source2's counts, so a mirrored pair is
// counted once. The column is the planning mod 1000, so 3005 gives 5.
bool TMatch::IsMatch() const {
    if (!FSource1 || !FSource2 || !FDraw || IsLoser())
        return false;
    const bool ordered = FSource1->Planning() <= FSource2->Planning();
    const int column = FPlanning % 1000;
    switch (FDraw->DrawType()) {
    case 2:
    case 17:
        return ordered;
    case 8:
        // Only columns past the draw size (or twice it, below) use the ordering rule; columns up
        // to it always count.
        return column > FDraw->DrawSize() ? ordered : true;
    case 12:
        return column > 2 * FDraw->DrawSize() ? ordered : true;
    default:
        return true;
    }
}

// Counts the teams that can still arrive through this node. An entry or link gives 1 and a decided
// match gives 0. A pending match gives the sum from its sources, one less for a loser node. Two
// sources with entries give 2, or 1 when this node takes a loser.
int TMatch::DeliverableTeams(int depth, unsigned stamp) const {
    if (FEntry || FLink)
        return 1;
    if (FWinner != 0)
        return 0;
    // On a second visit in the same walk the stored answer is reused, or 0 is returned while the
    // node is still on the walk.
    if (FWalkStamp == stamp)
        return FWalkValue == kWalking ? 0 : FWalkValue; // a cycle delivers nothing
    if (depth >= MaxSourceDepth)
        return 0;
    // Stamped and marked before recursing, so a source chain coming back here meets the marker.
    FWalkStamp = stamp;
    FWalkValue = kWalking;
    int n = (FSource1 ? FSource1->DeliverableTeams(depth + 1, stamp) : 0) +
            (FSource2 ? FSource2->DeliverableTeams(depth + 1, stamp) : 0);
    if (IsLoser())
        --n;
    FWalkValue = n;
    return n;
}

// Playable when each side can still deliver at least one team. A fresh stamp makes answers stored
// by earlier questions count as unvisited.
bool TMatch::IsPlayable() const {
    if (!FSource1 || !FSource2)
        return false;
    const unsigned stamp = NextWalkStamp();
    // This node counts as on the walk, so a source chain leading back here ends.
    FWalkStamp = stamp;
    FWalkValue = kWalking;
    return FSource1->DeliverableTeams(1, stamp) >= 1 && FSource2->DeliverableTeams(1, stamp) >= 1;
}

bool TMatch::IsBye() const {
    return !FSource1 && !FEntry && !FLink;
}

// True when either source sends its loser here.
bool TMatch::IsLoser() const {
    return (FSource1 && FSource1->FLoserTo == this) || (FSource2 && FSource2->FLoserTo == this);
}

// Runs its own walk from depth 0 with a fresh stamp; DeliverableTeams marks this node itself.
bool TMatch::IsByeWinner() const {
    if (!FSource1 || FEntry || FLink)
        return false;
    const unsigned stamp = NextWalkStamp();
    return DeliverableTeams(0, stamp) < 1;
}

// A winner, or any of three score statuses, counts as completed.
bool TMatch::Completed() const {
    return FWinner != 0 || FScoreStatus == 4 || FScoreStatus == 7 || FScoreStatus == 9;
}

// With no rubbers, this check and the other all-rubbers checks return true, while
// SubMatchesInProgress and SubMatchOnCourt return false.
bool TMatch::SubMatchesComplete() const {
    for (const TSubMatch* s : FSubMatches) {
        if (!s->PlayersComplete())
            return false;
    }
    return true;
}

bool TMatch::SubMatchesFinished() const {
    for (const TSubMatch* s : FSubMatches) {
        if (s->Winner() == 0)
            return false;
    }
    return true;
}

bool TMatch::SubMatchesInProgress() const {
    // A team match with a winner is never in progress, even when rubbers are decided.
    if (FWinner != 0)
        return false;
    for (const TSubMatch* s : FSubMatches) {
        if (s->Winner() != 0)
            return true;
    }
    return false;
}

bool TMatch::TeamMatchCompleted() const {
    for (const TSubMatch* s : FSubMatches) {
        if (!s->Completed())
            return false;
    }
    return true;
}

bool TMatch::SubMatchOnCourt() const {
    // A rubber can be on court only while its team match has a court.
    if (!FCourt)
        return false;
    for (const TSubMatch* s : FSubMatches) {
        if (s->OnCourt())
            return true;
    }
    return false;
}

// Plain sums; with no rubbers all four give 0.
int TMatch::TeamSetsFor() const {
    int n = 0;
    for (const TSubMatch* s : FSubMatches)
        n += s->SetsFor();
    return n;
}

int TMatch::TeamSetsAgainst() const {
    int n = 0;
    for (const TSubMatch* s : FSubMatches)
        n += s->SetsAgainst();
    return n;
}

int TMatch::TeamGamesFor() const {
    int n = 0;
    for (const TSubMatch* s : FSubMatches)
        n += s->GamesFor();
    return n;
}

int TMatch::TeamGamesAgainst() const {
    int n = 0;
    for (const TSubMatch* s : FSubMatches)
        n += s->GamesAgainst();
    return n;
}

TScoringFormat* TMatch::GetMatchScoringFormat() const {
    if (FScoringFormat)
        return FScoringFormat;
    const TStage* stage = FDraw ? FDraw->Stage() : nullptr;
    if (stage) {
        // Consolation nodes take the stage's consolation format. If the stage has none of that
        // kind, the tournament default is used.
        TScoringFormat* f =
            MatchDrawType() == 2 ? stage->ScoringFormatCons() : stage->ScoringFormat();
        if (f)
            return f;
    }
    TTournament* t = Tournament();
    return t ? t->ScoringFormats().DefaultScoring() : nullptr;
}

// Works out the planning code of the mirror cell for the draw type, then finds another node of the
// draw with that code. Elimination types return the source's other destination instead.
TMatch* TMatch::GetReverseMatch() const {
    if (!FDraw || !FSource1 || !FSource2)
        return nullptr;
    const int row = FPlanning / 1000;
    const int column = FPlanning % 1000;
    const int size = FDraw->DrawSize();
    int planning = 0;
    switch (FDraw->DrawType()) {
    case 2:
        // Swaps row and column: 3005 becomes 5003.
        planning = column * 1000 + row;
        break;
    case 8:
        // Past the draw size the cell mirrors into the second block. With size 4, planning 3006
        // (row 3, column 6) gives 2007. Columns up to the size leave planning 0, which gives
        // nullptr.
        if (column > size)
            planning = (column - size) * 1000 + row + size;
        break;
    case 12:
        if (column > 2 * size)
            planning = (column - 2 * size) * 1000 + row + 2 * size;
        break;
    case 17:
        // Built from the sources' positions swapped: positions 2000 and 4000 give 4002.
        planning = (FSource2->Planning() / 1000) * 1000 + FSource1->Planning() / 1000;
        break;
    case 0:
    case 4:
    case 9:
    case 13:
    case 16:
        return nullptr;
    default: {
        if (FDraw->DrawType() >= 19)
            return nullptr;
        // Elimination: the other destination of the source.
        if (FSource1->WinnerTo() == this)
            return FSource1->LoserTo() != this ? FSource1->LoserTo() : nullptr;
        if (FSource1->LoserTo() == this)
            return FSource1->WinnerTo();
        return nullptr;
    }
    }
    // 0 or less means no mirror code was worked out.
    if (planning <= 0)
        return nullptr;
    // The node itself is skipped, so a code equal to its own finds only a different node with that
    // code.
    for (TMatch* m : FDraw->Matches()) {
        if (m->Planning() == planning && m != this)
            return m;
    }
    return nullptr;
}

// The delete event runs while the node is still linked and in its collection. The collection's
// Delete then removes it, so the node must not be used after this call.
void TMatch::Delete() {
    if (TTournament* t = Tournament(); t && t->OnDeleteMatch)
        t->OnDeleteMatch(this);
    if (auto* matches = static_cast<TCollection<TMatch>*>(Collection()))
        matches->Delete(this);
}

TMatch* TMatches::ItemByForeignID(const QString& foreignID) const {
    if (TrimControl(foreignID).isEmpty())
        return nullptr;
    for (TMatch* m : *this) {
        if (m->ForeignID().compare(foreignID, Qt::CaseInsensitive) == 0)
            return m;
    }
    return nullptr;
}

TMatch* TMatches::MatchByDrawPlanning(int drawID, int planning) const {
    // An unknown draw ID gives nullptr. Nodes of the draw held by another collection are skipped,
    // and among nodes with the same planning the lowest Index wins.
    if (planning <= 0 || !FTournament)
        return nullptr;
    // The draw's own node list is short; the lowest index is the first in collection order.
    const TDraw* draw = FTournament->Draws().ItemByID(drawID);
    if (!draw)
        return nullptr;
    TMatch* best = nullptr;
    for (TMatch* m : draw->Matches()) {
        if (m->Planning() == planning && m->Collection() == this &&
            (!best || m->Index() < best->Index()))
            best = m;
    }
    return best;
}
