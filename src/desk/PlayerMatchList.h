#pragma once

#include "desk/KestroListview.h"

#include <QMimeData>

class QFontMetrics;
class TImageList;
class TMatch;
class TPlayer;
class TPlayerMatchPainter;
class TSubMatch;
struct TSportSettings;

// What the player match list shows, cell by cell, shared by the row
// painter and the model's texts (which assistive tools read).
namespace PlayerMatchCells {

enum TColumn {
    colTypeImage,
    colPrinted,
    colType,
    colHome,
    colAway,
    colScore,
    colPoints,
    colOrder,
    colDuration,
    colCourt,
    colUmpire,
    ColumnCount
};

// The small image of a match type, or -1.
int TypeImage(int matchType);
// The winner as displayed: 1 the displayed home side, 2 the away side.
int DisplayedWinner(const TSubMatch* r);
// Slot 1 or 2 of the displayed home (away) side, or nullptr.
TPlayer* DisplayedPlayer(const TSubMatch* r, bool home, int slot);
// The text of a cell (the player columns in their full form).
QString Text(const TSubMatch* r, int column);

// The two texts of a side as laid out in a cell `cellWidth` wide: the
// first player's name and "+" with the partner's, each followed by the
// player's order when the tournament shows it. Each width is the text's
// width plus 16 pixels for a break mark. When the pair does not fit, both
// are built from the initials form.
struct TSideLayout {
    QString First;
    QString Second;
    int FirstWidth = 0;
    int SecondWidth = 0;
    bool FirstBreak = false;
    bool SecondBreak = false;
    bool Initials = false;
};
TSideLayout SideLayout(const TSubMatch* r, bool home, const QFontMetrics& metrics, int cellWidth);
// Pixels kept beside a name for its break mark.
constexpr int BreakMarkWidth = 16;

} // namespace PlayerMatchCells

// The drag data of a rubber dragged out of the player match list: the
// rubber travels by ID together with the list it came from, so a drop
// never depends on which row is selected by then.
class TPlayerMatchDragData : public QMimeData {
    Q_OBJECT
public:
    TPlayerMatchDragData(int subMatchID, const QObject* source);
    // The format others see; it holds the rubber's ID as text.
    static QString MimeType();
    int SubMatchID() const { return FSubMatchID; }
    const QObject* Source() const { return FSource; }

private:
    int FSubMatchID;
    const QObject* FSource;
};

// The rubbers of one team match as owner data: row i is rubber i of the
// team match's list, read when it is shown.
class TPlayerMatchModel : public TKestroListModel {
    Q_OBJECT
public:
    using TKestroListModel::TKestroListModel;

    TMatch* Match() const { return FMatch; }
    // Shows the team match's rubbers (nullptr: none); the owner sorts them.
    void SetMatch(TMatch* match);
    // The rubber of a row; nullptr beyond the team match's rubbers.
    TSubMatch* SubMatchAt(int row) const;
    int RowOf(const TSubMatch* subMatch) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    TMatch* FMatch = nullptr;
};

// The list below the match lists (lvPlayerMatch): the rubbers of the team
// match selected in the active list. Rows are dragged onto the court strip;
// a double-click (or Enter) asks to edit the row's rubber.
class TPlayerMatchList : public TKestroListview {
    Q_OBJECT
public:
    TPlayerMatchList(const TImageList* smallImages, const TSportSettings* sport,
                     QWidget* parent = nullptr);

    TPlayerMatchModel* Model() const { return FModel; }
    static QList<TKestroListColumn> PlayerMatchColumns();

    // Shows the rubbers of `match` in playing order and selects the first
    // row; showing the team match already shown keeps its selected rubber.
    void ShowMatch(TMatch* match);
    TSubMatch* SelectedSubMatch() const;
    // Selects the rubber's row and scrolls it into view; false when the
    // rubber is not in the list.
    bool SelectSubMatch(const TSubMatch* subMatch);

    // What the operator drags: the rubber's type and players, shown below
    // and right of the pointer so the tile under it stays in sight.
    QPixmap DragPixmap(int row) const;
    static QPoint DragHotSpot() { return {-14, -18}; }
    // A rubber of this list is being dragged (the drag's own event loop
    // runs): nothing may reload the tournament under it.
    bool Dragging() const { return FDragging; }

signals:
    // A double-click or Enter on a row.
    void EditSubMatch(TSubMatch* subMatch);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TPlayerMatchModel* FModel;
    TPlayerMatchPainter* FPainter;
    const TImageList* FSmallImages;
    bool FDragging = false;
};
