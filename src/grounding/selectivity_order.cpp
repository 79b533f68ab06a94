#include "grounding/selectivity_order.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/aggregate_function.h"
#include "core/builtin.h"
#include "core/printer.h"

namespace {

bool isBuiltin(const LITERAL &literal) { return predicateTable.kind(literal.atom.predicate) == PREDICATE_BUILTIN; }
bool isAggregate(const LITERAL &literal) { return literal.atom.isAggregate(); }

int32_t builtinKind(const LITERAL &literal) {
    BUILTIN_TYPE *b = lookupBuiltin(literal.atom.predicate);
    return b ? b->getKind() : -1;
}

// The number of leading input arguments; a negative count counts back from the arity.
uint32_t inputCount(const LITERAL &literal) {
    BUILTIN_TYPE *b = lookupBuiltin(literal.atom.predicate);
    int64_t n = b ? b->getInputCount() : 0;
    int64_t arity = literal.atom.argCount();
    if (n < 0) n += arity;
    return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, arity));
}

bool variableBound(uint32_t v, const std::vector<uint8_t> &bound) { return v < bound.size() && bound[v]; }

// Bound: a constant, an integer, a ground function term, a variable marked bound, or a function
// term whose variables are all marked bound.
bool termBound(TERM t, const std::vector<uint8_t> &bound) {
    if (t.isVariable()) return variableBound(t.value, bound);
    if (t.isComplex()) {
        bool all = true;
        forEachVariableOccurrence(t, [&](uint32_t v) { all = all && variableBound(v, bound); });
        return all;
    }
    return true;
}

bool allArgumentsBound(const LITERAL &literal, const std::vector<uint8_t> &bound,
                       uint32_t upTo = std::numeric_limits<uint32_t>::max()) {
    std::span<const TERM> args = literal.atom.args();
    for (uint32_t i = 0; i < args.size() && i < upTo; i++)
        if (!termBound(args[i], bound)) return false;
    return true;
}

uint32_t boundArgumentCount(const LITERAL &literal, const std::vector<uint8_t> &bound) {
    uint32_t n = 0;
    for (TERM t : literal.atom.args())
        if (termBound(t, bound)) n++;
    return n;
}

// The codes of the greedy ordering, the lower placed earlier.
enum : int {
    CODE_BOUND_BUILTIN = 0,      // a built-in whose inputs (or all arguments) are bound
    CODE_BOUND = 1,              // a positive literal whose arguments are all bound
    CODE_BOUND_NEGATED = 2,      // a negated literal whose arguments are all bound
    CODE_FREE = 3,               // a positive literal with free arguments: by the estimates
    CODE_READY_AGGREGATE = 4,    // an aggregate whose global variables are bound
    CODE_ENUMERATION = 5,        // "#int" with its range bound
    CODE_SOLVED = 6,             // a solved literal
    CODE_RANDOM = 7,             // "#rand" that can be evaluated
    CODE_BLOCKED_BUILTIN = 8,    // a built-in whose inputs are not bound
    CODE_FREE_NEGATED = 9,       // a negated literal with free arguments
    CODE_WAITING_AGGREGATE = 10, // an aggregate whose global variables are not bound
};

} // namespace

bool isSolvedLiteral(const LITERAL &literal, std::span<const uint32_t> occurrences) {
    if (isBuiltin(literal) || isAggregate(literal))
        return false;
    std::span<const TERM> args = literal.atom.args();
    if (args.empty())
        return false;
    auto once = [&](uint32_t v) { return v >= occurrences.size() || occurrences[v] <= 1; };
    for (TERM t : args) {
        if (t.isVariable()) {
            if (!once(t.value))
                return false;
            continue;
        }
        if (!t.isComplex())
            return false;
        // A function term ends the examination: its variable arguments must occur once; its
        // first nested function term ends the examination of it in the same way.
        TERM f = t;
        for (;;) {
            TERM nested{};
            bool descend = false;
            for (TERM u : complexTerm(f).args()) {
                if (u.isVariable()) {
                    if (!once(u.value))
                        return false;
                } else if (u.isComplex()) {
                    nested = u;
                    descend = true;
                    break;
                }
            }
            if (!descend)
                return true;
            f = nested;
        }
    }
    return true;
}


SELECTIVITY_ORDER::SELECTIVITY_ORDER(const ORDERING_INPUT &input_, const PREDICATE_STATE &predicates_,
                                     SELECTIVITY_STATISTICS &statistics_, const INTERPRETATION *delta_)
    : input(input_), predicates(predicates_), statistics(statistics_), delta(delta_) {}

bool SELECTIVITY_ORDER::canEvaluateAssignment(uint32_t index) const {
    const LITERAL &literal = (*input.body)[index];
    const LITERAL *set = aggregateSetLiteral(literal.atom);
    if (!set) return false;
    for (TERM t : set->atom.args())
        if (t.isVariable() && (*input.aggregateVariables)[index].count(t.value) && !variableBound(t.value, bound))
            return false;
    return predicates.isDecided(set->atom.predicate);
}

