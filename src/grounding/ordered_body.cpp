#include "grounding/ordered_body.h"

#include <algorithm>

#include "core/aggregate_function.h"
#include "core/printer.h"
#include "core/program.h"
#include "grounding/selectivity_order.h"

namespace {

PREDICATE_KIND kindOf(const LITERAL &literal) { return predicateTable.kind(literal.atom.predicate); }
bool isBuiltin(const LITERAL &literal) { return kindOf(literal) == PREDICATE_BUILTIN; }
bool isAggregate(const LITERAL &literal) { return literal.atom.isAggregate(); }

bool variableBound(uint32_t v, const std::vector<uint8_t> &bound) {
    return v < bound.size() && bound[v];
}

}  // namespace

template <class F> void ORDERED_BODY::forEachGlobalVariable(uint32_t index, F &&f) const {
    const LITERAL &literal = (*literals)[index];
    const AGGREGATE_ATOM *a = literal.atom.aggregate();
    if (!a)
        return;
    if (a->lowerGuard.isVariable())
        f(a->lowerGuard.value);
    if (a->upperGuard.isVariable() && !assignment[index])
        f(a->upperGuard.value);
    const LITERAL *set = aggregateSetLiteral(literal.atom);
    if (!set)
        return;
    std::span<const TERM> aggregated = aggregatedTerms(literal.atom);
    for (TERM t : set->atom.args())
        forEachVariableOccurrence(t, [&](uint32_t v) {
            for (TERM x : aggregated)
                if (x.isVariable() && x.value == v)
                    return;
            f(v);
        });
}

// Variable slots: one more than the highest variable number anywhere in the body.
void ORDERED_BODY::countVariableSlots() {
    const CONJUNCTION &b = *literals;
    uint32_t highest = 0;
    bool any = false;
    auto see = [&](uint32_t v) {
        highest = std::max(highest, v);
        any = true;
    };
    for (const LITERAL &l : b) {
        if (const AGGREGATE_ATOM *a = l.atom.aggregate()) {
            if (a->lowerGuard.isVariable()) see(a->lowerGuard.value);
            if (a->upperGuard.isVariable()) see(a->upperGuard.value);
            if (const LITERAL *set = aggregateSetLiteral(l.atom))
                for (TERM t : set->atom.args()) forEachVariableOccurrence(t, see);
        } else {
            for (TERM t : l.atom.args()) forEachVariableOccurrence(t, see);
        }
    }
    variableSlots = any ? highest + 1 : 0;
    occurrences.assign(variableSlots, 0);
}

// Per literal: whether it is recursive and its semi-naive code (the first recursive literal is
// the Delta literal under -OGs); whether aggregates and built-ins occur; the occurrences of each
// variable, and the highest variable that occurs.
void ORDERED_BODY::classifyLiterals(bool exit, uint32_t iteration) {
    const CONJUNCTION &b = *literals;
    const uint32_t n = literalCount();
    auto count = [&](uint32_t v) { occurrences[v]++; };

    for (uint32_t i = 0; i < n; i++) {
        const LITERAL &l = b[i];
        if (isBuiltin(l))
            hasBuiltins = true;
        uint32_t p = l.atom.predicate;
        PREDICATE_KIND k = predicateTable.kind(p);
        // An aggregate literal is evaluated against its complete symbolic set whatever its code,
        // so it never takes part in the semi-naive variants: were it the Delta literal, a
        // variant would repeat the instances of the previous iteration.
        bool rec = !exit && !l.isNegated() && k != PREDICATE_EDB && k != PREDICATE_BUILTIN &&
                   !predicates.isComplete(p) && !isAggregate(l);
        if (rec) {
            lastRecursive = static_cast<int32_t>(i);
            recursive[i] = 1;
            if (deltaLiteral != -1 || !config.optOGs) {
                semiNaiveCode[i] = SEMI_NAIVE_I_DELTA;
            } else {
                deltaLiteral = static_cast<int32_t>(i);
                semiNaiveCode[i] = iteration == 0 ? SEMI_NAIVE_I_DELTA : SEMI_NAIVE_DELTA;
            }
        }
        if (const AGGREGATE_ATOM *a = l.atom.aggregate()) {
            hasAggregates = true;
            assignment[i] = a->assignment;
            if (a->lowerGuard.isVariable())
                count(a->lowerGuard.value);
            if (a->upperGuard.isVariable() && compareTerm(a->upperGuard, a->lowerGuard) != 0)
                count(a->upperGuard.value);
            if (const LITERAL *set = aggregateSetLiteral(l.atom))
                for (TERM t : set->atom.args()) forEachVariableOccurrence(t, count);
        } else if (l.atom.argCount() > 0) {
            if (!l.isNegated() && k != PREDICATE_EDB && k != PREDICATE_BUILTIN && !predicates.isComplete(p))
                statistics->invalidate(p);
            for (TERM t : l.atom.args()) forEachVariableOccurrence(t, count);
        }
    }
    for (uint32_t v = variableSlots; v-- > 0;)
        if (occurrences[v] != 0) {
            highestVariable = v;
            break;
        }
}

