// The grounder. The driver builds one INSTANTIATOR over the dependency graph of the rewritten
// program and runs it once: it grounds the rules component by component in the graph's order,
// each component by a semi-naive fixpoint (exit rules once, then the recursive rules against the
// previous iteration's new atoms), finishes the ground rules that waited for aggregates, drops
// satisfied ground rules, and finally grounds the constraints and weak constraints against the
// complete interpretation I. Its products are the ground atom table, the ground program it is
// given and the program's I.
//
// Matching a body is a backtracking walk over the body's evaluation order (ORDERED_BODY) with
// one match iterator per position, argument indices for bound arguments, backjumping, and a trail
// of the variables each position bound, which backtracking undoes. Nothing is allocated per match
// attempt: the per-statement buffers are made once per statement and reused.
//
// Grounding never writes into the stored program: a statement whose body holds aggregates is
// grounded from a working copy of its body, so messages quote the statement as it was written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/program.h"
#include "core/substitution.h"
#include "grounding/aggregate_grounder.h"
#include "grounding/argument_indices.h"
#include "grounding/atom_matcher.h"
#include "grounding/backjump.h"
#include "grounding/ground_program.h"
#include "grounding/grounder_status.h"
#include "grounding/grounding_config.h"
#include "grounding/index.h"
#include "grounding/instance_maker.h"
#include "grounding/match_iterator.h"
#include "grounding/predicate_state.h"
#include "grounding/selectivity_statistics.h"
#include "support/timer.h"

class ORDERED_BODY;
class BUILTIN_TYPE;

class INSTANTIATOR {
public:
    PREDICATE_STATE predicates;
    std::unique_ptr<INTERPRETATION> Delta, NF;
    std::vector<WAITING_RULE> pendingRules;
    // The distinct values per argument position that body ordering estimates from, for this run.
    std::unique_ptr<SELECTIVITY_STATISTICS> selectivity;
    ARGUMENT_INDICES indices;
    ATOM_MATCHER atoms;
    AGGREGATE_GROUNDER aggregates;
    INSTANCE_MAKER instances;
    PREDICATE_DEPGRAPH *depgraph;
    // The program ground: its rules through the graph, its constraints and weak constraints; the
    // grounder reads its facts (EDB) and fills its I.
    PROGRAM &program;
    const ATOM_SETS &EDB;
    INTERPRETATION &I;
    GROUND_PROGRAM &ground;  // what the grounder makes: the ground rules, constraints and levels
    bool instantiateMode;
    GROUNDING_CONFIG config;
    PHASE_TIMERS &timers;  // the run's: postprocessing, constraints, one statement under -stats-grounding++
    int32_t status = GROUNDER_OK;

    INSTANTIATOR(PROGRAM &program, PREDICATE_DEPGRAPH *depgraph, GROUND_PROGRAM &ground, bool instantiateMode,
                 uint32_t variableSlots, const GROUNDING_CONFIG &config, PHASE_TIMERS &timers);
    ~INSTANTIATOR();
    INSTANTIATOR(const INSTANTIATOR &) = delete;
    INSTANTIATOR &operator=(const INSTANTIATOR &) = delete;

    // Grounds the whole program; 1 when every statement was grounded, 0 when grounding stopped.
    // errorFlag is 1 when it stopped because of an error.
    bool run(uint8_t &errorFlag);
    // Teardown: frees the grounder's own data and deletes the built-in objects. Runs once, on
    // every exit path of `run` (and from the destructor when `run` never ran to its end).
    void cleanup();
    bool isConstraintRedundant(const CONSTRAINT &constraint) const;

    // One statement.
    void instantiateRule(const RULE &rule, bool exit, uint8_t &newAtom, uint32_t iteration,
                         int32_t component);
    void instantiateConstraint(const CONSTRAINT &constraint);
    void instantiateWeakConstraint(const WEAKCONSTRAINT &weakConstraint);
    // The body of the current constraint or weak constraint, matched once against the complete
    // interpretation; `start` hands the body matched to the instance maker.
    template <class START>
    void instantiateCompleteBody(const CONJUNCTION &statementBody, STATEMENT_KIND kind, START &&start);

    // Truth tests over the instance of a literal under the substitution; none builds an atom.
    bool containsAtom(const LITERAL &literal, uint32_t code);
    bool isCertainlyTrue(const LITERAL &literal);

