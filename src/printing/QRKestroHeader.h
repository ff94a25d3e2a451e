#pragma once

#include "core/DateTime.h"
#include "printing/QuickRep.h"

class TTournament;

// "12 - 14 Mar 2027", "28 Feb - 02 Mar 2027", "30 Dec 2026 - 02 Jan 2027" or
// one date when first and last are the same day.
QString DateRangeText(TDateTime first, TDateTime last);

// The tournament's identity at the top of a report page: name (shrinking to
// fit), report title, dates, city and country, website, and the logo at the
// right over a heavy rule.
class TQRKestroHeader : public TQRElement {
public:
    explicit TQRKestroHeader(TTournament* tournament = nullptr) : FTournament(tournament) {}
    void SetTournament(TTournament* tournament) { FTournament = tournament; }
    // The name's font (drawn from 16 points down) and the title's (drawn
    // italic at 10 points); family and weight come from these.
    TReportFont Font1 = TReportFont::Of(20, true);
    TReportFont Font2 = TReportFont::Of(12, true);
    static int HeaderHeightPixels() { return 76; }               // at 96 dots per inch
    static double HeaderHeight() { return 76 / 96.0 * 25.4; }   // mm
    void Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) override;

private:
    TTournament* FTournament;
};

// The page footer: a rule, club and website, page number with the print date
// and time, and the application's title.
class TQRKestroFooter : public TQRElement {
public:
    explicit TQRKestroFooter(TTournament* tournament = nullptr) : FTournament(tournament) {}
    void SetTournament(TTournament* tournament) { FTournament = tournament; }
    int FooterType = 0;
    void Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) override;

private:
    TTournament* FTournament;
};
