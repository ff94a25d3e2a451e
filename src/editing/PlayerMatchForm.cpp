// The player match dialog's controls and where they sit: a fixed dialog
// whose one page has the match type and order, the date, each side's
// team with its player boxes, the score box, status, winner, duration,
// court and umpire, and below it the walk buttons, OK and Cancel.
#include "editing/PlayerMatch.h"

#include "desk/KestroComboBoxEx.h"
#include "desk/SportSettings.h"
#include "editing/OtherDeskNote.h"
#include "editing/ScoreEditBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

QString Tr(const char* text) {
    return QApplication::translate("TfrmPlayerMatch", text);
}

constexpr int MaxOrder = 9999;
constexpr int MaxMinutes = 500;
constexpr int MaxShuttles = 500;
constexpr int PlayerRows = 15;
constexpr int OfficialRows = 20;

// A caption that does not fit is cut with an ellipsis rather than widen
// the fixed dialog; its whole text stays its text (and tool tip).
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

// A team's radio button: the name is cut to the button with an ellipsis.
class TElidedRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    QSize minimumSizeHint() const override { return {0, QRadioButton::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QRadioButton::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const int indicator =
            style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this) +
            style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
        option.text =
            fontMetrics().elidedText(option.text, Qt::ElideRight, qMax(0, width() - indicator - 2));
        p.drawControl(QStyle::CE_RadioButton, option);
    }
};

} // namespace

