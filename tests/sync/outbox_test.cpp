/*
 * Tests that saves the planner server has not yet taken are kept in an outbox file in the session
 * directory, so they outlive the session. LeaveTwoChanges is the shared starting point: it leaves
 * two failed saves behind and closes the session. Each test then opens a new session or a TOutbox
 * on the same file. The tests check that stored changes are held until a login and refresh against
 * their own server and tournament code, that no file holds the password, that an outbox which
 * cannot be created falls back to memory, and that a row whose data cannot be read is set aside
 * while the others still go.
 */
#include "SessionFixture.h"

#include "model/Tournament.h"
#include "sync/Outbox.h"
#include "sync/mc_Data.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

class TOutboxTest : public TSessionTest {
protected:
    // The file lives in the fixture's temporary directory, so a separate TOutbox can open it after
    // Session.reset() and count what the session left behind.
    QString OutboxFile() const { return QDir(Dir.path()).filePath(S("Outbox.sqlite")); }

    // Saves a rubber and a team match that the server does not take, then
    // closes the session: both are left in the outbox.
    void LeaveTwoChanges() {
        LoginAndRefresh();
        // With the server closing every update connection unanswered, each delivery fails and both
        // saves stay queued.
        Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
        TTournament& t = Session->Tournament();
        t.SubMatches().ItemByID(801)->SetDuration(61);
        t.SubMatches().ItemByID(801)->Save();
        t.Matches().ItemByID(710)->SetNote(S("protest"));
        t.Matches().ItemByID(710)->Save();
        // Waiting for the first delivery error makes sure the sender has tried and failed before
        // the session is destroyed.
        ASSERT_TRUE(WaitFor([this] { return Session->Sender().ErrorCount() >= 1; }));
        // After this reset the two changes exist only in the outbox file.
        Session.reset();
        // Later sessions in the tests find a server that accepts updates, so anything they send is
        // delivered.
        Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    }
};

TEST_F(TOutboxTest, ChangesOutliveTheSessionAndGoAfterARefreshFromTheirServer) {
    LeaveTwoChanges();
    // Two Save calls give two rows, even though they touch a rubber and a team match.
    EXPECT_EQ(TOutbox(OutboxFile()).PendingCount(), 2);

    TRecorderView second;
    const size_t before = Updates().size();
    Open(&second);
    EXPECT_EQ(Session->PendingCount(), 2);
    EXPECT_EQ(second.Warning, TDeskSession::WarningWaiting());
    EXPECT_TRUE(second.Logged(S("2 changes of an earlier session")));
    // The predicate is always false, so this is a 200 ms pause that gives an eager sender time to
    // send the stored rows too early.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Updates().size(), before); // nothing goes before a refresh names their server

    ASSERT_EQ(Session->Login(S("127.0.0.1"), Password), 1);
    ASSERT_TRUE(Session->RefreshTournament());
    // The refresh names the server the rows were saved for, and only then does the sender deliver
    // them in one update.
    ASSERT_TRUE(Delivered());
    const TUpdateRequest u = ParseUpdate(Updates().back().Xml);
    ASSERT_EQ(u.Children(S("PlayerMatches")).size(), 1u);
    EXPECT_EQ(u.Int(u.Children(S("PlayerMatches"))[0], S("Duration")), 61);
    ASSERT_EQ(u.Children(S("Matches")).size(), 1u);
    EXPECT_EQ(u.Xml->GetItemAsString(u.Children(S("Matches"))[0], u"Note"), S("protest"));
    // The warning the second view showed for the waiting rows goes away once they are delivered.
    EXPECT_TRUE(WaitFor([&second] { return !second.WarningVisible; }));
    Session.reset();
    // Delivered rows are removed from the file, so a fresh TOutbox finds none.
    EXPECT_EQ(TOutbox(OutboxFile()).PendingCount(), 0);
}

TEST_F(TOutboxTest, ChangesForAnotherTournamentCodeKeepWaiting) {
    LeaveTwoChanges();
    Planner.Script(S("SENDTOURNAMENTINFO"), SnapshotAnswer([](TRZMCXml& x, TXMLNode* t) {
                       BuildLeague(x, t);
                       // The second code setting is added after BuildLeague's own, so the session
                       // ends up under ANOTHER-LEAGUE, as checked below.
                       x.AddSetting(t, 1000, S("ANOTHER-LEAGUE")); // the last one wins
                   }));
    const size_t before = Updates().size();
    TRecorderView second;
    Open(&second);
    LoginAndRefresh();
    EXPECT_EQ(Session->TournamentCode(), S("ANOTHER-LEAGUE"));
    Session->Tournament().Matches().ItemByID(710)->Save();
    // The count stays at two: the new save goes out, but the two rows stored under the old code
    // stay waiting.
    ASSERT_TRUE(WaitFor([this] { return Session->PendingCount() == 2; }));
    EXPECT_EQ(Updates().size(), before + 1);
    // The single new update holds only the new team match, so rows of the other tournament code
    // were not mixed into it.
    EXPECT_EQ(ParseUpdate(Updates().back().Xml).Children(S("Matches")).size(), 1u);
    EXPECT_TRUE(WaitFor([&second] { return second.Warning == TDeskSession::WarningWaiting(); }));
    Session.reset();
}

