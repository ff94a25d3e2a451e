/*
 * Builds and reads an in-memory XML element tree, and escapes and decodes the element text it
 * stores. TXMLArray gives raw, placement-constructed storage to TXMLAttributes and TXMLNodes, and
 * TXMLNodes constructs each child TXMLNode in its arena. TXMLNodes::Clear runs each child's
 * destructor, which clears that child's own list, so freeing the tree cascades down every level.
 * Text is stored escaped: SetText passes it through EscapeText and Text through DecodeText. Path
 * lookups walk FindChild one step at a time, and the NodeAs readers first locate an element that
 * way, then convert its decoded text or read date and time parts from attributes.
 */
#include "messaging/SimpleXML.h"

#include "core/Clock.h"
#include "core/StrUtils.h"
#include "messaging/SimpleXMLArena.h"

#include <QStringBuilder>

#include <cstdlib>
#include <new>

QString TXMLAttribute::AsString() const {
    return FName % QLatin1StringView("=\"") % FValue % QLatin1Char('"');
}

// An attribute holding "0" and one holding text that is not a number both give 0, so callers
// cannot tell them apart.
int TXMLAttribute::ValueAsInteger() const {
    int v = 0;
    return NumberText::TryToInt(FValue, v) ? v : 0;
}

bool TXMLAttribute::ValueAsBoolean() const {
    return SameText(QLatin1StringView("true"), FValue);
}

// --- storage ----------------------------------------------------------------

template <class T> void TXMLArray<T>::Reserve(TXMLArena* arena, quint32 extra) {
    // Nothing moves while the requested total fits: with count 3 and capacity 4, extra 1 returns
    // here and extra 2 grows.
    if (FCount + extra <= FCapacity)
        return;
    // The first growth sizes the block to exactly the request. Later growth doubles unless the
    // request is larger: count 4, capacity 4 and extra 1 give max(5, 8) = 8, while count 0,
    // capacity 0 and extra 5 give 5.
    const quint32 capacity = FCapacity == 0 ? FCount + extra : std::max(FCount + extra, FCapacity * 2);
    T* data = static_cast<T*>(XmlAllocate(arena, sizeof(T) * capacity));
    // The new block is raw memory, so each element is move-constructed into it and destroyed in
    // the old block before that block goes back to the arena.
    for (quint32 i = 0; i < FCount; ++i) {
        new (data + i) T(std::move(FData[i]));
        FData[i].~T();
    }
    if (FData)
        XmlDeallocate(arena, FData);
    FData = data;
    FCapacity = capacity;
}

template <class T> T& TXMLArray<T>::Append(TXMLArena* arena, T&& value) {
    Reserve(arena, 1);
    // The slot at FCount is reserved but unconstructed, so placement new is used; the count rises
    // only after construction. The returned reference lasts until the next growth moves the
    // elements.
    T* slot = new (FData + FCount) T(std::move(value));
    ++FCount;
    return *slot;
}

template <class T> T& TXMLArray<T>::Insert(TXMLArena* arena, quint32 index, T&& value) {
    Reserve(arena, 1);
    // With FCount 0 every index takes this path, so FCount - 1 below never wraps; an index past
    // the end appends rather than leaving a gap.
    if (index >= FCount)
        return Append(arena, std::move(value));
    // Only the slot past the end is raw, so the last element is move-constructed into it and the
    // rest shift by move-assignment into live slots. For count 3 and index 0: slot 3 takes 2, then
    // 2 takes 1, 1 takes 0, and 0 receives value.
    new (FData + FCount) T(std::move(FData[FCount - 1]));
    for (quint32 i = FCount - 1; i > index; --i)
        FData[i] = std::move(FData[i - 1]);
    FData[index] = std::move(value);
    ++FCount;
    return FData[index];
}

// Leaves the array empty with no storage, ready to be filled again.
template <class T> void TXMLArray<T>::Release(TXMLArena* arena) {
    for (quint32 i = 0; i < FCount; ++i)
        FData[i].~T();
    if (FData)
        XmlDeallocate(arena, FData);
    FData = nullptr;
    FCount = FCapacity = 0;
}

// The member templates are defined only here, so only these two element types can be used outside
// this file.
template class TXMLArray<TXMLAttribute>;
template class TXMLArray<TXMLNode*>;

// --- attributes -------------------------------------------------------------

TXMLAttributes::~TXMLAttributes() {
    FItems.Release(FArena);
}

TXMLAttribute* TXMLAttributes::Add() {
    return &FItems.Append(FArena, TXMLAttribute());
}

