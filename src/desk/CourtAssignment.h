#pragma once

#include <QString>

class QMimeData;
class TCourt;
class TfrmMain;
class TSubMatch;

// The operator's actions on courts: putting a rubber dragged from the
// player match list on a court tile, freeing a court, and the questions,
// log lines and saves that go with them. Every change is saved through the
// model (which hands it to the sender) and logged only once it happened.
class TCourtAssignment {
public:
    explicit TCourtAssignment(TfrmMain& window);

    // The court questions by their string-table numbers (63169 to 63172),
    // with the court word and names not yet filled in; FilledElsewhere takes
    // the court's name and the rubber another desk put on it.
    static constexpr int FilledElsewhere = 1;
    static QString Message(int id);
    // The sport's lower-case singular court word ("court", "table").
    static QString CourtWord();

    // A drag may be dropped on the strip only when it carries a rubber
    // from this window's player match list.
    bool AcceptsDrag(const QMimeData* data) const;
    // The dragged rubber, or nullptr when it is gone or came from elsewhere.
    TSubMatch* DraggedSubMatch(const QMimeData* data) const;
    // A drop on the strip: puts the dragged rubber on `court`, if any;
    // asks first when another desk filled the court since it was drawn.
    void Drop(const QMimeData* data, TCourt* court);

    // Puts a rubber on a court, asking first when the court is busy or the
    // rubber is on another court, and refusing a court of another location
    // than the strip's. True when the rubber was put on the court.
    bool SetMatchOnCourt(TSubMatch* subMatch, TCourt* court);
    // Frees a court, asking first when `confirm` is set; a rubber that was
    // on it gets its playing time as duration unless it has one. True when
    // the court was freed.
    bool ClearCourt(TCourt* court, bool confirm);

    // Whole minutes between `start` and now, rounded to the nearest (a half
    // to the even neighbour), within what the planner takes.
    static int MinutesSince(double start);

private:
    void Log(const QString& line) const;
    // Repaints the strip, the "Scheduled" list and the player match list
    // after who is playing was recomputed.
    void Repaint() const;

    TfrmMain& FWindow;
};
