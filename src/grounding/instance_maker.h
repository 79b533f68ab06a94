// Making the ground instance of a statement from a complete match of its body. For a rule it
// instantiates the head (refusing a head beyond the term limits, skipping an instance whose head
// is already true), grounds the residual body (the literals the match did not decide) and stores
// the instance: a fact into NF when the body is decided and one head atom is left, otherwise a
// ground rule whose head atoms become undefined in NF, or, when an aggregate of the body waits
// for the component, a rule that waits. For a constraint it stores the residual body, or finds
// the constraint violated in every answer set; for a weak constraint it checks the weight and
// level and stores the instance with them.
//
// The instance maker counts the atoms it adds to NF in the per-predicate state and marks the
// predicates that gain undefined atoms, so that ordering and matching see them at once. It reads
// the match through the substitution of the shared ATOM_MATCHER and the rows the matcher reports;
// it never matches. A head instance that `isHeadTrue` made is kept (its arguments and rows) for
// the instance, so that the head is instantiated once per match.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/program.h"
#include "grounding/aggregate_grounder.h"
#include "grounding/atom_matcher.h"
#include "grounding/ground_program.h"
#include "grounding/grounding_config.h"
#include "grounding/match_report.h"
#include "grounding/predicate_state.h"

// The terms of a head atom exceed the limits: a list tail bound to a non-list, or (with
// -maxnesting= or -maxlist=, 0 for no limit) a function term nested too deep or a list too long.
bool exceedsTermLimits(const std::vector<ATOM> &head, const SUBSTITUTION &substitution, uint32_t maxNesting,
                       uint32_t maxList);

class INSTANCE_MAKER final : public MATCH_REPORT {
public:
    // Instances go to `ground` (ground rules, constraints, weak constraints), to NF, or to
    // `waitingRules`; with `instantiateMode` a constraint violated in every answer set is written
    // out as the ground program.
    INSTANCE_MAKER(ATOM_MATCHER &bindings, const PROGRAM &program, PREDICATE_STATE &predicates,
                   AGGREGATE_GROUNDER &aggregates, GROUND_PROGRAM &ground, std::vector<WAITING_RULE> &waitingRules,
                   bool instantiateMode, const GROUNDING_CONFIG &config);

    // The statement whose matches follow. `body` is the body matched (the statement's own; null
    // for a rule without a body). A rule's instances read Delta besides I,
    // go to NF and set `newAtom` when they add an atom; `component` is the component grounded.
    void startRule(const RULE &rule, const CONJUNCTION *body, const INTERPRETATION *delta, INTERPRETATION &nf,
                   uint8_t &newAtom, int32_t component);
    void startConstraint(const CONSTRAINT &constraint, const CONJUNCTION &body);
    void startWeakConstraint(const WEAKCONSTRAINT &weak, const CONJUNCTION &body);

    bool matched(std::span<const uint32_t> matchedRows) override;
    // Why an instance stopped grounding (GROUNDER_INCONSISTENT, GROUNDER_VALUE_ERROR); GROUNDER_OK
    // while none did.
    GROUNDER_STATUS stop() const { return stopped; }

private:
    ATOM_MATCHER &bindings;
    const PROGRAM &program;
    PREDICATE_STATE &predicates;
    AGGREGATE_GROUNDER &aggregates;
    GROUND_PROGRAM &ground;
    std::vector<WAITING_RULE> &waitingRules;
    const bool instantiateMode;
    const uint32_t maxNesting, maxList;
    GROUNDER_STATUS stopped = GROUNDER_OK;

    // The statement being matched.
    STATEMENT_KIND kind = STATEMENT_RULE;
    const RULE *rule = nullptr;
    const CONSTRAINT *constraint = nullptr;
    const WEAKCONSTRAINT *weakConstraint = nullptr;
    const CONJUNCTION *body = nullptr;
    const INTERPRETATION *delta = nullptr;
    INTERPRETATION *nf = nullptr;
    uint8_t *newAtom = nullptr;
    int32_t component = -1;
    // The rule's head has a function term or a list, or a term limit is set: only then can an
    // instance's head exceed the limits.
    bool headMayExceedLimits = false;

    // The instances of the head atoms that the last `isHeadTrue` made, their arguments one after
    // the other, and their rows (NONE when not stored yet); complete when it answered false.
    TERMS headTerms;
    std::vector<uint32_t> headRows;
    std::vector<uint8_t> madeUndefined; // by ground atom number: a head atom made undefined
    std::vector<LITERAL> waiting;       // the aggregate literals an instance waits for

    bool isHeadTrue(const std::vector<ATOM> &head);
    // In the positive part of I, Delta or NF, or a fact.
    bool isKnownTrue(uint32_t predicate, uint32_t row) const {
        return program.EDB.containsRow(predicate, row) || program.I.positive.containsRow(predicate, row) ||
               delta->positive.containsRow(predicate, row) || nf->positive.containsRow(predicate, row);
    }
    void ruleInstance(std::span<const uint32_t> matchedRows);
    // The head atom enters NF as true (taking it out of NF's undefined part when it was there).
    void addFact(uint32_t predicate, uint32_t row);
    // The head atoms of a stored ground rule become undefined, each once.
    void makeUndefined(std::span<const GATOM_ID> heads);
    // The instance of a constraint or weak constraint; false when grounding must stop (the
    // constraint is violated in every answer set, a weight or level cannot be used).
    bool constraintInstance(std::span<const uint32_t> matchedRows);
    bool weakConstraintInstance(std::span<const uint32_t> matchedRows);
    // A variable weight or level of the wrong form: writes its message, stops with
    // GROUNDER_VALUE_ERROR and answers false.
    bool weakConstraintError(const char *message, const WEAKCONSTRAINT &weak);
    // The residual body of the instance: what the match left undecided. With `wait`, the
    // aggregates that wait for the component go to `waiting` instead.
    void groundBody(GBODY &out, std::span<const uint32_t> matchedRows, const INTERPRETATION *bodyDelta, bool wait);
};
