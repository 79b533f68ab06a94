// The model callbacks of a search, a part of the model generator: the callback that each accepted
// answer set is handed to, the filter that may reject a candidate, and the counts of the answer
// sets computed and shown, with the time the callbacks took.
//
// The model generator owns one MODEL_CALLBACKS, made from what its caller hands over: the two
// callbacks (either may be missing), the atoms grounding found true, which every call is handed
// along, and the -n= limit. The search asks the filter about each candidate that passed the checks
// (`accepts`) and shows each accepted model (`show`); both calls are timed, so that the
// generator's time excludes them. A filter that rejects a candidate may name the atoms whose
// values alone decided (`rejectByValuesOf`), which the search then learns as a nogood; the names
// are cleared before each question. An answer set counts as computed once its cost is known to be
// optimal, and as shown when the callback answered MODEL_SHOWN for it then (`countShown`): a model
// reported before its cost is known (under -wctrace) is no answer set yet. The search stops once
// the shown ones reach the limit (`limitReached`).
#ifndef QUARN_SOLVER_MODEL_CALLBACKS_H
#define QUARN_SOLVER_MODEL_CALLBACKS_H

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/gatom_table.h"
#include "solver/models/truth_assignment.h"
#include "support/timer.h"

class MODEL_GENERATOR;
struct INTERPRETATION;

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

// Called for each accepted answer set, answering as above. Without a model generator and a model
// (the driver's call when grounding decided everything) it reports `trueAtoms` alone. A callback
// carries what it reports into (the run's output, a front-end's state) with it.
using MODEL_CALLBACK = std::function<int(MODEL_GENERATOR *, INTERPRETATION *trueAtoms, TRUTH_ASSIGNMENT *model)>;
// Called for each candidate that passed the model check; 0 rejects it.
using CANDIDATE_FILTER = std::function<int(MODEL_GENERATOR *, INTERPRETATION *trueAtoms, TRUTH_ASSIGNMENT *candidate)>;

class MODEL_CALLBACKS {
public:
    MODEL_CALLBACKS(MODEL_CALLBACK modelCallback, CANDIDATE_FILTER candidateFilter, INTERPRETATION *trueAtoms,
                    uint32_t maxModels)
        : modelCallback(std::move(modelCallback)), candidateFilter(std::move(candidateFilter)), shownWith(trueAtoms),
          maxModels(maxModels) {}

    // What grounding found true, handed to every call (and printed with the consequences).
    INTERPRETATION *trueAtoms() const { return shownWith; }
    bool showsModels() const { return modelCallback != nullptr; }
    bool filtersCandidates() const { return candidateFilter != nullptr; }

    // The filter's verdict on a candidate (there is a filter): true when it accepts it.
    bool accepts(MODEL_GENERATOR *mg, TRUTH_ASSIGNMENT &candidate) {
        rejectionAtoms.clear();
        if (timed) timer.start();
        int accepted = candidateFilter(mg, shownWith, &candidate);
        if (timed) timer.stop();
        return accepted != 0;
    }
    // What a filter names while rejecting: every candidate with the same values of these atoms
    // would be rejected as well.
    void rejectByValuesOf(const std::vector<GATOM_ID> &atoms) { rejectionAtoms.assign(atoms.begin(), atoms.end()); }
    const std::vector<GATOM_ID> &rejectedByValuesOf() const { return rejectionAtoms; }

    // The model callback's answer for a model; MODEL_STOP without a callback.
    int show(MODEL_GENERATOR *mg, TRUTH_ASSIGNMENT *model) {
        if (!modelCallback) return MODEL_STOP;
        if (timed) timer.start();
        int answer = modelCallback(mg, shownWith, model);
        if (timed) timer.stop();
        return answer;
    }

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
    friend struct MODEL_GENERATOR_INSIGHT;

    MODEL_CALLBACK modelCallback;
    CANDIDATE_FILTER candidateFilter;
    INTERPRETATION *shownWith;
    const uint32_t maxModels;  // the -n= limit on the answer sets shown, 0 for none
    // The atoms that the filter named for the candidate it rejected last.
    std::vector<GATOM_ID> rejectionAtoms;
    uint32_t computed = 0;
    uint32_t printed = 0;
    TIMER timer;
    bool timed = true;
};

#endif
