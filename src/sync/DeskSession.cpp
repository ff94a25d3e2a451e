/*
 * Runs a desk's session with the planning server. The implementation object builds the tournament,
 * the network component, an outbox database and a sender thread, and it wires the tournament's
 * save events into the data module. A login or a refresh runs one blocking exchange at a time
 * through RunExchange. LoadFrom loads the snapshot of a refresh, then replays the queued changes
 * for the same server and code on top of it. The sender's callbacks feed UpdateWarning, which
 * picks one warning by priority. Once Shutdown sets Stopped, the callbacks stop reaching the view.
 */
#include "sync/DeskSession.h"

#include "core/Clock.h"
#include "core/KestroError.h"
#include "sync/DeskSessionImpl.h"
#include "sync/PendingApply.h"
#include "sync/SnapshotLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

// Builds the file name from the program's base name plus ".log". For example, a program file
// "desk.exe" gives "desk.log". A fixed name is used when there is no application object or when
// the name comes out empty.
QString SenderLogName() {
    // Named after the program, as a log beside it would be; the program's
    // folder is not writable on an installed system.
    QString name;
    // applicationFilePath needs a live application object, so that check comes first.
    if (QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("orvane-desk");
    return name + QStringLiteral(".log");
}

} // namespace

// The order of steps matters here. The sender and the data module must exist before InstallEvents,
// whose handlers call DM. They must also exist before LoadPending, which appends to the sender's
// queues.
TDeskSession::TImpl::TImpl(TDeskSessionView& view, const QString& dataFolder,
                           TDeskSessionPorts ports)
    : View(view), DataFolder(dataFolder), Ports(ports) {
    // The folder must exist before the outbox database and the sender log are opened in it.
    QDir().mkpath(DataFolder);
    Context = std::make_unique<QObject>();
    Tournament = std::make_unique<TTournament>();
    Tournament->InitSport(0, ttRacquetLeague);
    Tournament->InitTournamentInformations();

    Base = std::make_unique<TRZMCBase>();
    Base->SetServerPort(Ports.ServerPort);
    // With a single pool thread, the pool's tasks run one after another.
    Pool.setMaxThreadCount(1);
    InstallPushHandler();
    // A negative push port leaves push reception off. If enabling the listener fails, the failure
    // is only logged, PushListening stays false, and the session carries on without it.
    if (Ports.PushPort >= 0) {
        Base->SetLocalPort(Ports.PushPort);
        try {
            Base->SetEnabled(true);
            PushListening = true;
        } catch (const EKestroError& e) {
            View.WriteLog(QStringLiteral("Push reception is off: %1").arg(e.Message()));
        }
    }

    const QString outboxFile = QDir(DataFolder).filePath(QStringLiteral("Outbox.sqlite"));
    try {
        // If the database cannot be opened, Outbox stays null. The sender then gets an empty file
        // name, and changes live only in the in-memory queues.
        Outbox = std::make_unique<TOutbox>(outboxFile);
    } catch (const EKestroError& e) {
        View.WriteLog(e.Message() + QStringLiteral("; changes are kept in memory only"));
    }
    SenderLog = std::make_unique<TSenderLog>(QDir(DataFolder).filePath(SenderLogName()));

    TMCSendThread::TCallbacks callbacks;
    // OnLog lines are dropped once Stopped is set. OnFailed still writes to the sender log after a
    // stop.
    callbacks.OnProcess = [this](int status) { SendProgress(status); };
    callbacks.OnRefused = [this](const std::vector<TRefusedEntry>& r) { Refused(r); };
    callbacks.OnLog = [this](const QString& line) {
        if (!Stopped)
            View.WriteLog(line);
    };
    callbacks.OnFailed = [this](const QString& line) {
        if (SenderLog)
            SenderLog->Log(line);
    };
    // The sender is given the outbox file only when the outbox opened.
    Sender = std::make_unique<TMCSendThread>(*Base, Outbox ? outboxFile : QString(), Context.get(),
                                             std::move(callbacks));
    DM = std::make_unique<TDM>(*Sender, Outbox.get(), *SenderLog);
    DM->OnStoreFailed = [this](const QString& error) { StoreFailed(error); };
    DM->OnQueued = [this] { PendingChanged(); };
    InstallEvents();
    LoadPending();
}

