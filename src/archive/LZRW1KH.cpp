/*
 * Codes and decodes single LZRW1-KH chunks. Compress finds earlier occurrences through a 4096-slot
 * hash table of three-byte prefixes, and emits literals, back-copies and runs under 16-bit control
 * words whose bits are filled from the top. It falls back to a stored chunk as soon as the coded
 * output would not be smaller. Decompress walks the same layout one control bit per item, checking
 * each item against the chunk's end and ChunkSize before it writes. The two functions share only
 * the item formats, so a change to one layout must be made in both.
 */
#include "archive/LZRW1KH.h"

#include <cstring>

namespace LZRW1KH {

namespace {

// A copy's offset has 12 bits, and offset 0 is taken to mark a run, so copies reach 1 to 4095
// bytes back.
constexpr int MaxOffset = 4095;
// Copy length is stored in four bits as length - MinCopy, which gives 3 to 18.
constexpr int MinCopy = 3;
constexpr int MaxCopy = 18;
constexpr int MinRun = 16;
// Keeping the stored run count n below 4096 leaves the upper nibble of its high byte zero, so the
// decoder still reads the item's offset as 0.
constexpr int MaxRun = 4095 + MinRun;
constexpr int HashBits = 12;

// Packs three bytes into 24 bits, multiplies, and keeps the top HashBits bits, so the result is
// always an index from 0 to 4095.
inline unsigned Hash(const std::uint8_t* p) {
    const unsigned v = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - HashBits);
}

} // namespace

int Decompress(const std::uint8_t* source, int sourceSize, std::uint8_t* dest) {
    if (sourceSize < 2)
        return 0;
    if (source[0] == FlagCopied) {
        // A stored chunk has its flag byte on top of the data, so at most BufferSize - 1 data
        // bytes are accepted.
        if (sourceSize - 1 > BufferSize)
            return -1;
        std::memcpy(dest, source + 1, size_t(sourceSize - 1));
        return sourceSize - 1;
    }
    if (source[0] != FlagCompressed)
        return -1;
    // The first control word would lie past a two-byte chunk: nothing to decode.
    if (sourceSize < 3)
        return 0;
    // The first control word sits in bytes 1 and 2, and items start at byte 3.
    unsigned command = unsigned(source[1]) << 8 | source[2];
    int bit = 16;
    int x = 3;
    int size = 0;
    while (x < sourceSize) {
        if (bit == 0) {
            // Every 16 items a new control word follows in the item stream; a control word with no
            // item after it counts as corrupt.
            if (x + 2 > sourceSize)
                return -1;
            command = unsigned(source[x]) << 8 | source[x + 1];
            bit = 16;
            x += 2;
            if (x >= sourceSize)
                return -1;
        }
        // Bit 15 of the shifted control word clear means a literal byte.
        if ((command & 0x8000) == 0) {
            if (size >= ChunkSize)
                return -1;
            dest[size++] = source[x++];
        } else {
            if (x + 2 > sourceSize)
                return -1;
            // The offset takes the first byte and the high nibble of the second; the low nibble is
            // the copy length or, for a run, the top of its count.
            const int offset = int(source[x]) << 4 | source[x + 1] >> 4;
            if (offset == 0) {
                if (x + 4 > sourceSize)
                    return -1;
                // Offset 0 leaves the second byte below 16, so the count is 16 to 4111; for
                // example the bytes 00 00 04 41 give 20 bytes of 0x41.
                const int count = (int(source[x + 1]) << 8 | source[x + 2]) + MinRun;
                if (size + count > ChunkSize)
                    return -1;
                std::memset(dest + size, source[x + 3], size_t(count));
                size += count;
                x += 4;
            } else {
                const int count = (source[x + 1] & 0x0F) + MinCopy;
                // The first test rejects a copy that would start before dest.
                if (offset > size || size + count > ChunkSize)
                    return -1;
                // Byte by byte: an overlapping copy repeats what it just wrote.
                const std::uint8_t* from = dest + size - offset;
                for (int k = 0; k < count; ++k)
                    dest[size + k] = from[k];
                size += count;
                x += 2;
            }
        }
        // Moves the next item's bit into bit 15.
        command = (command << 1) & 0xFFFF;
        --bit;
    }
    return size;
}

int Compress(const std::uint8_t* source, int sourceSize, std::uint8_t* dest) {
    // A stored chunk is flag 128 followed by the raw bytes, sourceSize + 1 in all.
    auto store = [&] {
        dest[0] = FlagCopied;
        std::memcpy(dest + 1, source, size_t(sourceSize));
        return sourceSize + 1;
    };
    // Inputs under four bytes are always stored.
    if (sourceSize < 4)
        return store();

    int hash[1 << HashBits];
    // Filling with 0xFF bytes makes every entry -1, meaning no earlier position for that hash.
    std::memset(hash, 0xFF, sizeof hash);
    dest[0] = FlagCompressed;
    int control = 1; // where the current control word goes
    int y = 3;       // next output byte
    unsigned command = 0;
    int bit = 0;
    int x = 0;
    while (x < sourceSize) {
        // After 16 items the finished word goes into its reserved slot, and the next two output
        // bytes are reserved for the following word.
        if (bit == 16) {
            dest[control] = std::uint8_t(command >> 8);
            dest[control + 1] = std::uint8_t(command);
            control = y;
            y += 2;
            command = 0;
            bit = 0;
        }
        // A longer stretch of one byte value codes best as a run.
        int run = 1;
        while (x + run < sourceSize && run < MaxRun && source[x + run] == source[x])
            ++run;
        // For example, 20 equal bytes give n = 4 and the item 00 00 04 value.
        if (run >= MinRun) {
            const int n = run - MinRun;
            dest[y++] = 0;
            dest[y++] = std::uint8_t(n >> 8);
            dest[y++] = std::uint8_t(n);
            dest[y++] = source[x];
            command = command << 1 | 1;
            x += run;
        } else {
            int length = 0;
            int offset = 0;
            if (x + MinCopy <= sourceSize) {
                const unsigned h = Hash(source + x);
                const int candidate = hash[h];
                // The slot always takes the current position, so only the latest occurrence of
                // each hash is kept. Since candidate < x, offset is at least 1 and never collides
                // with the run marker.
                hash[h] = x;
                offset = x - candidate;
                if (candidate >= 0 && offset <= MaxOffset) {
                    // The match may run past x into the bytes being coded; the decoder's
                    // byte-by-byte copy reproduces that overlap.
                    const int limit = sourceSize - x < MaxCopy ? sourceSize - x : MaxCopy;
                    while (length < limit && source[candidate + length] == source[x + length])
                        ++length;
                }
            }
            if (length >= MinCopy) {
                // For example, offset 0x123 with length 5 gives the bytes 0x12 and 0x32.
                dest[y++] = std::uint8_t(offset >> 4);
                dest[y++] = std::uint8_t((offset & 0x0F) << 4 | (length - MinCopy));
                command = command << 1 | 1;
                x += length;
            } else {
                dest[y++] = source[x++];
                command <<= 1;
            }
        }
        ++bit;
        // Output has already passed the input size, so coding cannot win and the chunk is stored
        // instead.
        if (y > sourceSize)
            return store();
    }
    // Left-aligns the bits of a partly used control word; the unused low bits stay zero.
    command <<= 16 - bit;
    dest[control] = std::uint8_t(command >> 8);
    dest[control + 1] = std::uint8_t(command);
    return y < sourceSize + 1 ? y : store();
}

} // namespace LZRW1KH
