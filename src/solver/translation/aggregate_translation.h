// Aggregates as rules: before the answer-set search, a #count, #max or #min atom that only
// constraints use is replaced by a literal over auxiliary atoms whose rules decide it from its
// elements, or, for a count that constraints forbid to reach 2, by the constraints of its pairs.
//
// A count whose guards need 1 is one atom `any :- e_i.` per element i. One that needs 2 and no
// more, where every constraint that uses it forbids two true elements (`:- #count{...} > 1.`, at
// most one), becomes those constraints with the aggregate literal replaced by each pair of
// elements: binary nogoods where the rest of the body is true, which the search core propagates
// in its implication lists, for up to COUNT_PAIRS_MOST_ELEMENTS elements (the pairs grow with
// their square). Used otherwise (`:- not #count{...} > 1.`, or exactly one) it stays an
// aggregate, and so does every count whose guards need 3 or more: the aggregate propagation keeps
// it whole and grows its counter during the search where the count's reasons keep taking part in
// contradictions (solver/propagators/counter_growth.h). Written as rules before the search,
// such a counter paid where its bound is tight (dominating sets with a #count per node, 7 to 60
// times fewer contradictions) and cost 10 to 25 times the time where the edges decide (balanced
// colourings, whose counters have 50,000 to 100,000 atoms); no size of the count tells the two
// apart, what its reasons do in the search does.
//
// A #max holds when an element within its guards [lo, hi] is true and no element above hi is;
// the elements below lo play no part. With W the elements within and B those above, its literal
// is any(W), or t :- any(W), not any(B), each any() an atom with a rule per element. A #min is the
// mirror image, B the elements below lo (a #min "at most k" over the neighbours' colours is
// whether a neighbour has a colour up to k). The extreme of the elements grounding found true
// (facts) keeps the aggregate when a verdict reads it.
//
// The auxiliary atoms are numbered from the ground atom table's size on and have no entry in it:
// only the search sees them. Their values follow from the elements' in every answer set, so the
// answer sets are the same, one to one, and they are never shown. Aggregates in rules (which may
// be recursive) and weak constraints, counts whose guards need 2 used otherwise than above or 3
// and more, and the other functions keep the aggregate propagation.
//
// Elements no guard reads, as their bodies: the parser gives a set whose conjunction is more than
// one literal an atom x of a hidden predicate per element, with the rule "x :- conjunction."; once
// grounding has dropped the facts, x often has one rule "x :- b." over a single atom. Such an x,
// used in no body, stands for b in every answer set. A #max element below every lower guard of its
// atoms (a #min element above every upper one) never changes a verdict, so the aggregate
// propagation leaves it out; its x is still a variable of the search, set by b through the rule's
// nogoods on every assignment of b (in a 3-colouring whose #min over the neighbours' colours reads
// colour 1 only, four such atoms per node and neighbour, most of the search's variables). Before
// the counts are translated, every set names b in place of such an x, and x loses its rule (it is
// false, and never shown). A set in which two elements would become equal (the same value through
// the same atom) is left as it is.
//
// The elements that a guard reads keep their atoms while an aggregate propagated as a whole reads
// them: following them as well takes the same variables out of the search, but then the nogoods
// and the activities name b where they named x, and the search went both ways (colourings with a
// #min and set covers faster, dominating sets with a #count per node slower). Once the atoms
// that read them are replaced, nothing reads such an x, and its rule goes as well.
#pragma once

#include <cstdint>

#include "grounding/ground_program.h"

struct AGGREGATE_TRANSLATION {
    uint32_t auxiliaryAtoms = 0;    // numbered from the ground atom table's size on
    uint32_t translatedAtoms = 0;   // aggregate atoms replaced
    uint32_t followedAtoms = 0;     // element atoms replaced by their bodies, or whose rules went
    bool aggregatesLeft = false;    // some aggregate literal is still in the program
};

// The most elements of a count whose constraints are written as its pairs of elements.
inline constexpr uint32_t COUNT_PAIRS_MOST_ELEMENTS = 16;

// Follows the elements no guard reads of every aggregate of the program and replaces the #count,
// #max and #min atoms of the constraints as above: removes the rules of the followed elements,
// appends the auxiliary rules to ground.groundRules and rewrites the constraints that used them. The ground
// program must not be printed or counted afterwards.
AGGREGATE_TRANSLATION translateCountAggregates(GROUND_PROGRAM &ground);
