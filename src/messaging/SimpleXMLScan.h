// The position-based element scanner, shared by the document parser and the
// stream reader (SimpleXMLParser.cpp, XmlStreamReader.cpp); not for other
// users.
//
// The scanner works on UTF-8 bytes (the wire form) or on UTF-16 text. Every
// delimiter it looks for is ASCII, and no byte of a UTF-8 multi-byte sequence
// is ASCII, so scanning the bytes finds the same positions as scanning the
// decoded text. Line breaks of stream input are made CR LF only inside the
// pieces that are kept (names, values, texts), which gives the same tree as
// rewriting the whole text first.

#pragma once

#include "messaging/SimpleXML.h"

#include "core/Cp1252.h"
#include "core/KestroError.h"
#include "core/StrUtils.h"
#include "messaging/SimpleXMLArena.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SimpleXmlScan {

template <class Ch> inline bool IsTagSpace(Ch c) {
    return c == Ch(' ') || (c >= Ch(9) && c <= Ch(13));
}

template <class Ch> inline bool IsControlOrSpace(Ch c) {
    // Works for both widths: the UTF-8 lead and trail bytes are >= 0x80.
    return static_cast<std::make_unsigned_t<Ch>>(c) <= 0x20;
}

template <class Ch> inline const Ch* FindChar(const Ch* b, const Ch* e, Ch c) {
    if constexpr (sizeof(Ch) == 1) {
        return static_cast<const Ch*>(std::memchr(b, c, size_t(e - b)));
    } else {
        for (; b < e; ++b)
            if (*b == c)
                return b;
        return nullptr;
    }
}

// The delimiters of a tag are mostly a few characters apart, too close for a
// library call to pay off: these scan 16 bytes at a time in line. Whole
// blocks may be read up to `limit` (the end of the text), past the end `e`
// of the range searched; matches beyond `e` are ignored.
#if defined(__SSE2__)
template <class Ch> constexpr ptrdiff_t kBlockChars = 16 / sizeof(Ch);

// One bit per byte of the block at p where a character equals c (for
// char16_t only the low bit of each character's pair).
template <class Ch> inline unsigned BlockMatches(const Ch* p, Ch c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (sizeof(Ch) == 1)
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(c)))));
    else
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))))) & 0x5555u;
}
#endif

// The first c in [b, e), else e.
template <class Ch> inline const Ch* ScanTo(const Ch* b, const Ch* e, const Ch* limit, Ch c) {
#if defined(__SSE2__)
    while (b < e && limit - b >= kBlockChars<Ch>) {
        if (const unsigned m = BlockMatches(b, c)) {
            const Ch* hit = b + std::countr_zero(m) / int(sizeof(Ch));
            return hit < e ? hit : e;
        }
        b += kBlockChars<Ch>;
    }
#else
    (void)limit;
#endif
    for (; b < e; ++b)
        if (*b == c)
            return b;
    return e;
}

// How many c are in [b, e).
template <class Ch> inline size_t CountOf(const Ch* b, const Ch* e, const Ch* limit, Ch c) {
    size_t n = 0;
#if defined(__SSE2__)
    while (b < e && limit - b >= kBlockChars<Ch>) {
        unsigned m = BlockMatches(b, c);
        if (e - b < kBlockChars<Ch>)
            m &= (1u << unsigned((e - b) * ptrdiff_t(sizeof(Ch)))) - 1u;
        for (; m; m &= m - 1) // few matches per block: cheaper than a popcount call
            ++n;
        b += kBlockChars<Ch>;
    }
#else
    (void)limit;
#endif
    for (; b < e; ++b)
        n += *b == c;
    return n;
}

#if defined(__SSE2__)
// Where the 64 bytes at p hold an "=", a double quote and a tag blank, one
// bit per byte; bits at and past `length` are cleared.
struct TTagMasks {
    quint64 Equals;
    quint64 Quotes;
    quint64 Blanks;
};

inline TTagMasks TagMasks(const char* p, size_t length) {
    TTagMasks m{0, 0, 0};
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i four = _mm_set1_epi8(4);
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        // 9 to 13 are the bytes whose distance from 9 is at most 4, unsigned.
        const __m128i d = _mm_sub_epi8(v, nine);
        const __m128i blank =
            _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(_mm_min_epu8(d, four), d));
        const int shift = 16 * i;
        m.Equals |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, equals)))) << shift;
        m.Quotes |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << shift;
        m.Blanks |= quint64(unsigned(_mm_movemask_epi8(blank))) << shift;
    }
    if (length < 64) {
        const quint64 keep = (quint64(1) << length) - 1;
        m.Equals &= keep;
        m.Quotes &= keep;
        m.Blanks &= keep;
    }
    return m;
}

