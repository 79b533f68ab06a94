#include "solver/models/cost_optimisation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

COST_VECTOR costOf(std::vector<uint64_t> values) {
    COST_VECTOR c(static_cast<uint32_t>(values.size()));
    c.values = values;
    return c;
}

TRUTH_ASSIGNMENT assignmentCosting(std::vector<uint64_t> values) {
    TRUTH_ASSIGNMENT a(1, static_cast<uint32_t>(values.size()), VALUE_FREE);
    a.levelCosts.values = values;
    return a;
}

}  // namespace

// Over two levels, the higher level decides first. While optimising a cost that reaches the best
// fails (a model of the same cost is no improvement); once the optimum is known, found here by a
// model that costs no more than the base, a model of that cost is another optimal answer set and
// only a greater cost fails.
TEST(CostOptimisation, BestCostFailsEqualCostsOnlyWhileOptimising) {
    COST_VECTOR base = costOf({0, 1000});
    COST_OPTIMISATION costs({.baseCost = &base, .hasWeakConstraints = true, .levels = 2}, {});
    EXPECT_EQ(costs.levelNumbers(), (std::vector<uint32_t>{1, 2}));
    costs.startRun(costs.levelNumbers());
    EXPECT_TRUE(costs.optimising());
    EXPECT_FALSE(costs.costFailsBest(costOf({5000, 9000})));  // the bound: none given

    TRUTH_ASSIGNMENT first = assignmentCosting({3000, 2000});
    EXPECT_FALSE(costs.modelFound(first.values(), first.levelCosts));  // above the base: not known to be optimal
    EXPECT_FALSE(costs.reportsModel());
    ASSERT_NE(costs.bestModelSoFar(), nullptr);
    EXPECT_TRUE(costs.bestModelUnproved());
    struct CASE {
        std::vector<uint64_t> cost;
        bool fails;
    };
    for (const CASE &c : std::vector<CASE>{{{3000, 2000}, true},
                                           {{2000, 2000}, false},
                                           {{9000, 1000}, false},
                                           {{0, 3000}, true},
                                           {{4000, 2000}, true}})
        EXPECT_EQ(costs.costFailsBest(costOf(c.cost)), c.fails) << c.cost[0] << " " << c.cost[1];

    TRUTH_ASSIGNMENT second = assignmentCosting({0, 1000});
    second.setValue(0, VALUE_TRUE);
    EXPECT_TRUE(costs.modelFound(second.values(), second.levelCosts));  // the base cost: nothing cheaper can follow
    EXPECT_TRUE(costs.isOptimumKnown());
    EXPECT_FALSE(costs.bestModelUnproved());
    EXPECT_TRUE(costs.reportsModel());
    // The best model is a copy of the one just found, which the callback is shown.
    ASSERT_NE(costs.bestModelSoFar(), nullptr);
    EXPECT_EQ(costs.bestModelSoFar()->levelCosts.values, second.levelCosts.values);
    EXPECT_TRUE(costs.bestModelSoFar()->isTrue(0));
    EXPECT_FALSE(costs.costFailsBest(costOf({0, 1000})));
    EXPECT_TRUE(costs.costFailsBest(costOf({1, 1000})));
}

// A bound given with -costbound= is taken as optimal from the start: every model within it is
// shown and counted, a model equal to it included.
TEST(CostOptimisation, GivenBoundIsKnownOptimal) {
    COST_VECTOR bound = costOf({COST_NO_BOUND, 1000});
    COST_OPTIMISATION costs(
        {.costBound = &bound, .hasWeakConstraints = true, .costBoundGiven = true, .levels = 2}, {});
    costs.startRun(costs.levelNumbers());
    EXPECT_TRUE(costs.isOptimumKnown());
    EXPECT_FALSE(costs.costFailsBest(costOf({7000, 1000})));
    EXPECT_TRUE(costs.costFailsBest(costOf({0, 2000})));
    TRUTH_ASSIGNMENT a = assignmentCosting({7000, 1000});
    EXPECT_TRUE(costs.modelFound(a.values(), a.levelCosts));
    EXPECT_TRUE(costs.reportsModel());
}

// Without weak constraints every model is an answer set to show, and none is kept: an enumeration
// copies no answer set.
TEST(CostOptimisation, UnweighedModelsAreShownAndNotKept) {
    COST_OPTIMISATION costs({}, {});
    costs.startRun(costs.levelNumbers());
    TRUTH_ASSIGNMENT a = assignmentCosting({});
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(costs.modelFound(a.values(), a.levelCosts));
        EXPECT_TRUE(costs.reportsModel());
    }
    EXPECT_EQ(costs.bestModelSoFar(), nullptr);
    EXPECT_FALSE(costs.bestModelUnproved());
}
