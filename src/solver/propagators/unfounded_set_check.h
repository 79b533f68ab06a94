// The unfounded-set check, a propagator of the search core: in the cyclic head-cycle-free
// components of the ground graph, atoms that only support each other in a positive loop are
// found and made false.
//
// Every atom of such a component (but aggregate atoms, which the aggregates decide) keeps a source:
// one of its supports (solver/translation/program_nogoods.h) whose literal is not false and whose positive body
// atoms inside the component have sources of their own. Sources are taken in an order in which
// each relies only on atoms that had theirs before, so they never form a loop, and they stay while
// the search goes deeper or comes back: a support that was not false stays so when levels are taken
// back. When a source's literal becomes false, its atom loses the source, and so, transitively, do
// the atoms whose sources rely on it; once unit propagation is done (`propagateFixpoint`), the
// atoms without a source look for a new one, counting per support the inside atoms still without
// one. The atoms of a component left without a source that are not false form an unfounded set:
// each of its atoms is made false by the loop nogood of the set, whose reason is the literals of
// the supports from outside the set, all false. A true one is a contradiction.
//
// An atom that lost its source at a level and did not find another is looked at again when the
// search takes that level back.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/search/assignment.h"
#include "solver/search/propagator.h"
#include "solver/translation/support_graph.h"
#include "support/flat_lists.h"

class PROGRAM_NOGOODS;

class UNFOUNDED_SET_CHECK : public PROPAGATOR {
public:
    // A run over the program's nogoods: registers with the core when the graph has cyclic
    // head-cycle-free components, every atom of them without a source yet.
    void startRun(SEARCH_CORE &core, const PROGRAM_NOGOODS &program, const std::vector<GRULE> &rules,
                  const GROUND_COMPONENTS &components, const GROUND_DEPGRAPH &graph,
                  const std::vector<uint8_t> &aggregateAtom);
    void release();
    bool active() const { return isActive; }

    bool propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) override;
    bool propagateFixpoint(SEARCH_CORE &core) override;
    std::span<const MG_LITERAL> reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data,
                                       std::vector<MG_LITERAL> &scratch) override;
    void undo(SEARCH_CORE &core, uint32_t level) override;

private:
    friend struct UNFOUNDED_SET_CHECK_INSIGHT;

    static constexpr uint32_t NONE = UINT32_MAX;
    bool isActive = false;
    uint32_t id = 0;

    // The atoms in scope, each with its component and source; `slot` maps an atom to its index
    // here (NONE outside).
    std::vector<uint32_t> slot;
    std::vector<MG_VARIABLE> atom;
    std::vector<int32_t> component;
    std::vector<uint32_t> source;  // the support that founds the atom, NONE without one
    // The supports of the atoms in scope (an inside atom lies in its support's component), and per
    // support how many of its inside atoms have no source during a check.
    SUPPORT_GRAPH supportGraph;
    std::vector<uint32_t> missing;

    // Atoms that lost their source and wait for the next check (flag per atom index).
    std::vector<uint32_t> todo;
    std::vector<uint8_t> inTodo;
    // The atoms that lost their source at each level and found none there: looked at again when
    // the level is taken back.
    struct LOSS {
        uint32_t level;
        uint32_t atom;
    };
    std::vector<LOSS> losses;
    // The loop nogoods recorded on the current branch, the reasons of the atoms they made false:
    // record i is made at recordLevel[i].
    FLAT_LISTS<MG_LITERAL> records;
    std::vector<uint32_t> recordLevel;
    // Scratch of a check.
    std::vector<MG_LITERAL> blocked;
    std::vector<uint32_t> gained;
    std::vector<uint32_t> unfounded;
    std::vector<uint8_t> mark;

    void loseSource(uint32_t i, uint32_t level);
    void takeSource(uint32_t i, uint32_t support);
    // The steps of a check.
    void spreadLosses(uint32_t level);
    void findSources(const ASSIGNMENT &a);
    void collectUnfounded(const ASSIGNMENT &a, uint32_t level);
    bool falsifyUnfounded(SEARCH_CORE &core);
    bool falsifyComponentSet(SEARCH_CORE &core, size_t begin, size_t end);
};