// A hash of a tag text of at most 64 bytes with 64 bytes readable: its first
// sixteen, middle eight and last eight bytes and its length.
inline quint32 TagHash(const char* p, size_t length) {
    quint64 w[4] = {0, 0, 0, 0};
    std::memcpy(w, p, 16);
    if (length < 8) {
        w[0] &= (quint64(1) << (8 * length)) - 1;
        w[1] = 0;
    } else if (length < 16) {
        w[1] &= (quint64(1) << (8 * (length - 8))) - 1;
    } else {
        std::memcpy(&w[2], p + length - 8, 8);
        std::memcpy(&w[3], p + length / 2 - 4, 8);
    }
    const quint64 mixed = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full) ^
                          (w[2] * 0x165667B19E3779F9ull) ^ (w[3] * 0x27D4EB2F165667C5ull) ^ length;
    const quint32 h = quint32(mixed >> 32) ^ quint32(mixed);
    return h ^ (h >> 13);
}

// Whether the first `length` (at most 64) of the 64 readable bytes at a and
// at b are equal.
inline bool SameTag(const char* a, const char* b, size_t length) {
    quint64 differ = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i));
        differ |= quint64(unsigned(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu) << (16 * i);
    }
    return (differ & (length >= 64 ? ~quint64(0) : (quint64(1) << length) - 1)) == 0;
}
#endif

// Bits [0, n) for n up to 64, and bits [a, b).
inline quint64 LowBits(size_t n) {
    return n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
}
inline quint64 BitRange(size_t a, size_t b) {
    return LowBits(b) & ~LowBits(a);
}
inline size_t LowestBit(quint64 m) {
    return size_t(std::countr_zero(m));
}
inline size_t HighestBit(quint64 m) {
    return size_t(63 - std::countl_zero(m));
}

template <class Ch> const Ch* FindSeq(const Ch* b, const Ch* e, const char* seq) {
    const size_t n = std::strlen(seq);
    for (; b + n <= e; ++b) {
        size_t i = 0;
        while (i < n && *(b + i) == Ch(seq[i]))
            ++i;
        if (i == n)
            return b;
    }
    return nullptr;
}

template <class Ch> void TrimSpan(const Ch*& b, const Ch*& e, bool (*pred)(Ch)) {
    while (b < e && pred(*b))
        ++b;
    while (e > b && pred(*(e - 1)))
        --e;
}

template <class Ch> void Unquote(const Ch*& b, const Ch*& e, Ch q) {
    if (e - b > 1 && *b == q && *(e - 1) == q) {
        ++b;
        --e;
    }
}

template <class Ch> bool HasLineBreak(const Ch* b, const Ch* e) {
    for (; b < e; ++b)
        if (*b == Ch('\r') || *b == Ch('\n'))
            return true;
    return false;
}

// The string of [b, e): UTF-8 bytes decoded, UTF-16 taken as it is, and with
// `normalize` every line break made CR LF.
template <class Ch> QString MakeText(const Ch* b, const Ch* e, bool normalize) {
    const qsizetype n = e - b;
    if (normalize && HasLineBreak(b, e)) {
        std::basic_string<Ch> s;
        s.reserve(size_t(n) + 8);
        for (const Ch* p = b; p < e; ++p) {
            if (*p == Ch('\r')) {
                s += Ch('\r');
                s += Ch('\n');
                if (p + 1 < e && *(p + 1) == Ch('\n'))
                    ++p;
            } else if (*p == Ch('\n')) {
                s += Ch('\r');
                s += Ch('\n');
            } else {
                s += *p;
            }
        }
        if constexpr (sizeof(Ch) == 1)
            return QString::fromUtf8(s.data(), qsizetype(s.size()));
        else
            return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
    }
    if constexpr (sizeof(Ch) == 1)
        return QString::fromUtf8(b, n);
    else
        return QString(reinterpret_cast<const QChar*>(b), n);
}

} // namespace SimpleXmlScan

// Only the parser and the stream reader include this header.
using namespace SimpleXmlScan;

