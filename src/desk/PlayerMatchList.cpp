/*
 * Supplies the player match list: cell texts and side layouts built from a rubber as displayed, a
 * model whose rows read the shown team match's rubbers on demand, drag data carrying a rubber's
 * ID, and the view that shows, selects and drags them. Every cell helper goes through Reversed, so
 * a team match with home and away swapped shows its sides, winner, score and points swapped alike.
 * ShowMatch sets the model's match and row count, and SubMatchAt bounds every read by both. The
 * view hands rubbers on by ID in a drag and by the EditSubMatch signal on double-click or Enter.
 */
#include "desk/PlayerMatchList.h"

#include "desk/DeskImages.h"
#include "desk/ImageList.h"
#include "desk/PlayerMatchPainter.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QDrag>
#include <QKeyEvent>
#include <QPainter>

namespace PlayerMatchCells {

// Maps each match type code to its small image; any other code gets -1, for which the painter's
// DrawImage draws nothing.
int TypeImage(int matchType) {
    switch (matchType) {
    case 1:
        return DeskImage::MenSingles;
    case 2:
        return DeskImage::WomenSingles;
    case 3:
        return DeskImage::MenDoubles;
    case 4:
        return DeskImage::WomenDoubles;
    case 5:
        return DeskImage::MixedDoubles;
    case 101:
        return DeskImage::RubberSingles;
    case 102:
        return DeskImage::RubberDoubles;
    default:
        return -1;
    }
}

namespace {

// False for a rubber without a team match, so such a rubber shows its sides unswapped.
bool Reversed(const TSubMatch* r) {
    return r->Match() && r->Match()->ReverseHomeAway();
}

bool ShowOrder(const TSubMatch* r) {
    const TTournament* t = r->Tournament();
    return t && t->ShowPlayerOrder();
}

// initials picks GetInitialName over GetFormatName; the order prefix is added only when the
// rubber's tournament exists and shows player order.
QString PlayerText(const TSubMatch* r, const TPlayer* p, bool initials) {
    const QString name = initials ? p->GetInitialName() : p->GetFormatName();
    // The order reads "2: " and stands in front of the name, as on the
    // printed forms; behind it, it ran into the name ("Adler, Ben2: ").
    return ShowOrder(r) ? TSubMatch::PlayerOrderAsString(p) + name : name;
}

// The full form used for cell text and the drag tile: the first player, then "+" and the partner.
// An empty slot adds nothing, so a side with no players gives an empty string.
QString SideText(const TSubMatch* r, bool home) {
    const TPlayer* first = DisplayedPlayer(r, home, 1);
    const TPlayer* second = DisplayedPlayer(r, home, 2);
    QString text = first ? PlayerText(r, first, false) : QString();
    if (second)
        text += QLatin1Char('+') + PlayerText(r, second, false);
    return text;
}

// Names of the officials who are set, joined by " / "; empty when neither is set.
QString Umpires(const TSubMatch* r) {
    QStringList names;
    for (const TOfficial* o : {r->Official1(), r->Official2()}) {
        if (o)
            names << o->GetLFName();
    }
    return names.join(QStringLiteral(" / "));
}

} // namespace

// Swaps 1 and 2 only for a reversed team match; 0 and any other value pass through. Example:
// winner 2 on a reversed tie displays as 1, so the home column is drawn bold.
int DisplayedWinner(const TSubMatch* r) {
    const int w = r->Winner();
    if (!Reversed(r) || (w != 1 && w != 2))
        return w;
    return 3 - w;
}

// Home reads side 1 unless reversed: on a reversed tie home reads side 2 and away reads side 1.
TPlayer* DisplayedPlayer(const TSubMatch* r, bool home, int slot) {
    const int side = (home != Reversed(r)) ? 1 : 2;
    return r->Player(side, slot);
}

// Empty for a null rubber and for the two image columns, which fall to the default.
QString Text(const TSubMatch* r, int column) {
    if (!r)
        return QString();
    switch (column) {
    case colType:
        return r->GetMatchTypeName();
    case colHome:
        return SideText(r, true);
    case colAway:
        return SideText(r, false);
    case colScore:
        return Reversed(r) ? r->ReverseScore() : r->Score();
    case colPoints:
        // Points show only once a winner is set, in displayed order: TeamPoints1 3 and TeamPoints2
        // 1 read "3-1", or "1-3" on a reversed tie.
        if (r->Winner() == 0)
            return QString();
        return Reversed(r) ? QStringLiteral("%1-%2").arg(r->TeamPoints2()).arg(r->TeamPoints1())
                           : QStringLiteral("%1-%2").arg(r->TeamPoints1()).arg(r->TeamPoints2());
    case colOrder:
        // An order or duration of 0 leaves the cell empty.
        return r->MatchOrder() != 0 ? QString::number(r->MatchOrder()) : QString();
    case colDuration:
        return r->Duration() != 0 ? QString::number(r->Duration()) : QString();
    case colCourt:
        return r->Court() ? r->Court()->Name() : QString();
    case colUmpire:
        return Umpires(r);
    default:
        return QString();
    }
}

// Break flags are fixed once from BreakTime; build replaces every text and width, so the initials
// pass fully overrides the first. Both texts switch together when their widths exceed the cell
// less 4 pixels: widths 90 and 60 in a 140-pixel cell (150 > 136) give initials. The result may
// still be too wide; the painter then elides it.
TSideLayout SideLayout(const TSubMatch* r, bool home, const QFontMetrics& metrics, int cellWidth) {
    TSideLayout l;
    const TPlayer* first = DisplayedPlayer(r, home, 1);
    const TPlayer* second = DisplayedPlayer(r, home, 2);
    l.FirstBreak = first && first->BreakTime() > 0;
    l.SecondBreak = second && second->BreakTime() > 0;
    auto build = [&](bool initials) {
        l.First = first ? PlayerText(r, first, initials) : QString();
        l.Second = second ? QLatin1Char('+') + PlayerText(r, second, initials) : QString();
        l.FirstWidth = metrics.horizontalAdvance(l.First) + (l.FirstBreak ? BreakMarkWidth : 0);
        l.SecondWidth = metrics.horizontalAdvance(l.Second) + (l.SecondBreak ? BreakMarkWidth : 0);
        l.Initials = initials;
    };
    build(false);
    if (cellWidth - 4 < l.FirstWidth + l.SecondWidth)
        build(true);
    return l;
}

} // namespace PlayerMatchCells

