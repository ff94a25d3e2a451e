// "Match Form" and "Match Forms..." at the desk: which report the preview
// shows, that printing it (and only printing it) sends the team match's
// printed flag to the planner, and the two demo renders to PNG files under
// the build's screenshots folder. Look at those after a change to a report.
#include "RealPlannerFixture.h"
#include "printing/ReportFixture.h"

#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "printing/MatchForms.h"
#include "printing/QRExportFilter.h"
#include "printing/QRKestroPrev.h"
#include "printing/QRPrinter.h"
#include "printing/QuickRep.h"
#include "printing/ReportPrinting.h"
#include "printing/ToolRunner.h"
#include "sync/DeskSession.h"

#include <QAction>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The texts of every page of the preview, once all are generated.
std::vector<QStringList> PreviewPages(TQRKestroPreview& preview) {
    preview.FinishGeneration();
    const TQRPrinter& printer = preview.QRPrinter();
    if (!QTest::qWaitFor([&printer] { return printer.Finished(); }, 20000))
        return {};
    return PageTextLists(printer);
}

// Whether a page shows `team`: the details print its name alone, the
// table-tennis form after its country code.
bool ShowsTeam(const QStringList& texts, const QString& team) {
    for (const QString& t : texts)
        if (!team.isEmpty() && t.trimmed().endsWith(team))
            return true;
    return false;
}

// What the preview is answered with in place of the operator.
enum class TPreviewAnswer { Close, Print };

class DeskPrinting : public DeskFixture {
protected:
    void TearDown() override {
        TReportPrinting::SetPrinterFactory({});
        TReportPrinting::SetDialogHandler({});
        DeskFixture::TearDown();
    }

    TfrmMain& Window() { return FDesk->Window(); }
    TTournament& T() { return FDesk->Session().Tournament(); }

    // An undecided team match with rubbers whose form was never printed,
    // selected in "Scheduled".
    TMatch* SelectUnprinted() {
        TMatchListModel* scheduled = Window().MatchLists()->Model(0);
        for (int i = 0; i < scheduled->ItemCount(); ++i) {
            TMatch* m = scheduled->MatchAt(i);
            if (m->Winner() == 0 && !m->MatchFormPrinted() && m->SubMatches().Count() > 0) {
                Window().MatchLists()->SetTab(0);
                Window().MatchLists()->List(0)->SelectItem(i);
                return m;
            }
        }
        return nullptr;
    }

    // Printing goes to a PDF file; the print dialog is answered with `accept`.
    void PrintToFile(bool accept) {
        const QString file = FTemp.filePath(QStringLiteral("printed.pdf"));
        TReportPrinting::SetPrinterFactory([file] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            return printer;
        });
        TReportPrinting::SetDialogHandler([accept](QPrinter*) { return accept; });
    }

    // "Match Form" on the selected row; the preview, if one opens, is read
    // into `pages` and answered with `answer`. Returns how many opened.
    int MatchForm(std::vector<QStringList>& pages, TPreviewAnswer answer = TPreviewAnswer::Close) {
        int opened = 0;
        TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
            auto* preview = qobject_cast<TQRKestroPreview*>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            ++opened;
            pages = PreviewPages(*preview);
            if (answer == TPreviewAnswer::Print)
                preview->Button(QStringLiteral("dxBtnPrint"))->trigger();
            return int(QDialog::Rejected);
        });
        Window().MatchLists()->dxBarBtnMatchForm()->trigger();
        TDeskDialogs::SetDialogHandler({});
        return opened;
    }

    // The "MatchFormPrinted" of every update sent for team match `id`, in
    // order ("-" where it is missing).
    QStringList SentPrinted(int id) const {
        QStringList values;
        ForEachSent(FPlanner.Requests(), u"Matches", [&](const TRZMCXml& x, const TXMLNode* m) {
            if (x.GetItemAsInteger(m, u"ID") == id)
                values << (x.GetItem(m, u"MatchFormPrinted")
                               ? x.GetItemAsString(m, u"MatchFormPrinted")
                               : QStringLiteral("-"));
        });
        return values;
    }
};

class DeskPrintingSports : public DeskPrinting, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(DeskPrintingSports, MatchFormPreviewsTheSelectedTeamMatchAlone) {
    const int sport = GetParam();
    FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"), SnapshotAnswer(sport));
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TMatch* m = SelectUnprinted();
    ASSERT_NE(m, nullptr);

    std::vector<QStringList> pages;
    ASSERT_EQ(MatchForm(pages), 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(ShowsTeam(pages[0], m->Team1(false, false, true)));
    EXPECT_TRUE(ShowsTeam(pages[0], m->Team2(false, false, true)));
    // Table tennis has a form of its own; the other sports the details.
    EXPECT_EQ(pages[0].contains(QStringLiteral("Signature of Team Captains")), sport == 3);
    EXPECT_EQ(pages[0].contains(QStringLiteral("Signatures")), sport != 3);

    // Without a selected row there is nothing to print.
    Window().MatchLists()->ActiveList()->SelectItem(-1);
    EXPECT_EQ(MatchForm(pages), 0);
}

INSTANTIATE_TEST_SUITE_P(Sports, DeskPrintingSports, ::testing::Values(2, 3),
                         [](const auto& info) { return "Sport" + std::to_string(info.param); });

TEST_F(DeskPrinting, MatchFormsPrintsTodaysOpenTeamMatches) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    QAction* command = Window().dxBarBtnReportMatchForms();
    ASSERT_TRUE(command->isEnabled());
    // Today's open team matches between 08:00 and 23:59, counted here.
    const TDateTime today = DateTimeUtils::FromQDate(Now().date());
    int open = 0;
    for (TMatch* m : T().ScheduledMatches()) {
        const TDateTime time = DateTimeUtils::TimeOf(m->PlayTime());
        if (DateTimeUtils::DateOf(m->PlayTime()) == today && m->Winner() == 0 &&
            time >= DateTimeUtils::EncodeTime(8, 0, 0, 0) &&
            time <= DateTimeUtils::EncodeTime(23, 59, 0, 0))
            ++open;
    }
    ASSERT_GT(open, 0);

