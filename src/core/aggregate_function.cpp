/*
 * Implements the aggregate function objects, the two process-wide interning tables and the helpers
 * that read, instantiate and print aggregates. `make` builds the subclass `type` names; its
 * constructor calls `reset`, then `addElement` and `decideElement` move `lower` and `upper` per
 * element, and `finishBounds` completes #times. `internGroundSet` moves the function's own set
 * into `groundSetTable`. `aggregateFunctionTable.intern` then stores a clone keyed by `setIndex`
 * with no own set. That clone reads its elements from the table entry, so the set is interned
 * first. `resetAggregateTables` empties both tables.
 */
#include "core/aggregate_function.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/printer.h"
#include "support/diagnostics.h"

GROUND_SET_TABLE groundSetTable;
AGGREGATE_FUNCTION_TABLE aggregateFunctionTable;

void resetAggregateTables() {
    aggregateFunctionTable.clear();
    groundSetTable.clear();
}

namespace {

// Indexed by the AGGREGATE_KIND value, so the order here must match the enum.
const char *const AGGREGATE_NAMES[] = {"#any", "#avg", "#count", "#max", "#min", "#sum", "#times"};

// 32-bit arithmetic that wraps instead of overflowing.
int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// The unsigned operations wrap modulo 2^32 and the result converts back modulo 2^32, e.g.
// wrapAdd(INT32_MAX, 1) gives INT32_MIN.
int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
// Truncating division; INT_MIN / -1 wraps to INT_MIN.
int32_t wrapDiv(int32_t a, int32_t b) { return b == -1 ? wrapSub(0, a) : a / b; }

// `groundSet` returns a reference, so the fallback must be an object that outlives every call.
const GROUND_SET EMPTY_SET;

} // namespace

// For example, 7 or -1 gives "".
const char *aggregateName(int32_t type) {
    return type >= 0 && type <= 6 ? AGGREGATE_NAMES[type] : "";
}

// The spec's set is copied, not taken, and a missing one becomes an empty set, so a newly made
// function always has `ownSet`. The subclass constructors then set the start bounds through
// `reset`.
AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATE_SPEC &spec)
    : terms(spec.terms), conjunction(spec.conjunction),
      ownSet(spec.set ? std::make_unique<GROUND_SET>(*spec.set) : std::make_unique<GROUND_SET>()),
      type(spec.type) {}

// Written out because `unique_ptr` cannot be copied. An interned function, with no own set, copies
// as one sharing the same `setIndex`. The subclasses' defaulted copy constructors go through here.
AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION &other)
    : terms(other.terms), conjunction(other.conjunction), setIndex(other.setIndex),
      ownSet(other.ownSet ? std::make_unique<GROUND_SET>(*other.ownSet) : nullptr),
      lower(other.lower), upper(other.upper), type(other.type) {}

// The static_cast relies on `type` naming the object's class, which `make` keeps. #any and #avg
// give null, so callers must check.
AGGREGATEFUNCTION *AGGREGATEFUNCTION::clone() const {
    switch (type) {
    case AGGREGATE_COUNT: return new COUNTFUNCTION(static_cast<const COUNTFUNCTION &>(*this));
    case AGGREGATE_MAX: return new MAXFUNCTION(static_cast<const MAXFUNCTION &>(*this));
    case AGGREGATE_MIN: return new MINFUNCTION(static_cast<const MINFUNCTION &>(*this));
    case AGGREGATE_SUM: return new SUMFUNCTION(static_cast<const SUMFUNCTION &>(*this));
    case AGGREGATE_TIMES: return new TIMESFUNCTION(static_cast<const TIMESFUNCTION &>(*this));
    default: return nullptr;
    }
}

AGGREGATEFUNCTION *AGGREGATEFUNCTION::make(const AGGREGATE_SPEC &spec) {
    switch (spec.type) {
    case AGGREGATE_COUNT: return new COUNTFUNCTION(spec);
    case AGGREGATE_MAX: return new MAXFUNCTION(spec);
    case AGGREGATE_MIN: return new MINFUNCTION(spec);
    case AGGREGATE_SUM: return new SUMFUNCTION(spec);
    case AGGREGATE_TIMES: return new TIMESFUNCTION(spec);
    default: return nullptr;
    }
}

// The own set wins. Without it, a `setIndex` beyond the table, for example after
// `resetAggregateTables`, falls back to the empty set.
const GROUND_SET &AGGREGATEFUNCTION::groundSet() const {
    if (ownSet) return *ownSet;
    if (setIndex < groundSetTable.size()) return groundSetTable[setIndex];
    return EMPTY_SET;
}

// After this the function shares the table's copy; a second call does nothing.
void AGGREGATEFUNCTION::internGroundSet() {
    if (!ownSet) return;
    setIndex = groundSetTable.intern(*ownSet);
    ownSet.reset();
}

