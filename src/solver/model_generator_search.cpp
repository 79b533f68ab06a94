// The search loop: choices, contradictions, restarts and answer-set candidates.
//
// The search chooses a literal, opens a level for it and propagates, until every variable has a
// value (a leaf: an answer-set candidate) or a contradiction. A contradiction is analysed into a
// nogood that sends the search back to the highest level where the nogood still asserts a literal.
// A candidate that the model check finds unstable gives a loop nogood, and one that the filter
// rejects by values it names a nogood of those values; both are contradictions like any other. A
// leaf, once its candidate is accepted or rejected, takes back its last choice and asserts the
// choice's opposite one level up; that level becomes the floor, below which no later backjump
// goes, so that an enumeration lists every answer set once. While optimising, an accepted model
// instead makes its cost the bound that every later model must beat, and the contradiction this
// bound is for the current assignment is analysed like any other. A model callback may likewise
// narrow the rest of the search by a nogood that its answer set violates (brave and cautious
// reasoning ask for the next answer set to add an answer): the search leaves the answer set
// through that contradiction rather than through its last choice, and then goes on from the
// backjump or restarts from the floor, whichever has cost fewer choices per query instance
// settled (solver/search/exclusion_policy.h).
#include <algorithm>

#include "solver/choice/heuristic_choice.h"
#include "solver/model_generator.h"

void MODEL_GENERATOR::search() {
    floorLevel = assumptionLevel;
    restarts.start(costs.weighsGroundModels());
    enterLevel();
    for (;;) {
        if (config.interruption && *config.interruption) {
            status = MG_OUTCOME::STOPPED;
            return;
        }
        core.reduceWhenDue();
        MG_OUTCOME outcome = MG_OUTCOME::CONFLICT;
        MG_LITERAL choice = 0;
        switch (chooser->choose(core, choice)) {
        case CHOOSER::CHOICE_FOUND:
            core.decide(choice);
            if (!core.propagate()) {
                ++stats.inconsistentChoices;
                break;
            }
            ++stats.internalChoicePoints;
            enterLevel();
            outcome = forwardCheck();
            break;
        case CHOOSER::CHOICE_CONTRADICTION: break;
        case CHOOSER::CHOICE_NONE: outcome = leaf(); break;
        }
        if (outcome == MG_OUTCOME::GO_ON) continue;
        if (outcome == MG_OUTCOME::STOPPED || outcome == MG_OUTCOME::EXHAUSTED) return;
        bool goOn = outcome == MG_OUTCOME::CONFLICT ? resolveConflict() : flipChoice();
        if (!goOn || !propagateAsserted()) return;
        checks.resolvedAt(core.decisionLevel() + 1);
        // An answer set that a callback excluded was left by the backjump of the analysed
        // exclusion; the search either goes on from there or restarts from the floor, as the
        // exclusion policy says, and tells the chooser once it has left it.
        bool restartExcluded = excludedModelLeft && !exclusions.goesOn();
        if (excludedModelLeft && !restartExcluded) chooser->excludedAnswerSetLeft();
        excludedModelLeft = false;
        if ((restartExcluded || restarts.due()) && core.decisionLevel() > floorLevel) {
            bool longRun = !restartExcluded && restarts.endsLongRun();
            core.restart(floorLevel);
            chooser->searchRestarted(longRun);
            if (restartExcluded) chooser->excludedAnswerSetLeft();
            if (core.decisionLevel() == 0 && !growCounters()) return;
            if (!propagateAsserted()) return;
        }
    }
}

// At level 0 after a restart: the counts whose reasons keep taking part in contradictions grow
// their counters (COUNTER_GROWTH). False when the run became inconsistent.
bool MODEL_GENERATOR::growCounters() {
    const uint64_t conflicts = core.statistics().conflicts;
    if (conflicts == 0) return true;
    MG_VARIABLE first = core.variableCount();
    bool consistent = aggregates.growCounters(core, conflicts);
    if (core.variableCount() != first) core.settleAdded(first);
    return consistent;
}

// What a contradiction or a flipped choice asserted is propagated; a contradiction there is
// resolved in turn, and counts as an inconsistent choice as a failed choice does: the asserted
// literal opened a branch of its own. False when the search is over.
bool MODEL_GENERATOR::propagateAsserted() {
    while (!(core.assertUnits() && core.propagate())) {
        ++stats.inconsistentChoices;
        if (!resolveConflict()) return false;
    }
    return true;
}