TDeskSession::TImpl::~TImpl() {
    // The fetching thread uses the network component and the queues.
    StopFollowing();
    // Nothing may reach the data module while the members go.
    Tournament->OnUpdateMatchList = nullptr;
    Tournament->OnSaveMatch = nullptr;
    Tournament->OnSaveSubMatch = nullptr;
    Tournament->OnSavePlayer = nullptr;
    Tournament->OnSaveCourt = nullptr;
    Tournament->OnSaveAction = nullptr;
    // Release runs in reverse order of construction. The data module was built on the sender, the
    // outbox and the sender log, and the sender was built on the network component and the
    // context. Each object therefore goes before the ones it refers to.
    DM.reset();
    Sender.reset();
    Outbox.reset();
    Base.reset();
    Tournament.reset();
    // Destroying the context discards any progress calls still queued on it.
    Context.reset();
}

// A provider set through SetServerProvider takes precedence over the server of the last successful
// login.
QString TDeskSession::TImpl::CurrentServer() const {
    return ServerProvider ? ServerProvider() : LoginServer;
}

// Connects the save events to the data module. Match, sub-match and court saves are also passed to
// NoteSave, but player saves are not. This runs again after the loader clears the tournament, and
// again after ApplyPending, which unhooks the save events while it replays.
void TDeskSession::TImpl::InstallEvents() {
    TTournament& t = *Tournament;
    t.OnUpdateMatchList = [this](TMatchList* list) { View.UpdateMatchListCount(list); };
    t.OnSaveMatch = [this](TMatch* m) {
        DM->SaveMatch(m);
        NoteSave(TUpdateKind::Match, m->ID());
    };
    t.OnSaveSubMatch = [this](TSubMatch* s) {
        DM->SaveSubMatch(s);
        NoteSave(TUpdateKind::SubMatch, s->ID());
    };
    t.OnSavePlayer = [this](TPlayer* p) { DM->SavePlayer(p); };
    t.OnSaveCourt = [this](TCourt* c) {
        DM->SaveCourt(c);
        NoteSave(TUpdateKind::Court, c->ID());
    };
    // Brackets a group of saves between BeginAction and EndAction in the data module.
    t.OnSaveAction = [this](bool begin) {
        if (begin)
            DM->BeginAction();
        else
            DM->EndAction();
    };
}

// Requeues the rows an earlier run left in the outbox. A row that cannot be read is marked
// rejected and skipped. Every other row gets a fresh key and is appended to the queue for its
// kind.
void TDeskSession::TImpl::LoadPending() {
    if (!Outbox)
        return;
    std::vector<TOutbox::TPending> rows;
    try {
        rows = Outbox->Pending();
    } catch (const EKestroError& e) {
        View.WriteLog(e.Message());
        return;
    }
    // There is one bucket per update kind. Kinds 1 to 4 map to indexes 0 to 3, so an entry of kind
    // 2 goes to byKind[1] and then to QueueOf(TUpdateKind(2)).
    std::vector<TUpdateEntryPtr> byKind[4];
    int count = 0;
    for (TOutbox::TPending& row : rows) {
        if (!row.Unreadable.isEmpty()) {
            View.WriteLog(QStringLiteral("Outbox: entry %1 cannot be read and was set aside: %2")
                              .arg(row.Entry.Seq)
                              .arg(row.Unreadable));
            // If marking the row fails, the failure is only logged; the row still stays out of the
            // queues.
            try {
                Outbox->MarkRejected(row.Entry.Seq, row.Unreadable);
            } catch (const EKestroError& e) {
                View.WriteLog(e.Message());
            }
            continue;
        }
        auto entry = std::make_shared<TUpdateEntry>(std::move(row.Entry));
        // Keys are handed out here, in row order and before any save of this run, so replayed rows
        // sort ahead of new ones in ApplyPending.
        entry->Key = NewUpdateKey();
        byKind[int(KindOf(entry->Values)) - 1].push_back(std::move(entry));
        ++count;
    }
    for (int k = 0; k < 4; ++k)
        Sender->QueueOf(TUpdateKind(k + 1)).Append(byKind[k]);
    if (count > 0)
        View.WriteLog(QStringLiteral("%1 changes of an earlier session wait to be delivered; they "
                                     "go out after a refresh from their server")
                          .arg(count));
    // No send target exists yet, so the requeued entries count as bound elsewhere and can raise
    // the waiting warning.
    UpdateWarning();
}

