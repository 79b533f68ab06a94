// Matching a body: the backtracking walk over the evaluation order of an ORDERED_BODY that finds
// every substitution under which the body's literals hold, and hands each complete match to the
// statement's MATCH_REPORT. Each position has a match iterator over the candidate atoms of its
// literal, looked up through the argument index the position was given (ARGUMENT_INDICES); a
// literal whose arguments are all bound is tested by membership, a negated one by the absence of
// a true atom, a built-in by evaluation, an aggregate by the aggregate grounder. After a failure
// the walk jumps back to the latest position that binds a variable of the failing literal, after a
// complete match to the latest one that binds a variable telling instances apart (backjump.h).
// For a recursive rule it walks every semi-naive variant of the order in turn.
//
// Invariants: the bindings live in the shared ATOM_MATCHER; every binding made at a position is
// on its trail above the position's mark and is undone when the walk goes back past the
// position; a variant starts with nothing bound. Nothing is allocated per match attempt: the
// per-position buffers grow once and are reused from statement to statement.
#pragma once

#include <cstdint>
#include <vector>

#include "core/builtin.h"
#include "core/program.h"
#include "grounding/aggregate_grounder.h"
#include "grounding/argument_indices.h"
#include "grounding/atom_matcher.h"
#include "grounding/backjump.h"
#include "grounding/match_iterator.h"
#include "grounding/match_report.h"
#include "grounding/ordered_body.h"
#include "grounding/predicate_state.h"

// What the matcher needs to know of the statement whose body it matches.
struct MATCHED_STATEMENT {
    STATEMENT_KIND kind = STATEMENT_RULE;
    bool exit = true;                        // an exit rule or not a rule: one variant only
    int32_t component = -1;                  // the component grounded; -1 after the component loop
    const TERM_SET *headVariables = nullptr; // a rule's: they tell instances apart
    const INTERPRETATION *delta = nullptr;   // what the iterators see of Delta: none for constraints
};

class BODY_MATCHER {
public:
    // Matches against the program's facts (EDB) and I; the flags of `predicates` decide which
    // variables tell instances apart.
    BODY_MATCHER(ATOM_MATCHER &bindings, const PROGRAM &program, const PREDICATE_STATE &predicates,
                 ARGUMENT_INDICES &indices, AGGREGATE_GROUNDER &aggregates);

    // Hands every complete match of the body in `order` (a rule's: in every semi-naive variant
    // left) to `report`, until the report answers false or the matches are done.
    void match(ORDERED_BODY &order, const MATCHED_STATEMENT &statement, MATCH_REPORT &report);
    // The complete matches since the count was last reset.
    uint64_t matchCount() const { return matches; }
    void resetMatchCount() { matches = 0; }

private:
    ATOM_MATCHER &bindings;
    const PROGRAM &program;
    const PREDICATE_STATE &predicates;
    ARGUMENT_INDICES &indices;
    AGGREGATE_GROUNDER &aggregates;
    MATCHED_STATEMENT statement;
    MATCH_REPORT *report = nullptr;
    uint64_t matches = 0;
    uint32_t currentPosition = 0; // the position the walk is at

    // Per-statement buffers, reused from statement to statement.
    std::vector<MATCH_ITERATOR> iterators;      // by position
    std::vector<int32_t> indexArgumentAt;       // by position: the argument looked up, or -1
    std::vector<int32_t> tupleAt;               // by position: the index's tuple table, or -1
    std::vector<const BUILTIN_TYPE *> builtins; // by literal index
    // By literal index: the atom-store row of the atom that a positive literal matched last.
    std::vector<uint32_t> matchedRows;
    LITERAL_VARIABLES literalVariables;

    // The buffers sized and filled for the body.
    void prepareBody(const ORDERED_BODY &order);
    // One variant to its end: true when the next variant may follow, false when the statement
    // is done (the report stopped it, an aggregate stopped grounding, an aggregate that failed
    // with nothing left to retry).
    bool matchVariant(const ORDERED_BODY &order, BACKJUMP_STATE &state);
    // The next variant with atoms to match; false when none is left.
    bool nextVariant(ORDERED_BODY &order) const;
    void startVariant(const ORDERED_BODY &order, BACKJUMP_STATE &state, bool afterSwitch);
    // What one try of the literal at a position gave (the first try after the positions before
    // it matched, or a retry for a further match).
    enum LITERAL_MATCH : uint8_t { MATCHED, FAILED, AGGREGATE_FAILED, ABORTED };
    LITERAL_MATCH matchLiteralAt(const ORDERED_BODY &order, uint32_t position, bool firstTry);
    // Truth tests over the instance of a literal under the substitution; none builds an atom.
    // `row` is the instance's row (NONE when it was never stored).
    bool containsAtom(const LITERAL &literal, uint32_t code, uint32_t &row);
    bool isCertainlyTrue(const LITERAL &literal);
    bool evaluateBuiltin(const LITERAL &literal, MATCH_ITERATOR *iterator, uint32_t literalIndex);
    void makeIterator(const ORDERED_BODY &order, uint32_t position);
    static bool needsIterator(const LITERAL &literal);
    void unbindVariables(const LITERAL &literal, MATCH_ITERATOR &iterator);
    // Back to position `target`, undoing what the positions from the current one down to it bound.
    void jumpBack(const ORDERED_BODY &order, int32_t target);
    // After a complete match: returns the target position, -1 when nothing is left.
    int32_t backjump(const ORDERED_BODY &order, BACKJUMP_STATE &state, int32_t &successTarget);
    // The position to retry after the literal at `position` failed, -1 when none; it marks the
    // variables of the conflict and may move the success target `s` of the last complete match.
    int32_t positionAfterFailure(const ORDERED_BODY &order, BACKJUMP_STATE &state, uint32_t position, bool firstTry,
                                 int32_t &s);
    // From a conflict position back through the latest conflicts to one that backjumping has not
    // skipped, marking the variables on the way; -1 when none.
    int32_t unskippedConflict(const ORDERED_BODY &order, BACKJUMP_STATE &state, int32_t position);
    // Aggregates and built-ins other than "#int" bind nothing a retry could change.
    bool skippedByJumps(const ORDERED_BODY &order, int32_t position) const;
};
