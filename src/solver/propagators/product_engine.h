// The products of #times during the search. A #times keeps no running values: a product saturated
// at the 64-bit limit cannot be divided back when an element leaves the undecided ones, and
// negative elements make its extremes depend on which of them are taken. Its range over all
// completions is recomputed from the assignment by one scan of its elements whenever one of them
// is decided; from it the engine gives its aggregate atoms their values, passes a decided atom's
// value on to its undecided elements (testing each both ways, while there are few), and explains
// both by leaving out decided elements as long as the rest still decide the guards.
//
// The engine is one of the parts of AGGREGATE_PROPAGATION, which routes the core's calls to it;
// it reads the functions in the AGGREGATE_INDEX (grounding's product in `grounded`) and keeps only
// whether each function is settled, restored level by level (VALUE_TRAIL).
#pragma once

#include <cstdint>
#include <vector>

#include "solver/propagators/aggregate_index.h"
#include "solver/propagators/value_trail.h"
#include "solver/search/assignment.h"

class SEARCH_CORE;

class PRODUCT_ENGINE {
public:
    explicit PRODUCT_ENGINE(const AGGREGATE_INDEX &index) : index(index) {}

    // A run of the index's #times functions; inferences are forced as propagator `id`.
    void start(uint32_t id);
    void release();
    void enter(uint32_t level) { trail.enter(level); }
    void undo(uint32_t level) { trail.undo(level); }

    // Every atom of function f has the value its verdict gives it (as SUM_ENGINE's).
    bool settled(uint32_t f) const { return settledMark[f] != 0; }
    void settle(uint32_t f);

    // The verdict on atom g's guards, read from the assignment; its reasons read both kinds of
    // elements.
    AGGREGATE_VERDICT verdict(const ASSIGNMENT &a, GATOM_ID g) const { return verdictWith(a, g, false, 0, false); }
    uint32_t verdictSide(GATOM_ID, AGGREGATE_VERDICT) const { return SIDE_BOTH; }
    AGGREGATE_VERDICT assignedVerdict(const ASSIGNMENT &a, GATOM_ID g) const { return verdict(a, g); }
    // The element inferences of atom g, true (`mustHold`) or false, while its verdict is open.
    bool mustHold(SEARCH_CORE &core, GATOM_ID g) { return propagateElements(core, g, AGGREGATE_FAILS); }
    bool mustFail(SEARCH_CORE &core, GATOM_ID g) { return propagateElements(core, g, AGGREGATE_HOLDS); }
    // The decided elements before `before` that make g's guards hold (`holds`) or fail, with atom
    // `supposed` taken as `supposedTrue`; false beyond a few dozen elements.
    bool explain(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue, uint32_t before, bool holds,
                 std::vector<MG_LITERAL> &out);

private:
    friend struct AGGREGATE_PROPAGATION_INSIGHT;

    const AGGREGATE_INDEX &index;
    uint32_t id = 0;
    std::vector<int64_t> settledMark;  // per function of the index
    VALUE_TRAIL trail;
    // Scratch of the reasons: the decided elements with their places on the trail and their
    // element positions.
    struct ITEM {
        uint32_t position;
        uint32_t element;
        MG_LITERAL literal;
    };
    std::vector<ITEM> items;

    // The verdict with the elements of atom `forced` (when `hasForced`) taken as `forcedTrue`.
    AGGREGATE_VERDICT verdictWith(const ASSIGNMENT &a, GATOM_ID g, bool hasForced, GATOM_ID forced,
                                  bool forcedTrue) const;
    template <class VALUE_OF>
    void range(uint32_t f, VALUE_OF valueOf, int64_t &minValue, int64_t &maxValue) const;
    bool inferenceAffordable(const ASSIGNMENT &a, uint32_t f) const;
    bool propagateElements(SEARCH_CORE &core, GATOM_ID g, AGGREGATE_VERDICT refused);
};