using namespace PlayerMatchCells;

// --- drag data

TPlayerMatchDragData::TPlayerMatchDragData(int subMatchID, const QObject* source)
    : FSubMatchID(subMatchID), FSource(source) {
    // The payload is the ID as decimal text: rubber 42 travels as the bytes "42".
    setData(MimeType(), QByteArray::number(subMatchID));
}

QString TPlayerMatchDragData::MimeType() {
    return QStringLiteral("application/x-orvane-playermatch");
}

// --- model

void TPlayerMatchModel::SetMatch(TMatch* match) {
    FMatch = match;
}

// Checks both the list's count and the model's row count, so a read stays inside the rubbers while
// the two disagree during ShowMatch.
TSubMatch* TPlayerMatchModel::SubMatchAt(int row) const {
    if (!FMatch || row < 0 || row >= FMatch->SubMatches().Count() || row >= ItemCount())
        return nullptr;
    return FMatch->SubMatches().GetSubMatch(row);
}

// Linear search over the shown rows; -1 when the rubber is not among them.
int TPlayerMatchModel::RowOf(const TSubMatch* subMatch) const {
    for (int row = 0; row < ItemCount(); ++row) {
        if (SubMatchAt(row) == subMatch)
            return row;
    }
    return -1;
}

// Display text comes from Text; assistive text also names the pictures of the two image columns
// and marks a rubber on court. Rows past the rubbers and all other roles give an empty QVariant.
QVariant TPlayerMatchModel::data(const QModelIndex& index, int role) const {
    const TSubMatch* r = index.isValid() ? SubMatchAt(index.row()) : nullptr;
    if (!r)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return Text(r, index.column());
    case Qt::AccessibleTextRole:
        // The pictures of the two image columns, in words.
        if (index.column() == colTypeImage)
            return r->GetMatchTypeName();
        if (index.column() == colPrinted)
            return r->ScoreSheetPrinted() ? tr("Score sheet printed") : QString();
        if (index.column() == colCourt && r->OnCourt())
            return Text(r, colCourt) + QLatin1Char(' ') + tr("(on court)");
        return Text(r, index.column());
    default:
        return QVariant();
    }
}

