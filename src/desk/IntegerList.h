#pragma once

#include <QList>

// A list of 32-bit integers (column widths, row heights). An index outside
// the list raises EKestroError "List index out of bounds (n)".
class TIntegerList {
public:
    int Count() const { return int(FItems.size()); }
    // Returns the new item's index.
    int Add(int value);
    // The first equal entry's index, or -1.
    int IndexOf(int value) const { return int(FItems.indexOf(value)); }
    // Index may equal Count (appends).
    void Insert(int index, int value);
    // Removes the first equal entry; its former index or -1.
    int Remove(int value);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int Items(int index) const;
    void SetItems(int index, int value);
    int operator[](int index) const { return Items(index); }

private:
    void Check(int index, int limit) const;

    QList<int> FItems;
};
