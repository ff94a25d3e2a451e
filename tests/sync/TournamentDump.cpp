/*
 * Renders a tournament as a list of text lines so that two tournaments can be compared line by
 * line, and describes where two such lists differ. TDumper writes the settings first, then every
 * collection (a count line and one line per item), then the derived match and player lists and the
 * open batch and transaction. Each line is a head followed by Key=Value fields, built with TLine.
 * Strings are quoted and escaped so a line splits back into fields, and references print as ID and
 * index, plus the collection name when it is not the expected one. FirstDifferences compares two
 * dumps by position, and DescribeLine splits a differing pair into fields to show only the values
 * that changed.
 */
#include "TournamentDump.h"

#include "model/Tournament.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// A null string prints as bare null and an empty one as "", so a dump tells the two apart.
QString Quoted(const QString& s) {
    if (s.isNull())
        return QStringLiteral("null");
    QString r;
    r.reserve(s.size() + 2);
    r += u'"';
    // A surrogate pair is read as one code point, and width 2 makes the whole pair copy or escape
    // together.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, s.at(i + 1));
            width = 2;
        }
        switch (code) {
        case u'"':
            r += QLatin1StringView("\\\"");
            break;
        case u'\\':
            r += QLatin1StringView("\\\\");
            break;
        case u'\n':
            r += QLatin1StringView("\\n");
            break;
        case u'\r':
            r += QLatin1StringView("\\r");
            break;
        case u'\t':
            r += QLatin1StringView("\\t");
            break;
        default:
            // Whatever a reader could not see or tell from a plain space
            // (no-break spaces, zero-width and format characters, lone
            // surrogates) is spelled out.
            if (code == u' ' || (QChar::isPrint(code) && !QChar::isSpace(code)))
                r += QStringView(s).mid(i, width);
            else
                r += QStringLiteral("\\u{%1}").arg(uint(code), 4, 16, QLatin1Char('0'));
            break;
        }
        // Steps past the low surrogate when a pair was consumed, so it is not handled a second
        // time.
        i += width - 1;
    }
    r += u'"';
    return r;
}

// Seventeen significant digits are enough to round-trip a double, so two times that differ only in
// their last bits still print differently.
QString Num(double v) {
    return QString::number(v, 'g', 17);
}

// Writes every set up to MaxSets, used or not, as side1:side2:tiebreak joined by commas. A
// difference in any stored value of any set therefore changes the text.
QString ScoreText(const TScore& s) {
    QString r = QStringLiteral("[");
    for (int set = 1; set <= TScore::MaxSets; ++set) {
        if (set > 1)
            r += u',';
        r += QStringLiteral("%1:%2:%3")
                 .arg(s.Get(set, TScore::Side1))
                 .arg(s.Get(set, TScore::Side2))
                 .arg(s.Get(set, TScore::Tiebreak));
    }
    return r + u']';
}

// Size and digest: equal pictures are all a comparison needs to know.
QString Bytes(const QByteArray& b) {
    // Null is kept apart from empty: an empty array prints its size 0 and the digest of no bytes.
    if (b.isNull())
        return QStringLiteral("null");
    // The hex SHA-1 follows the byte count, giving "size:digest".
    const QByteArray digest = QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("%1:%2").arg(b.size()).arg(QString::fromLatin1(digest));
}

// One line of Key=Value fields after a head.
class TLine {
public:
    explicit TLine(QString head) : FText(std::move(head)) {}

