// Aggregate propagation: the running values of the aggregate functions and the inferences drawn
// from them.
#include "solver/propagators/aggregate_propagation.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "core/aggregate_atom.h"
#include "core/aggregate_function.h"
#include "solver/search/search_core.h"

namespace {

// Which decided elements an inference of an aggregate's function reads: for a #count, or a #sum
// without negative elements, the least value counts the true elements and the greatest value
// leaves out the false ones, so an inference drawn from one of the two bounds rests on one kind.
enum : uint32_t { SIDE_NONE = 0, SIDE_TRUE = 1, SIDE_FALSE = 2, SIDE_BOTH = 3 };

// The data of an inference of the function of aggregate atom g, reading the given kinds of
// elements: what the core hands back when it asks for the reason.
uint32_t by(GATOM_ID g, uint32_t side = SIDE_BOTH) { return (static_cast<uint32_t>(g) << 2) | side; }

// What a watch stands for: an element atom got a value, or an aggregate atom did.
enum : uint32_t { WATCH_ELEMENT = 0, WATCH_AGGREGATE = 1 };

bool propagatedType(int32_t type) {
    return type == AGGREGATE_COUNT || type == AGGREGATE_SUM || type == AGGREGATE_MAX || type == AGGREGATE_MIN ||
           type == AGGREGATE_TIMES;
}

MG_LITERAL trueLiteral(GATOM_ID atom) { return positiveLiteral(static_cast<MG_VARIABLE>(atom)); }
MG_LITERAL falseLiteral(GATOM_ID atom) { return negativeLiteral(static_cast<MG_VARIABLE>(atom)); }
uint8_t valueOf(const ASSIGNMENT &a, GATOM_ID atom) { return a.valueOf(static_cast<MG_VARIABLE>(atom)); }

// The value of an element atom as far as the core has handed it over to the propagation: its
// value when it was decided before the trail's head, else free.
uint8_t handedOver(const ASSIGNMENT &a, GATOM_ID atom) {
    MG_VARIABLE v = static_cast<MG_VARIABLE>(atom);
    if (a.isFree(v) || a.positionOf(v) >= a.head) return VALUE_FREE;
    return a.valueOf(v);
}

}  // namespace

void AGGREGATE_PROPAGATION::prepareRun(uint32_t atoms) {
    aggregateAtom.assign(atoms, 0);
    for (uint32_t i = 0; i < atoms && i < groundAtomTable.size(); ++i)
        aggregateAtom[i] = groundAtomTable[static_cast<GATOM_ID>(i)].isAggregate();
    aggregateAtomList.clear();
    std::vector<uint8_t> listed(atoms, 0);
    auto note = [&](const GBODY &body) {
        for (const GLITERAL &l : body.literals)
            if (aggregateAtom[l.atom] && !listed[l.atom]) {
                listed[l.atom] = 1;
                aggregateAtomList.push_back(l.atom);
            }
    };
    for (const GRULE &r : rules)
        if (r.hasBody) note(r.body);
    for (const GCONSTRAINT &k : constraints) note(k.body);
    for (const GWEAKCONSTRAINT &w : weakConstraints) note(w.body);
}

void AGGREGATE_PROPAGATION::startRun(SEARCH_CORE &core, uint32_t functions) {
    changes.clear();
    changeLevel = 0;
    keptReasons.reset();
    recursiveAggregates = false;
    initialPending = false;
    if (aggregateAtomList.empty()) return;
    id = core.addPropagator(this);
    buildFunctions(core.assignment(), functions);
    // Each decided element changes at most four values of each of its functions, and each
    // function is settled once.
    changes.reserve(4 * elementValue.size() + functionState.size() + 64);
    initialPending = true;
    use.assign(functionState.size(), COUNT_USE{});
    grown.assign(functionState.size(), 0);
    grownCountCount = 0;

    // The watches: both values of every element of a propagated function, and of every used
    // aggregate atom of one.
    uint32_t atoms = static_cast<uint32_t>(aggregateAtom.size());
    for (uint32_t e = 0; e < atoms; ++e) {
        if (occurrences.empty(e)) continue;
        core.watch(positiveLiteral(e), id, WATCH_ELEMENT);
        core.watch(negativeLiteral(e), id, WATCH_ELEMENT);
    }
    for (GATOM_ID g : aggregateAtomList) {
        if (!propagatedAggregate(g)) continue;
        core.watch(trueLiteral(g), id, WATCH_AGGREGATE);
        core.watch(falseLiteral(g), id, WATCH_AGGREGATE);
    }

    for (const GRULE &r : rules) {
        if (!r.hasBody || recursiveAggregates) continue;
        for (const GLITERAL &l : r.body.positive()) {
            if (!aggregateAtom[l.atom] || components.ofAtom[l.atom] < 0) continue;
            for (GATOM_ID h : r.head)
                if (components.ofAtom[h] == components.ofAtom[l.atom]) recursiveAggregates = true;
        }
    }
}

void AGGREGATE_PROPAGATION::release() {
    initialPending = false;
    functionState = {};
    occurrences.release();
    functionAtoms.release();
    aggregateMonotone = {};
    aggregateBase = {};
    aggregateTotal = {};
    aggregateGrounded = {};
    aggregateLeast = {};
    aggregateGreatest = {};
    decidedOrder = {};
    use = {};
    grown = {};
    elementAtoms.release();
    elementValue = {};
    aggregateLow = {};
    aggregateHigh = {};
    aggregateFunctionOf = {};
    changes = {};
    raising = {};
    lowering = {};
    timesItems = {};
    keptReasons = {};
}

// The atom that stands for each element atom in the propagation: for an element atom whose only
// rule is "e :- b." with b a positive atom (the grounder's atom for an element's conjunction of
// one literal) it is b, which the program's nogoods make equal to e in every assignment they
// propagate; otherwise e itself. Through b the inferences, their reasons and so the learned
// nogoods speak of the atom the search chooses, not of one copy of it per aggregate it occurs
// in, and the aggregates see b's value as soon as it has one.
std::vector<GATOM_ID> AGGREGATE_PROPAGATION::elementStandIns() const {
    const uint32_t n = static_cast<uint32_t>(aggregateAtom.size());
    const std::vector<uint32_t> copyRule = copyRules(rules, n);
    std::vector<GATOM_ID> standIn(n);
    for (uint32_t e = 0; e < n; ++e) {
        standIn[e] = static_cast<GATOM_ID>(e);
        uint32_t r = copyRule[e];
        if (r == NOT_A_COPY || aggregateAtom[e]) continue;
        GATOM_ID b = rules[r].body.literals[0].atom;
        if (b >= 0 && static_cast<uint32_t>(b) < n && !aggregateAtom[b]) standIn[e] = b;
    }
    return standIn;
}

// The functions of the used aggregate atoms with their elements (through their stand-ins), their
// values from the elements the core has already propagated (the trail before its head), and the
// occurrences of each element atom.
void AGGREGATE_PROPAGATION::buildFunctions(const ASSIGNMENT &a, uint32_t functions) {
    const std::vector<const AGGREGATEFUNCTION *> objects = numberFunctions(functions);
    const uint32_t count = static_cast<uint32_t>(objects.size());
    functionState.assign(count, FUNCTION_STATE{});
    aggregateMonotone.assign(count, 0);
    aggregateBase.assign(count, 0);
    aggregateTotal.assign(count, 0);
    aggregateGrounded.assign(count, 0);
    aggregateLeast.assign(count, 0);
    aggregateGreatest.assign(count, 0);
    elementAtoms.reset();
    elementValue.clear();
    const std::vector<GATOM_ID> standIn = elementStandIns();
    for (uint32_t f = 0; f < count; ++f) {
        const AGGREGATEFUNCTION &function = *objects[f];
        functionState[f].type = function.type;
        addElements(f, function, standIn);
        if (function.type == AGGREGATE_TIMES)
            functionState[f].trueSum = timesBase(static_cast<const TIMESFUNCTION &>(function));
        else
            startValues(a, f, function);
    }
    orderDecidedElements(a);
    occurrences.assignGrouped(static_cast<uint32_t>(aggregateAtom.size()), [&](auto emit) {
        for (uint32_t f = 0; f < count; ++f) {
            const bool times = functionState[f].type == AGGREGATE_TIMES;
            for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i)
                emit(static_cast<uint32_t>(elementAtoms.at(i)), OCCURRENCE{f, i, times ? 1 : elementValue[i]});
        }
    });
}

