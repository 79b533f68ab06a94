// Propagation of assignments: the four assignment operations, the queue that drains them, and
// the inferences of rules, constraints and weak constraints. The order in which entries are
// taken and consequences drawn decides which answer set the search finds first, so it is kept
// exactly: first in, first out, and the consequences of one entry completely before the next.
#include "solver/model_generator.h"

namespace {

// Positive body literals still undecided: must-be-true atoms remain in openPositive but are
// counted in mustBeTruePositive, so openPositive 3 with mustBeTruePositive 1 gives 2.
inline uint32_t undefinedPositive(const RULE_STATE &r) { return r.openPositive - r.mustBeTruePositive; }
// Open head atoms plus undecided body literals, with must-be-true positives counted as decided;
// openHead 1, openPositive 2, mustBeTruePositive 1 and openNegative 0 give 2, so the rule cannot
// infer yet.
inline uint32_t openLiterals(const RULE_STATE &r) {
    return r.openHead + r.openPositive - r.mustBeTruePositive + r.openNegative;
}
// A must-be-true positive literal keeps the body from being true, because openPositive still
// counts it; noUndefinedBody below treats it as decided instead.
inline bool bodyTrue(const RULE_STATE &r) { return r.openPositive == 0 && r.openNegative == 0; }
inline bool noUndefinedBody(const RULE_STATE &r) { return undefinedPositive(r) + r.openNegative == 0; }

}  // namespace

// --- Assignment operations -------------------------------------------------------------------

void MODEL_GENERATOR::countTrueInNonHCF(GATOM_ID atom) {
    // Aggregate atoms never add to HV_NON_HCF_TRUE.
    if (aggregateAtom[atom]) return;
    int32_t c = components.ofAtom[atom];
    // A negative component index means the atom belongs to no component and is not counted.
    if (c >= 0 && components.kind[c] == GROUND_COMPONENTS::NOT_HCF) ++lookaheadRecord.counters[HV_NON_HCF_TRUE];
}

// Each assignment operation sets the value, records the reason and queues the atom; the
// consequences are drawn only when propagate takes the entry from the queue.
void MODEL_GENERATOR::setFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why) {
    ++lookaheadRecord.counters[HV_ASSIGNED];
    a.setValue(atom, TRUTH_FALSE);
    noteAssigned(atom, why);
    propagationQueue.push(TRUTH_FALSE, atom);
}

void MODEL_GENERATOR::setMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why) {
    int64_t *c = lookaheadRecord.counters;
    ++c[HV_MUST_BE_TRUE];
    ++c[HV_ASSIGNED];
    // Atoms with two and with three supporting rules are tallied apart from the total.
    if (supportCount[atom] == 2) ++c[HV_MUST_BE_TRUE_SUPPORT2];
    if (supportCount[atom] == 3) ++c[HV_MUST_BE_TRUE_SUPPORT3];
    a.setValue(atom, TRUTH_MUST_BE_TRUE);
    noteAssigned(atom, why);
    // mustBeTrueCount holds the atoms still waiting for support; confirmMustBeTrue and
    // assignCopies lower it, and closeInterpretation succeeds only when it is zero.
    ++a.mustBeTrueCount;
    propagationQueue.push(TRUTH_MUST_BE_TRUE, atom);
}

void MODEL_GENERATOR::setTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why) {
    a.setValue(atom, TRUTH_TRUE);
    noteAssigned(atom, why);
    propagationQueue.push(TRUTH_TRUE, atom);
    ++lookaheadRecord.counters[HV_ASSIGNED];
    countTrueInNonHCF(atom);
}

// Records no new reason and adds nothing to HV_ASSIGNED: the atom was assigned, and counted, when
// it became must-be-true.
void MODEL_GENERATOR::confirmMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    int64_t *c = lookaheadRecord.counters;
    ++c[HV_CONFIRMED];
    if (supportCount[atom] == 2) ++c[HV_CONFIRMED_SUPPORT2];
    if (supportCount[atom] == 3) ++c[HV_CONFIRMED_SUPPORT3];
    a.setValue(atom, TRUTH_TRUE_FROM_MUST_BE_TRUE);
    --a.mustBeTrueCount;
    propagationQueue.push(TRUTH_TRUE_FROM_MUST_BE_TRUE, atom);
    countTrueInNonHCF(atom);
}

