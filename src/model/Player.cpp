/*
 * Manages players, team memberships, entries, clubs and payments, together with the links between
 * them. Setters pass the pointer field, the new target and the target's referrer list to Relink.
 * Destructors detach every referrer, so no object keeps pointing at one being destroyed. Name
 * setters trim and reformat text by the tournament's name formats, and the name getters assemble
 * display forms from the trimmed parts. Saves are queued in an open tournament transaction, or
 * else handed straight to the tournament's callbacks.
 */
#include "model/Player.h"

#include "core/Clock.h"
#include "core/StrUtils.h"
#include "model/Country.h"
#include "model/Court.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <cmath>

namespace {

// Turns the view returned by TrimControl into an owned string.
QString Trimmed(const QString& s) {
    return TrimControl(s).toString();
}

// Each character that follows a letter goes to lower case, every other to
// upper case, so each word of a name starts with a capital.
QString ProperCase(const QString& s) {
    QString r = s;
    bool afterLetter = false;
    for (QChar& c : r) {
        c = afterLetter ? c.toLower() : c.toUpper();
        // For example, "o'neil-smith" becomes "O'Neil-Smith", because the apostrophe and hyphen
        // are not letters.
        afterLetter = c.isLetter();
    }
    return r;
}

QString FirstLetter(const QString& s) {
    return s.isEmpty() ? QString() : s.left(1);
}

// Case-insensitive comparison returning negative, zero or positive.
int CompareText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------
// TTeamPlayerList

TTeamPlayer* TTeamPlayerList::FindPlayer(const TPlayer* player) const {
    // Returns the first membership whose player is `player`; a null player finds nothing.
    if (!player)
        return nullptr;
    for (TTeamPlayer* tp : FItems) {
        if (tp->Player() == player)
            return tp;
    }
    return nullptr;
}

// Gender events 6 and 7 skip the gender key. Otherwise the order is gender, then player order with
// 0 counted as 9999 so unordered players go last, then last name, then first name. The pairwise
// exchange sort is O(n²) and not stable. For example, orders 2, 0, 1 end as 1, 2, 0.
void TTeamPlayerList::SortGenderPlayerOrder(const TEvent* event) {
    const bool byGender = !(event && (event->Gender() == 6 || event->Gender() == 7));
    auto compare = [byGender](const TTeamPlayer* a, const TTeamPlayer* b) {
        const TPlayer* pa = a->Player();
        const TPlayer* pb = b->Player();
        if (byGender) {
            const int ga = pa ? pa->Gender() : 0;
            const int gb = pb ? pb->Gender() : 0;
            if (ga != gb)
                return ga < gb ? -1 : 1;
        }
        const int oa = a->PlayerOrder() == 0 ? 9999 : a->PlayerOrder();
        const int ob = b->PlayerOrder() == 0 ? 9999 : b->PlayerOrder();
        if (oa != ob)
            return oa < ob ? -1 : 1;
        if (int r = CompareText(pa ? pa->Name() : QString(), pb ? pb->Name() : QString()))
            return r;
        return CompareText(pa ? pa->FirstName() : QString(), pb ? pb->FirstName() : QString());
    };
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (compare(FItems.at(i), FItems.at(j)) > 0)
                FItems.swapItemsAt(i, j);
        }
    }
}

// ---------------------------------------------------------------------------
// TPlayer

TPlayer::~TPlayer() {
    // Unlinks the player everywhere before the memory goes: tournament, country, club, memberships
    // as player or team, rubbers, entries and payments.
    if (TTournament* t = Tournament())
        t->ForgetPlayer(this);
    SetCountry(nullptr);
    SetClub(nullptr);
    ForEachReferrer(FTeamPlayers, [this](TTeamPlayer* tp) {
        if (tp->Player() == this)
            tp->SetPlayer(nullptr);
        if (tp->Team() == this)
            tp->SetTeam(nullptr);
    });
    // Emptied slots are not re-ordered or saved: the player is going away.
    for (TSubMatch* s : FSubMatches) {
        for (auto& side : s->FPlayers) {
            for (TPlayer*& slot : side) {
                if (slot == this)
                    slot = nullptr;
            }
        }
    }
    ForEachReferrer(FEntries, [this](TEntry* e) {
        if (e->Player1() == this)
            e->SetPlayer1(nullptr);
        if (e->Player2() == this)
            e->SetPlayer2(nullptr);
    });
    ForEachReferrer(FPayments, [](TPayment* p) { p->SetPlayer(nullptr); });
}

// The last-name format is ignored for teams. Format 1 gives proper case, format 2 AsciiUpperCase,
// and any other value stores the trimmed text unchanged.
void TPlayer::SetName(const QString& value) {
    const QString name = Trimmed(value);
    const TTournament* t = Tournament();
    const int format = t && !IsTeam() ? t->LastNameFormat() : 0;
    if (format == 1)
        FName = ProperCase(name);
    else if (format == 2)
        FName = AsciiUpperCase(name);
    else
        FName = name;
}

