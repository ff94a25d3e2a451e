/*
 * Builds and runs the desk's main window. The constructor fills the image lists, points the shared
 * list context at them and at the sport settings, and creates the court-assignment and rubber-edit
 * helpers; then it builds the menus and the layout. Clicks in the child widgets go either to the
 * window's own handlers or out again as the window's signals, and the owner drives the window
 * through the public operations. BeginTournamentLoad and EndTournamentLoad bracket a reload, and
 * FLoading marks the time between them. FBusy, set by SetBusy, makes the court, edit, swap,
 * free-court and context-menu handlers return at once, and it makes a close request be refused.
 */
#include "desk/MainWindow.h"

#include "core/Clock.h"
#include "desk/CourtAssignment.h"
#include "desk/CourtOverview.h"
#include "desk/DeskImages.h"
#include "desk/DeskStatusBar.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/KestroListview.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchEdit.h"
#include "desk/PlayerMatchList.h"
#include "desk/SearchBar.h"
#include "desk/SportSettings.h"
#include "desk/WarningBar.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

QString TfrmMain::Title() {
    return QStringLiteral("Orvane Network");
}

QFont TfrmMain::DeskFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

// FContext is filled before BuildLayout hands its address to TMatchLists, so the lists find the
// image lists and the sport settings from the start.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    DeskImage::FillSmall(FSmall);
    DeskImage::FillLarge(FLarge);
    FContext.SmallImages = &FSmall;
    FContext.Flags = &FFlags;
    FContext.Sport = &SportSettings();
    FCourtAssignment = std::make_unique<TCourtAssignment>(*this);
    FPlayerMatchEdit = std::make_unique<TPlayerMatchEdit>(*this);
    BuildMenus();
    BuildLayout();
    resize(1074, 700);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BuildMenus() {
    QMenu* report = menuBar()->addMenu(tr("&Report"));
    FMatchForms = report->addAction(tr("Match Forms..."));
    FMatchForms->setObjectName(QStringLiteral("dxBarBtnReportMatchForms"));
    connect(FMatchForms, &QAction::triggered, this, &TfrmMain::MatchFormsRequested);

    FToolBar = new QToolBar(tr("Tournament"), this);
    FToolBar->setObjectName(QStringLiteral("Tournament"));
    // The toolbar and the Tournament menu share this one QAction, so triggering it from either
    // place sends the same RefreshRequested, and enabling or disabling it affects both.
    FTournamentRefresh = FToolBar->addAction(FSmall.Icon(DeskImage::Refresh), tr("Refresh"));
    FTournamentRefresh->setObjectName(QStringLiteral("dxBarBtnTournamentRefresh"));
    connect(FTournamentRefresh, &QAction::triggered, this, &TfrmMain::RefreshRequested);
    addToolBar(FToolBar);
    FToolBar->hide();

    // The toolbar stays hidden; its Refresh is reached through this menu.
    QMenu* tournament = menuBar()->addMenu(tr("&Tournament"));
    tournament->setObjectName(QStringLiteral("mnuTournament"));
    tournament->addAction(FTournamentRefresh);
    FFollowChanges = tournament->addAction(tr("Follow Planner Changes"));
    FFollowChanges->setObjectName(QStringLiteral("dxBarBtnTournamentFollowChanges"));
    FFollowChanges->setCheckable(true);
    // The action is checked before it is connected, so its starting state raises no
    // FollowChangesToggled.
    FFollowChanges->setChecked(true);
    connect(FFollowChanges, &QAction::toggled, this, &TfrmMain::FollowChangesToggled);
    tournament->addSeparator();
    FPendingChanges = tournament->addAction(tr("Pending Changes..."));
    FPendingChanges->setObjectName(QStringLiteral("dxBarBtnTournamentPendingChanges"));
    connect(FPendingChanges, &QAction::triggered, this, &TfrmMain::PendingChangesRequested);

    FCourtPopup = new QMenu(this);
    FCourtPopup->setObjectName(QStringLiteral("PopupCourtoverview"));
    FFreeCourt = FCourtPopup->addAction(tr("Free Court"));
    FFreeCourt->setObjectName(QStringLiteral("dxBarBtnMatchFreeCourt"));
    // The tile that was right-clicked, busy or free.
    connect(FFreeCourt, &QAction::triggered, this, [this] {
        // FCourtOverviewPos is in court-strip coordinates, saved by CourtContextMenu. A
        // right-click between tiles gives no court, and then the action does nothing. It also does
        // nothing while busy, even if the menu was opened before SetBusy.
        if (TCourt* court = FCourts->ItemAt(FCourtOverviewPos); court && !FBusy)
            FCourtAssignment->ClearCourt(court, true);
    });
}

