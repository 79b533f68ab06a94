#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "driver/run.h"
#include "program_core.h"
#include "solver/choice/open_rule.h"

using namespace testing_ground;

namespace {

// The heads of the rules that are open after the root's propagation and the given decisions, one
// "a|b" per rule, its atoms sorted.
std::set<std::string> openRuleHeads(const std::string &text, const std::vector<std::string> &decisions) {
    PROGRAM_CORE p(text);
    EXPECT_TRUE(p.start()) << text;
    EXPECT_TRUE(p.decide(decisions)) << text;
    std::set<std::string> heads;
    for (uint32_t i = 0; i < p.ground.groundRules.size(); ++i) {
        const GRULE &r = p.ground.groundRules[i];
        if (!openRule(p.core, r, p.program.bodyOfRule(i))) continue;
        std::vector<std::string> names;
        for (GATOM_ID h : r.head) names.push_back(p.name(positiveLiteral(static_cast<MG_VARIABLE>(h))));
        std::sort(names.begin(), names.end());
        std::string head;
        for (const std::string &n : names) head += (head.empty() ? "" : "|") + n;
        heads.insert(head);
    }
    return heads;
}

// A rule is open when no head atom is true, its body is not false and its positive body is true:
// the one test behind the root look-ahead's candidates and the rule-order choice.
TEST(OpenRule, NoTrueHeadNoFalseBodyAndATruePositiveBody) {
    struct CASE {
        const char *program;
        std::vector<std::string> decisions;
        std::set<std::string> open;
    } cases[] = {
        {"a :- not b.\nb :- not a.", {}, {"a", "b"}},
        // The positive body atom c is undecided, then true.
        {"a | b :- c.\nc | d.", {}, {"c|d"}},
        {"a | b :- c.\nc | d.", {"c"}, {"a|b"}},
        // A head atom made true satisfies its rule.
        {"a | b :- c.\nc | d.", {"c", "a"}, {}},
        // An atom under `not` made true makes the body false.
        {"a :- b, not c.\nb.\nc | d.", {}, {"a", "c|d"}},
        {"a :- b, not c.\nb.\nc | d.", {"c"}, {}},
        // A true head atom from the start.
        {"a.\na | b :- not c.\nc | d.", {}, {"c|d"}},
        // A body false from the start.
        {"a :- not b.\nb.", {}, {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.program);
        resetGlobalState();
        EXPECT_EQ(openRuleHeads(c.program, c.decisions), c.open);
    }
    resetGlobalState();
}

}  // namespace
