/*
 * Lets the operator pick one tournament day, a time window and an optional location, then previews
 * the forms of the matching team matches. FormCreate builds the widgets, then fills the days, then
 * the locations with "<All>" selected, then shows the default times 08:00 and 23:59. OK runs
 * Button1Click: it parses both times, has CollectMatches filter and sort the day's matches, and
 * hands the list to PrintMatchList. PrintMatchList picks the report by sport and shows it in a
 * modal preview. Only after the preview closes does the dialog save the times and close with OK.
 */
#include "printing/MatchForms.h"

#include "core/Clock.h"
#include "desk/DeskDialogs.h"
#include "desk/DeskImages.h"
#include "desk/ImageList.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/MainWindow.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/MatchList.h"
#include "model/Tournament.h"
#include "printing/MatchFormTableTennis.h"
#include "printing/QRKestroPrev.h"
#include "printing/TeamMatchDetails.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Looks texts up under the dialog's class name, so every string of this file shares one
// translation context.
QString Tr(const char* text) {
    return QApplication::translate("TfrmMatchForms", text);
}

// The sport number Sport() reports for table tennis; any other value gets the team match details
// report.
constexpr int TableTennis = 3;
// The dialog's client area as designed; it grows only when the font needs it.
const QSize DesignSize(243, 366);
// Pixel width of the only day column; the list's minimum width adds the frames so the column fits
// without the horizontal scroll bar, which is turned off.
constexpr int DayColumnWidth = 220;
// How many locations the drop-down shows before it scrolls.
constexpr int LocationRows = 20;
// Hours with an optional first digit (" 8:00" or "08:00"), then two
// required minute digits.
const QString TimeMask = QStringLiteral("09:99;_");

// The dialog's settings. This system keeps none of them: reading gives the
// default, writing is dropped, so the window always opens with the default
// window of the day.
class TMatchFormSettings {
public:
    static TDateTime ReadTime(const QString& name, TDateTime defaultValue) {
        (void)name;
        return defaultValue;
    }
    static void WriteTime(const QString& name, TDateTime value) {
        (void)name;
        (void)value;
    }
};

// Keys for the two window ends; the settings class ignores them.
const QString Time1Name = QStringLiteral("MatchFormTime1");
const QString Time2Name = QStringLiteral("MatchFormTime2");

// A time of day to the millisecond, so both ends of the window compare exactly.
qint64 Milliseconds(TDateTime time) {
    // TimeOf drops the date, so only the time of day is compared. Noon is 0.5 of a day and becomes
    // half of MSecsPerDay. llround puts a value a hair below a whole millisecond on that
    // millisecond instead of truncating it one lower.
    return std::llround(DateTimeUtils::TimeOf(time) * DateTimeUtils::MSecsPerDay);
}

QString TimeText(TDateTime time) {
    // Seconds are dropped and both parts are zero-padded, so 8:05 shows as "08:05", the form the
    // input mask expects.
    const TDateTimeParts p = DateTimeUtils::Decode(time);
    return QStringLiteral("%1:%2")
        .arg(p.Hour, 2, 10, QLatin1Char('0'))
        .arg(p.Minute, 2, 10, QLatin1Char('0'));
}

// The hourglass for the length of a scope, or until put back earlier.
class TWaitCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore; FActive keeps a Restore
    // call followed by the destructor from popping twice.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { Restore(); }
    void Restore() {
        if (FActive)
            QApplication::restoreOverrideCursor();
        FActive = false;
    }

private:
    bool FActive = true;
};

} // namespace

// The report owns nothing of `list` and only keeps a pointer to it, which is safe because the
// report dies when this function returns. Both branches choose the current printer before Init.
void PrintMatchList(QWidget* parent, TTournament& tournament, TMatchList& list) {
    std::unique_ptr<TQuickRep> report;
    if (tournament.Sport() == TableTennis) {
        auto form = std::make_unique<TqrMatchFormTableTennis>(tournament);
        form->UseCurrentPrinter();
        form->Init(&list);
        report = std::move(form);
    } else {
        auto details = std::make_unique<TqrTeamMatchDetails>(tournament);
        details->UseCurrentPrinter();
        details->Init(&list);
        report = std::move(details);
    }
    // Blocks until the preview is closed; the report is destroyed right after.
    TQRKestroPreview::ShowModal(*report, parent);
}

// Everything is built and filled here, so the dialog can be shown at once.
TfrmMatchForms::TfrmMatchForms(TTournament& tournament, TfrmMain* mainWindow, QWidget* parent)
    : QDialog(parent), FTournament(tournament), FMain(mainWindow) {
    setObjectName(QStringLiteral("frmMatchForms"));
    FormCreate();
}

TfrmMatchForms::~TfrmMatchForms() = default;

// The dialog lives on the stack and is parented to the main window.
bool TfrmMatchForms::Execute(TfrmMain& mainWindow, TTournament& tournament) {
    TfrmMatchForms dialog(tournament, &mainWindow, &mainWindow);
    return TDeskDialogs::Exec(dialog) == QDialog::Accepted;
}