// Fills the tournament from a snapshot and then layers the queued changes over it. The TEndLoad
// guard clears Loading and ends the view's load on every exit, including the rethrow below.
void TDeskSession::TImpl::LoadFrom(const TSnapshotRecords& reply, const QString& server,
                                  quint64 request) {
    View.BeginLoad();
    // A load's own saves (partner order) copy the snapshot: nothing of this
    // desk's that a later snapshot would lack.
    Loading = true;
    struct TEndLoad {
        TImpl& D;
        ~TEndLoad() {
            D.Loading = false;
            D.View.EndLoad();
        }
    } endLoad{*this};
    // LoadedRequest only ever grows. A reply for request 5 that arrives after the one for request
    // 7 leaves it at 7.
    LoadedRequest = std::max(LoadedRequest, request);
    // What was fetched before this reply was asked for is older than it.
    if (Waiting && Waiting->Request < LoadedRequest)
        Dispose(std::move(Waiting));
    // The origin is set with the current code first. It is set again if the snapshot names a code,
    // through OnTournamentCode.
    DM->SetOrigin(server, Base->TournamentCode());
    DM->BeginLoad();
    TSnapshotLoader::THooks hooks;
    // When the loader clears the tournament, the event handlers are installed again.
    hooks.OnCleared = [this] { InstallEvents(); };
    hooks.OnTournamentCode = [this, &server](const QString& code) {
        Base->SetTournamentCode(code);
        DM->SetOrigin(server, code);
    };
    hooks.OnTournamentName = [this] { View.UpdateCaption(); };
    hooks.OnSport = [this](int sport) { View.ApplySport(sport); };
    hooks.OnClubName = [this](const QString& name) { View.SetClubName(name); };
    hooks.OnLog = [this](const QString& line) { View.WriteLog(line); };
    try {
        TSnapshotLoader::Load(*Tournament, reply, hooks);
    } catch (...) {
        // An empty tournament is consistent; a half-built one may not be.
        Tournament->Clear();
        Tournament->ClassifyAllMatches();
        // The data module's load bracket is closed on the failure path too, before the error is
        // rethrown.
        DM->EndLoad();
        throw;
    }
    DM->EndLoad();
    // Read after the load, because OnTournamentCode may have changed the code.
    Code = Base->TournamentCode();
    // The replay happens before the sender gets the new target.
    ApplyPending(server, Code);
    TSendTarget target;
    target.Endpoint = TRZMCEndpoint{server, Ports.ServerPort, Base->Password(), Code};
    Sender->SetTarget(target);
    View.RefreshCourtOverview();
    View.FillLocationCombo();
    View.ShowPlayerMatches();
    UpdateWarning();
    PendingChanged();
}

