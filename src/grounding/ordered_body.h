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
// the body (positives first), a position its place in the evaluation order. The object holds the
// order and its variants only: the matcher keeps its place in the walk, the aggregate grounder
// its partial values. After construction the caller first checks `outcome()`, then steps past
// the variants without atoms to match (`skipEmptyVariants`).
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
    // Over the counts of `predicates` (a constraint's or weak constraint's body reads no Delta
    // count: it is ordered as an exit body); exit rules, constraints and weak constraints pass
    // `exit`; only whether `iteration` is 0 matters.
    ORDERED_BODY(const CONJUNCTION &body, const PREDICATE_STATE &predicates, bool exit, uint32_t iteration,
                 const INTERPRETATION *delta, const GROUNDING_CONFIG &config, SELECTIVITY_STATISTICS &statistics);

    // What ordering the body found: ORDERED, or a cycle it reported (the first order only).
    SELECTIVITY_ORDER::OUTCOME outcome() const { return ordering; }
    // From the current variant on, the first one with atoms to match; false when none is left.
    // `assignments`, by literal index, tells which aggregates still assign their variable after
    // the variants matched so far (matching turns an assignment whose variable an earlier literal
    // bound into a comparison, and the next variant is ordered with that); empty: as written.
    bool skipEmptyVariants(std::span<const uint8_t> assignments = {});
    // The next variant with atoms to match; false when none is left.
    bool nextVariant(std::span<const uint8_t> assignments);
    bool variantEmpty() const { return emptyVariant; }
    bool noFurtherVariantLeft() const;

    // The order of the current variant; under -OGo0 the written order.
    const CONJUNCTION &body() const { return *literals; }
    uint32_t literalCount() const { return uint32_t(order.size()); }
    const LITERAL &literalAt(uint32_t position) const { return (*literals)[order[position]]; }
    uint32_t literalIndexAt(uint32_t position) const { return order[position]; }
    uint32_t positionOf(uint32_t index) const { return positions[index]; }
    uint32_t semiNaiveCodeAt(uint32_t position) const { return semiNaiveCode[literalIndexAt(position)]; }
    uint32_t semiNaiveCodeOf(uint32_t index) const { return semiNaiveCode[index]; }
    bool isRecursive(uint32_t index) const { return recursive[index] != 0; }
    // The aggregate literal at `index` assigns its variable (as the variant is ordered).
    bool assigns(uint32_t index) const { return assignment[index] != 0; }
    int32_t deltaLiteralIndex() const { return deltaLiteral; }
    int32_t lastRecursiveIndex() const { return lastRecursive; }
    uint32_t solvedLiteralCount() const { return solvedCount; }
    uint32_t highestVariableNumber() const { return highestVariable; }
    uint32_t occurrencesOf(uint32_t variable) const { return occurrences[variable]; }
    // Per variable, the first position that binds it; -1: never.
    std::span<const int32_t> firstBindings() const { return firstBinding; }
    // The global variables of the aggregate literal at `index`.
    const std::unordered_set<uint32_t> &aggregateVariablesOf(uint32_t index) const { return aggregateVariables[index]; }
    // Writes the order under -stats-grounding++.
    void print(FILE *stream) const;

private:
    const CONJUNCTION *literals;
    const PREDICATE_STATE &predicates;
    const INTERPRETATION *delta;
    GROUNDING_CONFIG config;
    SELECTIVITY_STATISTICS *statistics;  // the grounder's, which the estimates read and fill
    std::vector<uint32_t> order;           // order[k]: index of the literal at position k
    std::vector<uint32_t> positions;       // by literal index, the inverse of order
    std::vector<uint8_t> recursive;        // by literal index
    std::vector<uint32_t> semiNaiveCode;   // by literal index
    std::vector<uint8_t> assignment;       // by literal index: an aggregate that assigns its variable
    int32_t deltaLiteral = -1;
    int32_t lastRecursive = -1;            // -1 when no literal is recursive
    uint32_t positiveCount = 0;
    uint32_t highestVariable = 0;
    uint32_t variableSlots = 0;  // one more than the highest variable number in the body
    std::vector<uint32_t> occurrences;     // per variable number
    uint32_t deltaExtension = 0;           // the extension of the Delta literal when it was placed
    uint32_t solvedCount = 0;
    std::vector<int32_t> firstBinding;     // per variable, highestVariable + 1 entries
    bool emptyVariant = false;             // the current variant has no match
    bool noFurtherVariant = false;
    bool hasAggregates = false;
    bool hasBuiltins = false;
    SELECTIVITY_ORDER::OUTCOME ordering = SELECTIVITY_ORDER::ORDERED;
    std::vector<std::unordered_set<uint32_t>> aggregateVariables;  // by literal index

    // Switches to the next semi-naive variant; only while `noFurtherVariantLeft()` is false.
    void nextSemiNaiveVariant(std::span<const uint8_t> assignments);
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
        return predicates.extensionOf((*literals)[index], semiNaiveCode[index]);
    }
    // Global variables of the aggregate literal at `index`: the lower guard when it is a
    // variable, the upper guard when it is a variable and the aggregate is no assignment, and
    // every variable of the symbolic set's first literal that is not aggregated over.
    template <class F> void forEachGlobalVariable(uint32_t index, F &&f) const;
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
