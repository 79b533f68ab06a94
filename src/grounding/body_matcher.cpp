/*
 * Walks an ordered body by backtracking. `match` sizes the buffers and builds one BACKJUMP_STATE;
 * then `startVariant` and `matchVariant` run each semi-naive variant until `nextVariant` finds
 * none or a walk stops. `matchVariant` tries the literal at the current position through
 * `matchLiteralAt` and moves forward on a match. It hands complete matches to the report. After a
 * failure or a report it takes the retry position from `positionAfterFailure`, `unskippedConflict`
 * or `backjump`, and `jumpBack` undoes every position from the current one down to that target.
 */
#include "grounding/body_matcher.h"

#include <algorithm>

#include "core/aggregate_function.h"

namespace {
bool isBuiltinPredicate(uint32_t p) { return predicateTable.kind(p) == PREDICATE_BUILTIN; }
// A missing built-in counts as functional, so it is never retried, and its kind -1 equals no
// built-in kind.
bool builtinIsFunctional(const BUILTIN_TYPE *b) { return !b || b->isFunctional(); }
int32_t builtinKindOf(const BUILTIN_TYPE *b) { return b ? b->getKind() : -1; }
} // namespace

BODY_MATCHER::BODY_MATCHER(ATOM_MATCHER &bindings_, const PROGRAM &program_, const PREDICATE_STATE &predicates_,
                           ARGUMENT_INDICES &indices_, AGGREGATE_GROUNDER &aggregates_)
    : bindings(bindings_), program(program_), predicates(predicates_), indices(indices_), aggregates(aggregates_) {}

// Positive literals enumerate candidates. A negated literal is only tested, except a
// non-functional built-in, whose evaluation keeps its state in an iterator. Aggregates go to the
// aggregate grounder instead.
bool BODY_MATCHER::needsIterator(const LITERAL &literal) {
    const ATOM &a = literal.atom;
    if (a.isAggregate()) return false;
    if (!literal.isNegated()) return true;
    return isBuiltinPredicate(a.predicate) && !builtinIsFunctional(lookupBuiltin(a.predicate));
}

bool BODY_MATCHER::containsAtom(const LITERAL &literal, uint32_t code, uint32_t &row) {
    if (bindings.hasBrokenListTail(literal.atom)) return false;
    const ATOM &a = bindings.instanceOf(literal.atom);
    uint32_t p = a.predicate;
    row = ATOM_MATCHER::rowOf(a);
    if (row == ATOM_STORE::NONE) return false;
    if (predicateTable.kind(p) == PREDICATE_EDB) return program.EDB.containsRow(p, row);
    const INTERPRETATION &I = program.I;
    const INTERPRETATION *delta = statement.delta;
    auto inI = [&] { return I.positive.containsRow(p, row) || I.undefined.containsRow(p, row); };
    auto inDelta = [&] {
        return delta && (delta->positive.containsRow(p, row) || delta->undefined.containsRow(p, row));
    };
    if (code == 0) return inI();
    if (code == 1) return inDelta();
    return inI() || inDelta();
}

bool BODY_MATCHER::isCertainlyTrue(const LITERAL &literal) {
    // A literal whose atom has no instance fails, negated or not.
    if (bindings.hasBrokenListTail(literal.atom)) return true;
    const ATOM &a = bindings.instanceOf(literal.atom);
    uint32_t p = a.predicate;
    uint32_t row = ATOM_MATCHER::rowOf(a);
    // An instance never stored is in no atom set, so it cannot be true.
    if (row == ATOM_STORE::NONE) return false;
    if (predicateTable.kind(p) == PREDICATE_EDB) return program.EDB.containsRow(p, row);
    // Only positive atoms count, so a negated literal over an atom that is merely undefined still
    // matches.
    return program.I.positive.containsRow(p, row) || (statement.delta && statement.delta->positive.containsRow(p, row));
}

