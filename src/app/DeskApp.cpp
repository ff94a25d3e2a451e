#include "app/DeskApp.h"

#include "app/LoginDialog.h"
#include "app/RZCfg.h"
#include "core/Clock.h"
#include "core/KestroError.h"
#include "desk/CourtOverview.h"
#include "desk/DeskDialogs.h"
#include "desk/DeskImages.h"
#include "desk/DeskStatusBar.h"
#include "desk/FlagImages.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchLists.h"
#include "desk/SportSettings.h"
#include "messaging/RZMCBase.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QStandardPaths>

#include <exception>

// The session's window hooks, passed on to the window and the log.
class TDeskApp::TView : public TDeskSessionView {
public:
    explicit TView(TDeskApp& app) : FApp(app) {}

    void UpdateCaption() override { W().UpdateCaption(); }
    void ApplySport(int sport) override { W().ApplySport(sport); }
    void SetClubName(const QString& clubName) override { W().SetClubName(clubName); }
    void UpdateMatchListCount(TMatchList* list) override { W().UpdateMatchListCount(list); }
    void RefreshCourtOverview() override { W().RefreshCourtOverview(); }
    void FillLocationCombo() override { W().FillLocationCombo(); }
    void ShowPlayerMatches() override { W().ShowPlayerMatches(); }
    void ShowWarning(const QString& text) override { W().ShowWarning(text); }
    void HideWarning() override { W().HideWarning(); }
    void SetConnectionBusy(bool busy) override {
        W().SetConnectionImage(busy ? DeskImage::ConnectionBusy : DeskImage::ConnectionIdle);
        // Painted at once: the request that follows blocks the main thread.
        W().DeskStatusBar()->repaint();
    }
    void WriteLog(const QString& line) override { FApp.WriteLog(line); }

private:
    TfrmMain& W() { return FApp.Window(); }
    TDeskApp& FApp;
};

TDeskApp::TDeskApp(TConfiguration& configuration, TDeskOptions options)
    : FConfiguration(configuration), FOptions(std::move(options)) {}

TDeskApp::~TDeskApp() {
    Shutdown();
}

QString TDeskApp::DefaultDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
               .filePath(QStringLiteral("Kestro/") + TfrmMain::Title()) +
           QLatin1Char('/');
}

void TDeskApp::Start() {
    FProgramFolder = FOptions.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                      : FOptions.ProgramFolder;
    FConfiguration.Load();
    FDataFolder = FOptions.DataFolder.isEmpty() ? DefaultDataFolder() : FOptions.DataFolder;
    QDir().mkpath(FDataFolder);
    const QString logFolder = QDir(FDataFolder).filePath(QStringLiteral("Log"));
    QDir().mkpath(logFolder);
    FLog = TActivityLog(
        TActivityLog::FileNameFor(logFolder, TClock::Instance().CurrentDateTime().date()));
    WriteLog(TfrmMain::Title() + QStringLiteral(" Started"));

    FWindow = std::make_unique<TfrmMain>();
    FView = std::make_unique<TView>(*this);
    FSession = std::make_unique<TDeskSession>(
        *FView, FDataFolder, TDeskSessionPorts{FOptions.ServerPort, FOptions.PushPort});
    TTournament& tournament = FSession->Tournament();
    tournament.OnMatchProperties = [this](TMatch* match) { EditTeamMatch(match); };
    tournament.InitSport(0, ttRacquetLeague);
    tournament.InitTournamentInformations();
    FWindow->SetTournament(&tournament);
    FWindow->SetMatchLine(FConfiguration.MatchLine());
    FWindow->CourtOverview1()->SetCourtImageIndex(DeskImage::TennisCourt);
    FWindow->CourtOverview1()->SetCourtBusyImageIndex(DeskImage::BusyBase);
    FSession->SetServerProvider([this] { return FConfiguration.RZServer(); });

    if (FOptions.PushPort >= 0 && !FSession->PushListening())
        FStartupProblems << QApplication::translate(
                                "TDeskApp", "The desk cannot listen on port %1 (is another desk "
                                            "running?). It runs without messages from the "
                                            "planner.")
                                .arg(FOptions.PushPort);
    const QString flags = FlagImages::Load(
        QDir(FProgramFolder).filePath(QStringLiteral("RZSYS.DAT")), FWindow->imlFlag());
    if (!flags.isEmpty())
        FStartupProblems << flags + QLatin1Char(' ') +
                                QApplication::translate("TDeskApp", "The desk runs without flags.");

    SportSettings().CourtWords = TSportSettings::CourtWordsFor(0);
    FWindow->SetupMatchColumns();
    FWindow->UpdateCaption();

    QObject::connect(FWindow.get(), &TfrmMain::LoginRequested, FWindow.get(), [this] { Login(); });
    QObject::connect(FWindow.get(), &TfrmMain::RefreshRequested, FWindow.get(),
                     [this] { RefreshTournament(); });
    QObject::connect(FWindow.get(), &TfrmMain::RetryRequested, FWindow.get(),
                     [this] { FSession->Retry(); });
    QObject::connect(FWindow.get(), &TfrmMain::Closing, FWindow.get(), [this] { Close(); });
    FStarted = true;
}

