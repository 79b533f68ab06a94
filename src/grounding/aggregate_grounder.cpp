/*
 * Grounds the aggregate literals of rule bodies. startBody gives each aggregate position of a body
 * its own copy of the function. For each candidate substitution, match enumerates the set by
 * matching its inner literal against EDB and I, keeping the undefined elements and, for #sum and
 * #times, 64-bit bounds. It then decides the literal from the guards, or binds the guard variable
 * of an assignment, which reset unbinds before the position is matched again. addToBody puts an
 * undecided aggregate into the ground body as an interned ground atom, waits picks out aggregates
 * whose set depends on the current or a later component, and completeWaitingRules later finishes
 * the rules held back for them.
 */
#include "grounding/aggregate_grounder.h"

#include <climits>
#include <cstdio>
#include <map>
#include <memory>

#include "analysis/depgraph.h"
#include "core/aggregate_function.h"
#include "support/diagnostics.h"

namespace {

constexpr int64_t WIDE_LIMIT = int64_t(1) << 62; // products saturate here

int64_t saturatingMultiply(int64_t a, int64_t b) {
    // A zero factor returns first, which also keeps the division below from dividing by zero.
    if (a == 0 || b == 0) return 0;
    // For positive factors, a product past WIDE_LIMIT stops at it: a = 2^40, b = 2^30 gives
    // WIDE_LIMIT / b = 2^32 < a, so the result is 2^62 instead of an overflow.
    if (a > WIDE_LIMIT / b) return WIDE_LIMIT;
    return a * b;
}

bool isPositiveCountingKind(int32_t type) { return type == AGGREGATE_SUM || type == AGGREGATE_TIMES; }

// The smallest and largest value an aggregate can still take: the function's bounds, or for
// #sum and #times the 64-bit bounds of the last enumeration of this aggregate.
void aggregateBounds(const AGGREGATEFUNCTION &f, const WIDE_BOUNDS *wide, int64_t &lo, int64_t &hi) {
    // The 64-bit bounds are used only for #sum and #times and only once an enumeration marked them
    // valid; every other case falls back to the function's own bounds.
    if (wide && wide->valid && isPositiveCountingKind(f.type)) {
        lo = wide->lower;
        hi = wide->upper;
        return;
    }
    lo = f.lower;
    hi = f.upper;
}

// The guards as 64-bit values, a strict guard moved by one. An inclusive upper guard at the
// largest integer (the one a missing upper guard gets) bounds nothing, also for the 64-bit sums.
bool guardRange(const AGGREGATE_ATOM &a, const SUBSTITUTION *s, int64_t &l, int64_t &u) {
    if (!guardValue(a.lowerGuard, s, l) || !guardValue(a.upperGuard, s, u)) return false;
    // A strict guard becomes inclusive on integers: a strict lower guard 3 gives l = 4, a strict
    // upper guard 10 gives u = 9.
    if (!a.lowerInclusive) l += 1;
    // Only an inclusive upper guard is widened, so a strict guard at INT32_MAX still ends at
    // INT32_MAX - 1.
    if (!a.upperInclusive) u -= 1;
    else if (u == INT32_MAX) u = INT64_MAX;
    return true;
}

// Guard tests, the guards read through the substitution when given.
// `f` is the aggregate's function as the last enumeration left it.
bool aggregateViolated(const AGGREGATE_ATOM &a, const AGGREGATEFUNCTION *f, const SUBSTITUTION *s,
                       const WIDE_BOUNDS *wide) {
    int64_t l, u;
    if (!guardRange(a, s, l, u)) return false;
    if (!f) return false;
    int64_t lo, hi;
    aggregateBounds(*f, wide, lo, hi);
    // Violated when the guard range is empty or all reachable values lie outside it: l = 3, u = 5
    // and lo = 6 give u < lo.
    return u < l || hi < l || u < lo;
}

bool aggregateSatisfied(const AGGREGATE_ATOM &a, const AGGREGATEFUNCTION *f, const SUBSTITUTION *s,
                        const WIDE_BOUNDS *wide) {
    int64_t l, u;
    if (!guardRange(a, s, l, u)) return false;
    if (!f) return false;
    // A #min without a true element may end up without any value, and then it is false.
    if (f->type == AGGREGATE_MIN && f->getMinTrue() == INT32_MAX) return false;
    if (f->hasNoValue()) return false;
    int64_t lo, hi;
    aggregateBounds(*f, wide, lo, hi);
    // Satisfied only when every reachable value lies within the guards: [lo, hi] = [4, 5] inside
    // [3, 5] holds, while [2, 5] decides nothing.
    return lo >= l && hi <= u;
}

// Interns the function of a stored aggregate atom (its ground set first) and keeps its number.
void internFunction(AGGREGATE_ATOM &a) {
    // After interning the atom has no function pointer, so a second call returns here.
    if (!a.function) return;
    a.function->internGroundSet();
    a.functionIndex = aggregateFunctionTable.intern(*a.function).first;
    // The atom owns its function until here; afterwards it keeps only the function's number in the
    // table.
    delete a.function;
    a.function = nullptr;
}

} // namespace