// Unlike SetName this applies to teams too, and format 2 uses Qt's full Unicode upper case.
void TPlayer::SetFirstName(const QString& value) {
    const QString name = Trimmed(value);
    const TTournament* t = Tournament();
    const int format = t ? t->FirstNameFormat() : 0;
    if (format == 1)
        FFirstName = ProperCase(name);
    else if (format == 2)
        FFirstName = name.toUpper();
    else
        FFirstName = name;
}

void TPlayer::SetMemberID(const QString& value) {
    FMemberID = Trimmed(value);
}

void TPlayer::SetCountry(TCountry* value) {
    Relink(this, FCountry, value, &TCountry::FPlayers);
}

// The old club may list this object among its players or its teams, so FPlayers is checked first.
// IsTeam at the time of the call chooses the new club's list.
void TPlayer::SetClub(TClub* value) {
    if (FClub == value)
        return;
    if (FClub) {
        if (FClub->FPlayers.Contains(this))
            FClub->FPlayers.RemoveRef(this);
        else
            FClub->FTeams.RemoveRef(this);
    }
    FClub = value;
    if (value)
        (IsTeam() ? value->FTeams : value->FPlayers).Add(this);
}

// Gives "Doe, Jane Ann", or only "Doe" when first and middle names are empty.
QString TPlayer::GetLFName() const {
    if (FHasAsianName)
        return GetAsianName();
    QString r = Trimmed(FName);
    const QString first = Trimmed(FFirstName);
    const QString middle = Trimmed(FMiddleName);
    if (!first.isEmpty())
        r += QStringLiteral(", ") + first;
    if (!middle.isEmpty())
        r += u' ' + middle;
    return r;
}

// Gives "Jane Ann Doe"; empty parts add no spaces.
QString TPlayer::GetFLName() const {
    if (FHasAsianName)
        return GetAsianName();
    QString r;
    const QString first = Trimmed(FFirstName);
    const QString middle = Trimmed(FMiddleName);
    if (!first.isEmpty())
        r += first + u' ';
    if (!middle.isEmpty())
        r += middle + u' ';
    return r + Trimmed(FName);
}

// Puts the last name first without a comma: "Doe Jane Ann".
QString TPlayer::GetAsianName() const {
    QString r = Trimmed(FName);
    const QString first = Trimmed(FFirstName);
    const QString middle = Trimmed(FMiddleName);
    if (!first.isEmpty())
        r += u' ' + first;
    if (!middle.isEmpty())
        r += u' ' + middle;
    return r;
}

QString TPlayer::GetFormatName() const {
    const TTournament* t = Tournament();
    return t && t->PlayerNameFormat() == 1 ? GetFLName() : GetLFName();
}

// Asian names give "Doe J." with no middle name. Name format 1 gives "J. Ann Doe". Otherwise the
// result is "Doe, J Ann", with no period after the initial.
QString TPlayer::GetInitialName() const {
    const QString last = Trimmed(FName);
    const QString first = Trimmed(FFirstName);
    const QString middle = Trimmed(FMiddleName);
    if (FHasAsianName) {
        QString r = last;
        if (!first.isEmpty())
            r += u' ' + FirstLetter(first) + QStringLiteral(". ");
        return Trimmed(r);
    }
    const TTournament* t = Tournament();
    if (t && t->PlayerNameFormat() == 1) {
        QString r;
        if (!first.isEmpty())
            r += FirstLetter(first) + QStringLiteral(". ");
        if (!middle.isEmpty())
            r += middle + u' ';
        return Trimmed(r + last);
    }
    QString r = last;
    if (!first.isEmpty())
        r += QStringLiteral(", ") + FirstLetter(first);
    if (!middle.isEmpty())
        r += u' ' + middle;
    return r;
}

// Returns the minutes left before the player's break ends, rounded down. TDateTime counts days, so
// the break minutes are divided by 1440. For example, a 20-minute break that started 5 minutes ago
// gives 15, and 90 seconds left gives 1.
int TPlayer::BreakTime() const {
    const TTournament* t = Tournament();
    const int breakMinutes = t ? t->PlayerBreakTime() : 0;
    const TDateTime due = FLastTimeOnCourt + breakMinutes / 1440.0;
    const TDateTime now = TClock::Now();
    if (due <= now)
        return 0;
    return int(std::llround((due - now) * DateTimeUtils::MSecsPerDay) / 60000);
}

// Without a tournament nothing is saved. A player is queued only once per transaction.
void TPlayer::Save() {
    TTournament* t = Tournament();
    if (!t)
        return;
    if (t->Transaction().IsOpen()) {
        if (!t->Transaction().PlayerListSave.Contains(this))
            t->Transaction().PlayerListSave.Add(this);
    } else if (t->OnSavePlayer) {
        t->OnSavePlayer(this);
    }
}

// The deletion hook runs before the player is removed from its collection, so the hook still sees
// it there.
void TPlayer::Delete() {
    if (TTournament* t = Tournament(); t && t->OnDeletePlayer)
        t->OnDeletePlayer(this);
    if (auto* players = static_cast<TCollection<TPlayer>*>(Collection()))
        players->Delete(this);
}

// ---------------------------------------------------------------------------
// TTeamPlayer

