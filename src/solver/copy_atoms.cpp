// The copy atoms: which element atoms of the aggregates only repeat another atom's value.
#include "solver/copy_atoms.h"

#include "solver/aggregate_propagation.h"
#include "solver/rule_propagator.h"

bool COPY_ATOMS::find(const TRUTH_ASSIGNMENT &a, const std::vector<GRULE> &rules, RULE_PROPAGATOR &propagator,
                      const AGGREGATE_PROPAGATION &aggregates, const GROUND_COMPONENTS &components,
                      uint32_t atomCount) {
    copiesActive = false;
    uint32_t found = 0;
    const uint32_t ruleCount = static_cast<uint32_t>(rules.size());
    for (uint32_t i = 0; i < ruleCount; ++i) {
        const GRULE &r = rules[i];
        if (r.head.size() != 1 || !r.hasBody || r.body.size() != 1 || r.body.firstNegative != 1) continue;
        GATOM_ID e = r.head[0], b = r.body.literals[0].atom;
        if (e == b || aggregates.isAggregateAtom(e) || aggregates.isAggregateAtom(b) ||
            propagator.headLists().of(e).size() != 1 || !propagator.occursInNoBody(e))
            continue;
        if (a[e] != TRUTH_UNDEFINED || a[b] != TRUTH_UNDEFINED || !aggregates.inPropagatedFunction(e)) continue;
        // e occurs in no body, so only an aggregate could put it on a cycle: then it is no copy.
        int32_t c = components.ofAtom[e];
        if (c >= 0 && components.kind[c] != GROUND_COMPONENTS::ACYCLIC) continue;
        if (found++ == 0) {
            copyOf.assign(atomCount, -1);
            copyRule.assign(rules.size(), 0);
        }
        copyOf[e] = b;
        copyRule[i] = 1;
    }
    if (found == 0) return false;
    // The copies' rules leave the lists of their heads and body atoms, where they never stand in
    // front: e is alone in its component, b in another one.
    propagator.leaveLists(copyRule);
    uint32_t n = atomCount;
    copyStart.assign(n + 1, 0);
    for (uint32_t e = 0; e < n; ++e)
        if (copyOf[e] >= 0) ++copyStart[copyOf[e] + 1];
    for (uint32_t e = 0; e < n; ++e) copyStart[e + 1] += copyStart[e];
    copyAtoms.resize(copyStart[n]);
    std::vector<uint32_t> next(copyStart.begin(), copyStart.end() - 1);
    for (uint32_t e = 0; e < n; ++e)
        if (copyOf[e] >= 0) copyAtoms[next[copyOf[e]]++] = static_cast<GATOM_ID>(e);
    copiesActive = true;
    return true;
}
