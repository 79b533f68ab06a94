// Counting the distinct decision levels among a set of literals (a nogood's literal block
// distance): a stamp per level, so that each count clears nothing. The search core counts one for
// each nogood it learns, and again for each learned nogood that its analysis reads; when the stamp
// wraps around after 2^32 counts, the marks are cleared once, so that a mark of long ago never
// passes for one of the count at hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class LEVEL_MARKS {
public:
    void reset(size_t levels) {
        mark.assign(levels, 0);
        stamp = 0;
    }
    // Starts a count over levels up to `top`.
    void begin(uint32_t top) {
        if (mark.size() < size_t(top) + 1) mark.resize(size_t(top) + 1, 0);
        if (++stamp == 0) {
            std::fill(mark.begin(), mark.end(), 0);
            stamp = 1;
        }
    }
    // Whether the level is met for the first time in this count. The mark is written either way:
    // whether a nogood's next literal lies on a new level cannot be foretold, and a branch on it
    // missed about one time in four (the counts of bin packing's long nogoods).
    bool first(uint32_t level) {
        bool met = mark[level] == stamp;
        mark[level] = stamp;
        return !met;
    }

private:
    std::vector<uint32_t> mark;
    uint32_t stamp = 0;
    friend struct LEVEL_MARKS_INSIGHT;
};