// Element and attribute names and short attribute values form a small
// vocabulary that every message repeats. Keeping one permanent copy of each
// word lets the parsed strings refer to it as raw data, so copying and
// destroying them needs no atomic reference count: on a big snapshot those
// counts were the largest single cost of parsing. The pool only grows and is
// capped, so hostile input cannot make it use more than a few hundred KiB;
// once it is full, new words are ordinary strings.
class TXmlWordPool {
public:
    // Element and attribute names and attribute values.
    static TXmlWordPool& Markup() {
        static TXmlWordPool pool;
        return pool;
    }
    // Very short element texts ("0", "1", "true", "-1"), kept apart so that a
    // flood of distinct numbers cannot crowd the markup words out.
    static TXmlWordPool& ShortTexts() {
        static TXmlWordPool pool;
        return pool;
    }

    // The permanent string for the word, added when there is room; a null
    // string when the pool is full.
    QString Find(const char16_t* chars, size_t n, quint32 hash) {
        if (const TWord* w = Lookup(chars, n, hash))
            return QString::fromRawData(reinterpret_cast<const QChar*>(w->Chars), qsizetype(n));
        if (FCount.load(std::memory_order_relaxed) >= kMaxWords)
            return QString();
        std::lock_guard<std::mutex> lock(FInsert);
        for (size_t probe = 0; probe < kProbes; ++probe) {
            std::atomic<TWord*>& slot = FSlots[(hash + probe) & (kSlots - 1)];
            TWord* w = slot.load(std::memory_order_acquire);
            if (w && w->Length == n && std::equal(chars, chars + n, w->Chars))
                return QString::fromRawData(reinterpret_cast<const QChar*>(w->Chars), qsizetype(n));
            if (!w) {
                if (FCount.load(std::memory_order_relaxed) >= kMaxWords)
                    return QString();
                TWord* fresh = &FWords[FCount.load(std::memory_order_relaxed)];
                fresh->Length = n;
                std::copy(chars, chars + n, fresh->Chars);
                FCount.fetch_add(1, std::memory_order_relaxed);
                slot.store(fresh, std::memory_order_release);
                return QString::fromRawData(reinterpret_cast<const QChar*>(fresh->Chars),
                                            qsizetype(n));
            }
        }
        return QString();
    }

private:
    static constexpr size_t kMaxLength = 32;
    static constexpr size_t kMaxWords = 4096;
    static constexpr size_t kSlots = 8192;
    static constexpr size_t kProbes = 16;
    struct TWord {
        size_t Length;
        char16_t Chars[kMaxLength];
    };

    const TWord* Lookup(const char16_t* chars, size_t n, quint32 hash) const {
        for (size_t probe = 0; probe < kProbes; ++probe) {
            const TWord* w = FSlots[(hash + probe) & (kSlots - 1)].load(std::memory_order_acquire);
            if (!w)
                return nullptr;
            if (w->Length == n && std::equal(chars, chars + n, w->Chars))
                return w;
        }
        return nullptr;
    }

    std::atomic<TWord*> FSlots[kSlots] = {};
    TWord FWords[kMaxWords];
    std::atomic<size_t> FCount{0};
    std::mutex FInsert;
};

