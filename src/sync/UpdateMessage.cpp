/*
 * Copies the changed values of team matches, rubbers, players and courts out of model objects,
 * stores them in the outbox as compact JSON, reads them back, and builds the SENDUPDATE XML from
 * them. The Copy functions run while the model object exists. EncodeValues and DecodeValues
 * round-trip the copies, with TReader checking every key and type and throwing EKestroError on any
 * mismatch. BuildUpdateMessage writes the copies through TRZMCXml. The extra items of matches and
 * rubbers are treated alike at every stage: they are written only when ExtrasKnown is set, and a
 * stored row with none of them decodes with ExtrasKnown false. The position of each alternative in
 * TUpdateValues, plus one, is its TUpdateKind number.
 */
#include "sync/UpdateMessage.h"

#include "core/KestroError.h"
#include "messaging/RZMCXml.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// A null object gives an empty optional rather than 0, so "not set" stays distinct from any ID all
// the way to the stored JSON and the XML.
template <class T> std::optional<int> IdOf(const T* object) {
    return object ? std::optional<int>(object->ID()) : std::nullopt;
}

// Every key passed here is an ASCII literal, so the Latin-1 conversion reproduces it exactly.
QString S(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// --- encoding ---------------------------------------------------------------

QJsonArray EncodeSets(const TScore& score) {
    // Writes all MaxSets sets, played or not, each as [side 1, side 2, tiebreak], because
    // TReader::Sets accepts only exactly MaxSets triples.
    QJsonArray sets;
    for (int s = 1; s <= TScore::MaxSets; ++s)
        sets.append(QJsonArray{score.Get(s, TScore::Side1), score.Get(s, TScore::Side2),
                               score.Get(s, TScore::Tiebreak)});
    return sets;
}

// An empty optional leaves the key out entirely. TReader::Optional turns that absence back into an
// empty optional.
void PutOptional(QJsonObject& o, const char* key, const std::optional<int>& value) {
    if (value)
        o.insert(S(key), *value);
}

// Items that are always present go in the initializer, and the optional and extra ones are added
// after it. QJsonObject keeps its keys sorted, so insertion order does not show in the stored
// text.
QJsonObject Encode(const TMatchValues& v) {
    QJsonObject o{{S("ID"), v.ID},
                  {S("DrawID"), v.DrawID},
                  {S("PlanningID"), v.PlanningID},
                  {S("Sets"), EncodeSets(v.Scores)},
                  {S("Winner"), v.Winner},
                  {S("ScoreStatus"), v.ScoreStatus},
                  {S("Duration"), v.Duration},
                  {S("Highlight"), v.Highlight},
                  {S("Note"), v.Note},
                  {S("Status"), v.Status},
                  {S("ScoreSheetPrinted"), v.ScoreSheetPrinted},
                  {S("ReverseHomeAway"), v.ReverseHomeAway}};
    PutOptional(o, "Official1ID", v.Official1ID);
    PutOptional(o, "Official2ID", v.Official2ID);
    PutOptional(o, "CourtID", v.CourtID);
    // The seven extras are written together or not at all, because DecodeMatch's HasExtras call
    // demands all of them or none of them.
    if (v.ExtrasKnown) {
        o.insert(S("Team1PenaltyPoints"), v.Team1PenaltyPoints);
        o.insert(S("Team2PenaltyPoints"), v.Team2PenaltyPoints);
        o.insert(S("Team1PenaltyPointsRubbers"), v.Team1PenaltyPointsRubbers);
        o.insert(S("Team2PenaltyPointsRubbers"), v.Team2PenaltyPointsRubbers);
        o.insert(S("ShootOutWinner"), v.ShootOutWinner);
        o.insert(S("NoteTimeStamp"), v.NoteTimeStamp);
        o.insert(S("MatchFormPrinted"), v.MatchFormPrinted);
    }
    return o;
}

// Same order as TSubMatchValues::PlayerIDs. Encode, DecodeSubMatch and AddSubMatch all index both
// by the same i.
const char* const kPlayerItems[4] = {"Team1Player1ID", "Team1Player2ID", "Team2Player1ID",
                                     "Team2Player2ID"};

QJsonObject Encode(const TSubMatchValues& v) {
    QJsonObject o{{S("ID"), v.ID},
                  {S("TeamMatchID"), v.TeamMatchID},
                  {S("MatchTypeID"), v.MatchTypeID},
                  {S("MatchTypeNo"), v.MatchTypeNo},
                  {S("Sets"), EncodeSets(v.Scores)},
                  {S("Winner"), v.Winner},
                  {S("MatchOrder"), v.MatchOrder},
                  {S("ScoreStatus"), v.ScoreStatus},
                  {S("Duration"), v.Duration}};
    // An empty player slot leaves its key out, so a rubber with one player per side stores only
    // two of these four keys.
    for (int i = 0; i < 4; ++i)
        PutOptional(o, kPlayerItems[i], v.PlayerIDs[size_t(i)]);
    PutOptional(o, "Official1ID", v.Official1ID);
    PutOptional(o, "Official2ID", v.Official2ID);
    PutOptional(o, "CourtID", v.CourtID);
    // StartTime marks the extras as present. The third-player slots may still be absent, which is
    // why DecodeSubMatch passes them to HasExtras as optional.
    if (v.ExtrasKnown) {
        o.insert(S("StartTime"), v.StartTime);
        PutOptional(o, "Team1Player3ID", v.Team1Player3ID);
        PutOptional(o, "Team2Player3ID", v.Team2Player3ID);
    }
    return o;
}

// Only the ID is stored, because a player contributes nothing to the message.
QJsonObject Encode(const TPlayerValues& v) {
    return QJsonObject{{S("ID"), v.ID}};
}

// SubMatchID is stored as a plain integer, with 0 when the court is free, and is required on
// decoding.
QJsonObject Encode(const TCourtValues& v) {
    return QJsonObject{{S("ID"), v.ID}, {S("Name"), v.Name}, {S("SubMatchID"), v.SubMatchID}};
}

// --- decoding ---------------------------------------------------------------

// Reads one stored object; every value must be there with its type.
class TReader {
public:
    // The reader keeps its own copy of the object. Every reader method either returns a checked
    // value or throws EKestroError naming the key.
    explicit TReader(QJsonObject o) : FO(std::move(o)) {}

    // A missing key throws "missing". A present key that is null, a string, fractional or out of
    // range throws from ToInt instead.
    int Int(const char* key) const {
        const QJsonValue v = FO.value(S(key));
        if (v.isUndefined())
            Fail(key, "missing");
        return ToInt(v, key);
    }
    // Only absence gives an empty optional. A key that is present but null or not an integer still
    // throws.
    std::optional<int> Optional(const char* key) const {
        const QJsonValue v = FO.value(S(key));
        if (v.isUndefined())
            return std::nullopt;
        return ToInt(v, key);
    }
    // A missing key is undefined and so also fails with "not a boolean". The reader has no
    // optional boolean.
    bool Bool(const char* key) const {
        const QJsonValue v = FO.value(S(key));
        if (!v.isBool())
            Fail(key, "not a boolean");
        return v.toBool();
    }
    // Date-times are stored as the number TDateTime holds. Anything that is not a finite number
    // throws, and the double is returned as TDateTime.
    TDateTime Date(const char* key) const {
        const QJsonValue v = FO.value(S(key));
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            Fail(key, "not a date-time");
        return v.toDouble();
    }
    bool Has(const char* key) const { return FO.contains(S(key)); }
    // Whether the row carries the extra items: all of `always` (with any of
    // `optional`), or none of either, as a row stored before they existed.
    bool HasExtras(std::initializer_list<const char*> always,
                   std::initializer_list<const char*> optional) const {
        // any records whether at least one always-key is present, and all whether every one is.
        // For a rubber row with StartTime, both are true and the result is true. A row with no
        // keys returns false. A row with only Team1Player3ID throws, because an optional key
        // cannot appear without the always-keys.
        bool any = false;
        bool all = true;
        for (const char* key : always) {
            any = any || Has(key);
            all = all && Has(key);
        }
        if (!any)
            for (const char* key : optional)
                if (Has(key))
                    Fail(key, "there without the items stored with it");
        // A row with some but not all of the always-keys throws, naming the first missing one in
        // list order.
        if (any && !all)
            for (const char* key : always)
                if (!Has(key))
                    Fail(key, "missing");
        return any;
    }
    QString Str(const char* key) const {
        const QJsonValue v = FO.value(S(key));
        if (!v.isString())
            Fail(key, "not a string");
        return v.toString();
    }
    // A score is accepted only as MaxSets arrays of three integers each. Set numbers and slots are
    // passed one-based to TScore::Set.
    TScore Sets() const {
        const QJsonValue v = FO.value(S("Sets"));
        // toArray turns a non-array into an empty array, so isArray is checked as well, to name
        // the right fault.
        const QJsonArray sets = v.toArray();
        if (!v.isArray() || sets.size() != TScore::MaxSets)
            Fail("Sets", "not seven sets");
        TScore score;
        for (int s = 0; s < TScore::MaxSets; ++s) {
            // An element that is not an array also becomes empty here and fails the size check.
            const QJsonArray set = sets.at(s).toArray();
            if (set.size() != 3)
                Fail("Sets", "a set without three values");
            for (int slot = 0; slot < 3; ++slot)
                score.Set(s + 1, slot + 1, ToInt(set.at(slot), "Sets"));
        }
        return score;
    }

private:
    static int ToInt(const QJsonValue& v, const char* key) {
        const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) ||
            d < double(std::numeric_limits<int>::min()) ||
            d > double(std::numeric_limits<int>::max()))
            Fail(key, "not a 32-bit integer");
        return int(d);
    }
    // Gives messages such as: Stored update: "Sets" is not seven sets.
    [[noreturn]] static void Fail(const char* key, const char* what) {
        throw EKestroError(QStringLiteral("Stored update: \"%1\" is %2").arg(S(key), S(what)));
    }

    QJsonObject FO;
};

