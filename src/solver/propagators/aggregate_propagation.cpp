// Aggregate propagation: the core's calls routed to the engine of each function's kind, the
// function's atoms checked against the engine's verdicts, and the reasons kept.
#include "solver/propagators/aggregate_propagation.h"

#include "core/aggregate_function.h"
#include "solver/search/search_core.h"

namespace {

// What a watch stands for: an element atom got a value, or an aggregate atom did.
enum : uint32_t { WATCH_ELEMENT = 0, WATCH_AGGREGATE = 1 };

bool isSum(int32_t type) { return type == AGGREGATE_COUNT || type == AGGREGATE_SUM; }
bool isExtreme(int32_t type) { return type == AGGREGATE_MAX || type == AGGREGATE_MIN; }

}  // namespace

void AGGREGATE_PROPAGATION::startRun(SEARCH_CORE &core, uint32_t functions) {
    keptReasons.reset();
    sums.enter(0);
    extremes.enter(0);
    products.enter(0);
    initialPending = false;
    aggregates.build(functions);
    if (aggregates.atoms().empty()) return;
    id = core.addPropagator(this);
    sums.start(core.assignment(), id);
    extremes.start(core.assignment(), id);
    products.start(id);
    counters.start();
    initialPending = true;
    watch(core);
}

// The watches: both values of every element of a propagated function, and of every used
// aggregate atom of one.
void AGGREGATE_PROPAGATION::watch(SEARCH_CORE &core) {
    const uint32_t atoms = static_cast<uint32_t>(aggregates.atomFlags().size());
    for (uint32_t e = 0; e < atoms; ++e) {
        if (aggregates.occurrencesOf(e).empty()) continue;
        core.watch(positiveLiteral(e), id, WATCH_ELEMENT);
        core.watch(negativeLiteral(e), id, WATCH_ELEMENT);
    }
    for (GATOM_ID g : aggregates.atoms()) {
        if (!aggregates.propagated(g)) continue;
        core.watch(atomTrue(g), id, WATCH_AGGREGATE);
        core.watch(atomFalse(g), id, WATCH_AGGREGATE);
    }
}

void AGGREGATE_PROPAGATION::release() {
    initialPending = false;
    aggregates.release();
    sums.release();
    extremes.release();
    products.release();
    counters.release();
    keptReasons = {};
}

// --- Propagation ---

bool AGGREGATE_PROPAGATION::propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) {
    const uint32_t level = core.decisionLevel();
    sums.enter(level);
    extremes.enter(level);
    products.enter(level);
    MG_VARIABLE v = variableOf(literal);
    if (data == WATCH_AGGREGATE) return propagateFunction(core, aggregates.guardsOf(static_cast<GATOM_ID>(v)).function);
    return elementDecided(core, v, !isNegative(literal));
}

bool AGGREGATE_PROPAGATION::propagateFixpoint(SEARCH_CORE &core) {
    if (!initialPending) return true;
    initialPending = false;
    const uint32_t level = core.decisionLevel();
    sums.enter(level);
    extremes.enter(level);
    products.enter(level);
    for (uint32_t f = 0; f < aggregates.functionCount(); ++f)
        if (!propagateFunction(core, f)) return false;
    return true;
}

void AGGREGATE_PROPAGATION::undo(SEARCH_CORE &, uint32_t level) {
    sums.undo(level);
    extremes.undo(level);
    products.undo(level);
}

// An element atom got a value: the running values of its functions follow, and each function's
// atoms are checked, function by function.
bool AGGREGATE_PROPAGATION::elementDecided(SEARCH_CORE &core, MG_VARIABLE atom, bool elementTrue) {
    const ASSIGNMENT &a = core.assignment();
    for (const AGGREGATE_OCCURRENCE &o : aggregates.occurrencesOf(atom)) {
        const uint32_t f = o.function;
        const int32_t type = aggregates.typeOf(f);
        if (isSum(type)) {
            if (sums.settled(f)) continue;
            sums.elementDecided(a, o, atom, elementTrue);
            if (!checkAtoms(sums, core, f)) return false;
        } else if (isExtreme(type)) {
            if (extremes.settled(f)) continue;
            extremes.elementDecided(a, o, elementTrue);
            if (!checkAtoms(extremes, core, f)) return false;
        } else if (!products.settled(f) && !checkAtoms(products, core, f)) {
            return false;
        }
    }
    return true;
}

