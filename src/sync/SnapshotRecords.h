#pragma once

#include "core/DateTime.h"
#include "messaging/RZMCReplyScan.h"
#include "sync/SnapshotSchema.h"

#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <array>
#include <span>
#include <vector>

class TRZMCXml;

// One set of a "Sets" group.
struct TSnapshotSet {
    int T1 = 0;
    int T2 = 0;
    int TB = -1;
};

// The elements of one entity group, each with the values of its schema's
// items (TSnapshotSchema): the first item of each name, read as the
// schema says, and the first "Sets" group where the schema reads one.
class TSnapshotTable {
public:
    int Count() const { return FCount; }
    TSnapshotGroup Group() const { return FGroup; }

    // Read per field of every row of a big league: in line.
    int Int(int row, int field) const {
        const qint16 slot = FIntSlot[size_t(field)];
        return slot >= 0 ? FIntData[size_t(row) * size_t(FInts) + size_t(slot)]
                         : IntOfText(row, field);
    }
    bool Bool(int row, int field) const {
        const qint16 slot = FIntSlot[size_t(field)];
        return slot >= 0 ? FIntData[size_t(row) * size_t(FInts) + size_t(slot)] != 0
                         : BoolOfText(row, field);
    }
    QString Str(int row, int field) const {
        const qint16 slot = FStrSlot[size_t(field)];
        return slot >= 0 ? FStrData[size_t(row) * size_t(FStrs) + size_t(slot)] : QString();
    }
    TDateTime Date(int row, int field) const {
        const qint16 slot = FRealSlot[size_t(field)];
        return slot >= 0 ? FRealData[size_t(row) * size_t(FReals) + size_t(slot)] : 0;
    }
    double Float(int row, int field) const { return Date(row, field); }
    // At most TScore::MaxSets.
    std::span<const TSnapshotSet> Sets(int row) const;

private:
    friend class TSnapshotScan;
    friend class TSnapshotRecords;
    void Init(TSnapshotGroup group);
    void AddRow();
    // A value of any kind read as a number or a flag, the way an item's
    // text is.
    int IntOfText(int row, int field) const;
    bool BoolOfText(int row, int field) const;

    TSnapshotGroup FGroup = TSnapshotGroup::Count;
    // Per field: its place among the row's integers, strings and reals, -1
    // where it has none (Any has a string and a real).
    std::vector<qint16> FIntSlot, FStrSlot, FRealSlot;
    int FInts = 0, FStrs = 0, FReals = 0;
    int FCount = 0;
    std::vector<qint32> FIntData;
    std::vector<QString> FStrData;
    std::vector<double> FRealData;
    std::vector<quint32> FFirstSet; // each row's first set
    std::vector<TSnapshotSet> FSets;
};

// A "SENDTOURNAMENTINFO" reply as the loader reads it, without the reply's
// document: read straight from the reply's bytes, element by element, a
// fraction of the size of the parsed document and of the text itself.
class TSnapshotRecords {
public:
    // Reads the reply's bytes as TRZMCXml::LoadFromBytes parses them (and
    // fails as that does, with EParseError) and returns its envelope.
    // `decimalSeparator` is that of the reply's format settings.
    TRZMCReplyHead Read(QByteArrayView xml, QChar decimalSeparator);
    // A reply already parsed: its text read back.
    static TSnapshotRecords FromReply(const TRZMCXml& reply);

    bool HasResult() const { return FHasResult; }
    bool HasTournament() const { return FHasTournament; }
    // nullptr when the group is missing.
    const TSnapshotTable* Table(TSnapshotGroup group) const {
        return FPresent[size_t(group)] ? &FTables[size_t(group)] : nullptr;
    }

private:
    friend class TSnapshotScan;
    bool FHasResult = false;
    bool FHasTournament = false;
    std::array<bool, size_t(TSnapshotGroup::Count)> FPresent{};
    std::array<TSnapshotTable, size_t(TSnapshotGroup::Count)> FTables;
};

// One element of a group, read by field index.
class TSnapshotRow {
public:
    TSnapshotRow(const TSnapshotTable& table, int row) : FTable(table), FRow(row) {}

    int Int(int field) const { return FTable.Int(FRow, field); }
    bool Bool(int field) const { return FTable.Bool(FRow, field); }
    QString Str(int field) const { return FTable.Str(FRow, field); }
    TDateTime Date(int field) const { return FTable.Date(FRow, field); }
    double Float(int field) const { return FTable.Float(FRow, field); }
    std::span<const TSnapshotSet> Sets() const { return FTable.Sets(FRow); }

private:
    const TSnapshotTable& FTable;
    int FRow;
};
