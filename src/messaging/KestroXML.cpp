/*
 * Implements the GROUP/ITEM message vocabulary on a TSimpleXML document. Adders append an element
 * under a given node, with an ID attribute and, for items, a TYPE attribute, and fill in the text
 * or a child element. Readers look up the first direct child by ID and convert its text, passing
 * null along when nothing matches. Every load goes through the private Load template, so the
 * document is cleared first and the virtual AfterLoad hook runs afterwards whether the reader
 * returns or throws. Floats are written with the decimal separator of the locale chosen at
 * construction and read back with the same settings.
 */
#include "messaging/KestroXML.h"

#include "core/StrUtils.h"

#include <QIODevice>

#include <type_traits>

namespace {
const QString kGroup = QStringLiteral("GROUP");
const QString kItem = QStringLiteral("ITEM");
const QString kId = QStringLiteral("ID");
const QString kType = QStringLiteral("TYPE");

// Base64 in lines of 76 characters separated by CR LF.
QString Base64Lines(const QByteArray& bytes) {
    const QByteArray b64 = bytes.toBase64();
    QString out;
    // Each 76-character line after the first adds two separator characters, which is 2/76 = 1/38
    // of the Base64 length. For example, 152 characters make two lines and one CR LF, and 152 + 4
    // + 2 = 158 reserved covers the 154 needed.
    out.reserve(b64.size() + b64.size() / 38 + 2);
    // The CR LF is written only between lines. For example, 200 Base64 characters become chunks at
    // 0, 76 and 152, and the last chunk holds 48 characters with nothing after it.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += QLatin1StringView("\r\n");
        // Base64 output is plain ASCII, so viewing the bytes as Latin-1 converts them exactly.
        out += QLatin1StringView(b64.constData() + i, std::min<qsizetype>(76, b64.size() - i));
    }
    return out;
}
} // namespace

TKestroXml::TKestroXml(int lcid)
    : FXmlRoot(nullptr), FFormatSettings(TFormatSettings::ForLocale(lcid)) {
    // FXmlRoot is declared before FXmlDoc, so it is initialised first. It can only be pointed at
    // the document node here in the body, once FXmlDoc exists.
    FXmlRoot = FXmlDoc.Document();
}

TKestroXml::~TKestroXml() = default;

void TKestroXml::Clear() {
    FXmlDoc.Clear();
}

bool TKestroXml::IsEmpty() const {
    // The document counts as empty when its document node has no child nodes at all, including any
    // processing instruction.
    return FXmlDoc.Document()->Nodes().Count() == 0;
}

QString TKestroXml::AsUnicodeString() const {
    return FXmlDoc.AsString();
}

// The return type is deduced. It is void when `read` returns nothing, and otherwise whatever
// `read` returns (bool for LoadFromFile).
template <class F> auto TKestroXml::Load(F&& read) {
    Clear();
    try {
        if constexpr (std::is_void_v<decltype(read())>) {
            read();
            AfterLoad();
        } else {
            auto result = read();
            AfterLoad();
            return result;
        }
    } catch (...) {
        // The references must not point into the elements Clear() removed.
        AfterLoad();
        throw;
    }
}

void TKestroXml::LoadFromString(QStringView xml) {
    Load([&] { FXmlDoc.LoadFromString(xml); });
}

void TKestroXml::LoadFromStream(QIODevice& stream) {
    Load([&] {
        // The stream's current position is ignored, so the whole stream is read from position 0.
        stream.seek(0);
        FXmlDoc.LoadFromStream(stream);
    });
}

void TKestroXml::LoadFromBytes(QByteArrayView bytes) {
    Load([&] { FXmlDoc.LoadFromBytes(bytes); });
}

bool TKestroXml::LoadFromFile(const QString& fileName) {
    return Load([&] { return FXmlDoc.LoadFromFile(fileName); });
}

void TKestroXml::SaveToStream(QIODevice& stream) const {
    stream.seek(0);
    FXmlDoc.SaveToStream(stream);
}

QByteArray TKestroXml::SaveToBytes() const {
    return FXmlDoc.SaveToBytes();
}

