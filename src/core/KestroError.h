#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// The one base of every error the project raises. It carries the human text;
// parsers add what went wrong and where, so tests can assert on those and
// people read the text.
class EKestroError : public std::runtime_error {
public:
    explicit EKestroError(const QString& message);

    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

enum class TParseErrorKind {
    Malformed,     // the input does not have the expected shape
    Truncated,     // the input ends early
    TooLarge,      // a length or size exceeds what we accept
    Unsupported,   // a valid but unsupported form
    Checksum,      // a check value does not match
};

class EParseError : public EKestroError {
public:
    EParseError(const QString& message, TParseErrorKind kind, std::int64_t position = -1);

    TParseErrorKind Kind() const { return FKind; }
    // Byte or character offset in the input where the problem was found; -1 when unknown.
    std::int64_t Position() const { return FPosition; }

private:
    TParseErrorKind FKind;
    std::int64_t FPosition;
};
