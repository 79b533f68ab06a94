#include "solver/propagators/cost_bound.h"

#include <algorithm>

#include "core/term.h"
#include "solver/models/cost_optimisation.h"
#include "solver/translation/program_nogoods.h"
#include "solver/search/search_core.h"

void COST_BOUND::startRun(SEARCH_CORE &core, const std::vector<GWEAKCONSTRAINT> &weakConstraints,
                          const PROGRAM_NOGOODS &program, const COST_VECTOR &base) {
    current = base;
    added.clear();
    moves.clear();
    uint32_t n = static_cast<uint32_t>(weakConstraints.size());
    isActive = n != 0 && current.levels != 0;
    if (!isActive) return;
    id = core.addPropagator(this);
    body.resize(n);
    levelIndex.resize(n);
    weight.resize(n);
    byLevel.assign(current.levels, {});
    cursor.assign(current.levels, 0);
    for (uint32_t w = 0; w < n; ++w) {
        body[w] = program.bodyOfWeakConstraint(w);
        int32_t index = current.indexOfLevel(static_cast<uint32_t>(integerValue(weakConstraints[w].level)));
        levelIndex[w] = index < 0 ? 0 : static_cast<uint32_t>(index);
        int32_t value = integerValue(weakConstraints[w].weight);
        weight[w] = value > 0 ? static_cast<uint64_t>(value) : 0;
        if (index < 0 || weight[w] == 0) continue;
        byLevel[levelIndex[w]].push_back(w);
        core.watch(body[w], id, w);
    }
    for (std::vector<uint32_t> &list : byLevel)
        std::stable_sort(list.begin(), list.end(), [&](uint32_t x, uint32_t y) { return weight[x] > weight[y]; });
}

void COST_BOUND::release() {
    isActive = false;
    body.clear();
    levelIndex.clear();
    weight.clear();
    byLevel.clear();
    cursor.clear();
    added.clear();
    moves.clear();
}

bool COST_BOUND::failsWith(uint32_t index, uint64_t extra) const {
    const COST_VECTOR *best = costs.bestCostSoFar();
    if (!best) return false;
    int c = 0;
    for (uint32_t l = current.levels; l-- > 0;) {
        uint64_t v = current.values[l] + (l == index ? extra : 0);
        if (v != best->values[l]) {
            c = v > best->values[l] ? 1 : -1;
            break;
        }
    }
    return costs.isOptimumKnown() ? c > 0 : c >= 0;
}

void COST_BOUND::heldFrom(const SEARCH_CORE &core, uint32_t fromIndex, uint32_t before,
                          std::vector<MG_LITERAL> &out) const {
    // The weights added so far are the bodies that hold, in the order they came.
    const ASSIGNMENT &a = core.assignment();
    for (const ADDED &c : added) {
        uint32_t w = c.weak;
        if (levelIndex[w] < fromIndex) continue;
        if (a.positionOf(variableOf(body[w])) >= before) break;
        out.push_back(body[w]);
    }
}

// The contradiction of a cost that fails the best: the bodies that hold from the highest level
// where the cost differs from the best (all of them when it equals the best).
bool COST_BOUND::checkBest(SEARCH_CORE &core) {
    if (!isActive || !costs.costFailsBest(current)) return true;
    const COST_VECTOR &best = *costs.bestCostSoFar();
    uint32_t from = 0;
    for (uint32_t l = current.levels; l-- > 0;)
        if (current.values[l] != best.values[l]) {
            from = l;
            break;
        }
    buffer.clear();
    heldFrom(core, from, UINT32_MAX, buffer);
    return core.fail(buffer);
}

bool COST_BOUND::propagate(SEARCH_CORE &core, MG_LITERAL, uint32_t w) {
    added.push_back({core.decisionLevel(), w});
    current.values[levelIndex[w]] += weight[w];
    return checkBest(core);
}

bool COST_BOUND::propagateFixpoint(SEARCH_CORE &core) {
    if (!costs.bestCostSoFar()) return true;
    const ASSIGNMENT &a = core.assignment();
    for (uint32_t i = static_cast<uint32_t>(byLevel.size()); i-- > 0;) {
        const std::vector<uint32_t> &list = byLevel[i];
        uint32_t c = cursor[i];
        while (c < list.size() && !a.isFree(variableOf(body[list[c]]))) ++c;
        if (c != cursor[i]) {
            moves.push_back({core.decisionLevel(), i, cursor[i]});
            cursor[i] = c;
        }
        for (uint32_t k = c; k < list.size(); ++k) {
            uint32_t w = list[k];
            if (!a.isFree(variableOf(body[w]))) continue;
            if (!failsWith(i, weight[w])) break;
            if (!core.force(complementOf(body[w]), id, w)) return false;
        }
    }
    return true;
}

// The reason of a weak constraint's body made false: with the bodies that held before it, its
// weight would have failed the best cost, decided at the highest level where that cost differs
// from the best (at every level when they are equal). The bodies that held at that level and
// above bound the cost from below, so they fail it too.
std::span<const MG_LITERAL> COST_BOUND::reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t w,
                                               std::vector<MG_LITERAL> &scratch) {
    const ASSIGNMENT &a = core.assignment();
    uint32_t before = a.isTrue(literal) ? a.positionOf(variableOf(literal)) : UINT32_MAX;
    // The cost when the literal was forced: what the weights added before it make of the base.
    scratchCost = current;
    for (size_t k = added.size(); k-- > 0;) {
        uint32_t v = added[k].weak;
        if (a.positionOf(variableOf(body[v])) < before) break;
        scratchCost.values[levelIndex[v]] -= weight[v];
    }
    const COST_VECTOR &best = *costs.bestCostSoFar();
    uint32_t from = 0;
    for (uint32_t l = scratchCost.levels; l-- > 0;) {
        uint64_t v = scratchCost.values[l] + (l == levelIndex[w] ? weight[w] : 0);
        if (v != best.values[l]) {
            from = l;
            break;
        }
    }
    heldFrom(core, from, before, scratch);
    return scratch;
}

void COST_BOUND::undo(SEARCH_CORE &, uint32_t level) {
    while (!added.empty() && added.back().level > level) {
        uint32_t w = added.back().weak;
        current.values[levelIndex[w]] -= weight[w];
        added.pop_back();
    }
    while (!moves.empty() && moves.back().level > level) {
        cursor[moves.back().index] = moves.back().old;
        moves.pop_back();
    }
}
