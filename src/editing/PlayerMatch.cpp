/*
 * Edits one rubber of a team match: its players, score, winner, status, court, officials and
 * counts. FormCreate builds the controls, fills the court and official lists once and connects
 * every signal. SetMatch loads a rubber, and SetTeamMatch fills the player lists from the two team
 * entries. Apply asks its questions, then calls WriteBack, which stores everything in one save
 * batch, and refreshes the main window. FPlayers, StartWinner and the FLoaded values hold the last
 * load or store, which later edits are compared with. Sides are swapped on loading and storing
 * whenever the team match is shown reversed.
 */
#include "editing/PlayerMatch.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "desk/CourtAssignment.h"
#include "desk/CourtOverview.h"
#include "desk/DeskDialogs.h"
#include "desk/DeskImages.h"
#include "desk/ImageList.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/MainWindow.h"
#include "desk/PlayerMatchList.h"
#include "desk/SportSettings.h"
#include "editing/OtherDeskNote.h"
#include "editing/ScoreEditBox.h"
#include "model/Country.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/Score.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Every caption is translated in the dialog's own context, so the strings below share one
// translation table.
QString Tr(const char* text) {
    return QApplication::translate("TfrmPlayerMatch", text);
}

// The statuses this dialog offers, by their codes.
struct TStatusItem {
    const char* Caption;
    int Code;
};
// The empty caption with code 0 must stay first: ScoreEditBox1Change treats combo index 0 as the
// normal status.
constexpr TStatusItem StatusItems[] = {{"", 0}, {"w.o.", 1}, {"Ret.", 2}, {"Dis.", 3}};

constexpr int ScoreBoxWidth = 309;
constexpr int ScoreBoxHeight = 65;
constexpr int ScoreBoxSetSize = 16;

// The radio's index of a stored winner and back: the sides swap when the
// team match is shown reversed; none and draw stay.
int SwapSides(int winner, bool reversed) {
    if (!reversed)
        return winner;
    // The function is its own inverse, so the same call serves loading and storing. With reversed
    // set, 1 becomes 2 and 2 becomes 1, while 0 and 3 are returned as given.
    return winner == 1 ? 2 : winner == 2 ? 1 : winner;
}

// The first item carrying `data`; for nullptr, the "<None>" item.
int IndexOfData(const TKestroComboBoxEx* combo, const void* data) {
    // Items are compared by pointer. The result is -1 when no item carries `data`, and callers
    // pass that straight on to SetItemIndex.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->ItemData(i) == data)
            return i;
    }
    return -1;
}

QString OfficialCaption(const TOfficial* o) {
    QString caption = o->GetLFName();
    // The country code is appended in brackets only when the official has a country.
    if (o->Country())
        caption += QStringLiteral(" (%1)").arg(o->Country()->Code());
    return caption;
}

// A spin box shows at most its maximum: a stored value beyond it is kept
// while the operator leaves the box as it was loaded.
int SpinValue(const QSpinBox* spin, int loaded) {
    // Example: with maximum 99 and 120 loaded, the box shows 99, so 120 is returned while it still
    // shows 99. If the operator sets 50, then 50 is returned.
    return spin->value() == qBound(spin->minimum(), loaded, spin->maximum()) ? loaded
                                                                             : spin->value();
}

// Saves of one store go out together, players before the rubber before
// the courts, whatever order they were made in, as one operator action
// (one outbox transaction).
class TSaveBatch {
public:
    // The transaction opens in the constructor and commits in the destructor. Its lifetime in
    // WriteBack therefore spans every Save made there, and the deleted copy operations keep the
    // commit to a single call.
    explicit TSaveBatch(TTournament* t) : FAction(t), FT(t) { FT->BeginTransaction(); }
    ~TSaveBatch() { FT->CommitTransaction(); }
    TSaveBatch(const TSaveBatch&) = delete;
    TSaveBatch& operator=(const TSaveBatch&) = delete;

private:
    TSaveAction FAction; // ends after the commit above
    TTournament* FT;
};

} // namespace

