#pragma once

#include <QString>
#include <QVariant>

#include <vector>

class TRZMCXml;
class TXMLNode;

// How the snapshot's entity groups map onto the store's tables: one entry
// per group, item by item. Import, export and the tests walk the same list,
// so an item is carried both ways or not at all.
namespace SnapshotTables {

enum class TItemKind {
    Int,      // Integer item, INTEGER column
    Text,     // String item, TEXT column
    Bool,     // Bool item, 0/1 column
    DateTime, // DateTime item, REAL column (0 = none)
    Money,    // Float item, INTEGER column in 1/10000 units
    Ref,      // Integer item naming an ID of RefTable; 0 is NULL
};

struct TItemColumn {
    QString Item;
    QString Column;
    TItemKind Kind = TItemKind::Int;
    QString RefTable;
};

// Writes the leading BuilderItems columns through the snapshot builder of
// the group and returns the new child; values[i] is column i (NULL refs read 0).
using TBuilder = TXMLNode* (*)(TRZMCXml& xml, TXMLNode* tournament, const QVariant* values);

struct TEntityTable {
    QString Group;
    QString Child;
    QString Table;
    // "ID" is the first column and the primary key.
    bool HasId = true;
    std::vector<TItemColumn> Columns;
    int BuilderItems = 0;
    TBuilder Build = nullptr;
    // The "Sets" of team matches and rubbers: table and its key column.
    QString SetsTable = {};
    QString SetsKey = {};
};

// Every entity group but "Settings", in the order a loader reads them, so a
// referenced table always comes before the tables referring to it. The
// courts' current rubbers (the second pass over "Courts") are separate.
const std::vector<TEntityTable>& Entities();

// 0 or a positive ID.
inline int RefValue(const QVariant& v) {
    return v.isNull() ? 0 : v.toInt();
}

} // namespace SnapshotTables
