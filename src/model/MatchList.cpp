/*
 * Sorts and searches lists of matches. Each sort mode is a chain of three-way comparisons that
 * falls to the next key on a tie and ends on the ID. SortCompare picks the chain from FMatchSort,
 * and FSortAscending flips its sign. The two time chains do not compare matches directly: each
 * match is copied once into a compact key, the keys are sorted by a shared quicksort, and the
 * match pointers are written back. TSortedFill batches adds so a list is sorted once, InsertSorted
 * places one match by binary search, and TSubMatchList orders rubbers by play order.
 */
#include "model/MatchList.h"

#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Uses only operator<, so ints and doubles alike reduce to -1, 0 or 1.
template <class T> int Sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A planned time of exactly 00:00 carries a date only; reading it as
// 23:59:59 puts such matches after the timed matches of their day.
double SortableTime(TDateTime t) {
    // Example: 30 seconds past midnight is 30000 ms, below the threshold, so it reads as 23:59:59
    // of that day; 00:01 is 60000 ms and is kept. For negative values trunc rounds toward zero, so
    // the last second is subtracted instead.
    const double day = std::trunc(t);
    // Below 59999.5 ms the time rounds to hour 0, minute 0.
    if (std::fabs(t - day) * DateTimeUtils::MSecsPerDay >= 59999.5)
        return t;
    const double lastSecond = 86399.0 / 86400.0;
    return t >= 0 ? day + lastSecond : day - lastSecond;
}

// What the time chains read of a match, gathered once per match: a sort
// then compares compact keys instead of chasing each match, its court and
// its draw on every comparison.
struct TTimeKey {
    // The match this key was built from; written back into the list after the sort.
    TMatch* Match;
    double Time;
    // Round and planning of the first order-of-play slot; 0 when the match has none.
    int OrderOfPlayRound;
    int OrderOfPlayPlanning;
    int Court; // position in Courts, -1 without a court
    int MatchOrder;
    int DrawID;
    // The tournament's sport, which switches extra keys on in the match-order chain; 0 without a
    // tournament.
    int Sport;
    int MatchNr;
    int RoundNr;
    int ID;
};

// The key carries a non-const pointer because it is written back into a list of TMatch pointers.
TTimeKey TimeKeyOf(const TMatch* m) {
    const QList<TOrderOfPlayItem>& oop = m->OrderOfPlayItems();
    const TTournament* t = m->Tournament();
    return {const_cast<TMatch*>(m),
            SortableTime(m->PlayTime()),
            oop.isEmpty() ? 0 : oop.first().RoundNr,
            oop.isEmpty() ? 0 : oop.first().Planning,
            m->Court() ? m->Court()->Index() : -1,
            m->MatchOrder(),
            m->Draw() ? m->Draw()->ID() : 0,
            t ? t->Sport() : 0,
            m->MatchNr(),
            m->RoundNr(),
            m->ID()};
}

// The plain time chain needs only these: a smaller key keeps more of a
// long list in cache while it is sorted.
struct TShortTimeKey {
    TMatch* Match;
    double Time;
    int OrderOfPlayRound;
    int CourtRank; // position in Courts; INT_MAX without a court, so those come last
    int ID;
};

TShortTimeKey ShortTimeKeyOf(const TMatch* m) {
    const TTimeKey k = TimeKeyOf(m);
    // Court -1 becomes INT_MAX, so a plain less-than puts courtless matches last, as KeyCourt does
    // for full keys.
    return {k.Match, k.Time, k.OrderOfPlayRound, k.Court >= 0 ? k.Court : INT_MAX, k.ID};
}

// The time chain on short keys; small enough for the sort to inline.
inline int KeyTimeChain(const TShortTimeKey& a, const TShortTimeKey& b) {
    // Time first, then the order-of-play round only when both matches have one, then court rank.
    // The ID gives 0 only for equal IDs.
    if (a.Time != b.Time)
        return a.Time < b.Time ? -1 : 1;
    if (a.OrderOfPlayRound > 0 && b.OrderOfPlayRound > 0 &&
        a.OrderOfPlayRound != b.OrderOfPlayRound)
        return a.OrderOfPlayRound < b.OrderOfPlayRound ? -1 : 1;
    if (a.CourtRank != b.CourtRank)
        return a.CourtRank < b.CourtRank ? -1 : 1;
    return a.ID < b.ID ? -1 : (a.ID > b.ID ? 1 : 0);
}