void TfrmMain::BuildLayout() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FWarning = new TWarningBar(&FSmall, central);
    connect(FWarning, &TWarningBar::Retry, this, &TfrmMain::RetryRequested);
    connect(FWarning, &TWarningBar::Details, this, &TfrmMain::PendingChangesRequested);

    FCourts = new TCourtOverview(central);
    FCourts->setObjectName(QStringLiteral("CourtOverview1"));
    // Bold, and a pixel smaller in a font wider than Tahoma, so a court's
    // name fits its tile as it does in Tahoma.
    QFont bold = FCourts->font();
    bold.setBold(true);
    // A scale above 1.1 means a font more than a tenth wider than Tahoma, so an 11-pixel font with
    // scale 1.15 becomes 10 pixels. The floor of 9 keeps the text from shrinking further. A font
    // sized in points reports pixelSize -1 and keeps its size.
    if (TKestroListview::WidthScale(bold) > 1.1 && bold.pixelSize() > 9)
        bold.setPixelSize(bold.pixelSize() - 1);
    FCourts->setFont(bold);
    FCourts->SetImageList(&FLarge);
    FCourts->SetBorder(0);
    FCourts->SetCourtImageIndex(DeskImage::TennisCourt);
    FCourts->SetCourtBusyImageIndex(DeskImage::BusyBase);
    FCourts->OnGetHintText = [](TCourt* court, QString& text) { text = CourtHintText(court); };
    connect(FCourts, &TCourtOverview::Clicked, this, &TfrmMain::CourtClicked);
    connect(FCourts, &TCourtOverview::ContextMenuAt, this, &TfrmMain::CourtContextMenu);
    FCourts->OnDragOver = [this](const QMimeData* data) {
        return FCourtAssignment->AcceptsDrag(data);
    };
    FCourts->OnDragDrop = [this](const QMimeData* data, TCourt* court) {
        FCourtAssignment->Drop(data, court);
    };

    FSearch = new TSearchBar(&FSmall, central);
    // The direction tells TMatchLists::FindMatch what to do: 0 when the text changed, 1 for next
    // and -1 for previous.
    connect(FSearch, &TSearchBar::SearchChanged, this, [this] { FindMatch(0); });
    connect(FSearch, &TSearchBar::SearchNext, this, [this] { FindMatch(1); });
    connect(FSearch, &TSearchBar::SearchPrevious, this, [this] { FindMatch(-1); });
    connect(FSearch, &TSearchBar::LocationChanged, this, &TfrmMain::LocationChanged);
    connect(FSearch, &TSearchBar::Login, this, &TfrmMain::LoginRequested);
    connect(FSearch, &TSearchBar::Refresh, this, &TfrmMain::RefreshRequested);

    FLists = new TMatchLists(&FContext, central);
    connect(FLists, &TMatchLists::ShowPlayerMatches, this, &TfrmMain::ShowPlayerMatches);
    connect(FLists, &TMatchLists::EditMatch, this, &TfrmMain::EditMatch);
    // The form is only requested when a team match is selected and a handler is set; otherwise the
    // click does nothing.
    connect(FLists->dxBarBtnMatchForm(), &QAction::triggered, this, [this] {
        if (TMatch* m = FLists->SelectedMatch(); m && OnMatchForm)
            OnMatchForm(m);
    });
    connect(FLists->dxBarBtnMatchSwapHomeAway(), &QAction::triggered, this,
            &TfrmMain::SwapHomeAway);
    // "Match Form" works only once printing is there.
    connect(FLists->PopupTeamMatch(), &QMenu::aboutToShow, this,
            [this] { FLists->dxBarBtnMatchForm()->setEnabled(bool(OnMatchForm)); });

    // The rubber list lives inside the lists' own panel and is added to that panel's existing
    // layout, not to the window's column.
    FPlayerMatches = new TPlayerMatchList(&FSmall, &SportSettings(), FLists->PlayerMatchPanel());
    FLists->PlayerMatchPanel()->layout()->addWidget(FPlayerMatches);
    connect(this, &TfrmMain::PlayerMatchesChanged, FPlayerMatches, &TPlayerMatchList::ShowMatch);
    connect(FPlayerMatches, &TPlayerMatchList::EditSubMatch, this,
            [this](TSubMatch* r) { FPlayerMatchEdit->Edit(r); });

    layout->addWidget(FWarning);
    layout->addWidget(FCourts);
    layout->addWidget(FSearch);
    // Stretch 1 gives all spare height to the lists. The bars and the court strip keep their size
    // hints.
    layout->addWidget(FLists, 1);
    setCentralWidget(central);

    FStatus = new TDeskStatusBar(&FSmall, this);
    setStatusBar(FStatus);

    // Keyboard order follows the window from top to bottom.
    setTabOrder(FCourts, FSearch->edtMatchSearch());
    // These two calls chain the court strip to the search field, and the search bar's refresh
    // button to the first list. Tab order inside the search bar is left as it stands.
    setTabOrder(FSearch->btnRefresh(), FLists->List(0));
}

