#pragma once

#include <cstdint>

// One chunk of the LZRW1-KH coder (Kurt Haenen's LZRW1 variant): a flag byte,
// then either the bytes as they are (128) or 16-bit control words, each
// governing 16 items: literals, copies from up to 4095 bytes back and runs.
namespace LZRW1KH {

constexpr std::uint8_t FlagCompressed = 64;
constexpr std::uint8_t FlagCopied = 128;
// Input bytes per chunk, and the most a compressed chunk decodes to.
constexpr int ChunkSize = 32768;
// A stored chunk of ChunkSize bytes needs the flag byte on top; the decoder's
// buffers are a little larger still.
constexpr int BufferSize = 32783;
// Worst case of Compress before it falls back to storing.
constexpr int MaxCompressedSize(int sourceSize) { return sourceSize + 8 + 2 * (sourceSize / 16 + 1); }

// Decodes one chunk into dest (room for BufferSize bytes). Returns the number
// of bytes written, or -1 when the chunk is corrupt: an unknown flag, an item
// cut off by the chunk's end, a copy reaching before the output's start or
// output past ChunkSize bytes.
int Decompress(const std::uint8_t* source, int sourceSize, std::uint8_t* dest);

// Codes up to ChunkSize bytes into dest (room for MaxCompressedSize bytes);
// stores them when coding would not make them smaller. Returns the chunk size.
int Compress(const std::uint8_t* source, int sourceSize, std::uint8_t* dest);

} // namespace LZRW1KH
