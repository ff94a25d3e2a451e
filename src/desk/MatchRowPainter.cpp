/*
 * Paints each cell of the match lists from its row's match, choosing the drawing by the column
 * tag. MatchCells supplies texts, winners, countries and separators, and the shared context
 * supplies images, flags, sport settings, the separator switch and the search text. paint fills
 * the background, draws the cell, then draws the separator against the row before. helpEvent shows
 * the whole text as a tooltip only when CutText finds it wider than the room that paint gives it,
 * so CutText's room arithmetic has to follow paint's layout.
 */
#include "desk/MatchRowPainter.h"

#include "core/StrUtils.h"
#include "desk/DeskImages.h"
#include "desk/FlagImages.h"
#include "desk/ImageList.h"
#include "desk/MatchListModel.h"
#include "desk/SportSettings.h"
#include "model/Country.h"
#include "model/Match.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

using namespace MatchCells;

TMatchRowPainter::TMatchRowPainter(const TMatchListContext* context, QObject* parent)
    : QStyledItemDelegate(parent), FContext(context) {}

// There are four cases: selected or not, highlighted or not; a highlighted row has its own colours
// in both states.
QColor TMatchRowPainter::Background(bool selected, bool highlight, const QPalette& palette) {
    if (selected)
        return highlight ? QColor(0xB6, 0xCA, 0x44)
                         : palette.color(QPalette::Active, QPalette::Highlight);
    return highlight ? QColor(Qt::yellow) : palette.color(QPalette::Base);
}

void TMatchRowPainter::DrawIcon(QPainter& p, const QRect& cell, int index) const {
    // With no image list, no icon is drawn.
    if (!FContext->SmallImages)
        return;
    // The icon sits 2 pixels from the left edge, centred vertically.
    const int size = FContext->SmallImages->Height();
    FContext->SmallImages->Draw(p, cell.left() + 2, cell.top() + (cell.height() - size) / 2, index);
}

void TMatchRowPainter::DrawTeam(QPainter& p, const QRect& cell, const QString& text, bool home,
                                bool bold, const TCountry* country, const QColor& textColour,
                                const QFont& font) const {
    // Example for a home cell 140 wide at x 0: r spans 4 to 135, the flag is drawn from 116, and
    // the text then ends at 113, right-aligned against the flag. An away flag starts at 3 and the
    // text begins at 27.
    QRect r = cell.adjusted(4, 0, -4, 0);
    if (country && FContext->Flags && FContext->Flags->HasImage(country->ImageIndex())) {
        const int y = cell.top() + (cell.height() - FContext->Flags->Height()) / 2;
        if (home) {
            FlagImages::Draw(p, *FContext->Flags, r.right() + 1 - 20, y, country);
            r.setRight(r.right() - 22);
        } else {
            FlagImages::Draw(p, *FContext->Flags, r.left() - 1, y, country);
            r.setLeft(r.left() + 23);
        }
    }
    QFont f = font;
    f.setBold(bold);
    p.setFont(f);
    p.setPen(textColour);
    // A search hit fills the text area green and writes the name in black, whether the row is
    // selected or not.
    if (!FContext->MatchSearchText.isEmpty() &&
        ContainsFolded(text, FContext->MatchSearchText)) {
        p.fillRect(r, QColor(0, 255, 0));
        p.setPen(Qt::black);
    }
    if (!text.isEmpty()) {
        const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width());
        p.drawText(
            r, int((home ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter) | Qt::TextSingleLine,
            shown);
    }
    // The caller's font is restored for the cells drawn after this one.
    p.setFont(font);
}

QString TMatchRowPainter::CutText(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* model = qobject_cast<const TMatchListModel*>(index.model());
    const TMatch* m = model ? model->MatchAt(index.row()) : nullptr;
    if (!m)
        return QString();
    const int tag = model->Column(index.column()).Tag;
    const QRect cell = option.rect;
    QFont font = option.font;
    // The room the painter gives the text, as it lays the cell out.
    int room = cell.width() - 4 - 2;
    switch (tag) {
    case tagDraw:
    case tagTime:
    case tagLocation:
    case tagRound:
        break;
    case tagCourt:
        if (m->SubMatchOnCourt())
            room = cell.width() - 20 - 2;
        break;
    case tagScore:
        // The bold font matches paint's, as bold text is wider.
        font.setBold(model->StoredScore() && StoredScoreDiffers(m));
        break;
    case tagHome:
    case tagAway: {
        const TCountry* country = tag == tagHome ? HomeCountry(m) : AwayCountry(m);
        // The team room is the cell less DrawTeam's 4-pixel margins, less the flag's room when one
        // is drawn.
        room = cell.width() - 8;
        if (country && FContext->Flags && FContext->Flags->HasImage(country->ImageIndex()))
            room -= 23;
        font.setBold(tag == tagHome ? HomeWon(m) : AwayWon(m));
        break;
    }
    default:
        // The number and icon columns never get a tooltip.
        return QString();
    }
    const QString text = Text(m, tag, model->StoredScore());
    // Text that fits returns an empty string, which means no tooltip.
    return QFontMetrics(font).horizontalAdvance(text) > room ? text : QString();
}

