// The compact and indented text forms and the byte stream form.

#include "messaging/SimpleXML.h"

#include "core/Cp1252.h"
#include "core/StrUtils.h"

#include <QFile>
#include <QIODevice>

#include <cstring>

namespace {

// Counts the UTF-16 units a text form will take, so the writer below can
// fill a string of exactly that size without growing it.
class TCountSink {
public:
    // Each overload counts in UTF-16 units, just as TUtf16Sink writes them: a QString adds its
    // size, a Latin-1 view adds one unit per byte, and a char adds one unit.
    void Put(const QString& s) { FCount += size_t(s.size()); }
    void Put(QLatin1StringView s) { FCount += size_t(s.size()); }
    void Put(char) { ++FCount; }
    size_t Count() const { return FCount; }

private:
    size_t FCount = 0;
};

// Writes UTF-16 text into room reserved by a counting pass.
class TUtf16Sink {
public:
    // out must point at room for exactly the units the counting pass found, since the sink only
    // advances and never checks bounds.
    explicit TUtf16Sink(char16_t* out) : FOut(out) {}
    void Put(const QString& s) {
        std::memcpy(FOut, s.constData(), size_t(s.size()) * sizeof(char16_t));
        FOut += s.size();
    }
    void Put(QLatin1StringView s) {
        // Latin-1 bytes map one to one onto UTF-16 units, and the unsigned char cast stops bytes
        // above 0x7F from sign-extending.
        for (char c : s)
            *FOut++ = char16_t(static_cast<unsigned char>(c));
    }
    void Put(char c) { *FOut++ = char16_t(static_cast<unsigned char>(c)); }

private:
    char16_t* FOut;
};

// Runs a writer twice: once to count, once to fill an exactly sized string.
template <class Write> void AppendText(QString& out, Write write) {
    // write is called twice and must put out the same pieces both times; the first pass only sizes
    // the string, for example "<a />" counts 5.
    TCountSink count;
    write(count);
    // The text goes after anything already in out, which lets ToStringBuilder add to a builder
    // that already holds text.
    const qsizetype start = out.size();
    out.resize(start + qsizetype(count.Count()));
    TUtf16Sink sink(reinterpret_cast<char16_t*>(out.data()) + start);
    write(sink);
}

// Appends UTF-8 bytes, writing every line break (CR, LF or CR LF) as CR LF:
// the stream form of the same text.
class TUtf8Sink {
public:
    // FSize starts at out's current length, so bytes already there, such as the byte order mark,
    // are kept. From then on out.size() is the room reserved and FSize is the number of bytes
    // written.
    explicit TUtf8Sink(QByteArray& out) : FOut(out), FSize(size_t(out.size())) {}

    void Put(char c) { PutAscii(&c, 1); }
    void Put(QLatin1StringView s) { PutAscii(s.data(), size_t(s.size())); }
    void Put(const QString& s) {
        const char16_t* p = Utf16(s);
        const qsizetype n = s.size();
        // At most three bytes per UTF-16 unit; a line break takes two.
        Reserve(size_t(n) * 3);
        char* o = FOut.data() + FSize;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                if (c == u'\r' || c == u'\n') {
                    // FSkipLF lasts across Put calls, so a CR that ends one piece and an LF that
                    // starts the next still become a single CR LF; for example "a\r" then "\nb"
                    // gives a CR LF b.
                    if (c == u'\n' && FSkipLF) {
                        FSkipLF = false;
                        continue;
                    }
                    *o++ = '\r';
                    *o++ = '\n';
                    FSkipLF = c == u'\r';
                    continue;
                }
                FSkipLF = false;
                *o++ = char(c);
                continue;
            }
            FSkipLF = false;
            char32_t cp = c;
            // A high surrogate followed by a low one joins into one code point, and i then skips
            // the low half; for example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written as four bytes.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                cp = 0xFFFD; // a lone surrogate cannot be encoded
            }
            // c is at least 0x80 here, so the shortest form this branch writes is two bytes.
            if (cp < 0x800) {
                *o++ = char(0xC0 | (cp >> 6));
                *o++ = char(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                *o++ = char(0xE0 | (cp >> 12));
                *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                *o++ = char(0x80 | (cp & 0x3F));
            } else {
                *o++ = char(0xF0 | (cp >> 18));
                *o++ = char(0x80 | ((cp >> 12) & 0x3F));
                *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                *o++ = char(0x80 | (cp & 0x3F));
            }
        }
        FSize = size_t(o - FOut.data());
    }

    // Ends the last line and trims the buffer.
    void Finish() {
        // In SaveToBytes the mark is always present, so FSize is never zero there; an empty buffer
        // would still get a line break.
        if (FSize == 0 || FOut[qsizetype(FSize - 1)] != '\n')
            PutAscii("\r\n", 2);
        // Cuts off the spare room that Reserve left past the written bytes.
        FOut.truncate(qsizetype(FSize));
    }

