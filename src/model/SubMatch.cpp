/*
 * Implements the rubber of a team match. Links to the team match, players, court, officials and
 * scoring format are kept two-way: each setter unlinks from the old referrer's list and joins the
 * new one, and the destructor undoes all of them. After player changes, doubles partners are
 * re-ordered for display, with batching through Begin/EndUpdatePlayers. Sets, games and team
 * points are read from the calculated score that InitCalcScore fills. Save queues the rubber in an
 * open tournament transaction or reports it through a callback, and uploads it only if the result
 * key changed since the last CacheUpdate.
 */
#include "model/SubMatch.h"

#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/ScoringFormat.h"
#include "model/Tournament.h"

#include <QHash>
#include <QStringList>

#include <utility>

namespace {

// Counts any of the three Unicode mark categories as a combining mark to strip.
bool IsMark(QChar c) {
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Partners are ordered as if the names had no accents: decompose and drop
// the combining marks. Every load orders the partners of every doubles
// rubber, and players play many rubbers, so each thread keeps the names it
// has worked out; names in plain ASCII have nothing to drop.
QString WithoutDiacritics(const QString& s) {
    // Fast path: a name whose UTF-16 units are all below 0x80 is returned unchanged, e.g. "Smith",
    // without touching the cache.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const char16_t* end = p + s.size();
    while (p < end && *p < 0x80)
        ++p;
    if (p == end)
        return s;
    // The cache is per thread, so lookups need no locking. It is keyed by the original string.
    thread_local QHash<QString, QString> known;
    if (const auto it = known.constFind(s); it != known.cend())
        return *it;
    // Form D splits a precomposed letter into base plus combining mark, e.g. "É" becomes "E"
    // followed by an acute mark, so dropping the marks leaves "E".
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (!IsMark(c))
            r.append(c);
    }
    // Bounded: a hostile snapshot's endless distinct names only cost time.
    if (known.size() >= 8192)
        known.clear();
    known.insert(s, r);
    return r;
}

// Orders by surname first and uses the first name only to break a tie. Both comparisons ignore
// case and accents, so "Émile" and "emile" compare equal.
int ComparePartnerNames(const TPlayer* a, const TPlayer* b) {
    if (int r =
            WithoutDiacritics(a->Name()).compare(WithoutDiacritics(b->Name()), Qt::CaseInsensitive))
        return r;
    return WithoutDiacritics(a->FirstName())
        .compare(WithoutDiacritics(b->FirstName()), Qt::CaseInsensitive);
}

} // namespace

// Teardown order: leave the tournament's registry, stop being the current rubber of any court,
// then drop the match, player, court, official and format links so no list keeps a pointer to this
// object.
TSubMatch::~TSubMatch() {
    if (TTournament* t = Tournament())
        t->ForgetSubMatch(this);
    ForEachReferrer(FOccupiedCourts, [](TCourt* c) { c->SetSubMatch(nullptr); });
    SetMatch(nullptr);
    // Each player's reverse list is cleaned before the slot is nulled; all three slots of both
    // sides are covered.
    for (auto& side : FPlayers) {
        for (TPlayer*& slot : side) {
            if (slot)
                slot->FSubMatches.RemoveRef(this);
            slot = nullptr;
        }
    }
    SetCourt(nullptr);
    SetOfficial1(nullptr);
    SetOfficial2(nullptr);
    SetScoringFormat(nullptr);
}

QString TSubMatch::MatchTypeAbbreviation(int matchType) {
    switch (matchType) {
    case 1:
        return QStringLiteral("MS");
    case 2:
        return QStringLiteral("WS");
    case 3:
        return QStringLiteral("MD");
    case 4:
        return QStringLiteral("WD");
    case 5:
        return QStringLiteral("XD");
    case 7:
        return QStringLiteral("QS");
    case 11:
        return QStringLiteral("BS");
    case 12:
        return QStringLiteral("GS");
    case 13:
        return QStringLiteral("BD");
    case 14:
        return QStringLiteral("GD");
    case 17:
        return QStringLiteral("QD");
    case 101:
        return QStringLiteral("S");
    case 102:
        return QStringLiteral("D");
    case 103:
        return QStringLiteral("T");
    default:
        return QString();
    }
}

bool TSubMatch::IsDoublesType(int matchType) {
    switch (matchType) {
    case 3:
    case 4:
    case 5:
    case 13:
    case 14:
    case 17:
    case 102:
        return true;
    default:
        return false;
    }
}

