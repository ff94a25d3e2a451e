#pragma once

#include "core/KestroError.h"

// A request, a document or a database operation the planner refuses. The
// text is meant for the person (or desk) that sent it and names the entries
// at fault; whatever raised it has changed nothing.
class EPlannerError : public EKestroError {
public:
    using EKestroError::EKestroError;
};