TfrmPlayerMatch::TfrmPlayerMatch(TfrmMain* mainWindow, QWidget* parent)
    : QDialog(parent), FMain(mainWindow),
      FSmallImages(mainWindow ? &mainWindow->imlSmall() : nullptr) {
    setObjectName(QStringLiteral("frmPlayerMatch"));
    FormCreate();
}

TfrmPlayerMatch::~TfrmPlayerMatch() = default;

bool TfrmPlayerMatch::Edit(TfrmMain& mainWindow, TSubMatch* subMatch) {
    // The main window is both the owner and the parent. Exec returning Accepted happens only
    // through Button2Click, after Apply has succeeded.
    TfrmPlayerMatch dialog(&mainWindow, &mainWindow);
    dialog.SetMatch(subMatch);
    return TDeskDialogs::Exec(dialog) == QDialog::Accepted;
}

TTournament* TfrmPlayerMatch::Tournament() const {
    // The rubber's own tournament comes first; the main window's tournament is the fallback.
    if (FSubMatch && FSubMatch->Tournament())
        return FSubMatch->Tournament();
    return FMain ? FMain->Tournament() : nullptr;
}

void TfrmPlayerMatch::FormCreate() {
    BuildLayout();
    // An index of 0 means no player combo has been entered yet, so PlayerButtonClick opens slot 1.
    Team1Index = Team2Index = 0;

    FPrevious->setIcon(FSmallImages ? FSmallImages->Icon(DeskImage::Previous) : QIcon());
    FNext->setIcon(FSmallImages ? FSmallImages->Icon(DeskImage::Next) : QIcon());

    FScoreBox->SetAutoComplete(true);
    FScoreBox->SetTieBreak(false);
    FScoreBox->setFixedSize(ScoreBoxWidth, ScoreBoxHeight);
    FScoreBox->SetSetSize(ScoreBoxSetSize);
    FScoreBox->SetShowNames(true);
    if (FMain)
        FScoreBox->SetImageList(&FMain->imlFlag());

    for (const TStatusItem& item : StatusItems)
        FScoreStatus->addItem(QString::fromLatin1(item.Caption), item.Code);

    // These controls are hidden but still loaded and written back, so their stored values pass
    // through unchanged.
    for (QWidget* w :
         {static_cast<QWidget*>(FShuttles), static_cast<QWidget*>(FShuttlesLabel),
          static_cast<QWidget*>(FServiceJudgeLabel), static_cast<QWidget*>(FServiceJudge)})
        w->hide();

    // The size with the hidden controls out of the way.
    FBaseSize = sizeHint();
    // ShowOtherDesk grows the dialog from this size, and SetMatch shrinks it back to it.
    setFixedSize(FBaseSize);

    // Courts in collection order under "<None>", the officials by name.
    TTournament* t = FMain ? FMain->Tournament() : nullptr;
    FCourt->BeginUpdate();
    FCourt->AddItem(Tr("<None>"), -1, nullptr);
    if (t) {
        // Every court gets the same icon index from the sport settings.
        const int courtImage = SportSettings().CourtIconIndex;
        for (TCourt* c : t->Courts())
            FCourt->AddItem(c->Name(), courtImage, c);
    }
    FCourt->EndUpdate();
    // The umpire and service judge lists get identical items, in the tournament's order of
    // officials.
    for (TKestroComboBoxEx* list : {FUmpire, FServiceJudge}) {
        list->BeginUpdate();
        list->AddItem(Tr("<None>"), -1, nullptr);
        if (t) {
            for (TOfficial* o : t->Officials())
                list->AddItem(OfficialCaption(o), DeskImage::Official, o);
        }
        list->EndUpdate();
    }

    connect(FScoreBox, &TScoreEditBox::Change, this, &TfrmPlayerMatch::ScoreEditBox1Change);
    connect(FScoreStatus, &QComboBox::currentIndexChanged, this,
            &TfrmPlayerMatch::cbScoreStatusChange);
    connect(FWinnerButtons, &QButtonGroup::idClicked, this, &TfrmPlayerMatch::rgWinnerClick);
    connect(FOk, &QPushButton::clicked, this, &TfrmPlayerMatch::Button2Click);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FPrevious, &QToolButton::clicked, this, &TfrmPlayerMatch::btnPreviousClick);
    connect(FNext, &QToolButton::clicked, this, &TfrmPlayerMatch::btnNextClick);
    for (int side = 1; side <= 2; ++side) {
        connect(FPlayerButton[side - 1], &QToolButton::clicked, this,
                [this, side] { PlayerButtonClick(side); });
        for (int slot = 1; slot <= 2; ++slot) {
            TKestroComboBoxEx* combo = PlayerCombo(side, slot);
            connect(combo, &TKestroComboBoxEx::Change, this,
                    [this, side, slot] { PlayerChange(side, slot); });
            // The filter records focus on each player combo, through PlayerEnter, so the side's
            // player button knows which slot to open.
            combo->installEventFilter(this);
        }
    }
    // Page Up and Page Down walk from whatever control has the focus.
    auto* previousKey = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    connect(previousKey, &QShortcut::activated, this, &TfrmPlayerMatch::btnPreviousClick);
    auto* nextKey = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(nextKey, &QShortcut::activated, this, &TfrmPlayerMatch::btnNextClick);
}

