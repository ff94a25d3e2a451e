#pragma once

#include <QHash>
#include <QList>
#include <QRecursiveMutex>

#include <algorithm>
#include <memory>
#include <vector>

class TTournament;
class TCollectionBase;

// An object owned by one of the tournament's collections. Its ID is the
// server's identifier (-1 until the server gave one); changing it keeps the
// collection's ID index up to date.
class TCollectionItem {
public:
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;
    virtual ~TCollectionItem() = default;

    int ID() const { return FID; }
    void SetID(int value);
    // Position in the owning collection, -1 when the item is not in one.
    int Index() const { return FIndex; }
    TCollectionBase* Collection() const { return FCollection; }
    // The owning collection's tournament; nullptr for an item outside one.
    inline TTournament* Tournament() const;

protected:
    TCollectionItem() = default;

private:
    template <class T> friend class TCollection;
    int FID = -1;
    int FIndex = -1;
    TCollectionBase* FCollection = nullptr;
};

class TCollectionBase {
public:
    explicit TCollectionBase(TTournament* tournament) : FTournament(tournament) {}
    TCollectionBase(const TCollectionBase&) = delete;
    TCollectionBase& operator=(const TCollectionBase&) = delete;
    virtual ~TCollectionBase() = default;

    TTournament* Tournament() const { return FTournament; }

protected:
    friend class TCollectionItem;
    virtual void ItemIDChanged(TCollectionItem* item, int oldID) = 0;

    TTournament* FTournament;
};

TTournament* TCollectionItem::Tournament() const {
    return FCollection ? FCollection->Tournament() : nullptr;
}

// Owns its items in insertion order. ItemByID answers through a hash index:
// ID 0 and unknown IDs give nullptr, and among items sharing an ID the first
// in collection order wins, as a front-to-back search would.
template <class T> class TCollection : public TCollectionBase {
public:
    using TCollectionBase::TCollectionBase;
    ~TCollection() override { Clear(); }

    T* Add() {
        auto item = std::make_unique<T>();
        T* raw = item.get();
        Attach(std::move(item));
        return raw;
    }
    // Appends an item created elsewhere (for item classes with constructor arguments).
    T* Adopt(std::unique_ptr<T> item) {
        T* raw = item.get();
        Attach(std::move(item));
        return raw;
    }

    int Count() const { return int(FItems.size()); }
    // Room for `count` items in all, when the caller knows how many come.
    void Reserve(int count) {
        FItems.reserve(size_t(std::max(count, 0)));
        FByID.reserve(count);
    }
    T* Items(int index) const {
        return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
    }
    T* operator[](int index) const { return Items(index); }

    T* ItemByID(int id) const {
        if (id == 0)
            return nullptr;
        const auto it = FByID.constFind(id);
        return it == FByID.cend() ? nullptr : it->First;
    }

    // Destroys every item, last first: back-reference lists are filled in
    // load order, so each item is then found at the end of the lists it
    // leaves.
    void Clear() {
        FByID.clear();
        while (!FItems.empty()) {
            std::unique_ptr<T> item = std::move(FItems.back());
            FItems.pop_back();
            item.reset();
        }
    }

    // Removes and destroys one item; false when it is not in this collection.
    bool Delete(T* item) {
        if (!item || item->FCollection != this)
            return false;
        const int index = item->FIndex;
        Unindex(item, item->FID);
        std::unique_ptr<T> owned = std::move(FItems[size_t(index)]);
        FItems.erase(FItems.begin() + index);
        for (size_t i = size_t(index); i < FItems.size(); ++i)
            FItems[i]->FIndex = int(i);
        owned.reset();
        return true;
    }
    void Delete(int index) { Delete(Items(index)); }

    class const_iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit const_iterator(Inner it) : FIt(it) {}
        T* operator*() const { return FIt->get(); }
        const_iterator& operator++() {
            ++FIt;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return FIt != other.FIt; }
        bool operator==(const const_iterator& other) const { return FIt == other.FIt; }

    private:
        Inner FIt;
    };
    const_iterator begin() const { return const_iterator(FItems.cbegin()); }
    const_iterator end() const { return const_iterator(FItems.cend()); }

