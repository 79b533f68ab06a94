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
// beyond the integer range) writes its message and stops grounding with GROUNDER_VALUE_ERROR; an
// assignment over predicates that may still have undefined atoms stops it with
// GROUNDER_ASSIGNMENT_ERROR (`stop()` tells which). The grounder never writes into the body it
// matches: each aggregate literal has a copy of its function that the enumerations fill, and the
// flag that tells whether it still assigns its variable (an assignment whose variable an earlier
// literal bound is a comparison from then on).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/aggregate_function.h"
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
    // What matching an aggregate literal gave: it holds, it fails, or grounding stops (`stop()`
    // says why).
    enum OUTCOME : uint8_t { HOLDS, FAILS, STOPS };

    // The sets are read from the program's facts and I through the matcher's substitution; the
    // graph tells which aggregates wait for their component.
    AGGREGATE_GROUNDER(ATOM_MATCHER &bindings, const PROGRAM &program, PREDICATE_STATE &predicates,
                       const ARGUMENT_INDICES &indices, const PREDICATE_DEPGRAPH *graph);

    // Before a body is matched: a fresh copy of the function of each of its aggregate literals.
    void startBody(const CONJUNCTION &body);
    // Whether the aggregate literal waits until its component is complete: its set ranges over
    // predicates of `component` or a later one. Never outside the component loop (-1).
    bool waits(const LITERAL &literal, int32_t component) const;
    // Enumerates the aggregate literal at body index `index` and decides it; the set's literal is
    // looked up by `indexArgument` and `tuple` of the argument indices (-1: scanned).
    OUTCOME match(const LITERAL &literal, uint32_t index, int32_t indexArgument, int32_t tuple);
    // Undoes what matching the aggregate literal at body index `index` did: the assigned
    // variable's binding and the enumerated function.
    void reset(const LITERAL &literal, uint32_t index);
    // By body index, whether each aggregate literal still assigns its variable.
    std::span<const uint8_t> assignments() const { return assigning; }
    // The aggregate literal at body index `index` in an instance's ground body: left out when the
    // match decided it, else its ground aggregate atom is numbered, completed in the table and
    // added.
    void addToBody(GBODY &out, const LITERAL &literal, uint32_t index);
    // Completes the waiting rules (taken from `waiting`) now that their aggregates' predicates are
    // complete, and adds those that keep a chance to hold to `groundRules`. Two rules waiting for
    // the same aggregate share one ground atom. False when a value error stopped it.
    bool completeWaitingRules(std::vector<WAITING_RULE> &waiting, std::vector<GRULE> &groundRules);
    // Why an aggregate stopped grounding; GROUNDER_OK while none did.
    GROUNDER_STATUS stop() const { return stopped; }

private:
    // What matching keeps of one aggregate literal of the body: the copy of its function that
    // the enumerations fill and the 64-bit bounds of the last one. Several aggregates of one body
    // are enumerated before any of them is added to the ground body, so nothing is shared.
    struct PARTIAL {
        std::unique_ptr<AGGREGATEFUNCTION> function;
        WIDE_BOUNDS wide;
    };

    ATOM_MATCHER &bindings;
    const PROGRAM &program;
    PREDICATE_STATE &predicates;
    const ARGUMENT_INDICES &indices;
    const PREDICATE_DEPGRAPH *graph;
    GROUNDER_STATUS stopped = GROUNDER_OK;
    std::vector<PARTIAL> partials;  // by literal index of the body being matched
    std::vector<uint8_t> assigning; // by literal index: an aggregate that still assigns its variable

    // The steps of matching: the enumeration of the set into the function and the bounds (0 when
    // the literal cannot be enumerated or a value error stopped it), and the decision against the
    // guards (0 when the literal holds or is undecided, or an assignment bound its variable).
    // `assignment` is cleared when the assigned variable is found bound.
    int enumerate(const AGGREGATE_ATOM &aggregate, AGGREGATEFUNCTION *function, uint8_t &assignment,
                  int32_t indexArgument, int32_t tuple, WIDE_BOUNDS &wide);
    int evaluate(const LITERAL &literal, uint32_t index);
    // The function made ready for an enumeration; false when a guard is not an integer (or an
    // unbound variable other than an assignment's) and the literal cannot be enumerated.
    bool prepareEnumeration(const AGGREGATE_ATOM &aggregate, AGGREGATEFUNCTION &function, uint8_t &assignment);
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
    // The ground atom number of a waiting aggregate, enumerated now; `found` keeps the atoms
    // finished so far. False after a value error.
    struct FINISHED;
    bool finishWaitingAggregate(const LITERAL &literal, std::map<ATOM, FINISHED, ATOM_LESS> &found,
                                FINISHED &result);
};
