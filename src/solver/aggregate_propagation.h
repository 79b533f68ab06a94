// Aggregate propagation, a propagator of the search core: the values of the aggregate functions
// follow the decided elements, and inferences run both ways, from the elements to the aggregate
// atoms (their guards can no longer hold, or must hold) and from a decided aggregate atom back to
// its undecided elements.
//
// The model generator owns one AGGREGATE_PROPAGATION over the ground program it searches (which it
// only reads). It knows which atoms are aggregate atoms and which of them the program uses (the
// generator, the unfounded-set check and the chooser read them here). A run registers it with the
// core, which calls it when an element atom or an aggregate atom gets a value; it keeps its own
// 64-bit copy of each function's values, restored level by level when the search takes levels
// back, leaving the function objects as grounding made them. Its inferences go through the core
// with lazy reasons: the fewest decided elements, in the order of the trail, that force them.
#ifndef QUARN_SOLVER_AGGREGATE_PROPAGATION_H
#define QUARN_SOLVER_AGGREGATE_PROPAGATION_H

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/ground_depgraph.h"
#include "solver/propagator.h"

class AGGREGATE_PROPAGATION : public PROPAGATOR {
public:
    AGGREGATE_PROPAGATION(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                          const std::vector<GWEAKCONSTRAINT> &weakConstraints, const GROUND_COMPONENTS &components)
        : rules(rules), constraints(constraints), weakConstraints(weakConstraints), components(components) {}

    // --- A run ---
    // Which of `atoms` atoms are aggregate atoms, and which of those the program uses; before the
    // components are built.
    void prepareRun(uint32_t atoms);
    // Registers with the core (once the program's nogoods are in it) and watches the elements and
    // aggregate atoms of the `functions` interned functions the program uses.
    void startRun(SEARCH_CORE &core, uint32_t functions);
    void release();

    // Over a total assignment: every aggregate atom has the truth value its elements give it.
    bool aggregatesHold(const SEARCH_CORE &core) const;
    // Some positive aggregate literal depends on its own rule's head: such candidates are always
    // model-checked.
    bool recursive() const { return recursiveAggregates; }

    // One byte per atom of the run: 1 for the atoms of aggregate predicates.
    const std::vector<uint8_t> &atomFlags() const { return aggregateAtom; }
    bool isAggregateAtom(GATOM_ID atom) const { return aggregateAtom[atom] != 0; }
    // The aggregate atoms that occur in the ground program, in its order.
    const std::vector<GATOM_ID> &atoms() const { return aggregateAtomList; }

    bool propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) override;
    bool propagateFixpoint(SEARCH_CORE &core) override;
    void reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data, std::vector<MG_LITERAL> &out) override;
    void undo(SEARCH_CORE &core, uint32_t level) override;

private:
    const std::vector<GRULE> &rules;
    const std::vector<GCONSTRAINT> &constraints;
    const std::vector<GWEAKCONSTRAINT> &weakConstraints;
    const GROUND_COMPONENTS &components;
    std::vector<uint8_t> aggregateAtom;
    std::vector<GATOM_ID> aggregateAtomList;
    bool recursiveAggregates = false;
};

#endif
