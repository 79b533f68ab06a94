#include "driver/run_model_generation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/aggregate_function.h"
#include "core/printer.h"
#include "core/program.h"
#include "driver/interrupts.h"
#include "driver/model_output.h"
#include "driver/options.h"
#include "driver/statistics.h"
#include "frontends/front_end.h"
#include "grounding/ground_program.h"
#include "solver/translation/aggregate_translation.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/choice/heuristic_value.h"
#include "support/diagnostics.h"
#include "support/timer.h"

void runAfterGroundingHook(RUN &run) { run.frontEnd->afterGrounding(run.program, run.ground); }

bool testHeadCycleFree(const RUN &run) {
    const std::vector<RULE> &IDB = run.program.IDB;
    if (run.ground.groundRules.size() <= 3 * IDB.size()) return false;
    DEPGRAPH graph(IDB, std::vector<CONSTRAINT>(), DEPGRAPH_PREDICATE_VIEW);
    return graph.isHCF();
}

namespace {

// The cost of the interpretation that grounding decided: the weak constraints violated in every
// answer set and those whose residual body is true now. `violated`: some weak constraint is.
COST_VECTOR decidedCost(const GROUND_PROGRAM &ground, const COST_VECTOR &baseCost, bool &violated) {
    COST_VECTOR cost = baseCost;
    violated = !ground.violatedWeakConstraints.empty();
    for (const GWEAKCONSTRAINT &w : ground.groundWeakConstraints) {
        if (w.body.firstNegative != 0) continue;
        int32_t index = cost.indexOfLevel(static_cast<uint32_t>(integerValue(w.level)));
        if (index < 0) continue;
        cost.values[index] += static_cast<uint32_t>(integerValue(w.weight));
        violated = true;
    }
    return cost;
}

}  // namespace

void reportDecidedProgram(RUN &run, const COST_VECTOR &costBound, const COST_VECTOR &baseCost) {
    const GROUND_PROGRAM &ground = run.ground;
    if (!ground.groundRules.empty() || run.options.optWellFounded) return;
    // Every atom that grounding did not prove true is false now: a residual body without a
    // positive literal is true.
    for (const GCONSTRAINT &k : ground.groundConstraints)
        if (k.body.firstNegative == 0) finish(0);
    bool violated = false;
    COST_VECTOR cost = decidedCost(ground, baseCost, violated);
    if (costBound.levelNumbers == cost.levelNumbers && compareCosts(cost, costBound) > 0) finish(1);

    run.timers[TIMER_TOTAL].stop();
    beginOutputPiece();
    run.frontEnd->reportDecidedProgram(run.program.I, cost, violated);
    endOutputPiece();
    if (run.options.optStats) printStatistics(run, nullptr);
    finish(0);
}

void refuseSearchTheFrontEndCannotReport(const RUN &run) {
    if (run.frontEnd->acceptsSearch(run.ground)) return;
    if (run.options.optStats) printStatistics(run, nullptr);
    finish(1);
}