// The initial order: the positive literals, then the others as written. False when a positive
// literal has an empty extension and no variant can match (`noFurtherVariant` is then set).
bool ORDERED_BODY::placePositiveLiterals() {
    const uint32_t n = literalCount();
    // Initial order of the positive literals: solved literals fill the positive range from its
    // end (the first solved literal last); the others are sorted by extension size, stable.
    uint32_t placed = 0;  // non-solved literals placed so far, at positions [0, placed)
    for (uint32_t i = 0; i < positiveCount; i++) {
        const LITERAL &l = (*literals)[i];
        uint32_t e = extensionSize(i);
        if (config.optOGo == 0) {
            if (e == 0) {
                emptyVariant = true;
                if (semiNaiveCode[i] != SEMI_NAIVE_DELTA || deltaLiteral == lastRecursive) {
                    noFurtherVariant = true;
                    return false;
                }
            }
            order[i] = i;
        } else if (e == 0) {
            emptyVariant = true;
            if (semiNaiveCode[i] != SEMI_NAIVE_DELTA || deltaLiteral == lastRecursive) {
                noFurtherVariant = true;
                return false;
            }
            if (isSolvedLiteral(l, occurrences)) {
                order[positiveCount - 1 - solvedCount] = i;
                solvedCount++;
            } else {
                for (uint32_t k = placed; k > 0; k--)
                    order[k] = order[k - 1];
                order[0] = i;
                placed++;
            }
        } else if (isSolvedLiteral(l, occurrences)) {
            order[positiveCount - 1 - solvedCount] = i;
            solvedCount++;
        } else {
            uint32_t k = placed;
            while (k > 0 && extensionSize(order[k - 1]) > e) {
                order[k] = order[k - 1];
                k--;
            }
            order[k] = i;
            placed++;
        }
        if (static_cast<int32_t>(i) == deltaLiteral)
            deltaExtension = e;
    }
    for (uint32_t i = positiveCount; i < n; i++)
        order[i] = i;
    return true;
}

ORDERED_BODY::ORDERED_BODY(const CONJUNCTION &b, const PREDICATE_STATE &predicates_, bool exit, uint32_t iteration,
                           const INTERPRETATION *delta_, const GROUNDING_CONFIG &config_,
                           SELECTIVITY_STATISTICS &statistics_)
    : literals(&b), predicates(predicates_), delta(delta_), config(config_), statistics(&statistics_) {
    positiveCount = b.firstNegative;
    uint32_t n = b.size();
    order.assign(n, 0);
    recursive.assign(n, 0);
    semiNaiveCode.assign(n, SEMI_NAIVE_I);
    assignment.assign(n, 0);
    positions.assign(n, 0);
    aggregateVariables.assign(n, {});

    countVariableSlots();
    classifyLiterals(exit, iteration);
    if (!placePositiveLiterals()) return;
    for (uint32_t k = 0; k < n; k++)
        positions[order[k]] = k;
    completeOrder(false);
}

void ORDERED_BODY::completeOrder(bool afterSwitch) {
    if (config.optOGo < 2 && hasAggregates && !emptyVariant)
        placeAggregatesAfterBinders();
    // A new variant is ordered with the aggregates' variables of the previous one and collects
    // them afterwards: matching may have turned an assignment into a comparison since.
    if (!afterSwitch)
        collectAggregateVariables();
    if (!emptyVariant && config.optOGo >= 2)
        orderBySelectivity();
    if (afterSwitch)
        collectAggregateVariables();
    computeFirstBindings();
}

