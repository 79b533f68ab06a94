#include "grounding/argument_indices.h"

#include <algorithm>

#include "core/aggregate_function.h"
#include "grounding/interpretation.h"
#include "grounding/ordered_body.h"

namespace {
// The average length of the primary position's chains from which a tuple table is made.
constexpr double MIN_TUPLE_CHAIN = 4.0;
} // namespace

ARGUMENT_INDICES::ARGUMENT_INDICES(const PROGRAM &program_, SELECTIVITY_STATISTICS &statistics_)
    : program(program_), statistics(statistics_) {}

void ARGUMENT_INDICES::fill(INDEX_TYPE &index, uint32_t position, const ATOM_SET &atoms, uint32_t part) {
    if (atoms.empty()) return;
    const ATOM_STORE::RELATION &relation = *atomStore.relationOf(atoms.predicate());
    for (uint32_t row : atoms.rows()) {
        std::span<const TERM> args = relation.args(row);
        if (position < args.size()) index.insert(position, args[position], row, part);
    }
}

void ARGUMENT_INDICES::ensure(const LITERAL &literal, uint32_t i, bool recursive, const INTERPRETATION *delta) {
    uint32_t p = literal.atom.predicate;
    if (indices.size() < predicateTable.size()) indices.resize(predicateTable.size());
    PREDICATE_KIND kind = predicateTable.kind(p);
    std::unique_ptr<INDEX_TYPE> &slot = indices[p];
    if (kind == PREDICATE_EDB) {
        if (!slot) slot = std::make_unique<INDEX_ON_EDB>(p);
        if (i >= slot->states.size() || slot->states[i] != INDEX_STATE_NONE) return;
        fill(*slot, i, program.EDB.atomsOf(p), 1);
        slot->states[i] = INDEX_STATE_EDB;
    } else if (kind == PREDICATE_IDB && recursive) {
        if (!slot) {
            slot = std::make_unique<INDEX_ON_I_DELTANF>(p, program.I);
            deltaIndexed.push_back(p);
        }
        if (i >= slot->states.size()) return;
        uint32_t &state = slot->states[i];
        if (state == INDEX_STATE_NONE) {
            slot->indexOverI(i);
        } else if (state != INDEX_STATE_I) {
            return;
        }
        if (delta) {
            fill(*slot, i, delta->positive.atomsOf(p), 3);
            fill(*slot, i, delta->undefined.atomsOf(p), 4);
        }
        state = INDEX_STATE_I_DELTA;
    } else if (kind == PREDICATE_IDB) {
        if (!slot) slot = std::make_unique<INDEX_ON_I>(p, program.I);
        if (i >= slot->states.size() || slot->states[i] != INDEX_STATE_NONE) return;
        slot->indexOverI(i);
        slot->states[i] = INDEX_STATE_I;
    }
    // Any other kind ("#query" included) has no index: its literals are scanned.
}

int32_t ARGUMENT_INDICES::tupleFor(const LITERAL &literal, uint32_t primary, uint32_t k,
                                   std::span<const int32_t> firstBinding, const INTERPRETATION *delta) {
    INDEX_TYPE *index = of(literal.atom.predicate);
    if (!index) return -1;
    // Instantiating a function term may make a new term, and the terms made decide the order of
    // atoms: a lookup must make none that matching would not have made, so such literals keep
    // the lookup by one argument.
    std::span<const TERM> args = literal.atom.args();
    uint32_t positions[MAX_TUPLE_POSITIONS];
    uint32_t count = 0;
    bool primaryTaken = false;
    for (uint32_t i = 0; i < args.size(); i++) {
        TERM t = args[i];
        if (t.isNull() || (t.isComplex() && !complexTerm(t).ground)) return -1;
        if (t.isVariable() && (t.value >= firstBinding.size() || firstBinding[t.value] < 0 ||
                               uint32_t(firstBinding[t.value]) >= k))
            continue;
        // Room is kept for the primary position among the first bound ones.
        if (i == primary) primaryTaken = true;
        else if (count + (primaryTaken ? 0 : 1) >= MAX_TUPLE_POSITIONS) continue;
        positions[count++] = i;
    }
    if (count < 2 || !primaryTaken) return -1;
    // The table costs about as much as the primary position's, and pays for itself only where
    // that position's chains are long: there a lookup by one value reads many atoms that the
    // other values reject.
    uint32_t p = literal.atom.predicate;
    size_t atoms = 0;
    if (index->getKind() == INDEX_KIND_EDB) {
        atoms = program.EDB.atomsOf(p).size();
    } else {
        atoms = program.I.positive.atomsOf(p).size() + program.I.undefined.atomsOf(p).size();
        if (index->getKind() == INDEX_KIND_I_DELTANF && delta)
            atoms += delta->positive.atomsOf(p).size() + delta->undefined.atomsOf(p).size();
    }
    double distinct = std::max(1.0, statistics.count(p, primary));
    if (double(atoms) < MIN_TUPLE_CHAIN * distinct) return -1;
    return int32_t(index->tupleIndex(primary, std::span<const uint32_t>(positions, count)));
}