// The 64-bit sums and products of the integer elements of one enumeration.
struct AGGREGATE_GROUNDER::SUMS {
    // sumTrue and productTrue gather the true elements, sumAll every element, productPositive the
    // positive elements whether true or not.
    int64_t sumTrue = 0, sumAll = 0, productTrue = 1, productPositive = 1;
    // Set when an element that is not true has the value 0, so the product may still become 0.
    bool undefinedZero = false;

    void add(int64_t v, bool isTrue) {
        sumAll += v;
        // The comma applies both updates, and only to a true element.
        if (isTrue) sumTrue += v, productTrue = saturatingMultiply(productTrue, v);
        else if (v == 0) undefinedZero = true;
        if (v > 0) productPositive = saturatingMultiply(productPositive, v);
    }
    // The bounds of a #sum or #times; none for the other functions.
    void bounds(int32_t type, WIDE_BOUNDS &wide) const {
        // valid is set for every type, but aggregateBounds reads these bounds only for #sum and
        // #times.
        wide.valid = true;
        if (type == AGGREGATE_SUM) {
            wide.lower = sumTrue;
            wide.upper = sumAll;
        } else if (type == AGGREGATE_TIMES) {
            // True values 2 and 3 with an undefined 4 give sums [5, 9] and products [6, 24]; an
            // undefined 0 pulls the lower product to 0, and a true 0 fixes both bounds at 0.
            wide.lower = undefinedZero ? 0 : productTrue;
            wide.upper = productTrue == 0 ? 0 : productPositive;
        }
    }
};

AGGREGATE_GROUNDER::AGGREGATE_GROUNDER(ATOM_MATCHER &bindings_, const PROGRAM &program_, PREDICATE_STATE &predicates_,
                                       const ARGUMENT_INDICES &indices_, const PREDICATE_DEPGRAPH *graph_)
    : bindings(bindings_), program(program_), predicates(predicates_), indices(indices_), graph(graph_) {}

void AGGREGATE_GROUNDER::startBody(const CONJUNCTION &body) {
    // partials only grows; assigning is rebuilt, so positions without an aggregate have assigning
    // 0.
    if (partials.size() < body.size()) partials.resize(body.size());
    assigning.assign(body.size(), 0);
    for (uint32_t i = 0; i < body.size(); i++) {
        const AGGREGATE_ATOM *a = body[i].atom.aggregate();
        if (!a) continue;
        const AGGREGATEFUNCTION *f = a->getFunction();
        partials[i].function.reset(f ? f->clone() : nullptr);
        partials[i].wide = WIDE_BOUNDS();
        // assigning[i] is passed to prepareEnumeration by reference, so an assignment turned into
        // a comparison there stays one until the next startBody.
        assigning[i] = a->assignment;
    }
}

bool AGGREGATE_GROUNDER::prepareEnumeration(const AGGREGATE_ATOM &a, AGGREGATEFUNCTION &f, uint8_t &assignment) {
    f.reset();
    // The set of undefined elements is created on first use and cleared for every enumeration.
    if (!f.ownSet) f.ownSet = std::make_unique<GROUND_SET>();
    f.ownSet->clear();
    // Guards: a bound guard variable makes an assignment a comparison from now on. This comes
    // before the empty set is taken as decided: an assignment whose variable an earlier literal
    // bound would otherwise rebind it to the empty set's value.
    if (a.lowerGuard.isVariable()) {
        TERM v = bindings.substitution[a.lowerGuard.value];
        if (!v.isNull()) {
            assignment = 0;
            // A bound guard that is not an integer cannot be compared with an aggregate value, so
            // nothing is enumerated and match fails.
            if (!v.isInteger()) return false;
        } else if (!assignment) {
            // A lower guard variable that is unbound in a comparison leaves nothing to compare
            // with, so nothing is enumerated.
            return false;
        }
    }
    // An unbound upper guard variable reads as a null term, not an integer, so a comparison needs
    // it bound; an assignment does not.
    return assignment || !a.upperGuard.isVariable() || bindings.substitution[a.upperGuard.value].isInteger();
}