void TfrmMain::SetTournament(TTournament* tournament) {
    FTournament = tournament;
    FCourts->SetTournament(tournament);
    FLists->SetTournament(tournament);
}

void TfrmMain::SetMatchLine(bool value) {
    FContext.MatchLine = value;
}

void TfrmMain::SetupMatchColumns() {
    const QStringList& words = SportSettings().CourtWords;
    // With no court words configured, an empty string is passed.
    FLists->SetupMatchColumns(words.isEmpty() ? QString() : words.first());
}

void TfrmMain::ApplySport(int sport) {
    SportSettings().Apply(sport);
    FCourts->SetCourtImageIndex(SportSettings().CourtTileImageIndex);
    FCourts->SetCourtBusyImageIndex(DeskImage::BusyBase);
    // Every page is repainted, not only the visible one, so each list redraws with the new sport's
    // settings when it is shown.
    for (int i = 0; i < TMatchLists::PageCount; ++i)
        FLists->List(i)->viewport()->update();
}

void TfrmMain::UpdateMatchListCount(TMatchList* list) {
    FLists->UpdateMatchListCount(list);
}

void TfrmMain::FillLocationCombo() {
    // Recording the fill lets EndTournamentLoad skip filling the combo a second time.
    if (FLoading)
        FLoadFilledCombo = true;
    TKestroComboBoxEx* combo = FSearch->cbMatchLocation();
    combo->BeginUpdate();
    combo->clear();
    // The "<All>" entry has no image and null data. It is the first entry, so it is what a null
    // location filter matches in the search below.
    combo->AddItem(tr("<All>"), -1, nullptr);
    combo->SetItemIndex(0);
    if (FTournament) {
        for (TLocation* location : FTournament->Locations())
            combo->AddItem(location->Name(), DeskImage::Location, location);
    }
    combo->EndUpdate();
    const TLocation* filter = FTournament ? FTournament->LocationFilter() : nullptr;
    int selected = -1;
    // The first entry whose data equals the tournament's filter wins. If the filter is not among
    // the entries, the selection stays -1 and the combo shows nothing.
    for (int i = 0; i < combo->count() && selected < 0; ++i) {
        if (combo->ItemData(i) == filter)
            selected = i;
    }
    combo->SetItemIndex(selected);
}

void TfrmMain::LocationChanged() {
    TKestroComboBoxEx* combo = FSearch->cbMatchLocation();
    // With no entry selected, for example after a fill that did not find the filter, the current
    // filter is left as it is. The "<All>" entry passes null to both the tournament and the strip.
    if (combo->ItemIndex() < 0 || !FTournament)
        return;
    auto* location = combo->ItemObject<TLocation>(combo->ItemIndex());
    FTournament->SetLocationFilter(location);
    FCourts->SetLocation(location);
    FCourts->update();
}

