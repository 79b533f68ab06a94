// The running values of a propagator, restored level by level when the search takes levels back.
//
// A propagator records a value before it changes it during a propagation step at level `level`
// (set by `enter` at the start of each step); `undo(level)` puts back, latest first, every value
// recorded above `level`, so each ends as it was when the search was last at that level. Nothing
// is recorded at level 0, which the search never takes back. The values are plain 64-bit numbers
// in storage that does not move while the run lasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VALUE_TRAIL {
public:
    void reset(size_t expected) {
        changes.clear();
        changes.reserve(expected);
        level = 0;
    }
    void release() { changes = {}; }
    void enter(uint32_t stepLevel) { level = stepLevel; }
    void record(int64_t &where) {
        if (level != 0) changes.push_back({&where, where, level});
    }
    void undo(uint32_t to) {
        while (!changes.empty() && changes.back().level > to) {
            *changes.back().where = changes.back().old;
            changes.pop_back();
        }
    }

private:
    struct CHANGE {
        int64_t *where;
        int64_t old;
        uint32_t level;
    };
    std::vector<CHANGE> changes;
    uint32_t level = 0;  // the search's level during the propagation step under way
};
