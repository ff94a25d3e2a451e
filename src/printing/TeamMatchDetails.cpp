/*
 * Builds and fills a band report that prints one sheet per team match of a match list. The
 * constructor lays out the bands once: a header, a detail band with the match's event, teams, date
 * and court, a sub-detail line for each rubber, a group footer with the result and signature boxes
 * pushed to the foot of the page, and a footer. The report keeps pointers to the labels and
 * rewrites their captions, fonts and sizes for each record. QuickRepBeforePrint resets the shared
 * FIndex, FSubIndex and FMatch; QuickRepNeedData moves to the next match; QRSubDetail1NeedData
 * walks that match's rubbers. After a run the printer accepted, the forms are marked as printed.
 */
#include "printing/TeamMatchDetails.h"

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "desk/MainWindow.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/MatchList.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "printing/QRKestroHeader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using TKind = TQRShape::TKind;

// A label as tall as a line of its font, as the designer's autosized labels
// were: 1.2 times the point size.
double LineHeight(double pointSize) {
    // Example: 10 points give 10 × 25.4 / 72 × 1.2 ≈ 4.23 mm, 8 points ≈ 3.39 mm and 12 points ≈
    // 5.08 mm.
    return pointSize * ReportUnits::MmPerPoint * 1.2;
}

TReportFont Bold(double pointSize) {
    return TReportFont::Of(pointSize, true);
}

// One player line of a rubber, in millimetres. Fixed, so the printed page
// does not depend on the resolution of the screen it was prepared on.
constexpr double PlayerLineMm = 5.3;

// Captions of the set and game balances, by sport code; codes not listed
// keep the designer's captions.
struct TBalanceCaptions {
    int Sport;
    QLatin1StringView Sets;
    QLatin1StringView Games;
};
// CaptionsFor searches this table in order, so with duplicate codes the first entry wins.
constexpr TBalanceCaptions BalanceCaptions[] = {
    {0, QLatin1StringView("Sets Score:"), QLatin1StringView("Games Score:")},
    {1, QLatin1StringView("Games Score:"), QLatin1StringView("Points Score:")},
    {2, QLatin1StringView("Games Score:"), QLatin1StringView("Points Score:")},
    {3, QLatin1StringView("Games Score:"), QLatin1StringView("Points Score:")},
};
// Returned for any sport the table lacks; its own Sport field is never compared.
constexpr TBalanceCaptions DefaultCaptions{-1, QLatin1StringView("Game Score:"),
                                           QLatin1StringView("Point Score:")};

const TBalanceCaptions& CaptionsFor(int sport) {
    for (const TBalanceCaptions& c : BalanceCaptions)
        if (c.Sport == sport)
            return c;
    return DefaultCaptions;
}

// "a-b", the pair turned round for a reversed team match; empty when both are 0.
QString Pair(int a, int b, bool reverse) {
    // A rubber or match with no score shows a blank rather than "0-0"; (3, 0) gives "3-0", or
    // "0-3" when reversed.
    if (a == 0 && b == 0)
        return {};
    if (reverse)
        std::swap(a, b);
    return QStringLiteral("%1-%2").arg(a).arg(b);
}

// "(h:mm)"; empty without a duration.
QString DurationText(int minutes) {
    if (minutes <= 0)
        return {};
    // Example: 75 minutes give "(1:15)", 5 give "(0:05)" and 600 give "(10:00)".
    return QStringLiteral("(%1:%2)").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The draw line stays blank when it would only repeat the event's name.
QString DrawText(const TDraw* draw) {
    if (!draw)
        return QStringLiteral(" ");
    const TEvent* event = draw->Event();
    // The draw's name shows when the draw has no event, when its event has several draws, or when
    // the two names differ; a lone draw named like its event gets a blank.
    if (!event || event->Draws().Count() > 1 || !SameText(draw->Name(), event->Name()))
        return draw->Name();
    return QStringLiteral(" ");
}

} // namespace

// Non-owning pointers into bands and elements owned by the report; they stay valid for the
// report's lifetime because bands and elements are held through unique_ptr.
struct TqrTeamMatchDetails::TBands {
    TQRBand* PageHeaderBand1 = nullptr;
    TQRKestroHeader* QRKestroHeader1 = nullptr;

