// The rule and constraint propagator: the inferences of rules, constraints and weak constraints
// from an atom's new value, the support counters, and the occurrence lists and counters that a
// run builds. The order in which consequences are drawn decides which answer set the search finds
// first, so it is kept exactly: the lists of one atom in a fixed order, and the consequences of
// one rule before the next.
#include "solver/rule_propagator.h"

#include <algorithm>

#include "solver/model_generator.h"

namespace {

// Positive body atoms still undefined. openPositive also counts must-be-true atoms (initRules
// raises both counters for them), so subtracting mustBeTruePositive leaves only the undefined
// ones: openPositive 3 with one must-be-true atom gives 2.
inline uint32_t undefinedPositive(const RULE_STATE &r) { return r.openPositive - r.mustBeTruePositive; }
// Literals that can still change what the rule infers: open head atoms (must-be-true ones
// included), undefined positive body atoms and open negative ones. A rule below 2 goes to
// propagateRule.
inline uint32_t openLiterals(const RULE_STATE &r) {
    return r.openHead + r.openPositive - r.mustBeTruePositive + r.openNegative;
}
// A must-be-true positive atom still counts in openPositive, so the body is true only once every
// positive atom is confirmed or true and every negative atom is false.
inline bool bodyTrue(const RULE_STATE &r) { return r.openPositive == 0 && r.openNegative == 0; }
// Unlike bodyTrue, this treats must-be-true positive atoms as decided: only undefined positive and
// open negative literals keep the body undecided.
inline bool noUndefinedBody(const RULE_STATE &r) { return undefinedPositive(r) + r.openNegative == 0; }

}  // namespace

// Each counter change first hands the counter's address to the model generator's trail, so taking
// levels back restores the old value; the next two helpers follow the same order.
inline void RULE_PROPAGATOR::setCounter(uint32_t &counter, uint32_t value) {
    mg.trailCounter(&counter);
    counter = value;
}

inline void RULE_PROPAGATOR::decrementCounter(uint32_t &counter) {
    mg.trailCounter(&counter);
    --counter;
}

inline void RULE_PROPAGATOR::incrementCounter(uint32_t &counter) {
    mg.trailCounter(&counter);
    ++counter;
}

// Support counts go to their own trail (trailSupport), apart from the rule and constraint
// counters.
inline void RULE_PROPAGATOR::decrementSupport(GATOM_ID atom) {
    mg.trailSupport(&supportCount[atom]);
    --supportCount[atom];
}

// --- Shared steps ----------------------------------------------------------------------------

int RULE_PROPAGATOR::dropSupport(TRUTH_ASSIGNMENT &, uint32_t r) {
    // The rule loses the one head atom it still supported: a head atom became true beside it, or
    // its body became false.
    RULE_STATE &s = ruleState[r];
    // supportedHead is the 1-based index of the single head atom the rule still supports. 0 means
    // it supports none, so a rule satisfied by its body beforehand makes this a no-op.
    if (s.supportedHead == 0) return 1;
    GATOM_ID h = rules[r].head[s.supportedHead - 1];
    decrementSupport(h);
    // With sources checked, h's component is queued, and the check learns that this rule may have
    // been h's source.
    if (checksSources) {
        unfounded.queueComponentOf(h);
        unfounded.sourceMayBeLost(r, h);
    }
    // The supported atom was the rule's true head, so losing its last support is a contradiction,
    // not a falsification.
    if (supportCount[h] == 0) return mg.fail(CONFLICT_UNSUPPORTED, 0, h);
    // Clearing the index keeps forceSupportingRule from picking this rule for the atom, and makes
    // a later call a no-op.
    setCounter(s.supportedHead, 0);
    return 1;
}

// A body literal of rule r became false, so the rule can no longer support anything.
inline int RULE_PROPAGATOR::bodyFalse(TRUTH_ASSIGNMENT &a, uint32_t r) {
    RULE_STATE &s = ruleState[r];
    // First satisfaction: with -1 as the kept atom, every head atom of r loses this rule's support
    // in withdrawSupport.
    if (s.satisfied == 0) {
        ++lookaheadRecord.counters[HV_SATISFIED];
        if (s.openHead == 0 || noUndefinedBody(s)) ++lookaheadRecord.counters[HV_SATISFIED_CLOSED];
        setCounter(s.satisfied, SATISFIED_BY_BODY);
        return withdrawSupport(a, r, -1);
    }
    // Satisfied by a head atom before: the flag gets both bits, and the one atom the rule still
    // supported loses that support. Already satisfied by body: the flag stays as it is and
    // dropSupport finds supportedHead 0.
    if (s.satisfied == SATISFIED_BY_HEAD) setCounter(s.satisfied, SATISFIED_BY_HEAD | SATISFIED_BY_BODY);
    return dropSupport(a, r);
}