void TfrmPlayerMatch::BuildLayout() {
    setWindowTitle(Tr("Player Match"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(5, 5, 5, 5);
    root->setSpacing(5);

    FPages = new QTabWidget(this);
    auto* page = new QWidget(FPages);
    page->setObjectName(QStringLiteral("TabSheet1"));
    FPages->addTab(page, Tr("Score"));
    root->addWidget(FPages);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(8, 8, 8, 8);
    pageLayout->setSpacing(4);

    QFont bold = font();
    bold.setBold(true);

    // Match type, order and the team match's date.
    auto* top = new QHBoxLayout;
    FMatchType = new QLabel(page);
    FMatchType->setFont(bold);
    FOrderLabel = new QLabel(Tr("Order:"), page);
    FMatchOrder = new QSpinBox(page);
    FMatchOrder->setRange(0, MaxOrder);
    FMatchOrder->setFixedWidth(60);
    FOrderLabel->setBuddy(FMatchOrder);
    top->addWidget(FMatchType);
    top->addStretch(1);
    top->addWidget(FOrderLabel);
    top->addWidget(FMatchOrder);
    pageLayout->addLayout(top);
    FDatum = new QLabel(page);
    pageLayout->addWidget(FDatum);

    // Each side: its team, the "..." button and the player boxes. The
    // second box keeps its room while hidden, so walking from a singles
    // to a doubles rubber moves nothing.
    for (int side = 1; side <= 2; ++side) {
        auto* head = new QHBoxLayout;
        auto* label = new TElidedLabel(page);
        label->setFont(bold);
        FTeamLabel[side - 1] = label;
        auto* button = new QToolButton(page);
        button->setText(QStringLiteral("..."));
        button->setFixedSize(25, 21);
        FPlayerButton[side - 1] = button;
        head->addWidget(label, 1);
        head->addWidget(button);
        pageLayout->addSpacing(side == 1 ? 2 : 4);
        pageLayout->addLayout(head);
        for (int slot = 1; slot <= 2; ++slot) {
            auto* combo = new TKestroComboBoxEx(page);
            combo->SetImages(FSmallImages);
            combo->setMaxVisibleItems(PlayerRows);
            QSizePolicy policy = combo->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            combo->setSizePolicy(policy);
            combo->setAccessibleName(side == 1 ? Tr("Home player %1").arg(slot)
                                               : Tr("Away player %1").arg(slot));
            FPlayerCombo[side - 1][slot - 1] = combo;
            pageLayout->addWidget(combo);
        }
        label->setBuddy(FPlayerCombo[side - 1][0]);
    }

    pageLayout->addSpacing(4);
    FScoreBox = new TScoreEditBox(page);
    FScoreBox->setObjectName(QStringLiteral("ScoreEditBox1"));
    FScoreBox->setAccessibleName(Tr("Score"));
    pageLayout->addWidget(FScoreBox, 0, Qt::AlignLeft);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 4, 0, 0);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    FStatusLabel = new QLabel(Tr("Status:"), page);
    FScoreStatus = new QComboBox(page);
    FScoreStatus->setFixedWidth(100);
    form->addRow(FStatusLabel, FScoreStatus);
    pageLayout->addLayout(form);

    FWinnerGroup = new QGroupBox(Tr("Winner"), page);
    auto* winnerLayout = new QGridLayout(FWinnerGroup);
    winnerLayout->setContentsMargins(8, 4, 8, 4);
    winnerLayout->setVerticalSpacing(2);
    FWinnerButtons = new QButtonGroup(this);
    const QString fixedCaptions[] = {Tr("Unknown"), QString(), QString(), Tr("Draw")};
    for (int i = 0; i < 4; ++i) {
        // The teams' names give way; "Unknown" and "Draw" keep their width.
        QRadioButton* radio = fixedCaptions[i].isEmpty()
                                  ? new TElidedRadioButton(FWinnerGroup)
                                  : new QRadioButton(fixedCaptions[i], FWinnerGroup);
        FWinnerButtons->addButton(radio, i);
        // Two columns: "Unknown" and "Draw" beside the teams they are not.
        winnerLayout->addWidget(radio, i == 0 || i == 3 ? i / 3 : i - 1, i == 0 || i == 3 ? 1 : 0);
    }
    winnerLayout->setColumnStretch(0, 1);
    winnerLayout->setHorizontalSpacing(12);
    pageLayout->addWidget(FWinnerGroup);

    auto* details = new QFormLayout;
    details->setContentsMargins(0, 4, 0, 0);
    details->setHorizontalSpacing(8);
    details->setVerticalSpacing(4);
    details->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    details->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FDurationLabel = new QLabel(Tr("Duration:"), page);
    FDuration = new QSpinBox(page);
    FDuration->setRange(0, MaxMinutes);
    FDuration->setFixedWidth(60);
    details->addRow(FDurationLabel, FDuration);
    FShuttlesLabel = new QLabel(Tr("Shuttles:"), page);
    FShuttles = new QSpinBox(page);
    FShuttles->setRange(0, MaxShuttles);
    FShuttles->setFixedWidth(60);
    details->addRow(FShuttlesLabel, FShuttles);
    const QStringList& courtWords = SportSettings().CourtWords;
    FCourtLabel = new QLabel(
        (courtWords.isEmpty() ? Tr("Court") : courtWords.first()) + QLatin1Char(':'), page);
    FCourt = new TKestroComboBoxEx(page);
    FCourt->SetImages(FSmallImages);
    details->addRow(FCourtLabel, FCourt);
    FUmpireLabel = new QLabel(Tr("Umpire:"), page);
    FUmpire = new TKestroComboBoxEx(page);
    FUmpire->SetImages(FSmallImages);
    FUmpire->setMaxVisibleItems(OfficialRows);
    details->addRow(FUmpireLabel, FUmpire);
    FServiceJudgeLabel = new QLabel(Tr("Service Judge:"), page);
    FServiceJudge = new TKestroComboBoxEx(page);
    FServiceJudge->SetImages(FSmallImages);
    FServiceJudge->setMaxVisibleItems(OfficialRows);
    details->addRow(FServiceJudgeLabel, FServiceJudge);
    for (TKestroComboBoxEx* combo : {FCourt, FUmpire, FServiceJudge}) {
        QSizePolicy policy = combo->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        combo->setSizePolicy(policy);
    }
    pageLayout->addLayout(details);
    // The two forms above and below the winner share one label column
    // (shuttles and service judge are never shown).
    int labelWidth = 0;
    for (QLabel* l : {FStatusLabel, FDurationLabel, FCourtLabel, FUmpireLabel})
        labelWidth = qMax(labelWidth, l->sizeHint().width());
    for (QLabel* l : {FStatusLabel, FDurationLabel, FCourtLabel, FUmpireLabel})
        l->setMinimumWidth(labelWidth);
    pageLayout->addStretch(1);

    // The bottom panel: walk on the left, OK and Cancel on the right.
    auto* panel = new QHBoxLayout;
    panel->setSpacing(4);
    FPrevious = new QToolButton(this);
    FNext = new QToolButton(this);
    FPrevious->setToolTip(Tr("Previous"));
    FPrevious->setAccessibleName(Tr("Previous"));
    FNext->setToolTip(Tr("Next"));
    FNext->setAccessibleName(Tr("Next"));
    for (QToolButton* b : {FPrevious, FNext}) {
        b->setFixedSize(25, 25);
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
    }
    FOtherDesk = new TOtherDeskNote(this);
    root->addWidget(FOtherDesk);

    FOk = new QPushButton(Tr("OK"), this);
    FOk->setDefault(true);
    FCancel = new QPushButton(Tr("Cancel"), this);
    panel->addWidget(FPrevious);
    panel->addWidget(FNext);
    panel->addStretch(1);
    panel->addWidget(FOk);
    panel->addWidget(FCancel);
    root->addLayout(panel);

    // Tab goes the way a result is entered: players, score, status, winner,
    // the details, then the buttons. The page's one tab takes no focus.
    FPages->tabBar()->setFocusPolicy(Qt::NoFocus);
    QWidget* const order[] = {FPlayerCombo[0][0],
                              FPlayerCombo[0][1],
                              FPlayerCombo[1][0],
                              FPlayerCombo[1][1],
                              FScoreBox,
                              FScoreStatus,
                              FWinnerButtons->button(1),
                              FDuration,
                              FCourt,
                              FUmpire,
                              FMatchOrder,
                              FOk,
                              FCancel,
                              FPrevious,
                              FNext};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}
