// The argument indices of one grounding run, one INDEX_TYPE per predicate (index.h), and the
// choice of the argument by which each position of a body looks its atoms up.
//
// An index is made the first time a position asks for one and lives across components; its
// argument positions are filled as they are asked for: over the facts for an EDB predicate, over
// I for a complete IDB predicate, and over I and Delta for one that is still being derived. The
// Delta parts are emptied at the end of every semi-naive iteration (`moveDeltaIntoI`); a
// predicate that has become complete leaves the list of predicates whose index holds Delta, so
// later components do not walk it. The choice for a body depends only on its order, the first
// binding of each variable and the selectivity statistics, so that the lookups, and so the order
// of the matches, are the same from run to run.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/atom.h"
#include "core/program.h"
#include "grounding/index.h"
#include "grounding/predicate_state.h"
#include "grounding/selectivity_statistics.h"

class ORDERED_BODY;

class ARGUMENT_INDICES {
public:
    // Over the facts (EDB) and the I of the program; the statistics are the run's.
    ARGUMENT_INDICES(const PROGRAM &program, SELECTIVITY_STATISTICS &statistics);

    INDEX_TYPE *of(uint32_t predicate) const {
        return predicate < indices.size() ? indices[predicate].get() : nullptr;
    }
    // For each position of the order, the argument its match iterator looks up (-1: none) and
    // the tuple table of that argument's index it looks up instead (-1: none); makes and fills
    // the indices these need. `delta` is what the iterators see of Delta (null: none).
    void choose(const ORDERED_BODY &order, const INTERPRETATION *delta, const PREDICATE_STATE &predicates,
                std::vector<int32_t> &argumentAt, std::vector<int32_t> &tupleAt);
    // The end of a semi-naive iteration: Delta moves into I (mergeDelta), every index learning
    // the rows its parts of I gain, and the Delta parts are emptied.
    void moveDeltaIntoI(INTERPRETATION &I, INTERPRETATION &delta, PREDICATE_STATE &predicates);
    // Drops every index (the constraints are matched with indices made afresh, and the teardown
    // frees them).
    void clear();

private:
    const PROGRAM &program;
    SELECTIVITY_STATISTICS &statistics;
    std::vector<std::unique_ptr<INDEX_TYPE>> indices; // by predicate
    std::vector<uint32_t> deltaIndexed;               // predicates whose index covers Delta

    // The index of the literal's predicate covers argument `position` (with `recursive`, in the
    // parts of Delta too).
    void ensure(const LITERAL &literal, uint32_t position, bool recursive, const INTERPRETATION *delta);
    void fill(INDEX_TYPE &index, uint32_t position, const ATOM_SET &atoms, uint32_t part);
    // The tuple table for the literal at body position k, looked up by its index argument
    // `primary` and its other bound positions; -1 when it has one bound position only, or an
    // argument that matching would have to instantiate (a function term with variables).
    int32_t tupleFor(const LITERAL &literal, uint32_t primary, uint32_t k, std::span<const int32_t> firstBinding,
                     const INTERPRETATION *delta);
    // One literal at position k: its argument and tuple table, -1 for none.
    void chooseFor(const LITERAL &literal, uint32_t k, std::span<const int32_t> firstBinding, bool recursive,
                   const INTERPRETATION *delta, int32_t &argument, int32_t &tuple);
};

// The argument by which the match iterator of the literal at `position` looks its atoms up, or
// -1: a literal whose arguments are all bound before `position` is tested by membership, one
// without a bound argument is scanned. Among the bound arguments the one with the most distinct
// values wins, the earlier on ties. `recursive` (1 while the predicate is not complete) adds
// `delta` to the counted atoms. A variable that no literal binds (first binding -1) is unbound.
int32_t chooseIndexArgument(const LITERAL &literal, uint32_t position, std::span<const int32_t> firstBinding,
                            bool recursive, const INTERPRETATION *delta, SELECTIVITY_STATISTICS &statistics);
