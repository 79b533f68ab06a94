// The search: levels, choices, contradictions and answer-set candidates.
//
// The search chooses a literal, opens a level for it and propagates, until no literal is left (a
// leaf: an answer-set candidate) or a contradiction. A contradiction is analysed into a nogood
// that sends the search back to the highest level where the nogood still asserts a literal
// (model_generator_learning.cpp). A candidate that the filter rejects by values it names becomes
// such a nogood too. A leaf, once its candidate is accepted or rejected, takes back
// its last choice and asserts the choice's opposite one level up; that level becomes the floor,
// below which no later backjump goes, so that an enumeration lists every answer set once. While
// optimising, an accepted model instead makes its cost the bound that every later model must
// beat, and the contradiction this bound is for the current assignment is analysed like any other.
// A model callback may likewise narrow the rest of the search by a nogood that its answer set
// violates (brave and cautious reasoning ask for the next answer set to add an answer): the search
// leaves the answer set through that contradiction rather than through its last choice.
#include "solver/model_generator.h"

#include <algorithm>

#include "solver/ground_depgraph.h"
#include "solver/heuristic_choice.h"
#include "solver/luby.h"
#include "support/option_values.h"

void MODEL_GENERATOR::search(TRUTH_ASSIGNMENT &a) {
    SEARCH_LEVEL f;
    chooser->startSearch();
    noteLevels();
    floorLevel = level;
    restarts = 0;
    restartAt = RESTART_UNIT;
    enterLevel();
    for (;;) {
        if (interruption && *interruption) {
            status = MG_STOP;
            return;
        }
        if (conflictCount >= reduceAt || nogoods.overLimit()) reduceNogoods(a);
        OUTCOME outcome = OUTCOME_CONFLICT;
        switch (chooser->choose(a, f)) {
        case CHOOSER::CHOICE_FOUND:
            decide(a, f);
            if (!propagate(a)) {
                ++inconsistentChoices;
                break;
            }
            ++internalChoicePoints;
            enterLevel();
            outcome = forwardCheck(a);
            break;
        case CHOOSER::CHOICE_CONTRADICTION: break;
        case CHOOSER::CHOICE_NONE: outcome = leaf(a); break;
        }
        if (outcome == OUTCOME_GO_ON) continue;
        if (outcome == OUTCOME_STOPPED || outcome == OUTCOME_EXHAUSTED) return;
        bool rejected = outcome == OUTCOME_UNSTABLE;
        bool goOn = outcome == OUTCOME_CONFLICT || rejected ? resolveConflict(a) : flipChoice(a);
        // What the contradiction or the flip asserted is propagated; a contradiction there is
        // resolved in turn.
        while (goOn && !(assertUnitNogoods(a) && propagate(a))) goOn = resolveConflict(a);
        if (!goOn) return;
        if (rejected) checks.passedAt(level);
        // An answer set that a callback excluded is left by a restart as well: the search
        // starts the next one afresh from the values it prefers (preferExcludedChange), rather
        // than from all but one of the choices that led to the last.
        bool leaveExcluded = excludedModelLeft;
        excludedModelLeft = false;
        if ((leaveExcluded || conflictCount >= restartAt) && level > floorLevel) {
            // A restart: the choices above the floor are taken back (the nogoods and the activity
            // stay), after a number of contradictions that follows the Luby sequence.
            backjump(a, floorLevel);
            if (leaveExcluded) {
                for (MG_LITERAL l : preferredPhases) savedPhase[atomOfLiteral(l)] = isFalseLiteral(l) ? 2 : 1;
                preferredPhases.clear();
            } else {
                restartAt = conflictCount + RESTART_UNIT * luby(restarts++);
            }
            goOn = true;
            while (goOn && !(assertUnitNogoods(a) && propagate(a))) goOn = resolveConflict(a);
            if (!goOn) return;
        }
    }
}

// The Luby sequence 1 1 2 1 1 2 4 1 1 2 1 1 2 4 8 ..., from index 1.
// A new level was entered (also the root): its statistics.
void MODEL_GENERATOR::enterLevel() {
    if (level > deepestLevel) {
        deepestLevel = level;
        if (statistics >= 2) levelVisits.push_back(1);
    } else if (statistics >= 2 && level - 1 < levelVisits.size()) {
        ++levelVisits[level - 1];
    }
}

