// The bounds of #count and #sum: their running values, the inferences drawn from them and their
// reasons.
#include "solver/propagators/sum_engine.h"

#include <algorithm>
#include <climits>

#include "core/aggregate_function.h"
#include "solver/search/search_core.h"

namespace {

bool isSum(int32_t type) { return type == AGGREGATE_COUNT || type == AGGREGATE_SUM; }

}  // namespace

void SUM_ENGINE::start(const ASSIGNMENT &a, uint32_t propagatorId) {
    id = propagatorId;
    const uint32_t count = index.functionCount();
    bounds.assign(count, BOUNDS{});
    uses.assign(count, REASON_USE{});
    decidedOrder.assign(index.values().size(), DECIDED_ELEMENT{});
    // Each decided element changes at most four values of each of its functions, and each
    // function is settled once.
    trail.reset(4 * index.values().size() + count + 64);
    unequal.assign(count, 0);
    std::vector<uint32_t> decided;
    for (uint32_t f = 0; f < count; ++f) {
        if (!isSum(index.typeOf(f))) continue;
        startValues(a, f);
        orderDecidedElements(a, f, decided);
        unequal[f] = magnitudesDiffer(f);
    }
}

void SUM_ENGINE::release() {
    bounds = {};
    uses = {};
    decidedOrder = {};
    trail.release();
    raising = {};
    lowering = {};
    magnitudes = {};
    unequal = {};
}

// The running values of function f when the run starts (see BOUNDS), from grounding's part and
// the elements the core has handed over, and where its open elements begin and end.
void SUM_ENGINE::startValues(const ASSIGNMENT &a, uint32_t f) {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    const std::vector<int64_t> &values = index.values();
    BOUNDS &b = bounds[f];
    b.trueSum = index.function(f).grounded;
    for (uint32_t i = elements.begin(f); i < elements.end(f); ++i) {
        const int64_t v = values[i];
        uint8_t value = handedOver(a, elements.at(i));
        if (value == VALUE_FALSE) continue;
        if (value == VALUE_TRUE)
            b.trueSum += v;
        else
            (v < 0 ? b.openNegative : b.openPositive) += v;
    }
    const int64_t begin = elements.begin(f), end = elements.end(f);
    int64_t top = end - 1, bottom = begin;
    while (top >= begin && handedOver(a, elements.at(top)) != VALUE_FREE) --top;
    while (bottom < end && handedOver(a, elements.at(bottom)) != VALUE_FREE) ++bottom;
    b.openTop = top;
    b.openBottom = bottom;
}

// Whether the elements of function f have values of more than one magnitude (those worth 0 never
// enter a reason).
bool SUM_ENGINE::magnitudesDiffer(uint32_t f) const {
    const std::vector<int64_t> &values = index.values();
    int64_t seen = 0;
    for (uint32_t i = index.elements().begin(f); i < index.elements().end(f); ++i) {
        const int64_t m = values[i] < 0 ? -values[i] : values[i];
        if (m == 0) continue;
        if (seen != 0 && m != seen) return true;
        seen = m;
    }
    return false;
}

// The elements of function f that the core has handed over, in the order of the trail.
void SUM_ENGINE::orderDecidedElements(const ASSIGNMENT &a, uint32_t f, std::vector<uint32_t> &decided) {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    const std::vector<int64_t> &values = index.values();
    decided.clear();
    for (uint32_t i = elements.begin(f); i < elements.end(f); ++i)
        if (values[i] != 0 && handedOver(a, elements.at(i)) != VALUE_FREE) decided.push_back(i);
    std::sort(decided.begin(), decided.end(), [&](uint32_t x, uint32_t y) {
        return a.positionOf(static_cast<MG_VARIABLE>(elements.at(x))) <
               a.positionOf(static_cast<MG_VARIABLE>(elements.at(y)));
    });
    for (uint32_t i : decided) {
        MG_VARIABLE x = static_cast<MG_VARIABLE>(elements.at(i));
        int64_t v = values[i];
        noteDecided(f, {a.positionOf(x), a.holdingLiteral(x), v > 0 ? v : -v}, (v > 0) == a.isTrue(positiveLiteral(x)));
    }
}



// The highest (lowest) undecided element of function f, after the element at `element`, its last
// one, was decided: the next one down (up) that the assignment leaves undecided. Elements decided
// but not handed over yet are passed as well; their own updates move nothing.
void SUM_ENGINE::narrowOpenEnds(const ASSIGNMENT &a, uint32_t f, uint32_t element) {
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    BOUNDS &b = bounds[f];
    const int64_t begin = elements.begin(f), end = elements.end(f);
    if (element == b.openTop) {
        int64_t i = b.openTop;
        while (i >= begin && atomValue(a, elements.at(i)) != VALUE_FREE) --i;
        trail.record(b.openTop);
        b.openTop = i;
    }
    if (element == b.openBottom) {
        int64_t i = b.openBottom;
        while (i < end && atomValue(a, elements.at(i)) != VALUE_FREE) ++i;
        trail.record(b.openBottom);
        b.openBottom = i;
    }
}



