#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QMimeData;
class TCourt;
class TCourtHintWindow;
class TImageList;
class TLocation;
class TTournament;

// The strip of court tiles: one tile per court of the tournament with its
// image, a busy image while a rubber is on it, and its name; courts of
// other locations are dimmed while a location is chosen. It sizes itself
// to the number of courts (up to four rows), tells which court lies under a
// point, follows the court under the mouse and shows a callout hint for it.
//
// The tile layout is computed when the strip is resized or refreshed
// (CalcSize), never while painting, so a hit test always agrees with what
// was drawn last.
class TCourtOverview : public QWidget {
    Q_OBJECT
public:
    explicit TCourtOverview(QWidget* parent = nullptr);
    ~TCourtOverview() override;

    TTournament* Tournament() const { return FTournament; }
    void SetTournament(TTournament* tournament);

    const TImageList* ImageList() const { return FImageList; }
    void SetImageList(const TImageList* list);
    int CourtImageIndex() const { return FCourtImageIndex; }
    void SetCourtImageIndex(int index);
    int CourtBusyImageIndex() const { return FCourtBusyImageIndex; }
    void SetCourtBusyImageIndex(int index);
    int Border() const { return FBorder; }
    void SetBorder(int border);
    // nullptr for all locations; the owner repaints after setting it.
    TLocation* Location() const { return FLocation; }
    void SetLocation(TLocation* location) { FLocation = location; }

    // The court under the mouse (or chosen with the keyboard), or nullptr.
    TCourt* MouseCourt() const { return FMouseCourt; }
    const QString& HintText() const { return FHintText; }
    // The tile a drag that may be dropped is over, or nullptr.
    TCourt* DropCourt() const { return FDropCourt; }
    TCourtHintWindow* HintWindow() const { return FHintWindow; }

    // Lays the tiles out for the current width and courts and sets the
    // strip's height: B + rows x (h + 2B) + (rows - 1) x 6, no height
    // without courts.
    void CalcSize();
    int TilesPerRow() const;
    // The first court whose tile contains the point, or nullptr.
    TCourt* ItemAt(int x, int y) const;
    TCourt* ItemAt(const QPoint& pt) const { return ItemAt(pt.x(), pt.y()); }
    // Where the court at `index` of the tournament's courts was laid out.
    QRect ItemRect(int index) const;
    // The tile's label: the court's name, or its 1-based position.
    static QString TileLabel(const TCourt* court, int index);
    bool IsDimmed(const TCourt* court) const;
    // The court at `index` is at another location than the one before it.
    bool IsLocationStart(int index) const;
    // "Court 2 · Hall": the tile's label and the court's location.
    static QString PlaceText(const TCourt* court);

    // Forgets the court under the mouse and hides the hint: called before
    // the tournament's courts are freed.
    void ResetHover();

    // Asks for the hint text of a court; an empty text shows no hint.
    std::function<void(TCourt* court, QString& hintText)> OnGetHintText;
    // Drops: whether data may be dropped, and the drop on a court (or none).
    std::function<bool(const QMimeData* data)> OnDragOver;
    std::function<void(const QMimeData* data, TCourt* court)> OnDragDrop;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    // A click (or Enter on the chosen tile): the owner acts on MouseCourt.
    void Clicked();
    void DoubleClicked();
    // A right-click or the context-menu key, at `pos` in strip coordinates.
    void ContextMenuAt(const QPoint& pos);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QSize ImageSize() const;
    int CourtCount() const;
    TCourt* CourtAt(int index) const;
    void Track(TCourt* court);
    void ShowHint(TCourt* court, int index);
    void HideHint();
    void SetDropCourt(TCourt* court);

    TTournament* FTournament = nullptr;
    QString FHintText;
    TCourt* FMouseCourt = nullptr;
    TCourt* FDropCourt = nullptr;
    const TImageList* FImageList = nullptr;
    int FCourtBusyImageIndex = 72;
    int FCourtImageIndex = 32;
    int FBorder = 4;
    TCourtHintWindow* FHintWindow = nullptr;
    TLocation* FLocation = nullptr;
    QList<QRect> FItemRects;
    bool FPressed = false;
};