// A new level was entered (also the root): its statistics. Levels count from 1 at the root.
void MODEL_GENERATOR::enterLevel() {
    uint32_t level = core.decisionLevel() + 1;
    if (level > stats.deepestLevel) {
        stats.deepestLevel = level;
        if (config.statistics >= 2) stats.levelVisits.push_back(1);
    } else if (config.statistics >= 2 && level - 1 < stats.levelVisits.size()) {
        ++stats.levelVisits[level - 1];
    }
}

// The forward partial check at a depth between the last passed check and the last leaf.
MG_OUTCOME MODEL_GENERATOR::forwardCheck() {
    if (!checks.forwardCheckDue(core.decisionLevel() + 1, core, program)) return MG_OUTCOME::GO_ON;
    if (checks.checkForward(atomValues())) return MG_OUTCOME::GO_ON;
    return rejectUnstable();
}

// A leaf: every variable has a value, and the atoms true are a candidate.
MG_OUTCOME MODEL_GENERATOR::leaf() {
    ++stats.answerSetCandidates;
    checks.leafAt(core.decisionLevel() + 1);
    return candidateFound();
}

// A candidate: its aggregates must hold, the model check (where needed) and the candidate filter
// must accept it; then it is a model.
MG_OUTCOME MODEL_GENERATOR::candidateFound() {
    if (!aggregates.index().atoms().empty() && !aggregates.aggregatesHold(core)) return MG_OUTCOME::REJECTED;
    // An aggregate that depends on its own rule's head may have been made true by elements that
    // are true only through it: such candidates are checked even without a choice.
    if (checks.candidateNeedsCheck(aggregates.index().recursive(), core, program) &&
        !checks.checkCandidate(atomValues()))
        return rejectUnstable();
    if (callbacks.filtersCandidates() && !callbacks.accepts(atomValues(), modelCost())) return rejectByFilter();
    callbacks.forgetExclusion();
    modelFound();
    // While optimising, the search goes on from the model to improve on it (unless it stopped).
    chooser->answerSetFound(core.assignment(), costs.optimising() && status != MG_OUTCOME::STOPPED);
    if (status == MG_OUTCOME::STOPPED) return MG_OUTCOME::STOPPED;
    MG_OUTCOME next = MG_OUTCOME::ACCEPTED;
    // While optimising, the model's cost is the bound now: the assignment reaches it.
    if (costs.optimising() && !costBound.checkBest(core)) next = MG_OUTCOME::CONFLICT;
    return callbacks.exclusionAsked() ? learnExclusion(next) : next;
}

// The callback is shown the model as the assignment holds it: no copy of an answer set is made
// unless models are weighed (the best model).
void MODEL_GENERATOR::modelFound() {
    const ATOM_VALUES values = atomValues();
    const COST_VECTOR &cost = modelCost();
    if (costs.modelFound(values, cost)) callbacks.countComputed();
    if (!callbacks.showsModels() || !costs.reportsModel()) return;
    int answer = callbacks.show(values, cost);
    countShownAnswerSet(answer);
    if (!(answer & MODEL_GO_ON)) status = MG_OUTCOME::STOPPED;
}

// A nogood that the search adds itself and that the assignment violates: stored (for the run
// when `permanent`), and its contradiction left in the core for analysis. The literals are ordered
// newest first, so that the watched ones are the first a backjump takes back.
MG_OUTCOME MODEL_GENERATOR::conflictWith(std::vector<MG_LITERAL> &literals, bool permanent) {
    const ASSIGNMENT &a = core.assignment();
    std::sort(literals.begin(), literals.end(), [&](MG_LITERAL x, MG_LITERAL y) {
        return a.positionOf(variableOf(x)) > a.positionOf(variableOf(y));
    });
    core.addLearnedNogood(literals, permanent);
    core.fail(literals);
    return MG_OUTCOME::CONFLICT;
}