bool BODY_MATCHER::evaluateBuiltin(const LITERAL &literal, MATCH_ITERATOR *iterator, uint32_t index) {
    const BUILTIN_TYPE *b = builtins[index];
    if (!b) return false;
    if (b->isFunctional())
        return static_cast<const FUNCTIONAL_BUILTIN *>(b)->evaluate(literal.atom, bindings.substitution, program.maxInt) != 0;
    int32_t scratchState = 0;
    // A non-functional built-in resumes from the iterator's state. Without an iterator, each call
    // starts from a fresh state of 0.
    int32_t &state = iterator ? iterator->state : scratchState;
    return static_cast<const NON_FUNCTIONAL_BUILTIN *>(b)->evaluate(literal.atom, bindings.substitution, state) != 0;
}

void BODY_MATCHER::makeIterator(const ORDERED_BODY &order, uint32_t k) {
    const LITERAL &l = order.literalAt(k);
    MATCH_ITERATOR &it = iterators[k];
    uint32_t p = l.atom.predicate;
    // A built-in gets code 0, no index and tuple -1, since it is evaluated rather than looked up.
    if (isBuiltinPredicate(p)) it.init(l, bindings.substitution, statement.delta, 0, nullptr, -1);
    else
        it.init(l, bindings.substitution, statement.delta, order.semiNaiveCodeAt(k), indices.of(p), indexArgumentAt[k],
                tupleAt[k]);
    // The mark is taken after `init`, so `undo(trailMark)` removes exactly what this position
    // bound while matching.
    it.trailMark = bindings.mark();
}

void BODY_MATCHER::unbindVariables(const LITERAL &literal, MATCH_ITERATOR &it) {
    if (isBuiltinPredicate(literal.atom.predicate)) {
        // A built-in binds its free variable arguments directly, without the trail.
        std::span<const TERM> args = literal.atom.args();
        for (uint32_t i = 0; i < args.size(); i++)
            if (it.freeArguments.test(i) && args[i].isVariable()) bindings.substitution.unbind(args[i].value);
        return;
    }
    bindings.undo(it.trailMark);
}

bool BODY_MATCHER::skippedByJumps(const ORDERED_BODY &order, int32_t position) const {
    const LITERAL &l = order.literalAt(uint32_t(position));
    if (l.atom.isAggregate()) return true;
    if (!isBuiltinPredicate(l.atom.predicate)) return false;
    return builtinKindOf(builtins[order.literalIndexAt(uint32_t(position))]) != BUILTIN_INT;
}

void BODY_MATCHER::jumpBack(const ORDERED_BODY &order, int32_t target) {
    int32_t k = int32_t(currentPosition);
    // Every position from the current one down to the target, inclusive, is undone. The target
    // itself is undone too, because it is retried for its next candidate. Example: current 4,
    // target 2: positions 4, 3 and 2 are undone and currentPosition ends at 2; with target -1 it
    // ends at 0.
    while (k != -1 && k >= target) {
        const LITERAL &l = order.literalAt(uint32_t(k));
        // An aggregate's state lives in the grounder, so it is reset rather than unwound from the
        // trail.
        if (l.atom.isAggregate()) aggregates.reset(l, order.literalIndexAt(uint32_t(k)));
        else if (needsIterator(l)) unbindVariables(l, iterators[uint32_t(k)]);
        if (k != 0 && k > target) currentPosition--;
        k--;
    }
}

int32_t BODY_MATCHER::backjump(const ORDERED_BODY &order, BACKJUMP_STATE &state, int32_t &s) {
    // After a complete match the walk resumes at the last position binding a relevant variable,
    // since positions after it only repeat the instance. A skipped position marks its variables
    // and passes on to the later of its success target and its latest conflict. `s` ends as the
    // chosen position's success target.
    int32_t t = state.lastRelevant;
    s = t;
    while (t != -1) {
        if (skippedByJumps(order, t)) {
            state.markLiteralVariables(order, uint32_t(t));
            s = state.successTarget[uint32_t(t)];
            t = std::max(state.successTarget[uint32_t(t)], state.latestConflictPosition(t));
        } else {
            s = state.successTarget[uint32_t(t)];
            break;
        }
    }
    jumpBack(order, t);
    return t;
}