// The forward partial check at a depth between the last passed check and the last leaf.
MODEL_GENERATOR::OUTCOME MODEL_GENERATOR::forwardCheck(TRUTH_ASSIGNMENT &a) {
    if (!checks.forwardCheckDue(level) || checks.checkForward(a)) return OUTCOME_GO_ON;
    return rejectUnstable(a);
}

int MODEL_GENERATOR::probe(TRUTH_ASSIGNMENT &a, GATOM_ID atom, bool makeFalse, bool fromUndefined, uint64_t &work,
                           uint32_t &record) {
    openLevel(a, makeFalse ? falseLiteral(atom) : trueLiteral(atom));
    propagator.lookaheadRecord.reset();
    if (makeFalse)
        setFalse(a, atom, {REASON_CHOICE, 0});
    else if (fromUndefined)
        setTrue(a, atom, {REASON_CHOICE, 0});
    else
        setMustBeTrue(a, atom, {REASON_CHOICE, 0});
    size_t before = a.valueTrail.size() + counterTrail.entries.size() + supportTrail.entries.size() +
                    aggregateTrail.entries.size();
    int ok = propagate(a);
    work += a.valueTrail.size() + counterTrail.entries.size() + supportTrail.entries.size() +
            aggregateTrail.entries.size() - before;
    if (propagator.lookaheadRecord.hasCosts && propagator.lookaheadRecord.cost.values.size() == a.levelCosts.values.size())
        propagator.lookaheadRecord.cost.assignValues(a.levelCosts);
    // A failed literal: the contradiction, traced back to the literal, is the reason of its
    // opposite, recorded at the level the look-ahead started from.
    if (!ok) analyzeFailedLiteral(a);
    closeLevelsTo(a, level - 1);
    if (!ok) record = addRecord(learned.data() + 1, learned.data() + learned.size());
    return ok;
}

int MODEL_GENERATOR::assertForced(TRUTH_ASSIGNMENT &a, GATOM_ID atom, TRUTH_VALUE kind, uint32_t record) {
    TRUTH_VALUE v = a[atom];
    if (kind == TRUTH_FALSE) {
        if (v == TRUTH_UNDEFINED)
            setFalse(a, atom, {REASON_RECORD, record});
        else if (v != TRUTH_FALSE)
            return fail(CONFLICT_RECORD, record, atom);
    } else {
        if (v == TRUTH_UNDEFINED)
            setMustBeTrue(a, atom, {REASON_RECORD, record});
        else if (v == TRUTH_FALSE)
            return fail(CONFLICT_RECORD, record, atom);
    }
    return 1;
}

// A new level for the chosen literal, made true (a positive literal makes its atom true, a negated
// one false), or its opposite when that is to be tried first.
void MODEL_GENERATOR::decide(TRUTH_ASSIGNMENT &a, const SEARCH_LEVEL &f) {
    openLevel(a, f.negated == f.madeTrue ? falseLiteral(f.atom) : trueLiteral(f.atom));
    chooser->levelOpened(level);
    if (!f.negated && f.madeTrue) {
        setTrue(a, f.atom, {REASON_CHOICE, 0});
        checks.noteChosen(f.atom);
    } else if (!f.negated || f.madeTrue) {
        setFalse(a, f.atom, {REASON_CHOICE, 0});
    } else {
        setMustBeTrue(a, f.atom, {REASON_CHOICE, 0});
    }
}

// A leaf: every atom the choices left open becomes false, and a total assignment without
// must-be-true atoms (closing may confirm them) is a candidate.
MODEL_GENERATOR::OUTCOME MODEL_GENERATOR::leaf(TRUTH_ASSIGNMENT &a) {
    ++answerSetCandidates;
    checks.leafAt(level);
    // An aggregate atom that must be true is taken as true here; the candidate check verifies it
    // against its elements.
    bool confirmed = false;
    for (GATOM_ID atom : aggregates.atoms())
        if (a[atom] == TRUTH_MUST_BE_TRUE) {
            confirmMustBeTrue(a, atom);
            confirmed = true;
        }
    if (confirmed && !propagate(a)) return OUTCOME_CONFLICT;
    if (!closeInterpretation(a)) return OUTCOME_REJECTED;
    if (copies.active()) copies.giveValues(a);
    return candidateFound(a);
}

