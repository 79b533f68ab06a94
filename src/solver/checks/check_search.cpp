#include "solver/checks/check_search.h"

#include <algorithm>
#include <limits>

#include "solver/search/luby.h"
#include "support/diagnostics.h"

void CHECK_SEARCH::reset(uint32_t variableCount) {
    // Literal codes run to 2n + 1 in 32 bits; ground atom numbers never come near that.
    if (variableCount > uint32_t(std::numeric_limits<int32_t>::max() / 2)) internalError("model check");
    core.reset(variableCount, SEARCH_TUNING::CHECK_NOGOODS);
    core.addListener(this);
    unsatisfiable = false;
    pending = true;
    order.reset(variableCount);
    decides.assign(variableCount, 1);
    savedTrue.assign(variableCount, 0);
}

uint32_t CHECK_SEARCH::addVariable(bool decision, bool trueFirst) {
    core.backjumpTo(0);
    uint32_t v = core.variableCount();
    if (v >= uint32_t(std::numeric_limits<int32_t>::max() / 2)) internalError("model check");
    core.addVariable();
    order.add(decision);
    decides.push_back(decision);
    savedTrue.push_back(trueFirst);
    pending = true;
    return v;
}

void CHECK_SEARCH::addClause(const MG_LITERAL *clause, size_t count) {
    core.backjumpTo(0);
    if (unsatisfiable) return;
    // The clause holds when one of its literals does: no model makes all their complements true.
    nogood.clear();
    for (size_t i = 0; i < count; ++i) {
        if (size_t(clause[i]) >= size_t(2) * core.variableCount()) internalError("model check");
        nogood.push_back(complementOf(clause[i]));
    }
    if (!core.addNogood(nogood)) unsatisfiable = true;
    pending = true;
}

bool CHECK_SEARCH::assume(const MG_LITERAL *assumptions, size_t count) {
    bool opened = false;
    const size_t literals = size_t(2) * core.variableCount();
    for (size_t i = 0; i < count; ++i) {
        MG_LITERAL l = assumptions[i];
        if (size_t(l) >= literals) internalError("model check");
        if (core.isFalse(l)) return false;
        if (core.isTrue(l)) continue;
        if (opened) {
            core.assertLiteral(l);
        } else {
            core.decide(l);
            opened = true;
        }
    }
    return true;
}

uint32_t CHECK_SEARCH::chooseVariable() {
    while (!order.empty()) {
        uint32_t v = order.removeTop();
        if (core.isFree(v)) return v;
    }
    return NO_VARIABLE;
}

bool CHECK_SEARCH::solve(const MG_LITERAL *assumptions, size_t count) {
    core.backjumpTo(0);
    if (unsatisfiable) return false;
    if (pending) {
        core.freezeWatches();
        pending = false;
    }
    if (!core.propagate()) {
        unsatisfiable = true;
        return false;
    }
    if (!assume(assumptions, count)) {
        core.backjumpTo(0);
        return false;
    }
    const uint32_t floor = core.decisionLevel();
    uint64_t restartIndex = 0;
    uint64_t restartAt = conflictCount() + SEARCH_TUNING::CHECK_LUBY_UNIT * luby(restartIndex++);
    for (;;) {
        if (core.propagate()) {
            uint32_t v = chooseVariable();
            if (v == NO_VARIABLE) return true;
            core.decide(literalOf(v, !savedTrue[v]));
            continue;
        }
        core.countConflict();
        // Nothing above the assumptions is involved: they contradict the clauses.
        if (core.decisionLevel() <= floor) {
            if (core.decisionLevel() == 0) unsatisfiable = true;
            core.backjumpTo(0);
            return false;
        }
        uint32_t target = core.analyze(learned);
        REASON why = core.learn(learned);
        // A nogood asserting below the assumptions holds for good: its literal goes in on level 0
        // and the assumptions are taken again over it.
        bool again = target < floor;
        core.backjumpTo(target);
        core.assertLiteral(complementOf(learned[0]), why);
        if (again) {
            if (!core.propagate()) {
                unsatisfiable = true;
                core.backjumpTo(0);
                return false;
            }
            if (!assume(assumptions, count)) {
                core.backjumpTo(0);
                return false;
            }
            continue;
        }
        if (conflictCount() >= restartAt) {
            core.restart(floor);
            restartAt = conflictCount() + SEARCH_TUNING::CHECK_LUBY_UNIT * luby(restartIndex++);
        }
        core.reduceWhenDue();
    }
}

// A call over a large clause set gives its memory back when it ends.
static constexpr size_t KEEP_LIMIT = size_t(1) << 20;

bool CHECK_SEARCH::satSolve(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                            const std::vector<uint8_t> &selection, uint8_t *model) {
    if (variableOfAtom.size() < selection.size()) variableOfAtom.resize(selection.size(), -1);
    atomOfVariable.clear();
    for (size_t i = 0; i < selection.size(); ++i)
        if (selection[i]) {
            variableOfAtom[i] = int32_t(atomOfVariable.size());
            atomOfVariable.push_back(GATOM_ID(i));
        }
    reset(uint32_t(atomOfVariable.size()));
    auto variable = [&](GATOM_ID atom) {
        if (atom < 0 || size_t(atom) >= selection.size() || !selection[size_t(atom)]) internalError("model check");
        return uint32_t(variableOfAtom[size_t(atom)]);
    };
    size_t literalCount = 0;
    std::vector<MG_LITERAL> &clause = recordClause;
    for (const GRULE &r : rules) {
        clause.clear();
        for (GATOM_ID h : r.head) clause.push_back(positive(variable(h)));
        for (const GLITERAL &l : r.body.literals) clause.push_back(negative(variable(l.atom)));
        literalCount += clause.size();
        addClause(clause);
    }
    for (const GCONSTRAINT &k : constraints) {
        clause.clear();
        for (const GLITERAL &l : k.body.literals) clause.push_back(negative(variable(l.atom)));
        literalCount += clause.size();
        addClause(clause);
    }
    bool satisfiable = solve();
    if (satisfiable && model) {
        std::fill(model, model + selection.size(), uint8_t(0));
        for (uint32_t v = 0; v < atomOfVariable.size(); ++v)
            if (isTrue(v)) model[size_t(atomOfVariable[v])] = 1;
    }
    for (GATOM_ID atom : atomOfVariable) variableOfAtom[size_t(atom)] = -1;
    if (selection.size() > KEEP_LIMIT || literalCount > KEEP_LIMIT) {
        core = SEARCH_CORE();
        reset(0);
        std::vector<int32_t>().swap(variableOfAtom);
        std::vector<GATOM_ID>().swap(atomOfVariable);
        std::vector<MG_LITERAL>().swap(recordClause);
    }
    return satisfiable;
}