// The layout must come first, because the fill steps and LoadSettings write into the widgets it
// creates.
void TfrmMatchForms::FormCreate() {
    BuildLayout();
    FillDays();
    FillLocations();
    LoadSettings();
}

void TfrmMatchForms::BuildLayout() {
    setWindowTitle(Tr("Match Forms"));
    setFont(TfrmMain::DeskFont());
    // Without a main window, no icons are shown and the icon size falls back to 16 by 16.
    const TImageList* small = FMain ? &FMain->imlSmall() : nullptr;

    FDays = new QTreeWidget(this);
    FDays->setObjectName(QStringLiteral("lvDay"));
    FDays->setColumnCount(1);
    FDays->setHeaderLabels({Tr("Day")});
    FDays->setColumnWidth(0, DayColumnWidth);
    FDays->header()->setSectionsMovable(false);
    FDays->header()->setStretchLastSection(false);
    FDays->setRootIsDecorated(false);
    FDays->setItemsExpandable(false);
    FDays->setUniformRowHeights(true);
    FDays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FDays->setSelectionMode(QAbstractItemView::SingleSelection);
    FDays->setSelectionBehavior(QAbstractItemView::SelectRows);
    FDays->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FDays->setIconSize(small ? small->Size() : QSize(16, 16));
    // The chosen day stays as visible when the focus moves to the times.
    QPalette palette = FDays->palette();
    // Copies the active highlight colours into the inactive group.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    FDays->setPalette(palette);

    auto timeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setInputMask(TimeMask);
        // The field is as wide as "00:00" in the current font, plus 18 pixels for the frame and
        // margins.
        const int width = edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00"));
        edit->setFixedWidth(width + 18);
        return edit;
    };
    FTime1 = timeEdit("Time1");
    FTime2 = timeEdit("Time2");
    auto* timeLabel = new QLabel(Tr("Time :"), this);
    timeLabel->setObjectName(QStringLiteral("Label3"));
    timeLabel->setBuddy(FTime1);
    auto* toLabel = new QLabel(Tr("to"), this);
    toLabel->setObjectName(QStringLiteral("Label2"));
    toLabel->setBuddy(FTime2);

    FLocation = new TKestroComboBoxEx(this);
    FLocation->setObjectName(QStringLiteral("cbLocation"));
    FLocation->setMaxVisibleItems(LocationRows);
    if (small)
        FLocation->SetImages(small);
    auto* locationLabel = new QLabel(Tr("Location:"), this);
    locationLabel->setObjectName(QStringLiteral("Label5"));
    locationLabel->setBuddy(FLocation);

    FOk = new QPushButton(Tr("OK"), this);
    FOk->setObjectName(QStringLiteral("Button1"));
    FOk->setDefault(true);
    // OK closes the dialog only from Button1Click, after printing; Cancel rejects directly.
    connect(FOk, &QPushButton::clicked, this, &TfrmMatchForms::Button1Click);
    FCancel = new QPushButton(Tr("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button2"));
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(timeLabel, 0, 0);
    auto* times = new QHBoxLayout;
    times->addWidget(FTime1);
    times->addWidget(toLabel);
    times->addWidget(FTime2);
    times->addStretch(1);
    fields->addLayout(times, 0, 1);
    fields->addWidget(locationLabel, 1, 0);
    fields->addWidget(FLocation, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(FDays, 1);
    layout->addLayout(fields);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    // Tab order runs from the days, through both times and the location, to OK and then Cancel.
    setTabOrder(FDays, FTime1);
    setTabOrder(FTime1, FTime2);
    setTabOrder(FTime2, FLocation);
    setTabOrder(FLocation, FOk);
    setTabOrder(FOk, FCancel);
    FDays->setMinimumWidth(DayColumnWidth + 2 * FDays->frameWidth());
    // The dialog cannot be resized. Each dimension takes the larger of the layout's need and the
    // designed size, so a hint of 260×300 gives 260×366.
    setFixedSize(minimumSizeHint().expandedTo(DesignSize));
}

// Each item carries its day pointer in UserRole, which SelectedDay reads back. The selection goes
// to the first day in list order dated today or later. For example, with days on the 1st, 2nd and
// 3rd and today the 2nd, the 2nd is selected.
void TfrmMatchForms::FillDays() {
    const TImageList* small = FMain ? &FMain->imlSmall() : nullptr;
    const QIcon icon = small ? small->Icon(DeskImage::Day) : QIcon();
    const TDateTime today = TClock::Today();
    QTreeWidgetItem* selected = nullptr;
    QTreeWidgetItem* last = nullptr;
    for (TTournamentDay* day : FTournament.TournamentDays()) {
        auto* item = new QTreeWidgetItem(FDays, {DateTimeUtils::FormatDate(day->Date())});
        item->setIcon(0, icon);
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(day)));
        // DateOf drops the time part, so a day dated today counts whatever its hour.
        if (!selected && DateTimeUtils::DateOf(day->Date()) >= today)
            selected = item;
        last = item;
    }
    // With every day past (printing a day again afterwards), the last day
    // is the likeliest wish; with none chosen, OK would do nothing unsaid.
    if (!selected)
        selected = last;
    if (selected) {
        FDays->setCurrentItem(selected);
        FDays->scrollToItem(selected);
    }
}