// The look-ahead counts what the copy's rule would have counted: the copy assigned or confirmed,
// the rule satisfied, and its body decided.
void MODEL_GENERATOR::assignCopies(TRUTH_ASSIGNMENT &a, GATOM_ID b, TRUTH_VALUE kind) {
    int64_t *c = lookaheadRecord.counters;
    const MG_WHY why{REASON_COPY, static_cast<uint32_t>(b)};
    // The copies of b occupy copyAtoms[copyStart[b]] up to copyStart[b + 1]; copyStart[b] 4 and
    // copyStart[b + 1] 6 give the copies at positions 4 and 5.
    for (uint32_t k = copyStart[b], end = copyStart[b + 1]; k < end; ++k) {
        GATOM_ID e = copyAtoms[k];
        // A confirmation only upgrades copies that are still must-be-true; any other copy keeps
        // its value.
        if (kind == TRUTH_TRUE_FROM_MUST_BE_TRUE) {
            if (a[e] != TRUTH_MUST_BE_TRUE) continue;
            ++c[HV_CONFIRMED];
            ++c[HV_SATISFIED];
            ++c[HV_SATISFIED_CLOSED];
            // Copies are set directly and never queued, so they draw no consequences of their own.
            a.setValue(e, TRUTH_TRUE_FROM_MUST_BE_TRUE);
            --a.mustBeTrueCount;
            continue;
        }
        // Copies that are already decided keep their value.
        if (a[e] != TRUTH_UNDEFINED) continue;
        ++c[HV_ASSIGNED];
        a.setValue(e, kind);
        noteAssigned(e, why);
        switch (kind) {
        case TRUTH_FALSE: ++c[HV_SATISFIED]; break;
        case TRUTH_MUST_BE_TRUE:
            ++c[HV_MUST_BE_TRUE];
            ++c[HV_BODY_DECIDED];
            ++a.mustBeTrueCount;
            break;
        // Reached for TRUTH_TRUE.
        default:
            ++c[HV_SATISFIED];
            ++c[HV_SATISFIED_CLOSED];
            ++c[HV_BODY_DECIDED];
            break;
        }
    }
}

// An element of the aggregates (or an aggregate atom made true directly) got a value: its copies
// take it, and the aggregates' values follow.
inline int MODEL_GENERATOR::elementDecided(TRUTH_ASSIGNMENT &a, GATOM_ID atom, TRUTH_VALUE kind) {
    // The copies take the value before the aggregates are updated; a zero result from the update
    // ends propagation as a conflict.
    if (hasCopies(atom)) assignCopies(a, atom, kind);
    return aggregates.updateAggregatesOfAtom(a, atom, kind != TRUTH_FALSE);
}

// --- The queue -------------------------------------------------------------------------------

int MODEL_GENERATOR::propagate(TRUTH_ASSIGNMENT &a) {
    // Repeats because the unfounded-set checks and the weak-constraint scan can queue new entries
    // after the queue has run empty.
    for (;;) {
        // Cleared each round; weakConstraintLiteralTrue sets it when a weak constraint's body
        // becomes true and its weight is added.
        weakConstraintViolated = false;
        while (!propagationQueue.empty()) {
            // Entries leave in the order they were pushed, and each entry's consequences are drawn
            // completely before the next is taken.
            LITERAL_QUEUE_ENTRY e = propagationQueue.pop();
            int ok = 1;
            switch (e.kind) {
            case TRUTH_FALSE: ok = propagateFalse(a, e.atom); break;
            case TRUTH_MUST_BE_TRUE: ok = propagateMustBeTrue(a, e.atom); break;
            case TRUTH_TRUE_FROM_MUST_BE_TRUE: ok = propagateConfirmed(a, e.atom); break;
            case TRUTH_TRUE: ok = propagateTrue(a, e.atom); break;
            // Any other kind is popped and ignored.
            default: break;
            }
            if (!ok) {
                // After a conflict the remaining entries and pending unfounded checks are
                // discarded, so the next call starts from an empty queue.
                propagationQueue.clear();
                if (unfounded.active()) unfounded.dropPendingChecks();
                return 0;
            }
        }
        // The unfounded-set checks run only once the queue is drained, so they see every
        // consequence of the entries taken so far.
        if (unfounded.active() && !unfounded.checkQueued(a)) {
            propagationQueue.clear();
            unfounded.dropPendingChecks();
            return 0;
        }
        // A newly added cost can push other weak constraints with one open literal over the best
        // cost, so all of them are scanned again.
        if (!wellFounded && weakConstraintViolated) propagateWeakConstraints(a);
        // Returns 1 only after a round in which neither step queued anything.
        if (propagationQueue.empty()) return 1;
    }
}

