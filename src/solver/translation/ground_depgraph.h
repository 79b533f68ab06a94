// The dependency graph of the ground program: `DEPGRAPH` over `GRULE`s, one node per ground
// atom. The search begins with it: the model generator builds it over the ground rules it is
// given (or takes the caller's), and it and the model checker read its components (which are
// head-cycle-free, where the unfounded-set check looks); the planning front-end builds it over
// its own rule sets. `GROUND_COMPONENTS` is what the parts of the model generator read of those
// components during a run, in flat arrays.
#pragma once

#include <span>
#include <vector>

#include "analysis/depgraph.h"
#include "grounding/ground_program.h"

template <>
struct DEPGRAPH_RULES<GRULE> {
    static constexpr bool GROUND = true;
    // A mark: the atom of a node is read from the ground atom table; 0 for an index that is no node.
    using NODE_REF = uint8_t;

    static uint32_t nodeOf(GATOM_ID atom) { return depgraph_detail::nodeOf(atom); }
    static uint32_t nodeOf(const GLITERAL &literal) { return depgraph_detail::nodeOf(literal.atom); }
    static std::span<const GATOM_ID> heads(const GRULE &rule) { return rule.head; }
    static bool hasBody(const GRULE &rule) { return rule.hasBody; }
    static std::span<const GLITERAL> bodyOf(const GRULE &rule) {
        return rule.hasBody ? std::span<const GLITERAL>(rule.body.literals) : std::span<const GLITERAL>();
    }
    static uint32_t firstNegativeOf(const GRULE &rule) { return rule.hasBody ? rule.body.firstNegative : 0; }
    static std::span<const GLITERAL> bodyOf(const GCONSTRAINT &c) { return c.body.literals; }
    // Atoms beyond the table (the auxiliary atoms of counts written as rules) are no aggregates.
    static bool isAggregateLiteral(const GLITERAL &literal) {
        return static_cast<uint32_t>(literal.atom) < groundAtomTable.size() &&
               predicateTable.kind(groundAtomTable[literal.atom].predicate) == PREDICATE_AGGREGATE;
    }
    static bool sameAtom(const GLITERAL &literal, GATOM_ID head, bool) { return literal.atom == head; }
};

using GROUND_DEPGRAPH = DEPGRAPH<GRULE, GCONSTRAINT>;

extern template class DEPGRAPH<GRULE, GCONSTRAINT>;

// The components of the ground graph as a run of the model generator reads them: per ground atom
// its component (-1 for none), per component its kind and whether it holds an aggregate atom.
// Acyclic components need nothing; the rules of a cyclic component that is not head-cycle-free
// are marked so, and the model checker decides its minimality; the atoms of a cyclic
// head-cycle-free one are founded through source rules by the unfounded-set check.
struct GROUND_COMPONENTS {
    enum KIND : uint8_t {
        ACYCLIC = 0,
        NOT_HCF = 1,
        CYCLIC_HCF = 2,
    };
    std::vector<int32_t> ofAtom;
    std::vector<KIND> kind;
    std::vector<uint8_t> hasAggregate;

    // Read from the graph, for `atoms` ground atoms of which `aggregateAtom` marks the aggregate ones.
    void build(GROUND_DEPGRAPH &graph, uint32_t atoms, const std::vector<uint8_t> &aggregateAtom);
    uint32_t count() const { return static_cast<uint32_t>(kind.size()); }
};