TTeamPlayer::~TTeamPlayer() {
    // Detaches the membership from both its player's and its team's lists.
    SetPlayer(nullptr);
    SetTeam(nullptr);
}

void TTeamPlayer::SetPlayer(TPlayer* value) {
    Relink(this, FPlayer, value, &TPlayer::FTeamPlayers);
}

void TTeamPlayer::SetTeam(TPlayer* value) {
    Relink(this, FTeam, value, &TPlayer::FTeamPlayers);
}

void TTeamPlayer::Save() {
    if (TTournament* t = Tournament(); t && t->OnSaveTeamPlayer)
        t->OnSaveTeamPlayer(this);
}

// Finds the lowest-index membership of this collection with exactly this team and player. It
// searches the team's list, or else the player's, and scans the whole collection only when both
// are null.
TTeamPlayer* TTeamPlayers::ItemByTeamPlayer(const TPlayer* team, const TPlayer* player) const {
    TTeamPlayer* best = nullptr;
    auto consider = [&](TTeamPlayer* tp) {
        if (tp->Team() == team && tp->Player() == player && tp->Collection() == this &&
            (!best || tp->Index() < best->Index()))
            best = tp;
    };
    // A membership sits in the lists of both its team and its player.
    if (team) {
        for (TTeamPlayer* tp : team->TeamPlayers())
            consider(tp);
    } else if (player) {
        for (TTeamPlayer* tp : player->TeamPlayers())
            consider(tp);
    } else {
        for (TTeamPlayer* tp : *this)
            consider(tp);
    }
    return best;
}

// ---------------------------------------------------------------------------
// TEntry

TEntry::~TEntry() {
    // Matches and stage entries lose their pointer to this entry before it unlinks itself from its
    // event and players.
    ForEachReferrer(FMatches, [](TMatch* m) { m->SetEntry(nullptr); });
    ForEachReferrer(FStageEntries, [](TStageEntry* se) { se->SetEntry(nullptr); });
    SetEvent(nullptr);
    SetPlayer1(nullptr);
    SetPlayer2(nullptr);
}

void TEntry::SetEvent(TEvent* value) {
    Relink(this, FEvent, value, &TEvent::FEntries);
}

void TEntry::SetPlayer1(TPlayer* value) {
    Relink(this, FPlayer1, value, &TPlayer::FEntries);
}

void TEntry::SetPlayer2(TPlayer* value) {
    Relink(this, FPlayer2, value, &TPlayer::FEntries);
}

// Joins the players with '+'. Each name can carry its country code in parentheses. With no first
// player the text starts with '+'.
QString TEntry::MakeCaption(bool showCountry, bool initials) const {
    auto name = [&](const TPlayer* p) {
        QString r = initials ? p->GetInitialName() : p->GetFormatName();
        if (showCountry && p->Country())
            r += QStringLiteral(" (%1)").arg(p->Country()->Code());
        return r;
    };
    QString r;
    if (FPlayer1)
        r = name(FPlayer1);
    if (FPlayer2)
        r += u'+' + name(FPlayer2);
    else if (FPartnerWanted)
        r += QStringLiteral("+<Partner Wanted>");
    return r;
}

QString TEntry::Caption(bool showCountry) const {
    return MakeCaption(showCountry, false);
}

QString TEntry::InitialCaption(bool showCountry) const {
    return MakeCaption(showCountry, true);
}

// Value 1 puts gender 2 first and value 2 puts gender 1 first. The players swap when the second
// has that gender and the first does not, or the second's gender is 0 and the first has the other
// gender. For example, with value 1, genders 1 and 2 are swapped.
void TEntry::ShowWomenFirst() {
    const TTournament* t = Tournament();
    if (!t || !FPlayer1 || !FPlayer2)
        return;
    const int value = t->ShowWomenFirst();
    if (value != 1 && value != 2)
        return;
    const int first = value == 1 ? 2 : 1;
    const int other = value == 1 ? 1 : 2;
    const int g1 = FPlayer1->Gender();
    const int g2 = FPlayer2->Gender();
    if ((g2 == first && g1 != first) || (g2 == 0 && g1 == other))
        std::swap(FPlayer1, FPlayer2);
}

// ---------------------------------------------------------------------------
// TClub, TPayment

TClub::~TClub() {
    // Each member player and team has its club cleared before the club unlinks from its country
    // and location.
    ForEachReferrer(FPlayers, [](TPlayer* p) { p->SetClub(nullptr); });
    ForEachReferrer(FTeams, [](TPlayer* p) { p->SetClub(nullptr); });
    SetCountry(nullptr);
    SetLocation(nullptr);
}

void TClub::SetCountry(TCountry* value) {
    Relink(this, FCountry, value, &TCountry::FClubs);
}

void TClub::SetLocation(TLocation* value) {
    Relink(this, FLocation, value, &TLocation::FClubs);
}

// Removes the payment from its player's payment list.
TPayment::~TPayment() {
    SetPlayer(nullptr);
}

void TPayment::SetPlayer(TPlayer* value) {
    Relink(this, FPlayer, value, &TPlayer::FPayments);
}
