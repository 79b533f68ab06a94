#include "driver/run_grounding.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/depgraph_print.h"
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

namespace {

constexpr unsigned GROUNDING_GRAPH = DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER;

// The component grounder orders the body literals by the built-ins' arguments only under -OGo2.
void refuseUnorderedBuiltins(const RUN &run) {
    if (run.options.grounding.optOGo < 2 && run.rewriting.hasBuiltins) {
        fprintf(errorOutput(), "Options -OGo0 and -OGo1 are not applicable if builtins are used.\n");
        finish(1);
    }
}

// Every statement is ground and no built-in is left: one linear pass grounds the program.
bool isPropositional(const RUN &run) {
    const PROGRAM &program = run.program;
    return run.options.optOGp && program.rulesAreGround && program.constraintsAreGround &&
           program.weakConstraintsAreGround && program.queryIsGround && !run.rewriting.hasBuiltins;
}

// The propositional grounder stops only at a constraint violated in every answer set.
GROUNDER_STATUS groundPropositionally(RUN &run) {
    PROGRAM &program = run.program;
    bool grounded = groundPropositional(program.IDB, program.constraints, program.weakConstraints, program.EDB,
                                        run.ground, run.options.optInstantiate);
    return grounded ? GROUNDER_OK : GROUNDER_INCONSISTENT;
}

std::unique_ptr<PREDICATE_DEPGRAPH> timedDependencyGraph(RUN &run, const std::vector<RULE> &rules) {
    run.timers[TIMER_DEPGRAPH].start();
    auto graph = std::make_unique<PREDICATE_DEPGRAPH>(rules, std::vector<CONSTRAINT>(), GROUNDING_GRAPH);
    run.timers[TIMER_DEPGRAPH].stop();
    return graph;
}

// The rules that magic sets rewrote failed the finite-domain check: the rules as they were before
// are checked instead and grounded in their place, unless magic sets were asked for on the command
// line. Ends the run with status 1 when they cannot be; returns the graph of the rules grounded.
std::unique_ptr<PREDICATE_DEPGRAPH> fallBackToRulesBeforeMagicSets(RUN &run) {
    const GROUNDING_CONFIG &config = run.options.grounding;
    std::vector<RULE> &preMagicRules = *run.rewriting.preMagicRules;
    std::string messages;
    if (!checkFiniteDomain(*timedDependencyGraph(run, preMagicRules), run.program.maxInt, config.optMaxNesting,
                           config.optMaxList, messages)) {
        fputs(messages.c_str(), errorOutput());
        finish(1);
    }
    if (run.options.rewriting.magicSetsRequested) {
        fprintf(errorOutput(),
                "The magic set rewriting generated a program, for which termination is not "
                "guaranteed.\nUse option -nofinitecheck in order to evaluate this program "
                "anyway.\n");
        finish(1);
    }
    run.program.IDB = std::move(preMagicRules);
    return std::make_unique<PREDICATE_DEPGRAPH>(run.program.IDB, std::vector<CONSTRAINT>(), GROUNDING_GRAPH);
}

// The dependency graph of the rules to ground, which orders the components, with the rules it
// holds passed by the finite-domain check (unless -nofinitecheck); ends the run with status 1 when
// no rules pass it.
std::unique_ptr<PREDICATE_DEPGRAPH> checkedDependencyGraph(RUN &run) {
    std::unique_ptr<PREDICATE_DEPGRAPH> graph = timedDependencyGraph(run, run.program.IDB);
    if (!run.options.optFiniteCheck) return graph;
    const GROUNDING_CONFIG &config = run.options.grounding;
    std::string messages;
    if (checkFiniteDomain(*graph, run.program.maxInt, config.optMaxNesting, config.optMaxList, messages)) return graph;
    if (!run.rewriting.preMagicRules) {
        fputs(messages.c_str(), errorOutput());
        finish(1);
    }
    graph.reset();
    return fallBackToRulesBeforeMagicSets(run);
}

GROUNDER_STATUS groundComponents(RUN &run) {
    std::unique_ptr<PREDICATE_DEPGRAPH> graph = checkedDependencyGraph(run);
    // Counted over the rules that are ground: those before magic sets may hold more variables.
    uint32_t variableSlots = countVariables(run.program);
    INSTANTIATOR grounder(run.program, graph.get(), run.ground, run.options.optInstantiate, variableSlots,
                          run.options.grounding, run.timers);
    return grounder.run();
}

// The run's status after grounding: 0 when it succeeded or found that the program has no answer
// set, 1 after a reported error.
int exitStatusOf(GROUNDER_STATUS grounding) {
    return grounding == GROUNDER_OK || grounding == GROUNDER_INCONSISTENT ? 0 : 1;
}

}  // namespace

