// The "Match Forms" dialog over the small league: which day it proposes,
// which team matches of that day reach the preview, and the checks that keep
// it open. The preview is answered in place of the operator: its pages are
// read once generated, and each page is told apart by the two teams on it.
#include "ReportFixture.h"
#include "desk/DeskLeague.h"
#include "desk/GuiApplication.h"

#include "support/FixedClock.h"

#include "core/DateTime.h"
#include "desk/DeskDialogs.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/MainWindow.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/Tournament.h"
#include "printing/MatchForms.h"
#include "printing/QRKestroPrev.h"
#include "printing/QRPrinter.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Lets googletest print a QString in a failed expectation as quoted text; it is found by name
// lookup on the QString argument.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// What the previews showed: the texts of every page, per preview.
struct TPreviews {
    // One entry per preview shown, in the order shown; each entry holds one QStringList per page,
    // the texts found on that page.
    std::vector<std::vector<QStringList>> Runs;
};

// Answers every preview in place of the operator: waits until its pages are
// generated, keeps their texts and closes it.
void ReadPreviews(TPreviews& seen) {
    // The handler takes the place of the modal run of every dialog; it holds `seen` by reference,
    // so the handler must be cleared before `seen` goes away, as TearDown does.
    TDeskDialogs::SetDialogHandler([&seen](QDialog& dialog) {
        auto* preview = qobject_cast<TQRKestroPreview*>(&dialog);
        // Any other dialog is a failure, yet it is still answered Rejected so the code under test
        // can go on.
        if (!preview) {
            ADD_FAILURE() << "not a preview: " << dialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        // Generation is pushed to its end and then awaited for up to 20000 ms; the pages are read
        // only after the printer reports it has finished.
        preview->FinishGeneration();
        const TQRPrinter& printer = preview->QRPrinter();
        if (!QTest::qWaitFor([&printer] { return printer.Finished(); }, 20000)) {
            ADD_FAILURE() << "the preview's pages were not generated";
            return int(QDialog::Rejected);
        }
        // The pages are kept before the preview is answered, so a test reads them from `Seen` once
        // the click that opened the preview returns.
        seen.Runs.push_back(PageTextLists(printer));
        // Every preview is closed as Rejected; the tests check the match forms dialog's own
        // result, not the preview's.
        return int(QDialog::Rejected);
    });
}

class MatchForms : public ::testing::Test {
public:
    // The GUI application must exist once per suite, before any widget is built.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

protected:
    void SetUp() override {
        // Three days, 8 to 10 March 2024, which the tests read as rows 0, 1 and 2 of the day list.
        for (int d : {8, 9, 10}) {
            TTournamentDay* day = L.T.TournamentDays().Add();
            day->SetDate(DateTimeUtils::EncodeDate(2024, 3, d));
        }
        // Every message is recorded and answered Ok, so no message box waits for a person.
        TDeskDialogs::SetMessageHandler([this](const TMessageRequest& request) {
            Messages.push_back(request);
            return TMessageAnswer::Ok;
        });
        ReadPreviews(Seen);
    }

    void TearDown() override {
        // The dialog goes first, while the league and main window it was built on still exist;
        // clearing the handlers then stops lambdas that capture this fixture from outliving it.
        D.reset();
        TDeskDialogs::SetDialogHandler({});
        TDeskDialogs::SetMessageHandler({});
    }

    // Builds times on a March 2024 day down to the millisecond, for the window boundaries in
    // AddDay.
    static TDateTime At(int day, int hour, int minute, int second = 0, int msec = 0) {
        return DateTimeUtils::EncodeDateTime(2024, 3, day, hour, minute, second, msec);
    }

    // Each team pair once, so a page is known by its two teams.
    TMatch* Add(const char* name, int home, int away, TDateTime at, TLocation* location,
                int winner = 0) {
        // A nonzero winner marks the match as finished; "finished" below is given winner 1 and is
        // never expected on a page.
        TMatch* m = L.Match(home, away, at, location);
        m->SetWinner(winner);
        // The label that Printed reports for any page showing this match's two teams.
        Names[m] = QString::fromLatin1(name);
        return m;
    }

    // The day's matches around the default window and the two locations.
    void AddDay() {
        // The default window is 08:00 to 23:59. "from" sits on its start, "before" 1 ms earlier,
        // "to" on its end, and "after" 1 ms later. The pairs 1-2, 3-4, 5-6, 1-3, 2-4, 2-3 and 4-5
        // are all different.
        Add("from", 1, 2, At(9, 8, 0), L.Hall);
        Add("before", 3, 4, At(9, 7, 59, 59, 999), L.Hall);
        Add("to", 5, 6, At(9, 23, 59), L.Arena);
        Add("after", 1, 3, At(9, 23, 59, 0, 1), L.Arena);
        Add("finished", 2, 4, At(9, 12, 0), L.Hall, 1);
        // Meant for the Arena, but its court is in the Hall.
        TMatch* court = Add("court", 2, 3, At(9, 10, 0), L.Arena);
        // The Hall case prints it and the Arena case does not, so its court, not its own location,
        // decides where it counts.
        court->SetCourt(L.Courts[0]);
        // The only match on 10 March, which the day after the last day prints.
        Add("next day", 4, 5, At(10, 10, 0), L.Hall);
        L.T.ClassifyAllMatches();
    }

    TfrmMatchForms& Open() {
        // Reopening replaces the previous dialog and destroys it; processing events lets the show
        // take effect before a test inspects the dialog.
        D = std::make_unique<TfrmMatchForms>(L.T, &W, &W);
        D->show();
        QApplication::processEvents();
        return *D;
    }

    void SelectLocation(const QString& name) {
        TKestroComboBoxEx* combo = D->cbLocation();
        const int index = combo->findText(name);
        // A failed ASSERT here only leaves this helper; the calling test goes on to its own
        // checks.
        ASSERT_GE(index, 0) << name.toStdString();
        combo->SetItemIndex(index);
    }

    // The details print a team's name alone, the table-tennis form after
    // its country code.
    static bool Shows(const QStringList& texts, const QString& team) {
        // Comparing the end of the trimmed text lets the table-tennis form, which puts a country
        // code before the name, still match.
        for (const QString& t : texts)
            if (t.trimmed().endsWith(team))
                return true;
        return false;
    }

    // The named matches on the pages of `pages`, in page order; "?" for a
    // page none of them is on.
    QStringList Printed(const std::vector<QStringList>& pages) const {
        QStringList printed;
        for (const QStringList& texts : pages) {
            QString name = QStringLiteral("?");
            // When several named matches fit a page, the last one in the map's pointer order is
            // kept.
            for (const auto& [m, n] : Names) {
                if (Shows(texts, m->Team1(false, false, true)) &&
                    Shows(texts, m->Team2(false, false, true)))
                    name = n;
            }
            printed << name;
        }
        return printed;
    }

    int SelectedRow() const {
        QTreeWidgetItem* item = D->lvDay()->currentItem();
        // Gives -1 when there is no current item, or when it is not selected. After clearSelection
        // the current item remains but is deselected, and this counts as no day.
        return item && item->isSelected() ? D->lvDay()->indexOfTopLevelItem(item) : -1;
    }

    // It is declared first, so the fixed time of 06:13 on 9 March is in place before the league
    // and main window are built, and it is destroyed last.
    TFixedClock Clock{QDateTime(QDate(2024, 3, 9), QTime(6, 13))};
    TDeskLeague L;
    TfrmMain W;
    std::map<TMatch*, QString> Names;
    std::vector<TMessageRequest> Messages;
    TPreviews Seen;
    // Declared last, so it is destroyed before the league and main window it refers to.
    std::unique_ptr<TfrmMatchForms> D;
};

} // namespace