// Reads the same keys Encode writes, each with its required type. Any missing or mistyped key
// throws, so a row is accepted only whole.
TMatchValues DecodeMatch(const TReader& r) {
    TMatchValues v;
    v.ID = r.Int("ID");
    v.DrawID = r.Int("DrawID");
    v.PlanningID = r.Int("PlanningID");
    v.Scores = r.Sets();
    v.Winner = r.Int("Winner");
    v.ScoreStatus = r.Int("ScoreStatus");
    v.Duration = r.Int("Duration");
    v.Highlight = r.Int("Highlight");
    v.Note = r.Str("Note");
    v.Status = r.Int("Status");
    v.ScoreSheetPrinted = r.Bool("ScoreSheetPrinted");
    v.ReverseHomeAway = r.Bool("ReverseHomeAway");
    v.Official1ID = r.Optional("Official1ID");
    v.Official2ID = r.Optional("Official2ID");
    v.CourtID = r.Optional("CourtID");
    // For a team match, all seven extras are required together and none is optional.
    v.ExtrasKnown = r.HasExtras({"Team1PenaltyPoints", "Team2PenaltyPoints",
                                 "Team1PenaltyPointsRubbers", "Team2PenaltyPointsRubbers",
                                 "ShootOutWinner", "NoteTimeStamp", "MatchFormPrinted"},
                                {});
    if (v.ExtrasKnown) {
        v.Team1PenaltyPoints = r.Int("Team1PenaltyPoints");
        v.Team2PenaltyPoints = r.Int("Team2PenaltyPoints");
        v.Team1PenaltyPointsRubbers = r.Int("Team1PenaltyPointsRubbers");
        v.Team2PenaltyPointsRubbers = r.Int("Team2PenaltyPointsRubbers");
        v.ShootOutWinner = r.Int("ShootOutWinner");
        v.NoteTimeStamp = r.Date("NoteTimeStamp");
        v.MatchFormPrinted = r.Bool("MatchFormPrinted");
    }
    return v;
}

