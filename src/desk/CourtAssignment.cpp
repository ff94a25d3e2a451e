/*
 * Carries out the operator's court actions against the main window. A drop goes through
 * AcceptsDrag and DraggedSubMatch to Drop, which may ask about a court filled at another desk
 * before calling SetMatchOnCourt; ClearCourt frees a court. Both change methods ask their
 * questions through TDeskDialogs first, then save court and rubber while a TSaveAction is held,
 * write log lines through the window's OnWriteLog handler, and finish with Repaint.
 */
#include "desk/CourtAssignment.h"

#include "core/Clock.h"
#include "desk/CourtOverview.h"
#include "desk/DeskDialogs.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchList.h"
#include "desk/SportSettings.h"
#include "model/Court.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

// What a rubber's duration may hold: the planner refuses longer ones.
constexpr int MaxMinutes = 100000;

} // namespace

TCourtAssignment::TCourtAssignment(TfrmMain& window) : FWindow(window) {}

// Unknown ids give an empty string.
QString TCourtAssignment::Message(int id) {
    switch (id) {
    case 63169:
        return QApplication::translate("TCourtAssignment",
                                       "Another match is already on this %1. Do you want to put "
                                       "this match on this %2 instead?");
    case 63170:
        return QApplication::translate("TCourtAssignment", "Are you sure you want to clear %1 %2?");
    case 63171:
        return QApplication::translate("TCourtAssignment",
                                       "This match is scheduled for %1 %2. Are you sure you want "
                                       "to put this match on %3 %4 instead?");
    case 63172:
        return QApplication::translate("TCourtAssignment",
                                       "You cannot put this match on %1 %2 as it is on another "
                                       "location.");
    case FilledElsewhere:
        return QApplication::translate("TCourtAssignment",
                                       "%1 was filled at another desk with %2. Put yours on it "
                                       "anyway?");
    default:
        return QString();
    }
}

QString TCourtAssignment::CourtWord() {
    const QStringList& words = SportSettings().CourtWords;
    // The second entry of the sport's court words; "court" when there are fewer than two.
    return words.size() > 1 ? words.at(1) : QStringLiteral("court");
}

int TCourtAssignment::MinutesSince(double start) {
    // Times are in days: 90.5 seconds ago gives 90500 ms, 1.508 minutes, rounded to 2; exactly
    // 150000 ms gives 2.5, which rounds to 2.
    const double ms = std::round((TClock::Now() - start) * 86400000.0);
    // The default rounding mode takes a half to the even neighbour.
    const double minutes = std::nearbyint(ms / 60000.0);
    // A start in the future gives 0; anything over MaxMinutes is held at MaxMinutes.
    return int(std::clamp(minutes, 0.0, double(MaxMinutes)));
}

void TCourtAssignment::Log(const QString& line) const {
    // Without a handler nothing is logged.
    if (FWindow.OnWriteLog)
        FWindow.OnWriteLog(line);
}

void TCourtAssignment::Repaint() const {
    // Who is playing is recomputed before the views are repainted, so they draw the new
    // assignment.
    if (TTournament* t = FWindow.Tournament())
        t->InitIsPlaying();
    FWindow.CourtOverview1()->update();
    FWindow.MatchLists()->List(0)->viewport()->update();
    FWindow.PlayerMatchList()->viewport()->update();
}

bool TCourtAssignment::AcceptsDrag(const QMimeData* data) const {
    const auto* drag = qobject_cast<const TPlayerMatchDragData*>(data);
    // qobject_cast yields null for mime data of any other type, and a drag from another list's
    // model is refused too.
    return drag && drag->Source() == FWindow.PlayerMatchList()->Model();
}

TSubMatch* TCourtAssignment::DraggedSubMatch(const QMimeData* data) const {
    TTournament* t = FWindow.Tournament();
    if (!t || !AcceptsDrag(data))
        return nullptr;
    // AcceptsDrag has already confirmed the type; ItemByID gives null when the rubber no longer
    // exists.
    return t->SubMatches().ItemByID(static_cast<const TPlayerMatchDragData*>(data)->SubMatchID());
}