// Head atom `atom` of rule r became true.
int RULE_PROPAGATOR::headTrue(TRUTH_ASSIGNMENT &a, uint32_t r, GATOM_ID atom) {
    RULE_STATE &s = ruleState[r];
    // The first true head: the rule keeps supporting only `atom` (withdrawSupport records its
    // index) and every other head atom loses it.
    if (s.satisfied == 0) {
        ++lookaheadRecord.counters[HV_SATISFIED];
        if (s.openHead == 0 || noUndefinedBody(s)) ++lookaheadRecord.counters[HV_SATISFIED_CLOSED];
        setCounter(s.satisfied, SATISFIED_BY_HEAD);
        // Counts rules inside head cycles whose body is true when their head gets satisfied.
        if (bodyTrue(s) && s.inHeadCycle) ++lookaheadRecord.counters[HV_NON_HCF_BODY_TRUE];
        return withdrawSupport(a, r, atom);
    }
    // Satisfied by body already: support was withdrawn then, so only the flag changes.
    if (s.satisfied == SATISFIED_BY_BODY) {
        setCounter(s.satisfied, SATISFIED_BY_HEAD | SATISFIED_BY_BODY);
        return 1;
    }
    // A second true head atom, or a rule satisfied both ways: the atom it supported so far loses
    // that support.
    return dropSupport(a, r);
}

// A false literal keeps the constraint from ever being violated. The trailed flag makes later
// literals of this constraint be ignored until the level is taken back.
void RULE_PROPAGATOR::constraintSatisfied(uint32_t k) {
    CONSTRAINT_STATE &s = constraintState[k];
    if (s.satisfied) return;
    setCounter(s.satisfied, 1);
    ++lookaheadRecord.counters[HV_SATISFIED];
    ++lookaheadRecord.counters[HV_SATISFIED_CLOSED];
}

void RULE_PROPAGATOR::weakConstraintSatisfied(uint32_t w) {
    CONSTRAINT_STATE &s = weakState[w];
    if (s.satisfied) return;
    setCounter(s.satisfied, 1);
    // With costs recorded for lookahead, the satisfied weight is summed at the constraint's level
    // index.
    if (lookaheadRecord.hasCosts) lookaheadRecord.satisfiedWeight.values[weakLevelIndex[w]] += weakWeight[w];
}

// A body literal of constraint k became true. With one open literal left, that literal is forced
// to keep the body false; with none left, propagateConstraint reports the violation.
inline int RULE_PROPAGATOR::constraintLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t k, bool negative) {
    CONSTRAINT_STATE &s = constraintState[k];
    if (s.satisfied) return 1;
    decrementCounter(negative ? s.openNegative : s.openPositive);
    if (s.openPositive + s.openNegative < 2) return propagateConstraint(a, k);
    return 1;
}

// A weak constraint infers only while its violation would reach the best cost; otherwise it just
// adds its cost once every literal is true.
int RULE_PROPAGATOR::weakConstraintLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t w, bool negative) {
    CONSTRAINT_STATE &s = weakState[w];
    if (s.satisfied) return 1;
    decrementCounter(negative ? s.openNegative : s.openPositive);
    uint32_t n = s.openPositive + s.openNegative;
    // Last open literal and a violation that would reach the best cost: it is forced to keep the
    // body false. Under -wf nothing is forced, and a violation only adds its cost.
    if (!wellFounded && n == 1 && exceedsBestCost(w, a.levelCosts)) {
        forceLastOpenLiteral(a, weakConstraints[w].body, s.openPositive, s.openNegative, {REASON_WEAK_CONSTRAINT, w});
        return 1;
    }
    // Violated: its weight joins the assignment's cost at its level, and a cost that fails the
    // best is a contradiction.
    if (n == 0) {
        a.addCost(weakLevelIndex[w], weakWeight[w]);
        if (costs.costFailsBest(a.levelCosts)) return mg.fail(CONFLICT_COST, 0, 0);
        weakConstraintViolated = true;
    }
    return 1;
}

// Whether violating weak constraint i on top of `cost` would reach the best cost. There is never a
// reach without a best cost.
bool RULE_PROPAGATOR::exceedsBestCost(uint32_t i, const COST_VECTOR &cost) const {
    const COST_VECTOR *best = costs.bestCostSoFar();
    if (!best) return false;
    const COST_VECTOR &bestCost = *best;
    uint32_t index = weakLevelIndex[i];
    // The cost with the weight added, compared from the highest level down without a copy.
    int c = 0;
    // Levels are compared from the highest index down, and the first difference decides. Example:
    // cost {4,3}, weight 2 at index 1, best {4,5}: index 1 gives 3+2=5, equal to the best; index 0
    // gives 4, equal; c stays 0.
    for (uint32_t l = cost.levels; l-- > 0;) {
        uint64_t v = cost.values[l] + (l == index ? weakWeight[i] : 0);
        if (v != bestCost.values[l]) {
            c = v > bestCost.values[l] ? 1 : -1;
            break;
        }
    }
    // With the optimum known, only a strictly higher cost counts, so answer sets of equal cost
    // still pass. Otherwise an equal cost also counts as reaching the best.
    return costs.isOptimumKnown() ? c > 0 : c >= 0;
}

// --- Consequences per kind -------------------------------------------------------------------

