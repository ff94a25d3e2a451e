#pragma once

#include "core/KestroError.h"

// Something the planner could not do: a database operation that failed, a
// file it cannot open, and (as EPlannerRefusal) a request or document it
// refuses. The text names what went wrong; whatever raised it has changed
// nothing.
class EPlannerError : public EKestroError {
public:
    using EKestroError::EKestroError;
};

// A request or document refused for what it says: unknown IDs, values out
// of range, a group that is missing. Sending it again cannot help, and the
// text is meant for whoever sent it. Every other error is the planner's own
// and a later attempt may well succeed.
class EPlannerRefusal : public EPlannerError {
public:
    using EPlannerError::EPlannerError;
};