// --- Shared steps ----------------------------------------------------------------------------

int MODEL_GENERATOR::dropSupport(TRUTH_ASSIGNMENT &, uint32_t r) {
    RULE_STATE &s = ruleState[r];
    // supportedHead is a 1-based index into the rule's head, and 0 means the rule supports no
    // atom; supportedHead 2 refers to head[1].
    if (s.supportedHead == 0) return 1;
    GATOM_ID h = rules[r].head[s.supportedHead - 1];
    decrementSupport(h);
    if (unfounded.active()) {
        unfounded.queueComponentOf(h);
        unfounded.sourceMayBeLost(r, h);
    }
    // The head atom has lost its last supporting rule; supportedHead is left unchanged on this
    // path.
    if (supportCount[h] == 0) return fail(CONFLICT_UNSUPPORTED, 0, h);
    setCounter(s.supportedHead, 0);
    return 1;
}

int MODEL_GENERATOR::bodyFalse(TRUTH_ASSIGNMENT &a, uint32_t r) {
    RULE_STATE &s = ruleState[r];
    // On first satisfaction the rule is marked satisfied by its body, and withdrawSupport is
    // called with -1, so no head atom is passed.
    if (s.satisfied == 0) {
        ++lookaheadRecord.counters[HV_SATISFIED];
        // Counted as closed when no head atom is open or no body literal is undecided.
        if (s.openHead == 0 || noUndefinedBody(s)) ++lookaheadRecord.counters[HV_SATISFIED_CLOSED];
        setCounter(s.satisfied, SATISFIED_BY_BODY);
        return withdrawSupport(a, r, -1);
    }
    // A rule already satisfied by its head gains the body flag; any support it still gives is then
    // dropped.
    if (s.satisfied == SATISFIED_BY_HEAD) setCounter(s.satisfied, SATISFIED_BY_HEAD | SATISFIED_BY_BODY);
    return dropSupport(a, r);
}

// Unlike bodyFalse, the true atom is passed to withdrawSupport.
int MODEL_GENERATOR::headTrue(TRUTH_ASSIGNMENT &a, uint32_t r, GATOM_ID atom) {
    RULE_STATE &s = ruleState[r];
    if (s.satisfied == 0) {
        ++lookaheadRecord.counters[HV_SATISFIED];
        if (s.openHead == 0 || noUndefinedBody(s)) ++lookaheadRecord.counters[HV_SATISFIED_CLOSED];
        setCounter(s.satisfied, SATISFIED_BY_HEAD);
        // A true body in a rule inside a head cycle is counted at the moment the head satisfies
        // the rule.
        if (bodyTrue(s) && s.inHeadCycle) ++lookaheadRecord.counters[HV_NON_HCF_BODY_TRUE];
        return withdrawSupport(a, r, atom);
    }
    // Support was already dropped when the body became false, so only the flag is added.
    if (s.satisfied == SATISFIED_BY_BODY) {
        setCounter(s.satisfied, SATISFIED_BY_HEAD | SATISFIED_BY_BODY);
        return 1;
    }
    return dropSupport(a, r);
}

void MODEL_GENERATOR::constraintSatisfied(uint32_t k) {
    CONSTRAINT_STATE &s = constraintState[k];
    // Satisfying a constraint twice counts once.
    if (s.satisfied) return;
    setCounter(s.satisfied, 1);
    ++lookaheadRecord.counters[HV_SATISFIED];
    ++lookaheadRecord.counters[HV_SATISFIED_CLOSED];
}

void MODEL_GENERATOR::weakConstraintSatisfied(uint32_t w) {
    CONSTRAINT_STATE &s = weakState[w];
    if (s.satisfied) return;
    setCounter(s.satisfied, 1);
    // Weights are summed per level only when the look-ahead records costs.
    if (lookaheadRecord.hasCosts) lookaheadRecord.satisfiedWeight.values[weakLevelIndex[w]] += weakWeight[w];
}

