#include "grounding/instance_maker.h"

#include <cstdio>

#include "core/printer.h"
#include "support/diagnostics.h"

// The list-tail check runs even when both limits are 0; a zero limit switches off only the depth
// or length check. Each argument is instantiated under the substitution, so a head p(X) with X
// bound to a deep function term is caught. For example, with maxNesting 2, a value whose
// nestingDepth() is 3 is refused.
bool exceedsTermLimits(const std::vector<ATOM> &head, const SUBSTITUTION &substitution, uint32_t maxNesting,
                       uint32_t maxList) {
    for (const ATOM &h : head)
        for (TERM t : h.args())
            if (t.isComplex() && !complexTerm(t).listTailsBoundToLists(substitution)) return true;
    // The checks below need instantiated values, so with no limit set the instantiation is not
    // done at all.
    if (maxNesting == 0 && maxList == 0) return false;
    for (const ATOM &h : head)
        for (TERM t : h.args()) {
            TERM value = instantiateAnyTerm(t, substitution);
            if (!value.isComplex()) continue;
            const COMPLEX_TERM &c = complexTerm(value);
            if (maxNesting != 0 && c.nestingDepth() > maxNesting) return true;
            // Lists inside function terms count too: f(L) would otherwise grow without end.
            if (maxList != 0 && complexTermTable.longestList(value.value) > maxList) return true;
        }
    return false;
}

// Holds references to the shared grounding parts and copies only the two term limits from the
// configuration; the statement fields stay unset until a start call.
INSTANCE_MAKER::INSTANCE_MAKER(ATOM_MATCHER &bindings_, const PROGRAM &program_, PREDICATE_STATE &predicates_,
                               AGGREGATE_GROUNDER &aggregates_, GROUND_PROGRAM &ground_,
                               std::vector<WAITING_RULE> &waitingRules_, bool instantiateMode_,
                               const GROUNDING_CONFIG &config)
    : bindings(bindings_), program(program_), predicates(predicates_), aggregates(aggregates_), ground(ground_),
      waitingRules(waitingRules_), instantiateMode(instantiateMode_), maxNesting(config.optMaxNesting),
      maxList(config.optMaxList) {}

void INSTANCE_MAKER::startRule(const RULE &rule_, const CONJUNCTION *body_, const INTERPRETATION *delta_,
                               INTERPRETATION &nf_, uint8_t &newAtom_, int32_t component_) {
    kind = STATEMENT_RULE;
    rule = &rule_;
    body = body_;
    delta = delta_;
    nf = &nf_;
    newAtom = &newAtom_;
    component = component_;
    // Computed once per rule, so matched skips exceedsTermLimits for every instance of a head that
    // has only plain terms and no limits set.
    headMayExceedLimits = maxNesting != 0 || maxList != 0;
    for (const ATOM &h : rule->head)
        for (TERM t : h.args()) headMayExceedLimits = headMayExceedLimits || t.isComplex();
}

// Only kind, constraint and body are set; the rule fields keep their last values, which the
// constraint path does not read because it grounds the body with no Delta and without waiting.
void INSTANCE_MAKER::startConstraint(const CONSTRAINT &constraint_, const CONJUNCTION &body_) {
    kind = STATEMENT_CONSTRAINT;
    constraint = &constraint_;
    body = &body_;
}

void INSTANCE_MAKER::startWeakConstraint(const WEAKCONSTRAINT &weak, const CONJUNCTION &body_) {
    kind = STATEMENT_WEAK_CONSTRAINT;
    weakConstraint = &weak;
    body = &body_;
}

// Answering true lets the matcher go on. A head beyond the limits, or one already true, drops just
// this instance; only a constraint or weak constraint can answer false.
bool INSTANCE_MAKER::matched(std::span<const uint32_t> matchedRows) {
    if (kind == STATEMENT_CONSTRAINT) return constraintInstance(matchedRows);
    if (kind == STATEMENT_WEAK_CONSTRAINT) return weakConstraintInstance(matchedRows);
    if (headMayExceedLimits && exceedsTermLimits(rule->head, bindings.substitution, maxNesting, maxList)) return true;
    if (!isHeadTrue(rule->head)) ruleInstance(matchedRows);
    return true;
}

// A head atom already known true makes the whole disjunctive instance redundant. The early return
// leaves headTerms and headRows partial, which ruleInstance then never reads.
bool INSTANCE_MAKER::isHeadTrue(const std::vector<ATOM> &head) {
    headTerms.clear();
    headRows.clear();
    for (const ATOM &h : head) {
        for (TERM t : h.args()) headTerms.push_back(bindings.valueOf(t));
        // The view covers the arguments just appended. For example, for head p(X) | q(X,Y) with
        // X=1 and Y=2, headTerms becomes 1, 1, 2, and q's view is its last two entries.
        std::span<const TERM> args(headTerms.end() - std::ptrdiff_t(h.argCount()), headTerms.end());
        uint32_t row = atomStore.find(h.predicate, args);
        if (row != ATOM_STORE::NONE && isKnownTrue(h.predicate, row)) return true;
        headRows.push_back(row);
    }
    return false;
}

