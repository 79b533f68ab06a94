// The bounds of #count and #sum during the search: each such function lies between its least
// value (the true positive elements, the undecided and true negative ones) and its greatest (the
// undecided and true positive elements, the true negative ones). From the two bounds the engine
// gives its aggregate atoms their values, passes a decided atom's value on to its undecided
// elements, and explains both with decided elements that reach a bound: the first on the trail, or,
// for a #sum of unequal weights, the heaviest of those that lower its greatest value (see
// `unequal`). It also measures how often each count's reasons are asked for, which the counters
// grown during the search read (COUNTER_GROWTH).
//
// The engine is one of the parts of AGGREGATE_PROPAGATION, which routes the core's calls to it;
// it reads the functions in the AGGREGATE_INDEX and keeps its own 64-bit values, restored level
// by level (VALUE_TRAIL). The running values count the elements whose literals the core has
// handed over (the trail up to its head); the inferences and the reasons read the assignment
// itself, which may be ahead of them.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/propagators/aggregate_index.h"
#include "solver/propagators/value_trail.h"
#include "solver/search/assignment.h"

class SEARCH_CORE;

class SUM_ENGINE {
public:
    explicit SUM_ENGINE(const AGGREGATE_INDEX &index) : index(index) {}

    // The running values of the index's #count and #sum functions from the elements the core has
    // handed over; inferences are forced as propagator `id`.
    void start(const ASSIGNMENT &a, uint32_t id);
    void release();
    void enter(uint32_t level) { trail.enter(level); }
    void undo(uint32_t level) { trail.undo(level); }

    // Element occurrence `o` of `atom` was handed over with the value `elementTrue`.
    void elementDecided(const ASSIGNMENT &a, const AGGREGATE_OCCURRENCE &o, MG_VARIABLE atom, bool elementTrue);
    // Every atom of function f has the value its verdict gives it: its element updates are passed
    // by until the search takes back this level (see BOUNDS); settleForGood at level 0.
    bool settled(uint32_t f) const { return bounds[f].settled != 0; }
    void settle(uint32_t f);
    void settleForGood(uint32_t f) { bounds[f].settled = 1; }

    // The verdict on atom g's guards (not empty) from the running values, and the kinds of
    // decided elements it reads.
    AGGREGATE_VERDICT verdict(const ASSIGNMENT &a, GATOM_ID g) const;
    uint32_t verdictSide(GATOM_ID g, AGGREGATE_VERDICT verdict) const;
    // The verdict read from the assignment alone, every element with the value it has there.
    AGGREGATE_VERDICT assignedVerdict(const ASSIGNMENT &a, GATOM_ID g) const;
    // The element inferences of atom g, true (`mustHold`) or false, while its verdict is open.
    bool mustHold(SEARCH_CORE &core, GATOM_ID g);
    bool mustFail(SEARCH_CORE &core, GATOM_ID g);
    // The fewest elements, first on the trail before `before`, that make g's guards hold
    // (`holds`) or fail, reading the kinds `side`, with atom `supposed` taken as `supposedTrue`.
    bool explain(GATOM_ID g, uint32_t side, GATOM_ID supposed, bool supposedTrue, uint32_t before, bool holds,
                 std::vector<MG_LITERAL> &out);
    // What g's bounds ask of its elements at level 0 (AGGREGATE_PROPAGATION::elementDirections):
    // bit ELEMENT_RAISED for more of them true, ELEMENT_CAPPED for fewer, both while g is open.
    static constexpr uint8_t ELEMENT_RAISED = 1, ELEMENT_CAPPED = 2;
    uint8_t direction(const ASSIGNMENT &a, GATOM_ID g) const;

