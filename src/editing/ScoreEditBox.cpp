/*
 * Shows and edits a match score as a grid: a names area on the left and one column per set on the
 * right, with rows for side 1 and side 2 and, when FTieBreak is set, a tie-break row below them.
 * One hidden QLineEdit floats over the current cell, FEditPosition as (set, row). Typed digits go
 * straight into FScore, while arrows, Enter and other characters move the editor through MoveTo
 * and ShowEditor. The set count, completeness, proposals and winner checks come from ScoreRules,
 * using the tournament that Tournament() resolves. Painting goes to an off-screen pixmap that
 * paintEvent copies inside a one-pixel edge.
 */
#include "editing/ScoreEditBox.h"

#include "desk/ImageList.h"
#include "editing/ScoreRules.h"
#include "model/Match.h"
#include "model/ScoringFormat.h"
#include "model/Tournament.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

// Called first in each box's constructor.
void InstallScoreEditBoxAccessibility();

namespace {

// LineColour draws the grid and the tie-break separator; MarkColour fills flagged sets and the
// name half of a contradicted side.
const QColor LineColour(0xE0, 0xE0, 0xE0);
const QColor MarkColour(0xFF, 0x80, 0x80);
// The shadow and light pair draw the sunken edge, and the shadow also outlines the squares.
const QColor ShadowColour(0xA0, 0xA0, 0xA0);
const QColor LightColour(0xE3, 0xE3, 0xE3);
// The editor is this tall and PlaceEditor centres it vertically in its cell; the tie-break row is
// added to sizeHint and taken off ScoreHeight.
constexpr int EditorHeight = 17;
constexpr int TieBreakRowHeight = 20;
// Names start after the flag, which is 21 pixels wide.
constexpr int NameOffset = 23;
// Sport 13 puts a coloured square before each singles name.
constexpr int SquareSize = 16;
// The square starts 2 pixels into the line and is 16 wide, so shifting by 20 leaves a 2-pixel gap
// before the flag.
constexpr int SquareShift = 20;

// The rules need a tournament; a box without one reads the defaults of a
// new one (sport 0, no Show0_0). Never freed: it outlives every box.
const TTournament& DefaultTournament() {
    // A function-local static, created on first use; C++ makes its initialisation thread-safe.
    static const TTournament* tournament = new TTournament();
    return *tournament;
}

// Used only by mousePressEvent, which keeps a click on the last set's tie-break row on row 2 for
// these three last-set types.
bool IsMatchTiebreakLastSet(int lastSetType) {
    return lastSetType == 101 || lastSetType == 106 || lastSetType == 113;
}

} // namespace

TScoreEditBox::TScoreEditBox(QWidget* parent) : QWidget(parent) {
    InstallScoreEditBoxAccessibility();
    // -1 is also what Flag returns for a slot out of range.
    for (auto& side : FFlags)
        side.fill(-1);
    // Strong focus lets both Tab and a click reach the box, and focusInEvent then opens the
    // editor. Qt skips erasing the background because paintEvent paints over it.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);

    FEditBox = new QLineEdit(this);
    FEditBox->setObjectName(QStringLiteral("EditBox"));
    FEditBox->hide();
    // EditorChange still passes every value through BoundScore.
    FEditBox->setMaxLength(3);
    FEditBox->setAlignment(Qt::AlignCenter);
    FEditBox->setFrame(false);
    // The cell is narrow: the editor's own margins would scroll a
    // two-digit score out of sight.
    FEditBox->setTextMargins(-2, 0, -2, 0);
    // The cell shows through, marked or not.
    QPalette palette = FEditBox->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    FEditBox->setPalette(palette);
    // Reached by the box, never by Tab on its own.
    FEditBox->setFocusPolicy(Qt::ClickFocus);
    // Key presses and focus loss of the editor pass through eventFilter before the line edit
    // handles them.
    FEditBox->installEventFilter(this);
    // textChanged also fires on setText from code, so ShowEditor and EditorChange raise
    // FSettingEditor around their own writes.
    connect(FEditBox, &QLineEdit::textChanged, this, &TScoreEditBox::EditorChange);
}

TScoreEditBox::~TScoreEditBox() = default;

