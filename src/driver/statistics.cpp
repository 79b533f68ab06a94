/*
 * Computes the -stats report and writes it to the error stream in two passes.
 * printProgramStatistics runs once grounding is done: it writes the options line, then size
 * estimates built from the residual Herbrand universe u raised to arities or to per-rule variable
 * counts, next to the ground program's real counts. printStatistics runs at the end of a run: it
 * takes the model generator's record by pointer and writes the search counts, the answer-set
 * times, the phase timers and the search times. A null pointer makes it print a default record
 * instead. Level 1 prints a short form; level 2 and above adds the detailed lines.
 */
#include "driver/statistics.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "core/aggregate_function.h"
#include "core/program.h"
#include "support/diagnostics.h"
#include "support/timer.h"

namespace {

// The sizes are counted in 64 bits and stop at the largest value instead of wrapping, so that a
// Herbrand base beyond 2^32 (a few predicates of high arity suffice) is never shown as a small
// number.
uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
    // Tests before multiplying: if b exceeds UINT64_MAX / a, then a*b would wrap, so the result
    // stops at the maximum. When a is 0 the test is skipped, because the product is 0.
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

// u to the power n.
uint64_t power(uint64_t u, uint32_t n) {
    // n of 0 returns 1, so a predicate of arity 0 or a rule with no variables counts as one ground
    // instance.
    uint64_t result = 1;
    // Square-and-multiply over the bits of n, low bit first. For u=3, n=5 (binary 101): result
    // becomes 3, base becomes 9 and then 81, and result ends as 3*81=243.
    for (uint64_t base = u; n != 0; n >>= 1) {
        if (n & 1) result = saturatingMultiply(result, base);
        // The last bit needs no further squaring, so that unused multiplication is skipped.
        if (n > 1) base = saturatingMultiply(base, base);
    }
    return result;
}

// The variables that occur directly as arguments of the literals (aggregate literals skipped);
// `variables` collects them, duplicates removed afterwards.
void collectArgumentVariables(const CONJUNCTION &body, std::vector<uint32_t> &variables) {
    for (const LITERAL &literal : body) {
        // Variables that occur only inside an aggregate therefore never raise a rule's exponent.
        if (literal.atom.isAggregate()) continue;
        for (TERM t : literal.atom.args())
            if (t.isVariable()) variables.push_back(t.value);
    }
}

uint32_t distinctCount(std::vector<uint32_t> &variables) {
    // Sorting puts equal values next to each other, and std::unique then packs one copy of each to
    // the front. For {4,2,4}: sorted {2,4,4}, count 2. The tail after that prefix is left
    // unspecified, which does no harm because every caller clears the vector before the next use.
    std::sort(variables.begin(), variables.end());
    return uint32_t(std::unique(variables.begin(), variables.end()) - variables.begin());
}

void printTimer(FILE *out, const char *label, const TIMER &timer) {
    fputs(label, out);
    TIMER::print(out, timer);
    fputc('\n', out);
}

} // namespace

uint64_t herbrandBaseSize(PREDICATE_KIND kind, uint64_t u) {
    uint64_t size = 0;
    for (uint32_t p = 0; p < predicateTable.size(); p++)
        if (predicateTable.kind(p) == kind) size = saturatingAdd(size, power(u, predicateTable.arity(p)));
    return size;
}

uint64_t fullGroundingSizeOfRules(const std::vector<RULE> &rules, uint64_t u) {
    uint64_t size = 0;
    // One vector serves every rule and is cleared at the start of each, so each rule counts only
    // its own variables.
    std::vector<uint32_t> variables;
    for (const RULE &rule : rules) {
        variables.clear();
        for (const ATOM &atom : rule.head)
            for (TERM t : atom.args())
                if (t.isVariable()) variables.push_back(t.value);
        // A rule with no body (null) counts only its head's variables. For p(X) :- q(X,Y) with u=5
        // the rule adds 5^2=25.
        if (rule.body) collectArgumentVariables(*rule.body, variables);
        size = saturatingAdd(size, power(u, distinctCount(variables)));
    }
    return size;
}

uint64_t fullGroundingSizeOfConstraints(const std::vector<CONSTRAINT> &constraints, uint64_t u) {
    uint64_t size = 0;
    std::vector<uint32_t> variables;
    for (const CONSTRAINT &constraint : constraints) {
        variables.clear();
        collectArgumentVariables(constraint.body, variables);
        size = saturatingAdd(size, power(u, distinctCount(variables)));
    }
    return size;
}