// An element value that the function cannot add stops the enumeration with a value error.
bool AGGREGATE_GROUNDER::addElement(AGGREGATEFUNCTION &f, const ATOM &g, SUMS &sums) {
    TERM valueTerm = f.terms.empty() ? TERM() : f.terms[0];
    // A function without terms passes a null value, and a variable value is read through the
    // current substitution.
    TERM value = valueTerm.isVariable() ? bindings.substitution[valueTerm.value] : valueTerm;
    if (!f.acceptsElement(value)) {
        f.reportNonIntegerElement();
        stopped = GROUNDER_VALUE_ERROR;
        return false;
    }
    uint32_t row = ATOM_MATCHER::rowOf(g);
    const ATOM_SETS &known = predicateTable.kind(g.predicate) == PREDICATE_EDB ? program.EDB : program.I.positive;
    bool isTrue = known.containsRow(g.predicate, row);
    if (isTrue) {
        f.decideElement(value, true);
    } else {
        // An undefined element enters the function's own ground set under a ground atom id, so it
        // can appear in the ground aggregate atom.
        GATOM_ID id = groundAtomTable.add(g.predicate, g.args());
        f.ownSet->insert(GROUND_SET_ELEMENT{value, id});
    }
    f.addElement(value);
    if (value.isInteger()) sums.add(integerValue(value), isTrue);
    return true;
}

bool AGGREGATE_GROUNDER::addElements(const LITERAL &inner, AGGREGATEFUNCTION &f, int32_t indexArgument,
                                     int32_t tuple, SUMS &sums) {
    uint32_t p = inner.atom.predicate;
    MATCH_ITERATOR it(program);
    it.init(inner, bindings.substitution, nullptr, 0, indices.of(p), indexArgument, tuple);
    if (it.allBound) {
        const ATOM &g = bindings.instanceOf(inner.atom);
        bool present = predicateTable.kind(p) == PREDICATE_EDB
                           ? program.EDB.contains(g)
                           : program.I.positive.contains(g) || program.I.undefined.contains(g);
        // An absent atom adds no element and is not a failure.
        return !present || addElement(f, ATOM(g), sums);
    }
    uint32_t mark = bindings.mark();
    it.trailMark = mark;
    // The set is read from I alone.
    while (bindings.matchNextAtom(inner, it, nullptr, indices.of(p))) {
        bool added = addElement(f, bindings.instanceOf(inner.atom), sums);
        // Undoing to the mark after each match restores the substitution the literal started with,
        // also before an error return.
        bindings.undo(mark);
        if (!added) return false;
    }
    return true;
}

int AGGREGATE_GROUNDER::enumerate(const AGGREGATE_ATOM &a, AGGREGATEFUNCTION *f, uint8_t &assignment,
                                  int32_t indexArgument, int32_t tuple, WIDE_BOUNDS &wide) {
    // wide starts invalid, so an early return leaves the function's own bounds in use.
    wide = WIDE_BOUNDS();
    if (!f || !prepareEnumeration(a, *f, assignment)) return 0;
    // Without a set literal there are no elements, and finishBounds alone sets the bounds.
    if (f->conjunction.empty()) {
        f->finishBounds();
        return 1;
    }
    const LITERAL inner(f->conjunction[0].atom, false);
    uint32_t p = inner.atom.predicate;
    predicates.grow();
    SUMS sums;
    // A predicate without atoms gives the empty set: #sum is exactly 0, #times keeps the bounds
    // finishBounds computed.
    if (predicates.atomCount[p] == 0) {
        f->finishBounds();
        wide.valid = true;
        wide.lower = f->type == AGGREGATE_TIMES ? f->lower : 0;
        wide.upper = f->type == AGGREGATE_TIMES ? f->upper : 0;
        return 1;
    }
    // A value error in addElement returns 0; stopped already tells match to stop.
    if (!addElements(inner, *f, indexArgument, tuple, sums)) return 0;
    f->finishBounds();
    sums.bounds(f->type, wide);
    return 1;
}

void AGGREGATE_GROUNDER::rangeError(int32_t type) {
    FILE *err = errorOutput();
    fprintf(err, "Error: the value of the %s aggregate does not fit in an integer.\n", aggregateName(type));
    fflush(err);
    stopped = GROUNDER_VALUE_ERROR;
}

