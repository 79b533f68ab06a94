// When a ground rule offers a choice, as both choosers see it: the look-ahead's candidates
// (solver/choice/root_lookahead.h) and the rule-order choice (solver/choice/rule_order_choice.h).
// A rule is satisfied once its body is false or one of its head atoms is true; it is open when it
// is not satisfied and its positive body is true, so that only its head atoms and the atoms under
// `not` are left to decide it. `body` is the rule's body literal in the search (PROGRAM_NOGOODS::
// bodyOfRule).
#pragma once

#include "grounding/ground_program.h"
#include "solver/search/literal.h"
#include "solver/search/search_core.h"

inline bool ruleSatisfied(const SEARCH_CORE &core, const GRULE &rule, MG_LITERAL body) {
    if (core.isFalse(body)) return true;
    for (GATOM_ID h : rule.head)
        if (core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(h)))) return true;
    return false;
}

inline bool positiveBodyTrue(const SEARCH_CORE &core, const GRULE &rule) {
    if (!rule.hasBody) return true;
    for (const GLITERAL &l : rule.body.positive())
        if (!core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(l.atom)))) return false;
    return true;
}

inline bool openRule(const SEARCH_CORE &core, const GRULE &rule, MG_LITERAL body) {
    return !ruleSatisfied(core, rule, body) && positiveBodyTrue(core, rule);
}