bool TKestroXml::SaveToFile(const QString& fileName) const {
    return FXmlDoc.SaveToFile(fileName, false);
}

// --- adders -----------------------------------------------------------------

TXMLNode* TKestroXml::AddGroup(TXMLNode* node, const QString& id) {
    TXMLNode* g = node->Nodes().Add(kGroup);
    g->Attributes().AddAttribute(kId, id);
    return g;
}

TXMLNode* TKestroXml::AddItem(TXMLNode* node, const QString& id, const QString& type) {
    TXMLNode* i = node->Nodes().Add(kItem);
    i->Attributes().AddAttribute(kId, id);
    i->Attributes().AddAttribute(kType, type);
    return i;
}

TXMLNode* TKestroXml::AddStringItem(TXMLNode* node, const QString& id, const QString& value,
                                    bool ignoreEmpty) {
    // With the default ignoreEmpty, an empty value writes no element and the caller gets nullptr.
    if (ignoreEmpty && value.isEmpty())
        return nullptr;
    static const QString type = QStringLiteral("String");
    TXMLNode* i = AddItem(node, id, type);
    i->SetText(value);
    return i;
}

TXMLNode* TKestroXml::AddIntegerItem(TXMLNode* node, const QString& id, int value) {
    static const QString type = QStringLiteral("Integer");
    TXMLNode* i = AddItem(node, id, type);
    i->SetEncodedText(QString::number(value));
    return i;
}

TXMLNode* TKestroXml::AddIntegerItem(TXMLNode* node, const QString& id, int value,
                                     int notIfValue) {
    // Writes nothing when the value equals the given default. For example, AddIntegerItem(n, id,
    // 0, 0) returns nullptr and adds nothing.
    return value == notIfValue ? nullptr : AddIntegerItem(node, id, value);
}

TXMLNode* TKestroXml::AddBooleanItem(TXMLNode* node, const QString& id, bool value) {
    static const QString type = QStringLiteral("Bool");
    static const QString yes = QStringLiteral("true");
    static const QString no = QStringLiteral("false");
    TXMLNode* i = AddItem(node, id, type);
    i->SetEncodedText(value ? yes : no);
    return i;
}

TXMLNode* TKestroXml::AddBooleanItem(TXMLNode* node, const QString& id, bool value,
                                     bool notIfValue) {
    return value == notIfValue ? nullptr : AddBooleanItem(node, id, value);
}

TXMLNode* TKestroXml::AddFloatItem(TXMLNode* node, const QString& id, double value) {
    TXMLNode* i = AddItem(node, id, QStringLiteral("Float"));
    i->SetEncodedText(NumberText::FromFloat(value, FFormatSettings.DecimalSeparator));
    return i;
}

TXMLNode* TKestroXml::AddFloatItem(TXMLNode* node, const QString& id, double value,
                                   double notIfValue) {
    // The check is an exact comparison. A NaN never compares equal, so a NaN value is always
    // written.
    return value == notIfValue ? nullptr : AddFloatItem(node, id, value);
}

TXMLNode* TKestroXml::AddDateTimeItem(TXMLNode* node, const QString& id, TDateTime value) {
    // A zero TDateTime is treated as "no date": nothing is written. AddTimeItem has no such check,
    // so a zero time is still written as 00:00:00.000.
    if (value == 0)
        return nullptr;
    static const QString type = QStringLiteral("DateTime");
    static const QString child = QStringLiteral("DATETIME");
    const TDateTimeParts p = DateTimeUtils::Decode(value);
    TXMLNode* i = AddItem(node, id, type);
    TXMLNode* d = i->Nodes().Add(child);
    auto& a = d->Attributes();
    // "MM" holds the month and "M" the minute. The readers must keep the two names apart.
    a.AddAttribute(QStringLiteral("Y"), p.Year);
    a.AddAttribute(QStringLiteral("MM"), p.Month);
    a.AddAttribute(QStringLiteral("D"), p.Day);
    a.AddAttribute(QStringLiteral("H"), p.Hour);
    a.AddAttribute(QStringLiteral("M"), p.Minute);
    a.AddAttribute(QStringLiteral("S"), p.Second);
    a.AddAttribute(QStringLiteral("MS"), p.MilliSecond);
    return i;
}

