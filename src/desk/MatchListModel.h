#pragma once

#include "desk/KestroListview.h"

class TCountry;
class TMatch;
class TMatchList;

// What the match lists show, cell by cell, shared by the row painter and
// the model's texts (which assistive tools read).
namespace MatchCells {

// Column tags.
enum TTag {
    tagDraw = 2,
    tagNumber = 3,
    tagHome = 4,
    tagAway = 5,
    tagTime = 6,
    tagCourt = 7,
    tagLocation = 8,
    tagRound = 9,
    tagScore = 10,
    tagMatchIcon = 101,
    tagNote = 102,
    tagFormPrinted = 103,
    tagComposition = 104,
};

// The texts of a cell; `storedScore` for the finished list, which shows
// the stored team score rather than the one counted from the rubbers.
QString Text(const TMatch* match, int tag, bool storedScore);
// The displayed home (away) side won.
bool HomeWon(const TMatch* match);
bool AwayWon(const TMatch* match);
// The country of the displayed side's first player, or nullptr.
TCountry* HomeCountry(const TMatch* match);
TCountry* AwayCountry(const TMatch* match);
// The stored team score differs from the one counted from the rubbers.
bool StoredScoreDiffers(const TMatch* match);
// 0 none, 1 a thin grey line (same day, other time), 3 a thick black line
// (another day) between a row and the row before it.
int SeparatorKind(const TMatch* previous, const TMatch* match);

} // namespace MatchCells

// One of the three match lists as owner data: row i is match i of the
// tournament's filtered list, read when it is shown.
class TMatchListModel : public TKestroListModel {
    Q_OBJECT
public:
    static constexpr int MatchRole = Qt::UserRole + 1;
    static constexpr int TagRole = Qt::UserRole + 2;

    using TKestroListModel::TKestroListModel;

    TMatchList* Source() const { return FSource; }
    void SetSource(TMatchList* source) { FSource = source; }
    // The finished list shows the stored score (see MatchCells::Text).
    bool StoredScore() const { return FStoredScore; }
    void SetStoredScore(bool value) { FStoredScore = value; }

    // The match of a row; nullptr beyond the source (a count not yet refreshed).
    TMatch* MatchAt(int row) const;
    // The match shown in the row before, for the separator line.
    TMatch* PreviousMatch(int row) const { return row >= 1 ? MatchAt(row - 1) : nullptr; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The icon columns have no caption: their headers' tips say what the
    // icons mean.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    static QString IconColumnTip(int tag);

private:
    TMatchList* FSource = nullptr;
    bool FStoredScore = false;
};
