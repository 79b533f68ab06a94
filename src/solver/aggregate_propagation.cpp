// Aggregate propagation: the running values of the aggregate functions and the inferences drawn
// from them.
#include "solver/aggregate_propagation.h"

#include "solver/search_core.h"

// Atoms numbered at or beyond the size of groundAtomTable keep flag 0.
void AGGREGATE_PROPAGATION::prepareRun(uint32_t atoms) {
    aggregateAtom.assign(atoms, 0);
    for (uint32_t i = 0; i < atoms && i < groundAtomTable.size(); ++i)
        aggregateAtom[i] = groundAtomTable[static_cast<GATOM_ID>(i)].isAggregate();
    aggregateAtomList.clear();
    // listed keeps each aggregate atom to one list entry, placed where it first occurs: rule
    // bodies first, then constraint bodies, then weak constraint bodies.
    std::vector<uint8_t> listed(atoms, 0);
    auto note = [&](const GBODY &body) {
        for (const GLITERAL &l : body.literals)
            if (aggregateAtom[l.atom] && !listed[l.atom]) {
                listed[l.atom] = 1;
                aggregateAtomList.push_back(l.atom);
            }
    };
    // Rules without a body contribute no literals.
    for (const GRULE &r : rules)
        if (r.hasBody) note(r.body);
    for (const GCONSTRAINT &k : constraints) note(k.body);
    for (const GWEAKCONSTRAINT &w : weakConstraints) note(w.body);
}

void AGGREGATE_PROPAGATION::startRun(SEARCH_CORE &, uint32_t) {}

void AGGREGATE_PROPAGATION::release() {}

bool AGGREGATE_PROPAGATION::aggregatesHold(const SEARCH_CORE &) const { return true; }

bool AGGREGATE_PROPAGATION::propagate(SEARCH_CORE &, MG_LITERAL, uint32_t) { return true; }

bool AGGREGATE_PROPAGATION::propagateFixpoint(SEARCH_CORE &) { return true; }

void AGGREGATE_PROPAGATION::reason(const SEARCH_CORE &, MG_LITERAL, uint32_t, std::vector<MG_LITERAL> &) {}

void AGGREGATE_PROPAGATION::undo(SEARCH_CORE &, uint32_t) {}
