/*
 * Prints a team-match score sheet for table tennis, one A4 page per match, for the referee to fill
 * in by hand. TqrMatchFormTableTennis is a report with a single detail band that holds one
 * TQRMatchFormTT item, and Init must give it the match list before printing. For each record,
 * OnNeedData hands the next match to that item. Its Print scales the fixed design down to the
 * paper and passes the match to TFormPainter. TFormPainter draws the blocks from top to bottom:
 * header, event and date, teams, nomination, games, then closing. Each block starts at a y offset
 * below the form's top, so only the games table and the closing block move with the number of
 * players and rubbers.
 */
#include "printing/MatchFormTableTennis.h"

#include "model/Country.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/ScoringFormat.h"
#include "model/SubMatch.h"
#include "model/TeamPlayFormat.h"
#include "model/Tournament.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>

#include <algorithm>

namespace {

// The form is laid out for the printable area of A4; smaller paper gets it
// scaled down whole.
constexpr double DesignWidth = 184.7;
// The design's height in millimetres, used in two places: as the band height and, with
// DesignWidth, to work out the scale factor in Print.
constexpr double DesignHeight = 271.2;

// Pen widths in millimetres: Thick frames each block, Medium divides the header and notes grids,
// and Thin separates table rows and columns.
constexpr double Thick = 0.4;
constexpr double Medium = 0.2;
constexpr double Thin = 0.1;
// Every table row on the sheet is 5 mm high, and all row positions below are multiples of it.
constexpr double RowHeight = 5;

// Fonts of a sheet the referee fills in by hand: a text too wide for its box
// steps down to this size before it is clipped, so names stay readable whole.
constexpr double SmallestPoints = 6;

// Centred is the only one of the three with AlignHCenter, and Text relies on that to decide how
// much margin to keep.
const Qt::Alignment Centred = Qt::AlignCenter;
const Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;

// A picture next to the program that an installation may provide.
QImage LoadPicture(const QString& path) {
    // An empty path or a missing file gives a null image, which makes Picture draw nothing and
    // return 0.
    QImage image;
    if (!path.isEmpty() && QFileInfo::exists(path))
        image.load(path);
    return image;
}

// Puts the country code, then five spaces, then the team name, as in "GER     Club". A null team
// gives an empty string.
QString TeamText(const TPlayer* team) {
    if (!team)
        return QString();
    QString r;
    if (team->Country())
        r = team->Country()->Code() + QString(5, u' ');
    return r + team->Name();
}

// Formats a score as home-away, for example 11 and 9 give "11-9".
QString Pair(int home, int away) {
    return QStringLiteral("%1-%2").arg(home).arg(away);
}

// The trailing space keeps the number apart from the name drawn in the next box.
QString BackNrText(const TPlayer* player) {
    // A back number of 0 means the player has none; printing "0" would
    // read as one.
    return player && player->BackNr() != 0 ? QString::number(player->BackNr()) + u' ' : QString();
}

// Draws one sheet in millimetres within `r`, the form's design rectangle.
class TFormPainter {
public:
    // Caches the form's geometry. L and R are the edges, W is the width, M is the middle and Q is
    // a quarter of the width. For a 184.7 mm wide form starting at x 0, M is 92.35 and Q is
    // 46.175. Reversed swaps which of the match's sides is printed as Team A.
    TFormPainter(TReportCanvas& canvas, const QRectF& r, TMatch& match)
        : C(canvas), L(r.left()), R(r.right()), W(r.width()), M(r.left() + r.width() / 2),
          Q(r.width() / 4), Top(r.top()), Match(match), Reversed(match.ReverseHomeAway()) {}

    // Draws every block of the sheet for the match given to the constructor.
    void Draw(const QString& headerLogo, const QString& footerLogo);

private:
    // Helpers take y below the form's top.
    void HLine(double pen, double x1, double x2, double y) {
        C.SetPen(pen);
        C.Line(x1, Top + y, x2, Top + y);
    }
    void VLine(double pen, double x, double y1, double y2) {
        C.SetPen(pen);
        C.Line(x, Top + y1, x, Top + y2);
    }
    void Box(double pen, double x1, double y1, double x2, double y2) {
        C.SetPen(pen);
        C.Rect(QRectF(x1, Top + y1, x2 - x1, y2 - y1));
    }
    void Text(double x1, double y1, double x2, double y2, const QString& text,
              Qt::Alignment alignment = Centred, TReportFont font = TReportFont::Of(8));
    double Picture(const QString& path, double y);