TXMLAttribute* TXMLAttributes::AddAttribute(const QString& name, const QString& value) {
    return &FItems.Append(FArena, TXMLAttribute(name, value));
}

TXMLAttribute* TXMLAttributes::AddAttribute(const QString& name, int value) {
    return &FItems.Append(FArena, TXMLAttribute(name, QString::number(value)));
}

TXMLAttribute* TXMLAttributes::AddAttribute(const QString& name, bool value) {
    return &FItems.Append(FArena, TXMLAttribute(name, value ? QStringLiteral("true")
                                                            : QStringLiteral("false")));
}

// A linear scan in insertion order, so a later attribute with the same name in any case is never
// returned.
const TXMLAttribute* TXMLAttributes::Find(QStringView name) const {
    for (const TXMLAttribute& a : FItems)
        if (SameText(a.Name(), name))
            return &a;
    return nullptr;
}

// Every attribute's text contains at least `=""`, so s is non-empty after the first item and the
// space falls only between items; no attributes give an empty string.
QString TXMLAttributes::AsString() const {
    QString s;
    for (const TXMLAttribute& a : FItems) {
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += a.AsString();
    }
    return s;
}

// --- child lists ------------------------------------------------------------

TXMLNodes::~TXMLNodes() {
    Clear();
}

// The child takes this list's owner as parent and the same arena, so a whole subtree draws from
// one arena.
TXMLNode* TXMLNodes::NewChild() {
    return new (XmlAllocate(FArena, sizeof(TXMLNode))) TXMLNode(FNode, FArena);
}

TXMLNode* TXMLNodes::Add() {
    TXMLNode* n = NewChild();
    // Append takes T&&, so the pointer is passed through std::move; moving a pointer copies it,
    // and n stays valid to return.
    FItems.Append(FArena, std::move(n));
    return n;
}

TXMLNode* TXMLNodes::Add(const QString& name) {
    TXMLNode* n = Add();
    n->SetName(name);
    return n;
}

TXMLNode* TXMLNodes::Add(const QString& name, const QString& text) {
    TXMLNode* n = Add(name);
    n->SetText(text);
    return n;
}

TXMLNode* TXMLNodes::AddFirst() {
    TXMLNode* n = NewChild();
    // Inserting at index 0 shifts the existing children one place right.
    FItems.Insert(FArena, 0, std::move(n));
    return n;
}

TXMLNode* TXMLNodes::AddFirst(const QString& name) {
    TXMLNode* n = AddFirst();
    n->SetName(name);
    return n;
}

// Children were placement-constructed, so each destructor is called explicitly. It clears that
// child's own list first, releasing the subtree depth first before the pointer array goes.
void TXMLNodes::Clear() {
    for (TXMLNode* child : FItems) {
        child->~TXMLNode();
        XmlDeallocate(FArena, child);
    }
    FItems.Release(FArena);
}

// --- elements ---------------------------------------------------------------

TXMLNode::~TXMLNode() = default;