// Numbers the functions of the used aggregate atoms in the order of the atoms' first use (an
// interned function is shared by the atoms that use it), and notes each atom's function and
// guards and each function's atoms. Returns the functions by number.
std::vector<const AGGREGATEFUNCTION *> AGGREGATE_PROPAGATION::numberFunctions(uint32_t functions) {
    const uint32_t n = static_cast<uint32_t>(aggregateAtom.size());
    aggregateFunctionOf.assign(n, NO_AGGREGATE_FUNCTION);
    aggregateLow.assign(n, 0);
    aggregateHigh.assign(n, 0);
    std::vector<const AGGREGATEFUNCTION *> objects;
    objects.reserve(functions);
    std::unordered_map<const AGGREGATEFUNCTION *, uint32_t> numberOf;
    for (GATOM_ID g : aggregateAtomList) {
        const AGGREGATE_ATOM *part = groundAtomTable[g].aggregate();
        const AGGREGATEFUNCTION *function = part ? part->getFunction() : nullptr;
        if (!function || !propagatedType(function->type)) continue;
        auto [it, added] = numberOf.emplace(function, static_cast<uint32_t>(objects.size()));
        if (added) objects.push_back(function);
        aggregateFunctionOf[g] = it->second;
        aggregateGuardInterval(*part, aggregateLow[g], aggregateHigh[g]);
    }
    functionAtoms.assignGrouped(static_cast<uint32_t>(objects.size()), [&](auto emit) {
        for (GATOM_ID g : aggregateAtomList)
            if (aggregateFunctionOf[g] != NO_AGGREGATE_FUNCTION) emit(aggregateFunctionOf[g], g);
    });
    return objects;
}

// The elements of function f, in ground-set order, as its list of element atoms (each through
// its stand-in) with their values beside it (1 for a #count); a #max or #min keeps those that
// can decide a guard.
void AGGREGATE_PROPAGATION::addElements(uint32_t f, const AGGREGATEFUNCTION &function,
                                        const std::vector<GATOM_ID> &standIn) {
    const int32_t type = function.type;
    int64_t low, high;
    elementRange(f, type, low, high);
    for (const GROUND_SET_ELEMENT &e : function.groundSet()) {
        int64_t v = type == AGGREGATE_COUNT ? 1 : function.elementValue(e.term);
        if (v < low || v > high) continue;
        bool inTable = e.atom >= 0 && static_cast<size_t>(e.atom) < standIn.size();
        elementAtoms.push(inTable ? standIn[e.atom] : e.atom);
        elementValue.push_back(v);
    }
    elementAtoms.closeList();
}

// The values of the elements that can change a verdict on one of function f's atoms. A #max lies
// within guards lo..hi when a true element reaches lo and none passes hi: an element below lo
// does neither, so elements below every atom's lower guard never decide anything and are left out
// of the function's elements and occurrences. For a #min, the mirror image, those above every
// upper guard. An atom whose guards exclude each other fails whatever its elements are.
void AGGREGATE_PROPAGATION::elementRange(uint32_t f, int32_t type, int64_t &low, int64_t &high) const {
    low = INT64_MIN;
    high = INT64_MAX;
    if (type != AGGREGATE_MAX && type != AGGREGATE_MIN) return;
    bool isMax = type == AGGREGATE_MAX;
    int64_t bound = isMax ? INT64_MAX : INT64_MIN;
    for (GATOM_ID g : functionAtoms[f]) {
        if (aggregateHigh[g] < aggregateLow[g]) continue;
        bound = isMax ? std::min(bound, aggregateLow[g]) : std::max(bound, aggregateHigh[g]);
    }
    (isMax ? low : high) = bound;
}

// The running values of #count, #sum, #max or #min function f when the run starts (see
// FUNCTION_STATE), from grounding's part and the elements the core has handed over, and its
// least and greatest value before any element is decided.
void AGGREGATE_PROPAGATION::startValues(const ASSIGNMENT &a, uint32_t f, const AGGREGATEFUNCTION &function) {
    const int32_t type = function.type;
    int64_t trueSum = function.lower, openPositive = 0, openNegative = 0, total = function.lower;
    int64_t least = function.lower;
    int64_t trueExtreme = INT64_MIN, openExtreme = INT64_MIN;
    bool negativeElements = false;
    if (type == AGGREGATE_MAX && function.getMaxTrue() != INT32_MIN) trueExtreme = function.getMaxTrue();
    if (type == AGGREGATE_MIN) {
        trueExtreme = function.getMinTrue() == INT32_MAX ? INT64_MAX : function.getMinTrue();
        openExtreme = INT64_MAX;
    }
    aggregateGrounded[f] = type == AGGREGATE_COUNT || type == AGGREGATE_SUM ? trueSum : trueExtreme;
    for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i) {
        const int64_t v = elementValue[i];
        if (v < 0) negativeElements = true;
        (v < 0 ? least : total) += v;
        uint8_t value = handedOver(a, elementAtoms.at(i));
        if (value == VALUE_FALSE) continue;
        bool isTrue = value == VALUE_TRUE;
        if (type == AGGREGATE_COUNT || type == AGGREGATE_SUM) {
            if (isTrue)
                trueSum += v;
            else
                (v < 0 ? openNegative : openPositive) += v;
        } else if (type == AGGREGATE_MAX) {
            if (isTrue && v > trueExtreme) trueExtreme = v;
            if (!isTrue && v > openExtreme) openExtreme = v;
        } else {
            if (isTrue && v < trueExtreme) trueExtreme = v;
            if (!isTrue && v < openExtreme) openExtreme = v;
        }
    }
    FUNCTION_STATE &state = functionState[f];
    state.trueSum = trueSum;
    state.openPositive = openPositive;
    state.openNegative = openNegative;
    state.trueExtreme = trueExtreme;
    state.openExtreme = openExtreme;
    aggregateMonotone[f] = (type == AGGREGATE_COUNT || type == AGGREGATE_SUM) && !negativeElements;
    aggregateBase[f] = function.lower;
    aggregateTotal[f] = total;
    aggregateLeast[f] = least;
    aggregateGreatest[f] = total;
    startOpenPositions(a, f);
}

// Where function f's open elements begin and end when the run starts (see FUNCTION_STATE).
void AGGREGATE_PROPAGATION::startOpenPositions(const ASSIGNMENT &a, uint32_t f) {
    FUNCTION_STATE &state = functionState[f];
    const int64_t begin = elementAtoms.begin(f), end = elementAtoms.end(f);
    if (state.type == AGGREGATE_MAX || state.type == AGGREGATE_MIN) {
        bool isMax = state.type == AGGREGATE_MAX;
        int64_t i = isMax ? end - 1 : begin;
        while (i >= begin && i < end && handedOver(a, elementAtoms.at(i)) != VALUE_FREE) i += isMax ? -1 : 1;
        state.openPosition = i;
        return;
    }
    int64_t top = end - 1, bottom = begin;
    while (top >= begin && handedOver(a, elementAtoms.at(top)) != VALUE_FREE) --top;
    while (bottom < end && handedOver(a, elementAtoms.at(bottom)) != VALUE_FREE) ++bottom;
    state.openTop = top;
    state.openBottom = bottom;
}

// The elements of the #count and #sum functions that the core has handed over, in the order of
// the trail.
void AGGREGATE_PROPAGATION::orderDecidedElements(const ASSIGNMENT &a) {
    decidedOrder.assign(elementValue.size(), DECIDED_ELEMENT{});
    std::vector<uint32_t> decided;
    for (uint32_t f = 0; f < functionState.size(); ++f) {
        if (functionState[f].type != AGGREGATE_COUNT && functionState[f].type != AGGREGATE_SUM) continue;
        decided.clear();
        for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i)
            if (elementValue[i] != 0 && handedOver(a, elementAtoms.at(i)) != VALUE_FREE) decided.push_back(i);
        std::sort(decided.begin(), decided.end(), [&](uint32_t x, uint32_t y) {
            return a.positionOf(static_cast<MG_VARIABLE>(elementAtoms.at(x))) <
                   a.positionOf(static_cast<MG_VARIABLE>(elementAtoms.at(y)));
        });
        for (uint32_t i : decided) {
            MG_VARIABLE x = static_cast<MG_VARIABLE>(elementAtoms.at(i));
            int64_t v = elementValue[i];
            noteDecided(f, {a.positionOf(x), a.holdingLiteral(x), v > 0 ? v : -v},
                        (v > 0) == a.isTrue(positiveLiteral(x)));
        }
    }
}

// --- Propagation ---

bool AGGREGATE_PROPAGATION::propagate(SEARCH_CORE &core, MG_LITERAL literal, uint32_t data) {
    changeLevel = core.decisionLevel();
    MG_VARIABLE v = variableOf(literal);
    if (data == WATCH_AGGREGATE) {
        uint32_t f = aggregateFunctionOf[v];
        return functionState[f].settled || propagateAggregate(core, f);
    }
    return elementDecided(core, v, !isNegative(literal));
}

bool AGGREGATE_PROPAGATION::propagateFixpoint(SEARCH_CORE &core) {
    if (!initialPending) return true;
    initialPending = false;
    changeLevel = core.decisionLevel();
    return propagateAll(core);
}