// Only the date of "now" counts: 23:59 on the 9th still proposes the 9th. Before the tournament
// the first day is proposed, and after it the last.
TEST_F(MatchForms, OpensOnTheFirstDayFromTodayWithTheWholeDayAndEveryLocation) {
    struct Case {
        const char* Name;
        QDateTime Now;
        int Row;
    };
    const Case cases[] = {
        {"before the tournament", QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 0},
        {"first minute of a day", QDateTime(QDate(2024, 3, 9), QTime(0, 0)), 1},
        {"late on a day: dates only", QDateTime(QDate(2024, 3, 9), QTime(23, 59)), 1},
        {"on the last day", QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 2},
        {"after the tournament: the last day", QDateTime(QDate(2024, 3, 11), QTime(9, 0)), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case opens a new dialog at its own time, replacing the one from the case before.
        Clock.SetNow(c.Now);
        Open();
        EXPECT_EQ(SelectedRow(), c.Row);
        EXPECT_EQ(D->Time1()->text(), QStringLiteral("08:00"));
        EXPECT_EQ(D->Time2()->text(), QStringLiteral("23:59"));
        EXPECT_EQ(D->cbLocation()->currentText(), QStringLiteral("<All>"));
    }

    // These checks read the dialog from the last case; the list and combo do not depend on the
    // time.
    QTreeWidget* days = D->lvDay();
    ASSERT_EQ(days->topLevelItemCount(), 3);
    EXPECT_EQ(days->headerItem()->text(0), QStringLiteral("Day"));
    EXPECT_EQ(days->columnWidth(0), 220);
    EXPECT_EQ(days->topLevelItem(1)->text(0),
              DateTimeUtils::FormatDate(DateTimeUtils::EncodeDate(2024, 3, 9)));
    EXPECT_FALSE(days->topLevelItem(1)->icon(0).isNull());
    // "<All>" sorts with the locations and carries no location.
    TKestroComboBoxEx* combo = D->cbLocation();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("<All>"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Arena"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Hall"));
    // Row 0, "<All>", has no location; the named rows carry their location.
    EXPECT_EQ(combo->ItemData(0), nullptr);
    EXPECT_EQ(combo->ItemData(2), L.Hall);
    EXPECT_GE(D->width(), 243);
    EXPECT_GE(D->height(), 366);
}

