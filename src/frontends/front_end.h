// The front-end of a run: what turns the input into a program and the answer sets into output.
// The run chooses one when its options are read (plain enumeration with brave or cautious
// reasoning, planning in "K" or "C", diagnosis, SQL) and asks it at each hook of the run sequence,
// in this order: the files it reads (by their suffix), after parsing, after grounding, the report
// of a program that grounding decided, before the search (its model callback, its candidate filter,
// what it adds to the ground program), when the run ends (a final verdict), and the lines it adds
// to the statistics. The run never asks which front-end it holds: each answers for its own mode
// and keeps its own state (the planning problem, the diagnosis problem, the SQL run), which lives
// as long as the run.
//
// Every front-end reads the diagnosis files (".hyp", ".obs") into `diagnosisFiles`, whatever was
// chosen: the atoms named there make their predicates rule-defined, and a hypothesis is refused
// by the diagnoses the options ask for. Only the diagnosis front-end translates them.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "core/program.h"
#include "frontends/diagnosis.h"
#include "frontends/frontend_config.h"
#include "grounding/ground_program.h"
#include "solver/checks/model_checker.h"
#include "solver/models/model_callbacks.h"
#include "solver/models/truth_assignment.h"
#include "solver/choice/search_config.h"

// The reader an input file's name selects by its suffix (case-sensitive; a name no longer than a
// suffix is a rule-language file).
enum INPUT_LANGUAGE : uint8_t {
    INPUT_RULES,         // everything else: the rule language, which the run reads itself
    INPUT_HYPOTHESES,    // ".hyp"
    INPUT_OBSERVATIONS,  // ".obs"
    INPUT_SQL,           // ".sql"
    INPUT_PLAN,          // ".plan"
};
INPUT_LANGUAGE inputLanguageOf(const char *name);

// How the run answers the program's query: its ground literals must hold in every answer set
// reported (and a non-ground query is refused), or the query is asked bravely or cautiously over
// the answer sets.
enum QUERY_REASONING : uint8_t {
    QUERY_MUST_HOLD,
    QUERY_BRAVE,
    QUERY_CAUTIOUS,
};

// What the run hands a front-end as its search starts: the search settings (the options'), where
// the model checks record their worst cases, the -stats level (0 for none), and where the search
// looks whether it was interrupted.
struct SEARCH_SETUP {
    const SEARCH_CONFIG &search;
    MODEL_CHECK_STATISTICS *checkStatistics;
    uint32_t statistics;
    const volatile sig_atomic_t *interruption;
};

class FRONT_END {
public:
    // `diagnosisKind`: the diagnoses the options ask for, which decide whether a hypothesis of a
    // diagnosis file may be weighted.
    explicit FRONT_END(DIAGNOSIS_KIND diagnosisKind);
    virtual ~FRONT_END();
    FRONT_END(const FRONT_END &) = delete;
    FRONT_END &operator=(const FRONT_END &) = delete;

    // --- Input ---

    // Reads one input file of a front-end's language (not INPUT_RULES) into the program being
    // read. A front-end that has no reader for the language writes why and refuses the input
    // (RUN_REFUSAL, status 1): nothing more is read or written.
    virtual void readInput(INPUT_LANGUAGE language, FILE *file);
    // Whether the program is the front-end's translation of its own input (planning, diagnosis,
    // SQL) rather than the rules as read: it then counts as non-ground, and the search takes the
    // ground program as grounding leaves it, since the front-end reads it itself.
    virtual bool translatesInput() const { return true; }
    virtual QUERY_REASONING queryReasoning() const { return QUERY_MUST_HOLD; }

    // --- After parsing ---

    // Adds the front-end's translation to the program. Returns false when it refused the input,
    // having written why; the run then ends with status 1. A refusal that ends the run at once
    // (no statistics, no wait) is thrown as RUN_REFUSAL.
    virtual bool afterParsing(PROGRAM &program);

    // --- After grounding ---

    // Called once the ground atom table is frozen, before the search is set up.
    virtual void afterGrounding(const PROGRAM &program, GROUND_PROGRAM &ground);
    // Grounding decided every atom: reports the one answer set, the atoms `trueAtoms` holds, with
    // the cost of the weak constraints it violates (`violated`: some is). By default the model
    // callback is called with a FOUND_MODEL of no search.
    virtual void reportDecidedProgram(INTERPRETATION &trueAtoms, const COST_VECTOR &cost, bool violated);
    // Whether the front-end can report what a search finds in the ground program; when it cannot,
    // it has written why, and the run ends with status 1.
    virtual bool acceptsSearch(const GROUND_PROGRAM &ground);

    // --- The search ---

    // The callback of each answer set and the filter of each candidate; none when not set. Each
    // holds the front-end, which outlives the search.
    virtual MODEL_CALLBACK modelCallback();
    virtual CANDIDATE_FILTER candidateFilter();
    // Whether the callback asks questions on standard input: an interrupt then keeps its default
    // effect during the search.
    virtual bool asksQuestions() const { return false; }
    // Whether the callback prints the answer sets themselves, best models of an optimisation
    // included: an interrupted search then reports the best model it holds and has not written.
    virtual bool printsAnswerSets() const { return false; }
    // Called as the search starts, before the answer-set search is built over the ground program;
    // may add rules and constraints over atoms beyond the ground atom table, and returns how many
    // such atoms it added.
    virtual uint32_t beforeSearch(GROUND_PROGRAM &ground, const SEARCH_SETUP &setup);

    // --- The end of the run ---

    // A run that ends with status 0: the verdict that no answer set gave during the search.
    virtual void printFinalVerdict() {}
    // The front-end's lines of -stats++, after the instantiation's timers.
    virtual void printStatistics(FILE *out) const;

protected:
    DIAGNOSIS_PROBLEM diagnosisFiles;
};