int32_t AGGREGATEFUNCTION::elementValue(const TERM &term) const {
    if (!term.isInteger()) internalError("aggregate element");
    return integerValue(term);
}

void AGGREGATEFUNCTION::reportNonIntegerElement() const {
    fprintf(errorOutput(),
            "Error: free variables inside the %s aggregate must only be instantiated with "
            "integer values.\n",
            aggregateName(type));
}

// A variable's value is looked up by its index in the substitution. A non-integer result, a
// non-integer constant or no substitution gives false, and `value` is left untouched.
bool guardValue(TERM guard, const SUBSTITUTION *substitution, int64_t &value) {
    TERM t = guard;
    if (t.isVariable()) {
        if (!substitution) return false;
        t = (*substitution)[t.value];
    }
    if (!t.isInteger()) return false;
    value = integerValue(t);
    return true;
}

void instantiateAggregateAtom(AGGREGATE_ATOM &destination, const AGGREGATE_ATOM &source,
                              const SUBSTITUTION &substitution) {
    instantiateAggregateAtom(destination, source, source.getFunction(), substitution);
}

void instantiateAggregateAtom(AGGREGATE_ATOM &destination, const AGGREGATE_ATOM &source,
                              const AGGREGATEFUNCTION *f, const SUBSTITUTION &substitution) {
    // A strict guard becomes inclusive by moving it one step inward: a lower "3 <" becomes 4, an
    // upper "< 3" becomes 2. The 64-bit `v` keeps INT32_MAX + 1 from overflowing before it is
    // clamped. A guard with no value is copied with its own inclusiveness.
    auto guard = [&](TERM g, bool inclusive, int64_t step, TERM &out, uint8_t &outInclusive) {
        int64_t v;
        if (!guardValue(g, &substitution, v)) {
            out = g;
            outInclusive = inclusive;
            return;
        }
        if (!inclusive) v += step;
        // A guard moved beyond the integer range is kept at the range's end, which no value of
        // the aggregate passes either.
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        out = makeIntegerTerm(int32_t(v));
        outInclusive = 1;
    };
    destination.lowerGuard = TERM();
    destination.upperGuard = TERM();
    destination.lowerInclusive = destination.upperInclusive = 0;
    guard(source.lowerGuard, source.lowerInclusive, +1, destination.lowerGuard, destination.lowerInclusive);
    guard(source.upperGuard, source.upperInclusive, -1, destination.upperGuard, destination.upperInclusive);
    destination.assignment = source.assignment;
    // The destination owns its function through a raw pointer, so the old one is freed before it
    // is replaced.
    delete destination.function;
    destination.function = nullptr;
    if (!f) return;
    destination.function = f->clone();
    // Kinds without a class leave the destination with no function.
    if (!destination.function) return;
    // Only the first literal of the set is instantiated; the clone's conjunction is replaced by
    // that one positive literal.
    if (!f->conjunction.empty()) {
        CONJUNCTION set;
        set.append(LITERAL(instantiateAtom(f->conjunction[0].atom, substitution), false));
        destination.function->conjunction = std::move(set);
    }
}

FILE *printAggregateFunction(FILE *out, const AGGREGATEFUNCTION &function, const char *variablePrefix) {
    fputs_unlocked(aggregateName(function.type), out);
    putc_unlocked('{', out);
    const GROUND_SET &set = function.groundSet();
    // Once grounded, the elements are printed. Before that, the symbolic set is printed.
    if (!set.empty()) {
        printGroundSetElements(out, set);
    } else {
        printTerms(out, function.terms, variablePrefix);
        fputs_unlocked(" : ", out);
        if (!function.conjunction.empty()) printAtom(out, function.conjunction[0].atom, variablePrefix);
    }
    putc_unlocked('}', out);
    return out;
}

FILE *printGroundSetElements(FILE *out, const GROUND_SET &elements) {
    bool first = true;
    for (const GROUND_SET_ELEMENT &e : elements) {
        if (!first) putc_unlocked(',', out);
        first = false;
        putc_unlocked('<', out);
        printTerm(out, e.term);
        putc_unlocked(':', out);
        // Element atoms are numbers into `groundAtomTable`, resolved here for printing.
        printAtom(out, groundAtomTable[e.atom]);
        putc_unlocked('>', out);
    }
    return out;
}

// #count: lower counts the true elements, upper all elements not known false.

void COUNTFUNCTION::reset() { lower = upper = 0; }

// The term is ignored, which is why #count takes non-integer elements.
void COUNTFUNCTION::addElement(const TERM &) { upper = wrapAdd(upper, 1); }

// For example, three elements added give upper 3; one decided true gives lower 1, and one decided
// false then gives upper 2.
void COUNTFUNCTION::decideElement(const TERM &, bool isTrue) {
    if (isTrue)
        lower = wrapAdd(lower, 1);
    else
        upper = wrapSub(upper, 1);
}