bool SELECTIVITY_ORDER::isAggregateReady(uint32_t index) const {
    uint32_t unbound = 0;
    for (uint32_t v : (*input.aggregateVariables)[index])
        if (!variableBound(v, bound)) unbound++;
    if (unbound == 0) return true;
    return unbound == 1 && input.assignment[index] && canEvaluateAssignment(index);
}

int SELECTIVITY_ORDER::classifyLiteral(const LITERAL &literal) const {
    uint32_t index = uint32_t(&literal - input.body->literals.data());
    if (isAggregate(literal)) return isAggregateReady(index) ? CODE_READY_AGGREGATE : CODE_WAITING_AGGREGATE;
    if (isSolvedLiteral(literal, input.occurrences)) return CODE_SOLVED;
    if (literal.isNegated()) return allArgumentsBound(literal, bound) ? CODE_BOUND_NEGATED : CODE_FREE_NEGATED;
    if (!isBuiltin(literal)) return allArgumentsBound(literal, bound) ? CODE_BOUND : CODE_FREE;
    uint32_t inputs = inputCount(literal);
    bool inputsBound = allArgumentsBound(literal, bound, inputs);
    int32_t kind = builtinKind(literal);
    if (kind == BUILTIN_RAND)
        return (allArgumentsBound(literal, bound) || inputs == 0 || inputsBound) ? CODE_RANDOM : CODE_BLOCKED_BUILTIN;
    if (allArgumentsBound(literal, bound)) return CODE_BOUND_BUILTIN;
    // #int enumerates its output early, but only once its range is known; with an unbound
    // bound of the range it waits like any built-in.
    if (kind == BUILTIN_INT) return inputsBound ? CODE_ENUMERATION : CODE_BLOCKED_BUILTIN;
    return (inputs == 0 || inputsBound) ? CODE_BOUND_BUILTIN : CODE_BLOCKED_BUILTIN;
}

double SELECTIVITY_ORDER::distinctValues(const LITERAL &literal, uint32_t position) {
    uint32_t p = literal.atom.predicate;
    PREDICATE_KIND k = predicateTable.kind(p);
    bool withDelta = k != PREDICATE_EDB && k != PREDICATE_BUILTIN && !predicates.isComplete(p);
    statistics.ensure(literal, withDelta, delta);
    return statistics.count(p, position);
}

void SELECTIVITY_ORDER::estimateVariableDomains() {
    domain.assign(input.variableSlots, 0.0);
    count.assign(input.variableSlots, 0);
    for (uint32_t k = 0; k < input.order.size(); k++) {
        const LITERAL &l = literalAt(k);
        if (isAggregate(l) || l.atom.argCount() == 0) continue;
        std::span<const TERM> args = l.atom.args();
        for (uint32_t j = 0; j < args.size(); j++) {
            if (!args[j].isVariable()) continue;
            uint32_t v = args[j].value;
            count[v] += 1;
            if (!l.isNegated() && !isBuiltin(l)) {
                double d = distinctValues(l, j);
                if (domain[v] < d) domain[v] = d;
            }
        }
    }
}

void SELECTIVITY_ORDER::updateVariableSelectivity(const LITERAL &literal) {
    std::span<const TERM> args = literal.atom.args();
    bool builtin = isBuiltin(literal);
    for (uint32_t j = 0; j < args.size(); j++) {
        if (!args[j].isVariable()) continue;
        uint32_t v = args[j].value;
        double x = 1.0;
        if (!builtin) x = distinctValues(literal, j);
        selectivity[v] = (x * selectivity[v]) / domain[v];
    }
}

double SELECTIVITY_ORDER::estimateResultSize(const LITERAL &literal, uint32_t extension) {
    double r = static_cast<double>(extension);
    std::span<const TERM> args = literal.atom.args();
    for (uint32_t j = 0; j < args.size(); j++) {
        if (!args[j].isVariable()) continue;
        uint32_t v = args[j].value;
        if (count[v] > 1) r = (r * selectivity[v]) / (domain[v] * domain[v]);
        if (variableBound(v, bound)) r = (r * distinctValues(literal, j)) / (domain[v] * domain[v]);
    }
    return r;
}

bool SELECTIVITY_ORDER::isBetterCandidate(uint32_t a, uint32_t b, int codeA, int codeB) {
    if (codeA != CODE_FREE || codeB != CODE_FREE) return codeA <= codeB;
    const LITERAL &A = (*input.body)[a];
    const LITERAL &B = (*input.body)[b];
    int64_t bA = boundArgumentCount(A, bound);
    int64_t bB = boundArgumentCount(B, bound);
    uint32_t eA = extensionOf(a);
    uint32_t eB = extensionOf(b);
    double rA = estimateResultSize(A, eA);
    double rB = estimateResultSize(B, eB);
    if (rA < rB) return true;
    if (rA == rB && eA < eB) return true;
    if (rA == rB && eA == eB) {
        int64_t arityA = predicateTable.arity(A.atom.predicate);
        int64_t arityB = predicateTable.arity(B.atom.predicate);
        return arityA - bA >= arityB - bB;
    }
    return false;
}

