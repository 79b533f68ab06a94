// The model generator as a whole: construction, one run of the answer-set search, the
// occurrence lists and counters that a run builds, and the clean-up after it.
#include "solver/model_generator.h"

#include <algorithm>
#include <cinttypes>
#include <string>
#include <memory>

#include "core/aggregate_function.h"
#include "core/predicate_table.h"
#include "core/printer.h"
#include "core/program.h"
#include "grounding/ground_printer.h"
#include "solver/ground_depgraph.h"
#include "solver/heuristic_choice.h"
#include "solver/model_checker.h"
#include "support/diagnostics.h"
#include "support/option_values.h"

MODEL_GENERATOR::MODEL_GENERATOR(std::vector<GRULE> &rules_, std::vector<GCONSTRAINT> &constraints_,
                                 std::vector<GWEAKCONSTRAINT> &weakConstraints_, const MG_CONFIG &config)
    : costs(config.costs, weakConstraints_),
      propagator(*this, unfounded, costs, rules_, constraints_, weakConstraints_),
      rules(rules_),
      constraints(constraints_),
      weakConstraints(weakConstraints_),
      groundAtomCount(groundAtomTable.size() + config.auxiliaryAtoms),
      query(config.query),
      edbFacts(config.edbFacts),
      flags(config.flags),
      callbacks(config.modelCallback, config.candidateFilter, config.trueAtoms, config.maxModels),
      hasAggregates(config.hasAggregates),
      checks(rules_, groundAtomCount,
             {.modelChecks = (config.flags & MG_MODEL_CHECK) != 0,
              .programHCF = (config.flags & MG_PROGRAM_HCF) != 0,
              .unfoundedChecks = (config.flags & MG_UNFOUNDED_CHECKS) != 0,
              .forwardChecks = config.search.optOPf != 0,
              .mode = config.search.optOMm,
              .statistics = config.checkStatistics}),
      aggregateCount(config.aggregateCount),
      output(config.output),
      objectsUsed(config.objectsUsed),
      statistics(config.statistics),
      interruption(config.interruption),
      nogoodMemoryLimit(config.nogoodMemoryLimit) {

    if (!costs.levelNumbers().empty()) propagator.lookaheadRecord.allocateCosts(costs.levelNumbers());
    chooser = std::make_unique<CHOOSER>(*this, config, costs.levelNumbers());

    if (config.groundGraph) {
        groundGraph = config.groundGraph;
        ownsGraph = false;
    } else {
        depgraphTimer.start();
        groundGraph = new DEPGRAPH<GRULE, GCONSTRAINT>(rules, std::vector<GCONSTRAINT>(), 0);
        depgraphTimer.stop();
    }
    checks.useGraph(groundGraph);

    if ((flags & MG_UNFOUNDED_CHECKS) && groundGraph->isCyclic()) unfounded.activate(*groundGraph, groundAtomCount);
}

MODEL_GENERATOR::~MODEL_GENERATOR() {
    if (ownsGraph) delete groundGraph;
}

// The steps both entry points take before their search: the per-run tables, the occurrence lists
// and counters (with the rules of head-cycle components marked when answer sets are searched), and
// the propagation of what holds before any choice, which sets `initiallyInconsistent`.
void MODEL_GENERATOR::startRun(TRUTH_ASSIGNMENT &a, bool search) {
    level = 0;
    checks.startRun(groundAtomCount);

    initTimer.start();
    prepareRun(a);
    foldCopies = search && hasAggregates && !checks.checksPartialInterpretations();
    initDataStructures(a);
    if (search) markNonHCFRules();
    initTimer.stop();
    wellFoundedTimer.start();
    initiallyInconsistent = !propagateInitial(a);
    wellFoundedTimer.stop();
}