// The kinds of decided elements an inference of function f reads, when it reads the least value
// and when it reads the greatest value.
uint32_t SUM_ENGINE::sideOf(uint32_t f, bool readsLeast, bool readsGreatest) const {
    if (!index.function(f).monotone) return SIDE_BOTH;
    return (readsLeast ? SIDE_TRUE : SIDE_NONE) | (readsGreatest ? SIDE_FALSE : SIDE_NONE);
}

uint32_t SUM_ENGINE::verdictSide(GATOM_ID g, AGGREGATE_VERDICT verdict) const {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    const AGGREGATE_FUNCTION_INFO &info = index.function(f);
    if (!info.monotone) return SIDE_BOTH;
    int64_t lo = guards.low, hi = guards.high;
    int64_t upper = bounds[f].trueSum + bounds[f].openPositive;
    if (verdict == AGGREGATE_FAILS) {
        if (hi < lo) return SIDE_NONE;
        return upper < lo ? SIDE_FALSE : SIDE_TRUE;
    }
    return (lo > info.base ? SIDE_TRUE : SIDE_NONE) | (info.total > hi ? SIDE_FALSE : SIDE_NONE);
}

AGGREGATE_VERDICT SUM_ENGINE::assignedVerdict(const ASSIGNMENT &a, GATOM_ID g) const {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    int64_t lower = index.function(f).grounded, upper = lower;
    for (uint32_t i = elements.begin(f); i < elements.end(f); ++i) {
        int64_t v = index.values()[i];
        uint8_t s = atomValue(a, elements.at(i));
        if (s == VALUE_TRUE) {
            lower += v;
            upper += v;
        } else if (s == VALUE_FREE) {
            (v < 0 ? lower : upper) += v;
        }
    }
    if (upper < guards.low || guards.high < lower) return AGGREGATE_FAILS;
    return guards.low <= lower && upper <= guards.high ? AGGREGATE_HOLDS : AGGREGATE_OPEN;
}

// A true #count at one of its bounds fixes its undecided elements; a true #sum is propagateTrueSum.
bool SUM_ENGINE::mustHold(SEARCH_CORE &core, GATOM_ID g) {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    if (index.typeOf(f) != AGGREGATE_COUNT) return propagateTrueSum(core, g);
    int64_t lower = bounds[f].trueSum, upper = lower + bounds[f].openPositive;
    if (guards.high == lower) return setElements(core, g, f, false, SIDE_TRUE);
    if (guards.low == upper) return setElements(core, g, f, true, SIDE_FALSE);
    return true;
}