// Returns nonzero when the literal is false for this substitution, and 0 when it holds, is
// undecided or an error was set in stopped.
int AGGREGATE_GROUNDER::evaluate(const LITERAL &literal, uint32_t index) {
    const AGGREGATE_ATOM &a = *literal.atom.aggregate();
    const AGGREGATEFUNCTION *f = partials[index].function.get();
    const WIDE_BOUNDS &wide = partials[index].wide;
    if (!f) return 1;
    bool negated = literal.isNegated();
    // An aggregate without a value makes the positive literal false and the negated one true.
    if (f->hasNoValue()) return negated ? 0 : 1;
    if (assigning[index]) {
        const LITERAL *inner = aggregateSetLiteral(literal.atom);
        if (!inner || predicates.hasNoUndefinedAtom(inner->atom.predicate)) {
            int64_t lo, hi;
            aggregateBounds(*f, &wide, lo, hi);
            // The value is bound as a 32-bit integer term, so a 64-bit sum outside that range is
            // an error instead of being truncated.
            if (lo < INT32_MIN || lo > INT32_MAX) {
                rangeError(f->type);
                return 0;
            }
            // lo is bound to the assignment's guard variable; reset unbinds it.
            if (a.lowerGuard.isVariable()) bindings.substitution.bind(a.lowerGuard.value, makeIntegerTerm(int32_t(lo)));
            return 0;
        }
        FILE *err = errorOutput();
        fprintf(err, "Aggregate function cannot be applied on disjunctive or unstratified predicates, "
                     "if it is used in an assignment with an unbounded variable.\n");
        stopped = GROUNDER_ASSIGNMENT_ERROR;
        return 0;
    }
    if (aggregateViolated(a, f, &bindings.substitution, &wide)) return negated ? 0 : 1;
    if (aggregateSatisfied(a, f, &bindings.substitution, &wide)) return negated ? 1 : 0;
    // Neither violated nor satisfied: the literal stays undecided and addToBody puts it into the
    // ground body.
    return 0;
}

AGGREGATE_GROUNDER::OUTCOME AGGREGATE_GROUNDER::match(const LITERAL &literal, uint32_t index, int32_t indexArgument,
                                                      int32_t tuple) {
    PARTIAL &partial = partials[index];
    bool holds = enumerate(*literal.atom.aggregate(), partial.function.get(), assigning[index], indexArgument, tuple,
                           partial.wide) &&
                 !evaluate(literal, index);
    // A value error always stops; an assignment error stops only when the enumeration ran, since
    // evaluate returns 0 with it.
    if (stopped == GROUNDER_VALUE_ERROR || (holds && stopped == GROUNDER_ASSIGNMENT_ERROR)) return STOPS;
    return holds ? HOLDS : FAILS;
}

void AGGREGATE_GROUNDER::reset(const LITERAL &literal, uint32_t index) {
    const AGGREGATE_ATOM *a = literal.atom.aggregate();
    if (!a) return;
    // Undoes the guard binding evaluate made, so the variable is free for the next substitution.
    if (assigning[index] && a->lowerGuard.isVariable()) bindings.substitution.unbind(a->lowerGuard.value);
    AGGREGATEFUNCTION *f = partials[index].function.get();
    if (!f) return;
    f->reset();
    if (f->ownSet) f->ownSet->clear();
}

bool AGGREGATE_GROUNDER::isRecursive(const AGGREGATE_ATOM &aggregate, int32_t component) const {
    const AGGREGATEFUNCTION *f = aggregate.getFunction();
    if (!f) return false;
    for (const GROUND_SET_ELEMENT &e : f->groundSet()) {
        uint32_t p = groundAtomTable[e.atom].predicate;
        int32_t c = graph && graph->isNode(p) ? graph->componentOfNode(p) : -1;
        // The unsigned comparison counts a predicate outside the graph, or any predicate when
        // there is no graph (c = -1, read as 4294967295), as belonging to a later component.
        if (uint32_t(c) >= uint32_t(component)) return true;
    }
    return false;
}

bool AGGREGATE_GROUNDER::waits(const LITERAL &literal, int32_t component) const {
    if (component < 0) return false;
    const LITERAL *inner = aggregateSetLiteral(literal.atom);
    // A set literal decides by its predicate's component; without a graph -1 again compares as
    // largest.
    if (inner) return uint32_t(graph ? graph->componentOf(inner->atom) : -1) >= uint32_t(component);
    return isRecursive(*literal.atom.aggregate(), component);
}