// For the default window at <All>, "before" and "after" fall outside by 1 ms, "finished" is left
// out, and "next day" is on another day. The window 8:01 to 23:58 drops "from" and "to", and shows
// that a one-digit hour parses.
TEST_F(MatchForms, PrintsTheDaysOpenMatchesInTheWindowAtTheComputedLocation) {
    AddDay();
    struct Case {
        const char* Location;
        const char* From;
        const char* To;
        const char* Printed; // names, comma separated
    };
    const Case cases[] = {
        // Both ends to the millisecond: 07:59:59.999 and 23:59:00.001 stay out.
        {"<All>", "08:00", "23:59", "from,court,to"},
        {"Hall", "08:00", "23:59", "from,court"},
        {"Arena", "08:00", "23:59", "to"},
        {"<All>", "10:00", "10:00", "court"},
        {"<All>", "8:01", "23:58", "court"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Location << ' ' << c.From << '-' << c.To);
        Seen.Runs.clear();
        Open();
        // The clock stands on 9 March, so each opening proposes row 1.
        ASSERT_EQ(SelectedRow(), 1);
        SelectLocation(QString::fromLatin1(c.Location));
        D->Time1()->setText(QString::fromLatin1(c.From));
        D->Time2()->setText(QString::fromLatin1(c.To));
        // The click runs the preview through the dialog handler before it returns, so the pages
        // can be read right away.
        QTest::mouseClick(D->Button1(), Qt::LeftButton);
        ASSERT_EQ(Seen.Runs.size(), 1u);
        EXPECT_EQ(Printed(Seen.Runs[0]), QString::fromLatin1(c.Printed).split(QLatin1Char(',')));
        // After printing, the dialog is accepted and hidden.
        EXPECT_EQ(D->result(), QDialog::Accepted);
        EXPECT_FALSE(D->isVisible());
    }
    EXPECT_TRUE(Messages.empty());

    // Whatever window was used, the next opening offers the whole day again.
    Open();
    EXPECT_EQ(D->Time1()->text(), QStringLiteral("08:00"));
    EXPECT_EQ(D->Time2()->text(), QStringLiteral("23:59"));
}

