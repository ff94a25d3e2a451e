/*
 * Lists the session's pending changes in a four-column table, leaving out player changes. A change
 * made for the loaded tournament is described by name from that tournament; any other change is
 * described from its raw values. Reload copies the list from the session, rebuilds the rows and
 * keeps the previously selected change selected by its sequence number and key. ScheduleReload
 * folds repeated requests into one reload on the next event-loop pass. SetLoading holds reloads
 * off while a load runs and reloads when it ends. Send Again and Discard act on a copy of the
 * selected change through the session and then reload. Discarding a change that the screen shows
 * asks OnRefresh to bring the window up to date.
 */
#include "app/PendingChangesWindow.h"

#include "desk/DeskDialogs.h"
#include "desk/SportSettings.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indices in table order. ColumnCount sizes both the table and each row's text array.
enum TColumn { ColObject, ColChange, ColSaved, ColState, ColumnCount };

// The loaded tournament is the one the change was made for: only then do
// its IDs name the change's objects.
bool IsLoaded(TDeskSession& session, const TPendingChange& change) {
    // An empty tournament code never matches, so with no tournament loaded every change falls back
    // to its raw description. The server must match as well, because the same code on another
    // planner names other objects.
    return !session.TournamentCode().isEmpty() &&
           change.TournamentCode == session.TournamentCode() &&
           change.Server == session.ServerName();
}

// Null means IDs cannot be resolved, and the texts then fall back to '#id' forms.
TTournament* LoadedFor(TDeskSession& session, const TPendingChange& change) {
    return IsLoaded(session, change) ? &session.Tournament() : nullptr;
}

QString CourtWord() {
    // The first court word the sport settings give, or 'Court' when they give none.
    const QStringList& words = SportSettings().CourtWords;
    return words.isEmpty() ? QStringLiteral("Court") : words.first();
}

// A court as the strip names it; a bare number gets the court word.
QString CourtName(const TCourt& court) {
    // Any letter keeps the name as it is, so 'Centre' and 'A1' stay unchanged. A name of digits
    // only, such as '3', becomes 'Court 3' with the default word.
    const QString name = court.Name();
    for (const QChar c : name) {
        if (c.isLetter())
            return name;
    }
    return CourtWord() + QLatin1Char(' ') + name;
}

QString CourtById(TTournament* t, int id) {
    // A court missing from the tournament, or no tournament at all, still shows its ID, as in
    // 'Court #7'.
    const TCourt* court = t ? t->Courts().ItemByID(id) : nullptr;
    return court ? CourtName(*court) : CourtWord() + QStringLiteral(" #%1").arg(id);
}

QString Teams(const TMatch& m) {
    return m.Team1(false, false, true) + QStringLiteral(" - ") + m.Team2(false, false, true);
}

// The team of a side (1 or 2) as the lists show it, home and away as
// displayed.
QString SideTeam(const TMatch& m, int side) {
    // Sides swap when the match reverses home and away: side 1 of a reversed match compares true
    // != true, which gives false and so Team2.
    const bool first = (side == 1) != m.ReverseHomeAway();
    return first ? m.Team1(false, false, true) : m.Team2(false, false, true);
}

QString WinnerText(const TMatch* m, int winner) {
    // Winner 3 reads 'draw'. Otherwise the text names the winning side's team; when no team name
    // is known it uses 'home' for 1 and 'away' for any other value.
    if (winner == 3)
        return QApplication::translate("TfrmPendingChanges", "draw");
    const QString team = m ? SideTeam(*m, winner) : QString();
    return QApplication::translate("TfrmPendingChanges", "winner %1")
        .arg(team.isEmpty() ? (winner == 1 ? QApplication::translate("TfrmPendingChanges", "home")
                                           : QApplication::translate("TfrmPendingChanges", "away"))
                            : team);
}

