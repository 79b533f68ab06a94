#include "grounding/predicate_state.h"

#include "analysis/depgraph.h"

PREDICATE_STATE::PREDICATE_STATE(const ATOM_SETS &EDB, const PREDICATE_DEPGRAPH *graph) {
    grow();
    uint32_t n = predicateTable.size();
    for (uint32_t p = 0; p < n; p++) {
        PREDICATE_KIND kind = predicateTable.kind(p);
        bool node = graph && graph->isNode(p) && graph->componentOfNode(p) >= 0;
        complete[p] = !(kind == PREDICATE_BUILTIN || kind == PREDICATE_AGGREGATE || node);
        atomCount[p] = uint32_t(EDB.atomsOf(p).size());
    }
}
