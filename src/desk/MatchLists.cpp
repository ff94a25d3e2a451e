/*
 * Builds the lower match area: three list views, each fed by its own TMatchListModel over one of
 * the tournament's filtered lists and all drawn by one shared row painter, stacked as pages that a
 * tab bar switches, above the player panel in a vertical splitter. Each page remembers its
 * selection as a match pointer plus ID in FSelected. RowSelected records the operator's choices,
 * while SetItemCount and the BeginReset/EndReset pair put the selection back after the content
 * changes, raising FKeeping so the selection signals they cause are ignored. FindMatch stores its
 * text in the context shared with the painter, which highlights the hits.
 */
#include "desk/MatchLists.h"

#include "core/StrUtils.h"
#include "desk/KestroListview.h"
#include "desk/MatchListModel.h"
#include "desk/MatchRowPainter.h"
#include "model/Match.h"
#include "model/Tournament.h"

#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace MatchCells;

TMatchLists::TMatchLists(TMatchListContext* context, QWidget* parent)
    : QWidget(parent), FContext(context) {
    FPainter = new TMatchRowPainter(context, this);
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("pgMatches"));
    static const char* const names[PageCount] = {"lvMatch1", "lvMatch2", "lvMatch3"};
    for (int i = 0; i < PageCount; ++i) {
        auto* model = new TMatchListModel(this);
        // Only page 2, "Finished", shows the stored team score.
        model->SetStoredScore(i == 2);
        auto* list = new TKestroListview(FPages);
        list->setObjectName(QString::fromLatin1(names[i]));
        list->SetListModel(model);
        list->setItemDelegate(FPainter);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter lets eventFilter see Enter presses before the list handles them.
        list->installEventFilter(this);
        FPages->addWidget(list);
        FModels[size_t(i)] = model;
        FLists[size_t(i)] = list;
        // The lambda carries the page index, so RowSelected updates that page's FSelected entry.
        connect(list, &TKestroListview::ItemSelected, this,
                [this, i](int row, bool selected) { RowSelected(i, row, selected); });
        // A double-click on page 1, "Not Scheduled", does nothing.
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list, i] {
            if (i != 1)
                emit EditMatch(list);
        });
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            // The menu opens only over a list with a selected row; the position is mapped from
            // viewport to screen coordinates.
            if (list->ItemIndex() >= 0)
                FPopup->popup(list->viewport()->mapToGlobal(pos));
        });
    }

    FPlayerPanel = new QWidget(this);
    FPlayerPanel->setObjectName(QStringLiteral("pnlPlayerMatch"));
    auto* playerLayout = new QVBoxLayout(FPlayerPanel);
    playerLayout->setContentsMargins(0, 0, 0, 0);

    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setHandleWidth(6);
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(FPages);
    FSplitter->addWidget(FPlayerPanel);
    // Only the lists take extra height; the player panel keeps its size.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    FSplitter->setSizes({FListsRoom, FPanelRoom});
    // After a drag, the new sizes become the wanted heights that FitSplitter keeps on later
    // resizes.
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = FSplitter->sizes();
        FListsRoom = sizes.value(0);
        FPanelRoom = sizes.value(1);
    });

    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("TabSet1"));
    FTabs->setShape(QTabBar::TriangularSouth);
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    FTabs->addTab(tr("Scheduled"));
    FTabs->addTab(tr("Not Scheduled"));
    FTabs->addTab(tr("Finished"));
    FTabs->setCurrentIndex(0);
    // The tab index is the page index; every switch also asks for the player matches to be
    // refreshed.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int tab) {
        FPages->setCurrentIndex(tab);
        emit TabChanged(tab);
        emit ShowPlayerMatches();
    });

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("PopupTeamMatch"));
    FMatchForm = FPopup->addAction(tr("Match Form"));
    FPopup->addSeparator();
    FSwapHomeAway = FPopup->addAction(tr("Swap Home Away"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FSplitter, 1);
    layout->addWidget(FTabs, 0, Qt::AlignLeft);
}