// The nogood that the model callback asked for, learned after the answer set it was given, which
// violates it as a rule. Literals that hold from level 0 hold for the rest of the run and are left
// out; one that cannot hold there means that the nogood never applies. When nothing is left, no
// answer set that the callback wants remains: the search is over. The literals that do not hold
// come first and the others newest first, so that the two watched literals are the last to come
// to hold and the first that a backjump takes back. A nogood whose literals are among those of the
// last one subsumes it, and the last one is dropped: brave and cautious reasoning narrow the query
// instances left from answer set to answer set, so that only the newest exclusion propagates.
MG_OUTCOME MODEL_GENERATOR::learnExclusion(MG_OUTCOME otherwise) {
    callbacks.forgetExclusion();
    exclusion.clear();
    for (GATOM_ID atom : callbacks.excludedAtoms())
        if (atom >= 0 && static_cast<uint32_t>(atom) < groundAtomCount)
            exclusion.push_back(literalOf(static_cast<MG_VARIABLE>(atom), !callbacks.excludedValue()));
    const ASSIGNMENT &a = core.assignment();
    // The callbacks name the atoms in the order of the atom table, mostly: then nothing moves.
    if (!std::is_sorted(exclusion.begin(), exclusion.end())) std::sort(exclusion.begin(), exclusion.end());
    exclusion.erase(std::unique(exclusion.begin(), exclusion.end()), exclusion.end());
    size_t kept = 0;
    bool violated = true;
    for (MG_LITERAL l : exclusion) {
        MG_VARIABLE v = variableOf(l);
        bool decided = !a.isFree(v);
        if (decided && a.levelOf(v) == 0) {
            if (!a.isTrue(l)) return otherwise;
            continue;
        }
        if (!a.isTrue(l)) violated = false;
        exclusion[kept++] = l;
    }
    exclusion.resize(kept);
    if (kept == 0) return MG_OUTCOME::EXHAUSTED;
    exclusions.excluded(kept, chooser->statistics().choicePoints);
    bool subsumes = !lastExclusion.empty() &&
                    std::includes(lastExclusion.begin(), lastExclusion.end(), exclusion.begin(), exclusion.end());
    lastExclusion = exclusion;
    // Each literal's place in that order is read once, not at every comparison: the nogood may
    // name most atoms of the program.
    exclusionOrder.clear();
    for (MG_LITERAL l : exclusion)
        exclusionOrder.push_back({a.isTrue(l) ? a.positionOf(variableOf(l)) : UINT32_MAX, l});
    std::sort(exclusionOrder.begin(), exclusionOrder.end(),
              [](const auto &x, const auto &y) { return x.first > y.first; });
    for (size_t i = 0; i < exclusionOrder.size(); ++i) exclusion[i] = exclusionOrder[i].second;
    chooser->answerSetExcluded(core.assignment());
    core.addSubsumingNogood(exclusion, subsumes);
    if (!violated || otherwise == MG_OUTCOME::CONFLICT) return otherwise;
    core.fail(exclusion);
    excludedModelLeft = true;
    return MG_OUTCOME::CONFLICT;
}

// A check found the (partial) interpretation not stable. The unfounded set it left is learned as
// a loop nogood, which the current assignment violates, and the chooser makes the bodies it names
// false true from then on; without one the last choice is undone.
MG_OUTCOME MODEL_GENERATOR::rejectUnstable() {
    if (!checks.hasWitness() || !loopOfWitness(learned)) return MG_OUTCOME::REJECTED;
    chooser->loopLearned(learned);
    return conflictWith(learned, false);
}

// The filter rejected the candidate. When it named the atoms that decided, no candidate with
// their values is accepted: that nogood is learned and analysed like a contradiction, so that the
// search leaves every such candidate behind at once; when all of those values hold from level 0,
// every candidate left has them, and the search is over. Otherwise the last choice is undone.
MG_OUTCOME MODEL_GENERATOR::rejectByFilter() {
    if (callbacks.rejectedByValuesOf().empty() || !rejectionNogood(learned)) return MG_OUTCOME::REJECTED;
    if (learned.empty()) return MG_OUTCOME::EXHAUSTED;
    return conflictWith(learned, false);
}

