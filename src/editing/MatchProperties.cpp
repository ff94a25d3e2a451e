/*
 * A dialog for viewing and editing one team match: its schedule, the two team scores, winner,
 * status, shoot-out, court, penalty points, note and each team's line-up grid. SetMatch fills
 * every control from the match. When the match reverses home and away, it turns the stored
 * team-1/team-2 values into the order shown on screen, and Apply turns them back while writing the
 * controls into the match, once all confirmation questions have been answered. Edit builds the
 * dialog, calls SetMatch and runs it modally. OK applies and closes only on success; Apply writes
 * without closing. Every spin box calls edtScore1Change, which shows a red hint while the entered
 * score differs from the calculated one.
 */
#include "editing/MatchProperties.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "desk/DeskDialogs.h"
#include "desk/ImageList.h"
#include "desk/ImageListPicture.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/MainWindow.h"
#include "desk/SportSettings.h"
#include "editing/OtherDeskNote.h"
#include "editing/TeamCompositionGrid.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/Tournament.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

QString Tr(const char* text) {
    // The context name means translations are looked up under the dialog's class.
    return QApplication::translate("TfrmMatchProperties", text);
}

struct TStatusItem {
    const char* Caption;
    int Code;
};
// The code is stored as combo item data; code 0, with an empty caption, means no special status,
// and Apply runs its score checks only for that code.
constexpr TStatusItem StatusItems[] = {{"", 0}, {"w.o.", 1}, {"Ret.", 2}, {"Dis.", 3}};

// Captions of the two balance labels, by sport code; other codes keep the
// last row's.
struct TBalanceCaptions {
    const char* Sets;
    const char* Games;
};
// SetMatch picks the first row for sport code 0 and the second for codes 1 to 3.
constexpr TBalanceCaptions BalanceCaptions[] = {{"Sets Score:", "Games Score:"},
                                                {"Games Score:", "Points Score:"}};

// Picture images of the pages, from the main window's large list.
constexpr int GeneralPicture = 15;
constexpr int NotePicture = 59;
// The spin boxes' ranges: the team score's, and the framework's default
// for up-downs, which the penalty fields keep.
constexpr int MaxTeamScore = 1000;
constexpr int MaxPenalty = 100;
// The court combo's maximum number of visible drop-down items.
constexpr int CourtRows = 15;
// The upper bound on a team grid's minimum size set in SetMatch.
const QSize MaxGridSize(900, 600);
// Light yellow, as the note is shown everywhere.
const QColor MemoColor(0xFF, 0xFF, 0xCC);

QString Pair(int a, int b) {
    // For example Pair(3, 1) gives "3-1".
    return QStringLiteral("%1-%2").arg(a).arg(b);
}

} // namespace

// FMain may be null; then the pictures stay empty and no image lists are assigned.
TfrmMatchProperties::TfrmMatchProperties(TfrmMain* mainWindow, QWidget* parent)
    : QDialog(parent), FMain(mainWindow) {
    setObjectName(QStringLiteral("frmMatchProperties"));
    FormCreate();
}

TfrmMatchProperties::~TfrmMatchProperties() = default;

bool TfrmMatchProperties::Edit(TfrmMain& mainWindow, TMatch* match) {
    // Returns true only when OK's Apply succeeded; changes written with the Apply button stay in
    // the match even if the dialog is then cancelled and this returns false.
    TfrmMatchProperties dialog(&mainWindow, &mainWindow);
    dialog.SetMatch(match);
    return TDeskDialogs::Exec(dialog) == QDialog::Accepted;
}

void TfrmMatchProperties::FormCreate() {
    BuildLayout();
    FPages->setCurrentIndex(0);
    // Runs after BuildLayout because FScoreStatus is created there.
    for (const TStatusItem& item : StatusItems)
        FScoreStatus->addItem(QString::fromLatin1(item.Caption), item.Code);
}

