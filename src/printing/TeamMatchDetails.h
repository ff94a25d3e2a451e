#pragma once

#include "printing/QuickRep.h"

class TMatch;
class TMatchList;
class TPlayer;
class TTournament;

// For each team match of a list: event, draw, teams, date and court, a line
// per rubber, and the result with signature, referee and match control boxes.
// A job the printer accepted and finished (not a preview, a cancelled dialog
// or a failed job) marks every listed team match's form printed and saves it.
class TqrTeamMatchDetails : public TQuickRep {
public:
    explicit TqrTeamMatchDetails(TTournament& tournament);
    ~TqrTeamMatchDetails() override;
    void Init(TMatchList* matchList); // not owned; kept for the runs
    // A job of this report has gone to the printer; stays set.
    bool IsPrinted() const { return FIsPrinted; }

private:
    struct TBands; // the bands and the elements the events fill
    void QuickRepBeforePrint();
    void QuickRepNeedData(bool& moreData);
    void QRSubDetail1NeedData(bool& moreData);
    void QuickRepAfterPrint(TQRDestination destination, TQRPrintResult result);
    QString PlayerText(const TPlayer* player) const;

    std::unique_ptr<TBands> FBands;
    TTournament& FTournament;
    TMatchList* FMatchList = nullptr;
    TMatch* FMatch = nullptr;
    int FIndex = 0;
    int FSubIndex = 0;
    bool FIsPrinted = false;
};