// Collects the entries of all four queues whose server and code equal the loaded ones. For
// example, entries saved for server A with code X are replayed only after a load from A with code
// X. All other entries stay queued.
void TDeskSession::TImpl::ApplyPending(const QString& server, const QString& code) {
    const auto mine = [&server, &code](const TUpdateEntry& e) {
        return e.Server == server && e.TournamentCode == code;
    };
    std::vector<TUpdateEntryPtr> entries;
    for (const TSendQueue* q :
         {&Sender->MatchList, &Sender->SubMatchList, &Sender->PlayerList, &Sender->CourtList}) {
        std::vector<TUpdateEntryPtr> part = q->Snapshot(mine);
        entries.insert(entries.end(), part.begin(), part.end());
    }
    if (entries.empty())
        return;
    // Keys grow in the order of saving, across runs too (an earlier run's
    // rows are queued in their order at start-up, before any new save).
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TUpdateEntryPtr& a, const TUpdateEntryPtr& b) { return a->Key < b->Key; });
    // These values are on their way already: applying them saves nothing.
    TTournament& t = *Tournament;
    // Replayed values must not be queued a second time, so the four save events are unhooked.
    // OnSaveAction stays connected. The events are installed again on both the normal path and the
    // exception path.
    t.OnSaveMatch = nullptr;
    t.OnSaveSubMatch = nullptr;
    t.OnSavePlayer = nullptr;
    t.OnSaveCourt = nullptr;
    int applied = 0;
    try {
        applied =
            PendingApply::Apply(t, entries, [this](const QString& line) { View.WriteLog(line); });
    } catch (...) {
        InstallEvents();
        throw;
    }
    InstallEvents();
    // The replayed values can change match states, so classification and playing flags are
    // rebuilt.
    t.ClassifyAllMatches();
    t.InitIsPlaying();
    if (applied > 0)
        View.WriteLog(
            QStringLiteral("%1 changes not yet delivered are shown over the server's data")
                .arg(applied));
}

// The reply is taken as a whole XML document.
bool TDeskSession::TImpl::RunExchange(const TRZMCEndpoint& to, const TRZMCXml& request,
                                      TRZMCXml& reply, TSendOutcome& outcome) {
    return RunExchange(
        [&](TSendOutcome& out, TExchangeControl& control) {
            return Base->SendXml(to, request, reply, &out, &control);
        },
        outcome);
}

// The records are read straight from the received XML, using the decimal separator of the
// request's format settings.
bool TDeskSession::TImpl::RunExchange(const TRZMCEndpoint& to, const TRZMCXml& request,
                                      TSnapshotRecords& records, TSendOutcome& outcome) {
    const QChar separator = request.LocalFormatSettings().DecimalSeparator;
    return RunExchange(
        [&](TSendOutcome& out, TExchangeControl& control) {
            return Base->SendXml(
                to, request,
                [&records, separator](QByteArrayView xml) { return records.Read(xml, separator); },
                &out, &control);
        },
        outcome);
}

// While it runs, the exchange's control is published in Exchange, where Login, RefreshTournament
// and CancelExchange can see it. On the GUI thread, send runs in a worker thread while a local
// event loop keeps the window responsive. On any other thread, or with no application object, send
// runs directly.
bool TDeskSession::TImpl::RunExchange(
    const std::function<bool(TSendOutcome&, TExchangeControl&)>& send, TSendOutcome& outcome) {
    TExchangeControl control;
    // Progress comes from the exchanging thread; it reaches the view through
    // the event loop below, and only while this exchange is the one running.
    QObject* context = Context.get();
    // The serial drops stale progress. A report posted by exchange 3 that arrives while exchange 4
    // runs fails the serial check and is ignored.
    const quint64 serial = ++ExchangeSerial;
    control.OnProgress = [this, context, serial](qint64 received, qint64 total) {
        QMetaObject::invokeMethod(
            context,
            [this, serial, received, total] {
                if (Exchange && ExchangeSerial == serial)
                    View.ExchangeProgress(received, total);
            },
            Qt::QueuedConnection);
    };
    Exchange = &control;
    View.ExchangeStarted(control);
    bool ok = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        std::unique_ptr<QThread> worker(
            QThread::create([&] { ok = send(outcome, control); }));
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        // Returns at once when the application is quitting; the exchange is
        // then abandoned and ends within a tenth of a second.
        loop.exec();
        // If the loop returned early, the exchange is cancelled and waited for, so the worker
        // stops using the locals before they go.
        if (!worker->isFinished()) {
            control.Cancel();
            worker->wait();
        }
    } else {
        ok = send(outcome, control);
    }
    Exchange = nullptr;
    View.ExchangeFinished();
    return ok;
}

