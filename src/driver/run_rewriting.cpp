// Run sequence: the rewriting steps in their order (basic rewriting, projection with the renaming
// of internal predicates, subsumption, magic sets), the program dumps, and the variable count.
#include <cstdio>
#include <string>

#include "core/aggregate_function.h"
#include "core/printer.h"
#include "core/program.h"
#include "core/variable_span.h"
#include "driver/run.h"
#include "rewriting/basic_rewriting.h"
#include "rewriting/magic_sets.h"
#include "rewriting/projection.h"
#include "rewriting/subsumption.h"
#include "support/diagnostics.h"
#include "support/timer.h"

namespace {

// The next "pred<k>" name that the predicate table does not hold yet.
std::string nextFreePredName(uint32_t &counter) {
    for (;; ++counter) {
        std::string name = "pred" + std::to_string(counter);
        if (!predicateTable.find(name).second) {
            ++counter;
            return name;
        }
    }
}

void renameInternalPredicates() {
    uint32_t counter = 0;
    uint32_t count = predicateTable.size();
    for (uint32_t p = 0; p < count; ++p) {
        if (!predicateTable.isInternal(p) || predicateTable.kind(p) == PREDICATE_AGGREGATE ||
            predicateTable.nameView(p) == "#query")
            continue;
        predicateTable.rename(p, nextFreePredName(counter));
    }
}

}  // namespace

uint32_t countVariables(const PROGRAM &program) {
    // Every place a statement can hold a variable is looked at, heads and weights included, so
    // that a substitution sized from this count is never indexed past its end.
    VARIABLE_SPAN span;
    for (const RULE &rule : program.IDB) {
        for (const ATOM &a : rule.head) span.atom(a);
        if (rule.hasBody()) span.conjunction(*rule.body);
    }
    for (const CONSTRAINT &constraint : program.constraints) span.conjunction(constraint.body);
    for (const WEAKCONSTRAINT &weak : program.weakConstraints) {
        span.conjunction(weak.body);
        span.term(weak.weight);
        span.term(weak.level);
    }
    if (program.query) span.conjunction(*program.query);
    return span.size;
}

void rewriteBasic(RUN &run) {
    run.timers[TIMER_REWRITING_BASIC].start();
    PROGRAM &program = run.program;
    REWRITING_FINDINGS &findings = run.rewriting;
    bool consistent = basicRewriting(program.IDB, program.constraints, program.weakConstraints, findings.hasBuiltins,
                                     findings.hasAggregates, findings.hasNegation, run.options.rewriting,
                                     run.options.optWellFounded);
    // A constraint that lost its whole body: no answer set, and the verdict that goes with it.
    if (!consistent) finish(0);
    run.timers[TIMER_REWRITING_BASIC].stop();
}

void rewriteProjection(RUN &run) {
    if (!run.options.rewriting.optORp) return;
    PROGRAM &program = run.program;
    run.timers[TIMER_REWRITING_PROJECTION].start();
    if (!program.rulesAreGround) projectRules(program.IDB);
    if (!program.constraintsAreGround) projectConstraints(program.constraints, program.IDB);
    renameInternalPredicates();
    run.timers[TIMER_REWRITING_PROJECTION].stop();
}

void removeSubsumed(RUN &run) {
    if (!run.options.rewriting.optOS) return;
    run.timers[TIMER_SUBSUMPTION].start();
    removeSubsumedRules(run.program.IDB, 0);
    run.timers[TIMER_SUBSUMPTION].stop();
}

void rewriteMagicSets(RUN &run) {
    const REWRITING_CONFIG &config = run.options.rewriting;
    if (!config.optODMS && !config.optOODMS) return;
    PROGRAM &program = run.program;
    bool apply = true;
    if (run.rewriting.hasNegation) {
        if (!config.magicSetsRequested) {
            apply = false;
        } else {
            FILE *err = errorOutput();
            fputs("Warning: The program contains negative literals.\n", err);
            fputs("The correctness of Magic Sets is only guaranteed for super-coherent programs.\n", err);
        }
    }
    if (apply) {
        run.rewriting.preMagicRules = std::make_unique<std::vector<RULE>>(program.IDB);
        applyMagicSets(program, run.rewriting.hasAggregates, run.frontEnd->queryReasoning() != QUERY_MUST_HOLD,
                       config);
    }
    if (!config.optPrintMagic) return;
    if (config.optORb)
        fputs("Warning: predicates without definitions are simplified by basic rewriting. This behavior "
              "of Quarn can be disabled by using the command-line option -ORb-.\n",
              errorOutput());
    // Variables print as "X" and a number, so that the printed program reads back as rules.
    printRules(stdout, program.IDB, "\n", "X");
    putchar('\n');
    if (!program.constraints.empty()) {
        printConstraints(stdout, program.constraints, "\n", "X");
        putchar('\n');
    }
    if (!program.weakConstraints.empty()) {
        printWeakConstraints(stdout, program.weakConstraints, "\n", "X");
        putchar('\n');
    }
    finish(1);
}

void printProgramDumps(const RUN &run) {
    const PROGRAM &program = run.program;
    if (run.options.optPrintEDB) {
        putchar('{');
        printAtoms(stdout, program.EDB);
        puts("}");
    }
    if (run.options.optPrintIDB) {
        printRules(stdout, program.IDB, "\n");
        putchar('\n');
    }
    if (run.options.optPrintConstraints) {
        printConstraints(stdout, program.constraints, "\n");
        putchar('\n');
    }
    if (run.options.optPrintWConstraints) {
        printWeakConstraints(stdout, program.weakConstraints, "\n");
        putchar('\n');
    }
}

void rewriteProgram(RUN &run) {
    rewriteBasic(run);
    rewriteProjection(run);
    removeSubsumed(run);
    rewriteMagicSets(run);
}