private:
    void Reserve(size_t extra) {
        const size_t need = FSize + extra;
        // Growth is at least double the size plus 256, so many small Puts cost few reallocations.
        if (need > size_t(FOut.size()))
            FOut.resize(qsizetype(std::max(need, size_t(FOut.size()) * 2 + 256)));
    }
    void PutAscii(const char* s, size_t n) {
        // Two bytes per char covers the worst case, in which every char is an LF written as CR LF.
        Reserve(n * 2);
        char* o = FOut.data() + FSize;
        for (size_t i = 0; i < n; ++i) {
            const char c = s[i];
            if (c == '\r' || c == '\n') {
                if (c == '\n' && FSkipLF) {
                    FSkipLF = false;
                    continue;
                }
                *o++ = '\r';
                *o++ = '\n';
                FSkipLF = c == '\r';
                continue;
            }
            FSkipLF = false;
            *o++ = c;
        }
        FSize = size_t(o - FOut.data());
    }

    QByteArray& FOut;
    size_t FSize;
    bool FSkipLF = false;
};

template <class Sink> void PutAttributes(const TXMLAttributes& attrs, Sink& out) {
    bool first = true;
    for (const TXMLAttribute& a : attrs) {
        // Attributes are separated by single spaces, and each value is written as it is held,
        // between double quotes, with nothing escaped at this point.
        if (!first)
            out.Put(' ');
        first = false;
        out.Put(a.Name());
        out.Put(QLatin1StringView("=\""));
        out.Put(a.Value());
        out.Put('"');
    }
}

template <class Sink> void WriteCompact(const TXMLNode& node, Sink& out) {
    out.Put('<');
    out.Put(node.Name());
    if (node.Attributes().Count() > 0) {
        out.Put(' ');
        PutAttributes(node.Attributes(), out);
    }
    // An IsEmpty node closes itself with " />", and none of its text or children are written.
    if (node.IsEmpty()) {
        out.Put(QLatin1StringView(" />"));
        return;
    }
    out.Put('>');
    // Text is written only for a node with no children; when a node has children, they are written
    // and its text is not.
    if (node.Nodes().Count() == 0)
        out.Put(node.EncodedText());
    else
        for (const auto& child : node.Nodes())
            WriteCompact(*child, out);
    out.Put(QLatin1StringView("</"));
    out.Put(node.Name());
    out.Put('>');
}

template <class Sink> void WriteFormatted(const TXMLNode& node, Sink& out) {
    const int level = node.Level();
    const QLatin1StringView crlf("\r\n");
    auto indent = [&] {
        // The indent is Level() minus two spaces: a node at level 2 starts at column zero, one at
        // level 4 gets two spaces, and any level below 3 gets no indent.
        for (int i = 0; i < level - 2; ++i)
            out.Put(' ');
    };
    indent();
    out.Put('<');
    out.Put(node.Name());
    if (node.Attributes().Count() > 0) {
        out.Put(' ');
        PutAttributes(node.Attributes(), out);
    }
    // Unlike the compact form, a childless node whose text trims to nothing under TrimControl
    // closes as "/>" with no space, so text made only of whitespace is dropped.
    if (node.Nodes().Count() == 0 && TrimControl(node.EncodedText()).isEmpty()) {
        out.Put(QLatin1StringView("/>"));
        out.Put(crlf);
        return;
    }
    out.Put('>');
    if (node.Nodes().Count() == 0) {
        out.Put(node.EncodedText());
    } else {
        // Children start on a new line, and each child ends its own line with CR LF, so the
        // closing tag needs only the indent before it.
        out.Put(crlf);
        for (const auto& child : node.Nodes())
            WriteFormatted(*child, out);
        indent();
    }
    out.Put(QLatin1StringView("</"));
    out.Put(node.Name());
    out.Put('>');
    out.Put(crlf);
}

template <class Sink> void WriteDeclaration(const TSimpleXML& doc, Sink& out) {
    out.Put(QLatin1StringView("<?xml version=\""));
    out.Put(doc.Version());
    out.Put(QLatin1StringView("\" encoding=\""));
    out.Put(doc.Encoding());
    // The declaration always ends its line with CR LF, also in the compact form, where the rest of
    // the document then follows on one line.
    out.Put(QLatin1StringView("\"?>\r\n"));
}

template <class Sink> void WriteDocument(const TSimpleXML& doc, bool formatted, Sink& out) {
    WriteDeclaration(doc, out);
    // Only the children of Document() are written, not the document node's own name or attributes.
    for (const auto& child : doc.Document()->Nodes()) {
        if (formatted)
            WriteFormatted(*child, out);
        else
            WriteCompact(*child, out);
    }
}