    TQRBand* QRBand1 = nullptr;
    TQRLabel* lblEvent = nullptr;
    TQRLabel* lblDraw = nullptr;
    TQRLabel* lblTeam1 = nullptr;
    TQRLabel* lblTeam2 = nullptr;
    TQRLabel* lblDate = nullptr;
    TQRLabel* lblCourt = nullptr;
    TQRLabel* lblTeam1a = nullptr;
    TQRLabel* lblTeam2a = nullptr;

    TQRSubDetail* QRSubDetail1 = nullptr;
    TQRLabel* lblMatchOrder = nullptr;
    TQRLabel* lblMatchType = nullptr;
    std::array<TQRLabel*, 3> lblTeam1Player{};
    std::array<TQRLabel*, 3> lblTeam2Player{};
    TQRLabel* lblScore = nullptr;
    TQRLabel* lblDuration = nullptr;
    TQRLabel* lblTeamPoints = nullptr;
    std::array<TQRShape*, 5> QRShapeM{};

    TQRBand* GroupFooterBand1 = nullptr;
    TQRLabel* lblWinner = nullptr;
    TQRLabel* lblMatchesForAgainst = nullptr;
    TQRLabel* QRLabel8 = nullptr;
    TQRLabel* lblSetsForAgainst = nullptr;
    TQRLabel* QRLabel9 = nullptr;
    TQRLabel* lblGamesForAgainst = nullptr;
    TQRLabel* lblTeam1b = nullptr;
    TQRLabel* lblTeam2b = nullptr;

    TQRBand* PageFooterBand1 = nullptr;
    TQRKestroFooter* QRKestroFooter1 = nullptr;

    void BuildDetail(TQRBand* b);
    void BuildSubDetail(TQRSubDetail* b);
    void BuildGroupFooter(TQRBand* b);
};

TqrTeamMatchDetails::TqrTeamMatchDetails(TTournament& tournament)
    : FBands(std::make_unique<TBands>()), FTournament(tournament) {
    // Page set-up comes first because PrintableRectMm, read just below, gives the width of the
    // header and footer.
    PageSize = QPageSize(QPageSize::A4);
    Orientation = QPageLayout::Portrait;
    MarginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    Font = TReportFont::Of(10);
    PrintIfEmpty = true;

    TBands& d = *FBands;
    const double width = PrintableRectMm().width();

    d.PageHeaderBand1 = CreateBand(TQRBandType::PageHeader, TQRKestroHeader::HeaderHeight());
    d.QRKestroHeader1 = d.PageHeaderBand1->Add<TQRKestroHeader>(
        QRectF(0, 0, width, TQRKestroHeader::HeaderHeight()));
    d.QRKestroHeader1->SetTournament(&FTournament);

    // The detail band is 48.7 mm tall: its column lines start at 38.4 and run 10.3 mm down to the
    // band's bottom edge.
    d.QRBand1 = CreateBand(TQRBandType::Detail, 48.7);
    d.QRBand1->Frame = TQRFrame::All();
    d.BuildDetail(d.QRBand1);

    // Built one player line high; QRSubDetail1NeedData sets the real height for each rubber.
    d.QRSubDetail1 = AddSubDetail(PlayerLineMm);
    // There is no top edge, so each rubber line is closed above by the bottom edge of the band
    // before it.
    d.QRSubDetail1->Frame.Left = d.QRSubDetail1->Frame.Right = d.QRSubDetail1->Frame.Bottom = true;
    d.BuildSubDetail(d.QRSubDetail1);

    d.GroupFooterBand1 = CreateBand(TQRBandType::GroupFooter, 41.5);
    d.GroupFooterBand1->Frame = TQRFrame::All();
    // The result and the signatures close the sheet at the foot of its page,
    // so each team match has a page of its own.
    d.GroupFooterBand1->AlignToBottom = true;
    d.BuildGroupFooter(d.GroupFooterBand1);
    // Linking the footer makes it print after the last rubber of each match.
    d.QRSubDetail1->FooterBand = d.GroupFooterBand1;

    d.PageFooterBand1 = CreateBand(TQRBandType::PageFooter, 7.4);
    d.PageFooterBand1->Frame.Top = true;
    d.QRKestroFooter1 = d.PageFooterBand1->Add<TQRKestroFooter>(QRectF(0, 0, width, 7.4));
    d.QRKestroFooter1->SetTournament(&FTournament);

    // The handlers capture this, so the report must outlive any run started on it.
    OnBeforePrint = [this] { QuickRepBeforePrint(); };
    OnNeedData = [this](bool& more) { QuickRepNeedData(more); };
    d.QRSubDetail1->OnNeedData = [this](bool& more) { QRSubDetail1NeedData(more); };
    OnAfterPrint = [this](TQRDestination destination, TQRPrintResult result) {
        QuickRepAfterPrint(destination, result);
    };
    // Used only for the progress figure; 0 without a match list.
    RecordCount = [this] { return FMatchList ? FMatchList->Count() : 0; };
}