    void Header(const QString& headerLogo);
    void EventAndDate();
    void Teams();
    void Nomination(const TTeamPlayFormat& format);
    double Games(const TTeamPlayFormat& format);
    void Closing(double c, const QString& footerLogo);

    // The canvas is borrowed, not owned. The match is non-const because Draw sorts its rubbers.
    TReportCanvas& C;
    const double L, R, W, M, Q, Top;
    TMatch& Match;
    const bool Reversed;
};

// Leaves 1 mm of margin for centred text and 0.5 mm otherwise, then shrinks the font until it
// fits, going no smaller than SmallestPoints. For example, an 8 mm centred box gives 7 mm of room.
// Empty text is skipped, so missing data leaves the box blank.
void TFormPainter::Text(double x1, double y1, double x2, double y2, const QString& text,
                        Qt::Alignment alignment, TReportFont font) {
    if (text.isEmpty())
        return;
    // Keeps a text off the lines around it.
    const double room = x2 - x1 - (alignment & Qt::AlignHCenter ? 1.0 : 0.5);
    font = TReportCanvas::FitFont(text, font, room, SmallestPoints);
    C.Text(QRectF(x1, Top + y1, x2 - x1, y2 - y1), text, font, alignment);
}

// Stretches the picture to the full form width and keeps its aspect ratio. A 1000×200 image on a
// 184.7 mm form is drawn 36.94 mm high. Returns the height drawn, or 0 when there is no picture.
double TFormPainter::Picture(const QString& path, double y) {
    const QImage image = LoadPicture(path);
    if (image.isNull() || image.width() <= 0)
        return 0;
    const double h = W * image.height() / image.width();
    C.Image(QRectF(L, Top + y, W, h), image);
    return h;
}

// Sorts the rubbers into play order before anything reads them, so the games rows and the umpires
// taken from the first rubber follow that order. The play format comes from the event's league
// format, or 0 when the match has no draw or event.
void TFormPainter::Draw(const QString& headerLogo, const QString& footerLogo) {
    Match.SubMatches().SortPlayOrder();
    TTeamPlayFormat format;
    const TEvent* event = Match.Draw() ? Match.Draw()->Event() : nullptr;
    format.Init(event ? event->LeaguePlayFormat() : 0, &Match);

    Header(headerLogo);
    EventAndDate();
    Teams();
    Nomination(format);
    const double gamesBottom = Games(format);
    Closing(gamesBottom + 3, footerLogo);
}

// A header logo, when present, replaces both title lines.
void TFormPainter::Header(const QString& headerLogo) {
    // What follows starts at 40 mm whatever the picture's height.
    if (Picture(headerLogo, 0) > 0)
        return;
    const TTournament* t = Match.Tournament();
    const TReportFont title = TReportFont::Of(16, true);
    Text(L, 0, R, 10, t ? t->TournamentInformation().TournamentName() : QString(), Centred, title);
    Text(L, 10, R, 20, Match.Draw() ? Match.Draw()->DrawName() : QString(), Centred, title);
}

// The date grid takes up the right quarter from 40 to 55 mm. Its bottom row has only one inner
// line, so the match number spans the Time and Table columns.
void TFormPainter::EventAndDate() {
    const TEvent* event = Match.Draw() ? Match.Draw()->Event() : nullptr;
    Text(L, 50, R - Q, 55, event ? event->Name() : QString(), Left, TReportFont::Of(12, true));

    const double x0 = R - Q;
    const double third = Q / 3;
    Box(Thick, x0, 40, R, 55);
    HLine(Medium, x0, R, 45);
    HLine(Medium, x0, R, 50);
    VLine(Medium, x0 + third, 40, 55);
    VLine(Medium, x0 + 2 * third, 40, 50);

    Text(x0, 40, x0 + third, 45, QStringLiteral("Date"));
    Text(x0 + third, 40, x0 + 2 * third, 45, QStringLiteral("Time"));
    Text(x0 + 2 * third, 40, R, 45, QStringLiteral("Table"));
    // An unscheduled team match has no day or time to show.
    if (Match.PlayTime() != 0) {
        const QDateTime at = DateTimeUtils::ToQDateTime(Match.PlayTime());
        const QLocale locale;
        Text(x0, 45, x0 + third, 50, locale.toString(at.date(), QStringLiteral("dd MMM")));
        Text(x0 + third, 45, x0 + 2 * third, 50, at.time().toString(QStringLiteral("hh:mm")));
    }
    if (Match.Court())
        Text(x0 + 2 * third, 45, R, 50, Match.Court()->Name());
    if (Match.FixtureMatchNr() != 0)
        Text(x0 + third, 50, R, 55, QStringLiteral("Match No: %1").arg(Match.FixtureMatchNr()));
}

// Each half has a name column followed by W and R columns 8 mm wide. Names start 8 mm in, and the
// leading space keeps them off the frame line.
void TFormPainter::Teams() {
    Box(Thick, L, 58, R, 68);
    VLine(Thick, M, 58, 68);
    HLine(Thin, L, R, 63);
    for (double x : {M - 16, M - 8, R - 16, R - 8})
        VLine(Thin, x, 58, 68);
    Text(L, 58, M - 16, 63, QStringLiteral("Team A"));
    Text(M - 16, 58, M - 8, 63, QStringLiteral("W"));
    Text(M - 8, 58, M, 63, QStringLiteral("R"));
    Text(M, 58, R - 16, 63, QStringLiteral("Team B"));
    Text(R - 16, 58, R - 8, 63, QStringLiteral("W"));
    Text(R - 8, 58, R, 63, QStringLiteral("R"));

    const TPlayer* teamA = Reversed ? Match.Player3() : Match.Player1();
    const TPlayer* teamB = Reversed ? Match.Player1() : Match.Player3();
    Text(L + 8, 63, M - 16, 68, u' ' + TeamText(teamA), Left);
    Text(M + 8, 63, R - 16, 68, u' ' + TeamText(teamB), Left);
}

// One header row plus one row per player. With 3 players the box runs from 71 to 91 mm. Each half
// ends in four 8 mm columns (T, W, 1P, 2P) plus an 8 mm label column. A player list shorter than
// the format's count leaves its rows blank.
void TFormPainter::Nomination(const TTeamPlayFormat& format) {
    const int n = format.NumPlayers();
    const double bottom = 76 + RowHeight * n;
    Box(Thick, L, 71, R, bottom);
    VLine(Thick, M, 71, bottom);
    for (int i = 1; i <= n; ++i)
        HLine(Thin, L, R, 71 + RowHeight * i);
    for (double x : {L + 8, M - 32, M - 24, M - 16, M - 8, M + 8, R - 32, R - 24, R - 16, R - 8})
        VLine(Thin, x, 71, bottom);

    for (double half : {M, R}) {
        const double from = half == M ? L : M;
        Text(from, 71, half - 24, 76, QStringLiteral("Nomination"));
        Text(half - 32, 71, half - 24, 76, QStringLiteral("T"));
        Text(half - 24, 71, half - 16, 76, QStringLiteral("W"));
        Text(half - 16, 71, half - 8, 76, QStringLiteral("1P"));
        Text(half - 8, 71, half, 76, QStringLiteral("2P"));
    }

    const QList<TPlayer*>& home = format.Players1();
    const QList<TPlayer*>& away = format.Players3();
    for (int i = 1; i <= n; ++i) {
        const double y1 = 71 + RowHeight * i;
        const double y2 = y1 + RowHeight;
        QString homeLabel, awayLabel;
        format.PlayerLabels(i, homeLabel, awayLabel);
        Text(L, y1, L + 8, y2, homeLabel);
        Text(M, y1, M + 8, y2, awayLabel);
        if (const TPlayer* p = i - 1 < home.size() ? home.at(i - 1) : nullptr) {
            Text(L + 8, y1, L + 16, y2, BackNrText(p), Right);
            Text(L + 16, y1, M - 32, y2, p->GetFormatName(), Left);
        }
        if (const TPlayer* p = i - 1 < away.size() ? away.at(i - 1) : nullptr) {
            Text(M + 8, y1, M + 16, y2, BackNrText(p), Right);
            Text(M + 16, y1, R - 40, y2, p->GetFormatName(), Left);
        }
    }
}

// The table starts 3 mm below the nomination box. It has one header row, one row per singles
// rubber and two per doubles rubber, then a result row. For example, 3 players with four singles
// and one doubles give 7 rows: g is 94, resultTop is 129 and bottom is 134.
double TFormPainter::Games(const TTeamPlayFormat& format) {
    const double g = 79 + RowHeight * format.NumPlayers();
    const TSubMatchList& rubbers = Match.SubMatches();
    int rows = 1;
    for (const TSubMatch* s : rubbers)
        rows += s->IsDoubles() ? 2 : 1;
    const double resultTop = g + RowHeight * rows;
    const double bottom = resultTop + RowHeight;

    Box(Thick, L, g, R, bottom);
    Text(L, g, M, g + RowHeight, QStringLiteral("Players"));
    Text(M, g, R - 26, g + RowHeight, QStringLiteral("Games"));
    Text(R - 26, g, R - 13, g + RowHeight, QStringLiteral("Games"));
    Text(R - 13, g, R, g + RowHeight, QStringLiteral("Score"));
    HLine(Thin, L, R, g + RowHeight);

    // Sides 1 and 2 of a rubber are swapped on a reversed sheet, so the left columns always hold
    // Team A.
    const int homeSide = Reversed ? 2 : 1;
    const int awaySide = 3 - homeSide;
    double y = g + RowHeight;
    for (int index = 0; index < rubbers.Count(); ++index) {
        const TSubMatch* s = rubbers.Items(index);
        const int r = s->IsDoubles() ? 2 : 1;
        const double y2 = y + RowHeight * r;
        HLine(Thin, L, R, y);

        QString homeLabel, awayLabel;
        format.MatchLabels(index, homeLabel, awayLabel);
        Text(L, y, L + 8, y2, homeLabel);
        Text(L + Q, y, L + Q + 8, y2, awayLabel);
        for (int slot = 1; slot <= r; ++slot) {
            const double py = y + RowHeight * (slot - 1);
            if (const TPlayer* p = s->Player(homeSide, slot)) {
                Text(L + 8, py, L + 16, py + RowHeight, BackNrText(p), Right);
                Text(L + 16, py, L + Q, py + RowHeight, p->GetInitialName(), Left);
            }
            if (const TPlayer* p = s->Player(awaySide, slot)) {
                Text(L + Q + 8, py, L + Q + 16, py + RowHeight, BackNrText(p), Right);
                Text(L + Q + 16, py, M, py + RowHeight, p->GetInitialName(), Left);
            }
        }

        // The planner sends any number of sets; the sheet has room for the
        // seven a score holds.
        const TScoringFormat* scoring = s->GetMatchScoringFormat();
        // With no scoring format, one set column is drawn. The set columns share the space between
        // the middle and the totals. For 5 sets on a 184.7 mm form, each column is 66.35 / 5 =
        // 13.27 mm.
        const int sets = scoring ? scoring->SetCount() : 1;
        const double column = (R - 26 - M) / sets;
        for (int set = 1; set <= sets; ++set) {
            const double x = M + column * (set - 1);
            VLine(Thin, x, y, y2);
            const int a = s->GetScores(set, homeSide);
            const int b = s->GetScores(set, awaySide);
            // A 0-0 set is taken as not played and left blank.
            if (a != 0 || b != 0)
                Text(x, y, x + column, y2, Pair(a, b));
        }
        // Sets and points appear only once the rubber has a winner, swapped on a reversed sheet
        // like the other totals.
        if (s->Winner() != 0) {
            Text(R - 26, y, R - 13, y2,
                 Reversed ? Pair(s->SetsAgainst(), s->SetsFor())
                          : Pair(s->SetsFor(), s->SetsAgainst()));
            Text(R - 13, y, R, y2,
                 Reversed ? Pair(s->TeamPoints2(), s->TeamPoints1())
                          : Pair(s->TeamPoints1(), s->TeamPoints2()));
        }
        y = y2;
    }

    HLine(Thick, L, R, resultTop);
    // Winner 1 or 2 names the team from the match's own sides, without the reversal. A winner of 3
    // shows the totals but no name.
    const int winner = Match.Winner();
    QString result = QStringLiteral(" Winner: ");
    if (winner == 1 || winner == 2)
        result += TeamText(winner == 1 ? Match.Player1() : Match.Player3());
    // Stops short of the totals so a long team name never runs into them.
    Text(L, resultTop, R - 26, bottom, result, Left);
    if (winner >= 1 && winner <= 3) {
        const int setsFor = Match.TeamSetsFor(), setsAgainst = Match.TeamSetsAgainst();
        const int score1 = Match.Team1CalcScore(), score2 = Match.Team2CalcScore();
        Text(R - 26, resultTop, R - 13, bottom,
             Reversed ? Pair(setsAgainst, setsFor) : Pair(setsFor, setsAgainst));
        Text(R - 13, resultTop, R, bottom, Reversed ? Pair(score2, score1) : Pair(score1, score2));
    }

    // The column lines are drawn last so they cross the row lines. The player columns skip the
    // header row, which spans them.
    VLine(Thin, M, g, resultTop);
    VLine(Thin, R - 13, g, bottom);
    VLine(Thick, R - 26, g, bottom);
    for (double x : {L + 8, L + Q, L + Q + 8})
        VLine(Thin, x, g + RowHeight, resultTop);
    return bottom;
}

// c is 3 mm below the games table. The blocks follow at fixed offsets from it: captains from c to
// c+15, umpires to c+43, registration to c+61, notes to c+79, and the footer picture from c+87.
void TFormPainter::Closing(double c, const QString& footerLogo) {
    // Signatures of the captains.
    Box(Thick, L, c, R, c + 15);
    VLine(Thick, M, c + 5, c + 15);
    HLine(Thin, L, R, c + 5);
    Text(L, c, R, c + 5, QStringLiteral("Signature of Team Captains"));
    VLine(Thin, L + 8, c + 5, c + 15);
    VLine(Thin, M + 8, c + 5, c + 15);
    Text(L, c + 5, L + 8, c + 15, QStringLiteral("A"));
    Text(M, c + 5, M + 8, c + 15, QStringLiteral("B"));

    // Umpires, named from the first rubber.
    Box(Thick, L, c + 18, R, c + 43);
    VLine(Thick, M, c + 18, c + 43);
    HLine(Thin, L, R, c + 23);
    HLine(Thin, L, R, c + 33);
    Text(L, c + 18, M, c + 23, QStringLiteral("Umpire(s)"));
    Text(M, c + 18, R, c + 23, QStringLiteral("Signature of Umpire(s)"));
    if (const TSubMatch* first = Match.SubMatches().First()) {
        if (const TOfficial* o = first->Official1())
            Text(L + 8, c + 23, M, c + 33, u' ' + o->GetFLName(), Left);
        if (const TOfficial* o = first->Official2())
            Text(L + 8, c + 33, M, c + 43, u' ' + o->GetFLName(), Left);
    }

    // Registration check over the left half.
    Box(Thick, L, c + 46, M, c + 61);
    HLine(Medium, L, M, c + 51);
    const double third = (M - L) / 3;
    VLine(Medium, L + third, c + 46, c + 61);
    VLine(Medium, L + 2 * third, c + 46, c + 61);
    Text(L, c + 46, L + third, c + 51, QStringLiteral("1"));
    Text(L + third, c + 46, L + 2 * third, c + 51, QStringLiteral("2"));
    Text(L + 2 * third, c + 46, M, c + 51, QStringLiteral("3"));
    Text(M, c + 46, R, c + 51, QStringLiteral("Registration Check"));

    // Notes.
    Box(Thick, L, c + 64, R, c + 79);
    HLine(Medium, L, R, c + 69);
    HLine(Medium, L, R, c + 74);
    // The notes columns are fixed offsets from the left edge, and the last one closes at the right
    // edge.
    for (double x : {L + 21, L + 42, L + 73, L + 104, L + 148, R})
        VLine(Medium, x, c + 64, c + 79);
    Text(L, c + 64, L + 21, c + 69, QStringLiteral("Notes"));
    Text(L + 21, c + 64, L + 42, c + 69, QStringLiteral("Colour of shirts"));
    Text(L + 42, c + 64, L + 73, c + 69, QStringLiteral("Racket Control before"));
    Text(L + 73, c + 64, L + 104, c + 69, QStringLiteral("Racket Control after"));
    Text(L + 104, c + 64, L + 148, c + 69, QStringLiteral("Ball Selection Y/N"));
    Text(L, c + 69, L + 21, c + 74, QStringLiteral("Team A"));
    Text(L, c + 74, L + 21, c + 79, QStringLiteral("Team B"));

    Picture(footerLogo, c + 87);
}

// Pops the scale however the drawing ends.
class TScaleGuard {
public:
    // Pushes the scale when created and pops it when destroyed, so an exception thrown while
    // drawing still leaves the canvas unscaled.
    TScaleGuard(TReportCanvas& canvas, QPointF origin, double factor) : FCanvas(canvas) {
        FCanvas.PushScale(origin, factor);
    }
    ~TScaleGuard() { FCanvas.PopScale(); }
    TScaleGuard(const TScaleGuard&) = delete;
    TScaleGuard& operator=(const TScaleGuard&) = delete;

private:
    TReportCanvas& FCanvas;
};

} // namespace

