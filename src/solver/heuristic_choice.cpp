// The chooser: the choice of a level's literal, the possibly-true candidates, their occurrence
// weights and the look-ahead, and the candidate lists of the search's depths.
#include "solver/heuristic_choice.h"

#include <algorithm>
#include <iterator>

#include "support/option_values.h"

namespace {

inline bool bodyTrue(const RULE_STATE &r) { return r.openPositive == 0 && r.openNegative == 0; }
inline uint32_t openCount(const RULE_STATE &r) {
    return r.openHead + (r.openPositive - r.mustBeTruePositive) + r.openNegative;
}
inline uint32_t openCount(const CONSTRAINT_STATE &k) { return k.openPositive + k.openNegative; }
// A rule or constraint one step from an inference: not satisfied, with two literals still open.
template <class STATE> inline uint64_t nearInference(const STATE &s) { return s.satisfied == 0 && openCount(s) == 2; }

// A record copied into a list's slot, its cost vectors only when it has them: a program without
// weak constraints copies twelve counters per record, not two empty vectors besides. A slot's
// vectors without `hasCosts` are never read.
inline void copyRecord(HEURISTIC_VALUE &to, const HEURISTIC_VALUE &from) {
    std::copy(std::begin(from.counters), std::end(from.counters), std::begin(to.counters));
    to.hasCosts = from.hasCosts;
    if (from.hasCosts) {
        to.cost = from.cost;
        to.satisfiedWeight = from.satisfiedWeight;
    }
}

}  // namespace

CHOOSER::CHOOSER(MODEL_GENERATOR &generator, const MG_CONFIG &config, const std::vector<uint32_t> &levelNumbers)
    : mg(generator),
      settings(config.search),
      heuristic(config.heuristic),
      combineOperators(config.combineOperators),
      lookaheadChoice(config.search.optOH && !config.ruleOrderChoice),
      weighsCosts(config.costs.hasWeakConstraints),
      filtersCandidates(config.candidateFilter != nullptr),
      hasAggregates(config.hasAggregates),
      aggregateCount(config.aggregateCount) {
    if (config.costs.levels != 0) {
        candidateRecord.allocateCosts(levelNumbers);
        oppositeRecord.allocateCosts(levelNumbers);
    }
}

void CHOOSER::startRun(uint32_t atoms, uint64_t budget) {
    lookedAhead.clear();
    rootLookedAhead = false;
    lookedAheadPositive.assign(atoms, 0);
    lookedAheadNegative.assign(atoms, 0);
    positiveWeight.assign(atoms, 0);
    negativeWeight.assign(atoms, 0);
    lookaheadBudget = budget;
}

void CHOOSER::release() {
    lookedAheadPositive.clear();
    lookedAheadNegative.clear();
    positiveWeight.clear();
    negativeWeight.clear();
}

void CHOOSER::startSearch() {
    depthLists = std::make_unique<PT_DEPTHS>();
    ruleCursor = 0;
}

namespace {

void literalOf(const GRULE &r, SEARCH_LEVEL &f) {
    if (f.headChosen) {
        f.atom = r.head[f.position];
        f.negated = false;
    } else {
        f.atom = r.body.literals[f.position].atom;
        f.negated = true;
    }
    f.madeTrue = true;
}

// The literal of the candidate list's first entry, or false when the list is empty.
bool takeCandidate(const PT_CANDIDATES &list, SEARCH_LEVEL &f) {
    if (list.count == 0) return false;
    const PT_CANDIDATE &c = list.first();
    f.atom = c.atom;
    f.negated = c.polarity == 1;
    f.madeTrue = list.literalFirst(c);
    f.aggregateChosen = false;
    f.candidateChosen = true;
    return true;
}

}  // namespace

