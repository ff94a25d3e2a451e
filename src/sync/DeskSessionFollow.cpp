// Following the planner: pushes start background fetches, the fetched
// snapshot waits (with a copy of the tournament built from it) until the
// window finds the operator idle, and dialogs compare with it meanwhile.
#include "sync/DeskSession.h"

#include "core/Clock.h"
#include "core/KestroError.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "sync/DeskSessionImpl.h"
#include "sync/PlannerChanges.h"
#include "sync/SnapshotLoader.h"

#include <QElapsedTimer>

#include <exception>

namespace {

QPair<int, int> Key(TUpdateKind kind, int id) {
    return {int(kind), id};
}

// A tournament of its own built from a reply, on any thread.
std::unique_ptr<TTournament> CopyOf(const TSnapshotRecords& reply) {
    auto copy = std::make_unique<TTournament>();
    copy->InitSport(0, ttRacquetLeague);
    copy->InitTournamentInformations();
    // Problems with the content are logged when the window's tournament
    // loads the same reply.
    TSnapshotLoader::Load(*copy, reply, TSnapshotLoader::THooks{});
    return copy;
}

// The fetching thread's work: the exchange, then a tournament of its own
// built from the reply and compared with `loaded`, the copy of the snapshot
// loaded when the fetch started (nullptr when there is none; it stays as it
// is while this thread reads it). Touches no object of the main thread but
// the network component and the (locked) send queues.
void FetchSnapshot(TFetchedSnapshot& f, TRZMCBase& base, TMCSendThread& sender,
                   const TRZMCEndpoint& to, TExchangeControl& control, TTournament* loaded) {
    const TRZMCXml request(QStringLiteral("SENDTOURNAMENTINFO"), to.Password, to.TournamentCode);
    auto reply = std::make_unique<TSnapshotRecords>();
    const QChar separator = request.LocalFormatSettings().DecimalSeparator;
    TSendOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    f.Ok = base.SendXml(
        to, request,
        [&reply, separator](QByteArrayView xml) { return reply->Read(xml, separator); },
        &outcome, &control);
    f.Times.ExchangeMs = clock.elapsed();
    if (!f.Ok) {
        f.Failure = outcome.Failure == TSendFailure::Cancelled ? QString() : outcome.Describe(to);
        return;
    }
    // Taken while the reply is fresh: the sender could not deliver during
    // the exchange, so whatever is not in the reply is still queued here.
    for (const TSendQueue* q : {&sender.MatchList, &sender.SubMatchList, &sender.CourtList})
        for (const TUpdateEntryPtr& e : q->Snapshot([](const TUpdateEntry&) { return true; }))
            f.Pending.insert(Key(KindOf(e->Values), ObjectIDOf(e->Values)));
    if (control.Cancelled()) {
        f.Ok = false;
        return;
    }
    clock.restart();
    std::unique_ptr<TTournament> copy = CopyOf(*reply);
    f.Times.CopyMs = clock.elapsed();
    if (loaded) {
        clock.restart();
        f.Differences = PlannerChanges::Differences(*loaded, *copy);
        f.Diffed = true;
        f.Times.DiffMs = clock.elapsed();
    }
    f.Reply = std::move(reply);
    f.Copy = std::move(copy);
}

} // namespace

void TDeskSession::TImpl::InstallPushHandler() {
    // Runs on the push connection's thread: it only hands the news to this
    // thread, where the session decides. The context outlives the network
    // component, whose end waits for every push connection.
    QObject* context = Context.get();
    Base->SetOnReceiveData(
        [this, context](TRZMCBase*, const QString& action, TRZMCXml&, TRZMCXml&) {
            if (action != u"SENDTOURNAMENTINFO")
                return;
            QMetaObject::invokeMethod(
                context,
                [this] {
                    if (Following && !Stopped)
                        Fetch();
                },
                Qt::QueuedConnection);
        });
}

void TDeskSession::TImpl::NoteSave(TUpdateKind kind, int id) {
    if (Loading)
        return;
    LocalChange();
    OwnSaves.insert(Key(kind, id), LocalSerial);
}