// What a team match or a rubber carries besides its own players: score,
// winner, score status, court.
void AddResult(QStringList& parts, TTournament* t, const TMatch* m, const TScore& scores,
               int winner, int scoreStatus, const std::optional<int>& courtId) {
    // The score is written in the match's display order. Without a match, no reversal applies.
    const QString sets = SetsText(scores, nullptr, m && m->ReverseHomeAway());
    if (!sets.isEmpty())
        parts << QApplication::translate("TfrmPendingChanges", "score %1").arg(sets);
    if (winner != 0)
        parts << WinnerText(m, winner);
    const QString status = ScoreStatusWord(scoreStatus);
    if (!status.isEmpty())
        parts << status;
    // The court is mentioned in every case: 'on Court 2' when one is set and 'no court' when none
    // is, so a cleared court shows as part of the change.
    if (courtId)
        parts << QApplication::translate("TfrmPendingChanges", "on %1").arg(CourtById(t, *courtId));
    else
        parts << QApplication::translate("TfrmPendingChanges", "no %1").arg(CourtWord().toLower());
}

// No ID gives an empty name, which the caller leaves out. An ID not found shows as '#id'.
QString PlayerName(TTournament* t, const std::optional<int>& id) {
    if (!id)
        return QString();
    const TPlayer* p = t ? t->Players().ItemByID(*id) : nullptr;
    return p ? p->GetFLName() : QStringLiteral("#%1").arg(*id);
}

} // namespace