void AGGREGATE_PROPAGATION::undo(SEARCH_CORE &, uint32_t level) {
    while (!changes.empty() && changes.back().level > level) {
        *changes.back().where = changes.back().old;
        changes.pop_back();
    }
}

// An element atom got a value: the running values of its functions follow, and each function's
// atoms are checked.
bool AGGREGATE_PROPAGATION::elementDecided(SEARCH_CORE &core, MG_VARIABLE atom, bool elementTrue) {
    for (const OCCURRENCE &o : occurrences[atom]) {
        uint32_t f = o.function;
        FUNCTION_STATE &state = functionState[f];
        if (state.settled) continue;
        int32_t type = state.type;
        int64_t v = o.value;
        if (type == AGGREGATE_TIMES) {
            // A #times keeps no running values: its verdicts read the elements anew.
        } else if (type == AGGREGATE_COUNT || type == AGGREGATE_SUM) {
            int64_t &open = v < 0 ? state.openNegative : state.openPositive;
            record(open);
            open -= v;
            if (elementTrue) {
                record(state.trueSum);
                state.trueSum += v;
            }
            if (v != 0) {
                record(state.decidedCount);
                const ASSIGNMENT &a = core.assignment();
                noteDecided(f, {a.positionOf(atom), literalOf(atom, !elementTrue), v > 0 ? v : -v},
                            (v > 0) == elementTrue);
            }
            if (o.element == state.openTop || o.element == state.openBottom)
                narrowOpenEnds(core.assignment(), f, o.element);
        } else {
            int64_t &t = state.trueExtreme;
            if (elementTrue && (type == AGGREGATE_MAX ? v > t : v < t)) {
                record(t);
                t = v;
            }
            if (v == state.openExtreme) advanceOpenExtreme(core.assignment(), f);
        }
        if (!propagateAggregate(core, f)) return false;
    }
    return true;
}

bool AGGREGATE_PROPAGATION::propagateAll(SEARCH_CORE &core) {
    for (uint32_t f = 0; f < functionState.size(); ++f)
        if (!functionState[f].settled && !propagateAggregate(core, f)) return false;
    return true;
}

// The next undecided element of a #max (downwards) or #min (upwards) from the open extreme's
// position, after an element of the open extreme's value was decided. Elements decided but not
// handed over yet are passed by the scan, so a true one met on the way counts as true now (its
// own update later changes nothing).
void AGGREGATE_PROPAGATION::advanceOpenExtreme(const ASSIGNMENT &a, uint32_t f) {
    FUNCTION_STATE &state = functionState[f];
    bool isMax = state.type == AGGREGATE_MAX;
    int64_t begin = elementAtoms.begin(f), end = elementAtoms.end(f);
    int64_t step = isMax ? -1 : 1;
    int64_t t = state.trueExtreme;
    int64_t i = state.openPosition;
    for (; i >= begin && i < end; i += step) {
        uint8_t v = valueOf(a, elementAtoms.at(i));
        if (v == VALUE_FREE) break;
        if (v == VALUE_FALSE) continue;
        int64_t value = elementValue[i];
        if (isMax ? value > t : value < t) t = value;
    }
    if (i == state.openPosition) return;  // another element of the same value is still undecided
    if (t != state.trueExtreme) {
        record(state.trueExtreme);
        state.trueExtreme = t;
    }
    record(state.openPosition);
    record(state.openExtreme);
    state.openPosition = i;
    if (i >= begin && i < end)
        state.openExtreme = elementValue[i];
    else
        state.openExtreme = isMax ? INT64_MIN : INT64_MAX;
}

// The highest (lowest) undecided element of a #count or #sum, after the element at `element`, its
// last one, was decided: the next one down (up) that the assignment leaves undecided. Elements
// decided but not handed over yet are passed as well; their own updates move nothing.
void AGGREGATE_PROPAGATION::narrowOpenEnds(const ASSIGNMENT &a, uint32_t f, uint32_t element) {
    FUNCTION_STATE &state = functionState[f];
    const int64_t begin = elementAtoms.begin(f), end = elementAtoms.end(f);
    if (element == state.openTop) {
        int64_t i = state.openTop;
        while (i >= begin && valueOf(a, elementAtoms.at(i)) != VALUE_FREE) --i;
        record(state.openTop);
        state.openTop = i;
    }
    if (element == state.openBottom) {
        int64_t i = state.openBottom;
        while (i < end && valueOf(a, elementAtoms.at(i)) != VALUE_FREE) ++i;
        record(state.openBottom);
        state.openBottom = i;
    }
}

// Checks every aggregate atom of function f; when each of them is decided as its verdict says, the
// function is settled until the search takes back this level (see FUNCTION_STATE).
bool AGGREGATE_PROPAGATION::propagateAggregate(SEARCH_CORE &core, uint32_t f) {
    bool settled = true;
    for (GATOM_ID g : functionAtoms[f])
        if (!checkAggregateAtom(core, g, settled)) return false;
    if (settled && !functionState[f].settled) {
        record(functionState[f].settled);
        functionState[f].settled = 1;
    }
    return true;
}

// The kinds of decided elements an inference of function f reads, when it reads the least value
// and when it reads the greatest value.
uint32_t AGGREGATE_PROPAGATION::sideOf(uint32_t f, bool readsLeast, bool readsGreatest) const {
    if (!aggregateMonotone[f]) return SIDE_BOTH;
    return (readsLeast ? SIDE_TRUE : SIDE_NONE) | (readsGreatest ? SIDE_FALSE : SIDE_NONE);
}

// The kinds of decided elements a verdict on g's guards reads.
uint32_t AGGREGATE_PROPAGATION::verdictSide(GATOM_ID g, AGGREGATE_VERDICT verdict) const {
    uint32_t f = aggregateFunctionOf[g];
    if (!aggregateMonotone[f]) return SIDE_BOTH;
    int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
    int64_t upper = functionState[f].trueSum + functionState[f].openPositive;
    if (verdict == AGGREGATE_FAILS) {
        if (hi < lo) return SIDE_NONE;
        return upper < lo ? SIDE_FALSE : SIDE_TRUE;
    }
    return (lo > aggregateBase[f] ? SIDE_TRUE : SIDE_NONE) | (aggregateTotal[f] > hi ? SIDE_FALSE : SIDE_NONE);
}

// The atom's value follows its verdict (a value against it is a contradiction, which the core
// builds from the reason of the verdict's value); an atom decided while its verdict is open
// passes its value on to the elements. `settled` is cleared unless g ends up decided as a verdict
// that no further decision changes.
bool AGGREGATE_PROPAGATION::checkAggregateAtom(SEARCH_CORE &core, GATOM_ID g, bool &settled) {
    const ASSIGNMENT &a = core.assignment();
    uint8_t value = valueOf(a, g);
    AGGREGATE_VERDICT verdict = aggregateState(a, g);
    switch (verdict) {
    case AGGREGATE_FAILS:
        if (value != VALUE_FALSE) return core.force(falseLiteral(g), id, by(g, verdictSide(g, verdict)));
        return true;
    case AGGREGATE_HOLDS:
        if (value != VALUE_TRUE) return core.force(trueLiteral(g), id, by(g, verdictSide(g, verdict)));
        return true;
    case AGGREGATE_OPEN:
        settled = false;
        if (value == VALUE_TRUE) return propagateMustHoldByType(core, g);
        if (value == VALUE_FALSE) return propagateFalseByType(core, g);
        return true;
    }
    return true;
}

// The verdict on an aggregate atom's guards from the values the search keeps.
AGGREGATE_VERDICT AGGREGATE_PROPAGATION::aggregateState(const ASSIGNMENT &a, GATOM_ID atom) const {
    uint32_t f = aggregateFunctionOf[atom];
    int64_t lo = aggregateLow[atom], hi = aggregateHigh[atom];
    if (hi < lo) return AGGREGATE_FAILS;
    const FUNCTION_STATE &state = functionState[f];
    if (state.type == AGGREGATE_TIMES) return timesVerdict(a, atom, false, 0, false);
    int64_t t = state.trueExtreme, o = state.openExtreme;
    switch (state.type) {
    case AGGREGATE_COUNT:
    case AGGREGATE_SUM: {
        int64_t lower = state.trueSum + state.openNegative;
        int64_t upper = state.trueSum + state.openPositive;
        if (upper < lo || hi < lower) return AGGREGATE_FAILS;
        return lo <= lower && upper <= hi ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
    }
    case AGGREGATE_MAX: {
        int64_t top = t > o ? t : o;
        if (top == INT64_MIN || top < lo || (t != INT64_MIN && t > hi)) return AGGREGATE_FAILS;
        if (t != INT64_MIN && lo <= t) return top <= hi ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
        // Below the lower guard so far, with an element above the upper one still open: without
        // an element within the guards the maximum misses them either way.
        return o > hi && !anyElementWithin(a, f, lo, hi) ? AGGREGATE_FAILS : AGGREGATE_OPEN;
    }
    case AGGREGATE_MIN: {
        int64_t bottom = t < o ? t : o;
        if (bottom == INT64_MAX || bottom > hi || (t != INT64_MAX && t < lo)) return AGGREGATE_FAILS;
        if (t != INT64_MAX && t <= hi) return lo <= bottom ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
        return o < lo && !anyElementWithin(a, f, lo, hi) ? AGGREGATE_FAILS : AGGREGATE_OPEN;
    }
    default: return AGGREGATE_OPEN;
    }
}