// Counts the element plus its ancestors: a node with no parent is 1, its child 2, its grandchild
// 3.
int TXMLNode::Level() const {
    int level = 1;
    for (const TXMLNode* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

QString TXMLNode::Text() const {
    return SimpleXml::DecodeText(FText);
}

void TXMLNode::SetText(const QString& value) {
    FText = SimpleXml::EscapeText(value);
}

QString TXMLNode::AttributeAsString(QStringView name) const {
    const TXMLAttribute* a = FindAttribute(name);
    return a ? a->Value() : QString();
}

int TXMLNode::AttributeAsInteger(QStringView name) const {
    const TXMLAttribute* a = FindAttribute(name);
    return a ? a->ValueAsInteger() : 0;
}

bool TXMLNode::AttributeAsBoolean(QStringView name) const {
    const TXMLAttribute* a = FindAttribute(name);
    return a && a->ValueAsBoolean();
}

TXMLNode* TXMLNode::FindChild(QStringView name) const {
    for (TXMLNode* c : FNodes)
        if (SameText(c->FName, name))
            return c;
    return nullptr;
}

TXMLNode* TXMLNode::FindChild(QStringView name, QStringView key, QStringView value) const {
    // An empty value ignores key: FindChild("item", "id", "") returns the first item even when it
    // has no id attribute.
    if (value.isEmpty())
        return FindChild(name);
    for (TXMLNode* c : FNodes) {
        if (!SameText(c->FName, name))
            continue;
        const TXMLAttribute* a = c->FAttributes.Find(key);
        if (a && SameText(a->Value(), value))
            return c;
    }
    return nullptr;
}

// Each step searches direct children only: for "A\B", A is found under this node, then B under A.
// A trailing backslash leaves an empty step, which matches only a child with an empty name.
TXMLNode* TXMLNode::FindNode(QStringView path) const {
    const TXMLNode* node = this;
    for (;;) {
        const qsizetype cut = path.indexOf(u'\\');
        const QStringView step = cut < 0 ? path : path.first(cut);
        TXMLNode* match = node->FindChild(step);
        if (!match || cut < 0)
            return match;
        path = path.sliced(cut + 1);
        node = match;
    }
}

TXMLNode* TXMLNode::FindNode(QStringView path, QStringView key, QStringView value) const {
    // The path goes to SelectSingleNode, which splits steps at '/', and the predicate applies to
    // the last step only. An empty value gives [@key=""], whose stripped value is empty, so the
    // first child of that name is taken.
    const QString xpath = path % QLatin1StringView("[@") % key % QLatin1StringView("=\"") % value %
                          QLatin1StringView("\"]");
    return SelectSingleNode(xpath);
}

TXMLNode* TXMLNode::SelectSingleNode(QStringView xpath) const {
    const TXMLNode* node = this;
    for (;;) {
        const qsizetype cut = xpath.indexOf(u'/');
        QStringView step = cut < 0 ? xpath : xpath.first(cut);
        QStringView name = step, attr, wanted;
        const qsizetype open = step.indexOf(u'[');
        const qsizetype close = step.indexOf(u']');
        // For item[@id="7"], open is 4 and close 12, so name is "item" and pred is @id="7", giving
        // attr "id" and wanted "7" once the quotes are stripped. Brackets without '@' before '='
        // only shorten the name, and the first child of that name is taken.
        if (open >= 0 && close >= 0) {
            name = step.first(open);
            const QStringView pred = close > open ? step.sliced(open + 1, close - open - 1)
                                                  : QStringView();
            const qsizetype at = pred.indexOf(u'@');
            const qsizetype eq = pred.indexOf(u'=');
            if (at >= 0 && eq > at) {
                attr = pred.sliced(at + 1, eq - at - 1);
                wanted = pred.sliced(eq + 1);
                if (wanted.size() > 1 && wanted.startsWith(u'"') && wanted.endsWith(u'"'))
                    wanted = wanted.sliced(1, wanted.size() - 2);
            }
        }
        TXMLNode* match = node->FindChild(name, attr, wanted);
        if (!match || cut < 0)
            return match;
        xpath = xpath.sliced(cut + 1);
        // A trailing slash ends the walk with the match so far, so "a/" finds the same node as
        // "a".
        if (xpath.isEmpty())
            return match;
        node = match;
    }
}

void TXMLNode::FindNodeName(QStringView name, TXMLNodeList& list) const {
    // Depth first, parents before children, without recursion.
    std::vector<std::pair<const TXMLNode*, int>> stack{{this, 0}};
    while (!stack.empty()) {
        // node and next refer into the vector's last entry. They are used only before
        // emplace_back, which may reallocate and leave them dangling.
        auto& [node, next] = stack.back();
        if (next >= node->FNodes.Count()) {
            stack.pop_back();
            continue;
        }
        // Advancing next in the frame lets the walk resume at the following sibling once the
        // child's frame is popped. This node itself is never tested, only its descendants.
        TXMLNode* child = node->FNodes.Items(next++);
        if (SameText(child->FName, name))
            list.Add(child);
        stack.emplace_back(child, 0);
    }
}

// --- typed readers ----------------------------------------------------------

int TXMLNode::TextAsInteger(const TXMLNode* node, int defaultValue) {
    int v = 0;
    // The text is decoded before parsing. A missing node and unparsable text both give
    // defaultValue.
    return node && NumberText::TryToInt(node->Text(), v) ? v : defaultValue;
}

bool TXMLNode::TextAsBoolean(const TXMLNode* node, bool defaultValue) {
    // Only a missing node gives defaultValue; a present node whose text is anything but "true"
    // gives false, even with defaultValue true.
    return node ? SameText(QLatin1StringView("true"), node->Text()) : defaultValue;
}

double TXMLNode::TextAsFloat(const TXMLNode* node, const TFormatSettings& fs) {
    double v = 0;
    // Unlike the integer and boolean readers, a missing node or failed parse always gives 0.0;
    // only the decimal separator comes from fs.
    return node && NumberText::TryToFloat(node->Text(), v, fs.DecimalSeparator) ? v : 0.0;
}

std::int64_t TXMLNode::TextAsCurrency(const TXMLNode* node, const TFormatSettings& fs) {
    std::int64_t v = 0;
    return node && NumberText::TryToCurrency(node->Text(), v, fs.DecimalSeparator) ? v : 0;
}

namespace {

// The seven date-time attributes, each taken as an unsigned 16-bit number.
struct TStamp {
    int Y, MM, D, H, M, S, MS;
};

// Each part is the first attribute of its name in any ASCII case, read by
// ValueAsInteger: AttributeAsInteger of each name, in one pass over the
// attributes (a snapshot holds tens of thousands of these).
TStamp ReadStamp(const TXMLNode* n) {
    static constexpr QLatin1StringView kNames[] = {
        QLatin1StringView("Y"), QLatin1StringView("MM"), QLatin1StringView("D"),
        QLatin1StringView("H"), QLatin1StringView("M"),  QLatin1StringView("S"),
        QLatin1StringView("MS")};
    // Parts with no attribute stay 0. Bit i of found marks that name i has been taken, so only the
    // first attribute of each name counts, and 0x7F (all seven bits) ends the scan early.
    int parts[7] = {0, 0, 0, 0, 0, 0, 0};
    unsigned found = 0;
    for (const TXMLAttribute& a : n->Attributes()) {
        for (int i = 0; i < 7; ++i) {
            // Names compare whole in any case, so "M" (minute) and "MM" (month) never collide,
            // while "ms" fills MS.
            if (!(found & (1u << i)) && SameText(kNames[i], a.Name())) {
                found |= 1u << i;
                // The cast wraps modulo 65536: -1 becomes 65535 and 70000 becomes 4464.
                parts[i] = int(quint16(a.ValueAsInteger()));
                break;
            }
        }
        if (found == 0x7F)
            break;
    }
    return {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
}

TDateTime Combine(const TStamp& s, bool timeOnlyWhenNoDate, TDateTime dateWhenNone) {
    TDateTime time = 0;
    // An invalid time makes the whole result 0, even when the date parts are valid.
    if (!DateTimeUtils::TryEncodeTime(s.H, s.M, s.S, s.MS, time))
        return 0;
    TDateTime date = 0;
    // An all-zero date gives the time alone, 0, or the time on dateWhenNone, depending on the two
    // arguments.
    if (s.Y == 0 && s.MM == 0 && s.D == 0) {
        if (timeOnlyWhenNoDate)
            return time;
        if (dateWhenNone == 0)
            return 0;
        date = dateWhenNone;
    } else if (!DateTimeUtils::TryEncodeDate(s.Y, s.MM, s.D, date)) {
        return 0;
    }
    return DateTimeUtils::ComposeDateTime(date, time);
}

} // namespace

TDateTime TXMLNode::SubNodeAsDateTime(const TXMLNode* node, bool timeOnlyWhenNoDate) {
    // Only the first child is read; an element without children gives 0.
    if (!node || node->FNodes.Count() == 0)
        return 0;
    return StampAsDateTime(*node->FNodes.Items(0), timeOnlyWhenNoDate);
}

TDateTime TXMLNode::StampAsDateTime(const TXMLNode& stamp, bool timeOnlyWhenNoDate) {
    // dateWhenNone is 0 here, so without timeOnlyWhenNoDate an all-zero date gives 0.
    return Combine(ReadStamp(&stamp), timeOnlyWhenNoDate, 0);
}

TDateTime TXMLNode::SubNodeAsTime(const TXMLNode* node) {
    if (!node || node->FNodes.Count() == 0)
        return 0;
    // The date parts are ignored; the time is placed on today's date from TClock.
    const TStamp s = ReadStamp(node->FNodes.Items(0));
    TDateTime time = 0;
    if (!DateTimeUtils::TryEncodeTime(s.H, s.M, s.S, s.MS, time))
        return 0;
    return DateTimeUtils::ComposeDateTime(TClock::Today(), time);
}

QString TXMLNode::NodeAsString(QStringView path) const {
    const TXMLNode* n = FindNode(path);
    return n ? n->Text() : QString();
}

QString TXMLNode::NodeAsString(QStringView path, QStringView key, QStringView value) const {
    const TXMLNode* n = FindNode(path, key, value);
    return n ? n->Text() : QString();
}

int TXMLNode::NodeAsInteger(QStringView path) const {
    return TextAsInteger(FindNode(path), 0);
}

int TXMLNode::NodeAsInteger(QStringView path, QStringView key, QStringView value,
                            int defaultValue) const {
    return TextAsInteger(FindNode(path, key, value), defaultValue);
}

double TXMLNode::NodeAsFloat(QStringView path, const TFormatSettings& fs) const {
    return TextAsFloat(FindNode(path), fs);
}

double TXMLNode::NodeAsFloat(QStringView path, QStringView key, QStringView value,
                             const TFormatSettings& fs) const {
    return TextAsFloat(FindNode(path, key, value), fs);
}

std::int64_t TXMLNode::NodeAsCurrency(QStringView path, const TFormatSettings& fs) const {
    return TextAsCurrency(FindNode(path), fs);
}

std::int64_t TXMLNode::NodeAsCurrency(QStringView path, QStringView key, QStringView value,
                                      const TFormatSettings& fs) const {
    return TextAsCurrency(FindNode(path, key, value), fs);
}

bool TXMLNode::NodeAsBoolean(QStringView path) const {
    return TextAsBoolean(FindNode(path), false);
}

bool TXMLNode::NodeAsBoolean(QStringView path, QStringView key, QStringView value,
                             bool defaultValue) const {
    return TextAsBoolean(FindNode(path, key, value), defaultValue);
}

TDateTime TXMLNode::NodeAsDateTime(QStringView path) const {
    return SubNodeAsDateTime(FindNode(path), false);
}

// Unlike the path-only form, this passes true, so a stamp without a date yields the bare time of
// day.
TDateTime TXMLNode::NodeAsDateTime(QStringView path, QStringView key, QStringView value) const {
    return SubNodeAsDateTime(FindNode(path, key, value), true);
}

TDateTime TXMLNode::NodeAsDateTime_WithoutSubNode(QStringView path) const {
    const TXMLNode* n = FindNode(path);
    if (!n)
        return 0;
    // Reads the attributes of the found element itself, not of a child, and places a stamp without
    // a date on 2000-01-01.
    return Combine(ReadStamp(n), false, DateTimeUtils::EncodeDate(2000, 1, 1));
}

TDateTime TXMLNode::NodeAsTime(QStringView path, QStringView key, QStringView value) const {
    return SubNodeAsTime(FindNode(path, key, value));
}

// --- text escaping ----------------------------------------------------------

namespace {
// The XML 1.0 character ranges within one UTF-16 unit. Surrogates are outside them and are
// accepted by the callers only as a high-low pair.
bool InXmlRange(char16_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD);
}
} // namespace

QString SimpleXml::EscapeText(const QString& value) {
    const char16_t* p = Utf16(value);
    const qsizetype n = value.size();
    qsizetype i = 0;
    // Most texts need nothing: hand them back shared.
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'"' || c == u'&' || c == u'\'' || c == u'<' || c == u'>')
            break;
        if (!InXmlRange(c)) {
            // A high surrogate followed by a low one is a valid pair, so both units are skipped; a
            // lone surrogate stops the scan.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
                p[i + 1] <= 0xDFFF) {
                ++i;
                continue;
            }
            break;
        }
    }
    if (i == n)
        return value;

    QString out;
    out.reserve(n + 16);
    // The prefix before i needed no change and is copied as it stands.
    out.append(QStringView(p, i));
    for (; i < n; ++i) {
        const char16_t c = p[i];
        switch (c) {
        case u'"': out += QLatin1StringView("&quot;"); continue;
        case u'&': out += QLatin1StringView("&amp;"); continue;
        case u'\'': out += QLatin1StringView("&apos;"); continue;
        case u'<': out += QLatin1StringView("&lt;"); continue;
        case u'>': out += QLatin1StringView("&gt;"); continue;
        default: break;
        }
        if (InXmlRange(c)) {
            out += QChar(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
                   p[i + 1] <= 0xDFFF) {
            out += QChar(c);
            out += QChar(p[++i]);
        } else {
            // A character outside the ranges becomes a hex reference padded to four digits: U+0001
            // becomes "&#x0001;" and a lone U+D800 becomes "&#xD800;".
            out += QLatin1StringView("&#x");
            out += QString::number(c, 16).toUpper().rightJustified(4, u'0');
            out += QLatin1Char(';');
        }
    }
    return out;
}