void TDeskSession::TImpl::Fetch() {
    // Nothing to follow before the first load; a login or refresh under way
    // brings what the push announced, unless the change came after its
    // reply: then the fetch waits for the exchange and follows it.
    if (Stopped || Code.isEmpty())
        return;
    if (FetchRunning) {
        FetchAgain = true;
        return;
    }
    FetchRunning = true;
    FetchAgain = false;
    const QString server = CurrentServer();
    const TRZMCEndpoint to{server, Ports.ServerPort, Base->Password(), Base->TournamentCode()};
    auto fetched = std::make_shared<TFetchedSnapshot>();
    fetched->Server = server;
    fetched->Serial = LocalSerial;
    fetched->Request = ++RequestCount;
    FetchControl = std::make_shared<TExchangeControl>();
    std::shared_ptr<TTournament> loaded = LoadedCopyRequest == LoadedRequest ? LoadedCopy : nullptr;
    fetched->DiffedFrom = loaded ? LoadedCopyRequest : 0;
    QObject* context = Context.get();
    TRZMCBase* base = Base.get();
    TMCSendThread* sender = Sender.get();
    Pool.start([this, context, base, sender, to, fetched, loaded, control = FetchControl] {
        try {
            FetchSnapshot(*fetched, *base, *sender, to, *control, loaded.get());
        } catch (const std::exception& e) {
            fetched->Ok = false;
            fetched->Failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            fetched->Ok = false;
            fetched->Failure = QStringLiteral("unknown error");
        }
        // Dropped when the session is gone meanwhile.
        QMetaObject::invokeMethod(
            context, [this, fetched] { FetchDone(fetched); }, Qt::QueuedConnection);
    });
}

void TDeskSession::TImpl::FetchDone(std::shared_ptr<TFetchedSnapshot> fetched) {
    FetchRunning = false;
    FetchControl.reset();
    if (Stopped) {
        Dispose(std::move(fetched));
        return;
    }
    LastTimes = fetched->Times;
    if (!fetched->Ok) {
        // Cancelled by a refresh, which brings the news itself.
        if (!fetched->Failure.isEmpty()) {
            View.WriteLog(QStringLiteral("Background update - ERROR: ") + fetched->Failure);
            View.UpdateFailed(fetched->Failure);
        }
        Dispose(std::move(fetched));
    } else if (fetched->Request < LoadedRequest) {
        // A refresh asked later and has loaded already.
        Dispose(std::move(fetched));
    } else {
        if (Waiting)
            Dispose(std::move(Waiting));
        Waiting = std::move(fetched);
        View.UpdateWaiting();
    }
    if (FetchAgain && Following)
        Fetch();
}

const TTournament* TDeskSession::TImpl::NewerCopyFor(TUpdateKind kind, int id) const {
    if (!Waiting || !Waiting->Copy || Waiting->Pending.contains(Key(kind, id)))
        return nullptr;
    // Saved here after the snapshot was asked for: the planner's copy is older.
    if (OwnSaves.value(Key(kind, id), 0) > Waiting->Serial)
        return nullptr;
    return Waiting->Copy.get();
}

void TDeskSession::TImpl::Dispose(std::shared_ptr<void> leftover) {
    if (!leftover)
        return;
    if (Stopped) {
        leftover.reset();
        return;
    }
    Pool.start([leftover = std::move(leftover)]() mutable { leftover.reset(); });
}

void TDeskSession::TImpl::BuildLoadedCopy(std::shared_ptr<const TSnapshotRecords> reply,
                                          quint64 request) {
    Dispose(std::move(LoadedCopy));
    LoadedCopyRequest = 0;
    if (Stopped)
        return;
    const quint64 serial = LocalSerial;
    QObject* context = Context.get();
    Pool.start([this, context, reply = std::move(reply), request, serial]() mutable {
        std::shared_ptr<TTournament> copy;
        try {
            copy = CopyOf(*reply);
        } catch (...) {
            // Without it the next background update compares with the
            // window's tournament itself.
        }
        reply.reset();
        if (!copy)
            return;
        QMetaObject::invokeMethod(
            context,
            [this, copy, request, serial]() mutable {
                // Another load came first: this copy is not what is loaded.
                if (request != LoadedRequest || Stopped) {
                    Dispose(std::move(copy));
                    return;
                }
                Dispose(std::move(LoadedCopy));
                LoadedCopy = std::move(copy);
                LoadedCopyRequest = request;
                LoadedCopySerial = serial;
            },
            Qt::QueuedConnection);
    });
}

void TDeskSession::TImpl::StopFollowing() {
    Following = false;
    if (FetchControl)
        FetchControl->Cancel();
    Pool.waitForDone();
    Waiting.reset();
    LoadedCopy.reset();
}

