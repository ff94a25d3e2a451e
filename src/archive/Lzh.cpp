/*
 * Implements LZHUF. The encoder finds matches in a 4096-byte ring buffer through one binary search
 * tree per first byte, and the decoder rebuilds the same ring buffer. Both keep an identical
 * adaptive Huffman tree (THuffman) over 314 character codes, where 0 to 255 are literals and the
 * codes above them are match lengths. The tree is updated right after each code, so both sides
 * must start from the same Start() state and the same space-filled buffer and update in the same
 * order. Match positions are coded apart from the tree: the upper six bits through the PCode/PLen
 * tables, the lower six as plain bits.
 */
#include "archive/Lzh.h"

#include <array>
#include <cstring>
#include <memory>

namespace Lzh {

// The bit length of the code for each value of a position's upper six bits; EncodePosition indexes
// it with c >> 6.
constexpr std::uint8_t PLen[64] = {
    0x03, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x08, 0x08, 0x08, 0x08,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
};

// The code for each upper-bits value, left-aligned in a byte; only its top PLen[j] bits are sent.
constexpr std::uint8_t PCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90,
    0x94, 0x98, 0x9C, 0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2,
    0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE, 0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC,
    0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE, 0xF0, 0xF1, 0xF2, 0xF3,
    0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

namespace {

// d_code and d_len are the inverse of p_code and p_len: every 8-bit value whose
// leading p_len[j] bits equal p_code[j] decodes to upper position bits j.
constexpr TDecodeTables MakeDecodeTables() {
    TDecodeTables t{};
    for (int j = 0; j < 64; ++j) {
        // A code of length L leaves 8 - L free low bits, so it fills 2^(8-L) entries; a 3-bit code
        // fills 32.
        const int span = 1 << (8 - PLen[j]);
        for (int k = 0; k < span; ++k) {
            t.Code[PCode[j] + k] = std::uint8_t(j);
            t.Len[PCode[j] + k] = PLen[j];
        }
    }
    return t;
}

} // namespace

// Built at compile time, so the decoder never fills it at run time.
constexpr TDecodeTables DTables = MakeDecodeTables();

namespace {

// The adaptive Huffman tree: leaves T to T + NChar - 1 stand for the codes,
// nodes are kept in order of frequency, freq[T] is a sentinel.
struct THuffman {
    // The extra entry at T holds the sentinel that stops Update's forward search.
    unsigned freq[T + 1];
    int prnt[T + NChar];
    int son[T];

    // Leaves 0 to NChar-1 start with frequency 1. son[i] >= T marks a leaf holding code son[i] -
    // T; otherwise son[i] and son[i] + 1 are the two children.
    void Start() {
        for (int i = 0; i < NChar; ++i) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        // Pairs nodes i and i+1 into internal nodes NChar to R, 313 in all, so R ends up as the
        // root.
        for (int i = 0, j = NChar; j <= R; i += 2, ++j) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
        }
        freq[T] = 0xFFFF;
        // Update's climb ends when the parent reached is 0, which happens right after the root.
        prnt[R] = 0;
    }

    // Halves the frequencies and rebuilds the tree from the leaves.
    void Reconstruct() {
        // Gathers the leaves to the front with their counts halved; rounding up keeps every count
        // at least 1.
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (son[i] >= T) {
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                ++j;
            }
        }
        // Each new pair node is inserted at its sorted place by shifting the larger entries up,
        // which keeps freq in nondecreasing order.
        for (int i = 0, j2 = NChar; j2 < T; i += 2, ++j2) {
            const unsigned f = freq[j2] = freq[i] + freq[i + 1];
            int k = j2 - 1;
            while (f < freq[k])
                --k;
            ++k;
            const size_t moved = size_t(j2 - k);
            std::memmove(&freq[k + 1], &freq[k], moved * sizeof freq[0]);
            freq[k] = f;
            std::memmove(&son[k + 1], &son[k], moved * sizeof son[0]);
            son[k] = i;
        }
        // Parent links are rebuilt from son: one link for a leaf, two for an internal node's
        // children.
        for (int i = 0; i < T; ++i) {
            const int k = son[i];
            if (k >= T)
                prnt[k] = i;
            else
                prnt[k] = prnt[k + 1] = i;
        }
    }

