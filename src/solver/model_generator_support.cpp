// Support counters. An atom of an answer set needs a rule that supports it; `supportCount`
// counts the rules that still can. Losing the last one makes an undefined atom false (and a
// must-be-true one a contradiction), and a single one left is forced to support a true atom. The
// atoms of cyclic head-cycle-free components that only support each other in a positive loop are
// found by the unfounded-set check (solver/unfounded_set_check.h), which a support change queues.
#include "solver/model_generator.h"

int MODEL_GENERATOR::withdrawSupport(TRUTH_ASSIGNMENT &a, uint32_t r, GATOM_ID atom) {
    const GATOM_LIST &head = rules[r].head;
    for (uint32_t i = 0; i < head.size(); ++i) {
        GATOM_ID h = head[i];
        if (h == atom) {
            setCounter(ruleState[r].supportedHead, i + 1);
            continue;
        }
        decrementSupport(h);
        TRUTH_VALUE v = a[h];
        if (unfounded.active() && v != TRUTH_FALSE) {
            unfounded.queueComponentOf(h);
            unfounded.sourceMayBeLost(r, h);
        }
        switch (supportCount[h]) {
        case 0:
            if (v == TRUTH_UNDEFINED)
                setFalse(a, h, {REASON_UNSUPPORTED, 0});
            else if (v == TRUTH_MUST_BE_TRUE)
                return fail(CONFLICT_UNSUPPORTED, 0, h);
            break;
        case 1:
            if ((v == TRUTH_MUST_BE_TRUE || isTrueValue(v)) && !forceSupportingRule(a, h)) return 0;
            break;
        case 2:
            if (v == TRUTH_MUST_BE_TRUE) {
                ++lookaheadRecord.counters[HV_MUST_BE_TRUE_SUPPORT2];
                ++lookaheadRecord.counters[HV_CONFIRMED_SUPPORT3];
            }
            break;
        case 3:
            if (v == TRUTH_MUST_BE_TRUE) ++lookaheadRecord.counters[HV_MUST_BE_TRUE_SUPPORT3];
            break;
        default: break;
        }
    }
    return 1;
}

int MODEL_GENERATOR::forceSupportingRule(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    uint32_t supporting = UINT32_MAX;
    for (uint32_t candidate : headOccurrences.of(atom)) {
        const RULE_STATE &s = ruleState[candidate];
        if (s.supportedHead != 0 ? rules[candidate].head[s.supportedHead - 1] == atom : s.satisfied == 0) {
            supporting = candidate;
            break;
        }
    }
    if (supporting == UINT32_MAX) return 1;
    if (ruleState[supporting].mustBeTrueHead > 1) return fail(CONFLICT_UNSUPPORTED, 0, atom);
    const GRULE *r = &rules[supporting];
    if (r->hasBody) {
        for (const GLITERAL &l : r->body.positive())
            if (a[l.atom] == TRUTH_FALSE) return fail(CONFLICT_UNSUPPORTED, 0, atom);
        for (const GLITERAL &l : r->body.negative())
            if (a[l.atom] != TRUTH_FALSE && a[l.atom] != TRUTH_UNDEFINED) return fail(CONFLICT_UNSUPPORTED, 0, atom);
    }
    for (GATOM_ID h : r->head) {
        if (h == atom) continue;
        TRUTH_VALUE v = a[h];
        if (v == TRUTH_FALSE) continue;
        if (v != TRUTH_UNDEFINED) return fail(CONFLICT_UNSUPPORTED, 0, atom);
        setFalse(a, h, {REASON_SUPPORT, static_cast<uint32_t>(atom)});
    }
    if (!r->hasBody) return 1;
    for (const GLITERAL &l : r->body.positive()) {
        TRUTH_VALUE v = a[l.atom];
        if (v == TRUTH_FALSE) return fail(CONFLICT_UNSUPPORTED, 0, atom);
        if (v == TRUTH_UNDEFINED) setMustBeTrue(a, l.atom, {REASON_SUPPORT, static_cast<uint32_t>(atom)});
    }
    for (const GLITERAL &l : r->body.negative()) {
        TRUTH_VALUE v = a[l.atom];
        if (v == TRUTH_FALSE) continue;
        if (v != TRUTH_UNDEFINED) return fail(CONFLICT_UNSUPPORTED, 0, atom);
        setFalse(a, l.atom, {REASON_SUPPORT, static_cast<uint32_t>(atom)});
    }
    return 1;
}

int MODEL_GENERATOR::confirmSupportedHead(TRUTH_ASSIGNMENT &a, uint32_t r) {
    const GATOM_LIST &head = rules[r].head;
    const size_t n = head.size();
    for (size_t i = 0; i < n; ++i) {
        GATOM_ID h = head[i];
        TRUTH_VALUE v = a[h];
        if (isTrueValue(v)) return 1;
        if (v != TRUTH_MUST_BE_TRUE) continue;
        if (supportCount[h] == 1 && ruleState[r].mustBeTrueHead > 1) return fail(CONFLICT_UNSUPPORTED, 0, h);
        for (size_t j = i + 1; j < n; ++j)
            if (isTrueValue(a[head[j]])) return 1;
        confirmMustBeTrue(a, h);
        // The other head atoms may still be open: the model check must look at this atom.
        checks.noteConfirmedHead(h);
        return 1;
    }
    return 1;
}

