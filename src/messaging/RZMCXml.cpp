#include "messaging/RZMCXml.h"

#include "core/KestroError.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {
// Turns the Latin-1 literals used by the snapshot builders into QStrings.
QString S(const char* latin1) {
    return QString::fromLatin1(latin1);
}
} // namespace

// The group pointers stay null until AfterLoad finds the groups.
TRZMCXml::TRZMCXml() : TKestroXml(1033) {}

TRZMCXml::TRZMCXml(const QString& action, const QString& password, const QString& tournamentCode)
    : TKestroXml(1033) {
    // Elements are built in the order they appear on the wire: root with VERSION 1.0, Header with
    // Version Hi 1 and Lo 1, Action with ID, Password and Unicode, then Client with IP.
    TXMLNode* root = XmlDoc().Document()->Nodes().Add(QStringLiteral("KESTROXML"));
    root->Attributes().AddAttribute(QStringLiteral("VERSION"), QStringLiteral("1.0"));
    FXmlRoot = root;
    FXmlHeader = AddGroup(root, QStringLiteral("Header"));
    TXMLNode* version = AddGroup(FXmlHeader, QStringLiteral("Version"));
    AddIntegerItem(version, QStringLiteral("Hi"), 1);
    AddIntegerItem(version, QStringLiteral("Lo"), 1);
    FXmlAction = AddGroup(root, QStringLiteral("Action"));
    AddStringItem(FXmlAction, QStringLiteral("ID"), action);
    AddStringItem(FXmlAction, QStringLiteral("Password"), password);
    // The tournament code is stored in the item named "Unicode".
    AddStringItem(FXmlAction, QStringLiteral("Unicode"), tournamentCode);
    FXmlClient = AddGroup(root, QStringLiteral("Client"));
    // The address is looked up again every time a message is built to be sent.
    AddStringItem(FXmlClient, QStringLiteral("IP"), LocalIPv4Address());
}

void TRZMCXml::AfterLoad() {
    // Runs after each load; without a root, all three pointers are cleared so that none points
    // into an earlier document.
    FXmlRoot = XmlDoc().Document()->FindChild(u"KESTROXML");
    if (!FXmlRoot) {
        FXmlHeader = FXmlAction = FXmlClient = nullptr;
        return;
    }
    // A group that is missing leaves its pointer null; for Action, that null makes Action() throw.
    FXmlHeader = GetGroup(FXmlRoot, u"Header");
    FXmlAction = GetGroup(FXmlRoot, u"Action");
    FXmlClient = GetGroup(FXmlRoot, u"Client");
}

TXMLNode* TRZMCXml::Action() const {
    if (!FXmlAction)
        throw EKestroError(QStringLiteral("No Action Node"));
    return FXmlAction;
}

// An empty string writes nothing, but a message without its Action group is
// still an error: the caller is building on the wrong message.
TXMLNode* TRZMCXml::AddActionData(const QString& id, const QString& value) {
    return AddStringItem(Action(), id, value);
}

TXMLNode* TRZMCXml::AddActionData(const QString& id, int value) {
    return AddIntegerItem(Action(), id, value);
}

TXMLNode* TRZMCXml::AddActionData(const QString& id, bool value) {
    return AddBooleanItem(Action(), id, value);
}

void TRZMCXml::AddActionResult(const QString& action, int result, const QString& message) {
    // The Message item comes after Action and Result; FXmlAction is used directly because the call
    // above has already thrown if it was missing.
    AddActionResult(action, result);
    AddStringItem(FXmlAction, QStringLiteral("Message"), message);
}

void TRZMCXml::AddActionResult(const QString& action, int result) {
    TXMLNode* node = Action();
    // An item named "Action" is written inside the Action group, just before Result.
    AddStringItem(node, QStringLiteral("Action"), action);
    AddIntegerItem(node, QStringLiteral("Result"), result);
}

void TRZMCXml::AddActionResultCode(int resultCode) {
    AddIntegerItem(Action(), QStringLiteral("ResultCode"), resultCode);
}

