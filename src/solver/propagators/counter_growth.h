// The counters grown during the search: a #count whose reasons keep taking part in the search's
// contradictions, several of them in each, grows at a restart a counter of its elements in the
// core, which propagates it from then on.
//
// Why a count's own inferences do not always suffice: their reasons name only elements, so a
// learned nogood can never say "at least j of these elements are true", and refuting a tight bound
// (`:- #count{X : in(X)} > K.` over a guess) takes a nogood per combination of elements. The
// counter is a tree over the elements e_1 .. e_n in set order, up to the height m its guards need
// (the highest count they read). A leaf is an element; a node over the elements of its two halves A
// and B has variables r(k), "at least k of my elements are true", for 1 <= k <= min(|A| + |B|, m),
// defined from its halves' outputs a(i) and b(j) (a leaf's a(1) is its element) by the nogoods of
//   a(i) and b(j) -> r(min(i + j, m))      not a(i + 1) and not b(j + 1) -> not r(i + j + 1)
// (a(0) holds; a(|A| + 1) is false, and so is b's), and each aggregate atom of the count is tied to
// the root's r(lo) and not r(hi + 1) (its guards with grounding's true elements taken off). The
// nogoods learned through these variables refute whole families of combinations at once. An element
// decided moves one output of each node above it, log n of them, where a row of counts along the
// elements, c(i, j) for "at least j of e_1 .. e_i", moves the whole row after it; and what is
// learned over the counts of halves holds whatever the order of the elements within them: vertex
// covers and hitting sets under a #count bound met 0.2 to 0.65 times the contradictions they met
// with rows, in 0.2 to 0.7 times the time (bench/LOG.md). Its variables still take part in every
// propagation, so a count grows its counter only when its reasons keep taking part in the
// contradictions, and combine there: once analysis (and the contradictions it found itself) have
// asked for them at least as often as the search has met contradictions, counted from the start of
// the run, and the contradictions that asked for them asked, on average, for 1.5 or more each
// (COUNTER_USE_REASONS per COUNTER_USE_CONTRADICTIONS), as SUM_ENGINE measures them. A
// contradiction that resolves several of the count's inferences learns a nogood that a few counter
// variables can say in place of the elements of each reason. One that resolves a single inference
// learns that reason's elements either way, and the counter only adds its variables to every
// propagation: a lower bound over many guessed atoms that pairwise constraints decide
// (`:- #count{X : in(X)} < K.` beside a constraint on each pair) is asked for once in nearly every
// contradiction, 1.05 to 1.2 times, and with a counter of rows took 2 to 10 times the choices and
// the time of the count kept whole (with the tree, cliques gain or lose up to a third). The
// dominating sets' bound on the chosen nodes is asked for about twice per contradiction from the
// first restart on (1.8 to 2.8 times in each contradiction that asks); the #count per colour of a
// balanced colouring, where the edges decide, far less than once per contradiction, and never pays
// for its counters: grown at the first restart, they took 2 to 8 times the time.
//
// Each count is looked at once: `grown` marks those that have been, whether their counter was worth
// adding or not.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/propagators/aggregate_index.h"
#include "solver/propagators/sum_engine.h"

class SEARCH_CORE;

class COUNTER_GROWTH {
public:
    COUNTER_GROWTH(const AGGREGATE_INDEX &index, SUM_ENGINE &sums) : index(index), sums(sums) {}

    void start();
    void release() { grown = {}; }
    // At level 0, between restarts: each #count whose reasons were asked for at least `conflicts`
    // times (the core's count of contradictions so far), and that often enough several times in
    // one contradiction, gains its counter in the core, which propagates it from then on in place
    // of the count's own inferences. The variables added are announced by the caller
    // (SEARCH_CORE::settleAdded). Returns false when the run became inconsistent.
    bool grow(SEARCH_CORE &core, uint64_t conflicts);
    // The counts that have grown their counters.
    uint32_t grownCounts() const { return grownCount; }

private:
    static constexpr uint64_t COUNTER_USE_REASONS = 3, COUNTER_USE_CONTRADICTIONS = 2;
    static constexpr MG_VARIABLE NO_COUNTER = UINT32_MAX;  // r(k) past the root's last output

    const AGGREGATE_INDEX &index;
    SUM_ENGINE &sums;
    std::vector<uint8_t> grown;
    uint32_t grownCount = 0;

    bool growCounter(SEARCH_CORE &core, uint32_t f);
    void countGuards(GATOM_ID g, int64_t base, int64_t &lo, int64_t &hi) const;
    int64_t counterHeight(uint32_t f) const;
    bool addCountingTree(SEARCH_CORE &core, uint32_t begin, uint32_t end, uint32_t m, std::vector<MG_LITERAL> &out);
    bool joinHalves(SEARCH_CORE &core, const std::vector<MG_LITERAL> &a, bool aWhole, const std::vector<MG_LITERAL> &b,
                    bool bWhole, uint32_t m, std::vector<MG_LITERAL> &out);
    bool tieCountAtoms(SEARCH_CORE &core, uint32_t f, const std::vector<MG_VARIABLE> &last, bool &allTied);
};
