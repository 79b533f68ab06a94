// The reason of a true literal as a list, for tests that compare or check reasons: read through
// SEARCH_CORE::forEachReasonLiteral, the one reader of reasons that analysis uses too.
#pragma once

#include <vector>

#include "solver/search/search_core.h"

inline void appendReason(SEARCH_CORE &core, MG_LITERAL l, std::vector<MG_LITERAL> &out) {
    core.forEachReasonLiteral(l, [&](MG_LITERAL p) { out.push_back(p); });
}
