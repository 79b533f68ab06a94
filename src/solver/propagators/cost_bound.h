// The cost bound of a search with weak constraints, a propagator of the search core: the cost of
// the weak constraints whose bodies hold, and the inferences of the best cost that an optimising
// search must beat (or, once the optimum is known, not exceed).
//
// The model generator owns one COST_BOUND. It watches the literal of each weak constraint's body
// (solver/translation/program_nogoods.h); when one comes to hold, its weight is added at its level, and a cost
// that fails the best cost (solver/models/cost_optimisation.h) is a contradiction. Once propagation is
// done it makes false the body of every weak constraint whose violation would fail the best cost:
// per level the weak constraints are sorted by weight, heaviest first, so a scan stops at the
// first one that would not, and a cursor per level that the search's levels restore skips those
// decided already. The reason of either is the bodies that hold at the levels from the highest
// one where the cost (with the weight, for a body made false) differs from the best: with them the
// cost there and above is at least what it was, which fails the best as it did.
//
// Weights and costs are fixed-point (times 1000) in 64 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/search/propagator.h"
#include "solver/models/truth_assignment.h"

class COST_OPTIMISATION;
class PROGRAM_NOGOODS;

class COST_BOUND : public PROPAGATOR {
public:
    explicit COST_BOUND(const COST_OPTIMISATION &costs) : costs(costs) {}

    // A run over the weak constraints, whose costs cover `levels` (cost vectors like `base`, which
    // holds what the weak constraints without body cost already): registers with the core and
    // watches the bodies of the weak constraints of positive weight.
    void startRun(SEARCH_CORE &core, const std::vector<GWEAKCONSTRAINT> &weakConstraints,
                  const PROGRAM_NOGOODS &program, const COST_VECTOR &base);
    void release();
    bool active() const { return isActive; }

    // The cost of the assignment now.
    const COST_VECTOR &cost() const { return current; }
    // After the best cost changed: whether the assignment fails it. When it does, the core holds
    // the contradiction.
    bool checkBest(SEARCH_CORE &core);

    bool propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) override;
    bool propagateFixpoint(SEARCH_CORE &core) override;
    std::span<const MG_LITERAL> reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data,
                                       std::vector<MG_LITERAL> &scratch) override;
    void undo(SEARCH_CORE &core, uint32_t level) override;

private:
    const COST_OPTIMISATION &costs;
    bool isActive = false;
    uint32_t id = 0;
    COST_VECTOR current;
    // Per weak constraint (by number): its body's literal, its level index and weight.
    std::vector<MG_LITERAL> body;
    std::vector<uint32_t> levelIndex;
    std::vector<uint64_t> weight;
    // Per level index: the weak constraints of positive weight, heaviest first, and the cursor
    // before which every one is decided.
    std::vector<std::vector<uint32_t>> byLevel;
    std::vector<uint32_t> cursor;
    // What the levels of the search changed, to be undone: the weak constraints whose weights were
    // added, in the order their bodies came to hold (which reasons read), and the cursors moved,
    // apart, so that a reason walks only the bodies.
    struct ADDED {
        uint32_t level;  // the search level
        uint32_t weak;   // the weak constraint
    };
    struct MOVE {
        uint32_t level;  // the search level
        uint32_t index;  // the level index of the cursor
        uint32_t old;    // its old value
    };
    std::vector<ADDED> added;
    std::vector<MOVE> moves;
    std::vector<MG_LITERAL> buffer;
    COST_VECTOR scratchCost;

    // Whether the cost with `extra` added at level index `index` fails the best cost.
    bool failsWith(uint32_t index, uint64_t extra) const;
    // The bodies that hold at levels from `fromIndex` up, assigned before `before`.
    void heldFrom(const SEARCH_CORE &core, uint32_t fromIndex, uint32_t before, std::vector<MG_LITERAL> &out) const;
};
