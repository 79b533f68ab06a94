// The extremes of #max and #min: their running values, the inferences drawn from them and their
// reasons.
#include "solver/propagators/extreme_engine.h"

#include <algorithm>
#include <climits>

#include "core/aggregate_function.h"
#include "solver/search/search_core.h"

void EXTREME_ENGINE::start(const ASSIGNMENT &a, uint32_t propagatorId) {
    id = propagatorId;
    const uint32_t count = index.functionCount();
    extremes.assign(count, EXTREMES{});
    trail.reset(4 * index.values().size() + count + 64);
    for (uint32_t f = 0; f < count; ++f)
        if (index.typeOf(f) == AGGREGATE_MAX || index.typeOf(f) == AGGREGATE_MIN) startValues(a, f);
}

void EXTREME_ENGINE::release() {
    extremes = {};
    trail.release();
}

// The running values of function f when the run starts (see EXTREMES), from grounding's extreme
// and the elements the core has handed over.
void EXTREME_ENGINE::startValues(const ASSIGNMENT &a, uint32_t f) {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    const bool isMax = index.typeOf(f) == AGGREGATE_MAX;
    int64_t t = index.function(f).grounded, o = isMax ? INT64_MIN : INT64_MAX;
    for (uint32_t i = elements.begin(f); i < elements.end(f); ++i) {
        uint8_t value = handedOver(a, elements.at(i));
        if (value == VALUE_FALSE) continue;
        const int64_t v = index.values()[i];
        int64_t &extreme = value == VALUE_TRUE ? t : o;
        if (isMax ? v > extreme : v < extreme) extreme = v;
    }
    EXTREMES &x = extremes[f];
    x.trueExtreme = t;
    x.openExtreme = o;
    const int64_t begin = elements.begin(f), end = elements.end(f);
    int64_t i = isMax ? end - 1 : begin;
    while (i >= begin && i < end && handedOver(a, elements.at(i)) != VALUE_FREE) i += isMax ? -1 : 1;
    x.openPosition = i;
}

void EXTREME_ENGINE::elementDecided(const ASSIGNMENT &a, const AGGREGATE_OCCURRENCE &o, bool elementTrue) {
    const uint32_t f = o.function;
    EXTREMES &x = extremes[f];
    const int64_t v = o.value;
    int64_t &t = x.trueExtreme;
    if (elementTrue && (index.typeOf(f) == AGGREGATE_MAX ? v > t : v < t)) {
        trail.record(t);
        t = v;
    }
    if (v == x.openExtreme) advanceOpenExtreme(a, f);
}

// The next undecided element of a #max (downwards) or #min (upwards) from the open extreme's
// position, after an element of the open extreme's value was decided. Elements decided but not
// handed over yet are passed by the scan, so a true one met on the way counts as true now (its
// own update later changes nothing).
void EXTREME_ENGINE::advanceOpenExtreme(const ASSIGNMENT &a, uint32_t f) {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    EXTREMES &x = extremes[f];
    bool isMax = index.typeOf(f) == AGGREGATE_MAX;
    int64_t begin = elements.begin(f), end = elements.end(f);
    int64_t step = isMax ? -1 : 1;
    int64_t t = x.trueExtreme;
    int64_t i = x.openPosition;
    for (; i >= begin && i < end; i += step) {
        uint8_t v = atomValue(a, elements.at(i));
        if (v == VALUE_FREE) break;
        if (v == VALUE_FALSE) continue;
        int64_t value = index.values()[i];
        if (isMax ? value > t : value < t) t = value;
    }
    if (i == x.openPosition) return;  // another element of the same value is still undecided
    if (t != x.trueExtreme) {
        trail.record(x.trueExtreme);
        x.trueExtreme = t;
    }
    trail.record(x.openPosition);
    trail.record(x.openExtreme);
    x.openPosition = i;
    if (i >= begin && i < end)
        x.openExtreme = index.values()[i];
    else
        x.openExtreme = isMax ? INT64_MIN : INT64_MAX;
}