// Only rows that resolve to a rubber become draggable.
Qt::ItemFlags TPlayerMatchModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = TKestroListModel::flags(index);
    if (index.isValid() && SubMatchAt(index.row()))
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList TPlayerMatchModel::mimeTypes() const {
    return {TPlayerMatchDragData::MimeType()};
}

QMimeData* TPlayerMatchModel::mimeData(const QModelIndexList& indexes) const {
    // Only the first index's row is used; no rubber gives no data. The source is this model, as in
    // startDrag.
    const TSubMatch* r = indexes.isEmpty() ? nullptr : SubMatchAt(indexes.first().row());
    return r ? new TPlayerMatchDragData(r->ID(), this) : nullptr;
}

// Move only, the same default action the view sets.
Qt::DropActions TPlayerMatchModel::supportedDragActions() const {
    return Qt::MoveAction;
}

// --- view

TPlayerMatchList::TPlayerMatchList(const TImageList* smallImages, const TSportSettings* sport,
                                   QWidget* parent)
    : TKestroListview(parent), FModel(new TPlayerMatchModel(this)),
      FPainter(new TPlayerMatchPainter(smallImages, sport, this)), FSmallImages(smallImages) {
    setObjectName(QStringLiteral("lvPlayerMatch"));
    SetListModel(FModel);
    setItemDelegate(FPainter);
    SetColumns(PlayerMatchColumns());
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::MoveAction);
    // A double-click on a row without a rubber emits nothing.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (TSubMatch* r = FModel->SubMatchAt(index.row()))
            emit EditSubMatch(r);
    });
}

// One entry per TColumn in enum order, the array sized by ColumnCount, each entry carrying its
// index i. Team 1 is right-aligned, matching home names that the painter hangs from the right
// edge.
QList<TKestroListColumn> TPlayerMatchList::PlayerMatchColumns() {
    const struct {
        QString Caption;
        int Width, MinWidth, MaxWidth;
        Qt::Alignment Alignment;
    } columns[PlayerMatchCells::ColumnCount] = {
        {QString(), 20, 0, 20, Qt::AlignLeft},      {QString(), 20, 20, 20, Qt::AlignLeft},
        {tr("Type"), 40, 0, 0, Qt::AlignLeft},      {tr("Team 1"), 160, 0, 0, Qt::AlignRight},
        {tr("Team 2"), 160, 0, 0, Qt::AlignLeft},   {tr("Score"), 140, 0, 0, Qt::AlignLeft},
        {tr("Points"), 50, 0, 0, Qt::AlignLeft},    {tr("Order"), 40, 0, 0, Qt::AlignLeft},
        {tr("Duration"), 50, 0, 0, Qt::AlignRight}, {tr("Court"), 80, 0, 0, Qt::AlignLeft},
        {tr("Umpire"), 160, 0, 0, Qt::AlignLeft},
    };
    QList<TKestroListColumn> list;
    for (int i = 0; i < PlayerMatchCells::ColumnCount; ++i) {
        const auto& c = columns[i];
        list.append({c.Caption, c.Width, c.MinWidth, c.MaxWidth, c.Alignment, i});
    }
    return list;
}

