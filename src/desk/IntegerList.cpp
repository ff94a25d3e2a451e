/*
 * Wraps a QList<int> and routes every indexed access through Check, which throws EKestroError for
 * an index below zero or at or past the given limit.
 */
#include "desk/IntegerList.h"

#include "core/KestroError.h"

void TIntegerList::Check(int index, int limit) const {
    if (index < 0 || index >= limit)
        throw EKestroError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TIntegerList::Add(int value) {
    FItems.append(value);
    return Count() - 1;
}

void TIntegerList::Insert(int index, int value) {
    // The limit is Count() + 1, so Insert at Count appends: with 3 items, index 3 is accepted and
    // 4 throws.
    Check(index, Count() + 1);
    FItems.insert(index, value);
}

// An absent value leaves the list unchanged and returns -1, without throwing.
int TIntegerList::Remove(int value) {
    const int index = IndexOf(value);
    if (index >= 0)
        FItems.removeAt(index);
    return index;
}

void TIntegerList::Delete(int index) {
    Check(index, Count());
    FItems.removeAt(index);
}

int TIntegerList::Items(int index) const {
    Check(index, Count());
    return FItems.at(index);
}

void TIntegerList::SetItems(int index, int value) {
    Check(index, Count());
    FItems[index] = value;
}
