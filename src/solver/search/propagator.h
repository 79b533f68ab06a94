// The contract between the search core and the propagators that draw consequences beyond the
// nogoods: the aggregates, the unfounded-set check and the cost bound of an optimising search.
//
// A propagator is registered with the core (SEARCH_CORE::addPropagator), which gives it a number;
// it asks the core to call it when a literal becomes true (SEARCH_CORE::watch, with a number of
// its own that comes back with the call). The core calls, in this order:
// - `propagate(core, literal, data)` for each watch of a literal that became true, when
//   propagation reaches the literal on the trail, after the literal's nogoods;
// - `propagateFixpoint(core)` once unit propagation has nothing left, propagators in the order
//   they were registered, the cheap ones first; a propagator that assigns something sends the
//   core back to unit propagation;
// - `reason(core, literal, data, scratch)` when conflict analysis needs the literals that made a
//   literal this propagator forced true (with SEARCH_CORE::force) hold: every one of them true and
//   assigned before it. It returns them, either written into `scratch` (empty when it is called)
//   or where it keeps them itself, unchanged until it is next asked for a reason;
// - `undo(core, level)` when the search takes back every level above `level`.
// Each returns false for a contradiction, which it reports through SEARCH_CORE::fail or
// SEARCH_CORE::force. A propagator holds no reference to the search that owns it: what it needs of
// the search it is given in these calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/search/literal.h"

class SEARCH_CORE;

class PROPAGATOR {
public:
    virtual ~PROPAGATOR() = default;
    virtual bool propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) = 0;
    virtual bool propagateFixpoint(SEARCH_CORE &) { return true; }
    virtual std::span<const MG_LITERAL> reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data,
                                               std::vector<MG_LITERAL> &scratch) = 0;
    virtual void undo(SEARCH_CORE &core, uint32_t level) = 0;
};