// A candidate: its aggregates must hold, the model check (where needed) and the candidate filter
// must accept it; then it is a model.
MODEL_GENERATOR::OUTCOME MODEL_GENERATOR::candidateFound(TRUTH_ASSIGNMENT &a) {
    if (!aggregates.atoms().empty() && !aggregates.aggregatesHold(a)) return OUTCOME_REJECTED;
    // An aggregate that depends on its own rule's head may have been made true by elements that
    // are true only through it: such candidates are checked even without a choice.
    if (checks.candidateNeedsCheck(aggregates.recursive()) && !checks.checkCandidate(a)) return rejectUnstable(a);
    if (callbacks.filtersCandidates() && !callbacks.accepts(this, a)) return rejectByFilter(a);
    exclusionAsked = false;
    preferredPhases.clear();
    modelFound(a);
    if (status == MG_STOP) return OUTCOME_STOPPED;
    OUTCOME next = OUTCOME_ACCEPTED;
    // While optimising, the model's cost is the bound now: the assignment reaches it.
    if (costs.optimising()) {
        fail(CONFLICT_COST, 0, 0);
        next = OUTCOME_CONFLICT;
    }
    return exclusionAsked ? learnExclusion(a, next) : next;
}

void MODEL_GENERATOR::excludeAnswerSetsWhere(const std::vector<GATOM_ID> &atoms, bool value) {
    exclusion.clear();
    for (GATOM_ID atom : atoms)
        if (atom >= 0 && static_cast<uint32_t>(atom) < groundAtomCount) {
            // A copy's value is the value of the atom it copies, which the nogood names instead.
            GATOM_ID named = original(atom);
            exclusion.push_back(value ? trueLiteral(named) : falseLiteral(named));
        }
    if (copies.active()) {
        std::sort(exclusion.begin(), exclusion.end());
        exclusion.erase(std::unique(exclusion.begin(), exclusion.end()), exclusion.end());
    }
    exclusionAsked = true;
}

// The nogood that the model callback asked for, learned after the answer set it was given, which
// violates it as a rule. Literals that hold from levels 0 and 1 hold for the rest of the run and
// are left out; one that cannot hold there means that the nogood never applies. When nothing is
// left, no answer set that the callback wants remains: the search is over. The literals that do
// not hold come first and the others newest first, so that the two watched literals are the last
// to come to hold and the first that a backjump takes back.
MODEL_GENERATOR::OUTCOME MODEL_GENERATOR::learnExclusion(TRUTH_ASSIGNMENT &a, OUTCOME otherwise) {
    exclusionAsked = false;
    size_t kept = 0;
    bool violated = true;
    for (MG_LITERAL l : exclusion) {
        GATOM_ID atom = atomOfLiteral(l);
        TRUTH_VALUE v = a[atom];
        bool holds = v != TRUTH_UNDEFINED && literalHolds(l, v);
        if (v != TRUTH_UNDEFINED && atomLevel[atom] <= 1) {
            if (!holds) return otherwise;
            continue;
        }
        if (!holds) violated = false;
        exclusion[kept++] = l;
    }
    exclusion.resize(kept);
    if (kept == 0) return OUTCOME_EXHAUSTED;
    auto order = [&](MG_LITERAL l) -> int64_t {
        GATOM_ID atom = atomOfLiteral(l);
        TRUTH_VALUE v = a[atom];
        if (v == TRUTH_UNDEFINED || !literalHolds(l, v)) return INT64_MAX;
        return trailPosition[atom];
    };
    std::sort(exclusion.begin(), exclusion.end(), [&](MG_LITERAL x, MG_LITERAL y) { return order(x) > order(y); });
    preferExcludedChange(a);
    // Stored as spanning no levels: the thinning of the learned nogoods keeps it.
    uint32_t id = nogoods.add(exclusion.data(), static_cast<uint32_t>(kept), NOGOOD_STORE::PERMANENT);
    if (kept == 1) unitNogoods.push_back(id);
    if (!violated || otherwise == OUTCOME_CONFLICT) return otherwise;
    fail(CONFLICT_NOGOOD, id, 0);
    excludedModelLeft = true;
    return OUTCOME_CONFLICT;
}

// A check found the (partial) interpretation not stable. The unfounded set it left is learned as
// a loop nogood, which the current assignment violates; without one the last choice is undone.
MODEL_GENERATOR::OUTCOME MODEL_GENERATOR::rejectUnstable(TRUTH_ASSIGNMENT &a) {
    if (!checks.hasWitness()) return OUTCOME_REJECTED;
    uint32_t id = learnLoopOfWitness(a);
    if (id == NO_NOGOOD) return OUTCOME_REJECTED;
    fail(CONFLICT_NOGOOD, id, 0);
    return OUTCOME_UNSTABLE;
}