    void Update(int c) {
        // Halving starts once the root's count, the total of all counts, reaches MaxFreq.
        if (freq[R] == MaxFreq)
            Reconstruct();
        c = prnt[c + T];
        do {
            const unsigned k = ++freq[c];
            int l = c + 1;
            // When the raised count exceeds the next node's, l is advanced to the last node still
            // below k, and c swaps places with it so freq stays sorted. The 0xFFFF sentinel at T
            // stops the scan.
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                --l;
                freq[c] = freq[l];
                freq[l] = k;

                // Swaps the subtrees of c and l and repoints their children's parents. A child
                // pair stays at its even and odd slot, so bit k & 1 keeps its meaning.
                const int i = son[c];
                prnt[i] = l;
                if (i < T)
                    prnt[i + 1] = l;
                const int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T)
                    prnt[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }
};

// Beyond this many bytes of zeros past the input's end a stream is broken:
// a complete one never needs more than the two its 16-bit buffer reads ahead.
constexpr int MaxOverrun = 4;

class TDecoder {
public:
    TDecoder(QByteArrayView input)
        : FIn(reinterpret_cast<const std::uint8_t*>(input.data())), FSize(input.size()) {}

    // Returns 0 for a non-positive size without reading input.
    qint64 Run(qint64 originalSize, QByteArray& out) {
        if (originalSize <= 0)
            return 0;
        FHuff.Start();
        // The whole ring buffer is zeroed, then all but the last F bytes become spaces, the same
        // start state the encoder sets, so early copies can refer to it.
        std::memset(FText, 0, sizeof FText);
        std::memset(FText, ' ', N - F);
        int r = N - F;
        const qsizetype start = out.size();
        // The last copy may overshoot by up to F - 1 bytes.
        out.resize(start + originalSize + F);
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + start);
        qint64 count = 0;
        while (count < originalSize) {
            // Codes below 256 are literal bytes; the codes above stand for match lengths.
            const int c = DecodeChar();
            if (c < 256) {
                dst[count++] = std::uint8_t(c);
                FText[r] = std::uint8_t(c);
                r = (r + 1) & (N - 1);
            } else {
                // The decoded position is a distance minus one back from r; for example r = 100
                // and position 0 give i = 99, the byte written last.
                const int i = (r - DecodePosition() - 1) & (N - 1);
                // Length is c - 253, so code 256 gives 3 (Threshold + 1) and code 313 gives 60
                // (F).
                const int j = c - 255 + Threshold;
                for (int k = 0; k < j; ++k) {
                    const std::uint8_t b = FText[(i + k) & (N - 1)];
                    dst[count++] = b;
                    FText[r] = b;
                    r = (r + 1) & (N - 1);
                }
            }
            // Checked after each item, so a broken stream stops while its overrun is still small.
            if (FOverrun > MaxOverrun) {
                out.resize(start);
                return -1;
            }
        }
        out.resize(start + count);
        return count;
    }

private:
    // Keeps at least nine bits ready in a 16-bit window read from the top. Each byte past the
    // input's end reads as 0 and is counted in FOverrun.
    void Fill() {
        while (FLen <= 8) {
            unsigned b = 0;
            if (FPos < FSize)
                b = FIn[FPos++];
            else
                ++FOverrun;
            // The new byte is placed just below the FLen bits still pending.
            FBuf |= b << (8 - FLen);
            FLen += 8;
        }
    }

    int GetBit() {
        Fill();
        const int bit = int(FBuf >> 15) & 1;
        FBuf = (FBuf << 1) & 0xFFFF;
        --FLen;
        return bit;
    }

    unsigned GetByte() {
        Fill();
        const unsigned b = FBuf >> 8;
        FBuf = (FBuf << 8) & 0xFFFF;
        FLen -= 8;
        return b;
    }

    int DecodeChar() {
        // Walks from the root, taking son[c] for bit 0 and son[c] + 1 for bit 1, until it reaches
        // a leaf index at or above T.
        int c = FHuff.son[R];
        while (c < T)
            c = FHuff.son[c + GetBit()];
        c -= T;
        FHuff.Update(c);
        return c;
    }