QString TRZMCXml::LocalIPv4Address() {
    // The first IPv4 address that is not loopback, in the order the interfaces report them, wins;
    // IPv6 addresses are skipped.
    const auto addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

// --- snapshot builders ------------------------------------------------------

TXMLNode* TRZMCXml::AddEntity(TXMLNode* tournament, const QString& group, const QString& child) {
    // Find-or-append: three calls to AddSetting produce one Settings group holding three Setting
    // children, and the group is created at the end of the tournament node on the first call.
    TXMLNode* g = GetGroup(tournament, group);
    if (!g)
        g = AddGroup(tournament, group);
    return AddGroup(g, child);
}

TXMLNode* TRZMCXml::AddSetting(TXMLNode* tournament, int id, const QString& value) {
    TXMLNode* n = AddEntity(tournament, S("Settings"), S("Setting"));
    AddIntegerItem(n, S("ID"), id);
    AddStringItem(n, S("Value"), value, false);
    return n;
}

TXMLNode* TRZMCXml::AddSetting(TXMLNode* tournament, int id, int value) {
    TXMLNode* n = AddEntity(tournament, S("Settings"), S("Setting"));
    // ID is always an integer item; the type of Value follows the overload that was called.
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("Value"), value);
    return n;
}

TXMLNode* TRZMCXml::AddSetting(TXMLNode* tournament, int id, bool value) {
    TXMLNode* n = AddEntity(tournament, S("Settings"), S("Setting"));
    AddIntegerItem(n, S("ID"), id);
    AddBooleanItem(n, S("Value"), value);
    return n;
}

TXMLNode* TRZMCXml::AddSetting(TXMLNode* tournament, int id, double value) {
    TXMLNode* n = AddEntity(tournament, S("Settings"), S("Setting"));
    AddIntegerItem(n, S("ID"), id);
    AddFloatItem(n, S("Value"), value);
    return n;
}

// The date is written through AddDateTimeItem rather than as a string.
TXMLNode* TRZMCXml::AddTournamentDay(TXMLNode* tournament, int id, TDateTime date) {
    TXMLNode* n = AddEntity(tournament, S("TournamentDays"), S("TournamentDay"));
    AddIntegerItem(n, S("ID"), id);
    AddDateTimeItem(n, S("Date"), date);
    return n;
}

TXMLNode* TRZMCXml::AddScoringFormat(TXMLNode* tournament, int id, const QString& name,
                                     int numSets, int setType, int lastSetType, int score,
                                     bool isDefault) {
    TXMLNode* n = AddEntity(tournament, S("ScoringFormats"), S("ScoringFormat"));
    AddIntegerItem(n, S("ID"), id);
    AddStringItem(n, S("Name"), name);
    AddIntegerItem(n, S("NumSets"), numSets);
    AddIntegerItem(n, S("SetType"), setType);
    AddIntegerItem(n, S("LastSetType"), lastSetType);
    AddIntegerItem(n, S("Score"), score);
    // Items are appended in call order, so the child's element order is fixed here.
    AddBooleanItem(n, S("IsDefault"), isDefault);
    return n;
}

TXMLNode* TRZMCXml::AddLeagueScoringFormat(TXMLNode* tournament, int id, const QString& name,
                                           bool isDefault) {
    TXMLNode* n = AddEntity(tournament, S("LeagueScoringFormats"), S("LeagueScoringFormat"));
    AddIntegerItem(n, S("ID"), id);
    AddStringItem(n, S("Name"), name);
    AddBooleanItem(n, S("IsDefault"), isDefault);
    return n;
}

TXMLNode* TRZMCXml::AddLeagueScoringFormatItem(TXMLNode* tournament, int id,
                                               int leagueScoringFormatId, int matchTypeId,
                                               int scoringFormatId) {
    TXMLNode* n =
        AddEntity(tournament, S("LeagueScoringFormatItems"), S("LeagueScoringFormatItem"));
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("LeagueScoringFormatID"), leagueScoringFormatId);
    AddIntegerItem(n, S("MatchTypeID"), matchTypeId);
    AddIntegerItem(n, S("ScoringFormatID"), scoringFormatId);
    return n;
}

// Expands into builders that all have the same shape: ID item, then Name item, under the given
// entity group and child.
#define ORVANE_ID_NAME_BUILDER(Method, Group, Child)                                               \
    TXMLNode* TRZMCXml::Method(TXMLNode* tournament, int id, const QString& name) {               \
        TXMLNode* n = AddEntity(tournament, S(Group), S(Child));                                  \
        AddIntegerItem(n, S("ID"), id);                                                           \
        AddStringItem(n, S("Name"), name);                                                        \
        return n;                                                                                 \
    }

ORVANE_ID_NAME_BUILDER(AddLocation, "Locations", "Location")
ORVANE_ID_NAME_BUILDER(AddCourt, "Courts", "Court")
ORVANE_ID_NAME_BUILDER(AddOfficial, "Officials", "Official")
ORVANE_ID_NAME_BUILDER(AddLeague, "Leagues", "League")
ORVANE_ID_NAME_BUILDER(AddEvent, "Events", "Event")
ORVANE_ID_NAME_BUILDER(AddTeam, "Teams", "Team")
#undef ORVANE_ID_NAME_BUILDER

