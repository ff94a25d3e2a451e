#pragma once

#include "sync/DeskSession.h"

#include "messaging/RZMCBase.h"
#include "model/Tournament.h"
#include "sync/Outbox.h"
#include "sync/SenderLog.h"
#include "sync/mc_Data.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// The session's state, shared by its source files.
struct TDeskSession::TImpl {
    TImpl(TDeskSessionView& view, const QString& dataFolder, TDeskSessionPorts ports);
    ~TImpl();

    QString CurrentServer() const;
    void InstallEvents();
    void LoadPending();
    void LoadFrom(const TRZMCXml& reply, const QString& server);
    void ApplyPending(const QString& server, const QString& code);
    // Runs one login or refresh exchange on a thread of its own while this
    // thread waits in a local event loop (see TDeskSessionView::ExchangeStarted).
    bool RunExchange(const TRZMCEndpoint& to, const TRZMCXml& request, TRZMCXml& reply,
                     TSendOutcome& outcome);
    // The sender delivers to `server`: take the login's password and resume
    // it when it paused after failures.
    void Resume(const QString& server, const QString& password);
    void PendingChanged();
    void SendProgress(int status);
    void Refused(const std::vector<TRefusedEntry>& refused);
    void StoreFailed(const QString& error);
    void UpdateWarning();
    int CountQueued(const std::function<bool(const TUpdateEntry&)>& wanted) const;

    TDeskSessionView& View;
    const QString DataFolder;
    const TDeskSessionPorts Ports;
    std::function<QString()> ServerProvider;
    QString LoginServer;
    QString Code;
    bool PushListening = false;
    bool Stopped = false;

    // The login or refresh exchange under way, if any.
    TExchangeControl* Exchange = nullptr;
    // Counts exchanges, so a progress report still queued from one that
    // ended never reaches the view during the next.
    quint64 ExchangeSerial = 0;
    bool RefreshCancelled = false;
    QString LastFailure;

    // Failed batches since the last delivered one.
    bool LastBatchFailed = false;
    // Refused entries the operator has not acknowledged with "Retry".
    int UnseenRefused = 0;
    int RefusedInMemory = 0;
    bool WarningShown = false;
    QString WarningText;

    // The receiver of the sender's reports; queued calls to it are dropped
    // once it is gone.
    std::unique_ptr<QObject> Context;
    std::unique_ptr<TTournament> Tournament;
    std::unique_ptr<TRZMCBase> Base;
    std::unique_ptr<TOutbox> Outbox;
    std::unique_ptr<TSenderLog> SenderLog;
    std::unique_ptr<TMCSendThread> Sender;
    std::unique_ptr<TDM> DM;
};