void AGGREGATE_GROUNDER::addToBody(GBODY &out, const LITERAL &literal, uint32_t index) {
    const WIDE_BOUNDS &wide = partials[index].wide;
    const AGGREGATEFUNCTION *f = partials[index].function.get();
    const AGGREGATE_ATOM &a = *literal.atom.aggregate();
    const LITERAL *inner = aggregateSetLiteral(literal.atom);
    // An assignment is already bound to its value and a set without undefined atoms was decided by
    // evaluate, so neither needs a ground atom.
    if (assigning[index]) return;
    if (inner && predicates.hasNoUndefinedAtom(inner->atom.predicate)) return;
    if (aggregateSatisfied(a, f, &bindings.substitution, &wide)) return;
    if (literal.isNegated() && aggregateViolated(a, f, &bindings.substitution, &wide)) return;
    ATOM ground(literal.atom.predicate, AGGREGATE_ATOM());
    instantiateAggregateAtom(*ground.aggregate(), a, f, bindings.substitution);
    // An assignment turned into a comparison is a comparison in the ground atom.
    ground.aggregate()->assignment = 0;
    // The atom is stored first and the stored copy interned, so it keeps only its function's
    // number.
    GATOM_ID id = groundAtomTable.add(std::move(ground));
    internFunction(*groundAtomTable.mutableAggregate(id).aggregate());
    out.add(GLITERAL(id, literal.isNegated()));
}

// A waiting aggregate once finished: its ground atom and the 64-bit bounds of its enumeration.
struct AGGREGATE_GROUNDER::FINISHED {
    GATOM_ID id;
    WIDE_BOUNDS wide;
};

bool AGGREGATE_GROUNDER::finishWaitingAggregate(const LITERAL &l, std::map<ATOM, FINISHED, ATOM_LESS> &found,
                                                FINISHED &result) {
    // Instantiated from the substitution without a function, this form is the key into found.
    ATOM unfinished(l.atom.predicate, AGGREGATE_ATOM());
    instantiateAggregateAtom(*unfinished.aggregate(), *l.atom.aggregate(), bindings.substitution);
    auto known = found.find(unfinished);
    if (known != found.end()) {
        result = known->second;
        return true;
    }
    ATOM atom = unfinished;
    AGGREGATE_ATOM &working = *atom.aggregate();
    // The set is enumerated now, without index argument or tuple, and its bounds go into
    // result.wide.
    enumerate(working, working.getFunction(), working.assignment, -1, -1, result.wide);
    if (stopped == GROUNDER_VALUE_ERROR) return false;
    result.id = groundAtomTable.add(atom);
    found.emplace(std::move(unfinished), result);
    return true;
}

bool AGGREGATE_GROUNDER::completeWaitingRules(std::vector<WAITING_RULE> &waiting, std::vector<GRULE> &groundRules) {
    // Every unfinished aggregate atom maps to the ground atom its finished form numbers, so
    // that two rules waiting for the same aggregate share one ground atom.
    std::map<ATOM, FINISHED, ATOM_LESS> finished;
    std::vector<WAITING_RULE> rules;
    // Taking the list empties the caller's vector before any rule is finished.
    rules.swap(waiting);
    for (WAITING_RULE &rule : rules) {
        bool keep = true;
        // Each rule's aggregates are instantiated under the substitution saved with it.
        bindings.substitution = rule.substitution;
        for (const LITERAL &l : rule.aggregates) {
            FINISHED result;
            // A value error abandons this rule and all rules after it.
            if (!finishWaitingAggregate(l, finished, result)) return false;
            AGGREGATE_ATOM &stored = *groundAtomTable.mutableAggregate(result.id).aggregate();
            internFunction(stored);
            const AGGREGATEFUNCTION *f = stored.getFunction();
            // The stored atom's guards are ground, so no substitution is passed.
            bool satisfied = aggregateSatisfied(stored, f, nullptr, &result.wide);
            bool violated = aggregateViolated(stored, f, nullptr, &result.wide);
            // A violated positive or satisfied negated aggregate drops the rule; a literal that is
            // already true is left out; only undecided ones join the body.
            if (!l.isNegated()) {
                if (violated) keep = false;
                else if (!satisfied) rule.rule.body.add(GLITERAL(result.id, false));
            } else {
                if (satisfied) keep = false;
                else if (!violated) rule.rule.body.add(GLITERAL(result.id, true));
            }
        }
        if (keep) groundRules.push_back(std::move(rule.rule));
    }
    // Cleared so that no binding of the last rule outlives the call.
    bindings.substitution.clear();
    return true;
}
