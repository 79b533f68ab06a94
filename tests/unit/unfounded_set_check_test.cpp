#include "solver/unfounded_set_check.h"

#include <gtest/gtest.h>

#include <string>

#include "ground_program_text.h"
#include "model_generator_insight.h"
#include "solver/model_generator.h"

using namespace testing_ground;

namespace {

struct LOADED {
    explicit LOADED(const std::string &program) { loadGroundProgram(ground, program); }
    GROUND_PROGRAM ground;
};

// A model generator over a small ground program after its initial propagation, at level 1.
struct CHECKED : LOADED {
    MODEL_GENERATOR mg;
    TRUTH_ASSIGNMENT a;
    int initial = 1;

    explicit CHECKED(const std::string &program)
        : LOADED(program),
          mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
             {.flags = MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS}),
          a(groundAtomTable.size(), 0u, TRUTH_UNDEFINED) {
        MGI::chosenFlags(mg).assign(groundAtomTable.size(), 0);
        mg.prepareRun(a);
        mg.initDataStructures(a);
        initial = mg.propagateInitial(a);
        a.trailing = true;
        MGI::level(mg) = 1;
    }
    TRUTH_VALUE value(const char *name) { return a[atomNumber(name)]; }
    // The positive body of the atom's source rule, as "x,y", or "-" for none.
    std::string sourceBody(const char *name) {
        uint32_t r = MGI::sourceOf(mg, atomNumber(name));
        if (r == UINT32_MAX) return "-";
        std::string body;
        for (const GLITERAL &l : mg.ruleAt(r).body.positive()) {
            if (!body.empty()) body += ",";
            body += predicateTable.name(groundAtomTable[l.atom].predicate);
        }
        return body;
    }
    void branch(uint32_t level) {
        a.markChoice();
        MGI::level(mg) = level;
    }
    void undo(uint32_t level) {
        MGI::level(mg) = level;
        a.undoChoice();
        MGI::counterTrail(mg).undoTo(level);
        MGI::supportTrail(mg).undoTo(level);
    }
};

}  // namespace

// Without a positive loop the check has nothing to look at: it stays inactive and keeps no
// per-atom state, which the many small searches of secure planning rely on.
TEST(UnfoundedSetCheck, InactiveWithoutCyclicHeadCycleFreeComponents) {
    struct {
        const char *program;
        bool active;
    } cases[] = {
        {"a :- not b.\nb :- not a.\nc :- a.", false},
        {"a | b.\na :- b.\nb :- a.", false},  // the loop is a head cycle: the model checker's
        {"a :- b.\nb :- a.\na :- not c.\nc :- not a.", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.program);
        CHECKED p(c.program);
        EXPECT_EQ(MGI::unfoundedChecksActive(p.mg), c.active);
        EXPECT_EQ(MGI::sourceSlots(p.mg) != 0, c.active);
    }
}

// The complete check founds each atom of a loop through a rule: the exit first, then the loop
// rule. When the exit goes, the atoms it founded lose their sources and fall; backtracking gives
// them their sources back, so that the next check of the component rechecks only lost ones.
TEST(UnfoundedSetCheck, SourcesFollowTheExitAndComeBackOnBacktracking) {
    CHECKED p("a :- b.\nb :- a.\na :- c.\nc :- not d.\nd :- not c.");
    ASSERT_EQ(p.initial, 1);
    EXPECT_EQ(p.sourceBody("a"), "c");
    EXPECT_EQ(p.sourceBody("b"), "a");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        p.branch(2);
        p.mg.setTrue(p.a, atomNumber("d"), {REASON_CHOICE, 0});
        ASSERT_EQ(p.mg.propagate(p.a), 1);
        EXPECT_EQ(p.value("a"), TRUTH_FALSE);
        EXPECT_EQ(p.value("b"), TRUTH_FALSE);
        p.undo(1);
        EXPECT_EQ(p.value("a"), TRUTH_UNDEFINED);
        EXPECT_EQ(p.sourceBody("a"), "c");
        EXPECT_EQ(p.sourceBody("b"), "a");
    }
    // The loop chosen true, then its exit taken away: the loop nogood's contradiction.
    p.branch(2);
    p.mg.setTrue(p.a, atomNumber("b"), {REASON_CHOICE, 0});
    ASSERT_EQ(p.mg.propagate(p.a), 1);
    EXPECT_TRUE(p.a.isTrue(atomNumber("a")));
    p.branch(3);
    p.mg.setTrue(p.a, atomNumber("d"), {REASON_CHOICE, 0});
    EXPECT_EQ(p.mg.propagate(p.a), 0);
}
