// The costs of an optimising search, a part of the model generator: the levels its cost vectors
// cover, the bound it was given, the base cost (what the weak constraints violated before the
// search cost already), the best cost so far with the model that has it, and whether that cost
// is known to be optimal.
//
// The model generator owns one COST_OPTIMISATION. Every cost vector of a generator covers the
// same levels (`levelNumbers`): the driver's, or those the weak constraints use. When a run
// starts (`startRun`) the bound becomes the best cost, which an optimising search must then
// beat; each model it accepts (`modelFound`) becomes the best model, its cost the new bound, and
// once a model's cost equals the base cost no cheaper one can follow: the optimum is known, and
// from then on a model must only not exceed it. The rule propagator compares costs with the best
// (`costFailsBest`, `bestCostSoFar`) to fail or to force the last literal of a weak constraint.
// Without weak-constraint levels the optimum is known from the start and no cost ever fails.
//
// Whether a callback is shown the model just found follows from the same state (`reportsModel`):
// every model when models are not weighed; while optimising, the best model once its cost is
// known to be optimal, or every improving one under -wctrace or -costbound=. An accepted model is
// the best one, so the model shown is always the one just found.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/models/truth_assignment.h"

// The levels that the cost vectors of a ground program cover, given its highest level and its
// ground weak constraints: every level from 1 for programs with few levels, otherwise only the
// levels in use (and the highest).
std::vector<uint32_t> weakConstraintLevels(uint32_t maxLevel,
                                           std::initializer_list<const std::vector<GWEAKCONSTRAINT> *> parts);

// What the costs of a search are made from, besides its weak constraints.
struct COST_OPTIMISATION_CONFIG {
    const COST_VECTOR *costBound = nullptr;      // -costbound=, over the driver's levels, or none
    const COST_VECTOR *baseCost = nullptr;       // the weights of the weak constraints violated already
    bool hasWeakConstraints = false;             // the ground program has weak constraints
    bool programHasWeakConstraints = false;      // the program as read has weak constraints
    bool wcTrace = false;                        // every improving model is reported (-wctrace)
    bool costBoundGiven = false;                 // -costbound= was given
    uint32_t levels = 0;                         // the highest weak-constraint level
};

class COST_OPTIMISATION {
public:
    COST_OPTIMISATION(const COST_OPTIMISATION_CONFIG &config, const std::vector<GWEAKCONSTRAINT> &weakConstraints);

    // The levels every cost vector of the generator covers; empty without weak-constraint levels.
    const std::vector<uint32_t> &levelNumbers() const { return levelNumbers_; }
    // What the weak constraints violated before the search cost, over those levels.
    const COST_VECTOR &baseCost() const { return base; }
    // The cost of the assignment once what holds before any choice is propagated: the base of
    // this run.
    void takeBaseCost(const COST_VECTOR &cost) { base.assignValues(cost); }
    // The base cost the driver handed over, for a search again over the same levels.
    void restoreBaseCost(const COST_VECTOR &cost) {
        if (base.levelNumbers == cost.levelNumbers) base.assignValues(cost);
    }

    // The start of a run over assignments whose costs cover `levels`: unless the optimum is
    // known, the bound is the best cost to beat, and a given bound is taken as optimal.
    void startRun(const std::vector<uint32_t> &levels);
    // The end of a run: once the optimum is known, the bound is of no further use.
    void release() {
        if (optimumKnown) bound = COST_VECTOR();
    }

    // The cost that an optimising search must beat (or, once the optimum is known, not exceed),
    // or none; whether a cost fails it. While optimising a cost that reaches the best fails; once
    // the optimum is known only a greater one does.
    const COST_VECTOR *bestCostSoFar() const { return hasBestCost ? &bestCost : nullptr; }
    bool costFailsBest(const COST_VECTOR &cost) const;

    // An accepted model with these values and this cost: it becomes the best model (kept where
    // models are weighed), and its cost the best cost while optimising. True when its cost is
    // known to be optimal, so that it counts as an answer set computed.
    bool modelFound(ATOM_VALUES values, const COST_VECTOR &cost);
    // Whether a callback is shown the model just found: always when models are not weighed,
    // otherwise once its cost is known to be optimal, or while optimising under -wctrace or
    // -costbound=.
    bool reportsModel() const { return !groundWeakConstraints || optimumKnown || wcTrace || costBoundGiven; }
    // While optimising, a model's cost becomes the bound the next models must beat.
    bool optimising() const { return !optimumKnown; }

    // What the model callbacks and the driver read.
    bool isOptimumKnown() const { return optimumKnown; }
    bool weighsModels() const { return groundWeakConstraints || programHasWeakConstraints; }
    // The ground program has weak constraints: after a model, the search's restarts start from
    // the best model's values or from no phases, in turn.
    bool weighsGroundModels() const { return groundWeakConstraints; }
    bool boundGiven() const { return costBoundGiven; }
    bool tracesImprovements() const { return wcTrace; }
    // The best model found, or none; whether it is optimal without the search having proved it
    // (the caller adds that the search was not stopped); its acceptance as optimal.
    const TRUTH_ASSIGNMENT *bestModelSoFar() const { return bestModel.get(); }
    bool bestModelUnproved() const { return bestModel && !optimumKnown; }
    void acceptBestModel() { optimumKnown = true; }

private:
    friend struct MODEL_GENERATOR_INSIGHT;

    std::vector<uint32_t> levelNumbers_;
    COST_VECTOR bound;
    COST_VECTOR base;
    COST_VECTOR bestCost;
    bool hasBestCost = false;
    std::unique_ptr<TRUTH_ASSIGNMENT> bestModel;

    const bool groundWeakConstraints;
    const bool programHasWeakConstraints;
    const bool wcTrace;
    const bool costBoundGiven;
    // False while the search reports models (under -wctrace) whose cost is not yet known to be
    // optimal; the callbacks print PROVISIONAL_MODEL_MARK before such a model and do not count it.
    bool optimumKnown;
};

// Once per answer set of an enumeration: inline, as the search's own step was. Without weak
// constraints nobody asks for the best model, and an enumeration copies no answer set.
inline bool COST_OPTIMISATION::modelFound(ATOM_VALUES values, const COST_VECTOR &cost) {
    if (!optimumKnown) bestCost.assignValues(cost);
    if (!optimumKnown || weighsModels()) {
        if (!bestModel) bestModel = std::make_unique<TRUTH_ASSIGNMENT>();
        bestModel->assign(values, cost);
    }
    if (optimumKnown) return true;
    if (compareCosts(cost, base) != 0) return false;
    optimumKnown = true;
    return true;
}