// The verdict read from the assignment alone, every element with the value it has there.
AGGREGATE_VERDICT AGGREGATE_PROPAGATION::assignedVerdict(const ASSIGNMENT &a, GATOM_ID atom) const {
    uint32_t f = aggregateFunctionOf[atom];
    int64_t lo = aggregateLow[atom], hi = aggregateHigh[atom];
    if (hi < lo) return AGGREGATE_FAILS;
    int32_t type = functionState[f].type;
    if (type == AGGREGATE_TIMES) return timesVerdict(a, atom, false, 0, false);
    uint32_t begin = elementAtoms.begin(f), end = elementAtoms.end(f);
    if (type == AGGREGATE_COUNT || type == AGGREGATE_SUM) {
        int64_t lower = aggregateGrounded[f], upper = lower;
        for (uint32_t i = begin; i < end; ++i) {
            int64_t v = elementValue[i];
            uint8_t s = valueOf(a, elementAtoms.at(i));
            if (s == VALUE_TRUE) {
                lower += v;
                upper += v;
            } else if (s == VALUE_FREE) {
                (v < 0 ? lower : upper) += v;
            }
        }
        if (upper < lo || hi < lower) return AGGREGATE_FAILS;
        return lo <= lower && upper <= hi ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
    }
    // A #min is a #max mirrored: "beyond" is below instead of above, and the guard its extreme
    // must reach is the upper one.
    bool isMax = type == AGGREGATE_MAX;
    const int64_t none = isMax ? INT64_MIN : INT64_MAX;
    auto beyond = [&](int64_t x, int64_t y) { return isMax ? x > y : x < y; };
    const int64_t reach = isMax ? lo : hi, bound = isMax ? hi : lo;
    int64_t top = aggregateGrounded[f], trueTop = top;
    for (uint32_t i = begin; i < end; ++i) {
        uint8_t s = valueOf(a, elementAtoms.at(i));
        if (s == VALUE_FALSE) continue;
        int64_t v = elementValue[i];
        if (beyond(v, top)) top = v;
        if (s == VALUE_TRUE && beyond(v, trueTop)) trueTop = v;
    }
    if (top == none || beyond(reach, top) || (trueTop != none && beyond(trueTop, bound))) return AGGREGATE_FAILS;
    return trueTop != none && !beyond(reach, trueTop) && !beyond(top, bound) ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
}

// The element inferences of a true aggregate atom while its guards may still fail, chosen by its
// type.
bool AGGREGATE_PROPAGATION::propagateMustHoldByType(SEARCH_CORE &core, GATOM_ID g) {
    uint32_t f = aggregateFunctionOf[g];
    switch (functionState[f].type) {
    case AGGREGATE_COUNT: {
        int64_t lower = functionState[f].trueSum, upper = lower + functionState[f].openPositive;
        if (aggregateHigh[g] == lower) return setElements(core, g, f, false, SIDE_TRUE);
        if (aggregateLow[g] == upper) return setElements(core, g, f, true, SIDE_FALSE);
        return true;
    }
    case AGGREGATE_SUM: return propagateTrueSum(core, g);
    case AGGREGATE_MAX:
    case AGGREGATE_MIN: return propagateTrueExtreme(core, g);
    case AGGREGATE_TIMES: return propagateTimes(core, g, AGGREGATE_FAILS);
    default: return true;
    }
}

// The element inferences of a false aggregate atom whose guards may still come to hold.
bool AGGREGATE_PROPAGATION::propagateFalseByType(SEARCH_CORE &core, GATOM_ID g) {
    switch (functionState[aggregateFunctionOf[g]].type) {
    case AGGREGATE_COUNT:
    case AGGREGATE_SUM: return propagateFalseSum(core, g);
    case AGGREGATE_MAX: return propagateFalseExtreme<true>(core, g);
    case AGGREGATE_MIN: return propagateFalseExtreme<false>(core, g);
    case AGGREGATE_TIMES: return propagateTimes(core, g, AGGREGATE_HOLDS);
    default: return true;
    }
}

// Every undecided element of function f takes the value `elementTrue`, forced by g.
bool AGGREGATE_PROPAGATION::setElements(SEARCH_CORE &core, GATOM_ID g, uint32_t f, bool elementTrue, uint32_t side) {
    const ASSIGNMENT &a = core.assignment();
    for (int64_t i = functionState[f].openBottom; i <= functionState[f].openTop; ++i) {
        GATOM_ID e = elementAtoms.at(i);
        if (valueOf(a, e) != VALUE_FREE) continue;
        if (!core.force(elementTrue ? trueLiteral(e) : falseLiteral(e), id, by(g, side))) return false;
    }
    return true;
}

// The element inferences of a #sum (or #count, every element worth 1) g: an undecided element
// worth v becomes false when `makesFalse...(v)` (its truth would give the guards the verdict
// refused), true when `makesTrue...(v)`, positive elements (`...Positive`) from the top down and
// negative ones from the bottom up (elements run in ascending value). Each walk starts at the open
// end (openTop, openBottom) and ends at the first element from which nothing follows, since an
// element nearer zero allows both values as well; a walk whose first value infers nothing is not
// taken, so that the common case, a decided element that changes nothing, costs a comparison.
// `sideOfFalse(v)` and `sideOfTrue(v)` are the kinds of decided elements an inference of a
// positive element reads; one of a negative element reads both.
template <class FALSE_POSITIVE, class TRUE_POSITIVE, class FALSE_NEGATIVE, class TRUE_NEGATIVE, class SIDE_OF_FALSE,
          class SIDE_OF_TRUE>
bool AGGREGATE_PROPAGATION::forceSumElements(SEARCH_CORE &core, GATOM_ID g, FALSE_POSITIVE makesFalsePositive,
                                             TRUE_POSITIVE makesTruePositive, FALSE_NEGATIVE makesFalseNegative,
                                             TRUE_NEGATIVE makesTrueNegative, SIDE_OF_FALSE sideOfFalse,
                                             SIDE_OF_TRUE sideOfTrue) {
    const ASSIGNMENT &a = core.assignment();
    const uint32_t f = aggregateFunctionOf[g];
    const int64_t top = functionState[f].openTop, bottom = functionState[f].openBottom;
    if (top < bottom) return true;
    int64_t v = elementValue[top];
    if (v > 0 && (makesFalsePositive(v) || makesTruePositive(v))) {
        for (int64_t i = top; i >= bottom && (v = elementValue[i]) > 0; --i) {
            GATOM_ID e = elementAtoms.at(i);
            if (valueOf(a, e) != VALUE_FREE) continue;
            if (makesFalsePositive(v)) {
                if (!core.force(falseLiteral(e), id, by(g, sideOfFalse(v)))) return false;
            } else if (makesTruePositive(v)) {
                if (!core.force(trueLiteral(e), id, by(g, sideOfTrue(v)))) return false;
            } else {
                break;
            }
        }
    }
    v = elementValue[bottom];
    if (v < 0 && (makesFalseNegative(v) || makesTrueNegative(v))) {
        for (int64_t i = bottom; i <= top && (v = elementValue[i]) < 0; ++i) {
            GATOM_ID e = elementAtoms.at(i);
            if (valueOf(a, e) != VALUE_FREE) continue;
            if (makesFalseNegative(v)) {
                if (!core.force(falseLiteral(e), id, by(g))) return false;
            } else if (makesTrueNegative(v)) {
                if (!core.force(trueLiteral(e), id, by(g))) return false;
            } else {
                break;
            }
        }
    }
    return true;
}

// A #sum that must hold: an undecided element whose truth would put the value beyond the guards
// becomes false, one whose falsity would becomes true.
bool AGGREGATE_PROPAGATION::propagateTrueSum(SEARCH_CORE &core, GATOM_ID g) {
    uint32_t f = aggregateFunctionOf[g];
    int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
    int64_t lower = functionState[f].trueSum + functionState[f].openNegative;
    int64_t upper = functionState[f].trueSum + functionState[f].openPositive;
    bool monotone = aggregateMonotone[f];
    return forceSumElements(
        core, g, [&](int64_t v) { return hi < lower + v; }, [&](int64_t v) { return upper - v < lo; },
        [&](int64_t v) { return upper + v < lo; }, [&](int64_t v) { return hi < lower - v; },
        [&](int64_t) { return monotone ? SIDE_TRUE : SIDE_BOTH; },
        [&](int64_t) { return monotone ? SIDE_FALSE : SIDE_BOTH; });
}

