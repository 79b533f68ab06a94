// The products of #times: their ranges over the completions of the assignment, the inferences
// drawn from them and their reasons.
#include "solver/propagators/product_engine.h"

#include <algorithm>

#include "core/aggregate_function.h"
#include "solver/search/search_core.h"

void PRODUCT_ENGINE::start(uint32_t propagatorId) {
    id = propagatorId;
    settledMark.assign(index.functionCount(), 0);
    trail.reset(index.functionCount() + 64);
}

void PRODUCT_ENGINE::release() {
    settledMark = {};
    trail.release();
    items = {};
}

void PRODUCT_ENGINE::settle(uint32_t f) {
    if (settledMark[f]) return;
    trail.record(settledMark[f]);
    settledMark[f] = 1;
}

// The smallest and the largest value of function f over every completion, with the value of each
// element position given by `valueAt`. Magnitudes saturate at PRODUCT_LIMIT, far beyond any guard,
// so comparisons with the guards stay exact.
//
// The undecided elements can make any subset product: the largest takes every positive value and
// an even number of negative ones, dropping the negative of smallest magnitude when their number
// is odd; the smallest takes an odd number of negative ones likewise, or is 0 with a zero element
// and 1 without. The true product then scales (and for a negative product swaps) the two.
template <class VALUE_OF>
void PRODUCT_ENGINE::range(uint32_t f, VALUE_OF valueAt, int64_t &minValue, int64_t &maxValue) const {
    int64_t product = index.function(f).grounded;
    int64_t positive = 1;      // product of the undecided positive values
    int64_t negativeAll = 1;   // product of the magnitudes of the undecided negative values
    int64_t negativeRest = 1;  // the same without the one of smallest magnitude
    int64_t smallest = 0;      // that smallest magnitude, 0 while there is none
    uint32_t negatives = 0;
    bool zero = false;
    for (uint32_t i = index.elements().begin(f); i < index.elements().end(f); ++i) {
        int64_t v = index.values()[i];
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

AGGREGATE_VERDICT PRODUCT_ENGINE::verdictWith(const ASSIGNMENT &a, GATOM_ID g, bool hasForced, GATOM_ID forced,
                                              bool forcedTrue) const {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    int64_t lo = guards.low, hi = guards.high;
    if (hi < lo) return AGGREGATE_FAILS;
    int64_t minValue, maxValue;
    range(
        guards.function,
        [&](uint32_t i) -> uint8_t {
            GATOM_ID e = index.elements().at(i);
            if (hasForced && e == forced) return forcedTrue ? VALUE_TRUE : VALUE_FALSE;
            return atomValue(a, e);
        },
        minValue, maxValue);
    if (maxValue < lo || hi < minValue) return AGGREGATE_FAILS;
    return lo <= minValue && maxValue <= hi ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
}

// The element inferences test each undecided element both ways, one scan each: with more
// undecided elements than this the quadratic cost is not paid, and the elements are left to the
// search (the atom's verdict still follows them).
constexpr uint32_t TIMES_INFERENCE_LIMIT = 64;

bool PRODUCT_ENGINE::inferenceAffordable(const ASSIGNMENT &a, uint32_t f) const {
    uint32_t open = 0;
    for (uint32_t i = index.elements().begin(f); i < index.elements().end(f); ++i)
        if (atomValue(a, index.elements().at(i)) == VALUE_FREE && ++open > TIMES_INFERENCE_LIMIT) return false;
    return true;
}

// The element inferences of g true (`refused` AGGREGATE_FAILS) or false (`refused`
// AGGREGATE_HOLDS): an undecided element whose truth would give the guards the refused verdict in
// every completion becomes false, one whose falsity would becomes true. Each element is tested
// against the assignment as it stands, inferences already drawn included.
bool PRODUCT_ENGINE::propagateElements(SEARCH_CORE &core, GATOM_ID g, AGGREGATE_VERDICT refused) {
    const ASSIGNMENT &a = core.assignment();
    const uint32_t f = index.guardsOf(g).function;
    if (!inferenceAffordable(a, f)) return true;
    for (uint32_t i = index.elements().end(f); i-- > index.elements().begin(f);) {
        GATOM_ID e = index.elements().at(i);
        if (atomValue(a, e) != VALUE_FREE) continue;
        bool ok = true;
        if (verdictWith(a, g, true, e, true) == refused)
            ok = core.force(atomFalse(e), id, inferenceData(g));
        else if (verdictWith(a, g, true, e, false) == refused)
            ok = core.force(atomTrue(e), id, inferenceData(g));
        if (!ok) return false;
    }
    return true;
}

// A product gives no bound that single elements move, so its reason is found by leaving out
// decided elements, the last on the trail first, as long as the others still decide the guards
// the same way (a few dozen elements at most; beyond, every decided element is named).
constexpr uint32_t TIMES_REASON_LIMIT = 64;

bool PRODUCT_ENGINE::explain(const ASSIGNMENT &a, GATOM_ID g, GATOM_ID supposed, bool supposedTrue, uint32_t before,
                             bool holds, std::vector<MG_LITERAL> &out) {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    uint32_t begin = elements.begin(f), end = elements.end(f);
    if (end - begin > TIMES_REASON_LIMIT) return false;
    int64_t lo = guards.low, hi = guards.high;
    if (!holds && hi < lo) return true;
    // The value each element position has for the reason; the positions that may be left out.
    uint8_t view[TIMES_REASON_LIMIT];
    items.clear();
    for (uint32_t i = begin; i < end; ++i) {
        GATOM_ID e = elements.at(i);
        uint8_t t = valueForReason(a, e, supposed, supposedTrue, before);
        view[i - begin] = t;
        if (t != VALUE_FREE && e != supposed) {
            MG_VARIABLE x = static_cast<MG_VARIABLE>(e);
            items.push_back({a.positionOf(x), i - begin, a.holdingLiteral(x)});
        }
    }
    auto decided = [&]() {
        int64_t minValue, maxValue;
        range(f, [&](uint32_t i) -> uint8_t { return view[i - begin]; }, minValue, maxValue);
        if (holds) return lo <= minValue && maxValue <= hi;
        return maxValue < lo || hi < minValue;
    };
    if (!decided()) return false;
    std::sort(items.begin(), items.end(), [](const ITEM &x, const ITEM &y) { return x.position > y.position; });
    // An atom with several element positions is left out at all of them at once.
    for (const ITEM &item : items) {
        GATOM_ID e = static_cast<GATOM_ID>(variableOf(item.literal));
        uint8_t t = view[item.element];
        if (t == VALUE_FREE) continue;
        for (uint32_t i = begin; i < end; ++i)
            if (elements.at(i) == e) view[i - begin] = VALUE_FREE;
        if (decided()) continue;
        for (uint32_t i = begin; i < end; ++i)
            if (elements.at(i) == e) view[i - begin] = t;
        out.push_back(item.literal);
    }
    return true;
}
