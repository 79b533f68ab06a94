/*
 * Fills the per-predicate counts and completeness flags from the EDB and the dependency graph, and
 * turns a literal and its semi-naive code into the number of atoms it may match, which body
 * ordering uses as its estimate.
 */
#include "grounding/predicate_state.h"

#include <algorithm>

#include "analysis/depgraph.h"

PREDICATE_STATE::PREDICATE_STATE(const ATOM_SETS &EDB, const PREDICATE_DEPGRAPH *graph) {
    grow();
    uint32_t n = predicateTable.size();
    for (uint32_t p = 0; p < n; p++) {
        PREDICATE_KIND kind = predicateTable.kind(p);
        // A predicate belongs to a component only when the graph has it as a node with a
        // non-negative component number; with a null graph every ordinary predicate starts
        // complete.
        bool node = graph && graph->isNode(p) && graph->componentOfNode(p) >= 0;
        complete[p] = !(kind == PREDICATE_BUILTIN || kind == PREDICATE_AGGREGATE || node);
        atomCount[p] = uint32_t(EDB.atomsOf(p).size());
    }
}

uint32_t PREDICATE_STATE::extensionOf(const LITERAL &literal, uint32_t code) const {
    uint32_t p = literal.atom.predicate;
    if (literal.atom.isAggregate()) return 0xFFFFFFFFu;
    PREDICATE_KIND k = predicateTable.kind(p);
    uint64_t atoms = p < atomCount.size() ? atomCount[p] : 0;
    if (k == PREDICATE_EDB) return static_cast<uint32_t>(atoms);
    if (k == PREDICATE_BUILTIN) return 1;
    uint64_t deltas = p < deltaCount.size() ? deltaCount[p] : 0;
    uint64_t e = code == SEMI_NAIVE_I ? atoms : code == SEMI_NAIVE_DELTA ? deltas : atoms + deltas;
    return static_cast<uint32_t>(std::min<uint64_t>(e, 0xFFFFFFFFu));
}