// The next literal: the front of the level's candidate list under -OH (computed when the level has
// none yet, or when all of it is decided), the rules in their order under -OH- or when the caller
// asked for them (or when the list keeps no entry), then an undefined aggregate atom.
CHOOSER::CHOICE CHOOSER::choose(TRUTH_ASSIGNMENT &a, SEARCH_LEVEL &f) {
    choiceTimer.start();
    bool found = false;
    if (lookaheadChoice) {
        PT_CANDIDATES &list = depthLists->enter(this, &a, mg.currentLevel(), settings.optPtCache);
        bool ok = list.count != 0 || chooseCandidate(list, a);
        if (!ok) {
            choiceTimer.stop();
            ++pruningLookaheads;
            return CHOICE_CONTRADICTION;
        }
        found = takeCandidate(list, f) || chooseFromRules(ruleCursor, true, a, f) || chooseAggregate(a, f);
    } else {
        found = chooseFromRules(ruleCursor, true, a, f) || chooseAggregate(a, f);
    }
    choiceTimer.stop();
    if (!found) return CHOICE_NONE;
    // The look-ahead counts its own choice points.
    if (!lookaheadChoice || f.aggregateChosen) ++choicePoints;
    if (f.aggregateChosen) {
        f.negated = false;
        f.madeTrue = true;
    } else if (!f.candidateChosen) {
        ruleCursor = f.rule;
        literalOf(mg.ruleAt(f.rule), f);
    }
    return CHOICE_FOUND;
}

uint8_t CHOOSER::savedPhaseOf(GATOM_ID atom) const { return mg.savedPhaseOf(atom); }

// An undefined atom under `not` in an unsatisfied rule whose positive body is true.
bool CHOOSER::isNegativeCandidate(GATOM_ID atom, const TRUTH_ASSIGNMENT &a) const {
    return a[atom] == TRUTH_UNDEFINED && hasUnsatisfiedRuleWithTruePositiveBody(mg.negativeBodyLists(), atom);
}

// Under --pospts: an undefined atom in the head of an unsatisfied rule whose positive body is
// true.
bool CHOOSER::isHeadCandidate(GATOM_ID atom, const TRUTH_ASSIGNMENT &a) const {
    return a[atom] == TRUTH_UNDEFINED && hasUnsatisfiedRuleWithTruePositiveBody(mg.headLists(), atom);
}

bool CHOOSER::hasUnsatisfiedRuleWithTruePositiveBody(const OCCURRENCE_LISTS &lists, GATOM_ID atom) const {
    for (uint32_t r : lists.of(atom)) {
        const RULE_STATE &s = mg.stateOfRule(r);
        if (s.satisfied == 0 && s.openPositive == 0) return true;
    }
    return false;
}

// The rules and constraints that making the atom false would bring one step from an inference.
uint64_t CHOOSER::positiveOccurrenceWeight(GATOM_ID atom) const {
    uint64_t w = 0;
    for (uint32_t r : mg.positiveBodyLists().of(atom)) w += nearInference(mg.stateOfRule(r));
    for (uint32_t k : mg.positiveConstraintLists().of(atom)) w += nearInference(mg.stateOfConstraint(k));
    return w;
}

bool CHOOSER::isPossiblyTrue(GATOM_ID atom, const TRUTH_ASSIGNMENT &a) const {
    if (a[atom] != TRUTH_UNDEFINED) return false;
    if (hasAggregates && mg.isAggregateAtom(atom)) {
        // An aggregate atom is derived by its elements, unless it is part of a recursion.
        int32_t c = mg.componentOf(atom);
        if (c < 0) return false;
        for (uint32_t r : mg.positiveBodyLists().of(atom))
            for (GATOM_ID h : mg.ruleAt(r).head)
                if (h != atom && mg.componentOf(h) == c) return true;
        return false;
    }
    for (uint32_t r : mg.headLists().of(atom)) {
        const RULE_STATE &s = mg.stateOfRule(r);
        if (s.satisfied == 0 && bodyTrue(s)) return true;
    }
    return false;
}

void CHOOSER::countOccurrenceWeights(GATOM_ID atom) {
    uint64_t w = 0;
    for (uint32_t r : mg.headLists().of(atom)) w += nearInference(mg.stateOfRule(r));
    for (uint32_t r : mg.negativeBodyLists().of(atom)) w += nearInference(mg.stateOfRule(r));
    for (uint32_t k : mg.negativeConstraintLists().of(atom)) w += nearInference(mg.stateOfConstraint(k));
    negativeWeight[atom] += w;
}

void CHOOSER::markLookedAhead(GATOM_ID atom, uint8_t polarity) {
    (polarity == 0 ? lookedAheadPositive : lookedAheadNegative)[atom] = 1;
    lookedAhead.push_back(atom);
}