void TMatchLists::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitSplitter();
}

// Worked example with FListsRoom 400 and FPanelRoom 160: a height of 566 less the 6-pixel handle
// gives 560, so the panel gets min(160, 160) = 160 and the lists 400. At 466 the total is 460, so
// the panel gets min(160, 60) = 60, raised to its minimum hint (say 80), and the lists get 380. At
// 766 the panel stays at 160 and the lists get 600.
void TMatchLists::FitSplitter() {
    const int total = FSplitter->height() - FSplitter->handleWidth();
    if (total <= 0)
        return;
    const int panelMin = qMax(FPlayerPanel->minimumSizeHint().height(), 0);
    const int panel = qMax(panelMin, qMin(FPanelRoom, total - FListsRoom));
    FSplitter->setSizes({total - panel, panel});
}

int TMatchLists::ActivePage() const {
    // Any other index, such as -1 with no current page, counts as page 0.
    const int page = FPages->currentIndex();
    return page == 1 || page == 2 ? page : 0;
}

TKestroListview* TMatchLists::ActiveList() const {
    return List(ActivePage());
}
TMatchListModel* TMatchLists::ActiveModel() const {
    return Model(ActivePage());
}

void TMatchLists::SetTab(int tab) {
    // Setting the current tab again emits no currentChanged, so the refresh is asked for directly;
    // either way callers get ShowPlayerMatches.
    if (tab == FTabs->currentIndex())
        emit ShowPlayerMatches();
    else
        FTabs->setCurrentIndex(tab);
}

TMatch* TMatchLists::SelectedMatch() const {
    const int row = ActiveList()->ItemIndex();
    // MatchAt can still return nullptr when the row lies beyond the source.
    return row < 0 ? nullptr : ActiveModel()->MatchAt(row);
}

int TMatchLists::PageOf(const TTournament& t, const TMatchList* list) const {
    // The tournament is only used here to compare list addresses with `list`.
    auto& tm = const_cast<TTournament&>(t);
    if (list == &tm.ScheduledMatches() || list == &tm.FilteredScheduledMatches())
        return 0;
    if (list == &tm.UnscheduledMatches() || list == &tm.FilteredUnscheduledMatches())
        return 1;
    if (list == &tm.FinishedMatches() || list == &tm.FilteredFinishedMatches())
        return 2;
    return -1;
}

// The four captionless 20-pixel icon columns come first, then the nine text columns, in display
// order.
QList<TKestroListColumn> TMatchLists::MatchColumns(const QString& courtWord) {
    QList<TKestroListColumn> columns;
    for (int tag : {tagMatchIcon, tagNote, tagComposition, tagFormPrinted})
        columns.append({QString(), 20, 20, 20, Qt::AlignLeft, tag});
    const struct {
        QString Caption;
        int Width;
        Qt::Alignment Alignment;
        int Tag;
    } text[] = {
        {tr("Time"), 130, Qt::AlignLeft, tagTime},
        {tr("Draw"), 100, Qt::AlignLeft, tagDraw},
        {tr("Nr"), 30, Qt::AlignLeft, tagNumber},
        {tr("Team 1"), 140, Qt::AlignRight, tagHome},
        {tr("Team 2"), 140, Qt::AlignLeft, tagAway},
        {courtWord, 60, Qt::AlignLeft, tagCourt},
        {tr("Location"), 100, Qt::AlignLeft, tagLocation},
        {tr("Round"), 50, Qt::AlignLeft, tagRound},
        {tr("Score"), 50, Qt::AlignLeft, tagScore},
    };
    for (const auto& c : text)
        columns.append({c.Caption, c.Width, 0, 0, c.Alignment, c.Tag});
    return columns;
}

