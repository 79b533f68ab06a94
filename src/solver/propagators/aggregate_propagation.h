// Aggregate propagation, a propagator of the search core: the values of the aggregate functions
// follow the decided elements, and inferences run both ways, from the elements to the aggregate
// atoms (their guards can no longer hold, or must hold) and from a decided aggregate atom back to
// its undecided elements.
//
// The model generator owns one AGGREGATE_PROPAGATION over the ground program it searches (which it
// only reads). It knows which atoms are aggregate atoms and which of them the program uses (the
// generator, the unfounded-set check and the chooser read them here). A run registers it with the
// core, which calls it when an element atom or an aggregate atom gets a value; it keeps its own
// 64-bit copy of each function's values, restored level by level when the search takes levels
// back, leaving the function objects as grounding made them. Its inferences go through the core
// with lazy reasons: the fewest decided elements, in the order of the trail, that force them. An
// element atom whose only rule is "e :- b." is read through b, which the nogoods make equal to it
// (elementStandIns).
//
// The running values count the elements whose literals the core has handed over (the trail up to
// its head); the inferences and the reasons read the assignment itself, which may be ahead of
// them. Every used aggregate atom gets its value from propagation once its elements decide it, at
// the latest when the last of them is assigned, so a total assignment satisfies every aggregate.
//
// A #times keeps no running values: a product saturated at the 64-bit limit cannot be divided
// back when an element leaves the undecided ones, and negative elements make its extremes depend
// on which of them are taken. Its range over all completions is recomputed from the assignment by
// one scan of its elements whenever one of them is decided.
//
// A #count whose reasons keep taking part in the search's contradictions, several of them in each,
// grows, at a restart, a counter of its elements in the core (see "Counters" below), which
// propagates it from then on.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/models/aggregate_value.h"
#include "solver/search/assignment.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/search/propagator.h"
#include "solver/search/reason_cache.h"
#include "support/flat_lists.h"

class AGGREGATEFUNCTION;

class AGGREGATE_PROPAGATION : public PROPAGATOR {
public:
    AGGREGATE_PROPAGATION(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                          const std::vector<GWEAKCONSTRAINT> &weakConstraints, const GROUND_COMPONENTS &components)
        : rules(rules), constraints(constraints), weakConstraints(weakConstraints), components(components) {}

    // --- A run ---
    // Which of `atoms` atoms are aggregate atoms, and which of those the program uses; before the
    // components are built.
    void prepareRun(uint32_t atoms);
    // Registers with the core (once the program's nogoods are in it) and watches the elements and
    // aggregate atoms of the `functions` interned functions the program uses.
    void startRun(SEARCH_CORE &core, uint32_t functions);
    void release();

    // Over a total assignment: every aggregate atom has the truth value its elements give it.
    bool aggregatesHold(const SEARCH_CORE &core) const;
    // What the bounds that the run's first propagation left ask of each element atom: per atom
    // (`out` has one entry per atom, zeroed by the caller) bit ELEMENT_RAISED where some atom of a
    // #count, or of a #sum of positive values, needs more of its elements true (a lower bound
    // that must hold), bit ELEMENT_CAPPED where one needs fewer (an upper bound), both where an
    // atom is still open or its function is of another kind. Read at level 0.
    static constexpr uint8_t ELEMENT_RAISED = 1, ELEMENT_CAPPED = 2;
    void elementDirections(const ASSIGNMENT &a, std::vector<uint8_t> &out) const;
    // Some positive aggregate literal depends on its own rule's head: such candidates are always
    // model-checked.
    bool recursive() const { return recursiveAggregates; }

    // One byte per atom of the run: 1 for the atoms of aggregate predicates.
    const std::vector<uint8_t> &atomFlags() const { return aggregateAtom; }
    bool isAggregateAtom(GATOM_ID atom) const { return aggregateAtom[atom] != 0; }
    // The aggregate atoms that occur in the ground program, in its order.
    const std::vector<GATOM_ID> &atoms() const { return aggregateAtomList; }

    // --- Counters grown during the search ---
    // At level 0, between restarts: each #count whose reasons were asked for at least `conflicts`
    // times (the core's count of contradictions so far), and that often enough several times in
    // one contradiction (see below), gains its counter in the core, which propagates it from then
    // on in place of the count's own inferences. The variables added are announced by the caller
    // (SEARCH_CORE::settleAdded). Returns false when the run became inconsistent.
    bool growCounters(SEARCH_CORE &core, uint64_t conflicts);
    // The counts that have grown their counters.
    uint32_t grownCounts() const { return grownCountCount; }

