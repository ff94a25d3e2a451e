// The stream reader walks the input with the same scanner as the document
// parser (SimpleXMLScan.h), frame for frame: where the parser builds an
// element, the reader asks its handler what the element is and keeps only
// the open elements' positions. Start tags are parsed by the document
// parser's own tag code, so names and attributes come out exactly as a
// document would hold them; a table keyed by the tag's text and the
// parent's context remembers the handler's answer, since a message repeats
// a few hundred distinct tags.

#include "messaging/XmlStreamReader.h"

#include "messaging/SimpleXMLScan.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

template <class Ch> class TStreamScan {
public:
    TStreamScan(TXmlStreamHandler& handler, const Ch* text, size_t size)
        : H(handler), FBegin(text), FEnd(text + size), FTagParser(FScratchDoc, text, size, true) {}

    void Run();

private:
    struct TFrame {
        TXmlRole Role;
        const Ch* ContentStart;
        // The element's text so far: set by "<!" while it has no child,
        // else its trimmed content when it closes childless.
        const Ch* TextBegin;
        const Ch* TextEnd;
        bool HasChild;
    };
    struct TSlot {
        const Ch* Bytes = nullptr;
        size_t Length = 0;
        qint32 Context = 0;
        TXmlRole Role;
    };

    static TXmlText Text(const Ch* b, const Ch* e) { return TXmlText(b, e, sizeof(Ch) == 2); }
    TXmlRole Classify(qint32 context, const Ch* b, const Ch* e);
    TXmlRole ClassifyNow(qint32 context, const Ch* b, const Ch* e);

    TXmlStreamHandler& H;
    const Ch* FBegin;
    const Ch* FEnd;
    // The tag parser needs a document for processing instructions, which
    // it is never given here.
    TSimpleXML FScratchDoc;
    TXMLParser<Ch> FTagParser;
    TXMLNode FScratch;
    static constexpr size_t kSlots = 16384;
    // Longer tags are classified every time: they are rare.
    static constexpr size_t kMaxCachedTag = 256;
    std::unique_ptr<TSlot[]> FSlots = std::make_unique<TSlot[]>(kSlots);
};

template <class Ch>
TXmlRole TStreamScan<Ch>::ClassifyNow(qint32 context, const Ch* b, const Ch* e) {
    FScratch.Attributes().Clear();
    FScratch.SetName(QString());
    FTagParser.ParseTag(&FScratch, b, e);
    return H.Classify(context, FScratch);
}

template <class Ch>
inline TXmlRole TStreamScan<Ch>::Classify(qint32 context, const Ch* b, const Ch* e) {
    const size_t length = size_t(e - b);
    quint32 h;
#if defined(__SSE2__)
    if constexpr (sizeof(Ch) == 1) {
        if (length <= 64 && FEnd - b >= 64) {
            h = TagHash(b, length) ^ (quint32(context) * 0x9E3779B1u);
            TSlot& slot = FSlots[(h ^ (h >> 15)) & (kSlots - 1)];
            if (slot.Length == length && slot.Context == context && slot.Bytes &&
                SameTag(slot.Bytes, b, length)) [[likely]]
                return slot.Role;
            slot = {b, length, context, ClassifyNow(context, b, e)};
            return slot.Role;
        }
    }
#endif
    if (length > kMaxCachedTag)
        return ClassifyNow(context, b, e);
    // FNV-1a over the tag's bytes and the context.
    h = 2166136261u ^ quint32(context);
    const auto* raw = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < length * sizeof(Ch); ++i)
        h = (h ^ raw[i]) * 16777619u;
    TSlot& slot = FSlots[(h ^ (h >> 15)) & (kSlots - 1)];
    if (slot.Length == length && slot.Context == context && slot.Bytes &&
        std::memcmp(slot.Bytes, b, length * sizeof(Ch)) == 0)
        return slot.Role;
    slot = {b, length, context, ClassifyNow(context, b, e)};
    return slot.Role;
}