TfrmPendingChanges::TfrmPendingChanges(TDeskSession& session, QWidget* parent)
    : QDialog(parent), FSession(session) {
    setObjectName(QStringLiteral("frmPendingChanges"));
    setWindowTitle(tr("Pending Changes"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Modeless, so it does not block input to the main window while it is open.
    setModal(false);

    FIntro = new QLabel(this);
    FIntro->setObjectName(QStringLiteral("lblIntro"));
    FIntro->setWordWrap(true);
    FList = new QTableWidget(0, ColumnCount, this);
    FList->setObjectName(QStringLiteral("lvChanges"));
    FList->setHorizontalHeaderLabels({tr("Object"), tr("Change"), tr("Saved"), tr("State")});
    FList->verticalHeader()->hide();
    FList->setShowGrid(false);
    FList->setAlternatingRowColors(true);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons, as in any list.
    FList->setTabKeyNavigation(false);
    // Long texts (a doubles' four players, the planner's message) wrap
    // within their column rather than hide behind an ellipsis.
    FList->setWordWrap(true);
    FList->setTextElideMode(Qt::ElideNone);
    FList->horizontalHeader()->setStretchLastSection(true);
    FList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FList->horizontalHeader()->setHighlightSections(false);
    // Named as the window is; the text above it is its label.
    FList->setAccessibleName(windowTitle());
    FIntro->setBuddy(FList);

    FSendAgain = new QPushButton(tr("Send Again"), this);
    FSendAgain->setObjectName(QStringLiteral("btnSendAgain"));
    FDiscard = new QPushButton(tr("Discard"), this);
    FDiscard->setObjectName(QStringLiteral("btnDiscard"));
    FClose = new QPushButton(tr("Close"), this);
    FClose->setObjectName(QStringLiteral("btnClose"));
    // Enter in the list must not send or discard anything.
    FSendAgain->setAutoDefault(false);
    FDiscard->setAutoDefault(false);
    // Close is the default button, so Enter closes the window instead.
    FClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(FSendAgain);
    buttons->addWidget(FDiscard);
    buttons->addStretch(1);
    buttons->addWidget(FClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(FIntro);
    layout->addWidget(FList, 1);
    layout->addLayout(buttons);

    // Tab goes from the list through the buttons in their on-screen order.
    setTabOrder(FList, FSendAgain);
    setTabOrder(FSendAgain, FDiscard);
    setTabOrder(FDiscard, FClose);

    connect(FSendAgain, &QPushButton::clicked, this, &TfrmPendingChanges::SendAgainClick);
    connect(FDiscard, &QPushButton::clicked, this, &TfrmPendingChanges::DiscardClick);
    connect(FClose, &QPushButton::clicked, this, &QWidget::close);
    connect(FList, &QTableWidget::itemSelectionChanged, this, &TfrmPendingChanges::UpdateButtons);
    // Wrapped rows take their height from their column widths, the
    // stretched last one included.
    connect(FList->horizontalHeader(), &QHeaderView::sectionResized, FList,
            &QTableView::resizeRowsToContents);

    resize(940, 340);
    // Filled once here; later changes in the session show only after Reload or ScheduleReload.
    Reload();
}

// With the tournament loaded, a team match reads as its teams, a rubber as its type with its
// teams, and a court as its name. Without the tournament, or when the object is no longer in it,
// the text is its kind and ID. A player change always reads 'Player #id'.
QString TfrmPendingChanges::ObjectText(TDeskSession& session, const TPendingChange& change) {
    TTournament* t = LoadedFor(session, change);
    const int id = change.ObjectID();
    switch (change.Kind()) {
    case TUpdateKind::Match:
        if (const TMatch* m = t ? t->Matches().ItemByID(id) : nullptr)
            return Teams(*m);
        return tr("Team match #%1").arg(id);
    case TUpdateKind::SubMatch:
        if (const TSubMatch* r = t ? t->SubMatches().ItemByID(id) : nullptr) {
            const QString type = r->GetMatchTypeName();
            return r->Match() ? QStringLiteral("%1 (%2)").arg(type, Teams(*r->Match())) : type;
        }
        return tr("Rubber #%1").arg(id);
    case TUpdateKind::Court:
        if (const TCourt* c = t ? t->Courts().ItemByID(id) : nullptr)
            return CourtName(*c);
        return CourtWord() + QStringLiteral(" #%1").arg(id);
    case TUpdateKind::Player:
        break;
    }
    return tr("Player #%1").arg(id);
}

// Without the loaded tournament, the session's own description of the values is used. With it,
// names of teams, players and courts are built and joined with commas.
QString TfrmPendingChanges::ChangeText(TDeskSession& session, const TPendingChange& change) {
    TTournament* t = LoadedFor(session, change);
    if (!t)
        return TDeskSession::DescribeValues(change.Values);
    QStringList parts;
    if (const auto* v = std::get_if<TMatchValues>(&change.Values)) {
        AddResult(parts, t, t->Matches().ItemByID(v->ID), v->Scores, v->Winner, v->ScoreStatus,
                  v->CourtID);
        if (!v->Note.trimmed().isEmpty())
            parts << tr("note \"%1\"").arg(v->Note.trimmed());
    } else if (const auto* v = std::get_if<TSubMatchValues>(&change.Values)) {
        const TSubMatch* r = t->SubMatches().ItemByID(v->ID);
        // A rubber no longer in the tournament still finds its team match through the stored
        // team-match ID. That match gives the side order and the winner's team name.
        const TMatch* m = r ? r->Match() : t->Matches().ItemByID(v->TeamMatchID);
        QStringList sides[2];
        // Player slots 0 and 1 belong to the first side and slots 2 and 3 to the second. Empty
        // slots are dropped, so a singles reads 'A - B' and a doubles 'A/B - C/D'.
        for (int i = 0; i < 4; ++i) {
            const QString name = PlayerName(t, v->PlayerIDs[size_t(i)]);
            if (!name.isEmpty())
                sides[i / 2] << name;
        }
        // Home before away, as the teams read.
        const bool reverse = m && m->ReverseHomeAway();
        const QStringList& home = sides[reverse ? 1 : 0];
        const QStringList& away = sides[reverse ? 0 : 1];
        // Left out entirely when no slot names anyone.
        if (!home.isEmpty() || !away.isEmpty())
            parts << home.join(QLatin1Char('/')) + QStringLiteral(" - ") +
                         away.join(QLatin1Char('/'));
        AddResult(parts, t, m, v->Scores, v->Winner, v->ScoreStatus, v->CourtID);
    } else if (const auto* v = std::get_if<TCourtValues>(&change.Values)) {
        // A rubber ID of 0 marks the court as free.
        if (v->SubMatchID == 0) {
            parts << tr("free");
        } else if (const TSubMatch* r = t->SubMatches().ItemByID(v->SubMatchID)) {
            parts << (r->Match()
                          ? tr("playing %1 (%2)").arg(r->GetMatchTypeName(), Teams(*r->Match()))
                          : tr("playing %1").arg(r->GetMatchTypeName()));
        } else {
            parts << tr("playing rubber #%1").arg(v->SubMatchID);
        }
    } else {
        // Values of any other kind give this fixed text.
        parts << tr("nothing for the planner");
    }
    return parts.join(QStringLiteral(", "));
}

QString TfrmPendingChanges::StateText(const TPendingChange& change) {
    switch (change.State) {
    case TPendingChange::TState::Waiting:
        return tr("Waiting");
    case TPendingChange::TState::NotStored:
        return tr("Waiting (not saved on this computer)");
    case TPendingChange::TState::Refused:
        return change.Message.isEmpty() ? tr("Refused by the planner")
                                        : tr("Refused: %1").arg(change.Message);
    case TPendingChange::TState::Elsewhere:
        // Names as much as the change records: neither the server nor the tournament, the server
        // alone, or both.
        if (change.Server.isEmpty())
            return tr("Saved for another planner");
        return change.TournamentCode.isEmpty()
                   ? tr("Saved for %1").arg(change.Server)
                   : tr("Saved for %1, tournament %2").arg(change.Server, change.TournamentCode);
    }
    return QString();
}

QString TfrmPendingChanges::SavedText(const TPendingChange& change) {
    // Saving time in the user's locale, short format.
    return QLocale().toString(change.SavedAt, QLocale::ShortFormat);
}

void TfrmPendingChanges::Reload() {
    // Skipped while a load runs; SetLoading(false) makes up for it afterwards.
    if (FLoading)
        return;
    // The selection is remembered by sequence number and key, because row positions change with
    // the new list.
    const TPendingChange* was = Selected();
    const qint64 seq = was ? was->Seq : 0;
    const quint64 key = was ? was->Key : 0;

    FChanges.clear();
    // Player changes are never listed, so row indices match FChanges indices only for the kinds
    // shown.
    for (TPendingChange& c : FSession.PendingChanges()) {
        if (c.Kind() != TUpdateKind::Player)
            FChanges.push_back(std::move(c));
    }
    // Blocks the selection signal during the rebuild; UpdateButtons runs once at the end instead.
    const QSignalBlocker quiet(FList);
    FList->clearContents();
    FList->setRowCount(int(FChanges.size()));
    // The first row is selected by default, so Discard works without a click. The previously
    // selected change takes precedence when it is still listed.
    int select = FChanges.empty() ? -1 : 0;
    for (size_t i = 0; i < FChanges.size(); ++i) {
        const TPendingChange& c = FChanges[i];
        const QString texts[ColumnCount] = {ObjectText(FSession, c), ChangeText(FSession, c),
                                            SavedText(c), StateText(c)};
        for (int col = 0; col < ColumnCount; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (col == ColState && c.State == TPendingChange::TState::Refused)
                item->setForeground(QColor(0xB0, 0x1C, 0x1C));
            FList->setItem(int(i), col, item);
        }
        // When nothing was selected before, both values are 0 and no row matches.
        if ((seq != 0 || key != 0) && c.Seq == seq && c.Key == key)
            select = int(i);
    }
    if (select >= 0)
        FList->selectRow(select);
    // Columns as wide as their texts, the long ones within a bound past
    // which they wrap; the state takes what is left, and rows grow to
    // their wrapped texts.
    const int caps[] = {300, 340, 0};
    for (int col = ColObject; col < ColState; ++col) {
        FList->resizeColumnToContents(col);
        const int width = FList->columnWidth(col) + 8;
        FList->setColumnWidth(col, caps[col] > 0 ? qMin(width, caps[col]) : width);
    }
    FList->resizeRowsToContents();
    // %n lets the translation pick the plural form from the number of changes.
    FIntro->setText(FChanges.empty()
                        ? tr("The planner has every change made at this desk.")
                        : tr("Changes made at this desk that the planner has not taken over "
                             "(%n):",
                             nullptr, int(FChanges.size())));
    UpdateButtons();
}

void TfrmPendingChanges::ScheduleReload() {
    // Repeated requests before the queued reload runs produce a single reload.
    if (FReloadQueued)
        return;
    FReloadQueued = true;
    // The call is tied to this window, so Qt drops it if the window is destroyed before it runs.
    QTimer::singleShot(0, this, [this] {
        FReloadQueued = false;
        Reload();
    });
}

void TfrmPendingChanges::SetLoading(bool loading) {
    FLoading = loading;
    if (!loading)
        Reload();
}

const TPendingChange* TfrmPendingChanges::Selected() const {
    const QList<QTableWidgetItem*> items = FList->selectedItems();
    // Takes the row of the first selected item; with single-row selection that is the selected
    // row. Nothing selected, or a row past the list, gives null.
    const int row = items.isEmpty() ? -1 : items.first()->row();
    return row >= 0 && size_t(row) < FChanges.size() ? &FChanges[size_t(row)] : nullptr;
}

void TfrmPendingChanges::UpdateButtons() {
    const TPendingChange* c = Selected();
    // Send Again is enabled only for a refused change, and Discard for any selected change.
    FSendAgain->setEnabled(c && c->State == TPendingChange::TState::Refused);
    FDiscard->setEnabled(c != nullptr);
}

void TfrmPendingChanges::SendAgainClick() {
    const TPendingChange* selected = Selected();
    if (!selected || selected->State != TPendingChange::TState::Refused)
        return;
    // A copy, because Reload after the call replaces FChanges and with it the element that
    // `selected` points at.
    const TPendingChange change = *selected;
    // False is taken to mean the change is no longer refused. The list reloads either way to show
    // its current state.
    if (!FSession.SendAgain(change))
        TDeskDialogs::Message(this, TMessageKind::Information,
                              tr("This change is no longer refused; nothing was sent again."));
    Reload();
}

void TfrmPendingChanges::DiscardClick() {
    const TPendingChange* selected = Selected();
    if (!selected)
        return;
    const TPendingChange change = *selected;
    // Built once, for the question and again for the warning shown after the change is gone.
    const QString what =
        ObjectText(FSession, change) + QStringLiteral(": ") + ChangeText(FSession, change);
    if (!TDeskDialogs::Ask(this, TMessageKind::Confirmation,
                           tr("Discard this change, saved %1?\n\n%2\n\nThe planner will never get "
                              "it.")
                               .arg(SavedText(change), what)))
        return;
    // Whether the screen shows it: the change belongs to the tournament on
    // screen and was made over it.
    const bool shown = IsLoaded(FSession, change);
    // False means the planner took the change over in the meantime, and the reload shows it gone
    // from the list.
    if (!FSession.Discard(change)) {
        TDeskDialogs::Message(this, TMessageKind::Information,
                              tr("The planner has taken this change over meanwhile; nothing was "
                                 "discarded."));
        Reload();
        return;
    }
    Reload();
    // A change for another tournament or server never appeared on screen, so nothing needs
    // refreshing.
    if (!shown)
        return;
    // With no OnRefresh, or when it returns false, the operator is told that the screen still
    // shows the discarded values.
    if (!OnRefresh || !OnRefresh())
        TDeskDialogs::Message(this, TMessageKind::Warning,
                              tr("The screen still shows the discarded change:\n\n%1\n\nThe "
                                 "planner will not get it. Refresh to see the planner's values.")
                                  .arg(what));
}
