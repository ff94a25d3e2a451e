#pragma once

#include "core/KestroError.h"

// Errors of the resource archive. The message is the archive's own text; the
// kind and the position let callers and tests tell the failures apart without
// parsing the text. The position is the byte offset in the archive file (over
// the concatenated fragments) where the offending field or block starts, -1
// when unknown.
class EArchiveError : public EParseError {
public:
    using EParseError::EParseError;
};

// The underlying stream could not deliver what a field needs.
class EArchiveStreamError : public EArchiveError {
public:
    using EArchiveError::EArchiveError;
};

// An entry's data block could not be decoded.
class ECompressorError : public EArchiveError {
public:
    using EArchiveError::EArchiveError;
};

// zlib itself refused the data; the message is zlib's.
class EDecompressionError : public ECompressorError {
public:
    using ECompressorError::ECompressorError;
};
