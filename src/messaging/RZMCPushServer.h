#pragma once

#include <QSemaphore>
#include <QString>
#include <QThread>

class TRZMCBase;

// The push server's own thread: it owns the listening socket and runs an
// event loop for it, so accepting pushes does not depend on the main thread
// being free. Each accepted connection gets a worker thread of its own (the
// socket is created there, from the descriptor); at most MaxPushConnections
// run at once and further connections are closed unanswered.
class TRZMCPushListener : public QThread {
public:
    TRZMCPushListener(TRZMCBase* owner, int port);
    // Stops listening, asks every worker to stop and waits for all of them.
    ~TRZMCPushListener() override;

    // Starts the thread and waits until it listens. Returns the port it
    // listens on, or throws ETransportError.
    int Listen();

protected:
    void run() override;

private:
    TRZMCBase* const FOwner;
    const int FPort;
    QSemaphore FReady;
    int FListeningPort = 0;
    QString FError;
};
