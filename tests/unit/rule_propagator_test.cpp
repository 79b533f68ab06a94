#include "solver/rule_propagator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ground_program_text.h"
#include "model_generator_insight.h"
#include "solver/model_generator.h"

using namespace testing_ground;

namespace {

struct LOADED {
    explicit LOADED(const std::string &program) { loadGroundProgram(ground, program); }
    GROUND_PROGRAM ground;
};

// A model generator's rule propagator after the per-run tables, the lists and the counters of a
// run over a small ground program, before any propagation.
struct COUNTED : LOADED {
    MODEL_GENERATOR mg;
    TRUTH_ASSIGNMENT a;

    COUNTED(const std::string &program, MG_FLAGS flags)
        : LOADED(program),
          mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints, {.flags = flags}),
          a(groundAtomTable.size(), 0u, TRUTH_UNDEFINED) {
        mg.prepareRun(a);
        mg.initDataStructures(a);
        mg.markNonHCFRules();
    }
    const RULE_PROPAGATOR &propagator() { return MGI::propagator(mg); }
    // The heads of the rules in a list, as "a" or "a|b", in the list's order.
    std::vector<std::string> heads(std::span<const uint32_t> list) {
        std::vector<std::string> out;
        for (uint32_t r : list) {
            std::string h;
            for (GATOM_ID atom : mg.ruleAt(r).head) {
                if (!h.empty()) h += "|";
                h += predicateTable.name(groundAtomTable[atom].predicate);
            }
            out.push_back(h);
        }
        return out;
    }
};

const char *LOOP = "x :- a.\nb :- a.\na :- b.\na :- not c.\nc :- not a.\nd | e :- a.\nd :- e.\ne :- d.";

}  // namespace

// While the unfounded-set check is active, an atom's positive-body list begins with the rules
// whose head lies in the atom's own component (the part the check follows), and the head lists of
// a disjunctive rule put it first where another head atom shares the component; without the check
// the lists keep the program's order and that part is empty.
TEST(RulePropagator, ListsPutTheRulesInsideTheAtomsComponentFirst) {
    {
        COUNTED p(LOOP, MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS);
        const OCCURRENCE_LISTS &positive = p.propagator().positiveBodyLists();
        EXPECT_EQ(p.heads(positive.of(atomNumber("a"))), (std::vector<std::string>{"b", "x", "d|e"}));
        EXPECT_EQ(p.heads(positive.insideComponent(atomNumber("a"))), std::vector<std::string>{"b"});
        EXPECT_EQ(p.heads(positive.insideComponent(atomNumber("d"))), std::vector<std::string>{"e"});
        const OCCURRENCE_LISTS &head = p.propagator().headLists();
        EXPECT_EQ(p.heads(head.of(atomNumber("d"))), (std::vector<std::string>{"d|e", "d"}));
        EXPECT_EQ(p.heads(head.insideComponent(atomNumber("d"))), std::vector<std::string>{"d|e"});
        EXPECT_TRUE(p.heads(head.insideComponent(atomNumber("a"))).empty());
    }
    {
        COUNTED p(LOOP, MG_MODEL_CHECK);
        const OCCURRENCE_LISTS &positive = p.propagator().positiveBodyLists();
        EXPECT_EQ(p.heads(positive.of(atomNumber("a"))), (std::vector<std::string>{"x", "b", "d|e"}));
        EXPECT_TRUE(positive.insideComponent(atomNumber("a")).empty());
    }
}

// The rules with a head atom in the cyclic component of d and e, which is not head-cycle-free,
// are marked; those of the loop of a and b, which is, are not. The support counters count the
// rules that can still support each atom.
TEST(RulePropagator, HeadCycleMarksAndSupportCounters) {
    COUNTED p(LOOP, MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS);
    std::set<std::string> marked;
    for (uint32_t r = 0; r < p.mg.ruleCount(); ++r)
        if (p.propagator().stateOfRule(r).inHeadCycle) marked.insert(p.heads(std::vector<uint32_t>{r})[0]);
    EXPECT_EQ(marked, (std::set<std::string>{"d|e", "d", "e"}));
    struct {
        const char *atom;
        uint32_t support;
    } cases[] = {{"a", 2}, {"b", 1}, {"c", 1}, {"d", 2}, {"e", 2}, {"x", 1}};
    for (auto &c : cases) EXPECT_EQ(p.propagator().supportOf(atomNumber(c.atom)), c.support) << c.atom;
}