// Triples is tested before doubles, so 103 gives 3, doubles types give 2, and every other code,
// unknown ones included, gives 1.
int TSubMatch::PlayersPerTeamOf(int matchType) {
    return IsTriplesType(matchType) ? 3 : IsDoublesType(matchType) ? 2 : 1;
}

void TSubMatch::SetMatch(TMatch* value) {
    Relink(this, FMatch, value, &TMatch::FSubMatches);
    if (value)
        FMatchID = value->ID();
}

// Out-of-range side or slot yields nullptr rather than indexing outside the 2x3 array.
TPlayer* TSubMatch::Player(int side, int slot) const {
    if (side < 1 || side > 2 || slot < 1 || slot > 3)
        return nullptr;
    return FPlayers[side - 1][slot - 1];
}

// Out-of-range indices are ignored silently. Assigning the player a slot already holds leaves the
// links untouched but still triggers the re-ordering below.
void TSubMatch::SetPlayer(int side, int slot, TPlayer* value) {
    if (side < 1 || side > 2 || slot < 1 || slot > 3)
        return;
    TPlayer*& field = FPlayers[side - 1][slot - 1];
    if (field != value) {
        if (field)
            field->FSubMatches.RemoveRef(this);
        field = value;
        if (value)
            value->FSubMatches.Add(this);
    }
    // While an update is open, ordering waits for the outermost EndUpdatePlayers, so a three-slot
    // assignment orders partners once instead of three times.
    if (FUpdatePlayers == 0)
        OrderPartners();
}

void TSubMatch::SetTeam1Players(TPlayer* p1, TPlayer* p2, TPlayer* p3) {
    BeginUpdatePlayers();
    SetTeam1Player1(p1);
    SetTeam1Player2(p2);
    SetTeam1Player3(p3);
    EndUpdatePlayers();
}

void TSubMatch::SetTeam2Players(TPlayer* p1, TPlayer* p2, TPlayer* p3) {
    BeginUpdatePlayers();
    SetTeam2Player1(p1);
    SetTeam2Player2(p2);
    SetTeam2Player3(p3);
    EndUpdatePlayers();
}

void TSubMatch::EndUpdatePlayers() {
    // An End without a matching Begin is ignored instead of driving the counter negative.
    if (FUpdatePlayers > 0 && --FUpdatePlayers == 0)
        OrderPartners();
}

int TSubMatch::HomeSide() const {
    // With no team match the rubber is treated as not reversed, so side 1 is home.
    return FMatch && FMatch->ReverseHomeAway() ? 2 : 1;
}

int TSubMatch::PlayerOrder(const TPlayer* player) {
    // Looks up the player's own membership in its team-player list. A null player or no membership
    // gives order 0.
    const TTeamPlayer* membership = player ? player->TeamPlayers().FindPlayer(player) : nullptr;
    return membership ? membership->PlayerOrder() : 0;
}

QString TSubMatch::PlayerOrderAsString(const TPlayer* player) {
    const int order = PlayerOrder(player);
    return order == 0 ? QString() : QStringLiteral("%1: ").arg(order);
}

void TSubMatch::SetCourt(TCourt* value) {
    Relink(this, FCourt, value, &TCourt::FSubMatches);
}

void TSubMatch::SetOfficial1(TOfficial* value) {
    Relink(this, FOfficial1, value, &TOfficial::FSubMatches);
}

void TSubMatch::SetOfficial2(TOfficial* value) {
    Relink(this, FOfficial2, value, &TOfficial::FSubMatches);
}

void TSubMatch::SetScoringFormat(TScoringFormat* value) {
    Relink(this, FScoringFormat, value, &TScoringFormat::FSubMatches);
}

bool TSubMatch::PlayersComplete() const {
    // Only the slots the match type uses are checked, e.g. two per side for doubles, so an empty
    // third slot does not make a doubles rubber incomplete.
    const int n = NumPlayersPerTeam();
    for (int side = 1; side <= 2; ++side) {
        for (int slot = 1; slot <= n; ++slot) {
            if (!Player(side, slot))
                return false;
        }
    }
    return true;
}

bool TSubMatch::OnCourt() const {
    // FCourt alone may be a past assignment; the rubber counts as on court only while that court
    // names it as its current rubber.
    return FCourt && FCourt->SubMatch() == this;
}

