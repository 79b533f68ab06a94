/*
 * Grounds the program one dependency component at a time, then the constraints, then the weak
 * constraints. Within a component, the exit rules are grounded once, and then the recursive rules
 * repeat in rounds: the last round's new atoms become Delta, fresh ones go to NF, and Delta moves
 * into I, until a round adds nothing. Matches flow from the matcher to the instance maker, which
 * writes to the ground program, NF and this object's waiting rules; the predicate state, indices
 * and selectivity statistics are shared by all of them. After the components, ground rules are
 * simplified by the atoms true in I.
 */
#include "grounding/instantiator.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "analysis/depgraph.h"
#include "core/aggregate_function.h"
#include "core/builtin.h"
#include "core/printer.h"
#include "grounding/interpretation.h"
#include "grounding/ordered_body.h"
#include "support/diagnostics.h"

// The parts are wired by reference: the matcher, aggregate grounder and instance maker share one
// substitution and one predicate state, and the instance maker appends to this object's
// waitingRules.
INSTANTIATOR::INSTANTIATOR(PROGRAM &program_, PREDICATE_DEPGRAPH *graph, GROUND_PROGRAM &ground_, bool instantiate,
                           uint32_t variableSlots, const GROUNDING_CONFIG &config_, PHASE_TIMERS &timers_)
    : program(program_), depgraph(graph), ground(ground_), config(config_), timers(timers_),
      predicates(program_.EDB, graph), Delta(std::make_unique<INTERPRETATION>()),
      NF(std::make_unique<INTERPRETATION>()), selectivity(std::make_unique<SELECTIVITY_STATISTICS>(program_)),
      indices(program_, *selectivity), bindings(variableSlots),
      aggregates(bindings, program_, predicates, indices, graph),
      instances(bindings, program_, predicates, aggregates, ground_, waitingRules, instantiate, config_),
      matcher(bindings, program_, predicates, indices, aggregates) {}

INSTANTIATOR::~INSTANTIATOR() { cleanup(); }

// Guarded by cleanedUp, so run and the destructor can both call it and the work is done once.
void INSTANTIATOR::cleanup() {
    if (cleanedUp) return;
    cleanedUp = true;
    Delta.reset();
    NF.reset();
    indices.clear();
    waitingRules.clear();
    selectivity.reset();
    deleteBuiltins();
}

// ---------------------------------------------------------------------------------------------
// Redundant constraints: atoms with identical arguments of two or more predicates that one
// disjunctive rule, and no other rule, defines are never true together in an answer set, so a
// constraint over them is skipped without grounding.

