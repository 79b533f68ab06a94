// The counters grown during the search for the counts whose reasons keep combining in the
// contradictions.
#include "solver/propagators/counter_growth.h"

#include <algorithm>
#include <climits>

#include "core/aggregate_function.h"
#include "solver/search/search_core.h"

void COUNTER_GROWTH::start() {
    grown.assign(index.functionCount(), 0);
    grownCount = 0;
}

bool COUNTER_GROWTH::grow(SEARCH_CORE &core, uint64_t conflicts) {
    for (uint32_t f = 0; f < grown.size(); ++f) {
        if (grown[f] || index.typeOf(f) != AGGREGATE_COUNT) continue;
        const SUM_ENGINE::REASON_USE &u = sums.use(f);
        if (u.reasons < conflicts || u.reasons * COUNTER_USE_CONTRADICTIONS < u.contradictions * COUNTER_USE_REASONS)
            continue;
        grown[f] = 1;
        if (!growCounter(core, f)) return false;
    }
    return true;
}

// The counter of #count f (see the header), when its guards need a count of 2 or more.
bool COUNTER_GROWTH::growCounter(SEARCH_CORE &core, uint32_t f) {
    const int64_t n = index.elements().end(f) - index.elements().begin(f);
    const int64_t height = counterHeight(f);
    // A count that needs 1 gains nothing (its reasons are the clause "one of the elements"); the
    // variables' literals must stay numbers the search can hold.
    if (height < 2 || uint64_t(n) * uint64_t(height) >= (uint64_t(1) << 30) - core.variableCount()) return true;
    std::vector<MG_VARIABLE> last;
    if (!addCounterRows(core, f, static_cast<uint32_t>(height), last)) return false;
    bool allTied = true;
    if (!tieCountAtoms(core, f, last, allTied)) return false;
    // The counter decides the count's atoms from now on: its propagation, whose reasons name the
    // counter's variables, is the only one (the count's own would draw the same inferences
    // first, with reasons that name only elements). At level 0 nothing restores the mark.
    if (allTied) sums.settleForGood(f);
    ++grownCount;
    return true;
}

// Atom g's guards over the count of its #count's elements: grounding's true elements (`base`)
// taken off.
void COUNTER_GROWTH::countGuards(GATOM_ID g, int64_t base, int64_t &lo, int64_t &hi) const {
    lo = index.guardsOf(g).low;
    hi = index.guardsOf(g).high;
    if (lo != INT64_MIN) lo -= base;
    if (hi != INT64_MAX) hi -= base;
}

// The height of #count f's counter: the highest count any atom's guards read.
int64_t COUNTER_GROWTH::counterHeight(uint32_t f) const {
    const int64_t n = index.elements().end(f) - index.elements().begin(f);
    int64_t height = 0;
    for (GATOM_ID g : index.atomsOf(f)) {
        int64_t lo, hi;
        countGuards(g, index.function(f).grounded, lo, hi);
        if (hi < lo || lo > n || hi < 0) continue;
        if (hi < n) height = std::max(height, hi + 1);
        if (lo > 0) height = std::max(height, lo);
    }
    return height;
}

// The variables c(i, j) of #count f's counter up to height m, row by row, with their nogoods;
// `last` ends as the last row, c(n, j) at j (NO_COUNTER past its end).
bool COUNTER_GROWTH::addCounterRows(SEARCH_CORE &core, uint32_t f, uint32_t m, std::vector<MG_VARIABLE> &last) {
    const int64_t n = index.elements().end(f) - index.elements().begin(f);
    // c(i, j) for the row i being built (`row`) and the one before (`last`).
    last.assign(m + 1, NO_COUNTER);
    std::vector<MG_VARIABLE> row(m + 1, NO_COUNTER);
    for (int64_t i = 1; i <= n; ++i) {
        const MG_LITERAL e = atomTrue(index.elements().at(index.elements().begin(f) + static_cast<uint32_t>(i) - 1));
        const uint32_t width = static_cast<uint32_t>(std::min<int64_t>(i, m));
        for (uint32_t j = 1; j <= width; ++j) {
            MG_VARIABLE c = row[j] = core.addVariable();
            const MG_LITERAL cTrue = positiveLiteral(c), cFalse = negativeLiteral(c);
            // c(i-1, j) -> c(i, j); c(i, j) -> c(i-1, j) or e_i.
            if (last[j] != NO_COUNTER) {
                if (!core.addNogood({positiveLiteral(last[j]), cFalse})) return false;
                if (!core.addNogood({cTrue, negativeLiteral(last[j]), complementOf(e)})) return false;
            } else if (!core.addNogood({cTrue, complementOf(e)})) {
                return false;
            }
            // c(i-1, j-1) and e_i -> c(i, j); c(i, j) -> c(i-1, j) or c(i-1, j-1).
            if (j == 1) {
                if (!core.addNogood({e, cFalse})) return false;
            } else {
                if (!core.addNogood({positiveLiteral(last[j - 1]), e, cFalse})) return false;
                if (last[j] != NO_COUNTER) {
                    if (!core.addNogood({cTrue, negativeLiteral(last[j]), negativeLiteral(last[j - 1])})) return false;
                } else if (!core.addNogood({cTrue, negativeLiteral(last[j - 1])})) {
                    return false;
                }
            }
        }
        last.swap(row);
    }
    return true;
}

// Each aggregate atom of #count f holds exactly when c(n, lo) does and c(n, hi + 1) does not
// (`last` is the counter's last row). One whose guards the elements cannot move holds or fails
// from level 0 on; should it still be open, `allTied` is cleared: the count's own propagation
// stays to decide it.
bool COUNTER_GROWTH::tieCountAtoms(SEARCH_CORE &core, uint32_t f, const std::vector<MG_VARIABLE> &last,
                                   bool &allTied) {
    const int64_t n = index.elements().end(f) - index.elements().begin(f);
    for (GATOM_ID g : index.atomsOf(f)) {
        int64_t lo, hi;
        countGuards(g, index.function(f).grounded, lo, hi);
        const bool needLow = lo > 0, needHigh = hi < n;
        if (hi < lo || lo > n || hi < 0 || (!needLow && !needHigh)) {
            if (core.isFree(static_cast<MG_VARIABLE>(g))) allTied = false;
            continue;
        }
        const MG_LITERAL gTrue = atomTrue(g), gFalse = atomFalse(g);
        const MG_LITERAL atLeast = needLow ? positiveLiteral(last[static_cast<uint32_t>(lo)]) : 0;
        const MG_LITERAL beyond = needHigh ? positiveLiteral(last[static_cast<uint32_t>(hi + 1)]) : 0;
        if (needLow && !core.addNogood({gTrue, complementOf(atLeast)})) return false;
        if (needHigh && !core.addNogood({gTrue, beyond})) return false;
        if (needLow && needHigh) {
            if (!core.addNogood({gFalse, atLeast, complementOf(beyond)})) return false;
        } else if (!core.addNogood({gFalse, needLow ? atLeast : complementOf(beyond)})) {
            return false;
        }
    }
    return true;
}