    bool propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) override;
    bool propagateFixpoint(SEARCH_CORE &core) override;
    std::span<const MG_LITERAL> reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data,
                                       std::vector<MG_LITERAL> &scratch) override;
    void undo(SEARCH_CORE &core, uint32_t level) override;

private:
    friend struct AGGREGATE_PROPAGATION_INSIGHT;

    const std::vector<GRULE> &rules;
    const std::vector<GCONSTRAINT> &constraints;
    const std::vector<GWEAKCONSTRAINT> &weakConstraints;
    const GROUND_COMPONENTS &components;  // the generator's, built after prepareRun
    std::vector<uint8_t> aggregateAtom;
    std::vector<GATOM_ID> aggregateAtomList;
    bool recursiveAggregates = false;

    uint32_t id = 0;
    // The first fixpoint of a run looks at every function once: a function whose elements never
    // change (none, or all decided before the run) decides its atoms there.
    bool initialPending = false;

    // The values of the aggregate functions during the search, per function, in 64 bits, each
    // function's in one record so that an element's update reads one cache line per function: for
    // #count and #sum the sum of the true elements with grounding's true part, and the sums of the
    // positive and of the negative undecided element values; for #max and #min the extreme true
    // and undecided values (INT64_MIN or INT64_MAX for none); for #times, in trueSum, only the
    // product of the elements grounding found true, the rest being recomputed from the assignment.
    //
    // openPosition: for #max the position (among the elements) of the largest undecided
    // element, one before the function's first element for none; for #min that of the smallest,
    // its end for none. Every element beyond it (above for #max, below for #min) is decided, so
    // the scans for the next open extreme and for the undecided elements beyond a guard start
    // there. decidedCount: for #count and #sum the numbers of decided elements in `decidedOrder`
    // that raise the function's least value (the low 32 bits) and that lower its greatest value
    // (the high 32 bits).
    //
    // openTop, openBottom: for #count and #sum the positions of the highest and of the lowest
    // element that the assignment left undecided when they were last moved (one before the first
    // element, and the end, for none). Every element above the one and below the other is
    // decided, so the inferences of a bound, which take the undecided elements from the ends of
    // the value order inwards, start there instead of passing the decided elements again on each
    // update: a capacity bound over many elements, most of them false, costs as much per update
    // as it has elements left to infer.
    // type: 0 for a function that is not propagated.
    //
    // settled: 1 once every aggregate atom of the function has the value its verdict gives it
    // (false where the guards fail, true where they hold). Deciding more elements only narrows
    // the range of the function's value, so the verdicts stay; its element updates are passed
    // by, and the values above stop following the elements, until a backjump takes back the
    // level that settled it, which restores the values recorded before it.
    struct alignas(64) FUNCTION_STATE {
        int64_t trueSum = 0;
        int64_t openPositive = 0;
        int64_t openNegative = 0;
        union {
            int64_t trueExtreme = 0;  // #max, #min
            int64_t openTop;          // #count, #sum
        };
        union {
            int64_t openExtreme = 0;  // #max, #min
            int64_t openBottom;       // #count, #sum
        };
        union {
            int64_t openPosition = 0;  // #max, #min
            int64_t decidedCount;      // #count, #sum
        };
        int64_t settled = 0;
        int32_t type = 0;
    };
    std::vector<FUNCTION_STATE> functionState;
    // Per atom its element occurrences in the propagated functions, each with its function, its
    // position among the functions' elements and its value (1 for a #count, and for a #times,
    // which reads the values anew); per function its aggregate atoms.
    struct OCCURRENCE {
        uint32_t function;
        uint32_t element;
        int64_t value;
    };
    FLAT_LISTS<OCCURRENCE> occurrences;
    FLAT_LISTS<GATOM_ID> functionAtoms;
    // Per function: a #count, or a #sum without negative elements, and its least and greatest value
    // before any element is decided (grounding's true part, and that with every element).
    std::vector<uint8_t> aggregateMonotone;
    std::vector<int64_t> aggregateBase;
    std::vector<int64_t> aggregateTotal;
    // Per function what grounding decided: for #count and #sum the value of the elements it found
    // true, for #max and #min their extreme (INT64_MIN or INT64_MAX for none). Reasons start from
    // it, since every element the search decides may be left out of one.
    std::vector<int64_t> aggregateGrounded;
    // Per #count and #sum its least and greatest value while no element is decided: grounding's
    // true part with its negative, or its positive elements.
    std::vector<int64_t> aggregateLeast;
    std::vector<int64_t> aggregateGreatest;
    // Per #count and #sum its decided elements (but those worth 0) in the order the core handed
    // them over, which is the order of the trail, in two lists that share the function's segment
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
    void noteDecided(uint32_t f, DECIDED_ELEMENT decided, bool raises) {
        int64_t &counts = functionState[f].decidedCount;
        uint32_t raisingCount = static_cast<uint32_t>(counts), loweringCount = static_cast<uint32_t>(counts >> 32);
        if (raises)
            decidedOrder[elementAtoms.begin(f) + raisingCount] = decided;
        else
            decidedOrder[elementAtoms.end(f) - 1 - loweringCount] = decided;
        counts += raises ? int64_t(1) : int64_t(1) << 32;
    }
    // Per function its elements in ground-set order (ascending value): their atoms, and beside
    // them, at the same positions, their values. A #max keeps only the elements that reach the
    // lowest lower guard of its atoms, a #min those within the highest upper one: the others never
    // decide a guard (elementRange). The positions of a function's elements are the segment
    // that `decidedOrder` shares, and the open positions of FUNCTION_STATE point into them.
    FLAT_LISTS<GATOM_ID> elementAtoms;
    std::vector<int64_t> elementValue;
    // Per ground atom: the guard interval of an aggregate atom and its function.
    std::vector<int64_t> aggregateLow;
    std::vector<int64_t> aggregateHigh;
    std::vector<uint32_t> aggregateFunctionOf;
    static constexpr uint32_t NO_AGGREGATE_FUNCTION = UINT32_MAX;  // an atom the program does not use
    bool propagatedAggregate(GATOM_ID atom) const {
        uint32_t f = aggregateFunctionOf[atom];
        return f != NO_AGGREGATE_FUNCTION && functionState[f].type != 0;
    }

    // What a level of the search changed, to be undone: a running value and what it was.
    struct CHANGE {
        int64_t *where;
        int64_t old;
        uint32_t level;
    };
    std::vector<CHANGE> changes;
    uint32_t changeLevel = 0;  // the search's level during the propagation step under way
    void record(int64_t &where) {
        if (changeLevel != 0) changes.push_back({&where, where, changeLevel});
    }

    // Scratch of the reasons: for a #count or #sum the elements that raise its least value and
    // those that lower its greatest one, in the order of the trail; for a #times the decided
    // elements with their places on the trail and their element positions.
    std::vector<MG_LITERAL> raising, lowering;
    struct TIMES_ITEM {
        uint32_t position;
        uint32_t element;
        MG_LITERAL literal;
    };
    std::vector<TIMES_ITEM> timesItems;
    // The reasons of true literals worked out so far, kept while those literals stay assigned.
    REASON_CACHE keptReasons;

    // --- Building the functions of a run ---
    std::vector<GATOM_ID> elementStandIns() const;
    void buildFunctions(const ASSIGNMENT &a, uint32_t functions);
    std::vector<const AGGREGATEFUNCTION *> numberFunctions(uint32_t functions);
    void addElements(uint32_t f, const AGGREGATEFUNCTION &function, const std::vector<GATOM_ID> &standIn);
    void elementRange(uint32_t f, int32_t type, int64_t &low, int64_t &high) const;
    void startValues(const ASSIGNMENT &a, uint32_t f, const AGGREGATEFUNCTION &function);
    void startOpenPositions(const ASSIGNMENT &a, uint32_t f);
    void orderDecidedElements(const ASSIGNMENT &a);

    // --- Propagation ---
    bool elementDecided(SEARCH_CORE &core, MG_VARIABLE atom, bool elementTrue);
    bool propagateAll(SEARCH_CORE &core);
    bool propagateAggregate(SEARCH_CORE &core, uint32_t function);
    bool checkAggregateAtom(SEARCH_CORE &core, GATOM_ID atom, bool &settled);
    AGGREGATE_VERDICT aggregateState(const ASSIGNMENT &a, GATOM_ID atom) const;
    AGGREGATE_VERDICT assignedVerdict(const ASSIGNMENT &a, GATOM_ID atom) const;
    void timesRange(const ASSIGNMENT &a, uint32_t function, bool hasForced, GATOM_ID forced, bool forcedTrue,
                    int64_t &minValue, int64_t &maxValue) const;
    template <class VALUE_OF>
    void timesRangeOf(uint32_t function, VALUE_OF valueOf, int64_t &minValue, int64_t &maxValue) const;
    AGGREGATE_VERDICT timesVerdict(const ASSIGNMENT &a, GATOM_ID atom, bool hasForced, GATOM_ID forced,
                                   bool forcedTrue) const;
    bool timesInferenceAffordable(const ASSIGNMENT &a, uint32_t function) const;
    bool propagateTimes(SEARCH_CORE &core, GATOM_ID atom, AGGREGATE_VERDICT refused);
    void advanceOpenExtreme(const ASSIGNMENT &a, uint32_t function);
    void narrowOpenEnds(const ASSIGNMENT &a, uint32_t function, uint32_t element);
    bool propagateMustHoldByType(SEARCH_CORE &core, GATOM_ID atom);
    bool propagateFalseByType(SEARCH_CORE &core, GATOM_ID atom);
    bool setElements(SEARCH_CORE &core, GATOM_ID g, uint32_t function, bool elementTrue, uint32_t side);
    uint32_t sideOf(uint32_t function, bool readsLeast, bool readsGreatest) const;
    uint32_t verdictSide(GATOM_ID g, AGGREGATE_VERDICT verdict) const;
    template <class FALSE_POSITIVE, class TRUE_POSITIVE, class FALSE_NEGATIVE, class TRUE_NEGATIVE, class SIDE_OF_FALSE,
              class SIDE_OF_TRUE>
    bool forceSumElements(SEARCH_CORE &core, GATOM_ID g, FALSE_POSITIVE makesFalsePositive,
                          TRUE_POSITIVE makesTruePositive, FALSE_NEGATIVE makesFalseNegative,
                          TRUE_NEGATIVE makesTrueNegative, SIDE_OF_FALSE sideOfFalse, SIDE_OF_TRUE sideOfTrue);
    bool propagateTrueSum(SEARCH_CORE &core, GATOM_ID atom);
    bool propagateTrueExtreme(SEARCH_CORE &core, GATOM_ID atom);
    bool propagateFalseSum(SEARCH_CORE &core, GATOM_ID atom);
    template <bool IS_MAX>
    bool propagateFalseExtreme(SEARCH_CORE &core, GATOM_ID atom);
    template <bool IS_MAX, class IN_RANGE>
    bool falsifyFromOpenExtreme(SEARCH_CORE &core, GATOM_ID g, uint32_t function, IN_RANGE inRange);
    // Element positions (among the elements) for the #max and #min inferences, -1 for
    // none.
    bool anyElementWithin(const ASSIGNMENT &a, uint32_t function, int64_t lo, int64_t hi) const;
    int64_t singleElementWithin(const ASSIGNMENT &a, uint32_t function, int64_t lo, int64_t hi) const;
    int64_t singleUndecidedBeyond(const ASSIGNMENT &a, uint32_t function, int64_t bound, bool above) const;

    // --- Counters ---
    // Why a count's own inferences do not always suffice: their reasons name only elements, so a
    // learned nogood can never say "at least j of these elements are true", and refuting a tight
    // bound (`:- #count{X : in(X)} > K.` over a guess) takes a nogood per combination of elements.
    // The counter over the elements e_1 .. e_n in set order, up to the height m its guards need
    // (the highest count they read), is a variable c(i, j), "at least j of e_1 .. e_i are true",
    // for 1 <= j <= min(i, m), defined by the nogoods of
    //   c(i, j) <-> c(i-1, j) or (c(i-1, j-1) and e_i)     (c(i-1, 0) true, c(i-1, i) false),
    // and each aggregate atom of the count is tied to c(n, lo) and not c(n, hi + 1) (its guards
    // with grounding's true elements taken off). The nogoods learned through these variables refute
    // whole families of combinations at once, at the price of n * m variables that each element
    // moves a row of. So a count grows its counter only when its reasons keep taking part in the
    // contradictions, and combine there: once analysis (and the contradictions it found itself)
    // have asked for them at least as often as the search has met contradictions, counted from the
    // start of the run, and the contradictions that asked for them asked, on average, for 1.5 or
    // more each (COUNTER_USE_REASONS per COUNTER_USE_CONTRADICTIONS). A contradiction that resolves several of the count's
    // inferences learns a nogood that a few counter variables can say in place of the elements of
    // each reason. One that resolves a single inference learns that reason's elements either way,
    // and the counter only adds its variables to every propagation: a lower bound over many guessed
    // atoms that pairwise constraints decide (`:- #count{X : in(X)} < K.` beside a constraint on
    // each pair) is asked for once in nearly every contradiction, 1.05 to 1.2 times, and with its
    // counter took 2 to 10 times the choices and the time of the count kept whole. The dominating
    // sets' bound on the chosen nodes is asked for about twice per contradiction from the first
    // restart on (1.8 to 2.8 times in each contradiction that asks); the #count per colour of a
    // balanced colouring, where the edges decide, far less than once per contradiction, and never
    // pays for its 50,000 to 100,000 variables.
    static constexpr uint64_t COUNTER_USE_REASONS = 3, COUNTER_USE_CONTRADICTIONS = 2;
    // How each count's reasons took part: the reasons given, the contradictions that asked for any
    // of them, and the last of those (the core's count of contradictions once the one under
    // analysis is counted). `grown` marks the counts that have been looked at and grown.
    struct COUNT_USE {
        uint64_t reasons = 0;
        uint64_t contradictions = 0;
        uint64_t lastContradiction = UINT64_MAX;
    };
    std::vector<COUNT_USE> use;
    std::vector<uint8_t> grown;
    uint32_t grownCountCount = 0;
    static constexpr MG_VARIABLE NO_COUNTER = UINT32_MAX;  // c(i, j) past the row's end
    bool growCounter(SEARCH_CORE &core, uint32_t f);
    void countGuards(GATOM_ID g, int64_t base, int64_t &lo, int64_t &hi) const;
    int64_t counterHeight(uint32_t f) const;
    bool addCounterRows(SEARCH_CORE &core, uint32_t f, uint32_t m, std::vector<MG_VARIABLE> &last);
    bool tieCountAtoms(SEARCH_CORE &core, uint32_t f, const std::vector<MG_VARIABLE> &last, bool &allTied);

    // --- Reasons ---
    // An inference of aggregate atom g's function is explained by the fewest elements, taken in
    // the order of the trail, that make g's guards hold (`holds`) or fail, the elements of atom
    // `supposed` (unless it is NO_ATOM) taken with the value `supposedTrue` and every other
    // element with its value before trail position `before`. False when those values do not
    // decide the guards that way.
    static constexpr GATOM_ID NO_ATOM = -1;
    // The reason of `literal` (forced with `data`) from the elements before trail position `before`.
    void explain(const ASSIGNMENT &a, MG_LITERAL literal, uint32_t data, uint32_t before, std::vector<MG_LITERAL> &out);
    uint8_t valueForReason(const ASSIGNMENT &a, GATOM_ID e, GATOM_ID supposed, bool supposedTrue,
                           uint32_t before) const;
    // `side`: the kinds of decided elements the inference read (both, unless the function has no
    // negative elements).
    bool explainSum(GATOM_ID g, uint32_t side, GATOM_ID supposed, bool supposedTrue, uint32_t before, bool holds,
                    std::vector<MG_LITERAL> &out);
    bool explainExtreme(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue, uint32_t before,
                        bool holds, std::vector<MG_LITERAL> &out) const;
    // The guards of a #max or #min atom as its reasons read them: for a #max the values that
    // reach the lower guard and those that pass the upper one; for a #min those that reach the
    // upper guard and those that pass the lower one.
    struct EXTREME_GUARDS {
        bool isMax;
        int64_t lo, hi;
        bool reaches(int64_t v) const { return isMax ? v >= lo : v <= hi; }
        bool passes(int64_t v) const { return isMax ? v > hi : v < lo; }
        bool within(int64_t v) const { return lo <= v && v <= hi; }
    };
    // The first true element on the trail that reaches, and that passes (its place on the trail;
    // SUPPOSED_TRUE for the supposed atom, NONE for none), with its literal; whether every element
    // within the guards, and every one that passes, is false.
    struct EXTREME_WITNESSES {
        static constexpr int64_t NONE = -2, SUPPOSED_TRUE = -1;
        int64_t reachingTrue = NONE, passingTrue = NONE;
        MG_LITERAL reachingLiteral = 0, passingLiteral = 0;
        bool withinFalse = true, passingFalse = true;
    };
    EXTREME_WITNESSES extremeWitnesses(const ASSIGNMENT &a, uint32_t f, const EXTREME_GUARDS &guards,
                                       GATOM_ID supposed, bool supposedTrue, uint32_t before) const;
    bool explainTimes(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue, uint32_t before,
                      bool holds, std::vector<MG_LITERAL> &out);
};