// The predicate state covers the head's predicates from the start of the statement on.
inline void INSTANCE_MAKER::addFact(uint32_t p, uint32_t row) {
    // An atom already undefined in NF is only moved to the true part; it was counted in nfCount
    // when it entered NF, so it is not counted again.
    if (nf->undefined.eraseRow(p, row)) {
        nf->positive.insertRow(p, row);
        return;
    }
    *newAtom = 1;
    // A new true atom sets newAtom, which tells the component loop that another round is needed,
    // and nfCount tracks NF's size per predicate.
    nf->positive.insertRow(p, row);
    predicates.nfCount[p]++;
}

void INSTANCE_MAKER::makeUndefined(std::span<const GATOM_ID> heads) {
    for (GATOM_ID id : heads) {
        // No head atom is true (the instance would have been dropped), so an atom made undefined
        // before is still in the undefined part of I, Delta or NF.
        if (madeUndefined.size() <= size_t(id)) madeUndefined.resize(size_t(id) + 1024, 0);
        // Skipping flagged ids keeps nfCount from counting an atom twice when several ground rules
        // share a head atom.
        if (madeUndefined[size_t(id)]) continue;
        madeUndefined[size_t(id)] = 1;
        ATOM_REF a = groundAtomTable[id];
        *newAtom = 1;
        nf->undefined.insert(a);
        // Clearing this flag makes groundBody look up negated literals of the predicate again
        // instead of dropping them.
        predicates.noUndefinedAtoms[a.predicate] = 0;
        predicates.nfCount[a.predicate]++;
    }
}

// Grounds the residual body first so that bodyDecided is known, then chooses between a fact and a
// stored ground rule.
void INSTANCE_MAKER::ruleInstance(std::span<const uint32_t> matchedRows) {
    GBODY residual;
    waiting.clear();
    if (rule->body) groundBody(residual, matchedRows, delta, true);
    bool bodyDecided = residual.empty() && waiting.empty();
    // The head instances are those that isHeadTrue made; a row it did not find may have been
    // stored since (by a negated body literal), so it is looked up again.
    std::span<const TERM> headArgs(headTerms);
    // With one head atom and a decided body, the row is reused or the atom is stored now, and it
    // becomes a fact without a ground atom number.
    if (bodyDecided && rule->head.size() == 1) {
        uint32_t p = rule->head[0].predicate;
        addFact(p, headRows[0] != ATOM_STORE::NONE ? headRows[0] : atomStore.insert(p, headArgs).first);
        return;
    }
    GATOM_LIST head;
    head.reserve(rule->head.size());
    // headArgs is consumed from the front in the order isHeadTrue appended the atoms, so each atom
    // takes exactly its argCount terms.
    for (uint32_t i = 0; i < rule->head.size(); i++) {
        const ATOM &h = rule->head[i];
        std::span<const TERM> args = headArgs.first(h.argCount());
        headArgs = headArgs.subspan(h.argCount());
        GATOM_ID id = headRows[i] != ATOM_STORE::NONE ? groundAtomTable.addRow(h.predicate, headRows[i])
                                                      : groundAtomTable.add(h.predicate, args);
        // Two head atoms can become one instance, for example p(X) | p(Y) with X = Y = 1; the
        // duplicate id is kept once.
        bool seen = false;
        for (GATOM_ID x : head) seen = seen || x == id;
        if (!seen) head.push_back(id);
    }
    if (bodyDecided && head.size() == 1) {
        ATOM_REF h = groundAtomTable[head[0]];
        addFact(h.predicate, h.row);
        return;
    }
    // A copy of the ids is kept because head is moved into the ground rule.
    GATOM_LIST heads = head;
    GRULE g(std::move(head), std::move(residual), rule->body != nullptr);
    // A rule whose aggregates wait keeps its substitution for completion later; its heads are
    // still made undefined now.
    if (waiting.empty()) ground.groundRules.push_back(std::move(g));
    else waitingRules.push_back(WAITING_RULE{std::move(g), waiting, bindings.substitution});
    makeUndefined(std::span<const GATOM_ID>(heads.data(), heads.size()));
}