// Both logos are looked up next to the executable. When a file is missing, the header falls back
// to the printed titles and the footer is left out.
TQRMatchFormTT::TQRMatchFormTT() {
    const QDir dir(QCoreApplication::applicationDirPath());
    HeaderLogo = dir.filePath(QStringLiteral("scoresheetheader.jpg"));
    FooterLogo = dir.filePath(QStringLiteral("scoresheetfooter.jpg"));
}

// Does nothing without a match, when disabled, or for an empty area.
void TQRMatchFormTT::Print(TQuickRep&, TReportCanvas& canvas, const QRectF& area) {
    if (!Match || !Enabled || area.width() <= 0 || area.height() <= 0)
        return;
    // Smaller paper scales the whole form down rather than losing its edge.
    const double factor = std::min({1.0, area.width() / DesignWidth, area.height() / DesignHeight});
    TScaleGuard scale(canvas, area.topLeft(), factor);
    TFormPainter(canvas, QRectF(area.topLeft(), area.size() / factor), *Match)
        .Draw(HeaderLogo, FooterLogo);
}

// One band the height of the design holds the form item, which starts out design-sized.
TqrMatchFormTableTennis::TqrMatchFormTableTennis(TTournament& tournament)
    : FTournament(tournament) {
    PageSize = QPageSize(QPageSize::A4);
    Orientation = QPageLayout::Portrait;
    MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Font = TReportFont::Of(10);
    PrintIfEmpty = true;
    TQRBand* detail = CreateBand(TQRBandType::Detail, DesignHeight);
    FForm = detail->Add<TQRMatchFormTT>(QRectF(0, 0, DesignWidth, DesignHeight));

    // Resets FIndex so each print run starts again from the first match. It also fits the band and
    // the form to this printer's printable area, keeping the band no taller than the design.
    OnBeforePrint = [this, detail] {
        FIndex = 0;
        // The form fills the paper's printable area, one page per record.
        const QRectF printable = PrintableRectMm();
        detail->HeightMm = std::min(DesignHeight, printable.height());
        FForm->Rect = QRectF(0, 0, printable.width(), detail->HeightMm);
        ReportTitle = QCoreApplication::applicationName();
    };
    // Gives one match per record. With no list, or once the list is used up, data stops.
    OnNeedData = [this](bool& moreData) {
        moreData = FMatchList && FIndex < FMatchList->Count();
        if (moreData) {
            FForm->Match = FMatchList->GetMatch(FIndex);
            ++FIndex;
        }
    };
    RecordCount = [this] { return FMatchList ? FMatchList->Count() : 0; };
}

// Stores the list that OnNeedData and RecordCount read. Until it is set, the report has no
// records.
void TqrMatchFormTableTennis::Init(TMatchList* matchList) {
    FMatchList = matchList;
}