// The atoms of function f checked by its engine, unless it is settled.
bool AGGREGATE_PROPAGATION::propagateFunction(SEARCH_CORE &core, uint32_t f) {
    const int32_t type = aggregates.typeOf(f);
    if (isSum(type)) return sums.settled(f) || checkAtoms(sums, core, f);
    if (isExtreme(type)) return extremes.settled(f) || checkAtoms(extremes, core, f);
    return products.settled(f) || checkAtoms(products, core, f);
}

// Each atom's value follows its verdict (a value against it is a contradiction, which the core
// builds from the reason of the verdict's value); an atom decided while its verdict is open
// passes its value on to the elements. When every atom of function f is decided as its verdict
// says, no further decision changes them: the function is settled until the search takes back
// this level.
template <class ENGINE>
bool AGGREGATE_PROPAGATION::checkAtoms(ENGINE &engine, SEARCH_CORE &core, uint32_t f) {
    const ASSIGNMENT &a = core.assignment();
    bool settled = true;
    for (GATOM_ID g : aggregates.atomsOf(f)) {
        const uint8_t value = atomValue(a, g);
        const AGGREGATE_VERDICT verdict = aggregates.guardsOf(g).empty() ? AGGREGATE_FAILS : engine.verdict(a, g);
        if (verdict == AGGREGATE_FAILS) {
            if (value != VALUE_FALSE && !core.force(atomFalse(g), id, inferenceData(g, engine.verdictSide(g, verdict))))
                return false;
        } else if (verdict == AGGREGATE_HOLDS) {
            if (value != VALUE_TRUE && !core.force(atomTrue(g), id, inferenceData(g, engine.verdictSide(g, verdict))))
                return false;
        } else {
            settled = false;
            if (value == VALUE_TRUE && !engine.mustHold(core, g)) return false;
            if (value == VALUE_FALSE && !engine.mustFail(core, g)) return false;
        }
    }
    if (settled) engine.settle(f);
    return true;
}

// --- Reasons ---

// The reason of an inference of aggregate atom g's function. A true literal's reason reads only
// the trail before it, so it is worked out once and kept while the literal stays assigned; each
// request of a count's reason is measured all the same, kept or not (the measurements decide
// whether the count grows its counter).
std::span<const MG_LITERAL> AGGREGATE_PROPAGATION::reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data,
                                                          std::vector<MG_LITERAL> &scratch) {
    const ASSIGNMENT &a = core.assignment();
    MG_VARIABLE x = variableOf(literal);
    const bool holding = a.isTrue(literal);
    // A literal that is not true is the contradiction being found, which the core counts when it
    // analyses it; a true one's reason is asked for by the analysis of the one counted.
    const uint32_t f = aggregates.guardsOf(static_cast<GATOM_ID>(data >> 2)).function;
    if (isSum(aggregates.typeOf(f))) sums.noteReason(f, core.statistics().conflicts + (holding ? 0 : 1));
    if (!holding) {
        explain(a, literal, data, UINT32_MAX, scratch);
        return scratch;
    }
    std::span<const MG_LITERAL> kept;
    if (keptReasons.find(a, x, kept)) return kept;
    explain(a, literal, data, a.positionOf(x), scratch);
    keptReasons.keep(a, x, scratch.data(), scratch.data() + scratch.size());
    return scratch;
}