template <class Ch> class TXMLParser {
public:
    TXMLParser(TSimpleXML& doc, const Ch* text, size_t size, bool normalizeBreaks)
        : FDoc(doc), FBegin(text), FEnd(text + size), FNormalize(normalizeBreaks) {}

    void Run();
    // The name and attributes of the tag text [b, e) into `node`, which has
    // none yet: what StartTag gives an element for the same text, without
    // the tag cache.
    void ParseTag(TXMLNode* node, const Ch* b, const Ch* e);
    QString Make(const Ch* b, const Ch* e) const;

private:
    struct Frame {
        TXMLNode* Node;
        const Ch* ContentStart;
        size_t FirstPending; // this element's new children start here in FPending
    };

    // A shared string for a short ASCII value. Markup words (element and
    // attribute names, attribute values) come from the process-wide pool,
    // whose strings copy without touching a reference count.
    QString Intern(const Ch* b, const Ch* e, size_t maxLength, bool markup);
    struct TInternSlot;
    // The cache missed: decide the value and remember it in the slot.
    QString InternMiss(const Ch* b, size_t n, quint64 head, quint64 tail, quint32 h,
                       TInternSlot& slot, bool markup);
    // A new element for the tag text [b, e), not yet attached to its parent.
    TXMLNode* StartTag(TXMLNode* parent, const Ch* b, const Ch* e);
    // The same for a tag of at most 64 bytes with 64 bytes readable from b,
    // worked out on bit masks of its delimiters.
    void ShortTag(TXMLNode* child, const Ch* b, size_t length);
    // Any other tag, scanned for its delimiters.
    void LongTag(TXMLNode* child, const Ch* b, const Ch* e);
    void CloseFrame(const Frame& frame);
    // Room for n more elements in an array the parser is about to fill: a
    // new element's arrays come straight from the arena, in line.
    template <class T> static void ReserveFor(TXMLArray<T>& items, TXMLArena* arena, quint32 n) {
        if (items.FCapacity == 0) {
            items.FData = static_cast<T*>(XmlAllocate(arena, sizeof(T) * n));
            items.FCapacity = n;
        } else {
            items.Reserve(arena, n);
        }
    }
    static TXMLNode* NewChild(TXMLNode* parent) {
        TXMLArena* arena = parent->FNodes.FArena;
        return new (XmlAllocate(arena, sizeof(TXMLNode))) TXMLNode(parent, arena);
    }
    void ProcessingInstruction(const Ch* b, const Ch* e);
    QString DeclarationValue(const Ch* b, const Ch* e, const char* key);

    TSimpleXML& FDoc;
    const Ch* FBegin;
    const Ch* FEnd;
    bool FNormalize;
    // Names, attribute values and short texts repeat endlessly in messages;
    // sharing one QString per distinct short value saves an allocation each.
    static constexpr size_t kInternKey = 32;
    static constexpr size_t kShortText = 5;
    static constexpr size_t kInternSlots = 1024;
    // Head and Tail are the first and the last eight bytes of the key (Head
    // alone, zero-padded, for a shorter one), so a key of up to 16 bytes is
    // compared by two words; only longer ones compare the bytes between.
    struct TInternSlot {
        quint64 Head = 0;
        quint64 Tail = 0;
        size_t Length = 0;
        Ch Key[kInternKey];
        QString Value;
    };
    std::unique_ptr<TInternSlot[]> FIntern = std::make_unique<TInternSlot[]>(kInternSlots);
    // Children of the open elements, attached to their parent in one piece
    // when it closes.
    std::vector<TXMLNode*> FPending;
    // The last element parsed from a tag text that hashes to the slot (byte
    // input only).
    struct TTagSlot {
        const Ch* Bytes = nullptr;
        size_t Length = 0;
        const TXMLNode* Node = nullptr;
    };
    static constexpr size_t kTagSlots = 1024;
    std::unique_ptr<TTagSlot[]> FTags =
        sizeof(Ch) == 1 ? std::make_unique<TTagSlot[]>(kTagSlots) : nullptr;
};

template <class Ch> QString TXMLParser<Ch>::Make(const Ch* b, const Ch* e) const {
    return MakeText(b, e, FNormalize);
}

template <class Ch>
inline QString TXMLParser<Ch>::Intern(const Ch* b, const Ch* e, size_t maxLength, bool markup) {
    const size_t n = size_t(e - b);
    if (n == 0)
        return QString();
    if (n > maxLength || n > kInternKey)
        return Make(b, e);
    // Hash the first and the last eight bytes (they overlap for short
    // values): constant work that still tells "Field1" from "Field2".
    const size_t bytes = n * sizeof(Ch);
    const auto* raw = reinterpret_cast<const unsigned char*>(b);
    quint64 head = 0, tail = 0;
    if (bytes >= 8) {
        std::memcpy(&head, raw, 8);
        std::memcpy(&tail, raw + bytes - 8, 8);
    } else if (std::endian::native == std::endian::little &&
               reinterpret_cast<const unsigned char*>(FEnd) - raw >= 8) {
        // One load, the bytes past the value masked off: the same word as
        // gathering them one at a time.
        std::memcpy(&head, raw, 8);
        head &= ~quint64(0) >> (64 - 8 * bytes);
    } else {
        for (size_t i = 0; i < bytes; ++i)
            head |= quint64(raw[i]) << (8 * i);
    }
    const quint64 mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n;
    const quint32 h = quint32(mixed >> 32) ^ quint32(mixed);
    TInternSlot& slot = FIntern[(h ^ (h >> 11)) & (kInternSlots - 1)];
    if (slot.Length == n && slot.Head == head && slot.Tail == tail &&
        (bytes <= 16 || std::memcmp(reinterpret_cast<const unsigned char*>(slot.Key) + 8, raw + 8,
                                    bytes - 16) == 0)) [[likely]]
        return slot.Value;
    return InternMiss(b, n, head, tail, h, slot, markup);
}

