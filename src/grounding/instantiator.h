// The grounder. The driver builds one INSTANTIATOR over the dependency graph of the rewritten
// program and runs it once: it grounds the rules component by component in the graph's order,
// each component by a semi-naive fixpoint (exit rules once, then the recursive rules against the
// previous iteration's new atoms, until an iteration adds none), completes the ground rules that
// waited for the component's aggregates, drops satisfied ground rules, and finally grounds the
// constraints and weak constraints against the complete interpretation I. Its products are the
// ground atom table, the ground program it is given and the program's I.
//
// The INSTANTIATOR is the component loop only; it owns the parts that do the work and hands each
// what it reads:
//   ORDERED_BODY        the evaluation order of a body and its semi-naive variants,
//   BODY_MATCHER        the walk that finds the matches of a body,
//   ATOM_MATCHER        the substitution and trail the walk binds,
//   ARGUMENT_INDICES    the indices the walk looks atoms up in,
//   AGGREGATE_GROUNDER  the aggregate literals of a body and the rules that wait for them,
//   INSTANCE_MAKER      the ground instance of each complete match,
//   PREDICATE_STATE     the counts and flags per predicate the others read and update.
//
// Grounding never writes into the stored program: the walk over a body keeps its state in the
// matcher and the aggregate grounder, so bodies are matched as read and messages quote the
// statement as it was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/program.h"
#include "grounding/aggregate_grounder.h"
#include "grounding/argument_indices.h"
#include "grounding/atom_matcher.h"
#include "grounding/body_matcher.h"
#include "grounding/ground_program.h"
#include "grounding/grounder_status.h"
#include "grounding/grounding_config.h"
#include "grounding/instance_maker.h"
#include "grounding/predicate_state.h"
#include "grounding/selectivity_statistics.h"
#include "support/timer.h"

class INSTANTIATOR {
public:
    // `variableSlots`: one more than the highest variable number of any statement.
    INSTANTIATOR(PROGRAM &program, PREDICATE_DEPGRAPH *depgraph, GROUND_PROGRAM &ground, bool instantiateMode,
                 uint32_t variableSlots, const GROUNDING_CONFIG &config, PHASE_TIMERS &timers);
    ~INSTANTIATOR();
    INSTANTIATOR(const INSTANTIATOR &) = delete;
    INSTANTIATOR &operator=(const INSTANTIATOR &) = delete;

    // Grounds the whole program; GROUNDER_OK when every statement was grounded, otherwise why
    // grounding stopped.
    GROUNDER_STATUS run();
    // The number of complete matches of the last statement grounded (read by the tests).
    uint64_t instancesOfLastStatement() const { return matcher.matchCount(); }

private:
    // The program ground: its rules through the graph, its constraints and weak constraints; the
    // grounder reads its facts (EDB) and fills its I.
    PROGRAM &program;
    PREDICATE_DEPGRAPH *depgraph;
    GROUND_PROGRAM &ground; // what the grounder makes: the ground rules, constraints and levels
    const GROUNDING_CONFIG config;
    PHASE_TIMERS &timers; // the run's: postprocessing, constraints, one statement under -stats-grounding++
    PREDICATE_STATE predicates;
    // The previous iteration's new atoms and the current one's; swapped between iterations.
    std::unique_ptr<INTERPRETATION> Delta, NF;
    // The distinct values per argument position that body ordering estimates from, for this run.
    std::unique_ptr<SELECTIVITY_STATISTICS> selectivity;
    ARGUMENT_INDICES indices;
    // The ground rules that wait for aggregates over the predicates of the component grounded.
    std::vector<WAITING_RULE> waitingRules;
    ATOM_MATCHER bindings;
    AGGREGATE_GROUNDER aggregates;
    INSTANCE_MAKER instances;
    BODY_MATCHER matcher;
    bool cleanedUp = false;

    // Teardown: frees the grounder's own data and deletes the built-in objects. Runs once, on
    // every exit path of `run` (and from the destructor when `run` never ran to its end).
    void cleanup();

    // The steps of `run`. Each that can stop grounding answers why it did, GROUNDER_OK otherwise.
    // One component: its exit rules once, then its recursive rules against the atoms the
    // previous iteration added, until an iteration adds none; then its predicates are complete
    // and the ground rules that waited for its aggregates are completed.
    GROUNDER_STATUS groundComponent(uint32_t component);
    // The aggregates of a rule of the component range over earlier components only; otherwise
    // the rule is reported.
    bool aggregatesFromEarlierComponents(const RULE &rule, uint32_t component) const;
    // Grounds one statement between its -stats-grounding++ trace lines; an aggregate assignment
    // error or a cycle among aggregates and built-ins is reported with the statement.
    template <class STATEMENT_TYPE, class GROUND>
    GROUNDER_STATUS groundStatement(const STATEMENT_TYPE &statement, FILE *(*print)(FILE *, const STATEMENT_TYPE &),
                                    GROUND &&ground);
    // The end of a semi-naive iteration: the new atoms of Delta join I.
    void moveDeltaIntoI();
    // Drops from the ground rules what the atoms true in I decide.
    void simplifyByTrueAtoms();
    GROUNDER_STATUS groundAllConstraints();
    GROUNDER_STATUS groundAllWeakConstraints();

    // One rule of a component, in the semi-naive iteration `iteration` (exit rules: 1); `newAtom`
    // is set when an instance adds an atom.
    GROUNDER_STATUS groundRule(const RULE &rule, bool exit, uint8_t &newAtom, uint32_t iteration, int32_t component);
    // The body of a constraint or weak constraint that the instance maker was started on,
    // matched once against the complete I.
    GROUNDER_STATUS groundCompleteBody(const CONJUNCTION &body, STATEMENT_KIND kind);
    // A cyclic dependency that ordering a body found, as the grounder's status.
    static GROUNDER_STATUS orderStatus(const ORDERED_BODY &order);
    // Why the aggregate grounder or the instance maker stopped grounding; GROUNDER_OK when
    // neither did.
    GROUNDER_STATUS partsStatus() const;
};
