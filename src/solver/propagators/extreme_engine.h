// The extremes of #max and #min during the search: each such function keeps its extreme true
// value and its extreme undecided one, from which the engine gives its aggregate atoms their
// values, passes a decided atom's value on to its undecided elements, and explains both with the
// first true elements on the trail and the false elements of the range that must be empty. A
// #min is a #max mirrored: "beyond" is below instead of above, and the guard its extreme must
// reach is the upper one.
//
// The engine is one of the parts of AGGREGATE_PROPAGATION, which routes the core's calls to it;
// it reads the functions in the AGGREGATE_INDEX and keeps its own values, restored level by level
// (VALUE_TRAIL). The running values count the elements the core has handed over; the inferences
// and the reasons read the assignment itself.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/propagators/aggregate_index.h"
#include "solver/propagators/value_trail.h"
#include "solver/search/assignment.h"

class SEARCH_CORE;

class EXTREME_ENGINE {
public:
    explicit EXTREME_ENGINE(const AGGREGATE_INDEX &index) : index(index) {}

    // The running values of the index's #max and #min functions from the elements the core has
    // handed over; inferences are forced as propagator `id`.
    void start(const ASSIGNMENT &a, uint32_t id);
    void release();
    void enter(uint32_t level) { trail.enter(level); }
    void undo(uint32_t level) { trail.undo(level); }

    // Element occurrence `o` was handed over with the value `elementTrue`.
    void elementDecided(const ASSIGNMENT &a, const AGGREGATE_OCCURRENCE &o, bool elementTrue);
    // Every atom of function f has the value its verdict gives it (see EXTREMES).
    bool settled(uint32_t f) const { return extremes[f].settled != 0; }
    void settle(uint32_t f);

    // The verdict on atom g's guards (not empty) from the running values; its reasons read both
    // kinds of elements.
    AGGREGATE_VERDICT verdict(const ASSIGNMENT &a, GATOM_ID g) const;
    uint32_t verdictSide(GATOM_ID, AGGREGATE_VERDICT) const { return SIDE_BOTH; }
    AGGREGATE_VERDICT assignedVerdict(const ASSIGNMENT &a, GATOM_ID g) const;
    // The element inferences of atom g, true (`mustHold`) or false, while its verdict is open.
    bool mustHold(SEARCH_CORE &core, GATOM_ID g);
    bool mustFail(SEARCH_CORE &core, GATOM_ID g);
    // The first true elements on the trail before `before`, and the false elements of a range,
    // that make g's guards hold (`holds`) or fail, with atom `supposed` taken as `supposedTrue`.
    bool explain(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue, uint32_t before, bool holds,
                 std::vector<MG_LITERAL> &out) const;

private:
    friend struct AGGREGATE_PROPAGATION_INSIGHT;

    const AGGREGATE_INDEX &index;
    uint32_t id = 0;

    // The extreme true and undecided values of a function (INT64_MIN for a #max, INT64_MAX for a
    // #min, for none). openPosition: for a #max the position (among the elements) of the largest
    // undecided element, one before the function's first element for none; for a #min that of the
    // smallest, its end for none. Every element beyond it (above for #max, below for #min) is
    // decided, so the scans for the next open extreme and for the undecided elements beyond a
    // guard start there. settled: as SUM_ENGINE's.
    struct alignas(32) EXTREMES {
        int64_t trueExtreme = 0;
        int64_t openExtreme = 0;
        int64_t openPosition = 0;
        int64_t settled = 0;
    };
    std::vector<EXTREMES> extremes;  // per function of the index, used for its #max and #min
    VALUE_TRAIL trail;

    // The guards of an atom as its reasons read them: for a #max the values that reach the lower
    // guard and those that pass the upper one; for a #min those that reach the upper guard and
    // those that pass the lower one.
    struct GUARDS {
        bool isMax;
        int64_t lo, hi;
        bool reaches(int64_t v) const { return isMax ? v >= lo : v <= hi; }
        bool passes(int64_t v) const { return isMax ? v > hi : v < lo; }
        bool within(int64_t v) const { return lo <= v && v <= hi; }
    };
    // The first true element on the trail that reaches, and that passes (its place on the trail;
    // SUPPOSED_TRUE for the supposed atom, NONE for none), with its literal; whether every element
    // within the guards, and every one that passes, is false.
    struct WITNESSES {
        static constexpr int64_t NONE = -2, SUPPOSED_TRUE = -1;
        int64_t reachingTrue = NONE, passingTrue = NONE;
        MG_LITERAL reachingLiteral = 0, passingLiteral = 0;
        bool withinFalse = true, passingFalse = true;
    };

    void startValues(const ASSIGNMENT &a, uint32_t f);
    void advanceOpenExtreme(const ASSIGNMENT &a, uint32_t f);
    template <bool IS_MAX>
    bool propagateFalse(SEARCH_CORE &core, GATOM_ID g);
    template <bool IS_MAX, class IN_RANGE>
    bool falsifyFromOpenExtreme(SEARCH_CORE &core, GATOM_ID g, uint32_t f, IN_RANGE inRange);
    // Element positions (among the elements) for the inferences, -1 for none.
    bool anyElementWithin(const ASSIGNMENT &a, uint32_t f, int64_t lo, int64_t hi) const;
    int64_t singleElementWithin(const ASSIGNMENT &a, uint32_t f, int64_t lo, int64_t hi) const;
    int64_t singleUndecidedBeyond(const ASSIGNMENT &a, uint32_t f, int64_t bound, bool above) const;
    WITNESSES witnesses(const ASSIGNMENT &a, uint32_t f, const GUARDS &guards, GATOM_ID supposed, bool supposedTrue,
                        uint32_t before) const;
};