// The first source that has a tournament wins: the one set explicitly, then the scoring format's,
// then the match's, then the default. It is never null, so callers dereference it directly.
const TTournament* TScoreEditBox::Tournament() const {
    if (FTournament)
        return FTournament;
    if (FScoringFormat && FScoringFormat->Tournament())
        return FScoringFormat->Tournament();
    if (FMatch && FMatch->Tournament())
        return FMatch->Tournament();
    return &DefaultTournament();
}

void TScoreEditBox::SetTournament(const TTournament* tournament) {
    FTournament = tournament;
    update();
}

void TScoreEditBox::SetScoringFormat(TScoringFormat* format) {
    FScoringFormat = format;
    // A new format may have fewer sets, for example 3 where the editor sat on set 5, so the editor
    // moves to set 3.
    if (FEditPosition.x() > NumSets())
        FEditPosition.setX(NumSets());
    PlaceEditor();
    update();
}

void TScoreEditBox::SetMatch(TMatch* match) {
    FMatch = match;
    // A null match also clears the format, and Tournament() then falls back further down its
    // order.
    SetScoringFormat(match ? match->GetMatchScoringFormat() : nullptr);
}

void TScoreEditBox::SetScore(const TScore& score) {
    // Copies every set up to MaxSets, not only those NumSets shows, so sets the current format
    // hides keep their values.
    for (int s = 1; s <= TScore::MaxSets; ++s) {
        for (int slot = 1; slot <= 3; ++slot)
            SetScores(s, slot, score.Get(s, slot));
    }
}

void TScoreEditBox::SetScores(int setNr, int slot, int value) {
    FScore.Set(setNr, slot,
               slot == TScore::Tiebreak ? ScoreRules::BoundTieBreak(value)
                                        : ScoreRules::BoundScore(value));
    update();
}

void TScoreEditBox::ResetAutoScore() {
    // Clears the locks so a newly loaded score can be auto-completed again; -1 means no set is
    // pending.
    AutoCompleted.fill(false);
    AutoCompleteIndex = -1;
}

bool TScoreEditBox::IsEmpty() const {
    // Only sets the current format shows are checked.
    for (int s = 1; s <= NumSets(); ++s) {
        if (FScore.SetPlayed(s))
            return false;
    }
    return true;
}

// Not const because it keeps the rules' error text in FErrorString; it returns the check's level.
int TScoreEditBox::CheckWinner() {
    const ScoreRules::TCheck check = ScoreRules::CheckResult(
        *Tournament(), FScoringFormat, FScore, FWinner, FScoreStatus, FAllPlayersPresent);
    FErrorString = check.Errors;
    return check.Level;
}

int TScoreEditBox::NumSets() const {
    return ScoreRules::SetCount(*Tournament(), FScoringFormat);
}

const QString& TScoreEditBox::Name(int side, int player) const {
    // A reference to this static empty string is returned for any slot out of range, so the caller
    // never holds a dangling reference.
    static const QString none;
    if (side < 1 || side > 2 || player < 1 || player > 3)
        return none;
    return FNames[size_t(side - 1)][size_t(player - 1)];
}

void TScoreEditBox::SetName(int side, int player, const QString& value) {
    if (side < 1 || side > 2 || player < 1 || player > 3)
        return;
    FNames[size_t(side - 1)][size_t(player - 1)] = value;
    update();
}

int TScoreEditBox::Flag(int side, int player) const {
    if (side < 1 || side > 2 || player < 1 || player > 3)
        return -1;
    return FFlags[size_t(side - 1)][size_t(player - 1)];
}

void TScoreEditBox::SetFlag(int side, int player, int imageIndex) {
    if (side < 1 || side > 2 || player < 1 || player > 3)
        return;
    FFlags[size_t(side - 1)][size_t(player - 1)] = imageIndex;
    update();
}

void TScoreEditBox::SetImageList(const TImageList* list) {
    FImageList = list;
    update();
}

void TScoreEditBox::SetDoubles(bool value) {
    FDoubles = value;
    update();
}

void TScoreEditBox::SetTriples(bool value) {
    FTriples = value;
    update();
}

void TScoreEditBox::SetWinner(int value) {
    FWinner = value;
    update();
}

void TScoreEditBox::SetAllPlayersPresent(bool value) {
    FAllPlayersPresent = value;
    update();
}

