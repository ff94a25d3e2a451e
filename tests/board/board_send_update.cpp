// The desk side of the live board's browser test: logs in to the planner
// through a desk session, as the desk does, stores a new result on one
// rubber and waits until the sender has delivered it.
//
//   board_send_update PORT RUBBER SETS [WINNER]
//
// SETS is "21-15,18-21,5-3" (side 1 first); WINNER 0, 1 or 2 (default 0).
// The password comes from ORVANE_PLANNER_PASSWORD. Lines on stdout, each
// flushed, so the test can time the board from the moment of the save:
//   SAVED <rubber>        Save returned: the change is in the outbox
//   DELIVERED <rubber>    the planner has accepted it
// Exit codes: 2 usage, 3 login, 4 refresh, 5 no such rubber, 6 not delivered.
#include "model/Score.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

class TLogView : public TDeskSessionView {
public:
    void WriteLog(const QString& line) override {
        std::fprintf(stderr, "log: %s\n", line.toLocal8Bit().constData());
    }
};

void Say(const QString& line) {
    std::fputs(line.toLatin1().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "21-15,18-21" as set scores; nothing when a set is not two numbers.
std::optional<TScore> ParseSets(const QString& text) {
    TScore score;
    const QStringList sets = text.split(u',', Qt::SkipEmptyParts);
    if (sets.size() > TScore::MaxSets)
        return std::nullopt;
    for (int i = 0; i < sets.size(); ++i) {
        const QStringList sides = sets[i].split(u'-');
        bool ok1 = false, ok2 = false;
        const int a = sides.value(0).toInt(&ok1);
        const int b = sides.value(1).toInt(&ok2);
        if (sides.size() != 2 || !ok1 || !ok2 || a < 0 || b < 0)
            return std::nullopt;
        score.SetSet(i + 1, a, b);
    }
    return score;
}

bool WaitDelivered(TDeskSession& session, int ms) {
    QDeadlineTimer until(ms);
    while (session.PendingCount() > 0) {
        if (until.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString password = qEnvironmentVariable("ORVANE_PLANNER_PASSWORD");
    bool portOk = false, rubberOk = false, winnerOk = true;
    const int port = args.value(1).toInt(&portOk);
    const int rubberId = args.value(2).toInt(&rubberOk);
    const std::optional<TScore> score = ParseSets(args.value(3));
    const int winner = args.size() > 4 ? args[4].toInt(&winnerOk) : 0;
    if (args.size() < 4 || args.size() > 5 || !portOk || !rubberOk || !score || !winnerOk ||
        password.isEmpty()) {
        std::fputs("usage: board_send_update PORT RUBBER SETS [WINNER] "
                   "(password in ORVANE_PLANNER_PASSWORD)\n",
                   stderr);
        return 2;
    }
    // A desk of its own: its outbox never mixes with another run's.
    QTemporaryDir data;
    TLogView view;
    TDeskSession session(view, data.path(), TDeskSessionPorts{port, -1});
    if (session.Login(QStringLiteral("127.0.0.1"), password) != 1)
        return 3;
    if (!session.RefreshTournament())
        return 4;
    TSubMatch* rubber = session.Tournament().SubMatches().ItemByID(rubberId);
    if (!rubber)
        return 5;
    rubber->SetScoreArray(*score);
    rubber->SetWinner(winner);
    rubber->Save();
    Say(QStringLiteral("SAVED %1").arg(rubberId));
    if (!WaitDelivered(session, 20000))
        return 6;
    Say(QStringLiteral("DELIVERED %1").arg(rubberId));
    return 0;
}
