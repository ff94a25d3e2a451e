/*
 * Fits a court's name into its tile and draws it. Lines wraps the name at word breaks to the
 * tile's width with QTextLayout, keeps as many lines as the height holds, and elides each line to
 * the width. Draw centres that block vertically, clips it to the tile, and paints each line over a
 * white halo in black.
 */
#include "desk/CourtTileLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace CourtTileLabel {

QStringList Lines(const QFont& font, const QString& label, const QSize& size) {
    const QFontMetrics metrics(font);
    const int width = qMax(1, size.width());
    // Always one line, even in a tile lower than a line: cut, but there.
    const int fit = qMax(1, size.height() / qMax(1, metrics.height()));
    QTextLayout layout(label, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    struct TSpan {
        int Start, Length;
    };
    QList<TSpan> spans;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    QStringList lines;
    for (qsizetype i = 0; i < spans.size() && i < fit; ++i) {
        const bool last = i == fit - 1 && i < spans.size() - 1;
        // The last line that fits carries the rest of the name, cut.
        const QString text = last ? label.mid(spans[i].Start).simplified()
                                  : label.mid(spans[i].Start, spans[i].Length).trimmed();
        QString shown = metrics.elidedText(text, Qt::ElideRight, width);
        // If the rest happens to fit the width, the cut would not show; appending the ellipsis and
        // eliding again makes sure it does.
        if (last && !shown.endsWith(QChar(0x2026)))
            shown = metrics.elidedText(text + QChar(0x2026), Qt::ElideRight, width);
        lines.append(shown);
    }
    return lines;
}

void Draw(QPainter& painter, const QRect& rect, const QRect& clip, const QString& label) {
    const QFontMetrics metrics(painter.font());
    const QStringList lines = Lines(painter.font(), label, rect.size());
    const int lineHeight = metrics.height();
    // A block taller than the rectangle gets a negative offset and overflows equally above and
    // below, where the clip cuts it.
    const int top = rect.top() + (rect.height() - int(lines.size()) * lineHeight) / 2;
    painter.save();
    // The clip intersects the caller's clip, and save/restore puts the painter back afterwards.
    painter.setClipRect(clip, Qt::IntersectClip);
    // The eight one-pixel shifts around each line that make the halo.
    static constexpr QPoint halo[] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1},
                                      {-1, 0},  {1, 0}, {0, 1},  {0, -1}};
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    auto lineRect = [&](qsizetype i) {
        return QRect(rect.left(), top + int(i) * lineHeight, rect.width(), lineHeight);
    };
    // A white halo first, under every line, keeps the name readable on any
    // tile picture; then the name in black.
    painter.setPen(Qt::white);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const QPoint& d : halo)
            painter.drawText(lineRect(i).translated(d), flags, lines.at(i));
    }
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(lineRect(i), flags, lines.at(i));
    painter.restore();
}

} // namespace CourtTileLabel
