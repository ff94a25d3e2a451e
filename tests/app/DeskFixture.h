#pragma once

#include "support/PlannerTestServer.h"
#include "app/DeskApp.h"
#include "app/RZCfg.h"
#include "core/Clock.h"
#include "core/DateTime.h"
#include "desk/DeskDialogs.h"
#include "desk/GuiApplication.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCFraming.h"
#include "messaging/RZMCXml.h"
#include "planner/DemoLeague.h"

#include <QDir>
#include <QTemporaryDir>

class TMatch;
class TSubMatch;

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Wall-clock time stands still at `now`; the monotonic clock, which bounds
// network waits, runs on.
class TStillWallClock : public TClock {
public:
    explicit TStillWallClock(QDateTime now) : FNow(std::move(now)) { TClock::Install(this); }
    ~TStillWallClock() override { TClock::Install(nullptr); }
    QDateTime CurrentDateTime() const override { return FNow; }
    void SetNow(QDateTime now) { FNow = std::move(now); }

private:
    QDateTime FNow;
};

// Every child of entity group `group` in the "SENDUPDATE" requests
// among `requests`, in the order sent.
inline void ForEachSent(const std::vector<TPlannerTestServer::TRequest>& requests,
                        QStringView group,
                        const std::function<void(const TRZMCXml&, const TXMLNode*)>& visit) {
    for (const auto& r : requests) {
        if (r.Action != QStringLiteral("SENDUPDATE"))
            continue;
        TRZMCXml x;
        x.LoadFromBytes(r.Xml);
        TXMLNode* root = x.XmlRoot();
        TXMLNode* update = root ? x.GetGroup(root, u"Update") : nullptr;
        TXMLNode* t = update ? x.GetGroup(update, u"Tournament") : nullptr;
        TXMLNode* g = t ? x.GetGroup(t, group) : nullptr;
        if (g)
            for (const TXMLNode* child : g->Nodes())
                visit(x, child);
    }
}

// A desk started against an in-process planner that serves the demo league:
// its own data folder, settings file and clock, every message box answered
// and recorded, nothing listening on a fixed port.
class DeskFixture : public ::testing::Test {
protected:
    static constexpr int Sport = 2;
    static QString Password() { return QStringLiteral("demo"); }
    // The demo league's second match day: 9 March 2024, 14:05.
    static QDateTime Now() { return QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7, 123)); }

    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        ASSERT_TRUE(FTemp.isValid());
        FPlanner.SetCredentials(Password(), QString());
        FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"), SnapshotAnswer(Sport));
        TDeskDialogs::SetMessageHandler([this](const TMessageRequest& request) {
            FMessages.push_back(request);
            return request.Buttons == TMessageButtons::YesNo ? TMessageAnswer::Yes
                                                             : TMessageAnswer::Ok;
        });
    }

    void TearDown() override {
        FDesk.reset();
        TDeskDialogs::SetMessageHandler({});
        TDeskDialogs::SetDialogHandler({});
    }

    // The reply to "SENDTOURNAMENTINFO" holding the demo league, framed as
    // the planner sends it.
    static TPlannerTestServer::TAnswer SnapshotAnswer(int sport) {
        const auto xml = DemoLeague::Build(sport, DateTimeUtils::FromQDate(Now().date()));
        const QByteArray body = Gzip::Compress(xml->SaveToBytes());
        return TPlannerTestServer::Raw(RZMCFraming::LengthPrefix(quint32(body.size())) + body);
    }

    QString DataFolder() const { return FTemp.filePath(QStringLiteral("data/")); }

    // The desk's program folder is the test's (it holds RZSYS.DAT) unless
    // another is given.
    TDeskApp& StartDesk(int pushPort = 0, const QString& programFolder = QString()) {
        FDesk =
            std::make_unique<TDeskApp>(FConfiguration, TDeskOptions{int(FPlanner.Port()), pushPort,
                                                                    programFolder, DataFolder()});
        FDesk->Start();
        FDesk->Window().show();
        return *FDesk;
    }

    // Logs in through the dialog with the given password; the dialog is
    // closed with Cancel when the login keeps failing.
    bool LoginWith(const QString& password) { return LoginWith(*FDesk, password); }
    // The same on another desk of the test.
    static bool LoginWith(TDeskApp& desk, const QString& password);

    // The activity log's lines.
    QStringList LogLines() const;
    // The same without their time stamps.
    QStringList LogMessages() const { return StripTimeStamps(LogLines()); }
    static QStringList StripTimeStamps(const QStringList& lines) {
        QStringList messages;
        for (const QString& line : lines)
            messages << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        return messages;
    }

    // After a login: a rubber with players and a score that the planner
    // refused on its own, then a team match on a court that waits because
    // the planner takes no updates any more (its connections close).
    struct TPendingPair {
        TSubMatch* Refused = nullptr;
        TMatch* Waiting = nullptr;
        QString Message;
    };
    TPendingPair MakeRefusedAndWaiting();

    TStillWallClock FClock{Now()};
    QTemporaryDir FTemp;
    TConfiguration FConfiguration{FTemp.filePath(QStringLiteral("settings.ini"))};
    TPlannerTestServer FPlanner;
    std::vector<TMessageRequest> FMessages;
    std::unique_ptr<TDeskApp> FDesk;
};
