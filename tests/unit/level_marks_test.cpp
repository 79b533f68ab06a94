// Counting distinct levels with stamps: each count starts afresh without clearing, the marks grow
// to the levels asked for, and a stamp that wraps around clears them, so that a level marked
// 2^32 counts ago is not taken for one of the count at hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/search/level_marks.h"

struct LEVEL_MARKS_INSIGHT {
    static void setStamp(LEVEL_MARKS &marks, uint32_t stamp) { marks.stamp = stamp; }
};

namespace {

uint32_t distinct(LEVEL_MARKS &marks, const std::vector<uint32_t> &levels) {
    uint32_t top = 0;
    for (uint32_t l : levels) top = std::max(top, l);
    marks.begin(top);
    uint32_t n = 0;
    for (uint32_t l : levels) n += marks.first(l);
    return n;
}

TEST(LevelMarks, CountsDistinctLevelsAfreshEachTimeAndAcrossTheStampsWrap) {
    LEVEL_MARKS marks;
    marks.reset(4);
    EXPECT_EQ(distinct(marks, {1, 2, 1, 3, 2}), 3u);
    EXPECT_EQ(distinct(marks, {1, 1, 1}), 1u);
    EXPECT_EQ(distinct(marks, {9, 0, 9}), 2u);  // beyond the levels reset for
    // Past the wrap, neither a level never marked (stamp 0) nor one marked by the first count
    // (level 3, stamp 1) may pass for one already met.
    LEVEL_MARKS_INSIGHT::setStamp(marks, UINT32_MAX - 1);
    EXPECT_EQ(distinct(marks, {1, 2}), 2u);
    EXPECT_EQ(distinct(marks, {1, 2, 7}), 3u);
    EXPECT_EQ(distinct(marks, {3, 2, 3}), 2u);
}

}  // namespace