GROUNDER_STATUS groundProgram(RUN &run) {
    run.timers[TIMER_INSTANTIATION].start();
    refuseUnorderedBuiltins(run);
    GROUNDER_STATUS outcome = isPropositional(run) ? groundPropositionally(run) : groundComponents(run);
    run.rewriting.preMagicRules.reset();
    run.timers[TIMER_INSTANTIATION].stop();
    return outcome;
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

void stopOnGroundingValueError(GROUNDER_STATUS grounding) {
    // At once, as where the value was met: no ground output, no statistics, no verdict, no wait.
    if (grounding == GROUNDER_VALUE_ERROR) exit(1);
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

LEVEL_COSTS computeBaseCost(const RUN &run) {
    // One entry per level in use: a level number like 999999999 costs one entry, not a billion.
    const GROUND_PROGRAM &ground = run.ground;
    std::vector<uint32_t> levels =
        weakConstraintLevels(ground.maxLevel, {&ground.groundWeakConstraints, &ground.violatedWeakConstraints});
    LEVEL_COSTS costs{COST_VECTOR(levels, UINT64_MAX), COST_VECTOR(levels, 0)};
    for (uint32_t i = 0; i < levels.size(); i++) {
        int64_t bound = run.options.costBoundOfLevel(levels[i]);
        if (bound != COSTBOUND_NONE) costs.bound.values[i] = uint64_t(bound);
    }
    for (const GWEAKCONSTRAINT &w : ground.violatedWeakConstraints) {
        int32_t level = w.level.isInteger() ? integerValue(w.level) : 0;
        int32_t index = level >= 1 ? costs.base.indexOfLevel(uint32_t(level)) : -1;
        if (index < 0) continue;
        // Costs are summed in 64 bits, so many heavy weights never wrap.
        costs.base.values[uint32_t(index)] += uint64_t(w.weight.isInteger() ? integerValue(w.weight) : 0);
        for (uint32_t k = uint32_t(levels.size()); k >= 1; k--) {
            uint64_t bound = costs.bound.values[k - 1], cost = costs.base.values[k - 1];
            if (bound == cost) continue;
            if (bound < cost) finish(1);
            break;
        }
    }
    return costs;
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
    printDepgraph(out, dg1);
    fputs("\n\nDG without negations and disjunctions:\n\n", out);
    printDepgraph(out, dg2);
    fputs("\n\nGDG with negations and disjunctions:\n\n", out);
    printDepgraph(out, gdg1);
    fputs("\n\nGDG without negations and disjunctions:\n\n", out);
    printDepgraph(out, gdg2);
    fputs("\n\n", out);
    fflush(stdout);
    exit(0);
}

void printInstantiation(const RUN &run, GROUNDER_STATUS grounding) {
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
    finish(exitStatusOf(grounding));
}

void stopOnFailedGrounding(const RUN &run, GROUNDER_STATUS grounding) {
    if (grounding == GROUNDER_OK) return;
    if (run.options.optStats) printStatistics(run, nullptr);
    finish(exitStatusOf(grounding));
}
