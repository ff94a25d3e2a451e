/*
 * Lets an operator choose which team members play each rubber of a team match. Rows come from a
 * sorted copy of the team's members and columns from 2 onward are the match's rubbers. A
 * three-slot array per rubber (SubMatchPlayer) holds the choice: SetMatch sizes and empties it,
 * SetTeam fills it from the rubbers for the team's side, clicks edit only it, and Save alone
 * writes it back. UpdateCellInformation and CellChecked read the array through Plays, so the
 * display always follows the unsaved choice.
 */
#include "editing/TeamCompositionGrid.h"

#include "model/Draw.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Fills the rubber cells whose gender rule bars the row's player; SilverColour frames the player
// cells.
const QColor BarredColour(0xE4, 0xE4, 0xE4);
const QColor SilverColour(0xC0, 0xC0, 0xC0);
constexpr int NumberWidth = 20;
constexpr int NameWidth = 100;
constexpr int RubberWidth = 32;
// Minimum row height; RowHeightFor raises it for names that wrap further.
constexpr int LineHeight = 32;

// Translations are looked up under the class name as context.
QString Tr(const char* text) {
    return QCoreApplication::translate("TTeamCompositionGrid", text);
}

} // namespace

TTeamCompositionGrid::TTeamCompositionGrid(QWidget* parent) : TCustomKestroGrid(parent) {}

TTeamCompositionGrid::~TTeamCompositionGrid() = default;

void TTeamCompositionGrid::SetTournament(TTournament* value) {
    FTournament = value;
    Rebuild();
}

void TTeamCompositionGrid::SetMatch(TMatch* value) {
    // Cleared before resizing so every slot starts as nullptr, even when the new match has as many
    // rubbers as the old one; without a match the vector stays empty, and Slot and ColumnSubMatch
    // then return nullptr.
    SubMatchPlayer.clear();
    FMatch = value;
    if (FMatch)
        SubMatchPlayer.resize(size_t(FMatch->SubMatches().Count()), {nullptr, nullptr, nullptr});
    Rebuild();
}

void TTeamCompositionGrid::SetTeam(TPlayer* value) {
    FTeam = value;
    TeamPlayerList.Clear();
    if (FTeam) {
        // A copy, so the team's own membership order is left as it is.
        TTeamPlayerList sorted;
        for (TTeamPlayer* tp : FTeam->TeamPlayers())
            sorted.Add(tp);
        // The event only steers the sort order; it is null when the match or its draw is missing.
        const TEvent* event = FMatch && FMatch->Draw() ? FMatch->Draw()->Event() : nullptr;
        sorted.SortGenderPlayerOrder(event);
        // A withdrawn member keeps a row only while rubbers still hold him.
        for (TTeamPlayer* tp : sorted) {
            // Only members that have a player and are players get a row.
            if (tp->Player() && tp->IsPlayer() &&
                (!tp->WithDrawn() || tp->Player()->SubMatches().Count() > 0))
                TeamPlayerList.Add(tp);
        }
        const int side = Side();
        // On side 0 the slots are not loaded here.
        if (FMatch && side != 0) {
            for (size_t i = 0; i < SubMatchPlayer.size(); ++i) {
                const TSubMatch* s = FMatch->SubMatches().Items(int(i));
                for (int slot = 1; slot <= 3; ++slot)
                    SubMatchPlayer[i][size_t(slot - 1)] = s ? s->Player(side, slot) : nullptr;
            }
        }
    }
    Rebuild();
}

void TTeamCompositionGrid::SetMatchImageIndex(int value) {
    FMatchImageIndex = value;
    viewport()->update();
}

int TTeamCompositionGrid::Side() const {
    if (!FMatch || !FTeam)
        return 0;
    // Compared by pointer against the team match's two teams.
    if (FTeam == FMatch->Player1())
        return 1;
    if (FTeam == FMatch->Player3())
        return 2;
    return 0;
}

TPlayer* TTeamCompositionGrid::RowPlayer(int row) const {
    // Row r maps to list index r - 1, so row 1 shows the first sorted member.
    const TTeamPlayer* tp = TeamPlayerList.Items(row - 1);
    return tp ? tp->Player() : nullptr;
}

TSubMatch* TTeamCompositionGrid::ColumnSubMatch(int col) const {
    // Columns 0 and 1 hold the number and the name; the bound is the slot vector's size, so
    // columns and slots always agree.
    if (!FMatch || col < 2 || size_t(col - 2) >= SubMatchPlayer.size())
        return nullptr;
    return FMatch->SubMatches().Items(col - 2);
}