protected:
    void ItemIDChanged(TCollectionItem* base, int oldID) override {
        T* item = static_cast<T*>(base);
        Unindex(item, oldID);
        Index(item);
    }

private:
    struct TSlot {
        T* First = nullptr;
        int Count = 0;
    };

    void Attach(std::unique_ptr<T> item) {
        T* raw = item.get();
        raw->FCollection = this;
        raw->FIndex = Count();
        FItems.push_back(std::move(item));
        Index(raw);
    }

    void Index(T* item) {
        TSlot& slot = FByID[item->FID];
        if (!slot.First || item->FIndex < slot.First->FIndex)
            slot.First = item;
        ++slot.Count;
    }

    void Unindex(T* item, int id) {
        auto it = FByID.find(id);
        if (it == FByID.end())
            return;
        if (--it->Count == 0) {
            FByID.erase(it);
            return;
        }
        if (it->First != item)
            return;
        // The first holder leaves: the next one lies after it in collection order.
        it->First = nullptr;
        for (size_t i = size_t(item->FIndex) + 1; i < FItems.size(); ++i) {
            if (FItems[i]->FID == id && FItems[i].get() != item) {
                it->First = FItems[i].get();
                break;
            }
        }
    }

    std::vector<std::unique_ptr<T>> FItems;
    QHash<int, TSlot> FByID;
};

// An ordered list of references to objects owned elsewhere.
template <class T> class TRefList {
public:
    TRefList() = default;
    TRefList(const TRefList&) = delete;
    TRefList& operator=(const TRefList&) = delete;

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    T* Items(int index) const { return index >= 0 && index < Count() ? FItems.at(index) : nullptr; }
    T* operator[](int index) const { return Items(index); }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }

    void Add(T* item) { FItems.append(item); }
    void Insert(int index, T* item) { FItems.insert(index, item); }
    int IndexOf(const T* item) const { return int(FItems.indexOf(const_cast<T*>(item))); }
    bool Contains(const T* item) const { return IndexOf(item) >= 0; }
    // Removes the first occurrence; returns its former index or -1.
    int Remove(const T* item) {
        const int index = IndexOf(item);
        if (index >= 0)
            FItems.removeAt(index);
        return index;
    }
    void Delete(int index) {
        if (index >= 0 && index < Count())
            FItems.removeAt(index);
    }
    void Clear() { FItems.clear(); }
    // Removes every item `pred` holds for; returns how many went.
    template <class P> int RemoveIf(P pred) { return int(FItems.removeIf(pred)); }
    void Exchange(int i, int j) { FItems.swapItemsAt(i, j); }

    // Drops one occurrence, searching from the end. Back references are
    // appended in load order and collections are cleared last item first,
    // so the one leaving is nearly always the last.
    void RemoveRef(const T* item) {
        for (qsizetype i = FItems.size() - 1; i >= 0; --i) {
            if (FItems.at(i) == item) {
                FItems.removeAt(i);
                return;
            }
        }
    }

    const QList<T*>& List() const { return FItems; }
    typename QList<T*>::const_iterator begin() const { return FItems.cbegin(); }
    typename QList<T*>::const_iterator end() const { return FItems.cend(); }

protected:
    QList<T*> FItems;
};

// A reference list that threads sharing it bracket with Lock/Unlock. The
// list never locks itself; the lock is re-entrant for the thread holding it.
template <class T> class TLockableList : public TRefList<T> {
public:
    void Lock() const { FCriticalSection.lock(); }
    void Unlock() const { FCriticalSection.unlock(); }

private:
    mutable QRecursiveMutex FCriticalSection;
};

// Points `field` at `value` and moves `self` from the old target's
// back-reference list to the new target's, so both directions agree.
template <class Self, class Target, class List>
void Relink(Self* self, Target*& field, Target* value, List Target::*backList) {
    if (field == value)
        return;
    if (field)
        (field->*backList).RemoveRef(self);
    field = value;
    if (value)
        (value->*backList).Add(self);
}

// Calls `detach` for each referrer in `list`, last first, on a snapshot of
// the list: detaching usually removes the referrer from `list` itself.
template <class T, class F> void ForEachReferrer(const TRefList<T>& list, F detach) {
    const QList<T*> items = list.List();
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        detach(items.at(i));
}
