// The rule and constraint propagator, a part of the model generator: the occurrence lists of the
// ground atoms, the counters of the ground rules, constraints and weak constraints, the support
// counters of the atoms, and the inferences that an atom's new value draws from them.
//
// The model generator owns one RULE_PROPAGATOR over the ground program it searches (which it only
// reads). A run builds the lists and counts the counters from the assignment (`startRun`); then,
// for every atom that propagation takes from the queue, the generator hands its new value here
// (`propagateFalse`, `propagateMustBeTrue`, `propagateConfirmed`, `propagateTrue`) after the
// learned nogoods and the aggregates have seen it. The counters change only through the
// generator's trails (`trailCounter`, `trailSupport`), stamped with its level, so that a backjump
// restores them; the counters of the rules that an assignment touches are read without the rules'
// heads and bodies. An inference assigns through the generator's assignment steps with its reason
// (a rule, a constraint, a weak constraint, the support of an atom), or reports a contradiction.
//
// It tells the unfounded-set check of a support change, and the stability check of a confirmed
// head atom; it reads the best cost of an optimising search from the generator's costs
// (solver/cost_optimisation.h). What propagation
// changes is counted for the look-ahead in the propagator's `lookaheadRecord`.
#ifndef QUARN_SOLVER_RULE_PROPAGATOR_H
#define QUARN_SOLVER_RULE_PROPAGATOR_H

#include <cstdint>
#include <span>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/ground_depgraph.h"
#include "solver/heuristic_value.h"
#include "solver/truth_assignment.h"

class COST_OPTIMISATION;
class MODEL_GENERATOR;
class UNFOUNDED_SET_CHECK;
struct MG_WHY;

// Per-atom lists of rule (or constraint) numbers in one contiguous array: the list of atom a is
// items[start[a] .. start[a + 1]). For head and positive-body lists of rules, while unfounded-set
// checks are active, the rules that matter inside the atom's own component come first, up to
// componentEnd[a]. A run builds them anew; the arrays and the fill positions of the build keep
// their size between runs, so that a generator searched many times over programs of one size
// (the check programs of secure planning) neither allocates nor clears them again.
struct OCCURRENCE_LISTS {
    std::vector<uint32_t> start;
    std::vector<uint32_t> items;
    std::vector<uint32_t> componentEnd;
    // Where the build places the next entry of each atom before and after componentEnd.
    std::vector<uint32_t> frontFill;
    std::vector<uint32_t> backFill;

    const uint32_t *begin(GATOM_ID a) const { return items.data() + start[a]; }
    const uint32_t *end(GATOM_ID a) const { return items.data() + start[a + 1]; }
    std::span<const uint32_t> of(GATOM_ID a) const { return {begin(a), end(a)}; }
    // The part of the list that matters inside the atom's component.
    std::span<const uint32_t> insideComponent(GATOM_ID a) const {
        return {begin(a), items.data() + componentEnd[a]};
    }
    bool empty(GATOM_ID a) const { return start[a] == start[a + 1]; }
};

// The search's counters of one ground rule, kept by rule number beside the ground program
// (`ruleState[i]` belongs to `rules[i]`), so that the ground program stays read-only and several
// searches can run over it. They count the head atoms and the positive and negative body
// literals still open and how many of those are must-be-true, and say whether the rule is satisfied,
// which head atom it alone supports and whether it lies in a head cycle; 32 bits each, so that
// long generated bodies cannot wrap them. Eight of them make one 32-byte record: the counters of the
// rules that an assignment touches are read without the rules' heads and bodies.
enum : uint32_t {
    SATISFIED_BY_BODY = 1,
    SATISFIED_BY_HEAD = 2,
};
struct RULE_STATE {
    uint32_t satisfied;           // SATISFIED_BY_BODY | SATISFIED_BY_HEAD
    uint32_t openHead;
    uint32_t openPositive;
    uint32_t openNegative;
    uint32_t mustBeTrueHead;
    uint32_t mustBeTruePositive;
    uint32_t supportedHead;       // the head atom that the rule alone supports, its position plus one
    uint32_t inHeadCycle;         // 1 when a head atom lies in a cyclic component that is not head-cycle-free
};
static_assert(sizeof(RULE_STATE) == 32);