// ---------------------------------------------------------------------------
// Loading

void TfrmPlayerMatch::SetMatch(TSubMatch* subMatch) {
    // FSubMatch must be set before SetTeamMatch, because FillPlayerLists reads it for the gender
    // filter.
    FSubMatch = subMatch;
    // A note left from an earlier rubber is dropped, and the dialog returns to its base size.
    if (!FOtherDesk->Change().isEmpty()) {
        FOtherDesk->Clear();
        setFixedSize(FBaseSize);
    }
    if (!subMatch) {
        // With no rubber, SetTeamMatch clears both teams and disables every control that needs
        // them.
        SetTeamMatch(nullptr);
        return;
    }
    TSubMatch* r = subMatch;
    // CheckTeamPlayers is called before any player is read below.
    r->CheckTeamPlayers();
    TTournament* t = Tournament();
    const bool reversed = r->Match() && r->Match()->ReverseHomeAway();

    FScoreBox->SetTournament(t);
    FScoreBox->SetScoringFormat(r->GetMatchScoringFormat());
    FScoreBox->ResetAutoScore();

    // The third slot is kept for triples, but it has no combo; ReadPlayers leaves it as loaded.
    TPlayer* const loaded[2][3] = {
        {r->HomeTeamPlayer1(), r->HomeTeamPlayer2(), r->HomeTeamPlayer3()},
        {r->AwayTeamPlayer1(), r->AwayTeamPlayer2(), r->AwayTeamPlayer3()}};
    for (int side = 0; side < 2; ++side)
        for (int slot = 0; slot < 3; ++slot)
            FPlayers[side][slot] = loaded[side][slot];
    // The score box is told that all players are present only when both sides have a first player.
    FScoreBox->SetAllPlayersPresent(FPlayers[0][0] && FPlayers[1][0]);

    for (int s = 1; s <= TScore::MaxSets; ++s) {
        // Box side 1 is displayed team 1: for a reversed match it gets the stored side 2 scores.
        // Row 3 is copied unswapped.
        FScoreBox->SetScores(s, 1, r->GetScores(s, reversed ? 2 : 1));
        FScoreBox->SetScores(s, 2, r->GetScores(s, reversed ? 1 : 2));
        FScoreBox->SetScores(s, 3, r->GetScores(s, 3));
    }
    for (int side = 1; side <= 2; ++side) {
        for (int slot = 1; slot <= 3; ++slot)
            ShowPlayerInBox(side, slot, FPlayers[side - 1][slot - 1]);
    }
    // StartWinner keeps the stored, unswapped winner. WriteBack compares against it to see whether
    // a rubber has just become decided.
    StartWinner = r->Winner();
    SetWinnerIndex(SwapSides(r->Winner(), reversed));

    // "<None>" stands for no court or official.
    for (auto [combo, data] : {std::pair<TKestroComboBoxEx*, const void*>(FCourt, r->Court()),
                               {FUmpire, r->Official1()},
                               {FServiceJudge, r->Official2()}})
        combo->SetItemIndex(IndexOfData(combo, data));

    FMatchType->setText(r->GetMatchTypeName());
    // These baselines let SpinValue and ScoreStatusCode keep values the controls cannot show.
    FLoadedOrder = r->MatchOrder();
    FLoadedDuration = r->Duration();
    FLoadedShuttles = r->Shuttles();
    FLoadedStatus = r->ScoreStatus();
    FMatchOrder->setValue(FLoadedOrder);
    FDuration->setValue(FLoadedDuration);
    FShuttles->setValue(FLoadedShuttles);
    // findData returns -1 for a status code not in the list. The combo then shows nothing, and
    // ScoreStatusCode keeps FLoadedStatus.
    FScoreStatus->setCurrentIndex(FScoreStatus->findData(r->ScoreStatus()));
    FScoreBox->SetScoreStatus(r->ScoreStatus());

    Team1 = Team2 = nullptr;
    SetTeamMatch(r->Match());

    // Selection happens after SetTeamMatch refilled the combos. FillPlayerLists added the rubber's
    // current players to them, so each one is found.
    for (int side = 1; side <= 2; ++side) {
        for (int slot = 1; slot <= 2; ++slot) {
            TKestroComboBoxEx* combo = PlayerCombo(side, slot);
            combo->SetItemIndex(IndexOfData(combo, FPlayers[side - 1][slot - 1]));
        }
    }

    const bool pairs = r->IsDoubles() || r->IsTriples();
    FScoreBox->SetDoubles(r->IsDoubles());
    FScoreBox->SetTriples(r->IsTriples());
    // For singles the second-slot combos are hidden, yet ReadPlayers still reads their selection.
    HomeTeamPlayer2()->setVisible(pairs);
    AwayTeamPlayer2()->setVisible(pairs);
    FocusFirst();
}

