/*
 * Computes the backjump targets of one ordered body. Each literal's variables are listed once per
 * statement. Then, for each variant, `prepare` finds the first non-negated position that binds
 * each variable, each position's failure target and the success targets derived from the relevant
 * positions. While walking, the matcher keeps the conflict set with markLiteralVariables,
 * clearVariablesBoundAt and latestConflictPosition. The constructor sizes every array, and
 * `prepare` must follow either the constructor or `reset` before a variant is walked.
 */
#include "grounding/backjump.h"

#include <algorithm>

#include "core/aggregate_function.h"
#include "core/program.h"
#include "grounding/ordered_body.h"

namespace {

// Every variable occurrence of a term, at any depth, appended to `out`.
void appendVariables(TERM t, std::vector<uint32_t> &out) {
    // Each occurrence is appended, so X in p(X,X) appears twice. collectHeadVariables collapses
    // repeats through the set, and the per-literal consumers tolerate them through `seen` or by
    // writing the same flag twice.
    forEachVariableOccurrence(t, [&](uint32_t v) { out.push_back(v); });
}

} // namespace

void collectHeadVariables(const RULE &rule, TERM_SET &variables) {
    std::vector<uint32_t> found;
    for (const ATOM &h : rule.head)
        for (TERM t : h.args()) appendVariables(t, found);
    for (uint32_t v : found) variables.insert(makeVariableTerm(v));
}

void LITERAL_VARIABLES::compute(const ORDERED_BODY &order) {
    const CONJUNCTION &body = order.body();
    // There is one more entry than literals, so `end(i)` of the last literal reads start[size].
    // The lists are indexed by literal index, not by position in the evaluation order.
    start.assign(body.size() + 1, 0);
    variables.clear();
    for (uint32_t i = 0; i < body.size(); i++) {
        start[i] = uint32_t(variables.size());
        const ATOM &atom = body[i].atom;
        if (atom.isAggregate()) {
            const std::unordered_set<uint32_t> &globals = order.aggregateVariablesOf(i);
            std::vector<uint32_t> vs(globals.begin(), globals.end());
            // Sorting makes the list independent of the hash set's iteration order, so binding
            // positions and failure targets depend only on which global variables there are.
            std::sort(vs.begin(), vs.end());
            variables.insert(variables.end(), vs.begin(), vs.end());
        } else {
            for (TERM t : atom.args()) appendVariables(t, variables);
        }
    }
    start[body.size()] = uint32_t(variables.size());
}

BACKJUMP_STATE::BACKJUMP_STATE(const ORDERED_BODY &order, const LITERAL_VARIABLES &variables,
                               const TERM_SET *headVariables)
    : literalVariables(variables) {
    positionCount = order.literalCount();
    uint32_t highest = order.highestVariableNumber();
    // The slot count covers the order's highest variable, every literal variable and the last
    // variable of the head set, so any literal variable indexes the per-variable arrays directly.
    for (uint32_t v : variables.variables) highest = std::max(highest, v);
    if (headVariables && !headVariables->empty())
        highest = std::max(highest, headVariables->rbegin()->value);
    variableSlots = highest + 1;
    // -1 means that no non-negated position binds the variable so far.
    bindingPosition.assign(variableSlots, -1);
    failureTarget.assign(positionCount, -1);
    successTarget.assign(positionCount, -1);
    relevantVariable.assign(variableSlots, 0);
    relevantPosition.assign(positionCount + 1, 0);
    conflict.assign(variableSlots, 0);
    seen.assign(variableSlots, 0);
    addHeadVariables(headVariables);
}

void BACKJUMP_STATE::addHeadVariables(const TERM_SET *headVariables) {
    if (!headVariables) return;
    for (TERM t : *headVariables)
        if (t.value < variableSlots) relevantVariable[t.value] = 1;
}

void BACKJUMP_STATE::reset(const TERM_SET *headVariables) {
    // relevantVariable is never cleared here, so a variable relevant in an earlier variant stays
    // relevant. `seen` is cleared by `prepare` instead.
    addHeadVariables(headVariables);
    std::fill(bindingPosition.begin(), bindingPosition.end(), -1);
    std::fill(failureTarget.begin(), failureTarget.end(), -1);
    std::fill(successTarget.begin(), successTarget.end(), -1);
    std::fill(conflict.begin(), conflict.end(), 0);
    std::fill(relevantPosition.begin(), relevantPosition.end(), 0);
    lastRelevant = -1;
}

