/*
 * Wires the desk's main window, its session with the planner and the activity log together, and
 * runs the operator's commands on them. Start must run first: it loads the configuration, opens
 * the day's log, creates the window, view and session and connects the window's signals; Shutdown
 * undoes this once. TView forwards the session's callbacks to the window, the progress box or the
 * login dialog. The flags FBusy, FQuitting, FClosed and FStarted gate the commands so a login,
 * refresh or applied update does not start while another holds the desk, and a quit asked for
 * mid-request completes only after that request returns.
 */
#include "app/DeskApp.h"

#include "app/LoginDialog.h"
#include "app/OperatorIdle.h"
#include "app/PendingChangesWindow.h"
#include "app/RZCfg.h"
#include "core/Clock.h"
#include "core/KestroError.h"
#include "desk/CourtOverview.h"
#include "desk/DeskDialogs.h"
#include "desk/DeskImages.h"
#include "desk/DeskStatusBar.h"
#include "desk/ExchangeProgress.h"
#include "desk/FlagImages.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchList.h"
#include "desk/SportSettings.h"
#include "editing/MatchProperties.h"
#include "editing/PlayerMatch.h"
#include "messaging/RZMCBase.h"
#include "model/MatchList.h"
#include "model/Tournament.h"
#include "printing/MatchForms.h"
#include "sync/DeskSession.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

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

    // The lists and the strip let go of the old tournament only now that a
    // complete reply is in hand; a failed or cancelled request never gets here.
    void BeginLoad() override {
        W().BeginTournamentLoad();
        if (FApp.FPendingWindow)
            FApp.FPendingWindow->SetLoading(true);
    }
    void EndLoad() override {
        W().EndTournamentLoad();
        if (FApp.FPendingWindow)
            FApp.FPendingWindow->SetLoading(false);
    }

    // FExchange is kept so CancelExchange can reach the running request; during a login the dialog
    // shows the busy state, otherwise the progress box is started.
    void ExchangeStarted(TExchangeControl& control) override {
        FApp.FExchange = &control;
        if (TfrmLogin* login = LoginDialog())
            login->SetBusy(true);
        else
            FApp.FProgress->Start(QApplication::translate("TDeskApp", "Asking the planner for "
                                                                      "the tournament..."),
                                  ProgressDelayMs);
    }
    void ExchangeProgress(qint64 received, qint64 total) override {
        if (TfrmLogin* login = LoginDialog())
            login->SetProgress(TfrmExchangeProgress::ProgressText(received, total));
        else
            FApp.FProgress->SetProgress(received, total);
    }
    // Clearing FExchange makes a later CancelExchange do nothing; outside a login the box stays up
    // but can no longer be cancelled, until RefreshTournament calls Finish.
    void ExchangeFinished() override {
        FApp.FExchange = nullptr;
        if (TfrmLogin* login = LoginDialog())
            login->SetBusy(false);
        else
            FApp.FProgress->SetCancellable(false);
    }
    void ExchangeLoading() override { FApp.FProgress->SetLoading(); }

    void PendingChangesChanged() override {
        if (FApp.FPendingWindow)
            FApp.FPendingWindow->ScheduleReload();
    }

    // The timer is started only when stopped, since starting a running QTimer would restart it and
    // push its next tick back on every announced update.
    void UpdateWaiting() override {
        if (FApp.FApplyTimer && !FApp.FApplyTimer->isActive())
            FApp.FApplyTimer->start();
    }
    void UpToDate(const QDateTime& when) override { FApp.UpToDate(when); }
    void UpdateFailed(const QString&) override { FApp.UpdateFailed(); }

private:
    // A refresh shows its box only when it takes longer than this.
    static constexpr int ProgressDelayMs = 300;

    TfrmMain& W() { return FApp.Window(); }
    // The dialog counts only while DoLogin runs; at other times FLoginDialog may point at an open
    // but idle dialog, or at nothing, and the progress box is used.
    TfrmLogin* LoginDialog() { return FApp.FLoggingIn ? FApp.FLoginDialog : nullptr; }
    TDeskApp& FApp;
};

TDeskApp::TDeskApp(TConfiguration& configuration, TDeskOptions options)
    : FConfiguration(configuration), FOptions(std::move(options)) {}

// Shutdown returns at once when Start never ran or Shutdown already ran.
TDeskApp::~TDeskApp() {
    Shutdown();
}