inline int MODEL_GENERATOR::constraintLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t k, bool negative) {
    CONSTRAINT_STATE &s = constraintState[k];
    if (s.satisfied) return 1;
    decrementCounter(negative ? s.openNegative : s.openPositive);
    // With one open literal left, that literal is forced; with none left, propagateConstraint
    // reports a conflict. For openPositive 1 and openNegative 1, a positive literal becoming true
    // leaves a sum of 1, so the negative atom becomes must-be-true.
    if (s.openPositive + s.openNegative < 2) return propagateConstraint(a, k);
    return 1;
}

int MODEL_GENERATOR::weakConstraintLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t w, bool negative) {
    CONSTRAINT_STATE &s = weakState[w];
    if (s.satisfied) return 1;
    decrementCounter(negative ? s.openNegative : s.openPositive);
    uint32_t n = s.openPositive + s.openNegative;
    // With one literal left and a weight that would reach the best cost, the last literal is
    // forced so that the body stays false.
    if (!wellFounded && n == 1 && exceedsBestCost(w, a.levelCosts)) {
        forceLastOpenLiteral(a, weakConstraints[w].body, s.openPositive, s.openNegative, {REASON_WEAK_CONSTRAINT, w});
        return 1;
    }
    // The body is true: its weight is added to the assignment's cost at its level.
    if (n == 0) {
        a.addCost(weakLevelIndex[w], weakWeight[w]);
        if (costFailsBest(a.levelCosts)) return fail(CONFLICT_COST, 0, 0);
        // Makes propagate rescan every weak constraint against the higher cost.
        weakConstraintViolated = true;
    }
    return 1;
}

// While optimising a cost that reaches the best cost fails; once the optimum is known only a
// greater one does.
bool MODEL_GENERATOR::costFailsBest(const COST_VECTOR &cost) const {
    // Without a best cost nothing fails.
    if (!hasBestCost) return false;
    int c = compareCosts(cost, bestCost);
    // An equal cost (c == 0) fails while optimising and passes once the optimum is known.
    return optimumKnown ? c > 0 : c >= 0;
}

bool MODEL_GENERATOR::exceedsBestCost(uint32_t i, const COST_VECTOR &cost) const {
    if (!hasBestCost) return false;
    uint32_t index = weakLevelIndex[i];
    // The cost with the weight added, compared from the highest level down without a copy.
    int c = 0;
    // Walks the levels from the highest index down to 0 and stops at the first level that differs;
    // c stays 0 when every level is equal.
    for (uint32_t l = cost.levels; l-- > 0;) {
        // With two levels, cost {5, 1}, best {3, 1} and weight 2 at index 0, level 1 is equal and
        // level 0 gives 7 > 3, so c is 1.
        uint64_t v = cost.values[l] + (l == index ? weakWeight[i] : 0);
        if (v != bestCost.values[l]) {
            c = v > bestCost.values[l] ? 1 : -1;
            break;
        }
    }
    return optimumKnown ? c > 0 : c >= 0;
}

// --- Consequences per kind -------------------------------------------------------------------

// A body literal of R became true: its open counter drops (`open` is openPositive or
// openNegative of R). An atom confirmed from must-be-true was counted as true already; it only
// leaves mustBeTruePositive. A rule with at most one open literal left infers; one whose body is
// now true confirms a must-be-true head atom.
int MODEL_GENERATOR::bodyLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t r, uint32_t &open, bool confirmed) {
    RULE_STATE &s = ruleState[r];
    // A rule satisfied by its body ignores further body literals.
    if (s.satisfied & SATISFIED_BY_BODY) return 1;
    decrementCounter(open);
    // A rule satisfied only by its head keeps counting its body, solely to record a true body in a
    // head cycle.
    if (s.satisfied == SATISFIED_BY_HEAD) {
        if (bodyTrue(s) && s.inHeadCycle) ++lookaheadRecord.counters[HV_NON_HCF_BODY_TRUE];
        return 1;
    }
    if (s.satisfied != 0) return 1;
    // For a confirmed atom both openPositive and mustBeTruePositive drop by one, so
    // undefinedPositive is unchanged while bodyTrue may now hold.
    if (confirmed) decrementCounter(s.mustBeTruePositive);
    // With fewer than two open literals the rule infers; otherwise a true body confirms a
    // must-be-true head atom, except under -wf.
    if (openLiterals(s) < 2) {
        if (!propagateRule(a, r)) return 0;
    } else if (s.mustBeTrueHead && bodyTrue(s) && !wellFounded) {
        if (!confirmSupportedHead(a, r)) return 0;
    }
    // A confirmation decides no literal that was undecided, so only other calls count the body as
    // decided.
    if (!confirmed && noUndefinedBody(s)) ++lookaheadRecord.counters[HV_BODY_DECIDED];
    return 1;
}

