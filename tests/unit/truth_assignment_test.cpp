#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontends/cost_printer.h"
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
    TRUTH_ASSIGNMENT a(2, 1, VALUE_FREE);
    TRUTH_ASSIGNMENT b = a;
    b.setValue(0, VALUE_TRUE);
    b.levelCosts.values[0] += 7;
    EXPECT_EQ(a[0], VALUE_FREE);
    EXPECT_EQ(b[0], VALUE_TRUE);
    EXPECT_EQ(a.levelCosts.values[0], 0u);
}

// A view reads the search's assignment as it stands: the atoms among its first variables, true,
// false or free, whichever literal made them so and at whatever level; the variables after the
// atoms (bodies) are not among them. A kept copy reads the same through the same view, and keeps
// its values when the assignment moves on.
TEST(TruthAssignment, ViewReadsTheSearchAssignmentAndKeptCopiesAlike) {
    ASSIGNMENT search;
    search.reset(6);  // atoms 0 to 3, then two bodies
    search.assign(positiveLiteral(0), REASON());
    search.assign(negativeLiteral(2), REASON());
    search.newLevel();
    search.assign(negativeLiteral(1), REASON());
    search.assign(positiveLiteral(4), REASON());
    const ATOM_VALUES view(search, 4);
    ASSERT_EQ(view.size(), 4u);
    const uint8_t expected[] = {VALUE_TRUE, VALUE_FALSE, VALUE_FALSE, VALUE_FREE};
    for (GATOM_ID atom = 0; atom < 4; ++atom) {
        SCOPED_TRACE(atom);
        EXPECT_EQ(view[atom], expected[atom]);
        EXPECT_EQ(view.isTrue(atom), expected[atom] == VALUE_TRUE);
        EXPECT_EQ(view.isFalse(atom), expected[atom] == VALUE_FALSE);
        EXPECT_EQ(view.isFree(atom), expected[atom] == VALUE_FREE);
    }

    COST_VECTOR cost = costs({2000});
    TRUTH_ASSIGNMENT kept;
    kept.assign(view, cost);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.levelCosts.values, cost.values);
    search.undoTo(0);
    search.assign(positiveLiteral(3), REASON());
    const ATOM_VALUES fromCopy = kept.values();
    for (GATOM_ID atom = 0; atom < 4; ++atom) {
        SCOPED_TRACE(atom);
        EXPECT_EQ(fromCopy[atom], expected[atom]);
        EXPECT_EQ(kept.isTrue(atom), expected[atom] == VALUE_TRUE);
    }
    EXPECT_TRUE(view.isFree(1)) << "the view follows the assignment";
    EXPECT_TRUE(view.isTrue(3));

    // Values set one by one read as those copied.
    TRUTH_ASSIGNMENT set(4, 1, VALUE_FALSE);
    set.setValue(0, VALUE_TRUE);
    set.setValue(3, VALUE_FREE);
    for (GATOM_ID atom = 0; atom < 4; ++atom) EXPECT_EQ(set[atom], expected[atom]) << atom;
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
