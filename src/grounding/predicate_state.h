// What the grounder knows of each predicate while it grounds, by predicate number: how many atoms
// it has in each part, whether it is complete (no later component can add an atom of it) and
// whether none of its atoms is undefined. The component loop owns one PREDICATE_STATE per run;
// body ordering reads the counts for its estimates, the matcher and the instance maker read the
// flags to decide what stays in a residual body, and the instance maker counts the atoms it adds.
//
// The arrays grow with the predicate table (`grow`): grounding may meet a predicate that was
// registered after the grounder was built. A predicate beyond the arrays counts as complete and
// without undefined atoms where a reader checks the bound.
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom_sets.h"
#include "core/program.h"

// Semi-naive codes: which parts a literal is matched against.
enum : uint32_t {
    SEMI_NAIVE_I = 0,        // I (and, for EDB predicates, the EDB)
    SEMI_NAIVE_DELTA = 1,    // Delta only
    SEMI_NAIVE_I_DELTA = 2,  // I and Delta
};

template <class RULE_T, class CONSTRAINT_T> class DEPGRAPH;
using PREDICATE_DEPGRAPH = DEPGRAPH<RULE, CONSTRAINT>;

struct PREDICATE_STATE {
    std::vector<uint8_t> noUndefinedAtoms; // 1 while no atom of the predicate is undefined
    std::vector<uint8_t> complete;         // 1 once no later component can add an atom of it
    std::vector<uint32_t> atomCount;       // atoms in EDB and I (an ordering estimate only)
    std::vector<uint32_t> deltaCount;      // atoms in Delta
    std::vector<uint32_t> nfCount;         // atoms in NF

    PREDICATE_STATE() = default;
    // Every predicate of the table: the EDB's atoms counted; complete unless it is a built-in, an
    // aggregate or a predicate of one of the graph's components.
    PREDICATE_STATE(const ATOM_SETS &EDB, const PREDICATE_DEPGRAPH *graph);

    // Brings the arrays to the size of the predicate table.
    void grow() {
        uint32_t n = predicateTable.size();
        if (complete.size() >= n) return;
        noUndefinedAtoms.resize(n, 1);
        complete.resize(n, 1);
        atomCount.resize(n, 0);
        deltaCount.resize(n, 0);
        nfCount.resize(n, 0);
    }
    bool isComplete(uint32_t predicate) const { return predicate < complete.size() && complete[predicate]; }
    // Complete and without an undefined atom: every literal over it is decided by the match.
    bool isDecided(uint32_t predicate) const {
        return isComplete(predicate) && predicate < noUndefinedAtoms.size() && noUndefinedAtoms[predicate];
    }
    bool hasNoUndefinedAtom(uint32_t predicate) const {
        return predicate < noUndefinedAtoms.size() && noUndefinedAtoms[predicate];
    }
    // The atoms a literal may match in the parts its semi-naive code names: an EDB predicate's
    // facts, 1 for a built-in, the largest value for an aggregate (never the smaller one), and
    // at most the largest 32-bit value.
    uint32_t extensionOf(const LITERAL &literal, uint32_t code) const;
};