// Player slots are read before Sets, but key order does not matter because the object is read by
// name.
TSubMatchValues DecodeSubMatch(const TReader& r) {
    TSubMatchValues v;
    v.ID = r.Int("ID");
    v.TeamMatchID = r.Int("TeamMatchID");
    v.MatchTypeID = r.Int("MatchTypeID");
    v.MatchTypeNo = r.Int("MatchTypeNo");
    for (int i = 0; i < 4; ++i)
        v.PlayerIDs[size_t(i)] = r.Optional(kPlayerItems[i]);
    v.Scores = r.Sets();
    v.Winner = r.Int("Winner");
    v.MatchOrder = r.Int("MatchOrder");
    v.ScoreStatus = r.Int("ScoreStatus");
    v.Duration = r.Int("Duration");
    v.Official1ID = r.Optional("Official1ID");
    v.Official2ID = r.Optional("Official2ID");
    v.CourtID = r.Optional("CourtID");
    // StartTime decides whether extras are present. The third players may be missing even then.
    v.ExtrasKnown = r.HasExtras({"StartTime"}, {"Team1Player3ID", "Team2Player3ID"});
    if (v.ExtrasKnown) {
        v.StartTime = r.Date("StartTime");
        // Absent third-player keys stay empty, which AddSubMatch later writes as 0.
        v.Team1Player3ID = r.Optional("Team1Player3ID");
        v.Team2Player3ID = r.Optional("Team2Player3ID");
    }
    return v;
}