    // The number of complete matches of the last statement grounded (read by the tests).
    uint64_t instancesOfLastStatement = 0;

private:
    // The statement being matched and the data its instances need.
    struct STATEMENT {
        STATEMENT_KIND kind = STATEMENT_RULE;
        bool exit = true;
        int32_t component = -1;
        const TERM_SET *headVariables = nullptr;
    };
    STATEMENT current;
    const INTERPRETATION *matchDelta = nullptr;   // what the iterators see of Delta: none for constraints
    // By literal index: the atom-store row of the atom that a positive literal matched last, so
    // that the instance's body is read from the matches instead of instantiated again.
    std::vector<uint32_t> matchedRows;
    uint32_t lastMatchedRow = 0;                  // the row of the last atom matched or tested
    bool cleanedUp = false;

    static uint32_t rowOf(const ATOM &instance) { return ATOM_MATCHER::rowOf(instance); }

    // Per-statement matcher buffers, reused from statement to statement.
    std::vector<MATCH_ITERATOR> iterators;        // by position
    std::vector<int32_t> indexArgumentAt;         // by position: the argument looked up, or -1
    std::vector<int32_t> tupleAt;                 // by position: the index's tuple table, or -1
    std::vector<const BUILTIN_TYPE *> builtins;   // by literal index
    LITERAL_VARIABLES literalVariables;

    INDEX_TYPE *indexOf(uint32_t predicate) const { return indices.of(predicate); }
    // The component of an atom's predicate in the grounder's graph, -1 when it has none.
    int32_t componentOfAtom(const ATOM &atom) const;

    // The steps of `run`. Each that can stop grounding answers false when it did.
    // One component: its exit rules once, then its recursive rules against the atoms the
    // previous iteration added, until an iteration adds none; then its predicates are complete
    // and the ground rules that waited for its aggregates are finished.
    bool groundComponent(uint32_t component, uint8_t &errorFlag);
    // The aggregates of a rule of the component range over earlier components only; otherwise
    // the rule is reported and errorFlag set.
    bool aggregatesFromEarlierComponents(const RULE &rule, uint32_t component, uint8_t &errorFlag) const;
    // Grounds one statement between its -stats-grounding++ trace lines; an aggregate assignment
    // error or a cycle among aggregates and built-ins is reported with the statement and sets
    // errorFlag.
    template <class STATEMENT_TYPE, class GROUND>
    bool groundStatement(const STATEMENT_TYPE &statement, FILE *(*print)(FILE *, const STATEMENT_TYPE &),
                         uint8_t &errorFlag, GROUND &&ground);
    // The end of a semi-naive iteration: the new atoms of Delta join I.
    void moveDeltaIntoI();
    // Drops from the ground rules what the atoms true in I decide.
    void simplifyByTrueAtoms();
    bool groundAllConstraints(uint8_t &errorFlag);
    bool groundAllWeakConstraints(uint8_t &errorFlag);

    // Matching a body: every semi-naive variant in turn, each a backtracking walk over the
    // positions with backjumping.
    void matchBody(ORDERED_BODY &order, STATEMENT_KIND kind);
    // One variant to its end: true when the next variant may follow, false when the statement
    // is done (an inconsistency found, an aggregate assignment error, an aggregate that failed
    // with nothing left to retry).
    bool matchVariant(ORDERED_BODY &order, BACKJUMP_STATE &state);
    // What one try of the literal at a position gave (the first try after the positions before
    // it matched, or a retry for a further match).
    enum LITERAL_MATCH : uint8_t { MATCHED, FAILED, AGGREGATE_FAILED, ABORTED };
    LITERAL_MATCH matchLiteralAt(ORDERED_BODY &order, uint32_t position, bool firstTry);
    // The position to retry after the literal at `position` failed, -1 when none; it marks the
    // variables of the conflict and may move the success target `s` of the last complete match.
    int32_t positionAfterFailure(ORDERED_BODY &order, BACKJUMP_STATE &state, uint32_t position, bool firstTry,
                                 int32_t &s);
    // From a conflict position back through the latest conflicts to one that backjumping has not
    // skipped, marking the variables on the way; -1 when none.
    int32_t unskippedConflict(ORDERED_BODY &order, BACKJUMP_STATE &state, int32_t position);
    bool evaluateBuiltin(const LITERAL &literal, MATCH_ITERATOR *iterator, uint32_t literalIndex);
    void startVariant(ORDERED_BODY &order, BACKJUMP_STATE &state, bool afterSwitch);
    void makeIterator(ORDERED_BODY &order, uint32_t position);
    bool needsIterator(const LITERAL &literal) const;
    void unbindVariables(const LITERAL &literal, MATCH_ITERATOR &iterator);
    void jumpBack(ORDERED_BODY &order, int32_t target);
    // After a complete match: returns the target position, -1 when nothing is left.
    int32_t backjump(ORDERED_BODY &order, BACKJUMP_STATE &state, int32_t &successTarget);
    bool skippedByJumps(const ORDERED_BODY &order, int32_t position) const;

};
