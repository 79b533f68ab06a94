// The index of a run's aggregates, built from the ground program and read by whoever needs it:
// which atoms are aggregate atoms and which of them the program uses (the model generator, the
// components, the unfounded-set check, the well-founded model and the chooser read these), and
// for the propagation of the used ones their functions, guards and elements.
//
// A run fills it in two steps: prepareRun, before the components are built, notes the aggregate
// atoms; build, once they are, numbers the functions of the used atoms (an interned function
// shared by several atoms is one function) and lists their elements. From then on it does not
// change until the next run: the engines that propagate the functions (SUM_ENGINE, EXTREME_ENGINE,
// PRODUCT_ENGINE) keep their running values apart and only read it.
//
// Invariants: a function's elements are in ground-set order (ascending value), each through its
// stand-in (elementStandIns in the source); a #max keeps only the elements that reach the lowest
// lower guard of its atoms, a #min those within the highest upper one, since the others never
// decide a guard. The positions of a function's elements form the segment [begin(f), end(f)) of
// `elements()`, and `values()` holds their values at the same positions. An atom's occurrences
// list its element positions in function order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/models/aggregate_value.h"
#include "solver/search/assignment.h"
#include "solver/search/literal.h"
#include "solver/translation/ground_depgraph.h"
#include "support/flat_lists.h"

class AGGREGATEFUNCTION;

// An element occurrence of an atom: its function, its position among the functions' elements and
// its value (1 for a #count, and for a #times, which reads the values anew).
struct AGGREGATE_OCCURRENCE {
    uint32_t function;
    uint32_t element;
    int64_t value;
};

// What the ground function of a propagated aggregate says before any element is decided.
// `monotone`: a #count, or a #sum without negative elements. `grounded`: what grounding decided,
// for #count and #sum the value of the elements it found true, for #max and #min their extreme
// (INT64_MIN or INT64_MAX for none), for #times their product; reasons start from it, since every
// element the search decides may be left out of one. `base`, `total`: for #count and #sum
// grounding's true part, and that with every positive element; `least`, `greatest`: their least
// and greatest value while no element is decided.
struct AGGREGATE_FUNCTION_INFO {
    int64_t grounded = 0;
    int64_t base = 0;
    int64_t total = 0;
    int64_t least = 0;
    int64_t greatest = 0;
    int32_t type = 0;
    bool monotone = false;
};

// The guard interval of a used aggregate atom and its function (NO_FUNCTION for an atom the
// program does not use, or whose function is not propagated).
struct AGGREGATE_GUARDS {
    int64_t low = 0;
    int64_t high = 0;
    uint32_t function = UINT32_MAX;
    static constexpr uint32_t NO_FUNCTION = UINT32_MAX;
    bool empty() const { return high < low; }
};

class AGGREGATE_INDEX {
public:
    AGGREGATE_INDEX(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                    const std::vector<GWEAKCONSTRAINT> &weakConstraints, const GROUND_COMPONENTS &components)
        : rules(rules), constraints(constraints), weakConstraints(weakConstraints), components(components) {}

    // Which of `atoms` atoms are aggregate atoms, and which of those the program uses; before the
    // components are built.
    void prepareRun(uint32_t atoms);
    // The functions of the used aggregate atoms (`functions` interned ones at most), their guards
    // and elements, and whether an aggregate depends on its own rule's head; after the components.
    void build(uint32_t functions);
    void release();

    // One byte per atom of the run: 1 for the atoms of aggregate predicates.
    const std::vector<uint8_t> &atomFlags() const { return aggregateAtom; }
    bool isAggregateAtom(GATOM_ID atom) const { return aggregateAtom[atom] != 0; }
    // The aggregate atoms that occur in the ground program, in its order.
    const std::vector<GATOM_ID> &atoms() const { return aggregateAtomList; }
    // Some positive aggregate literal depends on its own rule's head: such candidates are always
    // model-checked.
    bool recursive() const { return recursiveAggregates; }

