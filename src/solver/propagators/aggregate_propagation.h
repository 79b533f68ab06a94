// Aggregate propagation, a propagator of the search core: the values of the aggregate functions
// follow the decided elements, and inferences run both ways, from the elements to the aggregate
// atoms (their guards can no longer hold, or must hold) and from a decided aggregate atom back to
// its undecided elements.
//
// The model generator owns one AGGREGATE_PROPAGATION over the ground program it searches (which it
// only reads). It is a thin dispatcher: the AGGREGATE_INDEX it holds says which atoms are
// aggregate atoms and which of them the program uses (the generator, the unfounded-set check and
// the chooser read them there), and one engine per kind of function keeps that kind's running
// values, inferences and reasons: SUM_ENGINE the bounds of #count and #sum, EXTREME_ENGINE the
// extremes of #max and #min, PRODUCT_ENGINE the products of #times. A run registers the dispatcher
// with the core, which calls it when an element atom or an aggregate atom gets a value; it routes
// each call, in the order of the functions, to the engine of the function's kind, and checks the
// function's atoms against the engine's verdict. Its inferences go through the core with lazy
// reasons, kept while their literals stay assigned: the fewest decided elements, in the order of
// the trail, that force them (every decided element when an engine finds none). An element atom
// whose only rule is "e :- b." is read through b, which the nogoods make equal to it.
//
// Every used aggregate atom gets its value from propagation once its elements decide it, at the
// latest when the last of them is assigned, so a total assignment satisfies every aggregate.
// The counts whose reasons keep combining in the contradictions grow counters (COUNTER_GROWTH).
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/propagators/aggregate_index.h"
#include "solver/propagators/counter_growth.h"
#include "solver/propagators/extreme_engine.h"
#include "solver/propagators/product_engine.h"
#include "solver/propagators/sum_engine.h"
#include "solver/search/propagator.h"
#include "solver/search/reason_cache.h"

class AGGREGATE_PROPAGATION : public PROPAGATOR {
public:
    AGGREGATE_PROPAGATION(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                          const std::vector<GWEAKCONSTRAINT> &weakConstraints, const GROUND_COMPONENTS &components)
        : aggregates(rules, constraints, weakConstraints, components),
          sums(aggregates),
          extremes(aggregates),
          products(aggregates),
          counters(aggregates, sums) {}

    // --- A run ---
    // Which of `atoms` atoms are aggregate atoms, and which of those the program uses; before the
    // components are built.
    void prepareRun(uint32_t atoms) { aggregates.prepareRun(atoms); }
    // Registers with the core (once the program's nogoods are in it) and watches the elements and
    // aggregate atoms of the `functions` interned functions the program uses.
    void startRun(SEARCH_CORE &core, uint32_t functions);
    void release();
    // The aggregates of the run, for whoever reads them.
    const AGGREGATE_INDEX &index() const { return aggregates; }

    // Over a total assignment: every aggregate atom has the truth value its elements give it.
    bool aggregatesHold(const SEARCH_CORE &core) const;
    // What the bounds that the run's first propagation left ask of each element atom: per atom
    // (`out` has one entry per atom, zeroed by the caller) bit ELEMENT_RAISED where some atom of a
    // #count, or of a #sum of positive values, needs more of its elements true (a lower bound
    // that must hold), bit ELEMENT_CAPPED where one needs fewer (an upper bound), both where an
    // atom is still open or its function is of another kind. Read at level 0.
    static constexpr uint8_t ELEMENT_RAISED = SUM_ENGINE::ELEMENT_RAISED;
    static constexpr uint8_t ELEMENT_CAPPED = SUM_ENGINE::ELEMENT_CAPPED;
    void elementDirections(const ASSIGNMENT &a, std::vector<uint8_t> &out) const;

    // At level 0, between restarts: the counts whose reasons keep combining in the contradictions
    // grow their counters (COUNTER_GROWTH::grow). False when the run became inconsistent.
    bool growCounters(SEARCH_CORE &core, uint64_t conflicts) { return counters.grow(core, conflicts); }
    uint32_t grownCounts() const { return counters.grownCounts(); }

    bool propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) override;
    bool propagateFixpoint(SEARCH_CORE &core) override;
    std::span<const MG_LITERAL> reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data,
                                       std::vector<MG_LITERAL> &scratch) override;
    void undo(SEARCH_CORE &core, uint32_t level) override;

private:
    friend struct AGGREGATE_PROPAGATION_INSIGHT;

    AGGREGATE_INDEX aggregates;
    SUM_ENGINE sums;
    EXTREME_ENGINE extremes;
    PRODUCT_ENGINE products;
    COUNTER_GROWTH counters;
    uint32_t id = 0;
    // The first fixpoint of a run looks at every function once: a function whose elements never
    // change (none, or all decided before the run) decides its atoms there.
    bool initialPending = false;
    // The reasons of true literals worked out so far, kept while those literals stay assigned.
    REASON_CACHE keptReasons;

    void watch(SEARCH_CORE &core);
    bool elementDecided(SEARCH_CORE &core, MG_VARIABLE atom, bool elementTrue);
    bool propagateFunction(SEARCH_CORE &core, uint32_t f);
    template <class ENGINE>
    bool checkAtoms(ENGINE &engine, SEARCH_CORE &core, uint32_t f);
    void explain(const ASSIGNMENT &a, MG_LITERAL literal, uint32_t data, uint32_t before, std::vector<MG_LITERAL> &out);
    void explainByAllElements(const ASSIGNMENT &a, uint32_t f, MG_VARIABLE x, uint32_t side, uint32_t before,
                              std::vector<MG_LITERAL> &out) const;
};