int CHOOSER::lookahead(GATOM_ID atom, bool makeFalse, bool fromUndefined, TRUTH_ASSIGNMENT &a) {
    uint32_t record;
    if (mg.probe(a, atom, makeFalse, fromUndefined, lookaheadWork, record)) return 0;
    forcedLiterals.push(makeFalse ? TRUTH_MUST_BE_TRUE : TRUTH_FALSE, atom);
    forcedRecords.push_back(record);
    return 1;
}

int CHOOSER::lookaheadBoth(GATOM_ID atom, uint8_t polarity, TRUTH_ASSIGNMENT &a, HEURISTIC_VALUE *record,
                           HEURISTIC_VALUE *opposite) {
    int ok = 1;
    if (record) {
        ++lookaheadsPerformed;
        if (lookahead(atom, polarity == 1, true, a)) {
            ++inconsistentLookaheads;
            ok = 0;
        } else {
            *record = mg.measured();
        }
    }
    if (ok && opposite) {
        ++lookaheadsPerformed;
        if (lookahead(atom, polarity == 0, false, a)) {
            ++inconsistentLookaheads;
            ok = 0;
        } else {
            *opposite = mg.measured();
        }
    }
    return ok;
}

int CHOOSER::applyForcedLiterals(TRUTH_ASSIGNMENT &a) {
    size_t next = 0;
    while (!forcedLiterals.empty()) {
        LITERAL_QUEUE_ENTRY e = forcedLiterals.pop();
        uint32_t record = forcedRecords[next++];
        if (!mg.assertForced(a, e.atom, e.kind, record)) {
            forcedLiterals.clear();
            forcedRecords.clear();
            return 0;
        }
    }
    forcedRecords.clear();
    return mg.propagate(a);
}

// The rule-order chooser: from rule `from` on (and, with wrap, once more from the first rule), a
// rule that is unsatisfied with a true positive body qualifies; under --negpts its first
// undefined negative literal is chosen, otherwise (or without one) its first undefined head atom.
// Under --pospts a rule whose head has no undefined atom left still offers its first undefined
// negative literal: its head then holds a must-be-true atom that the rule may support, and
// leaving that to closing would make the atoms the must-be-true atom enables false in one order
// only (closing confirms it, and the rules it enables find their heads already closed).
bool CHOOSER::chooseFromRules(uint32_t from, bool wrap, const TRUTH_ASSIGNMENT &a, SEARCH_LEVEL &f) {
    const uint32_t n = mg.ruleCount();
    auto take = [&](uint32_t i, uint32_t p, bool head) {
        f.rule = i;
        f.position = p;
        f.headChosen = head;
        f.aggregateChosen = false;
        f.candidateChosen = false;
        return true;
    };
    auto chooseNegative = [&](uint32_t i) {
        const GBODY &b = mg.ruleAt(i).body;
        for (uint32_t p = b.firstNegative; p < b.size(); ++p)
            if (a[b.literals[p].atom] == TRUTH_UNDEFINED) return take(i, p, false);
        return false;
    };
    for (int round = 0; round < (wrap ? 2 : 1); ++round) {
        for (uint32_t i = round == 0 ? from : 0; i < n; ++i) {
            const RULE_STATE &s = mg.stateOfRule(i);
            if (s.satisfied != 0 || s.openPositive != 0) continue;
            if (settings.optNegPts && s.openNegative > 0 && chooseNegative(i)) return true;
            const GATOM_LIST &head = mg.ruleAt(i).head;
            for (uint32_t p = 0; p < head.size(); ++p)
                if (a[head[p]] == TRUTH_UNDEFINED) return take(i, p, true);
            if (!settings.optNegPts && s.openNegative > 0 && chooseNegative(i)) return true;
        }
    }
    return false;
}

// Under -OH the candidate list may keep no entry although candidates exist (--ptcache=0): then
// the rule-order chooser picks the literal, as under -OH-. With no candidate at all it finds none
// either, since every literal it can pick is a candidate, except under --pospts the negated atom
// of a rule whose head has no undefined atom left.
//
// When no rule offers a literal, an undefined aggregate atom (one whose elements propagation has
// not decided) is chosen, true first, so that both of its values are searched: closing the
// interpretation would make it false before its elements, which could still let it hold.
bool CHOOSER::chooseAggregate(const TRUTH_ASSIGNMENT &a, SEARCH_LEVEL &f) {
    for (GATOM_ID atom : mg.aggregateAtoms())
        if (a[atom] == TRUTH_UNDEFINED) {
            f.atom = atom;
            f.aggregateChosen = true;
            f.candidateChosen = false;
            return true;
        }
    return false;
}

