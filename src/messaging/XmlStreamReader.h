#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <limits>

class TXMLNode;

// What an element is to a stream handler, decided from its start tag.
struct TXmlRole {
    // 0: not wanted; the element and everything in it are passed over.
    qint32 Kind = 0;
    // How the element's children are classified (the `context` of
    // Classify); 0 passes over them without asking.
    qint32 Context = 0;
    // The handler's own: a slot, a group.
    qint32 Index = 0;
    // The handler's own: a value worked out from the tag's attributes.
    double Value = 0;
};

// An element's text as a parsed document would hold it (TXMLNode's
// EncodedText), still in the reader's input.
class TXmlText {
public:
    TXmlText() = default;
    TXmlText(const void* begin, const void* end, bool wide)
        : FBegin(begin), FEnd(end), FWide(wide) {}

    bool IsEmpty() const { return FBegin == FEnd; }
    // EncodedText() and Text() of the element.
    QString Encoded() const;
    QString Decoded() const;
    // TXMLNode::TextAsInteger, TextAsBoolean and TextAsFloat of the element.
    int AsInteger(int defaultValue) const {
        // NumberText::TryToInt on the bytes themselves, in line for the
        // common case of an optional sign and up to twelve characters, all
        // digits: such a text has no reference to decode.
        if (!FWide) {
            const char* b = static_cast<const char*>(FBegin);
            const char* e = static_cast<const char*>(FEnd);
            const char* p = b;
            if (p < e && (*p == '-' || *p == '+'))
                ++p;
            if (p < e && e - b <= 12) {
                std::int64_t v = 0;
                for (; p < e; ++p) {
                    const unsigned d = unsigned(static_cast<unsigned char>(*p)) - unsigned('0');
                    if (d > 9)
                        break;
                    v = v * 10 + d;
                }
                if (p == e) {
                    if (*b == '-')
                        v = -v;
                    return v < std::numeric_limits<int>::min() ||
                                   v > std::numeric_limits<int>::max()
                               ? defaultValue
                               : int(v);
                }
            }
        }
        return AsIntegerOfText(defaultValue);
    }
    bool AsBoolean() const;
    double AsFloat(QChar decimalSeparator) const;

private:
    int AsIntegerOfText(int defaultValue) const;

    const void* FBegin = nullptr;
    const void* FEnd = nullptr;
    bool FWide = false;
};

// Receives a document element by element, in document order.
class TXmlStreamHandler {
public:
    virtual ~TXmlStreamHandler() = default;
    // What the start tag `tag` (its name and attributes, as a parsed
    // document would hold them) is under a parent whose role has `context`;
    // the document's own children have TXmlStreamReader::DocumentContext.
    // The answer depends on nothing else: it is remembered for the same tag
    // text in the same context.
    virtual TXmlRole Classify(qint32 context, const TXMLNode& tag) = 0;
    // A wanted element starts; false passes over it and its subtree (End is
    // then not called).
    virtual bool Start(const TXmlRole& role) = 0;
    // A started element ends, also when the input ends inside it.
    virtual void End(const TXmlRole& role, const TXmlText& text) = 0;
};

// Reads bytes as TSimpleXML::LoadFromBytes would parse them, element by
// element into a handler, without building the document: the same
// elements, names, attributes and texts in the same order, the same
// decoding (UTF-8 with a byte order mark is read in place, other input is
// decoded first) and the same error when the nesting is too deep
// (EParseError). Memory stays small whatever the input's size: the open
// elements and a table of recent start tags.
class TXmlStreamReader {
public:
    static constexpr qint32 DocumentContext = 1;

    static void Read(QByteArrayView bytes, TXmlStreamHandler& handler);
};