// matchedRows is indexed by literal position, so its entry for a positive literal is the row that
// literal matched. Only aggregate, IDB and query literals can reach the residual.
void INSTANCE_MAKER::groundBody(GBODY &out, std::span<const uint32_t> matchedRows, const INTERPRETATION *bodyDelta,
                                bool wait) {
    const CONJUNCTION &literals = *body;
    for (uint32_t i = 0; i < literals.size(); i++) {
        const LITERAL &l = literals[i];
        uint32_t p = l.atom.predicate;
        PREDICATE_KIND predicateKind = predicateTable.kind(p);
        if (predicateKind == PREDICATE_AGGREGATE) {
            if (wait && aggregates.waits(l, component)) waiting.push_back(l);
            else aggregates.addToBody(out, l, i);
            continue;
        }
        if (predicateKind != PREDICATE_IDB && predicateKind != PREDICATE_QUERY) continue;
        if (!l.isNegated()) {
            // The atom the literal matched is its instance.
            uint32_t row = matchedRows[i];
            if (program.I.positive.containsRow(p, row) || (bodyDelta && bodyDelta->positive.containsRow(p, row)))
                continue;
            out.add(GLITERAL(groundAtomTable.addRow(p, row), false));
            continue;
        }
        const ATOM &a = bindings.instanceOf(l.atom);
        bool add;
        if (!predicates.complete[p]) add = true;
        else if (predicates.noUndefinedAtoms[p]) add = false;
        else {
            uint32_t row = ATOM_MATCHER::rowOf(a);
            add = program.I.undefined.containsRow(p, row) ||
                  (bodyDelta && bodyDelta->undefined.containsRow(p, row));
        }
        // Stored with its second argument true, where positive literals pass false.
        if (add) out.add(GLITERAL(groundAtomTable.add(a.predicate, a.args()), true));
    }
}

// An empty residual means every instance of the body holds, so the constraint is violated in every
// answer set and grounding stops with GROUNDER_INCONSISTENT.
bool INSTANCE_MAKER::constraintInstance(std::span<const uint32_t> matchedRows) {
    GBODY residual;
    groundBody(residual, matchedRows, nullptr, false);
    if (!residual.empty()) {
        ground.groundConstraints.emplace_back(std::move(residual));
        return true;
    }
    stopped = GROUNDER_INCONSISTENT;
    // In instantiate mode, the printed comment and constraint take the place of the ground
    // program, and the collected rules and constraints are discarded.
    if (instantiateMode) {
        printf("%% The following constraint will always be violated\n%% ");
        printConstraint(stdout, *constraint);
        printf("\n%% so this program does not have any answer set.\n"
               ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
        ground.groundRules.clear();
        ground.groundConstraints.clear();
    }
    return false;
}

bool INSTANCE_MAKER::weakConstraintError(const char *message, const WEAKCONSTRAINT &weak) {
    FILE *err = errorOutput();
    fputs(message, err);
    printWeakConstraint(err, weak);
    fputc('\n', err);
    printSourceNote(err, weak.source);
    fflush(err);
    stopped = GROUNDER_VALUE_ERROR;
    return false;
}

// A constant weight or level is used as written; only a variable weight is checked and scaled.
bool INSTANCE_MAKER::weakConstraintInstance(std::span<const uint32_t> matchedRows) {
    const WEAKCONSTRAINT &weak = *weakConstraint;
    GBODY residual;
    groundBody(residual, matchedRows, nullptr, false);
    TERM weight = weak.weight;
    if (weight.isVariable()) {
        TERM v = bindings.substitution[weight.value];
        // The weight is stored times 1000; a value whose product does not fit is refused, never
        // wrapped.
        if (!v.isInteger() || integerValue(v) < 0 || int64_t(integerValue(v)) * 1000 > INT32_MAX)
            return weakConstraintError("Weight must be a non-negative integer in ", weak);
        weight = makeIntegerTerm(integerValue(v) * 1000);
    }
    TERM level = weak.level;
    if (level.isVariable()) {
        TERM v = bindings.substitution[level.value];
        if (!v.isInteger() || integerValue(v) <= 0)
            return weakConstraintError("Level must be a positive integer in ", weak);
        level = v;
    }
    // A level that is not an integer term counts as 0 for noteLevel.
    int32_t levelValue = level.isInteger() ? integerValue(level) : 0;
    // An instance of weight 0 is not stored, but its level is still noted. An empty residual means
    // the body holds outright, so the instance goes to the violated list.
    if (!weight.isInteger() || integerValue(weight) != 0) {
        if (residual.empty()) ground.violatedWeakConstraints.emplace_back(std::move(residual), weight, level);
        else ground.groundWeakConstraints.emplace_back(std::move(residual), weight, level);
    }
    ground.noteLevel(levelValue);
    return true;
}