namespace {

// Reads "&#x41;" or "&#65;" at p (pointing at '&'); returns the length of the
// reference, 0 when it is not a valid one.
qsizetype NumericReference(const char16_t* p, qsizetype avail, char32_t& cp) {
    // "&#1;" is the shortest valid reference, hence the four-unit minimum. Only a lowercase 'x'
    // selects hex, so "&#X41;" is rejected.
    if (avail < 4 || p[1] != u'#')
        return 0;
    const bool hex = p[2] == u'x';
    qsizetype i = hex ? 3 : 2;
    char32_t v = 0;
    qsizetype digits = 0;
    // Up to nine digits are read; a ninth makes digits exceed 8 and rejects the reference, so any
    // accepted value fits in char32_t without wrapping.
    for (; i < avail && digits <= 8; ++i, ++digits) {
        const char16_t c = p[i];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        v = v * (hex ? 16 : 10) + char32_t(d);
    }
    // For "&#x41;" the loop stops at ';' at index 5 and 6 is returned; "&#65;" returns 5. No
    // digits, a missing ';', zero, or a value above 0x10FFFF return 0.
    if (digits == 0 || digits > 8 || i >= avail || p[i] != u';' || v == 0 || v > 0x10FFFF)
        return 0;
    cp = v;
    return i + 1;
}

} // namespace