// Every undecided element of function f takes the value `elementTrue`, forced by g.
bool SUM_ENGINE::setElements(SEARCH_CORE &core, GATOM_ID g, uint32_t f, bool elementTrue, uint32_t side) {
    const ASSIGNMENT &a = core.assignment();
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    for (int64_t i = bounds[f].openBottom; i <= bounds[f].openTop; ++i) {
        GATOM_ID e = elements.at(i);
        if (atomValue(a, e) != VALUE_FREE) continue;
        if (!core.force(elementTrue ? atomTrue(e) : atomFalse(e), id, inferenceData(g, side))) return false;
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
bool SUM_ENGINE::forceSumElements(SEARCH_CORE &core, GATOM_ID g, FALSE_POSITIVE makesFalsePositive,
                                  TRUE_POSITIVE makesTruePositive, FALSE_NEGATIVE makesFalseNegative,
                                  TRUE_NEGATIVE makesTrueNegative, SIDE_OF_FALSE sideOfFalse,
                                  SIDE_OF_TRUE sideOfTrue) {
    const ASSIGNMENT &a = core.assignment();
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    const std::vector<int64_t> &values = index.values();
    const uint32_t f = index.guardsOf(g).function;
    const int64_t top = bounds[f].openTop, bottom = bounds[f].openBottom;
    if (top < bottom) return true;
    int64_t v = values[top];
    if (v > 0 && (makesFalsePositive(v) || makesTruePositive(v))) {
        for (int64_t i = top; i >= bottom && (v = values[i]) > 0; --i) {
            GATOM_ID e = elements.at(i);
            if (atomValue(a, e) != VALUE_FREE) continue;
            if (makesFalsePositive(v)) {
                if (!core.force(atomFalse(e), id, inferenceData(g, sideOfFalse(v)))) return false;
            } else if (makesTruePositive(v)) {
                if (!core.force(atomTrue(e), id, inferenceData(g, sideOfTrue(v)))) return false;
            } else {
                break;
            }
        }
    }
    v = values[bottom];
    if (v < 0 && (makesFalseNegative(v) || makesTrueNegative(v))) {
        for (int64_t i = bottom; i <= top && (v = values[i]) < 0; ++i) {
            GATOM_ID e = elements.at(i);
            if (atomValue(a, e) != VALUE_FREE) continue;
            if (makesFalseNegative(v)) {
                if (!core.force(atomFalse(e), id, inferenceData(g))) return false;
            } else if (makesTrueNegative(v)) {
                if (!core.force(atomTrue(e), id, inferenceData(g))) return false;
            } else {
                break;
            }
        }
    }
    return true;
}

// A #sum that must hold: an undecided element whose truth would put the value beyond the guards
// becomes false, one whose falsity would becomes true.
bool SUM_ENGINE::propagateTrueSum(SEARCH_CORE &core, GATOM_ID g) {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    int64_t lo = guards.low, hi = guards.high;
    int64_t lower = bounds[f].trueSum + bounds[f].openNegative;
    int64_t upper = bounds[f].trueSum + bounds[f].openPositive;
    bool monotone = index.function(f).monotone;
    return forceSumElements(
        core, g, [&](int64_t v) { return hi < lower + v; }, [&](int64_t v) { return upper - v < lo; },
        [&](int64_t v) { return upper + v < lo; }, [&](int64_t v) { return hi < lower - v; },
        [&](int64_t) { return monotone ? SIDE_TRUE : SIDE_BOTH; },
        [&](int64_t) { return monotone ? SIDE_FALSE : SIDE_BOTH; });
}

// A false #sum (or #count, every element worth 1): an undecided element whose truth would make
// the guards hold becomes false, one whose falsity would becomes true.
bool SUM_ENGINE::mustFail(SEARCH_CORE &core, GATOM_ID g) {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    const AGGREGATE_FUNCTION_INFO &info = index.function(f);
    int64_t lo = guards.low, hi = guards.high;
    int64_t lower = bounds[f].trueSum + bounds[f].openNegative;
    int64_t upper = bounds[f].trueSum + bounds[f].openPositive;
    return forceSumElements(
        core, g, [&](int64_t v) { return upper <= hi && lo <= lower + v; },
        [&](int64_t v) { return lo <= lower && upper - v <= hi; },
        [&](int64_t v) { return lo <= lower && upper + v <= hi; },
        [&](int64_t v) { return lo <= lower - v && upper <= hi; },
        [&](int64_t v) { return sideOf(f, lo > info.base + v, info.total > hi); },
        [&](int64_t v) { return sideOf(f, lo > info.base, info.total - v > hi); });
}

// --- Reasons ---


// The first decided elements of function f of one kind (raising its least value, or lowering its
// greatest) until `need` is met, into `into`; the place on the trail of the one that met it, or
// UINT32_MAX when those before `before` do not.
uint32_t SUM_ENGINE::collect(uint32_t f, bool raisingKind, __int128 need, GATOM_ID supposed, uint32_t before,
                             std::vector<MG_LITERAL> &into) {
    into.clear();
    const uint32_t first = index.elements().begin(f), last = index.elements().end(f) - 1;
    const uint64_t counts = static_cast<uint64_t>(bounds[f].decidedCount);
    uint32_t n = raisingKind ? static_cast<uint32_t>(counts) : static_cast<uint32_t>(counts >> 32);
    // A bound out of reach is explained by its heaviest false elements, a bound passed by its first
    // true ones (see `unequal`).
    if (unequal[f] && !raisingKind) return collectHeaviest(n, &decidedOrder[last], need, supposed, before, into);
    for (uint32_t k = 0; k < n; ++k) {
        const DECIDED_ELEMENT &d = decidedOrder[raisingKind ? first + k : last - k];
        if (d.position >= before) break;
        if (static_cast<GATOM_ID>(variableOf(d.literal)) == supposed) continue;
        into.push_back(d.literal);
        need -= d.magnitude;
        if (need <= 0) return d.position;
    }
    return UINT32_MAX;
}

// The heaviest of the first n decided elements that lower the greatest value (last[0], last[-1],
// ...: that list runs down from the end of the function's segment) that the trail holds before
// `before`, until `need` is met, into `into` in the order of the trail; the latest place on the
// trail among them, or UINT32_MAX when those elements do not meet it. Of the elements of the
// lightest magnitude taken, the first on the trail go first. That magnitude is found by a
// selection over the candidates' magnitudes, in time linear in their number.
uint32_t SUM_ENGINE::collectHeaviest(uint32_t n, const DECIDED_ELEMENT *last, __int128 need, GATOM_ID supposed,
                                     uint32_t before, std::vector<MG_LITERAL> &into) {
    magnitudes.clear();
    __int128 total = 0;
    uint32_t eligible = 0;
    for (; eligible < n; ++eligible) {
        const DECIDED_ELEMENT &d = *(last - eligible);
        if (d.position >= before) break;
        if (static_cast<GATOM_ID>(variableOf(d.literal)) == supposed) continue;
        magnitudes.push_back(d.magnitude);
        total += d.magnitude;
    }
    if (total < need) return UINT32_MAX;
    // The lightest magnitude `least` the heaviest-first reason takes, and how much of `need` is
    // left for the elements of that magnitude once every heavier one is taken.
    __int128 left = need;
    auto begin = magnitudes.begin(), end = magnitudes.end();
    int64_t least = 0;
    for (;;) {
        const int64_t pivot = begin[(end - begin) / 2];
        auto heavier = std::partition(begin, end, [&](int64_t m) { return m > pivot; });
        auto equal = std::partition(heavier, end, [&](int64_t m) { return m == pivot; });
        __int128 above = 0;
        for (auto it = begin; it != heavier; ++it) above += *it;
        if (above >= left) {
            end = heavier;
            continue;
        }
        const __int128 at = above + pivot * static_cast<__int128>(equal - heavier);
        if (at >= left) {
            least = pivot;
            left -= above;
            break;
        }
        left -= at;
        begin = equal;
    }
    uint32_t latest = 0;
    for (uint32_t k = 0; k < eligible; ++k) {
        const DECIDED_ELEMENT &d = *(last - k);
        if (d.magnitude < least || static_cast<GATOM_ID>(variableOf(d.literal)) == supposed) continue;
        if (d.magnitude == least) {
            if (left <= 0) continue;
            left -= least;
        }
        into.push_back(d.literal);
        latest = d.position;
    }
    return latest;
}

// A raising element (true positive or false negative) raises the least value by its magnitude; a
// lowering one (false positive or true negative) lowers the greatest. The guards fail when the
// least value passes the upper guard or the greatest stays below the lower one, and hold when
// both lie within them: the reason is the first raising elements on the trail that reach the one
// bound, the first lowering elements that reach the other, or both. The decided elements are
// read in the order the core handed them over, which is the trail's, up to `before`.
bool SUM_ENGINE::explain(GATOM_ID g, uint32_t side, GATOM_ID supposed, bool supposedTrue, uint32_t before,
                         bool holds, std::vector<MG_LITERAL> &out) {
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const uint32_t f = guards.function;
    __int128 lo = guards.low, hi = guards.high;
    if (!holds && hi < lo) return true;
    __int128 least = index.function(f).least, greatest = index.function(f).greatest;
    if (supposed != NO_SUPPOSED_ATOM) {
        for (const AGGREGATE_OCCURRENCE &o : index.occurrencesOf(static_cast<uint32_t>(supposed))) {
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
    uint32_t raisedAt = raise > 0 && wantRaising ? collect(f, true, raise, supposed, before, raising) : UINT32_MAX;
    uint32_t loweredAt =
        lower > 0 && wantLowering ? collect(f, false, lower, supposed, before, lowering) : UINT32_MAX;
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

// A true atom needs its value within its guards, a false one outside them: for a function whose
// value only grows with its true elements, a guard the least value lies below asks for more true
// elements, one the greatest value lies above for fewer.
uint8_t SUM_ENGINE::direction(const ASSIGNMENT &a, GATOM_ID g) const {
    const uint8_t value = a.valueOf(static_cast<MG_VARIABLE>(g));
    if (value == VALUE_FREE) return ELEMENT_RAISED | ELEMENT_CAPPED;
    const AGGREGATE_GUARDS &guards = index.guardsOf(g);
    const BOUNDS &b = bounds[guards.function];
    const int64_t least = b.trueSum, greatest = b.trueSum + b.openPositive;
    if (value == VALUE_TRUE)
        return (guards.low > least ? ELEMENT_RAISED : 0) | (guards.high < greatest ? ELEMENT_CAPPED : 0);
    if (guards.low <= least) return ELEMENT_RAISED;  // below the guards is out of reach: above them
    if (guards.high >= greatest) return ELEMENT_CAPPED;
    return ELEMENT_RAISED | ELEMENT_CAPPED;
}