// Whether an element with a value within [lo, hi] is not false.
bool AGGREGATE_PROPAGATION::anyElementWithin(const ASSIGNMENT &a, uint32_t f, int64_t lo, int64_t hi) const {
    auto first = elementValue.begin();
    uint32_t i = static_cast<uint32_t>(
        std::lower_bound(first + elementAtoms.begin(f), first + elementAtoms.end(f), lo) - first);
    for (; i < elementAtoms.end(f) && elementValue[i] <= hi; ++i)
        if (valueOf(a, elementAtoms.at(i)) != VALUE_FALSE) return true;
    return false;
}

// Exactly one element within [lo, hi] that is not false, and it is undecided: its position, else
// -1. A true element that grounding decided (a fact) counts too: the ground set does not list it,
// but the true extreme holds its value, and when that lies within the guards no undecided element
// is needed.
int64_t AGGREGATE_PROPAGATION::singleElementWithin(const ASSIGNMENT &a, uint32_t f, int64_t lo, int64_t hi) const {
    int64_t t = functionState[f].trueExtreme;
    if (lo <= t && t <= hi) return -1;
    int64_t found = -1;
    uint32_t count = 0;
    auto first = elementValue.begin();
    uint32_t begin = static_cast<uint32_t>(
        std::lower_bound(first + elementAtoms.begin(f), first + elementAtoms.end(f), lo) - first);
    for (uint32_t i = begin; i < elementAtoms.end(f) && elementValue[i] <= hi; ++i) {
        uint8_t v = valueOf(a, elementAtoms.at(i));
        if (v == VALUE_FALSE) continue;
        if (++count > 1) return -1;
        if (v == VALUE_FREE) found = i;
    }
    return found;
}

// The undecided elements of #max (#min) function f from its open extreme inwards, downwards for
// a #max and upwards for a #min, as long as `inRange` holds of their values, become false, forced
// by g. Every element beyond the open extreme is decided already.
template <bool IS_MAX, class IN_RANGE>
bool AGGREGATE_PROPAGATION::falsifyFromOpenExtreme(SEARCH_CORE &core, GATOM_ID g, uint32_t f, IN_RANGE inRange) {
    const ASSIGNMENT &a = core.assignment();
    const int64_t begin = elementAtoms.begin(f), end = elementAtoms.end(f);
    for (int64_t i = functionState[f].openPosition; (IS_MAX ? i >= begin : i < end) && inRange(elementValue[i]);
         i += IS_MAX ? -1 : 1)
        if (valueOf(a, elementAtoms.at(i)) == VALUE_FREE &&
            !core.force(falseLiteral(elementAtoms.at(i)), id, by(g)))
            return false;
    return true;
}

// A #max (#min) that must hold: elements above the upper (below the lower) guard become false;
// when a single element within the guards can still be true, it must be.
bool AGGREGATE_PROPAGATION::propagateTrueExtreme(SEARCH_CORE &core, GATOM_ID g) {
    uint32_t f = aggregateFunctionOf[g];
    int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
    bool falsified = functionState[f].type == AGGREGATE_MAX
                         ? falsifyFromOpenExtreme<true>(core, g, f, [&](int64_t v) { return v > hi; })
                         : falsifyFromOpenExtreme<false>(core, g, f, [&](int64_t v) { return v < lo; });
    if (!falsified) return false;
    int64_t single = singleElementWithin(core.assignment(), f, lo, hi);
    return single < 0 || core.force(trueLiteral(elementAtoms.at(single)), id, by(g));
}

// A false #sum (or #count, every element worth 1): an undecided element whose truth would make
// the guards hold becomes false, one whose falsity would becomes true.
bool AGGREGATE_PROPAGATION::propagateFalseSum(SEARCH_CORE &core, GATOM_ID g) {
    uint32_t f = aggregateFunctionOf[g];
    int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
    int64_t lower = functionState[f].trueSum + functionState[f].openNegative;
    int64_t upper = functionState[f].trueSum + functionState[f].openPositive;
    return forceSumElements(
        core, g, [&](int64_t v) { return upper <= hi && lo <= lower + v; },
        [&](int64_t v) { return lo <= lower && upper - v <= hi; },
        [&](int64_t v) { return lo <= lower && upper + v <= hi; },
        [&](int64_t v) { return lo <= lower - v && upper <= hi; },
        [&](int64_t v) { return sideOf(f, lo > aggregateBase[f] + v, aggregateTotal[f] > hi); },
        [&](int64_t v) { return sideOf(f, lo > aggregateBase[f], aggregateTotal[f] - v > hi); });
}

// The position of the only undecided element beyond `bound` (above it, or below) when no element
// beyond it is true, else -1 (scanning from the far end).
int64_t AGGREGATE_PROPAGATION::singleUndecidedBeyond(const ASSIGNMENT &a, uint32_t f, int64_t bound,
                                                     bool above) const {
    int64_t begin = elementAtoms.begin(f), end = elementAtoms.end(f);
    int64_t found = -1;
    for (int64_t i = above ? end - 1 : begin; i >= begin && i < end; i += above ? -1 : 1) {
        int64_t value = elementValue[i];
        if (above ? value <= bound : value >= bound) break;
        uint8_t v = valueOf(a, elementAtoms.at(i));
        if (v == VALUE_FALSE) continue;
        if (v != VALUE_FREE || found >= 0) return -1;
        found = i;
    }
    return found;
}

// A false #max. When a true element already reaches the lower guard, the maximum must pass the
// upper one: a single undecided element above it must be true. Otherwise, when the maximum can no
// longer pass the upper guard, it must stay below the lower one (or have no value): the undecided
// elements within the guards become false. A false #min is the mirror image: "beyond" is below
// instead of above, and the guard its extreme reaches is the upper one. (While g's verdict is
// open, at most one of the two cases applies: both together make the guards hold.)
template <bool IS_MAX>
bool AGGREGATE_PROPAGATION::propagateFalseExtreme(SEARCH_CORE &core, GATOM_ID g) {
    uint32_t f = aggregateFunctionOf[g];
    constexpr int64_t none = IS_MAX ? INT64_MIN : INT64_MAX;
    auto beyond = [](int64_t x, int64_t y) { return IS_MAX ? x > y : x < y; };
    const int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
    const int64_t reach = IS_MAX ? lo : hi, bound = IS_MAX ? hi : lo;
    const int64_t t = functionState[f].trueExtreme, o = functionState[f].openExtreme;
    if (t != none && !beyond(reach, t)) {
        int64_t single = singleUndecidedBeyond(core.assignment(), f, bound, IS_MAX);
        return single < 0 || core.force(trueLiteral(elementAtoms.at(single)), id, by(g));
    }
    if (beyond(beyond(t, o) ? t : o, bound)) return true;
    return falsifyFromOpenExtreme<IS_MAX>(core, g, f, [&](int64_t v) { return !beyond(reach, v); });
}

// The smallest and the largest value of #times function f over every completion of `a`, with
// the elements of atom `forced` (when `hasForced`) taken as `forcedTrue`.
void AGGREGATE_PROPAGATION::timesRange(const ASSIGNMENT &a, uint32_t f, bool hasForced, GATOM_ID forced,
                                       bool forcedTrue, int64_t &minValue, int64_t &maxValue) const {
    timesRangeOf(
        f,
        [&](uint32_t i) -> uint8_t {
            GATOM_ID e = elementAtoms.at(i);
            if (hasForced && e == forced) return forcedTrue ? VALUE_TRUE : VALUE_FALSE;
            return valueOf(a, e);
        },
        minValue, maxValue);
}