// Acts only when the sender already targets this server. It updates the password if it changed and
// restarts a sender that has counted errors. With no target, or a target on another server,
// nothing changes.
void TDeskSession::TImpl::Resume(const QString& server, const QString& password) {
    std::optional<TSendTarget> target = Sender->Target();
    if (!target || target->Endpoint.ServerName != server)
        return;
    if (target->Endpoint.Password != password) {
        target->Endpoint.Password = password;
        Sender->SetTarget(*target);
    }
    if (Sender->ErrorCount() > 0)
        Sender->Retry();
}

void TDeskSession::TImpl::PendingChanged() {
    if (!Stopped)
        View.PendingChangesChanged();
}

// Statuses 11 and 12 switch the busy flag on and off. Status 0 records a local change and clears
// the failed-batch flag. Status 2 sets that flag. Every status is passed on to the view unless the
// session is stopped.
void TDeskSession::TImpl::SendProgress(int status) {
    if (Stopped)
        return;
    switch (status) {
    case 11:
        View.SetConnectionBusy(true);
        break;
    case 0:
        LocalChange();
        LastBatchFailed = false;
        UpdateWarning();
        PendingChanged();
        break;
    case 2:
        LastBatchFailed = true;
        UpdateWarning();
        PendingChanged();
        break;
    case 12:
        View.SetConnectionBusy(false);
        break;
    default:
        break;
    }
    View.SendProgress(status);
}

// RefusedInMemory grows even after a stop, because RejectedCount falls back to it. UnseenRefused
// grows only while the session runs, and Retry resets it.
void TDeskSession::TImpl::Refused(const std::vector<TRefusedEntry>& refused) {
    RefusedInMemory += int(refused.size());
    LocalChange();
    if (Stopped)
        return;
    // Each message is cut to its first 500 characters.
    for (const TRefusedEntry& r : refused)
        View.WriteLog(QStringLiteral("Update refused by the server, set aside: %1 %2: %3")
                          .arg(KindName(r.Kind))
                          .arg(r.ObjectID)
                          .arg(r.Message.left(500)));
    UnseenRefused += int(refused.size());
    UpdateWarning();
    PendingChanged();
}

void TDeskSession::TImpl::StoreFailed(const QString& error) {
    if (Stopped)
        return;
    View.WriteLog(error + QStringLiteral("; the change is kept in memory until it is delivered"));
    UpdateWarning();
}

// Sums the matches of the predicate over the match, sub-match, player and court queues.
int TDeskSession::TImpl::CountQueued(const std::function<bool(const TUpdateEntry&)>& wanted) const {
    int n = 0;
    for (const TSendQueue* q :
         {&Sender->MatchList, &Sender->SubMatchList, &Sender->PlayerList, &Sender->CourtList})
        n += q->CountIf(wanted);
    return n;
}

// Picks the first warning that applies: a failed last batch, then unseen refusals, then entries
// with Seq 0, then entries the current target does not match. The view is called only when the
// shown text changes, so the same text twice gives a single ShowWarning.
void TDeskSession::TImpl::UpdateWarning() {
    if (Stopped)
        return;
    QString text;
    if (LastBatchFailed) {
        text = WarningNotDelivered();
    } else if (UnseenRefused > 0) {
        text = WarningRejected();
    } else if (CountQueued([](const TUpdateEntry& e) { return e.Seq == 0; }) > 0) {
        text = WarningNotStored();
    } else {
        const std::optional<TSendTarget> target = Sender->Target();
        const auto elsewhere = [&target](const TUpdateEntry& e) {
            // With no target at all, every queued entry counts as elsewhere.
            return !target || !target->Matches(e);
        };
        if (CountQueued(elsewhere) > 0)
            text = WarningWaiting();
    }
    if (text.isEmpty()) {
        if (WarningShown)
            View.HideWarning();
        WarningShown = false;
        WarningText.clear();
    } else if (!WarningShown || text != WarningText) {
        WarningShown = true;
        WarningText = text;
        View.ShowWarning(text);
    }
}

// --- the session --------------------------------------------------------------

TDeskSession::TDeskSession(TDeskSessionView& view, const QString& dataFolder,
                           TDeskSessionPorts ports)
    : d(std::make_unique<TImpl>(view, dataFolder, ports)) {}

// Shutdown returns at once if it has already run.
TDeskSession::~TDeskSession() {
    Shutdown();
}