void MODEL_GENERATOR::computeModels() {
    checks.startSearch();
    totalTimer.start();
    // A second run after a model was reported leaves the first-model time as it is.
    bool timingFirstModel = callbacks.printedAnswerSets() == 0;
    if (timingFirstModel) firstModelTimer.start();
    status = MG_CONTINUE;

    TRUTH_ASSIGNMENT a(groundAtomCount, costs.baseCost(), TRUTH_UNDEFINED);
    a.levelCosts.assignValues(costs.baseCost());
    startRun(a, true);

    costs.takeBaseCost(a.levelCosts);

    if (!initiallyInconsistent) {
        level = 1;
        a.trailing = true;
        search(a);
        a.trailing = false;
    }

    if (timingFirstModel && callbacks.printedAnswerSets() == 0) firstModelTimer.stop();
    totalTimer.stop();

    counterTrail.undoAll();
    supportTrail.undoAll();
    aggregateTrail.undoAll();
    level = 0;
    release();
}

namespace {

// One atom of a consequence list: skipped when the filter does not show its predicate,
// otherwise written after ", " unless it is the first.
void printConsequence(FILE *out, GATOM_ID atom, bool &printed, ATOM_FILTER &filter) {
    if (static_cast<uint32_t>(atom) >= groundAtomTable.size() || !filter.shows(groundAtomTable[atom].predicate)) return;
    if (printed) fputs(", ", out);
    printed = true;
    printGroundAtom(out, atom);
}

// The difference of two timers, normalised so that the microseconds lie in 0 to 999999.
TIMER timerMinus(TIMER t, const TIMER &other) {
    t.seconds -= other.seconds;
    t.microseconds -= other.microseconds;
    while (t.microseconds < 0) {
        t.microseconds += 1000000;
        --t.seconds;
    }
    while (t.microseconds >= 1000000) {
        t.microseconds -= 1000000;
        ++t.seconds;
    }
    return t;
}

void printTimeLine(FILE *out, const char *label, const TIMER &t) {
    fputs(label, out);
    TIMER::print(out, t);
    fputc('\n', out);
}

}  // namespace

void MODEL_GENERATOR::countShownAnswerSet(int callbackAnswer) {
    // A model shown before its cost is known to be optimal (under -wctrace) is no answer set yet.
    if (!callbacks.countShown(callbackAnswer, costs.isOptimumKnown())) return;
    if (callbacks.printedAnswerSets() == 1 && firstModelTimer.running) firstModelTimer.stop();
    if (callbacks.limitReached()) status = MG_STOP;
}

// The stored optimal model is reported and counted here, timed as a part of the run.
void MODEL_GENERATOR::reportBestModel() {
    callbacks.countComputed();
    totalTimer.start();
    if (callbacks.printedAnswerSets() == 0) firstModelTimer.start();
    countShownAnswerSet(callbacks.show(this, costs.bestModelSoFar()));
    if (firstModelTimer.running) firstModelTimer.stop();
    totalTimer.stop();
}

void MODEL_GENERATOR::zeroTimes() { depgraphTimer = TIMER(); }

void MODEL_GENERATOR::computeDeterministic(int wellFoundedMode) {
    totalTimer.start();
    firstModelTimer.start();
    wellFounded = wellFoundedMode != 0;

    TRUTH_ASSIGNMENT a(groundAtomCount, costs.baseCost(), TRUTH_UNDEFINED);
    startRun(a, false);

    if (!initiallyInconsistent) {
        FILE *out = stdout;
        fputs(wellFounded ? "True: {" : "{", out);
        const OUTPUT_CONFIG shown = output ? *output : OUTPUT_CONFIG();
        ATOM_FILTER filter(shown.optFilter, shown.optPFilter, objectsUsed);
        bool printed = false;
        if (shown.optFacts && edbFacts) printed = printAtomSet(*edbFacts, out, printed, filter);
        if (callbacks.trueAtoms()) printed = printAtomSet(callbacks.trueAtoms()->positive, out, printed, filter);
        uint32_t n = groundAtomCount;
        for (uint32_t i = 0; i < n; ++i)
            if (a.isTrue(static_cast<GATOM_ID>(i))) printConsequence(out, static_cast<GATOM_ID>(i), printed, filter);
        fputs("}\n", out);
        if (wellFounded) {
            fputs("Undefined: {", out);
            printed = false;
            for (uint32_t i = 0; i < n; ++i) {
                GATOM_ID atom = static_cast<GATOM_ID>(i);
                if (a[atom] == TRUTH_UNDEFINED && !propagator.headLists().empty(atom))
                    printConsequence(out, atom, printed, filter);
            }
            fputs("}\n", out);
        }
    }

    firstModelTimer.stop();
    totalTimer.stop();
    counterTrail.undoAll();
    supportTrail.undoAll();
    aggregateTrail.undoAll();
    release();
}

