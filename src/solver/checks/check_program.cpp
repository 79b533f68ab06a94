/*
 * Translates rule and constraint records into clauses over the selected atoms and runs the check
 * search on them. satSolve numbers the selected atoms as variables in ascending order, resets the
 * search to that many variables, adds one clause per record, solves, and copies a model back per
 * atom. Afterwards it sets back to -1 only the table entries it filled, so every variableOfAtom
 * entry is -1 again for the next test.
 */
#include "solver/checks/check_program.h"

#include <algorithm>

#include "support/diagnostics.h"

// A test over more atoms or literals gives its memory back when it ends.
static constexpr size_t KEEP_LIMIT = size_t(1) << 20;

bool CHECK_PROGRAM::satSolve(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                             const std::vector<uint8_t> &selection, uint8_t *model) {
    // The table only grows between tests; new entries start at -1.
    if (variableOfAtom.size() < selection.size()) variableOfAtom.resize(selection.size(), -1);
    atomOfVariable.clear();
    for (size_t i = 0; i < selection.size(); ++i)
        if (selection[i]) {
            variableOfAtom[i] = int32_t(atomOfVariable.size());
            atomOfVariable.push_back(GATOM_ID(i));
        }
    search.reset(uint32_t(atomOfVariable.size()));
    auto variable = [&](GATOM_ID atom) {
        if (atom < 0 || size_t(atom) >= selection.size() || !selection[size_t(atom)]) internalError("model check");
        return uint32_t(variableOfAtom[size_t(atom)]);
    };
    size_t literalCount = 0;
    for (const GRULE &r : rules) {
        clause.clear();
        for (GATOM_ID h : r.head) clause.push_back(CHECK_SEARCH::positive(variable(h)));
        for (const GLITERAL &l : r.body.literals) clause.push_back(CHECK_SEARCH::negative(variable(l.atom)));
        literalCount += clause.size();
        search.addClause(clause);
    }
    for (const GCONSTRAINT &k : constraints) {
        clause.clear();
        for (const GLITERAL &l : k.body.literals) clause.push_back(CHECK_SEARCH::negative(variable(l.atom)));
        literalCount += clause.size();
        search.addClause(clause);
    }
    bool satisfiable = search.solve();
    if (satisfiable && model) {
        std::fill(model, model + selection.size(), uint8_t(0));
        for (uint32_t v = 0; v < atomOfVariable.size(); ++v)
            if (search.isTrue(v)) model[size_t(atomOfVariable[v])] = 1;
    }
    for (GATOM_ID atom : atomOfVariable) variableOfAtom[size_t(atom)] = -1;
    releaseLarge(selection.size(), literalCount);
    return satisfiable;
}

void CHECK_PROGRAM::releaseLarge(size_t atoms, size_t literals) {
    // A test over 2^20 atoms (1,048,576) keeps everything; a test with one more atom, or with more
    // clause literals than that, frees the search and the tables.
    if (atoms <= KEEP_LIMIT && literals <= KEEP_LIMIT) return;
    search.release();
    std::vector<int32_t>().swap(variableOfAtom);
    std::vector<GATOM_ID>().swap(atomOfVariable);
    std::vector<MG_LITERAL>().swap(clause);
}