// --- The candidate list ----------------------------------------------------------------------

void PT_CANDIDATES::start(const CHOOSER *owner, const TRUTH_ASSIGNMENT *a, uint32_t listCapacity) {
    chooser = owner;
    assignment = a;
    capacity = listCapacity;
    clear();
}

void PT_CANDIDATES::clear() {
    for (uint32_t s : order) freeSlots.push_back(s);
    order.clear();
    count = 0;
    done = false;
    byActivity = false;
}

uint32_t PT_CANDIDATES::takeSlot() {
    if (!freeSlots.empty()) {
        uint32_t s = freeSlots.back();
        freeSlots.pop_back();
        return s;
    }
    slots.emplace_back();
    return static_cast<uint32_t>(slots.size() - 1);
}

void PT_CANDIDATES::removeFirst() {
    freeSlots.push_back(order.front());
    order.erase(order.begin());
    --count;
}

int CHOOSER::chooseCandidate(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a) {
    list.done = false;
    for (;;) {
        for (GATOM_ID atom : lookedAhead) lookedAheadPositive[atom] = lookedAheadNegative[atom] = 0;
        lookedAhead.clear();
        int ok;
        if (rootLookedAhead) {
            ok = lookAheadMostActive(list, a);
        } else {
            // At the first choice of a run every candidate is looked ahead.
            std::fill(positiveWeight.begin(), positiveWeight.end(), 0);
            std::fill(negativeWeight.begin(), negativeWeight.end(), 0);
            rootLookedAhead = true;
            rootCandidates = UINT32_MAX;
            ok = computePossiblyTrue(list, a);
        }
        if (!ok) return 0;
        if (list.count == 0) {
            list.done = true;
            return 1;
        }
        // Forced literals of later look-aheads may have decided the entries: then the
        // candidates of the changed interpretation are computed afresh.
        list.dropStaleCandidates();
        if (list.count != 0) return 1;
    }
}

// Below the first choice only the most active candidates are looked ahead, taken from the
// activity order (atoms that are no candidates are passed over and stay in it): as many as the
// list keeps until the search has met its first RESTART_UNIT contradictions, then, in a program
// without positive recursion, one in WIDE_SHARE of the first choice's candidates when that is
// more. In a large program that keeps contradicting its choices the few most active atoms are a
// narrow view of it (a random 3-colouring of 1000 nodes chooses among 60 of its 3000 atoms
// instead of 5); small programs and searches that rarely go back keep the narrow look-ahead and
// its low cost, and so do programs with positive recursion, where the wider look-ahead made
// Hamiltonian cycles slower.
//
// In a program that has, besides no positive recursion, no weak constraints, and whose
// candidates no filter judges, such a search instead takes the most active candidate as it is:
// there the nogoods it learns guide it better, and at a fraction of the cost, than look-aheads do.
// Programs with several aggregates are among them since their inferences name only the elements
// that forced them: over the aggregate families (a #count in each node's constraint, a #sum per
// bin, #max and #min bounds) the activity choice does better. A program whose one aggregate is a
// single bound over the whole guess keeps the look-ahead: every reason of that bound names as many
// elements as the bound allows, so the nogoods learned through it are long and guide little, and
// dominating sets with one global #count took many times as long by activity. Costs and the
// filtered candidates of secure plans are where the look-ahead's measures pay. The measurements
// behind both choices are in bench/README.md ("Measurements behind choices in the search").
int CHOOSER::lookAheadMostActive(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a) {
    bool counted = false;
    uint32_t width = list.capacity;
    if (list.capacity != 0 && mg.contradictions() >= MODEL_GENERATOR::RESTART_UNIT) {
        if (activityChoice && takeMostActive(list, a)) return 1;
        width = std::max(list.capacity, rootCandidates / WIDE_SHARE);
    }
    for (;;) {
        pickMostActive(width, a);
        uint32_t inserted = 0, failed = 0;
        for (GATOM_ID atom : picked) {
            for (uint8_t polarity = 0; polarity < (settings.optNegPts ? 2 : 1); ++polarity) {
                bool marked = polarity == 0 ? lookedAheadPositive[atom] : lookedAheadNegative[atom];
                if (marked || !isCandidateOfKind(atom, polarity, a)) continue;
                if (!counted) {
                    ++choicePoints;
                    counted = true;
                }
                if (!evaluateCandidate(list, a, atom, polarity, inserted, failed)) return 0;
            }
        }
        if (inserted != 0 || failed == 0) return 1;
    }
}

