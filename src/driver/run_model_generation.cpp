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
#include "frontends/diagnosis.h"
#include "frontends/planning.h"
#include "frontends/sql.h"
#include "grounding/ground_program.h"
#include "solver/translation/aggregate_translation.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/choice/heuristic_value.h"
#include "support/diagnostics.h"
#include "support/timer.h"

void runBeforeModelGenerationHook(RUN &run) {
    if (run.beforeModelGenerationHook) run.beforeModelGenerationHook(run.ground);
}

bool testHeadCycleFree(const RUN &run) {
    const std::vector<RULE> &IDB = run.program.IDB;
    if (run.ground.groundRules.size() <= 3 * IDB.size()) return false;
    DEPGRAPH graph(IDB, std::vector<CONSTRAINT>(), DEPGRAPH_PREDICATE_VIEW);
    return graph.isHCF();
}

void reportDecidedProgram(RUN &run, const COST_VECTOR &costBound, const COST_VECTOR &baseCost) {
    const GROUND_PROGRAM &ground = run.ground;
    if (!ground.groundRules.empty() || run.options.optWellFounded) return;
    // Every atom that grounding did not prove true is false now: a residual body without a
    // positive literal is true.
    for (const GCONSTRAINT &k : ground.groundConstraints)
        if (k.body.firstNegative == 0) finish(0);
    // The cost of the decided interpretation: the weak constraints violated in every answer set
    // and those whose residual body is true now.
    COST_VECTOR cost = baseCost;
    bool violated = !ground.violatedWeakConstraints.empty();
    for (const GWEAKCONSTRAINT &w : ground.groundWeakConstraints) {
        if (w.body.firstNegative != 0) continue;
        int32_t index = cost.indexOfLevel(static_cast<uint32_t>(integerValue(w.level)));
        if (index < 0) continue;
        cost.values[index] += static_cast<uint32_t>(integerValue(w.weight));
        violated = true;
    }
    if (costBound.levelNumbers == cost.levelNumbers && compareCosts(cost, costBound) > 0) finish(1);

    run.timers[TIMER_TOTAL].stop();
    INTERPRETATION &I = run.program.I;
    beginOutputPiece();
    if (run.options.frontEndMode == FRONTEND_NONE) {
        bool weak = !run.program.weakConstraints.empty();
        if (weak) fputs("Best model: ", stdout);
        printModel(run.output, stdout, &I.positive, ATOM_VALUES());
        fputc('\n', stdout);
        if (weak) {
            fputs("Cost ([Weight:Level]): ", stdout);
            if (violated)
                printCost(stdout, cost);
            else
                fputs("<0>", stdout);
            fputc('\n', stdout);
        }
    } else if (run.options.frontEndMode == FRONTEND_SQL) {
        printSqlAnswers(run.sql, I.positive);
    } else if (run.modelCallback) {
        FOUND_MODEL decided(&I);
        run.modelCallback(decided);
    }
    endOutputPiece();
    if (run.options.optStats) printStatistics(run, nullptr);
    finish(0);
}

// The search was stopped by an interrupt. What it holds and has not written is reported: the best
// model of an optimisation, as not yet proved optimal, or, once it is proved, as the best model
// when none has been written yet (the interrupt came before the search that lists them); then the
// statistics. The run ends by the signal.
[[noreturn]] static void endInterruptedSearch(RUN &run, MODEL_GENERATOR &mg) {
    const FOUND_MODEL best = mg.bestModel();
    if (best.hasValues() && run.options.frontEndMode == FRONTEND_NONE && best.weighsModels() &&
        !best.tracesImprovements() && !best.boundGiven()) {
        if (!best.isOptimumKnown())
            printProvisionalModel(run.output, best);
        else if (best.printedAnswerSets() == 0)
            mg.reportBestModel();
    }
    stopAnswerOutput(&run.output);
    if (run.options.optStats) printStatistics(run, &mg);
    endByInterrupt();
}