// --- the session --------------------------------------------------------------

void TDeskSession::SetFollowing(bool on) {
    d->Following = on;
}

bool TDeskSession::Following() const {
    return d->Following;
}

void TDeskSession::FetchInBackground() {
    d->Fetch();
}

bool TDeskSession::FetchRunning() const {
    return d->FetchRunning;
}

bool TDeskSession::UpdateWaiting() const {
    return d->Waiting != nullptr;
}

bool TDeskSession::ApplyUpdate() {
    if (!d->Waiting || d->Exchange || d->Stopped)
        return false;
    std::shared_ptr<TFetchedSnapshot> f = std::move(d->Waiting);
    if (f->Serial != d->LocalSerial) {
        // Saved or delivered here since it was asked for: the planner has
        // more now, and a load of this one would hide it until the next.
        d->Dispose(std::move(f));
        d->Fetch();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    const auto pending = [&f](int kind, int id) { return f->Pending.contains({kind, id}); };
    // Where the fetching thread compared with the copy of what is loaded,
    // only what it found different, and what was saved here since, is
    // looked at here.
    const bool diffed = f->Diffed && f->DiffedFrom == d->LoadedRequest;
    PlannerChanges::TObjectKeys only;
    if (diffed) {
        only = f->Differences;
        for (auto it = d->OwnSaves.cbegin(); it != d->OwnSaves.cend(); ++it)
            if (it.value() > d->LoadedCopySerial && it.key().first != int(TUpdateKind::Court))
                only.insert(it.key());
    }
    const PlannerChanges::TSummary summary =
        PlannerChanges::Compare(*d->Tournament, *f->Copy, pending, diffed ? &only : nullptr);
    d->LastApply.CompareMs = double(clock.nsecsElapsed()) / 1e6;
    // As a refresh logs its "OK" before the load's own lines.
    d->View.WriteLog(QStringLiteral("Background update - OK: %1 team matches changed")
                         .arg(summary.ChangedTeamMatches));
    clock.restart();
    try {
        d->LoadFrom(*f->Reply, f->Server, f->Request);
    } catch (const EKestroError& e) {
        d->View.WriteLog(QStringLiteral("Background update - ERROR: ") + e.Message());
        d->Dispose(std::move(f));
        return false;
    }
    d->LastApply.LoadMs = double(clock.nsecsElapsed()) / 1e6;
    for (const QString& line : summary.Results)
        d->View.WriteLog(QStringLiteral("Result entered at another desk: ") + line);
    // The copy is what was just loaded: the next update is compared with it.
    d->Dispose(std::move(d->LoadedCopy));
    d->LoadedCopy = std::move(f->Copy);
    d->LoadedCopyRequest = f->Request;
    d->LoadedCopySerial = d->LocalSerial;
    d->Dispose(std::move(f));
    d->View.UpToDate(TClock::Instance().CurrentDateTime());
    return true;
}

QString TDeskSession::RubberChangedElsewhere(const TSubMatch& subMatch) const {
    const TTournament* copy = d->NewerCopyFor(TUpdateKind::SubMatch, subMatch.ID());
    const TSubMatch* theirs =
        copy ? const_cast<TTournament*>(copy)->SubMatches().ItemByID(subMatch.ID()) : nullptr;
    return theirs ? PlannerChanges::Rubber(subMatch, *theirs) : QString();
}

QString TDeskSession::TeamMatchChangedElsewhere(const TMatch& match) const {
    const TTournament* copy = d->NewerCopyFor(TUpdateKind::Match, match.ID());
    const TMatch* theirs =
        copy ? const_cast<TTournament*>(copy)->Matches().ItemByID(match.ID()) : nullptr;
    return theirs ? PlannerChanges::TeamMatch(match, *theirs) : QString();
}

QString TDeskSession::CourtFilledElsewhere(const TCourt& court) const {
    const TTournament* copy = d->NewerCopyFor(TUpdateKind::Court, court.ID());
    const TCourt* theirs = copy ? copy->Courts().ItemByID(court.ID()) : nullptr;
    return theirs ? PlannerChanges::CourtFilled(court, *theirs) : QString();
}

TDeskSession::TFetchTimes TDeskSession::LastFetchTimes() const {
    return d->LastTimes;
}

TDeskSession::TApplyTimes TDeskSession::LastApplyTimes() const {
    return d->LastApply;
}