bool TMatchRowPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && event->type() == QEvent::ToolTip) {
        const QString whole = CutText(option, index);
        if (!whole.isEmpty()) {
            // Returning true marks the tooltip as handled; anything else goes to the base
            // delegate.
            QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void TMatchRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto* model = qobject_cast<const TMatchListModel*>(index.model());
    if (!model)
        return;
    QPainter& p = *painter;
    const QRect cell = option.rect;
    const TMatch* m = model->MatchAt(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    // A row beyond the source is filled as unselected and unhighlighted, then left empty.
    p.fillRect(cell, Background(selected && m, m && m->Highlight(), option.palette));
    if (!m)
        return;

    p.save();
    // The clip keeps text and icons inside the cell; restore at the end undoes it together with
    // the pen and font changes.
    p.setClipRect(cell);
    const QColor textColour = selected ? QColor(Qt::white) : QColor(Qt::black);
    p.setPen(textColour);
    p.setFont(option.font);
    const int tag = model->Column(index.column()).Tag;
    auto plain = [&](const QString& text, int left) {
        if (text.isEmpty())
            return;
        const QRect r(cell.left() + left, cell.top(), cell.width() - left - 2, cell.height());
        // Clipped at the cell's edge; only the team names end in an ellipsis.
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    // Without sport settings in the context, those from SportSettings() are used.
    const TSportSettings& sport = FContext->Sport ? *FContext->Sport : SportSettings();
    switch (tag) {
    case tagDraw:
        plain(Text(m, tag, false), 4);
        break;
    case tagNumber:
        // The match number is right-aligned, 4 pixels from the right edge.
        p.drawText(cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, m->MatchNrStr());
        break;
    case tagHome:
        DrawTeam(p, cell, Text(m, tag, false), true, HomeWon(m), HomeCountry(m), textColour,
                 option.font);
        break;
    case tagAway:
        DrawTeam(p, cell, Text(m, tag, false), false, AwayWon(m), AwayCountry(m), textColour,
                 option.font);
        break;
    case tagTime:
    case tagLocation:
    case tagRound:
        plain(Text(m, tag, false), 4);
        break;
    case tagCourt:
        if (m->SubMatchOnCourt()) {
            DrawIcon(p, cell, sport.CourtIconIndex);
            plain(Text(m, tag, false), 20);
        } else {
            plain(Text(m, tag, false), 4);
        }
        break;
    case tagScore:
        if (model->StoredScore()) {
            // Only the finished list marks a stored score that differs from the counted one, in
            // bold red.
            if (StoredScoreDiffers(m)) {
                QFont bold = option.font;
                bold.setBold(true);
                p.setFont(bold);
                p.setPen(Qt::red);
            }
            plain(Text(m, tag, true), 4);
        } else {
            plain(Text(m, tag, false), 4);
        }
        // The font and pen are reset so the separator and later cells start from the defaults.
        p.setFont(option.font);
        p.setPen(textColour);
        break;
    case tagMatchIcon:
        DrawIcon(p, cell, sport.MatchIconIndex);
        break;
    case tagNote:
        if (!m->Note().trimmed().isEmpty())
            DrawIcon(p, cell, DeskImage::Note);
        break;
    case tagFormPrinted:
        if (m->MatchFormPrinted())
            DrawIcon(p, cell, DeskImage::Printed);
        break;
    case tagComposition:
        if (m->CompositionPrinted())
            DrawIcon(p, cell, DeskImage::Printed);
        // Both icons are drawn at the same spot, so Complete is drawn over Printed.
        if (m->SubMatchesComplete())
            DrawIcon(p, cell, DeskImage::Complete);
        break;
    default:
        break;
    }

    // The separator is drawn only when the context's MatchLine is set, along the cell's top edge;
    // for row 0 the previous match is nullptr.
    const int kind = FContext->MatchLine ? SeparatorKind(model->PreviousMatch(index.row()), m) : 0;
    if (kind == 1)
        p.fillRect(QRect(cell.left(), cell.top(), cell.width(), 1), Qt::gray);
    else if (kind == 3)
        p.fillRect(QRect(cell.left(), cell.top(), cell.width(), 3), Qt::black);
    p.restore();
}