void CHOOSER::pickMostActive(uint32_t width, const TRUTH_ASSIGNMENT &a) {
    ACTIVITY_HEAP &order = mg.activityOrder();
    picked.clear();
    passed.clear();
    while (!order.empty() && picked.size() < width) {
        GATOM_ID atom = order.removeTop();
        if (a[atom] != TRUTH_UNDEFINED) continue;
        passed.push_back(atom);
        if (isCandidateOfKind(atom, 0, a) || (settings.optNegPts && isCandidateOfKind(atom, 1, a))) picked.push_back(atom);
    }
    for (GATOM_ID atom : passed) order.insert(atom);
}

bool CHOOSER::takeMostActive(PT_CANDIDATES &list, const TRUTH_ASSIGNMENT &a) {
    pickMostActive(1, a);
    if (picked.empty()) return false;
    GATOM_ID atom = picked[0];
    candidateRecord.reset();
    list.insertCandidate(atom, isCandidateOfKind(atom, 0, a) ? 0 : 1, candidateRecord, nullptr);
    ++choicePoints;
    ++activityChoices;
    list.byActivity = true;
    return true;
}

int CHOOSER::computePossiblyTrue(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a) {
    const uint32_t atoms = static_cast<uint32_t>(lookedAheadPositive.size());
    bool counted = false;
    lookaheadWork = 0;
    for (;;) {
        // The average occurrence weight of the candidates not looked ahead yet.
        uint64_t n = 0, s = 0;
        for (uint32_t i = 0; i < atoms; ++i) {
            GATOM_ID atom = static_cast<GATOM_ID>(i);
            if (settings.optNegPts) {
                if (!lookedAheadPositive[i] && isPossiblyTrue(atom, a)) {
                    positiveWeight[i] += positiveOccurrenceWeight(atom);
                    ++n;
                    s += positiveWeight[i] + negativeWeight[i];
                }
                if (!lookedAheadNegative[i] && isNegativeCandidate(atom, a)) {
                    countOccurrenceWeights(atom);
                    ++n;
                    s += positiveWeight[i] + negativeWeight[i];
                }
            } else if (!lookedAheadPositive[i] && isHeadCandidate(atom, a)) {
                positiveWeight[i] += positiveOccurrenceWeight(atom);
                ++n;
                s += positiveWeight[i] + negativeWeight[i];
            }
        }
        // At the root every candidate is looked ahead; below it those of at least average weight.
        // The first choice's candidates, or none when a component has positive recursion.
        if (rootCandidates == UINT32_MAX) {
            bool acyclic = mg.allComponentsAcyclic();
            rootCandidates = acyclic ? static_cast<uint32_t>(n) : 0;
            activityChoice = acyclic && !weighsCosts && !filtersCandidates && (!hasAggregates || aggregateCount > 1);
        }
        uint64_t threshold = 0;
        if (n != 0 && mg.currentLevel() > 1) threshold = s != 0 && s < n ? 1 : s / n;

        uint32_t inserted = 0, failed = 0;
        for (uint32_t i = 0; i < atoms; ++i) {
            if (inserted != 0 && lookaheadWork >= lookaheadBudget) break;
            GATOM_ID atom = static_cast<GATOM_ID>(i);
            // The marks and the candidate tests see the interpretation as earlier forced
            // literals left it.
            for (uint8_t polarity = 0; polarity < (settings.optNegPts ? 2 : 1); ++polarity) {
                bool marked = polarity == 0 ? lookedAheadPositive[i] : lookedAheadNegative[i];
                if (marked || positiveWeight[i] + negativeWeight[i] < threshold ||
                    !isCandidateOfKind(atom, polarity, a))
                    continue;
                if (!counted) {
                    ++choicePoints;
                    counted = true;
                }
                if (!evaluateCandidate(list, a, atom, polarity, inserted, failed)) return 0;
            }
        }
        // A pass that only forced literals has changed the interpretation: its candidates are
        // looked for again.
        if (inserted != 0 || failed == 0) return 1;
    }
}