    const AGGREGATE_GUARDS &guardsOf(GATOM_ID g) const { return guards[g]; }
    bool propagated(GATOM_ID g) const { return guards[g].function != AGGREGATE_GUARDS::NO_FUNCTION; }
    uint32_t functionCount() const { return static_cast<uint32_t>(functions.size()); }
    const AGGREGATE_FUNCTION_INFO &function(uint32_t f) const { return functions[f]; }
    int32_t typeOf(uint32_t f) const { return types[f]; }
    // The used aggregate atoms of function f.
    std::span<const GATOM_ID> atomsOf(uint32_t f) const { return functionAtoms[f]; }
    const FLAT_LISTS<GATOM_ID> &elements() const { return elementAtoms; }
    const std::vector<int64_t> &values() const { return elementValue; }
    std::span<const AGGREGATE_OCCURRENCE> occurrencesOf(uint32_t atom) const { return occurrences[atom]; }

private:
    const std::vector<GRULE> &rules;
    const std::vector<GCONSTRAINT> &constraints;
    const std::vector<GWEAKCONSTRAINT> &weakConstraints;
    const GROUND_COMPONENTS &components;  // the generator's, built after prepareRun
    std::vector<uint8_t> aggregateAtom;
    std::vector<GATOM_ID> aggregateAtomList;
    bool recursiveAggregates = false;

    std::vector<AGGREGATE_GUARDS> guards;            // per atom
    std::vector<AGGREGATE_FUNCTION_INFO> functions;  // per function
    std::vector<int32_t> types;                      // per function, beside the rest for the hot loop
    FLAT_LISTS<GATOM_ID> functionAtoms;
    FLAT_LISTS<GATOM_ID> elementAtoms;
    std::vector<int64_t> elementValue;
    FLAT_LISTS<AGGREGATE_OCCURRENCE> occurrences;  // per atom

    std::vector<GATOM_ID> elementStandIns() const;
    std::vector<const AGGREGATEFUNCTION *> numberFunctions(uint32_t functions);
    void addElements(uint32_t f, const AGGREGATEFUNCTION &function, const std::vector<GATOM_ID> &standIn);
    void elementRange(uint32_t f, int32_t type, int64_t &low, int64_t &high) const;
    void describe(uint32_t f, const AGGREGATEFUNCTION &function);
    void noteRecursion();
};

// --- What the engines of the aggregates share ---

// Which decided elements an inference of an aggregate's function reads: for a #count, or a #sum
// without negative elements, the least value counts the true elements and the greatest value
// leaves out the false ones, so an inference drawn from one of the two bounds rests on one kind.
enum : uint32_t { SIDE_NONE = 0, SIDE_TRUE = 1, SIDE_FALSE = 2, SIDE_BOTH = 3 };

// The data of an inference of the function of aggregate atom g, reading the given kinds of
// elements: what the core hands back when it asks for the reason.
inline uint32_t inferenceData(GATOM_ID g, uint32_t side = SIDE_BOTH) { return (static_cast<uint32_t>(g) << 2) | side; }

// No atom supposed to have a value in a reason.
inline constexpr GATOM_ID NO_SUPPOSED_ATOM = -1;

inline MG_LITERAL atomTrue(GATOM_ID atom) { return positiveLiteral(static_cast<MG_VARIABLE>(atom)); }
inline MG_LITERAL atomFalse(GATOM_ID atom) { return negativeLiteral(static_cast<MG_VARIABLE>(atom)); }
inline uint8_t atomValue(const ASSIGNMENT &a, GATOM_ID atom) { return a.valueOf(static_cast<MG_VARIABLE>(atom)); }

// The value of an element atom as far as the core has handed it over to the propagation: its
// value when it was decided before the trail's head, else free.
inline uint8_t handedOver(const ASSIGNMENT &a, GATOM_ID atom) {
    MG_VARIABLE v = static_cast<MG_VARIABLE>(atom);
    if (a.isFree(v) || a.positionOf(v) >= a.head) return VALUE_FREE;
    return a.valueOf(v);
}

// The value that element atom e has for a reason: `supposedTrue` for `supposed`, its value for the
// others, free when it was decided at or after trail position `before`.
inline uint8_t valueForReason(const ASSIGNMENT &a, GATOM_ID e, GATOM_ID supposed, bool supposedTrue,
                              uint32_t before) {
    if (e == supposed) return supposedTrue ? VALUE_TRUE : VALUE_FALSE;
    MG_VARIABLE v = static_cast<MG_VARIABLE>(e);
    if (a.isFree(v) || a.positionOf(v) >= before) return VALUE_FREE;
    return a.valueOf(v);
}