    bool dialogShown = false;
    std::vector<QStringList> pages;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        if (auto* preview = qobject_cast<TQRKestroPreview*>(&dialog)) {
            pages = PreviewPages(*preview);
            return int(QDialog::Rejected);
        }
        auto* forms = qobject_cast<TfrmMatchForms*>(&dialog);
        if (!forms)
            return int(QDialog::Rejected);
        dialogShown = true;
        const TTournamentDay* day = forms->SelectedDay();
        EXPECT_EQ(day ? DateTimeUtils::DateOf(day->Date()) : 0, today);
        forms->Button1()->click();
        return forms->result();
    });
    command->trigger();
    TDeskDialogs::SetDialogHandler({});
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(int(pages.size()), open);
}

TEST_F(DeskPrinting, OnlyAnAcceptedPrintSendsTheFormPrinted) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TMatch* m = SelectUnprinted();
    ASSERT_NE(m, nullptr);
    std::vector<QStringList> pages;

    // Previewed only, then a print whose dialog is cancelled: nothing changes.
    ASSERT_EQ(MatchForm(pages), 1);
    PrintToFile(false);
    ASSERT_EQ(MatchForm(pages, TPreviewAnswer::Print), 1);
    // The sender runs every 20 ms; give it ample time to send anything.
    QTest::qWait(300);
    EXPECT_FALSE(m->MatchFormPrinted());
    EXPECT_TRUE(SentPrinted(m->ID()).isEmpty());

    PrintToFile(true);
    ASSERT_EQ(MatchForm(pages, TPreviewAnswer::Print), 1);
    EXPECT_TRUE(m->MatchFormPrinted());
    EXPECT_TRUE(QFileInfo(FTemp.filePath(QStringLiteral("printed.pdf"))).size() > 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !SentPrinted(m->ID()).isEmpty(); }, 10000));
    EXPECT_EQ(SentPrinted(m->ID()), QStringList{QStringLiteral("true")});
}

// While a refresh runs, neither command may print the tournament it is
// replacing.
TEST_F(DeskPrinting, BothCommandsWaitForARunningRefresh) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    ASSERT_NE(SelectUnprinted(), nullptr);
    TPlannerTestServer::TAnswer slow = SnapshotAnswer(Sport);
    slow.DelayMs = 500;
    FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"), slow);
    int opened = 0;
    TDeskDialogs::SetDialogHandler([&](QDialog&) {
        ++opened;
        return int(QDialog::Rejected);
    });
    bool busy = false;
    QTimer::singleShot(100, Window().MatchLists(), [&] {
        busy = FDesk->Busy();
        Window().MatchLists()->dxBarBtnMatchForm()->trigger();
        Window().dxBarBtnReportMatchForms()->trigger();
    });
    EXPECT_TRUE(FDesk->RefreshTournament());
    EXPECT_TRUE(busy);
    EXPECT_EQ(opened, 0);
}

namespace {

// The demo league of one sport in the real planner, its first decided team
// match's form exported to PDF and rendered at 100 dpi.
class DemoRenders : public RealPlannerFixture, public ::testing::WithParamInterface<int> {
protected:
    int DemoSport() const override { return GetParam(); }
};

} // namespace

TEST_P(DemoRenders, TheFormOfADemoTeamMatch) {
    if (!HaveTool(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is not installed";
    StartAgainstPlanner();
    ASSERT_TRUE(LoginWith(Password()));
    TfrmMain& window = FDesk->Window();
    // A decided team match fills every part of the form.
    TMatchListModel* finished = window.MatchLists()->Model(2);
    ASSERT_GT(finished->ItemCount(), 0);
    window.MatchLists()->SetTab(2);
    window.MatchLists()->List(2)->SelectItem(0);

    const QString name = GetParam() == 3 ? QStringLiteral("match-form-tt-demo")
                                         : QStringLiteral("team-match-details-demo");
    const QString pdf = FTemp.filePath(name + QStringLiteral(".pdf"));
    int opened = 0;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* preview = qobject_cast<TQRKestroPreview*>(&dialog);
        if (!preview)
            return int(QDialog::Rejected);
        ++opened;
        EXPECT_FALSE(PreviewPages(*preview).empty());
        ExportPdf(preview->QRPrinter(), pdf, preview->Report().ReportTitle);
        return int(QDialog::Rejected);
    });
    window.MatchLists()->dxBarBtnMatchForm()->trigger();
    TDeskDialogs::SetDialogHandler({});
    ASSERT_EQ(opened, 1);

    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const TToolResult r =
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                             QStringLiteral("100"), pdf, QDir(dir).filePath(name)});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_FALSE(QDir(dir).entryList({name + QStringLiteral("*.png")}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sports, DemoRenders, ::testing::Values(2, 3),
                         [](const auto& info) { return "Sport" + std::to_string(info.param); });