void TfrmPlayerMatch::FocusFirst() {
    // A hidden dialog gives the focus to this control when it is shown.
    if (HomeTeamPlayer1()->isEnabled())
        HomeTeamPlayer1()->setFocus();
    else if (FScoreBox->isEnabled())
        FScoreBox->setFocus();
}

void TfrmPlayerMatch::SetTeamMatch(TMatch* match) {
    Club1 = Club2 = nullptr;
    Team1 = Team2 = nullptr;
    if (match) {
        // A team is the first player of its source match's entry. A missing source or entry gives
        // no team.
        auto teamOf = [](const TMatch* source) -> TPlayer* {
            return source && source->Entry() ? source->Entry()->Player1() : nullptr;
        };
        const bool reversed = match->ReverseHomeAway();
        // When reversed, displayed team 1 comes from the match's second source.
        Team1 = teamOf(reversed ? match->Source2() : match->Source1());
        Team2 = teamOf(reversed ? match->Source1() : match->Source2());
        Club1 = Team1 ? Team1->Club() : nullptr;
        Club2 = Team2 ? Team2->Club() : nullptr;

        const QString names[2] = {match->Team1(false, false, true),
                                  match->Team2(false, false, true)};
        for (int side = 0; side < 2; ++side) {
            FTeamLabel[side]->setText(names[side]);
            FTeamLabel[side]->setToolTip(names[side]);
            QAbstractButton* radio = FWinnerButtons->button(side + 1);
            radio->setText(names[side]);
            radio->setToolTip(names[side]);
        }
        FDatum->setText(DateTimeUtils::FormatDate(match->PlayTime()));
        FillPlayerLists(1, Team1);
        FillPlayerLists(2, Team2);
        // Reloading within the same team match, as Walk does, refreshes lists and labels but keeps
        // FMatch and the enabled states.
        if (match == FMatch)
            return;
    }
    FMatch = match;
    for (QWidget* w :
         {static_cast<QWidget*>(FPlayerButton[0]), static_cast<QWidget*>(HomeTeamPlayer1()),
          static_cast<QWidget*>(HomeTeamPlayer2())})
        w->setEnabled(Team1 != nullptr);
    for (QWidget* w :
         {static_cast<QWidget*>(FPlayerButton[1]), static_cast<QWidget*>(AwayTeamPlayer1()),
          static_cast<QWidget*>(AwayTeamPlayer2())})
        w->setEnabled(Team2 != nullptr);
    // The score, status, winner and duration can be edited only when both teams are known.
    const bool both = Team1 && Team2;
    for (QWidget* w : {static_cast<QWidget*>(FScoreBox), static_cast<QWidget*>(FScoreStatus),
                       static_cast<QWidget*>(FWinnerGroup), static_cast<QWidget*>(FDuration)})
        w->setEnabled(both);
}

