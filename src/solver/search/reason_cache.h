// The reasons a propagator worked out, kept while the literals they explain stay assigned.
//
// A propagator's reason for a true literal reads only the trail before that literal, which stays
// as it is for as long as the literal holds; conflict analysis and the minimisation of learned
// nogoods ask for the same reasons again and again, contradiction after contradiction. A
// propagator whose reasons take work to find keeps each here, by variable, with the stamp of the
// variable's level (ASSIGNMENT::stampOf): a kept reason is found only while that assignment of
// the variable lasts, and a variable freed and assigned again, even at the same place on the
// trail, finds none until its new reason is kept.
//
// Invariants: the literals of the reasons lie in one flat buffer, each reason a contiguous run; a
// variable is in `kept` exactly when it has a run. The runs of assignments that are gone are
// dropped when the buffer has doubled since it was last compacted, so once the buffer has grown
// to what the search keeps alive, keeping a reason allocates nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/search/assignment.h"
#include "solver/search/literal.h"

class REASON_CACHE {
public:
    // Nothing kept (a new run).
    void reset() {
        entries.clear();
        kept.clear();
        buffer.clear();
        compactAt = MIN_COMPACT;
    }

    // The reason kept for the present assignment of variable v, which must be assigned; false when
    // none was kept since v was last assigned.
    bool find(const ASSIGNMENT &a, MG_VARIABLE v, std::span<const MG_LITERAL> &reason) const {
        if (v >= entries.size()) return false;
        const ENTRY &e = entries[v];
        if (e.begin == NONE || e.stamp != a.stampOf(v)) return false;
        reason = std::span<const MG_LITERAL>(buffer.data() + e.begin, e.size);
        return true;
    }

    // Keeps [begin, end) as the reason of the present assignment of the assigned variable v.
    void keep(const ASSIGNMENT &a, MG_VARIABLE v, const MG_LITERAL *begin, const MG_LITERAL *end) {
        if (v >= entries.size()) entries.resize(std::max<size_t>(v + 1, 2 * entries.size()));
        const uint32_t n = static_cast<uint32_t>(end - begin);
        if (buffer.size() + n > compactAt) compact(a);
        ENTRY &e = entries[v];
        if (e.begin == NONE) kept.push_back(v);
        e = ENTRY{a.stampOf(v), static_cast<uint32_t>(buffer.size()), n};
        buffer.insert(buffer.end(), begin, end);
    }

private:
    static constexpr uint32_t NONE = UINT32_MAX;
    static constexpr size_t MIN_COMPACT = 4096;
    // A variable's reason: the stamp of the assignment it explains and its run in `buffer`.
    struct ENTRY {
        uint64_t stamp = 0;
        uint32_t begin = NONE;
        uint32_t size = 0;
    };
    std::vector<ENTRY> entries;      // by variable
    std::vector<MG_VARIABLE> kept;   // the variables with a run
    std::vector<MG_LITERAL> buffer;  // the runs
    std::vector<MG_LITERAL> spare;   // the buffer being compacted into, kept for its room
    size_t compactAt = MIN_COMPACT;

    // Moves the runs of the assignments that last into a buffer of their own and drops the others.
    void compact(const ASSIGNMENT &a) {
        spare.clear();
        size_t live = 0;
        for (MG_VARIABLE v : kept) {
            ENTRY &e = entries[v];
            if (a.isFree(v) || e.stamp != a.stampOf(v)) {
                e.begin = NONE;
                continue;
            }
            const uint32_t from = e.begin;
            e.begin = static_cast<uint32_t>(spare.size());
            spare.insert(spare.end(), buffer.begin() + from, buffer.begin() + from + e.size);
            kept[live++] = v;
        }
        kept.resize(live);
        buffer.swap(spare);
        compactAt = std::max(MIN_COMPACT, 2 * buffer.size());
    }
};