    // The measurements of a function's reasons: the reasons given, the contradictions that asked
    // for any of them, and the last of those (the core's count of contradictions once the one
    // under analysis is counted).
    struct REASON_USE {
        uint64_t reasons = 0;
        uint64_t contradictions = 0;
        uint64_t lastContradiction = UINT64_MAX;
    };
    void noteReason(uint32_t f, uint64_t contradiction);
    const REASON_USE &use(uint32_t f) const { return uses[f]; }

private:
    friend struct AGGREGATE_PROPAGATION_INSIGHT;

    const AGGREGATE_INDEX &index;
    uint32_t id = 0;

    // The values of a function, in one record so that an element's update reads one cache line
    // per function: the sum of the true elements with grounding's true part, and the sums of the
    // positive and of the negative undecided element values.
    //
    // openTop, openBottom: the positions of the highest and of the lowest element that the
    // assignment left undecided when they were last moved (one before the first element, and the
    // end, for none). Every element above the one and below the other is decided, so the
    // inferences of a bound, which take the undecided elements from the ends of the value order
    // inwards, start there instead of passing the decided elements again on each update: a
    // capacity bound over many elements, most of them false, costs as much per update as it has
    // elements left to infer. decidedCount: the numbers of decided elements in `decidedOrder` that
    // raise the function's least value (the low 32 bits) and that lower its greatest value (the
    // high 32 bits).
    //
    // settled: 1 once every aggregate atom of the function has the value its verdict gives it.
    // Deciding more elements only narrows the range of the function's value, so the verdicts stay;
    // its element updates are passed by, and the values above stop following the elements, until
    // a backjump takes back the level that settled it, which restores the values recorded before.
    struct alignas(64) BOUNDS {
        int64_t trueSum = 0;
        int64_t openPositive = 0;
        int64_t openNegative = 0;
        int64_t openTop = 0;
        int64_t openBottom = 0;
        int64_t decidedCount = 0;
        int64_t settled = 0;
    };
    std::vector<BOUNDS> bounds;  // per function of the index, used for its #count and #sum
    VALUE_TRAIL trail;
    std::vector<REASON_USE> uses;

    // Per function its decided elements (but those worth 0) in the order the core handed them
    // over, which is the order of the trail, in two lists that share the function's segment
    // [s, t) of the element positions: those that raise its least value (true and positive, or
    // false and negative) from s upwards, those that lower its greatest value from t - 1
    // downwards. A reason takes its first elements of the kind it needs from here, and reads no
    // element of the other kind (the many false elements of a capacity bound). Each entry holds
    // what a reason reads of the element (its place on the trail, the literal that holds, the
    // magnitude of its value), which stay as they are while it is decided, so that analysis,
    // which asks for the same reasons again and again, reads one contiguous run per reason.
    struct DECIDED_ELEMENT {
        uint32_t position;
        MG_LITERAL literal;
        int64_t magnitude;
    };
    std::vector<DECIDED_ELEMENT> decidedOrder;
    // Scratch of the reasons: the elements that raise the least value and those that lower the
    // greatest one, and the magnitudes of the decided elements a reason may take its heaviest from.
    std::vector<MG_LITERAL> raising, lowering;
    std::vector<int64_t> magnitudes;
    // Per function: 1 when its elements' magnitudes differ (a #sum of unequal weights). A reason
    // that needs the greatest value lowered (the false elements of a lower bound out of reach) then
    // takes the heaviest such elements, which say with fewer literals what the first ones on the
    // trail say: selections under a #sum lower bound met 0.25 to 0.7 times the contradictions. A
    // reason of raising elements (the true ones past a capacity) keeps the first on the trail:
    // taking the heaviest there cost schedules 1.5 to 2.7 times the contradictions (bench/LOG.md).
    std::vector<uint8_t> unequal;