void TfrmPlayerMatch::FillPlayerLists(int side, const TPlayer* team) {
    for (int slot = 1; slot <= 2; ++slot) {
        TKestroComboBoxEx* combo = PlayerCombo(side, slot);
        combo->BeginUpdate();
        combo->clear();
        combo->AddItem(Tr("<None>"), -1, nullptr);
        if (team) {
            const TTeamPlayerList& members = team->TeamPlayers();
            for (int i = 0; i < members.Count(); ++i) {
                const TTeamPlayer* tp = members.GetTeamPlayer(i);
                const TPlayer* p = tp->Player();
                // Players whose gender the rubber's match type does not allow are left out of the
                // list.
                if (!p || (FSubMatch && !FSubMatch->IsGenderAllowed(p->Gender())))
                    continue;
                QString caption = p->GetLFName();
                // A non-zero player order is shown in brackets, for example "(2)". Gender 2 gets
                // the woman image.
                if (tp->PlayerOrder() != 0)
                    caption += QStringLiteral(" (%1)").arg(tp->PlayerOrder());
                combo->AddItem(caption, p->Gender() == 2 ? DeskImage::Woman : DeskImage::Man, p);
            }
        }
        // A player the rubber already has stays choosable even where the
        // match type bars the gender: storing must not drop a player
        // nobody took out.
        for (int s = 0; s < 2; ++s) {
            // The current players of both slots are offered in each combo of that side.
            const TPlayer* current = FPlayers[side - 1][s];
            if (current && IndexOfData(combo, current) < 0)
                combo->AddItem(current->GetLFName(),
                               current->Gender() == 2 ? DeskImage::Woman : DeskImage::Man, current);
        }
        combo->EndUpdate();
    }
}

void TfrmPlayerMatch::ShowPlayerInBox(int side, int slot, const TPlayer* player) {
    // The flag is reset first, so a player without a country does not keep the previous flag.
    FScoreBox->SetFlag(side, slot, -1);
    FScoreBox->SetName(side, slot, player ? player->GetFormatName() : QString());
    if (player && player->Country())
        FScoreBox->SetFlag(side, slot, player->Country()->ImageIndex());
}

// ---------------------------------------------------------------------------
// What the operator changes

void TfrmPlayerMatch::PlayerChange(int side, int slot) {
    TKestroComboBoxEx* combo = PlayerCombo(side, slot);
    ShowPlayerInBox(side, slot, combo->ItemObject<TPlayer>(combo->ItemIndex()));
    // A winner without a score is allowed only while a side has no
    // player: that follows the boxes, not the rubber as loaded.
    FScoreBox->SetAllPlayersPresent(HomeTeamPlayer1()->ItemData(HomeTeamPlayer1()->ItemIndex()) &&
                                    AwayTeamPlayer1()->ItemData(AwayTeamPlayer1()->ItemIndex()));
}

void TfrmPlayerMatch::PlayerEnter(int side, int slot) {
    (side == 1 ? Team1Index : Team2Index) = slot;
}