// Types 2, 4, 12 and 14 refuse gender 1; types 1, 3, 11 and 13 refuse gender 2; every other type,
// mixed ones included, accepts any gender.
bool TSubMatch::IsGenderAllowed(int gender) const {
    switch (FMatchType) {
    case 2:
    case 4:
    case 12:
    case 14:
        return gender != 1;
    case 1:
    case 3:
    case 11:
    case 13:
        return gender != 2;
    default:
        return true;
    }
}

QString TSubMatch::GetMatchTypeName() const {
    QString r = MatchTypeAbbreviation(FMatchType);
    if (FMatchTypeNo != 0)
        r += QString::number(FMatchTypeNo);
    return r;
}

TScoringFormat* TSubMatch::GetMatchScoringFormat() const {
    if (FScoringFormat)
        return FScoringFormat;
    TTournament* t = Tournament();
    if (!t)
        return nullptr;
    const TEvent* event = FMatch && FMatch->Draw() ? FMatch->Draw()->Event() : nullptr;
    TLeagueScoringFormat* scheme = event ? event->LeagueScoringFormat() : nullptr;
    // Without an event scheme the tournament's default scheme is used; the code dereferences it
    // unchecked, relying on DefaultScoring creating one when none exists.
    if (!scheme)
        scheme = t->LeagueScoringFormats().DefaultScoring();
    // A scheme with no item for this match type falls through to the tournament's default scoring
    // format.
    if (TScoringFormat* f = scheme->MatchTypeScoringFormat(FMatchType))
        return f;
    return t->ScoringFormats().DefaultScoring();
}

int TSubMatch::SetsWon(int side) const {
    const int other = 3 - side;
    int n = 0;
    // Tied sets, including unplayed 0-0 sets, count for neither side.
    for (int s = 1; s <= TScore::MaxSets; ++s) {
        if (FCalcScores.Get(s, side) > FCalcScores.Get(s, other))
            ++n;
    }
    return n;
}

int TSubMatch::Games(int side) const {
    const int other = 3 - side;
    const TScoringFormat* format = GetMatchScoringFormat();
    // Sets of type 308 only add games for the last rubber of the team match.
    const bool last = FMatch && FMatch->SubMatches().Last() == this;
    int n = 0;
    for (int s = 1; s <= TScore::MaxSets; ++s) {
        const int type = format ? format->SetTypeForSet(s) : 0;
        const int own = FCalcScores.Get(s, side);
        // With no format the set type passed is 0. Example: 6-4, 3-6, then 10-8 in a tiebreak set
        // gives side 1 6+3+1 = 10 games.
        if (IsTiebreakSetType(type)) {
            // A match tiebreak counts as one game.
            if (own > FCalcScores.Get(s, other))
                ++n;
        } else if (type == 308) {
            if (last)
                n += own;
        } else {
            n += own;
        }
    }
    return n;
}

int TSubMatch::TeamPoints(int side) const {
    const TTournament* t = Tournament();
    if (!t)
        return 0;
    const int other = 3 - side;
    int points = 0;
    // The tournament's SubPointsType picks the scheme; any code other than 0, 1, 4 or 999 earns no
    // base points, though the bonus below still applies.
    switch (t->SubPointsType()) {
    case 0:
        if (FWinner == side)
            points = t->PointsSubMatchWon();
        else if (FWinner == other)
            points = t->PointsSubMatchLost();
        else if (FWinner == 3)
            points = t->PointsSubMatchDraw();
        break;
    case 1:
        for (int s = 1; s <= TScore::MaxSets; ++s) {
            const int a = FCalcScores.Get(s, side);
            const int b = FCalcScores.Get(s, other);
            if (a == 0 && b == 0)
                continue;
            // Points depend on the margin: a 21-15 set passes 6 to PointsSetWon, and the loser's
            // call gets 6 through PointsSetLost.
            const int d = a - b;
            if (d > 0)
                points += t->PointsSetWon(d);
            else if (d < 0)
                points += t->PointsSetLost(-d);
            else
                points += t->PointsSetDraw();
        }
        break;
    case 4:
        for (int s = 1; s <= TScore::MaxSets; ++s)
            points += FCalcScores.Get(s, side);
        break;
    case 999:
        for (int s = 1; s <= TScore::MaxSets; ++s) {
            const int a = FCalcScores.Get(s, side);
            const int b = FCalcScores.Get(s, other);
            if (a == 0 && b == 0)
                continue;
            // Per set: 6-5 earns 2 and 5-6 earns 1; 6-3 earns 2 and 3-6 earns 0; otherwise a tied
            // or winning score such as 4-4 or 5-4 earns 1, and a lower score such as 4-5 earns 0.
            if (a == 6 && b == 5)
                points += 2;
            else if (a == 5 && b == 6)
                points += 1;
            else if (a == 6 && b < 5)
                points += 2;
            else if (a < 5 && b == 6)
                points += 0;
            else if (a >= b)
                points += 1;
        }
        break;
    default:
        break;
    }
    // Bonus points come on top of the base points, only when bonus selection is enabled and this
    // side marked the rubber as its bonus match; winner 3 takes the draw bonus.
    const bool bonus = side == 1 ? FTeam1BonusMatch : FTeam2BonusMatch;
    if (t->EnableBonusMatchSelection() && bonus) {
        if (FWinner == side)
            points += t->PointsBonusSubMatchWon();
        else if (FWinner == other)
            points += t->PointsBonusSubMatchLost();
        else if (FWinner == 3)
            points += t->PointsBonusSubMatchDraw();
    }
    return points;
}