// For a data location of /home/u/.local/share this gives /home/u/.local/share/Kestro/<title>/,
// always ending in a slash.
QString TDeskApp::DefaultDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
               .filePath(QStringLiteral("Kestro/") + TfrmMain::Title()) +
           QLatin1Char('/');
}

// The copy beside the program wins; the installed one is used only when that is absent and the
// installed file exists. With neither present the beside path is returned, so the loader reports
// that file.
QString TDeskApp::ResourceArchive(const QString& programFolder) {
    const QDir folder(programFolder);
    const QString beside = folder.filePath(QStringLiteral("RZSYS.DAT"));
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral("../share/orvane-desk/RZSYS.DAT")));
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}

// Order matters: the data folder and log exist before the first WriteLog, and the view is made
// before the session, which takes a reference to it.
void TDeskApp::Start() {
    FProgramFolder = FOptions.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                      : FOptions.ProgramFolder;
    FConfiguration.Load();
    FDataFolder = FOptions.DataFolder.isEmpty() ? DefaultDataFolder() : FOptions.DataFolder;
    QDir().mkpath(FDataFolder);
    const QString logFolder = QDir(FDataFolder).filePath(QStringLiteral("Log"));
    QDir().mkpath(logFolder);
    // The file is named after the start day and kept for the whole run.
    FLog = TActivityLog(
        TActivityLog::FileNameFor(logFolder, TClock::Instance().CurrentDateTime().date()));
    WriteLog(TfrmMain::Title() + QStringLiteral(" Started"));

    FWindow = std::make_unique<TfrmMain>();
    FView = std::make_unique<TView>(*this);
    FSession = std::make_unique<TDeskSession>(
        *FView, FDataFolder, TDeskSessionPorts{FOptions.ServerPort, FOptions.PushPort});
    TTournament& tournament = FSession->Tournament();
    // Match property requests from the model go through EditTeamMatch, so its FBusy check and
    // repaints apply.
    tournament.OnMatchProperties = [this](TMatch* match) { EditTeamMatch(match); };
    tournament.InitSport(0, ttRacquetLeague);
    tournament.InitTournamentInformations();
    FWindow->SetTournament(&tournament);
    FWindow->SetMatchLine(FConfiguration.MatchLine());
    FWindow->OnWriteLog = [this](const QString& line) { WriteLog(line); };
    FWindow->OnEditTeamMatch = [this](TMatch* match) {
        TfrmMatchProperties::Edit(*FWindow, match);
    };
    // Rubber edits are refused while a login or refresh holds FBusy; the callback then returns
    // false.
    FWindow->OnEditPlayerMatch = [this](TSubMatch* r) {
        return !FBusy && TfrmPlayerMatch::Edit(*FWindow, r);
    };
    FWindow->OnRubberChangedElsewhere = [this](const TSubMatch* r) {
        return r ? FSession->RubberChangedElsewhere(*r) : QString();
    };
    FWindow->OnTeamMatchChangedElsewhere = [this](const TMatch* m) {
        return m ? FSession->TeamMatchChangedElsewhere(*m) : QString();
    };
    FWindow->OnCourtFilledElsewhere = [this](const TCourt* c) {
        return c ? FSession->CourtFilledElsewhere(*c) : QString();
    };
    // A single match is printed through the same list printer used for many.
    FWindow->OnMatchForm = [this](TMatch* match) {
        if (FBusy || !match)
            return;
        TMatchList list;
        list.Add(match);
        PrintMatchList(FWindow.get(), FSession->Tournament(), list);
    };
    FWindow->CourtOverview1()->SetCourtImageIndex(DeskImage::TennisCourt);
    FWindow->CourtOverview1()->SetCourtBusyImageIndex(DeskImage::BusyBase);
    // The server is read from the configuration on each call, so a changed setting reaches the
    // session without recreating it.
    FSession->SetServerProvider([this] { return FConfiguration.RZServer(); });

    // A negative push port means none was asked for; only a requested port that could not listen
    // is reported.
    if (FOptions.PushPort >= 0 && !FSession->PushListening())
        FStartupProblems << QApplication::translate(
                                "TDeskApp", "The desk cannot listen on port %1 (is another desk "
                                            "running?). It runs without messages from the "
                                            "planner.")
                                .arg(FOptions.PushPort);
    const QString flags = FlagImages::Load(ResourceArchive(FProgramFolder), FWindow->imlFlag());
    if (!flags.isEmpty())
        FStartupProblems << flags + QLatin1Char(' ') +
                                QApplication::translate("TDeskApp", "The desk runs without flags.");

    SportSettings().CourtWords = TSportSettings::CourtWordsFor(0);
    FWindow->SetupMatchColumns();
    FWindow->UpdateCaption();

    // Parented to the window, so Qt deletes it along with the window.
    FProgress = new TfrmExchangeProgress(FWindow.get());
    QObject::connect(FProgress, &TfrmExchangeProgress::Cancelled, FWindow.get(),
                     [this] { CancelExchange(); });

    // The window is the context of each connection, so none fires once the window is destroyed.
    QObject::connect(FWindow.get(), &TfrmMain::LoginRequested, FWindow.get(), [this] { Login(); });
    QObject::connect(FWindow.get(), &TfrmMain::RefreshRequested, FWindow.get(),
                     [this] { RefreshTournament(); });
    QObject::connect(FWindow.get(), &TfrmMain::RetryRequested, FWindow.get(),
                     [this] { FSession->Retry(); });
    QObject::connect(FWindow.get(), &TfrmMain::PendingChangesRequested, FWindow.get(),
                     [this] { ShowPendingChanges(); });
    QObject::connect(FWindow.get(), &TfrmMain::MatchFormsRequested, FWindow.get(), [this] {
        if (!FBusy)
            TfrmMatchForms::Execute(*FWindow, FSession->Tournament());
    });
    QObject::connect(FWindow.get(), &TfrmMain::Closing, FWindow.get(), [this] { Close(); });

    FIdle = std::make_unique<TOperatorIdle>();
    FApplyTimer = new QTimer(FWindow.get());
    FApplyTimer->setInterval(ApplyPollMs);
    // Each tick tries to apply a waiting update; the timer stops itself once nothing waits, and
    // TView::UpdateWaiting starts it again.
    QObject::connect(FApplyTimer, &QTimer::timeout, FWindow.get(), [this] {
        if (!FSession->UpdateWaiting())
            FApplyTimer->stop();
        else
            ApplyWaitingUpdate();
    });
    // The saved setting is pushed into the session and the button before FollowChangesToggled is
    // connected, so this setChecked does not call back.
    const bool follow = FConfiguration.FollowPlannerChanges();
    FSession->SetFollowing(follow);
    FWindow->dxBarBtnTournamentFollowChanges()->setChecked(follow);
    QObject::connect(FWindow.get(), &TfrmMain::FollowChangesToggled, FWindow.get(),
                     [this](bool on) { SetFollowPlannerChanges(on); });
    // Closing during a request cancels it and marks FCloseWhenDone; RefreshTournament posts the
    // close after the request returns.
    QObject::connect(FWindow.get(), &TfrmMain::CloseWhileBusy, FWindow.get(), [this] {
        FCloseWhenDone = true;
        CancelExchange();
    });
    FStarted = true;
}