void TfrmPlayerMatch::PlayerButtonClick(int side) {
    const int index = side == 1 ? Team1Index : Team2Index;
    // The button opens slot 2 only when slot 2 was entered last. It falls back to slot 1 when slot
    // 2 is hidden, as in singles, or disabled.
    TKestroComboBoxEx* combo = PlayerCombo(side, index == 2 ? 2 : 1);
    if (!combo->isVisible() || !combo->isEnabled())
        combo = PlayerCombo(side, 1);
    combo->setFocus();
    combo->showPopup();
}

bool TfrmPlayerMatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (int side = 1; side <= 2; ++side)
            for (int slot = 1; slot <= 2; ++slot)
                if (watched == PlayerCombo(side, slot))
                    PlayerEnter(side, slot);
    }
    // The event is only observed; it still goes on to its target.
    return QDialog::eventFilter(watched, event);
}

void TfrmPlayerMatch::ScoreEditBox1Change() {
    // A status other than the normal one decides the winner itself.
    if (FScoreStatus->currentIndex() != 0)
        return;
    // Without a tournament there are no rules for DetermineWinner, so the winner stays as it is.
    TTournament* t = Tournament();
    if (!t)
        return;
    SetWinnerIndex(DetermineWinner(*t, FScoreBox->Score(), FScoreBox->ScoringFormat()));
}

void TfrmPlayerMatch::cbScoreStatusChange() {
    FScoreBox->SetScoreStatus(
        FScoreStatus->currentIndex() < 0 ? 0 : FScoreStatus->currentData().toInt());
}

void TfrmPlayerMatch::rgWinnerClick(int index) {
    FScoreBox->SetWinner(index);
}

int TfrmPlayerMatch::WinnerIndex() const {
    // checkedId is -1 when nothing is checked, which is reported as 0, unknown.
    return qMax(0, FWinnerButtons->checkedId());
}

void TfrmPlayerMatch::SetWinnerIndex(int index) {
    if (QAbstractButton* radio = FWinnerButtons->button(index)) {
        radio->setChecked(true);
    } else if (QAbstractButton* checked = FWinnerButtons->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted for that one call. An index without a button therefore leaves no radio checked.
        FWinnerButtons->setExclusive(false);
        checked->setChecked(false);
        FWinnerButtons->setExclusive(true);
    }
    FScoreBox->SetWinner(qBound(0, index, 3));
}

int TfrmPlayerMatch::ScoreStatusCode() const {
    // A status this dialog cannot show stays as loaded.
    return FScoreStatus->currentIndex() < 0 ? FLoadedStatus : FScoreStatus->currentData().toInt();
}

// ---------------------------------------------------------------------------
// Storing

void TfrmPlayerMatch::ReadPlayers() {
    for (int side = 1; side <= 2; ++side) {
        for (int slot = 1; slot <= 2; ++slot) {
            TKestroComboBoxEx* combo = PlayerCombo(side, slot);
            // Only slots 1 and 2 come from combos; slot 3 keeps what SetMatch loaded.
            FPlayers[side - 1][slot - 1] = combo->ItemObject<TPlayer>(combo->ItemIndex());
        }
    }
}

bool TfrmPlayerMatch::AskMissingPlayer(const TPlayer* player, int side) {
    // The operator is asked only for an empty slot; true means go on without that player.
    if (player)
        return true;
    return TDeskDialogs::Ask(this, TMessageKind::Warning,
                             Tr("No player is selected for %s. Continue?")
                                 .replace(QStringLiteral("%s"), FTeamLabel[side - 1]->text()));
}