// --- the message ------------------------------------------------------------

// "Sets" with one "Set" per played set; an unplayed set between played ones
// is left out, so the receiver sees the later sets moved up.
void AddPlayedSets(TRZMCXml& x, TXMLNode* node, const TScore& score) {
    // Only played sets are written, in order. If sets 1 and 3 are played but set 2 is not, two Set
    // elements go out, and the second one carries set 3's numbers.
    for (int s = 1; s <= TScore::MaxSets; ++s)
        if (score.SetPlayed(s))
            x.AddSet(node, score.Get(s, TScore::Side1), score.Get(s, TScore::Side2),
                     score.Get(s, TScore::Tiebreak));
}

// An empty optional leaves the item out of the XML, matching PutOptional in the stored form.
void AddOptional(TRZMCXml& x, TXMLNode* node, const char* item, const std::optional<int>& id) {
    if (id)
        x.AddIntegerItem(node, S(item), *id);
}

// AddDateTimeItem leaves the empty date-time out, which for an extra item
// would read as "not sent"; the zero date (30 December 1899, midnight) is
// the same value to every reader and is written out instead.
void AddDateTime(TRZMCXml& x, TXMLNode* node, const char* item, TDateTime value) {
    // A non-zero value takes the library path. Only the zero value needs the hand-built item
    // below.
    if (value != 0) {
        x.AddDateTimeItem(node, S(item), value);
        return;
    }
    // Builds an ITEM element with ID and TYPE attributes and a DATETIME child, then fills its
    // seven parts.
    TXMLNode* i = node->Nodes().Add(S("ITEM"));
    i->Attributes().AddAttribute(S("ID"), S(item));
    i->Attributes().AddAttribute(S("TYPE"), S("DateTime"));
    TXMLNode* d = i->Nodes().Add(S("DATETIME"));
    // The parts come from decoding 0 with DateTimeUtils, so they are the same zero every reader
    // decodes.
    const TDateTimeParts p = DateTimeUtils::Decode(0);
    auto& a = d->Attributes();
    a.AddAttribute(S("Y"), p.Year);
    a.AddAttribute(S("MM"), p.Month);
    a.AddAttribute(S("D"), p.Day);
    a.AddAttribute(S("H"), p.Hour);
    a.AddAttribute(S("M"), p.Minute);
    a.AddAttribute(S("S"), p.Second);
    a.AddAttribute(S("MS"), p.MilliSecond);
}

// AddMatch creates the Match group under the tournament node. Its fixed items follow, then the
// optional IDs, then the extras only when known.
void AddMatch(TRZMCXml& x, TXMLNode* tournament, const TMatchValues& v) {
    TXMLNode* n = x.AddMatch(tournament, v.ID, v.DrawID, v.PlanningID);
    AddPlayedSets(x, n, v.Scores);
    x.AddIntegerItem(n, S("Winner"), v.Winner);
    x.AddIntegerItem(n, S("ScoreStatus"), v.ScoreStatus);
    x.AddIntegerItem(n, S("Duration"), v.Duration);
    x.AddIntegerItem(n, S("Highlight"), v.Highlight);
    x.AddStringItem(n, S("Note"), v.Note);
    x.AddIntegerItem(n, S("Status"), v.Status);
    x.AddBooleanItem(n, S("ScoreSheetPrinted"), v.ScoreSheetPrinted);
    x.AddBooleanItem(n, S("ReverseHomeAway"), v.ReverseHomeAway);
    AddOptional(x, n, "Official1ID", v.Official1ID);
    AddOptional(x, n, "Official2ID", v.Official2ID);
    AddOptional(x, n, "CourtID", v.CourtID);
    // For a change stored before extras were copied, none of the seven items is sent, so the
    // server can tell "not sent" apart from zero values.
    if (!v.ExtrasKnown)
        return;
    x.AddIntegerItem(n, S("Team1PenaltyPoints"), v.Team1PenaltyPoints);
    x.AddIntegerItem(n, S("Team2PenaltyPoints"), v.Team2PenaltyPoints);
    x.AddIntegerItem(n, S("Team1PenaltyPointsRubbers"), v.Team1PenaltyPointsRubbers);
    x.AddIntegerItem(n, S("Team2PenaltyPointsRubbers"), v.Team2PenaltyPointsRubbers);
    x.AddIntegerItem(n, S("ShootOutWinner"), v.ShootOutWinner);
    // Goes through AddDateTime so that a zero NoteTimeStamp is still written, as the zero date.
    AddDateTime(x, n, "NoteTimeStamp", v.NoteTimeStamp);
    x.AddBooleanItem(n, S("MatchFormPrinted"), v.MatchFormPrinted);
}

