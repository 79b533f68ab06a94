// Models as a callback or a candidate filter receives them, for the tests of the callbacks: the
// values of a kept assignment over the counts of callbacks that no search runs, which a test
// counts as the search would.
#pragma once

#include "solver/models/model_callbacks.h"

struct SHOWN_MODELS {
    COST_OPTIMISATION costs;
    MODEL_CALLBACKS callbacks;

    explicit SHOWN_MODELS(const COST_OPTIMISATION_CONFIG &config = {})
        : costs(config, {}), callbacks(nullptr, nullptr, nullptr, 0, costs) {}

    // The model as a search would hand it over, with what grounding found true.
    FOUND_MODEL of(const TRUTH_ASSIGNMENT &model, INTERPRETATION *trueAtoms = nullptr) {
        return FOUND_MODEL(trueAtoms, model.values(), model.levelCosts, callbacks, costs);
    }
    // An answer set that the search counted as shown.
    void countShown() {
        callbacks.countComputed();
        callbacks.countShown(MODEL_SHOWN, true);
    }
};