void TCourtAssignment::Drop(const QMimeData* data, TCourt* court) {
    TSubMatch* r = DraggedSubMatch(data);
    // Drops are ignored while the window is busy.
    if (!r || !court || FWindow.Busy())
        return;
    // The strip shows the court free, but another desk has filled it since.
    const QString other =
        FWindow.OnCourtFilledElsewhere ? FWindow.OnCourtFilledElsewhere(court) : QString();
    if (!other.isEmpty()) {
        if (!TDeskDialogs::Ask(&FWindow, TMessageKind::Warning,
                               Message(FilledElsewhere).arg(court->Name(), other)))
            return;
        Log(QStringLiteral("Set match on court ") + court->Name() +
            QStringLiteral(" USER CONFIRMED OVERWRITE COURT FILLED AT ANOTHER DESK WITH ") + other);
    }
    // The busy-court and other-court questions in SetMatchOnCourt may still be asked after this
    // one.
    SetMatchOnCourt(r, court);
}

bool TCourtAssignment::SetMatchOnCourt(TSubMatch* r, TCourt* court) {
    TTournament* t = FWindow.Tournament();
    if (!t || !r || !court)
        return false;
    const QString word = CourtWord();
    QWidget* parent = &FWindow;
    // The questions come first; what the operator agreed to is logged only
    // once no check refuses the drop.
    QStringList confirmations;
    if (court->SubMatch()) {
        // The court word fills both places in the question.
        if (!TDeskDialogs::Ask(parent, TMessageKind::Warning, Message(63169).arg(word, word)))
            return false;
        confirmations << QStringLiteral("Set match on court ") + court->Name() +
                             QStringLiteral(" USER CONFIRMED OVERWRITE BUSY COURT");
    }
    const TLocation* location = FWindow.CourtOverview1()->Location();
    // The location check applies only when the strip has a location; it comes after the busy
    // question, so the operator may agree and still be refused.
    if (location && court->Location() != location) {
        TDeskDialogs::Error(parent, Message(63172).arg(word, court->Name()));
        return false;
    }
    // Putting a rubber back on the court it is already on does not ask.
    if (TCourt* old = r->Court(); old && old != court) {
        if (!TDeskDialogs::Ask(parent, TMessageKind::Warning,
                               Message(63171).arg(word, old->Name(), word, court->Name())))
            return false;
        confirmations << QStringLiteral("Set match on court ") + court->Name() +
                             QStringLiteral(" USER CONFIRMED OVERWRITE MATCH SCHEDULED TO COURT ") +
                             old->Name();
    }
    for (const QString& line : confirmations)
        Log(line);

    // Held until return, so every save below happens while it exists.
    const TSaveAction action(t);
    // Any court holding this rubber is freed, the target included, so the rubber ends up on at
    // most one court.
    for (TCourt* c : t->Courts()) {
        if (c->SubMatch() == r) {
            c->SetSubMatch(nullptr);
            c->Save();
        }
    }
    FWindow.CourtOverview1()->update();
    court->SetSubMatch(r);
    court->Save();
    Log(QStringLiteral("Set match on court ") + court->Name() + QLatin1Char(' ') + r->LogInfo());
    r->SetCourt(court);
    // The start time is reset to now even when the rubber only moved from another court.
    r->SetStartTime(TClock::Now());
    r->Save();
    Repaint();
    return true;
}

bool TCourtAssignment::ClearCourt(TCourt* court, bool confirm) {
    if (!court)
        return false;
    // With confirm false the court is freed without a question.
    if (confirm && !TDeskDialogs::Ask(&FWindow, TMessageKind::Confirmation,
                                      Message(63170).arg(CourtWord(), court->Name())))
        return false;
    TSubMatch* r = court->SubMatch();
    const TSaveAction action(FWindow.Tournament());
    court->SetSubMatch(nullptr);
    court->Save();
    // A duration is recorded only when none was set and a start time exists; 0 stands for "none"
    // in both.
    if (r && r->Duration() == 0 && r->StartTime() != 0) {
        r->SetDuration(MinutesSince(r->StartTime()));
        r->Save();
    }
    Log(QStringLiteral("Clear court ") + court->Name() + QLatin1Char(' ') +
        (r ? r->LogInfo() : QStringLiteral(" - ")));
    Repaint();
    return true;
}