// The four main player slots are left out when empty. The third-player slots below are written as
// 0 instead.
void AddSubMatch(TRZMCXml& x, TXMLNode* tournament, const TSubMatchValues& v) {
    TXMLNode* n = x.AddPlayerMatch(tournament, v.ID, v.TeamMatchID, v.MatchTypeID, v.MatchTypeNo);
    for (int i = 0; i < 4; ++i)
        AddOptional(x, n, kPlayerItems[i], v.PlayerIDs[size_t(i)]);
    AddPlayedSets(x, n, v.Scores);
    x.AddIntegerItem(n, S("Winner"), v.Winner);
    x.AddIntegerItem(n, S("MatchOrder"), v.MatchOrder);
    x.AddIntegerItem(n, S("ScoreStatus"), v.ScoreStatus);
    x.AddIntegerItem(n, S("Duration"), v.Duration);
    AddOptional(x, n, "Official1ID", v.Official1ID);
    AddOptional(x, n, "Official2ID", v.Official2ID);
    AddOptional(x, n, "CourtID", v.CourtID);
    if (!v.ExtrasKnown)
        return;
    // The extras follow every other item of the rubber, with StartTime first.
    AddDateTime(x, n, "StartTime", v.StartTime);
    // value_or(0) turns an empty third-player slot into 0, so every extra item is present whenever
    // ExtrasKnown is set.
    x.AddIntegerItem(n, S("Team1Player3ID"), v.Team1Player3ID.value_or(0));
    x.AddIntegerItem(n, S("Team2Player3ID"), v.Team2Player3ID.value_or(0));
}

// SubMatchID is always written, so a free court sends 0.
void AddCourt(TRZMCXml& x, TXMLNode* tournament, const TCourtValues& v) {
    TXMLNode* n = x.AddCourt(tournament, v.ID, v.Name);
    x.AddIntegerItem(n, S("SubMatchID"), v.SubMatchID);
}

} // namespace

// The variant index runs from 0 to 3, and adding 1 gives the outbox numbers 1 to 4. For example,
// TCourtValues at index 3 gives Court (4). Reordering the alternatives would change the stored
// kinds.
TUpdateKind KindOf(const TUpdateValues& values) {
    return TUpdateKind(int(values.index()) + 1);
}

// Every alternative has an int ID, so one generic lambda covers all four.
int ObjectIDOf(const TUpdateValues& values) {
    return std::visit([](const auto& v) { return v.ID; }, values);
}

// A value outside the four kinds falls through and returns an empty string.
QString KindName(TUpdateKind kind) {
    switch (kind) {
    case TUpdateKind::Match:
        return QStringLiteral("match");
    case TUpdateKind::SubMatch:
        return QStringLiteral("playermatch");
    case TUpdateKind::Player:
        return QStringLiteral("player");
    case TUpdateKind::Court:
        return QStringLiteral("court");
    }
    return QString();
}

// A match without a draw gets DrawID 0. The extras are always copied, and ExtrasKnown keeps its
// default of true.
TMatchValues CopyMatch(const TMatch& m) {
    TMatchValues v;
    v.ID = m.ID();
    v.DrawID = m.Draw() ? m.Draw()->ID() : 0;
    v.PlanningID = m.Planning();
    v.Scores = m.Scores();
    v.Winner = m.Winner();
    v.ScoreStatus = m.ScoreStatus();
    v.Duration = m.Duration();
    v.Highlight = m.Highlight();
    v.Note = m.Note();
    v.Status = m.Status();
    v.ScoreSheetPrinted = m.ScoreSheetPrinted();
    v.ReverseHomeAway = m.ReverseHomeAway();
    v.Official1ID = IdOf(m.Official1());
    v.Official2ID = IdOf(m.Official2());
    v.CourtID = IdOf(m.Court());
    v.Team1PenaltyPoints = m.Team1PenaltyPoints();
    v.Team2PenaltyPoints = m.Team2PenaltyPoints();
    v.Team1PenaltyPointsRubbers = m.Team1PenaltyPointsRubbers();
    v.Team2PenaltyPointsRubbers = m.Team2PenaltyPointsRubbers();
    v.ShootOutWinner = m.ShootOutWinner();
    v.NoteTimeStamp = m.NoteTimeStamp();
    v.MatchFormPrinted = m.MatchFormPrinted();
    return v;
}

