#include "driver/run_grounding.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/printer.h"
#include "core/program.h"
#include "driver/interrupts.h"
#include "driver/statistics.h"
#include "grounding/ground_printer.h"
#include "grounding/ground_program.h"
#include "grounding/instantiator.h"
#include "grounding/propositional_grounder.h"
#include "rewriting/finite_domain.h"
#include "solver/translation/ground_depgraph.h"
#include "support/diagnostics.h"
#include "support/option_values.h"
#include "support/timer.h"

void groundProgram(RUN &run) {
    PROGRAM &program = run.program;
    std::vector<RULE> &IDB = program.IDB;
    uint32_t variableSlots = countVariables(program);
    run.groundingStatus = 0;
    run.timers[TIMER_INSTANTIATION].start();
    if (run.options.grounding.optOGo < 2 && run.hasBuiltins) {
        fprintf(errorOutput(), "Options -OGo0 and -OGo1 are not applicable if builtins are used.\n");
        finish(1);
    }
    // A program whose statements are all ground, without built-ins, takes one linear pass.
    if (run.options.optOGp && program.rulesAreGround && program.constraintsAreGround &&
        program.weakConstraintsAreGround && program.queryIsGround && !run.hasBuiltins) {
        run.groundingFailed = !groundPropositional(IDB, program.constraints, program.weakConstraints, program.EDB,
                                                   run.ground, run.options.optInstantiate);
        run.preMagicRules.reset();
        run.timers[TIMER_INSTANTIATION].stop();
        return;
    }
    const GROUNDING_CONFIG &config = run.options.grounding;
    const std::vector<CONSTRAINT> noConstraints;
    run.timers[TIMER_DEPGRAPH].start();
    auto graph = std::make_unique<PREDICATE_DEPGRAPH>(IDB, noConstraints,
                                                      DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER);
    run.timers[TIMER_DEPGRAPH].stop();
    if (run.options.optFiniteCheck) {
        std::string messages;
        if (!checkFiniteDomain(*graph, config.optMaxNesting, config.optMaxList, messages)) {
            if (!run.preMagicRules) {
                fputs(messages.c_str(), errorOutput());
                finish(1);
            }
            run.timers[TIMER_DEPGRAPH].start();
            auto original = std::make_unique<PREDICATE_DEPGRAPH>(
                *run.preMagicRules, noConstraints, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER);
            run.timers[TIMER_DEPGRAPH].stop();
            std::string again;
            if (!checkFiniteDomain(*original, config.optMaxNesting, config.optMaxList, again)) {
                fputs(again.c_str(), errorOutput());
                finish(1);
            }
            if (run.options.rewriting.magicSetsRequested) {
                fprintf(errorOutput(),
                        "The magic set rewriting generated a program, for which termination is not "
                        "guaranteed.\nUse option -nofinitecheck in order to evaluate this program "
                        "anyway.\n");
                finish(1);
            }
            graph.reset();
            IDB = std::move(*run.preMagicRules);
            // The rules before magic sets may hold more variables than the rewritten ones.
            variableSlots = countVariables(program);
            graph = std::make_unique<PREDICATE_DEPGRAPH>(IDB, noConstraints,
                                                         DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER);
        }
    }
    uint8_t errorFlag = 0;
    {
        INSTANTIATOR grounder(program, graph.get(), run.ground, run.options.optInstantiate, variableSlots, config, run.timers);
        run.groundingFailed = !grounder.run(errorFlag);
        run.groundingValueError = grounder.status == GROUNDER_VALUE_ERROR;
    }
    run.groundingStatus = errorFlag;
    graph.reset();
    run.preMagicRules.reset();
    run.timers[TIMER_INSTANTIATION].stop();
}

namespace {

// The ground program is written one piece of output per line (a rule, a constraint, a fact, a
// heading): an interrupt that arrives while a line is written waits until it is whole, and one
// that arrives between lines ends the output after the last whole one.
void printLine(const char *text) {
    beginOutputPiece();
    fputs(text, stdout);
    endOutputPiece();
}

// One item per line; an empty list still writes its empty line.
template <typename ITEM, typename PRINT>
void printLines(const std::vector<ITEM> &items, PRINT print) {
    for (const ITEM &item : items) {
        beginOutputPiece();
        print(stdout, item);
        putchar('\n');
        endOutputPiece();
    }
    if (items.empty()) printLine("\n");
}

void printFactLines(const ATOM_SETS &atoms) {
    for (const ATOM_SET &set : atoms)
        for (ATOM_REF atom : set) {
            beginOutputPiece();
            printAtom(stdout, atom);
            fputs(".\n", stdout);
            endOutputPiece();
        }
}

}  // namespace

void stopOnGroundingValueError(const RUN &run) {
    // At once, as where the value was met: no ground output, no statistics, no verdict, no wait.
    if (run.groundingValueError) exit(1);
}

