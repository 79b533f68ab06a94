// The search core: the assignment, the nogoods, the propagators, and the analysis of a
// contradiction into a learned nogood. The model generator's search loop (choose a literal,
// propagate, analyse, jump back, restart) runs on it, as a SAT solver's search runs on its unit
// propagation and conflict analysis.
//
// Propagation walks the trail from its head. For each literal that became true it draws the
// consequences of its binary nogoods, then of the long nogoods that watch it, then calls the
// propagators that watch it; once nothing is left it calls each propagator's fixpoint step in the
// order they were registered, and goes back to the trail as soon as one of them assigns
// something. A contradiction leaves the violated nogood (every literal true) in `conflict`.
//
// Analysis resolves that nogood with the reasons of its literals of the current level, newest
// first, until one is left (the first unique implication point): the learned nogood holds it
// first, then the literals of lower levels, with those that the others imply left out; then the
// literals of each lower level give way to one literal of that level that implies them all with
// the others, where there is one (its own unique implication point), at the levels opened by
// making a gathering variable true (gatherLevelsOpenedBy). Literals of level 0 hold for the whole
// search and never enter a nogood.
//
// The core owns the assignment, the nogoods and the analysis; what the search chooses next and
// when it restarts belong to the parts that follow it (the chooser with the variables' activities
// and phases, the restart policy with its measurements), which the core tells what happens
// through their listener (solver/search/search_listener.h): a contradiction, the variables its
// analysis met, the nogood learned with its width, the literals a backjump frees, a restart. Its
// counters are one statistics record.
//
// Invariants: every literal on the trail below `head` has had its nogoods and watches visited;
// a literal with a reason other than a decision has reason literals that are all true and were
// assigned before it; propagators see a call of `undo` and listeners of `freed` (or
// `lookaheadTakenBack`) for every level the search takes back.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "solver/search/assignment.h"
#include "solver/search/level_marks.h"
#include "solver/search/literal.h"
#include "solver/search/nogood_store.h"
#include "solver/search/propagator.h"
#include "solver/search/search_listener.h"
#include "support/flat_lists.h"

// What the core counts: contradictions the search resolved, decisions, literals propagated.
struct CORE_STATISTICS {
    uint64_t conflicts = 0;
    uint64_t decisions = 0;
    uint64_t propagations = 0;
};

class SEARCH_CORE {
public:
    // --- Setting up a run ---
    // `variables` free variables, no nogoods, no propagators, no listeners; the nogoods are kept and
    // the learned ones thinned as `policy` says.
    void reset(uint32_t variables, const NOGOOD_POLICY &policy = SEARCH_TUNING::SEARCH_NOGOODS);
    MG_VARIABLE addVariable();
    uint32_t variableCount() const { return a.variableCount(); }
    // A nogood of the program, at level 0 (duplicate literals are dropped, a nogood with a literal
    // and its complement is ignored, literals false at level 0 satisfy it, true ones leave it). A
    // nogood that is violated already makes the run inconsistent; one of a single literal asserts
    // its complement. False once the run is inconsistent.
    bool addNogood(std::vector<MG_LITERAL> &literals);
    bool addNogood(std::initializer_list<MG_LITERAL> literals) {
        scratch.assign(literals);
        return addNogood(scratch);
    }
    // Registers a propagator; its number is the order of registration.
    uint32_t addPropagator(PROPAGATOR *p);
    // The propagator is called with `data` whenever the literal becomes true.
    void watch(MG_LITERAL l, uint32_t propagator, uint32_t data) { pendingWatches.push_back({l, propagator, data}); }
    // The watches registered so far take effect.
    void freezeWatches();
    // Variables and nogoods added at level 0 once the search is under way (addVariable, then
    // addNogood): the nogoods' lists take effect and the listeners hear of the variables from
    // `first` on. Their consequences are drawn by the next propagation.
    void settleAdded(MG_VARIABLE first);
    // The listener hears of the search's work from now on (listeners in the order registered).
    void addListener(SEARCH_LISTENER *l) { listeners.push_back(l); }
    bool inconsistent() const { return isInconsistent; }

    // --- The assignment, as the propagators and the search read it ---
    const ASSIGNMENT &assignment() const { return a; }
    bool isTrue(MG_LITERAL l) const { return a.isTrue(l); }
    bool isFalse(MG_LITERAL l) const { return a.isFalse(l); }
    bool isFree(MG_VARIABLE v) const { return a.isFree(v); }
    uint32_t decisionLevel() const { return a.decisionLevel(); }
    uint32_t levelOf(MG_VARIABLE v) const { return a.levelOf(v); }