void TDeskApp::ShowStartupProblems() {
    if (!FStartupProblems.isEmpty())
        TDeskDialogs::Message(FWindow.get(), TMessageKind::Warning,
                              FStartupProblems.join(QStringLiteral("\n\n")));
}

// The TBusy guard sets FBusy and FLoggingIn for the session call and clears both even if Login
// throws.
int TDeskApp::DoLogin(const QString& server, const QString& password) {
    struct TBusy {
        TDeskApp& App;
        explicit TBusy(TDeskApp& app) : App(app) { App.FBusy = App.FLoggingIn = true; }
        ~TBusy() { App.FBusy = App.FLoggingIn = false; }
    };
    int code = 0;
    {
        const TBusy busy(*this);
        code = FSession->Login(server, password);
    }
    // Why the last attempt of this dialog failed; logged when it closes.
    FLoginFailure = code == 1 ? QString() : FSession->LastFailure();
    // A quit requested during the attempt waited for it to return and is completed here.
    if (FQuitting) {
        FinishQuit();
        return TDeskSession::LoginCancelled;
    }
    return code;
}

void TDeskApp::Login() {
    if (FBusy || FQuitting)
        return;
    TfrmLogin dialog(
        FConfiguration, [this](const QString& s, const QString& p) { return DoLogin(s, p); },
        FWindow.get());
    QObject::connect(&dialog, &TfrmLogin::CancelRequested, &dialog, [this] { CancelExchange(); });
    FLoginDialog = &dialog;
    FLoginFailure.clear();
    const int result = TDeskDialogs::Exec(dialog);
    // The dialog is a local object that dies with this method, so the pointer must not outlive
    // Exec.
    FLoginDialog = nullptr;
    if (result == QDialog::Accepted) {
        WriteLog(QStringLiteral("Login OK"));
        if (!FQuitting)
            RefreshTournament();
    } else {
        WriteLog(QStringLiteral("Login FAILED"));
        // A dead server or a bad one, for whoever reads the log.
        if (!FLoginFailure.isEmpty())
            WriteLog(FLoginFailure);
    }
}

