#pragma once

#include "printing/QuickRep.h"

class TMatch;
class TMatchList;
class TTournament;

// The score sheet of one table-tennis team match, drawn on one page.
class TQRMatchFormTT : public TQRElement {
public:
    TQRMatchFormTT();
    TMatch* Match = nullptr;
    QString HeaderLogo; // the program's folder + "scoresheetheader.jpg"
    QString FooterLogo; // the program's folder + "scoresheetfooter.jpg"
    void Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) override;
};

// One table-tennis match form per team match of a list, a page each.
class TqrMatchFormTableTennis : public TQuickRep {
public:
    explicit TqrMatchFormTableTennis(TTournament& tournament);
    void Init(TMatchList* matchList); // not owned; kept for the runs
    bool ShowHeader = false;
    TQRMatchFormTT* QRMatchFormTT1() const { return FForm; }

private:
    TTournament& FTournament;
    TMatchList* FMatchList = nullptr;
    int FIndex = 0;
    TQRMatchFormTT* FForm = nullptr;
};