// Only slots 1 and 2 of a side are compared, and a side missing either partner is left as it is.
bool TSubMatch::OrderSide(int side, int showWomenFirst, bool alpha) {
    TPlayer*& first = FPlayers[side - 1][0];
    TPlayer*& second = FPlayers[side - 1][1];
    if (!first || !second)
        return false;
    bool exchange = false;
    if (showWomenFirst != 0) {
        const int wanted = showWomenFirst == 1 ? 2 : 1;
        const int other = showWomenFirst == 1 ? 1 : 2;
        // With showWomenFirst 1, gender 2 is wanted first. First gender 1 with second gender 2
        // swaps, and so does first gender 1 with second gender 0, so an unknown gender ranks
        // between the two.
        exchange = (second->Gender() == wanted && first->Gender() != wanted) ||
                   (second->Gender() == 0 && first->Gender() == other);
    } else if (alpha) {
        // The same player in both slots is never swapped.
        exchange = first != second && ComparePartnerNames(first, second) > 0;
    }
    if (exchange)
        std::swap(first, second);
    return exchange;
}

void TSubMatch::OrderPartners() {
    const TTournament* t = Tournament();
    if (!t)
        return;
    bool exchanged = false;
    // Only type 5 uses the gender order, and then alphabetical order is skipped even when enabled.
    if (FMatchType == 5) {
        const int v = t->ShowWomenFirst();
        if (v == 1 || v == 2) {
            exchanged |= OrderSide(1, v, false);
            exchanged |= OrderSide(2, v, false);
        }
    } else if (t->ShowPartnersAlpha()) {
        exchanged |= OrderSide(1, 0, true);
        exchanged |= OrderSide(2, 0, true);
    }
    // A swap changes stored slots, so the rubber is saved, but only if it has already been stored
    // (ID above 0).
    if (exchanged && ID() > 0)
        Save();
}

void TSubMatch::CheckTeamPlayers() {
    TTournament* t = Tournament();
    if (!t || !FMatch)
        return;
    for (int side = 1; side <= 2; ++side) {
        const TMatch* source = side == 1 ? FMatch->Source1() : FMatch->Source2();
        // The team is the first player of the entry of the source match for that side; sides
        // without one are skipped.
        TPlayer* team = source && source->Entry() ? source->Entry()->Player1() : nullptr;
        if (!team)
            continue;
        for (int slot = 1; slot <= 3; ++slot) {
            TPlayer* p = Player(side, slot);
            // Each placed player not yet listed in the team gets a new membership, saved at once,
            // so repeated calls add nothing twice.
            if (!p || team->TeamPlayers().FindPlayer(p))
                continue;
            TTeamPlayer* membership = t->TeamPlayers().Add();
            membership->SetTeam(team);
            membership->SetPlayer(p);
            membership->Save();
        }
    }
}

void TSubMatch::InitCalcScore() {
    const TTournament* t = Tournament();
    // The tournament is dereferenced only when CompletesCalculatedScores accepts it; otherwise the
    // entered scores are copied as they are.
    FCalcScores = CompletesCalculatedScores(t)
                      ? CalculatedScore(*t, GetMatchScoringFormat(), FScores, FWinner, FScoreStatus)
                      : FScores;
}

