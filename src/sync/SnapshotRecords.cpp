/*
 * Stores a snapshot reply as column tables, one per entity group, filled by a streaming scan over
 * the reply's bytes instead of a parsed document. TSnapshotTable::Init gives each schema field a
 * slot among a row's integers, strings and reals, AddRow appends a zeroed row, and the accessors
 * index by row times width plus slot. TSnapshotScan classifies each element by the context its
 * parent passed down; Start decides whether an element is taken and opens rows and sets, and End
 * stores an item's text into the current, last row. Read resets the records and runs the scan, and
 * FromReply sends a parsed reply's text through the same path.
 */
#include "sync/SnapshotRecords.h"

#include "core/NumberText.h"
#include "core/StrUtils.h"
#include "messaging/RZMCXml.h"
#include "model/Score.h"

#include <cstdint>

// --- tables -------------------------------------------------------------------

void TSnapshotTable::Init(TSnapshotGroup group) {
    // For fields Int, Str, Date and Any, the slots are int 0; string 0 and 1 (the Any); real 0 and
    // 1 (Date, then Any). Each row then holds 1 integer, 2 strings and 2 reals. Bool shares the
    // integer storage as 0 or 1, and Float shares the reals with Date.
    FGroup = group;
    const auto fields = SnapshotGroupInfo(group).Fields;
    const size_t n = fields.size();
    FIntSlot.assign(n, -1);
    FStrSlot.assign(n, -1);
    FRealSlot.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        switch (fields[i].Kind) {
        case TSnapshotFieldKind::Int:
        case TSnapshotFieldKind::Bool:
            FIntSlot[i] = qint16(FInts++);
            break;
        case TSnapshotFieldKind::Str:
            FStrSlot[i] = qint16(FStrs++);
            break;
        case TSnapshotFieldKind::Date:
        case TSnapshotFieldKind::Float:
            FRealSlot[i] = qint16(FReals++);
            break;
        case TSnapshotFieldKind::Any:
            FStrSlot[i] = qint16(FStrs++);
            FRealSlot[i] = qint16(FReals++);
            break;
        }
    }
}

// A new row starts as zeros and empty strings, so an item missing from an element reads as 0 or
// empty. FFirstSet takes the current end of FSets, so the sets pushed while this row is the last
// one belong to it.
void TSnapshotTable::AddRow() {
    ++FCount;
    FIntData.resize(FIntData.size() + size_t(FInts));
    FStrData.resize(FStrData.size() + size_t(FStrs));
    FRealData.resize(FRealData.size() + size_t(FReals));
    FFirstSet.push_back(quint32(FSets.size()));
}

// This is used for a field with no integer slot, that is a Str or Any field: its text is parsed,
// and text that doesn't parse reads as 0.
int TSnapshotTable::IntOfText(int row, int field) const {
    int v = 0;
    return NumberText::TryToInt(Str(row, field), v) ? v : 0;
}

// Only text that SameText matches with "true" is true, so "1" reads false.
bool TSnapshotTable::BoolOfText(int row, int field) const {
    return SameText(QLatin1StringView("true"), Str(row, field));
}

// A row's sets run up to the next row's first set, or to the end of FSets for the last row. With
// FFirstSet {0, 3, 3} and 5 sets, row 0 has sets 0..2, row 1 has none, and row 2 has sets 3 and 4.
std::span<const TSnapshotSet> TSnapshotTable::Sets(int row) const {
    const size_t first = FFirstSet[size_t(row)];
    const size_t end =
        size_t(row) + 1 < FFirstSet.size() ? FFirstSet[size_t(row) + 1] : FSets.size();
    return std::span<const TSnapshotSet>(FSets.data() + first, end - first);
}

// --- reading the reply's stream -------------------------------------------------

// Finds, under Result > Tournament, the first group of each name of the
// schema, and in each of its elements the first item of each field and the
// first "Sets" group, by the rules the loader used on the parsed reply:
// groups by TKestroXml::GetGroup, items and "Sets" by element name and "ID"
// attribute compared in any case (Unicode case folding, names of equal
// length), at most TScore::MaxSets sets, each set's first T1, T2 and TB.
class TSnapshotScan : public TRZMCReplyScan {
public:
    TSnapshotScan(TSnapshotRecords& records, QChar decimalSeparator)
        : R(records), FDecimalSeparator(decimalSeparator) {}

    TXmlRole Classify(qint32 context, const TXMLNode& tag) override;
    bool Start(const TXmlRole& role) override;
    void End(const TXmlRole& role, const TXmlText& text) override;

private:
    enum TKind : qint32 {
        kTournament = FirstFree,
        kGroup,
        kEntity,
        kField,
        kSets,
        kSet,
        kSetItem,
        kDateStamp
    };
    enum TContext : qint32 {
        kInTournament = FirstFree,
        kInSets,
        kInSet,
        kInDateItem,
        // A group's index is added to these bases, so one context value gives both the level and
        // the group; the assert keeps group contexts below the entity ones.
        kInGroup = 32,  // + group
        kInEntity = 64, // + group
    };
    static constexpr int kGroups = int(TSnapshotGroup::Count);
    static_assert(kInGroup + kGroups <= kInEntity);

