#pragma once

#include <QObject>

// Whether the operator is idle, so the window may change under him: no
// modal dialog, box or menu open, no mouse button held, and no key pressed
// for the last few seconds. Watches the whole application's key presses
// once installed. A drag is its source's to tell (TPlayerMatchList::
// Dragging): the events a drag brings to the widgets it passes over do not
// say reliably when it ended.
class TOperatorIdle : public QObject {
public:
    static constexpr int DefaultQuietMs = 3000;

    explicit TOperatorIdle(QObject* parent = nullptr);
    ~TOperatorIdle() override;

    bool Idle() const;
    // Milliseconds without a key press that count as idle.
    int QuietMs() const { return FQuietMs; }
    void SetQuietMs(int ms) { FQuietMs = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FQuietMs = DefaultQuietMs;
    // Monotonic time of the last key press; none yet far in the past.
    qint64 FLastKey;
};
