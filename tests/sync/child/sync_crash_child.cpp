// The desk side of the crash test: logs in to the planner through a desk
// session and saves a stream of changes ("work"), or only refreshes and
// waits until everything left in the outbox is delivered ("recover").
//
//   sync_crash_child work    DATA PORT RUN STEPS
//   sync_crash_child recover DATA PORT
//
// The password comes from ORVANE_CRASH_PASSWORD. Lines on stdout, flushed
// one by one so a parent that kills this process still reads them all:
//   READY                    logged in and loaded
//   SAVING <kind> <id> <v>   about to save value v
//   SAVED <kind> <id> <v>    Save returned: v is in the outbox
//   DONE                     everything was delivered
//   RECOVERED <n>            the n changes found in the outbox were delivered
// kind is "R" (a rubber's Duration) or "M" (a team match's Note).
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

class TQuietView : public TDeskSessionView {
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

int Work(TDeskSession& session, int run, int steps) {
    TTournament& t = session.Tournament();
    std::vector<TSubMatch*> rubbers;
    for (int i = 0; i < t.SubMatches().Count() && rubbers.size() < 12; ++i)
        rubbers.push_back(t.SubMatches().Items(i));
    std::vector<TMatch*> matches;
    for (TMatch* m : t.Matches())
        if (m->IsMatch() && matches.size() < 4)
            matches.push_back(m);
    if (rubbers.empty() || matches.empty())
        return 6;
    std::mt19937 random(unsigned(run) * 7919u);
    for (int s = 0; s < steps; ++s) {
        if (s % 3 == 2) {
            TMatch* m = matches[size_t(s) % matches.size()];
            const QString note =
                QStringLiteral("R%1-S%2").arg(run, 3, 10, QChar(u'0')).arg(s, 4, 10, QChar(u'0'));
            Say(QStringLiteral("SAVING M %1 %2").arg(m->ID()).arg(note));
            m->SetNote(note);
            m->Save();
            Say(QStringLiteral("SAVED M %1 %2").arg(m->ID()).arg(note));
        } else {
            TSubMatch* r = rubbers[size_t(s) % rubbers.size()];
            const int duration = run * 1000 + s + 1;
            Say(QStringLiteral("SAVING R %1 %2").arg(r->ID()).arg(duration));
            r->SetDuration(duration);
            r->Save();
            Say(QStringLiteral("SAVED R %1 %2").arg(r->ID()).arg(duration));
        }
        // The sender's reports run here; deliveries interleave with saves.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::msleep(random() % 4);
    }
    if (!WaitDelivered(session, 20000))
        return 7;
    Say(QStringLiteral("DONE"));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString password = qEnvironmentVariable("ORVANE_CRASH_PASSWORD");
    if (args.size() < 4 || password.isEmpty()) {
        std::fputs("usage: sync_crash_child work|recover DATA PORT [RUN STEPS]\n", stderr);
        return 2;
    }
    const QString mode = args[1];
    TQuietView view;
    TDeskSession session(view, args[2], TDeskSessionPorts{args[3].toInt(), -1});
    const int left = session.PendingCount();
    if (session.Login(QStringLiteral("127.0.0.1"), password) != 1)
        return 3;
    if (!session.RefreshTournament())
        return 4;
    Say(QStringLiteral("READY"));
    if (mode == u"work" && args.size() >= 6)
        return Work(session, args[4].toInt(), args[5].toInt());
    if (mode == u"recover") {
        if (!WaitDelivered(session, 20000))
            return 5;
        Say(QStringLiteral("RECOVERED %1").arg(left));
        return 0;
    }
    return 2;
}