void MODEL_GENERATOR::printStatistics(FILE *out) {
    fputs("Maximum recursion level   : ", out);
    if (initiallyInconsistent) {
        fputs("n/a (inconsistency in well-founded computation)\n", out);
    } else if (deepestLevel == 0) {
        fputs("n/a (initial partial model check failed)\n", out);
    } else {
        fprintf(out, "%u\n", deepestLevel - 1);
        if (statistics >= 2) {
            uint64_t consistent = 0;
            for (uint32_t i = 1; i < deepestLevel; ++i) {
                uint32_t visits = i < levelVisits.size() ? levelVisits[i] : 0;
                fprintf(out, "         Reached level %3u: %u times\n", i, visits);
                consistent += visits;
            }
            fprintf(out, "=> Consistent choices     : %" PRIu64 "\n", consistent);
            fprintf(out, "Inconsistent choices      : %u\n", inconsistentChoices);
        }
        fprintf(out, "Choice Points             : %u\n", chooser->choicePoints);
    }
    if (statistics >= 2) {
        fprintf(out, "Lookaheads performed      : %u\n", chooser->lookaheadsPerformed);
        fprintf(out, " Inconsistent lookaheads  : %u\n", chooser->inconsistentLookaheads);
        fprintf(out, " Pruning lookaheads       : %u\n", chooser->pruningLookaheads);
        fprintf(out, "Choice Points (internal)  : %u\n", internalChoicePoints);
        fprintf(out, "Partial checks forwards   : %u\n", checks.forwardChecksRun);
        fprintf(out, "         forwards (failed): %u\n", checks.forwardChecksFailed);
        // The two counts of partial checks on backtracking stay 0: a backjump runs no check.
        fprintf(out, "Partial checks backtracking: %u\n", checks.backtrackingChecks);
        fprintf(out, "      backtracking (quick): %u\n", checks.quickBacktrackingChecks);
        fprintf(out, "Answer set candidates     : %u\n", answerSetCandidates);
        fprintf(out, "Total model checks        : %u\n", checks.modelChecksRun);
        fprintf(out, "Answer sets computed      : %u\n", callbacks.computedAnswerSets());
        fputc('\n', out);
    }
    fprintf(out, "Answer sets printed       : %u\n", callbacks.printedAnswerSets());
}

void MODEL_GENERATOR::printTimes(FILE *out) {
    const TIMER &modelCheckTimer = checks.modelCheckTimer, &partialCheckTimer = checks.partialCheckTimer;
    const TIMER &callbackTimer = callbacks.time();
    TIMER generator = timerMinus(timerMinus(timerMinus(totalTimer, modelCheckTimer), partialCheckTimer), callbackTimer);
    printTimeLine(out, "Model Generator time      : ", generator);
    if (statistics >= 2) {
        printTimeLine(out, " DS Initialisation        : ", initTimer);
        printTimeLine(out, " Depgraph                 : ", depgraphTimer);
        printTimeLine(out, " Well-founded computation : ", wellFoundedTimer);
        printTimeLine(out, " PT computation           : ", chooser->choiceTimer);
        printTimeLine(out, " Frontend callbacks       : ", callbackTimer);
    }
    TIMER checkTime = modelCheckTimer;
    checkTime.add(partialCheckTimer);
    printTimeLine(out, "Model Checker time        : ", checkTime);
    if (flags & MG_MODEL_CHECK) {
        printTimeLine(out, " Total Model Check time   : ", modelCheckTimer);
        printTimeLine(out, " Partial Model Check time : ", partialCheckTimer);
        if (statistics >= 2) {
            // Always 0, as the counts of partial checks on backtracking are.
            printTimeLine(out, "  Quick Partial Check time: ", checks.quickCheckTimer);
            checks.checkerStatistics().print(out);
        }
    }
}