// The focus goes to the other field first, so the final focus check shows the dialog moved it back
// to the bad field.
TEST_F(MatchForms, ATimeThatDoesNotParseKeepsTheDialogOpenOnItsField) {
    AddDay();
    struct Case {
        const char* Name;
        bool First;
        const char* Text;
    };
    const Case cases[] = {
        {"hour past the day", true, "25:00"},
        {"minutes past the hour", false, "12:60"},
        {"cleared", true, ""},
        {"minutes missing", false, "12:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the messages are cleared; `Seen` is not, so a preview shown in any case also fails
        // every later case.
        Messages.clear();
        Open();
        QLineEdit* field = c.First ? D->Time1() : D->Time2();
        QLineEdit* other = c.First ? D->Time2() : D->Time1();
        field->setText(QString::fromLatin1(c.Text));
        other->setFocus();
        QTest::mouseClick(D->Button1(), Qt::LeftButton);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Messages[0].Text, QStringLiteral("Not a valid time"));
        EXPECT_TRUE(D->isVisible());
        EXPECT_NE(D->result(), QDialog::Accepted);
        EXPECT_EQ(D->focusWidget(), field);
        EXPECT_TRUE(Seen.Runs.empty());
    }
}

TEST_F(MatchForms, ADayWithoutOpenMatchesStillPreviewsAPage) {
    AddDay();
    Open();
    // Day 0, 8 March, has no matches at all, yet one page still reaches the preview.
    D->lvDay()->setCurrentItem(D->lvDay()->topLevelItem(0));
    QTest::mouseClick(D->Button1(), Qt::LeftButton);
    ASSERT_EQ(Seen.Runs.size(), 1u);
    EXPECT_EQ(Seen.Runs[0].size(), 1u);
    EXPECT_EQ(D->result(), QDialog::Accepted);
}

TEST_F(MatchForms, AfterTheLastDayOkPrintsTheLastDay) {
    AddDay();
    // 1 April is after the last day, so row 2, 10 March, is proposed, and its only match is "next
    // day".
    Clock.SetNow(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    Open();
    ASSERT_EQ(SelectedRow(), 2);
    QTest::mouseClick(D->Button1(), Qt::LeftButton);
    ASSERT_EQ(Seen.Runs.size(), 1u);
    EXPECT_EQ(Printed(Seen.Runs[0]), QStringList{QStringLiteral("next day")});
}

TEST_F(MatchForms, WithoutAChosenDayOkDoesNothing) {
    AddDay();
    Open();
    // The current item stays but is deselected, which the dialog treats as no day: no preview and
    // no message.
    D->lvDay()->clearSelection();
    QTest::mouseClick(D->Button1(), Qt::LeftButton);
    EXPECT_TRUE(Seen.Runs.empty());
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(D->isVisible());
}

// Table tennis gets its own form, a page per team match; the other sports
// the team match details.
TEST_F(MatchForms, TheSportChoosesTheForm) {
    AddDay();
    for (int sport : {2, 3}) {
        SCOPED_TRACE(sport);
        L.T.SetSport(sport);
        Seen.Runs.clear();
        Open();
        SelectLocation(QStringLiteral("Hall"));
        QTest::mouseClick(D->Button1(), Qt::LeftButton);
        ASSERT_EQ(Seen.Runs.size(), 1u);
        // ASSERT rather than EXPECT, so the first page exists before it is indexed below.
        ASSERT_EQ(Printed(Seen.Runs[0]),
                  (QStringList{QStringLiteral("from"), QStringLiteral("court")}));
        const QStringList& first = Seen.Runs[0][0];
        EXPECT_EQ(first.contains(QStringLiteral("Signature of Team Captains")), sport == 3);
        EXPECT_EQ(first.contains(QStringLiteral("Signatures")), sport != 3);
    }
}

TEST_F(MatchForms, Screenshot) {
    AddDay();
    Open();
    // The directory comes from a compile-time macro; mkpath creates it when it is missing.
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(D->grab().save(QDir(dir).filePath(QStringLiteral("match-forms-dialog.png"))));
}
