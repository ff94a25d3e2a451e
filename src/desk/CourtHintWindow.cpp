/*
 * A frameless tooltip window describing one court: its place, and the rubber or match on it.
 * CalcHintRect must run before ActivateHint because it fills the texts and sets the width and
 * height that ActivateHint and paintEvent use. ActivateHintData stores the court, whose presence
 * alone decides whether paintEvent draws text. The outline is a box with a 10-pixel pointer placed
 * by FXOffset and turned by FPointUp, used both as the window mask and as the painted border.
 */
#include "desk/CourtHintWindow.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "desk/CourtOverview.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"

#include <QApplication>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

// "Start: 14:05 (12 minutes)"; the time is empty when it has no time of day.
QString StartText(TDateTime start) {
    const QString time = DateTimeUtils::FormatTime(start);
    // Now minus start, in days, times 1440 gives minutes; a start in the future gives a negative
    // count.
    const int minutes = int(std::nearbyint((TClock::Now() - start) * 24 * 60));
    return QStringLiteral("Start:") + QLatin1Char(' ') + time + QLatin1Char(' ') +
           QStringLiteral("(%1 minutes)").arg(minutes);
}

QString Players(const TSubMatch* r, int side) {
    QStringList names;
    // Slots 1 to 3 with empty ones skipped: a doubles side reads "A+B".
    for (int slot = 1; slot <= 3; ++slot) {
        if (const TPlayer* p = r->Player(side, slot))
            names << p->GetFLName();
    }
    return names.join(QLatin1Char('+'));
}

} // namespace

TCourtHintWindow::TCourtHintWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Mouse events pass through to the widget beneath, so the hint never takes a hover or click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QFont TCourtHintWindow::HintFont() {
    return QToolTip::font();
}

QFont TCourtHintWindow::TitleFont() {
    QFont title = HintFont();
    title.setBold(true);
    // One point larger; when the font is sized in pixels its point size is not positive and 10 is
    // used.
    title.setPointSizeF(title.pointSizeF() > 0 ? title.pointSizeF() + 1 : 10);
    return title;
}

QRect TCourtHintWindow::CalcHintRect(int, const QString&, const TCourt* court) {
    // The height is fixed at 84; only the width grows with the text.
    FHintWidth = 200;
    FHintHeight = 84;
    if (!court) {
        FS1.clear();
        FS2.clear();
        FS3.clear();
        FPlace.clear();
    } else {
        FPlace = TCourtOverview::PlaceText(court);
        // A rubber on the court takes precedence over a match.
        if (const TSubMatch* r = court->SubMatch()) {
            const TMatch* m = r->Match();
            FS1 = (m && m->Draw() ? m->Draw()->DrawName() : QString()) + QStringLiteral(" - ") +
                  (m ? m->RoundName() : QString());
            FS2 = (m ? m->Team1(false, false, true) : QString()) + QStringLiteral(" - ") +
                  (m ? m->Team2(false, false, true) : QString());
            FS3 = r->GetMatchTypeName() + QStringLiteral(" : ") + Players(r, 1) +
                  QStringLiteral(" - ") + Players(r, 2) + QStringLiteral("\r\n") +
                  StartText(r->StartTime());
        } else if (const TMatch* m = court->Match()) {
            FS1 = m->Draw() && m->Draw()->Event() ? m->Draw()->Event()->FullName() : QString();
            FS2 = m->Team1(false, false, true) + QStringLiteral(" - ") +
                  m->Team2(false, false, true);
            FS3 = StartText(m->StartTime());
        }
    }
    QFont bold = HintFont();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const QString* s : {&FS2, &FS3}) {
        QString line = *s;
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        // The line break in FS3 is replaced by a space here as in painting, so it is measured as
        // one line.
        FHintWidth = qMax(FHintWidth, metrics.horizontalAdvance(line) + 20);
    }
    // The title band holds the place at its right as well.
    const int place =
        FPlace.isEmpty() ? 0 : QFontMetrics(HintFont()).horizontalAdvance(FPlace) + 16;
    // Example: a 150-pixel title and a 40-pixel place give 150 + 56 + 20 = 226, wider than the 200
    // minimum.
    FHintWidth =
        qMax(FHintWidth, QFontMetrics(TitleFont()).horizontalAdvance(FS1) + place + 20);
    return QRect(0, 0, FHintWidth, FHintHeight);
}

void TCourtHintWindow::ActivateHintData(const QRect& rect, const QString& hint,
                                        const TCourt* court) {
    FData = court;
    ActivateHint(rect, hint);
}

void TCourtHintWindow::ActivateHint(const QRect& rect, const QString&) {
    // Only the position comes from rect; the size is the one CalcHintRect last computed.
    setGeometry(rect.left(), rect.top(), FHintWidth, FHintHeight);
    // The outline also as a mask, for screens that cannot blend windows.
    setMask(QRegion(Outline(), Qt::WindingFill));
    show();
    raise();
    update();
}

QPolygon TCourtHintWindow::Outline() const {
    const int w = FHintWidth, h = FHintHeight, x = FXOffset;
    // With w = 200, h = 84 and offset 0 the body ends at y 74 and the pointer runs from x 90 to
    // 110 down to its tip at (100, 84).
    QPolygon down{{0, 0},         {w, 0},
                  {w, h - 10},    {w / 2 + x + 10, h - 10},
                  {w / 2 + x, h}, {w / 2 + x - 10, h - 10},
                  {0, h - 10}};
    if (!FPointUp)
        return down;
    QPolygon up;
    for (const QPoint& pt : down)
        up << QPoint(pt.x(), h - pt.y());
    return up;
}

void TCourtHintWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x99, 0xFF), 2));
    p.setBrush(Qt::white);
    // The outline runs along the window's edges: drawn a pixel inside them,
    // so its line is not cut in half on the right and at the bottom.
    p.save();
    p.translate(1, 1);
    // Maps 0..w to 1..w-1, keeping the 2-pixel pen inside the window and its mask.
    p.scale((FHintWidth - 2.0) / FHintWidth, (FHintHeight - 2.0) / FHintHeight);
    p.drawPolygon(Outline());
    p.restore();
    // When the pointer is on top, the contents shift down by its 10 pixels.
    const int top = FPointUp ? 10 : 0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xCD, 0xE6, 0xF7));
    p.drawRect(QRect(QPoint(4, top + 4), QPoint(FHintWidth - 4, top + 29)));
    if (!FData)
        return;
    QFont regular = HintFont();
    QFont bold = regular;
    bold.setBold(true);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setPen(Qt::black);
    p.setFont(regular);
    // The place is drawn right-aligned in the title band first, and the title is then drawn
    // left-aligned over the same band.
    p.drawText(QRect(10, top + 4, FHintWidth - 20, 26),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, FPlace);
    p.setFont(TitleFont());
    p.drawText(QRect(10, top + 4, FHintWidth - 14, 26), flags, FS1);
    p.setFont(bold);
    p.drawText(QRect(10, top + 34, FHintWidth - 14, 18), flags, FS2);
    p.setFont(regular);
    QString s3 = FS3;
    s3.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // FS2 starts at top + 34 and FS3 at top + 52, each 18 pixels high, so the last line ends at
    // top + 70, inside the body.
    p.drawText(QRect(10, top + 52, FHintWidth - 14, 18), flags, s3);
}