    // Appends " key=value" with no quoting or escaping. Callers pass values already formatted so
    // they hold no unquoted spaces, which Fields relies on to split the line again.
    TLine& Raw(const char* key, const QString& value) {
        FText += u' ';
        FText += QLatin1StringView(key);
        FText += u'=';
        FText += value;
        return *this;
    }
    // Strings go through Quoted, so names with spaces or quotes stay one field.
    TLine& Str(const char* key, const QString& value) { return Raw(key, Quoted(value)); }
    TLine& Int(const char* key, qint64 value) { return Raw(key, QString::number(value)); }
    TLine& Bool(const char* key, bool value) {
        return Raw(key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Times are doubles printed at full precision.
    TLine& Time(const char* key, double value) { return Raw(key, Num(value)); }
    TLine& Score(const char* key, const TScore& value) { return Raw(key, ScoreText(value)); }

    const QString& Text() const { return FText; }

private:
    QString FText;
};

class TDumper {
public:
    // The tournament's collection getters are not const; the dump only reads.
    explicit TDumper(const TTournament& t) : T(const_cast<TTournament&>(t)) { NameCollections(); }

    // The order of the three parts is fixed, so the dumps of two tournaments line up index by
    // index for FirstDifferences.
    QStringList Run() {
        Settings();
        Collections();
        DerivedLists();
        return FLines;
    }

private:
    // Maps each collection's address to a name, so Ref can say where an item lives when it is not
    // in the expected collection.
    void NameCollections() {
        const std::pair<const TCollectionBase*, const char*> names[] = {
            {&T.Entries(), "Entries"},
            {&T.Links(), "Links"},
            {&T.Matches(), "Matches"},
            {&T.SubMatches(), "SubMatches"},
            {&T.Clubs(), "Clubs"},
            {&T.Countries(), "Countries"},
            {&T.Players(), "Players"},
            {&T.Teams(), "Teams"},
            {&T.TeamPlayers(), "TeamPlayers"},
            {&T.Events(), "Events"},
            {&T.Stages(), "Stages"},
            {&T.StageEntries(), "StageEntries"},
            {&T.Leagues(), "Leagues"},
            {&T.Draws(), "Draws"},
            {&T.Courts(), "Courts"},
            {&T.Locations(), "Locations"},
            {&T.Officials(), "Officials"},
            {&T.ScoringFormats(), "ScoringFormats"},
            {&T.LeagueScoringFormats(), "LeagueScoringFormats"},
            {&T.LeagueScoringFormatItems(), "LeagueScoringFormatItems"},
            {&T.EventSubMatches(), "EventSubMatches"},
            {&T.TournamentDays(), "TournamentDays"},
            {&T.Payments(), "Payments"},
        };
        // The addresses belong to this tournament. A reference to an item held by another
        // tournament's collection finds no name here and prints as "foreign".
        for (const auto& [collection, name] : names)
            FNames.insert(collection, QLatin1StringView(name));
    }

    // "#ID@index", with the collection named when it is not `home`.
    template <class I> QString Ref(const I* item, const TCollection<I>& home) const {
        // An absent reference prints as "-".
        if (!item)
            return QStringLiteral("-");
        // For example, an item with ID 105 at index 4 gives "#105@4". If it sits in Players while
        // `home` is Teams, the result is "#105@4/Players". An item with no collection gets
        // "/none".
        QString r = QStringLiteral("#%1@%2").arg(item->ID()).arg(item->Index());
        const TCollectionBase* in = item->Collection();
        if (in != &home)
            r += u'/' + (in ? FNames.value(in, QStringLiteral("foreign")) : QStringLiteral("none"));
        return r;
    }

    // Null entries in the list print as "-", and an empty list gives "[]".
    template <class I> QString Refs(const TRefList<I>& list, const TCollection<I>& home) const {
        QString r = QStringLiteral("[");
        // The size test puts a comma before every entry but the first, because r is just "[" until
        // the first entry is added.
        for (const I* item : list) {
            if (r.size() > 1)
                r += u',';
            r += Ref(item, home);
        }
        return r + u']';
    }

    // A count line, then one line per item: its ID and what `fields` adds.
    template <class I, class F> void Each(const char* name, const TCollection<I>& c, F fields) {
        const QString label = QLatin1StringView(name);
        // The count comes first, so a collection that gained or lost an item shows as a differing
        // count line before the later item lines shift.
        FLines << TLine(label).Int("Count", c.Count()).Text();
        for (int i = 0; i < c.Count(); ++i) {
            const I* item = c.Items(i);
            TLine line(QStringLiteral("%1[%2]").arg(label).arg(i));
            line.Int("ID", item->ID());
            fields(line, item);
            FLines << line.Text();
        }
    }

    // A header line with the list's own settings, then one line per entry.
    template <class I>
    void List(const char* name, const TRefList<I>& list, const TCollection<I>& home,
              const char* key, TLine header) {
        // `header` arrives with the list's own settings and gets Count added last. Each entry then
        // becomes a line such as "ScheduledMatches[0] Match=#710@2".
        const QString label = QLatin1StringView(name);
        FLines << header.Int("Count", list.Count()).Text();
        for (int i = 0; i < list.Count(); ++i)
            FLines << TLine(QStringLiteral("%1[%2]").arg(label).arg(i))
                          .Raw(key, Ref(list.Items(i), home))
                          .Text();
    }

    // Match lists also record their sort key and direction, so a load that leaves a list sorted
    // differently shows up even when it holds the same matches.
    void MatchList(const char* name, const TMatchList& list) {
        List(name, list, T.Matches(), "Match",
             TLine(QLatin1StringView(name))
                 .Int("MatchSort", list.MatchSort())
                 .Bool("SortAscending", list.SortAscending()));
    }

    void Settings();
    void Collections();
    void Places();
    void Competition();
    void People();
    void Nodes();
    void DerivedLists();

    TTournament& T;
    QHash<const TCollectionBase*, QString> FNames;
    QStringList FLines;
};

// Each group of settings gets a line of its own, so a difference is reported under a short head
// such as Points or Display instead of one very long line.
void TDumper::Settings() {
    FLines << TLine(QStringLiteral("Tournament"))
                  .Str("TournamentName", T.TournamentInformation().TournamentName())
                  .Int("TournamentType", T.TournamentType())
                  .Int("CheckInType", T.CheckInType())
                  .Int("Sport", T.Sport())
                  .Int("NumSets", T.NumSets())
                  .Int("DefaultScore", T.DefaultScore())
                  .Str("PointsName", T.PointsName())
                  .Int("State", T.State())
                  .Int("StatusUpdate1", T.StatusUpdate1())
                  .Int("StatusUpdate2", T.StatusUpdate2())
                  .Bool("IsUpdating", T.IsUpdating())
                  .Text();
    FLines << TLine(QStringLiteral("Club"))
                  .Str("ClubName", T.ClubName())
                  .Str("Website", T.Website())
                  .Str("TournamentWebsite", T.TournamentWebsite())
                  .Str("City", T.City())
                  .Str("Country", T.Country())
                  .Time("WeekOf", T.WeekOf())
                  .Str("Logo", T.Logo())
                  .Raw("LogoPicture", Bytes(T.LogoPicture()))
                  .Text();
    // A generic lambda that calls `get` for margins 1, 2 and 3 and gives "[a,b,c]", shared by the
    // won and lost set points.
    auto margins = [](auto get) {
        return QStringLiteral("[%1,%2,%3]").arg(get(1)).arg(get(2)).arg(get(3));
    };
    FLines << TLine(QStringLiteral("Points"))
                  .Int("PointsType", T.PointsType())
                  .Int("SubPointsType", T.SubPointsType())
                  .Int("PointsMatchWon", T.PointsMatchWon())
                  .Int("PointsMatchLost", T.PointsMatchLost())
                  .Int("PointsMatchDraw", T.PointsMatchDraw())
                  .Int("PointsSubMatchWon", T.PointsSubMatchWon())
                  .Int("PointsSubMatchLost", T.PointsSubMatchLost())
                  .Int("PointsSubMatchDraw", T.PointsSubMatchDraw())
                  .Raw("PointsSetWon", margins([this](int m) { return T.PointsSetWon(m); }))
                  .Raw("PointsSetLost", margins([this](int m) { return T.PointsSetLost(m); }))
                  .Int("PointsSetDraw", T.PointsSetDraw())
                  .Bool("NoLoserPointsWalkover", T.NoLoserPointsWalkover())
                  .Text();
    FLines << TLine(QStringLiteral("Bonus"))
                  .Int("BonusPointsWon", T.BonusPointsWon())
                  .Int("BonusPointsDraw", T.BonusPointsDraw())
                  .Int("BonusPointsLost", T.BonusPointsLost())
                  .Int("BonusPointsRubbersWon", T.BonusPointsRubbersWon())
                  .Int("BonusPointsRubbersDraw", T.BonusPointsRubbersDraw())
                  .Int("BonusPointsRubbersLost", T.BonusPointsRubbersLost())
                  .Int("ShootoutBonus", T.ShootoutBonus())
                  .Bool("EnableBonusMatchSelection", T.EnableBonusMatchSelection())
                  .Int("PointsBonusSubMatchWon", T.PointsBonusSubMatchWon())
                  .Int("PointsBonusSubMatchLost", T.PointsBonusSubMatchLost())
                  .Int("PointsBonusSubMatchDraw", T.PointsBonusSubMatchDraw())
                  .Text();
    // Each standing rule prints as ID:"Name":active, for example 3:"Wins":1, in the order Rules()
    // yields them.
    QString rules = QStringLiteral("[");
    for (const TStandingRule& rule : T.Rules()) {
        if (rules.size() > 1)
            rules += u',';
        rules +=
            QStringLiteral("%1:%2:%3").arg(rule.ID).arg(Quoted(rule.Name)).arg(rule.Active ? 1 : 0);
    }
    rules += u']';
    FLines << TLine(QStringLiteral("Standings"))
                  .Str("StandingRules", T.StandingRules())
                  .Raw("Rules", rules)
                  .Text();
    FLines << TLine(QStringLiteral("Display"))
                  .Int("ShowWomenFirst", T.ShowWomenFirst())
                  .Bool("ShowPartnersAlpha", T.ShowPartnersAlpha())
                  .Int("PlayerNameFormat", T.PlayerNameFormat())
                  .Int("LastNameFormat", T.LastNameFormat())
                  .Int("FirstNameFormat", T.FirstNameFormat())
                  .Bool("Show0_0", T.Show0_0())
                  .Bool("ShowPlayerOrder", T.ShowPlayerOrder())
                  .Bool("ShowReportMemberID", T.ShowReportMemberID())
                  .Bool("UseBackNr", T.UseBackNr())
                  .Int("PlayerBreakTime", T.PlayerBreakTime())
                  .Text();
    // The filters are references into the tournament's own locations and courts, or "-" when
    // unset.
    FLines << TLine(QStringLiteral("Filters"))
                  .Raw("LocationFilter", Ref(T.LocationFilter(), T.Locations()))
                  .Raw("CourtFilter", Ref(T.CourtFilter(), T.Courts()))
                  .Text();
}

// The call order here fixes the order of the collection sections in the dump, and both dumps share
// it.
void TDumper::Collections() {
    Each("TournamentDays", T.TournamentDays(),
         [](TLine& l, const TTournamentDay* d) { l.Time("Date", d->Date()); });
    Each("Countries", T.Countries(), [](TLine& l, const TCountry* c) {
        l.Str("Name", c->Name())
            .Str("Code", c->Code())
            .Int("ImageIndex", c->ImageIndex())
            .Str("ISOCode", c->ISOCode())
            .Str("KestroCode", c->KestroCode());
    });
    Competition();
    Places();
    People();
    Nodes();
}

void TDumper::Competition() {
    // Scoring formats list their stages and league items as reference lists, so a link made on one
    // side and not on the other shows as a changed field.
    Each("ScoringFormats", T.ScoringFormats(), [this](TLine& l, const TScoringFormat* f) {
        l.Str("Name", f->Name())
            .Int("NumSets", f->NumSets())
            .Int("SetType", f->SetType())
            .Int("LastSetType", f->LastSetType())
            .Int("Score", f->Score())
            .Bool("IsDefault", f->IsDefault())
            .Raw("Stages", Refs(f->Stages(), T.Stages()))
            .Raw("StagesCons", Refs(f->StagesCons(), T.Stages()))
            .Raw("LeagueScoringFormatItems",
                 Refs(f->LeagueScoringFormatItems(), T.LeagueScoringFormatItems()));
    });
    Each("LeagueScoringFormats", T.LeagueScoringFormats(),
         [this](TLine& l, const TLeagueScoringFormat* f) {
             l.Str("Name", f->Name())
                 .Bool("IsDefault", f->IsDefault())
                 .Raw("Events", Refs(f->Events(), T.Events()))
                 .Raw("LeagueScoringFormatItems",
                      Refs(f->LeagueScoringFormatItems(), T.LeagueScoringFormatItems()));
         });
    Each("LeagueScoringFormatItems", T.LeagueScoringFormatItems(),
         [this](TLine& l, const TLeagueScoringFormatItem* i) {
             l.Int("MatchType", i->MatchType())
                 .Raw("ScoringFormat", Ref(i->ScoringFormat(), T.ScoringFormats()))
                 .Raw("LeagueScoringFormat",
                      Ref(i->LeagueScoringFormat(), T.LeagueScoringFormats()));
         });
    Each("Leagues", T.Leagues(), [this](TLine& l, const TLeague* g) {
        l.Str("Name", g->Name()).Raw("Events", Refs(g->Events(), T.Events()));
    });
    Each("Events", T.Events(), [this](TLine& l, const TEvent* e) {
        l.Str("Name", e->Name())
            .Int("EventType", e->EventType())
            .Int("Gender", e->Gender())
            .Int("Fee", e->Fee())
            .Raw("League", Ref(e->League(), T.Leagues()))
            .Raw("LeagueScoringFormat", Ref(e->LeagueScoringFormat(), T.LeagueScoringFormats()))
            .Int("LeaguePlayFormat", e->LeaguePlayFormat())
            .Int("SortOrder", e->SortOrder())
            .Int("EventStatus", e->EventStatus())
            .Raw("Draws", Refs(e->Draws(), T.Draws()))
            .Raw("Stages", Refs(e->Stages(), T.Stages()))
            .Raw("Entries", Refs(e->Entries(), T.Entries()));
    });
    Each("EventSubMatches", T.EventSubMatches(), [](TLine& l, const TEventSubMatch* s) {
        l.Int("MatchType", s->MatchType()).Int("MatchTypeNo", s->MatchTypeNo());
    });
    Each("Stages", T.Stages(), [this](TLine& l, const TStage* s) {
        l.Str("Name", s->Name())
            .Raw("Event", Ref(s->Event(), T.Events()))
            .Int("StageType", s->StageType())
            .Int("DisplayOrder", s->DisplayOrder())
            .Raw("ScoringFormat", Ref(s->ScoringFormat(), T.ScoringFormats()))
            .Raw("ScoringFormatCons", Ref(s->ScoringFormatCons(), T.ScoringFormats()))
            .Raw("DrawList", Refs(s->DrawList(), T.Draws()))
            .Raw("StageEntryList", Refs(s->StageEntryList(), T.StageEntries()));
    });
    // A draw's ranking list holds matches, so it is resolved against Matches like the draw's own
    // match list.
    Each("Draws", T.Draws(), [this](TLine& l, const TDraw* d) {
        l.Str("Name", d->Name())
            .Raw("Event", Ref(d->Event(), T.Events()))
            .Raw("Stage", Ref(d->Stage(), T.Stages()))
            .Int("DrawType", d->DrawType())
            .Int("DrawSize", d->DrawSize())
            .Int("DrawEndSize", d->DrawEndSize())
            .Int("Consolation", d->Consolation())
            .Int("LastFeedInRound", d->LastFeedInRound())
            .Int("PlayOffSize", d->PlayOffSize())
            .Int("ConsolationPlayOffSize", d->ConsolationPlayOffSize())
            .Int("Position", d->Position())
            .Int("DisplayOrder", d->DisplayOrder())
            .Raw("Location", Ref(d->Location(), T.Locations()))
            .Raw("Court", Ref(d->Court(), T.Courts()))
            .Bool("PrintModified", d->PrintModified())
            .Bool("DrawLoading", d->DrawLoading())
            .Raw("Matches", Refs(d->Matches(), T.Matches()))
            .Raw("Links", Refs(d->Links(), T.Links()))
            .Raw("RankingList", Refs(d->RankingList(), T.Matches()));
    });
    // Links name the draw and ranking they draw from, plus the matches they feed.
    Each("Links", T.Links(), [this](TLine& l, const TLink* k) {
        l.Str("Name", k->Name())
            .Raw("SourceDraw", Ref(k->SourceDraw(), T.Draws()))
            .Int("SourceRanking", k->SourceRanking())
            .Raw("Matches", Refs(k->Matches(), T.Matches()));
    });
}

void TDumper::Places() {
    Each("Locations", T.Locations(), [this](TLine& l, const TLocation* p) {
        l.Str("Name", p->Name())
            .Raw("Country", Ref(p->Country(), T.Countries()))
            .Str("Address", p->Address())
            .Str("PostalCode", p->PostalCode())
            .Str("City", p->City())
            .Raw("Courts", Refs(p->Courts(), T.Courts()))
            .Raw("Matches", Refs(p->Matches(), T.Matches()));
    });
    // A court's current rubber and current match come before its lists of matches and rubbers.
    Each("Courts", T.Courts(), [this](TLine& l, const TCourt* c) {
        l.Str("Name", c->Name())
            .Raw("Location", Ref(c->Location(), T.Locations()))
            .Raw("SubMatch", Ref(c->SubMatch(), T.SubMatches()))
            .Raw("Match", Ref(c->Match(), T.Matches()))
            .Int("SortOrder", c->SortOrder())
            .Raw("Matches", Refs(c->Matches(), T.Matches()))
            .Raw("SubMatches", Refs(c->SubMatches(), T.SubMatches()));
    });
    Each("Officials", T.Officials(), [this](TLine& l, const TOfficial* o) {
        l.Str("Name", o->Name())
            .Str("FirstName", o->FirstName())
            .Str("MiddleName", o->MiddleName())
            .Raw("Country", Ref(o->Country(), T.Countries()))
            .Raw("Matches", Refs(o->Matches(), T.Matches()))
            .Raw("SubMatches", Refs(o->SubMatches(), T.SubMatches()));
    });
}

// Shared by Teams and Players, since both collections are printed with the same person fields,
// which keeps their lines the same shape.
void TDumper::People() {
    const auto person = [this](TLine& l, const TPlayer* p) {
        l.Int("PlayerType", p->PlayerType())
            .Str("Name", p->Name())
            .Str("FirstName", p->FirstName())
            .Str("MiddleName", p->MiddleName())
            .Bool("HasAsianName", p->HasAsianName())
            .Str("MemberID", p->MemberID())
            .Int("Gender", p->Gender())
            .Raw("Country", Ref(p->Country(), T.Countries()))
            .Raw("Club", Ref(p->Club(), T.Clubs()))
            .Int("BackNr", p->BackNr())
            .Bool("IsPlaying", p->IsPlaying())
            .Time("LastTimeOnCourt", p->LastTimeOnCourt())
            .Bool("CheckedIn", p->CheckedIn())
            .Raw("TeamPlayers", Refs(p->TeamPlayers(), T.TeamPlayers()))
            .Raw("SubMatches", Refs(p->SubMatches(), T.SubMatches()))
            .Raw("Entries", Refs(p->Entries(), T.Entries()))
            .Raw("Payments", Refs(p->Payments(), T.Payments()));
    };
    Each("Clubs", T.Clubs(), [this](TLine& l, const TClub* c) {
        l.Str("Name", c->Name())
            .Str("Abbreviation", c->Abbreviation())
            .Str("Address", c->Address())
            .Str("PostalCode", c->PostalCode())
            .Str("City", c->City())
            .Str("Phone", c->Phone())
            .Str("Email", c->Email())
            .Raw("Country", Ref(c->Country(), T.Countries()))
            .Raw("Location", Ref(c->Location(), T.Locations()))
            .Raw("Players", Refs(c->Players(), T.Players()))
            .Raw("Teams", Refs(c->Teams(), T.Teams()));
    });
    // Teams are printed with the same person fields as players.
    Each("Teams", T.Teams(), person);
    Each("Players", T.Players(), person);
    Each("TeamPlayers", T.TeamPlayers(), [this](TLine& l, const TTeamPlayer* tp) {
        l.Raw("Player", Ref(tp->Player(), T.Players()))
            .Raw("Team", Ref(tp->Team(), T.Teams()))
            .Int("Role", tp->Role())
            .Int("PlayerOrder", tp->PlayerOrder())
            .Bool("WithDrawn", tp->WithDrawn());
    });
    Each("Payments", T.Payments(), [this](TLine& l, const TPayment* p) {
        l.Raw("Player", Ref(p->Player(), T.Players()))
            .Int("Amount", p->Amount())
            .Time("PaymentDate", p->PaymentDate())
            .Int("PaymentType", p->PaymentType())
            .Str("Code", p->Code());
    });
    // Both entry slots are resolved against Teams, so a slot that refers to an item in Players
    // gets a "/Players" suffix from Ref.
    Each("Entries", T.Entries(), [this](TLine& l, const TEntry* e) {
        l.Raw("Event", Ref(e->Event(), T.Events()))
            .Raw("Player1", Ref(e->Player1(), T.Teams()))
            .Raw("Player2", Ref(e->Player2(), T.Teams()))
            .Bool("PartnerWanted", e->PartnerWanted())
            .Raw("StageEntries", Refs(e->StageEntries(), T.StageEntries()))
            .Raw("Matches", Refs(e->Matches(), T.Matches()));
    });
    Each("StageEntries", T.StageEntries(), [this](TLine& l, const TStageEntry* e) {
        l.Raw("Entry", Ref(e->Entry(), T.Entries()))
            .Raw("Stage", Ref(e->Stage(), T.Stages()))
            .Int("Seed1", e->Seed1())
            .Int("Seed2", e->Seed2())
            .Int("SeedTB", e->SeedTB())
            .Int("Status", e->Status());
    });
}

void TDumper::Nodes() {
    // Order-of-play items print as Planning:RoundNr pairs in their stored order, giving for
    // example "[1002:1]".
    Each("Matches", T.Matches(), [this](TLine& l, const TMatch* m) {
        QString order = QStringLiteral("[");
        for (const TOrderOfPlayItem& item : m->OrderOfPlayItems()) {
            if (order.size() > 1)
                order += u',';
            order += QStringLiteral("%1:%2").arg(item.Planning).arg(item.RoundNr);
        }
        order += u']';
        // A match without entry stats prints its manual ranking as "-", not as a number.
        const TEntryStats* stats = m->EntryStats();
        l.Raw("Draw", Ref(m->Draw(), T.Draws()))
            .Int("Planning", m->Planning())
            .Raw("Source1", Ref(m->Source1(), T.Matches()))
            .Raw("Source2", Ref(m->Source2(), T.Matches()))
            .Raw("WinnerTo", Ref(m->WinnerTo(), T.Matches()))
            .Raw("LoserTo", Ref(m->LoserTo(), T.Matches()))
            .Raw("Entry", Ref(m->Entry(), T.Entries()))
            .Raw("Link", Ref(m->Link(), T.Links()))
            .Str("Name", m->Name())
            .Score("Scores", m->Scores())
            .Score("CalcScores", m->CalcScores())
            .Int("Winner", m->Winner())
            .Int("ScoreStatus", m->ScoreStatus())
            .Int("Status", m->Status())
            .Time("PlayTime", m->PlayTime())
            .Time("PrevPlayTime", m->PrevPlayTime())
            .Bool("UpdatePreviousPlayTime", m->UpdatePreviousPlayTime())
            .Time("OrgPlayTime", m->OrgPlayTime())
            .Raw("OrgCourt", Ref(m->OrgCourt(), T.Courts()))
            .Time("StartTime", m->StartTime())
            .Time("EndTime", m->EndTime())
            .Int("Duration", m->Duration())
            .Raw("Court", Ref(m->Court(), T.Courts()))
            .Raw("Location", Ref(m->Location(), T.Locations()))
            .Raw("Official1", Ref(m->Official1(), T.Officials()))
            .Raw("Official2", Ref(m->Official2(), T.Officials()))
            .Int("MatchNr", m->MatchNr())
            .Int("FixtureMatchNr", m->FixtureMatchNr())
            .Int("MatchOrder", m->MatchOrder())
            .Int("RoundNr", m->RoundNr())
            .Str("RoundName", m->RoundName())
            .Bool("ReverseHomeAway", m->ReverseHomeAway())
            .Int("Highlight", m->Highlight())
            .Str("Note", m->Note())
            .Time("NoteTimeStamp", m->NoteTimeStamp())
            .Bool("ScoreSheetPrinted", m->ScoreSheetPrinted())
            .Bool("MatchFormPrinted", m->MatchFormPrinted())
            .Bool("CompositionPrinted", m->CompositionPrinted())
            .Int("Shuttles", m->Shuttles())
            .Int("Team1PenaltyPoints", m->Team1PenaltyPoints())
            .Int("Team2PenaltyPoints", m->Team2PenaltyPoints())
            .Int("Team1PenaltyPointsRubbers", m->Team1PenaltyPointsRubbers())
            .Int("Team2PenaltyPointsRubbers", m->Team2PenaltyPointsRubbers())
            .Int("ShootOutWinner", m->ShootOutWinner())
            .Raw("ScoringFormat", Ref(m->ScoringFormat(), T.ScoringFormats()))
            .Bool("Modified", m->Modified())
            .Str("ForeignID", m->ForeignID())
            .Str("Code", m->Code())
            .Int("Livescore", m->Livescore())
            .Raw("OrderOfPlayItems", order)
            .Raw("ManualRanking",
                 stats ? QString::number(stats->ManualRanking()) : QStringLiteral("-"))
            .Raw("SubMatches", Refs(m->SubMatches(), T.SubMatches()));
    });
    Each("SubMatches", T.SubMatches(), [this](TLine& l, const TSubMatch* s) {
        // Indexed by side - 1 and slot - 1, so Player(2, 1) is written under Team2Player1.
        static const char* const keys[2][3] = {{"Team1Player1", "Team1Player2", "Team1Player3"},
                                               {"Team2Player1", "Team2Player2", "Team2Player3"}};
        l.Raw("Match", Ref(s->Match(), T.Matches())).Int("MatchID", s->MatchID());
        for (int side = 1; side <= 2; ++side)
            for (int slot = 1; slot <= 3; ++slot)
                l.Raw(keys[side - 1][slot - 1], Ref(s->Player(side, slot), T.Players()));
        l.Score("Scores", s->Scores())
            .Score("CalcScores", s->CalcScores())
            .Int("Winner", s->Winner())
            .Int("ScoreStatus", s->ScoreStatus())
            .Bool("Walkover", s->Walkover())
            .Bool("Retired", s->Retired())
            .Int("MatchType", s->MatchType())
            .Int("MatchTypeNo", s->MatchTypeNo())
            .Int("MatchOrder", s->MatchOrder())
            .Int("Duration", s->Duration())
            .Int("Shuttles", s->Shuttles())
            .Time("StartTime", s->StartTime())
            .Time("EndTime", s->EndTime())
            .Time("ResultEntered", s->ResultEntered())
            .Raw("Court", Ref(s->Court(), T.Courts()))
            .Raw("Official1", Ref(s->Official1(), T.Officials()))
            .Raw("Official2", Ref(s->Official2(), T.Officials()))
            .Raw("ScoringFormat", Ref(s->ScoringFormat(), T.ScoringFormats()))
            .Bool("ScoreSheetPrinted", s->ScoreSheetPrinted())
            .Bool("Team1BonusMatch", s->Team1BonusMatch())
            .Bool("Team2BonusMatch", s->Team2BonusMatch())
            .Int("Livescore", s->Livescore())
            .Str("Code", s->Code());
    });
}

// The derived lists come last and are printed as references into the collections above, so an item
// that is in its collection but sorted wrongly or left out of a list shows here.
void TDumper::DerivedLists() {
    MatchList("ScheduledMatches", T.ScheduledMatches());
    MatchList("UnscheduledMatches", T.UnscheduledMatches());
    MatchList("FinishedMatches", T.FinishedMatches());
    MatchList("FilteredScheduledMatches", T.FilteredScheduledMatches());
    MatchList("FilteredUnscheduledMatches", T.FilteredUnscheduledMatches());
    MatchList("FilteredFinishedMatches", T.FilteredFinishedMatches());
    List("PlayersList", T.PlayersList(), T.Players(), "Player",
         TLine(QStringLiteral("PlayersList"))
             .Bool("SortAscending", T.PlayersList().SortAscending()));
    List("TeamsList", T.TeamsList(), T.Teams(), "Team",
         TLine(QStringLiteral("TeamsList")).Bool("SortAscending", T.TeamsList().SortAscending()));
    // Batches a load leaves open would defer the desk's later changes.
    FLines << TLine(QStringLiteral("ClassifyBatch"))
                  .Bool("IsOpen", T.ClassifyBatch().IsOpen())
                  .Raw("MatchListSave", Refs(T.ClassifyBatch().MatchListSave, T.Matches()))
                  .Text();
    // Each saved list of the transaction is resolved against its own collection, and IsOpen tells
    // whether a load left the transaction running.
    const TKestroTransaction& tr = T.Transaction();
    FLines << TLine(QStringLiteral("Transaction"))
                  .Bool("IsOpen", tr.IsOpen())
                  .Raw("MatchListSave", Refs(tr.MatchListSave, T.Matches()))
                  .Raw("SubMatchListSave", Refs(tr.SubMatchListSave, T.SubMatches()))
                  .Raw("PlayerListSave", Refs(tr.PlayerListSave, T.Players()))
                  .Raw("CourtListSave", Refs(tr.CourtListSave, T.Courts()))
                  .Text();
}

// --- comparing two dumps ------------------------------------------------------

// The fields of a line: split at spaces outside quoted strings.
QStringList Fields(const QString& line) {
    // Reverses TLine's layout: for example, `Players[0] ID=101 Name="A b"` splits into three
    // fields. The quote characters stay in the field. An empty line gives one empty field.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Inside quotes, a backslash takes the next character along, so an escaped quote does not
        // end the quoted stretch.
        if (quoted && c == u'\\' && i + 1 < line.size()) {
            field += c;
            field += line.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u' ' && !quoted) {
            fields << field;
            field.clear();
            continue;
        }
        field += c;
    }
    // The text after the last space is added here, since only a space closes a field inside the
    // loop.
    fields << field;
    return fields;
}

// Everything before the first '=', so a value that itself holds '=' keeps it. The head field has
// no '=' and gives an empty key.
QString KeyOf(const QString& field) {
    const qsizetype eq = field.indexOf(u'=');
    return eq < 0 ? QString() : field.left(eq);
}

// The index of the first differing character. When one text starts with the other, this is the
// shorter length.
qsizetype CommonPrefix(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a.at(i) == b.at(i))
        ++i;
    return i;
}