namespace {

// One search (from the given base cost, when one is given, listing every model of optimal cost);
// a criterion of --heuristic= that names none, met by a comparison, ends the run there with its
// line and status 1.
void searchModels(MODEL_GENERATOR &mg, const COST_VECTOR *baseCost = nullptr) {
    try {
        if (baseCost)
            mg.computeOptimalModels(*baseCost);
        else
            mg.computeModels();
    } catch (const INVALID_HEURISTIC_CRITERION &refusal) {
        fprintf(errorOutput(), "%u: Invalid heuristic comparison index.\n", refusal.index);
        finish(1);
    }
}

}  // namespace

uint32_t runModelGenerator(RUN &run, bool headCycleFree, const COST_VECTOR &costBound, const COST_VECTOR &baseCost) {
    std::vector<int32_t> heuristic = run.options.optHeuristic;
    if (heuristic.empty()) parseHeuristicList("0,2,4,15,37,7,8,9,10,11", heuristic);
    std::vector<int32_t> combineOperators = run.options.optCombineHeuristic;
    if (run.options.search.optComplPt) {
        if (combineOperators.empty()) {
            combineOperators.assign(heuristic.size(), static_cast<int32_t>(run.options.optCombineComplPt));
        } else if (combineOperators.size() != heuristic.size()) {
            fputs("Length of --heuristic does not match length of --combineheuristic.\n", errorOutput());
            finish(1);
        }
    }
    run.timers[TIMER_TOTAL].stop();

    MG_FLAGS flags = 0;
    if (headCycleFree) flags |= MG_PROGRAM_HCF;
    if (!run.options.optNoModelCheck) flags |= MG_MODEL_CHECK;
    // The well-founded model is the one without unfounded sets: -wf finds them whatever --noGUS
    // says for the search.
    if (run.options.optGUS || run.options.optWellFounded) flags |= MG_UNFOUNDED_CHECKS;
    bool planning = run.options.frontEndMode == FRONTEND_PLANNING_C || run.options.frontEndMode == FRONTEND_PLANNING_K;
    bool enumerating = !run.options.optDeterministic && !run.options.optWellFounded;
    GROUND_PROGRAM &ground = run.ground;
    bool groundWeak = !ground.groundWeakConstraints.empty() || !ground.violatedWeakConstraints.empty();
    // Interactive planning asks its questions on standard input from within the callback: an
    // interrupt there keeps its default effect. So do the deterministic and well-founded modes.
    bool interactive = planning && (run.planning.settings.mode & PLANNING_INTERACTIVE);
    MODEL_CALLBACK callback = run.modelCallback;
    if (enumerating)
        callback = startAnswerOutput(run.output, callback, !interactive);
    else
        releaseInterrupts();
    // An interrupt stops the search rather than ending the run when the search holds more than
    // it has written: the statistics, or the best model of an optimisation whose improving models
    // are not reported as they are found.
    setInterruptStopsSearch(run.options.optStats || (groundWeak && run.options.frontEndMode == FRONTEND_NONE && !run.options.optWctrace &&
                                         !run.options.optCostBound));
    uint32_t auxiliaryAtoms = 0;
    if (planning) {
        PLAN_RUN &planRun = run.planning.run;
        planRun.search = run.options.search;
        planRun.search.heuristic = heuristic;
        planRun.search.combineOperators = combineOperators;
        planRun.checkStatistics = &run.checkStatistics;
        planRun.statistics = run.options.optStats;
        planRun.interruption = &interruptSignal;
        // Secure planning first learns from the checks of candidates which initial states every
        // plan must succeed from, and adds to the program what requires it. It learns until the
        // first secure plan, whatever -n= asks: the states learned by then remove the candidates
        // that made the search slow, and the plans after it are printed as the search finds them
        // rather than after a pass over every plan.
        if (enumerating) auxiliaryAtoms = addCounterexampleCopies(run.planning, run.ground, 1);
    }
    // The answer-set search over the program as read sees its counts, maxima and minima in
    // constraints as rules (solver/translation/aggregate_translation.h); the front-ends that read the ground
    // program themselves, and the consequences of -det and -wf, which list every atom, keep them
    // as they are.
    bool hasAggregates = run.hasAggregates;
    AGGREGATE_TRANSLATION translation;
    FRONTEND_MODE mode = run.options.frontEndMode;
    bool plainSearch = mode == FRONTEND_NONE || mode == FRONTEND_BRAVE || mode == FRONTEND_CAUTIOUS;
    if (hasAggregates && enumerating && plainSearch) {
        translation = translateCountAggregates(ground);
        if (translation.translatedAtoms != 0) hasAggregates = translation.aggregatesLeft;
        auxiliaryAtoms = translation.auxiliaryAtoms;
    }
    // A look-ahead list holds each literal at most once, so it never needs more entries than the
    // program has literals, two per ground atom; the chooser keeps --ptcache= entries per level
    // for the next choice there, and a larger value would only take memory.
    SEARCH_CONFIG search = run.options.search;
    search.optPtCache = static_cast<uint32_t>(std::min<uint64_t>(search.optPtCache, 2 * uint64_t(groundAtomTable.size())));
    search.heuristic = heuristic;
    search.combineOperators = combineOperators;
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       {.query = run.program.query.get(),
                        .edbFacts = &run.program.EDB,
                        .trueAtoms = &run.program.I,
                        .maxModels = run.options.optMaxModels,
                        .flags = flags,
                        .modelCallback = callback,
                        .candidateFilter = run.candidateFilter,
                        .hasAggregates = hasAggregates,
                        .costs = {.costBound = &costBound,
                                  .baseCost = &baseCost,
                                  .hasWeakConstraints = groundWeak,
                                  .programHasWeakConstraints = !run.program.weakConstraints.empty(),
                                  .wcTrace = run.options.optWctrace,
                                  .costBoundGiven = run.options.optCostBound,
                                  .levels = ground.maxLevel},
                        .aggregateCount = static_cast<uint32_t>(aggregateFunctionTable.size()),
                        .search = search,
                        .output = &run.options.output,
                        .statistics = run.options.optStats,
                        .checkStatistics = &run.checkStatistics,
                        .objectsUsed = run.program.objectsUsed,
                        .interruption = &interruptSignal,
                        .auxiliaryAtoms = auxiliaryAtoms});

    if (run.options.optDeterministic || run.options.optWellFounded) {
        mg.computeDeterministic(run.options.optWellFounded ? 1 : 0);
    } else {
        searchModels(mg);
        if (interruptSignal) endInterruptedSearch(run, mg);
        // A search that ended without proving its best model optimal has found the optimum. A
        // callback that asked to stop has ended the enumeration: no second search.
        if (mg.acceptUnprovedBestModel()) {
            // With -n=1 the stored best model is the one answer set to report, except for the
            // answers of a non-ground query: they come from every best model, whatever -n= says.
            bool everyBestModel = (run.options.frontEndMode == FRONTEND_BRAVE || run.options.frontEndMode == FRONTEND_CAUTIOUS) &&
                                  !run.program.queryIsGround;
            if (run.options.optMaxModels == 1 && !everyBestModel) {
                mg.reportBestModel();
            } else {
                searchModels(mg, &baseCost);
                if (interruptSignal) endInterruptedSearch(run, mg);
            }
        }
    }
    stopAnswerOutput(&run.output);
    if (run.options.optStats) printStatistics(run, &mg);
    return mg.counts().computedAnswerSets();
}

// Rules left by grounding come from choices (disjunction, or negation through a cycle, in the
// rule-language files beside the query); the answer would be a table per answer set, which no
// reader of the table could tell apart from one table.
void refuseSqlAnswersWithChoices(const RUN &run) {
    if (run.options.frontEndMode != FRONTEND_SQL || run.ground.groundRules.empty()) return;
    fflush(stdout);
    fputs("The SQL answer table needs a program whose grounding decides every atom, but choices "
          "remain (disjunction, or negation through a cycle): no table is printed.\n",
          errorOutput());
    if (run.options.optStats) printStatistics(run, nullptr);
    finish(1);
}

void generateModels(RUN &run, bool headCycleFree, const COST_VECTOR &costBound, const COST_VECTOR &baseCost) {
    runModelGenerator(run, headCycleFree, costBound, baseCost);
    finish(0);
}
