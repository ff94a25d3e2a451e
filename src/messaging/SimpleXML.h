#pragma once

#include "core/DateTime.h"
#include "core/NumberText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TXMLNode;
class TXMLNodeList;

// One attribute. Values are kept raw: never escaped on output, never decoded
// on input.
class TXMLAttribute {
public:
    TXMLAttribute() = default;
    TXMLAttribute(QString name, QString value) : FName(std::move(name)), FValue(std::move(value)) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    const QString& Value() const { return FValue; }
    void SetValue(const QString& value) { FValue = value; }

    // name="value"
    QString AsString() const;
    // Decimal text to a signed 32-bit integer; 0 when it is not one.
    int ValueAsInteger() const;
    // True exactly when the value is "true" in any ASCII case.
    bool ValueAsBoolean() const;

private:
    QString FName;
    QString FValue;
};

class TXMLArena;

// A growable array whose storage comes from an arena (or the heap when the
// arena is nullptr); the owner passes the arena in, so the array itself is
// two words. Parsed elements get exactly sized arrays in their document's
// arena instead of a heap block each.
template <class T> class TXMLArray {
public:
    TXMLArray() = default;
    TXMLArray(const TXMLArray&) = delete;
    TXMLArray& operator=(const TXMLArray&) = delete;

    int Count() const { return int(FCount); }
    T& operator[](int i) { return FData[i]; }
    const T& operator[](int i) const { return FData[i]; }
    T* begin() const { return FData; }
    T* end() const { return FData + FCount; }

    // Room for `extra` more elements: exactly that many on the first call
    // (the parser knows the count), doubling afterwards.
    void Reserve(TXMLArena* arena, quint32 extra);
    T& Append(TXMLArena* arena, T&& value);
    T& Insert(TXMLArena* arena, quint32 index, T&& value);
    // Destroys the elements and returns the storage.
    void Release(TXMLArena* arena);

private:
    // The parser constructs elements in place after one exact Reserve.
    template <class Ch> friend class TXMLParser;
    T* FData = nullptr;
    quint32 FCount = 0;
    quint32 FCapacity = 0;
};

// The ordered attributes of one element. A pointer returned by an adder stays
// valid only until the next attribute is added to the same element.
class TXMLAttributes {
public:
    explicit TXMLAttributes(TXMLArena* arena) : FArena(arena) {}
    ~TXMLAttributes();
    TXMLAttributes(const TXMLAttributes&) = delete;
    TXMLAttributes& operator=(const TXMLAttributes&) = delete;

    TXMLAttribute* Add();
    TXMLAttribute* AddAttribute(const QString& name, const QString& value);
    TXMLAttribute* AddAttribute(const QString& name, int value);
    TXMLAttribute* AddAttribute(const QString& name, bool value);
    // A string literal would silently pick the boolean form.
    TXMLAttribute* AddAttribute(const QString& name, const char* value) = delete;

    int Count() const { return FItems.Count(); }
    TXMLAttribute& Items(int index) { return FItems[index]; }
    const TXMLAttribute& Items(int index) const { return FItems[index]; }
    // The first attribute whose name matches in any ASCII case, or nullptr.
    const TXMLAttribute* Find(QStringView name) const;
    void Clear() { FItems.Release(FArena); }

    // The attributes' AsString joined by single spaces.
    QString AsString() const;

    const TXMLAttribute* begin() const { return FItems.begin(); }
    const TXMLAttribute* end() const { return FItems.end(); }

private:
    friend class TXMLNode;
    friend class TXMLNodes;
    template <class Ch> friend class TXMLParser;
    TXMLArena* FArena;
    TXMLArray<TXMLAttribute> FItems;
};

// The ordered child elements of one element; owns them.
class TXMLNodes {
public:
    TXMLNodes(TXMLNode* owner, TXMLArena* arena) : FNode(owner), FArena(arena) {}
    ~TXMLNodes();
    TXMLNodes(const TXMLNodes&) = delete;
    TXMLNodes& operator=(const TXMLNodes&) = delete;

    TXMLNode* Add();
    TXMLNode* Add(const QString& name);
    // The text goes through TXMLNode::SetText, so it is escaped.
    TXMLNode* Add(const QString& name, const QString& text);
    TXMLNode* AddFirst();
    TXMLNode* AddFirst(const QString& name);

    int Count() const { return FItems.Count(); }
    TXMLNode* Items(int index) const { return FItems[index]; }
    TXMLNode* Owner() const { return FNode; }
    void Clear();

