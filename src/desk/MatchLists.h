#pragma once

#include <QPoint>
#include <QWidget>

#include <array>

class QAction;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class TKestroListview;
class TMatch;
class TMatchList;
class TMatchListModel;
class TMatchRowPainter;
class TTournament;
struct TKestroListColumn;
struct TMatchListContext;

// The lower part of the main window: the three match lists ("Scheduled",
// "Not Scheduled", "Finished") on pages without tabs, the splitter, the
// panel of the selected match's rubbers, and the tab set that switches
// the pages. Rows are the tournament's filtered lists, read in place.
class TMatchLists : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = 3;

    TMatchLists(TMatchListContext* context, QWidget* parent = nullptr);

    TKestroListview* List(int page) const { return FLists.at(size_t(page)); }
    TMatchListModel* Model(int page) const { return FModels.at(size_t(page)); }
    QStackedWidget* pgMatches() const { return FPages; }
    QTabBar* TabSet1() const { return FTabs; }
    QSplitter* Splitter() const { return FSplitter; }
    // The panel that holds the player match list.
    QWidget* PlayerMatchPanel() const { return FPlayerPanel; }

    // Page 1 is "Not Scheduled", page 2 "Finished", any other "Scheduled".
    int ActivePage() const;
    TKestroListview* ActiveList() const;
    TMatchListModel* ActiveModel() const;
    // Switches the tab (and with it the page), as a click on the tab does.
    void SetTab(int tab);
    // The active list's selected match, or nullptr.
    TMatch* SelectedMatch() const;
    // The page showing `list` (a tournament list or its filtered twin), or -1.
    int PageOf(const TTournament& tournament, const TMatchList* list) const;

    // The column set of the three lists, the court column captioned with
    // the capitalised singular court word.
    void SetupMatchColumns(const QString& courtWord);
    static QList<TKestroListColumn> MatchColumns(const QString& courtWord);

    void SetTournament(TTournament* tournament);
    // Row count of the list fed by `list` (one of the three tournament
    // lists); other lists change nothing. The list's content may have
    // changed under its rows: the selected team match stays selected
    // wherever it now stands, and when it has left the list the selection
    // is cleared (and, in the active list, ShowPlayerMatches raised).
    // The list does not scroll.
    void UpdateMatchListCount(TMatchList* list);
    // Around a reload of the tournament: the lists let go of every row and
    // take the new counts afterwards, each keeping its scroll position and
    // its selected team match (by ID) where that is still in it.
    void BeginReset();
    void EndReset();
    // Empties the three lists.
    void Clear();

    // Searches the active list for a team name; direction -1 backwards from
    // the row before the selection, 0 from the top, 1 forward after it.
    // Returns the row found, or -1.
    int FindMatch(int direction, const QString& text);
    // The last search had text and no row of the active list matched it.
    bool SearchMissed() const { return FSearchMissed; }
    QString MatchSearchText() const;

    // "Match Form", a separator and "Swap Home Away"; opened on a
    // right-click (or the menu key) in a list with a selected row.
    QMenu* PopupTeamMatch() const { return FPopup; }
    QAction* dxBarBtnMatchForm() const { return FMatchForm; }
    QAction* dxBarBtnMatchSwapHomeAway() const { return FSwapHomeAway; }

signals:
    // The active list's selection or page changed.
    void ShowPlayerMatches();
    // A double-click (or Enter) on a row of "Scheduled" or "Finished".
    void EditMatch(TKestroListview* list);
    void TabChanged(int tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a list has selected, by identity: rows are only positions in
    // a tournament list whose content changes under them.
    struct TSelected {
        TMatch* Match = nullptr;
        int ID = 0;
    };

    void SetItemCount(int page, int count);
    void RowSelected(int page, int row, bool selected);
    // Shares the splitter's height: the lists keep their room while the
    // rubber panel gives up height, down to its minimum.
    void FitSplitter();

    TMatchListContext* FContext;
    TTournament* FTournament = nullptr;
    bool FSearchMissed = false;
    std::array<TKestroListview*, PageCount> FLists{};
    std::array<TMatchListModel*, PageCount> FModels{};
    TMatchRowPainter* FPainter = nullptr;
    QStackedWidget* FPages = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* FPlayerPanel = nullptr;
    // The heights the operator wants (the splitter's handle sets them).
    int FListsRoom = 400;
    int FPanelRoom = 160;
    QTabBar* FTabs = nullptr;
    QMenu* FPopup = nullptr;
    std::array<TSelected, PageCount> FSelected{};
    std::array<QPoint, PageCount> FScroll{};
    // Set while the lists select rows themselves to follow their content.
    int FKeeping = 0;
    QAction* FMatchForm = nullptr;
    QAction* FSwapHomeAway = nullptr;
};
