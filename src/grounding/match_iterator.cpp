/*
 * Positions an iterator on the candidate atoms of one body literal and steps it through them.
 * `init` records the free arguments and whether a tuple table can be looked up. `first` picks the
 * starting phase from the predicate kind and the semi-naive code. `startPhase` opens one part of
 * the atoms through the index or by scanning the predicate's rows. `advancePhases` and `next` then
 * move through the code's later parts while the current one is exhausted, using `nextPhase` for
 * the order and `partOf` for each part.
 */
#include "grounding/match_iterator.h"

#include "core/program.h"

namespace {

// The phase after `phase` in the sequence of a semi-naive code, or PHASE_EDB when none follows.
uint32_t nextPhase(uint32_t code, uint32_t phase) {
    // Code 0 walks I's positive then undefined part, and code 1 walks Delta's two parts. Code 2
    // walks all four parts, 1→2→3→4. PHASE_EDB here means the sequence has ended, which stops
    // `advancePhases`.
    switch (code) {
    case 0: return phase == PHASE_I_POSITIVE ? PHASE_I_UNDEFINED : PHASE_EDB;
    case 1: return phase == PHASE_DELTA_POSITIVE ? PHASE_DELTA_UNDEFINED : PHASE_EDB;
    case 2: return phase >= PHASE_I_POSITIVE && phase < PHASE_DELTA_UNDEFINED ? phase + 1 : PHASE_EDB;
    default: return PHASE_EDB;
    }
}

const ATOM_SETS *partOf(uint32_t phase, const PROGRAM &program, const INTERPRETATION *delta) {
    switch (phase) {
    case PHASE_EDB: return &program.EDB;
    case PHASE_I_POSITIVE: return &program.I.positive;
    case PHASE_I_UNDEFINED: return &program.I.undefined;
    // With no Delta handed in, a Delta phase yields null, which `startPhase` turns into an empty
    // range, so the phase is skipped.
    case PHASE_DELTA_POSITIVE: return delta ? &delta->positive : nullptr;
    case PHASE_DELTA_UNDEFINED: return delta ? &delta->undefined : nullptr;
    default: return nullptr;
    }
}

} // namespace

// Every field is reset, so an iterator reused for another literal carries nothing over.
void MATCH_ITERATOR::init(const LITERAL &literal, const SUBSTITUTION &substitution,
                          const INTERPRETATION *delta, uint32_t semiNaiveCode,
                          const INDEX_TYPE *index, int32_t argument, int32_t tupleTable) {
    const ATOM &atom = literal.atom;
    predicateKind = predicateTable.kind(atom.predicate);
    code = semiNaiveCode;
    phase = PHASE_EDB;
    indexArgument = argument;
    usesIndex = false;
    indexRange = INDEX_RANGE();
    current = end = nullptr;
    relation = atomStore.relationOf(atom.predicate);
    state = 0;
    std::span<const TERM> args = atom.args();
    freeArguments.reset(uint32_t(args.size()));
    for (uint32_t i = 0; i < args.size(); i++) {
        TERM t = args[i];
        // An argument is free when it is an unbound variable or a complex term holding an unbound
        // variable; ground terms are never free.
        if (t.isVariable() ? substitution[t.value].isNull()
                           : t.isComplex() && complexTerm(t).hasUnboundVariable(substitution))
            freeArguments.set(i);
    }
    allBound = freeArguments.none();
    tuple = index ? tupleTable : -1;
    // A single free position among the tuple's positions drops the tuple table back to the
    // single-argument lookup.
    if (tuple >= 0)
        for (uint32_t position : index->tuplePositions(uint32_t(tuple)))
            if (freeArguments.test(position)) tuple = -1;
    // Aggregates, built-ins and fully bound literals are not positioned: current and end stay
    // null, so the iterator reads as exhausted.
    if (predicateKind != PREDICATE_AGGREGATE && predicateKind != PREDICATE_BUILTIN && !allBound)
        first(literal, delta, substitution, index);
}