// A magic literal (the bindings that a query passes to a rule, made by magic sets) over a
// predicate that is already complete binds what the rule is asked about. A literal that has no
// bound argument yet and shares a variable with such a literal still to be placed waits for it:
// placed first, it would be scanned whole instead of looked up by the asked bindings.
void SELECTIVITY_ORDER::markWaitingForMagic(uint32_t k) {
    uint32_t n = uint32_t(input.order.size());
    waits.assign(n, 0);
    auto isMagic = [&](const LITERAL &l) {
        return !l.isNegated() && !isAggregate(l) && predicates.isComplete(l.atom.predicate) &&
               predicateTable.nameView(l.atom.predicate).starts_with("magic#");
    };
    for (uint32_t m = k; m < n; m++) {
        const LITERAL &magic = literalAt(m);
        if (!isMagic(magic)) continue;
        for (uint32_t j = k; j < n; j++) {
            const LITERAL &l = literalAt(j);
            if (j == m || l.isNegated() || isAggregate(l) || isBuiltin(l) || boundArgumentCount(l, bound) != 0)
                continue;
            for (TERM t : magic.atom.args())
                if (t.isVariable() && termsContain(l.atom.args(), t)) waits[input.order[j]] = 1;
        }
    }
}

uint32_t SELECTIVITY_ORDER::bestCandidate(uint32_t k, int &bestCode) {
    uint32_t best = k;
    bestCode = classifyLiteral(literalAt(k));
    markWaitingForMagic(k);
    for (uint32_t j = k + 1; j < input.order.size(); j++) {
        int code = classifyLiteral(literalAt(j));
        uint32_t a = input.order[best], b = input.order[j];
        bool keep = bestCode == CODE_FREE && code == CODE_FREE && waits[a] != waits[b]
                        ? !waits[a]
                        : isBetterCandidate(a, b, bestCode, code);
        if (!keep) {
            best = j;
            bestCode = code;
        }
    }
    return best;
}

bool SELECTIVITY_ORDER::reportCyclicAssignment(const LITERAL &l) const {
    const LITERAL *set = aggregateSetLiteral(l.atom);
    if (!set || !predicates.isDecided(set->atom.predicate)) return false;
    fflush(stdout);
    fprintf(stderr, "Cyclic assignment dependency for _%u in %s", l.atom.aggregate()->lowerGuard.value,
            l.isNegated() ? "not " : "");
    printAtom(stderr, l.atom);
    fputc('\n', stderr);
    return true;
}

void SELECTIVITY_ORDER::swapPositions(uint32_t k, uint32_t j) {
    std::swap(input.order[k], input.order[j]);
    input.positionOf[input.order[k]] = k;
    input.positionOf[input.order[j]] = j;
}

void SELECTIVITY_ORDER::bindPlaced(uint32_t k) {
    const LITERAL &l = literalAt(k);
    if (const AGGREGATE_ATOM *a = l.atom.aggregate()) {
        if (const LITERAL *set = aggregateSetLiteral(l.atom)) statistics.ensure(*set, false, delta);
        if (!l.isNegated() && input.assignment[input.order[k]] && a->lowerGuard.isVariable() &&
            a->lowerGuard.value < bound.size())
            bound[a->lowerGuard.value] = 1;
    } else if (!l.isNegated() && l.atom.argCount() > 0) {
        updateVariableSelectivity(l);
        for (TERM t : l.atom.args())
            forEachVariableOccurrence(t, [&](uint32_t v) {
                if (v < bound.size()) bound[v] = 1;
            });
    }
}

SELECTIVITY_ORDER::OUTCOME SELECTIVITY_ORDER::choose() {
    bound.assign(input.variableSlots, 0);
    estimateVariableDomains();
    selectivity = domain;
    for (uint32_t k = 0; k < input.order.size(); k++) {
        int code;
        uint32_t best = bestCandidate(k, code);
        if (code == CODE_WAITING_AGGREGATE) {
            if (reportCyclicAssignment(literalAt(best))) return ASSIGNMENT_CYCLE;
            break; // the matcher deals with the aggregates left where they are
        }
        if (code == CODE_BLOCKED_BUILTIN) {
            fflush(stdout);
            fputs("Cyclic dependency among aggregates and builtins \n", stderr);
            return BUILTIN_CYCLE;
        }
        if (best != k) swapPositions(k, best);
        bindPlaced(k);
    }
    return ORDERED;
}