int MODEL_GENERATOR::propagateFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    if (!propagateNogoods(a, falseLiteral(atom))) return 0;
    if (!wellFounded) {
        // Under -wf aggregates are skipped; otherwise a false aggregate atom is handled by the
        // aggregates, and a false element updates its copies and aggregates.
        int ok = aggregateAtom[atom]                 ? aggregates.propagateFalseAggregate(a, atom)
                 : aggregates.hasOccurrences(atom) ? elementDecided(a, atom, TRUTH_FALSE)
                                                   : 1;
        if (!ok) return 0;
    }
    // A false positive body literal makes the body false and satisfies the rule.
    for (uint32_t r : positiveBodyOccurrences.of(atom))
        if (!bodyFalse(a, r)) return 0;
    for (uint32_t k : positiveConstraintOccurrences.of(atom)) constraintSatisfied(k);
    for (uint32_t w : positiveWeakOccurrences.of(atom)) weakConstraintSatisfied(w);
    for (uint32_t r : negativeBodyOccurrences.of(atom))
        if (!bodyLiteralTrue(a, r, ruleState[r].openNegative, false)) return 0;
    // A false head atom closes one head position; a rule with head {p, q} and a true body then has
    // openLiterals 1 and infers q.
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

int MODEL_GENERATOR::propagateMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    if (!propagateNogoods(a, trueLiteral(atom))) return 0;
    // An aggregate atom is handled by the aggregates even under -wf; an element is skipped under
    // -wf.
    if (aggregateAtom[atom]) {
        if (!aggregates.propagateTrueAggregate(a, atom)) return 0;
    } else if (!wellFounded && aggregates.hasOccurrences(atom)) {
        if (!elementDecided(a, atom, TRUTH_MUST_BE_TRUE)) return 0;
    }
    for (uint32_t r : negativeBodyOccurrences.of(atom))
        if (!bodyFalse(a, r)) return 0;
    for (uint32_t k : negativeConstraintOccurrences.of(atom)) constraintSatisfied(k);
    for (uint32_t w : negativeWeakOccurrences.of(atom)) weakConstraintSatisfied(w);
    // With a single supporting rule left, forceSupportingRule is called for that atom.
    if (supportCount[atom] == 1 && !forceSupportingRule(a, atom)) return 0;
    for (uint32_t r : headOccurrences.of(atom)) {
        RULE_STATE &s = ruleState[r];
        // A must-be-true head atom takes the rule from the atoms it sources in other components.
        if (unfounded.active() && !(s.satisfied & SATISFIED_BY_BODY)) {
            const GATOM_LIST &head = rules[r].head;
            if (s.satisfied == 0) {
                for (GATOM_ID h : head)
                    if (h != atom) unfounded.sourceMayBeLost(r, h);
            } else if (s.supportedHead != 0 && head[s.supportedHead - 1] != atom) {
                unfounded.sourceMayBeLost(r, head[s.supportedHead - 1]);
            }
        }
        // Satisfied rules do not count a must-be-true head atom.
        if (s.satisfied) continue;
        incrementCounter(s.mustBeTrueHead);
        // A rule whose body is already true confirms its head at once.
        if (bodyTrue(s) && !wellFounded && !confirmSupportedHead(a, r)) return 0;
    }
    for (uint32_t r : positiveBodyOccurrences.of(atom)) {
        RULE_STATE &s = ruleState[r];
        if (s.satisfied) continue;
        // openPositive stays while mustBeTruePositive rises: openPositive 2 with
        // mustBeTruePositive 0 becomes one undecided literal, and bodyTrue still fails.
        incrementCounter(s.mustBeTruePositive);
        if (openLiterals(s) < 2 && !propagateRule(a, r)) return 0;
        if (noUndefinedBody(s)) ++lookaheadRecord.counters[HV_BODY_DECIDED];
    }
    for (uint32_t k : positiveConstraintOccurrences.of(atom))
        if (!constraintLiteralTrue(a, k, false)) return 0;
    for (uint32_t w : positiveWeakOccurrences.of(atom))
        if (!weakConstraintLiteralTrue(a, w, false)) return 0;
    return 1;
}

