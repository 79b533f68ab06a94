/*
 * Runs satisfiability tests on a private search core. reset and addVariable size the core, the
 * activity order and the per-variable decide and phase tables together, and addClause turns each
 * clause into the nogood of its literals' complements. solve propagates, opens level 1 with the
 * assumptions, then alternates decisions with conflict analysis until every decision variable is
 * assigned or a conflict reaches the assumption level. The pending flag postpones freezing the
 * core's watches until the next solve after a clause or variable is added. Once unsatisfiable is
 * set, every later addClause and solve returns at once until the next reset.
 */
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

void CHECK_SEARCH::release() {
    // A freshly built core replaces the old one, so its memory is given back; reset(0) then
    // registers this search as the new core's listener again.
    core = SEARCH_CORE();
    reset(0);
    std::vector<MG_LITERAL>().swap(nogood);
    std::vector<MG_LITERAL>().swap(learned);
}

uint32_t CHECK_SEARCH::addVariable(bool decision, bool trueFirst) {
    // Clauses and variables enter on level 0 only, so any model or assumption level left by the
    // last solve is dropped first.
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
            // The first assumption not yet true opens the level by a decision and the rest are
            // asserted on it, so all assumptions share level 1. If every assumption already holds,
            // no level is opened and the floor in solve stays 0.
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
            // With savedTrue still 0 the negative literal is decided, so a variable that has never
            // had a value is tried false.
            core.decide(literalOf(v, !savedTrue[v]));
            continue;
        }
        core.countConflict();
        // Nothing above the assumptions is involved: they contradict the clauses.
        if (core.decisionLevel() <= floor) {
            // A conflict on level 0 contradicts the clauses themselves. On level 1 it only
            // contradicts these assumptions, so the clause set stays usable for later tests.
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
        // The learned nogood's first literal is the one whose complement is asserted on the
        // backjump level, with the learned nogood as its reason.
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
            // Restarts go back only to the floor, so the assumptions stay in place across
            // restarts.
            core.restart(floor);
            restartAt = conflictCount() + SEARCH_TUNING::CHECK_LUBY_UNIT * luby(restartIndex++);
        }
        core.reduceWhenDue();
    }
}