void TfrmMain::UpdateCaption() {
    const QString name =
        FTournament ? FTournament->TournamentInformation().TournamentName() : QString();
    // With no tournament the caption is still the title followed by " - ".
    setWindowTitle(Title() + QStringLiteral(" - ") + name);
}

void TfrmMain::RefreshCourtOverview() {
    // A reload restores the location filter as a new object: the strip
    // follows it rather than keep the old one's address.
    FCourts->SetLocation(FTournament ? FTournament->LocationFilter() : nullptr);
    FCourts->CalcSize();
    FCourts->update();
}

void TfrmMain::ShowPlayerMatches() {
    // During a load the selected row belongs to the old list; the end of
    // the load shows the rubbers of what is selected then.
    if (FLoading)
        return;
    emit PlayerMatchesChanged(FLists->SelectedMatch());
}

void TfrmMain::SetClubName(const QString& name) {
    FStatus->SetClubName(name);
}

void TfrmMain::ShowWarning(const QString& text) {
    FWarning->ShowWarning(text);
}

void TfrmMain::HideWarning() {
    FWarning->hide();
}

void TfrmMain::SetConnectionImage(int index) {
    FStatus->SetConnectionImage(index);
}

void TfrmMain::SetBusy(bool busy) {
    FBusy = busy;
    // Disabling the window stops new input, but events already queued can still arrive. The
    // handlers check FBusy for that reason.
    setEnabled(!busy);
}

void TfrmMain::BeginTournamentLoad() {
    // The rubber selected below the lists is found again by its ID.
    if (!FLoading) {
        const TSubMatch* rubber = FPlayerMatches->SelectedSubMatch();
        FKeptSubMatchID = rubber ? rubber->ID() : 0;
    }
    // Everything that points into the tournament is let go here, before the rows are reset, so
    // nothing can reach objects the reload replaces.
    FCourts->ResetHover();
    FPlayerMatches->ShowMatch(nullptr);
    FCourts->SetLocation(nullptr);
    FLists->BeginReset();
    FLoading = true;
    FLoadFilledCombo = false;
}

void TfrmMain::EndTournamentLoad() {
    // FLoading is cleared first. Otherwise ShowPlayerMatches below would return without emitting.
    FLoading = false;
    FLists->EndReset();
    FCourts->SetLocation(FTournament ? FTournament->LocationFilter() : nullptr);
    FCourts->CalcSize();
    // A load that broke off, or a clear, leaves locations that are gone in
    // the combo unless it is filled again.
    if (!FLoadFilledCombo)
        FillLocationCombo();
    ShowPlayerMatches();
    // The rubber is selected only after ShowPlayerMatches has filled the panel with the selected
    // match's rubbers. The ID is then reset, so the next load starts from whatever is selected at
    // that time.
    if (FKeptSubMatchID != 0 && FTournament)
        FPlayerMatches->SelectSubMatch(FTournament->SubMatches().ItemByID(FKeptSubMatchID));
    FKeptSubMatchID = 0;
}

void TfrmMain::ClearViews() {
    FCourts->ResetHover();
    // RefreshCourtOverview already takes the location from the tournament, so the strip follows a
    // filter that was cleared with it.
    RefreshCourtOverview();
    FLists->Clear();
    emit PlayerMatchesChanged(nullptr);
}

void TfrmMain::FindMatch(int direction) {
    FLists->FindMatch(direction, FSearch->edtMatchSearch()->text());
    // The search bar only marks the miss; the search itself and any selection are done by the
    // lists.
    FSearch->SetNoMatch(FLists->SearchMissed());
}