TPlayer* TTeamCompositionGrid::Slot(int subMatchIndex, int slot) const {
    if (subMatchIndex < 0 || size_t(subMatchIndex) >= SubMatchPlayer.size() || slot < 1 || slot > 3)
        return nullptr;
    return SubMatchPlayer[size_t(subMatchIndex)][size_t(slot - 1)];
}

bool TTeamCompositionGrid::Plays(int subMatchIndex, const TPlayer* player) const {
    if (!player)
        return false;
    for (int slot = 1; slot <= 3; ++slot) {
        if (Slot(subMatchIndex, slot) == player)
            return true;
    }
    return false;
}

void TTeamCompositionGrid::Rebuild() {
    if (!FTournament)
        return;
    // Example: a match of 5 rubbers and a team with 8 rows gives 9 rows (one header) and 7
    // columns; with no team there is only the header row.
    const int rubbers = FMatch ? int(SubMatchPlayer.size()) : 0;
    const int rows = FMatch && FTeam ? PlayerCount() + 1 : 1;
    const int columns = FMatch ? rubbers + 2 : 2;
    BeginUpdate();
    SetRows(rows);
    SetColumns(columns);
    if (FMatch) {
        for (int c = 0; c < columns; ++c)
            SetColWidths(c, c == 0 ? NumberWidth : c == 1 ? NameWidth : RubberWidth);
        for (int r = 0; r < rows; ++r) {
            SetRowHeights(r, RowHeightFor(RowPlayer(r)));
            for (int c = 0; c < columns; ++c) {
                TKestroGridCell* cell = Cells(c, r);
                // One item per cell for UpdateCellInformation to fill; without a match no items
                // are added, and that method then skips every cell.
                cell->Items().Add();
                cell->FrameRight = true;
                cell->FrameBottom = true;
            }
        }
        SetLeftCol(1);
    }
    EndUpdate();
    updateGeometry();
    viewport()->update();
}

// A name that wraps to more lines than the usual height holds makes its row
// taller, so every name can be read whole.
int TTeamCompositionGrid::RowHeightFor(const TPlayer* player) const {
    if (!player)
        return LineHeight;
    QFont f = font();
    // Measured at a default cell item's font size, the size the name is drawn in.
    f.setPointSize(TKestroGridCellItem().FontSize);
    // The 10000 height keeps the wrapped text from being clipped. Example: a name that wraps to
    // three 14-pixel lines needs 42 + 6 = 48, which beats 32.
    const QRect text = QFontMetrics(f).boundingRect(QRect(0, 0, NameWidth - 2, 10000),
                                                    Qt::TextWordWrap, player->GetFormatName());
    return std::max(LineHeight, text.height() + 6);
}

QSize TTeamCompositionGrid::sizeHint() const {
    // Border and frame are counted on both sides of each axis.
    const int edge = 2 * (BorderWidth() + frameWidth());
    return {TotalColWidth() + edge, TotalRowHeight() + edge};
}

void TTeamCompositionGrid::UpdateCellInformation(TKestroGridCell* cell) {
    if (!cell || cell->Items().Count() == 0)
        return;
    TKestroGridCellItem* item = cell->Items().Items(0);
    const int c = cell->Col();
    const int r = cell->Row();
    TPlayer* player = FTeam ? RowPlayer(r) : nullptr;
    if (c == 0 && r >= 1 && FTeam) {
        item->Text = QString::number(r);
        item->HorizontalAlignment = THorizontalAlignment::haCenter;
        item->VerticalAlignment = TVerticalAlignment::vaCenter;
    } else if (c == 1 && player) {
        item->Text = player->GetFormatName();
        item->HorizontalAlignment = THorizontalAlignment::haLeft;
        item->VerticalAlignment = TVerticalAlignment::vaCenter;
    } else if (r == 0 && c >= 2) {
        if (const TSubMatch* s = ColumnSubMatch(c)) {
            item->Text = s->GetMatchTypeName();
            item->FontBold = true;
            item->HorizontalAlignment = THorizontalAlignment::haCenter;
            item->VerticalAlignment = TVerticalAlignment::vaCenter;
        }
    } else if (c >= 2 && player) {
        const TSubMatch* s = ColumnSubMatch(c);
        // Colour and image are reset on every call, because a click may have taken out a player
        // whose cell showed the mark before.
        cell->Color = Qt::white;
        item->ImageIndex = -1;
        if (Plays(c - 2, player)) {
            item->ImageIndex = FMatchImageIndex;
            item->HorizontalAlignment = THorizontalAlignment::haCenter;
            item->VerticalAlignment = TVerticalAlignment::vaCenter;
        }
        // A barred cell turns grey even when the player sits in the slot, and it keeps the mark.
        if (s && !s->IsGenderAllowed(player->Gender()))
            cell->Color = BarredColour;
    }
}

