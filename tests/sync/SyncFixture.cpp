/*
 * Builds and inspects the XML documents the sync tests exchange with the planner. BuildLeague
 * fills a Tournament group with the small league, and Reply wraps such a group in a
 * SENDTOURNAMENTINFO reply. Child and SetInt let a test find and change one entity before the
 * reply is used. ParseUpdate goes the other way: it loads a SENDUPDATE request's bytes and keeps
 * its Update > Tournament group, which TUpdateRequest's readers then walk. WaitFor keeps the event
 * loop turning while a test waits on the session's background work.
 */
#include "SyncFixture.h"

#include "core/DateTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// A substring match against each log line in turn, so a test can look for a fragment without
// knowing the whole line.
bool TRecorderView::Logged(const QString& part) const {
    for (const QString& line : Log)
        if (line.contains(part))
            return true;
    return false;
}

namespace SyncFixture {

namespace {
QString S(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

void BuildLeague(TRZMCXml& x, TXMLNode* t) {
    x.AddSetting(t, 1000, Code);
    x.AddSetting(t, 1001, Name);
    x.AddSetting(t, 1004, 2);
    x.AddSetting(t, 1007, S("Club Nord"));

    x.AddLocation(t, 1, S("Hall North"));
    x.AddLocation(t, 2, S("Hall South"));
    // The locations of courts 11, 12 and 13, in that order: the first two share location 1.
    const int courtLocation[] = {1, 1, 2};
    for (int i = 0; i < 3; ++i) {
        TXMLNode* c = x.AddCourt(t, 11 + i, QStringLiteral("Court %1").arg(i + 1));
        x.AddIntegerItem(c, S("LocationID"), courtLocation[i]);
    }
    x.AddEvent(t, 301, S("Division 1"));
    x.AddStage(t, 401, S("Main"), 301, 1, 1);
    TXMLNode* draw = x.AddDraw(t, 501, 301, S("Group A"));
    x.AddIntegerItem(draw, S("DrawTypeID"), 2);
    x.AddIntegerItem(draw, S("StageID"), 401);
    x.AddTeam(t, 201, S("Home Club"));
    x.AddTeam(t, 202, S("Away Club"));
    const char* const names[] = {"Adams", "Baker", "Clark", "Dunn", "Evans", "Fox", "Gray", "Hill"};
    for (int i = 0; i < 8; ++i) {
        TXMLNode* p = x.AddPlayer(t, 101 + i);
        x.AddStringItem(p, S("Lastname"), S(names[i]));
        x.AddIntegerItem(p, S("GenderID"), 1);
    }
    // Players 101-104 join team 201, and players 105-108 join team 202.
    for (int i = 0; i < 8; ++i)
        x.AddTeamPlayer(t, i < 4 ? 201 : 202, 101 + i);
    x.AddEntry(t, 601, 301, 201);
    x.AddEntry(t, 602, 301, 202);

    // The position nodes carry the two entries. The values 1000 and 2000 given here are what team
    // match 710 names in From1 and From2 below.
    TXMLNode* pos1 = x.AddMatch(t, 701, 501, 1000);
    x.AddIntegerItem(pos1, S("EntryID"), 601);
    TXMLNode* pos2 = x.AddMatch(t, 702, 501, 2000);
    x.AddIntegerItem(pos2, S("EntryID"), 602);
    TXMLNode* m = x.AddMatch(t, 710, 501, 1002);
    x.AddIntegerItem(m, S("MatchNr"), 7);
    x.AddIntegerItem(m, S("CourtID"), 11);
    x.AddDateTimeItem(m, S("PlannedTime"), DateTimeUtils::EncodeDateTime(2024, 3, 9, 14, 0, 0, 0));
    x.AddIntegerItem(m, S("From1"), 1000);
    x.AddIntegerItem(m, S("From2"), 2000);

    // Rubber 801 gets three sets, added in order. Rubber 802 gets four players but no sets and no
    // court.
    TXMLNode* r1 = x.AddPlayerMatch(t, 801, 710, 1, 1);
    x.AddIntegerItem(r1, S("Team1Player1ID"), 101);
    x.AddIntegerItem(r1, S("Team2Player1ID"), 105);
    x.AddIntegerItem(r1, S("CourtID"), 11);
    x.AddSet(r1, 6, 4, -1);
    x.AddSet(r1, 6, 7, 5);
    x.AddSet(r1, 3, 2, -1);
    TXMLNode* r2 = x.AddPlayerMatch(t, 802, 710, 3, 1);
    x.AddIntegerItem(r2, S("Team1Player1ID"), 101);
    x.AddIntegerItem(r2, S("Team1Player2ID"), 102);
    x.AddIntegerItem(r2, S("Team2Player1ID"), 105);
    x.AddIntegerItem(r2, S("Team2Player2ID"), 106);

    // The courts' current rubbers, read in the second pass.
    SetInt(x, Child(x, t, S("Courts"), 11), S("SubMatchID"), 801);
    // SetInt rewrites the court's item if AddCourt already wrote one and adds it otherwise, so
    // this works either way.
    SetInt(x, Child(x, t, S("Courts"), 12), S("SubMatchID"), 0);
}

// When `fill` is empty, the reply still has an empty Result > Tournament group.
std::unique_ptr<TRZMCXml> Reply(const std::function<void(TRZMCXml&, TXMLNode*)>& fill) {
    auto x = std::make_unique<TRZMCXml>(S("REPLY"), QString(), QString());
    x->AddActionResult(S("SENDTOURNAMENTINFO"), 1);
    TXMLNode* t = x->AddGroup(x->AddGroup(x->XmlRoot(), S("Result")), S("Tournament"));
    if (fill)
        fill(*x, t);
    return x;
}

// Searches in document order and returns the first child whose ID matches. Returns null when the
// group is absent or no child matches.
TXMLNode* Child(TRZMCXml& x, TXMLNode* tournament, const QString& group, int id) {
    TXMLNode* g = x.GetGroup(tournament, group);
    if (!g)
        return nullptr;
    for (TXMLNode* c : g->Nodes())
        if (x.GetItemAsInteger(c, u"ID") == id)
            return c;
    return nullptr;
}

void SetInt(TRZMCXml& x, TXMLNode* node, const QString& item, int value) {
    // An existing item is rewritten in place, so it keeps its position among the node's items.
    // Otherwise a new item is added.
    if (TXMLNode* i = x.GetItem(node, item))
        i->SetText(QString::number(value));
    else
        x.AddIntegerItem(node, item, value);
}

// `done` is tested before the deadline, so a condition that is already true returns true at once,
// even with ms 0. Each round processes events for up to 5 ms and then sleeps 1 ms. The result is
// false only when the deadline has passed and `done` is still false.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer until(ms);
    while (!done()) {
        if (until.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Empty when the request has no Tournament group or that group lacks `group`.
std::vector<TXMLNode*> TUpdateRequest::Children(const QString& group) const {
    std::vector<TXMLNode*> out;
    if (TXMLNode* g = Tournament ? Xml->GetGroup(Tournament, group) : nullptr)
        for (TXMLNode* c : g->Nodes())
            out.push_back(c);
    return out;
}

QStringList TUpdateRequest::Groups() const {
    QStringList out;
    if (Tournament)
        for (const TXMLNode* g : Tournament->Nodes())
            out << g->AttributeAsString(u"ID");
    return out;
}

QStringList TUpdateRequest::ItemNames(const TXMLNode* child) {
    QStringList out;
    for (const TXMLNode* n : child->Nodes())
        out << n->AttributeAsString(u"ID");
    return out;
}

// Tells an absent item, which gives `missing`, apart from a present one whatever its value.
int TUpdateRequest::Int(const TXMLNode* child, const QString& item, int missing) const {
    return Xml->GetItem(child, item) ? Xml->GetItemAsInteger(child, item) : missing;
}

// Tournament stays null when the bytes give no root, no Update group or no Tournament inside it,
// and Children and Groups then return empty lists.
TUpdateRequest ParseUpdate(const QByteArray& xml) {
    TUpdateRequest r;
    r.Xml = std::make_unique<TRZMCXml>();
    r.Xml->LoadFromBytes(xml);
    if (TXMLNode* root = r.Xml->XmlRoot())
        if (TXMLNode* update = r.Xml->GetGroup(root, u"Update"))
            r.Tournament = r.Xml->GetGroup(update, u"Tournament");
    return r;
}

} // namespace SyncFixture