TXMLNode* TRZMCXml::AddStage(TXMLNode* tournament, int id, const QString& name, int eventId,
                             int stageType, int displayOrder) {
    TXMLNode* n = AddEntity(tournament, S("Stages"), S("Stage"));
    AddIntegerItem(n, S("ID"), id);
    AddStringItem(n, S("Name"), name);
    AddIntegerItem(n, S("EventID"), eventId);
    AddIntegerItem(n, S("StageType"), stageType);
    AddIntegerItem(n, S("DisplayOrder"), displayOrder);
    return n;
}

TXMLNode* TRZMCXml::AddDraw(TXMLNode* tournament, int id, int eventId, const QString& name) {
    TXMLNode* n = AddEntity(tournament, S("Draws"), S("Draw"));
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("EventID"), eventId);
    AddStringItem(n, S("Name"), name);
    return n;
}

TXMLNode* TRZMCXml::AddPlayer(TXMLNode* tournament, int id) {
    TXMLNode* n = AddEntity(tournament, S("Players"), S("Player"));
    AddIntegerItem(n, S("ID"), id);
    return n;
}

TXMLNode* TRZMCXml::AddTeamPlayer(TXMLNode* tournament, int teamId, int playerId) {
    TXMLNode* n = AddEntity(tournament, S("TeamPlayers"), S("TeamPlayer"));
    AddIntegerItem(n, S("TeamID"), teamId);
    AddIntegerItem(n, S("PlayerID"), playerId);
    return n;
}

TXMLNode* TRZMCXml::AddPayment(TXMLNode* tournament, int id, double amount) {
    TXMLNode* n = AddEntity(tournament, S("Payments"), S("Payment"));
    AddIntegerItem(n, S("ID"), id);
    AddFloatItem(n, S("Amount"), amount);
    return n;
}

TXMLNode* TRZMCXml::AddEntry(TXMLNode* tournament, int id, int eventId, int player1Id) {
    TXMLNode* n = AddEntity(tournament, S("Entries"), S("Entry"));
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("EventID"), eventId);
    AddIntegerItem(n, S("Player1ID"), player1Id);
    return n;
}

TXMLNode* TRZMCXml::AddStageEntry(TXMLNode* tournament, int id, int stageId, int entryId) {
    TXMLNode* n = AddEntity(tournament, S("StageEntries"), S("StageEntry"));
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("StageID"), stageId);
    AddIntegerItem(n, S("EntryID"), entryId);
    return n;
}

TXMLNode* TRZMCXml::AddLink(TXMLNode* tournament, int id, int drawId, int position,
                            const QString& name) {
    TXMLNode* n = AddEntity(tournament, S("Links"), S("Link"));
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("DrawID"), drawId);
    AddIntegerItem(n, S("Position"), position);
    AddStringItem(n, S("Name"), name);
    return n;
}

TXMLNode* TRZMCXml::AddMatch(TXMLNode* tournament, int id, int drawId, int planningId) {
    TXMLNode* n = AddEntity(tournament, S("Matches"), S("Match"));
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("DrawID"), drawId);
    AddIntegerItem(n, S("PlanningID"), planningId);
    return n;
}

TXMLNode* TRZMCXml::AddPlayerMatch(TXMLNode* tournament, int id, int teamMatchId,
                                   int matchTypeId, int matchTypeNo) {
    TXMLNode* n = AddEntity(tournament, S("PlayerMatches"), S("PlayerMatch"));
    AddIntegerItem(n, S("ID"), id);
    AddIntegerItem(n, S("TeamMatchID"), teamMatchId);
    AddIntegerItem(n, S("MatchTypeID"), matchTypeId);
    AddIntegerItem(n, S("MatchTypeNo"), matchTypeNo);
    return n;
}

TXMLNode* TRZMCXml::AddSet(TXMLNode* match, int team1Score, int team2Score, int tiebreakScore) {
    // Sets are grouped per match node rather than under the tournament, and the group is reused by
    // every later set of the same match.
    TXMLNode* sets = GetGroup(match, u"Sets");
    if (!sets)
        sets = AddGroup(match, S("Sets"));
    TXMLNode* n = AddGroup(sets, S("Set"));
    AddIntegerItem(n, S("T1"), team1Score);
    AddIntegerItem(n, S("T2"), team2Score);
    // A negative tiebreak, such as -1, leaves out the TB item, so the set carries only T1 and T2.
    if (tiebreakScore >= 0)
        AddIntegerItem(n, S("TB"), tiebreakScore);
    return n;
}