void EXTREME_ENGINE::settle(uint32_t f) {
    if (extremes[f].settled) return;
    trail.record(extremes[f].settled);
    extremes[f].settled = 1;
}

AGGREGATE_VERDICT EXTREME_ENGINE::verdict(const ASSIGNMENT &a, GATOM_ID g) const {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    const int64_t lo = guards.low, hi = guards.high;
    const int64_t t = extremes[f].trueExtreme, o = extremes[f].openExtreme;
    if (index.typeOf(f) == AGGREGATE_MAX) {
        int64_t top = t > o ? t : o;
        if (top == INT64_MIN || top < lo || (t != INT64_MIN && t > hi)) return AGGREGATE_FAILS;
        if (t != INT64_MIN && lo <= t) return top <= hi ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
        // Below the lower guard so far, with an element above the upper one still open: without
        // an element within the guards the maximum misses them either way.
        return o > hi && !anyElementWithin(a, f, lo, hi) ? AGGREGATE_FAILS : AGGREGATE_OPEN;
    }
    int64_t bottom = t < o ? t : o;
    if (bottom == INT64_MAX || bottom > hi || (t != INT64_MAX && t < lo)) return AGGREGATE_FAILS;
    if (t != INT64_MAX && t <= hi) return lo <= bottom ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
    return o < lo && !anyElementWithin(a, f, lo, hi) ? AGGREGATE_FAILS : AGGREGATE_OPEN;
}

AGGREGATE_VERDICT EXTREME_ENGINE::assignedVerdict(const ASSIGNMENT &a, GATOM_ID g) const {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    bool isMax = index.typeOf(f) == AGGREGATE_MAX;
    const int64_t none = isMax ? INT64_MIN : INT64_MAX;
    auto beyond = [&](int64_t x, int64_t y) { return isMax ? x > y : x < y; };
    const int64_t reach = isMax ? guards.low : guards.high, bound = isMax ? guards.high : guards.low;
    int64_t top = index.function(f).grounded, trueTop = top;
    for (uint32_t i = elements.begin(f); i < elements.end(f); ++i) {
        uint8_t s = atomValue(a, elements.at(i));
        if (s == VALUE_FALSE) continue;
        int64_t v = index.values()[i];
        if (beyond(v, top)) top = v;
        if (s == VALUE_TRUE && beyond(v, trueTop)) trueTop = v;
    }
    if (top == none || beyond(reach, top) || (trueTop != none && beyond(trueTop, bound))) return AGGREGATE_FAILS;
    return trueTop != none && !beyond(reach, trueTop) && !beyond(top, bound) ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
}

// Whether an element with a value within [lo, hi] is not false.
bool EXTREME_ENGINE::anyElementWithin(const ASSIGNMENT &a, uint32_t f, int64_t lo, int64_t hi) const {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    const std::vector<int64_t> &values = index.values();
    auto first = values.begin();
    uint32_t i =
        static_cast<uint32_t>(std::lower_bound(first + elements.begin(f), first + elements.end(f), lo) - first);
    for (; i < elements.end(f) && values[i] <= hi; ++i)
        if (atomValue(a, elements.at(i)) != VALUE_FALSE) return true;
    return false;
}