    void startValues(const ASSIGNMENT &a, uint32_t f);
    void orderDecidedElements(const ASSIGNMENT &a, uint32_t f, std::vector<uint32_t> &decided);
    bool magnitudesDiffer(uint32_t f) const;
    void noteDecided(uint32_t f, DECIDED_ELEMENT decided, bool raises);
    void narrowOpenEnds(const ASSIGNMENT &a, uint32_t f, uint32_t element);
    uint32_t sideOf(uint32_t f, bool readsLeast, bool readsGreatest) const;
    bool setElements(SEARCH_CORE &core, GATOM_ID g, uint32_t f, bool elementTrue, uint32_t side);
    template <class FALSE_POSITIVE, class TRUE_POSITIVE, class FALSE_NEGATIVE, class TRUE_NEGATIVE, class SIDE_OF_FALSE,
              class SIDE_OF_TRUE>
    bool forceSumElements(SEARCH_CORE &core, GATOM_ID g, FALSE_POSITIVE makesFalsePositive,
                          TRUE_POSITIVE makesTruePositive, FALSE_NEGATIVE makesFalseNegative,
                          TRUE_NEGATIVE makesTrueNegative, SIDE_OF_FALSE sideOfFalse, SIDE_OF_TRUE sideOfTrue);
    bool propagateTrueSum(SEARCH_CORE &core, GATOM_ID g);
    uint32_t collect(uint32_t f, bool raisingKind, __int128 need, GATOM_ID supposed, uint32_t before,
                     std::vector<MG_LITERAL> &into);
    uint32_t collectHeaviest(uint32_t n, const DECIDED_ELEMENT *last, __int128 need, GATOM_ID supposed,
                             uint32_t before, std::vector<MG_LITERAL> &into);
};

// The steps of every element update and atom check, inline where the propagation calls them.

inline void SUM_ENGINE::noteDecided(uint32_t f, DECIDED_ELEMENT decided, bool raises) {
    int64_t &counts = bounds[f].decidedCount;
    uint32_t raisingCount = static_cast<uint32_t>(counts), loweringCount = static_cast<uint32_t>(counts >> 32);
    if (raises)
        decidedOrder[index.elements().begin(f) + raisingCount] = decided;
    else
        decidedOrder[index.elements().end(f) - 1 - loweringCount] = decided;
    counts += raises ? int64_t(1) : int64_t(1) << 32;
}

inline void SUM_ENGINE::elementDecided(const ASSIGNMENT &a, const AGGREGATE_OCCURRENCE &o, MG_VARIABLE atom,
                                       bool elementTrue) {
    const uint32_t f = o.function;
    BOUNDS &b = bounds[f];
    const int64_t v = o.value;
    int64_t &open = v < 0 ? b.openNegative : b.openPositive;
    trail.record(open);
    open -= v;
    if (elementTrue) {
        trail.record(b.trueSum);
        b.trueSum += v;
    }
    if (v != 0) {
        trail.record(b.decidedCount);
        noteDecided(f, {a.positionOf(atom), literalOf(atom, !elementTrue), v > 0 ? v : -v}, (v > 0) == elementTrue);
    }
    if (o.element == b.openTop || o.element == b.openBottom) narrowOpenEnds(a, f, o.element);
}

inline void SUM_ENGINE::settle(uint32_t f) {
    if (bounds[f].settled) return;
    trail.record(bounds[f].settled);
    bounds[f].settled = 1;
}

inline AGGREGATE_VERDICT SUM_ENGINE::verdict(const ASSIGNMENT &, GATOM_ID g) const {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const BOUNDS &b = bounds[guards.function];
    int64_t lower = b.trueSum + b.openNegative;
    int64_t upper = b.trueSum + b.openPositive;
    if (upper < guards.low || guards.high < lower) return AGGREGATE_FAILS;
    return guards.low <= lower && upper <= guards.high ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
}

inline void SUM_ENGINE::noteReason(uint32_t f, uint64_t contradiction) {
    REASON_USE &u = uses[f];
    ++u.reasons;
    if (u.lastContradiction != contradiction) {
        u.lastContradiction = contradiction;
        ++u.contradictions;
    }
}