// The filter rejected the candidate. When it named the atoms that decided, no candidate with
// their values is accepted: that nogood is learned and analysed like a contradiction, so that the
// search leaves every such candidate behind at once. Otherwise the last choice is undone.
MODEL_GENERATOR::OUTCOME MODEL_GENERATOR::rejectByFilter(TRUTH_ASSIGNMENT &a) {
    if (callbacks.rejectedByValuesOf().empty()) return OUTCOME_REJECTED;
    uint32_t id = learnRejection(a);
    if (id == NO_NOGOOD) return OUTCOME_REJECTED;
    fail(CONFLICT_NOGOOD, id, 0);
    return OUTCOME_CONFLICT;
}

// A contradiction: analysed into a nogood, after which the search jumps back to the highest other
// level of the nogood (not below the floor), where the nogood asserts the complement of its
// literal of the contradiction's level. At the floor the last choice is undone instead. False when
// the contradiction holds at the root: the search is over.
bool MODEL_GENERATOR::resolveConflict(TRUTH_ASSIGNMENT &a) {
    ++conflictCount;
    activity.decay();
    conflictBuffer.clear();
    if (!conflictLiterals(a, conflictBuffer)) return flipChoice(a);
    uint32_t top = 1;
    for (MG_LITERAL l : conflictBuffer) top = std::max(top, atomLevel[atomOfLiteral(l)]);
    if (top < level) backjump(a, top);
    if (level <= 1) return false;
    if (level <= floorLevel || !analyze(a, conflictBuffer, false)) return flipChoice(a);
    uint32_t target = floorLevel;
    for (size_t i = 1; i < learned.size(); ++i) target = std::max(target, atomLevel[atomOfLiteral(learned[i])]);
    uint32_t id = learnNogood(learned);
    backjump(a, target);
    assertLiteral(a, complementOf(nogoods.begin(id)[0]), {REASON_NOGOOD, id});
    return true;
}

// The last choice is done: it is taken back and its opposite asserted one level up, which becomes
// the floor. False at the root: the search is over.
bool MODEL_GENERATOR::flipChoice(TRUTH_ASSIGNMENT &a) {
    if (level <= 1) return false;
    MG_LITERAL choice = levelChoice[level];
    backjump(a, level - 1);
    floorLevel = level;
    assertLiteral(a, complementOf(choice), {REASON_CHOICE, 0});
    return true;
}

// After an excluded answer set the next one should change as many of the excluded literals as it
// can at once, not one per answer set: a cautious query whose every instance holds in the first
// answer set would otherwise take one answer set per instance, each a search of its own. The
// excluded atoms are mostly derived from atoms that the search chooses, through rules and
// disjunctions, so the preference is the opposite of every value that the answer set chose or
// derived above level 1: the answer set furthest from the last one. They are taken as the saved
// phases once the restart that leaves the answer set has saved its values. Not while weighing
// models, where the search keeps no phases (see backjump).
void MODEL_GENERATOR::preferExcludedChange(const TRUTH_ASSIGNMENT &a) {
    preferredPhases.clear();
    if (costs.weighsGroundModels() || levelStart.size() <= 2) return;
    for (uint32_t i = levelStart[2]; i < trail.size(); ++i) {
        GATOM_ID atom = trail[i];
        preferredPhases.push_back(a[atom] == TRUTH_FALSE ? trueLiteral(atom) : falseLiteral(atom));
    }
}

// The values taken back are kept as the preferred direction of their atoms' next choice, except
// when the search weighs models: there the direction of the last model would lead the search back
// to models of the cost it has already beaten.
void MODEL_GENERATOR::backjump(TRUTH_ASSIGNMENT &a, uint32_t target) {
    closeLevelsTo(a, target, !costs.weighsGroundModels());
    if (floorLevel > level) floorLevel = level;
    propagationQueue.clear();
    if (unfounded.active()) unfounded.clearQueue();
    chooser->backjumped(level);
}

void MODEL_GENERATOR::modelFound(TRUTH_ASSIGNMENT &a) {
    if (costs.modelFound(a)) callbacks.countComputed();
    if (!callbacks.showsModels()) return;
    TRUTH_ASSIGNMENT *model = costs.modelToReport(a);
    if (!model) return;
    int answer = callbacks.show(this, model);
    countShownAnswerSet(answer);
    if (!(answer & MODEL_GO_ON)) status = MG_STOP;
}
