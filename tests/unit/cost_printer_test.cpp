// The text of a cost: per level the value in thousandths, the level number after ":".
#include "frontends/cost_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(CostPrinter, ThousandthsAndLevels) {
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
}
