/*
 * Passes the message to std::runtime_error as UTF-8 for what() and keeps the QString for
 * Message().
 */
#include "core/KestroError.h"

EKestroError::EKestroError(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message) {}

EParseError::EParseError(const QString& message, TParseErrorKind kind, std::int64_t position)
    : EKestroError(message), FKind(kind), FPosition(position) {}