// A body literal of R became true: its open counter drops (`open` is openPositive or
// openNegative of R). An atom confirmed from must-be-true was counted as true already; it only
// leaves mustBeTruePositive. A rule with at most one open literal left infers; one whose body is
// now true confirms a must-be-true head atom.
int RULE_PROPAGATOR::bodyLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t r, uint32_t &open, bool confirmed) {
    RULE_STATE &s = ruleState[r];
    // A false literal already keeps the body false; the counters of such a rule are no longer kept
    // up.
    if (s.satisfied & SATISFIED_BY_BODY) return 1;
    decrementCounter(open);
    // Satisfied by head only: the counter is kept up, but the rule infers nothing. The true body
    // is only counted for rules in head cycles.
    if (s.satisfied == SATISFIED_BY_HEAD) {
        if (bodyTrue(s) && s.inHeadCycle) ++lookaheadRecord.counters[HV_NON_HCF_BODY_TRUE];
        return 1;
    }
    if (s.satisfied != 0) return 1;
    // A confirmed atom lowers openPositive (above) and mustBeTruePositive together, so
    // undefinedPositive stays the same. Example: 2 and 1 become 1 and 0, still 1 undefined, while
    // bodyTrue may now hold.
    if (confirmed) decrementCounter(s.mustBeTruePositive);
    // At most one open literal left: propagateRule derives the head or keeps the body false.
    // Otherwise a now true body must confirm one must-be-true head atom.
    if (openLiterals(s) < 2) {
        if (!propagateRule(a, r)) return 0;
    } else if (s.mustBeTrueHead && bodyTrue(s) && !wellFounded) {
        if (!confirmSupportedHead(a, r)) return 0;
    }
    // Confirmations leave the number of undefined literals alone, so they never count as the body
    // becoming decided.
    if (!confirmed && noUndefinedBody(s)) ++lookaheadRecord.counters[HV_BODY_DECIDED];
    return 1;
}

// Atom became false. Order: rules with it in a positive body become false-bodied; constraints with
// it positive are satisfied; negative body literals turn true; heads lose an open atom; negative
// constraint literals turn true. The first contradiction stops the walk.
int RULE_PROPAGATOR::propagateFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    for (uint32_t r : positiveBodyOccurrences.of(atom))
        if (!bodyFalse(a, r)) return 0;
    for (uint32_t k : positiveConstraintOccurrences.of(atom)) constraintSatisfied(k);
    for (uint32_t w : positiveWeakOccurrences.of(atom)) weakConstraintSatisfied(w);
    for (uint32_t r : negativeBodyOccurrences.of(atom))
        if (!bodyLiteralTrue(a, r, ruleState[r].openNegative, false)) return 0;
    // A false head atom leaves the satisfaction flags alone; it only narrows the open head.
    for (uint32_t r : headOccurrences.of(atom)) {
        RULE_STATE &s = ruleState[r];
        if (s.satisfied) continue;
        decrementCounter(s.openHead);
        if (openLiterals(s) < 2 && !propagateRule(a, r)) return 0;
        if (s.openHead == 0) ++lookaheadRecord.counters[HV_BODY_DECIDED];
    }
    for (uint32_t k : negativeConstraintOccurrences.of(atom))
        if (!constraintLiteralTrue(a, k, true)) return 0;
    for (uint32_t w : negativeWeakOccurrences.of(atom))
        if (!weakConstraintLiteralTrue(a, w, true)) return 0;
    return 1;
}

// Atom became must-be-true: true for bodies and constraints, but still needing a confirmed
// supporting rule. Negative occurrences become false at once, and a single remaining support is
// forced.
int RULE_PROPAGATOR::propagateMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    for (uint32_t r : negativeBodyOccurrences.of(atom))
        if (!bodyFalse(a, r)) return 0;
    for (uint32_t k : negativeConstraintOccurrences.of(atom)) constraintSatisfied(k);
    for (uint32_t w : negativeWeakOccurrences.of(atom)) weakConstraintSatisfied(w);
    if (supportCount[atom] == 1 && !forceSupportingRule(a, atom)) return 0;
    for (uint32_t r : headOccurrences.of(atom)) {
        RULE_STATE &s = ruleState[r];
        // A must-be-true head atom takes the rule from the atoms it sources in other components.
        if (checksSources && !(s.satisfied & SATISFIED_BY_BODY)) {
            const GATOM_LIST &head = rules[r].head;
            if (s.satisfied == 0) {
                for (GATOM_ID h : head)
                    if (h != atom) unfounded.sourceMayBeLost(r, h);
            } else if (s.supportedHead != 0 && head[s.supportedHead - 1] != atom) {
                unfounded.sourceMayBeLost(r, head[s.supportedHead - 1]);
            }
        }
        // openHead stays as it is: a must-be-true head atom is still open, and mustBeTrueHead
        // counts it apart.
        if (s.satisfied) continue;
        incrementCounter(s.mustBeTrueHead);
        // A true body must confirm one must-be-true head atom; under -wf no such inference is
        // drawn.
        if (bodyTrue(s) && !wellFounded && !confirmSupportedHead(a, r)) return 0;
    }
    for (uint32_t r : positiveBodyOccurrences.of(atom)) {
        RULE_STATE &s = ruleState[r];
        if (s.satisfied) continue;
        // openPositive already counts the atom, so only mustBeTruePositive rises and
        // undefinedPositive drops by one.
        incrementCounter(s.mustBeTruePositive);
        if (openLiterals(s) < 2 && !propagateRule(a, r)) return 0;
        if (noUndefinedBody(s)) ++lookaheadRecord.counters[HV_BODY_DECIDED];
    }
    // For constraints a must-be-true atom already counts as true, as countConstraint also holds.
    for (uint32_t k : positiveConstraintOccurrences.of(atom))
        if (!constraintLiteralTrue(a, k, false)) return 0;
    for (uint32_t w : positiveWeakOccurrences.of(atom))
        if (!weakConstraintLiteralTrue(a, w, false)) return 0;
    return 1;
}