    TXMLNode** begin() const { return FItems.begin(); }
    TXMLNode** end() const { return FItems.end(); }

private:
    friend class TSimpleXML;
    template <class Ch> friend class TXMLParser;
    TXMLNode* NewChild();

    TXMLNode* FNode;
    // Where this element's children (and their storage) are allocated.
    TXMLArena* FArena;
    TXMLArray<TXMLNode*> FItems;
};

// One element: a name, attributes, and either child elements or text.
class TXMLNode {
public:
    // A stand-alone element (and its children) lives on the heap; elements
    // of a document live in the document's arena.
    explicit TXMLNode(TXMLNode* parent = nullptr, TXMLArena* arena = nullptr)
        : FNodes(this, arena), FAttributes(arena), FParent(parent) {}
    ~TXMLNode();
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    TXMLNode* Parent() const { return FParent; }
    // 1 for a document's container node, parent's level plus one below it.
    int Level() const;
    TXMLAttributes& Attributes() { return FAttributes; }
    const TXMLAttributes& Attributes() const { return FAttributes; }
    TXMLNodes& Nodes() { return FNodes; }
    const TXMLNodes& Nodes() const { return FNodes; }

    // The stored text with the character references decoded.
    QString Text() const;
    // Stores the value escaped for markup.
    void SetText(const QString& value);
    // The stored text exactly as it stands in the document.
    const QString& EncodedText() const { return FText; }
    void SetEncodedText(const QString& value) { FText = value; }
    bool IsEmpty() const { return FNodes.Count() == 0 && FText.isEmpty(); }

    // Compact text of the element and its subtree.
    QString AsString() const;
    // Indented text, as written by the formatted file writer.
    QString AsFormattedString() const;
    void ToStringBuilder(QString& builder) const;

    const TXMLAttribute* FindAttribute(QStringView name) const { return FAttributes.Find(name); }
    QString AttributeAsString(QStringView name) const;
    int AttributeAsInteger(QStringView name) const;
    bool AttributeAsBoolean(QStringView name) const;

    // Backslash-separated child names, first match at every step.
    TXMLNode* FindNode(QStringView path) const;
    // SelectSingleNode of path[@key="value"].
    TXMLNode* FindNode(QStringView path, QStringView key, QStringView value) const;
    // Slash-separated steps, each a name or name[@attr="value"].
    TXMLNode* SelectSingleNode(QStringView xpath) const;
    // The first direct child named `name` whose attribute `key` equals `value`
    // (both in any ASCII case); an empty value takes the first child of that
    // name. The single-step form of SelectSingleNode without building a path.
    TXMLNode* FindChild(QStringView name, QStringView key, QStringView value) const;
    TXMLNode* FindChild(QStringView name) const;
    // Appends every descendant with that name, depth first, parents first.
    void FindNodeName(QStringView name, TXMLNodeList& list) const;

    // Typed readers: locate the element, then convert its decoded text.
    QString NodeAsString(QStringView path) const;
    QString NodeAsString(QStringView path, QStringView key, QStringView value) const;
    int NodeAsInteger(QStringView path) const;
    int NodeAsInteger(QStringView path, QStringView key, QStringView value, int defaultValue = 0) const;
    double NodeAsFloat(QStringView path, const TFormatSettings& fs = {}) const;
    double NodeAsFloat(QStringView path, QStringView key, QStringView value,
                       const TFormatSettings& fs = {}) const;
    std::int64_t NodeAsCurrency(QStringView path, const TFormatSettings& fs = {}) const;
    std::int64_t NodeAsCurrency(QStringView path, QStringView key, QStringView value,
                                const TFormatSettings& fs = {}) const;
    bool NodeAsBoolean(QStringView path) const;
    bool NodeAsBoolean(QStringView path, QStringView key, QStringView value,
                       bool defaultValue = false) const;
    TDateTime NodeAsDateTime(QStringView path) const;
    TDateTime NodeAsDateTime(QStringView path, QStringView key, QStringView value) const;
    TDateTime NodeAsDateTime_WithoutSubNode(QStringView path) const;
    TDateTime NodeAsTime(QStringView path, QStringView key, QStringView value) const;