TqrTeamMatchDetails::~TqrTeamMatchDetails() = default;

void TqrTeamMatchDetails::Init(TMatchList* matchList) {
    FMatchList = matchList;
}

// Resetting here lets a preview followed by a print start again from the first match.
void TqrTeamMatchDetails::QuickRepBeforePrint() {
    FIndex = 0;
    FMatch = nullptr;
    ReportTitle = TfrmMain::Title();
    TBands& d = *FBands;
    // The page fields are public and can change after construction, so the header and footer are
    // fitted again to the current printable width.
    const double width = PrintableRectMm().width();
    d.QRKestroHeader1->Rect.setWidth(width);
    d.QRKestroFooter1->Rect.setWidth(width);
}

void TqrTeamMatchDetails::QuickRepNeedData(bool& moreData) {
    // Without a list, or past its last match, generation ends and the labels keep their last
    // captions.
    moreData = FMatchList && FIndex < FMatchList->Count();
    if (!moreData)
        return;
    TBands& d = *FBands;
    FMatch = FMatchList->GetMatch(FIndex);
    // This sorts the match's rubbers in place, so the sub-detail, which reads them by index, lists
    // them in play order.
    FMatch->SubMatches().SortPlayOrder();
    const bool reverse = FMatch->ReverseHomeAway();

    const TDraw* draw = FMatch->Draw();
    const TEvent* event = draw ? draw->Event() : nullptr;
    // The event line is blank when the match has no draw or the draw has no event.
    d.lblEvent->Caption = event ? event->Name() : QString();
    d.lblDraw->Caption = DrawText(draw);

    const TDateTime playTime = FMatch->PlayTime();
    d.lblDate->Caption = DateTimeUtils::FormatLongWeekdayDate(playTime) + QLatin1Char(' ') +
                         DateTimeUtils::FormatTime(playTime);

    // The same team names fill the detail header, the column headings and the signature boxes.
    const QString team1 = FMatch->Team1(false, false, true);
    const QString team2 = FMatch->Team2(false, false, true);
    d.lblTeam1->Caption = d.lblTeam1a->Caption = d.lblTeam1b->Caption = team1;
    d.lblTeam2->Caption = d.lblTeam2a->Caption = d.lblTeam2b->Caption = team2;

    // Blank when no court is assigned.
    d.lblCourt->Caption =
        FMatch->Court() ? QStringLiteral("Court ") + FMatch->Court()->GetFullName() : QString();

    // Recomputed for every match from the tournament's sport, overwriting the captions set when
    // the footer was built.
    const TBalanceCaptions& captions = CaptionsFor(FTournament.Sport());
    d.QRLabel8->Caption = captions.Sets;
    d.QRLabel9->Caption = captions.Games;

    // Winner is a side of the model; Team1 and Team2 are the displayed home
    // and away team, which a reversed team match swaps.
    const int winner = FMatch->Winner();
    // A winner other than 1 or 2 leaves the caption blank.
    QString winnerText;
    if (winner == 1)
        winnerText =
            reverse ? FMatch->Team2(false, false, false) : FMatch->Team1(false, false, false);
    else if (winner == 2)
        winnerText =
            reverse ? FMatch->Team1(false, false, false) : FMatch->Team2(false, false, false);
    d.lblWinner->Caption = winnerText;

    // A score not entered yet is taken from the rubbers.
    if (FMatch->GetScores(1, 1) != 0 || FMatch->GetScores(1, 2) != 0)
        d.lblMatchesForAgainst->Caption =
            Pair(FMatch->GetScores(1, 1), FMatch->GetScores(1, 2), reverse);
    else
        d.lblMatchesForAgainst->Caption =
            Pair(FMatch->Team1CalcScore(), FMatch->Team2CalcScore(), reverse);
    // Sets and games go through Pair as well, so they also turn round for a reversed match.
    d.lblSetsForAgainst->Caption = Pair(FMatch->TeamSetsFor(), FMatch->TeamSetsAgainst(), reverse);
    d.lblGamesForAgainst->Caption =
        Pair(FMatch->TeamGamesFor(), FMatch->TeamGamesAgainst(), reverse);

    // Advancing after the labels are filled, and resetting FSubIndex, makes the sub-detail start
    // at the first rubber of this match.
    ++FIndex;
    FSubIndex = 0;
}