TEST_F(TOutboxTest, ThePasswordIsStoredNowhere) {
    LeaveTwoChanges();
    QDirIterator it(Dir.path(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ++files;
        SCOPED_TRACE(f.fileName().toStdString());
        // The password is searched for as UTF-8 bytes, as Latin-1 bytes, and as QString's raw
        // UTF-16 code units in host byte order, which covers the common ways it could reach a
        // file.
        EXPECT_FALSE(bytes.contains(Password.toUtf8()));
        EXPECT_FALSE(bytes.contains(Password.toLatin1()));
        EXPECT_FALSE(bytes.contains(
            QByteArray(reinterpret_cast<const char*>(Password.utf16()), Password.size() * 2)));
    }
    EXPECT_GE(files, 2); // the outbox and the sender log at least
}

TEST_F(TOutboxTest, AnOutboxThatCannotBeWrittenKeepsChangesInMemoryAndSaysSo) {
    Session.reset();
    const QString blocked = QDir(Dir.path()).filePath(S("blocked"));
    // A directory is created where the outbox file belongs, so the SQLite file cannot be opened at
    // that path.
    ASSERT_TRUE(QDir().mkpath(QDir(blocked).filePath(S("Outbox.sqlite"))));
    TRecorderView view;
    Session = std::make_unique<TDeskSession>(view, blocked, TDeskSessionPorts{Planner.Port(), -1});
    EXPECT_TRUE(view.Logged(S("kept in memory only")));
    LoginAndRefresh();
    // The transaction holds delivery back, so the not-stored warning can be read before the save
    // leaves.
    Session->Sender().BeginTransaction();
    Session->Tournament().Matches().ItemByID(710)->Save();
    EXPECT_EQ(view.Warning, TDeskSession::WarningNotStored());
    Session->Sender().EndTransaction();
    ASSERT_TRUE(Delivered());
    // Delivery still works from memory, and it clears the warning.
    EXPECT_TRUE(WaitFor([&view] { return !view.WarningVisible; }));
    Session.reset();
}

TEST_F(TOutboxTest, AnUnreadableRowIsSetAsideAtStart) {
    Session.reset();
    {
        TOutbox box(OutboxFile());
        TUpdateEntry good, bad;
        good.Server = bad.Server = S("127.0.0.1");
        good.TournamentCode = bad.TournamentCode = Code;
        good.Values = TCourtValues{11, S("Court 1"), 0};
        bad.Values = TCourtValues{12, S("Court 2"), 0};
        std::vector<TUpdateEntry*> entries{&good, &bad};
        box.Add(entries);
        // Add assigns sequence numbers in the order the vector lists the entries, so the bad row
        // comes after the good one.
        ASSERT_GT(bad.Seq, good.Seq);
        QSqlDatabase raw = QSqlDatabase::addDatabase(S("QSQLITE"), S("raw-outbox"));
        raw.setDatabaseName(OutboxFile());
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        // The data column is replaced with text that is not JSON, so only this row becomes
        // unreadable.
        ASSERT_TRUE(q.exec(
            QStringLiteral("UPDATE outbox SET data = 'not json' WHERE seq = %1").arg(bad.Seq)));
    }
    QSqlDatabase::removeDatabase(S("raw-outbox"));
    Open();
    // At start the good row is pending and the unreadable one is counted as rejected, not dropped
    // without a trace.
    EXPECT_EQ(Session->PendingCount(), 1);
    EXPECT_EQ(Session->RejectedCount(), 1);
    EXPECT_TRUE(View.Logged(S("cannot be read")));
    LoginAndRefresh();
    ASSERT_TRUE(Delivered());
    const TUpdateRequest u = ParseUpdate(Updates().back().Xml);
    ASSERT_EQ(u.Children(S("Courts")).size(), 1u);
    // Only court 11 goes out; court 12's row never reaches the server.
    EXPECT_EQ(u.Int(u.Children(S("Courts"))[0], S("ID")), 11);
}

} // namespace

namespace {

TEST_F(TOutboxTest, ALoadTimeSaveDoesNotOvertakeAWaitingNewerChange) {
    // The planner keeps rubber 802's partners out of order, so every load
    // swaps them and saves the rubber with the snapshot's values; such a
    // save stays at the desk.
    Planner.Script(S("SENDTOURNAMENTINFO"), SnapshotAnswer([](TRZMCXml& x, TXMLNode* t) {
                       BuildLeague(x, t);
                       // The snapshot lists partners 102 and 101 in reverse of the desk's order,
                       // so each load swaps them and saves rubber 802.
                       TXMLNode* r = Child(x, t, S("PlayerMatches"), 802);
                       SetInt(x, r, S("Team1Player1ID"), 102);
                       SetInt(x, r, S("Team1Player2ID"), 101);
                   }));
    LoginAndRefresh();
    ASSERT_TRUE(Delivered());
    // The load-time save of 802 does not reach the server.
    ASSERT_TRUE(Updates().empty());

    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    TSubMatch* r = Session->Tournament().SubMatches().ItemByID(802);
    r->SetDuration(99);
    r->Save();
    // This refresh again swaps and saves 802 while the operator's change is still waiting. The
    // count staying at one shows the load-time save neither added a row nor replaced the waiting
    // one.
    ASSERT_TRUE(Session->RefreshTournament());
    EXPECT_EQ(Session->PendingCount(), 1);

    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    Session->Retry();
    ASSERT_TRUE(Delivered());
    const TUpdateRequest u = ParseUpdate(Updates().back().Xml);
    ASSERT_EQ(u.Children(S("PlayerMatches")).size(), 1u);
    EXPECT_EQ(u.Int(u.Children(S("PlayerMatches"))[0], S("Duration")), 99);
    // The delivered rubber has the operator's duration and the desk's partner order, with 101
    // first.
    EXPECT_EQ(u.Int(u.Children(S("PlayerMatches"))[0], S("Team1Player1ID")), 101);
}

} // namespace
