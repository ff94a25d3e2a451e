#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class TImageList;
class TSubMatch;
struct TSportSettings;

// Paints the rows of the player match list cell by cell: the sides as
// displayed (swapped when the team match is reversed), bold for the
// displayed winner, names of players on court in the playing colour, a
// break mark beside a player still resting, and the court icon while the
// rubber is on its court.
class TPlayerMatchPainter : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPlayerMatchPainter(const TImageList* smallImages, const TSportSettings* sport,
                        QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Names of players on court: red, orange on the selected row.
    static QColor PlayingColour(bool selected);
    // A small clock drawn in the 16 pixels kept beside a resting player's name.
    static void DrawBreakMark(QPainter& p, const QRect& box, const QColor& colour);

private:
    void DrawSide(QPainter& p, const QRect& cell, const TSubMatch* r, bool home, const QFont& font,
                  const QColor& textColour, bool selected) const;
    void DrawImage(QPainter& p, const QRect& cell, int index) const;

    const TImageList* FSmallImages;
    const TSportSettings* FSport;
};