QString SimpleXml::DecodeText(const QString& encoded) {
    // Text without '&' comes back as the same string.
    const qsizetype amp = encoded.indexOf(u'&');
    if (amp < 0)
        return encoded;
    const char16_t* p = Utf16(encoded);
    const qsizetype n = encoded.size();
    QString out;
    out.reserve(n);
    out.append(QStringView(p, amp));
    static const struct {
        QLatin1StringView Name;
        char16_t Ch;
    } named[] = {{QLatin1StringView("&amp;"), u'&'},  {QLatin1StringView("&lt;"), u'<'},
                 {QLatin1StringView("&gt;"), u'>'},   {QLatin1StringView("&apos;"), u'\''},
                 {QLatin1StringView("&quot;"), u'"'}};
    for (qsizetype i = amp; i < n;) {
        if (p[i] != u'&') {
            out += QChar(p[i++]);
            continue;
        }
        const QStringView rest(p + i, n - i);
        bool done = false;
        for (const auto& e : named) {
            // Named entities are matched case-sensitively and are tried before numeric references.
            if (rest.startsWith(e.Name)) {
                out += QChar(e.Ch);
                i += e.Name.size();
                done = true;
                break;
            }
        }
        if (done)
            continue;
        char32_t cp = 0;
        if (const qsizetype len = NumericReference(p + i, n - i, cp)) {
            // Code points above U+FFFF become a surrogate pair: 0x1F600 gives 0xD83D then 0xDE00.
            if (cp > 0xFFFF) {
                out += QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
                out += QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                out += QChar(char16_t(cp));
            }
            i += len;
            continue;
        }
        // An '&' that starts no known reference is kept literally, so "&foo;" and a bare '&'
        // survive decoding.
        out += QChar(p[i++]);
    }
    return out;
}