// Without the greedy ordering an aggregate written before the literals that bind its global
// variables would be evaluated with those variables unbound: move it behind the first position
// by which they are all bound. Each aggregate moves at most once, so two aggregates that wait for
// each other stay where they are.
void ORDERED_BODY::placeAggregatesAfterBinders() {
    std::vector<uint8_t> moved(literalCount(), 0);
    std::vector<uint8_t> bound(variableSlots, 0);
    auto bindAt = [&](uint32_t k, std::vector<uint8_t> &marks) {
        const LITERAL &l = literalAt(k);
        if (l.isNegated())
            return;
        if (const AGGREGATE_ATOM *a = l.atom.aggregate()) {
            if (assignment[order[k]] && a->lowerGuard.isVariable() && a->lowerGuard.value < marks.size())
                marks[a->lowerGuard.value] = 1;
            return;
        }
        for (TERM t : l.atom.args())
            forEachVariableOccurrence(t, [&](uint32_t v) {
                if (v < marks.size()) marks[v] = 1;
            });
    };
    auto waiting = [&](uint32_t index, const std::vector<uint8_t> &marks) {
        const AGGREGATE_ATOM *a = (*literals)[index].atom.aggregate();
        bool waits = false;
        forEachGlobalVariable(index, [&](uint32_t v) {
            if (assignment[index] && a->lowerGuard.isVariable() && a->lowerGuard.value == v)
                return;  // the assignment binds it
            if (!variableBound(v, marks))
                waits = true;
        });
        return waits;
    };
    for (uint32_t k = 0; k < positiveCount; k++) {
        uint32_t index = order[k];
        const LITERAL &l = (*literals)[index];
        if (isAggregate(l) && !moved[index] && waiting(index, bound)) {
            std::vector<uint8_t> marks = bound;
            uint32_t target = k;
            for (uint32_t j = k + 1; j < positiveCount; j++) {
                bindAt(j, marks);
                if (!waiting(index, marks)) {
                    target = j;
                    break;
                }
            }
            if (target != k) {
                moved[index] = 1;
                for (uint32_t j = k; j < target; j++)
                    order[j] = order[j + 1];
                order[target] = index;
                for (uint32_t j = k; j <= target; j++)
                    positions[order[j]] = j;
                k--;  // examine the literal that moved into place k
                continue;
            }
        }
        bindAt(k, bound);
    }
}

void ORDERED_BODY::orderBySelectivity() {
    if (!hasBuiltins && !hasAggregates && literalCount() - solvedCount <= 1)
        return;
    ORDERING_INPUT input{literals,    order, positions, semiNaiveCode, assignment, occurrences, &aggregateVariables,
                         variableSlots};
    SELECTIVITY_ORDER::OUTCOME outcome = SELECTIVITY_ORDER(input, predicates, *statistics, delta).choose();
    if (outcome != SELECTIVITY_ORDER::ORDERED) {
        ordering = outcome;
        return;
    }
    if (!emptyVariant && config.optStatsGrounding) {
        fflush(stdout);
        print(stderr);
    }
}

void ORDERED_BODY::print(FILE *stream) const {
    if (!config.optStatsGrounding)
        return;
    fputs("               Ordered Body:\n               ", stream);
    for (uint32_t k = 0; k < literalCount(); k++) {
        const LITERAL &l = literalAt(k);
        if (k > 0)
            fputs(", ", stream);
        if (l.isNegated())
            fputs("not ", stream);
        printAtom(stream, l.atom);
    }
    fputc('\n', stream);
}

void ORDERED_BODY::computeFirstBindings() {
    firstBinding.assign(static_cast<size_t>(highestVariable) + 1, -1);
    auto give = [&](uint32_t v, uint32_t k) {
        if (v < firstBinding.size() && firstBinding[v] == -1)
            firstBinding[v] = static_cast<int32_t>(k);
    };
    for (uint32_t k = 0; k < literalCount(); k++) {
        const LITERAL &l = literalAt(k);
        if (const AGGREGATE_ATOM *a = l.atom.aggregate()) {
            if (assignment[order[k]] && a->lowerGuard.isVariable())
                give(a->lowerGuard.value, k);
            continue;
        }
        for (TERM t : l.atom.args())
            forEachVariableOccurrence(t, [&](uint32_t v) { give(v, k); });
    }
}

