// The model generator as a whole: construction, one run of the answer-set search, the
// deterministic consequences, the statistics, and the clean-up after a run.
#include "solver/model_generator.h"

#include <algorithm>
#include <cinttypes>

#include "core/predicate_table.h"
#include "core/printer.h"
#include "core/program.h"
#include "grounding/ground_printer.h"
#include "solver/choice/heuristic_choice.h"
#include "solver/checks/well_founded.h"

MODEL_GENERATOR::MODEL_GENERATOR(std::vector<GRULE> &rules_, std::vector<GCONSTRAINT> &constraints_,
                                 std::vector<GWEAKCONSTRAINT> &weakConstraints_, const MG_CONFIG &config_)
    : rules(rules_),
      constraints(constraints_),
      weakConstraints(weakConstraints_),
      groundAtomCount(groundAtomTable.size() + config_.auxiliaryAtoms),
      config(config_),
      aggregates(rules_, constraints_, weakConstraints_, components),
      costs(config_.costs, weakConstraints_),
      costBound(costs),
      callbacks(config_.modelCallback, config_.candidateFilter, config_.trueAtoms, config_.maxModels, costs),
      checks(rules_, groundAtomCount,
             {.modelChecks = (config_.flags & MG_MODEL_CHECK) != 0,
              .programHCF = (config_.flags & MG_PROGRAM_HCF) != 0,
              .unfoundedChecks = (config_.flags & MG_UNFOUNDED_CHECKS) != 0,
              .forwardChecks = config_.search.optOPf != 0,
              .mode = config_.search.optOMm,
              .statistics = config_.checkStatistics,
              .timed = config_.statistics > 0}) {
    chooser = std::make_unique<CHOOSER>(config_.search, costs.levelNumbers(), config_.statistics > 0);
    callbacks.timeCalls(config_.statistics > 0);
    if (config.groundGraph) {
        groundGraph = config.groundGraph;
        ownsGraph = false;
    } else {
        stats.depgraphTimer.start();
        groundGraph = new DEPGRAPH<GRULE, GCONSTRAINT>(rules, std::vector<GCONSTRAINT>(), 0);
        stats.depgraphTimer.stop();
    }
    checks.useGraph(groundGraph);
}

MODEL_GENERATOR::~MODEL_GENERATOR() {
    if (ownsGraph) delete groundGraph;
}

// The search core over the program's nogoods and the propagators, and the propagation of what
// holds before any choice, which sets `initiallyInconsistent`. The aggregates are registered
// first, so that their propagation runs before the unfounded sets' and the cost bound's.
void MODEL_GENERATOR::startRun(bool search) {
    stats.initTimer.start();
    uint32_t n = groundAtomCount;
    core.reset(n);
    aggregates.prepareRun(n);
    components.build(*groundGraph, n, aggregates.atomFlags());
    bool consistent = program.build(core, rules, constraints, weakConstraints, n, aggregates.atoms(), &components);
    aggregates.startRun(core, config.aggregateCount);
    if ((config.flags & MG_UNFOUNDED_CHECKS) && groundGraph->isCyclic())
        unfounded.startRun(core, program, rules, components, *groundGraph, aggregates.atomFlags());
    COST_VECTOR base = costs.baseCost();
    costs.startRun(base.levelNumbers);
    costBound.startRun(core, weakConstraints, program, base);
    core.freezeWatches();
    chooser->startRun(core,
                      {.program = &program,
                       .rules = &rules,
                       .constraints = &constraints,
                       .weakConstraints = &weakConstraints,
                       .components = &components,
                       .aggregateAtoms = &aggregates.atoms(),
                       .costBound = costBound.active() ? &costBound : nullptr},
                      search);
    checks.startRun(n, program, components, !aggregates.atoms().empty());
    floorLevel = 0;
    lastExclusion.clear();
    exclusions.start();
    restarts.startRun();
    core.addListener(&restarts);
    stats.initTimer.stop();
    stats.wellFoundedTimer.start();
    initiallyInconsistent = !consistent || core.inconsistent() || !core.propagate();
    stats.wellFoundedTimer.stop();
}

void MODEL_GENERATOR::release() {
    chooser->release();
    costBound.release();
    unfounded.release();
    aggregates.release();
    program.release();
    checks.release();
    costs.release();
    core.reset(0);
}

void MODEL_GENERATOR::computeModels() {
    checks.startSearch();
    stats.totalTimer.start();
    // A second run after a model was reported leaves the first-model time as it is.
    bool timingFirstModel = callbacks.printedAnswerSets() == 0;
    if (timingFirstModel) stats.firstModelTimer.start();
    status = MG_OUTCOME::GO_ON;
    startRun(true);
    costs.takeBaseCost(costBound.active() ? costBound.cost() : costs.baseCost());
    if (!initiallyInconsistent) search();
    if (timingFirstModel && callbacks.printedAnswerSets() == 0) stats.firstModelTimer.stop();
    stats.totalTimer.stop();
    release();
}

