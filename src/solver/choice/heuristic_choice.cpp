#include "solver/choice/heuristic_choice.h"

#include <algorithm>

#include "solver/propagators/aggregate_propagation.h"
#include "solver/search/search_core.h"
#include "solver/translation/program_nogoods.h"

CHOOSER::CHOOSER(const SEARCH_CONFIG &settings, const std::vector<uint32_t> &levelNumbers, bool timed)
    : ruleOrder(!settings.optOH || settings.ruleOrderChoice),
      root(settings, levelNumbers),
      rules(settings.optNegPts),
      timed(timed) {}

void CHOOSER::startRun(SEARCH_CORE &core, const CHOICE_PROGRAM &program, bool search) {
    firstBody = program.program->firstBody();
    weighsModels = program.weighsModels;
    root.startRun(program, search && !ruleOrder);
    rules.startRun(program);
    target.assign(core.variableCount(), VALUE_FREE);
    targetAssigned = 0;
    longestTarget.assign(core.variableCount(), VALUE_FREE);
    longestAssigned = 0;
    followLongest = false;
    followTarget = false;
    founding.assign(core.variableCount(), 0);
    raised.assign(core.variableCount(), 0);
    raisedPending = program.aggregates != nullptr && !program.aggregateAtoms->empty();
    parts = program;
    activity.reset(core.variableCount());
    phase.assign(core.variableCount(), VALUE_FREE);
    best.clear();
    followBest = false;
    preferredPhases.clear();
    core.addListener(this);
}

void CHOOSER::variablesAdded(MG_VARIABLE first, MG_VARIABLE end) {
    target.resize(end, VALUE_FREE);
    longestTarget.resize(end, VALUE_FREE);
    founding.resize(end, 0);
    raised.resize(end, 0);
    phase.resize(end, VALUE_FALSE);
    if (!best.empty()) best.resize(end, VALUE_FREE);
    for (MG_VARIABLE v = first; v < end; ++v) activity.add(true);
    root.variablesAdded(end);
}

void CHOOSER::release() {
    root.release();
    rules.release();
    target = {};
    longestTarget = {};
    founding = {};
    raised = {};
    parts = CHOICE_PROGRAM();
    activity.reset(0);
    phase = {};
    best = {};
    preferredPhases = {};
}

CHOOSER::CHOICE CHOOSER::choose(SEARCH_CORE &core, MG_LITERAL &out) {
    // Every variable has a value: the activity order may still hold many that propagation
    // decided, which need not be taken out one by one.
    if (core.assignment().complete()) return CHOICE_NONE;
    if (timed) choiceTimer.start();
    if (raisedPending && core.decisionLevel() == 0) markRaised(core);
    CHOICE c = CHOICE_NONE;
    if (root.pending()) c = chooseAtRoot(core, out);
    if (c == CHOICE_NONE && ((ruleOrder && rules.choose(core, out)) || chooseByActivity(core, out)))
        c = CHOICE_FOUND;
    if (timed) choiceTimer.stop();
    if (c == CHOICE_FOUND) ++choicePoints;
    return c;
}

CHOOSER::CHOICE CHOOSER::chooseAtRoot(SEARCH_CORE &core, MG_LITERAL &out) {
    if (!root.lookAhead(core)) return CHOICE_CONTRADICTION;
    const std::vector<MG_LITERAL> &ranking = root.ranking();
    // Each bump weighs more than the one before: the best is bumped last.
    for (size_t i = ranking.size(); i-- > 0;) {
        phase[variableOf(ranking[i])] = valueGivenBy(ranking[i]);
        activity.bump(variableOf(ranking[i]));
        activity.decay();
    }
    if (ranking.empty()) return CHOICE_NONE;
    out = ranking[0];
    return CHOICE_FOUND;
}