    // TSnapshotItems' choice among an element's children: the index of the
    // wanted ITEM, -2 for the "Sets" group, -1 for anything else.
    static int ItemOf(const TXMLNode& tag, std::span<const QStringView> names);
    static int ItemOf(const TXMLNode& tag, std::span<const TSnapshotField> fields);

    TSnapshotRecords& R;
    const QChar FDecimalSeparator;
    bool FTournamentSeen = false;
    std::array<bool, size_t(TSnapshotGroup::Count)> FGroupSeen{};
    // The element being read: its table, the items taken, the date item
    // whose first child gives the date.
    TSnapshotTable* FTable = nullptr;
    // There is one bit per field index, so a row's second item of the same name is skipped.
    quint64 FTaken = 0;
    bool FSetsSeen = false;
    int FSetCount = 0;
    unsigned FSetItemsTaken = 0;
    int FField = -1;
    bool FDateTaken = false;
};

int TSnapshotScan::ItemOf(const TXMLNode& tag, std::span<const QStringView> names) {
    const TXMLAttribute* id = tag.FindAttribute(u"ID");
    if (!id)
        return -1;
    const QStringView name = id->Value();
    if (tag.Name().compare(u"ITEM", Qt::CaseInsensitive) == 0) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].size() == name.size() && names[i].compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    if (tag.Name().compare(u"GROUP", Qt::CaseInsensitive) == 0 &&
        name.compare(u"Sets", Qt::CaseInsensitive) == 0)
        return -2;
    return -1;
}

int TSnapshotScan::ItemOf(const TXMLNode& tag, std::span<const TSnapshotField> fields) {
    QStringView names[64];
    for (size_t i = 0; i < fields.size(); ++i)
        names[i] = fields[i].Name;
    return ItemOf(tag, std::span<const QStringView>(names, fields.size()));
}

// Contexts chain downward. The Tournament group under the result gives kInTournament, and a named
// group gives kInGroup plus its index. Every child of a group is one entity, whatever its name,
// and an entity's items and "Sets" group follow the schema. A role's second value is the context
// its children are classified in: Date and Any items pass kInDateItem so their children become
// stamps, and other items pass 0.
TXmlRole TSnapshotScan::Classify(qint32 context, const TXMLNode& tag) {
    const auto isGroup = [&tag](QStringView id) {
        if (!SameText(tag.Name(), u"GROUP"))
            return false;
        const TXMLAttribute* a = tag.FindAttribute(u"ID");
        return a && SameText(a->Value(), id);
    };
    if (context == ResultContext)
        return isGroup(u"Tournament") ? TXmlRole{kTournament, kInTournament, 0, 0} : TXmlRole{};
    if (context == kInTournament) {
        for (int g = 0; g < kGroups; ++g)
            if (isGroup(SnapshotGroupInfo(TSnapshotGroup(g)).Name))
                return {kGroup, kInGroup + g, g, 0};
        return {};
    }
    if (context >= kInGroup && context < kInGroup + kGroups)
        return {kEntity, kInEntity + (context - kInGroup), context - kInGroup, 0};
    if (context >= kInEntity && context < kInEntity + kGroups) {
        const TSnapshotGroupInfo& info = SnapshotGroupInfo(TSnapshotGroup(context - kInEntity));
        const int item = ItemOf(tag, info.Fields);
        if (item >= 0) {
            const TSnapshotFieldKind kind = info.Fields[size_t(item)].Kind;
            const bool dated = kind == TSnapshotFieldKind::Date || kind == TSnapshotFieldKind::Any;
            return {kField, dated ? kInDateItem : 0, item, 0};
        }
        // A "Sets" group under an entity whose schema reads none gets no role.
        if (item == -2 && info.HasSets)
            return {kSets, kInSets, 0, 0};
        return {};
    }
    switch (context) {
    case kInSets:
        return {kSet, kInSet, 0, 0};
    case kInSet: {
        static constexpr QStringView kNames[] = {u"T1", u"T2", u"TB"};
        const int item = ItemOf(tag, kNames);
        return item >= 0 ? TXmlRole{kSetItem, 0, item, 0} : TXmlRole{};
    }
    case kInDateItem:
        return {kDateStamp, 0, 0, TXMLNode::StampAsDateTime(tag, true)};
    default:
        return TRZMCReplyScan::Classify(context, tag);
    }
}