void TfrmMatchProperties::BuildLayout() {
    setWindowTitle(Tr("Team Match"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    const TImageList* large = FMain ? &FMain->imlLarge() : nullptr;
    auto picture = [large](QWidget* parent, int index) {
        auto* p = new TImageListPicture(parent);
        if (large) {
            p->SetImageList(large);
            p->SetImageIndex(index);
        }
        return p;
    };
    // Every spin box, including the penalty ones, is connected to edtScore1Change, which only
    // compares the two scores, so a penalty change merely re-evaluates the hint.
    auto spin = [this](int max) {
        auto* s = new QSpinBox(this);
        s->setRange(0, max);
        connect(s, &QSpinBox::valueChanged, this, &TfrmMatchProperties::edtScore1Change);
        return s;
    };
    auto readOnly = [this] {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        return e;
    };

    FPages = new QTabWidget(this);

    // General.
    auto* general = new QWidget;
    auto* g = new QGridLayout(general);
    g->addWidget(picture(general, GeneralPicture), 0, 0, 4, 1, Qt::AlignTop);
    FDraw = new QLabel;
    FRound = new QLabel;
    FNr = new QLabel;
    FPlanning = new QLabel;
    int row = 0;
    // Each caption goes into column 1 and its value spans columns 2 to 4, one row per pair.
    for (auto [caption, label] : {std::pair{"Draw:", FDraw}, std::pair{"Round:", FRound},
                                  std::pair{"Nr:", FNr}, std::pair{"Time:", FPlanning}}) {
        g->addWidget(new QLabel(Tr(caption)), row, 1);
        g->addWidget(label, row++, 2, 1, 3);
    }
    // Index 0 is the team shown first, which is stored team 2 when the match is reversed.
    for (int i = 0; i < 2; ++i) {
        FTeamEdit[i] = readOnly();
        FPoints[i] = spin(MaxTeamScore);
        g->addWidget(new QLabel(i == 0 ? Tr("Team 1:") : Tr("Team 2:")), row, 1);
        g->addWidget(FTeamEdit[i], row, 2, 1, 2);
        g->addWidget(FPoints[i], row++, 4);
    }
    FCalculate = new QPushButton(Tr("Calculate"));
    connect(FCalculate, &QPushButton::clicked, this, &TfrmMatchProperties::Button4Click);
    g->addWidget(FCalculate, row, 4);
    // Hidden until edtScore1Change finds a difference.
    FCalcScore = new QLabel;
    FCalcScore->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    FCalcScore->hide();
    g->addWidget(FCalcScore, row++, 1, 1, 3);
    g->addWidget(new QLabel(Tr("Status:")), row, 1);
    FScoreStatus = new QComboBox;
    g->addWidget(FScoreStatus, row++, 2, 1, 3);
    FShootoutLabel = new QLabel(Tr("Shootout:"));
    FShootout = new QComboBox;
    g->addWidget(FShootoutLabel, row, 1);
    g->addWidget(FShootout, row++, 2, 1, 3);
    FShootoutLabel->hide();
    FShootout->hide();
    g->addWidget(new QLabel(Tr("Winner:")), row, 1, Qt::AlignTop);
    auto* winners = new QVBoxLayout;
    // WinnerIndex and SetWinnerIndex rely on this order: 0 unknown, 1 and 2 the displayed teams, 3
    // draw. SetMatch gives buttons 1 and 2 their captions.
    for (int i = 0; i < 4; ++i) {
        FWinner[i] = new QRadioButton;
        winners->addWidget(FWinner[i]);
    }
    FWinner[0]->setText(Tr("Unknown"));
    FWinner[3]->setText(Tr("Draw"));
    FWinner[0]->setChecked(true);
    g->addLayout(winners, row++, 2, 1, 3);
    // These starting captions equal the second BalanceCaptions row; SetMatch replaces them for
    // sport code 0.
    FSetCaption = new QLabel(Tr("Games Score:"));
    FGameCaption = new QLabel(Tr("Points Score:"));
    FSetSaldo = new QLabel;
    FGameSaldo = new QLabel;
    g->addWidget(FSetCaption, row, 1);
    g->addWidget(FSetSaldo, row++, 2, 1, 3);
    g->addWidget(FGameCaption, row, 1);
    g->addWidget(FGameSaldo, row++, 2, 1, 3);
    g->addWidget(new QLabel(Tr("Court:")), row, 1);
    FCourt = new TKestroComboBoxEx;
    // Unsorted, so items keep their insertion order, "<None>" first, which FillCourts relies on
    // when it picks the index to select.
    FCourt->SetSorted(false);
    FCourt->setMaxVisibleItems(CourtRows);
    if (FMain)
        FCourt->SetImages(&FMain->imlSmall());
    g->addWidget(FCourt, row++, 2, 1, 3);
    g->setColumnStretch(3, 1);
    g->setRowStretch(row, 1);
    FPages->addTab(general, Tr("General"));

    // Penalty points, for the standings and for the rubbers.
    auto* penalties = new QWidget;
    auto* p = new QGridLayout(penalties);
    p->addWidget(picture(penalties, GeneralPicture), 0, 0, 2, 1, Qt::AlignTop);
    // Takes the member arrays by reference to fill them in place; row i of a group is displayed
    // team i.
    auto group = [&](const char* caption, QLineEdit*(&names)[2], QSpinBox*(&values)[2]) {
        auto* box = new QGroupBox(Tr(caption));
        auto* l = new QGridLayout(box);
        for (int i = 0; i < 2; ++i) {
            names[i] = readOnly();
            values[i] = spin(MaxPenalty);
            l->addWidget(names[i], i, 0);
            l->addWidget(values[i], i, 1);
        }
        l->setColumnStretch(0, 1);
        return box;
    };
    p->addWidget(group("Penalty Points", FPenaltyTeam, FPenalty), 0, 1);
    p->addWidget(group("Penalty Points (Rubbers)", FPenaltyRubbersTeam, FPenaltyRubbers), 1, 1);
    p->setRowStretch(2, 1);
    FPages->addTab(penalties, Tr("Penalty Pts"));

    // Note.
    auto* note = new QWidget;
    auto* n = new QGridLayout(note);
    n->addWidget(picture(note, NotePicture), 0, 0, 2, 1, Qt::AlignTop);
    FHighlight = new QCheckBox(Tr("Highlight"));
    FMemoTimeStamp = new QLabel;
    FMemo = new QPlainTextEdit;
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memo = FMemo->palette();
    memo.setColor(QPalette::Base, MemoColor);
    FMemo->setPalette(memo);
    // This also fires on the setPlainText in SetMatch, so SetMatch clears the flag afterwards.
    connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { MatchMemoChanged = true; });
    n->addWidget(FHighlight, 0, 1);
    n->addWidget(FMemoTimeStamp, 0, 2, Qt::AlignRight);
    n->addWidget(FMemo, 1, 1, 1, 2);
    FPages->addTab(note, Tr("Note"));

    // Both team pages are set up identically; SetMatch later gives them their teams and tab
    // captions.
    for (int i = 0; i < 2; ++i) {
        FTeamPage[i] = new QWidget;
        auto* l = new QVBoxLayout(FTeamPage[i]);
        l->setContentsMargins(5, 5, 5, 5);
        FGrid[i] = new TTeamCompositionGrid(FTeamPage[i]);
        FGrid[i]->SetBorderWidth(5);
        FGrid[i]->SetDefaultColWidth(30);
        FGrid[i]->SetSelectionColor(QColor(0xC2, 0xE0, 0xFF));
        FGrid[i]->SetRightClickSelect(true);
        if (FMain)
            FGrid[i]->SetImages(&FMain->imlSmall());
        l->addWidget(FGrid[i]);
        FPages->addTab(FTeamPage[i], i == 0 ? Tr("Team 1") : Tr("Team 2"));
    }

    FOk = new QPushButton(Tr("OK"));
    FOk->setDefault(true);
    FCancel = new QPushButton(Tr("Cancel"));
    FApplyButton = new QPushButton(Tr("Apply"));
    // OK and Apply both write through Apply; Cancel rejects without writing anything.
    connect(FOk, &QPushButton::clicked, this, &TfrmMatchProperties::Button2Click);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FApplyButton, &QPushButton::clicked, this, &TfrmMatchProperties::Button3Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    buttons->addWidget(FApplyButton);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(5, 5, 5, 5);
    main->addWidget(FPages);
    // Sits between the pages and the buttons; AskOtherDesk fills it and grows the dialog when a
    // change made at another desk is kept.
    FOtherDesk = new TOtherDeskNote(this);
    main->addWidget(FOtherDesk);
    main->addLayout(buttons);
    // The client area the dialog was drawn for, grown where the font needs it.
    resize(QSize(349, 477).expandedTo(sizeHint()));
}

bool TfrmMatchProperties::Reversed() const {
    // False without a match, so every mapping below then keeps the stored order.
    return FMatch && FMatch->ReverseHomeAway();
}

int TfrmMatchProperties::CalcScore(int displayed) const {
    if (!FMatch)
        return 0;
    // Acts as an exclusive or: displayed team 1 of a reversed match gives Team2CalcScore, and
    // displayed team 2 gives Team1CalcScore.
    const bool first = (displayed == 1) != Reversed();
    return first ? FMatch->Team1CalcScore() : FMatch->Team2CalcScore();
}

int TfrmMatchProperties::Score(int displayed) const {
    // Expects 1 or 2; any other value indexes outside the two-element array.
    return FPoints[displayed - 1]->value();
}

int TfrmMatchProperties::WinnerIndex() const {
    for (int i = 0; i < 4; ++i) {
        if (FWinner[i]->isChecked())
            return i;
    }
    // Falls back to 0, Unknown, when no button is checked.
    return 0;
}

void TfrmMatchProperties::SetWinnerIndex(int index) {
    FWinner[index >= 0 && index < 4 ? index : 0]->setChecked(true);
}

int TfrmMatchProperties::ComboCode(const QComboBox* combo) const {
    // Reads 0 when nothing is selected, which for both combos means none.
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

void TfrmMatchProperties::SelectCode(QComboBox* combo, int code) {
    // findData returns -1 for a code with no item, which clears the selection; ComboCode then
    // reads 0.
    combo->setCurrentIndex(combo->findData(code));
}

// Needs FMatch set; SetMatch calls it only after checking for null. The first item is "<None>"
// with no court object, so a match without a court, or with one missing from the list, selects
// index 0.
void TfrmMatchProperties::FillCourts() {
    FCourt->BeginUpdate();
    FCourt->clear();
    FCourt->AddItem(Tr("<None>"), -1, nullptr);
    int selected = 0;
    if (TTournament* t = FMatch->Tournament()) {
        const int image = SportSettings().CourtIconIndex;
        for (TCourt* c : t->Courts()) {
            QString caption = c->Name();
            if (c->Location())
                caption += QStringLiteral(" - ") + c->Location()->Name();
            // A court busy at the match's play time shows the image after the usual court icon.
            const int index =
                FCourt->AddItem(caption, c->Busy(FMatch->PlayTime()) ? image + 1 : image, c);
            if (c == FMatch->Court())
                selected = index;
        }
    }
    FCourt->EndUpdate();
    // Selected only after EndUpdate, once the item list is final.
    FCourt->SetItemIndex(selected);
}

// A null match returns at once and leaves the controls as built.
void TfrmMatchProperties::SetMatch(TMatch* aMatch) {
    FMatch = aMatch;
    if (!FMatch)
        return;
    const bool reversed = Reversed();
    Team1 = FMatch->Player1();
    Team2 = FMatch->Player3();

    FRound->setText(FMatch->RoundName());
    FDraw->setText(FMatch->Draw() ? FMatch->Draw()->DrawName() : QString());
    const TDateTime time = FMatch->PlayTime();
    FPlanning->setText(
        (DateTimeUtils::FormatDate(time) + QLatin1Char(' ') + DateTimeUtils::FormatTime(time))
            .trimmed());
    FNr->setText(FMatch->MatchNrStr());

    // Team1/Team2 texts already follow the displayed orientation.
    const QString shown[2] = {FMatch->Team1(false, false, true), FMatch->Team2(false, false, true)};
    for (int i = 0; i < 2; ++i) {
        FTeamEdit[i]->setText(shown[i]);
        FWinner[i + 1]->setText(shown[i]);
        FPenaltyTeam[i]->setText(shown[i]);
        FPenaltyRubbersTeam[i]->setText(shown[i]);
    }

    // Stored pairs, put in displayed order.
    auto shownPair = [reversed](int first, int second) {
        return reversed ? std::pair{second, first} : std::pair{first, second};
    };
    // Blocks valueChanged while the scores are set, so edtScore1Change does not run on half-set
    // values; it is called once at the end instead.
    const QSignalBlocker b1(FPoints[0]), b2(FPoints[1]);
    auto [s1, s2] = shownPair(FMatch->GetScores(1, 1), FMatch->GetScores(1, 2));
    // When both stored scores are zero the calculated score is shown: a stored 0-0 with a
    // calculated 3-2 shows 3-2, and the hint then stays hidden because the two agree.
    if (s1 == 0 && s2 == 0) {
        s1 = CalcScore(1);
        s2 = CalcScore(2);
    }
    FPoints[0]->setValue(s1);
    FPoints[1]->setValue(s2);
    int winner = FMatch->Winner();
    // Only codes 1 and 2 name a side and are swapped; 0 unknown and 3 draw stay the same.
    if (reversed && (winner == 1 || winner == 2))
        winner = 3 - winner;
    SetWinnerIndex(winner);
    auto [sf, sa] = shownPair(FMatch->TeamSetsFor(), FMatch->TeamSetsAgainst());
    FSetSaldo->setText(Pair(sf, sa));
    auto [gf, ga] = shownPair(FMatch->TeamGamesFor(), FMatch->TeamGamesAgainst());
    FGameSaldo->setText(Pair(gf, ga));
    FCalcScore->setText(Tr("Calculated score is %1-%2").arg(CalcScore(1)).arg(CalcScore(2)));
    auto [p1, p2] = shownPair(FMatch->Team1PenaltyPoints(), FMatch->Team2PenaltyPoints());
    auto [r1, r2] =
        shownPair(FMatch->Team1PenaltyPointsRubbers(), FMatch->Team2PenaltyPointsRubbers());
    // The penalty boxes are blocked by hand for the same reason as the scores.
    for (QSpinBox* s : {FPenalty[0], FPenalty[1], FPenaltyRubbers[0], FPenaltyRubbers[1]})
        s->blockSignals(true);
    FPenalty[0]->setValue(p1);
    FPenalty[1]->setValue(p2);
    FPenaltyRubbers[0]->setValue(r1);
    FPenaltyRubbers[1]->setValue(r2);
    for (QSpinBox* s : {FPenalty[0], FPenalty[1], FPenaltyRubbers[0], FPenaltyRubbers[1]})
        s->blockSignals(false);

    // The shoot-out codes stay the stored sides'; only the captions follow
    // the display.
    FShootout->clear();
    FShootout->addItem(Tr("<None>"), 0);
    // In a reversed match the first team shown is stored team 2, so its item carries code 2, which
    // is the code SetShootOutWinner gets back.
    FShootout->addItem(shown[0], reversed ? 2 : 1);
    FShootout->addItem(shown[1], reversed ? 1 : 2);
    SelectCode(FShootout, FMatch->ShootOutWinner());
    SelectCode(FScoreStatus, FMatch->ScoreStatus());

    FillCourts();

    const TTournament* t = FMatch->Tournament();
    const int sport = t ? t->Sport() : -1;
    // Without a tournament, or for a sport code outside 0 to 3, the captions keep their current
    // text.
    if (sport >= 0 && sport <= 3) {
        const TBalanceCaptions& c = BalanceCaptions[sport == 0 ? 0 : 1];
        FSetCaption->setText(Tr(c.Sets));
        FGameCaption->setText(Tr(c.Games));
    }

    FHighlight->setChecked(FMatch->Highlight() != 0);
    FMemo->setPlainText(FMatch->Note());
    MatchMemoChanged = false;
    FMemoTimeStamp->setText(
        FMatch->NoteTimeStamp() == 0
            ? QString()
            : QLocale().toString(DateTimeUtils::ToQDateTime(FMatch->NoteTimeStamp()),
                                 QLocale::ShortFormat));

    // The grid on page i gets the team shown in position i, in line with the rest of the dialog.
    TPlayer* displayed[2] = {reversed ? FMatch->Player3() : FMatch->Player1(),
                             reversed ? FMatch->Player1() : FMatch->Player3()};
    for (int i = 0; i < 2; ++i) {
        if (FGrid[i]) {
            FGrid[i]->SetMatchImageIndex(SportSettings().MatchIconIndex);
            FGrid[i]->SetTournament(FMatch->Tournament());
            FGrid[i]->SetMatch(FMatch);
            FGrid[i]->SetTeam(displayed[i]);
        }
        // A page whose team is missing keeps its "Team 1" or "Team 2" caption.
        if (displayed[i])
            FPages->setTabText(FPages->indexOf(FTeamPage[i]),
                               i == 0 ? FMatch->Team1(false, false, false)
                                      : FMatch->Team2(false, false, false));
    }
    // Wide and high enough for every rubber's column and every player's row
    // of both line-ups, so nothing needs scrolling in an ordinary match; a
    // very large team scrolls instead of outgrowing the screen.
    for (TTeamCompositionGrid* grid : FGrid) {
        if (!grid)
            continue;
        // The frame and border on both sides plus 4 pixels: with a frame width of 1 and a border
        // of 5 this adds 16.
        const int frame = 2 * (grid->frameWidth() + grid->BorderWidth()) + 4;
        grid->setMinimumSize(QSize(grid->TotalColWidth() + frame, grid->TotalRowHeight() + frame)
                                 .boundedTo(MaxGridSize));
    }
    // Every team page's tab in full: the tabs carry the team names.
    const int tabs =
        FPages->tabBar()->sizeHint().width() + 2 * layout()->contentsMargins().left() + 8;
    resize(size().expandedTo(sizeHint()).expandedTo(QSize(tabs, 0)));
    // The single hint update left out while signals were blocked.
    edtScore1Change();
}

void TfrmMatchProperties::edtScore1Change() {
    if (!FMatch)
        return;
    // Shown as soon as either displayed score differs from its calculated value.
    FCalcScore->setVisible(Score(1) != CalcScore(1) || Score(2) != CalcScore(2));
}

void TfrmMatchProperties::Button4Click() {
    // These setValue calls are not blocked, so the hint updates and hides.
    FPoints[0]->setValue(CalcScore(1));
    FPoints[1]->setValue(CalcScore(2));
    const int p1 = Score(1);
    const int p2 = Score(2);
    // Derives the winner from the calculated score: 0-0 unknown, 3-2 team 1, 2-3 team 2, 2-2 draw.
    if (p1 == 0 && p2 == 0)
        SetWinnerIndex(0);
    else if (p1 > p2)
        SetWinnerIndex(1);
    else if (p1 < p2)
        SetWinnerIndex(2);
    else
        SetWinnerIndex(3);
}

void TfrmMatchProperties::Button2Click() {
    // Closes only when Apply wrote the match.
    if (Apply())
        accept();
}

void TfrmMatchProperties::Button3Click() {
    Apply();
}

// Returns true when nothing needs asking: no main window or callback, no change reported, or a
// change equal to the one the note already shows. Declining shows the change in the note and
// returns false; confirming logs the replacement and returns true.
bool TfrmMatchProperties::AskOtherDesk() {
    if (!FMain || !FMain->OnTeamMatchChangedElsewhere)
        return true;
    const QString change = FMain->OnTeamMatchChangedElsewhere(FMatch);
    if (change.isEmpty() || change == FOtherDesk->Change())
        return true;
    if (!TDeskDialogs::Ask(this, TMessageKind::Warning,
                           Tr("This team match was changed at another desk: %1. Replace it "
                              "with yours?")
                               .arg(change))) {
        FOtherDesk->ShowChange(change);
        resize(size().expandedTo(sizeHint()));
        return false;
    }
    if (FMain->OnWriteLog)
        FMain->OnWriteLog(QStringLiteral("Match[ID:%1] %2 - %3 changed at another desk (%4) USER "
                                         "CONFIRMED REPLACE")
                              .arg(QString::number(FMatch->ID()),
                                   FMatch->Team1(false, false, false),
                                   FMatch->Team2(false, false, false), change));
    return true;
}

// Returns false without a match or when any question is declined; in both cases nothing is
// written.
bool TfrmMatchProperties::Apply() {
    if (!FMatch)
        return false;
    const int p1 = Score(1);
    const int p2 = Score(2);
    const int winner = WinnerIndex();
    const int status = ComboCode(FScoreStatus);

    // Every question comes first: a declined one leaves the match untouched.
    if (status == 0 && p1 == 0 && p2 == 0 && winner != 0 &&
        !TDeskDialogs::Ask(this, TMessageKind::Warning,
                           Tr("You have selected a winner but did enter a score or a status "
                              "for the match.\r\nClick yes to save\r\nClick no to edit.")))
        return false;
    // The same check the score edit box makes on a rubber: a winner the
    // entered score contradicts.
    const bool contradicts = (winner == 1 && p1 < p2) || (winner == 2 && p1 > p2);
    if (status == 0 && contradicts &&
        !TDeskDialogs::Ask(this, TMessageKind::Warning,
                           Tr("Please check the selected winner.") + QLatin1Char('\r') +
                               Tr("Click yes to save.\r\nClick no to edit.")))
        return false;

    if (!AskOtherDesk())
        return false;

    // What follows is one operator action: one outbox transaction.
    const TSaveAction action(FMatch->Tournament());
    const bool reversed = Reversed();
    FMatch->SetCourt(FCourt->ItemObject<TCourt>(FCourt->ItemIndex()));
    // Displayed scores go back to the stored sides: in a reversed match the first box's value
    // becomes stored score 2.
    FMatch->SetScores(1, reversed ? 2 : 1, p1);
    FMatch->SetScores(1, reversed ? 1 : 2, p2);
    int stored = winner;
    if (reversed && (stored == 1 || stored == 2))
        stored = 3 - stored;
    FMatch->SetWinner(stored);
    // The index of the box that shows stored team 1: 1 when reversed, else 0.
    const int first = reversed ? 1 : 0;
    const int second = 1 - first;
    FMatch->SetTeam1PenaltyPoints(FPenalty[first]->value());
    FMatch->SetTeam2PenaltyPoints(FPenalty[second]->value());
    FMatch->SetTeam1PenaltyPointsRubbers(FPenaltyRubbers[first]->value());
    FMatch->SetTeam2PenaltyPointsRubbers(FPenaltyRubbers[second]->value());
    FMatch->SetScoreStatus(status);
    FMatch->SetHighlight(FHighlight->isChecked() ? 1 : 0);
    FMatch->SetNote(FMemo->toPlainText());
    // The flag is not cleared here, so after a note edit each later Apply also restamps the note.
    if (MatchMemoChanged) {
        FMatch->SetNoteTimeStamp(TClock::Now());
        FMemoTimeStamp->setText(QLocale().toString(
            DateTimeUtils::ToQDateTime(FMatch->NoteTimeStamp()), QLocale::ShortFormat));
    }
    FMatch->SetShootOutWinner(ComboCode(FShootout));
    for (TTeamCompositionGrid* grid : FGrid) {
        if (grid)
            grid->Save();
    }
    // Runs after every field, court and line-up has been written.
    FMatch->ProcessWinner();
    // Counts the successful applies of this dialog.
    ++FApplied;
    return true;
}
