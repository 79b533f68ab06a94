// The copy atoms of a search, a part of the model generator: the element atoms of aggregates
// that only repeat the value of one other atom, which the search leaves undecided until a leaf.
//
// An element e of the propagated aggregates whose one rule is "e :- b." (one head atom, one
// positive body atom b, neither an aggregate atom) and that occurs in no other rule, constraint or
// weak constraint (as the grounder writes the conjunction of an aggregate element) has b's value
// in every answer set, and nothing but that rule and the aggregates (which read b, see
// AGGREGATE_PROPAGATION::followedAtom) reads it. The answer-set search leaves such rules out of
// the occurrence lists and out of the activity order, and leaves e undefined until a leaf has
// closed every other atom: then e takes b's value, on the leaf's level, before the candidate is
// checked and shown (`giveValues`). Most atoms of programs with many aggregate elements are such
// copies, and they cost the propagation, the trail and the backjumps nothing. A copy is never a
// candidate of the chooser (it occurs in no list) and never closed false at a leaf; the nogoods
// that callers ask for over copies are taken over b (`original`). Not in programs whose partial
// interpretations are model-checked (forwards, with a head cycle), where the check would read
// copies undefined.
//
// The generator owns one COPY_ATOMS: a run of the answer-set search finds the copies once the
// occurrence lists are built and the aggregates' elements registered (`find`), takes their rules
// out of the lists and the copies out of the activity order, and drops them at its end
// (`release`). Per atom `copyOf` names the atom it copies, or -1; the copies of b are
// copyAtoms[copyStart[b] .. copyStart[b + 1]). b is never a copy itself: it occurs in the body of
// e's rule. The tables are empty and `original` is the identity while no copy is active;
// `original` and `hasCopies` are read for every propagated atom, and stay inline over flat arrays.
#ifndef QUARN_SOLVER_COPY_ATOMS_H
#define QUARN_SOLVER_COPY_ATOMS_H

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/ground_depgraph.h"
#include "solver/heuristic_value.h"
#include "solver/truth_assignment.h"

class AGGREGATE_PROPAGATION;
class RULE_PROPAGATOR;

class COPY_ATOMS {
public:
    // Whether the run folds copies at all.
    bool active() const { return copiesActive; }
    // The atom whose value a copy atom takes, or the atom itself.
    GATOM_ID original(GATOM_ID atom) const { return copiesActive && copyOf[atom] >= 0 ? copyOf[atom] : atom; }
    // Whether some copy takes b's value, and how many do.
    bool hasCopies(GATOM_ID b) const { return copiesActive && copyStart[b] != copyStart[b + 1]; }
    uint32_t copiesOf(GATOM_ID b) const { return copyStart[b + 1] - copyStart[b]; }
    // Every copy, the copies of one atom together.
    const std::vector<GATOM_ID> &atoms() const { return copyAtoms; }

    // Finds the copies of a run over `atomCount` atoms among `rules`, from the occurrence lists
    // of the rule propagator, the aggregates' elements and the components, with the assignment
    // that holds before any choice (the atoms and their body atoms must be undefined), and takes
    // their rules out of the propagator's lists. True when it found any: they are active then.
    bool find(const TRUTH_ASSIGNMENT &a, const std::vector<GRULE> &rules, RULE_PROPAGATOR &propagator,
              const AGGREGATE_PROPAGATION &aggregates, const GROUND_COMPONENTS &components, uint32_t atomCount);
    // At a leaf, where every atom but the copies is true or false: each copy takes the value of
    // the atom it copies, so that the backjump that leaves the candidate takes it back.
    void giveValues(TRUTH_ASSIGNMENT &a) const {
        for (GATOM_ID e : copyAtoms) a.setValue(e, a[copyOf[e]] == TRUTH_FALSE ? TRUTH_FALSE : TRUTH_TRUE);
    }
    // b got a value: the look-ahead counts into `counters` for b's copies what their rules counted
    // before copies were folded: the copy assigned or confirmed, the rule satisfied, and its body
    // decided.
    void countLookahead(GATOM_ID b, TRUTH_VALUE kind, int64_t *counters) const {
        int64_t *c = counters;
        int64_t n = copiesOf(b);
        switch (kind) {
        case TRUTH_FALSE:
            c[HV_ASSIGNED] += n;
            c[HV_SATISFIED] += n;
            break;
        case TRUTH_MUST_BE_TRUE:
            c[HV_ASSIGNED] += n;
            c[HV_MUST_BE_TRUE] += n;
            c[HV_BODY_DECIDED] += n;
            break;
        case TRUTH_TRUE_FROM_MUST_BE_TRUE:
            c[HV_CONFIRMED] += n;
            c[HV_SATISFIED] += n;
            c[HV_SATISFIED_CLOSED] += n;
            break;
        default:
            c[HV_ASSIGNED] += n;
            c[HV_SATISFIED] += n;
            c[HV_SATISFIED_CLOSED] += n;
            c[HV_BODY_DECIDED] += n;
            break;
        }
    }
    // The end of a run: no copy is active until the next finds them.
    void release() { copiesActive = false; }

private:
    friend struct MODEL_GENERATOR_INSIGHT;

    bool copiesActive = false;
    std::vector<GATOM_ID> copyOf;
    std::vector<uint32_t> copyStart;
    std::vector<GATOM_ID> copyAtoms;
    std::vector<uint8_t> copyRule;  // per rule: 1 for the rule of a copy
};

#endif