void MATCH_ITERATOR::first(const LITERAL &literal, const INTERPRETATION *delta,
                           const SUBSTITUTION &substitution, const INDEX_TYPE *index) {
    // An EDB predicate's candidates are its facts only, so it has one phase and no later ones to
    // try.
    if (predicateKind == PREDICATE_EDB) {
        phase = PHASE_EDB;
        startPhase(literal, substitution, index, delta);
        return;
    }
    switch (code) {
    case 0: phase = PHASE_I_POSITIVE; break;
    case 1: phase = PHASE_DELTA_POSITIVE; break;
    case 2: phase = PHASE_I_POSITIVE; break;
    default:
        phase = PHASE_EDB;
        usesIndex = false;
        current = end = nullptr;
        return;
    }
    startPhase(literal, substitution, index, delta);
    // Example: under code 2 with no atom of the predicate in I's positive part, the iterator
    // starts exhausted and moves on to I's undefined part.
    advancePhases(literal, delta, substitution, index);
}

void MATCH_ITERATOR::startPhase(const LITERAL &literal, const SUBSTITUTION &substitution,
                                const INDEX_TYPE *index, const INTERPRETATION *delta) {
    usesIndex = indexCovers(index, indexArgument, phase);
    if (usesIndex) {
        startIndexLookup(literal, substitution, index);
        // The lookup clears usesIndex when its key turns out unbound, and the phase is then
        // scanned instead.
        if (usesIndex) return;
    }
    const ATOM_SETS *part = partOf(phase, *program, delta);
    current = end = nullptr;
    if (!part) return;
    std::span<const uint32_t> rows = part->atomsOf(literal.atom.predicate).rows();
    current = rows.data();
    end = rows.data() + rows.size();
}

void MATCH_ITERATOR::startIndexLookup(const LITERAL &literal, const SUBSTITUTION &substitution,
                                      const INDEX_TYPE *index) {
    if (tuple >= 0) {
        // The tuple's positions hold bound variables and ground terms only: their values are
        // read, never made.
        std::span<const uint32_t> positions = index->tuplePositions(uint32_t(tuple));
        TERM keys[MAX_TUPLE_POSITIONS];
        bool bound = true;
        for (uint32_t j = 0; j < positions.size(); j++) {
            TERM t = literal.atom.arg(positions[j]);
            keys[j] = t.isVariable() ? substitution[t.value] : t;
            bound = bound && !keys[j].isNull();
        }
        // With every tuple position bound, the tuple table is looked up in place of the
        // argument's; otherwise the argument lookup follows.
        if (bound) {
            indexRange = index->findTuple(uint32_t(tuple), std::span<const TERM>(keys, positions.size()), phase);
            return;
        }
    }
    TERM argument = literal.atom.arg(uint32_t(indexArgument));
    TERM key = argument.isVariable() ? substitution[argument.value]
               : argument.isComplex() ? instantiateTerm(argument, substitution)
                                      : argument;
    if (key.isNull()) {
        // Not bound after all: the phase is scanned instead.
        usesIndex = false;
        return;
    }
    indexRange = index->find(key, uint32_t(indexArgument), phase);
}

void MATCH_ITERATOR::advancePhases(const LITERAL &literal, const INTERPRETATION *delta,
                                   const SUBSTITUTION &substitution, const INDEX_TYPE *index) {
    // The loop ends on a nonempty phase, or after the code's last phase still exhausted, meaning
    // the literal has no candidates left.
    while (exhausted()) {
        uint32_t following = nextPhase(code, phase);
        if (following == PHASE_EDB) return;
        phase = following;
        startPhase(literal, substitution, index, delta);
    }
}

void MATCH_ITERATOR::next(const LITERAL &literal, const INTERPRETATION *delta,
                          const SUBSTITUTION &substitution, const INDEX_TYPE *index) {
    // Only IDB and query literals go on to later phases; an EDB literal ends with its single
    // phase.
    if (usesIndex) indexRange.advance();
    else ++current;
    // A "#query" predicate lives in I and Delta like an IDB predicate and moves through the same
    // phases, so that none of its atoms is missed.
    if (exhausted() && (predicateKind == PREDICATE_IDB || predicateKind == PREDICATE_QUERY))
        advancePhases(literal, delta, substitution, index);
}