void TScoreEditBox::SetTieBreak(bool value) {
    FTieBreak = value;
    PlaceEditor();
    update();
}

void TScoreEditBox::SetSetSize(int value) {
    FSetSize = std::max(1, value);
    PlaceEditor();
    update();
}

void TScoreEditBox::SetShowNames(bool value) {
    FShowNames = value;
    update();
}

QSize TScoreEditBox::sizeHint() const {
    return {309, FTieBreak ? 65 + TieBreakRowHeight : 65};
}

// ---------------------------------------------------------------------------
// Geometry

// Two digits and a margin always fit: a set size chosen for a narrower
// font would otherwise put scores on the column lines.
int TScoreEditBox::ColumnWidth() const {
    // Example: FSetSize 20 with "00" 14 pixels wide gives max(20, 18) = 20; with "00" 18 wide it
    // gives 22.
    return std::max(FSetSize, fontMetrics().horizontalAdvance(QStringLiteral("00")) + 4);
}

int TScoreEditBox::ScoreHeight() const {
    return FTieBreak ? SurfaceHeight() - TieBreakRowHeight : SurfaceHeight();
}

QRect TScoreEditBox::NamesRect() const {
    // The part of the surface left of the set columns, never narrower than 0 when the columns fill
    // it.
    return {1, 1, std::max(0, SurfaceWidth() - NumSets() * ColumnWidth()), ScoreHeight()};
}

// Columns are right-aligned. With 3 sets, width 20 and a surface 300 wide, set 1 starts at 241 and
// set 3 at 281. Row 2 takes the odd pixel of the height. An invalid cell gives an empty rect,
// which PlaceEditor ignores.
QRect TScoreEditBox::CellRect(int setNr, int row) const {
    const int n = NumSets();
    if (setNr < 1 || setNr > n || row < 1 || row > 3 || (row == 3 && !FTieBreak))
        return {};
    const int cw = ColumnWidth();
    const int x = 1 + SurfaceWidth() - (n - setNr + 1) * cw;
    const int h = ScoreHeight();
    const int mid = h / 2;
    switch (row) {
    case 1:
        return {x, 1, cw, mid};
    case 2:
        return {x, 1 + mid, cw, h - mid};
    default:
        return {x, 1 + h, cw, SurfaceHeight() - h};
    }
}

QString TScoreEditBox::CellText(int setNr, int row) const {
    if (setNr < 1 || setNr > NumSets())
        return QString();
    // A tie-break of -1 means none and shows blank.
    if (row == 3) {
        const int tb = FScore.Get(setNr, TScore::Tiebreak);
        return FTieBreak && tb != -1 ? QString::number(tb) : QString();
    }
    if (row != 1 && row != 2)
        return QString();
    // The scores of an unplayed set show blank unless the tournament shows 0:0.
    if (!FScore.SetPlayed(setNr) && !Tournament()->Show0_0())
        return QString();
    return QString::number(FScore.Get(setNr, row));
}

bool TScoreEditBox::IsSetMarked(int setNr) const {
    if (setNr < 1 || setNr > NumSets())
        return false;
    const int a = FScore.Get(setNr, TScore::Side1);
    const int b = FScore.Get(setNr, TScore::Side2);
    // A blank 0:0 stays unmarked; any other set that the rules do not call complete is filled with
    // MarkColour.
    if (a == 0 && b == 0 && !Tournament()->Show0_0())
        return false;
    return !IsSetComplete(*Tournament(), FScoringFormat, setNr, a, b);
}

int TScoreEditBox::ContradictedSide() const {
    // Only a winner who is a side, with all players present, can be contradicted. Example: FWinner
    // 2 while the score gives side 1 returns 2, and DrawNames fills the bottom half.
    if ((FWinner != 1 && FWinner != 2) || !FAllPlayersPresent)
        return 0;
    return DetermineWinner(*Tournament(), FScore, FScoringFormat) != FWinner ? FWinner : 0;
}

QStringList TScoreEditBox::NameLines(int side) const {
    if (side < 1 || side > 2)
        return {};
    const auto& names = FNames[size_t(side - 1)];
    if (FTriples)
        return {names[0], names[1] + QLatin1Char('/') + names[2]};
    if (FDoubles)
        return {names[0], names[1]};
    return {names[0]};
}

