/*
 * Chooses a literal in rule order. choose scans the rules from the cursor to the end, then again
 * from rule 0. It stops at the first rule that openRule accepts and in which offered finds a free
 * atom, either under not (negative literal) or in the head (positive literal), tried in the order
 * negativeFirst sets. The cursor keeps that rule's index for the next call, and startRun resets it
 * to 0.
 */
#include "solver/choice/rule_order_choice.h"

#include "solver/choice/open_rule.h"
#include "solver/search/search_core.h"
#include "solver/translation/program_nogoods.h"

void RULE_ORDER_CHOICE::startRun(const CHOICE_PROGRAM &program) {
    this->program = program.program;
    rules = program.rules;
    cursor = 0;
}

bool RULE_ORDER_CHOICE::offered(const SEARCH_CORE &core, const GRULE &r, MG_LITERAL &out) const {
    auto negative = [&]() {
        if (!r.hasBody) return false;
        for (const GLITERAL &l : r.body.negative())
            if (core.isFree(static_cast<MG_VARIABLE>(l.atom))) {
                out = negativeLiteral(static_cast<MG_VARIABLE>(l.atom));
                return true;
            }
        return false;
    };
    if (negativeFirst && negative()) return true;
    for (GATOM_ID h : r.head)
        if (core.isFree(static_cast<MG_VARIABLE>(h))) {
            out = positiveLiteral(static_cast<MG_VARIABLE>(h));
            return true;
        }
    return !negativeFirst && negative();
}

bool RULE_ORDER_CHOICE::choose(const SEARCH_CORE &core, MG_LITERAL &out) {
    const uint32_t n = static_cast<uint32_t>(rules->size());
    // The second round starts at rule 0, so it rescans the rules from the cursor on as well.
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = round == 0 ? cursor : 0; i < n; ++i) {
            if (!openRule(core, (*rules)[i], program->bodyOfRule(i)) || !offered(core, (*rules)[i], out)) continue;
            cursor = i;
            return true;
        }
    }
    return false;
}