void TMatchLists::SetupMatchColumns(const QString& courtWord) {
    // Page 0 gets the columns built here, and the other pages copy them, so all three lists share
    // one layout.
    List(0)->SetColumns(MatchColumns(courtWord));
    for (int i = 1; i < PageCount; ++i)
        List(i)->CopyColumnsFrom(*List(0));
}

void TMatchLists::SetTournament(TTournament* tournament) {
    FTournament = tournament;
    Model(0)->SetSource(tournament ? &tournament->FilteredScheduledMatches() : nullptr);
    Model(1)->SetSource(tournament ? &tournament->FilteredUnscheduledMatches() : nullptr);
    Model(2)->SetSource(tournament ? &tournament->FilteredFinishedMatches() : nullptr);
}

void TMatchLists::RowSelected(int page, int row, bool selected) {
    // A positive FKeeping means SetItemCount or EndReset is selecting rows itself, so the
    // remembered match must not be overwritten. Deselecting stores {nullptr, 0}.
    if (FKeeping > 0)
        return;
    TMatch* match = selected ? Model(page)->MatchAt(row) : nullptr;
    FSelected[size_t(page)] = {match, match ? match->ID() : 0};
    if (page == ActivePage())
        emit ShowPlayerMatches();
}

void TMatchLists::SetItemCount(int page, int count) {
    TKestroListview* list = List(page);
    TMatchListModel* model = Model(page);
    // During a reload the rows wait for EndReset, and the remembered match
    // may be gone: nothing here may compare against it.
    if (model->Resetting()) {
        list->SetItemCount(count);
        return;
    }
    // The scroll position is saved before the count changes and put back afterwards, so the list
    // does not jump.
    const QPoint scroll = list->ScrollPosition();
    TSelected& selected = FSelected[size_t(page)];
    ++FKeeping;
    // Rows dropped at the end take their selection with them; the
    // remembered match decides what is selected afterwards.
    list->SetItemCount(count);
    const TMatchList* source = model->Source();
    int row = -1;
    if (selected.Match && source) {
        // Example: a match remembered at row 5 now stands at row 3 after an insertion above it, so
        // IndexOf returns 3 and row 3 is selected.
        row = source->IndexOf(selected.Match);
        // The ID check rejects the pointer when the object at that address is no longer the match
        // that was selected.
        if (row >= 0 && selected.Match->ID() != selected.ID)
            row = -1;
    }
    // The row must also lie within the model's count, which can differ from the source's.
    if (row >= 0 && row < model->ItemCount()) {
        if (list->ItemIndex() != row)
            list->SelectItem(row, false);
    } else {
        row = -1;
        list->SelectItem(-1);
    }
    list->SetScrollPosition(scroll);
    --FKeeping;
    // The signal is raised only when a remembered match has been lost; a list with nothing
    // selected stays quiet.
    if (row < 0 && selected.Match) {
        selected = {};
        if (page == ActivePage())
            emit ShowPlayerMatches();
    }
}

void TMatchLists::UpdateMatchListCount(TMatchList* list) {
    // The key is the unfiltered tournament list, but the count comes from its filtered twin, which
    // the models read.
    if (!FTournament)
        return;
    if (list == &FTournament->ScheduledMatches())
        SetItemCount(0, FTournament->FilteredScheduledMatches().Count());
    else if (list == &FTournament->UnscheduledMatches())
        SetItemCount(1, FTournament->FilteredUnscheduledMatches().Count());
    else if (list == &FTournament->FinishedMatches())
        SetItemCount(2, FTournament->FilteredFinishedMatches().Count());
}

void TMatchLists::BeginReset() {
    for (int i = 0; i < PageCount; ++i) {
        // A model that is already resetting is skipped, so a second BeginReset does not overwrite
        // the saved scroll position.
        if (Model(i)->Resetting())
            continue;
        // The objects go with the old tournament; their IDs find the new ones.
        FSelected[size_t(i)].Match = nullptr;
        FScroll[size_t(i)] = List(i)->ScrollPosition();
        Model(i)->BeginReset();
    }
}