// The same with the value of each element position given by `valueOf`. Magnitudes saturate at
// PRODUCT_LIMIT, far beyond any guard, so comparisons with the guards stay exact.
//
// The undecided elements can make any subset product: the largest takes every positive value and
// an even number of negative ones, dropping the negative of smallest magnitude when their number
// is odd; the smallest takes an odd number of negative ones likewise, or is 0 with a zero element
// and 1 without. The true product then scales (and for a negative product swaps) the two.
template <class VALUE_OF>
void AGGREGATE_PROPAGATION::timesRangeOf(uint32_t f, VALUE_OF valueAt, int64_t &minValue, int64_t &maxValue) const {
    int64_t product = functionState[f].trueSum;
    int64_t positive = 1;      // product of the undecided positive values
    int64_t negativeAll = 1;   // product of the magnitudes of the undecided negative values
    int64_t negativeRest = 1;  // the same without the one of smallest magnitude
    int64_t smallest = 0;      // that smallest magnitude, 0 while there is none
    uint32_t negatives = 0;
    bool zero = false;
    for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i) {
        int64_t v = elementValue[i];
        uint8_t t = valueAt(i);
        if (t == VALUE_FALSE) continue;
        if (t != VALUE_FREE) {
            product = saturatingProduct(product, v);
        } else if (v > 0) {
            positive = saturatingProduct(positive, v);
        } else if (v == 0) {
            zero = true;
        } else {
            ++negatives;
            negativeAll = saturatingProduct(negativeAll, -v);
            if (smallest == 0) {
                smallest = -v;
            } else if (-v < smallest) {
                negativeRest = saturatingProduct(negativeRest, smallest);
                smallest = -v;
            } else {
                negativeRest = saturatingProduct(negativeRest, -v);
            }
        }
    }
    int64_t odd = negatives % 2 == 1 ? negativeAll : negativeRest;
    int64_t even = negatives % 2 == 0 ? negativeAll : negativeRest;
    int64_t largest = saturatingProduct(positive, even);
    int64_t least = negatives > 0 ? -saturatingProduct(positive, odd) : (zero ? 0 : 1);
    if (product >= 0) {
        minValue = saturatingProduct(product, least);
        maxValue = saturatingProduct(product, largest);
    } else {
        minValue = saturatingProduct(product, largest);
        maxValue = saturatingProduct(product, least);
    }
}

AGGREGATE_VERDICT AGGREGATE_PROPAGATION::timesVerdict(const ASSIGNMENT &a, GATOM_ID g, bool hasForced,
                                                      GATOM_ID forced, bool forcedTrue) const {
    int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
    if (hi < lo) return AGGREGATE_FAILS;
    int64_t minValue, maxValue;
    timesRange(a, aggregateFunctionOf[g], hasForced, forced, forcedTrue, minValue, maxValue);
    if (maxValue < lo || hi < minValue) return AGGREGATE_FAILS;
    return lo <= minValue && maxValue <= hi ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
}

// The element inferences of a #times test each undecided element both ways, one scan each: with
// more undecided elements than this the quadratic cost is not paid, and the elements are left
// to the search (the atom's verdict still follows them).
constexpr uint32_t TIMES_INFERENCE_LIMIT = 64;

bool AGGREGATE_PROPAGATION::timesInferenceAffordable(const ASSIGNMENT &a, uint32_t f) const {
    uint32_t open = 0;
    for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i)
        if (valueOf(a, elementAtoms.at(i)) == VALUE_FREE && ++open > TIMES_INFERENCE_LIMIT) return false;
    return true;
}

// The element inferences of a #times, g true (`refused` AGGREGATE_FAILS) or false (`refused`
// AGGREGATE_HOLDS): an undecided element whose truth would give the guards the refused verdict in
// every completion becomes false, one whose falsity would becomes true. Each element is tested
// against the assignment as it stands, inferences already drawn included.
bool AGGREGATE_PROPAGATION::propagateTimes(SEARCH_CORE &core, GATOM_ID g, AGGREGATE_VERDICT refused) {
    const ASSIGNMENT &a = core.assignment();
    uint32_t f = aggregateFunctionOf[g];
    if (!timesInferenceAffordable(a, f)) return true;
    for (uint32_t i = elementAtoms.end(f); i-- > elementAtoms.begin(f);) {
        GATOM_ID e = elementAtoms.at(i);
        if (valueOf(a, e) != VALUE_FREE) continue;
        bool ok = true;
        if (timesVerdict(a, g, true, e, true) == refused)
            ok = core.force(falseLiteral(e), id, by(g));
        else if (timesVerdict(a, g, true, e, false) == refused)
            ok = core.force(trueLiteral(e), id, by(g));
        if (!ok) return false;
    }
    return true;
}

// --- Reasons ---

// The reason of an inference of aggregate atom g's function. A true literal's reason reads only
// the trail before it, so it is worked out once and kept while the literal stays assigned; each
// request is counted all the same, kept or not (they are what decides whether a count grows its
// counter).
std::span<const MG_LITERAL> AGGREGATE_PROPAGATION::reason(const SEARCH_CORE &core, MG_LITERAL literal, uint32_t data,
                                                          std::vector<MG_LITERAL> &scratch) {
    const ASSIGNMENT &a = core.assignment();
    MG_VARIABLE x = variableOf(literal);
    const bool holding = a.isTrue(literal);
    // A literal that is not true is the contradiction being found, which the core counts when it
    // analyses it; a true one's reason is asked for by the analysis of the one counted.
    COUNT_USE &u = use[aggregateFunctionOf[data >> 2]];
    ++u.reasons;
    const uint64_t contradiction = core.statistics().conflicts + (holding ? 0 : 1);
    if (u.lastContradiction != contradiction) {
        u.lastContradiction = contradiction;
        ++u.contradictions;
    }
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
// builds a contradiction from it), every assigned element may be named. When no such elements
// are found, every decided element before the literal is named: all of them together forced it.
void AGGREGATE_PROPAGATION::explain(const ASSIGNMENT &a, MG_LITERAL literal, uint32_t data, uint32_t before,
                                    std::vector<MG_LITERAL> &out) {
    GATOM_ID g = static_cast<GATOM_ID>(data >> 2);
    uint32_t side = data & 3;
    uint32_t f = aggregateFunctionOf[g];
    MG_VARIABLE x = variableOf(literal);
    bool own = x == static_cast<MG_VARIABLE>(g);
    bool holds;
    GATOM_ID supposed = NO_ATOM;
    bool supposedTrue = false;
    if (own) {
        holds = !isNegative(literal);
    } else {
        out.push_back(a.holdingLiteral(static_cast<MG_VARIABLE>(g)));
        holds = a.isFalse(trueLiteral(g));
        supposed = static_cast<GATOM_ID>(x);
        supposedTrue = isNegative(literal);
    }
    size_t size = out.size();
    bool found = false;
    switch (functionState[f].type) {
    case AGGREGATE_COUNT:
    case AGGREGATE_SUM: found = explainSum(g, side, supposed, supposedTrue, before, holds, out); break;
    case AGGREGATE_MAX:
    case AGGREGATE_MIN: found = explainExtreme(a, g, supposed, supposedTrue, before, holds, out); break;
    case AGGREGATE_TIMES: found = explainTimes(a, g, supposed, supposedTrue, before, holds, out); break;
    default: break;
    }
    if (found) return;
    out.resize(size);
    for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i) {
        GATOM_ID e = elementAtoms.at(i);
        MG_VARIABLE v = static_cast<MG_VARIABLE>(e);
        if (v == x || a.isFree(v) || a.positionOf(v) >= before) continue;
        uint8_t value = a.valueOf(v);
        if (!(side & (value == VALUE_FALSE ? SIDE_FALSE : SIDE_TRUE))) continue;
        out.push_back(a.holdingLiteral(v));
    }
}

// The value that element atom e has for a reason: `supposedTrue` for `supposed`, its value for the
// others, free when it was decided at or after `before`.
inline uint8_t AGGREGATE_PROPAGATION::valueForReason(const ASSIGNMENT &a, GATOM_ID e, GATOM_ID supposed,
                                                     bool supposedTrue, uint32_t before) const {
    if (e == supposed) return supposedTrue ? VALUE_TRUE : VALUE_FALSE;
    MG_VARIABLE v = static_cast<MG_VARIABLE>(e);
    if (a.isFree(v) || a.positionOf(v) >= before) return VALUE_FREE;
    return a.valueOf(v);
}