// The reason itself: g's value (unless the inference is g's own value) and the fewest elements,
// first on the trail before `before`, that force it. An element was forced because its other
// value would make g's guards fail (g true) or hold (g false); g's own value because its elements
// make the guards hold or fail. When the literal is not true (`before` UINT32_MAX: the core
// builds a contradiction from it), every assigned element may be named. When the engine finds no
// such elements, every decided element before the literal is named: all of them together forced it.
void AGGREGATE_PROPAGATION::explain(const ASSIGNMENT &a, MG_LITERAL literal, uint32_t data, uint32_t before,
                                    std::vector<MG_LITERAL> &out) {
    GATOM_ID g = static_cast<GATOM_ID>(data >> 2);
    uint32_t side = data & 3;
    uint32_t f = aggregates.guardsOf(g).function;
    MG_VARIABLE x = variableOf(literal);
    bool holds;
    GATOM_ID supposed = NO_SUPPOSED_ATOM;
    bool supposedTrue = false;
    if (x == static_cast<MG_VARIABLE>(g)) {
        holds = !isNegative(literal);
    } else {
        out.push_back(a.holdingLiteral(static_cast<MG_VARIABLE>(g)));
        holds = a.isFalse(atomTrue(g));
        supposed = static_cast<GATOM_ID>(x);
        supposedTrue = isNegative(literal);
    }
    size_t size = out.size();
    const int32_t type = aggregates.typeOf(f);
    bool found;
    if (isSum(type))
        found = sums.explain(g, side, supposed, supposedTrue, before, holds, out);
    else if (isExtreme(type))
        found = extremes.explain(a, g, supposed, supposedTrue, before, holds, out);
    else
        found = products.explain(a, g, supposed, supposedTrue, before, holds, out);
    if (found) return;
    out.resize(size);
    explainByAllElements(a, f, x, side, before, out);
}

// Every element of function f but x decided before `before`, of the kinds `side`.
void AGGREGATE_PROPAGATION::explainByAllElements(const ASSIGNMENT &a, uint32_t f, MG_VARIABLE x, uint32_t side,
                                                 uint32_t before, std::vector<MG_LITERAL> &out) const {
    const FLAT_LISTS<GATOM_ID> &elements = aggregates.elements();
    for (uint32_t i = elements.begin(f); i < elements.end(f); ++i) {
        MG_VARIABLE v = static_cast<MG_VARIABLE>(elements.at(i));
        if (v == x || a.isFree(v) || a.positionOf(v) >= before) continue;
        uint8_t value = a.valueOf(v);
        if (!(side & (value == VALUE_FALSE ? SIDE_FALSE : SIDE_TRUE))) continue;
        out.push_back(a.holdingLiteral(v));
    }
}

// --- What the run's end and the chooser ask ---

void AGGREGATE_PROPAGATION::elementDirections(const ASSIGNMENT &a, std::vector<uint8_t> &out) const {
    const FLAT_LISTS<GATOM_ID> &elements = aggregates.elements();
    for (GATOM_ID g : aggregates.atoms()) {
        if (!aggregates.propagated(g)) continue;
        const uint32_t f = aggregates.guardsOf(g).function;
        const uint8_t direction =
            aggregates.function(f).monotone ? sums.direction(a, g) : ELEMENT_RAISED | ELEMENT_CAPPED;
        for (uint32_t i = elements.begin(f); i < elements.end(f); ++i)
            if (static_cast<size_t>(elements.at(i)) < out.size()) out[elements.at(i)] |= direction;
    }
}

bool AGGREGATE_PROPAGATION::aggregatesHold(const SEARCH_CORE &core) const {
    const ASSIGNMENT &a = core.assignment();
    for (GATOM_ID g : aggregates.atoms()) {
        const bool atomHolds = a.isTrue(atomTrue(g));
        // An atom without a propagated function has no verdict: it cannot hold.
        if (!aggregates.propagated(g)) {
            if (atomHolds) return false;
            continue;
        }
        const int32_t type = aggregates.typeOf(aggregates.guardsOf(g).function);
        AGGREGATE_VERDICT verdict = AGGREGATE_FAILS;
        if (aggregates.guardsOf(g).empty())
            verdict = AGGREGATE_FAILS;
        else if (isSum(type))
            verdict = sums.assignedVerdict(a, g);
        else if (isExtreme(type))
            verdict = extremes.assignedVerdict(a, g);
        else
            verdict = products.assignedVerdict(a, g);
        if ((verdict == AGGREGATE_HOLDS) != atomHolds) return false;
    }
    return true;
}