// The number of ground-set elements of the aggregate literals of a body.
static uint64_t aggregateElements(const GBODY &body) {
    uint64_t size = 0;
    for (const GLITERAL &literal : body.literals) {
        // A ground atom that is not an aggregate returns null here and adds nothing.
        const AGGREGATE_ATOM *aggregate = groundAtomTable[literal.atom].aggregate();
        if (!aggregate) continue;
        // An aggregate with no function adds nothing; otherwise each element of its ground set
        // counts as one.
        if (const AGGREGATEFUNCTION *f = aggregate->getFunction()) size += f->groundSet().size();
    }
    return size;
}

uint64_t structuralSize(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                        const std::vector<GWEAKCONSTRAINT> &weakConstraints) {
    uint64_t size = 0;
    for (const GRULE &rule : rules) size += rule.head.size() + rule.body.size() + aggregateElements(rule.body);
    for (const GCONSTRAINT &constraint : constraints)
        size += constraint.body.size() + aggregateElements(constraint.body);
    // Weak constraints add only their body length; aggregate elements inside them are not counted.
    for (const GWEAKCONSTRAINT &weak : weakConstraints) size += weak.body.size();
    return size;
}

void printProgramStatistics(const OPTIONS &options, const PROGRAM &program, const GROUND_PROGRAM &ground) {
    // optStats 0 writes nothing, 1 writes the short residual-instantiation block, and 2 or more
    // writes the full size table.
    if (!options.optStats) return;
    FILE *err = errorOutput();
    fprintf(err,
            "\n\nOptions:   ORb = %d  ORp = %d  ORdr = %d  ODMS = %d  ODMS+ = %d  OODMS = %d  OS = %d  OGp = %d"
            "  OGo = %u  OGs = %d  OH = %d  OPf = %d\n\n",
            options.rewriting.optORb, options.rewriting.optORp, options.rewriting.optORdr, options.rewriting.optODMS,
            options.rewriting.optODMSPlus, options.rewriting.optOODMS, options.rewriting.optOS, options.optOGp,
            options.grounding.optOGo,
            options.grounding.optOGs, options.search.optOH, options.search.optOPf);
    // Counted once here because both branches use it: the long table lists it, and the final
    // structural size always adds it.
    uint64_t facts = program.EDB.atomCount();
    if (options.optStats >= 2) {
        // The residual Herbrand universe: constants and integers; complex terms are not counted.
        uint64_t u = uint64_t(constantTable.size()) + integerTable.size();
        fputc('\n', err);
        fprintf(err, "Predicates                : %u\n", predicateTable.size());
        fprintf(err, "|Herbrand Base|           : %" PRIu64 "\n",
                saturatingAdd(herbrandBaseSize(PREDICATE_EDB, u), herbrandBaseSize(PREDICATE_IDB, u)));
        fprintf(err, "|Residual Herbrand Univ.| : %" PRIu64 "\n", u);
        // This is the number of ground atoms the grounder actually produced, set beside the
        // estimate two lines above.
        fprintf(err, "|Residual Herbrand Base|  : %u\n", ground.groundAtomCount);
        fprintf(err, "Facts (EDB)               : %" PRIu64 "\n", facts);
        fprintf(err, "Rules (IDB)               : %zu\n", program.IDB.size());
        fprintf(err, " are ground?              : %s\n", program.rulesAreGround ? "yes" : "no");
        fprintf(err, " full grounding           : %" PRIu64 "\n", fullGroundingSizeOfRules(program.IDB, u));
        fprintf(err, " actual grounding         : %zu\n", ground.groundRules.size());
        fprintf(err, "Constraints               : %zu\n", program.constraints.size());
        fprintf(err, " are ground?              : %s\n", program.constraintsAreGround ? "yes" : "no");
        fprintf(err, " full grounding           : %" PRIu64 "\n",
                fullGroundingSizeOfConstraints(program.constraints, u));
        fprintf(err, " actual grounding         : %zu\n", ground.groundConstraints.size());
        fprintf(err, "Weak Constraints          : %zu\n", program.weakConstraints.size());
        fprintf(err, " (actual) grounding       : %zu\n", ground.groundWeakConstraints.size());
    } else {
        fputc('\n', err);
        fputs("Residual Instantiation\n", err);
        fprintf(err, " Rules                    : %zu\n", ground.groundRules.size());
        fprintf(err, " Constraints              : %zu\n", ground.groundConstraints.size());
        fprintf(err, " Weak Constraints         : %zu\n", ground.groundWeakConstraints.size());
    }
    fprintf(err, "Structural Size           : %" PRIu64 "\n",
            saturatingAdd(structuralSize(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints), facts));
}

