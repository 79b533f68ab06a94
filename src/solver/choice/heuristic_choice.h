// The chooser, a part of the model generator: the literal that each search level opens with.
//
// Under -OH (the default) the chooser takes the most active free variable (conflict analysis bumps
// the variables it meets) with the value it last had, its saved phase (in the restarts' stable
// phases its target phase first, below); a variable that never had one takes the default sign,
// false for an atom and true for a body; a body that could found an unfounded set a model check
// found is chosen true (below). The chooser owns the activities and every kind of phase. At the
// root of a run, where the activity order holds no information yet, it first looks ahead
// (solver/choice/root_lookahead.h): the best of the candidates that open rules offer is the first
// choice, and the ranked candidates then take the polarity their records prefer as their saved
// phase and gain activity in rank order, the best most, so that the next choices follow the
// ranking until contradictions outweigh it. With --ptcache=0, or without candidates, nothing is
// ranked and the activity decides from the start.
//
// The policy is the same for every program: no switch by size, shape, the number of aggregates or
// weak constraints. Its parts and why (bench/README.md, "The chooser's policy", has the
// measurements behind each):
// - Phases are saved on every backjump and kept: saving them only on long backjumps, or
//   forgetting them now and then, lost on most families. A look-ahead's literals, taken back,
//   save none.
// - In the stable phases of the restarts a variable takes its target phase before its saved one:
//   its value in the longest assignment that met no contradiction (the literals below the level
//   of a contradiction, recorded whenever they outnumber the last record), as SAT solvers with
//   target phases do. It cuts the contradictions of large satisfiable puzzles and colourings.
//   There are two records, and the restarts of a stable phase follow them in turn: the run's,
//   which only an answer set starts again, then the phase's own, which starts again when the
//   phase begins. The run's record alone held the longer stable phases at an assignment an
//   earlier phase found (balanced colourings of 600 nodes seed 2: 238,185 contradictions where
//   11,394 now); the phase's alone gained there too, and more on bin packing, but cost
//   dominating sets with a #count per node, whose answer sets lie next to a record set
//   thousands of contradictions before, 1.7 times the contradictions; followed in turn the two
//   gain on both (0.61 and 0.95 times the contradictions over 40 seeds). Not in the focused
//   phases, where it cost the head-cycle programs with many answer sets, and not while weighing
//   models, where the phases follow the best model instead (below).
// - A body that the loop nogood of a failed model check names false (the body of a rule that could
//   found the unfounded set the check found) is chosen true from then on, whatever its saved or
//   target phase: the next candidates keep a rule that founds that set, instead of going back to
//   the values of the one rejected (2QBF by saturation needs far fewer checks). Only those
//   bodies: every body chosen true cost tours and paths orders of magnitude.
// - An atom that only lower bounds read (an element of a #count, or of a #sum of positive values,
//   that the bounds left by the first propagation need more of, and that no upper bound, open
//   aggregate atom, other aggregate or weak constraint reads) is chosen true, whatever its saved
//   or target phase: made false it only brings the bound nearer, so that a contradiction comes
//   from hundreds of such choices and teaches a nogood as long, while made true it propagates
//   what the other constraints say against it and the contradictions come a few choices deep
//   (a clique planted in a random graph, `:- #count{X : in(X)} < K.`: 255,462 contradictions
//   where 1,454 at 400 nodes). Saved phases brought the false values back after every backjump.
//   The levels such a choice opens are gathered in the nogoods learned: the false elements of
//   the level give way to the choice (SEARCH_CORE::gatherLevelsOpenedBy), so that the nogood of a
//   contradiction names the few choices where it named some 300 elements.
// - Restarts alternate focused and stable phases (solver/search/restart_policy.h).
// - While a run weighs its models, the values of each model that improves the best are kept as
//   the best phases, and the restarts that follow begin two kinds of stretches in turn: one that
//   starts from the values of the best model and saves the values it takes back, so that it
//   improves the best model by changing a few of them, and one that keeps no phases, so that every
//   choice takes its default value (an atom false), from where the models that differ from the
//   best in many values are found. Either alone loses on some programs: the first on covering
//   problems whose cheap models share few values, the second on tours, where the cheaper tour is a
//   few edges away from the best. A restart that ends a long focused run keeps the stretch.
// - After an answer set that a callback excluded, the next one should change as many of the
//   excluded values as it can at once, not one per answer set: a cautious query whose every
//   instance holds in the first answer set would otherwise take one answer set per instance,
//   each a search of its own. The excluded atoms are mostly derived from atoms that the search
//   chooses, so the preferred values are the opposites of every value that the answer set chose
//   or derived above level 0: the answer set furthest from the last one. They become the saved
//   phases once the search has left the answer set (after the backjump, or the restart, whose
//   freed values they replace). Not while weighing models, where the phases follow the best model.
// - The look-ahead runs at the root only, within its budget: at every level it cost two to
//   three orders of magnitude where it kept choosing (closed knight's tours).
// - A count propagated as a whole learns far weaker nogoods where its bound is tight: one whose
//   reasons keep taking part in contradictions grows its counter's variables during the search
//   (solver/propagators/counter_growth.h), and they join the activity order with the
//   phase false, as atoms have (variablesAdded).
// Under -OH-, and for a caller that asks for it (SEARCH_CONFIG::ruleOrderChoice: many small programs
// searched once each), there is no look-ahead: the first open literal in rule order
// (solver/choice/rule_order_choice.h) comes first, and the activity order decides the rest.
//
// The search loop holds no choice policy: it asks for the next literal (`choose`) and tells the
// chooser what happened, in the terms of the search (a contradiction, a restart, an answer set
// found or excluded, a loop nogood learned); the search core tells it, as one of its listeners,
// of the contradictions, the variables analysis met and the literals freed.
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
