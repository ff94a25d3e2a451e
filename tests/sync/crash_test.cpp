// Kills a desk at random moments while it saves changes and checks that a
// new desk on the same data folder delivers every change to the planner.
#include "RealPlanner.h"
#include "SyncFixture.h"

#include "support/CoreApplication.h"
#include "sync/Outbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

const QString kPassword = S("crash-test-pw");

// What a killed desk may have left: for each object, the last value whose
// Save returned and the last one it started to save. The planner must end
// with a value between the two (the later Save may have reached the disk).
struct TBounds {
    QString Saved;
    QString Saving;
};

// Values only grow: in each run, a later save of the same object carries a larger number, and
// later runs use larger ones again. Without the padding, run 9's first duration "9001" would sort
// above run 10's "10001".
QString Key(int value) {
    // Zero-padded, so the bounds compare as text for both kinds.
    return QStringLiteral("%1").arg(value, 8, 10, QChar(u'0'));
}

// The child refuses to start without this password. SYNC_CRASH_CHILD holds the path of the child
// program.
void Start(QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(S("ORVANE_CRASH_PASSWORD"), kPassword);
    p.setProcessEnvironment(env);
    p.start(S(SYNC_CRASH_CHILD), args);
}

// Appends everything read to out, so the caller keeps the whole output. Gives up when the time
// runs out or the child has already exited.
bool WaitForLine(QProcess& p, QByteArray& out, const QByteArray& line, int ms) {
    QDeadlineTimer until(ms);
    while (!out.contains(line)) {
        if (until.hasExpired() || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(20);
        out += p.readAllStandardOutput();
    }
    return true;
}

TEST(CrashTest, EveryChangeReachesThePlannerAfterKillsAtRandomMoments) {
    EnsureCoreApplication();
    constexpr int Runs = 50;
    constexpr int Steps = 60;
    // All runs share one planner and one data folder, so whatever a killed desk left in its outbox
    // must be cleared by the recover desk before the next run starts.
    TRealPlanner planner(kPassword);
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString port = QString::number(planner.Port());
    // A fixed seed makes the kill delays the same on every run of the test.
    std::mt19937 random(20240309);

    int failures = 0;
    int killedWhileSaving = 0;
    int killedBeforeSaving = 0;
    int finishedFirst = 0;
    int recovered = 0;
    for (int run = 1; run <= Runs; ++run) {
        SCOPED_TRACE(run);
        QProcess work;
        Start(work, {S("work"), data.path(), port, QString::number(run), QString::number(Steps)});
        ASSERT_TRUE(work.waitForStarted(5000));
        QByteArray out;
        // Most kills land among the saves and deliveries; every tenth one
        // lands in start-up, login or the snapshot load.
        if (run % 10 == 0) {
            // Kills after 0 to 149 ms without waiting for READY.
            QThread::msleep(random() % 150);
        } else {
            ASSERT_TRUE(WaitForLine(work, out, "READY", 10000))
                << work.readAllStandardError().data();
            QThread::msleep(random() % 250);
        }
        // The child flushes each line, so every line it wrote before the kill can still be read
        // here.
        work.kill();
        work.waitForFinished(5000);
        out += work.readAllStandardOutput();

        QHash<QString, TBounds> bounds;
        // Only four-field SAVING and SAVED lines count. The child saves in order, so the last line
        // for each kind and ID wins.
        for (const QByteArray& raw : out.split('\n')) {
            const QStringList f = QString::fromLatin1(raw).split(u' ');
            if (f.size() != 4 || (f[0] != u"SAVING" && f[0] != u"SAVED"))
                continue;
            // Rubber durations are padded. Notes already arrive zero-padded as "R003-S0012".
            const QString value = f[1] == u"R" ? Key(f[3].toInt()) : f[3];
            TBounds& b = bounds[f[1] + u' ' + f[2]];
            (f[0] == u"SAVED" ? b.Saved : b.Saving) = value;
        }
        if (out.contains("DONE"))
            ++finishedFirst;
        else if (bounds.isEmpty())
            ++killedBeforeSaving;
        else
            ++killedWhileSaving;

        QProcess recover;
        Start(recover, {S("recover"), data.path(), port});
        // The recover desk must exit by itself, within 30 s.
        ASSERT_TRUE(recover.waitForFinished(30000));
        EXPECT_EQ(recover.exitCode(), 0) << recover.readAllStandardError().data();
        const QByteArray recoverOut = recover.readAllStandardOutput();
        const qsizetype at = recoverOut.indexOf("RECOVERED ");
        // "RECOVERED " is ten characters long, so the text after it is the count of changes the
        // killed desk left behind.
        if (at >= 0 && recoverOut.mid(at + 10).trimmed().toInt() > 0)
            ++recovered;

        bool ok = recover.exitCode() == 0;
        const std::unique_ptr<TRZMCXml> stored = planner.Export();
        TXMLNode* tournament =
            stored->GetGroup(stored->GetGroup(stored->XmlRoot(), u"Result"), u"Tournament");
        for (auto it = bounds.cbegin(); it != bounds.cend(); ++it) {
            const QStringList key = it.key().split(u' ');
            const bool rubber = key[0] == u"R";
            TXMLNode* child = SyncFixture::Child(
                *stored, tournament, rubber ? S("PlayerMatches") : S("Matches"), key[1].toInt());
            ASSERT_TRUE(child);
            const QString value = rubber ? Key(stored->GetItemAsInteger(child, u"Duration"))
                                         : stored->GetItemAsString(child, u"Note");
            // Saved is empty when the kill fell between an object's first SAVING and its SAVED;
            // then only the upper bound applies. With saved 00003004 and saving 00003016, the
            // planner may hold either value, or one saved in between.
            const bool within = (it->Saved.isEmpty() || value >= it->Saved) && value <= it->Saving;
            EXPECT_TRUE(within) << it.key().toStdString() << ": planner has " << value.toStdString()
                                << ", saved " << it->Saved.toStdString() << ", saving "
                                << it->Saving.toStdString();
            ok = ok && within;
        }
        // The outbox sits in the shared data folder. After recovery it must hold nothing pending
        // and nothing rejected.
        TOutbox outbox(QDir(data.path()).filePath(S("Outbox.sqlite")));
        EXPECT_EQ(outbox.PendingCount(), 0);
        EXPECT_EQ(outbox.RejectedCount(), 0);
        ok = ok && outbox.PendingCount() == 0 && outbox.RejectedCount() == 0;
        // A run fails on any of its checks, so the summary counts failed runs, not failed
        // expectations.
        failures += ok ? 0 : 1;
    }
    std::printf("[ crash    ] %d runs: %d killed while saving, %d before the first save, %d "
                "finished first; %d left changes for the next desk; %d failures\n",
                Runs, killedWhileSaving, killedBeforeSaving, finishedFirst, recovered, failures);
    EXPECT_EQ(failures, 0);
}

} // namespace