template <class Ch>
Q_NEVER_INLINE QString TXMLParser<Ch>::InternMiss(const Ch* b, size_t n, quint64 head, quint64 tail,
                                                  quint32 h, TInternSlot& slot, bool markup) {
    using U = std::make_unsigned_t<Ch>;
    // Only plain ASCII without line breaks is shared: it needs no decoding
    // and no line-break rewriting.
    char16_t wide[kInternKey];
    for (size_t i = 0; i < n; ++i) {
        const U c = U(b[i]);
        if (c >= 0x80 || c == '\r' || c == '\n')
            return Make(b, b + n);
        wide[i] = char16_t(c);
    }
    QString v = markup            ? TXmlWordPool::Markup().Find(wide, n, h)
                : n <= kShortText ? TXmlWordPool::ShortTexts().Find(wide, n, h)
                                  : QString();
    if (v.isNull())
        v = QString(reinterpret_cast<const QChar*>(wide), qsizetype(n));
    std::memcpy(slot.Key, b, n * sizeof(Ch));
    slot.Head = head;
    slot.Tail = tail;
    slot.Length = n;
    slot.Value = v;
    return v;
}

template <class Ch> void TXMLParser<Ch>::Run() {
    const Ch* cutAt = nullptr;
    std::vector<Frame> stack;
    stack.push_back({FDoc.Document(), FBegin, 0});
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
        Frame& top = stack.back();
        TXMLNode* node = top.Node;
        const bool childless = node->FNodes.Count() == 0 && FPending.size() == top.FirstPending;
        const Ch first = tb < gt ? *tb : Ch(0);
        if (first == Ch('!')) {
            if (childless) {
                const Ch* open = FindSeq(tb, gt, "![CDATA[");
                const Ch* close = open ? FindSeq(tb, gt, "]]") : nullptr;
                if (open && close) {
                    const Ch* cb = open + 8;
                    const Ch* ce = FindSeq(cb, gt, "]]");
                    node->FText = ce ? Make(cb, ce) : QString();
                } else {
                    node->FText = Make(tb, gt);
                }
            }
        } else if (first == Ch('/')) {
            if (childless && TrimControl(node->FText).isEmpty()) {
                const Ch* b = top.ContentStart;
                const Ch* e = lt;
                TrimSpan<Ch>(b, e, [](Ch c) { return IsControlOrSpace(c); });
                node->FText = Intern(b, e, 16, false);
            }
            CloseFrame(top);
            stack.pop_back();
            if (stack.empty())
                return;
        } else if (first == Ch('?')) {
            ProcessingInstruction(tb, gt);
        } else {
            const Ch* te = gt;
            const bool selfClosing = te > tb && *(te - 1) == Ch('/');
            if (selfClosing)
                --te;
            else if (stack.size() > size_t(TSimpleXML::MaxDepth)) {
                cutAt = lt;
                break;
            }
            TXMLNode* child = StartTag(node, tb, te);
            FPending.push_back(child);
            if (!selfClosing)
                stack.push_back({child, pos, FPending.size()});
        }
    }
    // The text ended inside open elements: keep what was built.
    while (!stack.empty()) {
        CloseFrame(stack.back());
        stack.pop_back();
    }
    // A document cut at the depth limit is not the document that was sent;
    // the tree stays consistent, but the caller must not take it as whole.
    if (cutAt)
        throw EParseError(
            QStringLiteral("The document nests deeper than %1 elements").arg(TSimpleXML::MaxDepth),
            TParseErrorKind::TooLarge, std::int64_t(cutAt - FBegin));
}

template <class Ch> void TXMLParser<Ch>::CloseFrame(const Frame& frame) {
    // Hand the element its children in one exactly sized array.
    const size_t n = FPending.size() - frame.FirstPending;
    if (n == 0)
        return;
    TXMLNodes& nodes = frame.Node->FNodes;
    TXMLArray<TXMLNode*>& items = nodes.FItems;
    ReserveFor(items, nodes.FArena, quint32(n));
    std::copy(FPending.begin() + ptrdiff_t(frame.FirstPending), FPending.end(),
              items.FData + items.FCount);
    items.FCount += quint32(n);
    FPending.resize(frame.FirstPending);
}