bool CHOOSER::chooseByActivity(SEARCH_CORE &core, MG_LITERAL &out) {
    while (!activity.empty()) {
        MG_VARIABLE v = activity.removeTop();
        if (!core.isFree(v)) continue;
        const std::vector<uint8_t> &t = followLongest ? longestTarget : target;
        uint8_t p = followTarget && t[v] != VALUE_FREE ? t[v] : phase[v];
        bool negative = p == VALUE_FREE ? v < firstBody : p == VALUE_FALSE;
        // A body that could found an unfounded set is chosen true, and so is an atom that only
        // lower bounds read.
        if (negative && (v >= firstBody ? founding[v] : raised[v])) negative = false;
        out = literalOf(v, negative);
        return true;
    }
    return false;
}

// The atoms that some count's lower bound needs more of, and that no upper bound, other
// aggregate or weak constraint reads; the levels their choices open are gathered in the nogoods
// learned (SEARCH_CORE::gatherLevelsOpenedBy).
void CHOOSER::markRaised(SEARCH_CORE &core) {
    raisedPending = false;
    std::vector<uint8_t> direction(firstBody, 0);
    parts.aggregates->elementDirections(core.assignment(), direction);
    for (const GWEAKCONSTRAINT &w : *parts.weakConstraints)
        for (const GLITERAL &l : w.body.literals)
            if (static_cast<size_t>(l.atom) < direction.size()) direction[l.atom] |= AGGREGATE_PROPAGATION::ELEMENT_CAPPED;
    for (MG_VARIABLE v = 0; v < firstBody; ++v) {
        raised[v] = direction[v] == AGGREGATE_PROPAGATION::ELEMENT_RAISED;
        if (raised[v]) core.gatherLevelsOpenedBy(v);
    }
}

// While weighing models the phases follow the best model: no target phases are recorded.
void CHOOSER::contradictionAt(const SEARCH_CORE &core, uint32_t level, bool stable) {
    if (weighsModels) return;
    if (stable && !followTarget) {
        targetAssigned = 0;
        followLongest = true;
    }
    followTarget = stable;
    if (level == 0) return;
    const ASSIGNMENT &a = core.assignment();
    const uint32_t clean = a.levelBegin(level);
    if (clean > longestAssigned) {
        a.copyValues(longestTarget, clean);
        longestAssigned = clean;
    }
    if (clean <= targetAssigned) return;
    a.copyValues(target, clean);
    targetAssigned = clean;
}

// After the first best model, each restart that does not end a long focused run begins the next
// stretch: the best model's values, or none.
void CHOOSER::searchRestarted(bool endedLongRun) {
    if (followTarget) followLongest = !followLongest;
    if (endedLongRun || !weighsModels || best.empty()) return;
    followBest = !followBest;
    if (followBest)
        phase = best;
    else
        std::fill(phase.begin(), phase.end(), VALUE_FREE);
}

// After an answer set both records of the target phases start afresh.
void CHOOSER::forgetTargets() {
    std::fill(target.begin(), target.end(), VALUE_FREE);
    targetAssigned = 0;
    std::fill(longestTarget.begin(), longestTarget.end(), VALUE_FREE);
    longestAssigned = 0;
}

// The values of the model the optimisation goes on from are the best phases.
void CHOOSER::keepBest(const ASSIGNMENT &a) {
    best.assign(phase.size(), VALUE_FREE);
    a.copyValues(best, a.trailSize());
}

void CHOOSER::answerSetExcluded(const ASSIGNMENT &a) {
    preferredPhases.clear();
    if (weighsModels || a.decisionLevel() == 0) return;
    for (uint32_t i = a.levelBegin(1); i < a.trailSize(); ++i) preferredPhases.push_back(complementOf(a.trailAt(i)));
}

void CHOOSER::excludedAnswerSetLeft() {
    for (MG_LITERAL l : preferredPhases) phase[variableOf(l)] = valueGivenBy(l);
    preferredPhases.clear();
}

void CHOOSER::loopLearned(std::span<const MG_LITERAL> nogood) {
    for (MG_LITERAL l : nogood)
        if (isNegative(l) && variableOf(l) >= firstBody && variableOf(l) < founding.size()) founding[variableOf(l)] = 1;
}
