#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "solver/models/truth_assignment.h"
#include "test_support.h"

namespace {

std::string costText(const COST_VECTOR &c) {
    return capture([&](FILE *f) { printCost(f, c); });
}

COST_VECTOR costs(std::initializer_list<uint64_t> v) {
    COST_VECTOR c(static_cast<uint32_t>(v.size()));
    uint32_t i = 0;
    for (uint64_t x : v) c.values[i++] = x;
    return c;
}

}  // namespace

TEST(TruthAssignment, CopyIsDeep) {
    TRUTH_ASSIGNMENT a(2, 1, TRUTH_UNDEFINED);
    TRUTH_ASSIGNMENT b = a;
    b.setValue(0, TRUTH_TRUE);
    b.levelCosts.values[0] += 7;
    EXPECT_EQ(a[0], TRUTH_UNDEFINED);
    EXPECT_EQ(a.levelCosts.values[0], 0u);
}

TEST(Costs, Compare) {
    struct {
        COST_VECTOR a, b;
        int expected;
    } cases[] = {
        {COST_VECTOR(0u), COST_VECTOR(0u), 0},
        {costs({0, 2000}), costs({100000, 0}), 1},  // the higher level decides
        {costs({100000, 0}), costs({0, 2000}), -1},
        {costs({5, 7}), costs({5, 7}), 0},
        {costs({6, 7}), costs({5, 7}), 1},
        {costs({0xFFFFFFFFull + 5}), costs({0xFFFFFFFFull}), 1},  // no 32-bit wrap
        {costs({1}), costs({1, 9}), 0},                           // b may cover more levels
    };
    for (auto &c : cases) EXPECT_EQ(compareCosts(c.a, c.b), c.expected);
}

TEST(Costs, Print) {
    EXPECT_EQ(costText(COST_VECTOR(0u)), "<>");
    EXPECT_EQ(costText(costs({1050, 2000})), "<[1.050:1],[2:2]>");
    EXPECT_EQ(costText(costs({1500})), "<[1.500:1]>");
    EXPECT_EQ(costText(costs({1005})), "<[1.005:1]>");
    EXPECT_EQ(costText(costs({0})), "<[0:1]>");
    // Beyond 32 bits the value is printed whole.
    EXPECT_EQ(costText(costs({5000000000000ull})), "<[5000000000:1]>");
    COST_VECTOR sparse(std::vector<uint32_t>{2, 999999999});
    sparse.values[1] = 3000;
    EXPECT_EQ(costText(sparse), "<[0:2],[3:999999999]>");
    EXPECT_EQ(sparse.indexOfLevel(999999999), 1);
    EXPECT_EQ(sparse.indexOfLevel(1), -1);
}