// The counters of one ground constraint or weak constraint, by its number.
struct CONSTRAINT_STATE {
    uint32_t satisfied;
    uint32_t openPositive;
    uint32_t openNegative;
};

class RULE_PROPAGATOR {
public:
    RULE_PROPAGATOR(MODEL_GENERATOR &generator, UNFOUNDED_SET_CHECK &unfounded, const COST_OPTIMISATION &costs,
                    const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                    const std::vector<GWEAKCONSTRAINT> &weakConstraints)
        : mg(generator), unfounded(unfounded), costs(costs), rules(rules), constraints(constraints),
          weakConstraints(weakConstraints) {}

    // What propagation counts for the look-ahead of a literal: the propagator's inferences and the
    // generator's assignment steps count into it, the look-ahead resets and reads it.
    HEURISTIC_VALUE lookaheadRecord;

    // --- A run ---
    // The level index and weight of every weak constraint in cost vectors like `costs`.
    void readWeights(const COST_VECTOR &costs);
    // The occurrence lists over `atoms` atoms (with the rules that matter inside an atom's
    // component first when `components` is given) and the counters from the assignment: 0 when a
    // rule or constraint is violated already (the counters after it stay 0). Only the rules and
    // constraints the well-founded run reads draw inferences under `wellFounded`.
    int startRun(TRUTH_ASSIGNMENT &a, uint32_t atoms, const GROUND_COMPONENTS *components, bool wellFounded);
    // The rules with a head atom in a cyclic component that is not head-cycle-free.
    void markHeadCycleRules(const GROUND_COMPONENTS &components, const GROUND_DEPGRAPH &graph, uint32_t atoms);
    // The rules that `leaving` marks (one byte per rule) leave the head and positive-body lists,
    // the others keeping their order; none may stand before its atom's component end.
    void leaveLists(const std::vector<uint8_t> &leaving);
    // The occurrence lists stay as they are: the next run builds them anew in the same arrays.
    void release() { supportCount.clear(); }
    // The number of atoms and occurrences, the size that bounds the look-ahead.
    uint64_t size() const;

