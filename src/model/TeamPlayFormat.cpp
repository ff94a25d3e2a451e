/*
 * Builds, for one numeric team play format, the home and away player labels, the per-match labels
 * and four parallel lists of the players of each line on the form. Init must run first: it resets
 * every list, sets the counts and labels for the format and calls AddPlayers once per line, which
 * reads the rubbers of the match stored just before. MatchLabels and PlayerLabels only read the
 * label lists afterwards, giving "-" for any index they do not cover.
 */
#include "model/TeamPlayFormat.h"

#include "model/Match.h"
#include "model/SubMatch.h"

#include <initializer_list>

namespace {

QStringList Labels(std::initializer_list<const char16_t*> labels) {
    QStringList r;
    for (const char16_t* label : labels)
        r.append(QString::fromUtf16(label));
    return r;
}

// Out-of-range indexes, negative or past the end, give "-"; for example index 5 on a three-label
// list gives "-".
QString LabelAt(const QStringList& list, int index) {
    return index >= 0 && index < list.size() ? list.at(index) : QStringLiteral("-");
}

} // namespace

// FMatch is set before the switch because AddPlayers reads it; a format not handled below keeps
// both counts at zero and every list empty, though FPlayFormat still records it.
void TTeamPlayFormat::Init(int playFormat, TMatch* match) {
    FMatch = match;
    FPlayFormat = playFormat;
    FTeamLabelsHome.clear();
    FTeamLabelsAway.clear();
    FMatchLabelsHome.clear();
    FMatchLabelsAway.clear();
    FPlayers1.clear();
    FPlayers2.clear();
    FPlayers3.clear();
    FPlayers4.clear();
    FNumPlayers = 0;
    FNumMatches = 0;
    // Appends a line with no players to all four lists together, so the lists keep equal lengths;
    // formats 2 and 3 use it to reach four lines, one per counted player.
    auto addEmptyLine = [this] {
        FPlayers1.append(nullptr);
        FPlayers2.append(nullptr);
        FPlayers3.append(nullptr);
        FPlayers4.append(nullptr);
    };
    switch (playFormat) {
    case 1:
        FNumPlayers = 3;
        FNumMatches = 5;
        FTeamLabelsHome = Labels({u"A", u"B", u"C"});
        FTeamLabelsAway = Labels({u"X", u"Y", u"Z"});
        FMatchLabelsHome = Labels({u"A", u"B", u"C", u"A", u"B"});
        FMatchLabelsAway = Labels({u"X", u"Y", u"Z", u"Y", u"X"});
        AddPlayers(1, 1);
        AddPlayers(2, 2);
        AddPlayers(3, 3);
        break;
    case 2:
        FNumPlayers = 4;
        FNumMatches = 5;
        FTeamLabelsHome = Labels({u"A1", u"A2", u"A3", u"A4"});
        FTeamLabelsAway = Labels({u"B1", u"B2", u"B3", u"B4"});
        FMatchLabelsHome = Labels({u"A1", u"A2", u"A3", u"A1", u"A2"});
        FMatchLabelsAway = Labels({u"B2", u"B1", u"B3", u"B1", u"B2"});
        AddPlayers(1, 2);
        AddPlayers(2, 1);
        AddPlayers(3, 3);
        addEmptyLine();
        break;
    case 3:
        FNumPlayers = 4;
        FNumMatches = 5;
        FTeamLabelsHome = Labels({u"A", u"B", u"DA"});
        FTeamLabelsAway = Labels({u"X", u"Y", u"DX"});
        FMatchLabelsHome = Labels({u"A", u"B", u"DA", u"A", u"B"});
        FMatchLabelsAway = Labels({u"X", u"Y", u"DX", u"Y", u"X"});
        AddPlayers(1, 1);
        AddPlayers(2, 2);
        AddPlayers(3, 3);
        addEmptyLine();
        break;
    case 4:
        FNumPlayers = 3;
        FNumMatches = 5;
        FTeamLabelsHome = Labels({u"A", u"B", u"DA"});
        FTeamLabelsAway = Labels({u"X", u"Y", u"DX"});
        FMatchLabelsHome = Labels({u"A", u"B", u"DA", u"BA", u"C"});
        FMatchLabelsAway = Labels({u"X", u"Y", u"DX", u"Z", u"YX"});
        break;
    case 5:
        FNumPlayers = 5;
        FNumMatches = 7;
        FTeamLabelsHome = Labels({u"A", u"B", u"C", u"-", u"-", u"-", u"-"});
        FTeamLabelsAway = Labels({u"X", u"Y", u"Z"});
        FMatchLabelsHome = Labels({u"A", u"B", u"C", u"DA", u"A", u"C", u"B"});
        FMatchLabelsAway = Labels({u"Y", u"X", u"Z", u"DX", u"X", u"Y", u"Z"});
        AddPlayers(1, 1);
        AddPlayers(2, 2);
        AddPlayers(3, 3);
        break;
    case 6:
        FNumPlayers = 3;
        FNumMatches = 9;
        FTeamLabelsHome = Labels({u"A", u"B", u"C"});
        FTeamLabelsAway = Labels({u"X", u"Y", u"Z"});
        FMatchLabelsHome = Labels({u"A", u"B", u"C", u"B", u"A", u"C", u"B", u"C", u"A"});
        FMatchLabelsAway = Labels({u"X", u"Y", u"Z", u"X", u"Z", u"Y", u"Z", u"X", u"Y"});
        AddPlayers(1, 1);
        AddPlayers(2, 2);
        AddPlayers(3, 3);
        break;
    default:
        break;
    }
}

// Rubber numbers are one-based and are turned into zero-based item indexes; when ReverseHomeAway
// is set the home line reads side 2 of the rubber and the away line side 1. Second players are
// read only from doubles rubbers, so a singles rubber leaves a null in Players2 or Players4;
// without a match all four entries are null.
void TTeamPlayFormat::AddPlayers(int homeRubber, int awayRubber) {
    const TSubMatch* home = FMatch ? FMatch->SubMatches().Items(homeRubber - 1) : nullptr;
    const TSubMatch* away = FMatch ? FMatch->SubMatches().Items(awayRubber - 1) : nullptr;
    const bool reversed = FMatch && FMatch->ReverseHomeAway();
    const int homeSide = reversed ? 2 : 1;
    const int awaySide = reversed ? 1 : 2;
    FPlayers1.append(home ? home->Player(homeSide, 1) : nullptr);
    FPlayers2.append(home && home->IsDoubles() ? home->Player(homeSide, 2) : nullptr);
    FPlayers3.append(away ? away->Player(awaySide, 1) : nullptr);
    FPlayers4.append(away && away->IsDoubles() ? away->Player(awaySide, 2) : nullptr);
}

// matchNr is zero-based here, unlike PlayerLabels, so callers must not pass the same number to
// both.
void TTeamPlayFormat::MatchLabels(int matchNr, QString& m1, QString& m2) const {
    m1 = LabelAt(FMatchLabelsHome, matchNr);
    m2 = LabelAt(FMatchLabelsAway, matchNr);
}

void TTeamPlayFormat::PlayerLabels(int lineNr, QString& p1, QString& p2) const {
    p1 = LabelAt(FTeamLabelsHome, lineNr - 1);
    p2 = LabelAt(FTeamLabelsAway, lineNr - 1);
}
