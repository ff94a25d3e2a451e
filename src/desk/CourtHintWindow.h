#pragma once

#include <QPolygon>
#include <QString>
#include <QWidget>

class TCourt;

// The callout that tells what is played on a court: a box with a title
// band and three rows of text, and a pointer towards the court's tile. It
// is a translucent top-level window that never takes the focus.
class TCourtHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TCourtHintWindow(QWidget* owner);

    // Fills the three rows from the court (a court with neither a rubber nor
    // a match keeps the previous rows) and sizes the hint to them. Returns
    // the hint's rectangle at (0, 0).
    QRect CalcHintRect(int maxWidth, const QString& hint, const TCourt* court);
    // Shows the hint at the rectangle's top-left without taking the focus.
    void ActivateHintData(const QRect& rect, const QString& hint, const TCourt* court);
    void ActivateHint(const QRect& rect, const QString& hint);

    const QString& S1() const { return FS1; }
    const QString& S2() const { return FS2; }
    const QString& S3() const { return FS3; }
    // Which court the hint is about and where: "Court 2 · Hall". With two
    // locations the strip shows the same court names twice.
    const QString& Place() const { return FPlace; }
    int HintWidth() const { return FHintWidth; }
    int HintHeight() const { return FHintHeight; }
    // Shift of the pointer from the middle, 0 or negative.
    int XOffset() const { return FXOffset; }
    void SetXOffset(int value) { FXOffset = value; }
    // The pointer at the top (the hint below its tile) instead of the bottom.
    bool PointUp() const { return FPointUp; }
    void SetPointUp(bool value) { FPointUp = value; }
    const TCourt* Data() const { return FData; }
    // Forgets the court the hint was about (it may be about to go away).
    void ClearData() { FData = nullptr; }
    // The callout's outline in window coordinates.
    QPolygon Outline() const;

    static QFont HintFont();
    // The title band's font: the hint font, bold and a point larger.
    static QFont TitleFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FS1, FS2, FS3;
    QString FPlace;
    int FHintWidth = 200;
    int FHintHeight = 84;
    int FXOffset = 0;
    bool FPointUp = false;
    const TCourt* FData = nullptr;
};
