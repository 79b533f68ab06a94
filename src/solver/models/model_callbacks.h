// The model callbacks of a search, a part of the model generator: the callback that each accepted
// answer set is handed to, the filter that may reject a candidate, the counts of the answer sets
// computed and shown, with the time the callbacks took, and what a callback or the filter asks of
// the rest of the search.
//
// The model generator owns one MODEL_CALLBACKS, made from what its caller hands over: the two
// callbacks (either may be missing), the atoms grounding found true, which every call is handed
// along, and the -n= limit. The search asks the filter about each candidate that passed the checks
// (`accepts`) and shows each accepted model (`show`); both calls are timed, so that the
// generator's time excludes them. An answer set counts as computed once its cost is known to be
// optimal, and as shown when the callback answered MODEL_SHOWN for it then (`countShown`): a model
// reported before its cost is known (under -wctrace) is no answer set yet. The search stops once
// the shown ones reach the limit (`limitReached`).
//
// A callback and a filter see neither the generator nor the search: they receive a FOUND_MODEL,
// the model's values and costs, the counts, and the two requests they may make of the rest of the
// search. The output, the statistics and the front-ends read the counts the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/gatom_table.h"
#include "solver/models/cost_optimisation.h"
#include "solver/models/truth_assignment.h"
#include "support/timer.h"

struct INTERPRETATION;
class MODEL_CALLBACKS;

// What a callback writes before a model that the search reports (under -wctrace) while its cost
// is not yet known to be optimal.
inline constexpr char PROVISIONAL_MODEL_MARK[] = "Current model [maybe not optimal]: ";

// What a model callback answers: MODEL_GO_ON when the search is to go on (without it the search
// stops), with MODEL_SHOWN when it showed the answer set. The search counts the answer sets
// shown once their cost is known to be optimal, and stops itself at the -n= limit.
enum : int {
    MODEL_STOP = 0,
    MODEL_GO_ON = 1,
    MODEL_SHOWN = 2,
};

// What a search has counted of its answer sets and knows of their costs, as the output, the
// statistics and the front-ends read it. Without a search (grounding decided every atom) nothing
// is counted, and the one interpretation there is has no cost to weigh.
class MODEL_COUNTS {
public:
    MODEL_COUNTS() = default;
    MODEL_COUNTS(const MODEL_CALLBACKS &callbacks, const COST_OPTIMISATION &costs) : callbacks(&callbacks), costs(&costs) {}

    // The answer sets whose cost was known to be optimal, and those of them that a callback showed.
    uint32_t computedAnswerSets() const;
    uint32_t printedAnswerSets() const;
    // Whether the cost of the models reported now is known to be optimal; under -wctrace the
    // search reports improving models before it is.
    bool isOptimumKnown() const { return !costs || costs->isOptimumKnown(); }
    // Whether the program has weak constraints, whose cost a model reports.
    bool weighsModels() const { return costs && costs->weighsModels(); }
    // Whether -costbound= was given, and -wctrace.
    bool boundGiven() const { return costs && costs->boundGiven(); }
    bool tracesImprovements() const { return costs && costs->tracesImprovements(); }

protected:
    const MODEL_CALLBACKS *callbacks = nullptr;
    const COST_OPTIMISATION *costs = nullptr;
};

// A model as a callback receives it, or a candidate as the filter does: the atoms' values (a view
// of the search's assignment, valid during the call, or of a kept model), its costs, the atoms
// grounding found true, and the counts. The driver's own call when grounding decided every atom
// hands one without a search: no values, no costs, nothing counted.
class FOUND_MODEL : public MODEL_COUNTS {
public:
    // The interpretation that grounding decided alone.
    explicit FOUND_MODEL(INTERPRETATION *trueAtoms) : shownWith(trueAtoms) {}
    FOUND_MODEL(INTERPRETATION *trueAtoms, ATOM_VALUES values, const COST_VECTOR &cost, MODEL_CALLBACKS &callbacks,
                const COST_OPTIMISATION &costs)
        : MODEL_COUNTS(callbacks, costs), shownWith(trueAtoms), modelValues(values), levelCosts(&cost),
          requests(&callbacks) {}

    // Whether a search found the model; not for the interpretation that grounding decided alone.
    bool fromSearch() const { return requests != nullptr; }
    // Whether it has the atoms' values: not the interpretation that grounding decided alone, nor
    // the best model of a search that kept none.
    bool hasValues() const { return modelValues.byLiteral() != nullptr; }
    // What grounding found true (none in the checks of the front-ends' own searches).
    INTERPRETATION *trueAtoms() const { return shownWith; }
    // The atoms' values (none without a search) and the cost per weak-constraint level (only
    // from a search).
    const ATOM_VALUES &values() const { return modelValues; }
    const COST_VECTOR &cost() const { return *levelCosts; }

    // A callback that lets the search go on may narrow what is left of it: no later answer set of
    // this run gives every one of `atoms` the value `value`. Brave reasoning asks that the next
    // answer set make true a query instance that none before made true, cautious reasoning that
    // it make false one that every answer set before made true; the answer set just found gives
    // them all that value, so the search leaves it through the contradiction, as after a learned
    // nogood, instead of listing its neighbours. Each answer set then adds an answer, and the
    // search computes at most one per query instance, plus the last. The nogood is never thinned
    // away, but a later one among its literals replaces it.
    void excludeAnswerSetsWhere(const std::vector<GATOM_ID> &atoms, bool value);
    // A filter that rejects a candidate may name the atoms whose values alone decided the
    // rejection: every candidate that gives them the same values would be rejected as well. The
    // search then learns a nogood over these values instead of only taking back its last choice,
    // and never reaches such a candidate again.
    void rejectByValuesOf(const std::vector<GATOM_ID> &atoms);

private:
    INTERPRETATION *shownWith;
    ATOM_VALUES modelValues;
    const COST_VECTOR *levelCosts = nullptr;
    MODEL_CALLBACKS *requests = nullptr;
};

