// The option pass of the command line: the table of options, the parsers of their values, the
// banner, the usage text and the check of options that do not go together. The pass fills one
// OPTIONS, which the run sequence owns and whose groups it hands to each subsystem at its entry
// point; the one option that no run is handed to is the variable of support/option_values.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontends/frontend_config.h"
#include "grounding/grounding_config.h"
#include "rewriting/rewriting_config.h"
#include "solver/choice/search_config.h"
#include "support/option_values.h"
#include "support/output_config.h"

class FRONT_END;
struct MODEL_OUTPUT;

// A -costbound= level written "_": no bound at that level. Bounds are held wider than 32 bits so
// that "none" never collides with a weight; they are scaled by 1000 in 64-bit arithmetic.
constexpr int64_t COSTBOUND_NONE = -1;

// The settings of one run as the command line gives them: the run sequence's own, then a group
// for each subsystem that takes its settings at its entry point. Every field starts at the value a
// run has when no option names it.
struct OPTIONS {
    // General options.
    uint32_t optMaxModels = 0;               // -n= (0: every answer set)
    int32_t maxInt = -1;                     // -N= (-1: not given), the program's integer bound
    std::vector<int64_t> optCostBoundList;   // -costbound=, one bound per level (0..4294967295, or COSTBOUND_NONE)
    bool optCostBound = false;               // a -costbound= was given
    bool optDeterministic = false;           // -det
    bool optWellFounded = false;             // -wf, --well-founded
    bool optInstantiate = false;             // -instantiate
    bool optNoModelCheck = false;            // -OM-
    bool optReadStdin = false;               // --
    bool optFiniteCheck = true;              // -finitecheck / -nofinitecheck
    bool optWctrace = false;                 // -wctrace
    bool optOGp = true;                      // -OGp: the one-pass grounder for ground programs
    uint32_t optStats = 0;                   // -stats (1), -stats++ (2)
    bool optWait = false;                    // -wait: the run ends after a line is read
    bool optVerbose = false;                 // -v
    // The program name as given in argv[0]: used by the usage line and by parse messages under -v.
    std::string programName;

    // The reasoning mode or front-end (the last one given wins), and the diagnoses asked for.
    FRONTEND_MODE frontEndMode = FRONTEND_NONE;
    DIAGNOSIS_KIND diagnosisKind = DIAGNOSIS_ALL;

    // Dumps of the program and the ground program.
    bool optPrintEDB = false;                // --print-edb
    bool optPrintIDB = false;                // --print-idb
    bool optPrintConstraints = false;        // --print-constraints
    bool optPrintWConstraints = false;       // --print-wconstraints
    bool optPrintGIDB = false;               // --print-gidb
    bool optPrintGConstraints = false;       // --print-gconstraints
    bool optPrintGWConstraints = false;      // --print-gwconstraints
    bool optPrintInterpret = false;          // --print-interpret
    bool optDepgraph = false;                // --depgraph: the dependency graphs, then the run ends

    // Model generator options that the run sequence turns into the generator's configuration.
    bool optGUS = true;                      // --GUS / --noGUS
    uint32_t optCombineComplPt = 0;          // --combinecomplpt=
    std::vector<int32_t> optCHeuristic;      // --cheuristic=
    std::vector<int32_t> optHeuristic;       // --heuristic= as given (empty: the default criteria)
    std::vector<int32_t> optCombineHeuristic; // --combineheuristic= as given

    OUTPUT_CONFIG output;
    PLANNING_CONFIG planning;  // the language ("C" or "K") follows the front-end mode
    REWRITING_CONFIG rewriting;
    GROUNDING_CONFIG grounding;
    // The criteria and combination operators in `heuristic` and `combineOperators` are those the
    // option pass completed from --heuristic= and --combineheuristic=.
    SEARCH_CONFIG search;

    // The -costbound= bound of a level (from 1) as a cost, that is times 1000, computed in 64 bits
    // so that no weight wraps; COSTBOUND_NONE for a level without a bound ("_" or not covered).
    int64_t costBoundOfLevel(uint32_t level) const;
};

// What the option pass decided: go on with the run, or end it now with the given status.
struct OPTION_PASS_RESULT {
    bool endRun;
    int status;
    uint32_t inputFiles;   // the number of input file names on the command line
};

// The option pass over argv[1..argc-1]: fills `options` (and the option variables) and counts
// the input files. -h, -help, --help, --version, -license, an unrecognised option and bad option
// values write their output here and ask to end the run. A pass that goes on completes the
// options (`completeOptions`).
OPTION_PASS_RESULT parseOptions(int argc, char **argv, OPTIONS &options);
// Fills in what the command line left to its defaults once every option is read: the search's
// look-ahead criteria (the default list when --heuristic= gave none) and, under --complpt, their
// combination operators (--combinecomplpt= for each criterion when --combineheuristic= gave none).
void completeOptions(OPTIONS &options);

// Value parsers of the option pass. A value that cannot be used is named on standard error with
// its option ("Invalid value 'x' for option -N=: expected ..."), leaves its target as it was, and
// makes the parser return false; the option pass counts those and ends the run with status 1 once
// every option was read. Lines that begin with "Warning:" (a list ended by a comma, an empty list)
// are not errors.
// parseIntegerOption stores a value in 0..999999999 or reports it; it returns false, without a
// report, when the argument does not begin with the prefix.
bool parseIntegerOption(const char *prefix, const char *argument, uint32_t &target);
bool parseIntegerOption(const char *prefix, const char *argument, int32_t &target);
void parseNameList(const char *text, std::set<std::string> &names);
// The option named in a report; the default lists of the run are read without one going wrong.
bool parseHeuristicList(const char *text, std::vector<int32_t> &list, const char *option = "--heuristic=");
bool parseCostBoundList(const char *text, std::vector<int64_t> &bounds);

// The front-end of the options' mode (the last front-end option given), made once for the run:
// the plain one (with brave or cautious reasoning) prints through the run's answer output.
std::unique_ptr<FRONT_END> chooseFrontEnd(const OPTIONS &options, MODEL_OUTPUT &output);

// Start-up banner on standard output, after the prefix; under -v followed by the licence's opening.
void printBanner(const char *prefix, bool verbose);
// "usage: ..." on the stream; the full text lists the option groups.
void printUsage(FILE *out, bool full, const std::string &programName);
// Where a run finds no program or no query although something may have been piped in (standard
// input is not a terminal, and neither "--" nor -wait reads it): one line on standard error says
// that standard input is read only under "--".
void noteUnreadStandardInput(const OPTIONS &options);

// The banner after the option pass: always under -instantiate, as a comment of the ground program
// it precedes; otherwise unless -silent.
void printStartBanner(const OPTIONS &options);

// Ends the run with status 1 when the options ask for things that do not go together.
void checkOptionConflicts(const OPTIONS &options);
// Ends the run with status 1 when --combineheuristic= does not give one operator per criterion
// of the look-ahead (under --complpt, which combines them). Only a search looks ahead: the run
// sequence calls it as the search is set up, so a run that ends before needs no such list.
void checkCombinedHeuristic(const OPTIONS &options);
