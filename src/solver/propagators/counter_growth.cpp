// The counters grown during the search for the counts whose reasons keep combining in the
// contradictions.
#include "solver/propagators/counter_growth.h"

#include <algorithm>
#include <bit>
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
    // variables' literals must stay numbers the search can hold: each of the tree's levels has at
    // most n outputs.
    const uint64_t levels = std::bit_width(uint64_t(n)) + 1;
    if (height < 2 || uint64_t(n) * levels >= (uint64_t(1) << 30) - core.variableCount()) return true;
    const uint32_t begin = index.elements().begin(f);
    std::vector<MG_LITERAL> root;
    if (!addCountingTree(core, begin, begin + static_cast<uint32_t>(n), static_cast<uint32_t>(height), root))
        return false;
    // The root's outputs by the count they stand for.
    std::vector<MG_VARIABLE> last(static_cast<size_t>(height) + 1, NO_COUNTER);
    for (size_t k = 0; k < root.size(); ++k) last[k + 1] = variableOf(root[k]);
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

// The outputs of the counting tree over the elements at places [begin, end) of the index, with
// their nogoods: out[k - 1] holds when at least k of them are true, for k up to m. An element is
// its own output.
bool COUNTER_GROWTH::addCountingTree(SEARCH_CORE &core, uint32_t begin, uint32_t end, uint32_t m,
                                     std::vector<MG_LITERAL> &out) {
    out.clear();
    if (end - begin == 1) {
        out.push_back(atomTrue(index.elements().at(begin)));
        return true;
    }
    const uint32_t middle = begin + (end - begin) / 2;
    std::vector<MG_LITERAL> a, b;
    if (!addCountingTree(core, begin, middle, m, a) || !addCountingTree(core, middle, end, m, b)) return false;
    return joinHalves(core, a, a.size() == middle - begin, b, b.size() == end - middle, m, out);
}

// The outputs r(1) .. r(min(|a| + |b|, m)) of a node whose halves have the outputs a and b (a half
// is `whole` when its outputs reach its number of elements, so that one more is false).
bool COUNTER_GROWTH::joinHalves(SEARCH_CORE &core, const std::vector<MG_LITERAL> &a, bool aWhole,
                                const std::vector<MG_LITERAL> &b, bool bWhole, uint32_t m,
                                std::vector<MG_LITERAL> &out) {
    const uint32_t na = static_cast<uint32_t>(a.size()), nb = static_cast<uint32_t>(b.size());
    const uint32_t width = std::min(na + nb, m);
    for (uint32_t k = 0; k < width; ++k) out.push_back(positiveLiteral(core.addVariable()));
    std::vector<MG_LITERAL> nogood;
    for (uint32_t i = 0; i <= na; ++i)
        for (uint32_t j = 0; j <= nb; ++j) {
            // a(i) and b(j) -> r(min(i + j, m)); a(0) and b(0) hold.
            if (i + j > 0) {
                nogood.assign({complementOf(out[std::min(i + j, m) - 1])});
                if (i > 0) nogood.push_back(a[i - 1]);
                if (j > 0) nogood.push_back(b[j - 1]);
                if (!core.addNogood(nogood)) return false;
            }
            // not a(i + 1) and not b(j + 1) -> not r(i + j + 1), where a(i + 1) is known false past a
            // whole half's outputs and unknown past capped ones.
            if (i + j + 1 > width || (i == na && !aWhole) || (j == nb && !bWhole)) continue;
            nogood.assign({out[i + j]});
            if (i < na) nogood.push_back(complementOf(a[i]));
            if (j < nb) nogood.push_back(complementOf(b[j]));
            if (!core.addNogood(nogood)) return false;
        }
    return true;
}

// Each aggregate atom of #count f holds exactly when the root's r(lo) does and r(hi + 1) does not
// (`last` holds the root's outputs by the count they stand for). One whose guards the elements
// cannot move holds or fails from level 0 on; should it still be open, `allTied` is cleared: the
// count's own propagation stays to decide it.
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