void TDeskApp::ShowStartupProblems() {
    if (!FStartupProblems.isEmpty())
        TDeskDialogs::Message(FWindow.get(), TMessageKind::Warning,
                              FStartupProblems.join(QStringLiteral("\n\n")));
}

int TDeskApp::DoLogin(const QString& server, const QString& password) {
    return FSession->Login(server, password);
}

void TDeskApp::Login() {
    TfrmLogin dialog(
        FConfiguration, [this](const QString& s, const QString& p) { return DoLogin(s, p); },
        FWindow.get());
    if (TDeskDialogs::Exec(dialog) == QDialog::Accepted) {
        WriteLog(QStringLiteral("Login OK"));
        RefreshTournament();
    } else {
        WriteLog(QStringLiteral("Login FAILED"));
    }
}

bool TDeskApp::RefreshTournament() {
    FWindow->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FWindow->repaint();
    FWindow->BeginTournamentLoad();
    bool ok = false;
    QString loadError;
    try {
        ok = FSession->RefreshTournament();
    } catch (const EKestroError& e) {
        loadError = e.Message();
    } catch (const std::exception& e) {
        loadError = QString::fromLocal8Bit(e.what());
    }
    FWindow->EndTournamentLoad();
    // A request that failed is reported while the window still waits; an
    // error of the load itself once the window is usable again.
    if (!ok && loadError.isEmpty())
        TDeskDialogs::Error(nullptr, QStringLiteral("Error"));
    QApplication::restoreOverrideCursor();
    FWindow->setEnabled(true);
    if (!loadError.isEmpty())
        TDeskDialogs::Error(FWindow.get(), loadError);
    return ok && loadError.isEmpty();
}

void TDeskApp::EditTeamMatch(TMatch* match) {
    if (!FWindow->OnEditTeamMatch)
        return;
    FWindow->OnEditTeamMatch(match);
    FSession->Tournament().InitIsPlaying();
    FWindow->MatchLists()->List(0)->viewport()->update();
    FWindow->ShowPlayerMatches();
}

void TDeskApp::Close() {
    if (!FSession)
        return;
    FWindow->BeginTournamentLoad();
    FSession->Tournament().Clear();
    FWindow->EndTournamentLoad();
    FWindow->ClearViews();
}

void TDeskApp::Shutdown() {
    if (!FStarted)
        return;
    FStarted = false;
    FSession->Shutdown();
    FConfiguration.Save();
    WriteLog(TfrmMain::Title() + QStringLiteral(" Stopped"));
    FWindow->SetTournament(nullptr);
    FSession.reset();
    FView.reset();
}