// Same rule as CompareTimes, on keys: a match without a round ties with any round at the same
// time.
template <class K> int KeyTime(const K& a, const K& b) {
    if (const int r = Sign(a.Time, b.Time))
        return r;
    return a.OrderOfPlayRound > 0 && b.OrderOfPlayRound > 0
               ? Sign(a.OrderOfPlayRound, b.OrderOfPlayRound)
               : 0;
}

// Matches with a court come before those without; two without a court tie.
template <class K> int KeyCourt(const K& a, const K& b) {
    if (a.Court >= 0 && b.Court >= 0)
        return Sign(a.Court, b.Court);
    return a.Court >= 0 ? -1 : (b.Court >= 0 ? 1 : 0);
}

// For sport 3 the court is compared before the display order, and for sport 13 the match number
// before the round. Both tests read the sport of a alone.
int KeyTimeMatchOrderChain(const TTimeKey& a, const TTimeKey& b) {
    if (int r = KeyTime(a, b))
        return r;
    if (int r = Sign(a.OrderOfPlayPlanning, b.OrderOfPlayPlanning))
        return r;
    if (a.Sport == 3) {
        if (int r = KeyCourt(a, b))
            return r;
    }
    if (int r = Sign(a.MatchOrder, b.MatchOrder))
        return r;
    if (int r = KeyCourt(a, b))
        return r;
    if (int r = Sign(a.DrawID, b.DrawID))
        return r;
    if (a.Sport == 13) {
        if (int r = Sign(a.MatchNr, b.MatchNr))
            return r;
    }
    if (int r = Sign(a.RoundNr, b.RoundNr))
        return r;
    if (int r = Sign(a.MatchNr, b.MatchNr))
        return r;
    return Sign(a.ID, b.ID);
}