// Exactly one element within [lo, hi] that is not false, and it is undecided: its position, else
// -1. A true element that grounding decided (a fact) counts too: the ground set does not list it,
// but the true extreme holds its value, and when that lies within the guards no undecided element
// is needed.
int64_t EXTREME_ENGINE::singleElementWithin(const ASSIGNMENT &a, uint32_t f, int64_t lo, int64_t hi) const {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    const std::vector<int64_t> &values = index.values();
    int64_t t = extremes[f].trueExtreme;
    if (lo <= t && t <= hi) return -1;
    int64_t found = -1;
    uint32_t count = 0;
    auto first = values.begin();
    uint32_t begin =
        static_cast<uint32_t>(std::lower_bound(first + elements.begin(f), first + elements.end(f), lo) - first);
    for (uint32_t i = begin; i < elements.end(f) && values[i] <= hi; ++i) {
        uint8_t v = atomValue(a, elements.at(i));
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
bool EXTREME_ENGINE::falsifyFromOpenExtreme(SEARCH_CORE &core, GATOM_ID g, uint32_t f, IN_RANGE inRange) {
    const ASSIGNMENT &a = core.assignment();
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    const std::vector<int64_t> &values = index.values();
    const int64_t begin = elements.begin(f), end = elements.end(f);
    for (int64_t i = extremes[f].openPosition; (IS_MAX ? i >= begin : i < end) && inRange(values[i]);
         i += IS_MAX ? -1 : 1)
        if (atomValue(a, elements.at(i)) == VALUE_FREE && !core.force(atomFalse(elements.at(i)), id, inferenceData(g)))
            return false;
    return true;
}

// A #max (#min) that must hold: elements above the upper (below the lower) guard become false;
// when a single element within the guards can still be true, it must be.
bool EXTREME_ENGINE::mustHold(SEARCH_CORE &core, GATOM_ID g) {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    const int64_t lo = guards.low, hi = guards.high;
    bool falsified = index.typeOf(f) == AGGREGATE_MAX
                         ? falsifyFromOpenExtreme<true>(core, g, f, [&](int64_t v) { return v > hi; })
                         : falsifyFromOpenExtreme<false>(core, g, f, [&](int64_t v) { return v < lo; });
    if (!falsified) return false;
    int64_t single = singleElementWithin(core.assignment(), f, lo, hi);
    return single < 0 || core.force(atomTrue(index.elements().at(single)), id, inferenceData(g));
}

bool EXTREME_ENGINE::mustFail(SEARCH_CORE &core, GATOM_ID g) {
    return index.typeOf(index.guardsOf(g).function) == AGGREGATE_MAX ? propagateFalse<true>(core, g)
                                                                     : propagateFalse<false>(core, g);
}

// The position of the only undecided element beyond `bound` (above it, or below) when no element
// beyond it is true, else -1 (scanning from the far end).
int64_t EXTREME_ENGINE::singleUndecidedBeyond(const ASSIGNMENT &a, uint32_t f, int64_t bound, bool above) const {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    int64_t begin = elements.begin(f), end = elements.end(f);
    int64_t found = -1;
    for (int64_t i = above ? end - 1 : begin; i >= begin && i < end; i += above ? -1 : 1) {
        int64_t value = index.values()[i];
        if (above ? value <= bound : value >= bound) break;
        uint8_t v = atomValue(a, elements.at(i));
        if (v == VALUE_FALSE) continue;
        if (v != VALUE_FREE || found >= 0) return -1;
        found = i;
    }
    return found;
}

// A false #max. When a true element already reaches the lower guard, the maximum must pass the
// upper one: a single undecided element above it must be true. Otherwise, when the maximum can no
// longer pass the upper guard, it must stay below the lower one (or have no value): the undecided
// elements within the guards become false. A false #min is the mirror image. (While g's verdict
// is open, at most one of the two cases applies: both together make the guards hold.)
template <bool IS_MAX>
bool EXTREME_ENGINE::propagateFalse(SEARCH_CORE &core, GATOM_ID g) {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    constexpr int64_t none = IS_MAX ? INT64_MIN : INT64_MAX;
    auto beyond = [](int64_t x, int64_t y) { return IS_MAX ? x > y : x < y; };
    const int64_t reach = IS_MAX ? guards.low : guards.high, bound = IS_MAX ? guards.high : guards.low;
    const int64_t t = extremes[f].trueExtreme, o = extremes[f].openExtreme;
    if (t != none && !beyond(reach, t)) {
        int64_t single = singleUndecidedBeyond(core.assignment(), f, bound, IS_MAX);
        return single < 0 || core.force(atomTrue(index.elements().at(single)), id, inferenceData(g));
    }
    if (beyond(beyond(t, o) ? t : o, bound)) return true;
    return falsifyFromOpenExtreme<IS_MAX>(core, g, f, [&](int64_t v) { return !beyond(reach, v); });
}

// A #max holds when a true element (or grounding's extreme) reaches the lower guard and every
// element above the upper guard is false; it fails when a true element passes the upper guard,
// or when every element within the guards is false and grounding's extreme lies outside them
// (then the maximum passes the upper guard, stays below the lower one, or does not exist). A #min
// is the mirror image. The reason is the first true element of the kind needed, and the false
// elements of the range that must be empty.
bool EXTREME_ENGINE::explain(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue, uint32_t before,
                             bool holds, std::vector<MG_LITERAL> &out) const {
    const AGGREGATE_GUARDS &atomGuards = index.guardsOf(g);
    const uint32_t f = atomGuards.function;
    const GUARDS guards{index.typeOf(f) == AGGREGATE_MAX, atomGuards.low, atomGuards.high};
    if (!holds && guards.hi < guards.lo) return true;
    const int64_t fixed = index.function(f).grounded;
    const bool hasFixed = fixed != (guards.isMax ? INT64_MIN : INT64_MAX);
    const WITNESSES w = witnesses(a, f, guards, supposed, supposedTrue, before);
    // The false elements of a range.
    auto addFalse = [&](auto inRange) {
        for (uint32_t i = index.elements().begin(f); i < index.elements().end(f); ++i) {
            GATOM_ID e = index.elements().at(i);
            if (inRange(index.values()[i]) && e != supposed) out.push_back(atomFalse(e));
        }
    };
    if (holds) {
        if ((hasFixed && guards.passes(fixed)) || !w.passingFalse) return false;
        bool fixedReaches = hasFixed && guards.reaches(fixed);
        if (!fixedReaches && w.reachingTrue == WITNESSES::NONE) return false;
        if (!fixedReaches && w.reachingTrue >= 0) out.push_back(w.reachingLiteral);
        addFalse([&](int64_t v) { return guards.passes(v); });
        return true;
    }
    if ((hasFixed && guards.passes(fixed)) || w.passingTrue == WITNESSES::SUPPOSED_TRUE) return true;
    if (w.passingTrue >= 0) {
        out.push_back(w.passingLiteral);
        return true;
    }
    if ((hasFixed && guards.within(fixed)) || !w.withinFalse) return false;
    addFalse([&](int64_t v) { return guards.within(v); });
    return true;
}

// What the elements of function f say of its guards for a reason (values as valueForReason gives
// them): the first true element on the trail that reaches, and the first that passes, and whether
// every element within the guards, and every one that passes, is false.
EXTREME_ENGINE::WITNESSES EXTREME_ENGINE::witnesses(const ASSIGNMENT &a, uint32_t f, const GUARDS &guards,
                                                    GATOM_ID supposed, bool supposedTrue, uint32_t before) const {
    WITNESSES w;
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    for (uint32_t i = elements.begin(f); i < elements.end(f); ++i) {
        int64_t v = index.values()[i];
        if (!guards.reaches(v) && !guards.passes(v)) continue;
        GATOM_ID e = elements.at(i);
        uint8_t t = valueForReason(a, e, supposed, supposedTrue, before);
        if (t != VALUE_FALSE) {
            if (guards.within(v)) w.withinFalse = false;
            if (guards.passes(v)) w.passingFalse = false;
        }
        if (t != VALUE_TRUE) continue;
        int64_t place = e == supposed ? WITNESSES::SUPPOSED_TRUE : a.positionOf(static_cast<MG_VARIABLE>(e));
        if (guards.reaches(v) && (w.reachingTrue == WITNESSES::NONE || place < w.reachingTrue)) {
            w.reachingTrue = place;
            w.reachingLiteral = atomTrue(e);
        }
        if (guards.passes(v) && (w.passingTrue == WITNESSES::NONE || place < w.passingTrue)) {
            w.passingTrue = place;
            w.passingLiteral = atomTrue(e);
        }
    }
    return w;
}
