// The cost bound of an optimising search as a propagator of a search core over a program's
// nogoods, without a model generator: the cost of the weak constraints whose bodies hold, level by
// level as the search goes and comes back, the contradictions of a cost that fails the best, and
// the bodies made false because their weight would fail it.
#include "solver/propagators/cost_bound.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program_core.h"
#include "solver/models/cost_optimisation.h"

using namespace testing_ground;

namespace {

COST_VECTOR costOf(std::vector<uint64_t> values) {
    COST_VECTOR c(static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) c.values[i] = values[i] * 1000;
    return c;
}

std::vector<uint64_t> valuesOf(const COST_VECTOR &c) {
    std::vector<uint64_t> values;
    for (uint64_t v : c.values) values.push_back(v / 1000);
    return values;
}

// The program's nogoods with the cost bound registered over its weak constraints, propagated at
// the root. A best cost given makes the search an optimising one that must beat it, or, when the
// optimum is known, one that must not exceed it; without one nothing fails.
struct BOUNDED : PROGRAM_CORE {
    std::optional<COST_VECTOR> best;
    COST_OPTIMISATION costs;
    COST_BOUND bound;

    BOUNDED(const std::string &text, std::optional<std::vector<uint64_t>> bestValues = std::nullopt,
            bool optimumKnown = false, std::vector<uint64_t> baseValues = {})
        : PROGRAM_CORE(text),
          best(bestValues ? std::optional<COST_VECTOR>(costOf(*bestValues)) : std::nullopt),
          costs({.costBound = best ? &*best : nullptr,
                 .hasWeakConstraints = true,
                 .programHasWeakConstraints = true,
                 .costBoundGiven = optimumKnown,
                 .levels = ground.maxLevel},
                ground.groundWeakConstraints),
          bound(costs) {
        COST_VECTOR base(costs.levelNumbers());
        for (size_t i = 0; i < baseValues.size(); ++i) base.values[i] = baseValues[i] * 1000;
        costs.startRun(base.levelNumbers);
        bound.startRun(core, ground.groundWeakConstraints, program, base);
        start();
    }
    std::vector<uint64_t> cost() const { return valuesOf(bound.cost()); }
    std::set<std::string> conflict() const { return names(core.conflictLiterals()); }
};

}  // namespace

// The weight of a weak constraint counts from the level where its body comes to hold, on top of
// the base cost, and leaves when the search takes that level back; weak constraints of weight 0
// cost nothing.
TEST(CostBound, CostsAreAddedAndTakenBackLevelByLevel) {
    BOUNDED p("a | na.\nb | nb.\nc | nc.\nd.\n:~ a. [2:1]\n:~ b, c. [3:1]\n:~ c. [5:2]\n:~ d. [1:1]\n"
              ":~ not a. [4:2]\n:~ b. [0:2]",
              std::nullopt, false, {7, 0});
    ASSERT_TRUE(p.consistent);
    ASSERT_TRUE(p.bound.active());
    struct {
        const char *step;  // a literal to decide, or "^n" to jump back to level n
        std::vector<uint64_t> cost;
    } steps[] = {
        {"a", {10, 0}}, {"c", {10, 5}}, {"b", {13, 5}}, {"^2", {10, 5}}, {"-b", {10, 5}},
        {"^0", {8, 0}}, {"-a", {8, 4}}, {"b", {8, 4}},  {"c", {11, 9}},  {"^1", {8, 4}},
    };
    EXPECT_EQ(p.cost(), (std::vector<uint64_t>{8, 0}));
    for (auto &s : steps) {
        SCOPED_TRACE(s.step);
        std::string step = s.step;
        if (step[0] == '^') {
            p.core.backjumpTo(static_cast<uint32_t>(std::stoul(step.substr(1))));
            ASSERT_TRUE(p.core.propagate());
        } else {
            ASSERT_TRUE(p.decide({step}));
        }
        EXPECT_EQ(p.cost(), s.cost);
    }
}

