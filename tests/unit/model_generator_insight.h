// The unit tests' view of a model generator's private state: the level, the counters and trails
// that propagation changes, the per-atom data and the statistics, read and set between the steps
// of a run, and of its parts. `MGI::level(mg)` is a reference to the generator's member.
#ifndef QUARN_TESTS_MODEL_GENERATOR_INSIGHT_H
#define QUARN_TESTS_MODEL_GENERATOR_INSIGHT_H

#include "solver/heuristic_choice.h"
#include "solver/model_generator.h"

struct MODEL_GENERATOR_INSIGHT {
    static uint32_t &level(MODEL_GENERATOR &m) { return m.level; }
    static MG_STATUS &status(MODEL_GENERATOR &m) { return m.status; }
    static RULE_PROPAGATOR &propagator(MODEL_GENERATOR &m) { return m.propagator; }
    static std::vector<uint32_t> &supportCount(MODEL_GENERATOR &m) { return m.propagator.supportCount; }
    static std::vector<uint8_t> &chosenFlags(MODEL_GENERATOR &m) { return m.checks.chosenFlags; }
    static std::vector<GATOM_ID> &chosenAtoms(MODEL_GENERATOR &m) { return m.checks.chosenAtoms; }
    static UNDO_TRAIL &counterTrail(MODEL_GENERATOR &m) { return m.counterTrail; }
    static UNDO_TRAIL &supportTrail(MODEL_GENERATOR &m) { return m.supportTrail; }
    static LITERAL_QUEUE &propagationQueue(MODEL_GENERATOR &m) { return m.propagationQueue; }
    static CHOOSER &chooser(MODEL_GENERATOR &m) { return *m.chooser; }
    static const LITERAL_QUEUE &forcedLiterals(MODEL_GENERATOR &m) { return m.chooser->pendingForcedLiterals(); }
    static HEURISTIC_VALUE &lookaheadRecord(MODEL_GENERATOR &m) { return m.propagator.lookaheadRecord; }
    static SEARCH_CONFIG &chooserSettings(MODEL_GENERATOR &m) { return m.chooser->settings; }
    static const COST_VECTOR &baseCost(MODEL_GENERATOR &m) { return m.costs.baseCost(); }
    static std::vector<std::vector<AGGREGATE_OCCURRENCE>> &aggregateOccurrences(MODEL_GENERATOR &m) {
        return m.aggregates.aggregateOccurrences;
    }
    static std::vector<std::vector<GATOM_ID>> &aggregateAtomsOfFunction(MODEL_GENERATOR &m) {
        return m.aggregates.aggregateAtomsOfFunction;
    }
    static uint32_t &answerSetsComputed(MODEL_GENERATOR &m) { return m.callbacks.computed; }
    static uint32_t &answerSetsPrinted(MODEL_GENERATOR &m) { return m.callbacks.printed; }
    static uint32_t &choicePoints(MODEL_GENERATOR &m) { return m.chooser->choicePoints; }
    static uint32_t &lookaheadsPerformed(MODEL_GENERATOR &m) { return m.chooser->lookaheadsPerformed; }
    static uint64_t &activityChoices(MODEL_GENERATOR &m) { return m.chooser->activityChoices; }
    static uint32_t &inconsistentLookaheads(MODEL_GENERATOR &m) { return m.chooser->inconsistentLookaheads; }
    static TIMER &firstModelTimer(MODEL_GENERATOR &m) { return m.firstModelTimer; }
    static void openLevel(MODEL_GENERATOR &m, TRUTH_ASSIGNMENT &a, MG_LITERAL choice) { m.openLevel(a, choice); }
    // Why the atom has its value, and the literals of the last contradiction.
    static bool explain(MODEL_GENERATOR &m, const TRUTH_ASSIGNMENT &a, GATOM_ID atom, std::vector<MG_LITERAL> &out) {
        return m.explain(a, atom, out);
    }
    static bool conflictLiterals(MODEL_GENERATOR &m, const TRUTH_ASSIGNMENT &a, std::vector<MG_LITERAL> &out) {
        return m.conflictLiterals(a, out);
    }
    // The unfounded-set check: whether it is active, an atom's source rule (UINT32_MAX for none)
    // and the per-atom arrays it allocated.
    static bool unfoundedChecksActive(MODEL_GENERATOR &m) { return m.unfounded.active(); }
    static uint32_t sourceOf(MODEL_GENERATOR &m, GATOM_ID atom) { return m.unfounded.sourceOf(atom); }
    static size_t sourceSlots(MODEL_GENERATOR &m) { return m.unfounded.sourceRule.size(); }
    // The analysis of a contradiction, and the nogood it leaves (the literal of the contradiction's
    // level first).
    static bool analyze(MODEL_GENERATOR &m, const TRUTH_ASSIGNMENT &a, const std::vector<MG_LITERAL> &conflict) {
        return m.analyze(a, conflict, false);
    }
    static const std::vector<MG_LITERAL> &learned(MODEL_GENERATOR &m) { return m.learned; }
    static std::vector<uint8_t> &savedPhase(MODEL_GENERATOR &m) { return m.savedPhase; }
    static NOGOOD_STORE &nogoods(MODEL_GENERATOR &m) { return m.nogoods; }
    static const std::vector<GATOM_ID> &copyOf(MODEL_GENERATOR &m) { return m.copies.copyOf; }
    static bool copiesActive(MODEL_GENERATOR &m) { return m.copies.active(); }
};
using MGI = MODEL_GENERATOR_INSIGHT;

#endif