    // --- Propagation ---
    // The atom became false, must-be-true, true from must-be-true, or true: the inferences of the
    // rules, constraints and weak constraints it occurs in. 0 at a contradiction.
    int propagateFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int propagateMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int propagateConfirmed(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int propagateTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    // What holds before any choice: the rules and constraints with at most one open literal, and
    // the weak constraints whose violation would reach the best cost.
    int propagateInitial(TRUTH_ASSIGNMENT &a);
    // A weak constraint became violated since `clearViolation`: the others may force a literal now.
    void clearViolation() { weakConstraintViolated = false; }
    bool violationSeen() const { return weakConstraintViolated; }
    int propagateWeakConstraints(TRUTH_ASSIGNMENT &a);
    // Whether an atom occurs in no rule body, constraint or weak constraint.
    bool occursInNoBody(GATOM_ID atom) const {
        return positiveBodyOccurrences.empty(atom) && negativeBodyOccurrences.empty(atom) &&
               positiveConstraintOccurrences.empty(atom) && negativeConstraintOccurrences.empty(atom) &&
               positiveWeakOccurrences.empty(atom) && negativeWeakOccurrences.empty(atom);
    }

    // --- What the other parts read ---
    const OCCURRENCE_LISTS &headLists() const { return headOccurrences; }
    const OCCURRENCE_LISTS &positiveBodyLists() const { return positiveBodyOccurrences; }
    const OCCURRENCE_LISTS &negativeBodyLists() const { return negativeBodyOccurrences; }
    const OCCURRENCE_LISTS &positiveConstraintLists() const { return positiveConstraintOccurrences; }
    const OCCURRENCE_LISTS &negativeConstraintLists() const { return negativeConstraintOccurrences; }
    const RULE_STATE &stateOfRule(uint32_t r) const { return ruleState[r]; }
    const CONSTRAINT_STATE &stateOfConstraint(uint32_t k) const { return constraintState[k]; }
    uint32_t supportOf(GATOM_ID atom) const { return supportCount[atom]; }
    uint32_t weakLevelOf(uint32_t w) const { return weakLevelIndex[w]; }
    uint64_t weakWeightOf(uint32_t w) const { return weakWeight[w]; }

private:
    friend struct MODEL_GENERATOR_INSIGHT;

    // Counters change through these: the old value goes on the generator's trail first.
    void setCounter(uint32_t &counter, uint32_t value);
    void decrementCounter(uint32_t &counter);
    void incrementCounter(uint32_t &counter);
    void decrementSupport(GATOM_ID atom);

    int initRules(TRUTH_ASSIGNMENT &a);
    int initConstraints(TRUTH_ASSIGNMENT &a);
    void initWeakConstraints(TRUTH_ASSIGNMENT &a);
    int dropSupport(TRUTH_ASSIGNMENT &a, uint32_t r);
    int bodyFalse(TRUTH_ASSIGNMENT &a, uint32_t r);
    int headTrue(TRUTH_ASSIGNMENT &a, uint32_t r, GATOM_ID atom);
    int bodyLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t r, uint32_t &open, bool confirmed);
    void constraintSatisfied(uint32_t k);
    void weakConstraintSatisfied(uint32_t w);
    int constraintLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t k, bool negative);
    int weakConstraintLiteralTrue(TRUTH_ASSIGNMENT &a, uint32_t w, bool negative);
    int propagateRule(TRUTH_ASSIGNMENT &a, uint32_t r);
    int propagateConstraint(TRUTH_ASSIGNMENT &a, uint32_t k);
    int forceLastOpenLiteral(TRUTH_ASSIGNMENT &a, const GBODY &body, uint32_t openPositive, uint32_t openNegative,
                             MG_WHY why);
    bool exceedsBestCost(uint32_t w, const COST_VECTOR &cost) const;
    // --- Support counters ---
    int withdrawSupport(TRUTH_ASSIGNMENT &a, uint32_t r, GATOM_ID atom);
    int forceSupportingRule(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int confirmSupportedHead(TRUTH_ASSIGNMENT &a, uint32_t r);

    MODEL_GENERATOR &mg;
    UNFOUNDED_SET_CHECK &unfounded;  // told of support changes while it is active (`checksSources`)
    const COST_OPTIMISATION &costs;  // the best cost that a weak constraint's violation must not reach
    const std::vector<GRULE> &rules;
    const std::vector<GCONSTRAINT> &constraints;
    const std::vector<GWEAKCONSTRAINT> &weakConstraints;
    bool wellFounded = false;  // the run draws only the well-founded consequences (-wf)
    bool checksSources = false;
    bool weakConstraintViolated = false;

    OCCURRENCE_LISTS headOccurrences;
    OCCURRENCE_LISTS positiveBodyOccurrences;
    OCCURRENCE_LISTS negativeBodyOccurrences;
    OCCURRENCE_LISTS positiveConstraintOccurrences;
    OCCURRENCE_LISTS negativeConstraintOccurrences;
    OCCURRENCE_LISTS positiveWeakOccurrences;
    OCCURRENCE_LISTS negativeWeakOccurrences;
    // Per atom: the rules that can still support it.
    std::vector<uint32_t> supportCount;
    // The counters of the rules, constraints and weak constraints, by number; sized when a run
    // starts and never moved during it (the trails point into them).
    std::vector<RULE_STATE> ruleState;
    std::vector<CONSTRAINT_STATE> constraintState;
    std::vector<CONSTRAINT_STATE> weakState;
    // Per weak constraint (by position in `weakConstraints`): the index of its level in the cost
    // vectors and its weight, read once from its terms when a run starts.
    std::vector<uint32_t> weakLevelIndex;
    std::vector<uint64_t> weakWeight;
};

#endif
