// The index of a run's aggregates: the aggregate atoms, and the functions, guards and elements of
// the used ones.
#include "solver/propagators/aggregate_index.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "core/aggregate_atom.h"
#include "core/aggregate_function.h"

namespace {

bool propagatedType(int32_t type) {
    return type == AGGREGATE_COUNT || type == AGGREGATE_SUM || type == AGGREGATE_MAX || type == AGGREGATE_MIN ||
           type == AGGREGATE_TIMES;
}

}  // namespace

void AGGREGATE_INDEX::prepareRun(uint32_t atoms) {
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

void AGGREGATE_INDEX::build(uint32_t functionLimit) {
    recursiveAggregates = false;
    if (aggregateAtomList.empty()) {
        functions.clear();
        types.clear();
        return;
    }
    const std::vector<const AGGREGATEFUNCTION *> objects = numberFunctions(functionLimit);
    const uint32_t count = static_cast<uint32_t>(objects.size());
    functions.assign(count, AGGREGATE_FUNCTION_INFO{});
    types.assign(count, 0);
    elementAtoms.reset();
    elementValue.clear();
    const std::vector<GATOM_ID> standIn = elementStandIns();
    for (uint32_t f = 0; f < count; ++f) {
        types[f] = functions[f].type = objects[f]->type;
        addElements(f, *objects[f], standIn);
        describe(f, *objects[f]);
    }
    occurrences.assignGrouped(static_cast<uint32_t>(aggregateAtom.size()), [&](auto emit) {
        for (uint32_t f = 0; f < count; ++f) {
            const bool times = types[f] == AGGREGATE_TIMES;
            for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i)
                emit(static_cast<uint32_t>(elementAtoms.at(i)),
                     AGGREGATE_OCCURRENCE{f, i, times ? 1 : elementValue[i]});
        }
    });
    noteRecursion();
}

void AGGREGATE_INDEX::release() {
    guards = {};
    functions = {};
    types = {};
    functionAtoms.release();
    elementAtoms.release();
    elementValue = {};
    occurrences.release();
}

// The atom that stands for each element atom in the propagation: for an element atom whose only
// rule is "e :- b." with b a positive atom (the grounder's atom for an element's conjunction of
// one literal) it is b, which the program's nogoods make equal to e in every assignment they
// propagate; otherwise e itself. Through b the inferences, their reasons and so the learned
// nogoods speak of the atom the search chooses, not of one copy of it per aggregate it occurs
// in, and the aggregates see b's value as soon as it has one.
std::vector<GATOM_ID> AGGREGATE_INDEX::elementStandIns() const {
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

// Numbers the functions of the used aggregate atoms in the order of the atoms' first use (an
// interned function is shared by the atoms that use it), and notes each atom's function and
// guards and each function's atoms. Returns the functions by number.
std::vector<const AGGREGATEFUNCTION *> AGGREGATE_INDEX::numberFunctions(uint32_t functionLimit) {
    guards.assign(aggregateAtom.size(), AGGREGATE_GUARDS{});
    std::vector<const AGGREGATEFUNCTION *> objects;
    objects.reserve(functionLimit);
    std::unordered_map<const AGGREGATEFUNCTION *, uint32_t> numberOf;
    for (GATOM_ID g : aggregateAtomList) {
        const AGGREGATE_ATOM *part = groundAtomTable[g].aggregate();
        const AGGREGATEFUNCTION *function = part ? part->getFunction() : nullptr;
        if (!function || !propagatedType(function->type)) continue;
        auto [it, added] = numberOf.emplace(function, static_cast<uint32_t>(objects.size()));
        if (added) objects.push_back(function);
        guards[g].function = it->second;
        aggregateGuardInterval(*part, guards[g].low, guards[g].high);
    }
    functionAtoms.assignGrouped(static_cast<uint32_t>(objects.size()), [&](auto emit) {
        for (GATOM_ID g : aggregateAtomList)
            if (propagated(g)) emit(guards[g].function, g);
    });
    return objects;
}

// The elements of function f, in ground-set order, as its list of element atoms (each through
// its stand-in) with their values beside it (1 for a #count); a #max or #min keeps those that
// can decide a guard.
void AGGREGATE_INDEX::addElements(uint32_t f, const AGGREGATEFUNCTION &function, const std::vector<GATOM_ID> &standIn) {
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
void AGGREGATE_INDEX::elementRange(uint32_t f, int32_t type, int64_t &low, int64_t &high) const {
    low = INT64_MIN;
    high = INT64_MAX;
    if (type != AGGREGATE_MAX && type != AGGREGATE_MIN) return;
    bool isMax = type == AGGREGATE_MAX;
    int64_t bound = isMax ? INT64_MAX : INT64_MIN;
    for (GATOM_ID g : functionAtoms[f]) {
        if (guards[g].empty()) continue;
        bound = isMax ? std::min(bound, guards[g].low) : std::max(bound, guards[g].high);
    }
    (isMax ? low : high) = bound;
}

// What function f says before any element is decided (see AGGREGATE_FUNCTION_INFO).
void AGGREGATE_INDEX::describe(uint32_t f, const AGGREGATEFUNCTION &function) {
    AGGREGATE_FUNCTION_INFO &info = functions[f];
    const int32_t type = function.type;
    if (type == AGGREGATE_TIMES) {
        info.grounded = timesBase(static_cast<const TIMESFUNCTION &>(function));
        return;
    }
    if (type == AGGREGATE_MAX) info.grounded = function.getMaxTrue() != INT32_MIN ? function.getMaxTrue() : INT64_MIN;
    if (type == AGGREGATE_MIN) info.grounded = function.getMinTrue() == INT32_MAX ? INT64_MAX : function.getMinTrue();
    if (type != AGGREGATE_COUNT && type != AGGREGATE_SUM) return;
    int64_t least = function.lower, total = function.lower;
    bool negativeElements = false;
    for (uint32_t i = elementAtoms.begin(f); i < elementAtoms.end(f); ++i) {
        const int64_t v = elementValue[i];
        if (v < 0) negativeElements = true;
        (v < 0 ? least : total) += v;
    }
    info.grounded = info.base = function.lower;
    info.total = info.greatest = total;
    info.least = least;
    info.monotone = !negativeElements;
}

// Whether a positive aggregate literal of a rule lies in the component of one of the rule's heads.
void AGGREGATE_INDEX::noteRecursion() {
    for (const GRULE &r : rules) {
        if (!r.hasBody || recursiveAggregates) continue;
        for (const GLITERAL &l : r.body.positive()) {
            if (!aggregateAtom[l.atom] || components.ofAtom[l.atom] < 0) continue;
            for (GATOM_ID h : r.head)
                if (components.ofAtom[h] == components.ofAtom[l.atom]) recursiveAggregates = true;
        }
    }
}