void TTeamCompositionGrid::DrawCell(QPainter& canvas, const QRect& rect, int col, int row) {
    // The base class draws the cell first, then the frames are drawn again over it in silver.
    TCustomKestroGrid::DrawCell(canvas, rect, col, row);
    // The player's cells get a stronger grid than the headers.
    if (col > 0 && row > 0) {
        if (const TKestroGridCell* cell = Cells(col, row))
            DrawFrames(canvas, rect, *cell, SilverColour);
    }
}

void TTeamCompositionGrid::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first; ItemAt may find no cell, and ClickCell ignores that.
    TCustomKestroGrid::mousePressEvent(event);
    const QPoint pt = event->position().toPoint();
    ClickCell(ItemAt(pt.x(), pt.y()));
}

void TTeamCompositionGrid::ToggleCell(TKestroGridCell* cell) {
    // Shares the mouse path, so the same rules apply.
    ClickCell(cell);
}

void TTeamCompositionGrid::ClickCell(TKestroGridCell* cell) {
    if (!cell || !FTournament || !FMatch || !FTeam)
        return;
    const TSubMatch* s = ColumnSubMatch(cell->Col());
    TPlayer* player = RowPlayer(cell->Row());
    // A decided rubber, a barred gender or a team on neither side leaves the slots untouched.
    if (!s || !player || s->Winner() != 0 || !s->IsGenderAllowed(player->Gender()) || Side() == 0)
        return;
    auto& chosen = SubMatchPlayer[size_t(cell->Col() - 2)];
    // Only the first n slots are looked at, n taken from the rubber's type.
    const size_t n = s->IsTriples() ? 3 : s->IsDoubles() ? 2 : 1;
    // A second click on a chosen player empties that player's slot.
    for (size_t i = 0; i < n; ++i) {
        if (chosen[i] == player) {
            chosen[i] = nullptr;
            viewport()->update();
            return;
        }
    }
    // Singles replaces whoever was chosen. Otherwise the first empty slot is taken, and a full set
    // ignores the click: doubles holding A and B stay A and B when C is clicked.
    if (n == 1) {
        chosen[0] = player;
    } else {
        for (size_t i = 0; i < n; ++i) {
            if (!chosen[i]) {
                chosen[i] = player;
                break;
            }
        }
    }
    viewport()->update();
}

void TTeamCompositionGrid::Save() {
    if (!FTeam || !FMatch)
        return;
    const int side = Side();
    // Every rubber is saved, changed or not; on side 0 only Save is called.
    for (size_t i = 0; i < SubMatchPlayer.size(); ++i) {
        TSubMatch* s = FMatch->SubMatches().Items(int(i));
        if (!s)
            continue;
        const auto& chosen = SubMatchPlayer[i];
        // All three slots in one player update: setting them one by one
        // re-orders the partners after each, and a swapped partner could
        // then overwrite the player just placed.
        if (side == 1)
            s->SetTeam1Players(chosen[0], chosen[1], chosen[2]);
        else if (side == 2)
            s->SetTeam2Players(chosen[0], chosen[1], chosen[2]);
        s->Save();
    }
}

QString TTeamCompositionGrid::CellDescription(int col, int row) {
    const TSubMatch* s = ColumnSubMatch(col);
    const TPlayer* player = RowPlayer(row);
    if (!s || !player || row < 1)
        return QString();
    QString d = Tr("%1 in %2").arg(player->GetFormatName(), s->GetMatchTypeName());
    // A barred gender is reported before a decided rubber.
    if (!s->IsGenderAllowed(player->Gender()))
        d += Tr(", not allowed for this rubber");
    else if (s->Winner() != 0)
        d += Tr(", rubber decided");
    return d;
}

int TTeamCompositionGrid::CellChecked(int col, int row) {
    // -1 for cells that are not a player's rubber cell, then 1 when the player holds a slot and 0
    // when not.
    if (!ColumnSubMatch(col) || row < 1 || !RowPlayer(row))
        return -1;
    return Plays(col - 2, RowPlayer(row)) ? 1 : 0;
}