// A cost that reaches the best fails while the search optimises, and only one that exceeds it
// once the optimum is known. Two bodies that come to hold in one propagation leave no room for
// the bound to make either false first; the contradiction names the bodies that hold from the
// highest level where the cost differs from the best (all of them when it equals the best).
TEST(CostBound, ACostThatFailsTheBestIsAContradiction) {
    const char *program = "x | nx.\ny | ny.\na :- x.\nb :- x.\nc :- y.\n:~ a. [2:1]\n:~ b. [3:1]\n:~ c. [1:2]";
    struct {
        const char *name;
        std::vector<uint64_t> best;
        bool known;
        std::vector<std::string> decisions;
        std::vector<uint64_t> cost;     // when the decisions go through
        std::set<std::string> conflict;  // when they do not
    } cases[] = {
        {"optimising: equal to the best", {5, 1}, false, {"y", "x"}, {}, {"a", "b", "c"}},
        {"optimising: below the best at the highest level", {5, 2}, false, {"y", "x"}, {5, 1}, {}},
        {"optimising: below the best at the lower level", {6, 1}, false, {"y", "x"}, {5, 1}, {}},
        {"optimising: equal at the lower level, without the higher one", {5, 1}, false, {"x"}, {5, 0}, {}},
        {"known: equal to the best", {5, 1}, true, {"y", "x"}, {5, 1}, {}},
        {"known: above the best", {4, 1}, true, {"y", "x"}, {}, {"a", "b", "c"}},
        {"known: above the best at the lower level only", {4, 2}, true, {"y", "x"}, {5, 1}, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        BOUNDED p(program, c.best, c.known);
        ASSERT_TRUE(p.consistent);
        bool through = p.decide(c.decisions);
        EXPECT_EQ(through, c.conflict.empty());
        if (through) {
            EXPECT_EQ(p.cost(), c.cost);
        } else {
            EXPECT_EQ(p.conflict(), c.conflict);
            EXPECT_EQ(p.core.decisionLevel(), c.decisions.size());
        }
    }
}

// After the best changed (a model was found while optimising), the assignment is compared with it
// at once; the contradiction names the bodies from the highest level where the costs differ.
TEST(CostBound, ANewBestCostIsCheckedAtOnce) {
    const char *program = "x | nx.\ny | ny.\na :- x.\nb :- x.\nc :- y.\n:~ a. [2:1]\n:~ b. [3:1]\n:~ c. [1:2]";
    struct {
        std::vector<uint64_t> best;
        std::set<std::string> conflict;  // none: the cost beats the best
    } cases[] = {
        {{9, 0}, {"c"}},
        {{4, 1}, {"a", "b", "c"}},
        {{5, 1}, {"a", "b", "c"}},
        {{6, 1}, {}},
        {{1, 2}, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.best));
        BOUNDED p(program);
        ASSERT_TRUE(p.decide({"x", "y"}));
        ASSERT_EQ(p.cost(), (std::vector<uint64_t>{5, 1}));
        TRUTH_ASSIGNMENT model(0, costOf(c.best), VALUE_FALSE);
        model.levelCosts = costOf(c.best);
        EXPECT_FALSE(p.costs.modelFound(model.values(), model.levelCosts));
        EXPECT_EQ(p.bound.checkBest(p.core), c.conflict.empty());
        if (!c.conflict.empty()) {
            EXPECT_EQ(p.conflict(), c.conflict);
        }
    }
}

// Once propagation is done, the body of every weak constraint whose violation would fail the
// best is made false. Its reason is the bodies that hold at its level and above and came before
// it: not those of lower levels, which cannot change the comparison, nor those that came later.
TEST(CostBound, BodiesThatWouldFailTheBestAreMadeFalse) {
    const char *program = "x | nx.\ny | ny.\nz | nz.\na :- x.\nb :- y.\nc :- z.\nd | nd.\ne | ne.\n"
                          ":~ a. [2:1]\n:~ b. [3:1]\n:~ c. [1:2]\n:~ d. [4:1]\n:~ e. [1:2]";
    struct {
        const char *name;
        std::vector<uint64_t> best;
        bool known;
        std::vector<std::string> decisions;
        std::vector<std::string> forced;  // made false by the bound (or through it); the last is looked at
        std::set<std::string> reason;     // of the last one
        std::vector<std::string> open;    // left free
    } cases[] = {
        {"the heaviest body at the lower level", {6, 1}, false, {"z", "y"}, {"-e", "-d"}, {"b", "c"}, {"x"}},
        {"a body at the higher level, whatever the lower one holds", {9, 1}, false, {"y", "z"}, {"-e"}, {"c"},
         {"d", "x"}},
        {"the higher level alone decides", {9, 0}, false, {}, {"-z", "-e", "-c"}, {}, {"d", "x", "y"}},
        {"reaching the best while optimising", {9, 1}, false, {"y", "z", "x"}, {"-e", "-d"}, {"a", "b", "c"}, {}},
        {"reaching the best once it is known is allowed", {9, 1}, true, {"y", "z", "x"}, {"-e"}, {"c"}, {"d"}},
        {"exceeding the best once it is known", {8, 1}, true, {"y", "z", "x"}, {"-e", "-d"}, {"a", "b", "c"}, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        BOUNDED p(program, c.best, c.known);
        ASSERT_TRUE(p.consistent);
        ASSERT_TRUE(p.decide(c.decisions));
        for (const std::string &l : c.forced) EXPECT_TRUE(p.isTrue(l)) << l;
        for (const std::string &atom : c.open) EXPECT_TRUE(p.isFree(atom)) << atom;
        const std::string &last = c.forced.back();
        EXPECT_EQ(p.reasonOf(last), c.reason);
        EXPECT_TRUE(p.reasonsHold());
        // A body that comes to hold later adds nothing to the reason, and taking back the level
        // where the body was made false frees it.
        uint32_t level = p.core.levelOf(variableOf(PROGRAM_CORE::literal(last)));
        if (p.isFree("x")) {
            ASSERT_TRUE(p.decide({"x"}));
            EXPECT_EQ(p.reasonOf(last), c.reason);
        }
        if (level > 0) {
            p.core.backjumpTo(level - 1);
            ASSERT_TRUE(p.core.propagate());
            EXPECT_FALSE(p.isTrue(last));
        }
    }
}

// The bound passes over the bodies decided already; taken back, they are looked at again.
TEST(CostBound, BodiesDecidedOnALevelTakenBackAreLookedAtAgain) {
    BOUNDED p("y | ny.\nb :- y.\nd | nd.\ne | ne.\n:~ b. [3:1]\n:~ d. [4:1]\n:~ e. [2:1]", {{6}});
    ASSERT_TRUE(p.consistent);
    for (const char *first : {"-d", "d"}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(p.decide({first, "-e"}));
        p.core.backjumpTo(0);
        ASSERT_TRUE(p.core.propagate());
        ASSERT_TRUE(p.decide({"y"}));
        EXPECT_TRUE(p.isTrue("-d"));
        EXPECT_TRUE(p.isFree("e"));
        p.core.backjumpTo(0);
        ASSERT_TRUE(p.core.propagate());
    }
}