// Returns true only when the session reported success and nothing was thrown; refused during
// another command, a quit or before Start.
bool TDeskApp::RefreshTournament() {
    if (FBusy || FQuitting || !FStarted)
        return false;
    FBusy = true;
    FWindow->SetBusy(true);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Repainted at once so the busy state is drawn before the request starts.
    FWindow->repaint();
    bool ok = false;
    QString loadError;
    // A thrown error is an error of the load itself; its text goes to loadError, kept apart from a
    // request that merely returned false.
    try {
        ok = FSession->RefreshTournament();
    } catch (const EKestroError& e) {
        loadError = e.Message();
    } catch (const std::exception& e) {
        loadError = QString::fromLocal8Bit(e.what());
    }
    FProgress->Finish();
    // The session closes every load it opens; a window still loading here
    // would keep its lists reset for good.
    if (FWindow->Loading())
        FWindow->EndTournamentLoad();
    const bool failed = !ok && loadError.isEmpty();
    // A request that failed is reported while the window still waits; an
    // error of the load itself once the window is usable again. A cancelled
    // one was the operator's own doing, and a quit says nothing more.
    if (failed && !FSession->LastRefreshCancelled() && !FQuitting)
        TDeskDialogs::Error(nullptr, QStringLiteral("Error"));
    QApplication::restoreOverrideCursor();
    FWindow->SetBusy(false);
    FBusy = false;
    if (!loadError.isEmpty() && !FQuitting)
        TDeskDialogs::Error(FWindow.get(), loadError);
    // A quit or close that arrived during the request is carried out now; the close is queued so
    // it runs after this method and its callers have returned.
    if (FQuitting)
        FinishQuit();
    else if (FCloseWhenDone)
        QMetaObject::invokeMethod(FWindow.get(), &QWidget::close, Qt::QueuedConnection);
    // Cleared in every case so a stale close request never fires after a later refresh.
    FCloseWhenDone = false;
    return ok && loadError.isEmpty();
}

// The button's signal calls back in here; whichever pass comes second stops at the Following
// check, so the setting, log line and fetch happen once.
void TDeskApp::SetFollowPlannerChanges(bool on) {
    if (!FStarted)
        return;
    if (FWindow->dxBarBtnTournamentFollowChanges()->isChecked() != on)
        FWindow->dxBarBtnTournamentFollowChanges()->setChecked(on); // comes back here
    if (FSession->Following() == on)
        return;
    FConfiguration.SetFollowPlannerChanges(on);
    FSession->SetFollowing(on);
    WriteLog(on ? QStringLiteral("Follow Planner Changes - ON")
                : QStringLiteral("Follow Planner Changes - OFF"));
    // What was announced while off is fetched now.
    if (on)
        FSession->FetchInBackground();
}

// Applies an update only when nothing else holds the window: no command, load, drag, close or
// quit, and FIdle reports idle. Returning false leaves the update waiting, so the poll timer tries
// again next tick.
bool TDeskApp::ApplyWaitingUpdate() {
    if (!FStarted || FClosed || FBusy || FQuitting || FWindow->Busy() || FWindow->Loading() ||
        FWindow->PlayerMatchList()->Dragging() || !FSession->UpdateWaiting() || !FIdle->Idle())
        return false;
    try {
        return FSession->ApplyUpdate();
    } catch (const std::exception& e) {
        // Nothing but memory runs out here; the next update tries again.
        WriteLog(QStringLiteral("Background update - ERROR: ") + QString::fromLocal8Bit(e.what()));
        // A load left open by the exception would keep the lists reset.
        if (FWindow->Loading())
            FWindow->EndTournamentLoad();
        return false;
    }
}