void TfrmMatchForms::FillLocations() {
    FLocation->BeginUpdate();
    FLocation->clear();
    // "<All>" gets image -1 and a null object; that null is how it is found again below and how
    // Button1Click knows not to filter.
    FLocation->AddItem(Tr("<All>"), -1, nullptr);
    for (TLocation* location : FTournament.Locations())
        FLocation->AddItem(location->Name(), DeskImage::Location, location);
    FLocation->EndUpdate();
    // Sorting may put a location before "<All>".
    for (int i = 0; i < FLocation->count(); ++i) {
        if (!FLocation->ItemData(i)) {
            FLocation->SetItemIndex(i);
            break;
        }
    }
}

void TfrmMatchForms::LoadSettings() {
    const TDateTime from =
        TMatchFormSettings::ReadTime(Time1Name, DateTimeUtils::EncodeTime(8, 0, 0, 0));
    const TDateTime to =
        TMatchFormSettings::ReadTime(Time2Name, DateTimeUtils::EncodeTime(23, 59, 0, 0));
    FTime1->setText(TimeText(from));
    FTime2->setText(TimeText(to));
}

// A time that does not parse is not written; the other one still is.
void TfrmMatchForms::SaveSettings() {
    TDateTime time = 0;
    if (ParseTime(FTime1->text(), time))
        TMatchFormSettings::WriteTime(Time1Name, time);
    if (ParseTime(FTime2->text(), time))
        TMatchFormSettings::WriteTime(Time2Name, time);
}

TTournamentDay* TfrmMatchForms::SelectedDay() const {
    const QList<QTreeWidgetItem*> items = FDays->selectedItems();
    if (items.isEmpty())
        return nullptr;
    // Selection is single, so the first selected item is the only one.
    return static_cast<TTournamentDay*>(items.first()->data(0, Qt::UserRole).value<void*>());
}

bool TfrmMatchForms::ParseTime(const QString& text, TDateTime& time) {
    // Static, so the pattern is compiled once. Surrounding spaces are allowed, the hour has one or
    // two digits and the minutes exactly two. Range checks are left to TryEncodeTime, whose result
    // is returned; " 8:05" gives hour 8 and minute 5.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    return DateTimeUtils::TryEncodeTime(m.captured(1).toInt(), m.captured(2).toInt(), 0, 0, time);
}

void TfrmMatchForms::CollectMatches(TTournament& tournament, const TTournamentDay* day,
                                    TDateTime from, TDateTime to, const TLocation* location,
                                    TMatchList& list) {
    tournament.GetMatchesPerDay(day, list);
    const qint64 first = Milliseconds(from);
    const qint64 last = Milliseconds(to);
    // Drops matches that already have a winner, lie outside the window, or sit at another
    // location; locations are compared by pointer. With a window of 08:00 to 12:00, a match at
    // 12:00:00.000 is kept and one at 12:00:00.001 is dropped.
    list.RemoveIf([&](const TMatch* m) {
        const qint64 at = Milliseconds(m->PlayTime());
        return m->Winner() != 0 || at < first || at > last ||
               (location && m->CalcLocation() != location);
    });
    // Sorting happens after filtering, so only the kept matches are ordered.
    list.SortTimeMatchOrder();
}

void TfrmMatchForms::Button1Click() {
    const TTournamentDay* day = SelectedDay();
    if (!day)
        return;
    // The hourglass covers parsing and collecting and is put back before any message box or the
    // preview.
    TWaitCursor wait;
    TDateTime from = 0;
    TDateTime to = 0;
    // Pairs each field with the value it fills. The first field that fails stops the loop, so From
    // is reported and focused before To.
    for (auto [edit, time] : {std::pair{FTime1, &from}, std::pair{FTime2, &to}}) {
        if (!ParseTime(edit->text(), *time)) {
            wait.Restore();
            TDeskDialogs::Error(this, Tr("Not a valid time"));
            edit->setFocus();
            return;
        }
    }
    // With "<All>" chosen, the object is the null added for it, and CollectMatches keeps every
    // location.
    auto* location = FLocation->ItemObject<TLocation>(FLocation->ItemIndex());
    TMatchList list;
    CollectMatches(FTournament, day, from, to, location, list);
    wait.Restore();
    // Preview comes before saving and closing, so OK takes effect only after the preview is
    // dismissed, whether or not anything was printed.
    PrintMatchList(this, FTournament, list);
    SaveSettings();
    accept();
}
