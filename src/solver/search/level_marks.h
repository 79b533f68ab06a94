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
    // Whether the level is met for the first time in this count.
    bool first(uint32_t level) {
        if (mark[level] == stamp) return false;
        mark[level] = stamp;
        return true;
    }

private:
    std::vector<uint32_t> mark;
    uint32_t stamp = 0;
    friend struct LEVEL_MARKS_INSIGHT;
};