// A #count or #sum lies between its least value (the true positive elements, the undecided and
// true negative ones) and its greatest (the undecided and true positive elements, the true
// negative ones). A true positive or false negative element raises the least value by its
// magnitude; a false positive or true negative one lowers the greatest. The guards fail when the
// least value passes the upper guard or the greatest stays below the lower one, and hold when
// both lie within them: the reason is the first raising elements on the trail that reach the one
// bound, the first lowering elements that reach the other, or both. The decided elements are
// read in the order the core handed them over, which is the trail's, up to `before`.
bool AGGREGATE_PROPAGATION::explainSum(GATOM_ID g, uint32_t side, GATOM_ID supposed, bool supposedTrue,
                                       uint32_t before, bool holds, std::vector<MG_LITERAL> &out) {
    uint32_t f = aggregateFunctionOf[g];
    __int128 lo = aggregateLow[g], hi = aggregateHigh[g];
    if (!holds && hi < lo) return true;
    __int128 least = aggregateLeast[f], greatest = aggregateGreatest[f];
    if (supposed != NO_ATOM) {
        uint32_t e = static_cast<uint32_t>(supposed);
        for (const OCCURRENCE &o : occurrences[e]) {
            if (o.function != f) continue;
            int64_t v = o.value;
            if ((v > 0) == supposedTrue)
                least += v > 0 ? v : -v;
            else
                greatest -= v > 0 ? v : -v;
        }
    }
    // What the raising and the lowering elements must reach; nothing when it is not positive.
    __int128 raise = holds ? lo - least : hi + 1 - least;
    __int128 lower = holds ? greatest - hi : greatest - lo + 1;
    if (!holds && (raise <= 0 || lower <= 0)) return true;
    // Without negative elements the true ones raise and the false ones lower: an inference that
    // read one kind is explained by that kind alone, and the other is not even collected. Each
    // kind is read from its own list, in the order of the trail, until it has enough.
    bool wantRaising = side & SIDE_TRUE, wantLowering = side & SIDE_FALSE;
    const uint32_t first = elementAtoms.begin(f), last = elementAtoms.end(f) - 1;
    const uint64_t counts = static_cast<uint64_t>(functionState[f].decidedCount);
    // Collects the first elements of one kind until `need` is met; the place on the trail of the
    // one that met it, or UINT32_MAX when those before `before` do not.
    auto collect = [&](bool raisingKind, __int128 need, std::vector<MG_LITERAL> &into) {
        into.clear();
        uint32_t n = raisingKind ? static_cast<uint32_t>(counts) : static_cast<uint32_t>(counts >> 32);
        for (uint32_t k = 0; k < n; ++k) {
            const DECIDED_ELEMENT &d = decidedOrder[raisingKind ? first + k : last - k];
            if (d.position >= before) break;
            if (static_cast<GATOM_ID>(variableOf(d.literal)) == supposed) continue;
            into.push_back(d.literal);
            need -= d.magnitude;
            if (need <= 0) return d.position;
        }
        return UINT32_MAX;
    };
    uint32_t raisedAt = raise > 0 && wantRaising ? collect(true, raise, raising) : UINT32_MAX;
    uint32_t loweredAt = lower > 0 && wantLowering ? collect(false, lower, lowering) : UINT32_MAX;
    if (!holds) {
        // Either bound failing the guards is enough: the one met first on the trail.
        if (raisedAt == UINT32_MAX && loweredAt == UINT32_MAX) return false;
        const std::vector<MG_LITERAL> &kind = raisedAt < loweredAt ? raising : lowering;
        out.insert(out.end(), kind.begin(), kind.end());
        return true;
    }
    if ((raise > 0 && raisedAt == UINT32_MAX) || (lower > 0 && loweredAt == UINT32_MAX)) return false;
    if (raise > 0) out.insert(out.end(), raising.begin(), raising.end());
    if (lower > 0) out.insert(out.end(), lowering.begin(), lowering.end());
    return true;
}

// A #max holds when a true element (or grounding's extreme) reaches the lower guard and every
// element above the upper guard is false; it fails when a true element passes the upper guard,
// or when every element within the guards is false and grounding's extreme lies outside them
// (then the maximum passes the upper guard, stays below the lower one, or does not exist). A #min
// is the mirror image. The reason is the first true element of the kind needed, and the false
// elements of the range that must be empty.
bool AGGREGATE_PROPAGATION::explainExtreme(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue,
                                           uint32_t before, bool holds, std::vector<MG_LITERAL> &out) const {
    const uint32_t f = aggregateFunctionOf[g];
    const EXTREME_GUARDS guards{functionState[f].type == AGGREGATE_MAX, aggregateLow[g], aggregateHigh[g]};
    if (!holds && guards.hi < guards.lo) return true;
    const int64_t fixed = aggregateGrounded[f];
    const bool hasFixed = fixed != (guards.isMax ? INT64_MIN : INT64_MAX);
    const EXTREME_WITNESSES w = extremeWitnesses(a, f, guards, supposed, supposedTrue, before);
    // The false elements of a range.
    auto addFalse = [&](auto inRange) {
        for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i) {
            GATOM_ID e = elementAtoms.at(i);
            if (inRange(elementValue[i]) && e != supposed) out.push_back(falseLiteral(e));
        }
    };
    if (holds) {
        if ((hasFixed && guards.passes(fixed)) || !w.passingFalse) return false;
        bool fixedReaches = hasFixed && guards.reaches(fixed);
        if (!fixedReaches && w.reachingTrue == EXTREME_WITNESSES::NONE) return false;
        if (!fixedReaches && w.reachingTrue >= 0) out.push_back(w.reachingLiteral);
        addFalse([&](int64_t v) { return guards.passes(v); });
        return true;
    }
    if ((hasFixed && guards.passes(fixed)) || w.passingTrue == EXTREME_WITNESSES::SUPPOSED_TRUE) return true;
    if (w.passingTrue >= 0) {
        out.push_back(w.passingLiteral);
        return true;
    }
    if ((hasFixed && guards.within(fixed)) || !w.withinFalse) return false;
    addFalse([&](int64_t v) { return guards.within(v); });
    return true;
}

// What the elements of #max or #min function f say of its guards for a reason (values as
// valueForReason gives them): the first true element on the trail that reaches, and the first
// that passes, and whether every element within the guards, and every one that passes, is false.
AGGREGATE_PROPAGATION::EXTREME_WITNESSES AGGREGATE_PROPAGATION::extremeWitnesses(const ASSIGNMENT &a, uint32_t f,
                                                                                 const EXTREME_GUARDS &guards,
                                                                                 GATOM_ID supposed, bool supposedTrue,
                                                                                 uint32_t before) const {
    EXTREME_WITNESSES w;
    for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i) {
        int64_t v = elementValue[i];
        if (!guards.reaches(v) && !guards.passes(v)) continue;
        GATOM_ID e = elementAtoms.at(i);
        uint8_t t = valueForReason(a, e, supposed, supposedTrue, before);
        if (t != VALUE_FALSE) {
            if (guards.within(v)) w.withinFalse = false;
            if (guards.passes(v)) w.passingFalse = false;
        }
        if (t != VALUE_TRUE) continue;
        int64_t place = e == supposed ? EXTREME_WITNESSES::SUPPOSED_TRUE : a.positionOf(static_cast<MG_VARIABLE>(e));
        if (guards.reaches(v) && (w.reachingTrue == EXTREME_WITNESSES::NONE || place < w.reachingTrue)) {
            w.reachingTrue = place;
            w.reachingLiteral = trueLiteral(e);
        }
        if (guards.passes(v) && (w.passingTrue == EXTREME_WITNESSES::NONE || place < w.passingTrue)) {
            w.passingTrue = place;
            w.passingLiteral = trueLiteral(e);
        }
    }
    return w;
}

// A #times gives no bound that single elements move, so its reason is found by leaving out
// decided elements, the last on the trail first, as long as the others still decide the guards
// the same way (a few dozen elements at most; beyond, every decided element is named).
constexpr uint32_t TIMES_REASON_LIMIT = 64;

bool AGGREGATE_PROPAGATION::explainTimes(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue,
                                         uint32_t before, bool holds, std::vector<MG_LITERAL> &out) {
    uint32_t f = aggregateFunctionOf[g];
    uint32_t begin = elementAtoms.begin(f), end = elementAtoms.end(f);
    if (end - begin > TIMES_REASON_LIMIT) return false;
    int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
    if (!holds && hi < lo) return true;
    // The value each element position has for the reason; the positions that may be left out.
    uint8_t view[TIMES_REASON_LIMIT];
    timesItems.clear();
    for (uint32_t i = begin; i < end; ++i) {
        GATOM_ID e = elementAtoms.at(i);
        uint8_t t = valueForReason(a, e, supposed, supposedTrue, before);
        view[i - begin] = t;
        if (t != VALUE_FREE && e != supposed) {
            MG_VARIABLE x = static_cast<MG_VARIABLE>(e);
            timesItems.push_back({a.positionOf(x), i - begin, a.holdingLiteral(x)});
        }
    }
    auto decided = [&]() {
        int64_t minValue, maxValue;
        timesRangeOf(f, [&](uint32_t i) -> uint8_t { return view[i - begin]; }, minValue, maxValue);
        if (holds) return lo <= minValue && maxValue <= hi;
        return maxValue < lo || hi < minValue;
    };
    if (!decided()) return false;
    std::sort(timesItems.begin(), timesItems.end(), [](const TIMES_ITEM &x, const TIMES_ITEM &y) {
        return x.position > y.position;
    });
    // An atom with several element positions is left out at all of them at once.
    for (const TIMES_ITEM &item : timesItems) {
        GATOM_ID e = static_cast<GATOM_ID>(variableOf(item.literal));
        uint8_t t = view[item.element];
        if (t == VALUE_FREE) continue;
        for (uint32_t i = begin; i < end; ++i)
            if (elementAtoms.at(i) == e) view[i - begin] = VALUE_FREE;
        if (decided()) continue;
        for (uint32_t i = begin; i < end; ++i)
            if (elementAtoms.at(i) == e) view[i - begin] = t;
        out.push_back(item.literal);
    }
    return true;
}