QString TqrTeamMatchDetails::PlayerText(const TPlayer* player) const {
    if (!player)
        return {};
    QString text = player->GetFormatName();
    if (FTournament.ShowReportMemberID() && !player->MemberID().isEmpty())
        text += QStringLiteral(" (") + player->MemberID() + QLatin1Char(')');
    if (FTournament.ShowPlayerOrder())
        text.prepend(TSubMatch::PlayerOrderAsString(player));
    return text;
}

void TqrTeamMatchDetails::QRSubDetail1NeedData(bool& moreData) {
    // Before the first match, FMatch is null and no rubber prints.
    moreData = FMatch && FSubIndex < FMatch->SubMatches().Count();
    if (!moreData)
        return;
    TBands& d = *FBands;
    const TSubMatch* s = FMatch->SubMatches().GetSubMatch(FSubIndex);
    const bool reverse = FMatch->ReverseHomeAway();

    d.lblMatchType->Caption = s->GetMatchTypeName();
    d.lblMatchOrder->Caption = s->MatchOrder() != 0 ? QString::number(s->MatchOrder()) : QString();
    d.lblScore->Caption = reverse ? s->ReverseScore() : s->Score();
    d.lblDuration->Caption = DurationText(s->Duration());

    const std::array<TPlayer*, 3> home{s->HomeTeamPlayer1(), s->HomeTeamPlayer2(),
                                       s->HomeTeamPlayer3()};
    const std::array<TPlayer*, 3> away{s->AwayTeamPlayer1(), s->AwayTeamPlayer2(),
                                       s->AwayTeamPlayer3()};
    // In a reversed match the displayed home team is model side 2. Example: reverse is true and
    // Winner() is 2, so homeSide is 2 and the home column is bold.
    const int homeSide = reverse ? 2 : 1;
    const bool homeWon = s->Winner() == homeSide;
    const bool awayWon = s->Winner() == 3 - homeSide;
    for (size_t i = 0; i < 3; ++i) {
        d.lblTeam1Player[i]->Caption = PlayerText(home[i]);
        d.lblTeam2Player[i]->Caption = PlayerText(away[i]);
        // Only the first two lines carry the winner's bold; a third stays regular.
        if (i < 2) {
            d.lblTeam1Player[i]->Font.Bold = homeWon;
            d.lblTeam2Player[i]->Font.Bold = awayWon;
        }
    }

    // Example: 2 players per team give 10.6 mm, which shows the rows at 0.5 and 5.8 mm; 3 players
    // give 15.9 mm. A count of 0 or less still keeps one 5.3 mm line.
    const double height = std::max(1, s->NumPlayersPerTeam()) * PlayerLineMm;
    d.QRSubDetail1->HeightMm = height;
    // The column lines are stretched to the new band height so they meet the next band without a
    // gap.
    for (TQRShape* line : d.QRShapeM)
        line->Rect.setHeight(height);

    d.lblTeamPoints->Caption = Pair(s->TeamPoints1(), s->TeamPoints2(), reverse);

    ++FSubIndex;
}