// A must-be-true atom became confirmed. Negative bodies and constraints were handled when it
// became must-be-true, so only heads, its support and positive rule bodies (through the confirmed
// path) are visited.
int RULE_PROPAGATOR::propagateConfirmed(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    for (uint32_t r : headOccurrences.of(atom))
        if (!headTrue(a, r, atom)) return 0;
    if (supportCount[atom] == 1 && !forceSupportingRule(a, atom)) return 0;
    for (uint32_t r : positiveBodyOccurrences.of(atom))
        if (!bodyLiteralTrue(a, r, ruleState[r].openPositive, true)) return 0;
    return 1;
}

// Atom became true directly, without passing through must-be-true: every consequence of
// propagateMustBeTrue and propagateConfirmed, drawn in one pass.
int RULE_PROPAGATOR::propagateTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    for (uint32_t r : negativeBodyOccurrences.of(atom))
        if (!bodyFalse(a, r)) return 0;
    for (uint32_t r : headOccurrences.of(atom))
        if (!headTrue(a, r, atom)) return 0;
    for (uint32_t k : negativeConstraintOccurrences.of(atom)) constraintSatisfied(k);
    for (uint32_t w : negativeWeakOccurrences.of(atom)) weakConstraintSatisfied(w);
    if (supportCount[atom] == 1 && !forceSupportingRule(a, atom)) return 0;
    for (uint32_t r : positiveBodyOccurrences.of(atom))
        if (!bodyLiteralTrue(a, r, ruleState[r].openPositive, false)) return 0;
    for (uint32_t k : positiveConstraintOccurrences.of(atom))
        if (!constraintLiteralTrue(a, k, false)) return 0;
    for (uint32_t w : positiveWeakOccurrences.of(atom))
        if (!weakConstraintLiteralTrue(a, w, false)) return 0;
    return 1;
}

// --- Inferences ------------------------------------------------------------------------------

int RULE_PROPAGATOR::propagateRule(TRUTH_ASSIGNMENT &a, uint32_t r) {
    const RULE_STATE &s = ruleState[r];
    // One open head atom with nothing else open in the body: the body is true up to must-be-true
    // atoms, so the head is derived. While some body atom is only must-be-true, the head is only
    // must-be-true too.
    if (s.openHead == 1) {
        for (GATOM_ID h : rules[r].head) {
            TRUTH_VALUE v = a[h];
            if (v == TRUTH_UNDEFINED) {
                if (s.mustBeTruePositive == 0)
                    mg.setTrue(a, h, {REASON_RULE_HEAD, r});
                else
                    mg.setMustBeTrue(a, h, {REASON_RULE_HEAD, r});
                break;
            }
            // An atom that is must-be-true already is confirmed once the body has no must-be-true
            // atoms left.
            if (v == TRUTH_MUST_BE_TRUE) {
                if (s.mustBeTruePositive == 0) mg.confirmMustBeTrue(a, h);
                break;
            }
        }
        return 1;
    }
    // No open head atom: the body must stay false. Its last undefined literal is forced, and a
    // body with none left is fully true, so the rule is violated.
    if (forceLastOpenLiteral(a, rules[r].body, undefinedPositive(s), s.openNegative, {REASON_RULE_BODY, r})) return 1;
    return mg.fail(CONFLICT_RULE, r, 0);
}

// A body that must not become true and has exactly one undecided literal left: that literal
// takes the value that keeps the body false (a positive one false, a negative one must-be-true).
// Answers 1 when the body had such a literal, also under -wf, which draws no such inference.
int RULE_PROPAGATOR::forceLastOpenLiteral(TRUTH_ASSIGNMENT &a, const GBODY &body, uint32_t openPositive,
                                          uint32_t openNegative, MG_WHY why) {
    // Positive literals are looked at first. Callers pass counts summing to at most 1 in practice,
    // so at most one branch applies, and 0 means no open literal was left.
    if (openPositive == 1) {
        if (wellFounded) return 1;
        for (const GLITERAL &l : body.positive())
            if (a[l.atom] == TRUTH_UNDEFINED) {
                mg.setFalse(a, l.atom, why);
                break;
            }
        return 1;
    }
    if (openNegative == 1) {
        if (wellFounded) return 1;
        for (const GLITERAL &l : body.negative())
            if (a[l.atom] == TRUTH_UNDEFINED) {
                // A negated atom must be true to keep the body false, and it still needs support,
                // so it becomes must-be-true rather than true.
                mg.setMustBeTrue(a, l.atom, why);
                break;
            }
        return 1;
    }
    return 0;
}

int RULE_PROPAGATOR::propagateConstraint(TRUTH_ASSIGNMENT &a, uint32_t k) {
    const CONSTRAINT_STATE &s = constraintState[k];
    // No open literal left means every literal holds: the constraint is violated.
    if (forceLastOpenLiteral(a, constraints[k].body, s.openPositive, s.openNegative, {REASON_CONSTRAINT, k})) return 1;
    return mg.fail(CONFLICT_CONSTRAINT, k, 0);
}

// Unlike weakConstraintLiteralTrue, which looks only when a literal turns true, this checks every
// unsatisfied weak constraint with one open literal against the current best cost.
int RULE_PROPAGATOR::propagateWeakConstraints(TRUTH_ASSIGNMENT &a) {
    if (wellFounded) return 1;
    for (uint32_t w = 0; w < weakState.size(); ++w) {
        const CONSTRAINT_STATE &s = weakState[w];
        if (!s.satisfied && s.openPositive + s.openNegative == 1 && exceedsBestCost(w, a.levelCosts))
            forceLastOpenLiteral(a, weakConstraints[w].body, s.openPositive, s.openNegative, {REASON_WEAK_CONSTRAINT, w});
    }
    return 1;
}