// #sum: lower sums the true values, upper the values of all elements not known false.

void SUMFUNCTION::reset() { lower = upper = 0; }

// For example, elements 2 and 5 give upper 7; 5 decided true gives lower 5.
void SUMFUNCTION::addElement(const TERM &term) { upper = wrapAdd(upper, elementValue(term)); }

void SUMFUNCTION::decideElement(const TERM &term, bool isTrue) {
    int32_t v = elementValue(term);
    if (isTrue)
        lower = wrapAdd(lower, v);
    else
        upper = wrapSub(upper, v);
}

// #times: upper multiplies the positive values; an undefined zero element holds lower at 0 until
// it is decided, and a true zero element fixes both bounds at 0.

void TIMESFUNCTION::reset() {
    lower = 0;
    upper = 1;
    productTrue = 1;
}

void TIMESFUNCTION::addElement(const TERM &term) {
    int32_t v = elementValue(term);
    // Zero and negative values leave upper unchanged.
    if (v > 0) upper = wrapMul(upper, v);
}

void TIMESFUNCTION::finishBounds() {
    const GROUND_SET &set = groundSet();
    // `lower` takes `productTrue` unless the first element in set order is the integer 0. A true
    // zero product forces `upper` to 0.
    if (set.empty() || !set.begin()->term.isInteger() || integerValue(set.begin()->term) != 0)
        lower = productTrue;
    if (productTrue == 0) upper = 0;
}

void TIMESFUNCTION::decideElement(const TERM &term, bool isTrue) {
    int32_t v = elementValue(term);
    // With all three at 0 the product is fixed at 0 and later decisions change nothing.
    // `elementValue` still runs first.
    if (lower == 0 && upper == 0 && productTrue == 0) return;
    // While `lower` is held at 0, true values gather in `productTrue`. For example, 3 true gives
    // productTrue 3, and a zero element then decided false releases `lower` to 3.
    if (isTrue) {
        if (lower != 0) {
            lower = wrapMul(lower, v);
            if (productTrue == 0) upper = 0;
        } else {
            productTrue = wrapMul(productTrue, v);
            if (productTrue == 0) upper = 0;
        }
    } else if (v == 0) {
        lower = productTrue;
    } else {
        // For example, upper 12 with element 4 decided false gives 3. `wrapDiv` keeps INT32_MIN /
        // -1 defined.
        upper = wrapDiv(upper, v);
    }
}

// #max: lower is the largest true value, upper the largest value of all.

void MAXFUNCTION::reset() { lower = upper = maxUndefined = maxTrue = INT32_MIN; }

// For example, adding 5 then 7 with no true value gives maxUndefined 7, lower INT32_MIN and upper
// 7.
void MAXFUNCTION::addElement(const TERM &term) {
    int32_t v = elementValue(term);
    if (v > maxUndefined) maxUndefined = v;
    lower = maxTrue;
    upper = maxTrue > maxUndefined ? maxTrue : maxUndefined;
}

// A false element does not lower `maxUndefined`, so `upper` keeps counting it.
void MAXFUNCTION::decideElement(const TERM &term, bool isTrue) {
    if (isTrue) {
        int32_t v = elementValue(term);
        if (v > maxTrue) maxTrue = v;
    }
    lower = maxTrue;
    upper = maxTrue > maxUndefined ? maxTrue : maxUndefined;
}

bool MAXFUNCTION::hasNoValue() const {
    // INT32_MIN in both bounds is the "no value" mark, and that only means no value when no
    // element is left.
    return groundSet().empty() && lower == INT32_MIN && upper == INT32_MIN;
}

// #min: lower is the smallest value of all, upper the smallest true value.

void MINFUNCTION::reset() {
    lower = upper = minUndefined = INT32_MIN;
    minTrue = INT32_MAX;
}

void MINFUNCTION::addElement(const TERM &term) {
    int32_t v = elementValue(term);
    // INT32_MIN marks "no element yet", so the first value always replaces it.
    if (minUndefined == INT32_MIN || minUndefined > v) minUndefined = v;
    // For example, added 4 and 9 with 6 true give lower 4 and upper 6.
    lower = minUndefined < minTrue ? minUndefined : minTrue;
    upper = minTrue;
}

void MINFUNCTION::decideElement(const TERM &term, bool isTrue) {
    if (isTrue) {
        int32_t v = elementValue(term);
        if (v < minTrue) minTrue = v;
    }
    upper = minTrue;
    lower = minUndefined < minTrue ? minUndefined : minTrue;
}

bool MINFUNCTION::hasNoValue() const {
    return groundSet().empty() && lower == INT32_MIN && upper == INT32_MIN;
}