template <class Ch> TXMLNode* TXMLParser<Ch>::StartTag(TXMLNode* parent, const Ch* b, const Ch* e) {
    TXMLNode* child = NewChild(parent);
#if defined(__SSE2__)
    if constexpr (sizeof(Ch) == 1) {
        if (e - b <= 64 && FEnd - b >= 64) {
            // A message repeats a few hundred distinct tags: an element
            // whose tag reads exactly like an earlier one's gets a copy of
            // that element's name and attributes.
            const size_t length = size_t(e - b);
            TTagSlot& slot = FTags[TagHash(b, length) & (kTagSlots - 1)];
            if (slot.Length == length && slot.Node && SameTag(slot.Bytes, b, length)) {
                const TXMLNode* model = slot.Node;
                child->FName = QString(model->FName); // in line, unlike copy assignment
                const TXMLArray<TXMLAttribute>& from = model->FAttributes.FItems;
                if (const quint32 n = from.FCount) {
                    TXMLArray<TXMLAttribute>& items = child->FAttributes.FItems;
                    ReserveFor(items, child->FAttributes.FArena, n);
                    for (quint32 i = 0; i < n; ++i)
                        new (items.FData + i) TXMLAttribute(from.FData[i]);
                    items.FCount = n;
                }
                return child;
            }
            ShortTag(child, b, length);
            slot = {b, length, child};
            return child;
        }
    }
#endif
    LongTag(child, b, e);
    return child;
}

template <class Ch> void TXMLParser<Ch>::ParseTag(TXMLNode* node, const Ch* b, const Ch* e) {
#if defined(__SSE2__)
    if constexpr (sizeof(Ch) == 1) {
        if (e - b <= 64 && FEnd - b >= 64) {
            ShortTag(node, b, size_t(e - b));
            return;
        }
    }
#endif
    LongTag(node, b, e);
}

template <class Ch> void TXMLParser<Ch>::LongTag(TXMLNode* child, const Ch* b, const Ch* e) {
    const Ch* ws = b;
    while (ws < e && !IsTagSpace(*ws))
        ++ws;
    child->FName = Intern(b, ws, 64, true);
    if (ws == e)
        return;

    // Attributes, in the rest of the tag from the first blank on. Each value
    // ends at the last double quote before the next "=", else at the last
    // blank before it, else at that "=" itself. Every attribute consumes an
    // "=" of its own, so their count sizes the element's array once.
    const size_t equals = CountOf(ws, e, FEnd, Ch('='));
    if (equals == 0)
        return;
    TXMLArray<TXMLAttribute>& items = child->FAttributes.FItems;
    ReserveFor(items, child->FAttributes.FArena, quint32(equals));
    const Ch* p = ws;
    const Ch* eq1 = ScanTo(p, e, FEnd, Ch('='));
    for (;;) {
        const Ch* nb = p;
        const Ch* ne = eq1;
        TrimSpan<Ch>(nb, ne, [](Ch c) { return IsTagSpace(c); });

        const Ch* eq2 = ScanTo(eq1 + 1, e, FEnd, Ch('='));
        const Ch* last; // inclusive end of the value
        if (eq2 == e) {
            last = e - 1;
        } else {
            // Searched backwards from the next "=": in a well-formed tag the
            // closing quote is just before the next attribute's name.
            last = eq2;
            for (const Ch* q = eq2 - 1; q > eq1; --q) {
                if (*q == Ch('"')) {
                    last = q;
                    break;
                }
            }
            if (last == eq2) {
                for (const Ch* q = eq2 - 1; q > eq1; --q) {
                    if (IsTagSpace(*q)) {
                        last = q;
                        break;
                    }
                }
            }
        }
        const Ch* vb = eq1 + 1;
        const Ch* ve = last + 1;
        if (ve < vb)
            ve = vb;
        TrimSpan<Ch>(vb, ve, [](Ch c) { return IsTagSpace(c); });
        Unquote<Ch>(vb, ve, Ch('"'));
        Unquote<Ch>(vb, ve, Ch('\''));
        QString name = Intern(nb, ne, 64, true);
        QString value = Intern(vb, ve, 32, true);
        new (items.FData + items.FCount) TXMLAttribute(std::move(name), std::move(value));
        ++items.FCount;
        p = last + 1;
        if (p >= e)
            break;
        eq1 = eq2 >= p ? eq2 : ScanTo(p, e, FEnd, Ch('='));
        if (eq1 == e)
            break;
    }
    return;
}