// Cuts text into lines at CR, LF or CR LF and ends every line with CR LF.
QString StreamLines(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    const qsizetype n = text.size();
    // For example "a\rb\r\nc\nd" becomes "a\r\nb\r\nc\r\nd\r\n".
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += QLatin1StringView("\r\n");
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QLatin1StringView("\r\n");
        } else {
            out += c;
        }
    }
    // Empty text stays empty; any other text ends its last line with CR LF.
    if (!out.isEmpty() && !out.endsWith(u'\n'))
        out += QLatin1StringView("\r\n");
    return out;
}

QByteArray EncodeUtf16(const QString& s, bool bigEndian) {
    QByteArray out;
    // The size is a two-byte mark plus two bytes per UTF-16 unit, and surrogate pairs pass through
    // as their two units.
    out.resize(2 + s.size() * 2);
    char* o = out.data();
    *o++ = bigEndian ? char(0xFE) : char(0xFF);
    *o++ = bigEndian ? char(0xFF) : char(0xFE);
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        *o++ = char(bigEndian ? u >> 8 : u & 0xFF);
        *o++ = char(bigEndian ? u & 0xFF : u >> 8);
    }
    return out;
}

// Characters the code page lacks become "?".
QByteArray EncodeAnsi(const QString& s) {
    QByteArray out;
    // The whole text is tried first, and it is encoded one UTF-16 unit at a time only when that
    // attempt fails.
    if (EncodeCp1252(s, out))
        return out;
    out.clear();
    out.reserve(s.size());
    for (const QChar c : s) {
        QByteArray one;
        // Each unit that EncodeCp1252 rejects becomes a single "?".
        out += EncodeCp1252(QStringView(&c, 1), one) ? one : QByteArray("?");
    }
    return out;
}

} // namespace

QString TXMLNode::AsString() const {
    QString s;
    ToStringBuilder(s);
    return s;
}

void TXMLNode::ToStringBuilder(QString& builder) const {
    // This appends to builder, whereas AsString starts from an empty string.
    AppendText(builder, [this](auto& sink) { WriteCompact(*this, sink); });
}

QString TXMLNode::AsFormattedString() const {
    QString s;
    AppendText(s, [this](auto& sink) { WriteFormatted(*this, sink); });
    return s;
}

QString TSimpleXML::AsString() const {
    QString s;
    AppendText(s, [this](auto& sink) { WriteDocument(*this, false, sink); });
    return s;
}

QString TSimpleXML::AsFormattedString() const {
    QString s;
    AppendText(s, [this](auto& sink) { WriteDocument(*this, true, sink); });
    return s;
}

QByteArray TSimpleXML::SaveToBytes() const {
    // This overload always writes UTF-8 with a byte order mark, in the compact form.
    QByteArray out("\xEF\xBB\xBF");
    TUtf8Sink sink(out);
    WriteDocument(*this, false, sink);
    sink.Finish();
    return out;
}

QByteArray TSimpleXML::SaveToBytes(TXmlEncoding encoding, bool formatted) const {
    // For UTF-8 the document streams straight into the bytes, with the sink turning line breaks
    // into CR LF as it goes. Other encodings first build the whole text, pass it through
    // StreamLines, and then encode it. The declaration always names doc.Encoding(), whatever
    // encoding is passed in.
    if (encoding == TXmlEncoding::UTF8) {
        QByteArray out("\xEF\xBB\xBF");
        TUtf8Sink sink(out);
        WriteDocument(*this, formatted, sink);
        sink.Finish();
        return out;
    }
    const QString text = StreamLines(formatted ? AsFormattedString() : AsString());
    switch (encoding) {
    case TXmlEncoding::UTF16LE:
        return EncodeUtf16(text, false);
    case TXmlEncoding::UTF16BE:
        return EncodeUtf16(text, true);
    // Any encoding value other than the three named ones goes through EncodeAnsi.
    default:
        return EncodeAnsi(text);
    }
}

void TSimpleXML::SaveToStream(QIODevice& stream) const {
    stream.write(SaveToBytes());
}

bool TSimpleXML::SaveToFile(const QString& fileName, TXmlEncoding encoding, bool formatted) const {
    QFile f(fileName);
    // Truncate empties an existing file first. If the file cannot be opened, nothing is encoded
    // and false is returned.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = SaveToBytes(encoding, formatted);
    // This returns true only when a single write put out every byte.
    return f.write(bytes) == bytes.size();
}

bool TSimpleXML::SaveToFile(const QString& fileName, bool formatted) const {
    // The file is written as UTF-8 with a byte order mark.
    return SaveToFile(fileName, TXmlEncoding::UTF8, formatted);
}