bool TSnapshotScan::Start(const TXmlRole& role) {
    switch (role.Kind) {
    case kTournament:
        // A second Tournament group, or a second group of the same name below, is refused, so only
        // the first is read.
        if (FTournamentSeen)
            return false;
        FTournamentSeen = true;
        R.FHasTournament = true;
        return true;
    case kGroup:
        if (FGroupSeen[size_t(role.Index)])
            return false;
        FGroupSeen[size_t(role.Index)] = true;
        // FPresent lets Table return the group even when it has no elements.
        R.FPresent[size_t(role.Index)] = true;
        return true;
    case kEntity:
        FTable = &R.FTables[size_t(role.Index)];
        // Each entity opens a row and resets the per-element state, so the items and sets below it
        // land in this new last row.
        FTable->AddRow();
        FTaken = 0;
        FSetsSeen = false;
        FSetCount = 0;
        return true;
    case kField: {
        const quint64 bit = quint64(1) << role.Index;
        if (FTaken & bit)
            return false;
        FTaken |= bit;
        FField = role.Index;
        FDateTaken = false;
        return true;
    }
    case kDateStamp: {
        // Only the item's first child gives the date.
        if (FDateTaken)
            return false;
        FDateTaken = true;
        // Init gave every Date and Any field a real slot, so the slot isn't -1 here. The stamp
        // goes into the last row, and returning false takes nothing below it.
        const qint16 slot = FTable->FRealSlot[size_t(FField)];
        FTable->FRealData[size_t(FTable->FCount - 1) * size_t(FTable->FReals) + size_t(slot)] =
            role.Value;
        return false;
    }
    case kSets:
        if (FSetsSeen)
            return false;
        FSetsSeen = true;
        return true;
    case kSet:
        // The counter grows on every set, so every set after the first TScore::MaxSets is refused,
        // not just one.
        if (++FSetCount > TScore::MaxSets)
            return false;
        // A new set starts with T1 and T2 at 0 and TB at -1, and keeps those values where an item
        // is missing.
        FTable->FSets.push_back(TSnapshotSet());
        FSetItemsTaken = 0;
        return true;
    case kSetItem: {
        const unsigned bit = 1u << role.Index;
        if (FSetItemsTaken & bit)
            return false;
        FSetItemsTaken |= bit;
        return true;
    }
    default:
        return TRZMCReplyScan::Start(role);
    }
}

void TSnapshotScan::End(const TXmlRole& role, const TXmlText& text) {
    // Items are stored when they end, into the row their entity opened; an Any field keeps its
    // decoded text here and takes its real value from its first child stamp.
    if (role.Kind == kField) {
        TSnapshotTable& t = *FTable;
        const size_t row = size_t(t.FCount - 1);
        const size_t i = size_t(role.Index);
        switch (SnapshotGroupInfo(t.FGroup).Fields[i].Kind) {
        case TSnapshotFieldKind::Int:
            t.FIntData[row * size_t(t.FInts) + size_t(t.FIntSlot[i])] = text.AsInteger(0);
            break;
        case TSnapshotFieldKind::Bool:
            t.FIntData[row * size_t(t.FInts) + size_t(t.FIntSlot[i])] = text.AsBoolean() ? 1 : 0;
            break;
        case TSnapshotFieldKind::Str:
        case TSnapshotFieldKind::Any:
            t.FStrData[row * size_t(t.FStrs) + size_t(t.FStrSlot[i])] = text.Decoded();
            break;
        case TSnapshotFieldKind::Float:
            t.FRealData[row * size_t(t.FReals) + size_t(t.FRealSlot[i])] =
                text.AsFloat(FDecimalSeparator);
            break;
        case TSnapshotFieldKind::Date:
            break; // from the item's first child
        }
        return;
    }
    if (role.Kind == kSetItem) {
        TSnapshotSet& set = FTable->FSets.back();
        switch (role.Index) {
        case SetItem::T1:
            set.T1 = text.AsInteger(0);
            break;
        case SetItem::T2:
            set.T2 = text.AsInteger(0);
            break;
        default:
            // The -1 matches TSnapshotSet's default for TB, as 0 does for the sides.
            set.TB = text.AsInteger(-1);
            break;
        }
        return;
    }
    // Apart from fields and set items, this scan's own kinds need no end work; only the base
    // class's kinds, below FirstFree, are passed on.
    if (role.Kind < FirstFree)
        TRZMCReplyScan::End(role, text);
}

// --- the records ------------------------------------------------------------------

TRZMCReplyHead TSnapshotRecords::Read(QByteArrayView xml, QChar decimalSeparator) {
    *this = TSnapshotRecords();
    // The reset before Init matters: Init counts slots up from the table's counters, and a reused
    // records object would otherwise keep its old rows and widths.
    for (int g = 0; g < int(TSnapshotGroup::Count); ++g)
        FTables[size_t(g)].Init(TSnapshotGroup(g));
    TSnapshotScan scan(*this, decimalSeparator);
    TXmlStreamReader::Read(xml, scan);
    FHasResult = scan.HasResult();
    return scan.Head();
}

TSnapshotRecords TSnapshotRecords::FromReply(const TRZMCXml& reply) {
    TSnapshotRecords records;
    // The parsed reply is written back to bytes and scanned again, so both paths fill the records
    // the same way, using the reply's own decimal separator for floats.
    records.Read(reply.SaveToBytes(), reply.LocalFormatSettings().DecimalSeparator);
    return records;
}