    // The first byte holds the upper bits' code of length L and 8 - L low bits. Reading L - 2 more
    // bits completes six low bits, which i & 0x3F keeps; for L = 3, five low bits come with the
    // byte and one more is read.
    int DecodePosition() {
        unsigned i = GetByte();
        const unsigned c = unsigned(DTables.Code[i]) << 6;
        int j = DTables.Len[i] - 2;
        while (j-- > 0)
            i = (i << 1) + unsigned(GetBit());
        return int(c | (i & 0x3F));
    }

    const std::uint8_t* FIn;
    qsizetype FSize;
    qsizetype FPos = 0;
    int FOverrun = 0;
    unsigned FBuf = 0;
    int FLen = 0;
    THuffman FHuff;
    std::uint8_t FText[N];
};

// The reference's LZSS search: a binary tree per first byte over the ring buffer.
class TEncoder {
public:
    QByteArray Run(QByteArrayView data) {
        if (data.isEmpty())
            return {};
        const auto* in = reinterpret_cast<const std::uint8_t*>(data.data());
        const qsizetype inSize = data.size();
        qsizetype inPos = 0;
        // Reserves room for about half the input; the array grows further if needed.
        FOut.reserve(inSize / 2 + 16);

        FHuff.Start();
        InitTree();
        int s = 0;
        int r = N - F;
        std::memset(FText, 0, sizeof FText);
        std::memset(FText, ' ', size_t(r));
        int len = 0;
        // Loads up to F bytes of look-ahead at r.
        while (len < F && inPos < inSize)
            FText[r + len++] = in[inPos++];
        // Inserts the F all-space strings before r, so the first bytes can match the preset spaces
        // the decoder also starts with.
        for (int i = 1; i <= F; ++i)
            InsertNode(r - i);
        InsertNode(r);
        do {
            // Near the end the look-ahead holds fewer than F bytes, and a match must not run past
            // them.
            if (FMatchLength > len)
                FMatchLength = len;
            // A match of Threshold bytes or fewer is sent as one literal and advances one byte.
            if (FMatchLength <= Threshold) {
                FMatchLength = 1;
                EncodeChar(FText[r]);
            } else {
                // Length 3 gives code 256, the inverse of the decoder's c - 253.
                EncodeChar(unsigned(255 - Threshold + FMatchLength));
                EncodePosition(unsigned(FMatchPosition));
            }
            const int last = FMatchLength;
            int i = 0;
            // Slides the window by the coded length: the oldest string s leaves the tree, its slot
            // takes the next input byte, and the string at the new r is inserted.
            for (; i < last && inPos < inSize; ++i) {
                const std::uint8_t c = in[inPos++];
                DeleteNode(s);
                FText[s] = c;
                // The first F - 1 bytes are mirrored past N, so a comparison starting near the
                // buffer's end reads on without wrapping.
                if (s < F - 1)
                    FText[s + N] = c;
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                InsertNode(r);
            }
            // Once input is exhausted the look-ahead shrinks, and nothing is inserted once it is
            // empty.
            while (i++ < last) {
                DeleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len)
                    InsertNode(r);
            }
        } while (len > 0);
        // Pads the last partial byte with zero bits at the low end.
        if (FBits > 0)
            FOut.append(char(FAcc << (8 - FBits)));
        return FOut;
    }