    // Conversions of an already located element (nullptr gives the default).
    static int TextAsInteger(const TXMLNode* node, int defaultValue);
    static bool TextAsBoolean(const TXMLNode* node, bool defaultValue);
    static double TextAsFloat(const TXMLNode* node, const TFormatSettings& fs);
    static std::int64_t TextAsCurrency(const TXMLNode* node, const TFormatSettings& fs);
    // Y, MM, D, H, M, S, MS of the element's first child. With
    // timeOnlyWhenNoDate, a child whose date parts are all 0 gives the time of
    // day alone; otherwise such a child is an invalid date and gives 0.
    static TDateTime SubNodeAsDateTime(const TXMLNode* node, bool timeOnlyWhenNoDate);
    // The same of that child itself.
    static TDateTime StampAsDateTime(const TXMLNode& stamp, bool timeOnlyWhenNoDate);
    static TDateTime SubNodeAsTime(const TXMLNode* node);

private:
    friend class TXMLNodes;
    friend class TSimpleXML;
    template <class Ch> friend class TXMLParser;

    QString FText;
    QString FName;
    TXMLNodes FNodes;
    TXMLAttributes FAttributes;
    TXMLNode* FParent;
};

// A non-owning list of elements, filled by FindNodeName.
class TXMLNodeList {
public:
    void Add(TXMLNode* node) { FItems.push_back(node); }
    int Count() const { return int(FItems.size()); }
    TXMLNode* Items(int index) const { return FItems[size_t(index)]; }
    void Clear() { FItems.clear(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<TXMLNode*> FItems;
};

enum class TXmlEncoding { UTF8, UTF16LE, UTF16BE, Ansi };

// An XML document: declaration values and an invisible container node whose
// children are the top-level elements.
class TSimpleXML {
public:
    // At most this many elements nest. A deeper start tag ends the parse:
    // what was built so far stays in the tree, and the load throws
    // EParseError (TParseErrorKind::TooLarge, at that tag), the one error a
    // parse raises. Normal documents are a dozen levels deep.
    static constexpr int MaxDepth = 1000;

    TSimpleXML();
    ~TSimpleXML();
    TSimpleXML(const TSimpleXML&) = delete;
    TSimpleXML& operator=(const TSimpleXML&) = delete;

    // Removes the top-level elements; declaration values stay.
    void Clear();

    QString AsString() const;
    QString AsFormattedString() const;
    TXMLNode* Document() const { return FDocument.get(); }
    const QString& Version() const { return FVersion; }
    const QString& Encoding() const { return FEncoding; }

    // Parses the text and appends what it finds; raises only for a document
    // that nests deeper than MaxDepth (see there).
    void LoadFromString(QStringView xml);
    // Reads from the current position to the end: byte-order mark, else
    // Windows-1252; line breaks become CR LF; then parses.
    void LoadFromStream(QIODevice& stream);
    void LoadFromBytes(QByteArrayView bytes);
    bool LoadFromFile(const QString& fileName);
    bool LoadFromFile(const QString& fileName, TXmlEncoding encoding);

    // The stream form: byte-order mark, every line ended by CR LF, UTF-8.
    void SaveToStream(QIODevice& stream) const;
    QByteArray SaveToBytes() const;
    QByteArray SaveToBytes(TXmlEncoding encoding, bool formatted) const;
    bool SaveToFile(const QString& fileName, TXmlEncoding encoding, bool formatted) const;
    bool SaveToFile(const QString& fileName, bool formatted) const;

    TXMLNode* SelectSingleNode(QStringView xpath) const { return FDocument->SelectSingleNode(xpath); }
    TXMLNode* FindNode(QStringView path) const { return FDocument->FindNode(path); }
    void FindNodeName(QStringView name, TXMLNodeList& list) const {
        FDocument->FindNodeName(name, list);
    }
    const TXMLAttribute* FindAttribute(QStringView path, QStringView attribute) const;
    QString FindAttributeAsString(QStringView path, QStringView attribute) const;

private:
    template <class Ch> friend class TXMLParser;
    QString FEncoding;
    QString FVersion;
    // Every element below the container is allocated here and the memory
    // comes back when the document is destroyed (removing elements earlier
    // runs their destructors but keeps the space until then).
    std::unique_ptr<TXMLArena> FArena;
    std::unique_ptr<TXMLNode> FDocument;
};

namespace SimpleXml {
// Markup escaping of element text and its inverse.
QString EscapeText(const QString& value);
QString DecodeText(const QString& encoded);
// Decoding of a byte stream as the document reader does it.
QString DecodeBytes(QByteArrayView bytes);
} // namespace SimpleXml