QRect TScoreEditBox::NameLineRect(int side, int line) const {
    if (side < 1 || side > 2 || line < 1 || line > 2)
        return {};
    const QRect area = NamesRect();
    const int h = ScoreHeight();
    const int mid = h / 2;
    const int l = QFontInfo(font()).pixelSize();
    const int lineHeight = std::max(QFontMetrics(font()).height(), 14);
    int top;
    if (!FDoubles && !FTriples) {
        if (line != 1)
            return {};
        // Singles have one line per side, away from mid. With h 60 (mid 30, mid/4 7) and l 12,
        // side 1 starts at 8 and side 2 at 39.
        top = side == 1 ? mid - mid / 4 - 3 - l : mid + mid / 4 + 2;
    } else if (side == 1) {
        top = line == 1 ? mid - 7 - 2 * l : mid - 3 - l;
    } else {
        top = line == 1 ? mid + 2 : mid + 6 + l;
    }
    const int x = area.left() + 2;
    // The line runs to the names area's right edge and is at least 14 pixels high.
    return {x, area.top() + top, std::max(0, area.right() - x), lineHeight};
}

// ---------------------------------------------------------------------------
// Painting

void TScoreEditBox::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    // A soft sunken edge of one pixel around the surface.
    p.setPen(ShadowColour);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(LightColour);
    p.drawLine(1, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 1, width() - 1, height() - 1);
    // With no room for a surface, only the edge is drawn.
    if (SurfaceWidth() <= 0 || SurfaceHeight() <= 0)
        return;
    // Drawn whole off screen and copied in one go, so typing never flickers.
    RenderOffScreen();
    p.drawPixmap(1, 1, BmpOffScreen);
}

void TScoreEditBox::RenderOffScreen() {
    const int w = SurfaceWidth();
    const int bigH = SurfaceHeight();
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels, for example 450x90 for 300x60 at ratio 1.5, and is
    // rebuilt only when that size changes. The ratio set on it lets the painter work in logical
    // pixels.
    if (BmpOffScreen.size() != QSize(qRound(w * dpr), qRound(bigH * dpr)))
        BmpOffScreen = QPixmap(qRound(w * dpr), qRound(bigH * dpr));
    BmpOffScreen.setDevicePixelRatio(dpr);
    BmpOffScreen.fill(Qt::white);

    QPainter p(&BmpOffScreen);
    p.setFont(font());
    const int n = NumSets();
    const int h = ScoreHeight();
    const int mid = h / 2;
    const int cw = ColumnWidth();
    const int namesRight = w - n * cw;

    // The tie-break caption is right-aligned in the names part of that row, 4 pixels short of the
    // first column.
    if (FTieBreak) {
        p.setPen(LineColour);
        p.drawLine(0, h, w, h);
        p.setPen(Qt::black);
        p.drawText(QRect(0, h, std::max(0, namesRight - 4), bigH - h),
                   Qt::AlignRight | Qt::AlignVCenter, tr("Tie-break"));
    }
    for (int s = 1; s <= n; ++s) {
        const int x = w - (n - s + 1) * cw;
        if (IsSetMarked(s))
            p.fillRect(QRect(x, 0, cw, h), MarkColour);
        p.setPen(Qt::black);
        p.drawText(QRect(x, 0, cw, mid), Qt::AlignCenter, CellText(s, 1));
        p.drawText(QRect(x, mid, cw, h - mid), Qt::AlignCenter, CellText(s, 2));
        p.drawText(QRect(x, h, cw, bigH - h), Qt::AlignCenter, CellText(s, 3));
        p.setPen(LineColour);
        p.drawLine(x, 0, x, bigH);
    }
    if (FShowNames)
        DrawNames(p, QRect(0, 0, std::max(0, namesRight), h), mid, h);
    // Drawn last, so the middle line crosses the marks and name fills.
    p.setPen(LineColour);
    p.drawLine(0, mid, w, mid);
}