void printGroundDumps(const RUN &run) {
    if (run.options.optPrintGIDB) printLines(run.ground.groundRules, printGroundRule);
    if (run.options.optPrintGConstraints) printLines(run.ground.groundConstraints, printGroundConstraint);
    if (run.options.optPrintGWConstraints)
        printLines(run.ground.groundWeakConstraints, printGroundWeakConstraint);
    if (run.options.optPrintInterpret) {
        beginOutputPiece();
        fputs("< {", stdout);
        printAtoms(stdout, run.program.I.positive);
        fputs("} , {", stdout);
        printAtoms(stdout, run.program.I.undefined);
        fputs("} >\n", stdout);
        endOutputPiece();
    }
}

void computeBaseCost(RUN &run) {
    // One entry per level in use: a level number like 999999999 costs one entry, not a billion.
    const GROUND_PROGRAM &ground = run.ground;
    std::vector<uint32_t> levels =
        weakConstraintLevels(ground.maxLevel, {&ground.groundWeakConstraints, &ground.violatedWeakConstraints});
    run.costBound = COST_VECTOR(levels, UINT64_MAX);
    for (uint32_t i = 0; i < levels.size(); i++) {
        int64_t bound = run.options.costBoundOfLevel(levels[i]);
        if (bound != COSTBOUND_NONE) run.costBound.values[i] = uint64_t(bound);
    }
    run.baseCost = COST_VECTOR(levels, 0);
    for (const GWEAKCONSTRAINT &w : ground.violatedWeakConstraints) {
        int32_t level = w.level.isInteger() ? integerValue(w.level) : 0;
        int32_t index = level >= 1 ? run.baseCost.indexOfLevel(uint32_t(level)) : -1;
        if (index < 0) continue;
        // Costs are summed in 64 bits, so many heavy weights never wrap.
        run.baseCost.values[uint32_t(index)] += uint64_t(w.weight.isInteger() ? integerValue(w.weight) : 0);
        for (uint32_t k = uint32_t(levels.size()); k >= 1; k--) {
            uint64_t bound = run.costBound.values[k - 1], cost = run.baseCost.values[k - 1];
            if (bound == cost) continue;
            if (bound < cost) finish(1);
            break;
        }
    }
}

void freezeGroundAtoms(RUN &run) {
    groundAtomTable.freeze();
    run.groundAtomsFrozen = true;
    run.ground.groundAtomCount = groundAtomTable.size();
}

void dumpDependencyGraphs(const RUN &run) {
    if (!run.options.optDepgraph) return;
    const PROGRAM &program = run.program;
    PREDICATE_DEPGRAPH dg1(program.IDB, program.constraints, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_ALL_EDGES);
    PREDICATE_DEPGRAPH dg2(program.IDB, program.constraints, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER);
    GROUND_DEPGRAPH gdg1(run.ground.groundRules, run.ground.groundConstraints, DEPGRAPH_ALL_EDGES);
    GROUND_DEPGRAPH gdg2(run.ground.groundRules, run.ground.groundConstraints, 0);
    FILE *out = stdout;
    fputs("The nonground DG without negation and disjunction uses Orvela's ordering.\n", out);
    fputs("DG with negations and disjunctions:\n\n", out);
    dg1.print(out);
    fputs("\n\nDG without negations and disjunctions:\n\n", out);
    dg2.print(out);
    fputs("\n\nGDG with negations and disjunctions:\n\n", out);
    gdg1.print(out);
    fputs("\n\nGDG without negations and disjunctions:\n\n", out);
    gdg2.print(out);
    fputs("\n\n", out);
    fflush(stdout);
    exit(0);
}

void printInstantiation(const RUN &run) {
    if (!run.options.optInstantiate) return;
    if (run.options.output.optFacts) {
        printLine("% EDB facts:\n");
        printFactLines(run.program.EDB);
    }
    const INTERPRETATION &I = run.program.I;
    if (!I.positive.empty()) printLine("% Facts derived to be true in every answer set:\n");
    printFactLines(I.positive);
    const GROUND_PROGRAM &ground = run.ground;
    if (!ground.groundRules.empty() || !ground.groundConstraints.empty() || !ground.groundWeakConstraints.empty())
        printLine("% Residual ground instantiation of the program:\n");
    printLines(ground.groundRules, printGroundRule);
    printLines(ground.groundConstraints, printGroundConstraint);
    printLines(ground.groundWeakConstraints, printGroundWeakConstraint);
    if (optSatlike)
        for (uint32_t k = 0; k < groundAtomTable.size(); k++) {
            beginOutputPiece();
            printf("%u\t", k);
            printAtom(stdout, groundAtomTable[GATOM_ID(k)]);
            putchar('\n');
            endOutputPiece();
        }
    if (run.options.optStats) printStatistics(run, nullptr);
    finish(run.groundingStatus);
}

void stopOnFailedGrounding(const RUN &run) {
    if (!run.groundingFailed) return;
    if (run.options.optStats) printStatistics(run, nullptr);
    finish(run.groundingStatus);
}