// A long text cut down to the stretch around position `at`.
QString Around(const QString& text, qsizetype at) {
    // Texts of 120 characters or fewer come back whole. For a 300-character text cut at 100, the
    // window runs from 60 to 180, with "..." on both sides. Cut at 10, it runs from 0 to 90, with
    // dots only at the end.
    constexpr qsizetype kBefore = 40, kAfter = 80;
    if (text.size() <= kBefore + kAfter)
        return text;
    const qsizetype from = std::max<qsizetype>(0, at - kBefore);
    const qsizetype to = std::min(text.size(), at + kAfter);
    return (from > 0 ? QStringLiteral("...") : QString()) + text.mid(from, to - from) +
           (to < text.size() ? QStringLiteral("...") : QString());
}

QString DescribeLine(int i, const QStringList& a, const QStringList& b) {
    const QString number = QStringLiteral("line %1").arg(i + 1);
    // A line present in only one dump is shown from its start.
    if (i >= b.size())
        return number + QStringLiteral(", only in the first: ") + Around(a.at(i), 0);
    if (i >= a.size())
        return number + QStringLiteral(", only in the second: ") + Around(b.at(i), 0);
    const QStringList fa = Fields(a.at(i));
    const QStringList fb = Fields(b.at(i));
    // Fields always returns at least one field, so first() is safe. The same shape means the same
    // head, the same number of fields, and the same keys in the same order, with every field after
    // the head holding a key.
    bool sameShape = fa.size() == fb.size() && fa.first() == fb.first();
    for (qsizetype f = 1; sameShape && f < fa.size(); ++f)
        sameShape = KeyOf(fa.at(f)) == KeyOf(fb.at(f)) && !KeyOf(fa.at(f)).isEmpty();
    // When the shapes differ, the two whole lines are shown, both cut around the first character
    // where they part.
    if (!sameShape) {
        const qsizetype at = CommonPrefix(a.at(i), b.at(i));
        return number + QStringLiteral(":\n    first:  ") + Around(a.at(i), at) +
               QStringLiteral("\n    second: ") + Around(b.at(i), at);
    }
    QStringList changes;
    for (qsizetype f = 1; f < fa.size(); ++f) {
        if (fa.at(f) == fb.at(f))
            continue;
        const QString key = KeyOf(fa.at(f));
        // Drops the "key=" prefix. Both fields share the key, so the same length works for both.
        const QString va = fa.at(f).mid(key.size() + 1);
        const QString vb = fb.at(f).mid(key.size() + 1);
        const qsizetype at = CommonPrefix(va, vb);
        changes << key + QStringLiteral(": ") + Around(va, at) + QStringLiteral(" | ") +
                       Around(vb, at);
    }
    return number + u' ' + fa.first() + QStringLiteral(": ") + changes.join(QStringLiteral("; "));
}

} // namespace

// A fresh dumper for each call, so nothing carries over between dumps.
QStringList DumpTournament(const TTournament& t) {
    return TDumper(t).Run();
}

// Compares by position over the longer list, and a line missing from either list counts as
// differing. For example, 100 lines against 101 with one line inserted at position 50 compares
// each later line with its shifted neighbour, so up to 51 lines differ.
QString FirstDifferences(const QStringList& a, const QStringList& b, int max) {
    const int n = int(std::max(a.size(), b.size()));
    int differing = 0;
    QStringList shown;
    for (int i = 0; i < n; ++i) {
        if (i < a.size() && i < b.size() && a.at(i) == b.at(i))
            continue;
        // Every differing line is counted, but only the first `max` are described.
        if (++differing <= max)
            shown << DescribeLine(i, a, b);
    }
    // An empty result means the dumps are line for line the same.
    if (differing == 0)
        return QString();
    return QStringLiteral("%1 differing lines (%2 lines against %3), the first %4 (fields as "
                          "first | second):\n  ")
               .arg(differing)
               .arg(a.size())
               .arg(b.size())
               .arg(shown.size()) +
           shown.join(QStringLiteral("\n  "));
}
