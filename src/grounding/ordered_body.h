// The evaluation order of one body and its semi-naive variants, as the body matcher walks them.
//
// Before a rule, constraint or weak constraint is matched, its body's literals are put into the
// order in which they will be matched: -OGo0 keeps the written order, -OGo1 sorts the positive
// literals by extension size (solved literals last), -OGo2 (the default) then hands the order to
// SELECTIVITY_ORDER, which rebuilds it greedily by selectivity. For a recursive rule the object
// also steps through the semi-naive variants of one iteration: in each variant one recursive
// literal, the Delta literal, is matched against `Delta` only, the recursive literals before it
// against I only and those after it against I and Delta; each variant moves its Delta literal by
// its extension and orders the body again. The order is printed under -stats-grounding++, so
// every tie-break below is part of the system's behaviour.
//
// One ORDERED_BODY lives for one statement in one iteration. A literal's index is its place in
// the body (positives first), a position its place in the evaluation order. An order is usable
// when `variantEmpty` and `noFurtherVariant` are both clear; after construction the caller first
// checks `hasError()`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <unordered_set>
#include <vector>

#include "core/atom_sets.h"
#include "core/conjunction.h"
#include "grounding/grounding_config.h"
#include "grounding/predicate_state.h"
#include "grounding/selectivity_order.h"
#include "grounding/selectivity_statistics.h"

class ORDERED_BODY {
public:
    const CONJUNCTION *body;
    std::vector<uint32_t> order;  // order[k]: index of the literal at position k
    std::vector<uint32_t> positionOf;      // by literal index, the inverse of order
    std::vector<uint8_t> recursive;        // by literal index
    std::vector<uint32_t> semiNaiveCode;   // by literal index
    int32_t deltaLiteral = -1;
    int32_t lastRecursive = -1;            // -1 when no literal is recursive
    uint32_t positiveCount = 0;
    uint32_t literalCount = 0;
    uint32_t highestVariable = 0;
    std::vector<uint32_t> occurrences;     // per variable number
    uint32_t currentPosition = 0;          // the position the matcher is at
    uint32_t deltaExtension = 0;           // the extension of the Delta literal when it was placed
    uint32_t solvedCount = 0;
    std::vector<int32_t> firstBinding;     // per variable, highestVariable + 1 entries; -1: never
    uint8_t variantEmpty = 0;
    uint8_t noFurtherVariant = 0;
    int32_t aggregateState = 0;  // 0 none, 1 aggregates present, 2 cyclic assignment reported
    int32_t builtinState = 0;    // 0 none, 1 built-ins present, 2 cyclic dependency reported
    std::vector<std::unordered_set<uint32_t>> aggregateVariables;  // by literal index

    // Over the counts of `predicates` (a constraint's or weak constraint's body reads no Delta
    // count: it is ordered as an exit body); exit rules, constraints and weak constraints pass
    // `exit`; only whether `iteration` is 0 matters.
    ORDERED_BODY(const CONJUNCTION &body, const PREDICATE_STATE &predicates, bool exit, uint32_t iteration,
                 const INTERPRETATION *delta, const GROUNDING_CONFIG &config, SELECTIVITY_STATISTICS &statistics);

    // Switches to the next semi-naive variant; call only while `noFurtherVariantLeft()` is false.
    void nextSemiNaiveVariant();

    // Accessors of the evaluation order; under -OGo0 the written order.
    const LITERAL &literalAt(uint32_t position) const { return (*body)[order[position]]; }
    uint32_t literalIndexAt(uint32_t position) const { return order[position]; }
    uint32_t semiNaiveCodeAt(uint32_t position) const {
        return semiNaiveCode[literalIndexAt(position)];
    }
    bool noFurtherVariantLeft() const;
    bool hasError() const { return aggregateState == 2 || builtinState == 2; }
    // Writes the order under -stats-grounding++.
    void print(FILE *stream) const;

private:
    const PREDICATE_STATE &predicates;
    const INTERPRETATION *delta;
    GROUNDING_CONFIG config;
    SELECTIVITY_STATISTICS *statistics;  // the grounder's, which the estimates read and fill
    uint32_t variableSlots = 0;  // one more than the highest variable number in the body

    // The steps of the constructor.
    void countVariableSlots();
    void classifyLiterals(bool exit, uint32_t iteration);
    bool placePositiveLiterals();
    // The steps of a variant switch, each false when the switch ends there: the Delta literal of
    // the last variant is matched against I from now on and moves by its new extension (false
    // when I has none of its atoms); the next recursive literal becomes the Delta literal and
    // moves by its extension (false when none is left, or the last one has no new atom). Up to
    // `rangeEnd` the positive literals that are not solved are sorted by extension.
    bool retireDeltaLiteral(uint32_t rangeEnd);
    bool advanceDeltaLiteral(uint32_t rangeEnd);
    // Every literal placed, the greedy ordering, the aggregates' variables and the first
    // bindings, for the order of the constructor or of a new variant (`afterSwitch`).
    void completeOrder(bool afterSwitch);
    uint32_t extensionSize(uint32_t index) const {
        return predicates.extensionOf((*body)[index], semiNaiveCode[index]);
    }
    void placeAggregatesAfterBinders();
    void orderBySelectivity();
    void computeFirstBindings();
    void collectAggregateVariables();
    void moveLiteral(uint32_t from, uint32_t to);
    // Where the literal at position `from` with extension `e` moves to keep the sizes sorted:
    // before the larger literals in front of it, or behind the smaller ones after it (up to
    // `end`).
    uint32_t earlierPlace(uint32_t from, uint32_t e) const;
    uint32_t laterPlace(uint32_t from, uint32_t e, uint32_t end) const;
};