void MODEL_GENERATOR::computeModelsAssuming(const std::vector<MG_LITERAL> &assumptions) {
    checks.startSearch();
    stats.totalTimer.start();
    bool timingFirstModel = callbacks.printedAnswerSets() == 0;
    if (timingFirstModel) stats.firstModelTimer.start();
    status = MG_OUTCOME::GO_ON;
    if (!kept) {
        startRun(true);
        costs.takeBaseCost(costBound.active() ? costBound.cost() : costs.baseCost());
        kept = true;
    } else {
        backjump(0);
    }
    bool given = !initiallyInconsistent;
    for (size_t i = 0; given && i < assumptions.size(); ++i) {
        MG_LITERAL l = assumptions[i];
        if (core.isFalse(l)) given = false;
        if (!given || core.isTrue(l)) continue;
        core.decide(l);
        given = core.propagate();
    }
    if (given) {
        assumptionLevel = core.decisionLevel();
        search();
    }
    assumptionLevel = 0;
    if (timingFirstModel && callbacks.printedAnswerSets() == 0) stats.firstModelTimer.stop();
    stats.totalTimer.stop();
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
    if (callbacks.printedAnswerSets() == 1 && stats.firstModelTimer.running) stats.firstModelTimer.stop();
    if (callbacks.limitReached()) status = MG_OUTCOME::STOPPED;
}

bool MODEL_GENERATOR::acceptUnprovedBestModel() {
    if (!costs.bestModelUnproved() || status == MG_OUTCOME::STOPPED) return false;
    costs.acceptBestModel();
    return true;
}

// The stored optimal model is reported and counted here, timed as a part of the run.
void MODEL_GENERATOR::reportBestModel() {
    callbacks.countComputed();
    stats.totalTimer.start();
    if (callbacks.printedAnswerSets() == 0) stats.firstModelTimer.start();
    const TRUTH_ASSIGNMENT *best = costs.bestModelSoFar();
    countShownAnswerSet(callbacks.show(best->values(), best->levelCosts));
    if (stats.firstModelTimer.running) stats.firstModelTimer.stop();
    stats.totalTimer.stop();
}

void MODEL_GENERATOR::computeOptimalModels(const COST_VECTOR &baseCost) {
    costs.restoreBaseCost(baseCost);
    computeModels();
}

FOUND_MODEL MODEL_GENERATOR::bestModel() {
    static const COST_VECTOR NO_COST;
    const TRUTH_ASSIGNMENT *best = costs.bestModelSoFar();
    return best ? FOUND_MODEL(callbacks.trueAtoms(), best->values(), best->levelCosts, callbacks, costs)
                : FOUND_MODEL(callbacks.trueAtoms(), ATOM_VALUES(), NO_COST, callbacks, costs);
}

void MODEL_GENERATOR::zeroTimes() { stats.depgraphTimer = TIMER(); }

// -det prints the atoms that propagation before any choice makes true through a rule (true with
// a support that holds), -wf the well-founded model (solver/checks/well_founded.h).
void MODEL_GENERATOR::computeDeterministic(int wellFoundedMode) {
    stats.totalTimer.start();
    stats.firstModelTimer.start();
    bool wellFounded = wellFoundedMode != 0;
    std::vector<uint8_t> values;  // per atom: VALUE_TRUE, VALUE_FALSE or VALUE_FREE
    if (wellFounded) {
        stats.initTimer.start();
        aggregates.prepareRun(groundAtomCount);
        components.build(*groundGraph, groundAtomCount, aggregates.atomFlags());
        stats.initTimer.stop();
        stats.wellFoundedTimer.start();
        initiallyInconsistent =
            !wellFoundedModel(rules, constraints, groundAtomCount, aggregates.atomFlags(), components,
                              (config.flags & MG_UNFOUNDED_CHECKS) != 0, values);
        stats.wellFoundedTimer.stop();
    } else {
        startRun(false);
        if (!initiallyInconsistent) {
            values.assign(groundAtomCount, VALUE_FREE);
            for (uint32_t i = 0; i < groundAtomCount; ++i) {
                MG_LITERAL atom = positiveLiteral(i);
                if (core.isFalse(atom)) values[i] = VALUE_FALSE;
                if (!core.isTrue(atom)) continue;
                for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(i))
                    if (core.isTrue(s.literal)) {
                        values[i] = VALUE_TRUE;
                        break;
                    }
            }
        }
    }

    if (!initiallyInconsistent) {
        FILE *out = stdout;
        fputs(wellFounded ? "True: {" : "{", out);
        const OUTPUT_CONFIG shown = config.output ? *config.output : OUTPUT_CONFIG();
        ATOM_FILTER filter(shown.optFilter, shown.optPFilter, config.objectsUsed);
        bool printed = false;
        if (shown.optFacts && config.edbFacts) printed = printAtomSet(*config.edbFacts, out, printed, filter);
        if (callbacks.trueAtoms()) printed = printAtomSet(callbacks.trueAtoms()->positive, out, printed, filter);
        for (uint32_t i = 0; i < groundAtomCount; ++i)
            if (values[i] == VALUE_TRUE) printConsequence(out, static_cast<GATOM_ID>(i), printed, filter);
        fputs("}\n", out);
        if (wellFounded) {
            std::vector<uint8_t> inHead(groundAtomCount, 0);
            for (const GRULE &r : rules)
                for (GATOM_ID h : r.head) inHead[h] = 1;
            fputs("Undefined: {", out);
            printed = false;
            for (uint32_t i = 0; i < groundAtomCount; ++i)
                if (values[i] == VALUE_FREE && inHead[i]) printConsequence(out, static_cast<GATOM_ID>(i), printed, filter);
            fputs("}\n", out);
        }
    }

    stats.firstModelTimer.stop();
    stats.totalTimer.stop();
    if (!wellFounded) release();
}