namespace {

// The timing block of -stats with the record of the generator's runs.
void printGeneratorStatistics(const RUN &run, const MODEL_GENERATOR &mg) {
    const MODEL_GENERATOR_STATISTICS record = mg.statistics();
    printStatistics(run, &record);
}

// The search was stopped by an interrupt. What it holds and has not written is reported: the best
// model of an optimisation, as not yet proved optimal, or, once it is proved, as the best model
// when none has been written yet (the interrupt came before the search that lists them); then the
// statistics. The run ends by the signal.
[[noreturn]] void endInterruptedSearch(RUN &run, MODEL_GENERATOR &mg) {
    const FOUND_MODEL best = mg.bestModel();
    if (best.hasValues() && run.frontEnd->printsAnswerSets() && best.weighsModels() && !best.tracesImprovements() &&
        !best.boundGiven()) {
        if (!best.isOptimumKnown())
            printProvisionalModel(run.output, best);
        else if (best.printedAnswerSets() == 0)
            mg.reportBestModel();
    }
    stopAnswerOutput(&run.output);
    if (run.options.optStats) printGeneratorStatistics(run, mg);
    endByInterrupt();
}

// One search (from the given base cost, when one is given, listing every model of optimal cost);
// a criterion of --heuristic= that names none, met by a comparison, ends the run there with its
// line and status 1. So does an interrupt that stopped the search.
void searchModels(RUN &run, MODEL_GENERATOR &mg, const COST_VECTOR *baseCost = nullptr) {
    try {
        if (baseCost)
            mg.computeOptimalModels(*baseCost);
        else
            mg.computeModels();
    } catch (const INVALID_HEURISTIC_CRITERION &refusal) {
        fprintf(errorOutput(), "%u: Invalid heuristic comparison index.\n", refusal.index);
        finish(1);
    }
    if (interruptSignal) endInterruptedSearch(run, mg);
}

bool hasGroundWeakConstraints(const GROUND_PROGRAM &ground) {
    return !ground.groundWeakConstraints.empty() || !ground.violatedWeakConstraints.empty();
}

// The callback that the search hands each answer set. While the search enumerates, each answer
// set is one piece of output, and an interrupt stops the search rather than ending the run when
// the search holds more than it has written: the statistics, or the best model of an
// optimisation whose improving models are not reported as they are found. A front-end that asks
// questions from within its callback, and the deterministic and well-founded modes, leave an
// interrupt its default effect.
MODEL_CALLBACK startSearchOutput(RUN &run, bool enumerating) {
    const OPTIONS &options = run.options;
    MODEL_CALLBACK callback = run.frontEnd->modelCallback();
    if (enumerating)
        callback = startAnswerOutput(run.output, callback, !run.frontEnd->asksQuestions());
    else
        releaseInterrupts();
    bool unwrittenBestModel = hasGroundWeakConstraints(run.ground) && run.frontEnd->printsAnswerSets() &&
                              !options.optWctrace && !options.optCostBound;
    setInterruptStopsSearch(options.optStats || unwrittenBestModel);
    return callback;
}

// What the search adds to the ground program before it starts: the atoms it uses beyond the
// ground atom table, and whether aggregates remain for the search to propagate.
struct SEARCHED_PROGRAM {
    uint32_t auxiliaryAtoms = 0;
    bool hasAggregates = false;
};

// The front-end adds what it needs. The answer-set search over the program as read sees its
// counts, maxima and minima in constraints as rules (solver/translation/aggregate_translation.h);
// the front-ends that read the ground program themselves, and the consequences of -det and -wf,
// which list every atom, keep them as they are.
SEARCHED_PROGRAM prepareSearchedProgram(RUN &run, bool enumerating) {
    SEARCHED_PROGRAM searched{.hasAggregates = run.rewriting.hasAggregates};
    const SEARCH_SETUP setup{run.options.search, &run.checkStatistics, run.options.optStats, &interruptSignal};
    searched.auxiliaryAtoms = run.frontEnd->beforeSearch(run.ground, setup);
    if (searched.hasAggregates && enumerating && !run.frontEnd->translatesInput()) {
        AGGREGATE_TRANSLATION translation = translateCountAggregates(run.ground);
        if (translation.translatedAtoms != 0) searched.hasAggregates = translation.aggregatesLeft;
        searched.auxiliaryAtoms = translation.auxiliaryAtoms;
    }
    return searched;
}

MG_FLAGS generatorFlags(const OPTIONS &options, bool headCycleFree) {
    MG_FLAGS flags = 0;
    if (headCycleFree) flags |= MG_PROGRAM_HCF;
    if (!options.optNoModelCheck) flags |= MG_MODEL_CHECK;
    // The well-founded model is the one without unfounded sets: -wf finds them whatever --noGUS
    // says for the search.
    if (options.optGUS || options.optWellFounded) flags |= MG_UNFOUNDED_CHECKS;
    return flags;
}

// A look-ahead list holds each literal at most once, so it never needs more entries than the
// program has literals, two per ground atom; the chooser keeps --ptcache= entries per level for
// the next choice there, and a larger value would only take memory.
SEARCH_CONFIG searchConfig(const OPTIONS &options) {
    SEARCH_CONFIG search = options.search;
    search.optPtCache = static_cast<uint32_t>(std::min<uint64_t>(search.optPtCache, 2 * uint64_t(groundAtomTable.size())));
    return search;
}

// Deterministic consequences or the well-founded model; or the search, and, when it ended
// without proving its best model optimal, the second one that lists the models of optimal cost.
void runSearches(RUN &run, MODEL_GENERATOR &mg, const COST_VECTOR &baseCost) {
    const OPTIONS &options = run.options;
    if (options.optDeterministic || options.optWellFounded) {
        printConsequences(run.output, mg.computeDeterministic(options.optWellFounded));
        return;
    }
    searchModels(run, mg);
    // A callback that asked to stop has ended the enumeration: no second search.
    if (!mg.acceptUnprovedBestModel()) return;
    // With -n=1 the stored best model is the one answer set to report, except for the answers of
    // a non-ground query: they come from every best model, whatever -n= says.
    bool everyBestModel = run.frontEnd->queryReasoning() != QUERY_MUST_HOLD && !run.program.queryIsGround;
    if (options.optMaxModels == 1 && !everyBestModel)
        mg.reportBestModel();
    else
        searchModels(run, mg, &baseCost);
}

}  // namespace

uint32_t runModelGenerator(RUN &run, bool headCycleFree, const COST_VECTOR &costBound, const COST_VECTOR &baseCost) {
    const OPTIONS &options = run.options;
    checkCombinedHeuristic(options);
    run.timers[TIMER_TOTAL].stop();

    bool enumerating = !options.optDeterministic && !options.optWellFounded;
    MODEL_CALLBACK callback = startSearchOutput(run, enumerating);
    SEARCHED_PROGRAM searched = prepareSearchedProgram(run, enumerating);
    GROUND_PROGRAM &ground = run.ground;
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       {.trueAtoms = &run.program.I,
                        .maxModels = options.optMaxModels,
                        .flags = generatorFlags(options, headCycleFree),
                        .modelCallback = callback,
                        .candidateFilter = run.frontEnd->candidateFilter(),
                        .hasAggregates = searched.hasAggregates,
                        .costs = {.costBound = &costBound,
                                  .baseCost = &baseCost,
                                  .hasWeakConstraints = hasGroundWeakConstraints(ground),
                                  .programHasWeakConstraints = !run.program.weakConstraints.empty(),
                                  .wcTrace = options.optWctrace,
                                  .costBoundGiven = options.optCostBound,
                                  .levels = ground.maxLevel},
                        .aggregateCount = static_cast<uint32_t>(aggregateFunctionTable.size()),
                        .search = searchConfig(options),
                        .statistics = options.optStats,
                        .checkStatistics = &run.checkStatistics,
                        .interruption = &interruptSignal,
                        .auxiliaryAtoms = searched.auxiliaryAtoms});

    runSearches(run, mg, baseCost);
    stopAnswerOutput(&run.output);
    if (options.optStats) printGeneratorStatistics(run, mg);
    return mg.counts().computedAnswerSets();
}

void generateModels(RUN &run, bool headCycleFree, const COST_VECTOR &costBound, const COST_VECTOR &baseCost) {
    runModelGenerator(run, headCycleFree, costBound, baseCost);
    finish(0);
}
