#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// What a request to the planner has come to, shown while it runs: bytes
// received of the total the reply announced, then the load, with a Cancel
// button. The window behind it stays disabled; this box is the one thing
// the operator can act on. It appears only once a request has taken a
// moment, so a quick refresh does not flash a box.
class TfrmExchangeProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExchangeProgress(QWidget* parent = nullptr);

    // "Receiving 1.2 MB of 8.4 MB"; "Receiving 1.2 MB" while the total is
    // unknown (below 0); empty before the first byte.
    static QString ProgressText(qint64 received, qint64 total);
    static QString LoadingText();

    // A request starts: `text` says what is asked; the box shows after
    // `delayMs` unless Finish comes first.
    void Start(const QString& text, int delayMs);
    void SetProgress(qint64 received, qint64 total);
    // The reply is in; the tournament is being built. Painted at once: the
    // load keeps the main thread until it is over. Nothing to cancel now.
    void SetLoading();
    // The request can no longer be cancelled (it is over).
    void SetCancellable(bool value);
    // Hides the box and forgets the request.
    void Finish();

    QLabel* lblProgress() const { return FLabel; }
    QProgressBar* ProgressBar() const { return FBar; }
    QPushButton* btnCancel() const { return FCancel; }
    QString Text() const;

signals:
    // Cancel, Escape or the close box while the request can be cancelled.
    void Cancelled();
    // Every text the box shows, in order (for a person reading along and for tests).
    void TextChanged(const QString& text);

protected:
    void reject() override;

private:
    void SetText(const QString& text);
    void Appear();

    QLabel* FLabel;
    QProgressBar* FBar;
    QPushButton* FCancel;
    QTimer* FDelay;
    bool FRunning = false;
};