void BODY_MATCHER::startVariant(const ORDERED_BODY &order, BACKJUMP_STATE &state, bool afterSwitch) {
    indices.choose(order, statement.delta, predicates, indexArgumentAt, tupleAt);
    if (afterSwitch) state.reset(statement.headVariables);
    state.prepare(order, predicates, statement.kind);
    // Nothing from an earlier variant survives: no binding, no trail entry, no iterator.
    bindings.clear();
    currentPosition = 0;
}

// The steps of the matching loop are inlined into it: they run once per match attempt.
[[gnu::always_inline]] inline BODY_MATCHER::LITERAL_MATCH
BODY_MATCHER::matchLiteralAt(const ORDERED_BODY &order, uint32_t k, bool firstTry) {
    const LITERAL &l = order.literalAt(k);
    uint32_t index = order.literalIndexAt(k);
    if (l.atom.isAggregate()) {
        // An aggregate that waits counts as holding on the first try and gives nothing more on a
        // retry.
        if (aggregates.waits(l, statement.component)) return firstTry ? MATCHED : FAILED;
        // An aggregate has no further match, so a retry reports a failure that is handled as a
        // conflict.
        if (!firstTry) return AGGREGATE_FAILED;
        switch (aggregates.match(l, index, indexArgumentAt[k], tupleAt[k])) {
        case AGGREGATE_GROUNDER::HOLDS: return MATCHED;
        case AGGREGATE_GROUNDER::FAILS: return AGGREGATE_FAILED;
        // Any other answer of the grounder ends the whole statement.
        default: return ABORTED;
        }
    }
    if (isBuiltinPredicate(l.atom.predicate)) {
        // Only an enumeration ("#int") has a further value when the matcher comes back.
        if (!firstTry && builtinIsFunctional(builtins[index])) return FAILED;
        bool r = evaluateBuiltin(l, needsIterator(l) ? &iterators[k] : nullptr, index);
        return (l.isNegated() ? !r : r) ? MATCHED : FAILED;
    }
    // A negated literal binds nothing, so it holds at most once per arrival.
    if (l.isNegated()) return firstTry && !isCertainlyTrue(l) ? MATCHED : FAILED;
    MATCH_ITERATOR &it = iterators[k];
    if (it.allBound) {
        uint32_t row;
        // With every argument bound there is one possible atom, tested once. Its row is kept for
        // the report.
        if (!firstTry || !containsAtom(l, it.code, row)) return FAILED;
        matchedRows[index] = row;
        return MATCHED;
    }
    if (it.exhausted() || !bindings.matchNextAtom(l, it, statement.delta, indices.of(l.atom.predicate))) return FAILED;
    matchedRows[index] = bindings.lastRow();
    return MATCHED;
}

[[gnu::always_inline]] inline int32_t BODY_MATCHER::unskippedConflict(const ORDERED_BODY &order, BACKJUMP_STATE &state,
                                                                      int32_t t) {
    while (t != -1 && skippedByJumps(order, t)) {
        state.markLiteralVariables(order, uint32_t(t));
        t = state.latestConflictPosition(t);
    }
    return t;
}

[[gnu::always_inline]] inline int32_t BODY_MATCHER::positionAfterFailure(const ORDERED_BODY &order,
                                                                         BACKJUMP_STATE &state, uint32_t k,
                                                                         bool firstTry, int32_t &s) {
    // At position 0 there is nothing earlier to retry, so the variant ends.
    if (k == 0) return -1;
    state.markLiteralVariables(order, k);
    // On a first try, go to the latest position binding one of the literal's variables, passing
    // over positions that jumps skip.
    if (firstTry) return unskippedConflict(order, state, state.failureTarget[k]);
    // On a retry the literal's candidates are exhausted, so go to the later of the latest conflict
    // and the success target `s`. Reaching `s` uses it up, so `s` moves to its own success target.
    // Example: s = 2, successTarget[2] = 0, no conflict gives t = 2 and s = 0.
    int32_t t = std::max(state.latestConflictPosition(int32_t(k)), s);
    if (t != -1 && t == s) s = state.successTarget[uint32_t(s)];
    while (t != -1 && skippedByJumps(order, t)) {
        state.markLiteralVariables(order, uint32_t(t));
        t = std::max(s, state.latestConflictPosition(t));
        if (t != -1 && t == s) s = state.successTarget[uint32_t(s)];
    }
    return t;
}