    // --- What propagators ask ---
    // The literal becomes true with a reason that the propagator gives when asked (`data` comes
    // back in its `reason` call). True when it holds now; false when it was false: a contradiction.
    bool force(MG_LITERAL l, uint32_t propagator, uint32_t data);
    // A contradiction: the literals, all true, that no answer set makes true together.
    bool fail(const MG_LITERAL *begin, const MG_LITERAL *end) {
        conflict.assign(begin, end);
        conflictRef = NOGOOD_STORE::NO_NOGOOD;
        return false;
    }
    bool fail(const std::vector<MG_LITERAL> &literals) { return fail(literals.data(), literals.data() + literals.size()); }

    // --- Propagation and the levels of the search ---
    // Draws every consequence; false at a contradiction (in `conflict`).
    bool propagate();
    // A new level, opened by the literal (made true without a reason).
    void decide(MG_LITERAL l) {
        a.newLevel();
        a.assign(l, REASON());
        ++counts.decisions;
    }
    // The literal becomes true at the current level with the given reason (none: it stands like
    // a decision, as the opposite of a choice whose branch is done does).
    void assertLiteral(MG_LITERAL l, REASON why = REASON()) { a.assign(l, why); }
    // Takes back every level above `d`: the listeners hear of the literals freed, the propagators
    // undo.
    void backjumpTo(uint32_t d) { takeBack(d, false); }
    // The same for the levels of a look-ahead, tried and taken back: the listeners hear of them as
    // a look-ahead's (SEARCH_LISTENER::lookaheadTakenBack).
    void takeBackLookahead(uint32_t d) { takeBack(d, true); }
    // A restart: takes back every level above `d`, which the listeners hear of as a restart.
    void restart(uint32_t d) {
        backjumpTo(d);
        for (SEARCH_LISTENER *l : listeners) l->restarted();
    }

    // --- Analysis and learning ---
    // The search resolves the last contradiction: it is counted, the learned nogoods' activities
    // decay, and the listeners hear of it.
    void countConflict();
    // The last contradiction's literals (all true).
    const std::vector<MG_LITERAL> &conflictLiterals() const { return conflict; }
    // Calls `f` with each literal that made the true literal `l` hold (all assigned before it),
    // reading a nogood's literals where they lie rather than copying them. `f` must not ask for
    // another reason while a propagator's reason is being read. An `f` that returns a bool ends
    // the walk by returning false (a test of redundancy stops at the first literal that fails it).
    template <class F>
    void forEachReasonLiteral(MG_LITERAL l, F f);
    // Analyses `conflict` (at the current level, above 0) into `learned`: the literal of the
    // current level first, then literals of lower levels, the highest of them second. Returns the
    // level where the learned nogood asserts the complement of its first literal. The listeners
    // hear of the variables met.
    uint32_t analyze(std::vector<MG_LITERAL> &learned);
    // Stores a learned nogood (the form `analyze` gives) and returns the reason with which its
    // first literal's complement is asserted once the search is back at its level. The listeners
    // hear of it with its distance.
    REASON learn(std::vector<MG_LITERAL> &learned);
    // Stores a nogood that the search adds itself (an excluded answer set, a loop nogood): for
    // the life of the run when `permanent`, else as a learned one. The literals are ordered as
    // the watches need them: the two that came to hold last (or do not hold) first.
    REASON addLearnedNogood(std::vector<MG_LITERAL> &literals, bool permanent);
    // The same for a permanent nogood; when `subsumesPrevious`, its literals are among those of
    // the one this stored before, which then adds nothing and is dropped as soon as it is the
    // reason of no literal that holds (here, or when the next is stored).
    REASON addSubsumingNogood(std::vector<MG_LITERAL> &literals, bool subsumesPrevious);
    // A level opened by making the variable true is gathered: a nogood learned names that level's
    // literals by the one that implies them all, where there is one, which is most often the
    // choice. For the elements of a count that only lower bounds read, chosen true: the count's
    // contradiction names every element that is false, hundreds of them, and those of such a
    // level are the consequences of its choice alone. Only there: at every level, the nogoods of
    // choices cost dominating sets, with a #count per node or not, up to ten times the
    // contradictions. Until the core is reset.
    void gatherLevelsOpenedBy(MG_VARIABLE v) {
        gathering[v] = 1;
        anyGathering = true;
    }
    // The learned nogoods of one literal, asserted anew after a backjump above level 0.
    bool assertUnits();
    // Thins the learned nogoods on a schedule of contradictions and when they outgrow their limit.
    void reduceWhenDue();