// The loop of TXMLParser<Ch>::Run with the tree left out: the same frames,
// the same rules for texts, closing tags, the depth limit and the end of
// the input. Elements the handler does not want are counted, not kept.
template <class Ch> void TStreamScan<Ch>::Run() {
    // Never deeper than the depth limit: one array, no growing while reading.
    const std::unique_ptr<TFrame[]> stack =
        std::make_unique<TFrame[]>(size_t(TSimpleXML::MaxDepth) + 2);
    TFrame* top = stack.get();
    TXmlRole document;
    document.Context = TXmlStreamReader::DocumentContext;
    *top = {document, FBegin, nullptr, nullptr, false};
    // Open elements kept: top - stack + 1.
    const auto kept = [&] { return size_t(top - stack.get()) + 1; };
    // Open elements passed over, above the top frame.
    size_t skipped = 0;
    const Ch* cutAt = nullptr;
    const Ch* pos = FBegin;
    for (;;) {
        const Ch* lt = ScanTo(pos, FEnd, FEnd, Ch('<'));
        if (lt == FEnd)
            break;
        const Ch* gt = ScanTo(lt + 1, FEnd, FEnd, Ch('>'));
        if (gt == FEnd)
            break;
        const Ch* tb = lt + 1; // tag text is [tb, gt)
        pos = gt + 1;
        const Ch first = tb < gt ? *tb : Ch(0);
        if (skipped > 0) {
            if (first == Ch('/')) {
                --skipped;
            } else if (first != Ch('!') && first != Ch('?') && *(gt - 1) != Ch('/')) {
                if (kept() + skipped > size_t(TSimpleXML::MaxDepth)) {
                    cutAt = lt;
                    break;
                }
                ++skipped;
            }
            continue;
        }
        if (first == Ch('!')) {
            if (!top->HasChild) {
                const Ch* open = FindSeq(tb, gt, "![CDATA[");
                const Ch* close = open ? FindSeq(tb, gt, "]]") : nullptr;
                if (open && close) {
                    const Ch* cb = open + 8;
                    const Ch* ce = FindSeq(cb, gt, "]]");
                    top->TextBegin = ce ? cb : nullptr;
                    top->TextEnd = ce;
                } else {
                    top->TextBegin = tb;
                    top->TextEnd = gt;
                }
            }
        } else if (first == Ch('/')) {
            if (!top->HasChild) {
                const Ch* b = top->TextBegin;
                const Ch* e = top->TextEnd;
                TrimSpan<Ch>(b, e, [](Ch c) { return IsControlOrSpace(c); });
                if (b == e) {
                    b = top->ContentStart;
                    e = lt;
                    TrimSpan<Ch>(b, e, [](Ch c) { return IsControlOrSpace(c); });
                    // No content is a null text, as the parser interns it.
                    top->TextBegin = b == e ? nullptr : b;
                    top->TextEnd = b == e ? nullptr : e;
                }
            }
            if (top == stack.get())
                return; // the document itself closed: the parser stops here too
            H.End(top->Role, Text(top->TextBegin, top->TextEnd));
            --top;
        } else if (first == Ch('?')) {
            // A declaration: it only names the document's version and encoding.
        } else {
            const Ch* te = gt;
            const bool selfClosing = te > tb && *(te - 1) == Ch('/');
            if (selfClosing) {
                --te;
            } else if (kept() > size_t(TSimpleXML::MaxDepth)) {
                cutAt = lt;
                break;
            }
            top->HasChild = true;
            const qint32 context = top->Role.Context;
            if (context != 0) {
                const TXmlRole role = Classify(context, tb, te);
                if (role.Kind != 0 && H.Start(role)) {
                    if (selfClosing) {
                        H.End(role, TXmlText());
                    } else {
                        ++top;
                        top->Role = role;
                        top->ContentStart = pos;
                        top->TextBegin = top->TextEnd = nullptr;
                        top->HasChild = false;
                    }
                    continue;
                }
            }
            if (!selfClosing)
                skipped = 1;
        }
    }
    // A document cut at the depth limit is not the document that was sent.
    if (cutAt)
        throw EParseError(
            QStringLiteral("The document nests deeper than %1 elements").arg(TSimpleXML::MaxDepth),
            TParseErrorKind::TooLarge, std::int64_t(cutAt - FBegin));
    // The text ended inside open elements: they end as they are.
    for (; top != stack.get(); --top)
        H.End(top->Role, Text(top->TextBegin, top->TextEnd));
}

bool HasAmpersand(const char* b, const char* e) {
    return std::memchr(b, '&', size_t(e - b)) != nullptr;
}

} // namespace

// --- texts ------------------------------------------------------------------

QString TXmlText::Encoded() const {
    if (FWide)
        return MakeText(static_cast<const char16_t*>(FBegin), static_cast<const char16_t*>(FEnd),
                        true);
    return MakeText(static_cast<const char*>(FBegin), static_cast<const char*>(FEnd), true);
}

QString TXmlText::Decoded() const {
    return SimpleXml::DecodeText(Encoded());
}

int TXmlText::AsIntegerOfText(int defaultValue) const {
    // Past the in-line case, and without a reference, the text is no number:
    // a line break or a byte that is not ASCII is no digit either way.
    if (!FWide && !HasAmpersand(static_cast<const char*>(FBegin), static_cast<const char*>(FEnd)))
        return defaultValue;
    int v = 0;
    return NumberText::TryToInt(Decoded(), v) ? v : defaultValue;
}

bool TXmlText::AsBoolean() const {
    if (!FWide) {
        const char* b = static_cast<const char*>(FBegin);
        const char* e = static_cast<const char*>(FEnd);
        if (!HasAmpersand(b, e)) {
            // Bytes of other characters never match an ASCII letter.
            if (e - b != 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if ((b[i] & ~0x20) != "TRUE"[i])
                    return false;
            return true;
        }
    }
    return SameText(QLatin1StringView("true"), Decoded());
}

double TXmlText::AsFloat(QChar decimalSeparator) const {
    double v = 0;
    return NumberText::TryToFloat(Decoded(), v, decimalSeparator) ? v : 0.0;
}

// --- the reader ---------------------------------------------------------------

void TXmlStreamReader::Read(QByteArrayView bytes, TXmlStreamHandler& handler) {
    // As TSimpleXML::LoadFromBytes: valid UTF-8 after its mark is read in
    // place, anything else decoded to UTF-16 first.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF) {
        const QByteArrayView body = bytes.sliced(3);
        if (body.isValidUtf8()) {
            TStreamScan<char>(handler, body.data(), size_t(body.size())).Run();
            return;
        }
    }
    const QString text = SimpleXml::DecodeBytes(bytes);
    TStreamScan<char16_t>(handler, reinterpret_cast<const char16_t*>(text.utf16()),
                          size_t(text.size()))
        .Run();
}