void TqrTeamMatchDetails::QuickRepAfterPrint(TQRDestination destination, TQRPrintResult result) {
    // Only a job the printer took: a preview, a cancelled dialog or a failed
    // job leaves the forms unprinted, so they are still offered next time.
    if (destination != TQRDestination::Printer || result != TQRPrintResult::Printed)
        return;
    // Set on every accepted printer run, even when there is no match list to mark.
    FIsPrinted = true;
    if (!FMatchList)
        return;
    // A match listed twice is collected once, so it is flagged and saved only once.
    TMatchList unprinted;
    for (int i = 0; i < FMatchList->Count(); ++i) {
        TMatch* m = FMatchList->GetMatch(i);
        if (m && !m->MatchFormPrinted() && !unprinted.Contains(m))
            unprinted.Add(m);
    }
    if (unprinted.IsEmpty())
        return;
    // One operator action, so the sender sends the flags together.
    TSaveAction action(&FTournament);
    // The action object lives until the function returns, so every save happens while it exists.
    for (int i = 0; i < unprinted.Count(); ++i) {
        TMatch* m = unprinted.GetMatch(i);
        m->SetMatchFormPrinted(true);
        m->Save();
    }
}

void TqrTeamMatchDetails::TBands::BuildDetail(TQRBand* b) {
    lblEvent = b->AddLabel(1.1, 1.1, 182.3, 9.0, {}, Bold(20), Qt::AlignHCenter);
    lblDraw = b->AddLabel(1.1, 10.6, 182.3, 9.0, {}, Bold(20), Qt::AlignHCenter);
    lblTeam1 = b->AddLabel(1.1, 20.1, 90.2, 6.4, {}, Bold(14), Qt::AlignHCenter);
    b->AddLabel(92.1, 20.1, 2.4, 6.4, QStringLiteral("-"), Bold(14));
    lblTeam2 = b->AddLabel(95.3, 20.1, 88.1, 6.4, {}, Bold(14), Qt::AlignHCenter);
    lblDate = b->AddLabel(1.1, 28.0, 93.4, 7.7, {}, Bold(12));
    lblCourt = b->AddLabel(98.4, 28.0, 84.9, 7.7, {}, Bold(12), Qt::AlignRight);

    // The rule at 36.8 mm separates the match heading from the column headings.
    b->AddShape(TKind::HorLine, QRectF(0, 36.8, 184.4, 0));
    // These x positions match the sub-detail's column lines at 21.2 mm (close to its 22.2), 119.6
    // and 169.3 mm, so the columns carry on down the sheet.
    for (double x : {21.2, 119.6, 169.3})
        b->AddShape(TKind::VertLine, QRectF(x, 38.4, 0, 10.3));

    const double h10 = LineHeight(10);
    b->AddLabel(1.1, 39.4, 20.3, h10, QStringLiteral("Order"), Bold(10));
    // Right-aligned short of the column line at 21.2, which a full 20.3 wide
    // box would put through the word's last letter.
    b->AddLabel(1.1, 43.6, 19.4, h10, QStringLiteral("Event"), Bold(10), Qt::AlignRight);
    // The team headings span the same columns as the player labels below them, starting at 23.8
    // and 72.5 mm.
    lblTeam1a = b->AddLabel(23.8, 43.1, 46.3, 5.3, {}, Bold(12), Qt::AlignHCenter);
    lblTeam2a = b->AddLabel(72.5, 43.1, 46.3, 5.3, {}, Bold(12), Qt::AlignHCenter);
    b->AddLabel(122.8, 43.6, 33.0, h10, QStringLiteral("Score"), Bold(10));
    b->AddLabel(169.3, 44.0, 14.0, h10, QStringLiteral("Points"), Bold(10), Qt::AlignHCenter);
}