int MODEL_GENERATOR::propagateConfirmed(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    // Nogoods, aggregates, negative bodies and constraints are not visited here; only copies,
    // heads, support and positive bodies see the confirmation.
    if (hasCopies(atom)) assignCopies(a, atom, TRUTH_TRUE_FROM_MUST_BE_TRUE);
    for (uint32_t r : headOccurrences.of(atom))
        if (!headTrue(a, r, atom)) return 0;
    if (supportCount[atom] == 1 && !forceSupportingRule(a, atom)) return 0;
    for (uint32_t r : positiveBodyOccurrences.of(atom))
        if (!bodyLiteralTrue(a, r, ruleState[r].openPositive, true)) return 0;
    return 1;
}

int MODEL_GENERATOR::propagateTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    if (!propagateNogoods(a, trueLiteral(atom))) return 0;
    // Aggregate atoms and elements alike go through elementDecided as true.
    if (!wellFounded && (aggregateAtom[atom] || aggregates.hasOccurrences(atom)) &&
        !elementDecided(a, atom, TRUTH_TRUE))
        return 0;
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

int MODEL_GENERATOR::propagateRule(TRUTH_ASSIGNMENT &a, uint32_t r) {
    const RULE_STATE &s = ruleState[r];
    // Called only with fewer than two open literals, so one open head atom means no body literal
    // is undecided.
    if (s.openHead == 1) {
        for (GATOM_ID h : rules[r].head) {
            TRUTH_VALUE v = a[h];
            if (v == TRUTH_UNDEFINED) {
                // A must-be-true positive body literal makes the head must-be-true instead of
                // true, since its own truth is not yet confirmed.
                if (s.mustBeTruePositive == 0)
                    setTrue(a, h, {REASON_RULE_HEAD, r});
                else
                    setMustBeTrue(a, h, {REASON_RULE_HEAD, r});
                break;
            }
            // An already must-be-true head is confirmed only when every positive body literal is
            // true.
            if (v == TRUTH_MUST_BE_TRUE) {
                if (s.mustBeTruePositive == 0) confirmMustBeTrue(a, h);
                break;
            }
        }
        return 1;
    }
    // No head atom is open: the last undecided body literal is forced to keep the body false, and
    // with none left the rule is violated.
    if (forceLastOpenLiteral(a, rules[r].body, undefinedPositive(s), s.openNegative, {REASON_RULE_BODY, r})) return 1;
    return fail(CONFLICT_RULE, r, 0);
}

// A body that must not become true and has exactly one undecided literal left: that literal
// takes the value that keeps the body false (a positive one false, a negative one must-be-true).
// Answers 1 when the body had such a literal, also under -wf, which draws no such inference.
int MODEL_GENERATOR::forceLastOpenLiteral(TRUTH_ASSIGNMENT &a, const GBODY &body, uint32_t openPositive,
                                          uint32_t openNegative, MG_WHY why) {
    if (openPositive == 1) {
        // Under -wf nothing is set, yet the answer stays 1, so no conflict is reported.
        if (wellFounded) return 1;
        for (const GLITERAL &l : body.positive())
            if (a[l.atom] == TRUTH_UNDEFINED) {
                setFalse(a, l.atom, why);
                break;
            }
        return 1;
    }
    if (openNegative == 1) {
        if (wellFounded) return 1;
        for (const GLITERAL &l : body.negative())
            if (a[l.atom] == TRUTH_UNDEFINED) {
                // A negative literal's atom becomes must-be-true rather than true; it still needs
                // support before closeInterpretation accepts it.
                setMustBeTrue(a, l.atom, why);
                break;
            }
        return 1;
    }
    // No undecided literal: callers turn this 0 into a conflict, except the weak-constraint
    // callers, which ignore it.
    return 0;
}