namespace {

// The difference of two timers, normalised so that the microseconds lie in 0 to 999999.
TIMER timerMinus(TIMER t, const TIMER &other) {
    // Components are subtracted separately and then normalised. For example, 5s 200000us minus 2s
    // 700000us gives 3s -500000us, which becomes 2s 500000us.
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

// "Time for first answer set" and "Time for all answer sets", each counted from the start of the
// run: the search's times added to the time before it, "n/a" when it found no answer set;
// without a search, the time of the run.
void printAnswerSetTimes(FILE *err, const TIMER &total, const MODEL_GENERATOR_STATISTICS *search) {
    auto printSince = [&](const TIMER *part) {
        if (!search) {
            TIMER::print(err, total);
        } else if (search->computedAnswerSets == 0) {
            fputs("n/a", err);
        } else {
            // The copy keeps the search record untouched while the run's total timer is added to
            // it.
            TIMER t = *part;
            t.add(total);
            TIMER::print(err, t);
        }
    };
    fputs("Time for first answer set : ", err);
    // With no search no timer is passed, and printSince then prints the run total without reading
    // it.
    printSince(search ? &search->search.firstModelTimer : nullptr);
    fputs("\n (including instantiation)\nTime for all answer sets  : ", err);
    printSince(search ? &search->search.totalTimer : nullptr);
    fputs("\n (including instantiation)\n", err);
}

// The times of the phases before the search.
void printPhaseTimes(FILE *err, const RUN &run) {
    const OPTIONS &options = run.options;
    if (options.optStats >= 2) {
        printTimer(err, "Parsing                   : ", run.timers[TIMER_PARSING]);
        printTimer(err, "Rewriting-Basic           : ", run.timers[TIMER_REWRITING_BASIC]);
        printTimer(err, "Rewriting-Projection      : ", run.timers[TIMER_REWRITING_PROJECTION]);
        printTimer(err, "SubsumptionChecking       : ", run.timers[TIMER_SUBSUMPTION]);
    }
    printTimer(err, "Instantiation time        : ", run.timers[TIMER_INSTANTIATION]);
    if (options.optStats >= 2) {
        printTimer(err, " Depgraph                 : ", run.timers[TIMER_DEPGRAPH]);
        printTimer(err, " Postprocessing           : ", run.timers[TIMER_POSTPROCESSING]);
        printTimer(err, " Constraints              : ", run.timers[TIMER_CONSTRAINTS]);
        run.frontEnd->printStatistics(err);
    }
}

}  // namespace

void printSearchCounts(FILE *err, const MODEL_GENERATOR_STATISTICS &search, uint32_t level) {
    const SEARCH_STATISTICS &loop = search.search;
    fputs("Maximum recursion level   : ", err);
    // When the well-founded computation was inconsistent, this message takes priority whatever
    // deepestLevel holds.
    if (search.initiallyInconsistent) {
        fputs("n/a (inconsistency in well-founded computation)\n", err);
    } else if (loop.deepestLevel == 0) {
        fputs("n/a (initial partial model check failed)\n", err);
    } else {
        // Levels count from 1, so the maximum shown is one less. For example, deepestLevel 4
        // prints 3, and the per-level lines cover levels 1 to 3.
        fprintf(err, "%u\n", loop.deepestLevel - 1);
        if (level >= 2) {
            for (uint32_t i = 1; i < loop.deepestLevel; ++i)
                fprintf(err, "         Reached level %3u: %u times\n", i,
                        i < loop.levelVisits.size() ? loop.levelVisits[i] : 0);
            fprintf(err, "=> Consistent choices     : %u\n", loop.internalChoicePoints);
            fprintf(err, "Inconsistent choices      : %u\n", loop.inconsistentChoices);
        }
        fprintf(err, "Choice Points             : %u\n", search.choices.choicePoints);
    }
    if (level >= 2) {
        fprintf(err, "Lookaheads performed      : %u\n", search.choices.lookaheadsPerformed);
        fprintf(err, " Inconsistent lookaheads  : %u\n", search.choices.failedLookaheads);
        fprintf(err, " Pruning lookaheads       : %u\n", search.choices.failedLookaheads);
        fprintf(err, "Choice Points (internal)  : %u\n", loop.internalChoicePoints);
        fprintf(err, "Partial checks forwards   : %u\n", search.forwardChecksRun);
        fprintf(err, "         forwards (failed): %u\n", search.forwardChecksFailed);
        // These two lines and "Quick Partial Check time" are always 0: the search backjumps and
        // runs no partial check on the way back, but the lines of -stats++ are fixed.
        fputs("Partial checks backtracking: 0\n", err);
        fputs("      backtracking (quick): 0\n", err);
        fprintf(err, "Answer set candidates     : %u\n", loop.answerSetCandidates);
        fprintf(err, "Total model checks        : %u\n", search.modelChecksRun);
        fprintf(err, "Answer sets computed      : %u\n", search.computedAnswerSets);
        fputc('\n', err);
    }
    fprintf(err, "Answer sets printed       : %u\n", search.printedAnswerSets);
}

void printSearchTimes(FILE *err, const MODEL_GENERATOR_STATISTICS &search, uint32_t level) {
    // Generator time is the search's total minus the model-check, partial-check and callback
    // times, each step normalised by timerMinus. For example, 10s minus 3s, 1s and 0.5s leaves
    // 5.5s.
    TIMER generator = timerMinus(
        timerMinus(timerMinus(search.search.totalTimer, search.modelCheckTime), search.partialCheckTime),
        search.callbackTime);
    printTimer(err, "Model Generator time      : ", generator);
    if (level >= 2) {
        printTimer(err, " DS Initialisation        : ", search.search.initTimer);
        printTimer(err, " Depgraph                 : ", search.search.depgraphTimer);
        printTimer(err, " Well-founded computation : ", search.search.wellFoundedTimer);
        printTimer(err, " PT computation           : ", search.choices.choiceTime);
        printTimer(err, " Frontend callbacks       : ", search.callbackTime);
    }
    // The checker line is the sum of full and partial check times, printed whether or not checks
    // were run.
    TIMER checkTime = search.modelCheckTime;
    checkTime.add(search.partialCheckTime);
    printTimer(err, "Model Checker time        : ", checkTime);
    // Without model checks only the combined line is shown, and the detail lines that follow are
    // skipped.
    if (!search.modelChecks) return;
    printTimer(err, " Total Model Check time   : ", search.modelCheckTime);
    printTimer(err, " Partial Model Check time : ", search.partialCheckTime);
    if (level < 2) return;
    printTimer(err, "  Quick Partial Check time: ", TIMER());
    // The answer sets on standard output come before these lines where both streams are one.
    if (err == stderr) fflush(stdout);
    const MODEL_CHECK_STATISTICS &worst = search.worstChecks;
    // %g writes the worst times as seconds in their shortest form.
    fprintf(err, "Worst single MC time      : %gs\n", worst.worstModelCheckTime);
    fprintf(err, "Worst single inner MC time: %gs\n", worst.worstInnerCheckTime);
    fprintf(err, "Max. atoms for inner MC   : %u\n", worst.maxInnerCheckAtoms);
}

void printStatistics(const RUN &run, const MODEL_GENERATOR_STATISTICS *search) {
    FILE *err = errorOutput();
    const uint32_t level = run.options.optStats;
    // Without a search, its counts have no lines and its times are zero; the check times show
    // as they do when candidates are checked.
    MODEL_GENERATOR_STATISTICS none;
    none.modelChecks = true;
    // Counts are printed only for a real search, while every time line below is always written.
    if (search) printSearchCounts(err, *search, level);
    printAnswerSetTimes(err, run.timers[TIMER_TOTAL], search);
    printPhaseTimes(err, run);
    printSearchTimes(err, search ? *search : none, level);
    fputs("\n(Timers are informational only and must not be used for benchmarks.  See\n"
          "<README.md#statistics> for further information.)\n",
          err);
    // Flushed so that the whole block reaches the stream before any output written after it.
    fflush(err);
}