void ORDERED_BODY::collectAggregateVariables() {
    for (std::unordered_set<uint32_t> &s : aggregateVariables)
        s.clear();
    for (uint32_t k = 0; k < literalCount(); k++) {
        const LITERAL &l = literalAt(k);
        if (!isAggregate(l))
            continue;
        std::unordered_set<uint32_t> &s = aggregateVariables[literalIndexAt(k)];
        forEachGlobalVariable(literalIndexAt(k), [&](uint32_t v) { s.insert(v); });
    }
}

// Moves the literal at `from` to `to`, shifting the literals between by one place.
void ORDERED_BODY::moveLiteral(uint32_t from, uint32_t to) {
    uint32_t index = order[from];
    if (from > to)
        for (uint32_t j = from; j > to; j--)
            order[j] = order[j - 1];
    else
        for (uint32_t j = from; j < to; j++)
            order[j] = order[j + 1];
    order[to] = index;
    for (uint32_t j = std::min(from, to); j <= std::max(from, to); j++)
        positions[order[j]] = j;
}

uint32_t ORDERED_BODY::earlierPlace(uint32_t from, uint32_t e) const {
    uint32_t to = from;
    while (to > 0 && extensionSize(order[to - 1]) > e)
        to--;
    return to;
}

uint32_t ORDERED_BODY::laterPlace(uint32_t from, uint32_t e, uint32_t end) const {
    uint32_t to = from;
    while (to + 1 < end && extensionSize(order[to + 1]) < e)
        to++;
    return to;
}

bool ORDERED_BODY::retireDeltaLiteral(uint32_t rangeEnd) {
    uint32_t d = static_cast<uint32_t>(deltaLiteral);
    semiNaiveCode[d] = SEMI_NAIVE_I;
    uint32_t e = extensionSize(d);
    if (e == 0) {
        // Nothing in I: no variant from here on can match.
        emptyVariant = true;
        noFurtherVariant = true;
        return false;
    }
    uint32_t p = positions[d];
    if (config.optOGo == 0 || p >= rangeEnd)
        return true;
    if (e < deltaExtension)
        moveLiteral(p, earlierPlace(p, e));
    else if (e > deltaExtension && p + 1 < rangeEnd)
        moveLiteral(p, laterPlace(p, e, rangeEnd));
    return true;
}

bool ORDERED_BODY::advanceDeltaLiteral(uint32_t rangeEnd) {
    uint32_t next = static_cast<uint32_t>(deltaLiteral) + 1;
    while (next < literalCount() && !recursive[next])
        next++;
    if (next >= literalCount()) {  // no later recursive literal: nothing is left to vary
        noFurtherVariant = true;
        return false;
    }
    deltaLiteral = static_cast<int32_t>(next);
    semiNaiveCode[next] = SEMI_NAIVE_DELTA;
    uint32_t e = extensionSize(next);
    uint32_t p = positions[next];
    bool movable = config.optOGo != 0 && p != 0 && p < rangeEnd;
    if (e == 0) {
        // No new atom: the variant has no match, and the literal goes first to find that at once.
        emptyVariant = true;
        if (deltaLiteral == lastRecursive)
            return false;
        if (movable)
            moveLiteral(p, 0);
    } else if (movable) {
        moveLiteral(p, earlierPlace(p, e));
    }
    deltaExtension = e;
    return true;
}

void ORDERED_BODY::nextSemiNaiveVariant(std::span<const uint8_t> assignments) {
    for (uint32_t i = 0; i < assignments.size() && i < literalCount(); i++)
        if ((*literals)[i].atom.isAggregate())
            assignment[i] = assignments[i];
    if (deltaLiteral < 0)
        return;
    emptyVariant = false;
    uint32_t rangeEnd = positiveCount - solvedCount;  // end of the non-solved positive range
    if (!retireDeltaLiteral(rangeEnd) || !advanceDeltaLiteral(rangeEnd))
        return;
    completeOrder(true);
}

bool ORDERED_BODY::skipEmptyVariants(std::span<const uint8_t> assignments) {
    while (emptyVariant) {
        if (noFurtherVariantLeft())
            return false;
        nextSemiNaiveVariant(assignments);
    }
    return true;
}

bool ORDERED_BODY::nextVariant(std::span<const uint8_t> assignments) {
    if (noFurtherVariantLeft())
        return false;
    nextSemiNaiveVariant(assignments);
    return skipEmptyVariants(assignments);
}

bool ORDERED_BODY::noFurtherVariantLeft() const {
    return noFurtherVariant || deltaLiteral == lastRecursive || !config.optOGs;
}
