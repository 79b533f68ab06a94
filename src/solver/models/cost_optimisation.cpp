// The costs of an optimising search: the levels of its cost vectors, the bound, the base cost,
// the best cost and model, and whether the optimum is known.
#include "solver/models/cost_optimisation.h"

#include <algorithm>

#include "core/term.h"

// Programs whose levels stay at or below this print every level from 1 on (the unused ones with
// cost 0); above it the cost vectors keep only the levels in use, so that one weak constraint at
// a huge level neither allocates nor compares a slot per level below it.
static const uint32_t DENSE_LEVEL_LIMIT = 64;

std::vector<uint32_t> weakConstraintLevels(uint32_t maxLevel,
                                           std::initializer_list<const std::vector<GWEAKCONSTRAINT> *> parts) {
    std::vector<uint32_t> result;
    if (maxLevel == 0) return result;
    if (maxLevel <= DENSE_LEVEL_LIMIT) {
        for (uint32_t l = 1; l <= maxLevel; ++l) result.push_back(l);
        return result;
    }
    for (const std::vector<GWEAKCONSTRAINT> *part : parts)
        for (const GWEAKCONSTRAINT &w : *part) {
            int32_t l = integerValue(w.level);
            if (l >= 1) result.push_back(static_cast<uint32_t>(l));
        }
    result.push_back(maxLevel);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

COST_OPTIMISATION::COST_OPTIMISATION(const COST_OPTIMISATION_CONFIG &config,
                                     const std::vector<GWEAKCONSTRAINT> &weakConstraints)
    : groundWeakConstraints(config.hasWeakConstraints),
      programHasWeakConstraints(config.programHasWeakConstraints),
      wcTrace(config.wcTrace),
      costBoundGiven(config.costBoundGiven),
      optimumKnown(config.levels == 0) {
    // The levels every cost vector of this object covers: the driver's, or those the weak
    // constraints use.
    if (config.levels != 0) {
        if (config.baseCost && config.baseCost->levels)
            levelNumbers_ = config.baseCost->levelNumbers;
        else if (config.costBound && config.costBound->levels)
            levelNumbers_ = config.costBound->levelNumbers;
        else
            levelNumbers_ = weakConstraintLevels(config.levels, {&weakConstraints});
    }
    if (config.costBound && config.costBound->levelNumbers == levelNumbers_)
        bound = *config.costBound;
    else
        bound = COST_VECTOR(levelNumbers_, COST_NO_BOUND);
    if (config.baseCost && config.baseCost->levelNumbers == levelNumbers_)
        base = *config.baseCost;
    else
        base = COST_VECTOR(levelNumbers_, 0);
}

void COST_OPTIMISATION::startRun(const std::vector<uint32_t> &levels) {
    if (optimumKnown) return;
    bestCost = bound;
    if (bestCost.levelNumbers != levels) bestCost = COST_VECTOR(levels, COST_NO_BOUND);
    hasBestCost = true;
    optimumKnown = costBoundGiven;
}

bool COST_OPTIMISATION::costFailsBest(const COST_VECTOR &cost) const {
    if (!hasBestCost) return false;
    int c = compareCosts(cost, bestCost);
    return optimumKnown ? c > 0 : c >= 0;
}
