// The rule-order choice of the chooser (solver/choice/heuristic_choice.h), under -OH- and for a
// caller that asks for it (SEARCH_CONFIG::ruleOrderChoice: many small programs searched once
// each): the first open literal in rule order, from the rule of its last choice on. A rule is open
// (solver/choice/open_rule.h) when no head atom is true, its body is not false and its positive
// body is true; of the first open rule it takes an undecided atom under `not` (made false) under
// --negpts, else an undecided head atom (made true), else an undecided atom under `not`. When no
// rule offers one, the chooser's activity order decides the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/choice/choice_program.h"
#include "solver/search/literal.h"

class SEARCH_CORE;

class RULE_ORDER_CHOICE {
public:
    // `negativeFirst`: --negpts, an atom under `not` before a head atom.
    explicit RULE_ORDER_CHOICE(bool negativeFirst) : negativeFirst(negativeFirst) {}

    // A run over the program's rules, from the first rule on.
    void startRun(const CHOICE_PROGRAM &program);
    void release() { *this = RULE_ORDER_CHOICE(negativeFirst); }
    // The literal that the first open rule offers; false when no rule offers one.
    bool choose(const SEARCH_CORE &core, MG_LITERAL &out);

private:
    const PROGRAM_NOGOODS *program = nullptr;
    const std::vector<GRULE> *rules = nullptr;
    bool negativeFirst;
    uint32_t cursor = 0;  // the rule of the last choice

    // The literal that the rule offers, if any.
    bool offered(const SEARCH_CORE &core, const GRULE &r, MG_LITERAL &out) const;
};
