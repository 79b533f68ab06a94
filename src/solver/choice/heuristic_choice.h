// The chooser, a part of the model generator: the literal that each search level opens with. The
// search loop holds no choice policy: it asks for the next literal (`choose`) and tells the
// chooser what happened in the terms of the search (a contradiction, a restart, an answer set
// found or excluded, a loop nogood learned); as one of the search core's listeners the chooser also
// hears of the contradictions, the variables that analysis met and the literals freed.
//
// Under -OH (the default) it takes the most active free variable (conflict analysis bumps the
// variables it meets) with a sign decided in this order: true for a body that a failed model
// check's loop nogood named false and for an atom that only lower bounds of counts and sums read;
// in the stable phases of the restarts (solver/search/restart_policy.h), when no models are
// weighed, the target phase (the variable's value in the longest assignment without a
// contradiction, from the run's record and the phase's own in turn); the saved phase (the value it
// last had, saved on every backjump; after an excluded answer set the opposites of its values;
// while models are weighed, instead, the best model's values or none, in alternate stretches);
// else false for an atom and true for a body. At the root of a run it first looks ahead
// (solver/choice/root_lookahead.h), within a budget and nowhere else: the best candidate that an
// open rule offers is the first choice, and the ranked candidates take their preferred polarity as
// saved phase and gain activity in rank order. Under -OH-, and for a caller that asks for it
// (SEARCH_CONFIG::ruleOrderChoice), there is no look-ahead: the first open literal in rule order
// (solver/choice/rule_order_choice.h) comes first, and the activity order decides the rest.
//
// Invariants: the chooser owns the activities and every kind of phase; a look-ahead's literals,
// taken back, save no phase; the policy is the same for every program (no switch by size or
// shape); variables that a propagator adds during the search (variablesAdded) join the activity
// order with the phase false. The measurements behind each part are kept with the benchmarks
// (bench/LOG.md, "The chooser's policy").
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/choice/choice_program.h"
#include "solver/choice/root_lookahead.h"
#include "solver/choice/rule_order_choice.h"
#include "solver/choice/search_config.h"
#include "solver/search/activity_heap.h"
#include "solver/search/assignment.h"
#include "solver/search/literal.h"
#include "solver/search/search_listener.h"
#include "support/timer.h"

class SEARCH_CORE;

// What the chooser counts, for the statistics: the choices it made (each opens a level), the root
// look-aheads, those whose propagation failed, and the time spent choosing (the look-aheads
// included; kept only when choices are timed). A failed look-ahead always hands its contradiction
// to the search, so one count serves as the inconsistent and as the pruning look-aheads.
struct CHOICE_STATISTICS {
    uint32_t choicePoints = 0;
    uint32_t lookaheadsPerformed = 0;
    uint32_t failedLookaheads = 0;
    TIMER choiceTime;
};

class CHOOSER : public SEARCH_LISTENER {
public:
    // `timed`: whether choices are timed (for the statistics).
    CHOOSER(const SEARCH_CONFIG &settings, const std::vector<uint32_t> &levelNumbers, bool timed);

    // A run over the program's nogoods in the core; `search` is false for a run that draws only
    // the deterministic consequences.
    void startRun(SEARCH_CORE &core, const CHOICE_PROGRAM &program, bool search);
    void release();

    // --- What the search loop asks and tells ---
    enum CHOICE { CHOICE_FOUND, CHOICE_NONE, CHOICE_CONTRADICTION };
    // The literal of the next level; CHOICE_NONE when every variable has a value,
    // CHOICE_CONTRADICTION when a look-ahead failed (its contradiction left in the core, one level
    // above the one the search is at).
    CHOICE choose(SEARCH_CORE &core, MG_LITERAL &out);
    // A contradiction at `level` (the assignment below it had none), met in a stable phase of the
    // restarts or not.
    void contradictionAt(const SEARCH_CORE &core, uint32_t level, bool stable);
    // The search restarted from its floor; `endedLongRun`: the restart ended a long focused run.
    void searchRestarted(bool endedLongRun);
    // An answer set was accepted, with the values of the assignment; `improving`: an optimisation
    // under way goes on from it to improve on it.
    void answerSetFound(const ASSIGNMENT &a, bool improving);
    // The model callback excluded the answer set of the assignment: the next one should lie far
    // from it.
    void answerSetExcluded(const ASSIGNMENT &a);
    // The search left the excluded answer set, by the backjump of the analysed exclusion or by the
    // restart after it: its preferred values become the saved phases.
    void excludedAnswerSetLeft();
    // A failed model check's loop nogood: the body variables it names false (the bodies that
    // could found the unfounded set) are from now on chosen true.
    void loopLearned(std::span<const MG_LITERAL> nogood);