TSubMatchValues CopySubMatch(const TSubMatch& s) {
    TSubMatchValues v;
    v.ID = s.ID();
    // TeamMatchID is 0 when the rubber has no team match.
    v.TeamMatchID = s.Match() ? s.Match()->ID() : 0;
    v.MatchTypeID = s.MatchType();
    v.MatchTypeNo = s.MatchTypeNo();
    v.PlayerIDs = {IdOf(s.Team1Player1()), IdOf(s.Team1Player2()), IdOf(s.Team2Player1()),
                   IdOf(s.Team2Player2())};
    v.Scores = s.Scores();
    v.Winner = s.Winner();
    v.MatchOrder = s.MatchOrder();
    v.ScoreStatus = s.ScoreStatus();
    v.Duration = s.Duration();
    v.Official1ID = IdOf(s.Official1());
    v.Official2ID = IdOf(s.Official2());
    v.CourtID = IdOf(s.Court());
    v.StartTime = s.StartTime();
    v.Team1Player3ID = IdOf(s.Team1Player3());
    v.Team2Player3ID = IdOf(s.Team2Player3());
    return v;
}

TPlayerValues CopyPlayer(const TPlayer& p) {
    return TPlayerValues{p.ID()};
}

// SubMatchID is 0 when no rubber is on the court, as TCourtValues documents.
TCourtValues CopyCourt(const TCourt& c) {
    return TCourtValues{c.ID(), c.Name(), c.SubMatch() ? c.SubMatch()->ID() : 0};
}

// std::visit picks the Encode overload for the held alternative. The kind is not written into the
// JSON, so it has to be stored next to it.
QByteArray EncodeValues(const TUpdateValues& values) {
    const QJsonObject o = std::visit([](const auto& v) { return Encode(v); }, values);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The kind chooses the decoder, because the JSON does not say what it holds. A parse error or a
// top-level value that is not an object throws with Qt's error text and byte offset.
TUpdateValues DecodeValues(TUpdateKind kind, QByteArrayView data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EKestroError(QStringLiteral("Stored update: not a JSON object (%1 at %2)")
                               .arg(error.errorString())
                               .arg(error.offset));
    const TReader r(doc.object());
    switch (kind) {
    case TUpdateKind::Match:
        return DecodeMatch(r);
    case TUpdateKind::SubMatch:
        return DecodeSubMatch(r);
    case TUpdateKind::Player:
        // A player row needs only its ID, and any other key in it is ignored.
        return TPlayerValues{r.Int("ID")};
    case TUpdateKind::Court:
        return TCourtValues{r.Int("ID"), r.Str("Name"), r.Int("SubMatchID")};
    }
    // Reached only for a number outside 1 to 4, for example from a damaged outbox row.
    throw EKestroError(QStringLiteral("Stored update: unknown kind %1").arg(int(kind)));
}

// Players contribute nothing: each entry is visited once per pass, and only matches, rubbers and
// courts are written.
std::unique_ptr<TRZMCXml> BuildUpdateMessage(const QString& password, const QString& tournamentCode,
                                             const std::vector<TUpdateEntryPtr>& entries) {
    auto x = std::make_unique<TRZMCXml>(QStringLiteral("SENDUPDATE"), password, tournamentCode);
    // The Tournament node sits under Update, and every entity group below is created inside it by
    // TRZMCXml.
    TXMLNode* update = x->AddGroup(x->XmlRoot(), QStringLiteral("Update"));
    TXMLNode* tournament = x->AddGroup(update, QStringLiteral("Tournament"));
    // The entity groups appear in the order of their first member, so the
    // entries go in by kind.
    for (const TUpdateEntryPtr& e : entries)
        if (const auto* m = std::get_if<TMatchValues>(&e->Values))
            AddMatch(*x, tournament, *m);
    // Rubbers go after all matches and before all courts, so each group's members stay together in
    // the given order.
    for (const TUpdateEntryPtr& e : entries)
        if (const auto* s = std::get_if<TSubMatchValues>(&e->Values))
            AddSubMatch(*x, tournament, *s);
    for (const TUpdateEntryPtr& e : entries)
        if (const auto* c = std::get_if<TCourtValues>(&e->Values))
            AddCourt(*x, tournament, *c);
    // Ownership of the built message passes to the caller.
    return x;
}
