// The satisfiability tests of the model checker: whether a clause set has a model under a list of
// assumed literals, and one such model. The tests run on a search core of their own, the one class
// that propagates and analyses contradictions in the whole system: the clauses become its nogoods,
// the assumptions the first level of each test, and what a test learns stays for the later ones,
// so that a clause set encoding a check once serves many candidates, each given as assumptions.
// The clause sets come from the checker's encodings and from check programs
// (solver/checks/check_program.h), which translate their records into clauses here.
//
// The search is a SAT solver's: unit propagation, decisions on the most active free decision
// variable with the value it had last (at first false, unless it was made to be tried true first),
// analysis of each contradiction into a learned nogood, backjumping, restarts after a Luby number
// of contradictions (SEARCH_TUNING::CHECK_LUBY_UNIT times), and the learned nogoods thinned as
// SEARCH_TUNING::CHECK_NOGOODS says. All assumptions sit on level 1; a contradiction that needs
// nothing above that level proves the clause set unsatisfiable under them. Clauses of one literal,
// and what they propagate, hold on level 0 for the life of the clause set.
//
// Literals are the search's (solver/search/literal.h): variable v true = 2v, v false = 2v + 1. A
// test's model stays readable (`isTrue`) until the next clause, variable or test. The search
// follows its own core as its listener: it owns the activities and saved phases of its variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/search/activity_heap.h"
#include "solver/search/literal.h"
#include "solver/search/search_core.h"
#include "solver/search/search_listener.h"

class CHECK_SEARCH : private SEARCH_LISTENER {
public:
    CHECK_SEARCH() { reset(0); }
    CHECK_SEARCH(const CHECK_SEARCH &) = delete;
    CHECK_SEARCH &operator=(const CHECK_SEARCH &) = delete;

    // Starts a new clause set over `variableCount` fresh decision variables; drops everything of
    // the last one.
    void reset(uint32_t variableCount);
    // An empty clause set, as reset(0), whose memory is given back.
    void release();
    // A new variable, numbered after the others. The search decides only decision variables: a
    // test reports a model once they are all assigned without contradiction, and leaves open any
    // other variable that propagation did not assign. The caller uses others only where such an
    // assignment always extends to a model (variables assumed in every test, or ones whose every
    // clause a fixed value of theirs satisfies once the decision variables hold). A decision
    // variable is tried false first, or true first with `trueFirst`, until it has had a value:
    // from then on it is tried with the last value it had, in this test or an earlier one.
    // Successive tests under assumptions that differ in a few values then start from the model of
    // the last one, and meet contradictions only where the new assumptions contradict it.
    uint32_t addVariable(bool decision = true, bool trueFirst = false);
    // Appends one clause (literal codes as above) for the life of the clause set. Repeated
    // literals count once; a clause holding a literal and its complement is dropped.
    void addClause(const MG_LITERAL *literals, size_t count);
    void addClause(const std::vector<MG_LITERAL> &literals) { addClause(literals.data(), literals.size()); }
    // Runs the search under the assumed literals; true when the clause set has a model in which
    // they all hold. Afterwards `isTrue` reads the model.
    bool solve(const MG_LITERAL *assumptions, size_t count);
    bool solve() { return solve(nullptr, 0); }
    // After a satisfiable `solve`: whether the variable is true in the model (assigned and true).
    bool isTrue(uint32_t variable) const { return core.isTrue(positiveLiteral(variable)); }

    uint32_t variableCount() const { return core.variableCount(); }
    static MG_LITERAL positive(uint32_t variable) { return positiveLiteral(variable); }
    static MG_LITERAL negative(uint32_t variable) { return negativeLiteral(variable); }

    // The work done so far on this clause set.
    uint64_t conflictCount() const { return core.statistics().conflicts; }
    uint32_t learnedCount() const { return core.store().learnedCount(); }

private:
    static constexpr uint32_t NO_VARIABLE = UINT32_MAX;

    SEARCH_CORE core;
    bool unsatisfiable = false;
    // Clauses given since the core's watches were last made.
    bool pending = false;
    // The decision variables by activity, ties as the heap meets them; per variable whether it is
    // decided, and per decision variable the value it is tried with first.
    ACTIVITY_ORDER<false> order;
    std::vector<uint8_t> decides;
    std::vector<uint8_t> savedTrue;

    // Scratch: a clause's nogood, a learned nogood.
    std::vector<MG_LITERAL> nogood, learned;

    // Opens level 1 with every assumed literal; false when one of them is already false.
    bool assume(const MG_LITERAL *assumptions, size_t count);
    uint32_t chooseVariable();

    // --- What the core tells ---
    void conflict() override { order.decay(); }
    void analysed(std::span<const MG_VARIABLE> met) override {
        for (MG_VARIABLE v : met) order.bump(v);
    }
    // Freed decision variables return to the order, newest first, their values their phases.
    void freed(std::span<const MG_LITERAL> literals) override {
        for (size_t i = literals.size(); i-- > 0;) {
            MG_VARIABLE v = variableOf(literals[i]);
            if (!decides[v]) continue;
            savedTrue[v] = !isNegative(literals[i]);
            order.insert(v);
        }
    }
};