private:
    // N is one past the ring positions, so FLson and FDad have room for it; FRson's entries N+1 to
    // N+256 are the tree roots, one per first byte.
    static constexpr int Nil = N;

    void InitTree() {
        for (int i = N + 1; i <= N + 256; ++i)
            FRson[i] = Nil;
        for (int i = 0; i < N; ++i)
            FDad[i] = Nil;
    }

    // Descends the tree for key[0], comparing up to F bytes with each node. It keeps the longest
    // match, and among equal lengths the smallest position, the nearest one.
    void InsertNode(int r) {
        int cmp = 1;
        const std::uint8_t* key = &FText[r];
        int p = N + 1 + key[0];
        FRson[r] = FLson[r] = Nil;
        FMatchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (FRson[p] != Nil) {
                    p = FRson[p];
                } else {
                    FRson[p] = r;
                    FDad[r] = p;
                    return;
                }
            } else {
                if (FLson[p] != Nil) {
                    p = FLson[p];
                } else {
                    FLson[p] = r;
                    FDad[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < F; ++i) {
                if ((cmp = key[i] - FText[p + i]) != 0)
                    break;
            }
            if (i > Threshold) {
                // Distance back from r minus one; for example r = 10 and p = 5 give 4.
                const int position = ((r - p) & (N - 1)) - 1;
                if (i > FMatchLength) {
                    FMatchPosition = position;
                    // A full F-byte match cannot be bettered, so the search stops and the older p
                    // is replaced by r.
                    if ((FMatchLength = i) >= F)
                        break;
                } else if (i == FMatchLength && position < FMatchPosition) {
                    FMatchPosition = position;
                }
            }
        }
        // A full-length match: r takes p's place in the tree.
        FDad[r] = FDad[p];
        FLson[r] = FLson[p];
        FRson[r] = FRson[p];
        FDad[FLson[p]] = r;
        FDad[FRson[p]] = r;
        if (FRson[FDad[p]] == p)
            FRson[FDad[p]] = r;
        else
            FLson[FDad[p]] = r;
        FDad[p] = Nil;
    }

    void DeleteNode(int p) {
        // A string not in any tree has Nil as its parent and is left alone.
        if (FDad[p] == Nil)
            return;
        int q;
        if (FRson[p] == Nil) {
            q = FLson[p];
        } else if (FLson[p] == Nil) {
            q = FRson[p];
        } else {
            // With two children, p is replaced by the rightmost node of its left subtree, which is
            // first unlinked from its own place.
            q = FLson[p];
            if (FRson[q] != Nil) {
                do {
                    q = FRson[q];
                } while (FRson[q] != Nil);
                FRson[FDad[q]] = FLson[q];
                FDad[FLson[q]] = FDad[q];
                FLson[q] = FLson[p];
                FDad[FLson[p]] = q;
            }
            FRson[q] = FRson[p];
            FDad[FRson[p]] = q;
        }
        FDad[q] = FDad[p];
        if (FRson[FDad[p]] == p)
            FRson[FDad[p]] = q;
        else
            FLson[FDad[p]] = q;
        FDad[p] = Nil;
    }

    void PutBits(int count, unsigned value) {
        // Bits are appended at the low end of FAcc and written out from the top, eight at a time,
        // leaving fewer than eight pending.
        FAcc = (FAcc << count) | (value & ((1u << count) - 1));
        FBits += count;
        while (FBits >= 8) {
            FBits -= 8;
            FOut.append(char(FAcc >> FBits));
        }
        FAcc &= (1u << FBits) - 1;
    }

    void EncodeChar(unsigned c) {
        // Bits from the leaf up; sent from the root down.
        std::uint8_t path[T];
        int n = 0;
        // Each node's parity tells whether it is its parent's second child. The climb stops below
        // R, so the root adds no bit.
        int k = FHuff.prnt[c + T];
        do {
            path[n++] = std::uint8_t(k & 1);
        } while ((k = FHuff.prnt[k]) != R);
        while (n > 0)
            PutBits(1, path[--n]);
        // Updates after sending, in the same order as DecodeChar.
        FHuff.Update(int(c));
    }

    void EncodePosition(unsigned c) {
        // Upper six bits go through the table, the lower six go out as they are, matching
        // DecodePosition.
        const unsigned i = c >> 6;
        PutBits(PLen[i], unsigned(PCode[i]) >> (8 - PLen[i]));
        PutBits(6, c & 0x3F);
    }

    // The F - 1 extra bytes hold the mirror written in Run.
    std::uint8_t FText[N + F - 1];
    int FLson[N + 1];
    int FRson[N + 257];
    int FDad[N + 1];
    int FMatchPosition = 0;
    int FMatchLength = 0;
    THuffman FHuff;
    QByteArray FOut;
    unsigned FAcc = 0;
    int FBits = 0;
};

} // namespace

qint64 Decode(QByteArrayView input, qint64 originalSize, QByteArray& out) {
    auto decoder = std::make_unique<TDecoder>(input);
    return decoder->Run(originalSize, out);
}

QByteArray Encode(QByteArrayView data) {
    auto encoder = std::make_unique<TEncoder>();
    return encoder->Run(data);
}

} // namespace Lzh