bool TfrmPlayerMatch::Apply() {
    TTournament* t = Tournament();
    if (!FSubMatch || !t)
        return false;

    const int level = FScoreBox->CheckWinner();
    // Level 2 is an error and blocks storing. Level 1 is a warning the operator can accept, and it
    // is not asked at all when the tournament's PointsType is 2.
    if (level == 2) {
        TDeskDialogs::Error(this, FScoreBox->ErrorString());
        return false;
    }
    if (level == 1 && t->PointsType() != 2 &&
        !TDeskDialogs::Ask(this, TMessageKind::Warning,
                           FScoreBox->ErrorString() + QLatin1Char('\r') +
                               Tr("Click yes to save.\r\nClick no to edit.")))
        return false;

    ReadPlayers();
    // A decided rubber needs a first player on each side, or the operator's consent to go without
    // one.
    const bool decided = WinnerIndex() > 0;
    for (int side = 1; side <= 2; ++side) {
        if (decided && !AskMissingPlayer(FPlayers[side - 1][0], side))
            return false;
    }
    if (FSubMatch->IsDoubles() || FSubMatch->IsTriples()) {
        for (int side = 1; side <= 2; ++side) {
            // A second player is asked for only on a side that has a first player. Choosing the
            // same player in both slots is refused.
            if (FPlayers[side - 1][0] && !AskMissingPlayer(FPlayers[side - 1][1], side))
                return false;
        }
        for (int side = 1; side <= 2; ++side) {
            if (FPlayers[side - 1][0] && FPlayers[side - 1][0] == FPlayers[side - 1][1]) {
                TDeskDialogs::Error(
                    this, Tr("You have selected the same player twice for %s.")
                              .replace(QStringLiteral("%s"), FTeamLabel[side - 1]->text()));
                return false;
            }
        }
    }

    // The other-desk question comes last, so it is asked only once storing would really happen.
    if (!AskOtherDesk())
        return false;

    WriteBack();
    RefreshMainWindow();
    return true;
}

bool TfrmPlayerMatch::AskOtherDesk() {
    if (!FMain || !FMain->OnRubberChangedElsewhere)
        return true;
    const QString change = FMain->OnRubberChangedElsewhere(FSubMatch);
    // An empty description means nothing changed elsewhere. A description equal to the shown note
    // means the operator has already seen it, so storing again replaces it without asking.
    if (change.isEmpty() || change == FOtherDesk->Change())
        return true;
    if (!TDeskDialogs::Ask(this, TMessageKind::Warning,
                           Tr("This rubber was changed at another desk: %1. Replace it with "
                              "yours?")
                               .arg(change))) {
        // Declining keeps the operator's edits on screen, with the other desk's values shown
        // beside them.
        ShowOtherDesk(change);
        return false;
    }
    if (FMain->OnWriteLog)
        FMain->OnWriteLog(FSubMatch->LogInfo() + QStringLiteral(" changed at another desk (") +
                          change + QStringLiteral(") USER CONFIRMED REPLACE"));
    return true;
}

void TfrmPlayerMatch::ShowOtherDesk(const QString& change) {
    FOtherDesk->ShowChange(change);
    // The note wraps within the dialog's width; the dialog grows below.
    const int width = FBaseSize.width();
    const int inner =
        width - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    // Example: width 400 with margins of 10 gives an inner width of 380. The note's height at 380,
    // plus the layout spacing, is added below the base height.
    const int extra = FOtherDesk->heightForWidth(inner) + layout()->spacing();
    setFixedSize(width, FBaseSize.height() + extra);
}

