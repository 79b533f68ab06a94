// The steps of the run sequence from the reading of the input to the rewritten program, and what
// `main` keeps for the run. `main` calls them in order; each step either falls through to the next or
// ends the run itself. Later steps (grounding, reports, model generation) take the same RUN.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/program.h"
#include "core/rule.h"
#include "driver/finish.h"
#include "driver/model_output.h"
#include "driver/options.h"
#include "frontends/front_end.h"
#include "grounding/ground_program.h"
#include "solver/checks/model_checker.h"
#include "solver/models/truth_assignment.h"
#include "support/diagnostics.h"

// What the rewriting steps find and keep for the steps after them: whether built-in, aggregate
// and negative literals remain after basic rewriting (grounding, magic sets and the search read
// them), and the rules as they were before magic sets, which grounding falls back on when the
// rewritten ones fail the finite-domain check (none: magic sets were not applied, or grounding is
// over).
struct REWRITING_FINDINGS {
    bool hasBuiltins = false;
    bool hasAggregates = false;
    bool hasNegation = false;
    std::unique_ptr<std::vector<RULE>> preMagicRules;
};

// Values `main` holds for one run: its options, its program, its answer output, its front-end,
// and what one step leaves for a later one. While it lives a RUN names itself as the run
// that `finish` ends and its INPUT_READING as the one the scanners and parsers use.
struct RUN {
    // The run of the options, with the front-end they choose.
    explicit RUN(const OPTIONS &options = OPTIONS())
        : options(options), frontEnd(chooseFrontEnd(this->options, output)) {
        output.settings = &this->options.output;
        output.program = &program;
        program.maxInt = this->options.maxInt;
        useEndingRun(this);
        useReading(&input);
    }
    ~RUN() {
        if (endingRun() == this) useEndingRun(nullptr);
        if (readingInUse() == &input) useReading(nullptr);
        if (groundAtomsFrozen) groundAtomTable.thaw();
    }
    RUN(const RUN &) = delete;
    RUN &operator=(const RUN &) = delete;

    const OPTIONS options;
    // Where the input is being read and the errors met there; the reading in use while the run
    // lives.
    INPUT_READING input;
    // The timers of the run's phases, which -stats prints.
    PHASE_TIMERS timers;
    // The program store: read, rewritten, then ground into `ground`.
    PROGRAM program;
    MODEL_OUTPUT output;
    // The front-end the options chose, asked at each of its hooks; never none.
    std::unique_ptr<FRONT_END> frontEnd;
    REWRITING_FINDINGS rewriting;
    // The ground program: filled by grounding, read by the dumps, the reports and the search.
    GROUND_PROGRAM ground;
    // This run froze the ground atom table after its grounding; the table thaws when the run ends,
    // so that a later run in the process grounds its own program.
    bool groundAtomsFrozen = false;
    // The worst cases of the model checks of every model generator of the run (the secure
    // planning checks' included), which -stats++ prints.
    MODEL_CHECK_STATISTICS checkStatistics;
};

// Puts the global state of every subsystem back as the process starts it: the tables, program
// parts and ground program emptied, the options at their defaults, the timers at zero, the
// scanners in their first state. A second input can then be processed in the same process; the
// unit tests start each test from here.
void resetGlobalState();

// Highest variable number plus one over everything the rules, constraints, weak constraints and
// the query hold (heads, aggregate guards and sets, weights and levels included); 0 without any.
uint32_t countVariables(const PROGRAM &program);

// Starts the whole-run timer and the parsing timer.
void startTimers(RUN &run);
// Appends the default object, whose facts and rules are the program's own.
void appendDefaultObject(RUN &run);
// Reads every input file in command-line order with the reader its suffix selects, then standard
// input under "--"; afterwards text is parsed as the system's own. Returns the number of inputs
// that could not be opened or read, each reported as it was met.
uint32_t readInput(RUN &run, int argc, char **argv);
// Ends the run when a parser or scanner counted an error, or when an input could not be read.
void abortOnParserErrors(const RUN &run, uint32_t unreadableInputs);
// Notes whether objects are in use; strict rules need them.
void checkObjects(RUN &run);
// A front-end's translation and objects make the program count as non-ground.
void clearProgramShapeFlags(RUN &run);
// The front-end's step after parsing: its translation of what it read, or the end of the run
// with status 1 when it refused it.
void setUpFrontEnd(RUN &run);
// Adds the constraints that forbid p and -p together; ends the run on an arity clash.
void addStrongNegationConstraints(RUN &run);
// One warning line for each -filter= or -pfilter= name and each predicate of the query that no
// fact and no rule head defines: such names match nothing, often through a misspelling.
void warnAboutUndefinedPredicates(const RUN &run);
// Turns the query into constraints or a "#query" rule.
void setUpQuery(RUN &run);
// Translates objects with inheritance when they are in use; ends the run with status 1 when the
// translation met an overridden fact.
void translateObjectProgram(RUN &run);
// Stops the parsing timer and reports the ignored #import and #export statements.
void endParsing(RUN &run);
// Basic rewriting under its timer, with its findings kept in the run's REWRITING_FINDINGS.
void rewriteBasic(RUN &run);
// Projection rewriting under -ORp, and the "pred" names of the internal predicates.
void rewriteProjection(RUN &run);
// Subsumption checking under -OS.
void removeSubsumed(RUN &run);
// Magic sets when they are on and apply, keeping the rules as they were before; ends the run
// under --print-magic.
void rewriteMagicSets(RUN &run);
// The reading steps above in their order, from the timers to the end of parsing: the program of
// the inputs, prepared for rewriting, or the end of the run on a fault in them.
void readProgram(RUN &run, int argc, char **argv);
// The rewriting steps above in their order, from basic rewriting to magic sets.
void rewriteProgram(RUN &run);
// --print-edb, --print-idb, --print-constraints, --print-wconstraints.
void printProgramDumps(const RUN &run);