void MODEL_GENERATOR::printStatistics(FILE *out) {
    fputs("Maximum recursion level   : ", out);
    if (initiallyInconsistent) {
        fputs("n/a (inconsistency in well-founded computation)\n", out);
    } else if (stats.deepestLevel == 0) {
        fputs("n/a (initial partial model check failed)\n", out);
    } else {
        fprintf(out, "%u\n", stats.deepestLevel - 1);
        if (config.statistics >= 2) {
            uint64_t consistent = 0;
            for (uint32_t i = 1; i < stats.deepestLevel; ++i) {
                uint32_t visits = i < stats.levelVisits.size() ? stats.levelVisits[i] : 0;
                fprintf(out, "         Reached level %3u: %u times\n", i, visits);
                consistent += visits;
            }
            fprintf(out, "=> Consistent choices     : %" PRIu64 "\n", consistent);
            fprintf(out, "Inconsistent choices      : %u\n", stats.inconsistentChoices);
        }
        fprintf(out, "Choice Points             : %u\n", chooser->statistics().choicePoints);
    }
    if (config.statistics >= 2) {
        const CHOICE_STATISTICS choices = chooser->statistics();
        fprintf(out, "Lookaheads performed      : %u\n", choices.lookaheadsPerformed);
        fprintf(out, " Inconsistent lookaheads  : %u\n", choices.failedLookaheads);
        fprintf(out, " Pruning lookaheads       : %u\n", choices.failedLookaheads);
        fprintf(out, "Choice Points (internal)  : %u\n", stats.internalChoicePoints);
        fprintf(out, "Partial checks forwards   : %u\n", checks.forwardChecksRun);
        fprintf(out, "         forwards (failed): %u\n", checks.forwardChecksFailed);
        // The two counts of partial checks on backtracking stay 0: a backjump runs no check.
        fprintf(out, "Partial checks backtracking: %u\n", checks.backtrackingChecks);
        fprintf(out, "      backtracking (quick): %u\n", checks.quickBacktrackingChecks);
        fprintf(out, "Answer set candidates     : %u\n", stats.answerSetCandidates);
        fprintf(out, "Total model checks        : %u\n", checks.modelChecksRun);
        fprintf(out, "Answer sets computed      : %u\n", callbacks.computedAnswerSets());
        fputc('\n', out);
    }
    fprintf(out, "Answer sets printed       : %u\n", callbacks.printedAnswerSets());
}

void MODEL_GENERATOR::printTimes(FILE *out) {
    const TIMER &modelCheckTimer = checks.modelCheckTimer, &partialCheckTimer = checks.partialCheckTimer;
    const TIMER &callbackTimer = callbacks.time();
    TIMER generator =
        timerMinus(timerMinus(timerMinus(stats.totalTimer, modelCheckTimer), partialCheckTimer), callbackTimer);
    printTimeLine(out, "Model Generator time      : ", generator);
    if (config.statistics >= 2) {
        printTimeLine(out, " DS Initialisation        : ", stats.initTimer);
        printTimeLine(out, " Depgraph                 : ", stats.depgraphTimer);
        printTimeLine(out, " Well-founded computation : ", stats.wellFoundedTimer);
        printTimeLine(out, " PT computation           : ", chooser->statistics().choiceTime);
        printTimeLine(out, " Frontend callbacks       : ", callbackTimer);
    }
    TIMER checkTime = modelCheckTimer;
    checkTime.add(partialCheckTimer);
    printTimeLine(out, "Model Checker time        : ", checkTime);
    if (config.flags & MG_MODEL_CHECK) {
        printTimeLine(out, " Total Model Check time   : ", modelCheckTimer);
        printTimeLine(out, " Partial Model Check time : ", partialCheckTimer);
        if (config.statistics >= 2) {
            // Always 0, as the counts of partial checks on backtracking are.
            printTimeLine(out, "  Quick Partial Check time: ", checks.quickCheckTimer);
            checks.checkerStatistics().print(out);
        }
    }
}
