// The diagnosis front-end: hypothesis (".hyp") and observation (".obs") files, their
// translation into rules for abductive (-FD...) and consistency-based (-FR...) diagnosis, and the
// printing of each diagnosis.
//
// What the files declare is one DIAGNOSIS_PROBLEM, which the run's front-end owns
// (frontends/front_end.h). Every front-end reads every ".hyp" and ".obs" file with `diagyyparse`
// into it (after setting `diagyyin` and the problem's `readingObservations`); the atoms named
// there make their predicates rule-defined. The diagnosis front-end (frontends/
// diagnosis_front_end.h) then calls `setupDiagnosis` once, which adds the translation to the
// program store, and answers each answer set with `diagnosisModelCallback` over the same problem.
//
// Hypothesis i (counted from 1) is element i-1 of the problem's `hypotheses`; the translation
// names it by the constant "i" in the atoms of `_sol`, and the callback reads that name back, so
// the reading order is part of the contract between the three.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "core/atom.h"
#include "core/program.h"
#include "core/rule.h"
#include "solver/models/model_callbacks.h"
#include "frontends/frontend_config.h"
#include "support/process_globals.h"

// An atom a diagnosis may assume, with its weight (0 when none was given).
struct HYPOTHESIS {
    ATOM atom;
    uint32_t weight = 0;
};

// The diagnosis that the command line asks for, and what the diagnosis files declared, in reading
// order over all files.
struct DIAGNOSIS_PROBLEM {
    // Abductive (FRONTEND_DIAGNOSIS) or consistency-based (FRONTEND_REITER) diagnosis; the kind of
    // diagnoses asked for. The files are read whatever the mode; the kind decides whether a
    // hypothesis may be weighted.
    FRONTEND_MODE mode = FRONTEND_NONE;
    DIAGNOSIS_KIND kind = DIAGNOSIS_ALL;
    // Set by the front-end before it calls the parser: whether the file holds observations.
    bool readingObservations = false;
    // Set when a statement refused its file (a hypothesis the selected diagnosis cannot weigh):
    // the message has been written, the parser stopped there, and the run ends at once with
    // status 1.
    bool inputRefused = false;
    std::vector<HYPOTHESIS> hypotheses;
    std::vector<LITERAL> observations;
};

// Set by the front-end before it calls the parser.
extern FILE *diagyyin;
// Puts the diagnosis files' scanner back in its first state.
void resetDiagnosisScanner();

// The largest hypothesis weight: its cost, 1000 times the weight, must fit a weak-constraint
// weight (a 32-bit integer term).
constexpr uint32_t MAX_HYPOTHESIS_WEIGHT = 2147483;

// Reads `diagyyin` to its end or to its first syntax error into the problem's hypotheses or
// observations; counts errors in parserErrors. 0 when the whole file was read, 1 after a syntax
// error, 2 when the parser's stack was exhausted.
int diagyyparse(DIAGNOSIS_PROBLEM &problem);

// Statement actions of the diagnosis parser. An atom named in a diagnosis file makes its
// predicate rule-defined (its facts so far become bodiless rules). A statement is a hypothesis
// or an observation by the problem's `readingObservations`; `weight` is the text of the bracketed
// number, none for an unweighted statement; `addDiagnosisStatement` returns false when the
// statement refused its file (`inputRefused`), and the parser then stops.
ATOM makeDiagnosisAtom(const char *name, const TERMS *arguments);
// The atom's predicate has just become rule-defined: its facts so far in the program being read
// move, in fact order, to the end of its IDB as rules without body.
void moveFactsToRules(const ATOM &atom);
TERM makeDiagnosisNumberTerm(const char *digits);
bool addDiagnosisStatement(DIAGNOSIS_PROBLEM &problem, LITERAL &literal, const char *weight);

// The model callback: prints "Diagnosis:" and the problem's hypotheses that the answer set
// chose, then a blank line unless `silent` (-silent); answers that it was shown. Also called
// without a search, when grounding decided every atom.
int diagnosisModelCallback(const DIAGNOSIS_PROBLEM &problem, bool silent, FOUND_MODEL &model);

// Checks the diagnosis problem and adds its translation to the program by the problem's mode and
// kind. Returns nullptr when the translation was added, otherwise the line (without its newline)
// that refuses the problem; the program is then left half translated.
const char *setupDiagnosis(PROGRAM &program, const DIAGNOSIS_PROBLEM &problem);

// Pieces of the translation, appended to the rule vector in the order of the hypotheses.
// h_i :- _sol(i).
void addHypothesisLinks(std::vector<RULE> &rules, const std::vector<HYPOTHESIS> &hypotheses);
// _sol(i) v _notsol(i).
void addSolutionGuess(std::vector<RULE> &rules, const std::vector<HYPOTHESIS> &hypotheses);
// _sol(1) v ... v _sol(n).; without hypotheses nothing is added and the refusal is returned
// (nullptr otherwise).
const char *addSingleErrorGuess(std::vector<RULE> &rules, const std::vector<HYPOTHESIS> &hypotheses);

// The subset-minimality check: a copy of the theory per chosen hypothesis j, evaluated without
// hypothesis j, must fail (violate a constraint or an observation, or hold an atom with its
// strong negation). Copies of the first `theoryRules` rules and `theoryConstraints` constraints
// live in the "="-prefixed predicates with an extra last argument, the copy's number. A predicate
// read with its strong negation (`stronglyNegatedPredicates`) fails a copy that holds both.
void addMinimalDiagnosisRules(std::vector<RULE> &rules, uint32_t theoryRules, const DIAGNOSIS_PROBLEM &problem,
                              std::vector<CONSTRAINT> &constraints, uint32_t theoryConstraints,
                              const std::set<int32_t> &stronglyNegatedPredicates);
// _notobs(X) :- =h_i(X), _hyp(X), not _sol1(i, X). for each hypothesis whose atom another
// hypothesis or a positive observation shares (for the others the rule could never fire).
void addNotObsRules(std::vector<RULE> &rules, const std::vector<HYPOTHESIS> &hypotheses,
                    const std::vector<LITERAL> &observations);
// _hyp(i). _succ(i-1, i).
void addHypothesisOrder(std::vector<RULE> &rules, const std::vector<HYPOTHESIS> &hypotheses);
// =h_i(X) :- _sol1(i, X).
void addHypothesisCopies(std::vector<RULE> &rules, const std::vector<HYPOTHESIS> &hypotheses);
