// The document parser's entry points: the stream decoding in front of the
// scanner (SimpleXMLScan.h).

#include "messaging/SimpleXML.h"

#include "core/Cp1252.h"
#include "messaging/SimpleXMLScan.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
// ---------------------------------------------------------------------------

namespace {

// Pairs the bytes into 16-bit units, in the byte order given by bigEndian, so an odd trailing byte
// is dropped: with little-endian order the bytes 0x41 0x00 give U+0041.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
    const qsizetype n = bytes.size() / 2;
    QString s(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = bigEndian ? char16_t(in[2 * i] << 8 | in[2 * i + 1])
                           : char16_t(in[2 * i + 1] << 8 | in[2 * i]);
    return s;
}

// A view shorter than the mark never matches, so an empty input is never taken for a byte-order
// mark.
bool StartsWith(QByteArrayView bytes, std::initializer_list<unsigned char> mark) {
    if (size_t(bytes.size()) < mark.size())
        return false;
    size_t i = 0;
    for (unsigned char m : mark)
        if (static_cast<unsigned char>(bytes[qsizetype(i++)]) != m)
            return false;
    return true;
}

// The byte-order mark is removed only when present, so text without one decodes the same way;
// cp1252 input has no mark to remove.
QString DecodeWith(QByteArrayView bytes, TXmlEncoding encoding) {
    switch (encoding) {
    case TXmlEncoding::UTF8:
        if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
            bytes = bytes.sliced(3);
        return QString::fromUtf8(bytes);
    case TXmlEncoding::UTF16LE:
        if (StartsWith(bytes, {0xFF, 0xFE}))
            bytes = bytes.sliced(2);
        return DecodeUtf16(bytes, false);
    case TXmlEncoding::UTF16BE:
        if (StartsWith(bytes, {0xFE, 0xFF}))
            bytes = bytes.sliced(2);
        return DecodeUtf16(bytes, true);
    case TXmlEncoding::Ansi:
        return DecodeCp1252(bytes);
    }
    // An encoding value outside the four cases yields an empty string, which parses to no
    // elements.
    return QString();
}

// The text is already decoded, so the UTF-16 scanner reads it where it is; normalize decides
// whether kept line breaks become CR LF.
void ParseText(TSimpleXML& doc, QStringView text, bool normalize) {
    TXMLParser<char16_t>(doc, text.utf16(), size_t(text.size()), normalize).Run();
}

} // namespace

// A UTF-8 mark is tried first, then the two UTF-16 marks; input with no mark at all, including
// UTF-8 without one, is read as cp1252.
QString SimpleXml::DecodeBytes(QByteArrayView bytes) {
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return DecodeWith(bytes, TXmlEncoding::UTF8);
    if (StartsWith(bytes, {0xFF, 0xFE}))
        return DecodeWith(bytes, TXmlEncoding::UTF16LE);
    if (StartsWith(bytes, {0xFE, 0xFF}))
        return DecodeWith(bytes, TXmlEncoding::UTF16BE);
    return DecodeWith(bytes, TXmlEncoding::Ansi);
}

void TSimpleXML::LoadFromString(QStringView xml) {
    // Line breaks are kept as given here, unlike every byte or file load, which passes true.
    ParseText(*this, xml, false);
}

void TSimpleXML::LoadFromBytes(QByteArrayView bytes) {
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        // Valid UTF-8 is scanned as it is; anything else goes through the
        // decoder so malformed sequences become replacement characters
        // exactly as a decoded text would have them.
        const QByteArrayView body = bytes.sliced(3);
        if (body.isValidUtf8()) {
            // The byte scanner also enables the tag cache, which only exists for char input.
            TXMLParser<char>(*this, body.data(), size_t(body.size()), true).Run();
            return;
        }
    }
    ParseText(*this, SimpleXml::DecodeBytes(bytes), true);
}

void TSimpleXML::LoadFromStream(QIODevice& stream) {
    if (auto* buffer = qobject_cast<QBuffer*>(&stream); buffer && buffer->isOpen()) {
        // Parse the buffer's bytes where they are instead of copying them.
        const QByteArray& data = buffer->data();
        // Parsing starts at the buffer's current position, and the seek afterwards leaves the
        // buffer at its end, as readAll would have.
        const qint64 at = buffer->pos();
        if (at >= 0 && at <= data.size()) {
            LoadFromBytes(QByteArrayView(data).sliced(at));
            buffer->seek(data.size());
            return;
        }
    }
    LoadFromBytes(stream.readAll());
}

bool TSimpleXML::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    // False only when the file cannot be opened; a parse error is thrown, not returned.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    LoadFromBytes(f.readAll());
    return true;
}

bool TSimpleXML::LoadFromFile(const QString& fileName, TXmlEncoding encoding) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    ParseText(*this, DecodeWith(f.readAll(), encoding), true);
    return true;
}
