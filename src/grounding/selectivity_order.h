// The greedy evaluation order of a body by selectivity (-OGo2, the default). Position by position
// it places the literal that is best to match next given the variables bound before it: first
// by its code (a built-in whose inputs are bound, a literal whose arguments are all bound, a
// negated literal that is bound, a positive literal with free arguments, an aggregate whose
// global variables are bound, ..., last what cannot be evaluated yet), and among positive
// literals with free arguments by the size of the result estimated from the distinct values per
// argument position (SELECTIVITY_STATISTICS). A literal without a bound argument that shares a
// variable with a magic literal still to be placed waits for it.
//
// It reorders the order it is handed in place and keeps the inverse in step; the order is
// printed under -stats-grounding++, so every tie-break below is part of the system's behaviour.
// It reports a body it cannot order (a built-in whose inputs no literal binds, an assignment
// blocked only by its own variables) with its message. One object orders one body once.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "core/atom_sets.h"
#include "core/conjunction.h"
#include "grounding/predicate_state.h"
#include "grounding/selectivity_statistics.h"

// What the greedy ordering reads of a body and its order so far; by literal index unless said.
struct ORDERING_INPUT {
    const CONJUNCTION *body = nullptr;
    std::span<uint32_t> order;               // by position: the literal placed there
    std::span<uint32_t> positionOf;          // the inverse of `order`
    std::span<const uint32_t> semiNaiveCode; // the parts the literal is matched against
    std::span<const uint8_t> assignment;     // an aggregate that assigns its variable
    std::span<const uint32_t> occurrences;   // by variable: its occurrences in the body
    const std::vector<std::unordered_set<uint32_t>> *aggregateVariables = nullptr; // an aggregate's globals
    uint32_t variableSlots = 0;              // one more than the highest variable number
};

// Solved: a literal with arguments, neither built-in nor aggregate, whose variables occur once in
// the body (`occurrences`, by variable; inside a function term down to its first nested one): it
// binds nothing another literal reads, so it is matched last.
bool isSolvedLiteral(const LITERAL &literal, std::span<const uint32_t> occurrences);

class SELECTIVITY_ORDER {
public:
    enum OUTCOME : uint8_t { ORDERED, ASSIGNMENT_CYCLE, BUILTIN_CYCLE };

    // `delta` is counted for the predicates that are not complete yet.
    SELECTIVITY_ORDER(const ORDERING_INPUT &input, const PREDICATE_STATE &predicates,
                      SELECTIVITY_STATISTICS &statistics, const INTERPRETATION *delta);
    // Orders the body; a cycle is reported on the error stream before it is answered. An aggregate
    // that is not ready stops the ordering where it is: the matcher deals with the aggregates left.
    OUTCOME choose();

private:
    const ORDERING_INPUT input;
    const PREDICATE_STATE &predicates;
    SELECTIVITY_STATISTICS &statistics;
    const INTERPRETATION *delta;
    // The estimates, one entry per variable slot: bound before the current position, the
    // largest number of distinct values at its positions (its domain), its occurrences, and its
    // selectivity so far.
    std::vector<uint8_t> bound;
    std::vector<double> domain;
    std::vector<uint32_t> count;
    std::vector<double> selectivity;
    std::vector<uint8_t> waits; // by literal index: waits for a magic literal

    const LITERAL &literalAt(uint32_t position) const { return (*input.body)[input.order[position]]; }
    // The code of a literal given the bound variables: the lower, the earlier it is placed.
    int classifyLiteral(const LITERAL &literal) const;
    bool isAggregateReady(uint32_t index) const;
    bool canEvaluateAssignment(uint32_t index) const;
    // The distinct values at argument `position` among the atoms of the literal's predicate that
    // it may match, the statistics brought up to date first.
    double distinctValues(const LITERAL &literal, uint32_t position);
    void estimateVariableDomains();
    void updateVariableSelectivity(const LITERAL &literal);
    double estimateResultSize(const LITERAL &literal, uint32_t extension);
    uint32_t extensionOf(uint32_t index) const {
        return predicates.extensionOf((*input.body)[index], input.semiNaiveCode[index]);
    }
    bool isBetterCandidate(uint32_t a, uint32_t b, int codeA, int codeB);
    // Marks the literals placed at k or later that wait for a magic literal.
    void markWaitingForMagic(uint32_t k);
    // The position from k on of the literal to place at k, and its code.
    uint32_t bestCandidate(uint32_t k, int &code);
    // An assignment that cannot be evaluated before the literals left: reported when its set's
    // predicate is decided, so that waiting cannot help.
    bool reportCyclicAssignment(const LITERAL &literal) const;
    void swapPositions(uint32_t k, uint32_t j);
    // The literal placed at k binds its variables for the positions after it.
    void bindPlaced(uint32_t k);
};