TXMLNode* TKestroXml::AddTimeItem(TXMLNode* node, const QString& id, TDateTime value) {
    const TDateTimeParts p = DateTimeUtils::Decode(value);
    TXMLNode* i = AddItem(node, id, QStringLiteral("Time"));
    TXMLNode* t = i->Nodes().Add(QStringLiteral("TIME"));
    auto& a = t->Attributes();
    a.AddAttribute(QStringLiteral("H"), p.Hour);
    a.AddAttribute(QStringLiteral("M"), p.Minute);
    a.AddAttribute(QStringLiteral("S"), p.Second);
    a.AddAttribute(QStringLiteral("MS"), p.MilliSecond);
    return i;
}

TXMLNode* TKestroXml::AddBinaryItem(TXMLNode* node, const QString& id, QIODevice& value) {
    TXMLNode* i = AddItem(node, id, QStringLiteral("Base64Binary"));
    // Reads from the device's current position to its end, so the caller chooses where the binary
    // data starts.
    i->SetEncodedText(Base64Lines(value.readAll()));
    return i;
}

TXMLNode* TKestroXml::AddBinaryItem(TXMLNode* node, const QString& id, const QString& value,
                                    bool ignoreEmpty) {
    if (ignoreEmpty && value.isEmpty())
        return nullptr;
    TXMLNode* i = AddItem(node, id, QStringLiteral("Base64UTF8"));
    // The string is stored as UTF-8 bytes in Base64. GetItemAsBinaryItemString reverses both
    // steps.
    i->SetEncodedText(Base64Lines(value.toUtf8()));
    return i;
}

// --- readers ----------------------------------------------------------------

TXMLNode* TKestroXml::GetItem(const TXMLNode* node, QStringView id) const {
    // A null parent gives null, so lookups can be chained safely, e.g. GetItem(GetGroup(root,
    // id1), id2).
    return node ? node->FindChild(kItem, kId, id) : nullptr;
}

bool TKestroXml::NodeExists(const TXMLNode* node, QStringView id) const {
    return GetItem(node, id) != nullptr;
}

TXMLNode* TKestroXml::GetGroup(const TXMLNode* node, QStringView id) const {
    return node ? node->FindChild(kGroup, kId, id) : nullptr;
}

QString TKestroXml::GetItemAsString(const TXMLNode* node, QStringView id) const {
    const TXMLNode* i = GetItem(node, id);
    return i ? i->Text() : QString();
}

QString TKestroXml::GetItemAsBinaryItemString(const TXMLNode* node, QStringView id) const {
    const QString text = GetItemAsString(node, id);
    // A missing item and an empty one both give an empty string without decoding.
    if (text.isEmpty())
        return QString();
    // QByteArray::fromBase64 in its default mode skips characters outside the alphabet, so the CR
    // LF line breaks written by Base64Lines decode cleanly.
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

int TKestroXml::GetItemAsInteger(const TXMLNode* node, QStringView id, int defaultValue) const {
    return TXMLNode::TextAsInteger(GetItem(node, id), defaultValue);
}

bool TKestroXml::GetItemAsBoolean(const TXMLNode* node, QStringView id, bool defaultValue) const {
    return TXMLNode::TextAsBoolean(GetItem(node, id), defaultValue);
}

double TKestroXml::GetItemAsFloat(const TXMLNode* node, QStringView id) const {
    return TXMLNode::TextAsFloat(GetItem(node, id), FFormatSettings);
}

TDateTime TKestroXml::GetItemAsDateTime(const TXMLNode* node, QStringView id) const {
    return TXMLNode::SubNodeAsDateTime(GetItem(node, id), true);
}

TDateTime TKestroXml::GetItemAsTime(const TXMLNode* node, QStringView id) const {
    return TXMLNode::SubNodeAsTime(GetItem(node, id));
}