void BACKJUMP_STATE::recordBindingPositions(const ORDERED_BODY &order, uint32_t k) {
    const LITERAL &l = order.literalAt(k);
    uint32_t index = order.literalIndexAt(k);
    if (l.atom.isAggregate()) {
        const AGGREGATE_ATOM *a = l.atom.aggregate();
        // An aggregate binds only its lower guard, and only when the order lets it assign that
        // guard; its global variables get no binding position from it.
        if (order.assigns(index) && a->lowerGuard.isVariable()) {
            uint32_t v = a->lowerGuard.value;
            // The first binding position wins. Example: X occurs at positions 0 and 2, so
            // bindingPosition[X] is 0, and position 2 only tests X.
            if (v < variableSlots && !seen[v]) {
                seen[v] = 1;
                bindingPosition[v] = int32_t(k);
            }
        }
        return;
    }
    for (const uint32_t *v = literalVariables.begin(index); v != literalVariables.end(index); ++v)
        if (!seen[*v]) {
            seen[*v] = 1;
            bindingPosition[*v] = int32_t(k);
        }
}

void BACKJUMP_STATE::computeFailureTarget(const ORDERED_BODY &order, uint32_t k) {
    uint32_t index = order.literalIndexAt(k);
    int32_t target = -1;
    // Because `prepare` walks positions in order, only positions up to k are recorded yet.
    // Variables bound at k itself are excluded. Example: X bound at 0, Y at 1; a literal at 2 over
    // X alone gets target 0, over X and Y target 1.
    for (const uint32_t *v = literalVariables.begin(index); v != literalVariables.end(index); ++v) {
        int32_t p = bindingPosition[*v];
        if (p != int32_t(k) && p > target) target = p;
    }
    failureTarget[k] = target;
}

void BACKJUMP_STATE::addLiteralVariables(const ORDERED_BODY &order, uint32_t k) {
    uint32_t index = order.literalIndexAt(k);
    for (const uint32_t *v = literalVariables.begin(index); v != literalVariables.end(index); ++v)
        relevantVariable[*v] = 1;
}

void BACKJUMP_STATE::addOpenLiteralVariables(const ORDERED_BODY &order, uint32_t k,
                                             const PREDICATE_STATE &predicates) {
    const LITERAL &l = order.literalAt(k);
    if (l.atom.isAggregate()) {
        const LITERAL *inner = aggregateSetLiteral(l.atom);
        // An aggregate whose set literal has a decided predicate leaves nothing in a residual
        // body, so its variables tell no instances apart.
        if (inner && predicates.isDecided(inner->atom.predicate)) return;
    } else {
        // An atom without arguments has no variables to add.
        if (l.atom.argCount() == 0) return;
        // A built-in is decided by the match and never stays in a residual body.
        if (predicateTable.kind(l.atom.predicate) == PREDICATE_BUILTIN) return;
        if (predicates.isDecided(l.atom.predicate)) return;
    }
    addLiteralVariables(order, k);
}

void BACKJUMP_STATE::computeSuccessTargets() {
    int32_t best = -1;
    for (uint32_t k = 0; k < positionCount; k++) {
        // successTarget[k] is the latest relevant position strictly before k. Example: with
        // relevant positions 0 and 2 of four, the targets are [-1,0,0,2] and lastRelevant is 2.
        successTarget[k] = best;
        if (relevantPosition[k]) best = int32_t(k);
    }
    lastRelevant = best;
}

void BACKJUMP_STATE::prepare(const ORDERED_BODY &order, const PREDICATE_STATE &predicates, STATEMENT_KIND kind) {
    std::fill(seen.begin(), seen.end(), 0);
    for (uint32_t k = 0; k < positionCount; k++) {
        if (!order.literalAt(k).isNegated()) recordBindingPositions(order, k);
        computeFailureTarget(order, k);
        // For a weak constraint every body variable tells instances apart, whether decided or not.
        if (kind == STATEMENT_WEAK_CONSTRAINT) addLiteralVariables(order, k);
        else addOpenLiteralVariables(order, k, predicates);
    }
    // A relevant variable that no literal binds contributes -1, which no position is.
    for (uint32_t v = 0; v < variableSlots; v++)
        if (relevantVariable[v] && bindingPosition[v] >= 0) relevantPosition[uint32_t(bindingPosition[v])] = 1;
    computeSuccessTargets();
}

void BACKJUMP_STATE::markLiteralVariables(const ORDERED_BODY &order, uint32_t k) {
    uint32_t index = order.literalIndexAt(k);
    for (const uint32_t *v = literalVariables.begin(index); v != literalVariables.end(index); ++v)
        conflict[*v] = 1;
}

void BACKJUMP_STATE::clearVariablesBoundAt(const ORDERED_BODY &order, uint32_t k) {
    uint32_t index = order.literalIndexAt(k);
    for (const uint32_t *v = literalVariables.begin(index); v != literalVariables.end(index); ++v)
        if (bindingPosition[*v] == int32_t(k)) conflict[*v] = 0;
}

int32_t BACKJUMP_STATE::latestConflictPosition(int32_t k) const {
    int32_t best = -1;
    // This scans all variable slots on each call. A variable that no position binds has position
    // -1 and never beats `best`.
    for (uint32_t v = 0; v < variableSlots; v++)
        if (conflict[v] && bindingPosition[v] < k && bindingPosition[v] > best) best = bindingPosition[v];
    return best;
}