// What holds before any choice: the rules and constraints with at most one open literal infer,
// and the weak constraints with one whose violation would reach the best cost.
int RULE_PROPAGATOR::propagateInitial(TRUTH_ASSIGNMENT &a) {
    // Rules infer even under -wf; constraints and weak constraints only without it.
    for (uint32_t r = 0; r < ruleState.size(); ++r)
        if (openLiterals(ruleState[r]) < 2 && !propagateRule(a, r)) return 0;
    if (wellFounded) return 1;
    for (uint32_t k = 0; k < constraintState.size(); ++k) {
        const CONSTRAINT_STATE &s = constraintState[k];
        if (s.openPositive + s.openNegative < 2 && !propagateConstraint(a, k)) return 0;
    }
    for (uint32_t w = 0; w < weakState.size(); ++w) {
        const CONSTRAINT_STATE &s = weakState[w];
        if (s.openPositive + s.openNegative == 1 && exceedsBestCost(w, a.levelCosts))
            forceLastOpenLiteral(a, weakConstraints[w].body, s.openPositive, s.openNegative,
                                 {REASON_WEAK_CONSTRAINT, w});
    }
    return 1;
}

// --- Support counters --------------------------------------------------------------------------
// An atom of an answer set needs a rule that supports it; `supportCount` counts the rules that
// still can. Losing the last one makes an undefined atom false (and a must-be-true one a
// contradiction), and a single one left is forced to support a true atom. The atoms of cyclic
// head-cycle-free components that only support each other in a positive loop are found by the
// unfounded-set check (solver/unfounded_set_check.h), which a support change queues.

int RULE_PROPAGATOR::withdrawSupport(TRUTH_ASSIGNMENT &a, uint32_t r, GATOM_ID atom) {
    // Rule r is satisfied: it keeps supporting only `atom` (a head atom, or no atom), and each
    // other head atom loses one support.
    const GATOM_LIST &head = rules[r].head;
    for (uint32_t i = 0; i < head.size(); ++i) {
        GATOM_ID h = head[i];
        if (h == atom) {
            // supportedHead is 1-based, so 0 can mean no supported atom.
            setCounter(ruleState[r].supportedHead, i + 1);
            continue;
        }
        decrementSupport(h);
        TRUTH_VALUE v = a[h];
        // Support changes of atoms already false cannot found anything, so they are not queued for
        // the source check.
        if (checksSources && v != TRUTH_FALSE) {
            unfounded.queueComponentOf(h);
            unfounded.sourceMayBeLost(r, h);
        }
        // The remaining support count decides. 0: an undefined atom becomes false and a
        // must-be-true one is a contradiction. 1: a true or must-be-true atom forces its last
        // rule. 2 and 3: only lookahead counters.
        switch (supportCount[h]) {
        case 0:
            if (v == TRUTH_UNDEFINED)
                mg.setFalse(a, h, {REASON_UNSUPPORTED, 0});
            else if (v == TRUTH_MUST_BE_TRUE)
                return mg.fail(CONFLICT_UNSUPPORTED, 0, h);
            break;
        case 1:
            if ((v == TRUTH_MUST_BE_TRUE || isTrueValue(v)) && !forceSupportingRule(a, h)) return 0;
            break;
        case 2:
            if (v == TRUTH_MUST_BE_TRUE) {
                ++lookaheadRecord.counters[HV_MUST_BE_TRUE_SUPPORT2];
                ++lookaheadRecord.counters[HV_CONFIRMED_SUPPORT3];
            }
            break;
        case 3:
            if (v == TRUTH_MUST_BE_TRUE) ++lookaheadRecord.counters[HV_MUST_BE_TRUE_SUPPORT3];
            break;
        default: break;
        }
    }
    return 1;
}

// The only rule left that can support atom must do so: its other head atoms become false, its
// positive body atoms must-be-true and its negated atoms false, each with the atom as reason.
int RULE_PROPAGATOR::forceSupportingRule(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    uint32_t supporting = UINT32_MAX;
    for (uint32_t candidate : headOccurrences.of(atom)) {
        const RULE_STATE &s = ruleState[candidate];
        // A candidate either supports exactly this atom already or is unsatisfied, in which case
        // it still supports every head atom. The first such rule in the head list is taken.
        if (s.supportedHead != 0 ? rules[candidate].head[s.supportedHead - 1] == atom : s.satisfied == 0) {
            supporting = candidate;
            break;
        }
    }
    if (supporting == UINT32_MAX) return 1;
    // Another must-be-true head atom in the same rule would have to become false, so the rule
    // cannot support this one alone.
    if (ruleState[supporting].mustBeTrueHead > 1) return mg.fail(CONFLICT_UNSUPPORTED, 0, atom);
    const GRULE *r = &rules[supporting];
    // The body is checked before any value is set: a false positive atom or a true or must-be-true
    // negated atom means the rule cannot fire.
    if (r->hasBody) {
        for (const GLITERAL &l : r->body.positive())
            if (a[l.atom] == TRUTH_FALSE) return mg.fail(CONFLICT_UNSUPPORTED, 0, atom);
        for (const GLITERAL &l : r->body.negative())
            if (a[l.atom] != TRUTH_FALSE && a[l.atom] != TRUTH_UNDEFINED) return mg.fail(CONFLICT_UNSUPPORTED, 0, atom);
    }
    for (GATOM_ID h : r->head) {
        if (h == atom) continue;
        TRUTH_VALUE v = a[h];
        if (v == TRUTH_FALSE) continue;
        if (v != TRUTH_UNDEFINED) return mg.fail(CONFLICT_UNSUPPORTED, 0, atom);
        mg.setFalse(a, h, {REASON_SUPPORT, static_cast<uint32_t>(atom)});
    }
    if (!r->hasBody) return 1;
    for (const GLITERAL &l : r->body.positive()) {
        TRUTH_VALUE v = a[l.atom];
        if (v == TRUTH_FALSE) return mg.fail(CONFLICT_UNSUPPORTED, 0, atom);
        if (v == TRUTH_UNDEFINED) mg.setMustBeTrue(a, l.atom, {REASON_SUPPORT, static_cast<uint32_t>(atom)});
    }
    for (const GLITERAL &l : r->body.negative()) {
        TRUTH_VALUE v = a[l.atom];
        if (v == TRUTH_FALSE) continue;
        if (v != TRUTH_UNDEFINED) return mg.fail(CONFLICT_UNSUPPORTED, 0, atom);
        mg.setFalse(a, l.atom, {REASON_SUPPORT, static_cast<uint32_t>(atom)});
    }
    return 1;
}