template <class Ch> void TXMLParser<Ch>::ShortTag(TXMLNode* child, const Ch* b, size_t length) {
#if defined(__SSE2__)
    if constexpr (sizeof(Ch) == 1) {
        const TTagMasks m = TagMasks(b, length);
        const size_t ws = m.Blanks ? LowestBit(m.Blanks) : length;
        child->FName = Intern(b, b + ws, 64, true);
        // The scan for "=" starts at the first blank: one in the name is kept.
        quint64 equals = m.Equals & ~LowBits(ws);
        if (equals == 0)
            return;
        size_t count = 0;
        for (quint64 c = equals; c; c &= c - 1)
            ++count;
        TXMLArray<TXMLAttribute>& items = child->FAttributes.FItems;
        ReserveFor(items, child->FAttributes.FArena, quint32(count));
        size_t p = ws;
        size_t eq1 = LowestBit(equals);
        for (;;) {
            // The name is [p, eq1) without blanks around it.
            size_t nb = eq1, ne = eq1;
            if (const quint64 word = ~m.Blanks & BitRange(p, eq1)) {
                nb = LowestBit(word);
                ne = HighestBit(word) + 1;
            }
            const quint64 later = equals & ~LowBits(eq1 + 1);
            size_t eq2 = length;
            size_t last; // inclusive end of the value
            if (!later) {
                last = length - 1;
            } else {
                eq2 = LowestBit(later);
                const quint64 between = BitRange(eq1 + 1, eq2);
                if (const quint64 q = m.Quotes & between)
                    last = HighestBit(q);
                else if (const quint64 w = m.Blanks & between)
                    last = HighestBit(w);
                else
                    last = eq2;
            }
            size_t vb = eq1 + 1;
            size_t ve = std::max(last + 1, vb);
            if (const quint64 word = ~m.Blanks & BitRange(vb, ve)) {
                vb = LowestBit(word);
                ve = HighestBit(word) + 1;
            } else {
                vb = ve;
            }
            const Ch* vbp = b + vb;
            const Ch* vep = b + ve;
            Unquote<Ch>(vbp, vep, Ch('"'));
            Unquote<Ch>(vbp, vep, Ch('\''));
            QString name = Intern(b + nb, b + ne, 64, true);
            QString value = Intern(vbp, vep, 32, true);
            new (items.FData + items.FCount) TXMLAttribute(std::move(name), std::move(value));
            ++items.FCount;
            p = last + 1;
            if (p >= length)
                break;
            if (eq2 < length && eq2 >= p) {
                eq1 = eq2;
            } else {
                const quint64 rest = equals & ~LowBits(p);
                if (!rest)
                    break;
                eq1 = LowestBit(rest);
            }
        }
    }
#else
    (void)child;
    (void)b;
    (void)length;
#endif
}

template <class Ch>
QString TXMLParser<Ch>::DeclarationValue(const Ch* b, const Ch* e, const char* key) {
    const Ch* k = FindSeq(b, e, key);
    if (!k)
        return QString();
    const Ch* eq = FindChar(k + std::strlen(key), e, Ch('='));
    if (!eq)
        return QString();
    const Ch* vb = eq + 1;
    const Ch* ve = vb;
    while (ve < e && !IsTagSpace(*ve))
        ++ve;
    if (ve == e) // no blank: the value stops before the tag's last character
        ve = e - 1;
    if (ve < vb)
        ve = vb;
    Unquote<Ch>(vb, ve, Ch('"'));
    Unquote<Ch>(vb, ve, Ch('\''));
    return Make(vb, ve);
}

template <class Ch> void TXMLParser<Ch>::ProcessingInstruction(const Ch* b, const Ch* e) {
    if (FindSeq(b, e, "version"))
        FDoc.FVersion = DeclarationValue(b, e, "version");
    if (FindSeq(b, e, "encoding"))
        FDoc.FEncoding = DeclarationValue(b, e, "encoding");
}

