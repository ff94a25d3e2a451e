#pragma once

#include "model/Collection.h"

#include <memory>

class TCourt;
class TMatch;
class TPlayer;
class TSubMatch;

enum TMatchSort : int {
    msTime = 0,
    msTimeMatchOrder = 1,
    msMatchNrTime = 2,
    msEventDrawTime = 3,
    msDrawEventTime = 4,
    msCourt = 5,
    msLocation = 6,
    msTeam1 = 7,
    msTeam2 = 8,
    msEndtime = 9,
};

// Team matches referenced (never owned), sortable by the orders the desk uses.
class TMatchList : public TLockableList<TMatch> {
public:
    using TCompare = int (*)(const TMatch*, const TMatch*);

    // Refills a list with matches in the order Sort gives them. The sort key
    // of each match is taken when it is added, while the caller has the
    // match at hand, so a long list costs one pass over the matches.
    class TSortedFill {
    public:
        explicit TSortedFill(TMatchList& list);
        ~TSortedFill();
        void Add(TMatch* match);
        // Replaces the list's items with the added matches, sorted.
        void Finish();

    private:
        struct TImpl;
        std::unique_ptr<TImpl> FImpl;
    };

    TMatch* GetMatch(int index) const { return Items(index); }

    bool SortAscending() const { return FSortAscending; }
    void SetSortAscending(bool value) { FSortAscending = value; }
    TMatchSort MatchSort() const { return FMatchSort; }
    void SetMatchSort(TMatchSort value) { FMatchSort = value; }

    // Sorts by MatchSort; a value outside the known orders sorts by time.
    void Sort();
    void SortTime() { QuickSort(CompareTime); }
    void SortTimeMatchOrder() { QuickSort(CompareTimeMatchOrder); }
    void SortMatchNrTime() { QuickSort(CompareMatchNrTime); }
    void SortEventDrawTime() { QuickSort(CompareEventDrawTime); }
    void SortDrawEventTime() { QuickSort(CompareDrawEventTime); }
    void SortCourt() { QuickSort(CompareCourt); }
    void SortLocation() { QuickSort(CompareLocation); }
    void SortLocationTime() { QuickSort(CompareLocationTime); }
    void SortTeam1() { QuickSort(CompareTeam1); }
    void SortTeam2() { QuickSort(CompareTeam2); }
    void SortEndTime() { QuickSort(CompareEndTime); }

    // Inserts `match` where Sort would put it in the already sorted list,
    // without re-sorting the rest.
    void InsertSorted(TMatch* match);

    // nullptr for ID 0; else the first match with that ID.
    TMatch* ItemByID(int id) const;
    // nullptr for planning 0; else the first match with that planning in the draw with that ID.
    TMatch* ItemByDrawPlanning(int drawID, int planning) const;

    // The comparison chains, ascending.
    static int CompareTime(const TMatch* a, const TMatch* b);
    static int CompareTimeMatchOrder(const TMatch* a, const TMatch* b);
    static int CompareMatchNrTime(const TMatch* a, const TMatch* b);
    static int CompareEventDrawTime(const TMatch* a, const TMatch* b);
    static int CompareDrawEventTime(const TMatch* a, const TMatch* b);
    static int CompareCourt(const TMatch* a, const TMatch* b);
    static int CompareLocation(const TMatch* a, const TMatch* b);
    static int CompareLocationTime(const TMatch* a, const TMatch* b);
    static int CompareTeam1(const TMatch* a, const TMatch* b);
    static int CompareTeam2(const TMatch* a, const TMatch* b);
    static int CompareEndTime(const TMatch* a, const TMatch* b);

    // The chain Sort uses for MatchSort.
    TCompare SortCompare() const;

private:
    void QuickSort(TCompare compare);
    int Directed(TCompare compare, const TMatch* a, const TMatch* b) const {
        const int r = compare(a, b);
        return FSortAscending ? r : -r;
    }

    bool FSortAscending = true;
    TMatchSort FMatchSort = msTime;
};

// Rubbers referenced, never owned.
class TSubMatchList : public TLockableList<TSubMatch> {
public:
    TSubMatch* GetSubMatch(int index) const { return Items(index); }
    // By team match, playing order, match type rank and number within the type.
    void SortPlayOrder();
    // nullptr for type 0; else the first rubber of that type and number.
    TSubMatch* ItemByMatchType(int matchType, int matchTypeNo) const;
};

class TCourtList : public TLockableList<TCourt> {
public:
    TCourt* GetCourt(int index) const { return Items(index); }
};

class TPlayerList : public TLockableList<TPlayer> {
public:
    TPlayer* GetPlayer(int index) const { return Items(index); }
    bool SortAscending() const { return FSortAscending; }
    void SetSortAscending(bool value) { FSortAscending = value; }

private:
    bool FSortAscending = true;
};