void TPlayerMatchList::ShowMatch(TMatch* match) {
    // A selection is kept only when the same team match is shown again; otherwise the first row is
    // selected, or none when there are no rubbers. Sorting happens here because SetMatch leaves it
    // to its owner.
    const TSubMatch* kept = match && match == FModel->Match() ? SelectedSubMatch() : nullptr;
    // The rows are about to stand for other rubbers: the old count goes
    // first, so no row is ever read past the new team match's rubbers.
    FModel->SetItemCount(0);
    FModel->SetMatch(match);
    if (match)
        match->SubMatches().SortPlayOrder();
    FModel->SetItemCount(match ? match->SubMatches().Count() : 0);
    viewport()->update();
    if (!kept || !SelectSubMatch(kept))
        SelectItem(FModel->ItemCount() > 0 ? 0 : -1);
}

TSubMatch* TPlayerMatchList::SelectedSubMatch() const {
    // No selection (-1) or a row past the rubbers yields nullptr.
    return FModel->SubMatchAt(ItemIndex());
}

bool TPlayerMatchList::SelectSubMatch(const TSubMatch* subMatch) {
    // A null or unlisted rubber leaves the selection untouched and returns false.
    const int row = subMatch ? FModel->RowOf(subMatch) : -1;
    if (row < 0)
        return false;
    SelectItem(row);
    ScrollIntoView(row);
    return true;
}

// Width is 14 + image width + 6 + bold text width, capped at 480: 16-pixel images and 200-pixel
// text give 236, text starts at x 27 with 204 pixels and is drawn whole; longer text is elided to
// the room. The pixmap is sized by the device pixel ratio so it stays sharp on scaled screens.
QPixmap TPlayerMatchList::DragPixmap(int row) const {
    const TSubMatch* r = FModel->SubMatchAt(row);
    if (!r)
        return QPixmap();
    const QString text = Text(r, colType) + QStringLiteral("  ") + Text(r, colHome) +
                         QStringLiteral(" - ") + Text(r, colAway);
    QFont f = font();
    f.setBold(true);
    const QFontMetrics metrics(f);
    const int imageWidth = FSmallImages ? FSmallImages->Width() : 0;
    const int w = qMin(480, 14 + imageWidth + 6 + metrics.horizontalAdvance(text));
    const int h = qMax(20, metrics.height() + 8);
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(QSize(w, h) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x33, 0x99, 0xFF));
    p.setBrush(QColor(0xCD, 0xE6, 0xF7));
    // The half-pixel offset puts the 1-pixel pen on whole pixels, keeping the border inside the
    // tile.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    int x = 5;
    if (FSmallImages) {
        FSmallImages->Draw(p, x, (h - FSmallImages->Height()) / 2, TypeImage(r->MatchType()));
        x += imageWidth + 6;
    }
    p.setFont(f);
    p.setPen(Qt::black);
    const int room = w - x - 5;
    p.drawText(QRect(x, 0, room, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.horizontalAdvance(text) <= room
                   ? text
                   : metrics.elidedText(text, Qt::ElideRight, room));
    return pixmap;
}

void TPlayerMatchList::startDrag(Qt::DropActions supportedActions) {
    // The drag starts from the current row; no rubber there means no drag.
    const int row = ItemIndex();
    const TSubMatch* r = FModel->SubMatchAt(row);
    if (!r)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(new TPlayerMatchDragData(r->ID(), FModel));
    drag->setPixmap(DragPixmap(row));
    drag->setHotSpot(DragHotSpot());
    // The rubber is not moved out of the list: a drop only puts it on a court.
    FDragging = true;
    // FDragging spans exactly the nested event loop of exec, which returns after the drop or a
    // cancel.
    drag->exec(supportedActions, Qt::MoveAction);
    FDragging = false;
}

void TPlayerMatchList::keyPressEvent(QKeyEvent* event) {
    // Return or Enter on a row with a rubber asks for its edit and consumes the key; any other
    // key, or no rubber, goes to the base list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (TSubMatch* r = SelectedSubMatch()) {
            emit EditSubMatch(r);
            return;
        }
    }
    TKestroListview::keyPressEvent(event);
}
