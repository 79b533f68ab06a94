// A check program read as clauses, and the satisfiability test of it: the inner check of the
// model checker's reduct mode, which builds a check program per candidate (solver/checks/
// model_checker.h). A rule record is the clause of its head atoms and the negations of its body
// atoms, a constraint record the clause of the negations of its body atoms (every body holds
// positive literals only); the variables are the selected atoms, numbered in ascending atom order.
// Each test translates its records afresh onto the check search (solver/checks/check_search.h),
// whose search is the one that decides; the tables from atoms to variables are kept between tests.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/checks/check_search.h"

class CHECK_PROGRAM {
public:
    // Whether the clauses of the records have a model over the selected atoms (one byte per ground
    // atom, non-zero when selected; rules come first). When they have one and `model` is given, it
    // gets one byte per ground atom: 1 for the selected atoms the model makes true, 0 for all
    // others. An atom outside the selection is an internal error.
    bool satSolve(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                  const std::vector<uint8_t> &selection, uint8_t *model);

private:
    CHECK_SEARCH search;
    // Per ground atom its variable in the last test (-1 between tests), and per variable its atom.
    std::vector<int32_t> variableOfAtom;
    std::vector<GATOM_ID> atomOfVariable;
    std::vector<MG_LITERAL> clause;  // scratch

    // Gives back the memory of a large test: its clauses, its search and its tables.
    void releaseLarge(size_t atoms, size_t literals);
};