void TScoreEditBox::DrawNames(QPainter& p, const QRect& area, int mid, int h) {
    p.save();
    // The clip keeps squares, flags and fills out of the set columns.
    p.setClipRect(area);
    const int marked = ContradictedSide();
    if (marked == 1)
        p.fillRect(QRect(area.left(), 0, area.width(), mid), MarkColour);
    else if (marked == 2)
        p.fillRect(QRect(area.left(), mid, area.width(), h - mid), MarkColour);

    // Squares appear only in singles of that sport, and push the flag and name right by
    // SquareShift.
    const bool squares = Tournament()->Sport() == 13 && !FDoubles && !FTriples;
    for (int side = 1; side <= 2; ++side) {
        QFont f = font();
        // The chosen winner's names are bold.
        f.setBold(FWinner == side);
        p.setFont(f);
        const QStringList lines = NameLines(side);
        for (int line = 1; line <= lines.size(); ++line) {
            // The line's rectangle on the surface, one pixel up and left of the box.
            QRect r = NameLineRect(side, line).translated(-1, -1);
            int x = r.left();
            if (squares) {
                const QRect square(x + 2, r.center().y() - SquareSize / 2, SquareSize, SquareSize);
                p.fillRect(square, side == 1 ? QColor(Qt::white) : QColor(0xFF, 0, 0));
                p.setPen(ShadowColour);
                p.drawRect(square.adjusted(0, 0, -1, -1));
                x += SquareShift;
            }
            if (FImageList) {
                const int flag = Flag(side, line);
                if (FImageList->HasImage(flag))
                    FImageList->Draw(p, x, r.top() + (r.height() - FImageList->Height()) / 2, flag);
            }
            const QRect text(x + NameOffset, r.top(), area.right() - (x + NameOffset) - 1,
                             r.height());
            p.setPen(Qt::black);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(lines[line - 1], Qt::ElideRight,
                                                  std::max(0, text.width())));
        }
    }
    p.restore();
}

void TScoreEditBox::resizeEvent(QResizeEvent*) {
    // Cell geometry depends on the width, so the editor follows its cell.
    PlaceEditor();
}

void TScoreEditBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The editor copies the font, and the column width depends on its metrics.
        FEditBox->setFont(font());
        PlaceEditor();
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------
// The editor

void TScoreEditBox::ShowEditor() {
    // Every move passes through here, so the set filled by the last proposal is locked first.
    // Example: typing 21 in set 1 row 1 proposes row 2; after moving there, typing in row 2 cannot
    // overwrite row 1.
    LockAutoScore();
    const int n = NumSets();
    // Keeps the editor on a shown set, and row 3 falls back to row 2 when there is no tie-break
    // row.
    FEditPosition.setX(std::clamp(FEditPosition.x(), 1, n));
    if (FEditPosition.y() == 3 && !FTieBreak)
        FEditPosition.setY(2);
    FEditBox->setFont(font());
    const int value = FScore.Get(FEditPosition.x(), FEditPosition.y());
    // An empty score (0) or no tie-break (-1) opens a blank editor, so typing replaces it rather
    // than adding to "0".
    const bool none = FEditPosition.y() == 3 ? value == -1 : value == 0;
    FSettingEditor = true;
    FEditBox->clear();
    FEditBox->setText(none ? QString() : QString::number(value));
    FSettingEditor = false;
    PlaceEditor();
    FEditBox->show();
    FEditBox->setFocus(Qt::OtherFocusReason);
    FEditBox->selectAll();
}

void TScoreEditBox::PlaceEditor() {
    // An empty cell leaves the editor where it was.
    const QRect cell = CellRect(std::clamp(FEditPosition.x(), 1, NumSets()), FEditPosition.y());
    if (cell.isEmpty())
        return;
    // Right of the column's line, centred in the cell.
    FEditBox->setGeometry(cell.left() + 1, cell.top() + (cell.height() - EditorHeight) / 2,
                          ColumnWidth() - 1, EditorHeight);
}

void TScoreEditBox::EditorChange() {
    if (FSettingEditor)
        return;
    const QString text = FEditBox->text();
    QString digits;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    // Pasted or otherwise entered characters other than digits are stripped, with the guard up so
    // the rewrite does not run this method again.
    if (digits != text) {
        FSettingEditor = true;
        FEditBox->setText(digits);
        FSettingEditor = false;
    }
    const int x = FEditPosition.x();
    const int y = FEditPosition.y();
    const int value = ScoreRules::BoundScore(digits.left(4).toInt());
    // Clearing the cell stores the empty value: -1 in the tie-break row, 0 elsewhere.
    if (digits.isEmpty()) {
        FScore.Set(x, y, y == 3 ? -1 : 0);
        return;
    }
    FScore.Set(x, y, value);
    // Only the score rows propose the other side's score; the rules get the typed value and the
    // other side's current value.
    if (FAutoComplete && (y == 1 || y == 2)) {
        const int other = 3 - y;
        const std::optional<int> proposal =
            ScoreRules::Proposal(*Tournament(), FScoringFormat, x, value, FScore.Get(x, other));
        if (proposal)
            SetAutoScore(x, other, *proposal);
    }
    emit Change();
    update();
}

