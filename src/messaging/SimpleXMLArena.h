#pragma once

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

// Bump allocation in 64 KiB chunks; nothing is freed until Reset or
// destruction. A large request gets a chunk of its own. In a header so the
// parser's per-element allocations are inlined.
class TXMLArena {
public:
    TXMLArena() = default;
    ~TXMLArena() { Reset(); }
    TXMLArena(const TXMLArena&) = delete;
    TXMLArena& operator=(const TXMLArena&) = delete;

    void* Allocate(size_t bytes) {
        bytes = (bytes + 15) & ~size_t(15);
        if (bytes > FLeft) [[unlikely]]
            NewChunk(bytes);
        void* p = FNext;
        FNext += bytes;
        FLeft -= bytes;
        return p;
    }

    void Reset() {
        for (char* c : FChunks)
            std::free(c);
        FChunks.clear();
        FNext = nullptr;
        FLeft = 0;
    }

private:
    void NewChunk(size_t bytes) {
        const size_t size = std::max(bytes, kChunk);
        char* chunk = static_cast<char*>(std::malloc(size));
        if (!chunk)
            throw std::bad_alloc();
        FChunks.push_back(chunk);
        FNext = chunk;
        FLeft = size;
    }

    static constexpr size_t kChunk = 64 * 1024;
    std::vector<char*> FChunks;
    char* FNext = nullptr;
    size_t FLeft = 0;
};

// Storage of elements and their arrays: from the arena when there is one,
// else from the heap (a stand-alone element).
inline void* XmlAllocate(TXMLArena* arena, size_t bytes) {
    return arena ? arena->Allocate(bytes) : ::operator new(bytes);
}
inline void XmlDeallocate(TXMLArena* arena, void* p) {
    if (!arena)
        ::operator delete(p);
}