bool BODY_MATCHER::matchVariant(const ORDERED_BODY &order, BACKJUMP_STATE &state) {
    const uint32_t n = order.literalCount();
    int32_t s = -1; // the success target of the last complete match
    bool firstTry = true;
    uint32_t k = 0;
    if (needsIterator(order.literalAt(0))) makeIterator(order, 0);
    for (;;) {
        LITERAL_MATCH result = matchLiteralAt(order, k, firstTry);
        if (result == ABORTED) return false;
        int32_t t;
        if (result == MATCHED) {
            state.clearVariablesBoundAt(order, k);
            if (k + 1 < n) {
                k++;
                currentPosition = k;
                if (needsIterator(order.literalAt(k))) makeIterator(order, k);
                firstTry = true;
                continue;
            }
            matches++;
            // A report answering false stops the statement, and no further variant follows.
            if (!report->matched(matchedRows)) return false;
            t = backjump(order, state, s);
            // -1 means nothing is left to retry in this variant, so the next variant may follow.
            if (t == -1) return true;
        } else if (result == AGGREGATE_FAILED) {
            state.markLiteralVariables(order, k);
            t = unskippedConflict(order, state, state.failureTarget[k]);
            jumpBack(order, t);
            // No further variant after an aggregate failure.
            if (t == -1) return false;
        } else {
            t = positionAfterFailure(order, state, k, firstTry, s);
            jumpBack(order, t);
            if (t == -1) return true;
        }
        k = uint32_t(t);
        // Every jump target is revisited as a retry for its next candidate.
        firstTry = false;
    }
}

void BODY_MATCHER::prepareBody(const ORDERED_BODY &order) {
    uint32_t n = order.literalCount();
    // Iterators only grow, so a shorter body reuses a prefix of them.
    if (iterators.size() < n) iterators.resize(n, MATCH_ITERATOR(program));
    indexArgumentAt.assign(n, -1);
    tupleAt.assign(n, -1);
    const CONJUNCTION &body = order.body();
    builtins.assign(body.size(), nullptr);
    for (uint32_t i = 0; i < body.size(); i++)
        if (isBuiltinPredicate(body[i].atom.predicate)) builtins[i] = lookupBuiltin(body[i].atom.predicate);
    literalVariables.compute(order);
}

bool BODY_MATCHER::nextVariant(ORDERED_BODY &order) const {
    // Only a rule that is not an exit rule has further semi-naive variants.
    if (statement.kind != STATEMENT_RULE || statement.exit) return false;
    return order.nextVariant(aggregates.assignments());
}

void BODY_MATCHER::match(ORDERED_BODY &order, const MATCHED_STATEMENT &matched, MATCH_REPORT &to) {
    statement = matched;
    report = &to;
    aggregates.startBody(order.body());
    matchedRows.assign(order.body().size(), ATOM_STORE::NONE);
    // An empty body matches once, with every row NONE, and the report's answer is not used.
    if (order.literalCount() == 0) {
        report->matched(matchedRows);
        return;
    }
    prepareBody(order);
    // The state is built fresh for each statement, so the first `startVariant` skips `reset`.
    BACKJUMP_STATE state(order, literalVariables, statement.headVariables);
    startVariant(order, state, false);
    while (matchVariant(order, state) && nextVariant(order)) startVariant(order, state, true);
}