// Builds four lines separated by CRLF: draw and round, then home and away team, then match type
// with each side's players, then the start time. The minutes come from the difference to now taken
// as days times 24 times 60, rounded: 0.0125 days gives 18 minutes. A null court, or a court with
// no rubber, gives an empty hint.
QString TfrmMain::CourtHintText(const TCourt* court) {
    const TSubMatch* r = court ? court->SubMatch() : nullptr;
    if (!r)
        return QString();
    const TMatch* m = r->Match();
    auto players = [r](int side) {
        QStringList names;
        // Missing players are skipped, so a doubles side reads "A+B" and a singles side just "A".
        for (int slot = 1; slot <= 2; ++slot) {
            if (const TPlayer* p = r->Player(side, slot))
                names << p->GetFLName();
        }
        return names.join(QLatin1Char('+'));
    };
    const TDateTime start = r->StartTime();
    const QString time = DateTimeUtils::FormatTime(start);
    const int minutes = int(std::nearbyint((TClock::Now() - start) * 24 * 60));
    const QString crlf = QStringLiteral("\r\n");
    return (m && m->Draw() ? m->Draw()->DrawName() : QString()) + QStringLiteral(" - ") +
           (m ? m->RoundName() : QString()) + crlf +
           (m ? m->Team1(false, false, true) : QString()) + QStringLiteral(" - ") +
           (m ? m->Team2(false, false, true) : QString()) + crlf + r->GetMatchTypeName() +
           QStringLiteral(" : ") + players(1) + QStringLiteral(" - ") + players(2) + crlf +
           QStringLiteral("Start:") + QLatin1Char(' ') + time + QLatin1Char(' ') +
           QStringLiteral("(%1 minutes)").arg(minutes);
}

void TfrmMain::EditMatch(TKestroListview* list) {
    // The static_cast assumes that the list's model is a TMatchListModel, as the lists built by
    // TMatchLists use.
    if (FBusy || !OnEditTeamMatch || !list->ListModel())
        return;
    auto* model = static_cast<TMatchListModel*>(list->ListModel());
    const int row = list->ItemIndex();
    TMatch* match = row < 0 ? nullptr : model->MatchAt(row);
    if (!match)
        return;
    // The dialog saves what it applies, and only that: a cancelled edit
    // must send nothing.
    match->Properties();
    // A decided match may have moved to another list (ProcessWinner sends it
    // to "Finished"); the selection follows it there.
    for (int page = 0; page < TMatchLists::PageCount; ++page) {
        TMatchListModel* m = FLists->Model(page);
        const TMatchList* source = m ? m->Source() : nullptr;
        const int again = source ? source->IndexOf(match) : -1;
        if (again < 0)
            continue;
        if (m != model)
            FLists->SetTab(page);
        TKestroListview* target = FLists->List(page);
        target->SelectItem(again);
        target->ScrollIntoView(again);
        break;
    }
}

void TfrmMain::CourtClicked() {
    const TCourt* court = FCourts->MouseCourt();
    if (FBusy || !court || !court->SubMatch())
        return;
    const TMatch* match = court->SubMatch()->Match();
    TMatchListModel* model = FLists->Model(0);
    int row = -1;
    // Only page 0 is searched. A match that is not listed there leaves the click without effect.
    for (int i = 0; i < model->ItemCount() && row < 0; ++i) {
        if (model->MatchAt(i) == match)
            row = i;
    }
    if (row < 0)
        return;
    FLists->SetTab(0);
    TKestroListview* list = FLists->List(0);
    list->SelectItem(row);
    list->ScrollIntoView(row);
    list->setFocus();
    // Selecting the row showed the match's rubbers.
    if (FPlayerMatches->SelectSubMatch(court->SubMatch()))
        FPlayerMatches->setFocus();
}

void TfrmMain::SwapHomeAway() {
    TMatch* m = FLists->SelectedMatch();
    if (FBusy || !m)
        return;
    // The action lives until the method returns, so it spans both the swap and the Save.
    const TSaveAction action(FTournament);
    m->SwapHomeAway();
    // Both views are repainted because the swap changes which team shows as home.
    FLists->ActiveList()->viewport()->update();
    FPlayerMatches->viewport()->update();
    m->Save();
}

void TfrmMain::CourtContextMenu(const QPoint& pos) {
    if (FBusy)
        return;
    // The click point is kept in strip coordinates for the Free Court action. Only the popup
    // itself is placed in global coordinates.
    FCourtOverviewPos = pos;
    FCourtPopup->popup(FCourts->mapToGlobal(pos));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The tournament must not be cleared under a request that may still
    // load into it: the request is cancelled first, and the owner closes
    // the window again once it has returned.
    if (FBusy) {
        event->ignore();
        emit CloseWhileBusy();
        return;
    }
    // Closing is emitted before the base handler accepts the event, so the owner clears the
    // tournament while the window is still there.
    emit Closing();
    QMainWindow::closeEvent(event);
}
