// The model generator as a whole: construction, one run of the answer-set search, the
// deterministic consequences, the statistics it hands back, and the clean-up after a run.
#include "solver/model_generator.h"

#include <algorithm>

#include "core/program.h"
#include "solver/choice/heuristic_choice.h"
#include "solver/checks/well_founded.h"

// groundAtomCount counts the table's atoms plus the config's auxiliary atoms. The aggregates are
// handed the components member, which is filled later, in startRun or in computeDeterministic.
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
    // The chooser gets the search settings, the cost levels and whether statistics are kept.
    chooser = std::make_unique<CHOOSER>(config_.search, costs.levelNumbers(), config_.statistics > 0);
    callbacks.timeCalls(config_.statistics > 0);
    // A graph handed in by the config is borrowed and never deleted here. Otherwise one is built
    // over the rules alone, with an empty constraint list, and timed as depgraphTimer.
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

// Deletes the graph only when ownsGraph is set, so a graph from the config is left to its owner.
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
    // The aggregates are prepared before the components are built, because the build reads their
    // atom flags.
    aggregates.prepareRun(n);
    components.build(*groundGraph, n, aggregates.index().atomFlags());
    bool consistent =
        program.build(core, rules, constraints, weakConstraints, n, aggregates.index().atoms(), &components);
    aggregates.startRun(core, config.aggregateCount);
    // The unfounded-set propagator is started only when unfounded checks are asked for and the
    // ground graph is cyclic.
    if ((config.flags & MG_UNFOUNDED_CHECKS) && groundGraph->isCyclic())
        unfounded.startRun(core, program, rules, components, *groundGraph, aggregates.index().atomFlags());
    COST_VECTOR base = costs.baseCost();
    costs.startRun(base.levelNumbers);
    costBound.startRun(core, weakConstraints, program, base);
    core.freezeWatches();
    // The chooser gets the cost bound only while it is active, else null; a false `search` tells
    // it that the run only draws deterministic consequences.
    chooser->startRun(core,
                      {.program = &program,
                       .rules = &rules,
                       .constraints = &constraints,
                       .weakConstraints = &weakConstraints,
                       .components = &components,
                       .aggregateAtoms = &aggregates.index().atoms(),
                       .aggregates = &aggregates,
                       .costBound = costBound.active() ? &costBound : nullptr,
                       .weighsModels = costs.weighsGroundModels()},
                      search);
    // The checks are told whether the program has any aggregate atoms.
    checks.startRun(n, program, components, !aggregates.index().atoms().empty());
    floorLevel = 0;
    lastExclusion.clear();
    exclusions.start();
    restarts.startRun();
    core.addListener(&restarts);
    stats.initTimer.stop();
    stats.wellFoundedTimer.start();
    // The three tests run in order and stop at the first failure: propagate runs only when the
    // nogoods were built consistently and the core is not yet inconsistent. This initial
    // propagation is timed as wellFoundedTimer.
    initiallyInconsistent = !consistent || core.inconsistent() || !core.propagate();
    stats.wellFoundedTimer.stop();
}

// Undoes the parts that startRun set up, resetting the core to no variables last.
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

// Each call is a whole run: startRun, then the base cost taken from the cost bound when it is
// active, then the search unless the first propagation failed, and finally release.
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
    // The first-model timer stops here only if no model was printed; otherwise countShownAnswerSet
    // has already stopped it at the first one.
    if (timingFirstModel && callbacks.printedAnswerSets() == 0) stats.firstModelTimer.stop();
    stats.totalTimer.stop();
    release();
}

// The first call starts a run and keeps it (kept) without releasing it, and later calls backjump
// to level 0 and reuse it. Assumptions are taken in order: a false one ends them and skips the
// search, and a true one is skipped without a new level. Any other assumption is decided and
// propagated, and a failed propagation also ends them. With a already true and b free, only b is
// decided, on level 1, and assumptionLevel is 1 while the search runs.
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
    // assumptionLevel is 0 again after the call, whether or not the search ran.
    assumptionLevel = 0;
    if (timingFirstModel && callbacks.printedAnswerSets() == 0) stats.firstModelTimer.stop();
    stats.totalTimer.stop();
}

void MODEL_GENERATOR::countShownAnswerSet(int callbackAnswer) {
    // A model shown before its cost is known to be optimal (under -wctrace) is no answer set yet.
    if (!callbacks.countShown(callbackAnswer, costs.isOptimumKnown())) return;
    // The first-model timer stops at the first printed answer set, if it is still running.
    if (callbacks.printedAnswerSets() == 1 && stats.firstModelTimer.running) stats.firstModelTimer.stop();
    if (callbacks.limitReached()) status = MG_OUTCOME::STOPPED;
}

bool MODEL_GENERATOR::acceptUnprovedBestModel() {
    // Returns false, with nothing changed, when there is no unproved best model or the status is
    // STOPPED.
    if (!costs.bestModelUnproved() || status == MG_OUTCOME::STOPPED) return false;
    costs.acceptBestModel();
    return true;
}