// Runs lazily from `size`, `begin` and `end`. The fields are mutable so that a const read can
// sort.
void GROUND_SET::putInOrder() const {
    if (inOrder) return;
    GROUND_SET_ELEMENT_LESS less;
    std::sort(elements.begin(), elements.end(), less);
    // Duplicates are elements equivalent under the ordering, that is, the same term and the same
    // atom.
    elements.erase(std::unique(elements.begin(), elements.end(),
                               [&](const GROUND_SET_ELEMENT &a, const GROUND_SET_ELEMENT &b) {
                                   return !less(a, b) && !less(b, a);
                               }),
                   elements.end());
    inOrder = true;
}

// Interning tables.

uint32_t GROUND_SET_TABLE::intern(const GROUND_SET &set) {
    // The sum wraps and ignores element order. Equality is checked separately, so colliding hashes
    // are harmless.
    uint32_t hash = 0;
    for (const GROUND_SET_ELEMENT &e : set) hash += hashAtom(groundAtomTable[e.atom]);
    // Compares element by element; `size` and `begin` put both sets in order first.
    auto equal = [&](uint32_t number) {
        const GROUND_SET &stored = sets[number];
        if (stored.size() != set.size()) return false;
        for (auto a = stored.begin(), b = set.begin(); a != stored.end(); ++a, ++b)
            if (compareTerm(a->term, b->term) != 0 || a->atom != b->atom) return false;
        return true;
    };
    uint32_t number = uint32_t(sets.size());
    // An existing equal set returns its number. Otherwise the set is copied in under the number
    // offered, which is the next free one.
    uint32_t found = byHash.findOrInsert(hash, number, equal);
    if (found != HASH_INDEX::NONE) return found;
    sets.push_back(set);
    return number;
}

// Two functions over the same ground set are one entry only when their type, bounds and extra
// state agree: aggregates over the same undefined elements may differ in their true ones.
static bool sameState(const AGGREGATEFUNCTION &a, const AGGREGATEFUNCTION &b) {
    // Kinds without max or min state return 0 from these getters, so those comparisons pass for
    // them.
    if (a.type != b.type || a.lower != b.lower || a.upper != b.upper) return false;
    if (a.getMaxUndefined() != b.getMaxUndefined() || a.getMaxTrue() != b.getMaxTrue() ||
        a.getMinUndefined() != b.getMinUndefined() || a.getMinTrue() != b.getMinTrue())
        return false;
    const auto *ta = dynamic_cast<const TIMESFUNCTION *>(&a);
    const auto *tb = dynamic_cast<const TIMESFUNCTION *>(&b);
    // `type` already matched, so both or neither are TIMESFUNCTION.
    return !ta || !tb || ta->productTrue == tb->productTrue;
}

std::pair<uint32_t, bool> AGGREGATE_FUNCTION_TABLE::intern(const AGGREGATEFUNCTION &function) {
    // Only functions over the same interned set are candidates; the first in the same state is
    // reused.
    auto range = bySet.equal_range(function.setIndex);
    for (auto it = range.first; it != range.second; ++it)
        if (sameState(*functions[it->second], function)) return {it->second, false};
    AGGREGATEFUNCTION *copy = function.clone();
    // #any and #avg have no class to clone, so they cannot be interned.
    if (!copy) internalError("aggregate function table");
    // The entry drops its copy of the own set and reads its elements from
    // `groundSetTable[setIndex]`.
    copy->ownSet.reset();
    uint32_t number = uint32_t(functions.size());
    functions.emplace_back(copy);
    bySet.emplace(function.setIndex, number);
    return {number, true};
}

namespace {

// Null both for an atom that is no aggregate and for an aggregate atom without a function.
const AGGREGATEFUNCTION *functionOfAtom(const ATOM &atom) {
    const AGGREGATE_ATOM *aggregate = atom.aggregate();
    return aggregate ? aggregate->getFunction() : nullptr;
}

}  // namespace

const LITERAL *aggregateSetLiteral(const ATOM &atom) {
    const AGGREGATEFUNCTION *function = functionOfAtom(atom);
    if (!function || function->conjunction.empty()) return nullptr;
    return &function->conjunction[0];
}

std::span<const TERM> aggregatedTerms(const ATOM &atom) {
    const AGGREGATEFUNCTION *function = functionOfAtom(atom);
    if (!function) return {};
    return function->terms;
}

std::vector<GATOM_ID> groundSetAtoms(const ATOM &atom) {
    std::vector<GATOM_ID> atoms;
    const AGGREGATEFUNCTION *function = functionOfAtom(atom);
    if (!function) return atoms;
    // Iteration puts the set in order, so the atoms come sorted by term, then by atom number.
    for (const GROUND_SET_ELEMENT &e : function->groundSet())
        atoms.push_back(e.atom);
    return atoms;
}