void TScoreEditBox::SetAutoScore(int setNr, int row, int value) {
    // A locked set is never overwritten by a proposal.
    if (setNr < 1 || setNr > TScore::MaxSets || AutoCompleted[size_t(setNr - 1)])
        return;
    FScore.Set(setNr, row, ScoreRules::BoundScore(value));
    // The set becomes pending, and is locked on the next move, only once the proposal makes it
    // count as played.
    if (FScore.SetPlayed(setNr))
        AutoCompleteIndex = setNr;
}

void TScoreEditBox::LockAutoScore() {
    if (AutoCompleteIndex >= 1 && AutoCompleteIndex <= TScore::MaxSets)
        AutoCompleted[size_t(AutoCompleteIndex - 1)] = true;
}

bool TScoreEditBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditBox) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key used by either handler is swallowed; otherwise the line edit gets it.
            if (EditorKeyDown(key->key()) || EditorKeyPress(key))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Losing focus from the editor may mean leaving the whole box.
            FocusMaybeLeft();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Home, End and the arrows always move between cells; the line edit never uses them for its
// cursor.
bool TScoreEditBox::EditorKeyDown(int key) {
    switch (key) {
    case Qt::Key_End:
        DoEnd();
        return true;
    case Qt::Key_Home:
        DoHome();
        return true;
    case Qt::Key_Left:
        DoLeft();
        return true;
    case Qt::Key_Up:
        DoUp();
        return true;
    case Qt::Key_Right:
        DoRight();
        return true;
    case Qt::Key_Down:
        DoDown();
        return true;
    default:
        return false;
    }
}

bool TScoreEditBox::EditorKeyPress(const QKeyEvent* event) {
    switch (event->key()) {
    // Editing keys, and the keys the dialog and focus chain answer.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Between two scores Enter moves on, as a space does; it does not
        // reach the dialog's default button.
        DoDown();
        return true;
    default:
        break;
    }
    // Copy, paste and the dialog's mnemonics; pasted text is reduced to
    // its digits when it arrives.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Digits reach the line edit. Any other printable key, such as a space, moves on, so typing
    // "21 15" fills 21 and then 15.
    if (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))
        return false;
    DoDown();
    return true;
}

// ---------------------------------------------------------------------------
// Moves

void TScoreEditBox::MoveTo(int x, int y) {
    // ShowEditor then clamps the position and locks the pending set.
    FEditPosition = QPoint(x, y);
    ShowEditor();
}

bool TScoreEditBox::NeedsTieBreak(int setNr) const {
    return ScoreRules::NeedsTieBreak(FScoringFormat, setNr, FScore.Get(setNr, TScore::Side1),
                                     FScore.Get(setNr, TScore::Side2));
}

int TScoreEditBox::SetTypeForLastSet() const {
    return FScoringFormat ? FScoringFormat->LastSetType() : 0;
}

void TScoreEditBox::DoHome() {
    MoveTo(1, 1);
}

void TScoreEditBox::DoEnd() {
    MoveTo(NumSets(), 2);
}

void TScoreEditBox::DoLeft() {
    const int x = FEditPosition.x();
    MoveTo(x > 1 ? x - 1 : x, FEditPosition.y());
}

void TScoreEditBox::DoRight() {
    const int x = FEditPosition.x();
    MoveTo(x < NumSets() ? x + 1 : x, FEditPosition.y());
}