// The loop nogood of the unfounded set that a failed model check left in the witness: an atom of
// the set and, for each rule that could support the set from outside, a literal that blocks it.
// Where the rule has one head atom in the set, that is its support of the atom being false (its
// body false or another head atom true, all of them outside the set); otherwise its body being
// false, or a head atom outside the set being true. Of these the one assigned at the lowest
// level is taken. Body and support literals, rather than the body literal that made them false,
// keep the nogood about the rule: it then excludes every candidate whose rules are blocked the
// same way, not only those that block them with the same literals (a saturation encoding has
// one rule per clause of its matrix, and a candidate of its guessed part is rejected only once
// for each counter-example, not once per way of falsifying it). It holds in every answer set.
// False when the witness is no unfounded set this reading can tell.
bool MODEL_GENERATOR::loopOfWitness(std::vector<MG_LITERAL> &out) {
    const std::vector<uint8_t> &witness = checks.witnessAtoms();
    const uint8_t *w = witness.data();
    const ASSIGNMENT &a = core.assignment();
    out.clear();
    MG_VARIABLE last = UINT32_MAX;
    for (uint32_t i = 0; i < witness.size(); ++i) {
        if (!w[i]) continue;
        if (!a.isTrue(positiveLiteral(i)) || aggregates.index().isAggregateAtom(static_cast<GATOM_ID>(i))) return false;
        if (last == UINT32_MAX || a.positionOf(i) > a.positionOf(last)) last = i;
        for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(i)) {
            const GRULE &r = rules[s.rule];
            bool inside = false, blocked = false;
            MG_LITERAL b = 0;
            uint32_t best = UINT32_MAX;
            auto consider = [&](MG_LITERAL l) {
                if (!a.isTrue(l)) return;
                uint32_t lv = a.levelOf(variableOf(l));
                if (!blocked || lv < best) {
                    blocked = true;
                    best = lv;
                    b = l;
                }
            };
            if (r.hasBody)
                for (const GLITERAL &l : r.body.positive()) {
                    if (w[l.atom]) inside = true;
                    if (aggregates.index().isAggregateAtom(l.atom)) return false;
                }
            if (inside) continue;
            uint32_t headsInside = 0;
            for (GATOM_ID h : r.head) headsInside += w[h] != 0;
            if (headsInside == 1) consider(complementOf(s.literal));
            consider(complementOf(program.bodyOfRule(s.rule)));
            for (GATOM_ID h : r.head)
                if (!w[h]) consider(positiveLiteral(static_cast<MG_VARIABLE>(h)));
            if (!blocked) return false;
            if (best != 0) out.push_back(b);
        }
    }
    if (last == UINT32_MAX) return false;
    out.push_back(positiveLiteral(last));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

// The values that the candidate filter named for a rejected candidate, as a nogood; values of
// level 0 hold for the whole search and are left out, so that the nogood is empty when all of
// them do. False when an atom is undecided or beyond the ground atoms.
bool MODEL_GENERATOR::rejectionNogood(std::vector<MG_LITERAL> &out) {
    const ASSIGNMENT &a = core.assignment();
    out.clear();
    for (GATOM_ID named : callbacks.rejectedByValuesOf()) {
        if (named < 0 || static_cast<uint32_t>(named) >= groundAtomCount) return false;
        MG_VARIABLE v = static_cast<MG_VARIABLE>(named);
        if (a.isFree(v)) return false;
        if (a.levelOf(v) == 0) continue;
        out.push_back(a.holdingLiteral(v));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

// A contradiction: analysed into a nogood, after which the search jumps back to the highest other
// level of the nogood (not below the floor), where the nogood asserts the complement of its
// literal of the contradiction's level. At the floor the last choice is undone instead. False
// when the contradiction holds at the root, or at the levels of the literals the run was given:
// the search is over.
bool MODEL_GENERATOR::resolveConflict() {
    core.countConflict();
    const ASSIGNMENT &a = core.assignment();
    uint32_t top = 0;
    for (MG_LITERAL l : core.conflictLiterals()) top = std::max(top, a.levelOf(variableOf(l)));
    chooser->contradictionAt(core, top, restarts.stable());
    if (top < core.decisionLevel()) backjump(top);
    if (core.decisionLevel() <= assumptionLevel) return false;
    if (core.decisionLevel() <= floorLevel) return flipChoice();
    uint32_t target = std::max(core.analyze(learned), floorLevel);
    REASON why = core.learn(learned);
    backjump(target);
    core.assertLiteral(complementOf(learned[0]), why);
    return true;
}

// The last choice is done: it is taken back and its opposite asserted one level up, which becomes
// the floor. False at the root: the search is over.
bool MODEL_GENERATOR::flipChoice() {
    uint32_t level = core.decisionLevel();
    if (level <= assumptionLevel) return false;
    MG_LITERAL choice = core.assignment().trailAt(core.assignment().levelBegin(level));
    backjump(level - 1);
    floorLevel = level - 1;
    core.assertLiteral(complementOf(choice));
    return true;
}

// The core takes back the levels above the target (the chooser, a listener of the core, hears of
// the literals freed and keeps their values as phases where its policy says so); the floor comes
// down with the jump, since the levels it guarded are gone.
void MODEL_GENERATOR::backjump(uint32_t target) {
    core.backjumpTo(target);
    if (floorLevel > target) floorLevel = target;
}