void TDeskSession::SetServerProvider(std::function<QString()> provider) {
    d->ServerProvider = std::move(provider);
}

// Returns 2 while another exchange runs, and 1 on success. After a failed attempt it returns
// LoginCancelled on cancellation, 2 when no REPLY action came, and otherwise the server's Result
// item, for which LoginErrorText knows 2 and 3.
int TDeskSession::Login(const QString& server, const QString& password) {
    if (d->Exchange)
        return 2;
    // The typed server and password replace the working ones only once the
    // server accepted them: a mistyped password must not make every later
    // batch of changes fail.
    const TRZMCEndpoint to{server, d->Ports.ServerPort, password, QString()};
    TRZMCXml request(QStringLiteral("LOGIN"), password, QString());
    // Where the planner reaches this desk: several desks may share an address.
    if (d->PushListening)
        request.AddActionData(QStringLiteral("PushPort"), d->Base->ListeningPort());
    TRZMCXml reply;
    TSendOutcome outcome;
    if (d->RunExchange(to, request, reply, outcome)) {
        d->LastFailure.clear();
        d->Base->SetServerName(server);
        d->Base->SetPassword(password);
        d->LoginServer = server;
        // The refresh after a login goes without a code: the server may hold
        // another tournament now, and it would refuse the old code.
        d->Base->SetTournamentCode(QString());
        // Points a paused sender at the accepted password, if it already targets this server.
        d->Resume(server, password);
        return 1;
    }
    d->LastFailure = outcome.Describe(to);
    // Cancellation is checked before the reply, which may still be empty.
    if (outcome.Failure == TSendFailure::Cancelled)
        return LoginCancelled;
    // Only a valid "REPLY" reaches `reply`; anything else reads as no connection.
    const TXMLNode* action = reply.ActionNode();
    if (!action)
        return 2;
    return reply.GetItemAsInteger(action, u"Result");
}

QString TDeskSession::LoginErrorText(int code) {
    switch (code) {
    case 2:
        return QStringLiteral("No connection could be made");
    case 3:
        return QStringLiteral("Incorrect password");
    default:
        return QStringLiteral("Unknown Error: %1").arg(code);
    }
}

// Returns false when another exchange runs or the fetch fails. It then records the failure text
// and whether the user cancelled.
bool TDeskSession::RefreshTournament() {
    if (d->Exchange)
        return false;
    d->RefreshCancelled = false;
    const QString server = d->CurrentServer();
    d->Base->SetServerName(server);
    const TRZMCEndpoint to{server, d->Ports.ServerPort, d->Base->Password(),
                           d->Base->TournamentCode()};
    const TRZMCXml request(QStringLiteral("SENDTOURNAMENTINFO"), to.Password, to.TournamentCode);
    auto reply = std::make_shared<TSnapshotRecords>();
    // Each refresh gets the next request number. LoadFrom uses it to drop a waiting background
    // fetch that is older.
    const quint64 number = ++d->RequestCount;
    // A background fetch under way is older than this refresh.
    if (d->FetchControl)
        d->FetchControl->Cancel();
    d->View.SetConnectionBusy(true);
    // The guard resets the busy flag on every return, including an exception from LoadFrom.
    struct TIdleAgain {
        TDeskSessionView& View;
        ~TIdleAgain() { View.SetConnectionBusy(false); }
    } idle{d->View};
    TSendOutcome outcome;
    if (!d->RunExchange(to, request, *reply, outcome)) {
        d->LastFailure = outcome.Describe(to);
        d->RefreshCancelled = outcome.Failure == TSendFailure::Cancelled;
        d->View.WriteLog(QStringLiteral("Refresh Tournament - ERROR"));
        d->View.WriteLog(d->LastFailure);
        return false;
    }
    d->LastFailure.clear();
    d->View.WriteLog(QStringLiteral("Refresh Tournament - OK"));
    d->View.ExchangeLoading();
    d->LoadFrom(*reply, server, number);
    // What the next background update is compared with.
    if (d->Following)
        d->BuildLoadedCopy(std::move(reply), number);
    // The target is this server now; a sender paused after failures goes on.
    d->Resume(server, to.Password);
    d->View.UpToDate(TClock::Instance().CurrentDateTime());
    return true;
}