void TScoreEditBox::DoDown() {
    const int n = NumSets();
    const int x = std::clamp(FEditPosition.x(), 1, n);
    const int y = FEditPosition.y();
    const int sport = Tournament()->Sport();
    bool tieBreak = false;
    // Only sports 0 and 15 with a tie-break row visit it, and only when the rules need one or a
    // tie-break is already entered.
    if ((sport == 0 || sport == 15) && FTieBreak)
        tieBreak = NeedsTieBreak(x) || FScore.Get(x, TScore::Tiebreak) != -1;
    switch (SetTypeForLastSet()) {
    case 101:
    case 103:
    case 106:
    case 107:
    case 112:
        // These last-set types never visit the tie-break row of the last set.
        if (x == n)
            tieBreak = false;
        break;
    default:
        break;
    }
    // The order is row 1, row 2, the tie-break row when needed, then the next set's row 1. From
    // the last cell it stays put: with 3 sets, (3,2) reopens (3,2).
    if (y == 1)
        MoveTo(x, 2);
    else if (y == 2 && tieBreak)
        MoveTo(x, 3);
    else if (x < n)
        MoveTo(x + 1, 1);
    else
        MoveTo(x, y);
}

void TScoreEditBox::DoUp() {
    const int x = std::clamp(FEditPosition.x(), 1, NumSets());
    const int y = FEditPosition.y();
    const int sport = Tournament()->Sport();
    bool tieBreak = false;
    // The mirror of DoDown: row 1 goes back to the previous set's tie-break when it has one.
    // DoDown's last-set exception cannot apply, since x - 1 is never the last set.
    if ((sport == 0 || sport == 15) && FTieBreak && x >= 2)
        tieBreak = NeedsTieBreak(x - 1) || FScore.Get(x - 1, TScore::Tiebreak) != -1;
    if (y == 1 && tieBreak)
        MoveTo(x - 1, 3);
    else if (y > 1)
        MoveTo(x, y - 1);
    else if (x > 1)
        MoveTo(x - 1, 2);
    else
        MoveTo(x, y);
}

// ---------------------------------------------------------------------------
// Focus and mouse

void TScoreEditBox::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    ShowEditor();
}

void TScoreEditBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    ShowEditor();
}

void TScoreEditBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    FocusMaybeLeft();
}

// Focus moving between the box and its editor stays inside; anything else
// leaves. A window losing activation is no exit: focus comes back to the
// editor with it.
void TScoreEditBox::FocusMaybeLeft() {
    QWidget* now = QApplication::focusWidget();
    // No focus widget means the window lost activation. A hidden editor means the box has already
    // exited, so Exit is not sent twice.
    if (!now || now == this || isAncestorOf(now) || !FEditBox->isVisible())
        return;
    DoExit();
}

void TScoreEditBox::DoExit() {
    FEditBox->hide();
    LockAutoScore();
    // The next entry starts at the first cell.
    FEditPosition = QPoint(1, 1);
    update();
    emit Exit();
}

// The editor takes no Tab of its own: Tab and Shift+Tab from it go to the
// widgets before and after the box.
bool TScoreEditBox::focusNextPrevChild(bool next) {
    QWidget* w = this;
    for (;;) {
        // Walks the focus chain, skipping the box's own children, other windows and widgets with a
        // focus proxy. It returns false when it comes back to the box.
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return false;
        if (isAncestorOf(w) || w->window() != window() || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void TScoreEditBox::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled())
        return;
    // A click in the names area opens the editor on set 1, row 1.
    FEditPosition = QPoint(1, 1);
    const int n = NumSets();
    const QPoint pt = event->position().toPoint() - QPoint(1, 1);
    const int cw = ColumnWidth();
    const int x0 = SurfaceWidth() - n * cw;
    const int h = ScoreHeight();
    if (pt.x() >= x0) {
        // Example: cw 20, x0 240, a click at 265 gives column 1, which is set 2. std::min pulls
        // the right edge into the last set.
        const int column = (pt.x() - x0) / cw;
        // The top half is row 1; below the score rows is the tie-break row when there is one;
        // anything else is row 2.
        int row = pt.y() < h / 2 ? 1 : (FTieBreak && pt.y() >= h ? 3 : 2);
        const int x = std::min(column + 1, n);
        // A match tiebreak as last set has no tie-break of its own.
        if (row == 3 && x == n && IsMatchTiebreakLastSet(SetTypeForLastSet()))
            row = 2;
        FEditPosition = QPoint(x, row);
    }
    ShowEditor();
    event->accept();
}