// Rule r's body is true, so at least one head atom must hold. A true head ends it; otherwise the
// first must-be-true head is confirmed unless a later head is true.
int RULE_PROPAGATOR::confirmSupportedHead(TRUTH_ASSIGNMENT &a, uint32_t r) {
    const GATOM_LIST &head = rules[r].head;
    const size_t n = head.size();
    for (size_t i = 0; i < n; ++i) {
        GATOM_ID h = head[i];
        TRUTH_VALUE v = a[h];
        if (isTrueValue(v)) return 1;
        if (v != TRUTH_MUST_BE_TRUE) continue;
        // The only support of h is this rule, and another head atom of it must be true too, so the
        // rule cannot support both.
        if (supportCount[h] == 1 && ruleState[r].mustBeTrueHead > 1) return mg.fail(CONFLICT_UNSUPPORTED, 0, h);
        for (size_t j = i + 1; j < n; ++j)
            if (isTrueValue(a[head[j]])) return 1;
        mg.confirmMustBeTrue(a, h);
        // The other head atoms may still be open: the model check must look at this atom.
        mg.stability().noteConfirmedHead(h);
        return 1;
    }
    return 1;
}


// --- Occurrence lists and counters --------------------------------------------------------------

namespace {

// Builds one family of flat occurrence lists in two passes: counting per atom, then filling.
// Entries marked "front" go before `componentEnd`, the first of them last (each new front entry
// is placed at the very front), the others after it in the order they come. Every item is
// written by the filling pass, so the arrays are resized, not cleared.
struct LIST_BUILDER {
    // Pass one counts entries per atom in `start` (shifted by one) and front entries in frontFill;
    // pass two places each item.
    OCCURRENCE_LISTS &lists;
    bool counting = true;

    LIST_BUILDER(OCCURRENCE_LISTS &l, uint32_t n) : lists(l) {
        lists.start.assign(n + 1, 0);
        // While counting, frontFill holds the front entry count; startFilling turns it into a
        // position.
        lists.frontFill.assign(n, 0);  // the front entries per atom while counting
    }
    void add(GATOM_ID atom, uint32_t item, bool front) {
        if (counting) {
            ++lists.start[atom + 1];
            if (front) ++lists.frontFill[atom];
            return;
        }
        // Front entries fill downwards from the component end, so the first added ends nearest it;
        // the others fill upwards from the same point.
        if (front)
            lists.items[--lists.frontFill[atom]] = item;
        else
            lists.items[lists.backFill[atom]++] = item;
    }
    // Prefix sums turn counts into starts, and each atom's split point is its start plus its front
    // count. Example: counts 2 and 3, one front entry for atom 0: start {0,2,5}, atom 0 splits at
    // 1 and atom 1 at 2.
    void startFilling(bool withComponentEnd) {
        uint32_t n = static_cast<uint32_t>(lists.frontFill.size());
        for (uint32_t a = 0; a < n; ++a) lists.start[a + 1] += lists.start[a];
        lists.items.resize(lists.start[n]);
        lists.backFill.resize(n);
        if (withComponentEnd)
            lists.componentEnd.resize(n);
        else
            lists.componentEnd.clear();
        for (uint32_t a = 0; a < n; ++a) {
            uint32_t end = lists.start[a] + lists.frontFill[a];
            lists.frontFill[a] = end;
            lists.backFill[a] = end;
            if (withComponentEnd) lists.componentEnd[a] = end;
        }
        counting = false;
    }
};

}  // namespace

// Weak constraint levels map to indices of the cost vector; a level below 1 or one the vector does
// not know is an internal error.
void RULE_PROPAGATOR::readWeights(const COST_VECTOR &costs) {
    weakLevelIndex.resize(weakConstraints.size());
    weakWeight.resize(weakConstraints.size());
    for (size_t i = 0; i < weakConstraints.size(); ++i) {
        int32_t l = integerValue(weakConstraints[i].level);
        int32_t index = l >= 1 ? costs.indexOfLevel(static_cast<uint32_t>(l)) : -1;
        if (index < 0) internalError("weak constraint level");
        weakLevelIndex[i] = static_cast<uint32_t>(index);
        // Weights are unsigned 32-bit fixed-point numbers; they add up in 64 bits.
        weakWeight[i] = static_cast<uint32_t>(integerValue(weakConstraints[i].weight));
    }
}