    // --- Statistics ---
    const CORE_STATISTICS &statistics() const { return counts; }
    const NOGOOD_STORE &store() const { return nogoods; }

private:
    ASSIGNMENT a;
    CORE_STATISTICS counts;
    // The last contradiction: its literals, and the long nogood it violated (or NO_NOGOOD).
    std::vector<MG_LITERAL> conflict;
    uint32_t conflictRef = NOGOOD_STORE::NO_NOGOOD;
    std::vector<SEARCH_LISTENER *> listeners;
    // Propagation, with or without the implication lists of the nogood store (the policy's).
    template <bool SHORT_LISTS>
    bool propagateWith();
    // The long nogood addSubsumingNogood stored last, and those subsumed that are still reasons.
    uint32_t lastSubsuming = NOGOOD_STORE::NO_NOGOOD;
    std::vector<uint32_t> subsumed;
    // Whether the long nogood is the reason of a literal that holds.
    bool isReasonNow(uint32_t ref) const;
    NOGOOD_STORE nogoods;
    std::vector<PROPAGATOR *> propagators;
    struct PENDING_WATCH {
        MG_LITERAL literal;
        uint32_t propagator;
        uint32_t data;
    };
    std::vector<PENDING_WATCH> pendingWatches;
    // The propagator watches by literal.
    struct PROPAGATOR_WATCH {
        uint32_t propagator;
        uint32_t data;
    };
    FLAT_LISTS<PROPAGATOR_WATCH> watches;
    bool isInconsistent = false;
    void takeBack(uint32_t d, bool lookahead);

    std::vector<uint32_t> units;  // learned nogoods of one literal
    // The learned nogoods are thinned on a schedule of contradictions. The local tier, halved each
    // time, stays near the nogoods learned in one interval; what grows is the core, and the middle
    // tier while it is used (solver/search/nogood_store.h).
    NOGOOD_POLICY policy = SEARCH_TUNING::SEARCH_NOGOODS;
    uint64_t reduceAt = 0;
    uint64_t reductions = 0;

    // Scratch of analysis, kept between contradictions.
    std::vector<uint8_t> seen;
    std::vector<MG_VARIABLE> seenList;
    std::vector<MG_LITERAL> minimizeStack;
    std::vector<MG_LITERAL> scratch;
    LEVEL_MARKS levelMarks;

    std::vector<MG_LITERAL> propagatorReason;  // the reason a propagator gives, while it is read
    bool redundant(MG_LITERAL l, uint32_t levels);
    // The marks of the literals whose reasons a level's shrinking still has to read (`seen` is
    // otherwise 1: of the nogood or implied by it).
    static constexpr uint8_t PENDING = 2;
    std::vector<MG_LITERAL> lowerReasons;  // a reason's literals of lower levels, while shrinking
    void leaveOutImplied(std::vector<MG_LITERAL> &learned, uint32_t levels);
    bool shrink(std::vector<MG_LITERAL> &learned, uint32_t levels);
    std::vector<uint8_t> gathering;  // per variable: gatherLevelsOpenedBy
    bool anyGathering = false;       // whether some variable gathers: else no level is gathered
    bool opensGathering(uint32_t level) const;
    bool levelImplicationPoint(const std::vector<MG_LITERAL> &learned, size_t begin, size_t end, uint32_t levels,
                               MG_LITERAL &point);
    void noteLearned(const std::vector<MG_LITERAL> &learned, uint32_t distance);
    // The number of levels among the literals, counted up to `bound`.
    uint32_t distanceOf(const MG_LITERAL *literals, uint32_t count, uint32_t bound = UINT32_MAX);
    uint32_t distanceOf(const std::vector<MG_LITERAL> &literals) {
        return distanceOf(literals.data(), static_cast<uint32_t>(literals.size()));
    }
    void useNogood(uint32_t ref);
};

template <class F>
inline void SEARCH_CORE::forEachReasonLiteral(MG_LITERAL l, F f) {
    // Whether the walk goes on after `p`.
    auto visit = [&f](MG_LITERAL p) {
        if constexpr (std::is_same_v<decltype(f(p)), bool>)
            return f(p);
        else
            return f(p), true;
    };
    const REASON &r = a.reasonOf(variableOf(l));
    if (r.kind & REASON_TERNARY) {
        if (visit(r.kind & ~REASON_TERNARY)) visit(r.data);
        return;
    }
    switch (r.kind) {
    case REASON_DECISION: return;
    case REASON_BINARY: visit(r.data); return;
    case REASON_NOGOOD: {
        const MG_LITERAL *lits = nogoods.literalsOf(r.data);
        uint32_t n = nogoods.sizeOf(r.data);
        MG_LITERAL asserted = complementOf(l);
        for (uint32_t i = 0; i < n; ++i)
            if (lits[i] != asserted && !visit(lits[i])) return;
        return;
    }
    default:
        propagatorReason.clear();
        for (MG_LITERAL p : propagators[r.kind - REASON_PROPAGATOR]->reason(*this, l, r.data, propagatorReason))
            if (!visit(p)) return;
        return;
    }
}