void TfrmPlayerMatch::WriteBack() {
    TSubMatch* r = FSubMatch;
    TTournament* t = Tournament();
    const bool reversed = r->Match() && r->Match()->ReverseHomeAway();
    TSaveBatch batch(t);

    TPlayer* const* home = FPlayers[0];
    TPlayer* const* away = FPlayers[1];
    // For a reversed match, the displayed home column is written as team 2 and the away column as
    // team 1.
    TPlayer* const* side1 = reversed ? away : home;
    TPlayer* const* side2 = reversed ? home : away;
    r->SetTeam1Players(side1[0], side1[1], side1[2]);
    r->SetTeam2Players(side2[0], side2[1], side2[2]);
    for (int s = 1; s <= TScore::MaxSets; ++s) {
        r->SetScores(s, reversed ? 2 : 1, FScoreBox->Scores(s, 1));
        r->SetScores(s, reversed ? 1 : 2, FScoreBox->Scores(s, 2));
        r->SetScores(s, 3, FScoreBox->Scores(s, 3));
    }
    r->SetWinner(SwapSides(WinnerIndex(), reversed));

    TCourt* oldCourt = r->Court();
    TCourt* court = FCourt->ItemObject<TCourt>(FCourt->ItemIndex());
    r->SetCourt(court);
    r->SetOfficial1(FUmpire->ItemObject<TOfficial>(FUmpire->ItemIndex()));
    r->SetOfficial2(FServiceJudge->ItemObject<TOfficial>(FServiceJudge->ItemIndex()));
    r->SetMatchOrder(SpinValue(FMatchOrder, FLoadedOrder));
    r->SetDuration(SpinValue(FDuration, FLoadedDuration));
    r->SetShuttles(SpinValue(FShuttles, FLoadedShuttles));
    r->SetScoreStatus(ScoreStatusCode());

    // This runs only when the rubber goes from undecided at the last load or store to decided.
    // Editing an already decided rubber keeps its end time.
    if (StartWinner == 0 && r->Winner() != 0) {
        const TDateTime now = TClock::Now();
        r->SetEndTime(now);
        // A rubber that went on court and got no duration typed in has
        // played from its start until now.
        if (r->Duration() == 0 && r->StartTime() != 0)
            r->SetDuration(TCourtAssignment::MinutesSince(r->StartTime()));
        // Only the first two slots of each side get the time on court.
        for (TPlayer* p : {FPlayers[0][0], FPlayers[0][1], FPlayers[1][0], FPlayers[1][1]}) {
            if (p) {
                p->SetLastTimeOnCourt(now);
                p->Save();
            }
        }
    }
    r->Save();

    // A decided rubber leaves its court; a rubber moved to another court
    // leaves the old one.
    const bool moved = court != oldCourt;
    for (TCourt* c : t->Courts()) {
        if (c->SubMatch() == r && (r->Winner() != 0 || (moved && c != court))) {
            c->SetSubMatch(nullptr);
            c->Save();
        }
    }
    // The stored rubber is not the starting point of the next store.
    StartWinner = r->Winner();
    FLoadedOrder = r->MatchOrder();
    FLoadedDuration = r->Duration();
    FLoadedShuttles = r->Shuttles();
    FLoadedStatus = r->ScoreStatus();
}

void TfrmPlayerMatch::RefreshMainWindow() {
    // The court overview and the rubber list are repainted so they show the stored values.
    if (!FMain)
        return;
    if (FMain->CourtOverview1())
        FMain->CourtOverview1()->update();
    if (FMain->PlayerMatchList())
        FMain->PlayerMatchList()->viewport()->update();
}

// ---------------------------------------------------------------------------
// Buttons and keys

void TfrmPlayerMatch::Button2Click() {
    if (Apply())
        accept();
}

void TfrmPlayerMatch::btnPreviousClick() {
    Walk(-1);
}

void TfrmPlayerMatch::btnNextClick() {
    Walk(1);
}

void TfrmPlayerMatch::Walk(int step) {
    // Walking stores first; a declined question keeps the current rubber.
    if (!Apply())
        return;
    TPlayerMatchList* list = FMain ? FMain->PlayerMatchList() : nullptr;
    if (!list)
        return;
    // The rubber's own row comes first; the list's selected row is used when the model does not
    // hold it.
    int row = list->Model()->RowOf(FSubMatch);
    if (row < 0)
        row = list->ItemIndex();
    const int target = row + step;
    TSubMatch* next = row < 0 ? nullptr : list->Model()->SubMatchAt(target);
    // When there is no rubber at the target row, the dialog stays on the one just stored.
    if (!next)
        return;
    list->SelectItem(target);
    // SetMatch reloads from the stored model, so the baselines and the other-desk note start fresh
    // for the next rubber.
    SetMatch(next);
}
