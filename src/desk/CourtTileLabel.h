#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QFont;
class QPainter;

// The name on a court tile: word-wrapped inside the tile and never beyond
// it. Lines that do not fit the tile's height are dropped, the last line
// shown ending in an ellipsis; a word wider than the tile is cut with one.
namespace CourtTileLabel {

// The lines drawn for `label` in `font` in a box of `size`, top to bottom.
QStringList Lines(const QFont& font, const QString& label, const QSize& size);

// Draws the lines centred in `rect` with a one-pixel white halo, clipped
// to `clip` (the tile).
void Draw(QPainter& painter, const QRect& rect, const QRect& clip, const QString& label);

} // namespace CourtTileLabel