int RULE_PROPAGATOR::startRun(TRUTH_ASSIGNMENT &a, uint32_t n, const GROUND_COMPONENTS *components, bool wellFoundedOnly) {
    wellFounded = wellFoundedOnly;
    // The source check must be started before this call, for checksSources to see it active.
    checksSources = unfounded.active();
    supportCount.assign(n, 0);

    // The lists, in two passes over the program.
    LIST_BUILDER head(headOccurrences, n), positive(positiveBodyOccurrences, n), negative(negativeBodyOccurrences, n);
    LIST_BUILDER kPositive(positiveConstraintOccurrences, n), kNegative(negativeConstraintOccurrences, n);
    LIST_BUILDER wPositive(positiveWeakOccurrences, n), wNegative(negativeWeakOccurrences, n);
    // Both passes must visit the same entries in the same order with the same front flags, or the
    // filling positions would not match the counts.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            head.startFilling(true);
            positive.startFilling(true);
            negative.startFilling(false);
            kPositive.startFilling(false);
            kNegative.startFilling(false);
            wPositive.startFilling(false);
            wNegative.startFilling(false);
        }
        for (uint32_t i = 0; i < rules.size(); ++i) {
            const GRULE &r = rules[i];
            for (GATOM_ID h : r.head) {
                // A head entry goes in front when another head atom of the rule lies in the same
                // component (components with index below 0 are none).
                bool front = false;
                if (components) {
                    int32_t c = components->ofAtom[h];
                    for (GATOM_ID other : r.head)
                        if (other != h && c >= 0 && components->ofAtom[other] == c) front = true;
                }
                head.add(h, i, front);
            }
            if (!r.hasBody) continue;
            for (const GLITERAL &l : r.body.positive()) {
                // A positive body entry goes in front when a head atom of the rule other than this
                // atom lies in its component.
                bool front = false;
                if (components) {
                    int32_t c = components->ofAtom[l.atom];
                    for (GATOM_ID h : r.head)
                        if (h != l.atom && c >= 0 && components->ofAtom[h] == c) front = true;
                }
                positive.add(l.atom, i, front);
            }
            for (const GLITERAL &l : r.body.negative()) negative.add(l.atom, i, false);
        }
        for (uint32_t k = 0; k < constraints.size(); ++k) {
            for (const GLITERAL &l : constraints[k].body.positive()) kPositive.add(l.atom, k, false);
            for (const GLITERAL &l : constraints[k].body.negative()) kNegative.add(l.atom, k, false);
        }
        for (uint32_t w = 0; w < weakConstraints.size(); ++w) {
            for (const GLITERAL &l : weakConstraints[w].body.positive()) wPositive.add(l.atom, w, false);
            for (const GLITERAL &l : weakConstraints[w].body.negative()) wNegative.add(l.atom, w, false);
        }
    }

    // Every counter starts at 0, also those that a contradiction found while counting leaves
    // uncounted.
    ruleState.assign(rules.size(), RULE_STATE{});
    constraintState.assign(constraints.size(), CONSTRAINT_STATE{});
    weakState.assign(weakConstraints.size(), CONSTRAINT_STATE{});
    // Constraints are counted only after every rule passed; weak constraints only when neither
    // found a violation, adding the cost of those violated already.
    int consistent = initRules(a) && initConstraints(a);
    if (consistent) initWeakConstraints(a);
    return consistent;
}

// A size in entries (support counters and list items), not in bytes.
uint64_t RULE_PROPAGATOR::size() const {
    uint64_t size = supportCount.size();
    size += headOccurrences.items.size() + positiveBodyOccurrences.items.size() + negativeBodyOccurrences.items.size();
    size += positiveConstraintOccurrences.items.size() + negativeConstraintOccurrences.items.size();
    size += positiveWeakOccurrences.items.size() + negativeWeakOccurrences.items.size();
    return size;
}

int RULE_PROPAGATOR::initRules(TRUTH_ASSIGNMENT &a) {
    // Counts each rule's literals by value and finds which head atoms it supports. The first rule
    // violated already stops it with 0.
    for (uint32_t index = 0; index < rules.size(); ++index) {
        const GRULE &r = rules[index];
        RULE_STATE &s = ruleState[index];
        bool violated = true;
        for (uint32_t i = 0; i < r.head.size(); ++i) {
            TRUTH_VALUE v = a[r.head[i]];
            if (v == TRUTH_UNDEFINED) {
                ++s.openHead;
            } else if (v == TRUTH_MUST_BE_TRUE) {
                ++s.openHead;
                ++s.mustBeTrueHead;
            } else if (isTrueValue(v)) {
                // The first true head atom becomes the supported one; a second true head leaves
                // the rule supporting none.
                if (s.satisfied == 0) {
                    s.satisfied = SATISFIED_BY_HEAD;
                    s.supportedHead = i + 1;
                } else {
                    s.supportedHead = 0;
                }
            }
            // violated stays set only when every head atom is false and no body literal is
            // undefined or makes the body false; a must-be-true positive atom counts as holding
            // here.
            if (v != TRUTH_FALSE) violated = false;
        }
        if (r.hasBody) {
            for (const GLITERAL &l : r.body.positive()) {
                TRUTH_VALUE v = a[l.atom];
                if (v == TRUTH_UNDEFINED) {
                    ++s.openPositive;
                    violated = false;
                } else if (v == TRUTH_MUST_BE_TRUE) {
                    ++s.openPositive;
                    ++s.mustBeTruePositive;
                } else if (v == TRUTH_FALSE) {
                    s.satisfied |= SATISFIED_BY_BODY;
                    s.supportedHead = 0;
                    violated = false;
                }
            }
            for (const GLITERAL &l : r.body.negative()) {
                TRUTH_VALUE v = a[l.atom];
                if (v == TRUTH_UNDEFINED) {
                    ++s.openNegative;
                    violated = false;
                } else if (v != TRUTH_FALSE) {
                    s.satisfied |= SATISFIED_BY_BODY;
                    s.supportedHead = 0;
                    violated = false;
                }
            }
        }
        // A rule with a supported head counts for that atom alone; an unsatisfied one for every
        // head atom; one satisfied with no supported head for none.
        for (uint32_t i = 0; i < r.head.size(); ++i) {
            if (s.supportedHead != 0) {
                if (s.supportedHead == i + 1) ++supportCount[r.head[i]];
            } else if (s.satisfied == 0) {
                ++supportCount[r.head[i]];
            }
        }
        if (violated) return 0;
    }
    return 1;
}