void ARGUMENT_INDICES::chooseFor(const LITERAL &literal, uint32_t k, std::span<const int32_t> firstBinding,
                                 bool recursive, const INTERPRETATION *delta, int32_t &argument, int32_t &tuple) {
    argument = chooseIndexArgument(literal, k, firstBinding, recursive, delta, statistics);
    if (argument < 0) return;
    ensure(literal, uint32_t(argument), recursive, delta);
    tuple = tupleFor(literal, uint32_t(argument), k, firstBinding, delta);
}

void ARGUMENT_INDICES::choose(const ORDERED_BODY &order, const INTERPRETATION *delta,
                              const PREDICATE_STATE &predicates, std::vector<int32_t> &argumentAt,
                              std::vector<int32_t> &tupleAt) {
    uint32_t n = order.literalCount();
    argumentAt.assign(n, -1);
    tupleAt.assign(n, -1);
    std::span<const int32_t> first = order.firstBindings();
    for (uint32_t k = 0; k < n; k++) {
        const LITERAL &l = order.literalAt(k);
        if (l.atom.isAggregate()) {
            // An aggregate's set is read from I alone.
            if (const LITERAL *inner = aggregateSetLiteral(l.atom))
                chooseFor(*inner, k, first, false, delta, argumentAt[k], tupleAt[k]);
            continue;
        }
        uint32_t p = l.atom.predicate;
        PREDICATE_KIND kind = predicateTable.kind(p);
        if (l.atom.argCount() == 0 || kind == PREDICATE_BUILTIN || l.isNegated()) continue;
        bool recursive = kind != PREDICATE_EDB && !predicates.isComplete(p);
        chooseFor(l, k, first, recursive, delta, argumentAt[k], tupleAt[k]);
    }
}

void ARGUMENT_INDICES::moveDeltaIntoI(INTERPRETATION &I, INTERPRETATION &delta, PREDICATE_STATE &predicates) {
    mergeDelta(I, delta, std::span<uint32_t>(predicates.atomCount), std::span<uint32_t>(predicates.deltaCount),
               indices);
    // A predicate that is complete never has atoms in Delta again: its index is cleared once
    // more and leaves the list, so later components do not walk it.
    size_t kept = 0;
    for (uint32_t p : deltaIndexed) {
        if (indices[p] && indices[p]->getKind() == INDEX_KIND_I_DELTANF)
            static_cast<INDEX_ON_I_DELTANF &>(*indices[p]).clearDelta();
        if (!predicates.isComplete(p)) deltaIndexed[kept++] = p;
    }
    deltaIndexed.resize(kept);
}

void ARGUMENT_INDICES::clear() {
    indices.clear();
    deltaIndexed.clear();
}

int32_t chooseIndexArgument(const LITERAL &literal, uint32_t position, std::span<const int32_t> firstBinding,
                            bool recursive, const INTERPRETATION *delta, SELECTIVITY_STATISTICS &statistics) {
    std::span<const TERM> args = literal.atom.args();
    if (args.empty()) return -1;
    // A variable that no literal binds (first binding -1) stays unbound whatever the position.
    auto unboundHere = [&](uint32_t v) {
        return v >= firstBinding.size() || firstBinding[v] < 0 || uint32_t(firstBinding[v]) >= position;
    };
    bool allBound = true;
    double bestCount = -1.0;
    int32_t best = -1;
    for (uint32_t i = 0; i < args.size(); i++) {
        TERM t = args[i];
        bool unbound = false;
        if (t.isVariable()) unbound = unboundHere(t.value);
        else if (t.isComplex()) forEachVariableOccurrence(t, [&](uint32_t v) { unbound = unbound || unboundHere(v); });
        if (unbound) {
            allBound = false;
            continue;
        }
        statistics.ensure(literal, recursive, delta);
        double c = statistics.count(literal.atom.predicate, i);
        if (c > bestCount) {
            bestCount = c;
            best = int32_t(i);
        }
    }
    return allBound ? -1 : best;
}