// Over a total assignment: every aggregate atom has the truth its elements give it.
// A true atom needs its value within its guards, a false one outside them: for a function whose
// value only grows with its true elements (monotone), a guard the least value lies below asks for
// more true elements, one the greatest value lies above for fewer.
void AGGREGATE_PROPAGATION::elementDirections(const ASSIGNMENT &a, std::vector<uint8_t> &out) const {
    for (GATOM_ID g : aggregateAtomList) {
        const uint32_t f = aggregateFunctionOf[g];
        if (f == NO_AGGREGATE_FUNCTION) continue;
        uint8_t direction = ELEMENT_RAISED | ELEMENT_CAPPED;
        const uint8_t value = a.valueOf(static_cast<MG_VARIABLE>(g));
        if (aggregateMonotone[f] && value != VALUE_FREE) {
            const FUNCTION_STATE &state = functionState[f];
            const int64_t least = state.trueSum, greatest = state.trueSum + state.openPositive;
            const int64_t lo = aggregateLow[g], hi = aggregateHigh[g];
            if (value == VALUE_TRUE)
                direction = (lo > least ? ELEMENT_RAISED : 0) | (hi < greatest ? ELEMENT_CAPPED : 0);
            else if (lo <= least)
                direction = ELEMENT_RAISED;  // below the guards is out of reach: above them
            else if (hi >= greatest)
                direction = ELEMENT_CAPPED;
        }
        for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i)
            if (static_cast<size_t>(elementAtoms.at(i)) < out.size()) out[elementAtoms.at(i)] |= direction;
    }
}

bool AGGREGATE_PROPAGATION::aggregatesHold(const SEARCH_CORE &core) const {
    const ASSIGNMENT &a = core.assignment();
    for (GATOM_ID atom : aggregateAtomList) {
        // An atom without a propagated function has no verdict: it cannot hold.
        if (!propagatedAggregate(atom)) {
            if (a.isTrue(trueLiteral(atom))) return false;
            continue;
        }
        if ((assignedVerdict(a, atom) == AGGREGATE_HOLDS) != a.isTrue(trueLiteral(atom))) return false;
    }
    return true;
}

bool AGGREGATE_PROPAGATION::growCounters(SEARCH_CORE &core, uint64_t conflicts) {
    for (uint32_t f = 0; f < functionState.size(); ++f) {
        const COUNT_USE &u = use[f];
        if (grown[f] || functionState[f].type != AGGREGATE_COUNT || u.reasons < conflicts ||
            u.reasons * COUNTER_USE_CONTRADICTIONS < u.contradictions * COUNTER_USE_REASONS)
            continue;
        grown[f] = 1;
        if (!growCounter(core, f)) return false;
    }
    return true;
}

// The counter of #count f (see the header), when its guards need a count of 2 or more.
bool AGGREGATE_PROPAGATION::growCounter(SEARCH_CORE &core, uint32_t f) {
    const int64_t n = elementAtoms.end(f) - elementAtoms.begin(f);
    const int64_t height = counterHeight(f);
    // A count that needs 1 gains nothing (its reasons are the clause "one of the elements"); the
    // variables' literals must stay numbers the search can hold.
    if (height < 2 || uint64_t(n) * uint64_t(height) >= (uint64_t(1) << 30) - core.variableCount()) return true;
    std::vector<MG_VARIABLE> last;
    if (!addCounterRows(core, f, static_cast<uint32_t>(height), last)) return false;
    bool allTied = true;
    if (!tieCountAtoms(core, f, last, allTied)) return false;
    // The counter decides the count's atoms from now on: its propagation, whose reasons name the
    // counter's variables, is the only one (the count's own would draw the same inferences
    // first, with reasons that name only elements). At level 0 nothing restores the mark.
    if (allTied) functionState[f].settled = 1;
    ++grownCountCount;
    return true;
}

// Atom g's guards over the count of its #count's elements: grounding's true elements (`base`)
// taken off.
void AGGREGATE_PROPAGATION::countGuards(GATOM_ID g, int64_t base, int64_t &lo, int64_t &hi) const {
    lo = aggregateLow[g];
    hi = aggregateHigh[g];
    if (lo != INT64_MIN) lo -= base;
    if (hi != INT64_MAX) hi -= base;
}

// The height of #count f's counter: the highest count any atom's guards read.
int64_t AGGREGATE_PROPAGATION::counterHeight(uint32_t f) const {
    const int64_t n = elementAtoms.end(f) - elementAtoms.begin(f);
    int64_t height = 0;
    for (GATOM_ID g : functionAtoms[f]) {
        int64_t lo, hi;
        countGuards(g, aggregateGrounded[f], lo, hi);
        if (hi < lo || lo > n || hi < 0) continue;
        if (hi < n) height = std::max(height, hi + 1);
        if (lo > 0) height = std::max(height, lo);
    }
    return height;
}

// The variables c(i, j) of #count f's counter up to height m, row by row, with their nogoods;
// `last` ends as the last row, c(n, j) at j (NO_COUNTER past its end).
bool AGGREGATE_PROPAGATION::addCounterRows(SEARCH_CORE &core, uint32_t f, uint32_t m, std::vector<MG_VARIABLE> &last) {
    const int64_t n = elementAtoms.end(f) - elementAtoms.begin(f);
    // c(i, j) for the row i being built (`row`) and the one before (`last`).
    last.assign(m + 1, NO_COUNTER);
    std::vector<MG_VARIABLE> row(m + 1, NO_COUNTER);
    for (int64_t i = 1; i <= n; ++i) {
        const MG_LITERAL e = trueLiteral(elementAtoms.at(elementAtoms.begin(f) + static_cast<uint32_t>(i) - 1));
        const uint32_t width = static_cast<uint32_t>(std::min<int64_t>(i, m));
        for (uint32_t j = 1; j <= width; ++j) {
            MG_VARIABLE c = row[j] = core.addVariable();
            const MG_LITERAL cTrue = positiveLiteral(c), cFalse = negativeLiteral(c);
            // c(i-1, j) -> c(i, j); c(i, j) -> c(i-1, j) or e_i.
            if (last[j] != NO_COUNTER) {
                if (!core.addNogood({positiveLiteral(last[j]), cFalse})) return false;
                if (!core.addNogood({cTrue, negativeLiteral(last[j]), complementOf(e)})) return false;
            } else if (!core.addNogood({cTrue, complementOf(e)})) {
                return false;
            }
            // c(i-1, j-1) and e_i -> c(i, j); c(i, j) -> c(i-1, j) or c(i-1, j-1).
            if (j == 1) {
                if (!core.addNogood({e, cFalse})) return false;
            } else {
                if (!core.addNogood({positiveLiteral(last[j - 1]), e, cFalse})) return false;
                if (last[j] != NO_COUNTER) {
                    if (!core.addNogood({cTrue, negativeLiteral(last[j]), negativeLiteral(last[j - 1])})) return false;
                } else if (!core.addNogood({cTrue, negativeLiteral(last[j - 1])})) {
                    return false;
                }
            }
        }
        last.swap(row);
    }
    return true;
}

// Each aggregate atom of #count f holds exactly when c(n, lo) does and c(n, hi + 1) does not
// (`last` is the counter's last row). One whose guards the elements cannot move holds or fails
// from level 0 on; should it still be open, `allTied` is cleared: the count's own propagation
// stays to decide it.
bool AGGREGATE_PROPAGATION::tieCountAtoms(SEARCH_CORE &core, uint32_t f, const std::vector<MG_VARIABLE> &last,
                                          bool &allTied) {
    const int64_t n = elementAtoms.end(f) - elementAtoms.begin(f);
    for (GATOM_ID g : functionAtoms[f]) {
        int64_t lo, hi;
        countGuards(g, aggregateGrounded[f], lo, hi);
        const bool needLow = lo > 0, needHigh = hi < n;
        if (hi < lo || lo > n || hi < 0 || (!needLow && !needHigh)) {
            if (core.isFree(static_cast<MG_VARIABLE>(g))) allTied = false;
            continue;
        }
        const MG_LITERAL gTrue = trueLiteral(g), gFalse = falseLiteral(g);
        const MG_LITERAL atLeast = needLow ? positiveLiteral(last[static_cast<uint32_t>(lo)]) : 0;
        const MG_LITERAL beyond = needHigh ? positiveLiteral(last[static_cast<uint32_t>(hi + 1)]) : 0;
        if (needLow && !core.addNogood({gTrue, complementOf(atLeast)})) return false;
        if (needHigh && !core.addNogood({gTrue, beyond})) return false;
        if (needLow && needHigh) {
            if (!core.addNogood({gFalse, atLeast, complementOf(beyond)})) return false;
        } else if (!core.addNogood({gFalse, needLow ? atLeast : complementOf(beyond)})) {
            return false;
        }
    }
    return true;
}