// Middle pivot, the pivot's index following it through exchanges, the left
// part recursive and the right part in the loop.
template <class T, class Compare> void QuickSortRange(T* items, int lo, int hi, Compare compare) {
    // Items are compared in place without a pivot copy. The range must be non-empty with lo <= hi,
    // which callers check first.
    int i;
    do {
        i = lo;
        int j = hi;
        int p = (lo + hi) / 2;
        do {
            while (compare(items[i], items[p]) < 0)
                ++i;
            while (compare(items[j], items[p]) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(items[i], items[j]);
                // With p == i, the swap moves the pivot to j, so p becomes j (and the reverse).
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // Recursing on the left part and looping on the right keeps the recursion depth to the
        // left splits only.
        if (lo < j)
            QuickSortRange(items, lo, j, compare);
        lo = i;
    } while (i < hi);
}

int RoundOfPlay(const TMatch* m) {
    return m->OrderOfPlayItems().isEmpty() ? 0 : m->OrderOfPlayItems().first().RoundNr;
}

// Uses the same 00:00 rule as the keys, so date-only matches sort after timed ones on both paths.
int CompareTimes(TDateTime ta, TDateTime tb, const TMatch* a, const TMatch* b) {
    if (const int r = Sign(SortableTime(ta), SortableTime(tb)))
        return r;
    const int ra = RoundOfPlay(a);
    const int rb = RoundOfPlay(b);
    return ra > 0 && rb > 0 ? Sign(ra, rb) : 0;
}

int Time(const TMatch* a, const TMatch* b) {
    return CompareTimes(a->PlayTime(), b->PlayTime(), a, b);
}

int EndTime(const TMatch* a, const TMatch* b) {
    return CompareTimes(a->EndTime(), b->EndTime(), a, b);
}

// Compares positions in the court list, not names; matches without a court come last.
int Court(const TMatch* a, const TMatch* b) {
    const TCourt* ca = a->Court();
    const TCourt* cb = b->Court();
    if (ca && cb)
        return Sign(ca->Index(), cb->Index());
    return ca ? -1 : (cb ? 1 : 0);
}

// Uses the derived location and compares names without case; two locations with the same name tie.
int Location(const TMatch* a, const TMatch* b) {
    const TLocation* la = a->CalcLocation();
    const TLocation* lb = b->CalcLocation();
    if (la && lb)
        return Sign(la->Name().compare(lb->Name(), Qt::CaseInsensitive), 0);
    return la ? -1 : (lb ? 1 : 0);
}

int OrderOfPlay(const TMatch* a, const TMatch* b) {
    const int pa = a->OrderOfPlayItems().isEmpty() ? 0 : a->OrderOfPlayItems().first().Planning;
    const int pb = b->OrderOfPlayItems().isEmpty() ? 0 : b->OrderOfPlayItems().first().Planning;
    return Sign(pa, pb);
}

int MatchOrder(const TMatch* a, const TMatch* b) {
    return Sign(a->MatchOrder(), b->MatchOrder());
}
int MatchNr(const TMatch* a, const TMatch* b) {
    return Sign(a->MatchNr(), b->MatchNr());
}
int ID(const TMatch* a, const TMatch* b) {
    return Sign(a->ID(), b->ID());
}
int DrawID(const TMatch* a, const TMatch* b) {
    return Sign(a->Draw() ? a->Draw()->ID() : 0, b->Draw() ? b->Draw()->ID() : 0);
}

const TEvent* EventOf(const TMatch* m) {
    return m->Draw() ? m->Draw()->Event() : nullptr;
}

int EventID(const TMatch* a, const TMatch* b) {
    const TEvent* ea = EventOf(a);
    const TEvent* eb = EventOf(b);
    return Sign(ea ? ea->ID() : 0, eb ? eb->ID() : 0);
}
int EventSortOrder(const TMatch* a, const TMatch* b) {
    const TEvent* ea = EventOf(a);
    const TEvent* eb = EventOf(b);
    return Sign(ea ? ea->SortOrder() : 0, eb ? eb->SortOrder() : 0);
}

// QString::compare may return any magnitude. Sign folds it to -1, 0 or 1 so that multiplying by
// the direction sign stays exact.
int Text(const QString& a, const QString& b) {
    return Sign(a.compare(b, Qt::CaseInsensitive), 0);
}

int EventName(const TMatch* a, const TMatch* b) {
    const TEvent* ea = EventOf(a);
    const TEvent* eb = EventOf(b);
    // A match without a draw or event compares as an empty name, which sorts first ascending.
    return Text(ea ? ea->FullName() : QString(), eb ? eb->FullName() : QString());
}
int DrawName(const TMatch* a, const TMatch* b) {
    return Text(a->Draw() ? a->Draw()->Name() : QString(),
                b->Draw() ? b->Draw()->Name() : QString());
}
// Plain names, with no country, short form or seed.
int Team1(const TMatch* a, const TMatch* b) {
    return Text(a->Team1(false, false, false), b->Team1(false, false, false));
}
int Team2(const TMatch* a, const TMatch* b) {
    return Text(a->Team2(false, false, false), b->Team2(false, false, false));
}

// Builds one key per match, sorts the keys and copies their match pointers back in order. Items
// must hold at least two matches, as QuickSort checks before calling.
template <class KeyOf, class Compare>
void SortByKeys(QList<TMatch*>& items, KeyOf keyOf, Compare compare) {
    using TKey = decltype(keyOf(items.first()));
    std::vector<TKey> keys;
    keys.reserve(size_t(items.size()));
    for (const TMatch* m : items)
        keys.push_back(keyOf(m));
    QuickSortRange(keys.data(), 0, int(keys.size()) - 1, compare);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = keys[size_t(i)].Match;
}

} // namespace

// These public entry points build fresh keys on every call; list sorts compare prebuilt keys
// instead, and both give the same order.
int TMatchList::CompareTime(const TMatch* a, const TMatch* b) {
    return KeyTimeChain(ShortTimeKeyOf(a), ShortTimeKeyOf(b));
}

int TMatchList::CompareTimeMatchOrder(const TMatch* a, const TMatch* b) {
    return KeyTimeMatchOrderChain(TimeKeyOf(a), TimeKeyOf(b));
}

int TMatchList::CompareMatchNrTime(const TMatch* a, const TMatch* b) {
    if (int r = MatchNr(a, b))
        return r;
    if (int r = Time(a, b))
        return r;
    if (int r = Court(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareEventDrawTime(const TMatch* a, const TMatch* b) {
    if (int r = EventSortOrder(a, b))
        return r;
    if (int r = EventName(a, b))
        return r;
    if (int r = DrawID(a, b))
        return r;
    if (int r = Time(a, b))
        return r;
    if (int r = MatchNr(a, b))
        return r;
    if (int r = Court(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareDrawEventTime(const TMatch* a, const TMatch* b) {
    if (int r = DrawName(a, b))
        return r;
    if (int r = EventID(a, b))
        return r;
    if (int r = Time(a, b))
        return r;
    if (int r = MatchNr(a, b))
        return r;
    if (int r = Court(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareCourt(const TMatch* a, const TMatch* b) {
    if (int r = Court(a, b))
        return r;
    if (int r = Location(a, b))
        return r;
    if (int r = Time(a, b))
        return r;
    if (int r = OrderOfPlay(a, b))
        return r;
    if (int r = MatchOrder(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareLocation(const TMatch* a, const TMatch* b) {
    if (int r = Location(a, b))
        return r;
    if (int r = Court(a, b))
        return r;
    if (int r = Time(a, b))
        return r;
    if (int r = MatchOrder(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareLocationTime(const TMatch* a, const TMatch* b) {
    if (int r = Location(a, b))
        return r;
    if (int r = Time(a, b))
        return r;
    if (int r = Court(a, b))
        return r;
    if (int r = MatchOrder(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareTeam1(const TMatch* a, const TMatch* b) {
    if (int r = Team1(a, b))
        return r;
    if (int r = Team2(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareTeam2(const TMatch* a, const TMatch* b) {
    if (int r = Team2(a, b))
        return r;
    if (int r = Team1(a, b))
        return r;
    return ID(a, b);
}

int TMatchList::CompareEndTime(const TMatch* a, const TMatch* b) {
    if (int r = EndTime(a, b))
        return r;
    return ID(a, b);
}

// msTime and any unlisted value fall back to the time chain.
TMatchList::TCompare TMatchList::SortCompare() const {
    switch (FMatchSort) {
    case msTimeMatchOrder:
        return CompareTimeMatchOrder;
    case msMatchNrTime:
        return CompareMatchNrTime;
    case msEventDrawTime:
        return CompareEventDrawTime;
    case msDrawEventTime:
        return CompareDrawEventTime;
    case msCourt:
        return CompareCourt;
    case msLocation:
        return CompareLocation;
    case msTeam1:
        return CompareTeam1;
    case msTeam2:
        return CompareTeam2;
    case msEndtime:
        return CompareEndTime;
    case msTime:
    default:
        return CompareTime;
    }
}

void TMatchList::Sort() {
    QuickSort(SortCompare());
}

void TMatchList::QuickSort(TCompare compare) {
    const int n = Count();
    if (n < 2)
        return;
    // Descending order multiplies every result by -1, which keeps the ID tie-break consistent in
    // either direction.
    const int sign = FSortAscending ? 1 : -1;
    // The tournament's lists sort by the two time chains: those sort keys.
    if (compare == CompareTime) {
        SortByKeys(FItems, ShortTimeKeyOf, [sign](const TShortTimeKey& a, const TShortTimeKey& b) {
            return sign * KeyTimeChain(a, b);
        });
        return;
    }
    if (compare == CompareTimeMatchOrder) {
        SortByKeys(FItems, TimeKeyOf, [sign](const TTimeKey& a, const TTimeKey& b) {
            return sign * KeyTimeMatchOrderChain(a, b);
        });
        return;
    }
    QuickSortRange(FItems.data(), 0, n - 1, [compare, sign](const TMatch* a, const TMatch* b) {
        return sign * compare(a, b);
    });
}

// Holds the target list, the comparator chosen at construction, and one buffer per sort path; only
// the buffer matching Compare is filled.
struct TMatchList::TSortedFill::TImpl {
    TMatchList& List;
    TCompare Compare;
    std::vector<TShortTimeKey> ShortKeys;
    std::vector<TTimeKey> Keys;
    QList<TMatch*> Items;
};

// The comparator is read once here, and Add routes every match by it even if the list's sort mode
// changes later.
TMatchList::TSortedFill::TSortedFill(TMatchList& list)
    : FImpl(new TImpl{list, list.SortCompare(), {}, {}, {}}) {}

TMatchList::TSortedFill::~TSortedFill() = default;

// Keys are built as matches arrive, so Finish only has to sort.
void TMatchList::TSortedFill::Add(TMatch* match) {
    if (FImpl->Compare == CompareTime)
        FImpl->ShortKeys.push_back(ShortTimeKeyOf(match));
    else if (FImpl->Compare == CompareTimeMatchOrder)
        FImpl->Keys.push_back(TimeKeyOf(match));
    else
        FImpl->Items.append(match);
}

// Replaces the list's contents with everything added since construction or the last Finish, sorted
// once. The buffers are emptied afterwards, so a later Finish starts from nothing.
void TMatchList::TSortedFill::Finish() {
    TMatchList& list = FImpl->List;
    const int sign = list.FSortAscending ? 1 : -1;
    list.FItems.clear();
    if (FImpl->Compare == CompareTime) {
        auto& keys = FImpl->ShortKeys;
        // An empty buffer is skipped because QuickSortRange needs a non-empty range.
        if (!keys.empty())
            QuickSortRange(keys.data(), 0, int(keys.size()) - 1,
                           [sign](const TShortTimeKey& a, const TShortTimeKey& b) {
                               return sign * KeyTimeChain(a, b);
                           });
        list.FItems.reserve(qsizetype(keys.size()));
        for (const TShortTimeKey& k : keys)
            list.FItems.append(k.Match);
    } else if (FImpl->Compare == CompareTimeMatchOrder) {
        auto& keys = FImpl->Keys;
        if (!keys.empty())
            QuickSortRange(keys.data(), 0, int(keys.size()) - 1,
                           [sign](const TTimeKey& a, const TTimeKey& b) {
                               return sign * KeyTimeMatchOrderChain(a, b);
                           });
        list.FItems.reserve(qsizetype(keys.size()));
        for (const TTimeKey& k : keys)
            list.FItems.append(k.Match);
    } else {
        // Other modes copy the matches in and call Sort, which reads the list's current
        // comparator.
        list.FItems = FImpl->Items;
        list.Sort();
    }
    FImpl->ShortKeys.clear();
    FImpl->Keys.clear();
    FImpl->Items.clear();
}

// Needs the list already sorted by the same comparator. The search finds the first item that sorts
// after match and passes equal items. Example: with items ranked 1, 2, 2, 3 and a match equal to
// 2, lo ends at 3, after both 2s.
void TMatchList::InsertSorted(TMatch* match) {
    const TCompare compare = SortCompare();
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Directed(compare, match, FItems.at(mid)) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    FItems.insert(lo, match);
}

// ID 0 never matches. The scan is linear and the first hit wins.
TMatch* TMatchList::ItemByID(int id) const {
    if (id == 0)
        return nullptr;
    for (TMatch* m : FItems) {
        if (m->ID() == id)
            return m;
    }
    return nullptr;
}

// Planning 0 gives nullptr. Otherwise the first match in list order with that planning in the draw
// of that ID is returned.
TMatch* TMatchList::ItemByDrawPlanning(int drawID, int planning) const {
    if (planning == 0)
        return nullptr;
    for (TMatch* m : FItems) {
        if (m->Planning() == planning && m->Draw() && m->Draw()->ID() == drawID)
            return m;
    }
    return nullptr;
}

namespace {

// Maps a rubber type to its place in play order. Type 1 ranks before type 2 for sport 2 and after
// it otherwise, and types 3 and 4 likewise. Unknown types rank 999, last.
int MatchTypeRank(int sport, int matchType) {
    switch (matchType) {
    case 1:
        return sport == 2 ? 1 : 2; // MS
    case 2:
        return sport == 2 ? 2 : 1; // WS
    case 3:
        return sport == 2 ? 3 : 4; // MD
    case 4:
        return sport == 2 ? 4 : 3; // WD
    case 5:
        return 5; // XD
    case 101:
        return 101; // S
    case 102:
        return 102; // D
    default:
        return 999;
    }
}

// Rubbers are grouped by their team match first, then display order, then type rank, then number
// within the type.
int ComparePlayOrder(int sport, const TSubMatch* a, const TSubMatch* b) {
    if (int r = Sign(a->MatchID(), b->MatchID()))
        return r;
    if (int r = Sign(a->MatchOrder(), b->MatchOrder()))
        return r;
    if (int r = Sign(MatchTypeRank(sport, a->MatchType()), MatchTypeRank(sport, b->MatchType())))
        return r;
    return Sign(a->MatchTypeNo(), b->MatchTypeNo());
}

} // namespace

// Exchange sort: each position i ends with the smallest remaining rubber by swapping with every
// later one that sorts before it. The sport is read from item i's tournament, and is 0 without
// one.
void TSubMatchList::SortPlayOrder() {
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const TTournament* t = FItems.at(i)->Tournament();
            if (ComparePlayOrder(t ? t->Sport() : 0, FItems.at(i), FItems.at(j)) > 0)
                FItems.swapItemsAt(i, j);
        }
    }
}

// Type 0 gives nullptr; otherwise the first rubber with equal type and number is returned.
TSubMatch* TSubMatchList::ItemByMatchType(int matchType, int matchTypeNo) const {
    if (matchType == 0)
        return nullptr;
    for (TSubMatch* s : FItems) {
        if (s->MatchType() == matchType && s->MatchTypeNo() == matchTypeNo)
            return s;
    }
    return nullptr;
}
