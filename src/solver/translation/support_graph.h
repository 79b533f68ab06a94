// The supports of a scope of atoms as a graph, which the unfounded-set check and the stability
// check's founded test walk: an atom of the scope is founded by a support that holds once the
// scope's atoms in its rule's positive body are.
//
// The scope's atoms are numbered 0 .. n-1 (`slot` maps an atom to its number, NONE outside). The
// supports of atom i (PROGRAM_NOGOODS::supportsOf, in the order of its rules) are the list
// `atomSupports[i]`; the position of a support among all of them is its number k, under which it
// has its literal and its atom (`literalOf`, `ownerOf`) and the list `inside[k]` of the scope's
// atoms in its rule's positive body. `dependents[j]` lists the supports whose inside atoms
// include atom j.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/search/literal.h"
#include "support/flat_lists.h"

class PROGRAM_NOGOODS;

struct SUPPORT_GRAPH {
    static constexpr uint32_t NONE = UINT32_MAX;

    struct SUPPORT {
        MG_LITERAL literal;
        uint32_t owner;
    };
    FLAT_LISTS<SUPPORT> atomSupports;
    FLAT_LISTS<uint32_t> inside;
    FLAT_LISTS<uint32_t> dependents;

    // The graph of the atoms `scope`, `slot` mapping each atom to its place in it. With `component`
    // (per place), a body atom is inside a support only when it lies in its atom's component.
    void build(const PROGRAM_NOGOODS &program, const std::vector<GRULE> &rules, const std::vector<MG_VARIABLE> &scope,
               const std::vector<uint32_t> &slot, const std::vector<int32_t> *component = nullptr);
    void clear();
    uint32_t supports() const { return atomSupports.itemCount(); }
    MG_LITERAL literalOf(uint32_t k) const { return atomSupports.at(k).literal; }
    uint32_t ownerOf(uint32_t k) const { return atomSupports.at(k).owner; }
};