void TqrTeamMatchDetails::TBands::BuildSubDetail(TQRSubDetail* b) {
    const TReportFont font = TReportFont::Of(8);
    const double h = LineHeight(8);
    lblMatchOrder = b->AddLabel(1.1, 0.5, 6.6, h, {}, font, Qt::AlignHCenter);
    lblMatchType = b->AddLabel(10.1, 0.5, 10.8, h, {}, font, Qt::AlignHCenter);
    // Rows are one player line (5.3 mm) apart; a row outside the band's current height does not
    // show.
    const double rows[] = {0.5, 5.8, 11.1};
    for (size_t i = 0; i < 3; ++i) {
        lblTeam1Player[i] = b->AddLabel(23.8, rows[i], 46.3, h, {}, font);
        lblTeam2Player[i] = b->AddLabel(73.0, rows[i], 46.8, h, {}, font);
        // Long player names shrink to 6 points before they are cut.
        lblTeam1Player[i]->SmallestPoints = lblTeam2Player[i]->SmallestPoints = 6;
    }
    lblScore = b->AddLabel(122.8, 0.5, 39.4, h, {}, font);
    lblScore->SmallestPoints = 6;
    // Ends half a millimetre before the points column's line: from 160.9
    // onwards, "(1:15)" would already touch it and "(10:00)" be cut off.
    lblDuration = b->AddLabel(158.8, 0.5, 10.0, h, {}, font, Qt::AlignRight);
    lblTeamPoints = b->AddLabel(171.5, 0.5, 11.9, h, {}, font, Qt::AlignHCenter);

    // 69.85 mm splits the two teams' players and lines up with the divider of the signature box in
    // the footer.
    const double xs[] = {7.4, 22.2, 69.85, 119.6, 169.3};
    for (size_t i = 0; i < 5; ++i)
        QRShapeM[i] = b->AddShape(TKind::VertLine, QRectF(xs[i], 0, 0, PlayerLineMm));
    QRShapeM[1]->PenMm = 0; // the hairline between type and players
}

// Also sets SmallestPoints on labels of the detail band, so it has to run after BuildDetail, or
// those pointers are still null.
void TqrTeamMatchDetails::TBands::BuildGroupFooter(TQRBand* b) {
    const TReportFont font = Bold(12);
    const double h = LineHeight(12);
    // A width of 0 sizes the label to its text.
    b->AddLabel(1.1, 2.1, 0, h, QStringLiteral("Winner:"), font);
    lblWinner = b->AddLabel(29.6, 2.1, 46.8, h, {}, font);

    // Captions end at 160.9, their values start a millimetre to the right.
    b->AddLabel(160.9, 1.1, 0, h, QStringLiteral("Match Score:"), font, Qt::AlignRight);
    lblMatchesForAgainst = b->AddLabel(161.9, 1.1, 0, h, {}, font);
    // The caption given here is the one used for sports that CaptionsFor does not list, because
    // QuickRepNeedData overwrites it for each match.
    QRLabel8 = b->AddLabel(160.9, 8.5, 0, h, QStringLiteral("Game Score:"), font, Qt::AlignRight);
    lblSetsForAgainst = b->AddLabel(161.9, 8.5, 0, h, {}, font);
    QRLabel9 = b->AddLabel(160.9, 15.9, 0, h, QStringLiteral("Point Score:"), font, Qt::AlignRight);
    lblGamesForAgainst = b->AddLabel(161.9, 15.9, 0, h, {}, font);

    b->AddLabel(60.3, 9.5, 0, h, QStringLiteral("Signatures"), font);
    // The box runs from 22.2 to 120.9 mm. The line at 69.85 splits it into one half per team, with
    // the team names above the rule at 23.3.
    b->AddShape(TKind::Rectangle, QRectF(22.2, 16.9, 98.7, 18.3));
    b->AddShape(TKind::VertLine, QRectF(69.85, 16.9, 0, 18.3));
    const double h10 = LineHeight(10);
    lblTeam1b = b->AddLabel(23.3, 19.1, 46.8, h10, {}, Bold(10), Qt::AlignHCenter);
    lblTeam2b = b->AddLabel(72.4, 19.1, 47.4, h10, {}, Bold(10), Qt::AlignHCenter);
    b->AddShape(TKind::HorLine, QRectF(22.2, 23.3, 98.7, 0));
    // Names from the planner can be longer than their boxes: they shrink
    // rather than lose their ends.
    for (TQRLabel* l : {lblEvent, lblDraw, lblTeam1, lblTeam2, lblDate, lblCourt, lblTeam1a,
                        lblTeam2a, lblTeam1b, lblTeam2b, lblWinner})
        l->SmallestPoints = 7;

    // The referee and MC boxes are stacked: the first ends at 32.8 mm, where the second begins,
    // and the second ends at 40.2 mm, inside the 41.5 mm band.
    b->AddShape(TKind::Rectangle, QRectF(140.8, 25.4, 43.7, 7.4));
    b->AddLabel(141.8, 26.5, 0, h, QStringLiteral("Ref:"), font);
    b->AddShape(TKind::Rectangle, QRectF(140.8, 32.8, 43.7, 7.4));
    b->AddLabel(141.8, 33.9, 0, h, QStringLiteral("MC"), font);
}
