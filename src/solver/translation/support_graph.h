// The supports of a scope of atoms as a graph, which the unfounded-set check and the stability
// check's founded test walk: an atom of the scope is founded by a support that holds once the
// scope's atoms in its rule's positive body are.
//
// The scope's atoms are numbered 0 .. n-1 (`slot` maps an atom to its number, NONE outside). The
// supports of atom i (PROGRAM_NOGOODS::supportsOf, in the order of its rules) are supportStart[i]
// .. supportStart[i + 1]; support k has its literal (supportLiteral[k]), its atom (supportOwner[k])
// and the scope's atoms of its rule's positive body (`inside`, from insideStart[k]); for each atom j
// the supports whose inside atoms include it are `dependents` from dependentStart[j].
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/search/literal.h"

class PROGRAM_NOGOODS;

struct SUPPORT_GRAPH {
    static constexpr uint32_t NONE = UINT32_MAX;

    std::vector<uint32_t> supportStart, supportOwner, insideStart, inside, dependentStart, dependents;
    std::vector<MG_LITERAL> supportLiteral;

    // The graph of the atoms `scope`, `slot` mapping each atom to its place in it. With `component`
    // (per place), a body atom is inside a support only when it lies in its atom's component.
    void build(const PROGRAM_NOGOODS &program, const std::vector<GRULE> &rules, const std::vector<MG_VARIABLE> &scope,
               const std::vector<uint32_t> &slot, const std::vector<int32_t> *component = nullptr);
    void clear();
    uint32_t supports() const { return static_cast<uint32_t>(supportLiteral.size()); }
};