void TDeskApp::UpToDate(const QDateTime& when) {
    // Kept as hh:mm so a later failure can still show when the last good update was.
    FUpdatedAt = when.toString(QStringLiteral("hh:mm"));
    FWindow->DeskStatusBar()->SetUpdateText(QStringLiteral("Updated ") + FUpdatedAt);
}

void TDeskApp::UpdateFailed() {
    // The screen keeps what it had; the bar says how old that is.
    const QString now = TClock::Instance().CurrentDateTime().toString(QStringLiteral("hh:mm"));
    QString text = QStringLiteral("Update failed at ") + now;
    // A failure at 14:05 after an update at 13:50 reads "Update failed at 14:05 - updated 13:50";
    // with no update yet the second part is left off.
    if (!FUpdatedAt.isEmpty())
        text += QStringLiteral(" - updated ") + FUpdatedAt;
    FWindow->DeskStatusBar()->SetUpdateText(text);
}

void TDeskApp::CancelExchange() {
    if (FExchange)
        FExchange->Cancel();
}

void TDeskApp::ShowPendingChanges() {
    if (!FStarted)
        return;
    // Created once, parented to the main window, and reloaded on every showing.
    if (!FPendingWindow) {
        FPendingWindow = new TfrmPendingChanges(*FSession, FWindow.get());
        FPendingWindow->OnRefresh = [this] { return RefreshAfterDiscard(); };
    }
    FPendingWindow->Reload();
    FPendingWindow->show();
    FPendingWindow->raise();
    FPendingWindow->activateWindow();
}

TfrmPendingChanges* TDeskApp::PendingChangesWindow() const {
    return FPendingWindow;
}

bool TDeskApp::RefreshAfterDiscard() {
    // With no tournament code yet there is nothing to fetch again.
    if (FBusy || FQuitting || FSession->TournamentCode().isEmpty())
        return false;
    return RefreshTournament();
}

void TDeskApp::RequestQuit() {
    if (FQuitting)
        return;
    FQuitting = true;
    // The request's own caller finishes the quit once it has returned: the
    // session's wait for it is an event loop that must end first.
    if (FSession && FSession->ExchangeRunning()) {
        FSession->CancelExchange();
        return;
    }
    FinishQuit();
}

void TDeskApp::FinishQuit() {
    if (FQuitDone)
        return;
    // FQuitDone makes OnQuit fire once, whether the quit ends here, in DoLogin or in
    // RefreshTournament.
    FQuitDone = true;
    if (OnQuit)
        OnQuit();
}

void TDeskApp::EditTeamMatch(TMatch* match) {
    // An unset handler or a running command makes the request do nothing.
    if (!FWindow->OnEditTeamMatch || FBusy)
        return;
    FWindow->OnEditTeamMatch(match);
    // Whatever the dialog returned: Apply may have stored before a Cancel.
    FSession->Tournament().InitIsPlaying();
    // Each match list page is repainted because playing states may have changed.
    for (int page = 0; page < TMatchLists::PageCount; ++page)
        FWindow->MatchLists()->List(page)->viewport()->update();
    FWindow->ShowPlayerMatches();
}

void TDeskApp::Close() {
    if (!FSession)
        return;
    // The emptied window takes no more updates.
    FSession->SetFollowing(false);
    FClosed = true;
    // The tournament is emptied between a begin and end of load so the lists drop their entries;
    // FClosed keeps ApplyWaitingUpdate from refilling it.
    FWindow->BeginTournamentLoad();
    FSession->Tournament().Clear();
    FWindow->EndTournamentLoad();
    FWindow->ClearViews();
}

void TDeskApp::Shutdown() {
    if (!FStarted)
        return;
    FStarted = false;
    // The timer stops first so no tick applies an update during the teardown.
    FApplyTimer->stop();
    FSession->Shutdown();
    FConfiguration.Save();
    WriteLog(TfrmMain::Title() + QStringLiteral(" Stopped"));
    // The pending window, built on the session, is deleted before the session is freed; the view
    // goes after the session, which holds a reference to it.
    if (FPendingWindow)
        delete FPendingWindow.data();
    FWindow->SetTournament(nullptr);
    FSession.reset();
    FView.reset();
}