void TDeskSession::LoadTournament(const TRZMCXml& reply) {
    LoadTournament(TSnapshotRecords::FromReply(reply));
}

// This reuses the latest request number rather than taking a new one, so it orders itself with the
// refreshes.
void TDeskSession::LoadTournament(const TSnapshotRecords& snapshot) {
    // No copy of this reply is made: the next background update compares
    // with the window's tournament itself.
    d->Dispose(std::move(d->LoadedCopy));
    d->LoadedCopyRequest = 0;
    d->LoadFrom(snapshot, d->CurrentServer(), d->RequestCount);
}

// Also marks the refusals as seen, which lets the warning move to the next condition.
void TDeskSession::Retry() {
    d->Sender->Retry();
    d->UnseenRefused = 0;
    d->UpdateWarning();
}

// Safe to call again, because Stopped makes a second call return at once. Both waits are limited
// to the network time-out plus 500 ms; a 5000 ms time-out gives 5500.
void TDeskSession::Shutdown() {
    if (d->Stopped)
        return;
    d->Stopped = true;
    d->StopFollowing();
    const int limit = d->Base->Timeout() + 500;
    if (!d->Sender->Stop(limit, limit)) {
        // Not reached: a broken-off exchange ends within its time-out. Should
        // it not, the thread and what it uses are left alive rather than
        // freed under it; the process is ending anyway.
        (void)d->Sender.release();
        (void)d->Base.release();
        d->DM.reset();
    }
}

TTournament& TDeskSession::Tournament() {
    return *d->Tournament;
}

const TTournament& TDeskSession::Tournament() const {
    return *d->Tournament;
}

TRZMCBase& TDeskSession::Base() {
    return *d->Base;
}

TMCSendThread& TDeskSession::Sender() {
    return *d->Sender;
}

QString TDeskSession::ServerName() const {
    return d->LoginServer;
}

QString TDeskSession::TournamentCode() const {
    return d->Code;
}

bool TDeskSession::PushListening() const {
    return d->PushListening;
}

int TDeskSession::Timeout() const {
    return d->Base->Timeout();
}

void TDeskSession::SetTimeout(int ms) {
    d->Base->SetTimeout(ms);
}

// Counts every queued entry of all four kinds, whether or not it has an outbox row.
int TDeskSession::PendingCount() const {
    return d->CountQueued([](const TUpdateEntry&) { return true; });
}

// Prefers the outbox's count of rejected rows. Without an outbox, or if that query throws, it
// returns the refusals counted in memory during this run.
int TDeskSession::RejectedCount() const {
    if (d->Outbox) {
        try {
            return d->Outbox->RejectedCount();
        } catch (const EKestroError&) {
        }
    }
    return d->RefusedInMemory;
}

QString TDeskSession::WarningNotDelivered() {
    return QStringLiteral("WARNING - SOME DATA COULD NOT BE DELIVERED TO ORVANE");
}

QString TDeskSession::WarningRejected() {
    return QStringLiteral("WARNING - SOME DATA WAS REFUSED BY ORVANE (SEE THE LOG)");
}

QString TDeskSession::WarningNotStored() {
    return QStringLiteral("WARNING - SOME DATA COULD NOT BE SAVED ON THIS COMPUTER");
}

QString TDeskSession::WarningWaiting() {
    return QStringLiteral(
        "WARNING - DATA OF AN EARLIER SESSION IS WAITING TO BE DELIVERED TO ORVANE");
}

bool TDeskSession::LastRefreshCancelled() const {
    return d->RefreshCancelled;
}

QString TDeskSession::LastFailure() const {
    return d->LastFailure;
}

bool TDeskSession::ExchangeRunning() const {
    return d->Exchange != nullptr;
}

// Only requests the cancel; the running exchange ends on its own and RunExchange then clears
// Exchange.
void TDeskSession::CancelExchange() {
    if (d->Exchange)
        d->Exchange->Cancel();
}