namespace {

// The component of an atom's predicate in the grounder's graph, -1 when it has none.
int32_t componentOf(const PREDICATE_DEPGRAPH *depgraph, const ATOM &atom) {
    // Without a graph, every predicate is treated as having no component.
    return depgraph ? depgraph->componentOf(atom) : -1;
}

// Two predicate ids with equal names count as the same predicate.
bool sameName(uint32_t a, uint32_t b) { return a == b || predicateTable.nameView(a) == predicateTable.nameView(b); }

// The single rule of the list with the predicate in a head atom, or null.
const RULE *findSingleDefiningRule(std::span<const RULE *const> rules, uint32_t predicate) {
    const RULE *found = nullptr;
    for (const RULE *r : rules)
        for (const ATOM &h : r->head)
            if (sameName(h.predicate, predicate)) {
                if (found && found != r) return nullptr;
                found = r;
                break;
            }
    return found;
}

// Takes the first positive IDB or query literal and its single defining rule r. Every later such
// literal must have the same arguments, a predicate name not used earlier in the body and the same
// single defining rule, and r's head atoms must share one argument list. For example, with the
// only rule a(X) | b(X) :- c(X), the constraint :- a(X), b(X) gives found = 2 and is skipped.
bool isConstraintRedundant(const CONSTRAINT &constraint, const PREDICATE_DEPGRAPH *depgraph) {
    auto idbLike = [](uint32_t p) {
        PREDICATE_KIND k = predicateTable.kind(p);
        return k == PREDICATE_IDB || k == PREDICATE_QUERY;
    };
    std::span<const LITERAL> positive = constraint.body.positive();
    uint32_t first = 0;
    while (first < positive.size() && !idbLike(positive[first].atom.predicate)) first++;
    if (first == positive.size()) return false;
    const ATOM &a0 = positive[first].atom;
    int32_t a = componentOf(depgraph, a0);
    if (a < 0) return true;
    const auto &list = depgraph->componentRules[uint32_t(a)].rules;
    std::span<const RULE *const> rules(list.data(), list.size());
    const RULE *r = findSingleDefiningRule(rules, a0.predicate);
    if (!r) return false;
    uint32_t found = 1;
    for (uint32_t i = first + 1; i < positive.size(); i++) {
        const ATOM &b = positive[i].atom;
        if (!idbLike(b.predicate)) continue;
        if (componentOf(depgraph, b) < 0) return true;
        if (compareTerms(b.args(), a0.args()) != 0) return false;
        for (uint32_t j = 0; j < i; j++)
            if (sameName(positive[j].atom.predicate, b.predicate)) return false;
        if (findSingleDefiningRule(rules, b.predicate) != r) return false;
        found++;
    }
    // A single qualifying literal says nothing about disjoint heads.
    if (found == 1) return false;
    for (const ATOM &h : r->head)
        if (compareTerms(h.args(), r->head[0].args()) != 0) return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The run

namespace {

// For example, 2 seconds and 5000 microseconds print as "    2.005000".
void printInstantiationTime(FILE *out, const TIMER &timer) {
    if (timer.seconds < 0 || timer.microseconds < 0) fprintf(out, "TIMING ERROR.");
    else fprintf(out, "%5lld.%06d", (long long)timer.seconds, timer.microseconds);
    fprintf(out, "   inst. time \n");
    fprintf(out, "               ------------------------------\n\n");
}

// Trace and status check around one statement, timed on its own under -stats-grounding++.
struct STATEMENT_TRACE {
    bool on;
    TIMER timer;
    // With tracing off, nothing is printed and the timer never starts, so end does nothing either.
    template <class PRINT> STATEMENT_TRACE(bool traced, PRINT &&print) : on(traced) {
        if (!on) return;
        FILE *err = errorOutput();
        fprintf(err, "               ");
        print(err);
        fprintf(err, "\n");
        timer.start();
    }
    void end() {
        if (!on) return;
        timer.stop();
        printInstantiationTime(errorOutput(), timer);
    }
};

} // namespace

// Each stage runs only while the status is GROUNDER_OK, so the first failing component or
// statement ends the run; cleanup runs in every case.
GROUNDER_STATUS INSTANTIATOR::run() {
    srand(unsigned(time(nullptr)));
    GROUNDER_STATUS status = GROUNDER_OK;
    uint32_t componentCount = depgraph ? depgraph->componentCount() : 0;
    for (uint32_t c = 0; c < componentCount && status == GROUNDER_OK; c++) status = groundComponent(c);
    if (status == GROUNDER_OK) {
        timers[TIMER_POSTPROCESSING].start();
        simplifyByTrueAtoms();
        selectivity->clear();
        timers[TIMER_POSTPROCESSING].stop();
        timers[TIMER_CONSTRAINTS].start();
        status = groundAllConstraints();
        timers[TIMER_CONSTRAINTS].stop();
    }
    if (status == GROUNDER_OK) status = groundAllWeakConstraints();
    cleanup();
    return status;
}

GROUNDER_STATUS INSTANTIATOR::groundComponent(uint32_t c) {
    Delta->clear();
    NF->clear();
    selectivity->newDelta();
    uint8_t newAtom = 1;
    const auto &rules = depgraph->componentRules[c];
    auto groundInComponent = [&](const RULE &rule, bool exit, uint32_t iteration) {
        if (!aggregatesFromEarlierComponents(rule, c)) return GROUNDER_RECURSIVE_AGGREGATE;
        // A rule with a head atom in an earlier component was grounded there.
        for (const ATOM &h : rule.head)
            if (uint32_t(componentOf(depgraph, h)) < c) return GROUNDER_OK;
        return groundStatement(rule, printRule, [&] { return groundRule(rule, exit, newAtom, iteration, int32_t(c)); });
    };

    for (const RULE *rule : rules.exitRules())
        if (GROUNDER_STATUS status = groundInComponent(*rule, true, 1); status != GROUNDER_OK) return status;
    for (uint32_t d = 0;; d++) {
        std::swap(Delta, NF);
        selectivity->newDelta();
        std::swap(predicates.deltaCount, predicates.nfCount);
        newAtom = 0;
        NF->clear();
        for (const RULE *rule : rules.recursiveRules())
            if (GROUNDER_STATUS status = groundInComponent(*rule, false, d); status != GROUNDER_OK) return status;
        moveDeltaIntoI();
        if (!newAtom) break;
    }
    // Only after the fixpoint are these predicates marked complete, which lets groundBody drop
    // decided negated literals of them in later statements.
    for (uint32_t node : depgraph->components[c])
        if (node < predicates.complete.size()) predicates.complete[node] = 1;
    // Waiting rules are completed now that the component is complete; on failure, the aggregate
    // grounder's status is returned.
    return aggregates.completeWaitingRules(waitingRules, ground.groundRules) ? GROUNDER_OK : aggregates.stop();
}

// Rejects a rule whose aggregate has an inner literal in this or a later component. A missing
// inner literal, or one without a component, gives -1, which as an unsigned value exceeds any c
// and is reported too.
bool INSTANTIATOR::aggregatesFromEarlierComponents(const RULE &rule, uint32_t c) const {
    if (!rule.body) return true;
    for (const LITERAL &l : rule.body->literals) {
        if (!l.atom.isAggregate()) continue;
        const LITERAL *inner = aggregateSetLiteral(l.atom);
        int32_t ic = inner ? componentOf(depgraph, inner->atom) : -1;
        if (uint32_t(ic) >= c) {
            FILE *err = errorOutput();
            fprintf(err, "Error on rule ");
            printRule(err, rule);
            fprintf(err, " : the predicates appearing in the aggregate atom cannot be "
                         "recursive with the head of the rule.\n");
            printSourceNote(err, rule.source);
            return false;
        }
    }
    return true;
}

template <class STATEMENT_TYPE, class GROUND>
GROUNDER_STATUS INSTANTIATOR::groundStatement(const STATEMENT_TYPE &statement,
                                              FILE *(*print)(FILE *, const STATEMENT_TYPE &), GROUND &&ground) {
    // The trace header is printed before grounding, so a long-running statement shows what is
    // running.
    STATEMENT_TRACE trace(config.optStatsGrounding, [&](FILE *out) { print(out, statement); });
    GROUNDER_STATUS status = ground();
    // A value error's message is the last line of the run.
    if (status == GROUNDER_VALUE_ERROR) return status;
    trace.end();
    // Both of these statuses come from ordering the body, so the statement is printed along with
    // its source.
    if (status == GROUNDER_ASSIGNMENT_ERROR || status == GROUNDER_BUILTIN_CYCLE) {
        FILE *err = errorOutput();
        fprintf(err, "Error occurs in \n");
        print(err, statement);
        fprintf(err, "\n");
        printSourceNote(err, statement.source);
    }
    return status;
}

// The Delta atoms are absorbed into the statistics before the indices move them into I.
void INSTANTIATOR::moveDeltaIntoI() {
    // Everything here walks what Delta holds and the predicates that have a Delta index or
    // counted statistics, never the whole predicate table: a program of many small independent
    // components pays for each component only what that component grounds.
    for (const ATOM_SETS *part : {&Delta->positive, &Delta->undefined})
        for (uint32_t p : part->usedPredicates())
            for (ATOM_REF a : (*part)[p]) selectivity->absorb(a.predicate, a.args());
    indices.moveDeltaIntoI(program.I, *Delta, predicates);
    selectivity->newDelta();
    // Statistics of predicates that are still incomplete are dropped, since later rounds can add
    // to them.
    selectivity->invalidateWhere([&](uint32_t p) { return p < predicates.complete.size() && !predicates.complete[p]; });
}

// A ground atom is flagged true only when it is not general and its row is in I's positive part;
// the flags are indexed by ground atom number.
void INSTANTIATOR::simplifyByTrueAtoms() {
    const INTERPRETATION &I = program.I;
    if (I.positive.empty()) return;
    std::vector<uint8_t> trueAtoms(groundAtomTable.size());
    for (uint32_t a = 0; a < trueAtoms.size(); a++) {
        ATOM_REF atom = groundAtomTable[GATOM_ID(a)];
        trueAtoms[a] = !atom.general && I.positive.containsRow(atom.predicate, atom.row);
    }
    simplifyGroundRules(program.I, ground.groundRules, trueAtoms);
}

// The indices are cleared first, and a redundant constraint is skipped without grounding.
GROUNDER_STATUS INSTANTIATOR::groundAllConstraints() {
    indices.clear();
    for (const CONSTRAINT &constraint : program.constraints) {
        if (isConstraintRedundant(constraint, depgraph)) continue;
        instances.startConstraint(constraint, constraint.body);
        GROUNDER_STATUS status = groundStatement(constraint, printConstraint, [&] {
            return groundCompleteBody(constraint.body, STATEMENT_CONSTRAINT);
        });
        if (status != GROUNDER_OK) return status;
    }
    return GROUNDER_OK;
}

// Stops at the first weak constraint whose status is not GROUNDER_OK, such as a value error.
GROUNDER_STATUS INSTANTIATOR::groundAllWeakConstraints() {
    for (const WEAKCONSTRAINT &weak : program.weakConstraints) {
        instances.startWeakConstraint(weak, weak.body);
        GROUNDER_STATUS status = groundStatement(weak, printWeakConstraint, [&] {
            return groundCompleteBody(weak.body, STATEMENT_WEAK_CONSTRAINT);
        });
        if (status != GROUNDER_OK) return status;
    }
    return GROUNDER_OK;
}

// ---------------------------------------------------------------------------------------------
// One statement

GROUNDER_STATUS INSTANTIATOR::orderStatus(const ORDERED_BODY &order) {
    // Maps the ordering outcome to a status; an ordered body goes on to matching.
    switch (order.outcome()) {
    case SELECTIVITY_ORDER::ASSIGNMENT_CYCLE: return GROUNDER_ASSIGNMENT_ERROR;
    case SELECTIVITY_ORDER::BUILTIN_CYCLE: return GROUNDER_BUILTIN_CYCLE;
    case SELECTIVITY_ORDER::ORDERED: break;
    }
    return GROUNDER_OK;
}

// The aggregate grounder's stop reason takes precedence over the instance maker's.
GROUNDER_STATUS INSTANTIATOR::partsStatus() const {
    return aggregates.stop() != GROUNDER_OK ? aggregates.stop() : instances.stop();
}

GROUNDER_STATUS INSTANTIATOR::groundRule(const RULE &rule, bool exit, uint8_t &newAtom, uint32_t iteration,
                                         int32_t component) {
    matcher.resetMatchCount();
    predicates.grow();
    // A rule without a body has exactly one instance, made from an empty substitution without
    // matching.
    if (!rule.body) {
        bindings.substitution.clear();
        instances.startRule(rule, nullptr, Delta.get(), *NF, newAtom, component);
        instances.matched({});
        return partsStatus();
    }
    // A positive literal of an undefined predicate has no atom to match, so the rule has no
    // instances.
    for (const LITERAL &l : rule.body->positive())
        if (predicateTable.kind(l.atom.predicate) == PREDICATE_UNDEFINED) return GROUNDER_OK;
    instances.startRule(rule, rule.body.get(), Delta.get(), *NF, newAtom, component);
    ORDERED_BODY order(*rule.body, predicates, exit, iteration, Delta.get(), config, *selectivity);
    if (GROUNDER_STATUS status = orderStatus(order); status != GROUNDER_OK) return status;
    // A false answer means there is nothing to match, so the rule yields no instances.
    if (!order.skipEmptyVariants()) return GROUNDER_OK;
    TERM_SET headVariables;
    collectHeadVariables(rule, headVariables);
    matcher.match(order, MATCHED_STATEMENT{STATEMENT_RULE, exit, component, &headVariables, Delta.get()}, instances);
    return partsStatus();
}

GROUNDER_STATUS INSTANTIATOR::groundCompleteBody(const CONJUNCTION &body, STATEMENT_KIND kind) {
    matcher.resetMatchCount();
    predicates.grow();
    // Constraints and weak constraints are ordered as exit statements in iteration 1, and they are
    // matched with no component, no head variables and no Delta.
    ORDERED_BODY order(body, predicates, true, 1, Delta.get(), config, *selectivity);
    if (GROUNDER_STATUS status = orderStatus(order); status != GROUNDER_OK) return status;
    if (order.skipEmptyVariants())
        matcher.match(order, MATCHED_STATEMENT{kind, true, -1, nullptr, nullptr}, instances);
    return partsStatus();
}