void TMatchLists::EndReset() {
    // FKeeping stays raised so the selections made below do not reach RowSelected. Unlike
    // SetItemCount, no ShowPlayerMatches is emitted here.
    ++FKeeping;
    for (int i = 0; i < PageCount; ++i) {
        if (!Model(i)->Resetting())
            continue;
        TKestroListview* list = List(i);
        const TMatchList* source = Model(i)->Source();
        Model(i)->EndReset(source ? source->Count() : 0);
        // The match selected before the reload stays selected, wherever it
        // now stands, and the list shows what it showed before.
        TSelected& selected = FSelected[size_t(i)];
        // An ID of 0 means nothing was selected. Example: ID 42, selected at row 7 before the
        // reload, is found at row 2 and row 2 is selected; when it is gone, row -1 clears the
        // selection and the remembered entry.
        TMatch* match = selected.ID > 0 && source ? source->ItemByID(selected.ID) : nullptr;
        const int row = match ? source->IndexOf(match) : -1;
        list->SelectItem(row, false);
        selected = {row >= 0 ? match : nullptr, row >= 0 ? selected.ID : 0};
        list->SetScrollPosition(FScroll[size_t(i)]);
        list->viewport()->update();
    }
    --FKeeping;
}

void TMatchLists::Clear() {
    // Going through SetItemCount drops each remembered selection and, for the active page, raises
    // ShowPlayerMatches.
    for (int i = 0; i < PageCount; ++i)
        SetItemCount(i, 0);
}

int TMatchLists::FindMatch(int direction, const QString& text) {
    // The text is stored even when the list is empty, so the painter highlights it.
    FContext->MatchSearchText = text.trimmed();
    TKestroListview* list = ActiveList();
    TMatchListModel* model = ActiveModel();
    const int n = model->ItemCount();
    // With text, the search counts as missed until some row is found to match; empty text is never
    // a miss and matches no row.
    FSearchMissed = !FContext->MatchSearchText.isEmpty();
    if (n == 0)
        return -1;
    const QString& needle = FContext->MatchSearchText;
    auto hit = [&](const QString& team) { return ContainsFolded(team, needle); };
    auto matches = [&](int row) {
        const TMatch* m = model->MatchAt(row);
        if (!m || needle.isEmpty())
            return false;
        // These are the same team texts that the painter highlights.
        return hit(Text(m, tagHome, false)) || hit(Text(m, tagAway, false));
    };
    const int selected = list->ItemIndex();
    int found = -1;
    if (direction < 0) {
        // Example with 10 rows and row 4 selected: backwards checks rows 3 to 0, and forward
        // checks rows 5 to 9, with no wrap-around. With no selection, backwards checks only row 0.
        // Direction 0 ignores the selection.
        for (int row = selected >= 0 ? selected - 1 : 0; row >= 0 && found < 0; --row) {
            if (matches(row))
                found = row;
        }
    } else {
        const int start = direction == 0 ? 0 : (selected >= 0 ? selected + 1 : 0);
        for (int row = start; row < n && found < 0; ++row) {
            if (matches(row))
                found = row;
        }
    }
    // A step past the last hit keeps the selection but is no miss.
    for (int row = 0; row < n && FSearchMissed; ++row)
        FSearchMissed = !matches(row);
    if (found >= 0) {
        list->SelectItem(found);
        list->ScrollIntoView(found);
    }
    // The repaint runs even when nothing was found, so the highlights follow the new text.
    list->viewport()->update();
    return found;
}

QString TMatchLists::MatchSearchText() const {
    return FContext->MatchSearchText;
}

bool TMatchLists::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter edits only on pages 0 and 2, as the double-click does, and is consumed there.
            for (int i : {0, 2}) {
                if (watched == List(i)) {
                    emit EditMatch(List(i));
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