QString TSubMatch::ScoreText(bool reverse) const {
    // The walkover flag overrides any entered score and status word.
    if (FWalkover)
        return QStringLiteral("w.o.");
    QString text = SetsText(FScores, GetMatchScoringFormat(), reverse);
    QString word;
    switch (FScoreStatus) {
    case 2:
        word = QStringLiteral("Ret.");
        // A retirement with no sets entered still shows a score: "0-0 Ret.".
        if (text.isEmpty())
            text = QStringLiteral("0-0");
        break;
    case 7:
        word = QStringLiteral("Abandoned");
        break;
    case 1:
        word = QStringLiteral("w.o.");
        break;
    case 9:
        word = QStringLiteral("Not Played");
        break;
    case 3:
        word = QStringLiteral("Dis.");
        break;
    case 8:
        word = QStringLiteral("Def.");
        break;
    case 5:
        word = QStringLiteral("Penalties");
        break;
    case 14:
        word = QStringLiteral("Extra Time");
        break;
    default:
        break;
    }
    if (!word.isEmpty())
        text = text.isEmpty() ? word : text + u' ' + word;
    // A decided rubber never shows an empty score.
    if (text.isEmpty() && FWinner != 0)
        text = QStringLiteral("0-0");
    return text;
}

QString TSubMatch::ResultKey() const {
    // For example winner 1 and status 0 give "1|0|" followed by the score text, so a change in any
    // of the three makes a different key.
    return QStringLiteral("%1|%2|%3").arg(FWinner).arg(FScoreStatus).arg(Score());
}

void TSubMatch::CacheUpdate() {
    FCacheKey = ResultKey();
}

void TSubMatch::Save() {
    TTournament* t = Tournament();
    if (!t)
        return;
    // Inside an open transaction the rubber is queued once, however often Save is called; the save
    // callback is not raised then.
    if (t->Transaction().IsOpen()) {
        if (!t->Transaction().SubMatchListSave.Contains(this))
            t->Transaction().SubMatchListSave.Add(this);
    } else if (t->OnSaveSubMatch) {
        t->OnSaveSubMatch(this);
    }
    // Uploads happen only if CacheUpdate ran since the last Save and the result key differs; the
    // team match is uploaded as well.
    if (!FCacheKey.isEmpty() && FCacheKey != ResultKey()) {
        if (t->OnUploadSubMatch)
            t->OnUploadSubMatch(this);
        if (t->OnUploadMatch && FMatch)
            t->OnUploadMatch(FMatch);
    }
    // Clearing the key means a later Save uploads nothing unless CacheUpdate is called again
    // first.
    FCacheKey.clear();
}

void TSubMatch::Clear() {
    // Unlinks the players of slots 1 and 2 and resets the result, times, court, officials and the
    // printed flag.
    for (int side = 1; side <= 2; ++side) {
        for (int slot = 1; slot <= 2; ++slot) {
            TPlayer*& field = FPlayers[side - 1][slot - 1];
            if (field)
                field->FSubMatches.RemoveRef(this);
            field = nullptr;
        }
    }
    FWinner = 0;
    FScoreStatus = 0;
    FStartTime = 0;
    FEndTime = 0;
    FDuration = 0;
    FShuttles = 0;
    SetCourt(nullptr);
    FScores.Clear();
    FScoreSheetPrinted = false;
    SetOfficial1(nullptr);
    SetOfficial2(nullptr);
}

QString TSubMatch::LogInfo() const {
    auto names = [this](int side) {
        QStringList parts;
        for (int slot = 1; slot <= 3; ++slot) {
            if (const TPlayer* p = Player(side, slot))
                parts.append(p->GetFLName());
        }
        return parts.join(u'/');
    };
    const QString drawName = FMatch && FMatch->Draw() ? FMatch->Draw()->DrawName() : QString();
    const QString team1 = FMatch ? FMatch->Team1(false, false, false) : QString();
    const QString team2 = FMatch ? FMatch->Team2(false, false, false) : QString();
    return QStringLiteral("Match[ID:%1] %2 %3-%4 - %5  %6-%7 [Score:%8][Winner:%9]")
        .arg(QString::number(ID()), drawName, team1, team2, GetMatchTypeName(), names(1), names(2),
             Score(), QString::number(FWinner));
}

void TSubMatch::Delete() {
    // The delete callback runs while the rubber is still whole and in its collection; removal from
    // the collection comes after it.
    if (TTournament* t = Tournament(); t && t->OnDeleteSubMatch)
        t->OnDeleteSubMatch(this);
    if (auto* subMatches = static_cast<TCollection<TSubMatch>*>(Collection()))
        subMatches->Delete(this);
}
