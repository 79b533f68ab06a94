/*
 * Instantiates the ground dependency graph here and copies its components into flat arrays: each
 * atom's component, each component's kind and whether an aggregate atom lies in it.
 */
#include "solver/translation/ground_depgraph.h"

#include "analysis/depgraph_build.h"

template class DEPGRAPH<GRULE, GCONSTRAINT>;

void GROUND_COMPONENTS::build(GROUND_DEPGRAPH &graph, uint32_t atoms, const std::vector<uint8_t> &aggregateAtom) {
    ofAtom.assign(atoms, -1);
    for (uint32_t i = 0; i < atoms; ++i) ofAtom[i] = graph.componentOfNode(i);
    uint32_t n = graph.componentCount();
    kind.assign(n, ACYCLIC);
    for (uint32_t c = 0; c < n; ++c)
        if (graph.cyclic(c)) kind[c] = graph.isDisjunctive(c) ? NOT_HCF : CYCLIC_HCF;
    hasAggregate.assign(n, 0);
    // Atoms without a component (-1) mark no component.
    for (uint32_t i = 0; i < atoms; ++i)
        if (aggregateAtom[i] && ofAtom[i] >= 0) hasAggregate[ofAtom[i]] = 1;
}