namespace {

// Counts a constraint's literals by value; true when the constraint is violated already.
bool countConstraint(const GCONSTRAINT &k, CONSTRAINT_STATE &s, const TRUTH_ASSIGNMENT &a) {
    // Positive atoms that are true or must-be-true count as holding, negated ones must be false to
    // count so; an undefined literal is open and one that makes the body false satisfies it.
    s = CONSTRAINT_STATE{};
    bool violated = true;
    for (const GLITERAL &l : k.body.positive()) {
        TRUTH_VALUE v = a[l.atom];
        if (v == TRUTH_UNDEFINED) {
            ++s.openPositive;
            violated = false;
        } else if (v == TRUTH_FALSE) {
            s.satisfied = 1;
            violated = false;
        }
    }
    for (const GLITERAL &l : k.body.negative()) {
        TRUTH_VALUE v = a[l.atom];
        if (v == TRUTH_UNDEFINED) {
            ++s.openNegative;
            violated = false;
        } else if (v != TRUTH_FALSE) {
            s.satisfied = 1;
            violated = false;
        }
    }
    return violated;
}

}  // namespace

int RULE_PROPAGATOR::initConstraints(TRUTH_ASSIGNMENT &a) {
    for (size_t i = 0; i < constraints.size(); ++i) {
        const GCONSTRAINT &k = constraints[i];
        if (countConstraint(k, constraintState[i], a)) return 0;
    }
    return 1;
}

void RULE_PROPAGATOR::initWeakConstraints(TRUTH_ASSIGNMENT &a) {
    for (size_t i = 0; i < weakConstraints.size(); ++i) {
        const GWEAKCONSTRAINT &w = weakConstraints[i];
        // A weak constraint violated before any choice adds its weight to the cost right away.
        if (countConstraint(w, weakState[i], a)) a.addCost(weakLevelIndex[i], weakWeight[i]);
    }
}

void RULE_PROPAGATOR::markHeadCycleRules(const GROUND_COMPONENTS &components, const GROUND_DEPGRAPH &graph, uint32_t atoms) {
    // Every rule with a head atom in a component that is not head-cycle-free is flagged for the
    // HV_NON_HCF_BODY_TRUE count.
    for (uint32_t c = 0; c < components.count(); ++c) {
        if (components.kind[c] != GROUND_COMPONENTS::NOT_HCF) continue;
        for (uint32_t atom : graph.components[c]) {
            // Graph nodes numbered at or above `atoms` have no occurrence lists here.
            if (atom >= atoms) continue;
            for (uint32_t r : headOccurrences.of(atom)) ruleState[r].inHeadCycle = 1;
        }
    }
}

namespace {

// Takes the items that `drop` names out of the lists, keeping the order of the others; every
// dropped item lies after its atom's component end.
template <class DROP>
void dropItems(OCCURRENCE_LISTS &lists, DROP drop) {
    // Compaction in place: `to` never passes `from`, so each item is read before anything is
    // written over it.
    uint32_t n = static_cast<uint32_t>(lists.start.size() - 1);
    uint32_t to = 0;
    for (uint32_t atom = 0; atom < n; ++atom) {
        uint32_t from = lists.start[atom], end = lists.start[atom + 1];
        lists.start[atom] = to;
        // The component end keeps its distance from the start, which holds because no dropped item
        // lies before it. Example: start 10, end 12, new start 7 gives a new end of 9.
        if (!lists.componentEnd.empty()) lists.componentEnd[atom] = to + (lists.componentEnd[atom] - from);
        for (uint32_t k = from; k < end; ++k)
            if (!drop(lists.items[k])) lists.items[to++] = lists.items[k];
    }
    lists.start[n] = to;
    lists.items.resize(to);
}

}  // namespace

// `leaving` is indexed by rule. Only the head and positive body lists lose the leaving rules; the
// negative body and constraint lists keep them.
void RULE_PROPAGATOR::leaveLists(const std::vector<uint8_t> &leaving) {
    auto leaves = [&](uint32_t r) { return leaving[r] != 0; };
    dropItems(headOccurrences, leaves);
    dropItems(positiveBodyOccurrences, leaves);
}