// The stored optimal model is reported and counted here, timed as a part of the run.
void MODEL_GENERATOR::reportBestModel() {
    // The model is counted as computed before it is shown. totalTimer runs around the showing, and
    // so does the first-model timer if nothing has been printed yet.
    callbacks.countComputed();
    stats.totalTimer.start();
    if (callbacks.printedAnswerSets() == 0) stats.firstModelTimer.start();
    const TRUTH_ASSIGNMENT *best = costs.bestModelSoFar();
    countShownAnswerSet(callbacks.show(best->values(), best->levelCosts));
    if (stats.firstModelTimer.running) stats.firstModelTimer.stop();
    stats.totalTimer.stop();
}

void MODEL_GENERATOR::computeOptimalModels(const COST_VECTOR &baseCost) {
    // The base cost is restored first, so that computeModels starts from it.
    costs.restoreBaseCost(baseCost);
    computeModels();
}

FOUND_MODEL MODEL_GENERATOR::bestModel() {
    // When no model was stored, the result has no values and the static empty cost.
    static const COST_VECTOR NO_COST;
    const TRUTH_ASSIGNMENT *best = costs.bestModelSoFar();
    return best ? FOUND_MODEL(callbacks.trueAtoms(), best->values(), best->levelCosts, callbacks, costs)
                : FOUND_MODEL(callbacks.trueAtoms(), ATOM_VALUES(), NO_COST, callbacks, costs);
}

// -det finds the atoms that propagation before any choice makes true through a rule (true with
// a support that holds), -wf the well-founded model (solver/checks/well_founded.h).
DETERMINISTIC_CONSEQUENCES MODEL_GENERATOR::computeDeterministic(bool wellFounded) {
    stats.totalTimer.start();
    stats.firstModelTimer.start();
    std::vector<uint8_t> values;  // per atom: VALUE_TRUE, VALUE_FALSE or VALUE_FREE
    // The well-founded path builds only the aggregates' index and the components, not a run, so it
    // ends without release. The other path runs startRun(false) and releases at the end.
    if (wellFounded) {
        stats.initTimer.start();
        aggregates.prepareRun(groundAtomCount);
        components.build(*groundGraph, groundAtomCount, aggregates.index().atomFlags());
        stats.initTimer.stop();
        stats.wellFoundedTimer.start();
        initiallyInconsistent =
            !wellFoundedModel(rules, constraints, groundAtomCount, aggregates.index().atomFlags(), components,
                              (config.flags & MG_UNFOUNDED_CHECKS) != 0, values);
        stats.wellFoundedTimer.stop();
    } else {
        startRun(false);
        if (!initiallyInconsistent) {
            values.assign(groundAtomCount, VALUE_FREE);
            for (uint32_t i = 0; i < groundAtomCount; ++i) {
                MG_LITERAL atom = positiveLiteral(i);
                if (core.isFalse(atom)) values[i] = VALUE_FALSE;
                // A true atom is reported true only when one of its supports is true; an atom that
                // is true without a true support stays VALUE_FREE.
                if (!core.isTrue(atom)) continue;
                for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(i))
                    if (core.isTrue(s.literal)) {
                        values[i] = VALUE_TRUE;
                        break;
                    }
            }
        }
    }

    DETERMINISTIC_CONSEQUENCES found;
    found.wellFounded = wellFounded;
    found.consistent = !initiallyInconsistent;
    if (found.consistent) {
        // The auxiliary atoms beyond the table are never shown.
        const uint32_t shown = std::min<uint32_t>(groundAtomCount, groundAtomTable.size());
        for (uint32_t i = 0; i < shown; ++i)
            if (values[i] == VALUE_TRUE) found.trueAtoms.push_back(static_cast<GATOM_ID>(i));
        if (wellFounded) {
            // Only atoms that occur in some rule head are reported undefined, so a free atom that
            // is in no head is left out.
            std::vector<uint8_t> inHead(groundAtomCount, 0);
            for (const GRULE &r : rules)
                for (GATOM_ID h : r.head) inHead[h] = 1;
            for (uint32_t i = 0; i < shown; ++i)
                if (values[i] == VALUE_FREE && inHead[i]) found.undefinedAtoms.push_back(static_cast<GATOM_ID>(i));
        }
    }

    stats.firstModelTimer.stop();
    stats.totalTimer.stop();
    if (!wellFounded) release();
    return found;
}

MODEL_GENERATOR_STATISTICS MODEL_GENERATOR::statistics() const {
    // Gathers the counters and timers of the search, the chooser, the checks and the callbacks
    // into one record.
    return {.search = stats,
            .initiallyInconsistent = initiallyInconsistent,
            .modelChecks = (config.flags & MG_MODEL_CHECK) != 0,
            .choices = chooser->statistics(),
            .forwardChecksRun = checks.forwardChecksRun,
            .forwardChecksFailed = checks.forwardChecksFailed,
            .modelChecksRun = checks.modelChecksRun,
            .modelCheckTime = checks.modelCheckTimer,
            .partialCheckTime = checks.partialCheckTimer,
            .worstChecks = checks.checkerStatistics(),
            .computedAnswerSets = callbacks.computedAnswerSets(),
            .printedAnswerSets = callbacks.printedAnswerSets(),
            .callbackTime = callbacks.time()};
}
