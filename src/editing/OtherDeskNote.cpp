/*
 * Implements the note label. It starts hidden and shows its text literally as plain text.
 * ShowChange remembers the change and shows it after the translated heading. Clear forgets the
 * change and hides the label. paintEvent fills and outlines the whole label before QLabel draws
 * the text over it.
 */
#include "editing/OtherDeskNote.h"

#include <QApplication>
#include <QPainter>

TOtherDeskNote::TOtherDeskNote(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lblOtherDesk"));
    setWordWrap(true);
    setContentsMargins(8, 4, 8, 4);
    setTextFormat(Qt::PlainText);
    hide();
}

QString TOtherDeskNote::Heading() {
    return QApplication::translate("TOtherDeskNote", "At another desk:");
}

void TOtherDeskNote::ShowChange(const QString& change) {
    FChange = change;
    setText(Heading() + QLatin1Char(' ') + change);
    show();
}

void TOtherDeskNote::Clear() {
    FChange.clear();
    clear();
    hide();
}

void TOtherDeskNote::paintEvent(QPaintEvent* event) {
    // The warning bar's colours: the same kind of news.
    {
        QPainter p(this);
        p.setPen(QColor(0xE2, 0x65, 0x66));
        p.setBrush(QColor(0xF8, 0xD4, 0xD4));
        // The rectangle is shrunk by one pixel on the right and bottom so the outline's far edges
        // stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QLabel::paintEvent(event);
}