void MODEL_GENERATOR::release() {
    propagator.release();
    aggregates.release();
    checks.release();
    copies.release();
    chooser->release();
    counterTrail.clear();
    supportTrail.clear();
    aggregateTrail.clear();
    propagationQueue.clear();
    if (unfounded.active()) unfounded.dropPendingChecks();
    costs.release();
}

// Per-run tables read once from the ground program: the level index and weight of every weak
// constraint, which atoms are aggregate atoms, and the component of every atom.
void MODEL_GENERATOR::prepareRun(TRUTH_ASSIGNMENT &a) {
    startLearning();
    propagator.readWeights(a.levelCosts);

    uint32_t n = groundAtomCount;
    aggregates.prepareRun(n);
    components.build(*groundGraph, n, aggregates.atomFlags());
    unfounded.startRun(n, static_cast<uint32_t>(rules.size()));
}

void MODEL_GENERATOR::markNonHCFRules() { propagator.markHeadCycleRules(components, *groundGraph, groundAtomCount); }

// The occurrence lists and counters of a run, and the aggregates' tables with the aggregate
// literals of the program registered; 0 when a rule or constraint is violated already.
int MODEL_GENERATOR::initDataStructures(TRUTH_ASSIGNMENT &a) {
    uint32_t n = groundAtomCount;
    aggregates.startRun(aggregateCount, wellFounded);
    int consistent = propagator.startRun(a, n, unfounded.active() ? &components : nullptr, wellFounded);
    chooser->startRun(n, std::max<uint64_t>(LOOKAHEAD_BUDGET_FLOOR, LOOKAHEAD_BUDGET_PER_ITEM * propagator.size()));
    copies.release();
    // Never chosen and never on the trail, copies stay out of the activity order.
    if (foldCopies && consistent && copies.find(a, rules, propagator, aggregates, components, n))
        for (GATOM_ID e : copies.atoms()) activity.remove(static_cast<uint32_t>(e));
    aggregates.initAggregates(a);
    return consistent;
}

// ---------------------------------------------------------------------------------------------
// Propagation: the queue that drains the assignments, first in, first out, each atom's new value
// handed to the learned nogoods, the aggregates and the rule and constraint propagator in that
// order. The order in which entries are taken and consequences drawn decides which answer set the
// search finds first, so it is kept exactly: the consequences of one entry completely before the
// next.

// An element of the aggregates (or an aggregate atom made true directly) got a value: the
// aggregates' values follow.
inline int MODEL_GENERATOR::elementDecided(TRUTH_ASSIGNMENT &a, GATOM_ID atom, TRUTH_VALUE kind) {
    if (copies.hasCopies(atom)) copies.countLookahead(atom, kind, propagator.lookaheadRecord.counters);
    return aggregates.updateAggregatesOfAtom(a, atom, kind != TRUTH_FALSE);
}

inline int MODEL_GENERATOR::propagateFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    if (!propagateNogoods(a, falseLiteral(atom))) return 0;
    if (!wellFounded) {
        int ok = aggregates.isAggregateAtom(atom)                 ? aggregates.propagateFalseAggregate(a, atom)
                 : aggregates.hasOccurrences(atom) ? elementDecided(a, atom, TRUTH_FALSE)
                                                   : 1;
        if (!ok) return 0;
    }
    return propagator.propagateFalse(a, atom);
}

inline int MODEL_GENERATOR::propagateMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    if (!propagateNogoods(a, trueLiteral(atom))) return 0;
    if (aggregates.isAggregateAtom(atom)) {
        if (!aggregates.propagateTrueAggregate(a, atom)) return 0;
    } else if (!wellFounded && aggregates.hasOccurrences(atom)) {
        if (!elementDecided(a, atom, TRUTH_MUST_BE_TRUE)) return 0;
    }
    return propagator.propagateMustBeTrue(a, atom);
}