    // The counts and the time of the choices so far, over every run of the chooser.
    CHOICE_STATISTICS statistics() const {
        return {.choicePoints = choicePoints,
                .lookaheadsPerformed = root.statistics().performed,
                .failedLookaheads = root.statistics().failed,
                .choiceTime = choiceTimer};
    }

    // --- What the core tells ---
    void conflict() override { activity.decay(); }
    void analysed(std::span<const MG_VARIABLE> met) override {
        for (MG_VARIABLE v : met) activity.bump(v);
    }
    // The freed variables return to the activity order, newest first, with their values saved as
    // phases, except in the stretches of an optimising search that keep none.
    void freed(std::span<const MG_LITERAL> literals) override {
        bool save = followBest || best.empty();
        for (size_t i = literals.size(); i-- > 0;) {
            MG_VARIABLE v = variableOf(literals[i]);
            if (save) phase[v] = valueGivenBy(literals[i]);
            activity.insert(v);
        }
    }
    // A look-ahead's literals return to the activity order and save no phases.
    void lookaheadTakenBack(std::span<const MG_LITERAL> literals) override {
        for (size_t i = literals.size(); i-- > 0;) activity.insert(variableOf(literals[i]));
    }
    // Variables added during the search enter the activity order, with the value false as their
    // phase, as atoms have.
    void variablesAdded(MG_VARIABLE first, MG_VARIABLE end) override;

private:
    friend struct CHOOSER_INSIGHT;

    const bool ruleOrder;  // -OH- or SEARCH_CONFIG::ruleOrderChoice: no look-ahead, rule order first
    MG_VARIABLE firstBody = 0;
    bool weighsModels = false;  // CHOICE_PROGRAM::weighsModels

    // The activity order of the free variables, and per variable the value it had when the search
    // last took it back (its saved phase), or VALUE_FREE.
    ACTIVITY_ORDER<true> activity;
    std::vector<uint8_t> phase;
    // The target phases, followed in stable phases (followTarget): per variable its value in the
    // longest assignment free of contradictions (targetAssigned literals) since the stable phase
    // began, or before it the focused phase (a variable that that one left free keeps an older
    // value), VALUE_FREE where none had one; and the same over the whole run since it or its last
    // answer set began (longestTarget, longestAssigned literals). The restarts of a stable phase
    // follow the one and the other in turn, the run's record first (followLongest).
    std::vector<uint8_t> target;
    uint32_t targetAssigned = 0;
    std::vector<uint8_t> longestTarget;
    uint32_t longestAssigned = 0;
    bool followTarget = false;
    bool followLongest = false;
    // Per variable: a body that a failed model check's loop nogood named false (loopLearned).
    std::vector<uint8_t> founding;
    // Per variable: an atom that only lower bounds read (chosen true), made at the first choice of
    // a run (`raisedPending`) from the bounds its propagation left (markRaised).
    std::vector<uint8_t> raised;
    bool raisedPending = false;
    CHOICE_PROGRAM parts;
    // The values of the best model of an optimising search (empty before the first), and whether
    // the stretch since the last restart follows them (searchRestarted).
    std::vector<uint8_t> best;
    bool followBest = false;
    // The literals preferred once the search has left an excluded answer set.
    std::vector<MG_LITERAL> preferredPhases;

    ROOT_LOOKAHEAD root;
    RULE_ORDER_CHOICE rules;

    uint32_t choicePoints = 0;
    TIMER choiceTimer;
    // Whether choices are timed: their time serves the statistics alone.
    const bool timed;

    // The look-ahead's first choice, its ranking taken as phases and activities.
    CHOICE chooseAtRoot(SEARCH_CORE &core, MG_LITERAL &out);
    bool chooseByActivity(SEARCH_CORE &core, MG_LITERAL &out);
    void markRaised(SEARCH_CORE &core);
    void forgetTargets();
    void keepBest(const ASSIGNMENT &a);
};

// Once per answer set of an enumeration: inline, its usual work a test or two.
inline void CHOOSER::answerSetFound(const ASSIGNMENT &a, bool improving) {
    preferredPhases.clear();
    if (longestAssigned != 0) forgetTargets();
    if (weighsModels && improving) keepBest(a);
}
