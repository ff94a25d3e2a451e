/*
 * Test helpers for a desk application running against a scripted planner test server. LoginWith
 * fills in and submits the login dialog, and LogLines reads the activity log back as lines.
 * MakeRefusedAndWaiting sets up one rubber the planner has refused and one match whose delivery is
 * still failing. It returns an empty pair when the tournament has no fitting objects or the desk
 * does not reach either state within ten seconds.
 */
#include "DeskFixture.h"

#include "app/LoginDialog.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"
#include "sync/mc_Data.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

bool DeskFixture::LoginWith(TDeskApp& desk, const QString& password) {
    bool accepted = false;
    // Any other dialog opened during the login is rejected. The handler is cleared right after
    // Login, so later dialogs are not answered.
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* login = qobject_cast<TfrmLogin*>(&dialog);
        if (!login)
            return int(QDialog::Rejected);
        login->edtRZServer()->setText(QStringLiteral("127.0.0.1"));
        QTest::keyClicks(login->edtPassword(), password);
        QTest::mouseClick(login->Button2(), Qt::LeftButton);
        // Button1 is clicked only if Button2 did not accept the dialog.
        if (login->result() != QDialog::Accepted)
            QTest::mouseClick(login->Button1(), Qt::LeftButton);
        accepted = login->result() == QDialog::Accepted;
        return login->result();
    });
    desk.Login();
    TDeskDialogs::SetDialogHandler({});
    return accepted;
}

QStringList DeskFixture::LogLines() const {
    QFile file(FDesk->ActivityLog().FileName());
    // A log that does not exist yet gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    // The log ends each line with CRLF, so splitting leaves one empty string at the end, which is
    // dropped here.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

DeskFixture::TPendingPair DeskFixture::MakeRefusedAndWaiting() {
    TPendingPair pair;
    TTournament& t = FDesk->Session().Tournament();
    // Takes the first rubber with both first players, a score and a match, and below, the first
    // match with a court and a team 1.
    for (int i = 0; i < t.SubMatches().Count() && !pair.Refused; ++i) {
        TSubMatch* r = t.SubMatches().Items(i);
        if (r->Team1Player1() && r->Team2Player1() && r->Scores().HasScore() && r->Match())
            pair.Refused = r;
    }
    for (int i = 0; i < t.Matches().Count() && !pair.Waiting; ++i) {
        TMatch* m = t.Matches().Items(i);
        if (m->Court() && !m->Team1(false, false, true).isEmpty())
            pair.Waiting = m;
    }
    if (!pair.Refused || !pair.Waiting)
        return {};
    // The planner takes updates for the loaded tournament only.
    FPlanner.SetCredentials(Password(), FDesk->Session().TournamentCode());
    pair.Message = QStringLiteral("PlayerMatch %1: no such rubber").arg(pair.Refused->ID());
    TPlannerTestServer::TAnswer refused = TPlannerTestServer::Result(2);
    refused.Message = pair.Message;
    // Only the next SENDUPDATE is refused, so the save below ends with exactly one rejected
    // rubber.
    FPlanner.ScriptOnce(QStringLiteral("SENDUPDATE"), refused);
    pair.Refused->Save();
    TDeskSession& session = FDesk->Session();
    if (!QTest::qWaitFor([&] { return session.RejectedCount() == 1; }, 10000))
        return {};
    // From here on, every SENDUPDATE gets no answer. The match's save therefore stays queued and
    // counts as a failed batch.
    FPlanner.Script(QStringLiteral("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    pair.Waiting->Save();
    if (!QTest::qWaitFor([&] { return session.Sender().ErrorCount() >= 1; }, 10000))
        return {};
    return pair;
}