inline int MODEL_GENERATOR::propagateTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    if (!propagateNogoods(a, trueLiteral(atom))) return 0;
    if (!wellFounded && (aggregates.isAggregateAtom(atom) || aggregates.hasOccurrences(atom)) &&
        !elementDecided(a, atom, TRUTH_TRUE))
        return 0;
    return propagator.propagateTrue(a, atom);
}

inline int MODEL_GENERATOR::propagateConfirmed(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    if (copies.hasCopies(atom))
        copies.countLookahead(atom, TRUTH_TRUE_FROM_MUST_BE_TRUE, propagator.lookaheadRecord.counters);
    return propagator.propagateConfirmed(a, atom);
}

int MODEL_GENERATOR::propagate(TRUTH_ASSIGNMENT &a) {
    for (;;) {
        propagator.clearViolation();
        while (!propagationQueue.empty()) {
            LITERAL_QUEUE_ENTRY e = propagationQueue.pop();
            int ok = 1;
            switch (e.kind) {
            case TRUTH_FALSE: ok = propagateFalse(a, e.atom); break;
            case TRUTH_MUST_BE_TRUE: ok = propagateMustBeTrue(a, e.atom); break;
            case TRUTH_TRUE_FROM_MUST_BE_TRUE: ok = propagateConfirmed(a, e.atom); break;
            case TRUTH_TRUE: ok = propagateTrue(a, e.atom); break;
            default: break;
            }
            if (!ok) {
                propagationQueue.clear();
                if (unfounded.active()) unfounded.dropPendingChecks();
                return 0;
            }
        }
        if (unfounded.active() && !unfounded.checkQueued(a)) {
            propagationQueue.clear();
            unfounded.dropPendingChecks();
            return 0;
        }
        if (!wellFounded && propagator.violationSeen()) propagator.propagateWeakConstraints(a);
        if (propagationQueue.empty()) return 1;
    }
}

int MODEL_GENERATOR::propagateInitial(TRUTH_ASSIGNMENT &a) {
    costs.startRun(a.levelCosts.levelNumbers);
    uint32_t n = groundAtomCount;
    for (uint32_t i = 0; i < n; ++i) {
        GATOM_ID atom = static_cast<GATOM_ID>(i);
        if (propagator.supportOf(atom) != 0 || aggregates.isAggregateAtom(atom) || a[atom] != TRUTH_UNDEFINED) continue;
        // An atom that occurs nowhere else is made false silently; one that is an element of an
        // aggregate goes through the queue like any other, so that the aggregate learns of it.
        if (propagator.occursInNoBody(atom) && !aggregates.isElement(atom)) {
            a.setValue(atom, TRUTH_FALSE);
            noteAssigned(atom, {REASON_UNSUPPORTED, 0});
        } else {
            setFalse(a, atom, {REASON_UNSUPPORTED, 0});
        }
    }
    if (!propagator.propagateInitial(a)) return 0;
    if (!wellFounded && !aggregates.propagateAll(a)) return 0;
    return propagate(a);
}

// A must-be-true atom waits while the others close: making an atom false may complete the body
// of the rule that supports it (a rule "g :- not f" for a must-be-true g). Whatever is still
// must-be-true when every atom is decided has no support.
int MODEL_GENERATOR::closeInterpretation(TRUTH_ASSIGNMENT &a) {
    uint32_t n = groundAtomCount;
    for (uint32_t i = 0; i < n; ++i) {
        GATOM_ID atom = static_cast<GATOM_ID>(i);
        // A copy takes its value from the atom it copies, once the others are closed.
        if (a[atom] != TRUTH_UNDEFINED || original(atom) != atom) continue;
        setFalse(a, atom, {REASON_CHOICES, 0});
        if (!propagate(a)) return 0;
    }
    return a.mustBeTrueCount == 0;
}