int CHOOSER::evaluateCandidate(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a, GATOM_ID atom, uint8_t polarity,
                               uint32_t &inserted, uint32_t &failed) {
    markLookedAhead(atom, polarity);
    HEURISTIC_VALUE *opposite = settings.optComplPt ? &oppositeRecord : nullptr;
    if (!lookaheadBoth(atom, polarity, a, &candidateRecord, opposite)) {
        ++failed;
        return applyForcedLiterals(a);
    }
    ++inserted;
    list.insertCandidate(atom, polarity, candidateRecord, opposite);
    if (!settings.optComplPt || polarity != 0 || mg.supportOf(atom) != 1) return 1;

    // The atom has a single rule that can support it. When that rule has exactly one other open
    // head atom and a true body, making the atom false makes the other one true: the look-ahead
    // just made measures the other atom's literal as well.
    constexpr uint32_t NO_RULE = UINT32_MAX;
    uint32_t rule = NO_RULE;
    for (uint32_t r : mg.headLists().of(atom)) {
        const RULE_STATE &s = mg.stateOfRule(r);
        bool supports = s.supportedHead != 0 && mg.ruleAt(r).head[s.supportedHead - 1] == atom;
        if (supports || s.satisfied == 0) {
            rule = r;
            break;
        }
    }
    if (rule == NO_RULE || mg.stateOfRule(rule).openHead != 2 || !bodyTrue(mg.stateOfRule(rule))) return 1;
    GATOM_ID other = -1;
    for (GATOM_ID h : mg.ruleAt(rule).head)
        if (h != atom && a[h] == TRUTH_UNDEFINED) {
            other = h;
            break;
        }
    if (other < 0 || lookedAheadPositive[other]) return 1;
    markLookedAhead(other, 0);
    if (mg.supportOf(other) != 1) {
        if (lookaheadBoth(other, 0, a, nullptr, &candidateRecord)) {
            ++inserted;
        } else {
            ++failed;
            if (!applyForcedLiterals(a)) return 0;
        }
    }
    list.insertCandidate(other, 0, oppositeRecord, &candidateRecord);
    return 1;
}

bool PT_CANDIDATES::worseThan(const HEURISTIC_PAIR &entry, const PT_CANDIDATE &other) const {
    const std::vector<int32_t> &criteria = chooser->criteria();
    const std::vector<int32_t> &operators = chooser->criteriaOperators();
    HEURISTIC_PAIR o{&other.result, other.hasOpposite ? &other.opposite : nullptr};
    bool combined = chooser->searchSettings().optComplPt && entry.opposite && o.opposite;
    for (size_t i = 0; i < criteria.size(); ++i) {
        int s = combined ? compareByCombinedCriterion(criteria[i], i < operators.size() ? operators[i] : 0, entry,
                                                      o, criteria)
                         : compareByCriterion(criteria[i], *entry.result, *o.result);
        if (s != 0) return s < 0;
    }
    return false;
}

void PT_CANDIDATES::insertCandidate(GATOM_ID atom, uint8_t polarity, const HEURISTIC_VALUE &result,
                                    const HEURISTIC_VALUE *opposite) {
    HEURISTIC_PAIR entry{&result, opposite};
    size_t position;
    if (count == 0 || worseThan(entry, slots[order[count - 1]])) {
        if (count >= capacity) return;
        position = count;
    } else {
        // Among equals the newest comes first.
        position = 0;
        while (worseThan(entry, slots[order[position]])) ++position;
    }
    uint32_t s = takeSlot();
    PT_CANDIDATE &c = slots[s];
    c.atom = atom;
    c.polarity = polarity;
    copyRecord(c.result, result);
    c.hasOpposite = opposite != nullptr;
    if (opposite) copyRecord(c.opposite, *opposite);
    c.preference = PT_UNDECIDED;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), s);
    if (count >= capacity) {
        freeSlots.push_back(order.back());
        order.pop_back();
    } else {
        ++count;
    }
}

