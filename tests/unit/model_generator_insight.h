// What the unit tests read and set of a model generator's state beyond its interface: the base
// cost of its runs and its status; and of its stability check, the atoms that the last marking
// chose.
#pragma once

#include "solver/model_generator.h"

struct MODEL_GENERATOR_INSIGHT {
    static const COST_VECTOR &baseCost(MODEL_GENERATOR &m) { return m.costs.baseCost(); }
    static MG_OUTCOME &status(MODEL_GENERATOR &m) { return m.status; }
    static const std::vector<uint8_t> &chosenFlags(const STABILITY_CHECK &c) { return c.chosenFlags; }
};

using MGI = MODEL_GENERATOR_INSIGHT;