// Called for each accepted answer set, answering as above. A callback carries what it reports
// into (the run's output, a front-end's state) with it.
using MODEL_CALLBACK = std::function<int(FOUND_MODEL &model)>;
// Called for each candidate that passed the model check; 0 rejects it.
using CANDIDATE_FILTER = std::function<int(FOUND_MODEL &candidate)>;

class MODEL_CALLBACKS {
public:
    MODEL_CALLBACKS(MODEL_CALLBACK callback, CANDIDATE_FILTER filter, INTERPRETATION *trueAtoms,
                    uint32_t maxModels, const COST_OPTIMISATION &costs)
        : onModel(std::move(callback)), onCandidate(std::move(filter)), shownWith(trueAtoms),
          maxModels(maxModels), costs(costs) {}

    // What grounding found true, handed to every call (and printed with the consequences).
    INTERPRETATION *trueAtoms() const { return shownWith; }
    bool showsModels() const { return onModel != nullptr; }
    bool filtersCandidates() const { return onCandidate != nullptr; }
    // The counts as the callbacks see them.
    MODEL_COUNTS counts() const { return MODEL_COUNTS(*this, costs); }

    // The filter's verdict on a candidate with these values and this cost (there is a filter):
    // true when it accepts it.
    bool accepts(ATOM_VALUES values, const COST_VECTOR &cost) {
        rejectionAtoms.clear();
        FOUND_MODEL candidate(shownWith, values, cost, *this, costs);
        if (timed) timer.start();
        int accepted = onCandidate(candidate);
        if (timed) timer.stop();
        return accepted != 0;
    }
    // What a filter names while rejecting: every candidate with the same values of these atoms
    // would be rejected as well.
    const std::vector<GATOM_ID> &rejectedByValuesOf() const { return rejectionAtoms; }

    // The model callback's answer for a model; MODEL_STOP without a callback.
    int show(ATOM_VALUES values, const COST_VECTOR &cost) {
        if (!onModel) return MODEL_STOP;
        FOUND_MODEL model(shownWith, values, cost, *this, costs);
        if (timed) timer.start();
        int answer = onModel(model);
        if (timed) timer.stop();
        return answer;
    }
    // Whether the callback asked to exclude the answer sets like the one it was shown, which
    // atoms, and the value they must not all have (FOUND_MODEL::excludeAnswerSetsWhere); forgotten
    // before the next answer set.
    bool exclusionAsked() const { return exclusionWanted; }
    const std::vector<GATOM_ID> &excludedAtoms() const { return exclusionAtoms; }
    bool excludedValue() const { return exclusionValue; }
    void forgetExclusion() { exclusionWanted = false; }

    // An answer set whose cost is known to be optimal.
    void countComputed() { ++computed; }
    // The callback's answer for a model: true when it counts as an answer set shown, which it
    // does when the callback showed it and its cost is known to be optimal.
    bool countShown(int answer, bool optimumKnown) {
        if (!(answer & MODEL_SHOWN) || !optimumKnown) return false;
        ++printed;
        return true;
    }
    bool limitReached() const { return maxModels != 0 && maxModels == printed; }

    uint32_t computedAnswerSets() const { return computed; }
    uint32_t printedAnswerSets() const { return printed; }
    const TIMER &time() const { return timer; }
    // Whether the calls are timed (on by default); their time serves the statistics alone.
    void timeCalls(bool on) { timed = on; }

private:
    friend class FOUND_MODEL;

    MODEL_CALLBACK onModel;
    CANDIDATE_FILTER onCandidate;
    INTERPRETATION *shownWith;
    const uint32_t maxModels;  // the -n= limit on the answer sets shown, 0 for none
    const COST_OPTIMISATION &costs;
    // The atoms that the filter named for the candidate it rejected last.
    std::vector<GATOM_ID> rejectionAtoms;
    // What the callback asked to exclude after the answer set it was shown.
    std::vector<GATOM_ID> exclusionAtoms;
    bool exclusionValue = false;
    bool exclusionWanted = false;
    uint32_t computed = 0;
    uint32_t printed = 0;
    TIMER timer;
    bool timed = true;
};

inline uint32_t MODEL_COUNTS::computedAnswerSets() const { return callbacks ? callbacks->computedAnswerSets() : 0; }
inline uint32_t MODEL_COUNTS::printedAnswerSets() const { return callbacks ? callbacks->printedAnswerSets() : 0; }

inline void FOUND_MODEL::excludeAnswerSetsWhere(const std::vector<GATOM_ID> &atoms, bool value) {
    if (!requests) return;
    requests->exclusionAtoms.assign(atoms.begin(), atoms.end());
    requests->exclusionValue = value;
    requests->exclusionWanted = true;
}

inline void FOUND_MODEL::rejectByValuesOf(const std::vector<GATOM_ID> &atoms) {
    if (requests) requests->rejectionAtoms.assign(atoms.begin(), atoms.end());
}
