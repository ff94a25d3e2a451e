#pragma once

#include "messaging/RZMCXml.h"
#include "sync/DeskSession.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TMatchList;

// The window as a test sees it: every hook call, in order.
class TRecorderView : public TDeskSessionView {
public:
    void UpdateCaption() override { Calls << QStringLiteral("UpdateCaption"); }
    void ApplySport(int sport) override { Calls << QStringLiteral("ApplySport %1").arg(sport); }
    void SetClubName(const QString& name) override { Calls << QStringLiteral("ClubName ") + name; }
    void UpdateMatchListCount(TMatchList*) override { ++ListUpdates; }
    void RefreshCourtOverview() override { Calls << QStringLiteral("RefreshCourtOverview"); }
    void FillLocationCombo() override { Calls << QStringLiteral("FillLocationCombo"); }
    void ShowPlayerMatches() override { Calls << QStringLiteral("ShowPlayerMatches"); }
    void ShowWarning(const QString& text) override {
        WarningVisible = true;
        Warning = text;
    }
    void HideWarning() override {
        WarningVisible = false;
        Warning.clear();
    }
    void SetConnectionBusy(bool busy) override { Busy.push_back(busy); }
    void SendProgress(int status) override { Statuses.push_back(status); }
    void WriteLog(const QString& line) override { Log << line; }
    void UpdateWaiting() override { Calls << QStringLiteral("UpdateWaiting"); }
    void UpToDate(const QDateTime& when) override { UpToDateAt.push_back(when); }
    void UpdateFailed(const QString& why) override { Failures << why; }

    bool Logged(const QString& part) const;

    QStringList Calls;
    QStringList Log;
    std::vector<int> Statuses;
    std::vector<bool> Busy;
    std::vector<QDateTime> UpToDateAt;
    QStringList Failures;
    int ListUpdates = 0;
    bool WarningVisible = false;
    QString Warning;
};

// The small league the tests load: one round-robin group of two teams
// (entries 601, 602 on position nodes 701, 702), team match 710 between
// them on court 11 with "MatchNr" 7, its rubbers 801 (singles, on court
// 11, three sets, the last without "TB") and 802 (doubles, no court),
// courts 11 and 12 at location 1 and 13 at location 2, players 101-108.
namespace SyncFixture {

inline const QString Code = QStringLiteral("LEAGUE-7");
inline const QString Name = QStringLiteral("Orvane Test League");

void BuildLeague(TRZMCXml& x, TXMLNode* tournament);
// A "REPLY" holding Result > Tournament, filled by `fill` (BuildLeague by default).
std::unique_ptr<TRZMCXml>
Reply(const std::function<void(TRZMCXml&, TXMLNode*)>& fill = BuildLeague);
// The child of entity group `group` whose "ID" item is `id`.
TXMLNode* Child(TRZMCXml& x, TXMLNode* tournament, const QString& group, int id);
// Replaces (or adds) an integer item of `node`.
void SetInt(TRZMCXml& x, TXMLNode* node, const QString& item, int value);

// Processes events (the sender's reports) until `done` or `ms` have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

// The "Update" > "Tournament" group of a "SENDUPDATE" request's XML and
// its children of one entity group, in order.
struct TUpdateRequest {
    std::unique_ptr<TRZMCXml> Xml;
    TXMLNode* Tournament = nullptr;
    std::vector<TXMLNode*> Children(const QString& group) const;
    // The entity group names in document order.
    QStringList Groups() const;
    // The ITEM names of a child, in order.
    static QStringList ItemNames(const TXMLNode* child);
    int Int(const TXMLNode* child, const QString& item, int missing = -999) const;
};
TUpdateRequest ParseUpdate(const QByteArray& xml);

} // namespace SyncFixture