// --- the document -----------------------------------------------------------

TSimpleXML::TSimpleXML()
    : FEncoding(QStringLiteral("UTF-8")), FVersion(QStringLiteral("1.0")),
      FArena(std::make_unique<TXMLArena>()), FDocument(std::make_unique<TXMLNode>(nullptr)) {
    FDocument->SetName(QStringLiteral("Document"));
    // The container itself stays on the heap; everything below it goes to the arena.
    FDocument->FNodes.FArena = FArena.get();
}

// Members are destroyed in reverse declaration order, so FDocument and its subtree are destroyed
// before FArena frees the memory they occupy.
TSimpleXML::~TSimpleXML() = default;

void TSimpleXML::Clear() {
    // The children must be destroyed before the reset, since they live in the arena.
    FDocument->Nodes().Clear();
    // Nothing lives in the arena any more: give its memory back.
    FArena->Reset();
}

// The path is backslash-separated as in FindNode; the attribute name matches in any case.
const TXMLAttribute* TSimpleXML::FindAttribute(QStringView path, QStringView attribute) const {
    const TXMLNode* n = FindNode(path);
    return n ? n->FindAttribute(attribute) : nullptr;
}

QString TSimpleXML::FindAttributeAsString(QStringView path, QStringView attribute) const {
    const TXMLAttribute* a = FindAttribute(path, attribute);
    // A missing element or attribute gives a null QString, which isEmpty cannot tell apart from an
    // empty value.
    return a ? a->Value() : QString();
}
