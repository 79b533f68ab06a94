// Aggregates during grounding. When the body matcher reaches an aggregate literal, the aggregate
// grounder enumerates the literal's symbolic set under the substitution (its elements true in I
// or among the facts decide the function's bounds, the undefined ones form its ground set),
// decides the literal against its guards and, for an assignment, binds the assigned variable.
// When an instance is made, it leaves out the aggregate literals the match decided and numbers
// the ground aggregate atoms of the others. When a component is complete, it completes the ground
// rules that waited for aggregates over the component's predicates.
//
// Sums and products are also followed in 64 bits beside the functions' own 32-bit bounds
// (WIDE_BOUNDS), so that a sum or product beyond the integer range is decided correctly and the
// assignment of such a value is refused instead of wrapped. Each aggregate literal of a body keeps
// the bounds of its own last enumeration, by literal index: several aggregates of one body are
// enumerated before any of them is added to the ground body, so the bounds are never shared.
//
// A value the program cannot use (a non-integer element of an aggregate that adds values, a value
// beyond the integer range) writes its message and sets the grounder's status to
// GROUNDER_VALUE_ERROR; an assignment over predicates that may still have undefined atoms sets
// GROUNDER_ASSIGNMENT_ERROR. The aggregate atoms matched belong to a working copy of the body, so
// enumerating writes into them, never into the stored program.
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom.h"
#include "core/program.h"
#include "core/substitution.h"
#include "grounding/argument_indices.h"
#include "grounding/atom_matcher.h"
#include "grounding/ground_program.h"
#include "grounding/grounder_status.h"
#include "grounding/predicate_state.h"

// The bounds of a #sum or #times aggregate in 64 bits, from its last enumeration.
struct WIDE_BOUNDS {
    bool valid = false;
    int64_t lower = 0;
    int64_t upper = 0;
};

// A ground rule that waits for aggregates over predicates of the component being grounded: the
// rule so far (head and residual body without the waiting literals), copies of the waiting
// aggregate literals, and the substitution of the instance.
struct WAITING_RULE {
    GRULE rule;
    std::vector<LITERAL> aggregates;
    SUBSTITUTION substitution;
};

class AGGREGATE_GROUNDER {
public:
    // What matching an aggregate literal gave: it holds, it fails, or grounding stops (the status
    // says why).
    enum OUTCOME : uint8_t { HOLDS, FAILS, STOPS };

    // The sets are read from the program's facts and I through the matcher's substitution; the
    // graph tells which aggregates wait for their component; errors go to `status`.
    AGGREGATE_GROUNDER(ATOM_MATCHER &bindings, const PROGRAM &program, PREDICATE_STATE &predicates,
                       const ARGUMENT_INDICES &indices, const PREDICATE_DEPGRAPH *graph, int32_t &status);

    // Before a body is matched: bounds for each of its literals.
    void startBody(uint32_t literalCount) { wideBounds.assign(literalCount, WIDE_BOUNDS()); }
    // Whether the aggregate literal waits until its component is complete: its set ranges over
    // predicates of `component` or a later one. Never outside the component loop (-1).
    bool waits(const LITERAL &literal, int32_t component) const;
    // Enumerates the aggregate literal at body index `index` and decides it; the set's literal is
    // looked up by `indexArgument` and `tuple` of the argument indices (-1: scanned).
    OUTCOME match(const LITERAL &literal, uint32_t index, int32_t indexArgument, int32_t tuple);
    // Undoes what matching did to the aggregate atom: the assigned variable's binding and the
    // enumerated function.
    void reset(ATOM &aggregate);
    // The aggregate literal at body index `index` in an instance's ground body: left out when the
    // match decided it, else its ground aggregate atom is numbered, completed in the table and
    // added.
    void addToBody(GBODY &out, const LITERAL &literal, uint32_t index);
    // Completes the waiting rules (taken from `waiting`) now that their aggregates' predicates are
    // complete, and adds those that keep a chance to hold to `groundRules`. Two rules waiting for
    // the same aggregate share one ground atom.
    void completeWaitingRules(std::vector<WAITING_RULE> &waiting, std::vector<GRULE> &groundRules);

private:
    ATOM_MATCHER &bindings;
    const PROGRAM &program;
    PREDICATE_STATE &predicates;
    const ARGUMENT_INDICES &indices;
    const PREDICATE_DEPGRAPH *graph;
    int32_t &status;
    std::vector<WIDE_BOUNDS> wideBounds; // by literal index of the body being matched

    // The steps of matching: the enumeration of the set into the function and the bounds (0 when
    // the literal cannot be enumerated or a value error stopped it), and the decision against the
    // guards (0 when the literal holds or is undecided, or an assignment bound its variable).
    int enumerate(const LITERAL &literal, int32_t indexArgument, int32_t tuple, WIDE_BOUNDS &wide);
    int evaluate(const LITERAL &literal, const WIDE_BOUNDS &wide);
    // The function made ready for an enumeration; false when a guard is not an integer (or an
    // unbound variable other than an assignment's) and the literal cannot be enumerated.
    bool prepareEnumeration(AGGREGATE_ATOM &aggregate, AGGREGATEFUNCTION &function);
    // Every atom of the set's literal that matches under the substitution, into the function;
    // false after a value error.
    struct SUMS;
    bool addElements(const LITERAL &inner, AGGREGATEFUNCTION &function, int32_t indexArgument, int32_t tuple,
                     SUMS &sums);
    bool addElement(AGGREGATEFUNCTION &function, const ATOM &element, SUMS &sums);
    // Whether an element of the aggregate's ground set lies in `component` or a later one.
    bool isRecursive(const AGGREGATE_ATOM &aggregate, int32_t component) const;
    // An aggregate's value that must become an integer term but lies beyond the range.
    void rangeError(int32_t type);
};