void PT_CANDIDATES::dropStaleCandidates() {
    while (count != 0) {
        const PT_CANDIDATE &c = first();
        if (chooser->isCandidateOfKind(c.atom, c.polarity, *assignment)) return;
        removeFirst();
    }
}

bool PT_CANDIDATES::literalFirst(const PT_CANDIDATE &c) const {
    uint8_t phase = chooser->savedPhaseOf(c.atom);
    if (phase != 0) return (phase == 1) == (c.polarity == 0);
    return literalPreferred(c);
}

bool PT_CANDIDATES::literalPreferred(const PT_CANDIDATE &c) const {
    if (c.preference == PT_UNDECIDED)
        c.preference = recordsPreferLiteral(c.result, c.hasOpposite ? &c.opposite : nullptr) ? PT_LITERAL_FIRST
                                                                                              : PT_OPPOSITE_FIRST;
    return c.preference == PT_LITERAL_FIRST;
}

bool PT_CANDIDATES::recordsPreferLiteral(const HEURISTIC_VALUE &result, const HEURISTIC_VALUE *opposite) const {
    if (!chooser->searchSettings().optCanChooseComplPt || !opposite) return true;
    for (int32_t criterion : chooser->criteria())
        if (int s = compareByCriterion(criterion, result, *opposite)) return s > 0;
    return true;
}

// A direction the search gave an atom stays until the search ends, and it goes before the records:
// for such an atom the records' preference is never asked for again, and is not worked out.
void PT_CANDIDATES::keepTo(std::vector<PT_KEPT> &out) const {
    for (uint32_t s : order) {
        const PT_CANDIDATE &c = slots[s];
        out.push_back({c.atom, c.polarity, chooser->savedPhaseOf(c.atom) != 0 || literalPreferred(c)});
    }
}

void PT_CANDIDATES::restore(const PT_KEPT *begin, const PT_KEPT *end, bool takenByActivity) {
    clear();
    for (const PT_KEPT *k = begin; k != end; ++k) {
        uint32_t s = takeSlot();
        PT_CANDIDATE &c = slots[s];
        c.atom = k->atom;
        c.polarity = k->polarity;
        c.hasOpposite = false;
        c.preference = k->literalPreferred ? PT_LITERAL_FIRST : PT_OPPOSITE_FIRST;
        order.push_back(s);
    }
    count = static_cast<uint32_t>(order.size());
    byActivity = takenByActivity;
}

// --- The lists of the depths --------------------------------------------------------------------

PT_CANDIDATES &PT_DEPTHS::enter(const CHOOSER *chooser, const TRUTH_ASSIGNMENT *a, uint32_t level,
                                uint32_t capacity) {
    stride = capacity;
    if (depths.size() <= level) {
        depths.resize(level + 1);
        kept.resize(size_t(level + 1) * stride);
        for (uint32_t d = freshBelow; d <= level; ++d) depths[d].ready = false;
        freshBelow = level + 1;
    }
    uint32_t slot = level % HELD;
    PT_CANDIDATES &list = held[slot];
    DEPTH &d = depths[level];
    bool whole = heldDepth[slot] == level;
    if (!whole) {
        keep(slot);
        heldDepth[slot] = level;
    }
    // An entry taken from the activity order is not kept for the next choice of the level: the
    // contradictions met since have moved the activity, and the search goes where they point, as
    // it would have without the entry.
    if (!d.ready || (whole ? list.byActivity : d.byActivity)) {
        list.start(chooser, a, capacity);
        d.ready = true;
        return list;
    }
    if (!whole) {
        const PT_KEPT *first = kept.data() + size_t(level) * stride;
        list.restore(first, first + d.count, false);
    }
    list.dropStaleCandidates();
    return list;
}

void PT_DEPTHS::keep(uint32_t slot) {
    uint32_t level = heldDepth[slot];
    if (level == NO_DEPTH || !depths[level].ready) return;
    const PT_CANDIDATES &list = held[slot];
    std::vector<PT_KEPT> &k = scratch;
    k.clear();
    list.keepTo(k);
    std::copy(k.begin(), k.end(), kept.begin() + static_cast<std::ptrdiff_t>(size_t(level) * stride));
    depths[level].count = static_cast<uint32_t>(k.size());
    depths[level].byActivity = list.byActivity;
}