int MODEL_GENERATOR::propagateConstraint(TRUTH_ASSIGNMENT &a, uint32_t k) {
    const CONSTRAINT_STATE &s = constraintState[k];
    // A zero from forceLastOpenLiteral means the whole body is true and the constraint is
    // violated.
    if (forceLastOpenLiteral(a, constraints[k].body, s.openPositive, s.openNegative, {REASON_CONSTRAINT, k})) return 1;
    return fail(CONFLICT_CONSTRAINT, k, 0);
}

int MODEL_GENERATOR::propagateWeakConstraints(TRUTH_ASSIGNMENT &a) {
    if (wellFounded) return 1;
    // Every weak constraint is scanned; forced literals are only queued and are drained by the
    // next round of propagate.
    for (uint32_t w = 0; w < weakState.size(); ++w) {
        const CONSTRAINT_STATE &s = weakState[w];
        if (!s.satisfied && s.openPositive + s.openNegative == 1 && exceedsBestCost(w, a.levelCosts))
            forceLastOpenLiteral(a, weakConstraints[w].body, s.openPositive, s.openNegative, {REASON_WEAK_CONSTRAINT, w});
    }
    return 1;
}

int MODEL_GENERATOR::propagateInitial(TRUTH_ASSIGNMENT &a) {
    // Once the optimum is known, later calls keep bestCost as it is.
    if (!optimumKnown) {
        bestCost = costBound;
        // A bound whose level layout differs from the assignment's costs is replaced by an
        // unbounded vector.
        if (bestCost.levelNumbers != a.levelCosts.levelNumbers)
            bestCost = COST_VECTOR(a.levelCosts.levelNumbers, COST_NO_BOUND);
        hasBestCost = true;
        // A given bound counts as a known optimum, so a cost equal to it passes.
        optimumKnown = costBoundGiven;
    }
    uint32_t n = groundAtomCount;
    for (uint32_t i = 0; i < n; ++i) {
        GATOM_ID atom = static_cast<GATOM_ID>(i);
        // Only atoms without supporting rules are made false here; aggregate atoms and atoms
        // already assigned are skipped.
        if (supportCount[atom] != 0 || aggregateAtom[atom] || a[atom] != TRUTH_UNDEFINED) continue;
        // An atom that occurs nowhere else is made false silently; one that is an element of an
        // aggregate goes through the queue like any other, so that the aggregate learns of it.
        if (positiveBodyOccurrences.empty(atom) && negativeBodyOccurrences.empty(atom) &&
            positiveConstraintOccurrences.empty(atom) && negativeConstraintOccurrences.empty(atom) &&
            positiveWeakOccurrences.empty(atom) && negativeWeakOccurrences.empty(atom) && !aggregates.isElement(atom))
        {
            // A silent assignment is neither queued nor counted in HV_ASSIGNED.
            a.setValue(atom, TRUTH_FALSE);
            noteAssigned(atom, {REASON_UNSUPPORTED, 0});
        } else {
            setFalse(a, atom, {REASON_UNSUPPORTED, 0});
        }
    }
    // Rules that start with fewer than two open literals infer before any queued entry is taken.
    for (uint32_t r = 0; r < ruleState.size(); ++r)
        if (openLiterals(ruleState[r]) < 2 && !propagateRule(a, r)) return 0;
    if (!wellFounded) {
        // Under -wf constraints, weak constraints and aggregates draw no initial inferences.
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
        if (!aggregates.propagateAll(a)) return 0;
    }
    // Draws the consequences of everything queued above.
    return propagate(a);
}

// A must-be-true atom waits while the others close: making an atom false may complete the body
// of the rule that supports it (a rule "g :- not f" for a must-be-true g). Whatever is still
// must-be-true when every atom is decided has no support.
int MODEL_GENERATOR::closeInterpretation(TRUTH_ASSIGNMENT &a) {
    uint32_t n = groundAtomCount;
    // Atoms are closed in ascending order, each followed by full propagation, so later atoms see
    // what earlier ones caused.
    for (uint32_t i = 0; i < n; ++i) {
        GATOM_ID atom = static_cast<GATOM_ID>(i);
        // A copy takes its value with the atom it copies.
        if (a[atom] != TRUTH_UNDEFINED || original(atom) != atom) continue;
        // Every atom still undefined is made false, with the choices as its reason.
        setFalse(a, atom, {REASON_CHOICES, 0});
        if (!propagate(a)) return 0;
    }
    // Succeeds only if no must-be-true atom remains.
    return a.mustBeTrueCount == 0;
}
